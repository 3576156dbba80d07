import QtQuick
import Wordlark

// The save control of a word answer: an outlined star, filled once the word is in the
// vocabulary notebook. Click (or the screen reader's press) emits `activated`; the owner
// saves and binds `saved`.
Item {
    id: star
    property bool saved: false
    property int size: 18
    signal activated()

    width: size + 8
    height: size + 8
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("收藏")
    Accessible.description: star.saved ? qsTr("已在生词本中，再按一次更新例句（Ctrl+S）") : qsTr("收进生词本（Ctrl+S）")
    Accessible.checkable: true
    Accessible.checked: star.saved
    Accessible.onPressAction: star.activated()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: mouse.containsMouse ? Theme.button : "transparent"
    }
    Text {
        anchors.centerIn: parent
        text: star.saved ? "★" : "☆"
        font.family: Theme.fontFamily
        font.pixelSize: star.size
        color: star.saved ? Theme.saved : (mouse.containsMouse ? Theme.saved : Theme.textDim)
        Accessible.ignored: true
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: star.activated()
    }
}
