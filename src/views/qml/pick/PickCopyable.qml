import QtQuick
import Wordlark

// A definition that copies itself on a click (no pick pop-up: this is the pop-up). Marked
// while the copied text is this one.
Text {
    id: copyable
    required property QtObject frontEnd
    required property PickController controller
    property string fontFamily: ""
    property real maxWidth: 384
    readonly property bool marked: frontEnd.global.copyable !== "" && frontEnd.global.copyable === text
    width: Math.min(implicitWidth, maxWidth)
    wrapMode: Text.Wrap
    font.family: fontFamily
    font.pixelSize: 12
    font.bold: true
    color: marked ? "#00622c" : "#202028"
    opacity: area.containsMouse || marked ? 1 : 0.8
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: copyable.copy()

    function copy() {
        copyable.controller.copyDefinition(copyable.text)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: copyable.copy()
    }
}
