pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Wordlark

// The translation, one paragraph per piece (the first with its chip); or in polish mode the
// rewritten text with every change set off. At most 250 px tall, then it scrolls.
Item {
    id: translation

    required property QtObject frontEnd
    readonly property QtObject translate: frontEnd.translate
    readonly property var pieces: Array.isArray(translate.remote.translations) ? translate.remote.translations : []
    readonly property bool polish: translate.model === "polish"
    readonly property real maxHeight: 250

    function pieceText(p) {
        return p && p.translation !== undefined && p.translation !== null ? String(p.translation) : "";
    }
    readonly property string joined: {
        let s = "";
        for (const p of pieces)
            s += pieceText(p);
        return s;
    }

    // Whether the answer has something for this section.
    readonly property bool hasContent: pieces.length > 0
    implicitHeight: Math.min(content.implicitHeight, maxHeight)
    Accessible.role: Accessible.Section
    Accessible.name: polish ? qsTr("润色") : qsTr("翻译")

    Flickable {
        id: flick
        objectName: "translationScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        ScrollBar.vertical: ScrollBar { policy: flick.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        Column {
            id: content
            width: flick.width - (flick.interactive ? 10 : 0)
            spacing: 8

            Repeater {
                model: translation.polish ? [] : translation.pieces
                delegate: LongText {
                    required property var modelData
                    required property int index
                    width: content.width
                    text: translation.pieceText(modelData)
                    header: index === 0
                    byCharacter: translation.translate.isZH
                    ai: translation.translate.isAI
                    model: translation.translate.model
                }
            }
            LongText {
                visible: translation.polish
                width: content.width
                text: translation.polish ? translation.joined : ""
                source: translation.polish ? translation.translate.input : ""
                byCharacter: translation.translate.isZH
                ai: translation.translate.isAI
                model: translation.translate.model
            }
        }
    }
}
