// The accelerator parser: whatever parses prints to a canonical text that parses back to
// the same combination.
#include "FuzzSupport.h"
#include "platform/Accelerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const auto parsed = wl::Accelerator::parse(text);
    if (!parsed)
        return 0;
    const QString canonical = parsed->toString();
    const auto again = wl::Accelerator::parse(canonical);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *parsed);
    FUZZ_CHECK(again->toString() == canonical);
    return 0;
}
