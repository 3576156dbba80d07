import QtQuick

// A vertical scroll bar for a Flickable, on its right edge (put it beside the Flickable, over
// it): a 6 px rounded handle that shows while the content moves or the pointer is on the bar,
// and fades out shortly after. The handle can be dragged; a press beside it pages. Nothing is
// shown while the content fits.
Item {
    id: bar
    required property Flickable flickable
    readonly property bool needed: flickable.contentHeight > flickable.height
    readonly property bool active: flickable.moving || hover.hovered || drag.pressed

    visible: needed
    anchors.top: flickable.top
    anchors.bottom: flickable.bottom
    anchors.right: flickable.right
    width: 10
    Accessible.role: Accessible.ScrollBar

    // The length of the track the handle moves along.
    readonly property real track: height - 4
    readonly property real handleLength: Math.max(12, track * flickable.visibleArea.heightRatio)

    function scrollTo(handleY) {
        const span = bar.track - bar.handleLength
        const range = bar.flickable.contentHeight - bar.flickable.height
        const at = span > 0 ? Math.max(0, Math.min(handleY - 2, span)) / span : 0
        bar.flickable.contentY = at * range
    }

    HoverHandler {
        id: hover
    }
    MouseArea {
        id: drag
        anchors.fill: parent
        property real grab: -1
        onPressed: mouse => {
            if (mouse.y >= handle.y && mouse.y < handle.y + handle.height) {
                drag.grab = mouse.y - handle.y
            } else {
                // A press beside the handle moves one page towards it.
                drag.grab = -1
                const page = bar.flickable.height
                const range = bar.flickable.contentHeight - bar.flickable.height
                const y = bar.flickable.contentY + (mouse.y < handle.y ? -page : page)
                bar.flickable.contentY = Math.max(0, Math.min(y, range))
            }
        }
        onPositionChanged: mouse => {
            if (drag.grab >= 0)
                bar.scrollTo(mouse.y - drag.grab)
        }
    }
    Rectangle {
        id: handle
        x: 2
        y: 2 + (bar.track - bar.handleLength) * Math.max(0, Math.min(1,
               bar.flickable.visibleArea.yPosition / Math.max(0.0001, 1 - bar.flickable.visibleArea.heightRatio)))
        width: 6
        height: bar.handleLength
        radius: 3
        color: drag.pressed ? bar.palette.dark : bar.palette.mid
        opacity: 0
        states: State {
            name: "active"
            when: bar.active
            PropertyChanges { target: handle; opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { property: "opacity"; to: 0; duration: 200 }
            }
        }
    }
}
