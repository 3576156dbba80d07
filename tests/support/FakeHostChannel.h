#pragma once

#include "assistant/HostChannel.h"
#include "host/EventBus.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace wl::test {

// What the fake host keeps for every channel attached to it: the settings stores (in memory),
// launch at login, window visibility and the clipboard. Share one between two channels to
// play both windows of one process.
struct FakeHostState {
    QHash<QString, QJsonObject> stores; // store path -> current map (what get/set see)
    QHash<QString, QJsonObject> saved;  // store path -> map as the last save wrote it
    bool autostart = false;
    QSet<QString> visibleWindows; // labels of the windows shown
    QString clipboard;
};

// One answer the fake holds back until the test releases it.
class HeldAnswer : public QObject
{
    Q_OBJECT
public:
    QJsonObject args;
    Result<QJsonValue> answer = QJsonValue();
    bool released = false;
Q_SIGNALS:
    void settled();
};

// Scripted host channel for front-end tests.
//  - Every channel operation is recorded in order in `calls`: host commands by their name;
//    the others as "store.get" {path,key}, "store.set" {path,key,value}, "store.save" {path},
//    "autostart.enable", "autostart.disable", "autostart.isEnabled", "clipboard" {text}, and
//    events as "emit <name>" {payload}.
//  - Unscripted host commands answer null; store and launch-at-login operations work on the
//    shared FakeHostState. script()/fail() replace the answer of any recorded name.
//  - Answers always arrive on a later turn of the event loop, as the real host's do.
//  - With holdRequests(true), `request` answers wait until the test calls release(i, ...),
//    in whatever order it likes; held(i) numbers them in the order they were sent.
//  - Events go through an EventBus; channels built on the same bus all receive every event,
//    the sender included, queued.
class FakeHostChannel : public HostChannel
{
    Q_OBJECT
public:
    struct Call {
        QString name;
        QJsonObject args;
    };
    using Handler = std::function<Result<QJsonValue>(const QJsonObject &args)>;

    // `bus` and `state` default to the channel's own; pass shared ones for two windows.
    explicit FakeHostChannel(QString label = QStringLiteral("main"), EventBus *bus = nullptr,
                             FakeHostState *state = nullptr, QObject *parent = nullptr);
    ~FakeHostChannel() override;

    EventBus &bus() { return *m_bus; }
    FakeHostState &state() { return *m_state; }

    QList<Call> calls;
    QStringList callNames() const;
    QStringList invokeNames() const; // host commands only
    QStringList logLines;
    QSizeF size;

    void script(const QString &name, Handler handler);
    void fail(const QString &name, const QString &error);
    void unscript(const QString &name);

    void holdRequests(bool on) { m_hold = on; }
    int heldCount() const { return int(m_held.size()); }
    QJsonObject held(int i) const { return m_held.at(i)->args; }
    QString heldUrl(int i) const { return held(i).value(QStringLiteral("url")).toString(); }
    // Answers held request `i` (later, from the event loop).
    void release(int i, Result<QJsonValue> answer);

    void setVisible(bool visible);
    // The global-shortcut facility this channel offers (none by default); not owned.
    void setGlobalShortcuts(ShortcutFacility *facility) { m_shortcuts = facility; }
    ShortcutFacility *globalShortcuts() const override { return m_shortcuts; }

    // HostChannel
    QString windowLabel() const override { return m_label; }
    QCoro::Task<Result<QJsonValue>> invoke(QString command, QJsonObject args) override;
    QCoro::Task<Result<QJsonValue>> storeGet(QString path, QString key) override;
    QCoro::Task<Result<void>> storeSet(QString path, QString key, QJsonValue value) override;
    QCoro::Task<Result<void>> storeSave(QString path) override;
    QCoro::Task<Result<void>> autostartEnable() override;
    QCoro::Task<Result<void>> autostartDisable() override;
    QCoro::Task<Result<bool>> autostartIsEnabled() override;
    void emitEvent(QString name, QJsonValue payload = QJsonValue(QJsonValue::Undefined)) override;
    bool windowVisible() const override { return isWindowVisible(m_label); }
    bool isWindowVisible(const QString &label) const override { return m_state->visibleWindows.contains(label); }
    void setWindowSize(QSizeF s) override { size = s; }
    QSizeF windowSize() const override { return size; }
    Result<void> writeClipboard(QString text) override;
    void log(QString line) override { logLines << line; }
    // A notebook of this test process's own (in a temporary folder removed at exit), never the
    // developer's; set `vocabPath` before the front end is built to use another.
    QString vocabularyPath() const override { return vocabPath; }
    QString vocabPath = sharedVocabularyPath();
    static QString sharedVocabularyPath();

private:
    // Records the call and returns the scripted answer, if any.
    std::optional<Result<QJsonValue>> record(const QString &name, const QJsonObject &args);
    QCoro::Task<Result<QJsonValue>> later(Result<QJsonValue> answer);

    QString m_label;
    std::unique_ptr<EventBus> m_ownBus;
    EventBus *m_bus;
    FakeHostState m_ownState;
    FakeHostState *m_state;
    QHash<QString, Handler> m_scripts;
    bool m_hold = false;
    QList<std::shared_ptr<HeldAnswer>> m_held;
    ShortcutFacility *m_shortcuts = nullptr;
};

} // namespace wl::test
