pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// Example sentences: chip "例句", then each sentence with the query highlighted, and its
// translation below. Both are selectable; no markup in them is ever interpreted.
Column {
    id: example

    required property QtObject frontEnd

    // Whether the answer has something for this section.
    readonly property bool hasContent: frontEnd.translate.examples.count > 0
    spacing: 7
    Accessible.role: Accessible.Section
    Accessible.name: qsTr("例句")

    Chip { text: "例句" }

    Repeater {
        model: example.frontEnd.translate.examples
        delegate: Column {
            id: pair
            required property string source
            required property string translation
            width: example.width
            spacing: 3

            TextEdit {
                id: sourceEdit
                objectName: "exampleSource"
                width: pair.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: 14
                font.family: "Noto Sans CJK SC"
                color: "#1d1d1f"
                selectionColor: "#b7dcff"
                selectedTextColor: "#1d1d1f"
                Accessible.role: Accessible.StaticText
                Accessible.name: highlighted.plainText
                Component.onCompleted: highlighted.document = sourceEdit.textDocument
                readonly property alias marked: highlighted.marked
                readonly property alias plainText: highlighted.plainText
                FormattedText {
                    id: highlighted
                    mode: FormattedText.Highlight
                    text: pair.source
                    query: example.frontEnd.translate.input
                }
            }
            TextEdit {
                width: pair.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: pair.translation
                font.pixelSize: 13
                font.family: "Noto Sans CJK SC"
                color: "#6d6d72"
                selectionColor: "#b7dcff"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
