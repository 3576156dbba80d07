pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// A candidate word drawn against the text the user typed: typing slips in red, letters only
// the candidate has underlined in green; or, when the two agree, the typed part in green and
// the rest of the word faded. With `forInput` it lies over the input's own letters.
Row {
    id: diffWord

    property string oldWord: ""
    property string newWordPrefix: ""
    property string newWordSuffix: ""
    // AI mode: the word is never drawn against the typed text.
    property bool ai: false
    property bool first: false
    property bool noBorder: false
    property bool forInput: false
    property font font: Qt.font({ pixelSize: 15 })
    property color color: "#1d1d1f"

    // What the drawing shows, for tests and screen readers.
    readonly property string shownText: runs.text

    spacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: newWordPrefix + newWordSuffix

    readonly property DiffWordModel runs: DiffWordModel {
        oldWord: diffWord.oldWord
        newWordPrefix: diffWord.newWordPrefix
        newWordSuffix: diffWord.newWordSuffix
        ai: diffWord.ai
        first: diffWord.first
        forInput: diffWord.forInput
    }

    Repeater {
        model: diffWord.runs
        delegate: Item {
            id: run
            required property string text
            required property string kind
            readonly property bool added: kind === "added"
            implicitWidth: label.implicitWidth
            implicitHeight: label.implicitHeight + (added ? 2 : 0)
            width: implicitWidth
            height: label.implicitHeight

            Text {
                id: label
                text: run.text
                textFormat: Text.PlainText
                font.family: diffWord.font.family
                font.pixelSize: diffWord.font.pixelSize
                font.weight: diffWord.font.weight
                font.strikeout: run.kind === "removed" && !diffWord.forInput
                color: {
                    switch (run.kind) {
                    case "removed": return "#e10300";
                    case "prefix": return diffWord.forInput ? diffWord.color : "#007c38";
                    case "suffix": return diffWord.forInput ? "transparent" : diffWord.color;
                    default: return diffWord.color;
                    }
                }
                opacity: run.kind === "suffix" && !diffWord.forInput ? 0.5 : 1
            }
            // Added letters: a green line under them (kept transparent, 2 px, for noBorder).
            Rectangle {
                visible: run.added
                anchors.left: parent.left
                anchors.right: parent.right
                y: label.baselineOffset + 3
                height: diffWord.noBorder ? 2 : 1
                color: diffWord.noBorder ? "transparent" : Qt.rgba(0, 200 / 255, 90 / 255, 0.5)
            }
        }
    }
}
