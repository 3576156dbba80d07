pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The Review page: a placeholder with fixed sample content (a word card and a calendar-like
// grid of 12 blocks × 30 days). The grid's colours are drawn once, when the page is created
// with the launcher; it reads and writes nothing.
Item {
    id: page
    implicitHeight: column.implicitHeight + 24
    height: implicitHeight

    readonly property var palette: ["#eee", "#7bc96f", "#239a3b", "#c6e48b"]
    // 12 × 30 cells: {color, level}, level 0 for "#eee".
    readonly property var cells: {
        const out = []
        for (let i = 0; i < 12 * 30; ++i) {
            const color = page.palette[Math.floor(Math.random() * page.palette.length)]
            const level = color === "#eee" ? 0 : Math.floor(Math.random() * 3)
            out.push({ color: color, level: level })
        }
        return out
    }

    Column {
        id: column
        x: 20
        y: 4
        width: parent.width - 40
        spacing: 16

        // The word card.
        Rectangle {
            width: parent.width
            height: card.implicitHeight + 32
            radius: 12
            color: "#fbfbfc"
            border.color: Theme.border
            Accessible.role: Accessible.Grouping
            Accessible.name: qsTr("单词卡片示例")

            Icon { name: "flower"; width: 28; height: 28; x: parent.width - 44; y: 10; opacity: 0.85 }
            Icon { name: "flower-alt"; width: 18; height: 18; x: parent.width - 64; y: 32; opacity: 0.7 }

            Column {
                id: card
                x: 18
                y: 16
                width: parent.width - 36
                spacing: 8
                Row {
                    spacing: 8
                    Text {
                        text: "Sketch"
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.bold: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: faceLabel.implicitWidth + 12
                        height: 18
                        radius: 9
                        color: "#eef6ff"
                        border.color: "#cfe4fb"
                        Text {
                            id: faceLabel
                            anchors.centerIn: parent
                            text: qsTr("第 3 面")
                            color: "#2b8ad2"
                            font.family: Theme.fontFamily
                            font.pixelSize: 10
                            font.bold: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                Text {
                    text: "/sketʃ/"
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    width: parent.width - 60
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText
                    text: "The designer <b><font color=\"#239a3b\">sketch</font></b>ed a new dress for the fashion show."
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "The designer sketched a new dress for the fashion show."
                }
                Rectangle {
                    width: eyeRow.implicitWidth + 20
                    height: 26
                    radius: 13
                    color: eyeMouse.containsMouse ? "#ececef" : "#f4f4f6"
                    border.color: Theme.border
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("查看释义")
                    Row {
                        id: eyeRow
                        anchors.centerIn: parent
                        spacing: 5
                        Icon { name: "eye"; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: qsTr("查看释义")
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    MouseArea {
                        id: eyeMouse
                        anchors.fill: parent
                        hoverEnabled: true
                    }
                }
            }
        }

        // The calendar-like grid: two rows of six blocks of 30 days (6 × 5 cells each), the
        // blocks set well apart (several times the gap between days) so each reads as one
        // month. One shared hover title follows the pointer from cell to cell.
        Grid {
            id: grid
            objectName: "reviewGrid"
            columns: 6
            rowSpacing: 16
            columnSpacing: Math.floor((parent.width - 6 * block.width) / 5)
            readonly property int cell: 10
            readonly property int gap: 2
            QtObject {
                id: block
                readonly property real width: 6 * grid.cell + 5 * grid.gap
            }
            Repeater {
                model: 12
                Grid {
                    id: blockGrid
                    required property int index
                    columns: 6
                    spacing: grid.gap
                    Repeater {
                        model: 30
                        Rectangle {
                            id: cell
                            required property int index
                            readonly property var cellData: page.cells[blockGrid.index * 30 + index]
                            readonly property string title: qsTr("第 %1 天").arg(index + 1)
                            width: grid.cell
                            height: grid.cell
                            radius: 2
                            color: cellData.color
                            Accessible.role: Accessible.Cell
                            Accessible.name: cell.title
                            Text {
                                anchors.centerIn: parent
                                visible: cell.cellData.level === 2
                                text: "×"
                                color: "white"
                                font.pixelSize: 8
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }
    }

    MouseArea {
        id: gridHover
        x: column.x + grid.x
        y: column.y + grid.y
        width: grid.width
        height: grid.height
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        // The day under the pointer and its title ("" between days).
        property Item cell: null
        property string title: ""
        onPositionChanged: mouse => {
            const b = grid.childAt(mouse.x, mouse.y)
            const inner = b ? b.childAt(mouse.x - b.x, mouse.y - b.y) : null
            const title = inner ? inner.Accessible.name : ""
            gridHover.cell = title.length > 0 ? inner : null
            gridHover.title = title
        }
        onExited: {
            gridHover.cell = null
            gridHover.title = ""
        }
    }
    Rectangle {
        id: hoverTitle
        objectName: "reviewTitle"
        readonly property Item cell: gridHover.cell
        visible: cell !== null
        z: 10
        width: titleText.implicitWidth + 14
        height: titleText.implicitHeight + 6
        radius: 4
        color: Theme.tipBackground
        x: cell ? Math.round(cell.mapToItem(page, 0, 0).x + cell.width / 2 - width / 2) : 0
        y: cell ? Math.round(cell.mapToItem(page, 0, 0).y - height - 4) : 0
        Text {
            id: titleText
            anchors.centerIn: parent
            text: gridHover.title
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: Accessible.ToolTip
            Accessible.name: text
        }
    }
}
