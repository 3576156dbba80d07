import QtQuick
import Wordlark

// The transient notice pill at the top centre of its parent: `global.notification.text`
// while `global.notification.show`, fading over 0.2 s. `mini` is the pick window's form.
// Takes no mouse input.
Rectangle {
    id: notice
    required property FrontEnd frontEnd
    property bool mini: false
    // {show, text} as the global store keeps it.
    readonly property var notification: frontEnd.global.notification
    readonly property bool shown: notification.show === true

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: mini ? 4 : 10
    z: 100
    width: row.implicitWidth + (mini ? 14 : 20)
    height: mini ? 18 : 24
    radius: height / 2
    color: mini ? Theme.noticeMini : Theme.notice
    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: false
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: notice.mini ? 4 : 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: notice.mini ? 6 : 8
            height: width
            radius: width / 2
            color: "transparent"
            border.color: Theme.textOnDark
            border.width: 1.5
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: String(notice.notification.text ?? "")
            color: Theme.textOnDark
            font.family: Theme.fontFamily
            font.pixelSize: notice.mini ? 9 : 11
            font.bold: true
        }
    }
}
