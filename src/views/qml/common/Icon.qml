import QtQuick

// One icon of the module's icon set (qrc:/Wordlark/icons/<name>.svg), drawn sharp at its size.
Image {
    id: icon
    required property string name
    width: 16
    height: 16
    source: name.length > 0 ? "qrc:/Wordlark/icons/" + name + ".svg" : ""
    sourceSize.width: width * 2
    sourceSize.height: height * 2
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
