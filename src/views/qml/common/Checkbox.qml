import QtQuick
import Wordlark

// Labelled on/off switch. A click (unless `disabled`) emits updateChecked with the opposite of
// `checked`, then change with the same value: bind the first to the field and the second to
// the operation, so the field holds the new value when the operation runs.
Item {
    id: box
    property string name
    property string desc
    property bool checked: false
    property bool disabled: false
    signal updateChecked(bool value)
    signal change(bool value)

    function toggle() {
        if (box.disabled)
            return
        const value = !box.checked
        box.updateChecked(value)
        box.change(value)
    }

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(20, row.implicitHeight)

    Accessible.role: Accessible.CheckBox
    Accessible.name: box.name
    Accessible.description: box.desc
    Accessible.checkable: true
    Accessible.checked: box.checked
    Accessible.onToggleAction: box.toggle()
    Accessible.onPressAction: box.toggle()

    Row {
        id: row
        spacing: 8
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            id: track
            width: 36
            height: 20
            radius: 10
            anchors.verticalCenter: parent.verticalCenter
            color: box.checked ? Theme.switchOn : Theme.switchOff
            Behavior on color { ColorAnimation { duration: 200 } }
            Rectangle {
                id: knob
                width: 14
                height: 14
                radius: 7
                anchors.verticalCenter: parent.verticalCenter
                x: box.checked ? 21 : 3
                color: box.disabled ? Theme.knobDisabled : (box.checked ? Theme.knobOn : Theme.knobOff)
                Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                text: box.name
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.bold: true
            }
            Text {
                visible: box.desc.length > 0
                text: box.desc
                color: Theme.text
                opacity: 0.7
                font.family: Theme.fontFamily
                font.pixelSize: 11
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: box.disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: box.toggle()
    }
}
