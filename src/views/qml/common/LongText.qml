import QtQuick
import Wordlark

// A paragraph of result text, selectable. Given the text it rewrites (`source`), the words
// (Chinese: characters) it adds are bold and underlined in green and what it drops is left
// out. With `header`, a chip ("翻译" or "AI 翻译") stands in front of it.
Item {
    id: longText

    property string text: ""
    property string source: ""
    property bool header: false
    property bool byCharacter: false
    property bool ai: false
    property string model: "translation"
    property int pixelSize: 14
    readonly property string plainText: formatted.plainText
    readonly property int marked: formatted.marked
    readonly property bool chipShown: header && model === "translation"

    implicitHeight: edit.implicitHeight

    Chip {
        id: chip
        visible: longText.chipShown
        y: 1
        text: longText.ai ? "AI 翻译" : "翻译"
    }
    TextEdit {
        id: edit
        objectName: "longTextEdit"
        width: longText.width
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        font.pixelSize: longText.pixelSize
        font.family: Theme.fontFamily
        color: Theme.ink
        selectionColor: Theme.selection
        selectedTextColor: Theme.ink
        Accessible.role: Accessible.StaticText
        Accessible.name: (longText.chipShown ? chip.text + " " : "") + formatted.plainText
        Component.onCompleted: formatted.document = edit.textDocument
    }
    FormattedText {
        id: formatted
        mode: FormattedText.Rewrite
        text: longText.text
        source: longText.source
        byCharacter: longText.byCharacter
        firstLineIndent: longText.chipShown ? chip.implicitWidth + 6 : 0
    }
}
