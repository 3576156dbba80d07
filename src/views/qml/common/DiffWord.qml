import QtQuick
import Wordlark

// A candidate word drawn against the text the user typed: typing slips in red, letters only
// the candidate has underlined in green; or, when the two agree, the typed part in green and
// the rest of the word faded. With `forInput` it lies over the input's own letters.
DiffWordDrawing {
    id: diffWord

    // What the drawing shows, for tests and screen readers.
    readonly property string shownText: text

    Accessible.role: Accessible.StaticText
    Accessible.name: newWordPrefix + newWordSuffix
}
