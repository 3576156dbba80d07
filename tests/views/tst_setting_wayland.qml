import QtQuick
import QtTest
import Wordlark
import WordlarkTest

// The settings page in a Wayland session (this file's test runs with XDG_SESSION_TYPE=wayland):
// under the shortcut buttons it says the shortcuts must be bound in the desktop's own
// settings, names the wordlark-cli command for each, with the keys each button shows, and a
// click on a command copies it.
Item {
    id: root
    width: 550
    height: 700

    Component {
        id: settingPage
        Setting {
            width: 520
        }
    }

    TestCase {
        name: "SettingWayland"
        when: windowShown

        property var fe
        property var page

        function named(name) { return findChild(page, name) }
        function texts(item) {
            const out = []
            const walk = it => {
                if (it.visible && it.text !== undefined && typeof it.text === "string")
                    out.push(it.text)
                for (let i = 0; i < it.children.length; ++i)
                    walk(it.children[i])
            }
            walk(item)
            return out
        }

        function init() {
            TestHost.resetSettings()
            fe = TestHost.frontEnd("main")
            page = createTemporaryObject(settingPage, root, { frontEnd: fe })
            tryVerify(() => page.controller.ready)
        }

        function test_noteNamesTheCommandWithTheKeysOfEachShortcut_data() {
            return [
                { tag: "launcher", name: "界面", command: "wordlark-cli toggle", button: "translateShortcut" },
                { tag: "pick translate", name: "取词翻译", command: "wordlark-cli pick-translate", button: "pickTranslateShortcut" },
                { tag: "pick polish", name: "取词润色", command: "wordlark-cli pick-polish", button: "pickPolishShortcut" },
            ]
        }
        function test_noteNamesTheCommandWithTheKeysOfEachShortcut(data) {
            verify(DesktopSession.wayland)
            const note = named("waylandNote")
            verify(note.visible)
            verify(note.height > 40)
            const shown = texts(note)
            verify(shown.some(t => t.indexOf("Wayland") >= 0 && t.indexOf("键盘设置") >= 0), shown)
            verify(shown.indexOf(data.command) >= 0, shown)
            // The keys beside the command are the ones the button shows, also after a switch.
            const button = named(data.button)
            verify(shown.some(t => t === data.name + "  " + button.keysText), shown)
            mouseClick(findChild(button, "keys"))
            tryVerify(() => texts(note).some(t => t === data.name + "  " + button.keysText && t.indexOf("Ctrl") < 0))
        }

        function test_clickingACommandCopiesIt() {
            const command = named("command-pick-translate")
            verify(command.visible)
            // The loaded settings lay the note out again: click where it stands once drawn.
            waitForRendering(named("waylandNote"))
            TestHost.clearCalls(fe)
            mouseClick(command)
            tryVerify(() => TestHost.calls(fe).some(c => c.name === "clipboard"))
            const copied = TestHost.calls(fe).filter(c => c.name === "clipboard")
            compare(copied.length, 1)
            compare(copied[0].args.text, "wordlark-cli pick-translate")
            // No pick pop-up for a command.
            wait(20)
            verify(!TestHost.callNames(fe).some(n => n === "emit global_pick_show"))
        }
    }
}
