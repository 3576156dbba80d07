// The check of a model's answer: whatever a provider sends (up to the fuzzer's input size)
// is read without failing, and in a few scans of its length. An input that takes longer
// than the time budget is a finding: on the AI client's thread it would hold every lookup.
#include "FuzzSupport.h"
#include "ai/AiAnswer.h"

#include <QJsonDocument>

#include <chrono>

namespace {

// Per input, for up to 64 KiB under the sanitizers; a linear check takes a few milliseconds.
constexpr auto kBudget = std::chrono::milliseconds(250);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString content = fuzzText(data, size);
    const auto started = std::chrono::steady_clock::now();
    const auto object = wl::AiAnswer::jsonObject(content);
    for (const wl::AiTask task :
         {wl::AiTask::Translate, wl::AiTask::Polish, wl::AiTask::Related, wl::AiTask::Antonyms, wl::AiTask::Examples}) {
        if (!object)
            break;
        const auto body = wl::AiAnswer::lookupResult(task, *object, {});
        if (body) // what the answer becomes is always served as a JSON object
            FUZZ_CHECK(QJsonDocument::fromJson(wl::lookupAnswerJson(*body)).isObject());
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    if (elapsed > kBudget) {
        std::fprintf(stderr, "slow input: %lld ms for %zu bytes\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
                     size);
        std::abort();
    }
    return 0;
}
