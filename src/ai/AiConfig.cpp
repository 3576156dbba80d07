/*
 * Turns the entries of the settings file into AiSettings and hands them, with the API key from the
 * keyring, to the one AI service of the process. loadShared() reloads the settings first and goes
 * on to the keyring only when they name a usable provider. The key arrives through a callback, at
 * once or later, and is merged into whatever settings the service holds by then. The outcome of
 * the last keyring access is kept as display text behind its own mutex.
 */
#include "ai/AiConfig.h"

#include "ai/AiKeyring.h"
#include "bridge/KeyValueStore.h"

#include <mutex>

namespace wl::AiConfig {

namespace {

QString text(KeyValueStore &store, const QString &key)
{
    // A missing entry and one that is not a string both read as "", so callers need not tell them
    // apart.
    const auto v = store.get(QStringLiteral(".settings"), key);
    return v && v->isString() ? v->toString().trimmed() : QString();
}

} // namespace

const QList<Preset> &presets()
{
    static const QList<Preset> list{
        {QStringLiteral("openai"), QStringLiteral("OpenAI"), QStringLiteral("https://api.openai.com/v1"),
         QStringLiteral("gpt-4o-mini"), true},
        {QStringLiteral("deepseek"), QStringLiteral("DeepSeek"), QStringLiteral("https://api.deepseek.com/v1"),
         QStringLiteral("deepseek-chat"), true},
        {QStringLiteral("moonshot"), QStringLiteral("Moonshot"), QStringLiteral("https://api.moonshot.cn/v1"),
         QStringLiteral("moonshot-v1-8k"), true},
        {QStringLiteral("qwen"), QStringLiteral("通义千问"),
         QStringLiteral("https://dashscope.aliyuncs.com/compatible-mode/v1"), QStringLiteral("qwen-plus"), true},
        {QStringLiteral("zhipu"), QStringLiteral("智谱"), QStringLiteral("https://open.bigmodel.cn/api/paas/v4"),
         QStringLiteral("glm-4-flash"), true},
        {QStringLiteral("ollama"), QStringLiteral("Ollama 本机"), QStringLiteral("http://127.0.0.1:11434/v1"),
         QStringLiteral("qwen2.5:7b"), false},
        {QStringLiteral("custom"), QStringLiteral("自定义 …"), QString(), QString(), false},
    };
    return list;
}

AiSettings fromStore(KeyValueStore &store)
{
    AiSettings s;
    s.baseUrl = text(store, urlKey);
    s.modelName = text(store, modelKey);
    const auto timeout = store.get(QStringLiteral(".settings"), timeoutKey);
    if (timeout && timeout->isDouble()) {
        // A stored 2 becomes 5 and 1000 becomes 300; without a number in the store the default of
        // AiSettings stays.
        const int seconds = std::clamp(timeout->toInt(), 5, 300);
        s.timeout = std::chrono::seconds(seconds);
    }
    const auto enabled = store.get(QStringLiteral(".settings"), QStringLiteral("setting.proxy.enabled"));
    if (enabled && enabled->toBool())
        s.proxy = text(store, QStringLiteral("setting.proxy.url"));
    return s;
}

std::shared_ptr<AiSentenceService> sharedService()
{
    // Created by the first call, which the language makes thread-safe, and then shared by every
    // caller.
    static const std::shared_ptr<AiSentenceService> service = std::make_shared<AiSentenceService>();
    return service;
}

namespace {
std::mutex statusMutex;
QString statusText;
} // namespace

QString keyringStatus()
{
    std::lock_guard lock(statusMutex);
    return statusText;
}

void setKeyringStatus(const QString &text)
{
    std::lock_guard lock(statusMutex);
    statusText = text;
}

void reloadShared(KeyValueStore &store)
{
    AiSettings s = fromStore(store);
    // fromStore() leaves the key empty, so without this line a settings change would drop the key.
    s.apiKey = sharedService()->settings().apiKey;
    sharedService()->setSettings(std::move(s));
}

void loadShared(KeyValueStore &store, bool waitForKeyring)
{
    reloadShared(store);
    // Users of the offline dictionary alone never wait for (or unlock) a keyring.
    if (!sharedService()->settings().configured())
        return;
    // Captures nothing, because on the asynchronous path it runs after loadShared() has returned.
    const auto apply = [](AiKeyring::Outcome o) {
        setKeyringStatus(AiKeyring::statusText(o));
        if (o.status != AiKeyring::Outcome::Ok)
            return;
        // The settings are fetched again because they may have changed while the keyring was being
        // read; only the key is replaced.
        AiSettings s = sharedService()->settings();
        s.apiKey = o.key;
        sharedService()->setSettings(std::move(s));
    };
    if (waitForKeyring)
        apply(AiKeyring::readBlocking());
    else
        AiKeyring::read(apply);
}

} // namespace wl::AiConfig
