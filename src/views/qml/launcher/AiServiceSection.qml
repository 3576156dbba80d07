pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Wordlark

// The "AI 服务" section of the settings page: provider preset, base URL, model, the API key
// (masked; kept in the system keyring), a "测试" request with its answer time or error, what
// is sent where, and the keyring's state. Every edit is saved and used at once.
Item {
    id: section
    required property FrontEnd frontEnd

    implicitHeight: column.implicitHeight
    height: implicitHeight

    AiServiceController {
        id: ai
        setting: section.frontEnd.setting
        Component.onCompleted: ai.load()
        // The AI works again: the failure a lookup showed is over.
        onTestUpdated: {
            if (ai.testPassed)
                section.frontEnd.translate.dismissError()
        }
    }

    component Label: Text {
        width: 64
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: 12
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component Field: TextField {
        id: field
        height: 28
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.text
        leftPadding: 10
        selectByMouse: true
        opacity: text.length === 0 ? 0.6 : 1
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        background: Rectangle {
            radius: 8
            color: Theme.field
            border.color: field.activeFocus ? Theme.fieldFocusBorder : Theme.border
        }
    }

    Column {
        id: column
        width: parent.width
        spacing: 8

        Row {
            width: parent.width
            spacing: 0
            Text {
                width: 64
                text: qsTr("AI 服务")
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ComboBox {
                id: preset
                objectName: "aiPreset"
                width: 150
                height: 28
                anchors.verticalCenter: parent.verticalCenter
                model: ai.presets
                textRole: "name"
                valueRole: "id"
                displayText: currentIndex < 0 ? qsTr("选择服务商") : currentText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                currentIndex: indexOfValue(ai.provider)
                onActivated: ai.choosePreset(currentValue)
                Accessible.name: qsTr("AI 服务商")
                background: Rectangle {
                    radius: 8
                    color: Theme.field
                    border.color: preset.activeFocus ? Theme.fieldFocusBorder : Theme.border
                }
                // The drop-down's entries in the page's type, as the closed box shows them.
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    objectName: "aiPresetEntry"
                    width: preset.width
                    text: modelData.name
                    font: preset.font
                    highlighted: preset.highlightedIndex === index
                }
            }
            Item { width: 12; height: 1 }
            Field {
                id: modelField
                objectName: "aiModel"
                width: parent.width - 64 - preset.width - 12
                text: ai.model
                placeholderText: qsTr("模型名称，例如 deepseek-chat")
                Accessible.name: qsTr("模型名称")
                onTextEdited: ai.setModel(text)
                Connections {
                    target: ai
                    function onModelUpdated() {
                        if (modelField.text !== ai.model)
                            modelField.text = ai.model
                    }
                }
            }
        }

        Row {
            width: parent.width
            Label { text: qsTr("服务地址") }
            Field {
                id: urlField
                objectName: "aiBaseUrl"
                width: parent.width - 64
                text: ai.baseUrl
                placeholderText: qsTr("例如 https://api.deepseek.com/v1 或 http://127.0.0.1:11434/v1")
                Accessible.name: qsTr("AI 服务地址")
                onTextEdited: ai.setBaseUrl(text)
                Connections {
                    target: ai
                    function onBaseUrlUpdated() {
                        if (urlField.text !== ai.baseUrl)
                            urlField.text = ai.baseUrl
                    }
                }
            }
        }

        Row {
            width: parent.width
            Label { text: qsTr("API 密钥") }
            Field {
                id: keyField
                objectName: "aiKey"
                width: parent.width - 64 - testButton.width - 12
                echoMode: TextInput.Password
                placeholderText: ai.hasKey ? qsTr("已保存（输入新密钥替换）")
                                           : (ai.keyNeeded ? qsTr("粘贴 API 密钥") : qsTr("本机服务通常不需要密钥"))
                Accessible.name: qsTr("API 密钥")
                // Stored when editing ends: one keyring write per key, not per keystroke.
                onEditingFinished: {
                    if (text.length > 0) {
                        ai.setApiKey(text)
                        text = ""
                    }
                }
            }
            Item { width: 12; height: 1 }
            Button {
                id: testButton
                objectName: "aiTest"
                width: 64
                height: 28
                anchors.verticalCenter: parent.verticalCenter
                text: ai.testing ? qsTr("测试中…") : qsTr("测试")
                enabled: !ai.testing
                font.family: Theme.fontFamily
                font.pixelSize: 12
                Accessible.name: qsTr("测试 AI 服务")
                onClicked: {
                    if (keyField.text.length > 0) {
                        ai.setApiKey(keyField.text)
                        keyField.text = ""
                    }
                    ai.test()
                }
                contentItem: Text {
                    text: testButton.text
                    color: Theme.textOnDark
                    font: testButton.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 8
                    color: testButton.enabled ? (testButton.down ? Theme.testButtonDown : Theme.testButton) : Theme.testButtonDisabled
                }
            }
        }

        Text {
            objectName: "aiTestResult"
            x: 64
            width: parent.width - 64
            visible: text.length > 0
            text: ai.testResult
            wrapMode: Text.Wrap
            color: ai.testPassed ? Theme.success : Theme.danger
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: ai.testPassed ? Accessible.StaticText : Accessible.AlertMessage
            Accessible.name: text
        }
        Text {
            objectName: "aiKeyring"
            x: 64
            width: parent.width - 64
            visible: text.length > 0
            text: ai.keyringStatus
            wrapMode: Text.Wrap
            color: Theme.danger
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Text {
            objectName: "aiUsage"
            x: 64
            width: parent.width - 64
            text: ai.tokensToday >= 0
                  ? qsTr("今日已请求 %1 次，用量 %2 tokens").arg(ai.requestsToday).arg(ai.tokensToday)
                  : qsTr("今日已请求 %1 次").arg(ai.requestsToday)
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "aiPrivacy"
            x: 64
            width: parent.width - 64
            text: qsTr("整句翻译、润色和 AI 例句会把所查文本发送给所选的服务商；查词始终在本机完成。密钥保存在系统钥匙串中。")
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
