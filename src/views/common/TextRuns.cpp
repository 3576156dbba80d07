/*
 * Turns a pair of texts into styled runs in reading order: a diff or a search splits the text, and
 * each stretch kept becomes a run. Stretches passed to append() are dropped when empty and merged
 * with a neighbour of the same style, while direct calls of runs.append() keep each stretch as its
 * own run. No state survives a call.
 */
#include "views/common/TextRuns.h"

#include "assistant/diff/TextDiff.h"

namespace wl::textruns {

namespace {

void append(TextRuns &runs, const QString &text, TextRun::Style style)
{
    if (text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.last().style == style)
        runs.last().text += text;
    else
        runs.append(TextRun{text, style});
}

} // namespace

TextRuns candidateWord(const QString &typed, const QString &prefix, const QString &suffix, bool ai, bool first,
                       bool forInput)
{
    TextRuns runs;
    // The comparison is case-sensitive, so "Hel" against "hel" goes on to the diff, where `suffix`
    // plays no part.
    if (typed == prefix || ai) {
        append(runs, prefix, TextRun::Style::Prefix);
        append(runs, suffix, TextRun::Style::Suffix);
        return runs;
    }
    // Position in `typed`: common and removed segments both pass over typed letters.
    qsizetype pos = 0;
    // Added segments do not move `pos`, as their letters do not exist in `typed`. With `forInput`,
    // typed "HEl" against "hello" yields the letters "HEl" and drops the two that only the
    // candidate has.
    for (const DiffSegment &s : diffChars(typed, prefix, CharDiffOptions{.ignoreCase = true})) {
        if (s.added) {
            if (!forInput)
                runs.append(TextRun{s.value, TextRun::Style::Added});
        } else if (s.removed) {
            if (first)
                runs.append(TextRun{s.value, TextRun::Style::Removed});
            pos += s.value.size();
        } else {
            // One token per code unit, so the typed letters at the same positions are the
            // user's casing of this common stretch.
            runs.append(TextRun{forInput ? typed.mid(pos, s.value.size()) : s.value, TextRun::Style::Plain});
            pos += s.value.size();
        }
    }
    return runs;
}

TextRuns rewrite(const QString &text, const QString &source, bool byCharacter)
{
    TextRuns runs;
    if (source.isEmpty() || source == text) {
        append(runs, text, TextRun::Style::Plain);
        return runs;
    }
    const DiffSegments segments = byCharacter ? diffChars(source, text) : diffWords(source, text);
    for (const DiffSegment &s : segments) {
        if (s.removed)
            continue;
        if (!s.added) {
            append(runs, s.value, TextRun::Style::Plain);
            continue;
        }
        // The white space around added words is not part of the change: it stays plain, so
        // the underline ends with the word.
        qsizetype from = 0, to = s.value.size();
        // Both loops stop where `from` meets `to`: " new " splits into Plain " ", Added "new" and
        // Plain " ", while an all-blank segment has an empty middle, which append() drops, and
        // stays wholly Plain.
        while (from < to && s.value.at(from).isSpace())
            ++from;
        while (to > from && s.value.at(to - 1).isSpace())
            --to;
        append(runs, s.value.left(from), TextRun::Style::Plain);
        append(runs, s.value.mid(from, to - from), TextRun::Style::Added);
        append(runs, s.value.mid(to), TextRun::Style::Plain);
    }
    return runs;
}

TextRuns highlight(const QString &sentence, const QString &query)
{
    TextRuns runs;
    const QString needle = query.trimmed();
    if (needle.isEmpty()) {
        append(runs, sentence, TextRun::Style::Plain);
        return runs;
    }
    const QString shown = needle.toLower();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = sentence.indexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        append(runs, sentence.mid(from, at - from), TextRun::Style::Plain);
        runs.append(TextRun{shown, TextRun::Style::Highlight});
        // The search resumes after the whole match, so matches never overlap: "aa" in "aaa" gives
        // one Highlight and a Plain "a". The needle is not empty here, so each round moves forward
        // and the loop ends.
        from = at + needle.size();
    }
    append(runs, sentence.mid(from), TextRun::Style::Plain);
    return runs;
}

} // namespace wl::textruns
