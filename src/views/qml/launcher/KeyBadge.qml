import QtQuick

// A small key badge at a feature's top right: the digit that Ctrl takes to act on it.
Rectangle {
    id: badge
    property string key: ""
    property bool more: false

    width: Math.max(12, keyText.implicitWidth + (more ? 12 : 6))
    height: 12
    radius: 3
    color: "#ececef"
    border.color: "#d8d8dc"
    Accessible.ignored: true

    Text {
        id: keyText
        x: 3
        anchors.verticalCenter: parent.verticalCenter
        text: badge.key
        font.pixelSize: 9
        font.bold: true
        color: "#8a8a90"
    }
    Text {
        visible: badge.more
        anchors.right: parent.right
        anchors.rightMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        text: "↗"
        font.pixelSize: 8
        color: "#8a8a90"
    }
}
