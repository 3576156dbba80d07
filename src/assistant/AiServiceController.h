#pragma once

#include "ai/AiSentenceService.h"
#include "assistant/SettingStore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <memory>

namespace wl {

class SettingStore;

// The settings page's "AI 服务" section: provider preset, base URL and model (flat keys of the
// settings file, through the front end's settings store), the API key (system keyring only:
// never the settings file; kept for this run when no keyring answers), and the "测试" request.
// Every change reaches the process's AI service at once.
// Thread: the front end's (UI) thread.
class AiServiceController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(wl::SettingStore *setting READ setting WRITE setSetting NOTIFY settingUpdated)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QString provider READ provider NOTIFY providerUpdated)
    Q_PROPERTY(QString baseUrl READ baseUrl NOTIFY baseUrlUpdated)
    Q_PROPERTY(QString model READ model NOTIFY modelUpdated)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY hasKeyUpdated)
    Q_PROPERTY(bool keyNeeded READ keyNeeded NOTIFY providerUpdated)
    // "" while the keyring works; else what to tell the user.
    Q_PROPERTY(QString keyringStatus READ keyringStatus NOTIFY keyringStatusUpdated)
    Q_PROPERTY(bool testing READ testing NOTIFY testUpdated)
    Q_PROPERTY(bool testPassed READ testPassed NOTIFY testUpdated)
    // "" before the first test; "用时 842 毫秒" or the error text after one.
    Q_PROPERTY(QString testResult READ testResult NOTIFY testUpdated)
    // What this process asked of the AI service today: requests sent, and the tokens the
    // provider reported using (-1 while it reported none). Read again every few seconds.
    Q_PROPERTY(int requestsToday READ requestsToday NOTIFY usageUpdated)
    Q_PROPERTY(double tokensToday READ tokensToday NOTIFY usageUpdated)

public:
    explicit AiServiceController(QObject *parent = nullptr);
    // `service` null: the process's shared one.
    explicit AiServiceController(std::shared_ptr<AiSentenceService> service, QObject *parent = nullptr);

    SettingStore *setting() const { return m_setting; }
    void setSetting(SettingStore *setting);
    QVariantList presets() const;
    QString provider() const { return m_provider; }
    QString baseUrl() const { return m_baseUrl; }
    QString model() const { return m_model; }
    bool hasKey() const { return !m_key.isEmpty(); }
    bool keyNeeded() const;
    QString keyringStatus() const { return m_keyringStatus; }
    bool testing() const { return m_testing; }
    bool testPassed() const { return m_testPassed; }
    QString testResult() const { return m_testResult; }
    int requestsToday() const { return int(m_usage.requests); }
    double tokensToday() const;
    // Reads today's figures from the service now.
    Q_INVOKABLE void refreshUsage();

    // Reads the section's settings and the key; emits loaded() when both are in.
    Q_INVOKABLE void load();
    // A preset fills the base URL and its default model ("custom" keeps them).
    Q_INVOKABLE void choosePreset(const QString &id);
    Q_INVOKABLE void setBaseUrl(const QString &url);
    Q_INVOKABLE void setModel(const QString &model);
    // Stores the key in the keyring (an empty text removes it).
    Q_INVOKABLE void setApiKey(const QString &key);
    // One tiny request with the current fields.
    Q_INVOKABLE void test();

    QCoro::Task<void> loadTask();

Q_SIGNALS:
    void settingUpdated();
    void providerUpdated();
    void baseUrlUpdated();
    void modelUpdated();
    void hasKeyUpdated();
    void keyringStatusUpdated();
    void testUpdated();
    void loaded();
    // A key write reached the keyring (or failed: keyringStatus says why).
    void keyStored();
    void usageUpdated();

private:
    AiSettings current() const;
    void apply();
    void store(const QString &key, const QString &value);
    void setKeyringStatus(const QString &text);

    std::shared_ptr<AiSentenceService> m_service;
    QPointer<SettingStore> m_setting;
    QString m_provider, m_baseUrl, m_model, m_key, m_keyringStatus, m_testResult;
    bool m_testing = false, m_testPassed = false;
    int m_testSerial = 0;
    AiSentenceService::Usage m_usage;
    QTimer m_usageTimer;
};

} // namespace wl
