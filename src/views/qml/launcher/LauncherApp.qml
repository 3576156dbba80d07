pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// Root view of the launcher window: the rounded panel (navigation, the page on show, the
// error strip, the notice above them) inside a 15 px margin, its fade in and out, the window
// size that follows the panel, the focus rule, and the hand-over of a double-clicked
// selection to the pick window.
Item {
    id: app
    objectName: "launcherRoot"
    required property FrontEnd frontEnd
    property bool isShow: false
    readonly property bool sketch: frontEnd.global.sketchStyle
    readonly property string nav: frontEnd.global.nav
    // Room around the panel for its shadow; the window is the panel's size plus 40 in height.
    readonly property int margin: 15
    // The panel is drawn while shown and while it fades out.
    readonly property bool panelExists: isShow || fadeOut.running
    readonly property alias panel: panel
    // The settings are loaded and the shortcuts registered (done at start, not on first show
    // of the settings page).
    readonly property bool settingsReady: settingsController.ready
    // The review and settings pages are made on their first show and then kept. They are
    // named by file, not declared here, so that neither they nor what they import (Qt Quick
    // Controls, for the settings) is loaded before then.
    property Item glossaryPage: null
    property Item settingPage: null
    function makeShownPage() {
        if (app.nav === "glossary" && !app.glossaryPage)
            app.glossaryPage = app.makePage("Glossary.qml", "glossary", { frontEnd: app.frontEnd })
        else if (app.nav === "setting" && !app.settingPage)
            app.settingPage = app.makePage("Setting.qml", "setting",
                                           { frontEnd: app.frontEnd, controller: settingsController })
    }
    function makePage(file: string, nav: string, properties: var): Item {
        const component = Qt.createComponent(file)
        if (component.status !== Component.Ready) {
            console.error(component.errorString())
            return null
        }
        properties.width = Qt.binding(() => pages.width)
        properties.visible = Qt.binding(() => app.nav === nav)
        return component.createObject(pages, properties) as Item
    }
    // A page that goes out of view takes the keyboard with it (see the focus rule).
    onNavChanged: {
        app.makeShownPage()
        app.focusRule()
    }

    SettingController {
        id: settingsController
        frontEnd: app.frontEnd
        Component.onCompleted: settingsController.init()
    }
    // 0 hidden … 1 shown, following the fade.
    readonly property real fadeLevel: frame.opacity
    readonly property string selection: {
        const item = Window.activeFocusItem
        return item && item.selectedText !== undefined ? String(item.selectedText) : ""
    }
    readonly property bool windowActive: Window.active

    // Panel shown or hidden: the host's panel is shown before the fade-in and hidden only
    // after the fade-out. Setting the current value again does nothing.
    function setShow(value: bool) {
        if (app.isShow === value)
            return
        app.isShow = value
        if (value) {
            fadeOut.stop()
            controller.showWindow()
            fadeIn.start()
        } else {
            fadeIn.stop()
            fadeOut.start()
        }
    }
    function focusRule() {
        focusLater.restart()
    }
    // The deferred steps run once the current changes are laid out (0 ms: the next turn of
    // the event loop); several requests in one turn run the step once.
    Timer {
        id: focusLater
        interval: 0
        onTriggered: ViewTools.runFocusRule(panel, app.frontEnd.translate.translation.length > 0)
    }
    // The window follows the panel's height while the panel is drawn (a launcher dragged low
    // moves up to show all of itself); a refresh fits it once more and runs the focus rule.
    WindowFit {
        id: fit
        target: panel
        store: app.frontEnd.translate
        active: app.panelExists
    }
    // The room the screen leaves for the panel: the launcher is never taller than the
    // screen's available height; the translation page scrolls its results in what is left.
    readonly property int screenRoom: fit.room

    Component.onCompleted: {
        app.makeShownPage()
        controller.initPanel()
        app.focusRule()
    }
    // Focus gained, or lost to another program, while the panel is up: the pick window goes.
    // A hidden launcher's window can still count as active on X11 until another of our
    // windows takes the keyboard; that change, and the keyboard handed to our own pick
    // window, leave the pick window alone.
    onWindowActiveChanged: {
        if (!app.isShow)
            return
        if (app.windowActive)
            controller.emitEvent("global_pick_hide")
        else
            blurCheck.restart()
    }
    Timer {
        id: blurCheck
        interval: 50
        onTriggered: if (!ViewTools.applicationActive()) controller.emitEvent("global_pick_hide")
    }
    onSelectionChanged: if (app.selection.trim().length === 0) controller.emitEvent("global_pick_hide")

    FrontEndController {
        id: controller
        frontEnd: app.frontEnd
        onBusEvent: (name, payload) => {
            if (name === "global_show") {
                app.setShow(true)
                app.focusRule()
            } else if (name === "global_hide") {
                app.setShow(false)
            }
        }
    }
    Connections {
        target: app.frontEnd.global
        function onRefreshUpdated() {
            fit.fitSoon()
            app.focusRule()
        }
    }
    // Without a compositing manager the window is cut to the panel's rounded shape (its
    // margin and corners would draw black), and the cut follows the panel as it resizes.
    WindowShape {
        id: shape
        target: panel
        radius: panel.radius
        edgeColor: panel.border.color
    }
    // With nothing to blend the panel with, a fade would only darken it: it is shown and
    // hidden at once, the host's show and hide keeping their order.
    readonly property int fadeDuration: shape.active ? 0 : 250
    NumberAnimation {
        id: fadeIn
        target: frame
        property: "opacity"
        to: 1
        duration: app.fadeDuration
    }
    NumberAnimation {
        id: fadeOut
        target: frame
        property: "opacity"
        to: 0
        duration: app.fadeDuration
        onStopped: if (!app.isShow) controller.hideWindow()
    }
    Timer {
        id: handOver
        interval: 0
        onTriggered: controller.handOverSelection(ViewTools.selectedText(app.Window.window))
    }

    Item {
        id: frame
        anchors.fill: parent
        opacity: 0

        // Soft shadow: stacked translucent outlines, darker near the panel.
        Repeater {
            model: app.sketch || !ViewTools.translucentWindows ? 0 : 6
            Rectangle {
                required property int index
                readonly property int spread: index * 2 + 2
                x: panel.x - spread
                y: panel.y - spread + 3
                width: panel.width + spread * 2
                height: panel.height + spread * 2
                radius: panel.radius + spread
                color: "transparent"
                border.width: 2
                border.color: Qt.rgba(0, 0, 0, 0.045 - index * 0.007)
            }
        }

        Rectangle {
            id: panel
            objectName: "panel"
            x: app.margin
            y: app.margin
            width: app.width - 2 * app.margin
            height: content.height
            radius: 15
            color: app.sketch ? Theme.sketchPanel : Theme.panel
            border.width: app.sketch ? 3 : 1
            border.color: app.sketch ? Theme.sketchBorder : Theme.border
            Accessible.role: Accessible.Pane
            Accessible.name: qsTr("Wordlark 启动器")

            PointerWatcher {
                anchors.fill: parent
                onMoved: controller.emitEvent("global_pick_hide")
                onDoubleClicked: handOver.restart()
            }

            Item {
                id: content
                width: parent.width
                height: navigation.height + pages.height + errorStrip.height + (errorStrip.visible ? 12 : 0)

                Navigation {
                    id: navigation
                    frontEnd: app.frontEnd
                    width: parent.width
                }
                Item {
                    id: pages
                    y: navigation.height
                    width: parent.width
                    height: app.nav === "glossary" ? (app.glossaryPage ? app.glossaryPage.height : 0)
                            : app.nav === "setting" ? (app.settingPage ? app.settingPage.height : 0)
                            : translation.height

                    TranslationPage {
                        id: translation
                        objectName: "translationPage"
                        frontEnd: app.frontEnd
                        width: parent.width
                        maxHeight: app.screenRoom > 0
                                   ? app.screenRoom - navigation.height - errorStrip.height - (errorStrip.visible ? 12 : 0)
                                   : Infinity
                        visible: app.nav === "translation" || app.nav === "polish"
                        // Shown again: the focus rule runs at once, so that keys typed right
                        // after the switch reach its input bar rather than the page left.
                        onVisibleChanged: if (visible) ViewTools.runFocusRule(panel, app.frontEnd.translate.translation.length > 0, true)
                    }
                }
                ErrorStrip {
                    id: errorStrip
                    frontEnd: app.frontEnd
                    x: 12
                    y: pages.y + pages.height
                    width: parent.width - 24
                }
            }

            // The border again, over the content: lines a page draws from edge to edge (the
            // dashed separators) must not cut through it.
            Rectangle {
                anchors.fill: parent
                z: 50
                radius: panel.radius
                color: "transparent"
                border.width: panel.border.width
                border.color: panel.border.color
            }

            Notification {
                frontEnd: app.frontEnd
            }
        }
    }
}
