import QtQuick
import Wordlark

// Body of the pop-up: the content area (explanations, the editable result, or the failure
// line), or one of the notices (nothing selected, capture not possible here).
Item {
    id: body
    required property PickController controller
    required property FrontEnd frontEnd
    property string fontFamily: ""
    // Enter and Esc from inside the result area.
    signal submit(var event)

    readonly property int state_: controller.body
    readonly property bool hasContentArea: (controller.trusted && !controller.empty) || state_ === PickController.NotTyped
    readonly property real contentWidth: content.implicitWidth
    readonly property real contentHeight: content.implicitHeight
    // The widest a line of the content may be, so the window stays within its largest size.
    readonly property real maxLineWidth: 384
    // The pop-up's window is on screen (it stays up through the fade-out).
    readonly property bool onScreen: body.Window.window !== null && body.Window.window.visible

    // The result area's text as it now stands, or null while none is on screen.
    readonly property PickResultArea resultArea: resultLoader.item as PickResultArea
    function resultText() {
        return body.resultArea ? body.resultArea.plainText() : null
    }
    function focusResult() {
        if (body.resultArea)
            body.resultArea.takeFocus()
    }

    // The content area, as wide as what it holds. Where the window is capped at the monitor's
    // height it scrolls: the wheel, the handle, and the caret kept in view. A drag selects
    // text, as in an editor, rather than moving the content.
    Flickable {
        id: scroller
        objectName: "pickScroll"
        anchors.fill: parent
        visible: body.hasContentArea
        contentWidth: width
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: false

        function scrollTo(y: real) {
            scroller.contentY = Math.max(0, Math.min(y, scroller.contentHeight - scroller.height))
        }
        // Keeps `r` (in the content's coordinates) in view; on the last line, the content is
        // shown to its end (the line's leading and the padding below it).
        function reveal(r: rect) {
            if (r.y < scroller.contentY)
                scroller.scrollTo(r.y - 4)
            else if (r.y + r.height > scroller.contentY + scroller.height)
                scroller.scrollTo(r.y + 2 * r.height > scroller.contentHeight ? scroller.contentHeight
                                                                              : r.y + r.height - scroller.height + 8)
        }

        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 40
                scroller.scrollTo(scroller.contentY - step)
            }
        }

        Column {
            id: content
            objectName: "pickContent"
            x: 2
            padding: 8
            topPadding: 7
            bottomPadding: 8
            spacing: 6

            // "截图取词": what was read, editable.
            Loader {
                id: sourceLoader
                active: body.controller.fromScreen && (body.state_ !== PickController.Failure || body.controller.source.length > 0)
                visible: active
                sourceComponent: PickSourceField {
                    text: body.controller.source // qmllint disable unqualified
                    fontFamily: body.fontFamily // qmllint disable unqualified
                    maxWidth: body.maxLineWidth // qmllint disable unqualified
                    onEdited: text => body.controller.editSource(text) // qmllint disable unqualified
                    onSubmit: event => body.submit(event) // qmllint disable unqualified
                }
            }

            // An inactive Loader keeps the size of the item it last held: hidden, the Column
            // leaves no room for it.
            // The loaded components are not Bound (Qt 6.4 refuses to load a bound component
            // through a Loader of a window created from C++), so the linter is told that `body`
            // is meant.
            Loader {
                id: explanationsLoader
                active: body.state_ === PickController.Explanations
                visible: active
                sourceComponent: PickExplanations {
                    explanations: body.frontEnd.pick.explanations // qmllint disable unqualified
                    frontEnd: body.frontEnd // qmllint disable unqualified
                    fontFamily: body.fontFamily // qmllint disable unqualified
                    maxWidth: body.maxLineWidth // qmllint disable unqualified
                }
            }
            Loader {
                id: resultLoader
                active: body.state_ === PickController.Result
                visible: active
                sourceComponent: PickResultArea {
                    runs: body.controller.resultRuns // qmllint disable unqualified
                    fontFamily: body.fontFamily // qmllint disable unqualified
                    maxWidth: body.maxLineWidth // qmllint disable unqualified
                    onSubmit: event => body.submit(event) // qmllint disable unqualified
                }
            }
            Text {
                objectName: "pickFailure"
                visible: body.state_ === PickController.Failure
                width: Math.min(implicitWidth, body.maxLineWidth)
                // Set only while shown, as the empty notice's: see there.
                text: visible && body.onScreen ? "🥱 " + body.controller.error : ""
                wrapMode: Text.Wrap
                font.family: body.fontFamily
                font.pixelSize: 12
                lineHeight: 18
                lineHeightMode: Text.FixedHeight
                color: Theme.pickTextMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // Enter's result could not be typed into the window: it waits on the clipboard.
            Column {
                objectName: "pickNotTyped"
                visible: body.state_ === PickController.NotTyped
                spacing: 2
                Text {
                    objectName: "pickNotTypedWhy"
                    width: Math.min(implicitWidth, body.maxLineWidth)
                    text: body.controller.pasteProblem === "no_way"
                          ? qsTr("此桌面不允许向其他程序键入文字")
                          : qsTr("未能键入结果：") + body.controller.pasteProblemReason
                    wrapMode: Text.Wrap
                    font.family: body.fontFamily
                    font.pixelSize: 12
                    lineHeight: 18
                    lineHeightMode: Text.FixedHeight
                    color: Theme.pickNotice
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "pickNotTypedWhat"
                    width: Math.min(implicitWidth, body.maxLineWidth)
                    text: body.controller.pasteProblemCopied
                          ? qsTr("结果已复制到剪贴板，请在目标窗口中按 Ctrl+V 粘贴")
                          : qsTr("也未能复制到剪贴板：") + body.controller.pasteCopyError
                    wrapMode: Text.Wrap
                    font.family: body.fontFamily
                    font.pixelSize: 12
                    lineHeight: 18
                    lineHeightMode: Text.FixedHeight
                    color: Theme.pickTextMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            // Only the start of a longer selection was looked up.
            Text {
                objectName: "pickCutNotice"
                visible: body.controller.cut && body.state_ !== PickController.Failure
                text: "已截取前 5000 个字符"
                font.family: body.fontFamily
                font.pixelSize: 11
                topPadding: 4
                color: Theme.pickTextFaint
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    ScrollHandle {
        flickable: scroller
    }
    Connections {
        target: body.resultArea
        function onCaretRectChanged() { body.revealCaret() }
        function onActiveFocusInsideChanged() { body.revealCaret() }
    }
    function revealCaret() {
        if (body.resultArea && body.resultArea.activeFocusInside)
            scroller.reveal(body.resultArea.mapToItem(content, body.resultArea.caretRect))
    }

    // Nothing was selected.
    Text {
        objectName: "pickEmpty"
        visible: body.state_ === PickController.Empty
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -4
        // Set only while shown: a hidden text is laid out all the same, and the emoji would
        // load its font at start (the pop-up starts in this state, in a hidden window).
        text: visible && body.onScreen ? "🥱" + " 选中任意文本以" + (body.frontEnd.pick.model === "polish" ? "润色" : "翻译") : ""
        font.family: body.fontFamily
        font.pixelSize: 12
        color: Theme.pickTextMuted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // Made only on a desktop that refuses the selection.
    Loader {
        active: body.state_ === PickController.Permission
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -2
        sourceComponent: PickPermission {
            fontFamily: body.fontFamily // qmllint disable unqualified
            onOpenSettings: body.controller.openSettings() // qmllint disable unqualified
        }
    }
}
