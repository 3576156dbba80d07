// The lookup answer reader: any body another service may send is read into the typed answer
// without failing, the typed parts agree with the object they came from, and what is written
// reads back as the same answer (lone surrogates become U+FFFD on the first write).
#include "FuzzSupport.h"
#include "engine/LookupTypes.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzText(data, size).toUtf8();
    const auto read = wl::lookupAnswerFromJson(body);
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isNull())
        FUZZ_CHECK(read.has_value());
    if (!read)
        return 0;
    FUZZ_CHECK(read->word.has_value() == doc.object().value(QLatin1String("word")).isObject());
    (void)read->translation();
    (void)read->phonetic();
    const QByteArray written = wl::lookupAnswerJson(*read);
    const auto again = wl::lookupAnswerFromJson(written);
    FUZZ_CHECK(again.has_value() && wl::lookupAnswerJson(*again) == written);
    return 0;
}
