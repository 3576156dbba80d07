pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The input bar: the mark, the text area with its completion, typo marks and phonetic, and
// the pronunciation badges. Every edit goes to the `translate` store; short texts are looked
// up while typing, long ones on Enter or paste.
FocusScope {
    id: bar

    required property FrontEnd frontEnd
    required property BusLink bus
    readonly property TranslateStore translate: frontEnd.translate

    // The text in the text area (leading white space removed).
    property string input: ""
    // A paste has begun and its text has not arrived yet.
    property bool isPaste: false
    // The text area's text as last handled.
    property string seenText: ""
    readonly property bool imeEnabled: textArea.inputMethodComposing
    readonly property bool longMode: translate.miniInput
    readonly property alias textArea: textArea

    readonly property string completion: translate.firstCandidate !== ""
        ? translate.firstCandidate : translate.selectedCandidate
    readonly property ShownCandidates allCandidates: ShownCandidates {
        source: bar.translate.candidates
        hideEcho: false
    }
    // An answer left over from an earlier text (its lookup failed) says nothing about this one.
    readonly property bool answerStale: translate.answerStale
    // While an input method composes, the text area draws everything itself: the overlay
    // has no letters for the composed text, which would stay invisible under it.
    readonly property bool overlayShown: !translate.isAI && allCandidates.count > 0 && !translate.loading
                                         && !longMode && !answerStale && !imeEnabled
    readonly property bool completionShown: !imeEnabled && completion !== "" && !longMode && !answerStale
    readonly property string phonetic: translate.phonetic
    readonly property bool phoneticShown: !longMode && phonetic !== "" && !answerStale

    readonly property int textSize: longMode ? 14 : 24
    readonly property real areaHeight: Math.min(textArea.implicitHeight, 200)
    // The width the text area lays its lines out in, and where its text ends (text
    // coordinates): the completion goes on from there.
    readonly property real textWidth: textArea.width - textArea.leftPadding - textArea.rightPadding
    readonly property point textEnd: {
        void textArea.text;
        void textArea.contentWidth;
        void textArea.contentHeight;
        void bar.textWidth;
        const r = textArea.positionToRectangle(textArea.length);
        return Qt.point(r.x - textArea.leftPadding, r.y - textArea.topPadding);
    }

    implicitHeight: longMode ? areaHeight + 1 : Math.max(areaHeight, 40) + 44

    // Runs the store's lookup of the current text.
    function query() {
        bar.translate.query(bar.input);
    }
    // An answer applied: the frame showing it is drawn without delay.
    Connections {
        target: bar.translate
        function onAnswered() {
            ViewTools.drawSoon(bar.Window.window);
        }
    }
    function refresh() {
        bar.bus.emitEvent("global_refresh");
    }
    // Every change of the text goes to the store, which looks it up when its rule says so;
    // leading white space it refuses goes from the text at once.
    function edited() {
        const text = textArea.text;
        const lead = bar.translate.edit(text, bar.isPaste);
        if (lead > 0) {
            textArea.remove(0, lead); // comes back here with the stripped text
            return;
        }
        bar.isPaste = false;
        bar.input = text;
    }
    // Replaces the whole text through the editing path, as one edit that one undo takes
    // back, and looks it up.
    function take(text) {
        ViewTools.replaceText(textArea, text);
        bar.query();
    }

    // A middle click that pasted nothing (an empty selection) leaves no paste pending.
    property string textAtPaste: ""
    function pasteEnded() {
        if (bar.isPaste && textArea.text === bar.textAtPaste)
            bar.isPaste = false;
    }

    FontMetrics {
        id: lineMetrics
        font: textArea.font
    }

    Connections {
        target: bar.translate
        function onModelChanged() {
            textArea.forceActiveFocus();
        }
    }
    Connections {
        target: bar.bus
        function onReceived(name, payload) {
            if (name === "global_show") {
                bar.textAtShow = textArea.text;
                selectAllLater.restart();
            } else if (name === "global_input") {
                bar.take(String(payload ?? ""));
            } else if (name === "global_query") {
                bar.query();
            }
        }
    }
    // On show the whole text is selected, so that typing replaces it; unless keys typed since
    // the show have changed it already (a busy first show can run this timer after them):
    // selecting those would let the next key replace what was just typed.
    property string textAtShow: ""
    Timer {
        id: selectAllLater
        interval: 10
        onTriggered: {
            if (textArea.text === bar.textAtShow)
                textArea.selectAll();
        }
    }

    // Whether to show that a lookup runs: once it has run for a moment, so that answers that
    // come at once (the built-in dictionary's) don't flash the mark on every keystroke.
    property bool busyShown: false
    Timer {
        id: busyDelay
        interval: 150
        onTriggered: bar.busyShown = bar.translate.loading
    }
    Connections {
        target: bar.translate
        function onLoadingUpdated() {
            if (bar.translate.loading) {
                busyDelay.restart();
            } else {
                busyDelay.stop();
                bar.busyShown = false;
            }
        }
    }

    // The mark: a red disc that turns while a lookup runs; dragging it moves the window.
    Item {
        id: mark
        visible: !bar.longMode
        x: 13
        y: head.y + (lineMetrics.height - height) / 2
        width: 40
        height: 40
        Accessible.role: Accessible.Graphic
        Accessible.name: bar.busyShown ? qsTr("正在查询") : qsTr("Wordlark")

        Rectangle {
            anchors.centerIn: parent
            width: 56
            height: 56
            radius: 28
            color: Theme.brandRed
            opacity: bar.busyShown ? 0.14 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
        Item {
            id: disc
            anchors.fill: parent
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Theme.brandRed
            }
            Rectangle {
                anchors.centerIn: parent
                width: 22
                height: 22
                radius: 11
                color: bar.frontEnd.global.sketchStyle ? Theme.sketchMarkCentre : Theme.panel
            }
            // A notch on the rim, so that the turning shows.
            Rectangle {
                x: parent.width / 2 - 2.5
                y: 3.5
                width: 5
                height: 5
                radius: 2.5
                color: Theme.markBusy
                visible: bar.busyShown
            }
            RotationAnimation on rotation {
                running: bar.busyShown
                from: 0
                to: 360
                duration: 600
                loops: Animation.Infinite
                onRunningChanged: if (!running) disc.rotation = 0
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.OpenHandCursor
            onPressed: bar.Window.window && bar.Window.window.startSystemMove()
        }
    }

    // Phonetic of the looked-up word, just above the text.
    Text {
        id: phoneticLabel
        visible: bar.phoneticShown
        x: head.x
        y: 6
        text: "/" + bar.phonetic + "/"
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.phonetic
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // The head: completion, text area and the typo overlay at the same place.
    Item {
        id: head
        x: bar.longMode ? 0 : 66
        y: bar.longMode ? 1 : 22
        width: bar.width - x - (bar.longMode ? 0 : (lang.visible ? lang.width + 16 : 14))
        height: bar.areaHeight

        // Completion, behind the text: the rest of the word from where the typed text ends,
        // wrapping within the text area's lines.
        CompletionDrawing {
            id: completionLayer
            objectName: "completion"
            visible: bar.completionShown
            x: textArea.leftPadding - flick.contentX
            y: textArea.topPadding - flick.contentY
            width: bar.textWidth
            height: implicitHeight
            text: bar.completion.startsWith(bar.input) ? bar.completion.slice(bar.input.length) : ""
            tailStart: bar.textEnd
            maxHeight: textArea.contentHeight
            font: textArea.font
            color: Theme.ink
            opacity: 0.4
        }

        Flickable {
            id: flick
            anchors.fill: parent
            contentWidth: width
            contentHeight: textArea.implicitHeight
            clip: textArea.implicitHeight > head.height
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            TextEdit {
                id: textArea
                objectName: "first-focus"
                focus: true
                width: flick.width
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: bar.textSize
                font.family: Theme.fontFamily
                leftPadding: bar.longMode ? 15 : 0
                rightPadding: bar.longMode ? 15 : 0
                topPadding: bar.longMode ? 10 : 0
                bottomPadding: bar.longMode ? 10 : 0
                color: bar.overlayShown ? Theme.panel : Theme.ink
                selectionColor: Theme.selection
                selectedTextColor: Theme.ink
                selectByMouse: true
                persistentSelection: false
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("查询")
                Accessible.description: text
                // The caret blinks on a timer (an animation would keep the window drawing
                // frames all the time), and stays lit while the user types or moves it. It
                // stands on whole pixels: the text edit places it at the text's fractional
                // advance, and the software renderer's partial repaint then left a 1 px column
                // beside it unpainted (black on a screen without compositing).
                cursorDelegate: Item {
                    id: caret
                    width: 2
                    visible: textArea.activeFocus && textArea.selectionStart === textArea.selectionEnd
                    Timer {
                        id: blink
                        interval: 530
                        repeat: true
                        running: textArea.activeFocus
                        onTriggered: caret.opacity = caret.opacity > 0 ? 0 : 1
                        onRunningChanged: caret.opacity = 1
                    }
                    Connections {
                        target: textArea
                        function onCursorPositionChanged() {
                            caret.opacity = 1;
                            if (blink.running)
                                blink.restart();
                        }
                    }
                    Rectangle {
                        x: Math.round(caret.x) - caret.x
                        y: Math.round(caret.y) - caret.y
                        width: 2
                        height: Math.round(caret.height)
                        color: Theme.caret
                    }
                }

                // The caret stays in view as it moves through a long text.
                onCursorRectangleChanged: {
                    const r = textArea.cursorRectangle
                    if (r.y < flick.contentY)
                        flick.contentY = r.y
                    else if (r.y + r.height > flick.contentY + flick.height)
                        flick.contentY = r.y + r.height - flick.height
                }
                // An input method's composition reports a change of the text without
                // changing it: only real changes are edits.
                onTextChanged: {
                    if (textArea.text === bar.seenText)
                        return;
                    bar.seenText = textArea.text;
                    bar.edited();
                }

                // A middle click pastes the selection (X11's PRIMARY): a paste like Ctrl+V's,
                // looked up whatever its length. Watched without taking the click.
                TapHandler {
                    acceptedButtons: Qt.MiddleButton
                    onPressedChanged: {
                        if (pressed) {
                            bar.edited();
                            bar.isPaste = true;
                            bar.textAtPaste = textArea.text;
                        } else {
                            Qt.callLater(bar.pasteEnded); // qmllint disable type
                        }
                    }
                }
                onActiveFocusChanged: Qt.callLater(bar.refresh) // qmllint disable type

                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        bar.translate.setKindSuggation((event.modifiers & Qt.ControlModifier) !== 0);
                        bar.query();
                        event.accepted = true;
                    } else if (event.key === Qt.Key_Right) {
                        if (bar.completion !== "" && bar.completion !== bar.input
                                && textArea.cursorPosition === textArea.length
                                && textArea.selectionStart === textArea.selectionEnd) {
                            bar.take(bar.completion);
                            event.accepted = true;
                        }
                    } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                        // The candidate list walks on Tab; a tab character has no place in a query.
                        event.accepted = true;
                    } else if (event.matches(StandardKey.Paste)) {
                        bar.edited();
                        bar.isPaste = true;
                    }
                }
            }
        }

        ScrollHandle {
            flickable: flick
        }
        // What to type, while nothing is typed.
        Text {
            objectName: "placeholder"
            visible: textArea.length === 0 && textArea.preeditText === ""
            x: textArea.leftPadding - flick.contentX
            y: textArea.topPadding - flick.contentY
            width: head.width - textArea.leftPadding - textArea.rightPadding
            text: qsTr("输入单词或句子")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: textArea.font
            color: Theme.placeholder
        }

        // Typing slips against the best candidate, over the text area's own (white) letters.
        DiffWord {
            id: overlay
            objectName: "typoOverlay"
            visible: bar.overlayShown
            x: textArea.leftPadding - flick.contentX
            y: textArea.topPadding - flick.contentY
            font: textArea.font
            wrapWidth: bar.textWidth
            oldWord: bar.input
            newWordPrefix: bar.allCandidates.firstPrefix
            newWordSuffix: bar.allCandidates.firstSuffix
            ai: bar.translate.isAI
            first: true
            noBorder: true
            forInput: true
        }
    }

    // Long-text mode: a dashed top border, or the green stripe while loading.
    DashedLine {
        visible: bar.longMode && !bar.translate.loading
        width: bar.width
    }
    LoadingStripe {
        visible: bar.longMode && bar.translate.loading
        width: bar.width
        running: visible
    }

    Lang {
        id: lang
        frontEnd: bar.frontEnd
        visible: opacity > 0
        opacity: bar.input !== "" && !bar.longMode ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: mark.y + (mark.height - height) / 2
    }
}
