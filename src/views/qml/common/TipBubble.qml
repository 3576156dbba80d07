import QtQuick
import QtQuick.Controls.Basic
import Wordlark

// The bubble of a Tip: white 11 px text on a dark rounded box above or below the Tip's
// element, over everything else in the window. A Tip makes its bubble the first time it
// opens (so nothing of Qt Quick Controls is loaded before a tip is first shown) and keeps it.
Item {
    id: bubble
    // The Tip this bubble belongs to, given when the Tip makes it.
    required property Tip tip
    readonly property bool opened: popup.opened

    function open() {
        popup.open()
    }
    function close() {
        popup.close()
    }

    Popup {
        id: popup
        parent: bubble.tip
        x: Math.round((bubble.tip.width - width) / 2)
        y: bubble.tip.placement === "bottom" ? bubble.tip.height + bubble.tip.distance : -height - bubble.tip.distance
        margins: bubble.tip.edgeMargin
        padding: 0
        topPadding: 4
        bottomPadding: 4
        leftPadding: 8
        rightPadding: 8
        focus: false
        modal: false
        onClosed: bubble.tip.isOpen = false
        closePolicy: bubble.tip.closeOnClickAway ? (Popup.CloseOnPressOutsideParent | Popup.CloseOnEscape)
                                                 : Popup.NoAutoClose
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 80 } }
        background: Rectangle {
            color: Theme.tipBackground
            radius: 4
        }
        contentItem: Text {
            objectName: "tipBubbleText"
            text: bubble.tip.text
            color: Theme.textOnDark
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: Accessible.ToolTip
            Accessible.name: bubble.tip.text
        }
    }
}
