import QtQuick

// Pick root view (placeholder until the pick view lands).
Rectangle {
    objectName: "pickRoot"
    radius: 10
    color: "#fffdf5"
    border.color: "#d8cfa8"
    Text {
        anchors.centerIn: parent
        text: "划词"
        font.pixelSize: 22
        color: "#403820"
    }
}
