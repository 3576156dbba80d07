/*
 * Cuts text at the grapheme boundaries that ICU's root-locale character iterator reports, either
 * into all its clusters or at one length limit. Both functions open a UText over the string's own
 * UTF-16 units, close it on each path, and fall back to code points when ICU gives no iterator.
 */
#include "bridge/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <memory>

namespace wl {

QStringList splitGraphemes(const QString &text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText *ut = nullptr;
    if (U_SUCCESS(status))
        ut = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()), text.size(), &status);
    if (U_FAILURE(status) || !it) {
        // ICU data missing: fall back to code points, which keeps the text whole.
        if (ut)
            utext_close(ut);
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype n =
                (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
            out << text.mid(i, n);
            i += n;
        }
        return out;
    }
    it->setText(ut, status);
    // Each piece runs from one boundary to the next: for e, U+0301, x the boundaries 0, 2, 3 give
    // two pieces.
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out << text.mid(start, end - start);
    utext_close(ut);
    return out;
}

qsizetype graphemePrefixLength(const QString &text, qsizetype maxUnits)
{
    // These two tests leave maxUnits between 1 and size - 1, so the indexing in codePointCut stays
    // in range.
    if (text.size() <= maxUnits)
        return text.size();
    if (maxUnits <= 0)
        return 0;
    // Never inside a surrogate pair, whatever ICU can say.
    const auto codePointCut = [&text](qsizetype at) {
        return at > 0 && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate() ? at - 1 : at;
    };
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The iterator reads the text where it lies: nothing is copied.
    UText *ut = U_SUCCESS(status)
        ? utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()), text.size(), &status)
        : nullptr;
    if (U_FAILURE(status) || !it) {
        if (ut)
            utext_close(ut);
        return codePointCut(maxUnits);
    }
    it->setText(ut, status);
    // With a, b, e, U+0301 and a limit of 3, offset 3 is no boundary, and preceding() goes back to
    // 2.
    const int32_t at = it->isBoundary(int32_t(maxUnits)) ? int32_t(maxUnits) : it->preceding(int32_t(maxUnits));
    utext_close(ut);
    // The first cluster alone exceeds the limit. The result can still be 0, when the text starts
    // with a surrogate pair and maxUnits is 1.
    if (at <= 0 || at == icu::BreakIterator::DONE)
        return codePointCut(maxUnits);
    return at;
}

} // namespace wl
