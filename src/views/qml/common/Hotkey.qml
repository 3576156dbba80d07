import QtQuick
import Wordlark

// Key badge: Ctrl (the Command key) + `name` emits `trigger`, wherever the focus is and even
// while the owner is hidden. The badge shows while Ctrl is held, at the owner's top right
// corner. Inner content (e.g. an icon) is drawn after the name.
Rectangle {
    id: hotkey
    required property string name
    property bool show: false
    default property alias content: extra.data
    signal trigger

    function matches(event: WatchedKey): bool {
        return hotkey.name.length === 1 && event.key === hotkey.name.toUpperCase().charCodeAt(0)
    }

    x: parent ? parent.width - width / 2 - 1 : 0
    y: -height / 2 + 1
    z: 10
    width: Math.max(13, row.implicitWidth + 6)
    height: 13
    radius: height / 2
    color: Theme.text
    opacity: show ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("快捷键 Ctrl+%1").arg(hotkey.name.toUpperCase())

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 1
        Text {
            text: hotkey.name.toUpperCase()
            color: Theme.textOnDark
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
        Row {
            id: extra
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    WindowKeys {
        onPressed: event => {
            if (!event.ctrl)
                return
            hotkey.show = true
            if (hotkey.matches(event)) {
                if (!event.isAutoRepeat)
                    hotkey.trigger()
                event.accepted = true
            }
        }
        onReleased: event => {
            if (event.key === Qt.Key_Control)
                hotkey.show = false
            else if (hotkey.matches(event))
                event.accepted = true
        }
    }
    // A Ctrl released in another window never reaches this one.
    readonly property bool windowActive: Window.active
    onWindowActiveChanged: if (!windowActive) show = false
}
