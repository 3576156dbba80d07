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
            const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
            out << text.mid(i, n);
            i += n;
        }
        return out;
    }
    it->setText(ut, status);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out << text.mid(start, end - start);
    utext_close(ut);
    return out;
}

} // namespace wl
