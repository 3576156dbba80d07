pragma Singleton
import QtQuick

// Colours and type shared by every view.
QtObject {
    readonly property string fontFamily: "Noto Sans CJK SC"
    readonly property string monoFontFamily: "monospace"
    readonly property color text: "#333333"
    readonly property color textMuted: "#8a8a8a"
    readonly property color border: "#e4e4e7"
    readonly property color panel: "#ffffff"
    readonly property color sketchPanel: "#fffcf8"
    readonly property color sketchBorder: "#333333"
    readonly property color tipBackground: "#333333"
    readonly property color notice: "#3baaff"
    readonly property color noticeMini: "#00af4f"
    readonly property color danger: "#e5484d"
    readonly property color popuped: "#2b8ad2"
    readonly property color marked: "#fff1b8"

    // Text: what users read (input, answers, examples) and its quieter kinds.
    readonly property color ink: "#1d1d1f"
    readonly property color textSecondary: "#6d6d72"
    readonly property color textDim: "#a0a0a6"
    readonly property color textFaint: "#c0c0c6"
    readonly property color textOnDark: "white"
    readonly property color placeholder: "#b0b0b6"
    readonly property color phonetic: "#7a7a80"
    readonly property color selection: "#b7dcff"
    readonly property color caret: "#3baaff"
    // The app's red (the mark, Chinese speech, slips in examples) and green (parts of speech,
    // the chosen feature, loading).
    readonly property color brandRed: "#e10300"
    readonly property color accent: "#009543"
    readonly property color loading: "#00c85a"
    readonly property color success: "#1a7f37"
    readonly property color saved: "#f2b84b"
    readonly property color speakEnglish: "#2b7de9"
    // The mark in the input bar: its centre (sketch style) and the dot while busy.
    readonly property color sketchMarkCentre: "#fffaf3"
    readonly property color markBusy: "#ffb3b0"
    readonly property color sketchPreview: "#fff8ec"
    // The candidate the keyboard selected.
    readonly property color candidateSelected: "#afffd3"
    readonly property color candidateSelectedText: "#00622c"

    // Controls.
    readonly property color button: "#f4f4f6"
    readonly property color buttonHover: "#ececef"
    readonly property color controlFill: "#f0f0f2"
    readonly property color controlBorder: "#dcdce0"
    readonly property color field: "#f6f6f8"
    readonly property color fieldFocusBorder: "#a0a0a8"
    readonly property color darkButton: "#333333"
    readonly property color darkButtonHover: "#4a4a4a"
    readonly property color darkButtonPressed: "#1f1f1f"
    readonly property color testButton: "#3a3a3a"
    readonly property color testButtonDown: "#222222"
    readonly property color testButtonDisabled: "#9a9a9a"
    readonly property color chip: "#6d6d6d"
    readonly property color switchOn: "#3a3a3a"
    readonly property color switchOff: "#6d6d6d"
    readonly property color knobOn: "white"
    readonly property color knobOff: "#c8c8c8"
    readonly property color knobDisabled: "#4a4a4a"
    readonly property color errorBackground: "#fdecec"
    readonly property color errorBorder: "#f5c2c2"
    readonly property color errorStripe: "#f9dcdc"
    readonly property color errorText: "#a61b1b"

    // The review page: its card, the card's tag, the four answer buttons (again, hard, good,
    // easy) and the five levels of the activity grid.
    readonly property color card: "#fbfbfc"
    readonly property color tagBackground: "#eef6ff"
    readonly property color tagBorder: "#cfe4fb"
    readonly property color tagText: "#2b8ad2"
    readonly property var reviewAnswerColors: ["#e5484d", "#f2994a", "#239a3b", "#2b8ad2"]
    readonly property var reviewLevelColors: ["#eeeeee", "#c6e48b", "#7bc96f", "#239a3b", "#196127"]

    // The pick window.
    readonly property color pickText: "#1f1f26"
    readonly property color pickTextMuted: "#6b6b75"
    readonly property color pickTextFaint: "#9a9aa3"
    readonly property color pickSourceText: "#4a4a55"
    readonly property color pickSelection: "#bfe3ff"
    readonly property color pickBorder: "#e2e2e6"
    readonly property color pickHeader: "#f3f3f5"
    readonly property color pickHeaderLine: "#e8e8ec"
    readonly property color pickTitle: "#303038"
    readonly property color pickIconHover: "#e4e4e9"
    readonly property color pickPinned: "#2f7cf6"
    readonly property color pickUnpinned: "#f2554f"
    readonly property color pickField: "#f4f4f6"
    readonly property color pickFieldFocus: "#f2f8ff"
    readonly property color pickFieldFocusBorder: "#9ccfff"
    readonly property color pickPartOfSpeech: "#202028"
    readonly property color pickSeparator: "#b0b0b8"
    readonly property color pickNotice: "#404048"
    readonly property color pickButton: "#efeff3"
    readonly property color pickButtonHover: "#e6e6eb"
    readonly property color pickButtonPressed: "#dcdce2"
    readonly property color pickButtonBorder: "#dadae0"
    readonly property color pickButtonText: "#707078"
}
