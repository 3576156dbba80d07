import QtQuick
import Wordlark

// SLOT for the "AI 服务" section of the settings page (placed right after "网络代理"). Empty
// until the AI service settings land; the settings page gives it the front end and the
// width of a section row.
Item {
    id: section
    required property FrontEnd frontEnd
    implicitHeight: 0
    visible: false
}
