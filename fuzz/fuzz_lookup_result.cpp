// The lookup answer reader: any JSON body the service may send is read into the typed
// answer without failing, and the typed fields agree with the object they came from.
#include "FuzzSupport.h"
#include "assistant/LookupResult.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As the client reads a body: a JSON document, its object (none for other values).
    const QJsonDocument doc = QJsonDocument::fromJson(fuzzText(data, size).toUtf8());
    const wl::LookupResult result(doc.object());
    FUZZ_CHECK(result.hasWord == doc.object().value(QLatin1String("word")).isObject());
    if (!result.hasWord)
        FUZZ_CHECK(result.explains.isEmpty() && result.phonetics.isEmpty());
    (void)result.candidates().size();
    (void)result.translation();
    (void)result.phonetic();
    for (const wl::WordExplain &e : result.explains)
        (void)e.definitions.size();
    (void)result.examples.size();
    return 0;
}
