import QtQuick
import Wordlark

// Launcher root view (placeholder until the launcher views land).
Rectangle {
    objectName: "launcherRoot"
    radius: 12
    color: "#f7f7f8"
    border.color: "#d0d0d5"
    // Turns this window into its panel and shows or hides it on the bus events.
    PanelRootController {
        frontEnd: root.frontEnd
    }
    Text {
        anchors.centerIn: parent
        text: "Wordlark"
        font.pixelSize: 28
        color: "#303040"
    }
}
