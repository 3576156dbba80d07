pragma Singleton
import QtQuick

// Colours and type shared by every view.
QtObject {
    readonly property string fontFamily: "Noto Sans CJK SC"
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
}
