import QtQuick
import Wordlark

// A pronunciation badge: a 36 px disc labelled 英 (blue) or 中 (red). Hover shows a speaker;
// while its utterance plays a ring spins around it. Click or Ctrl+O / Ctrl+P speaks.
Item {
    id: speak

    required property Speaker speaker
    property string lang: "en"
    property string message: ""
    property string hotkey: lang === "en" ? "o" : "p"
    readonly property bool loading: speaker.speaking === lang
    readonly property bool showSpeaker: area.containsMouse || loading

    function activate() {
        speaker.say(lang, message);
    }

    width: 36
    height: 36
    Accessible.role: Accessible.Button
    Accessible.name: (lang === "en" ? qsTr("朗读英文") : qsTr("朗读中文")) + (loading ? qsTr("（朗读中）") : "")
    Accessible.onPressAction: activate()

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: speak.lang === "en" ? Theme.speakEnglish : Theme.brandRed
        opacity: area.pressed ? 0.8 : 1
    }
    Text {
        anchors.centerIn: parent
        text: speak.lang === "en" ? "英" : "中"
        font.pixelSize: 16
        font.bold: true
        font.family: Theme.fontFamily
        color: Theme.textOnDark
        opacity: speak.showSpeaker ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }
    // Speaker: a small box and cone with two sound waves.
    Canvas {
        id: icon
        anchors.centerIn: parent
        width: 18
        height: 18
        opacity: speak.showSpeaker ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.fillStyle = Theme.textOnDark;
            ctx.strokeStyle = Theme.textOnDark;
            ctx.lineWidth = 1.6;
            ctx.beginPath();
            ctx.moveTo(2, 6.5);
            ctx.lineTo(5.5, 6.5);
            ctx.lineTo(9.5, 3);
            ctx.lineTo(9.5, 15);
            ctx.lineTo(5.5, 11.5);
            ctx.lineTo(2, 11.5);
            ctx.closePath();
            ctx.fill();
            ctx.beginPath();
            ctx.arc(9.5, 9, 3.5, -Math.PI / 3, Math.PI / 3);
            ctx.stroke();
            ctx.beginPath();
            ctx.arc(9.5, 9, 6.5, -Math.PI / 3, Math.PI / 3);
            ctx.stroke();
        }
    }
    // Spinning ring while speaking.
    Canvas {
        id: ring
        anchors.centerIn: parent
        width: 44
        height: 44
        visible: speak.loading
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.lineWidth = 2.5;
            ctx.lineCap = "round";
            ctx.strokeStyle = speak.lang === "en" ? Theme.speakEnglish : Theme.brandRed;
            ctx.beginPath();
            ctx.arc(22, 22, 20, 0, Math.PI * 1.3);
            ctx.stroke();
        }
        RotationAnimation on rotation {
            running: speak.loading
            from: 0
            to: 360
            duration: 600
            loops: Animation.Infinite
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: speak.activate()
    }
    // Ctrl+O / Ctrl+P: a click on the badge, while the badges are shown.
    Hotkey {
        name: speak.hotkey
        onTrigger: if (speak.visible && speak.message !== "") speak.activate()
    }
}
