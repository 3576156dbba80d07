import QtQuick
import QtTest
import Wordlark
import WordlarkTest

// The settings page on a Wayland desktop whose portal binds the global shortcuts (this
// file's test runs with XDG_SESSION_TYPE=wayland and a GlobalShortcuts portal on its session
// bus): the shortcuts section says they are registered with the desktop and where the desktop
// changes them, not that they work only in Wordlark's windows, and lists no commands to bind.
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
        name: "SettingPortal"
        when: windowShown

        property var fe
        property var page

        function find(item, pred) {
            if (pred(item))
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const hit = find(item.children[i], pred)
                if (hit)
                    return hit
            }
            return null
        }
        function named(name) { return find(page, i => i.objectName === name) }

        function init() {
            TestHost.resetSettings()
            fe = TestHost.frontEnd("main")
            page = createTemporaryObject(settingPage, root, { frontEnd: fe })
            tryVerify(() => page.controller.ready)
        }

        function test_noteSaysTheDesktopBindsTheShortcuts() {
            verify(DesktopSession.wayland)
            verify(DesktopSession.portalShortcuts)
            const note = named("portalNote")
            verify(note.visible)
            verify(note.text.indexOf("已通过桌面") >= 0, note.text)
            verify(note.text.indexOf("系统设置") >= 0, note.text)
            verify(note.height > 20)
            verify(!named("waylandNote").visible)
            verify(!named("command-pick-translate").visible)
            waitForRendering(note)
            grabImage(page).save(TestHost.screenshotDir + "/setting-portal.png")
        }
    }
}
