pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The editable result: the translation, or the polished text with what the service added in
// bold over a green line. Enter and Esc are handed to the pop-up (no line breaks are typed).
Item {
    id: area
    required property var runs
    property string fontFamily: ""
    property real maxWidth: 384
    signal submit(var event)

    // Where the caret is, in this item's coordinates, and whether the text has the keyboard.
    readonly property rect caretRect: edit.cursorRectangle
    readonly property bool activeFocusInside: edit.activeFocus

    implicitWidth: Math.min(Math.ceil(edit.implicitWidth) + 2, maxWidth)
    implicitHeight: edit.contentHeight

    function plainText() {
        return doc.plainText()
    }
    function takeFocus() {
        edit.forceActiveFocus()
        edit.cursorPosition = edit.length
    }

    ResultDocument {
        id: doc
        document: edit.textDocument
        runs: area.runs
        lineHeight: 20
    }

    TextEdit {
        id: edit
        objectName: "pickResultArea"
        width: area.width
        textFormat: TextEdit.RichText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        persistentSelection: false
        font.family: area.fontFamily
        font.pixelSize: 13
        color: Theme.pickText
        selectionColor: Theme.pickSelection
        selectedTextColor: Theme.pickText
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("结果")
        Accessible.multiLine: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape)
                area.submit(event)
        }
        // On whole pixels (see the input bar's caret: a fractional one left a black column).
        cursorDelegate: Item {
            id: caret
            width: 2
            visible: edit.activeFocus && blink.on
            Rectangle {
                x: Math.round(caret.x) - caret.x
                y: Math.round(caret.y) - caret.y
                width: 2
                height: Math.round(caret.height)
                color: Theme.caret
            }
            Timer {
                id: blink
                property bool on: true
                interval: 530
                repeat: true
                running: edit.activeFocus
                onRunningChanged: on = true
                onTriggered: on = !on
            }
        }
    }

    // What the service added: a 2 px green line under it, following the text while it is edited.
    Repeater {
        model: doc.marks
        delegate: Rectangle {
            required property var modelData
            x: edit.leftPadding + modelData.x
            y: edit.topPadding + modelData.y + 2
            width: modelData.width
            height: 2
            radius: 1
            color: Qt.rgba(Theme.loading.r, Theme.loading.g, Theme.loading.b, 0.6)
        }
    }
}
