import QtQuick
import QtTest
import Wordlark
import WordlarkTest

// The "AI 服务" section over a real settings store and the fake host: a preset fills the
// address and model and stores them; edits are stored at once; "测试" against a provider that
// is not there shows the Chinese error; the page says where the text goes.
Item {
    id: root
    width: 550
    height: 400

    Component {
        id: sectionComponent
        AiServiceSection {
            width: 500
        }
    }

    TestCase {
        name: "AiServiceSection"
        when: windowShown

        property var fe
        property var section

        function named(name) { return findChild(section, name) }

        function init() {
            fe = TestHost.frontEnd("main")
            section = createTemporaryObject(sectionComponent, root, { frontEnd: fe })
            verify(section)
        }

        function test_presetFillsAddressAndModel() {
            const preset = named("aiPreset")
            const ids = preset.model.map(p => p.id)
            verify(ids.indexOf("ollama") >= 0 && ids.indexOf("custom") >= 0 && ids.indexOf("deepseek") >= 0)
            preset.currentIndex = ids.indexOf("ollama")
            preset.activated(preset.currentIndex)
            tryCompare(named("aiBaseUrl"), "text", "http://127.0.0.1:11434/v1")
            compare(named("aiModel").text, "qwen2.5:7b")
            tryVerify(() => TestHost.setting("setting.ai.url") === "http://127.0.0.1:11434/v1")
            tryVerify(() => TestHost.setting("setting.ai.provider") === "ollama")
        }

        // The drop-down lists the providers in the page's type, as the closed box is drawn.
        function test_dropDownUsesThePageFont() {
            const preset = named("aiPreset")
            compare(preset.font.family, Theme.fontFamily)
            mouseClick(preset)
            tryVerify(() => preset.popup.opened)
            let entries = []
            tryVerify(() => {
                entries = []
                const walk = item => {
                    if (item.objectName === "aiPresetEntry")
                        entries.push(item)
                    for (let i = 0; i < item.children.length; ++i)
                        walk(item.children[i])
                }
                walk(preset.popup.contentItem)
                return entries.length > 0
            })
            for (const entry of entries) {
                compare(entry.font.family, preset.font.family)
                compare(entry.font.pixelSize, preset.font.pixelSize)
                compare(entry.contentItem.font.family, preset.font.family)
            }
            const names = entries.map(e => e.text)
            verify(names.indexOf(preset.model[0].name) >= 0, names)
            preset.popup.close()
        }

        function test_editsAreStoredAndTestShowsTheError() {
            // As typing does: the field's text, then its edit signal.
            const url = named("aiBaseUrl")
            url.text = "http://127.0.0.1:9/v1"
            url.textEdited()
            const model = named("aiModel")
            model.text = "m1"
            model.textEdited()
            tryVerify(() => TestHost.setting("setting.ai.url") === "http://127.0.0.1:9/v1")
            tryVerify(() => TestHost.setting("setting.ai.model") === "m1")
            mouseClick(named("aiTest"))
            tryVerify(() => named("aiTestResult").visible, 20000)
            verify(named("aiTestResult").text.indexOf("无法连接 AI 服务 127.0.0.1") === 0, named("aiTestResult").text)
            verify(named("aiPrivacy").text.indexOf("发送给所选的服务商") > 0)
            const shot = section.grabToImage(r => r.saveToFile(TestHost.screenshotDir + "/aiservice-section.png"))
            verify(shot)
            wait(200)
        }
    }
}
