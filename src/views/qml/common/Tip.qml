import QtQuick
import QtQuick.Controls.Basic
import Wordlark

// The hover tooltip of the element it is put in (it fills its parent): white 11 px text on a
// dark rounded box, `placement` "top" or "bottom" of the element at `distance` px. Opens
// `delay` ms after the pointer enters, closes when it leaves; a click on the element toggles
// it (unless `toggleOnClick` is false: for a button whose click acts at once); a click
// elsewhere closes it unless `closeOnClickAway` is false.
Item {
    id: tip
    property string text
    property string placement: "top"
    property real distance: 12
    property int delay: 0
    property bool closeOnClickAway: true
    property bool toggleOnClick: true
    readonly property bool opened: popup.opened
    // Closed by a click while hovered: stays closed until the pointer leaves.
    property bool dismissed: false

    // Whether the tip is (being) shown, transitions aside.
    property bool isOpen: false

    function open() {
        if (tip.text.length === 0)
            return
        tip.isOpen = true
        popup.open()
    }
    function close() {
        openTimer.stop()
        tip.isOpen = false
        popup.close()
    }

    anchors.fill: parent

    HoverHandler {
        id: hover
        onHoveredChanged: {
            if (hovered) {
                if (!tip.dismissed && !tip.isOpen)
                    openTimer.restart()
            } else {
                tip.dismissed = false
                tip.close()
            }
        }
    }
    // Watches clicks without taking them from the element.
    PointerWatcher {
        anchors.fill: parent
        onClicked: {
            if (!tip.toggleOnClick)
                return
            tip.dismissed = tip.isOpen
            if (tip.isOpen)
                tip.close()
            else
                tip.open()
        }
    }
    Timer {
        id: openTimer
        interval: tip.delay
        onTriggered: tip.open()
    }

    Popup {
        id: popup
        x: Math.round((tip.width - width) / 2)
        y: tip.placement === "bottom" ? tip.height + tip.distance : -height - tip.distance
        margins: 2
        padding: 0
        topPadding: 4
        bottomPadding: 4
        leftPadding: 8
        rightPadding: 8
        focus: false
        modal: false
        onClosed: tip.isOpen = false
        closePolicy: tip.closeOnClickAway ? (Popup.CloseOnPressOutsideParent | Popup.CloseOnEscape) : Popup.NoAutoClose
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 80 } }
        background: Rectangle {
            color: Theme.tipBackground
            radius: 4
        }
        contentItem: Text {
            text: tip.text
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: Accessible.ToolTip
            Accessible.name: tip.text
        }
    }
}
