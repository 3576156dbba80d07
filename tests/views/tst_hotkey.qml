import QtQuick
import QtTest
import Wordlark

// Hotkey: Ctrl+name triggers wherever the focus is, stops the key for everyone else, and
// the badge shows while Ctrl is held.
Item {
    id: root
    width: 300
    height: 200

    property string typed: ""

    TextInput {
        id: field
        width: 200
        height: 30
        focus: true
        Keys.onPressed: event => root.typed += event.text
    }
    Item {
        id: owner
        x: 50
        y: 80
        width: 40
        height: 20
        visible: false // a hidden page keeps its keys
        Hotkey { id: one; name: "1" }
        Hotkey { id: letter; name: "o" }
    }
    SignalSpy { id: oneSpy; target: one; signalName: "trigger" }
    SignalSpy { id: letterSpy; target: letter; signalName: "trigger" }

    TestCase {
        name: "Hotkey"
        when: windowShown

        function init() {
            oneSpy.clear()
            letterSpy.clear()
            root.typed = ""
            field.text = ""
            field.forceActiveFocus()
        }

        function test_ctrlNameTriggersAndStopsTheKey() {
            keyPress(Qt.Key_Control)
            compare(one.show, true)
            keyClick(Qt.Key_1, Qt.ControlModifier)
            compare(oneSpy.count, 1)
            compare(letterSpy.count, 0)
            compare(root.typed, "", "the focused input never saw Ctrl+1")
            keyClick(Qt.Key_O, Qt.ControlModifier)
            compare(letterSpy.count, 1)
            keyRelease(Qt.Key_Control)
            compare(one.show, false)
            tryCompare(one, "opacity", 0)
        }

        function test_withoutCtrlTheKeyGoesOn() {
            keyClick(Qt.Key_1)
            compare(oneSpy.count, 0)
            compare(one.show, false)
            compare(field.text, "1")
        }

        function test_otherCtrlKeysShowTheBadgeOnly() {
            keyPress(Qt.Key_2, Qt.ControlModifier)
            compare(one.show, true)
            compare(oneSpy.count, 0)
            keyRelease(Qt.Key_2, Qt.ControlModifier) // releases Ctrl last
            compare(one.show, false)
        }
    }
}
