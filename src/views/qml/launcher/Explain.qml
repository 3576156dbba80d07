pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The dictionary explanations of a word: chip "释义", then one line per part of speech with
// its definitions, each a text that copies itself on a click.
Column {
    id: explain

    required property FrontEnd frontEnd

    // Whether the answer has something for this section.
    readonly property bool hasContent: frontEnd.translate.isWord && frontEnd.translate.explanations.count > 0
    spacing: 6
    Accessible.role: Accessible.Section
    Accessible.name: qsTr("释义")

    Chip { text: "释义" }

    Repeater {
        model: explain.frontEnd.translate.explanations
        delegate: Flow {
            id: line
            required property string partOfSpeech
            required property var definitions
            readonly property string pos: partOfSpeech
            width: explain.width
            spacing: 0

            Text {
                visible: line.pos !== ""
                text: line.pos
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.bold: true
                color: "#009543"
                rightPadding: 8
                height: 22
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Repeater {
                model: line.definitions
                delegate: Row {
                    id: definition
                    required property var modelData
                    required property int index
                    Copyable {
                        objectName: "definition"
                        frontEnd: explain.frontEnd
                        text: String(definition.modelData)
                        font.pixelSize: 15
                        height: 22
                        verticalAlignment: Text.AlignVCenter
                    }
                    Text {
                        visible: definition.index < line.definitions.length - 1
                        text: "/"
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        color: "#c0c0c6"
                        leftPadding: 5
                        rightPadding: 5
                        height: 22
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }
}
