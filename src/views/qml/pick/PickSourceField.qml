import QtQuick
import Wordlark

// "截图取词": the text read from the screen, above the answer, for the user to mend what the
// recogniser misread (each edit is looked up again after a short pause). Enter and Esc are
// handed to the pop-up, as in the result area.
Rectangle {
    id: field
    required property string text
    property string fontFamily: ""
    property real maxWidth: 384
    signal edited(string text)
    signal submit(var event)

    implicitWidth: Math.min(Math.max(Math.ceil(edit.implicitWidth) + 12, 120), maxWidth)
    implicitHeight: edit.contentHeight + 8
    radius: 4
    color: edit.activeFocus ? Theme.pickFieldFocus : Theme.pickField
    border.color: edit.activeFocus ? Theme.pickFieldFocusBorder : "transparent"
    border.width: 1

    TextEdit {
        id: edit
        objectName: "pickSourceField"
        x: 6
        y: 4
        width: field.width - 12
        text: field.text
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        font.family: field.fontFamily
        font.pixelSize: 12
        color: Theme.pickSourceText
        selectionColor: Theme.pickSelection
        selectedTextColor: Theme.pickText
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("识别的文字")
        Accessible.multiLine: true
        onTextChanged: if (text !== field.text) field.edited(text)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape)
                field.submit(event)
        }
    }
}
