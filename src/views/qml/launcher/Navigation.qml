pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The bar at the top of the launcher panel: page tabs with their Ctrl+1/2/3 badges on the
// left; the Ctrl-key tip, the copy-translation button and the tone selector on the right.
// Its empty parts drag the window.
Item {
    id: bar
    required property FrontEnd frontEnd
    // True while the Ctrl (Command) key is held.
    property bool showAITip: false
    readonly property string nav: frontEnd.global.nav
    readonly property bool onTranslation: nav === "translation" || nav === "polish"
    readonly property string tipText: frontEnd.translate.model === "polish" ? qsTr("AI 润色")
                                      : frontEnd.translate.isWord ? qsTr("联想") : qsTr("AI 翻译")
    readonly property bool copyShown: frontEnd.translate.longText
                                      && !(frontEnd.translate.inputChanged && frontEnd.translate.miniInput)
                                      && onTranslation

    implicitHeight: 44
    height: implicitHeight

    FrontEndController {
        id: controller
        frontEnd: bar.frontEnd
    }
    WindowKeys {
        onPressed: event => { if (event.ctrl) bar.showAITip = true }
        onReleased: event => { if (event.key === Qt.Key_Control) bar.showAITip = false }
    }
    readonly property bool windowActive: Window.active
    onWindowActiveChanged: if (!windowActive) showAITip = false

    // Drag region: everything of the bar that no control covers.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: bar.Window.window.startSystemMove()
    }

    component Tab: Item {
        id: tab
        required property string page
        property string icon
        property string label
        property alias hotkey: badgeSlot.data
        readonly property bool selected: bar.nav === tab.page
        objectName: "tab-" + tab.page
        implicitWidth: tabRow.implicitWidth
        implicitHeight: 24
        opacity: selected ? 1 : 0.4
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Accessible.role: Accessible.PageTab
        Accessible.name: tab.label
        Accessible.selected: tab.selected
        Accessible.onPressAction: controller.selectPage(tab.page)
        Row {
            id: tabRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Icon {
                visible: tab.icon.length > 0
                name: tab.icon
                width: 15
                height: 15
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: tabText
                text: tab.label
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
                Item {
                    id: badgeSlot
                    anchors.fill: parent
                }
            }
        }
        // A press selects the page without taking the focus from the input bar.
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: controller.selectPage(tab.page)
        }
    }

    Row {
        id: left
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Tab {
            page: "translation"
            icon: bar.frontEnd.translate.model === "translation" ? "translate" : "polish"
            label: qsTr("翻译")
            hotkey: Hotkey { name: "1"; onTrigger: controller.selectPage("translation") }
        }
        Text {
            text: "/"
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 13
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
        Tab {
            page: "polish"
            label: qsTr("润色")
            hotkey: Hotkey { name: "2"; onTrigger: controller.selectPage("polish") }
        }
        Item { width: 6; height: 1 }
        Tab {
            page: "glossary"
            icon: "review"
            label: qsTr("回顾")
            hotkey: Hotkey { name: "3"; onTrigger: controller.selectPage("glossary") }
        }
        Tab {
            page: "setting"
            icon: "settings"
            label: qsTr("设置")
        }
    }

    Row {
        id: right
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Row {
            id: keyTip
            objectName: "keyTip"
            visible: bar.showAITip
            spacing: 3
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("按 Enter %1").arg(bar.tipText)
            Text {
                text: qsTr("按")
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                width: 20
                height: 16
                radius: 4
                color: Theme.controlFill
                border.color: Theme.controlBorder
                anchors.verticalCenter: parent.verticalCenter
                Icon { name: "enter"; width: 11; height: 11; anchors.centerIn: parent }
            }
            Text {
                text: bar.tipText
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Rectangle {
            id: copyButton
            objectName: "copyButton"
            visible: bar.copyShown
            width: 26
            height: 24
            radius: 6
            color: copyMouse.containsMouse ? Theme.controlFill : "transparent"
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("复制译文")
            Accessible.onPressAction: controller.copy(bar.frontEnd.translate.translation, true, false)
            Icon { name: "copy"; width: 15; height: 15; anchors.centerIn: parent }
            MouseArea {
                id: copyMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: controller.copy(bar.frontEnd.translate.translation, true, false)
                onDoubleClicked: {
                    controller.copy(bar.frontEnd.translate.translation, true, false)
                    controller.copy(bar.frontEnd.translate.translation, true, true)
                }
            }
            Tip {
                text: qsTr("复制译文")
                placement: "bottom"
                delay: 1000
            }
        }

        Row {
            id: tones
            objectName: "toneSelector"
            visible: bar.onTranslation && !bar.showAITip
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: [
                    { value: "friendly", label: qsTr("友善"), icon: "tone-friendly" },
                    { value: "professional", label: qsTr("专业"), icon: "tone-professional" },
                    { value: "concise", label: qsTr("简洁"), icon: "tone-concise" }
                ]
                Item {
                    id: tone
                    required property var modelData
                    readonly property bool current: bar.frontEnd.setting.toneStyle === modelData.value
                    implicitWidth: toneRow.implicitWidth
                    implicitHeight: 24
                    opacity: current ? 0.9 : 0.5
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: tone.modelData.label
                    Accessible.checkable: true
                    Accessible.checked: tone.current
                    Accessible.onPressAction: controller.switchToneStyle(tone.modelData.value)
                    Row {
                        id: toneRow
                        spacing: 3
                        anchors.verticalCenter: parent.verticalCenter
                        Icon { name: tone.modelData.icon; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: tone.modelData.label
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            font.bold: tone.current
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: controller.switchToneStyle(tone.modelData.value)
                    }
                }
            }
        }
    }
}
