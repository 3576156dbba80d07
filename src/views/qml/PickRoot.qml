import QtQuick
import Wordlark

// Pick root view (placeholder until the pick view lands).
Rectangle {
    objectName: "pickRoot"
    radius: 10
    color: "#fffdf5"
    border.color: "#d8cfa8"
    // Turns this window into its panel and shows or hides it on the bus events.
    PanelRootController {
        frontEnd: root.frontEnd
    }
    Text {
        anchors.centerIn: parent
        text: "划词"
        font.pixelSize: 22
        color: "#403820"
    }
}
