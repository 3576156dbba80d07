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

    property int selected: -1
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
        onRecomputed: {
            candidate.expand = false;
            candidate.selected = -1;
        }
    }
    readonly property int shownCount: shown.count
    // The list the keys walk: none while the answer is an earlier text's (see Bar).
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
    function mirror() {
        translate.selected = selected;
        refresh();
    }
    function next() {
        let s = selected + 1;
        if (s >= walkable) {
            s = -1;
            expand = false;
        }
        selected = s;
        if (s >= 0)
            expand = true;
        mirror();
    }
    function previous() {
        let s = selected - 1;
        if (s < 0) {
            s = -1;
            expand = false;
        }
        selected = s;
        mirror();
    }
    function reset() {
        expand = false;
        selected = -1;
        translate.selected = -1;
        refresh();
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
    function feature(kind) {
        translate.kind = kind;
        bus.emitEvent("global_query");
    }

    onExpandChanged: Qt.callLater(candidate.refresh) // qmllint disable type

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

    KeyWatcher {
        window: candidate.Window.window
        onPressed: (key, modifiers) => {
            switch (key) {
            case Qt.Key_Return:
            case Qt.Key_Enter:
                if (candidate.selected >= 0 && candidate.selected < candidate.walkable)
                    candidate.bus.emitEvent("global_input", candidate.wordAt(candidate.selected));
                break;
            case Qt.Key_Escape:
                candidate.reset();
                break;
            case Qt.Key_Tab:
                if (modifiers & Qt.ShiftModifier)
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
                model: [
                    { label: "候选", key: "4", kind: "prefix" },
                    { label: "联想", key: "5", kind: "suggestion" },
                    { label: "形态", key: "6", kind: "form" },
                    { label: "反义", key: "7", kind: "antonym" },
                    { label: "例句", key: "8", kind: "example" },
                    { label: "外部词典", key: "9", kind: "link" }
                ]
                delegate: Item {
                    id: featureItem
                    required property var modelData
                    readonly property bool current: modelData.kind === candidate.translate.kind
                    function activate() {
                        if (modelData.kind === "link") {
                            if (!dictionary.open(candidate.translate.input))
                                candidate.frontEnd.global.notify(true, qsTr("无法打开外部词典"));
                        } else {
                            candidate.feature(modelData.kind);
                        }
                    }
                    implicitWidth: featureLabel.implicitWidth + 10
                    implicitHeight: featureLabel.implicitHeight + 6
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    Accessible.checkable: modelData.kind !== "link"
                    Accessible.checked: current
                    Accessible.onPressAction: activate()

                    Text {
                        id: featureLabel
                        y: 6
                        text: featureItem.modelData.label
                        font.pixelSize: 13
                        font.bold: true
                        font.family: Theme.fontFamily
                        color: featureItem.current ? Theme.accent : Theme.ink
                        opacity: featureItem.current ? 1 : (featureMouse.containsMouse ? 0.7 : 0.4)
                    }
                    // Ctrl+digit does what a click does, while the row is shown.
                    Hotkey {
                        name: featureItem.modelData.key
                        onTrigger: if (features.visible) featureItem.activate()
                        Icon {
                            visible: featureItem.modelData.kind === "link"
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
