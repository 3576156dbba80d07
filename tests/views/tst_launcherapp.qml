import QtQuick
import QtTest
import Wordlark
import WordlarkTest

// The launcher frame over real stores and the fake host: show/hide with its fade and host
// commands, the refresh reaction, the focus rule, and the pick window hand-over.
Item {
    id: root
    width: 550
    height: 600

    Component {
        id: launcher
        LauncherApp {
            width: 550
            height: 600
        }
    }

    TestCase {
        id: test
        name: "LauncherApp"
        when: windowShown

        property var fe
        property var app

        function input() { return findChild(app, "first-focus") }
        function count(name) { return TestHost.callNames(fe).filter(n => n === name).length }
        function show() {
            TestHost.post("global_show")
            tryVerify(() => app.isShow)
        }

        function init() {
            TestHost.resetSettings()
            fe = TestHost.frontEnd("main")
            app = createTemporaryObject(launcher, root, { frontEnd: fe })
            tryVerify(() => app.settingsReady)
            verify(app)
            tryVerify(() => count("init_spotlight_main") === 1)
            // The focus rule runs at start: the input bar has the focus.
            tryVerify(() => input().activeFocus)
        }

        // The settings page is made on its first show, yet the settings load and the global
        // shortcuts register at start. The page made later works through the launcher's own
        // controller: it registers nothing again, and its shortcut button re-grabs.
        function test_shortcutsRegisteredAtStartWithoutTheSettingsPage() {
            const atStart = TestHost.grabs()
            for (const key of ["Space", "C", "V"])
                verify(atStart.some(g => g.startsWith("grab(") && g.indexOf(key) > 0), atStart + " lacks " + key)
            compare(findChild(app, "translateShortcut"), null)

            show()
            fe.global.nav = "setting"
            tryVerify(() => findChild(app, "translateShortcut") !== null)
            const button = findChild(app, "translateShortcut")
            tryVerify(() => button.visible && button.width > 0)
            compare(TestHost.grabs(), atStart)

            mouseClick(findChild(button, "keys"))
            tryCompare(fe.setting, "translateShortcut", "Shift+Alt+Space")
            const grabs = TestHost.grabs()
            verify(grabs[grabs.length - 1].startsWith("grab("), grabs)
            verify(grabs[grabs.length - 1].indexOf("Space") > 0, grabs)
        }

        function test_startsHiddenAndSendsNoShow() {
            wait(0)
            compare(app.isShow, false)
            compare(count("show_spotlight_main"), 0)
        }

        function test_showThenHideAfterTheFade() {
            show()
            tryVerify(() => count("show_spotlight_main") === 1)
            tryCompare(app, "fadeLevel", 1)
            TestHost.post("global_hide")
            tryVerify(() => !app.isShow)
            compare(count("hide_spotlight_main"), 0, "the host panel stays until the fade-out ends")
            tryVerify(() => count("hide_spotlight_main") === 1)
        }

        function test_secondShowSendsNothingAndRefocuses() {
            show()
            tryVerify(() => count("show_spotlight_main") === 1)
            tryVerify(() => input().activeFocus)
            app.forceActiveFocus() // focus away from the input, nothing selected
            verify(!input().activeFocus)
            TestHost.post("global_show")
            tryVerify(() => input().activeFocus)
            compare(count("show_spotlight_main"), 1)
        }

        function test_refreshFitsTheWindowToThePanel() {
            show()
            // show_spotlight_main is followed by a refresh: 550 × (panel height + 40).
            tryVerify(() => TestHost.windowSize(fe).height > 40)
            compare(TestHost.windowSize(fe).width, 550)
            compare(TestHost.windowSize(fe).height, app.panel.height + 40)
            fe.global.nav = "glossary"
            TestHost.post("global_refresh")
            // The review page reads the notebook off the UI thread: it grows once that is in,
            // and the window follows.
            tryVerify(() => app.panel.height > 200 && TestHost.windowSize(fe).height === app.panel.height + 40)
        }

        // The window follows the panel's height by itself, also when no refresh comes (the
        // review page grows once its notebook is read); while the panel is hidden its size is
        // left alone, and the next show fits it to the panel again.
        function test_theWindowFollowsThePanel() {
            fe.global.nav = "translation"
            show()
            tryVerify(() => TestHost.windowSize(fe).height === app.panel.height + 40)
            const small = app.panel.height
            fe.global.nav = "glossary"
            tryVerify(() => app.panel.height > small + 100)
            tryVerify(() => TestHost.windowSize(fe).height === app.panel.height + 40)
            compare(TestHost.windowSize(fe).width, 550)

            TestHost.post("global_hide")
            tryVerify(() => count("hide_spotlight_main") === 1)
            const hidden = TestHost.windowSize(fe)
            fe.global.nav = "translation"
            TestHost.post("global_refresh")
            wait(50)
            compare(TestHost.windowSize(fe), hidden)

            show()
            tryVerify(() => TestHost.windowSize(fe).height === app.panel.height + 40)
            compare(app.panel.height, small)
        }

        function test_focusRule_data() {
            return [
                { tag: "plain: the input gets the focus", translation: false, otherFocus: false, focused: true },
                { tag: "a translation on screen", translation: true, otherFocus: false, focused: false },
                { tag: "another text input has the focus", translation: false, otherFocus: true, focused: false },
            ]
        }
        function test_focusRule(data) {
            app.forceActiveFocus() // nothing focused, nothing selected
            const other = createTemporaryQmlObject("import QtQuick; TextInput { width: 50; height: 20; text: 'x' }", app)
            if (data.translation)
                fe.translate.after({ translations: [{ translation: "这是一个完整的句子。" }] })
            if (data.otherFocus)
                other.forceActiveFocus()
            show()
            tryVerify(() => count("show_spotlight_main") === 1)
            TestHost.post("global_refresh")
            wait(50) // room for a wrongly scheduled focus change to happen
            compare(input().activeFocus, data.focused)
            compare(other.activeFocus, data.otherFocus)
        }

        function test_aSelectionKeepsTheFocusWhereItIs() {
            const text = createTemporaryQmlObject("import QtQuick; TextEdit { width: 200; height: 20; text: 'hello world'; readOnly: true }", app)
            text.forceActiveFocus()
            text.selectAll()
            show()
            TestHost.post("global_refresh")
            wait(50)
            verify(text.activeFocus)
            verify(!input().activeFocus)
        }

        // A field of a page that is not on show never keeps the keyboard: back on the
        // translation page, keys go to the input bar, not into the settings' proxy address.
        function test_aHiddenPageGivesUpTheKeyboard_data() {
            return [
                { tag: "tab click", way: "click" },
                { tag: "Ctrl+1", way: "ctrl1" },
                { tag: "tab click, then hide and show", way: "hideShow" },
            ]
        }
        function test_aHiddenPageGivesUpTheKeyboard(data) {
            fe.setting.proxyURL = "http://127.0.0.1:8080"
            show()
            tryCompare(app, "fadeLevel", 1)
            fe.global.nav = "setting"
            let proxy = null
            tryVerify(() => (proxy = findChild(app, "proxyURL")) !== null && proxy.visible)
            proxy.forceActiveFocus()
            verify(proxy.activeFocus)
            if (data.way === "ctrl1") {
                keyClick(Qt.Key_1, Qt.ControlModifier)
            } else {
                mouseClick(findChild(app, "tab-translation"))
                if (data.way === "hideShow") {
                    TestHost.post("global_hide")
                    tryVerify(() => count("hide_spotlight_main") === 1)
                    show()
                }
            }
            tryCompare(fe.global, "nav", "translation")
            tryVerify(() => !proxy.activeFocus)
            tryVerify(() => input().activeFocus)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            for (const c of "hello")
                keyClick(c)
            compare(input().text, "hello")
            compare(fe.setting.proxyURL, "http://127.0.0.1:8080")
            compare(proxy.text, "http://127.0.0.1:8080")
        }

        function test_doubleClickHandsTheSelectionToThePick() {
            show()
            tryCompare(app, "fadeLevel", 1)
            const text = createTemporaryQmlObject(
                "import QtQuick; TextEdit { x: 40; y: 60; width: 300; height: 24; text: 'hello world'; readOnly: true; selectByMouse: true; font.pixelSize: 16 }",
                app.panel)
            TestHost.clearCalls(fe)
            mouseDoubleClickSequence(text, 10, 10)
            tryVerify(() => TestHost.calls(fe).some(c => c.name === "emit global_pick_show"))
            const call = TestHost.calls(fe).find(c => c.name === "emit global_pick_show")
            compare(call.args.payload, { action: "copy", text: "hello", noFocus: true })

            // Any move over the panel takes it down again.
            TestHost.clearCalls(fe)
            mouseMove(app.panel, 60, 60)
            tryVerify(() => count("emit global_pick_hide") >= 1)
        }

        function test_doubleClickOnEmptySpaceHidesThePick() {
            show()
            tryCompare(app, "fadeLevel", 1)
            app.forceActiveFocus()
            TestHost.clearCalls(fe)
            mouseDoubleClickSequence(app.panel, app.panel.width / 2, app.panel.height - 4)
            tryVerify(() => count("emit global_pick_hide") >= 1)
            compare(count("emit global_pick_show"), 0)
        }

        function test_sketchStyleFollowsTheSetting() {
            compare(app.panel.border.width, 1)
            fe.setting.sketchStyle = true
            compare(app.panel.border.width, 3)
            compare(app.panel.color, "#fffcf8")
            fe.setting.sketchStyle = false
            compare(app.panel.border.width, 1)
        }
    }
}
