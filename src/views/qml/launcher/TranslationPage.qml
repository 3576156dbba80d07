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

    // The most the page may be tall (the screen's room for it): past that the result
    // sections scroll under the input bar and the candidate list.
    property real maxHeight: Infinity
    readonly property real resultsRoom: Math.max(120, maxHeight - bar.height - candidate.height)
    readonly property alias results: results

    implicitHeight: column.implicitHeight
    focus: true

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
        // The result sections, scrolling when they are taller than the room left for them.
        Item {
            width: column.width
            height: Math.min(sections.implicitHeight, page.resultsRoom)
            Flickable {
                id: results
                objectName: "resultsScroll"
                anchors.fill: parent
                contentWidth: width
                contentHeight: sections.implicitHeight
                clip: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                // A new answer starts at its top.
                onContentHeightChanged: if (!interactive) contentY = 0
                Accessible.role: Accessible.Pane
                Accessible.name: qsTr("查询结果")

                Column {
                    id: sections
                    width: results.width

                    // After a failed lookup the last answer stays; it is shown faded, under a note
                    // that names the text it belongs to. The first section's dashed line runs
                    // under the note.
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
            }
            // More below: the last lines fade into the panel until the end is in view.
            Rectangle {
                id: moreBelow
                objectName: "resultsMoreBelow"
                readonly property color paper: page.frontEnd.global.sketchStyle ? Theme.sketchPanel : Theme.panel
                visible: results.interactive && !results.atYEnd
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: page.frontEnd.global.sketchStyle ? 3 : 1
                height: 36
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(moreBelow.paper.r, moreBelow.paper.g, moreBelow.paper.b, 0) }
                    GradientStop { position: 1; color: moreBelow.paper }
                }
            }
            ScrollHandle {
                objectName: "resultsHandle"
                flickable: results
            }
        }
    }

    // Page Up / Page Down scroll the results while they do not fit.
    WindowKeys {
        onPressed: event => {
            if (!page.visible || !results.interactive || event.modifiers !== Qt.NoModifier)
                return;
            const step = event.key === Qt.Key_PageDown ? 1 : event.key === Qt.Key_PageUp ? -1 : 0;
            if (step === 0)
                return;
            const range = results.contentHeight - results.height;
            results.contentY = Math.max(0, Math.min(range, results.contentY + step * (results.height - 40)));
            event.accepted = true;
        }
    }
    // A new lookup shows its answer from the top.
    Connections {
        target: page.translate
        function onRemoteUpdated() {
            results.contentY = 0;
        }
    }

    // AI loading stripe across the page under the candidates, taking no space.
    LoadingStripe {
        objectName: "aiStripe"
        visible: page.translate.isAI && page.translate.loading && !page.translate.miniInput
        running: visible
        width: page.width
        // At the foot of the candidate list, in its bottom margin (the list's height is 0
        // while it is hidden: then at the foot of the input bar), so that it stays inside the
        // panel also when no result follows.
        y: bar.y + bar.height + candidate.height - height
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
