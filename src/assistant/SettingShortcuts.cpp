/*
 * Binds four global shortcuts to window events and lets each one alternate between two
 * accelerators. `init` loads the settings and registers what they hold; registrations go through
 * `registerFor`, which pairs the accelerator with a press handler and records it in
 * `m_registered`. `switchShortcut` does the work of the four public switches and changes three
 * places in a fixed order: the registration, the settings file, the in-memory setting. The press
 * handlers change no settings; they ask the host whether a window is visible and emit show or hide
 * events.
 */
#include "assistant/SettingShortcuts.h"

#include "assistant/GlobalStore.h"
#include "assistant/HostChannel.h"
#include "assistant/SettingStore.h"
#include "assistant/ShortcutFacility.h"

#include <QJsonObject>

namespace wl {

namespace {

// Maps a shortcut to its key in the settings file; `switchShortcut` reads and writes the file
// under it. A value outside the enum falls through to an empty key.
QString keyOf(SettingShortcuts::Which which)
{
    switch (which) {
    case SettingShortcuts::Launcher: return SettingStore::translateShortcutKey;
    case SettingShortcuts::PickTranslate: return SettingStore::pickTranslateShortcutKey;
    case SettingShortcuts::PickPolish: return SettingStore::pickPolishShortcutKey;
    case SettingShortcuts::PickOcr: return SettingStore::pickOcrShortcutKey;
    }
    return {};
}

// The second accelerator of each cycle. Elsewhere than on macOS a grab of Shift with a plain
// letter or Space would take that character from every application, so Alt comes with it.
#if defined(Q_OS_MACOS)
const QString kAlternateLauncher = QStringLiteral("Shift+Space");
const QString kAlternatePickTranslate = QStringLiteral("Shift+C");
const QString kAlternatePickPolish = QStringLiteral("Shift+V");
const QString kAlternatePickOcr = QStringLiteral("Shift+X");
#else
const QString kAlternateLauncher = QStringLiteral("Shift+Alt+Space");
const QString kAlternatePickTranslate = QStringLiteral("Shift+Alt+C");
const QString kAlternatePickPolish = QStringLiteral("Shift+Alt+V");
const QString kAlternatePickOcr = QStringLiteral("Shift+Alt+X");
#endif

} // namespace

// The order matters: `switchShortcut` treats position 0, the default, as the place of an
// accelerator it can't find here.
QStringList SettingShortcuts::cycle(Which which)
{
    switch (which) {
    case Launcher: return {SettingStore::defaultTranslateShortcut, kAlternateLauncher};
    case PickTranslate: return {SettingStore::defaultPickTranslateShortcut, kAlternatePickTranslate};
    case PickPolish: return {SettingStore::defaultPickPolishShortcut, kAlternatePickPolish};
    case PickOcr: return {SettingStore::defaultPickOcrShortcut, kAlternatePickOcr};
    }
    return {};
}

SettingShortcuts::SettingShortcuts(SettingStore &settings, ShortcutFacility &shortcuts, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_shortcuts(shortcuts)
{
}

// Reads the accelerator from the in-memory settings, which is why `init` loads them before it
// registers anything.
QString SettingShortcuts::field(Which which) const
{
    switch (which) {
    case Launcher: return m_settings.translateShortcut();
    case PickTranslate: return m_settings.pickTranslateShortcut();
    case PickPolish: return m_settings.pickPolishShortcut();
    case PickOcr: return m_settings.pickOcrShortcut();
    }
    return {};
}

void SettingShortcuts::setField(Which which, const QString &value)
{
    switch (which) {
    case Launcher: m_settings.setTranslateShortcut(value); break;
    case PickTranslate: m_settings.setPickTranslateShortcut(value); break;
    case PickPolish: m_settings.setPickPolishShortcut(value); break;
    case PickOcr: m_settings.setPickOcrShortcut(value); break;
    }
}

Result<void> SettingShortcuts::registerFor(Which which, const QString &accelerator)
{
    ShortcutFacility::Handler handler;
    switch (which) {
    case Launcher: handler = [this] { pressLauncher(); }; break;
    case PickTranslate: handler = [this] { pressPickTranslate(); }; break;
    case PickPolish: handler = [this] { pressPickPolish(); }; break;
    case PickOcr: handler = [this] { pressPickOcr(); }; break;
    }
    Result<void> ok = m_shortcuts.registerShortcut(accelerator, std::move(handler));
    // Recorded on success alone, so `registered()` doesn't name an accelerator the facility
    // refused.
    if (ok)
        m_registered[which] = accelerator;
    return ok;
}

QCoro::Task<Result<void>> SettingShortcuts::init()
{
    const Result<void> loaded = co_await m_settings.load();
    if (!loaded)
        co_return loaded;
    // The first refusal ends the loop; shortcuts registered before it stay registered and the ones
    // after it are not tried.
    for (Which which : {Launcher, PickTranslate, PickPolish, PickOcr}) {
        if (Result<void> ok = registerFor(which, field(which)); !ok)
            co_return ok;
    }
    co_return Result<void>{};
}

// A failure returns at once without undoing the steps before it, so the order of the steps decides
// what remains in force.
QCoro::Task<Result<void>> SettingShortcuts::switchShortcut(Which which)
{
    const QStringList accelerators = cycle(which);
    const QString key = keyOf(which);

    // 1–4: where the stored accelerator stands in the cycle (not in it: position 0), and the
    // next position.
    const Result<QJsonValue> stored = co_await m_settings.host().storeGet(SettingStore::storePath, key);
    if (!stored)
        co_return fail(stored.error());
    // A missing or non-text entry searches for an empty string, isn't found, and so counts as the
    // default, just as `SettingStore::load` treats it.
    qsizetype pos = accelerators.indexOf(stored->isString() ? stored->toString() : QString());
    if (pos < 0)
        pos = 0;
    // The modulo wraps at the end: with two entries, position 0 leads to 1, and 1 leads to (1 + 1)
    // % 2 = 0.
    const QString next = accelerators.at((pos + 1) % accelerators.size());

    // 5: let go of the old accelerator. That is the one this shortcut holds; it differs from
    // the cycle's entry only when the file named an accelerator outside the cycle, which init
    // registered as it was — releasing the cycle's entry instead would leave that one grabbed.
    const QString old = m_registered[which].isEmpty() ? accelerators.at(pos) : m_registered[which];
    if (Result<void> ok = m_shortcuts.unregisterShortcut(old); !ok)
        co_return ok;
    // From here until `registerFor` succeeds, `registered()` reports none.
    m_registered[which].clear();

    // 6–8: the new accelerator, then the file, then the state.
    if (Result<void> ok = registerFor(which, next); !ok)
        co_return ok;
    // If writing fails, the new accelerator stays registered and recorded, but `setField` is not
    // reached, so the in-memory setting keeps the old name.
    if (Result<void> ok = co_await m_settings.storeAndSave(key, next); !ok)
        co_return ok;
    setField(which, next);
    co_return Result<void>{};
}

QCoro::Task<Result<void>> SettingShortcuts::switchTranslateShortcut()
{
    co_return co_await switchShortcut(Launcher);
}

QCoro::Task<Result<void>> SettingShortcuts::switchPickTranslateShortcut()
{
    co_return co_await switchShortcut(PickTranslate);
}

QCoro::Task<Result<void>> SettingShortcuts::switchPickPolishShortcut()
{
    co_return co_await switchShortcut(PickPolish);
}

QCoro::Task<Result<void>> SettingShortcuts::switchPickOcrShortcut()
{
    co_return co_await switchShortcut(PickOcr);
}

void SettingShortcuts::pressLauncher()
{
    HostChannel &host = m_settings.host();
    if (host.isWindowVisible(QStringLiteral("main"))) {
        host.emitEvent(events::hide);
        return;
    }
    host.emitEvent(events::pickHide);
    host.emitEvent(events::show);
}

void SettingShortcuts::pressPickTranslate()
{
    HostChannel &host = m_settings.host();
    if (host.isWindowVisible(QStringLiteral("pick")))
        host.emitEvent(events::pickHide);
    else
        host.emitEvent(events::pickShow);
}

// Visibility alone decides: a press while the pick window shows a translation hides it instead of
// switching it to polish.
void SettingShortcuts::pressPickPolish()
{
    HostChannel &host = m_settings.host();
    if (host.isWindowVisible(QStringLiteral("pick")))
        host.emitEvent(events::pickHide);
    else
        host.emitEvent(events::pickShow, QJsonObject{{QStringLiteral("action"), QStringLiteral("polish")}});
}

// The payload's action is what sets this apart from the translate press, which sends none.
void SettingShortcuts::pressPickOcr()
{
    HostChannel &host = m_settings.host();
    if (host.isWindowVisible(QStringLiteral("pick")))
        host.emitEvent(events::pickHide);
    else
        host.emitEvent(events::pickShow, QJsonObject{{QStringLiteral("action"), QStringLiteral("ocr")}});
}

} // namespace wl
