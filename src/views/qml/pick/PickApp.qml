import QtQuick
import QtQuick.Window
import Wordlark

// Root view of the pick window: the pop-up next to the pointer that shows the translation or
// the polished form of the selected text, lets the user edit it, and copies it (Esc) or types
// it back (Enter). The rules live in PickController; this file lays them out.
Item {
    id: app
    objectName: "pickApp"

    // This window's front end (stores `global`, `setting`, `pick`).
    required property FrontEnd frontEnd
    readonly property alias controller: controller
    readonly property string fontFamily: "Noto Sans CJK SC"
    // The launcher's sketch look: off-white paper inside a 3 px dark outline.
    readonly property bool sketch: frontEnd.global.sketchStyle

    PickController {
        id: controller
        frontEnd: app.frontEnd
        onResizeRequested: Qt.callLater(app.fitWindow) // qmllint disable type
        onFocusResultRequested: body.focusResult()
    }

    // Resize step: the content area's size; a notice keeps the smallest size. The window also
    // follows the content while it is on screen (the result filling in, the user's edits).
    function fitWindow() {
        if (body.hasContentArea)
            app.frontEnd.pick.resize({ width: body.contentWidth, height: body.contentHeight })
    }
    Connections {
        target: body
        // A streamed answer grows the window as its words come.
        enabled: controller.isShow && (!app.frontEnd.pick.loading || app.frontEnd.pick.streamText !== "")
        function onContentWidthChanged() { Qt.callLater(app.fitWindow) } // qmllint disable type
        function onContentHeightChanged() { Qt.callLater(app.fitWindow) } // qmllint disable type
    }

    // The result area's text as it now stands, or null while none is on screen.
    function resultText() {
        return body.resultText()
    }

    // Esc copies, Enter types back; both are taken here, never by the text area.
    function handleKey(event) {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true
            controller.copyResult(app.resultText())
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            controller.pasteResult(app.resultText())
        } else if (event.key === Qt.Key_S && (event.modifiers & Qt.ControlModifier)) {
            event.accepted = true
            controller.saveWord()
        }
    }
    // A saved word: a notice says so.
    Connections {
        target: app.frontEnd.vocab
        function onSaved(word: string, ok: bool) {
            app.frontEnd.global.notify(true, ok ? qsTr("已收藏「%1」").arg(word) : qsTr("收藏失败"))
        }
    }
    focus: true
    Keys.onPressed: event => app.handleKey(event)

    // Focus loss hides the pop-up unless pinned.
    Connections {
        target: app.Window.window
        function onActiveChanged() {
            if (app.Window.window.active)
                controller.focusGained()
            else
                controller.focusLost()
        }
    }

    // A press anywhere in the pop-up gives it the keyboard (a pinned one may have lost it).
    PointerWatcher {
        anchors.fill: parent
        onPressed: controller.pressedInside()
    }

    // Without a compositing manager the window is cut to the panel's shape.
    WindowShape {
        id: shape
        target: panel
        radius: panel.radius
    }

    Rectangle {
        id: panel
        objectName: "pickPanel"
        anchors.fill: parent
        anchors.margins: 10
        radius: 7
        color: app.sketch ? Theme.sketchPanel : Theme.panel
        border.color: Theme.pickBorder
        border.width: 1
        clip: true
        // 0.25 s fade; the window itself is shown before it and hidden after it. Without a
        // compositing manager a fade would only darken the panel: it is shown as it is.
        opacity: controller.isShow || shape.active ? 1 : 0
        Behavior on opacity {
            enabled: !shape.active
            NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
        }

        WindowDrag {
            anchors.fill: parent
        }

        PickHeader {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 1
            controller: controller
            frontEnd: app.frontEnd
            fontFamily: app.fontFamily
            onCopyClicked: controller.copyResult(app.resultText())
            onPasteClicked: controller.pasteResult(app.resultText())
            onSaveClicked: controller.saveWord()
        }

        PickLoadingStripe {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            running: app.frontEnd.pick.loading
        }

        PickBody {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.margins: 1
            controller: controller
            frontEnd: app.frontEnd
            fontFamily: app.fontFamily
            onSubmit: event => app.handleKey(event)
        }

        // "已复制" and the like, in the pop-up's small form.
        Notification {
            frontEnd: app.frontEnd
            mini: true
        }

        // The sketch outline, drawn over the edges of the content so that the layout (and the
        // window's size) stays that of the plain look.
        Rectangle {
            objectName: "pickSketchOutline"
            anchors.fill: parent
            visible: app.sketch
            radius: panel.radius
            color: "transparent"
            border.width: 3
            border.color: Theme.sketchBorder
        }
    }
}
