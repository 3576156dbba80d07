import QtQuick

// The pop-up's short notice ("已复制"), in the small form: a pill over the panel that never
// takes mouse input and fades out by itself when the store hides it.
Rectangle {
    id: notice
    property bool shown: false
    property string text: ""
    property string fontFamily: ""
    width: label.implicitWidth + 20
    height: 24
    radius: 12
    color: "#e6303036"
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    Accessible.role: Accessible.AlertMessage
    Accessible.name: notice.text

    Text {
        id: label
        anchors.centerIn: parent
        text: notice.text
        color: "#ffffff"
        font.family: notice.fontFamily
        font.pixelSize: 12
    }
}
