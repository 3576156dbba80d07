pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Wordlark

// One entry of the candidate list: the word drawn against the typed text (a click copies
// it), its short explanations when the list is expanded, and on the last entry the toggle.
Item {
    id: item

    required property string prefix
    required property string suffix
    required property string word
    required property var explains
    required property int index
    required property Item candidateView
    property bool expanded: false

    readonly property bool isSelected: candidateView.selected === index
    readonly property bool isLast: index === candidateView.shown.count - 1
    readonly property string explanation: {
        const groups = item.explains || [];
        const parts = [];
        for (const g of groups) {
            const defs = (g && g.definitions) ? g.definitions : [];
            if (defs.length > 0)
                parts.push(defs.join("；"));
        }
        return parts.join(" / ");
    }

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

            Rectangle {
                anchors.fill: parent
                radius: 3
                color: "#afffd3"
                visible: item.isSelected
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 2
                color: "#00c85a"
                visible: item.isSelected
            }
            DiffWord {
                id: diff
                x: 3
                y: 3
                font.pixelSize: 15
                font.family: "Noto Sans CJK SC"
                color: item.isSelected ? "#00622c" : "#1d1d1f"
                oldWord: item.candidateView.compared.toLowerCase()
                newWordPrefix: item.prefix.toLowerCase()
                newWordSuffix: item.suffix.toLowerCase()
                ai: item.candidateView.translate.isAI
                noBorder: item.isSelected
            }
            CopyTarget {
                anchors.fill: parent
                frontEnd: item.candidateView.frontEnd
                bus: item.candidateView.bus
                text: item.word
            }
        }

        // Expanded: room up to the column where the explanations start.
        Item {
            visible: item.expanded
            width: Math.max(0, item.candidateView.wordColumn - wordBox.width)
            height: 1
        }

        // Expand / collapse toggle, on the last entry (expanded, its room is kept on every
        // line so that the explanations stay in one column).
        Item {
            visible: item.isLast || item.expanded
            opacity: item.isLast ? 1 : 0
            enabled: item.isLast
            width: 24
            height: wordBox.height
            Accessible.role: Accessible.Button
            Accessible.name: item.candidateView.expand ? qsTr("折叠") : qsTr("展开")
            Accessible.onPressAction: toggleMouse.toggle()
            Text {
                anchors.centerIn: parent
                text: "⌄"
                font.pixelSize: 16
                color: toggleMouse.containsMouse ? "#1d1d1f" : "#8a8a90"
                rotation: item.candidateView.expand ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 150 } }
            }
            MouseArea {
                id: toggleMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                function toggle() {
                    item.candidateView.expand = !item.candidateView.expand;
                    item.candidateView.refresh();
                }
                onClicked: mouse => {
                    mouse.accepted = true;
                    toggle();
                }
            }
            ToolTip {
                visible: toggleMouse.containsMouse
                y: -height - 10
                text: "Tab 键" + (item.candidateView.expand ? "折叠" : "展开")
                delay: 200
            }
        }

        Text {
            visible: !item.expanded && !item.isLast
            text: "/"
            font.pixelSize: 15
            color: "#c0c0c6"
            y: 3
            leftPadding: 4
            rightPadding: 4
        }

        Text {
            visible: item.expanded && item.explanation !== ""
            y: (wordBox.height - height) / 2
            leftPadding: 10
            text: item.explanation
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            elide: Text.ElideNone
            font.pixelSize: 13
            font.family: "Noto Sans CJK SC"
            color: "#6d6d72"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
