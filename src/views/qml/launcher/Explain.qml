pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The dictionary explanations of a word: chip "释义", then one line per part of speech with
// its definitions, each a text that copies itself on a click. The lines are one flow of
// items whose delegates stay from answer to answer (see ExplainItems).
Column {
    id: explain

    required property FrontEnd frontEnd
    // The star was pressed: the page saves the word.
    signal saveRequested()

    // Whether the answer has something for this section.
    readonly property bool hasContent: frontEnd.translate.isWord && frontEnd.translate.explanations.count > 0
    spacing: 6
    Accessible.role: Accessible.Section
    Accessible.name: qsTr("释义")

    // The chip, and the save control at the end of its line.
    Item {
        width: explain.width
        height: Math.max(chip.implicitHeight, saveStar.height - 6)
        Chip {
            id: chip
            text: "释义"
        }
        SaveStar {
            id: saveStar
            objectName: "saveStar"
            x: parent.width - width + 4
            y: -7
            saved: explain.frontEnd.vocab.currentSaved
            onActivated: explain.saveRequested()
        }
    }

    Flow {
        id: lines
        width: explain.width
        spacing: 0

        Repeater {
            model: ExplainItems {
                source: explain.frontEnd.translate.explanations
            }
            delegate: Item {
                id: entry
                required property string kind
                required property string text
                required property bool last
                required property bool present
                readonly property bool isBreak: kind === "break"
                readonly property bool isDefinition: kind === "definition"

                visible: present
                // A break takes a line of its own: the gap between two parts of speech.
                width: isBreak ? lines.width : row.implicitWidth
                height: isBreak ? 6 : 22

                Row {
                    id: row
                    visible: !entry.isBreak
                    Text {
                        visible: entry.kind === "pos"
                        text: entry.kind === "pos" ? entry.text : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.bold: true
                        color: Theme.accent
                        rightPadding: 8
                        height: 22
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Copyable {
                        objectName: "definition"
                        visible: entry.isDefinition
                        frontEnd: explain.frontEnd
                        text: entry.isDefinition ? entry.text : ""
                        font.pixelSize: 15
                        height: 22
                        verticalAlignment: Text.AlignVCenter
                    }
                    Text {
                        visible: entry.isDefinition && !entry.last
                        text: "/"
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        color: Theme.textFaint
                        leftPadding: 5
                        rightPadding: 5
                        height: 22
                        verticalAlignment: Text.AlignVCenter
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
