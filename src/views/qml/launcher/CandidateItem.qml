pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// One entry of the candidate list: the word drawn against the typed text (a click copies
// it) and its short explanations when the list is expanded. The last entry keeps room for
// the list's expand toggle (`toggleX`), which the list draws there.
Item {
    id: item

    required property string prefix
    required property string suffix
    required property string word
    required property int index
    required property FrontEnd frontEnd
    // Index of the list's highlighted entry (-1 for none) and of its last entry.
    required property int selectedIndex
    required property int lastIndex
    // The typed text the word is drawn against; AI answers draw no difference.
    required property string compared
    required property bool ai
    // Expanded: where the explanations start (the widest word's width).
    required property real wordColumn
    // False for a row kept past the end of a shorter list: hidden until it is refilled.
    required property bool present
    // The list's rows, for the explanations of an expanded entry.
    required property ShownCandidates rows
    property bool expanded: false

    readonly property bool isSelected: selectedIndex === index
    readonly property bool isLast: index === lastIndex
    // Where the list's toggle stands on this entry's line.
    readonly property real toggleX: toggleRoom.x
    // The definitions of each explanation group (groups without any are left out), asked for
    // only when expanded.
    readonly property var groups: expanded && present ? rows.definitionGroupsAt(index, word) : []

    visible: present
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Accessible.role: Accessible.ListItem
    Accessible.name: word
    Accessible.selected: isSelected

    Row {
        id: row
        spacing: 0
        height: wordBox.height

        Item {
            id: wordBox
            width: diff.implicitWidth + 6
            height: diff.implicitHeight + 6

            // Selected: light green with a green underline; marked after a copy: the mark colour.
            Rectangle {
                anchors.fill: parent
                radius: 3
                color: item.isSelected ? Theme.candidateSelected : Theme.marked
                visible: item.isSelected || wordCopy.marked
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 2
                color: Theme.loading
                visible: item.isSelected
            }
            DiffWord {
                id: diff
                x: 3
                y: 3
                font.pixelSize: 15
                font.family: Theme.fontFamily
                color: item.isSelected ? Theme.candidateSelectedText : (wordCopy.popuped ? Theme.popuped : Theme.ink)
                oldWord: item.compared.toLowerCase()
                newWordPrefix: item.prefix.toLowerCase()
                newWordSuffix: item.suffix.toLowerCase()
                ai: item.ai
                noBorder: item.isSelected
            }
            // The whole word as delivered, invisible over the drawing: a click copies it.
            Copyable {
                id: wordCopy
                objectName: "candidateWord"
                anchors.fill: parent
                frontEnd: item.frontEnd
                text: item.word
                opacity: 0
            }
        }

        // Expanded: room up to the column where the explanations start.
        Item {
            visible: item.expanded
            width: Math.max(0, item.wordColumn - wordBox.width)
            height: 1
        }

        // Room for the list's toggle: on the last entry, and expanded on every line so that
        // the explanations stay in one column.
        Item {
            id: toggleRoom
            visible: item.isLast || item.expanded
            width: 24
            height: 1
        }

        Text {
            visible: !item.expanded && !item.isLast
            text: "/"
            // The words' family, so that the separator stands on their baseline.
            font.family: Theme.fontFamily
            font.pixelSize: 15
            color: Theme.textFaint
            y: 3
            leftPadding: 4
            rightPadding: 4
            Accessible.ignored: true
        }

        // Expanded: the explanations on the same line, each definition a copyable text,
        // the groups separated by "/"; cut at the list's edge.
        Row {
            id: explanations
            visible: item.expanded
            leftPadding: 10
            height: wordBox.height
            Repeater {
                model: item.expanded ? item.groups : []
                delegate: Row {
                    id: group
                    required property var modelData
                    required property int index
                    height: wordBox.height
                    Text {
                        visible: group.index > 0
                        text: "/"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.textFaint
                        leftPadding: 5
                        rightPadding: 5
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.ignored: true
                    }
                    Row {
                        spacing: 8
                        height: wordBox.height
                        Repeater {
                            model: group.modelData
                            delegate: Copyable {
                                required property string modelData
                                objectName: "candidateDefinition"
                                frontEnd: item.frontEnd
                                text: modelData
                                font.pixelSize: 13
                                ink: popuped ? Theme.popuped : Theme.textSecondary
                                y: Math.round((wordBox.height - implicitHeight) / 2)
                            }
                        }
                    }
                }
            }
        }
    }
}
