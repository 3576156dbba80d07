import QtQuick
import Wordlark

// UI entry of both windows. The mount rule: a window whose address ends with "#pick" shows
// the pick view, every other window the launcher view. Both get the window's front end.
Window {
    id: root
    required property string address
    required property string label
    // This window's front end (its `global`, `setting`, `translate` and `pick` stores).
    property FrontEnd frontEnd: null
    readonly property bool isPick: address.endsWith("#pick")

    visible: false
    color: "transparent"

    Loader {
        anchors.fill: parent
        // The loaded view gets the keyboard whenever the window has it.
        focus: true
        active: root.frontEnd !== null
        sourceComponent: root.isPick ? pickView : launcherView
    }
    // These components are not Bound (Qt 6.4 refuses to load a bound component through the
    // Loader when the window is created from C++), so the linter is told that `root` is meant.
    Component {
        id: launcherView
        LauncherApp {
            frontEnd: root.frontEnd // qmllint disable unqualified
        }
    }
    Component {
        id: pickView
        PickApp {
            frontEnd: root.frontEnd // qmllint disable unqualified
        }
    }
}
