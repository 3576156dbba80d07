import QtQuick

// A 1 px dashed grey line across the page, between result sections.
Row {
    id: line
    property color color: "#d4d4d8"
    height: 1
    clip: true
    spacing: 3
    Accessible.ignored: true
    Repeater {
        model: Math.max(0, Math.ceil(line.width / 7))
        Rectangle { width: 4; height: 1; color: line.color }
    }
}
