pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The launcher's translation and polish page: input bar, candidate list, and the sections of
// the current answer. Each section shows only when the answer has something for it, so the
// page is exactly as tall as the answer.
FocusScope {
    id: page

    required property FrontEnd frontEnd
    readonly property TranslateStore translate: frontEnd.translate
    readonly property alias bar: bar
    readonly property alias candidate: candidate
    readonly property alias bus: bus

    implicitHeight: column.implicitHeight
    focus: true

    // Every change of the page's height lets the window follow, once per frame.
    onImplicitHeightChanged: Qt.callLater(page.refresh) // qmllint disable type
    function refresh() {
        bus.emitEvent("global_refresh");
    }

    BusLink {
        id: bus
        frontEnd: page.frontEnd
    }

    // Saving the word on show: the star of the explanations or Ctrl+S; a notice tells how it went.
    FrontEndController {
        id: controller
        frontEnd: page.frontEnd
    }
    function saveWord() {
        controller.saveWord()
    }
    Shortcut {
        sequence: "Ctrl+S"
        enabled: page.visible && page.translate.isWord && !page.translate.answerStale
        onActivated: page.saveWord()
    }
    Connections {
        target: page.frontEnd.vocab
        function onSaved(word: string, ok: bool) {
            page.frontEnd.global.notify(true, ok ? qsTr("已收藏「%1」").arg(word) : qsTr("收藏失败"))
        }
    }

    Column {
        id: column
        width: page.width

        Bar {
            id: bar
            width: column.width
            frontEnd: page.frontEnd
            bus: bus
            focus: true
        }
        Candidate {
            id: candidate
            width: column.width
            frontEnd: page.frontEnd
            bus: bus
        }
        Item {
            id: aiStripeAnchor
            width: column.width
            height: 0
        }
        // After a failed lookup the last answer stays; it is shown faded, under a note that
        // names the text it belongs to. The first section's dashed line runs under the note.
        Item {
            id: staleNote
            objectName: "staleNote"
            visible: page.translate.answerStale && (explain.hasContent || translationSection.hasContent
                                                    || exampleSection.hasContent)
            width: column.width
            implicitHeight: staleText.implicitHeight
            Text {
                id: staleText
                x: 16
                width: staleNote.width - 32
                topPadding: 4
                bottomPadding: 8
                text: qsTr("以下是上一次查询「%1」的结果").arg(page.translate.answerInput)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Section {
            shown: explain.hasContent
            Explain {
                id: explain
                width: column.width - 32
                frontEnd: page.frontEnd
                onSaveRequested: page.saveWord()
            }
        }
        Section {
            shown: translationSection.hasContent
            Translation {
                id: translationSection
                width: column.width - 32
                frontEnd: page.frontEnd
            }
        }
        Section {
            shown: exampleSection.hasContent
            Example {
                id: exampleSection
                width: column.width - 32
                frontEnd: page.frontEnd
            }
        }
    }

    // AI loading stripe across the page under the candidates, taking no space.
    LoadingStripe {
        objectName: "aiStripe"
        visible: page.translate.isAI && page.translate.loading && !page.translate.miniInput
        running: visible
        width: page.width
        y: aiStripeAnchor.y
        z: 1
    }

    // A result section: a dashed line above, then its content with the page's margins.
    component Section: Column {
        id: section
        property bool shown: true
        default property alias content: body.data
        visible: shown
        opacity: page.translate.answerStale ? 0.45 : 1
        width: column.width
        DashedLine { width: section.width }
        Column {
            id: body
            leftPadding: 16
            topPadding: 12
            bottomPadding: 14
        }
    }
}
