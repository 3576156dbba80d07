import QtQuick
import Wordlark

// An invisible click target over a drawn word: a click copies the word (and pops up its
// translation), a double click copies it and hides the windows.
MouseArea {
    id: target
    required property QtObject frontEnd
    required property BusLink bus
    property string text: ""

    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
    Accessible.role: Accessible.Button
    Accessible.name: text
}
