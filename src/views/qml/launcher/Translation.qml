pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The translation, one paragraph per piece (the first with its chip); or in polish mode the
// rewritten text with every change set off. At most 250 px tall, then it scrolls.
Item {
    id: translation

    required property FrontEnd frontEnd
    readonly property TranslateStore translate: frontEnd.translate
    readonly property var pieces: translate.translations
    readonly property bool polish: translate.model === "polish"
    readonly property real maxHeight: 250
    // The AI's answer as it streams in, shown plain; the changes of a polish are marked once
    // the whole answer is in.
    readonly property string streamed: translate.loading ? translate.streamText : ""
    readonly property bool streaming: streamed !== ""


    // Whether the answer has something for this section.
    readonly property bool hasContent: pieces.length > 0 || streaming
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

        Column {
            id: content
            width: flick.width - (flick.interactive ? 10 : 0)
            spacing: 8

            LongText {
                objectName: "streamedText"
                visible: translation.streaming
                width: content.width
                text: translation.streamed
                header: true
                byCharacter: translation.translate.isZH
                ai: true
                model: translation.translate.model
            }
            Repeater {
                // The paragraphs stay from answer to answer (see TextRowModel).
                model: TextRowModel {
                    texts: translation.polish || translation.streaming ? [] : translation.pieces
                }
                delegate: LongText {
                    required text
                    required property bool present
                    required property int index
                    visible: present
                    width: content.width
                    header: index === 0
                    byCharacter: translation.translate.isZH
                    ai: translation.translate.answerFromAI
                    model: translation.translate.model
                }
            }
            LongText {
                visible: translation.polish && !translation.streaming
                width: content.width
                text: translation.polish ? translation.translate.translation : ""
                // A word's translation rewrites nothing: only a rewrite is compared.
                source: translation.polish && !translation.translate.isWord ? translation.translate.input : ""
                byCharacter: translation.translate.isZH
                ai: translation.translate.answerFromAI
                model: translation.translate.model
            }
        }
    }
    // More below: the last lines fade into the panel until the end is scrolled into view.
    Rectangle {
        id: moreBelow
        objectName: "translationMoreBelow"
        readonly property color paper: translation.frontEnd.global.sketchStyle ? Theme.sketchPanel : Theme.panel
        visible: flick.interactive && !flick.atYEnd
        anchors.left: flick.left
        anchors.right: flick.right
        anchors.bottom: flick.bottom
        height: 28
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(moreBelow.paper.r, moreBelow.paper.g, moreBelow.paper.b, 0) }
            GradientStop { position: 1; color: moreBelow.paper }
        }
    }
    ScrollHandle {
        flickable: flick
    }
}
