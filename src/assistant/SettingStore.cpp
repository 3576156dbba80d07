/*
 * Holds the user's settings in memory as notifying properties and moves them to and from the
 * host's key-value store. `load` asks the host for the values, then passes each stored one through
 * a tolerant reader into its setter. The switch and save methods go the other way through
 * `storeAndSave`, apart from auto-launch, which uses the host's autostart calls. They differ in
 * when the in-memory property changes: not at all, after a successful save, or before it.
 */
#include "assistant/SettingStore.h"

#include "assistant/HostChannel.h"

#include <cmath>
#include <vector>

namespace wl {

namespace {

// A stored flag as the settings page wrote it, read the forgiving way a hand-edited file
// needs: booleans as they are; non-zero numbers, non-empty strings, arrays and objects count
// as true; null or a missing key as false.
bool truthy(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool: return v.toBool();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // NaN compares unequal to 0, so it needs its own test to read as false.
        return d != 0 && !std::isnan(d);
    }
    case QJsonValue::String: return !v.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object: return true;
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return false;
}

// A stored text, or `fallback` when the entry is missing, empty or not a text.
QString textOr(const QJsonValue &v, const QString &fallback)
{
    if (v.isString() && !v.toString().isEmpty())
        return v.toString();
    return fallback;
}

} // namespace

SettingStore::SettingStore(HostChannel &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

// Generates one setter per property. The equality test stops a repeated value from signalling, and
// the field is assigned before the signal, so a slot that reads the property sees the new value.
#define WL_SETTER(Type, field, setter, signal)                                                                         \
    void SettingStore::setter(Type v)                                                                                  \
    {                                                                                                                  \
        if (field == v)                                                                                                \
            return;                                                                                                    \
        field = v;                                                                                                     \
        Q_EMIT signal();                                                                                               \
    }

WL_SETTER(bool, m_autoLaunch, setAutoLaunch, autoLaunchUpdated)
WL_SETTER(bool, m_sketchStyle, setSketchStyle, sketchStyleUpdated)
WL_SETTER(const QString &, m_toneStyle, setToneStyle, toneStyleUpdated)
WL_SETTER(bool, m_defaultUseAI, setDefaultUseAI, defaultUseAIUpdated)
WL_SETTER(const QString &, m_translateShortcut, setTranslateShortcut, translateShortcutUpdated)
WL_SETTER(const QString &, m_pickTranslateShortcut, setPickTranslateShortcut, pickTranslateShortcutUpdated)
WL_SETTER(const QString &, m_pickPolishShortcut, setPickPolishShortcut, pickPolishShortcutUpdated)
WL_SETTER(const QString &, m_pickOcrShortcut, setPickOcrShortcut, pickOcrShortcutUpdated)
WL_SETTER(bool, m_proxyEnabled, setProxyEnabled, proxyEnabledUpdated)
WL_SETTER(const QString &, m_proxyURL, setProxyURL, proxyURLUpdated)
WL_SETTER(const QString &, m_serviceURL, setServiceURL, serviceURLUpdated)
WL_SETTER(const QString &, m_dictionaryURL, setDictionaryURL, dictionaryURLUpdated)

#undef WL_SETTER

QCoro::Task<Result<void>> SettingStore::load()
{
    // Every answer is asked for at once: each is a trip to the host's workers and back, and
    // taken one after another they add up to a delay the pick window would show (it awaits
    // this before its lookup). The answers are applied in the order below, as if read one
    // after another: the first failed one ends the load there.
    QCoro::Task<Result<bool>> launchAsked = m_host.autostartIsEnabled();
    // QCoro tasks start running when they are called, so filling this vector sets all eleven reads
    // going before the first await.
    std::vector<QCoro::Task<Result<QJsonValue>>> asked;
    // Position is the only link between a key and its value: the reads below take asked[0] to
    // asked[10] in this order. A new key must go in at the same place in both.
    for (const QString &key :
         {sketchStyleKey, toneStyleKey, defaultUseAIKey, translateShortcutKey, pickTranslateShortcutKey,
          pickPolishShortcutKey, proxyEnabledKey, proxyURLKey, serviceURLKey, dictionaryURLKey, pickOcrShortcutKey})
        asked.push_back(m_host.storeGet(storePath, key));
    std::size_t next = 0;

    const Result<bool> launch = co_await std::move(launchAsked);
    // Returning here leaves the other settings as they were; a failure further down keeps the ones
    // already applied.
    if (!launch)
        co_return fail(launch.error());
    setAutoLaunch(*launch);

    // `next` advances with each read, so leaving one out would shift the later values onto the
    // wrong settings.
    Result<QJsonValue> v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setSketchStyle(truthy(*v));

    v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setToneStyle(textOr(*v, defaultToneStyle));

    v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setDefaultUseAI(truthy(*v));

    v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setTranslateShortcut(textOr(*v, defaultTranslateShortcut));

    v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setPickTranslateShortcut(textOr(*v, defaultPickTranslateShortcut));

    v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setPickPolishShortcut(textOr(*v, defaultPickPolishShortcut));

    v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setProxyEnabled(truthy(*v));

    v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setProxyURL(textOr(*v, QStringLiteral("")));

    v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setServiceURL(textOr(*v, QString()));

    v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setDictionaryURL(textOr(*v, QString()));

    v = co_await std::move(asked[next++]);
    if (!v)
        co_return fail(v.error());
    setPickOcrShortcut(textOr(*v, defaultPickOcrShortcut));
    co_return Result<void>{};
}

// Sets the entry in the host's store, then saves that store; if the save fails, the entry is not
// set back. The parameters are taken by value because a coroutine can outlive the arguments it was
// called with.
QCoro::Task<Result<void>> SettingStore::storeAndSave(QString key, QJsonValue value)
{
    const Result<void> stored = co_await m_host.storeSet(storePath, key, value);
    if (!stored)
        co_return stored;
    co_return co_await m_host.storeSave(storePath);
}

// Writes the store only; the `sketchStyle` property keeps its value until `setSketchStyle` or the
// next `load` changes it.
QCoro::Task<Result<void>> SettingStore::switchSketchStyle(bool value)
{
    co_return co_await storeAndSave(sketchStyleKey, value);
}

// Like `switchSketchStyle`, leaves the property to its setter or to `load`.
QCoro::Task<Result<void>> SettingStore::switchDefaultUseAI(bool value)
{
    co_return co_await storeAndSave(defaultUseAIKey, value);
}

// Saves first and updates the property afterwards, so a failed write leaves the tone in use
// unchanged.
QCoro::Task<Result<void>> SettingStore::switchToneStyle(QString tone)
{
    const Result<void> saved = co_await storeAndSave(toneStyleKey, tone);
    if (!saved)
        co_return saved;
    setToneStyle(tone);
    co_return Result<void>{};
}

// No settings key is involved: `load` reads this flag back through `autostartIsEnabled`, and the
// `autoLaunch` property is not touched here.
QCoro::Task<Result<void>> SettingStore::switchAutoLaunch(bool value)
{
    if (value)
        co_return co_await m_host.autostartEnable();
    co_return co_await m_host.autostartDisable();
}

// The property changes before the write, so listeners react at once, and a failed write leaves the
// new value in memory.
QCoro::Task<Result<void>> SettingStore::switchProxyEnabled(bool value)
{
    setProxyEnabled(value);
    co_return co_await storeAndSave(proxyEnabledKey, value);
}

// Keeps the order of `switchProxyEnabled`: memory first, then the store, with the write's result
// returned to the caller.
QCoro::Task<Result<void>> SettingStore::saveProxyURL(QString text)
{
    setProxyURL(text);
    co_return co_await storeAndSave(proxyURLKey, text);
}

} // namespace wl
