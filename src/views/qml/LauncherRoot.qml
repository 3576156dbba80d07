import QtQuick
import Wordlark

// Launcher root view (placeholder until the launcher views land): the translation page, with
// the window following its height.
Rectangle {
    id: launcherRoot
    objectName: "launcherRoot"
    radius: 12
    color: "#ffffff"
    border.color: "#d0d0d5"
    // Turns this window into its panel and shows or hides it on the bus events.
    PanelRootController {
        frontEnd: root.frontEnd
    }

    Column {
        id: content
        y: 20
        width: launcherRoot.width
        Loader {
            id: pageLoader
            active: root.frontEnd !== null
            width: content.width
            sourceComponent: TranslationPage {
                objectName: "translationPage"
                width: pageLoader.width
                frontEnd: root.frontEnd
            }
        }
        // The failed lookup's message, until the next lookup starts.
        Text {
            id: errorLine
            readonly property string message: root.frontEnd ? root.frontEnd.global.error : ""
            visible: message !== ""
            x: 16
            width: content.width - 32
            topPadding: 10
            bottomPadding: 10
            text: message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: "#c0392b"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: message
        }
    }
    // On every refresh the window takes the page's height; the keyboard goes to the text.
    Connections {
        target: root.frontEnd ? root.frontEnd.global : null
        function onRefreshUpdated() {
            if (pageLoader.item)
                root.frontEnd.translate.resize({ width: 550, height: content.implicitHeight });
        }
    }
    Connections {
        target: root
        function onActiveChanged() {
            if (root.active && pageLoader.item)
                pageLoader.item.bar.textArea.forceActiveFocus();
        }
    }
}
