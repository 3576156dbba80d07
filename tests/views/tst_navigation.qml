import QtQuick
import QtTest
import Wordlark
import WordlarkTest

// The navigation bar inside the real launcher: Ctrl+1/2/3 from any page, page selection and
// its queries, the tone selector, the copy-translation button and the Ctrl-key tip.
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
        name: "Navigation"
        when: windowShown

        property var fe
        property var app

        function named(name) { return findChild(app, name) }
        function tab(page) { return findChild(app, "tab-" + page) }
        function tone(label) {
            return Array.from(findChild(app, "toneSelector").children)
                .find(i => i.Accessible.role === Accessible.RadioButton && i.Accessible.name === label)
        }
        function count(name) { return TestHost.callNames(fe).filter(n => n === name).length }
        // Events sent after the test cleared the calls, in order.
        function events() { return TestHost.callNames(fe).filter(n => n.startsWith("emit ")) }

        function init() {
            TestHost.resetSettings()
            fe = TestHost.frontEnd("main")
            app = createTemporaryObject(launcher, root, { frontEnd: fe })
            tryVerify(() => app.settingsReady)
            TestHost.post("global_show")
            tryCompare(app, "fadeLevel", 1)
            TestHost.clearCalls(fe)
        }

        function test_ctrlDigitsWorkOnEveryPage() {
            mouseClick(tab("setting"))
            compare(fe.global.nav, "setting")
            keyClick(Qt.Key_3, Qt.ControlModifier)
            compare(fe.global.nav, "glossary")
            compare(tab("glossary").Accessible.name, "回顾")
            keyClick(Qt.Key_2, Qt.ControlModifier)
            compare(fe.global.nav, "polish")
            compare(fe.translate.model, "polish")
            mouseClick(tab("setting"))
            TestHost.clearCalls(fe)
            keyClick(Qt.Key_1, Qt.ControlModifier)
            compare(fe.global.nav, "translation")
            compare(fe.translate.model, "translation")
            // The query, then the refresh last (the page may refresh more as it resizes).
            compare(events()[0], "emit global_query")
            compare(events()[events().length - 1], "emit global_refresh")
            compare(events().filter(e => e === "emit global_query").length, 1)
        }

        function test_polishOnAWordChangesTheModelOnly_data() {
            return [
                { tag: "word", answer: { word: { word: "hello", explains: [] } }, queries: 0 },
                { tag: "sentence", answer: { translations: [{ translation: "你好，世界。" }] }, queries: 1 },
            ]
        }
        function test_polishOnAWordChangesTheModelOnly(data) {
            fe.translate.after(data.answer)
            TestHost.clearCalls(fe)
            mouseClick(tab("polish"))
            compare(fe.translate.model, "polish")
            compare(count("emit global_query"), data.queries)
            compare(events()[events().length - 1], "emit global_refresh")
        }

        function test_pressOnATabKeepsTheInputFocused() {
            const input = findChild(app, "first-focus")
            tryVerify(() => input.activeFocus)
            mouseClick(tab("polish"))
            verify(input.activeFocus)
            mouseClick(tab("translation"))
            verify(input.activeFocus)
        }

        function test_toneSwitchStoresThenRequeries() {
            compare(tone("简洁").opacity, 0.9)
            compare(tone("友善").opacity, 0.5)
            mouseClick(tone("友善"))
            tryVerify(() => count("emit global_query") === 1)
            compare(fe.setting.toneStyle, "friendly")
            compare(TestHost.saved("setting.tone_style"), "friendly")
            const names = TestHost.callNames(fe)
            verify(names.indexOf("store.save") < names.indexOf("emit global_query"), names)
            compare(tone("友善").opacity, 0.9)
            compare(tone("简洁").opacity, 0.5)
        }

        function test_copyButtonConditions_data() {
            return [
                { tag: "sentence translation", answer: { translations: [{ translation: "你好，世界。" }] }, edited: false, nav: "translation", shown: true },
                { tag: "on the polish page", answer: { translations: [{ translation: "你好，世界。" }] }, edited: false, nav: "polish", shown: true },
                { tag: "word entry", answer: { word: { word: "hello" }, translations: [{ translation: "你好" }] }, edited: false, nav: "translation", shown: false },
                { tag: "unsent edits of a long input", answer: { translations: [{ translation: "你好，世界。" }] }, edited: true, nav: "translation", shown: false },
                { tag: "review page", answer: { translations: [{ translation: "你好，世界。" }] }, edited: false, nav: "glossary", shown: false },
            ]
        }
        function test_copyButtonConditions(data) {
            // An edit of a long text not sent yet sets both inputChanged and miniInput; a
            // short text before the answer clears both.
            fe.translate.update(data.edited ? "" : "hello")
            fe.translate.after(data.answer)
            if (data.edited)
                fe.translate.update("an edit of a long text that is not looked up yet")
            compare(fe.translate.inputChanged && fe.translate.miniInput, data.edited)
            fe.global.nav = data.nav
            compare(named("copyButton").visible, data.shown)
        }

        function test_copyButtonClickAndDoubleClick() {
            fe.translate.after({ translations: [{ translation: "你好，世界。" }] })
            const button = named("copyButton")
            waitForRendering(app) // the bar's rows placed the button
            mouseClick(button)
            tryVerify(() => count("clipboard") === 1)
            compare(count("emit global_hide"), 0)
            compare(fe.global.copyable, "", "a copied translation is not marked")
            TestHost.clearCalls(fe)
            mouseDoubleClickSequence(button)
            tryVerify(() => count("emit global_hide") === 1)
            compare(count("clipboard"), 3)
        }

        function test_ctrlTipReplacesTheToneSelector_data() {
            return [
                { tag: "word", model: "translation", answer: { word: { word: "hello" } }, tip: "联想" },
                { tag: "sentence", model: "translation", answer: { translations: [{ translation: "你好，世界。" }] }, tip: "AI 翻译" },
                { tag: "polish", model: "polish", answer: { translations: [{ translation: "你好，世界。" }] }, tip: "AI 润色" },
            ]
        }
        function test_ctrlTipReplacesTheToneSelector(data) {
            fe.translate.after(data.answer)
            TestHost.setModel(fe, data.model)
            verify(named("toneSelector").visible)
            verify(!named("keyTip").visible)
            keyPress(Qt.Key_Control)
            verify(named("keyTip").visible)
            verify(!named("toneSelector").visible)
            compare(named("keyTip").Accessible.name, "按 Enter " + data.tip)
            keyRelease(Qt.Key_Control)
            verify(!named("keyTip").visible)
            verify(named("toneSelector").visible)
        }
    }
}
