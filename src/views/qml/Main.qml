import QtQuick

// UI entry of both windows. The mount rule: a window whose address ends with "#pick" shows
// the pick view, every other window the launcher view.
Window {
    id: root
    required property string address
    required property string label
    // This window's front end (stores `global`, `setting`, ...); null in tests that load the
    // UI without one.
    property QtObject frontEnd: null
    readonly property bool isPick: address.endsWith("#pick")

    visible: false
    color: "transparent"

    Loader {
        id: view
        anchors.fill: parent
        // The loaded view gets the keyboard whenever the window has it.
        focus: true
        Component.onCompleted: {
            if (root.isPick && root.frontEnd)
                setSource("PickApp.qml", { frontEnd: root.frontEnd })
            else
                source = "LauncherRoot.qml"
        }
    }
}
