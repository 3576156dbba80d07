// The diff's word and character tokenizers: tokens cover the text exactly, in order, none
// empty.
#include "FuzzSupport.h"
#include "assistant/diff/TextTokens.h"

namespace {
void checkCover(const wl::TextTokens &t, const QString &text)
{
    FUZZ_CHECK(!t.bounds.empty());
    FUZZ_CHECK(t.bounds.front() == 0);
    FUZZ_CHECK(t.bounds.back() == text.size());
    for (size_t i = 1; i < t.bounds.size(); ++i)
        FUZZ_CHECK(t.bounds[i] > t.bounds[i - 1]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    checkCover(wl::wordTokens(text), text);
    checkCover(wl::characterTokens(text), text);
    return 0;
}
