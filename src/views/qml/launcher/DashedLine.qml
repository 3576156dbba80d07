import QtQuick

// A 1 px dashed grey line (4 px dashes, 3 px apart) across its width, between result
// sections: one tiled image, so the scene keeps one node however wide the line is.
Image {
    height: 1
    source: "qrc:/Wordlark/images/dash.svg"
    sourceSize.width: 7
    sourceSize.height: 1
    fillMode: Image.TileHorizontally
    horizontalAlignment: Image.AlignLeft
    smooth: false
    Accessible.ignored: true
}
