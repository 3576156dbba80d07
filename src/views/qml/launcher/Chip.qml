import QtQuick
import Wordlark

// A category chip: white bold 11 px text on a grey pill.
Rectangle {
    id: chip
    property string text: ""

    implicitWidth: label.implicitWidth + 12
    implicitHeight: 18
    radius: 9
    color: Theme.chip
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        font.pixelSize: 11
        font.bold: true
        font.family: Theme.fontFamily
        color: Theme.textOnDark
    }
}
