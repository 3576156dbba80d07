#pragma once

#include "support/FakeHostChannel.h"

#include <QJsonValue>
#include <QObject>
#include <QVariantList>

#include <memory>
#include <vector>

namespace wl {
class FrontEnd;
class FakeShortcutBackend;
class GlobalShortcuts;
} // namespace wl

namespace wl::test {

// The fake host of the Qt Quick tests (QML singleton `TestHost` of module WordlarkTest): builds
// real front ends over FakeHostChannels that share one bus and one settings state (two
// windows of one process), and lets a test read what they sent.
//  - frontEnd("main") has the global-shortcut operations, over a recording grab backend.
//  - calls(fe) lists the channel's calls as {name, args} (host commands by name, events as
//    "emit <name>" with {payload}, store operations as "store.set" ...); callNames(fe) just
//    the names; clearCalls(fe) forgets them.
//  - setting(key) is the settings file's current value of `key`; saved(key) as last saved.
//  - grabs() lists the grab backend's calls ("grab(<accelerator>)", "release(...)").
// Front ends live until the test program ends (views made in a test may outlive it).
class QuickTestHost : public QObject
{
    Q_OBJECT
    // <build>/screenshots, created on first use.
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
public:
    explicit QuickTestHost(QObject *parent = nullptr);
    ~QuickTestHost() override;

    QString screenshotDir() const;

    Q_INVOKABLE QObject *frontEnd(const QString &label = QStringLiteral("main"));
    Q_INVOKABLE QVariantList calls(QObject *frontEnd) const;
    Q_INVOKABLE QStringList callNames(QObject *frontEnd) const;
    Q_INVOKABLE void clearCalls(QObject *frontEnd);
    Q_INVOKABLE QJsonValue setting(const QString &key) const;
    // Empties the settings file and launch at login (for the front ends made after it).
    Q_INVOKABLE void resetSettings();
    Q_INVOKABLE QJsonValue saved(const QString &key) const;
    Q_INVOKABLE QStringList grabs() const;
    // The window size the front end last asked its host for.
    Q_INVOKABLE QSizeF windowSize(QObject *frontEnd) const;
    // Makes host command `name` fail with `error` on this front end's channel.
    Q_INVOKABLE void fail(QObject *frontEnd, const QString &name, const QString &error);
    // An event from the host (as the tray sends "open_setting").
    Q_INVOKABLE void post(const QString &name, const QJsonValue &payload = QJsonValue(QJsonValue::Undefined));
    // Marks a window as shown or hidden for the front ends' visibility questions.
    Q_INVOKABLE void setWindowVisible(const QString &label, bool visible);
    // The launcher store's model as the page selection sets it, without its events.
    Q_INVOKABLE void setModel(QObject *frontEnd, const QString &model);

private:
    struct Window;
    Window *find(QObject *frontEnd) const;

    EventBus m_bus;
    FakeHostState m_state;
    std::vector<std::unique_ptr<Window>> m_windows;
};

} // namespace wl::test
