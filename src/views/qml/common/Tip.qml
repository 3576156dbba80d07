import QtQuick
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
    // The least distance between the bubble and the window's edges (a window cut to a
    // smaller panel's shape needs the panel's margin here).
    property real edgeMargin: 2
    property bool closeOnClickAway: true
    property bool toggleOnClick: true
    readonly property bool opened: tip.bubbleItem ? tip.bubbleItem.opened : false
    // Closed by a click while hovered: stays closed until the pointer leaves.
    property bool dismissed: false

    // Whether the tip is (being) shown, transitions aside.
    property bool isOpen: false

    function open() {
        if (tip.text.length === 0)
            return
        tip.isOpen = true
        if (tip.bubbleItem)
            tip.bubbleItem.open()
        else
            bubble.setSource(Qt.resolvedUrl("TipBubble.qml"), { tip: tip })
    }
    function close() {
        openTimer.stop()
        tip.isOpen = false
        if (tip.bubbleItem)
            tip.bubbleItem.close()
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

    // The bubble, made on the first open and kept. Its type is named only by its file: a
    // TipBubble named here would be loaded with every Tip, and Qt Quick Controls with it.
    readonly property var bubbleItem: bubble.item
    Loader {
        id: bubble
        onLoaded: if (tip.isOpen) tip.bubbleItem.open()
    }
}
