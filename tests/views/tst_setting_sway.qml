import QtQuick
import QtTest
import Wordlark
import WordlarkTest

// The settings page in a sway session (this file's test runs with XDG_CURRENT_DESKTOP=sway):
// the shortcuts section shows the lines of sway's configuration file for the keys in force,
// and one click copies them all.
Item {
    id: root
    width: 550
    height: 800

    Component {
        id: settingPage
        Setting {
            width: 520
        }
    }

    TestCase {
        name: "SettingSway"
        when: windowShown

        property var fe
        property var page

        function named(name) { return findChild(page, name) }

        function init() {
            TestHost.resetSettings()
            fe = TestHost.frontEnd("main")
            page = createTemporaryObject(settingPage, root, { frontEnd: fe })
            tryVerify(() => page.controller.ready)
        }

        function test_linesFollowTheKeysInForce_data() {
            return [
                { tag: "control alt", toggle: "Control+Alt+Space", pick: "Control+Alt+C", polish: "Control+Alt+V",
                  lines: ["bindsym Ctrl+Alt+space exec wordlark-cli toggle",
                          "bindsym Ctrl+Alt+c exec wordlark-cli pick-translate",
                          "bindsym Ctrl+Alt+v exec wordlark-cli pick-polish"] },
                { tag: "shift alt, super, named keys", toggle: "Shift+Alt+Space", pick: "Super+F5", polish: "CmdOrCtrl+Shift+PageDown",
                  lines: ["bindsym Alt+Shift+space exec wordlark-cli toggle",
                          "bindsym Mod4+F5 exec wordlark-cli pick-translate",
                          "bindsym Ctrl+Shift+Next exec wordlark-cli pick-polish"] },
            ]
        }
        function test_linesFollowTheKeysInForce(data) {
            verify(DesktopSession.sway)
            page.setting.translateShortcut = data.toggle
            page.setting.pickTranslateShortcut = data.pick
            page.setting.pickPolishShortcut = data.polish
            const lines = named("swayBindings")
            verify(lines.visible)
            tryCompare(lines, "text", data.lines.join("\n"))
        }

        function test_oneClickCopiesEveryLine() {
            page.setting.translateShortcut = "Control+Alt+Space"
            const lines = named("swayBindings")
            tryVerify(() => lines.text.indexOf("bindsym Ctrl+Alt+space exec wordlark-cli toggle") === 0)
            waitForRendering(named("waylandNote"))
            TestHost.clearCalls(fe)
            mouseClick(lines)
            tryVerify(() => TestHost.calls(fe).some(c => c.name === "clipboard"))
            const copied = TestHost.calls(fe).filter(c => c.name === "clipboard")
            compare(copied.length, 1)
            compare(copied[0].args.text, lines.text)
            compare(copied[0].args.text.split("\n").length, 3)
        }
    }
}
