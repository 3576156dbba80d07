pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// Header bar of the pop-up: the mark (double click pins), the mode buttons, and the copy and
// type-back icons. Its empty parts and the mark drag the window.
Rectangle {
    id: header
    required property PickController controller
    required property FrontEnd frontEnd
    property string fontFamily: ""
    signal copyClicked()
    signal pasteClicked()
    signal saveClicked()

    readonly property string model: frontEnd.pick.model
    // With the panel's two borders this is what the window adds above the content.
    height: 23
    radius: 6
    color: Theme.pickHeader

    // Square lower corners under the rounded top ones, and the line under the bar.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.radius
        color: parent.color
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.pickHeaderLine
    }

    WindowDrag {
        anchors.fill: parent
    }

    component ModeButton: Text {
        id: mode
        property string mode
        signal chosen()
        text: ""
        font.family: header.fontFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.pickTitle
        opacity: header.model === mode.mode ? 1 : 0.5
        Accessible.role: Accessible.Button
        Accessible.name: mode.text
        Accessible.onPressAction: mode.chosen()
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: mode.chosen()
        }
    }

    component IconButton: Item {
        id: icon
        property string name
        property string tip
        signal clicked()
        width: 22
        height: 22
        Accessible.role: Accessible.Button
        Accessible.name: icon.tip
        Accessible.onPressAction: icon.clicked()
        Rectangle {
            anchors.fill: parent
            radius: 5
            color: area.containsMouse ? Theme.pickIconHover : "transparent"
        }
        Icon {
            anchors.centerIn: parent
            name: icon.name
            width: 15
            height: 15
            opacity: area.containsMouse ? 1 : 0.75
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: icon.clicked()
        }
        Tip {
            id: iconTip
            text: icon.tip
            placement: "bottom"
            distance: 6
            delay: 1000
            // Inside the panel: outside it the window is cut away where no compositor runs.
            edgeMargin: 12
            // The click copies or types back and the pop-up goes: no tip for it.
            toggleOnClick: false
        }
        // A tip left up when the pop-up went would greet the next one.
        Connections {
            target: header.controller
            function onIsShowUpdated() {
                if (!header.controller.isShow)
                    iconTip.close()
            }
        }
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        // The mark: red, blue while pinned; a double click toggles pinning.
        Item {
            objectName: "pickMark"
            width: 17
            height: 17
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: header.controller.pinned ? qsTr("取消固定") : qsTr("固定")
            Accessible.onPressAction: header.controller.togglePinned()
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: header.controller.pinned ? Theme.pickPinned : Theme.pickUnpinned
                Behavior on color { ColorAnimation { duration: 150 } }
                Rectangle {
                    anchors.centerIn: parent
                    width: 7
                    height: 7
                    radius: 3.5
                    color: Theme.panel
                    opacity: 0.9
                }
            }
            WindowDrag {
                anchors.fill: parent
                onDoubleClicked: header.controller.togglePinned()
            }
        }

        Text {
            visible: header.controller.mini
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("翻译")
            font.family: header.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.pickTitle
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ModeButton {
            objectName: "pickModeTranslation"
            visible: !header.controller.mini
            anchors.verticalCenter: parent.verticalCenter
            mode: "translation"
            text: header.frontEnd.setting.defaultUseAI ? qsTr("AI 翻译") : qsTr("翻译")
            onChosen: header.controller.switchMode("translation")
        }
        ModeButton {
            objectName: "pickModePolish"
            visible: !header.controller.mini && !header.frontEnd.pick.isWord
            anchors.verticalCenter: parent.verticalCenter
            mode: "polish"
            text: qsTr("润色")
            onChosen: header.controller.switchMode("polish")
        }
    }

    // A word on show: the save control (Ctrl+S).
    SaveStar {
        objectName: "pickSaveStar"
        anchors.right: parent.right
        anchors.rightMargin: 3
        anchors.verticalCenter: parent.verticalCenter
        size: 14
        visible: header.frontEnd.pick.isWord && !header.frontEnd.pick.loading
                 && header.frontEnd.vocab.currentWord.length > 0
        saved: header.frontEnd.vocab.currentSaved
        onActivated: header.saveClicked()
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        visible: !header.controller.mini && header.controller.actionsShown
        IconButton {
            objectName: "pickCopyIcon"
            name: "copy"
            tip: qsTr("复制 (Esc)")
            onClicked: header.copyClicked()
        }
        IconButton {
            objectName: "pickPasteIcon"
            name: "enter"
            tip: qsTr("键入到输入框 (Enter)")
            onClicked: header.pasteClicked()
        }
    }
}
