pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Wordlark

// The settings page. Shows and writes `setting`'s fields through `controller`. The launcher
// hands in the controller it made at start (that one loaded the settings and registered the
// global shortcuts before the page is first shown); a page built without one makes and
// initialises its own. Never destroyed once made.
Item {
    id: page
    required property FrontEnd frontEnd
    readonly property SettingStore setting: frontEnd.setting
    property SettingController controller: null
    // Guards the bindings against the moment before a controller of its own exists.
    readonly property string controllerError: controller ? controller.error : ""

    implicitHeight: column.implicitHeight + 20
    height: implicitHeight

    Component {
        id: ownController
        SettingController {}
    }
    Component.onCompleted: {
        if (page.controller)
            return
        page.controller = ownController.createObject(page, { frontEnd: page.frontEnd })
        page.controller.init()
    }
    FrontEndController {
        id: actions
        frontEnd: page.frontEnd
    }

    function openAbout() {
        if (!actions.openAbout(""))
            page.frontEnd.global.notify(true, qsTr("找不到关于页面"))
    }

    component SectionTitle: Text {
        width: 64
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.bold: true
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }

    Column {
        id: column
        x: 24
        y: 8
        width: parent.width - 48
        spacing: 18

        // Picture button and logo.
        Column {
            width: parent.width
            spacing: 8
            Rectangle {
                id: picture
                objectName: "pictureButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 75
                height: 75
                radius: 37.5
                color: Theme.sketchPreview
                border.width: 3
                border.color: Theme.sketchBorder
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("关于 Wordlark")
                Accessible.onPressAction: page.openAbout()
                Image {
                    anchors.centerIn: parent
                    width: 48
                    height: 48
                    source: "qrc:/Wordlark/images/mark.svg"
                    sourceSize.width: 96
                    sourceSize.height: 96
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.openAbout()
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Text {
                    text: "Wordlark"
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 20
                    font.bold: true
                    font.letterSpacing: 0.5
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: version.implicitWidth + 12
                    height: 18
                    radius: 9
                    color: Theme.controlFill
                    Text {
                        id: version
                        anchors.centerIn: parent
                        text: qsTr("版本 v%1").arg(Qt.application.version)
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        font.bold: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        // 界面
        Row {
            spacing: 0
            SectionTitle { text: qsTr("界面") }
            Row {
                spacing: 18
                Checkbox {
                    objectName: "autoLaunch"
                    name: qsTr("自动启动")
                    checked: page.setting.autoLaunch
                    onUpdateChecked: value => page.setting.autoLaunch = value
                    onChange: value => page.controller.switchAutoLaunch(value)
                    Tip { text: qsTr("开机自动启动应用"); placement: "top"; distance: 10 }
                }
                Checkbox {
                    objectName: "defaultUseAI"
                    name: qsTr("默认 AI 翻译")
                    checked: page.setting.defaultUseAI
                    onUpdateChecked: value => page.setting.defaultUseAI = value
                    onChange: value => page.controller.switchDefaultUseAI(value)
                    Tip { text: qsTr("长句默认使用 AI 翻译，译文质量高但响应更慢"); placement: "top"; distance: 10 }
                }
                Checkbox {
                    objectName: "sketchStyle"
                    name: qsTr("素描边线")
                    checked: page.setting.sketchStyle
                    onUpdateChecked: value => page.setting.sketchStyle = value
                    onChange: value => page.controller.switchSketchStyle(value)
                    Tip { text: qsTr("界面开启素描边线风格"); placement: "top"; distance: 10 }
                }
            }
        }

        // 快捷键
        Column {
            spacing: 6
            Row {
                SectionTitle { text: qsTr("快捷键") }
                // Wraps: four shortcuts do not fit on one line of the page.
                Flow {
                    width: column.width - 64
                    spacing: 16
                    ShortcutButton {
                        id: translateKeys
                        objectName: "translateShortcut"
                        accelerator: page.setting.translateShortcut
                        showSpace: true
                        name: qsTr("界面")
                        tip: qsTr("显示或隐藏界面")
                        onClicked: page.controller.switchTranslateShortcut()
                    }
                    ShortcutButton {
                        id: pickTranslateKeys
                        objectName: "pickTranslateShortcut"
                        accelerator: page.setting.pickTranslateShortcut
                        letter: "C"
                        name: qsTr("取词翻译")
                        tip: qsTr("选中文本后，显示翻译")
                        tipClosesOnClickAway: false
                        onClicked: page.controller.switchPickTranslateShortcut()
                    }
                    ShortcutButton {
                        id: pickPolishKeys
                        objectName: "pickPolishShortcut"
                        accelerator: page.setting.pickPolishShortcut
                        letter: "V"
                        name: qsTr("取词润色")
                        tip: qsTr("选中文本后，显示润色")
                        tipClosesOnClickAway: false
                        onClicked: page.controller.switchPickPolishShortcut()
                    }
                    ShortcutButton {
                        id: pickOcrKeys
                        objectName: "pickOcrShortcut"
                        accelerator: page.setting.pickOcrShortcut
                        letter: "X"
                        name: qsTr("截图取词")
                        tip: qsTr("框选屏幕上的文字，显示翻译")
                        tipClosesOnClickAway: false
                        onClicked: page.controller.switchPickOcrShortcut()
                    }
                }
            }
            Text {
                objectName: "shortcutError"
                x: 64
                visible: page.controllerError === "shortcut"
                text: qsTr("快捷键注册失败：可能已被其他程序占用")
                color: Theme.danger
                font.family: Theme.fontFamily
                font.pixelSize: 11
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            // Where the desktop's portal binds the shortcuts they work in every window; the
            // desktop may ask the user to confirm them, and changes them in its own settings.
            Text {
                objectName: "portalNote"
                x: 64
                width: column.width - 64
                visible: DesktopSession.wayland && DesktopSession.portalShortcuts
                wrapMode: Text.Wrap
                text: qsTr("这些快捷键已通过桌面的全局快捷键服务注册，在所有窗口中都有效；桌面可能请你确认或改用其他按键。之后可在桌面的系统设置中查看和更改（KDE：系统设置 → 键盘 → 快捷键；GNOME：设置 → 键盘 → 查看及自定义快捷键）。")
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: 11
                lineHeight: 1.15
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // In a Wayland session the X11 key grabs only see keys typed into X11 windows:
            // the desktop's own keyboard settings must run the wordlark-cli commands.
            Column {
                id: waylandNote
                objectName: "waylandNote"
                x: 64
                width: column.width - 64
                visible: DesktopSession.wayland && !DesktopSession.portalShortcuts
                spacing: 4
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    objectName: "waylandNoteText"
                    text: DesktopSession.native
                          ? qsTr("Wordlark 在此 Wayland 会话中不经 Xwayland 运行，无法注册这些快捷键。请在桌面系统的键盘设置中添加全局快捷键，运行以下命令（点击复制）：")
                          : qsTr("Wayland 会话中这些快捷键只在 Wordlark 的窗口内有效。请在桌面系统的键盘设置中添加全局快捷键，运行以下命令（点击复制）：")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    lineHeight: 1.15
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // Natively on a desktop that places windows itself.
                Text {
                    objectName: "placementNote"
                    visible: DesktopSession.placedByDesktop
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("此桌面不允许程序摆放自己的窗口：取词窗口出现在桌面安排的位置，而不是所读文字旁边。")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    lineHeight: 1.15
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // sway: the lines of its configuration file, for the keys in force.
                Text {
                    visible: DesktopSession.sway
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("sway：把以下几行加入 ~/.config/sway/config，然后运行 swaymsg reload（点击复制）：")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Copyable {
                    objectName: "swayBindings"
                    visible: DesktopSession.sway
                    frontEnd: page.frontEnd
                    text: DesktopSession.swayBindings(page.setting.translateShortcut,
                                                      page.setting.pickTranslateShortcut,
                                                      page.setting.pickPolishShortcut)
                    nopopup: true
                    font.family: Theme.monoFontFamily
                    font.pixelSize: 11
                }
                Repeater {
                    model: [
                        { name: qsTr("界面"), keys: translateKeys.keysText, command: "wordlark-cli toggle" },
                        { name: qsTr("取词翻译"), keys: pickTranslateKeys.keysText, command: "wordlark-cli pick-translate" },
                        { name: qsTr("取词润色"), keys: pickPolishKeys.keysText, command: "wordlark-cli pick-polish" }
                    ]
                    Row {
                        id: commandRow
                        required property var modelData
                        spacing: 8
                        Text {
                            width: 150
                            anchors.verticalCenter: parent.verticalCenter
                            text: commandRow.modelData.name + "  " + commandRow.modelData.keys
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Copyable {
                            objectName: "command-" + commandRow.modelData.command.split(" ")[1]
                            frontEnd: page.frontEnd
                            text: commandRow.modelData.command
                            nopopup: true
                            font.family: Theme.monoFontFamily
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }

        // 网络代理
        Row {
            width: parent.width
            SectionTitle { text: qsTr("网络代理") }
            Checkbox {
                id: proxySwitch
                objectName: "proxyEnabled"
                anchors.verticalCenter: parent.verticalCenter
                name: qsTr("启用")
                checked: page.setting.proxyEnabled
                onUpdateChecked: value => page.setting.proxyEnabled = value
                onChange: value => page.controller.switchProxyEnabled(value)
            }
            Item { width: 12; height: 1 }
            TextField {
                id: proxyField
                objectName: "proxyURL"
                width: parent.width - 64 - proxySwitch.width - 12
                height: 28
                anchors.verticalCenter: parent.verticalCenter
                text: page.setting.proxyURL
                placeholderText: qsTr("网络代理地址")
                opacity: text.length === 0 ? 0.5 : 1
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.text
                leftPadding: 10
                selectByMouse: true
                Accessible.name: qsTr("网络代理地址")
                background: Rectangle {
                    radius: 8
                    color: Theme.field
                    border.color: proxyField.activeFocus ? Theme.fieldFocusBorder : Theme.border
                }
                onTextEdited: page.controller.saveProxyURL(text)
                Connections {
                    target: page.setting
                    function onProxyURLUpdated() {
                        if (proxyField.text !== page.setting.proxyURL)
                            proxyField.text = page.setting.proxyURL
                    }
                }
                Tip {
                    text: qsTr("例如 http://127.0.0.1:8080 或 socks5://127.0.0.1:1080")
                    placement: "top"
                    distance: 10
                }
            }
        }

        // 查询历史: counting lookups, and forgetting them.
        Row {
            width: parent.width
            SectionTitle { text: qsTr("历史") }
            Checkbox {
                objectName: "historyEnabled"
                anchors.verticalCenter: parent.verticalCenter
                name: qsTr("记录查询历史")
                checked: page.frontEnd.vocab.historyEnabled
                onChange: value => page.frontEnd.vocab.setHistoryEnabled(value)
                Tip { text: qsTr("记下每次查词（单词、时间、在哪里查的），只存在本机"); placement: "top"; distance: 10 }
            }
            Item { width: 18; height: 1 }
            Rectangle {
                id: clearHistory
                objectName: "clearHistory"
                anchors.verticalCenter: parent.verticalCenter
                width: clearLabel.implicitWidth + 20
                height: 24
                radius: 12
                color: clearMouse.containsMouse ? Theme.buttonHover : Theme.button
                border.color: Theme.border
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("清除历史")
                Accessible.onPressAction: page.frontEnd.vocab.clearHistory()
                Text {
                    id: clearLabel
                    anchors.centerIn: parent
                    text: qsTr("清除历史")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
                MouseArea {
                    id: clearMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.frontEnd.vocab.clearHistory()
                }
                Connections {
                    target: page.frontEnd.vocab
                    function onHistoryCleared(ok: bool) {
                        page.frontEnd.global.notify(true, ok ? qsTr("已清除查询历史") : qsTr("清除历史失败"))
                    }
                }
            }
        }

        // SLOT (ai): the "AI 服务" section.
        AiServiceSection {
            frontEnd: page.frontEnd
            width: parent.width
        }

        Text {
            objectName: "storeError"
            visible: page.controllerError === "store"
            text: qsTr("设置保存失败")
            color: Theme.danger
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        // Footer.
        Item {
            width: parent.width
            height: 30
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.border
                y: -8
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Icon { name: "translate-muted"; width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: qsTr("开放数据集 & AI 驱动")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                component FooterButton: Rectangle {
                    id: fb
                    property string label
                    property color base: Theme.controlFill
                    property color ink: Theme.text
                    signal clicked
                    width: fbText.implicitWidth + 22
                    height: 26
                    radius: 8
                    color: fbMouse.pressed ? Qt.darker(base, 1.12) : fbMouse.containsMouse ? Qt.darker(base, 1.05) : base
                    Accessible.role: Accessible.Button
                    Accessible.name: fb.label
                    Accessible.onPressAction: fb.clicked()
                    Text {
                        id: fbText
                        anchors.centerIn: parent
                        text: fb.label
                        color: fb.ink
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.bold: true
                    }
                    MouseArea {
                        id: fbMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: fb.clicked()
                    }
                }
                FooterButton {
                    objectName: "website"
                    label: qsTr("官方网站")
                    onClicked: page.openAbout()
                }
                FooterButton {
                    objectName: "quit"
                    label: qsTr("退出应用")
                    base: Theme.danger
                    ink: Theme.textOnDark
                    onClicked: actions.exit()
                }
            }
        }
    }
}
