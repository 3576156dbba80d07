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
    // The text item does not say when a new layout moved the caret (the text wrapped while the
    // window was narrow, then the window grew to fit): the rectangle is asked again whenever
    // the layout's size or the caret's position changes.
    readonly property rect caretRect: caretAt(edit.cursorPosition, edit.width, edit.contentWidth, edit.contentHeight)
    function caretAt(position: int, width: real, contentWidth: real, contentHeight: real): rect {
        return edit.positionToRectangle(position)
    }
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
        // The caret is an item of its own, at `caretRect`: the delegate that the text item
        // moves itself stayed where the text had wrapped while the window was still narrow
        // (a line or more below the text) until the first key.
        cursorDelegate: Item {}
    }

    // On whole pixels (see the input bar's caret: a fractional one left a black column).
    Item {
        id: caret
        objectName: "pickResultCaret"
        x: edit.x + area.caretRect.x
        y: edit.y + area.caretRect.y
        width: 2
        height: area.caretRect.height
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
