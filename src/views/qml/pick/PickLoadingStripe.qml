import QtQuick
import Wordlark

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
            GradientStop { position: 0; color: Qt.rgba(Theme.loading.r, Theme.loading.g, Theme.loading.b, 0) }
            GradientStop { position: 0.5; color: Theme.loading }
            GradientStop { position: 1; color: Qt.rgba(Theme.loading.r, Theme.loading.g, Theme.loading.b, 0) }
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
