// The engine's query normalisation and keys: a checked query is valid, trimmed and stable
// when checked again; the pinyin key holds only a-z.
#include "FuzzSupport.h"
#include "engine/LookupKey.h"
#include "engine/QueryText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto query = wl::checkedQuery(fuzzBytes(data, size));
    if (!query) {
        FUZZ_CHECK(query.error().status == 400 || query.error().status == 413);
        return 0;
    }
    FUZZ_CHECK(query->size() <= wl::kMaxQueryLength);
    const auto again = wl::checkedQuery(query->toUtf8());
    FUZZ_CHECK(again.has_value() && *again == *query);
    (void)wl::lookupKey(*query);
    (void)wl::containsHan(*query);
    for (QChar c : wl::pinyinKey(*query))
        FUZZ_CHECK(c >= u'a' && c <= u'z');
    return 0;
}
