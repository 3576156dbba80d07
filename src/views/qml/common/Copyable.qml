import QtQuick
import Wordlark

// Clickable text that copies itself. Click: copy (`selectless`: without marking it), marked
// for 2 s (every Copyable showing the same text is marked), and unless `nopopup` the pick
// window shows its translation without taking the focus. Double click: also hides both
// windows. Leaving it takes the pop-up down again.
Text {
    id: copyable
    required property FrontEnd frontEnd
    property bool selectless: false
    property bool nopopup: false
    property bool popuped: false
    readonly property bool hovered: mouse.containsMouse
    readonly property bool marked: {
        const c = frontEnd.global.copyable
        return c !== null && c !== undefined && c.length > 0 && c === copyable.text
    }

    function copy(hideAfter: bool) {
        popupTimer.stop()
        unmarkTimer.stop()
        controller.copy(copyable.text, copyable.selectless, hideAfter)
        unmarkTimer.start()
        if (!copyable.nopopup) {
            popupTimer.stop()
            popupTimer.start()
        }
    }

    // The text's colour at full strength; at rest the text is drawn at 80 % of it.
    property color ink: popuped ? Theme.popuped : Theme.text
    readonly property real strength: hovered || marked ? 1 : 0.8

    // The text is shown as it is: markup in a word or definition is never interpreted.
    textFormat: Text.PlainText
    // Dimmed through the colour's alpha, not the item's opacity: glyphs drawn under an
    // opacity take the raster engine's slow path, which blends every glyph span by span and
    // hands the spans to Qt's thread pool, waiting for it; the answer's definitions are
    // drawn again on every keystroke.
    color: Qt.rgba(ink.r, ink.g, ink.b, ink.a * strength)
    font.family: Theme.fontFamily
    font.pixelSize: 13

    Accessible.role: Accessible.Button
    Accessible.name: copyable.text
    Accessible.description: qsTr("点击复制")
    Accessible.onPressAction: copyable.copy(false)

    FrontEndController {
        id: controller
        frontEnd: copyable.frontEnd
    }
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.margins: -2
        radius: 3
        color: Theme.marked
        visible: copyable.marked
    }
    Timer {
        id: popupTimer
        interval: 0
        onTriggered: {
            copyable.popuped = true
            controller.emitEvent("global_pick_show", {
                action: "copy",
                text: copyable.text,
                noFocus: true
            })
        }
    }
    Timer {
        id: unmarkTimer
        interval: 2000
        onTriggered: copyable.frontEnd.global.copyable = ""
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: copyable.copy(false)
        onDoubleClicked: {
            copyable.copy(false)
            copyable.copy(true)
        }
        onExited: {
            copyable.popuped = false
            popupTimer.stop()
            if (!copyable.nopopup)
                controller.emitEvent("global_pick_hide")
        }
    }
}
