pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// Example sentences: chip "例句", then each sentence with the query highlighted, and its
// translation below. Both are selectable; no markup in them is ever interpreted.
Column {
    id: example

    required property FrontEnd frontEnd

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
                font.family: Theme.fontFamily
                color: Theme.ink
                selectionColor: Theme.selection
                selectedTextColor: Theme.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: highlighted.plainText
                Component.onCompleted: highlighted.document = sourceEdit.textDocument
                readonly property alias marked: highlighted.marked
                readonly property alias plainText: highlighted.plainText
                // A red wavy line under each occurrence of the query.
                    Repeater {
                        model: highlighted.marks
                        delegate: Canvas {
                            required property rect modelData
                            x: modelData.x
                            y: modelData.y + 1
                            width: modelData.width
                            height: 4
                            onWidthChanged: requestPaint()
                            onPaint: {
                                const ctx = getContext("2d");
                                ctx.reset();
                                ctx.strokeStyle = Theme.brandRed;
                                ctx.lineWidth = 1.2;
                                ctx.beginPath();
                                ctx.moveTo(0, 3);
                                for (let px = 0; px <= width; px += 2)
                                    ctx.lineTo(px, (px / 2) % 2 === 0 ? 3 : 1);
                                ctx.stroke();
                            }
                        }
                    }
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
                font.family: Theme.fontFamily
                color: Theme.textSecondary
                selectionColor: Theme.selection
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
