pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// A word's explanations: one line per entry, its part of speech dimmed, then its definitions
// separated by "/"; clicking a definition copies it.
Column {
    id: list
    objectName: "pickExplanations"
    required property var explanations
    required property FrontEnd frontEnd
    property string fontFamily: ""
    property real maxWidth: 384
    spacing: 3

    Repeater {
        model: list.explanations
        delegate: Flow {
            id: entry
            required property string partOfSpeech
            required property var definitions
            width: Math.min(naturalWidth, list.maxWidth)
            spacing: 4
            // Flow has no natural width of its own: the sum of its pieces on one line.
            readonly property real naturalWidth: {
                let w = 0
                for (let i = 0; i < children.length; ++i)
                    if (children[i].visible)
                        w += children[i].implicitWidth + spacing
                return Math.max(0, w - spacing)
            }

            Text {
                visible: entry.partOfSpeech !== ""
                text: entry.partOfSpeech
                font.family: list.fontFamily
                font.pixelSize: 12
                font.bold: true
                opacity: 0.5
                color: Theme.pickPartOfSpeech
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Repeater {
                model: entry.definitions
                delegate: Row {
                    id: piece
                    required property string modelData
                    required property int index
                    spacing: 4
                    Text {
                        visible: piece.index > 0
                        text: "/"
                        font.family: list.fontFamily
                        font.pixelSize: 12
                        color: Theme.pickSeparator
                    }
                    // Copies itself on a click; this is the pop-up, so it opens none.
                    Copyable {
                        text: piece.modelData
                        frontEnd: list.frontEnd
                        nopopup: true
                        width: Math.min(implicitWidth, list.maxWidth)
                        wrapMode: Text.Wrap
                        font.family: list.fontFamily
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
            }
        }
    }
}
