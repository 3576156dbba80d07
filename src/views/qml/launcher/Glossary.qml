pragma ComponentBehavior: Bound
import QtQuick
import Wordlark

// The Review page: the card due first (word, phonetic, its sentence with the word marked,
// "查看释义" revealing the meaning) with the four answers, keys 1–4, each showing the interval
// it gives; when nothing is due, when the next card is. Below, the review history: 12 blocks
// of 30 days ending today, each day shaded by the answers given on it.
FocusScope {
    id: page
    objectName: "glossaryPage"
    required property FrontEnd frontEnd
    readonly property VocabStore vocab: frontEnd.vocab
    implicitHeight: column.implicitHeight + 24
    height: implicitHeight

    // Read afresh whenever the page comes on show (a word may have been saved meanwhile, in
    // this window or the pick window), and take the keys 1–4.
    onVisibleChanged: if (visible) page.showUp()
    Component.onCompleted: if (visible) page.showUp()
    function showUp() {
        page.vocab.refresh()
        page.forceActiveFocus()
    }

    readonly property var answerNames: [qsTr("重来"), qsTr("困难"), qsTr("良好"), qsTr("简单")]
    readonly property var answerColors: Theme.reviewAnswerColors
    readonly property var levelColors: Theme.reviewLevelColors

    function intervalText(days: int): string {
        if (days < 30)
            return qsTr("%1 天").arg(days)
        if (days < 365)
            return qsTr("%1 个月").arg(Math.round(days / 30 * 10) / 10)
        return qsTr("%1 年").arg(Math.round(days / 365 * 10) / 10)
    }
    function dueText(when: date): string {
        const today = new Date()
        today.setHours(0, 0, 0, 0)
        const day = new Date(when.getTime())
        day.setHours(0, 0, 0, 0)
        const days = Math.round((day.getTime() - today.getTime()) / 86400000)
        if (days <= 1)
            return qsTr("明天")
        if (days === 2)
            return qsTr("后天")
        return qsTr("%1 天后（%2月%3日）").arg(days).arg(when.getMonth() + 1).arg(when.getDate())
    }
    // What a screen reader says after the word: phonetic, sentence, and the meaning once shown.
    function cardDescription(): string {
        let text = page.vocab.phonetic
        if (page.vocab.context.length > 0)
            text += (text.length > 0 ? "\n" : "") + page.vocab.context
        if (page.vocab.revealed && page.vocab.meaning.length > 0)
            text += (text.length > 0 ? "\n" : "") + page.vocab.meaning
        return text
    }
    function dayTitle(day: int): string {
        if (day < 0)
            return ""
        const when = grid.dateOf(day)
        const count = grid.countOf(day)
        return count > 0 ? qsTr("%1月%2日：复习 %3 次").arg(when.getMonth() + 1).arg(when.getDate()).arg(count)
                         : qsTr("%1月%2日：没有复习").arg(when.getMonth() + 1).arg(when.getDate())
    }
    function answer(grade: int) {
        if (page.vocab.hasCard)
            page.vocab.answer(grade)
    }

    Keys.onPressed: event => {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        if (event.key >= Qt.Key_1 && event.key <= Qt.Key_4 && page.vocab.hasCard) {
            page.answer(event.key - Qt.Key_0)
            event.accepted = true
        } else if ((event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                   && page.vocab.hasCard) {
            page.vocab.reveal()
            event.accepted = true
        }
    }

    Column {
        id: column
        x: 20
        y: 4
        width: parent.width - 40
        spacing: 16

        // The word card.
        Rectangle {
            id: cardFrame
            objectName: "reviewCard"
            width: parent.width
            height: (page.vocab.hasCard ? card.implicitHeight : idle.implicitHeight) + 32
            radius: 12
            color: Theme.card
            border.color: Theme.border
            Accessible.role: Accessible.Grouping
            Accessible.name: page.vocab.hasCard ? qsTr("复习卡片：%1").arg(page.vocab.word) : idleTitle.text
            Accessible.description: page.vocab.hasCard ? page.cardDescription() : idleHint.text

            Icon { name: "flower"; width: 28; height: 28; x: parent.width - 44; y: 10; opacity: 0.85 }
            Icon { name: "flower-alt"; width: 18; height: 18; x: parent.width - 64; y: 32; opacity: 0.7 }

            Column {
                id: card
                visible: page.vocab.hasCard
                x: 18
                y: 16
                width: parent.width - 36
                spacing: 8
                Row {
                    spacing: 8
                    Text {
                        objectName: "reviewWord"
                        text: page.vocab.word
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.bold: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: faceLabel.implicitWidth + 12
                        height: 18
                        radius: 9
                        color: Theme.tagBackground
                        border.color: Theme.tagBorder
                        Text {
                            id: faceLabel
                            anchors.centerIn: parent
                            text: qsTr("第 %1 面").arg(page.vocab.reps + 1)
                            color: Theme.tagText
                            font.family: Theme.fontFamily
                            font.pixelSize: 10
                            font.bold: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                Text {
                    visible: page.vocab.phonetic.length > 0
                    text: "/" + page.vocab.phonetic + "/"
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // The sentence, the word in it bold and green; inserted as text, never markup.
                TextEdit {
                    id: sentence
                    objectName: "reviewSentence"
                    visible: page.vocab.context.length > 0
                    width: parent.width - 60
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    selectionColor: Theme.selection
                    activeFocusOnPress: false
                    Accessible.role: Accessible.StaticText
                    Accessible.name: marked.plainText
                    Component.onCompleted: marked.document = sentence.textDocument
                    FormattedText {
                        id: marked
                        mode: FormattedText.Highlight
                        text: page.vocab.context
                        query: page.vocab.markStart >= 0
                               ? page.vocab.context.substr(page.vocab.markStart, page.vocab.markLength) : ""
                    }
                }
                // "查看释义", then the meaning in its place.
                Rectangle {
                    objectName: "revealButton"
                    visible: !page.vocab.revealed
                    width: eyeRow.implicitWidth + 20
                    height: 26
                    radius: 13
                    color: eyeMouse.containsMouse ? Theme.buttonHover : Theme.button
                    border.color: Theme.border
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("查看释义")
                    Accessible.onPressAction: page.vocab.reveal()
                    Row {
                        id: eyeRow
                        anchors.centerIn: parent
                        spacing: 5
                        Icon { name: "eye"; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: qsTr("查看释义")
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    MouseArea {
                        id: eyeMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.vocab.reveal()
                    }
                }
                Text {
                    objectName: "reviewMeaning"
                    visible: page.vocab.revealed
                    width: parent.width - 20
                    text: page.vocab.meaning.length > 0 ? page.vocab.meaning : qsTr("（没有释义）")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    lineHeight: 1.2
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // The four answers with the interval each gives.
                Row {
                    objectName: "answers"
                    topPadding: 4
                    spacing: 8
                    Repeater {
                        model: 4
                        Rectangle {
                            id: answerButton
                            required property int index
                            readonly property int days: page.vocab.intervals.length === 4 ? page.vocab.intervals[index] : 0
                            readonly property string label: page.answerNames[index]
                            objectName: "answer" + (index + 1)
                            width: (card.width - 3 * 8) / 4
                            height: 44
                            radius: 8
                            color: answerMouse.containsMouse ? Qt.lighter(page.answerColors[index], 1.9) : Theme.panel
                            border.color: Qt.lighter(page.answerColors[index], 1.5)
                            Accessible.role: Accessible.Button
                            Accessible.name: qsTr("%1，%2后再见（按 %3）").arg(label).arg(page.intervalText(days)).arg(index + 1)
                            Accessible.onPressAction: page.answer(index + 1)
                            Column {
                                anchors.centerIn: parent
                                spacing: 1
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: answerButton.label
                                    color: page.answerColors[answerButton.index]
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 13
                                    font.bold: true
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: page.intervalText(answerButton.days)
                                    color: Theme.textMuted
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 10
                                }
                            }
                            // The key, top right.
                            Text {
                                x: parent.width - width - 5
                                y: 3
                                text: String(answerButton.index + 1)
                                color: Theme.placeholder
                                font.pixelSize: 9
                                font.bold: true
                            }
                            MouseArea {
                                id: answerMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.answer(answerButton.index + 1)
                            }
                        }
                    }
                }
            }

            // Nothing due: when the next one is, or how to fill an empty notebook.
            Column {
                id: idle
                visible: !page.vocab.hasCard
                x: 18
                y: 16
                width: parent.width - 80
                spacing: 6
                Text {
                    id: idleTitle
                    objectName: "reviewIdle"
                    text: !page.vocab.loaded ? qsTr("正在读取生词本…")
                          : page.vocab.total === 0 ? qsTr("生词本还是空的")
                          : qsTr("今天的单词都复习完了")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.bold: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: idleHint
                    objectName: "reviewNext"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: !page.vocab.loaded ? ""
                          : page.vocab.total === 0 ? qsTr("查词时点结果旁的 ☆ 或按 Ctrl+S，单词就会连同句子收进这里。")
                          : qsTr("下一个单词在%1复习。").arg(page.dueText(page.vocab.nextDue))
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        // The review history: two rows of six blocks of 30 days (6 × 5 cells each), oldest
        // first, the blocks set well apart so each reads as one month.
        ReviewGrid {
            id: grid
            objectName: "reviewGrid"
            width: parent.width
            height: implicitHeight
            days: page.vocab.days
            colors: page.levelColors
            Accessible.role: Accessible.Table
            Accessible.name: qsTr("复习记录：最近 %1 天，每格一天，颜色越深复习越多").arg(page.vocab.days.count)
        }

        Text {
            objectName: "reviewSummary"
            visible: page.vocab.loaded && page.vocab.total > 0
            text: qsTr("生词本共 %1 个单词，今天待复习 %2 个").arg(page.vocab.total).arg(page.vocab.dueCount)
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "reviewError"
            visible: page.vocab.error.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("生词本无法读写：%1").arg(page.vocab.error)
            textFormat: Text.PlainText
            color: Theme.danger
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }

    // One shared hover title follows the pointer from day to day.
    MouseArea {
        id: gridHover
        x: column.x + grid.x
        y: column.y + grid.y
        width: grid.width
        height: grid.height
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        property int day: -1
        onPositionChanged: mouse => gridHover.day = grid.dayAt(mouse.x, mouse.y)
        onExited: gridHover.day = -1
    }
    Rectangle {
        id: hoverTitle
        objectName: "reviewTitle"
        readonly property int day: gridHover.day
        readonly property rect cell: grid.dayRect(day)
        visible: day >= 0
        z: 10
        width: titleText.implicitWidth + 14
        height: titleText.implicitHeight + 6
        radius: 4
        color: Theme.tipBackground
        x: Math.max(0, Math.min(page.width - width, Math.round(gridHover.x + cell.x + cell.width / 2 - width / 2)))
        y: Math.round(gridHover.y + cell.y - height - 4)
        Text {
            id: titleText
            anchors.centerIn: parent
            text: page.dayTitle(hoverTitle.day)
            color: Theme.textOnDark
            font.family: Theme.fontFamily
            font.pixelSize: 11
            Accessible.role: Accessible.ToolTip
            Accessible.name: text
        }
    }
}
