pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The candidate list under the input bar: completions and related words in a compact row,
// or one per line with their short explanations; Tab / arrows walk them, Enter takes one.
// Above it, the feature row asks for other kinds of answer for a word.
// Its keys act on every page, also while it is hidden.
Item {
    id: candidate

    required property FrontEnd frontEnd
    required property BusLink bus
    readonly property TranslateStore translate: frontEnd.translate

    // The highlighted entry, walked by the store.
    readonly property int selected: translate.selected
    property bool expand: false
    // The typed text when no lookup was running; words are drawn against it while one runs.
    property string lastInput: ""
    readonly property string compared: translate.loading ? lastInput : translate.input

    // The shown list: a single candidate that only repeats the input is left out.
    readonly property ShownCandidates shown: ShownCandidates {
        source: candidate.translate.candidates
        input: candidate.translate.input
        // Rows past a shorter list stay, hidden, so that the next answer refills them.
        keepDelegates: true
        onRecomputed: candidate.expand = false
    }
    readonly property int shownCount: shown.count
    // The list the keys walk (the store's rule): none while the answer is an earlier text's.
    readonly property int walkable: translate.answerStale ? 0 : shown.count
    // Expanded, the explanations start in one column, right of the widest word.
    readonly property real wordColumn: {
        let widest = 0;
        for (let i = 0; i < shown.count; ++i)
            widest = Math.max(widest, wordMetrics.advanceWidth(shown.wordAt(i)));
        return Math.ceil(widest) + 8;
    }
    FontMetrics {
        id: wordMetrics
        font.pixelSize: 15
        font.family: Theme.fontFamily
    }
    readonly property bool featuresShown: translate.input !== "" && translate.isWord && !translate.miniInput
                                          && !translate.answerStale
    readonly property real listLeft: translate.miniInput ? 10 : 66

    function wordAt(i) {
        return shown.wordAt(i);
    }
    function refresh() {
        bus.emitEvent("global_refresh");
    }
    // Walking down from none expands the list; walking past either end collapses it.
    function next() {
        translate.selectNext();
        expand = translate.selected >= 0;
    }
    function previous() {
        translate.selectPrevious();
        if (translate.selected < 0)
            expand = false;
    }
    function reset() {
        expand = false;
        translate.selectNone();
    }
    function toggle() {
        expand = !expand;
        refresh();
    }
    // The entry the expand toggle stands on: the last shown one of the repeater that draws
    // the list (rows past it are kept hidden for the next answer, see ShownCandidates).
    readonly property CandidateItem lastEntry: {
        const entries = expand ? lineEntries : flowEntries;
        if (shownCount === 0 || entries.count < shownCount)
            return null;
        return entries.itemAt(shownCount - 1) as CandidateItem;
    }
    function labelOfFeature(kind: string): string {
        switch (kind) {
        case "prefix": return qsTr("候选");
        case "suggestion": return qsTr("联想");
        case "form": return qsTr("形态");
        case "antonym": return qsTr("反义");
        case "example": return qsTr("例句");
        case "link": return qsTr("外部词典");
        }
        return kind;
    }

    // The store learns an edit's text just before the edit's lookup starts: the text is taken
    // a turn of the event loop later, if no lookup runs by then, so that the words shown keep
    // the text they were found for until the answer comes.
    function takeInput() {
        if (!translate.loading)
            lastInput = translate.input;
    }
    Connections {
        target: candidate.translate
        function onInputUpdated() {
            Qt.callLater(candidate.takeInput); // qmllint disable type
        }
        function onLoadingUpdated() {
            candidate.takeInput();
        }
    }
    Component.onCompleted: takeInput()

    // Esc collapses an expanded list before it hides the launcher. The claim is given up a
    // turn of the event loop after the list collapsed, so that the window-level Esc handling
    // sees it for the very key press that collapses the list.
    readonly property bool escapeCollapses: expand && visible && walkable > 0
    function claimEscape() {
        ViewTools.claimEscape(candidate.Window.window, candidate.escapeCollapses);
    }
    onEscapeCollapsesChanged: {
        if (escapeCollapses)
            claimEscape();
        else
            Qt.callLater(candidate.claimEscape); // qmllint disable type
    }

    visible: frontEnd.global.nav === "translation"
    implicitHeight: visible ? column.implicitHeight : 0
    height: implicitHeight

    WindowKeys {
        onPressed: event => {
            switch (event.key) {
            case Qt.Key_Return:
            case Qt.Key_Enter:
                if (candidate.selected >= 0 && candidate.selected < candidate.walkable)
                    candidate.bus.emitEvent("global_input", candidate.wordAt(candidate.selected));
                break;
            case Qt.Key_Escape:
                candidate.reset();
                break;
            case Qt.Key_Tab:
                if (event.modifiers & Qt.ShiftModifier)
                    candidate.previous();
                else
                    candidate.next();
                break;
            case Qt.Key_Down:
                candidate.next();
                break;
            case Qt.Key_Backtab:
            case Qt.Key_Up:
                candidate.previous();
                break;
            }
        }
    }

    ExternalDictionary {
        id: dictionary
        urlTemplate: candidate.frontEnd.setting.dictionaryURL
        onFailed: candidate.frontEnd.global.notify(true, qsTr("无法打开外部词典"))
    }

    Column {
        id: column
        width: parent.width
        topPadding: 0
        bottomPadding: listBox.visible || candidate.featuresShown ? 10 : 0
        spacing: 6

        // Feature row: other kinds of answer for a word.
        Row {
            id: features
            objectName: "featureRow"
            visible: candidate.featuresShown
            x: candidate.listLeft
            spacing: 18
            Repeater {
                model: candidate.translate.featureKinds
                delegate: Item {
                    id: featureItem
                    required property string modelData
                    required property int index
                    readonly property string kind: featureItem.modelData
                    readonly property string label: candidate.labelOfFeature(featureItem.kind)
                    // Ctrl+4 for the first, and on.
                    readonly property string key: String(featureItem.index + 4)
                    readonly property bool current: featureItem.kind === candidate.translate.kind
                    function activate() {
                        if (candidate.translate.askFor(featureItem.kind))
                            return;
                        if (featureItem.kind === "link" && !dictionary.open(candidate.translate.input))
                            candidate.frontEnd.global.notify(true, qsTr("无法打开外部词典"));
                    }
                    implicitWidth: featureLabel.implicitWidth + 10
                    implicitHeight: featureLabel.implicitHeight + 6
                    Accessible.role: Accessible.Button
                    Accessible.name: featureItem.label
                    Accessible.checkable: featureItem.kind !== "link"
                    Accessible.checked: featureItem.current
                    Accessible.onPressAction: featureItem.activate()

                    Text {
                        id: featureLabel
                        y: 6
                        text: featureItem.label
                        font.pixelSize: 13
                        font.bold: true
                        font.family: Theme.fontFamily
                        // Dimmed through the colour's alpha (see Copyable): a text under an
                        // opacity below 1 is drawn on the raster engine's slow path.
                        readonly property color ink: featureItem.current ? Theme.accent : Theme.ink
                        readonly property real strength: featureItem.current ? 1 : (featureMouse.containsMouse ? 0.7 : 0.4)
                        color: Qt.rgba(ink.r, ink.g, ink.b, ink.a * strength)
                    }
                    // Ctrl+digit does what a click does, while the row is shown.
                    Hotkey {
                        name: featureItem.key
                        onTrigger: if (features.visible) featureItem.activate()
                        Icon {
                            visible: featureItem.kind === "link"
                            name: "more-white"
                            width: 8
                            height: 8
                        }
                    }
                    MouseArea {
                        id: featureMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: featureItem.activate()
                    }
                }
            }
        }

        // The list itself.
        Item {
            id: listBox
            visible: candidate.walkable > 0
            x: candidate.listLeft
            width: column.width - x - 14
            height: candidate.expand ? lines.implicitHeight : flow.implicitHeight
            clip: true

            Flow {
                id: flow
                visible: !candidate.expand
                width: parent.width
                spacing: 0
                Repeater {
                    id: flowEntries
                    model: candidate.expand ? null : candidate.shown
                    delegate: CandidateItem {
                        frontEnd: candidate.frontEnd
                        selectedIndex: candidate.selected
                        lastIndex: candidate.shownCount - 1
                        compared: candidate.compared
                        ai: candidate.translate.isAI
                        wordColumn: candidate.wordColumn
                        rows: candidate.shown
                        expanded: false
                    }
                }
            }
            Column {
                id: lines
                visible: candidate.expand
                width: parent.width
                spacing: 2
                Repeater {
                    id: lineEntries
                    model: candidate.expand ? candidate.shown : null
                    delegate: CandidateItem {
                        frontEnd: candidate.frontEnd
                        selectedIndex: candidate.selected
                        lastIndex: candidate.shownCount - 1
                        compared: candidate.compared
                        ai: candidate.translate.isAI
                        wordColumn: candidate.wordColumn
                        rows: candidate.shown
                        expanded: true
                        width: lines.width
                    }
                }
            }
            // The right edge fades to the panel's colour when expanded (explanations are cut
            // there): white, or the sketch style's paper.
            Rectangle {
                id: fade
                readonly property color paper: candidate.frontEnd.global.sketchStyle ? Theme.sketchPanel : Theme.panel
                visible: candidate.expand
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 70
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(fade.paper.r, fade.paper.g, fade.paper.b, 0) }
                    GradientStop { position: 1; color: fade.paper }
                }
            }
            // The one expand / collapse toggle of the list, right of the last entry's word.
            Item {
                id: toggle
                objectName: "expandToggle"
                readonly property CandidateItem entry: candidate.lastEntry
                visible: entry !== null
                x: entry ? entry.x + entry.toggleX : 0
                y: entry ? entry.y : 0
                width: 24
                height: entry ? entry.height : 0
                Accessible.role: Accessible.Button
                Accessible.name: candidate.expand ? qsTr("折叠") : qsTr("展开")
                Accessible.onPressAction: candidate.toggle()
                Icon {
                    anchors.centerIn: parent
                    name: toggleMouse.containsMouse ? "chevron-hover" : "chevron"
                    width: 14
                    height: 14
                    rotation: candidate.expand ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 150 } }
                }
                MouseArea {
                    id: toggleMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: mouse => {
                        mouse.accepted = true;
                        candidate.toggle();
                    }
                }
                Tip {
                    objectName: "expandTip"
                    text: qsTr("Tab 键") + (candidate.expand ? qsTr("折叠") : qsTr("展开"))
                    placement: "top"
                    distance: 10
                }
            }
        }
    }
}
