#pragma once

#include "core/Result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <array>

namespace wl {

class SettingStore;
class ShortcutFacility;

// The global-shortcut operations of the `setting` store: `init` and the three switches, and
// what each shortcut does when pressed. Only the launcher window's front end has one; the
// pick window never registers shortcuts.
//
// Each shortcut has a cycle of two accelerators (the first is the default); switching moves
// it to the other one. A failing step (settings file, registration, unregistration) ends the
// operation there: a registration failure leaves that shortcut without an accelerator while
// the file and the state still name the old one.
// Thread: the front end's (UI) thread. `settings` and `shortcuts` must outlive this object.
class SettingShortcuts : public QObject
{
    Q_OBJECT
public:
    enum Which { Launcher, PickTranslate, PickPolish, PickOcr };

    static QStringList cycle(Which which);

    SettingShortcuts(SettingStore &settings, ShortcutFacility &shortcuts, QObject *parent = nullptr);

    // `load`, then registers the launcher, pick-translate, pick-polish and pick-OCR shortcuts
    // with the accelerators the settings hold, in this order.
    QCoro::Task<Result<void>> init();
    QCoro::Task<Result<void>> switchTranslateShortcut();
    QCoro::Task<Result<void>> switchPickTranslateShortcut();
    QCoro::Task<Result<void>> switchPickPolishShortcut();
    QCoro::Task<Result<void>> switchPickOcrShortcut();

    // Press handlers. Launcher: "global_hide" when the launcher window is visible, else
    // "global_pick_hide" then "global_show". Pick shortcuts: "global_pick_hide" when the pick
    // window is visible, else "global_pick_show" (translate: no payload; polish:
    // {action: "polish"}). Pick OCR ("截图取词"): the same with {action: "ocr"}.
    void pressLauncher();
    void pressPickTranslate();
    void pressPickPolish();
    void pressPickOcr();

    // The accelerator this object holds registered for `which`; empty when none.
    QString registered(Which which) const { return m_registered[which]; }

private:
    QCoro::Task<Result<void>> switchShortcut(Which which);
    Result<void> registerFor(Which which, const QString &accelerator);
    QString field(Which which) const;
    void setField(Which which, const QString &value);

    SettingStore &m_settings;
    ShortcutFacility &m_shortcuts;
    std::array<QString, 4> m_registered;
};

} // namespace wl
