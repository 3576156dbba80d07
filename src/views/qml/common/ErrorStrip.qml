pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The error strip at the foot of the launcher panel: `global.error` in dark red bold on light
// red stripes, on the page whose lookup failed; takes no room and draws nothing while the
// error is empty or another page is on show.
Item {
    id: strip
    required property FrontEnd frontEnd
    readonly property string text: frontEnd.global.error
    // An error set by a lookup names its page; one without a page shows everywhere.
    readonly property string page: frontEnd.translate.errorPage

    visible: text.length > 0 && (page === "" || page === frontEnd.global.nav)
    implicitHeight: visible ? label.implicitHeight + 16 : 0
    clip: true

    Accessible.role: Accessible.AlertMessage
    Accessible.name: strip.text

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 8
        color: Theme.errorBackground
        border.color: Theme.errorBorder
        clip: true
        Repeater {
            model: Math.max(0, Math.ceil((box.width + box.height) / 12))
            Rectangle {
                required property int index
                x: index * 12 - box.height
                y: -box.height
                width: 5
                height: box.height * 3
                rotation: 45
                color: Theme.errorStripe
            }
        }
    }
    Text {
        id: label
        anchors.fill: parent
        anchors.margins: 8
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        verticalAlignment: Text.AlignVCenter
        text: strip.text
        color: Theme.errorText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.bold: true
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
}
