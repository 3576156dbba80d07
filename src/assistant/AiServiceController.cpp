/*
 * Holds the AI provider, address, model and key being edited, and pushes them to the sentence
 * service. The setters follow one path: update the field, signal it, persist it, then apply() the
 * combined settings. Loading runs the other way, from the settings store and then the keyring into
 * the fields, and ends with one apply(). setSetting() has to come before load(), which otherwise
 * returns without emitting loaded. Usage figures are polled by a timer, and callbacks that may
 * outlive the object hold a QPointer to it.
 */
#include "assistant/AiServiceController.h"

#include "ai/AiConfig.h"
#include "ai/AiKeyring.h"
#include "assistant/HostChannel.h"
#include "assistant/SettingStore.h"

#include <QCoreApplication>
#include <QPointer>

#include <QVariantMap>
#include <algorithm>

namespace wl {

AiServiceController::AiServiceController(QObject *parent)
    : AiServiceController(nullptr, parent)
{
}

AiServiceController::AiServiceController(std::shared_ptr<AiSentenceService> service, QObject *parent)
    : QObject(parent)
    , m_service(service ? std::move(service) : AiConfig::sharedService())
{
    m_usageTimer.setInterval(2000);
    connect(&m_usageTimer, &QTimer::timeout, this, &AiServiceController::refreshUsage);
    m_usageTimer.start();
    refreshUsage();
}

void AiServiceController::refreshUsage()
{
    const AiSentenceService::Usage now = m_service->usageToday();
    // Polling would otherwise signal on each tick; only a changed count gets through.
    if (now.requests == m_usage.requests && now.promptTokens == m_usage.promptTokens
        && now.completionTokens == m_usage.completionTokens)
        return;
    m_usage = now;
    emit usageUpdated();
}

double AiServiceController::tokensToday() const
{
    // A negative count means no figure. One missing figure counts as zero, so -1 and 40 give 40,
    // while -1 and -1 give -1 rather than a misleading 0.
    if (m_usage.promptTokens < 0 && m_usage.completionTokens < 0)
        return -1;
    return double(std::max<qint64>(m_usage.promptTokens, 0) + std::max<qint64>(m_usage.completionTokens, 0));
}

void AiServiceController::setSetting(SettingStore *setting)
{
    if (m_setting == setting)
        return;
    // Without this, proxy changes in the previous store would still trigger apply().
    if (m_setting)
        disconnect(m_setting, nullptr, this, nullptr);
    m_setting = setting;
    if (m_setting) {
        // The proxy of the settings page applies to AI requests too.
        connect(m_setting, &SettingStore::proxyEnabledUpdated, this, &AiServiceController::apply);
        connect(m_setting, &SettingStore::proxyURLUpdated, this, &AiServiceController::apply);
    }
    emit settingUpdated();
}

QVariantList AiServiceController::presets() const
{
    QVariantList out;
    for (const AiConfig::Preset &p : AiConfig::presets())
        out.append(QVariantMap{
            {"id", p.id}, {"name", p.name}, {"baseUrl", p.baseUrl}, {"model", p.model}, {"needsKey", p.needsKey}});
    return out;
}

bool AiServiceController::keyNeeded() const
{
    // A provider that matches no preset, including the empty one before loading, needs no key.
    for (const AiConfig::Preset &p : AiConfig::presets())
        if (p.id == m_provider)
            return p.needsKey;
    return false;
}

AiSettings AiServiceController::current() const
{
    AiSettings s = m_service->settings(); // keeps the timeout
    s.baseUrl = m_baseUrl;
    s.modelName = m_model;
    s.apiKey = m_key;
    // Cleared first because the copy starts from the service's settings: switching the proxy off
    // must also remove the address set earlier.
    s.proxy.clear();
    if (m_setting && m_setting->proxyEnabled())
        s.proxy = m_setting->proxyURL().trimmed();
    return s;
}

void AiServiceController::apply()
{
    m_service->setSettings(current());
}

void AiServiceController::setKeyringStatus(const QString &text)
{
    AiConfig::setKeyringStatus(text);
    if (m_keyringStatus == text)
        return;
    m_keyringStatus = text;
    emit keyringStatusUpdated();
}

void AiServiceController::load()
{
    loadTask();
}

QCoro::Task<void> AiServiceController::loadTask()
{
    if (!m_setting)
        co_return;
    QPointer<AiServiceController> self(this);
    HostChannel &host = m_setting->host();
    // A failed read and a value that is not a string both become empty, so loading goes on with
    // what is there.
    const auto text = [](const Result<QJsonValue> &v) {
        return v && v->isString() ? v->toString().trimmed() : QString();
    };
    const QString provider = text(co_await host.storeGet(SettingStore::storePath, AiConfig::providerKey));
    const QString url = text(co_await host.storeGet(SettingStore::storePath, AiConfig::urlKey));
    const QString model = text(co_await host.storeGet(SettingStore::storePath, AiConfig::modelKey));
    // The object may have been destroyed while the reads were suspended, so no member is touched
    // before this check.
    if (!self)
        co_return;
    // A stored provider wins. With none stored, a non-empty address gives "custom", and no address
    // leaves the provider empty.
    m_provider = provider.isEmpty() ? (url.isEmpty() ? QString() : QStringLiteral("custom")) : provider;
    m_baseUrl = url;
    m_model = model;
    emit providerUpdated();
    emit baseUrlUpdated();
    emit modelUpdated();
    AiKeyring::read([self](AiKeyring::Outcome o) {
        if (!self)
            return;
        self->setKeyringStatus(AiKeyring::statusText(o));
        // A key typed in this run (no keyring) stays; the keyring's replaces it.
        if (o.status == AiKeyring::Outcome::Ok && o.key != self->m_key) {
            self->m_key = o.key;
            emit self->hasKeyUpdated();
        }
        // No keyring: the key the service holds for this run (typed earlier) is kept.
        if (self->m_key.isEmpty() && !self->m_service->settings().apiKey.isEmpty()) {
            self->m_key = self->m_service->settings().apiKey;
            emit self->hasKeyUpdated();
        }
        // Applied only now that the key is settled, so the service gets address, model and key
        // together. This point is reached whatever the keyring's outcome, so loaded also follows a
        // failed read.
        self->apply();
        emit self->loaded();
    });
}

void AiServiceController::store(const QString &key, const QString &value)
{
    if (!m_setting)
        return;
    // Written through at once, like the proxy address.
    [](HostChannel &host, QString k, QString v) -> QCoro::Task<void> {
        // The strings are taken by value and the lambda captures nothing, because the coroutine
        // can resume after store() has returned and its arguments are gone. Saving is skipped when
        // the set fails.
        if (co_await host.storeSet(SettingStore::storePath, k, v))
            co_await host.storeSave(SettingStore::storePath);
    }(m_setting->host(), key, value);
}

void AiServiceController::choosePreset(const QString &id)
{
    const AiConfig::Preset *preset = nullptr;
    for (const AiConfig::Preset &p : AiConfig::presets())
        if (p.id == id)
            preset = &p;
    // An unknown id changes nothing and stores nothing.
    if (!preset)
        return;
    m_provider = id;
    emit providerUpdated();
    store(AiConfig::providerKey, id);
    // A preset without an address keeps the current address and model. Otherwise each setter
    // applies on its own, so the service can briefly hold the new address with the old model.
    if (!preset->baseUrl.isEmpty()) {
        setBaseUrl(preset->baseUrl);
        setModel(preset->model);
    }
}

void AiServiceController::setBaseUrl(const QString &url)
{
    // Compares the text as given, while the store gets it trimmed: adding a trailing space counts
    // as a change but stores the same value.
    if (url == m_baseUrl)
        return;
    m_baseUrl = url;
    emit baseUrlUpdated();
    store(AiConfig::urlKey, url.trimmed());
    apply();
}

void AiServiceController::setModel(const QString &model)
{
    if (model == m_model)
        return;
    m_model = model;
    emit modelUpdated();
    store(AiConfig::modelKey, model.trimmed());
    apply();
}

void AiServiceController::setApiKey(const QString &key)
{
    // There is no check for an equal key, so entering the same one again repeats the keyring
    // write, for instance after a failed one.
    const QString trimmed = key.trimmed();
    m_key = trimmed;
    emit hasKeyUpdated();
    apply(); // in use at once, whatever the keyring says
    QPointer<AiServiceController> self(this);
    AiKeyring::write(trimmed, [self](AiKeyring::Outcome o) {
        if (!self)
            return;
        self->setKeyringStatus(AiKeyring::statusText(o));
        // Emitted for failures as well; the status text set just before tells them apart.
        emit self->keyStored();
    });
}

void AiServiceController::test()
{
    // Numbers each test so that late answers can be told from current ones. If test 2 starts while
    // test 1 is pending, the answer carrying 1 no longer matches and is dropped, and m_testing
    // stays true until test 2 answers.
    const int serial = ++m_testSerial;
    m_testing = true;
    m_testPassed = false;
    m_testResult.clear();
    emit testUpdated();
    QPointer<AiServiceController> self(this);
    m_service->probe(current(), [self, serial](std::expected<std::chrono::milliseconds, QString> outcome) {
        // Back on the UI thread; a newer test wins.
        QMetaObject::invokeMethod(qApp, [self, serial, outcome] {
            // Checked here rather than in the outer callback, because the object may be destroyed
            // or a new test started before this queued call runs.
            if (!self || serial != self->m_testSerial)
                return;
            self->m_testing = false;
            self->m_testPassed = bool(outcome);
            self->m_testResult =
                outcome ? QStringLiteral("连接成功，用时 %1 毫秒").arg(outcome->count()) : outcome.error();
            emit self->testUpdated();
            // Shows any usage the probe added without waiting up to two seconds for the timer.
            self->refreshUsage();
        });
    });
}

} // namespace wl
