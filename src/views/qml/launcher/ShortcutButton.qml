import QtQuick
import Wordlark

// One global-shortcut button of the settings page: a dark pill with the keys of
// `accelerator` (Ctrl for Command, then Shift, Alt for Option, and Space when `showSpace`),
// then `letter` if given, followed by the shortcut's name. A click emits `clicked`.
Item {
    id: button
    required property string accelerator
    required property string name
    property string letter
    property bool showSpace: false
    property string tip
    property bool tipClosesOnClickAway: true
    signal clicked

    readonly property bool hasCtrl: accelerator.indexOf("Command") >= 0 || accelerator.indexOf("Control") >= 0
    readonly property bool hasShift: accelerator.indexOf("Shift") >= 0
    readonly property bool hasAlt: accelerator.indexOf("Option") >= 0 || accelerator.indexOf("Alt") >= 0
    readonly property bool hasSpace: showSpace && accelerator.indexOf("Space") >= 0
    // What a screen reader says, e.g. "Ctrl+Shift+Space".
    readonly property string keysText: {
        let keys = ""
        const add = (on, key) => { if (on) keys += (keys.length > 0 ? "+" : "") + key }
        add(hasCtrl, "Ctrl")
        add(hasShift, "Shift")
        add(hasAlt, "Alt")
        add(hasSpace, "Space")
        add(letter.length > 0, letter)
        return keys
    }

    implicitWidth: row.implicitWidth
    implicitHeight: 22

    Accessible.role: Accessible.Button
    Accessible.name: button.name + " " + button.keysText
    Accessible.description: button.tip
    Accessible.onPressAction: button.clicked()

    Row {
        id: row
        spacing: 6
        Rectangle {
            id: pill
            objectName: "keys"
            width: Math.max(48, keys.implicitWidth + 16)
            height: 22
            radius: 11
            color: mouse.pressed ? Theme.darkButtonPressed : (mouse.containsMouse ? Theme.darkButtonHover : Theme.darkButton)
            Row {
                id: keys
                anchors.centerIn: parent
                spacing: 3
                component KeyText: Text {
                    color: Theme.textOnDark
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
                KeyText { visible: button.hasCtrl; text: "Ctrl" }
                Icon { visible: button.hasShift; name: "key-shift"; width: 12; height: 12; anchors.verticalCenter: parent.verticalCenter }
                KeyText { visible: button.hasAlt; text: "Alt" }
                Icon { visible: button.hasSpace; name: "key-space"; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
                KeyText { visible: button.letter.length > 0; text: button.letter }
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: button.clicked()
            }
            Tip {
                text: button.tip
                placement: "top"
                distance: 10
                closeOnClickAway: button.tipClosesOnClickAway
            }
        }
        Text {
            text: button.name
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 12
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
