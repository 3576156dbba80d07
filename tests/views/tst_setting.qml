import QtQuick
import QtTest
import Wordlark
import WordlarkTest

// The settings page over real stores and the fake host: creation loads the settings and
// registers the shortcuts; checkboxes set the field before the operation; shortcut buttons
// cycle; the proxy field is saved at each keystroke; "退出应用" quits.
Item {
    id: root
    width: 550
    height: 600

    Component {
        id: settingPage
        Setting {
            width: 520
        }
    }

    TestCase {
        name: "Setting"
        when: windowShown

        property var fe
        property var page

        function named(name) { return findChild(page, name) }
        function count(name) { return TestHost.callNames(fe).filter(n => n === name).length }
        function storedSets(key) {
            return TestHost.calls(fe).filter(c => c.name === "store.set" && c.args.key === key).map(c => c.args.value)
        }

        function init() {
            TestHost.resetSettings()
            fe = TestHost.frontEnd("main")
            page = createTemporaryObject(settingPage, root, { frontEnd: fe })
            tryVerify(() => page.controller.ready)
        }

        function test_creationLoadsSettingsAndRegistersShortcuts() {
            const grabs = TestHost.grabs()
            for (const key of ["Space", "C", "V"])
                verify(grabs.some(g => g.startsWith("grab(") && g.indexOf(key) > 0), grabs + " lacks " + key)
            compare(fe.setting.translateShortcut, "Control+Alt+Space")
            compare(named("translateShortcut").keysText, "Ctrl+Alt+Space")
            compare(named("pickTranslateShortcut").keysText, "Ctrl+Alt+C")
            // On X11 the key grabs work: no word about binding them elsewhere.
            verify(!DesktopSession.wayland)
            verify(!named("waylandNote").visible)
        }

        function test_checkboxSetsTheFieldBeforeTheOperation_data() {
            return [
                { tag: "sketch", box: "sketchStyle", field: "sketchStyle", key: "setting.sketch_style" },
                { tag: "default AI", box: "defaultUseAI", field: "defaultUseAI", key: "setting.default_use_ai" },
                { tag: "proxy", box: "proxyEnabled", field: "proxyEnabled", key: "setting.proxy.enabled" },
            ]
        }
        function test_checkboxSetsTheFieldBeforeTheOperation(data) {
            const before = fe.setting[data.field]
            let storedWhenFieldChanged = null
            const onField = () => { storedWhenFieldChanged = storedSets(data.key).length }
            fe.setting[data.field + "Updated"].connect(onField)
            TestHost.clearCalls(fe)
            mouseClick(named(data.box))
            fe.setting[data.field + "Updated"].disconnect(onField)
            compare(fe.setting[data.field], !before)
            compare(storedWhenFieldChanged, 0, "the field changed before the operation stored it")
            tryVerify(() => TestHost.saved(data.key) === !before)
        }

        function test_checkboxStoresAndSurvives() {
            mouseClick(named("sketchStyle"))
            tryVerify(() => TestHost.saved("setting.sketch_style") === true)
            mouseClick(named("sketchStyle"))
            tryVerify(() => TestHost.saved("setting.sketch_style") === false)
            compare(fe.setting.sketchStyle, false)
        }

        function test_autoLaunchGoesToTheHost() {
            const on = fe.setting.autoLaunch
            TestHost.clearCalls(fe)
            mouseClick(named("autoLaunch"))
            tryVerify(() => count(on ? "autostart.disable" : "autostart.enable") === 1)
            compare(fe.setting.autoLaunch, !on)
        }

        function test_shortcutButtonsCycle_data() {
            return [
                { tag: "launcher", button: "translateShortcut", field: "translateShortcut", keys: ["Ctrl+Alt+Space", "Shift+Alt+Space"] },
                { tag: "pick translate", button: "pickTranslateShortcut", field: "pickTranslateShortcut", keys: ["Ctrl+Alt+C", "Shift+Alt+C"] },
                { tag: "pick polish", button: "pickPolishShortcut", field: "pickPolishShortcut", keys: ["Ctrl+Alt+V", "Shift+Alt+V"] },
                { tag: "pick ocr", button: "pickOcrShortcut", field: "pickOcrShortcut", keys: ["Ctrl+Alt+X", "Shift+Alt+X"] },
            ]
        }
        function test_shortcutButtonsCycle(data) {
            const button = named(data.button)
            const first = fe.setting[data.field]
            compare(button.keysText, data.keys[0])
            mouseClick(findChild(button, "keys"))
            tryVerify(() => fe.setting[data.field] !== first)
            compare(button.keysText, data.keys[1])
            const grabs = TestHost.grabs()
            verify(grabs[grabs.length - 1].startsWith("grab("), grabs)
            mouseClick(findChild(button, "keys"))
            tryCompare(fe.setting, data.field, first)
            compare(button.keysText, data.keys[0])
        }

        function test_proxyFieldIsSavedAtEachKeystroke() {
            const field = named("proxyURL")
            mouseClick(field)
            TestHost.clearCalls(fe)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            tryVerify(() => storedSets("setting.proxy.url").length === 2)
            compare(storedSets("setting.proxy.url"), ["a", "ab"])
            compare(field.opacity, 1)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            tryVerify(() => TestHost.saved("setting.proxy.url") === "")
            compare(fe.setting.proxyURL, "")
            compare(field.opacity, 0.5, "an empty field is dimmed")
        }

        function test_quitEndsTheApp() {
            TestHost.clearCalls(fe)
            mouseClick(named("quit"))
            tryVerify(() => count("app_exit") === 1)
        }

        function test_tooltipsOpenAboveWithoutDelay() {
            const box = named("defaultUseAI")
            const tip = Array.from(box.children).find(i => i.closeOnClickAway !== undefined)
            mouseMove(box, 5, 5)
            tryVerify(() => tip.opened)
            mouseMove(root, 540, 590)
            tryVerify(() => !tip.opened)
        }
    }
}
