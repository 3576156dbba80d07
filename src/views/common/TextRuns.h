#pragma once

#include <QList>
#include <QString>

namespace wl {

// A stretch of text drawn in one style. The views turn runs into formatted text without ever
// interpreting markup: a run's text is always shown as it stands.
struct TextRun {
    enum class Style {
        Plain,     // drawn as it stands
        Added,     // new in a rewrite: bold, underlined in green
        Removed,   // only in the old text (typing slips; drawn only where a view asks)
        Highlight, // an occurrence of the query in an example sentence
        Prefix,    // a candidate's typed part
        Suffix,    // a candidate's completion
    };
    QString text;
    Style style = Style::Plain;

    friend bool operator==(const TextRun &, const TextRun &) = default;
};

using TextRuns = QList<TextRun>;

// Pure functions behind the translation page's drawings. Reentrant; never fail.
namespace textruns {

// A candidate word drawn against the typed text. When `typed` equals `prefix` exactly, or in
// AI mode: a Prefix run and a Suffix run (empty runs left out). Otherwise the character diff
// of `typed` against `prefix`, ignoring case: common text (Plain; with `forInput` in the case
// the user typed it), letters only the candidate has (Added; left out with `forInput`) and
// letters only the typed text has (Removed; left out unless `first`).
TextRuns candidateWord(const QString &typed, const QString &prefix, const QString &suffix, bool ai, bool first,
                       bool forInput);

// A text that rewrites `source` (empty: it rewrites nothing): its common stretches Plain, its
// new ones Added; what it dropped is left out. Compared by character for Chinese input
// (`byCharacter`), by word otherwise. Neighbouring runs of one style are merged.
TextRuns rewrite(const QString &text, const QString &source, bool byCharacter);

// An example sentence with every literal, case-insensitive occurrence of the query (leading
// and trailing white space removed) as a Highlight run holding the query in lower case. An
// empty query highlights nothing.
TextRuns highlight(const QString &sentence, const QString &query);

} // namespace textruns
} // namespace wl
