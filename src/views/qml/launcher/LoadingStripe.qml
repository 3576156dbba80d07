import QtQuick
import Wordlark

// A 3 px green stripe with light diagonal bands moving along it: something is loading.
Item {
    id: stripe
    property bool running: true
    property color color: Theme.accent

    height: 3
    clip: true
    Accessible.role: Accessible.ProgressBar
    Accessible.name: qsTr("加载中")

    Rectangle {
        anchors.fill: parent
        color: stripe.color
    }
    Row {
        id: bands
        spacing: 10
        height: parent.height
        Repeater {
            model: Math.max(0, Math.ceil(stripe.width / 20) + 2)
            Rectangle {
                width: 10
                height: 8
                y: -2.5
                rotation: 45
                color: Qt.rgba(1, 1, 1, 0.35)
            }
        }
        NumberAnimation on x {
            running: stripe.running && stripe.visible
            from: -20
            to: 0
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
