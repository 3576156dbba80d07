pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// Example sentences: chip "例句", then each sentence with the query highlighted, and its
// translation below. Both are selectable; no markup in them is ever interpreted.
Column {
    id: example

    required property QtObject frontEnd
    readonly property var examples: Array.isArray(frontEnd.translate.remote.examples) ? frontEnd.translate.remote.examples : []

    // Whether the answer has something for this section.
    readonly property bool hasContent: examples.length > 0
    spacing: 7
    Accessible.role: Accessible.Section
    Accessible.name: qsTr("例句")

    Chip { text: "例句" }

    Repeater {
        model: example.examples
        delegate: Column {
            id: pair
            required property var modelData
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
                    text: pair.modelData && pair.modelData.source !== undefined ? String(pair.modelData.source) : ""
                    query: example.frontEnd.translate.input
                }
            }
            TextEdit {
                width: pair.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: pair.modelData && pair.modelData.translation !== undefined ? String(pair.modelData.translation) : ""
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
