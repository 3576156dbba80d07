import QtQuick
import Wordlark

// Shown when this desktop does not let Wordlark read the selection: what to do, and a button
// that opens the help on it.
Column {
    id: notice
    objectName: "pickPermission"
    property string fontFamily: ""
    signal openSettings()
    spacing: 3

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "🥱"
        font.pixelSize: 26
        Accessible.ignored: true
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("此桌面不允许读取选中的文本")
        font.family: notice.fontFamily
        font.pixelSize: 12
        color: Theme.pickNotice
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("请在 X11 会话中使用")
        font.family: notice.fontFamily
        font.pixelSize: 12
        color: Theme.pickNotice
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item { width: 1; height: 3 }
    Rectangle {
        objectName: "pickOpenSettings"
        anchors.horizontalCenter: parent.horizontalCenter
        width: label.implicitWidth + 18
        height: 22
        radius: 5
        color: press.pressed ? Theme.pickButtonPressed : press.containsMouse ? Theme.pickButtonHover : Theme.pickButton
        border.color: Theme.pickButtonBorder
        Accessible.role: Accessible.Button
        Accessible.name: label.text
        Accessible.onPressAction: notice.openSettings()
        Text {
            id: label
            anchors.centerIn: parent
            text: qsTr("打开设置")
            font.family: notice.fontFamily
            font.pixelSize: 11
            color: Theme.pickButtonText
        }
        MouseArea {
            id: press
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: notice.openSettings()
        }
    }
}
