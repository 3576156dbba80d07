import QtQuick
import QtTest
import Wordlark
import WordlarkTest

// The shared components on their own: Checkbox, Copyable, Tip, Notification, ErrorStrip.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: checkbox
        Checkbox { x: 20; y: 20; name: "启用" }
    }
    Component {
        id: copyable
        Column {
            x: 20
            y: 100
            spacing: 4
            property alias first: a
            property alias second: b
            property alias other: c
            required property FrontEnd frontEnd
            Copyable { id: a; frontEnd: parent.frontEnd; text: "apple" }
            Copyable { id: b; frontEnd: parent.frontEnd; text: "apple" }
            Copyable { id: c; frontEnd: parent.frontEnd; text: "pear"; nopopup: true }
        }
    }
    Component {
        id: longText
        LongText { width: 300; header: true }
    }
    Component {
        id: tipped
        Rectangle {
            x: 150
            y: 150
            width: 60
            height: 24
            property alias tip: tipItem
            Tip { id: tipItem; text: "提示"; placement: "bottom"; closeOnClickAway: true }
        }
    }
    Component {
        id: notice
        Item {
            width: 300
            height: 100
            required property FrontEnd frontEnd
            property alias pill: n
            property alias strip: e
            Notification { id: n; frontEnd: parent.frontEnd }
            ErrorStrip { id: e; frontEnd: parent.frontEnd; y: 60; width: 300 }
        }
    }

    TestCase {
        name: "Components"
        when: windowShown

        function test_checkboxEmitsUpdateThenChange() {
            const box = createTemporaryObject(checkbox, root)
            const order = []
            box.updateChecked.connect(v => order.push("update:" + v))
            box.change.connect(v => order.push("change:" + v))
            mouseClick(box)
            compare(order, ["update:true", "change:true"])
            compare(box.checked, false, "the owner sets checked, not the box")
            box.checked = true
            mouseClick(box)
            compare(order, ["update:true", "change:true", "update:false", "change:false"])
            box.disabled = true
            mouseClick(box)
            compare(order.length, 4, "a disabled box does nothing")
        }

        function test_copyableMarksEveryCopyOfItsTextFor2s() {
            const fe = TestHost.frontEnd("main")
            const col = createTemporaryObject(copyable, root, { frontEnd: fe })
            TestHost.clearCalls(fe)
            // At rest a copyable text is drawn at 80 % of its colour, marked at full strength.
            fuzzyCompare(col.second.color.a, 0.8, 0.002)
            mouseClick(col.first)
            tryVerify(() => col.first.marked && col.second.marked)
            verify(!col.other.marked)
            compare(col.first.opacity, 1)
            compare(col.second.color.a, 1)
            fuzzyCompare(col.other.color.a, 0.8, 0.002)
            // 0 ms pop-up timer: the pick window shows the word without the focus.
            tryVerify(() => col.first.popuped)
            const show = TestHost.calls(fe).find(c => c.name === "emit global_pick_show")
            compare(show.args.payload, { action: "copy", text: "apple", noFocus: true })
            compare(col.first.color, "#2b8ad2")
            // Unmarked 2 s after the click.
            tryVerify(() => !col.first.marked, 4000)
            compare(fe.global.copyable, "")
        }

        function test_copyableLeaveTakesThePopupDown() {
            const fe = TestHost.frontEnd("main")
            const col = createTemporaryObject(copyable, root, { frontEnd: fe })
            mouseMove(col.first, 2, 2)
            mouseClick(col.first)
            tryVerify(() => col.first.popuped)
            TestHost.clearCalls(fe)
            mouseMove(root, 390, 290)
            tryVerify(() => !col.first.popuped)
            tryVerify(() => TestHost.callNames(fe).indexOf("emit global_pick_hide") >= 0)
        }

        function test_copyableClickThenLeaveBeforeTheTimer() {
            // Leaving in the same turn as the click cancels the pending pop-up.
            const fe = TestHost.frontEnd("main")
            const col = createTemporaryObject(copyable, root, { frontEnd: fe })
            TestHost.clearCalls(fe)
            col.first.copy(false)
            mouseMove(col.first, 2, 2)
            mouseMove(root, 390, 290)
            wait(20)
            compare(TestHost.callNames(fe).indexOf("emit global_pick_show"), -1)
        }

        function test_copyableDoubleClickHides() {
            const fe = TestHost.frontEnd("main")
            const col = createTemporaryObject(copyable, root, { frontEnd: fe })
            TestHost.clearCalls(fe)
            mouseDoubleClickSequence(col.other)
            tryVerify(() => TestHost.callNames(fe).indexOf("emit global_hide") >= 0)
            compare(TestHost.callNames(fe).filter(n => n === "clipboard").length, 3)
            compare(TestHost.callNames(fe).indexOf("emit global_pick_show"), -1, "nopopup")
        }

        // Only the first line of a paragraph stands right of its chip, also when the same
        // paragraph shows another text afterwards (a streamed answer starts from an empty one).
        function test_longTextIndentsItsFirstLineOnly_data() {
            return [{ tag: "one text for another", between: [] },
                    { tag: "through an empty text", between: [""] }]
        }
        function test_longTextIndentsItsFirstLineOnly(data) {
            const t = createTemporaryObject(longText, root, { text: "第一行\n第二行" })
            const edit = findChild(t, "longTextEdit")
            tryCompare(edit, "length", 7)
            verify(edit.positionToRectangle(0).x > 20, "the first line starts after the chip")
            compare(edit.positionToRectangle(4).x, 0)
            for (const text of data.between)
                t.text = text
            t.text = "甲\n乙\n丙"
            tryCompare(edit, "length", 5)
            verify(edit.positionToRectangle(0).x > 20)
            compare(edit.positionToRectangle(2).x, 0)
            compare(edit.positionToRectangle(4).x, 0)
        }

        function test_tipHoverClickAndClickAway() {
            const r = createTemporaryObject(tipped, root)
            mouseMove(r, 10, 10)
            tryVerify(() => r.tip.opened)
            mouseClick(r)
            tryVerify(() => !r.tip.opened)
            mouseClick(r)
            tryVerify(() => r.tip.opened)
            // A click elsewhere: the pointer leaves, then presses (the leave alone closes it too;
            // the click-away is checked below with the tip opened by a click).
            mouseClick(root, 5, 5)
            tryVerify(() => !r.tip.opened)

            r.tip.closeOnClickAway = false
            mouseMove(root, 5, 5)
            mouseMove(r, 10, 10)
            tryVerify(() => r.tip.opened)
            mouseClick(root, 5, 5)
            wait(20)
            verify(r.tip.opened, "stays open on a click elsewhere")
            r.tip.close()
        }

        function test_noticeAndErrorFollowTheStore() {
            const fe = TestHost.frontEnd("main")
            const item = createTemporaryObject(notice, root, { frontEnd: fe })
            compare(item.pill.visible, false)
            compare(item.strip.visible, false)
            compare(item.strip.implicitHeight, 0)
            fe.global.notify(true, "已复制")
            tryCompare(item.pill, "opacity", 1)
            compare(item.pill.Accessible.name, "已复制")
            tryCompare(item.pill, "visible", false, 3000) // the store clears it after 1 s
            fe.global.error = "服务请求失败：timeout"
            verify(item.strip.visible)
            verify(item.strip.implicitHeight > 0)
            compare(item.strip.Accessible.name, "服务请求失败：timeout")
            fe.global.error = ""
            compare(item.strip.visible, false)
        }

        // A failed lookup's strip shows on the page that made the lookup only, and goes once
        // the failure is over (the AI settings tested good).
        function test_zz_errorStripStaysOnItsPage() {
            const fe = TestHost.frontEnd("main")
            const item = createTemporaryObject(notice, root, { frontEnd: fe })
            TestHost.setModel(fe, "polish")
            fe.global.nav = "polish"
            TestHost.fail(fe, "request", "AI 服务未配置")
            fe.translate.query("I has a apple")
            tryVerify(() => fe.global.error !== "")
            compare(fe.translate.errorPage, "polish")
            verify(item.strip.visible)
            fe.global.nav = "setting"
            compare(item.strip.visible, false)
            compare(item.strip.implicitHeight, 0)
            fe.global.nav = "glossary"
            compare(item.strip.visible, false)
            fe.global.nav = "polish"
            verify(item.strip.visible)
            fe.translate.dismissError()
            compare(fe.global.error, "")
            compare(fe.translate.errorPage, "")
            compare(item.strip.visible, false)
        }
    }
}
