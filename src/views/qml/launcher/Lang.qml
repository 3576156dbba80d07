import QtQuick
import Wordlark

// The pronunciation pair: English badge, arrow, Chinese badge; the badge of the source
// language always stands left of the arrow.
Item {
    id: lang

    required property FrontEnd frontEnd
    readonly property TranslateStore translate: frontEnd.translate
    readonly property bool sourceZH: translate.source === "zh"
    readonly property string englishText: sourceZH ? translate.translation : translate.input
    readonly property string chineseText: sourceZH ? translate.input : translate.translation
    readonly property alias speaker: speaker

    width: 36 * 2 + 39
    height: 36

    Speaker {
        id: speaker
        onFailed: lang.frontEnd.global.notify(true, qsTr("无法朗读：系统语音服务不可用"))
    }

    Speak {
        id: english
        objectName: "speakEnglish"
        speaker: speaker
        lang: "en"
        message: lang.englishText
        x: lang.sourceZH ? 75 : 0
        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }
    Text {
        anchors.centerIn: parent
        text: "→"
        font.pixelSize: 14
        color: Theme.textDim
        Accessible.ignored: true
    }
    Speak {
        id: chinese
        objectName: "speakChinese"
        speaker: speaker
        lang: "zh"
        message: lang.chineseText
        x: lang.sourceZH ? 0 : 75
        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }
}
