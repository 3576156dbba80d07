/*
 * Builds front ends on fake host channels and lets a QML test inspect and steer them. The channels
 * are given the same bus and state, so a posted event or a changed setting is common to the
 * windows, while recorded calls and injected failures belong to one channel. A test passes back
 * the QObject it got from frontEnd(), and find() maps it to the window record holding that
 * channel.
 */
#include "support/QuickTestHost.h"

#include "assistant/FrontEnd.h"
#include "assistant/SettingStore.h"
#include "host/GlobalShortcuts.h"
#include "platform/fake/FakeShortcutBackend.h"

#include <QDir>
#include <QQmlEngine>

namespace wl::test {

// Members are destroyed in reverse order, so each object goes before the one it was built on: the
// front end before its channel, the shortcuts before their grab backend.
struct QuickTestHost::Window {
    std::unique_ptr<FakeHostChannel> channel;
    std::unique_ptr<FakeShortcutBackend> grabs;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::unique_ptr<FrontEnd> frontEnd;
};

QuickTestHost::QuickTestHost(QObject *parent)
    : QObject(parent)
{
}

QuickTestHost::~QuickTestHost()
{
    // Front ends before the channels and facilities they use.
    for (auto &w : m_windows)
        w->frontEnd.reset();
}

QString QuickTestHost::screenshotDir() const
{
    const QString dir = QStringLiteral(WORDLARK_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

QObject *QuickTestHost::frontEnd(const QString &label)
{
    auto w = std::make_unique<Window>();
    w->channel = std::make_unique<FakeHostChannel>(label, &m_bus, &m_state);
    // Other labels leave `grabs` and `shortcuts` null, which is why grabs() tests the pointer.
    if (label == QLatin1String("main")) {
        w->grabs = std::make_unique<FakeShortcutBackend>();
        w->shortcuts = std::make_unique<GlobalShortcuts>(*w->grabs);
        w->channel->setGlobalShortcuts(w->shortcuts.get());
    }
    w->frontEnd = std::make_unique<FrontEnd>(*w->channel);
    QObject *fe = w->frontEnd.get();
    // The host owns it: a parentless object handed to QML would otherwise be the JavaScript
    // engine's, and a garbage collection in the middle of a test would delete it.
    QQmlEngine::setObjectOwnership(fe, QQmlEngine::CppOwnership);
    // The vector may move its unique_ptrs as it grows, but the Window objects stay in place, so
    // pointers handed out earlier remain valid. A repeated label adds another window rather than
    // returning the first.
    m_windows.push_back(std::move(w));
    return fe;
}

// Compares addresses only, so null or an object from elsewhere yields null; callers then return an
// empty result or do nothing.
QuickTestHost::Window *QuickTestHost::find(QObject *frontEnd) const
{
    for (const auto &w : m_windows)
        if (w->frontEnd.get() == frontEnd)
            return w.get();
    return nullptr;
}

QVariantList QuickTestHost::calls(QObject *frontEnd) const
{
    QVariantList out;
    if (Window *w = find(frontEnd))
        for (const auto &c : w->channel->calls)
            out.append(QVariantMap{{QStringLiteral("name"), c.name}, {QStringLiteral("args"), c.args.toVariantMap()}});
    return out;
}

QStringList QuickTestHost::callNames(QObject *frontEnd) const
{
    Window *w = find(frontEnd);
    return w ? w->channel->callNames() : QStringList();
}

void QuickTestHost::clearCalls(QObject *frontEnd)
{
    if (Window *w = find(frontEnd))
        w->channel->calls.clear();
}

QJsonValue QuickTestHost::setting(const QString &key) const
{
    return m_state.stores.value(SettingStore::storePath).value(key);
}

void QuickTestHost::resetSettings()
{
    // Window visibility, recorded calls and existing front ends are left as they are.
    m_state.stores.clear();
    m_state.saved.clear();
    m_state.autostart = false;
}

QJsonValue QuickTestHost::saved(const QString &key) const
{
    return m_state.saved.value(SettingStore::storePath).value(key);
}

QSizeF QuickTestHost::windowSize(QObject *frontEnd) const
{
    Window *w = find(frontEnd);
    return w ? w->channel->size : QSizeF();
}

void QuickTestHost::setModel(QObject *frontEnd, const QString &model)
{
    // Works on the object directly, without find(); anything that is not a FrontEnd is ignored.
    if (auto *fe = qobject_cast<FrontEnd *>(frontEnd))
        fe->translate()->setModel(model);
}

QStringList QuickTestHost::grabs() const
{
    QStringList out;
    // Calls are grouped by window in creation order, so with several "main" front ends the list is
    // not chronological across them.
    for (const auto &w : m_windows)
        if (w->grabs)
            out += w->grabs->calls();
    return out;
}

void QuickTestHost::fail(QObject *frontEnd, const QString &name, const QString &error)
{
    if (Window *w = find(frontEnd))
        w->channel->fail(name, error);
}

void QuickTestHost::post(const QString &name, const QJsonValue &payload)
{
    m_bus.post(name, payload);
}

void QuickTestHost::setWindowVisible(const QString &label, bool visible)
{
    if (visible)
        m_state.visibleWindows.insert(label);
    else
        m_state.visibleWindows.remove(label);
}

} // namespace wl::test
