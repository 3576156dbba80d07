import QtQuick
import QtQuick.Window

// Moves the window with the pointer while the left button is held. The pick window is not
// managed by the window manager, so it is moved by hand rather than by a system move.
MouseArea {
    id: drag
    property point grab
    acceptedButtons: Qt.LeftButton
    onPressed: mouse => grab = Qt.point(mouse.x, mouse.y)
    onPositionChanged: mouse => {
        const w = drag.Window.window
        if (!w || !drag.pressed)
            return
        w.x += Math.round(mouse.x - grab.x)
        w.y += Math.round(mouse.y - grab.y)
    }
}
