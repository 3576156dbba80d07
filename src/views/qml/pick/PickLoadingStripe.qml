import QtQuick

// The 3 px green stripe that runs while a lookup is on its way.
Item {
    id: stripe
    property bool running: false
    height: 3
    clip: true
    visible: running
    Accessible.role: Accessible.ProgressBar
    Accessible.name: qsTr("加载中")

    Rectangle {
        id: bar
        width: stripe.width * 0.4
        height: parent.height
        radius: 1.5
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#0000c85a" }
            GradientStop { position: 0.5; color: "#00c85a" }
            GradientStop { position: 1; color: "#0000c85a" }
        }
        NumberAnimation on x {
            running: stripe.running
            loops: Animation.Infinite
            from: -bar.width
            to: stripe.width
            duration: 900
            easing.type: Easing.InOutQuad
        }
    }
}
