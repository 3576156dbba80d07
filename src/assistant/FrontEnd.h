#pragma once

#include "assistant/GlobalStore.h"
#include "assistant/LookupClient.h"
#include "assistant/PickStore.h"
#include "assistant/SettingShortcuts.h"
#include "assistant/SettingStore.h"
#include "assistant/TranslateStore.h"
#include "assistant/VocabStore.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace wl {

class HostChannel;

// One window's user-interface layer: its own `global`, `setting`, `translate` and `pick`
// stores and its lookup client, all reaching the host through the window's channel. Two
// front ends (windows "main" and "pick") never touch each other; they meet only on the event
// bus and in the host's settings store.
// Thread: UI thread. `host` must outlive the front end.
class FrontEnd : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(wl::GlobalStore *global READ global CONSTANT)
    Q_PROPERTY(wl::SettingStore *setting READ setting CONSTANT)
    Q_PROPERTY(wl::TranslateStore *translate READ translate CONSTANT)
    Q_PROPERTY(wl::PickStore *pick READ pick CONSTANT)
    Q_PROPERTY(wl::SettingShortcuts *shortcuts READ shortcuts CONSTANT)
    // The vocabulary notebook (saved words, review, lookup history).
    Q_PROPERTY(wl::VocabStore *vocab READ vocab CONSTANT)

public:
    // `builtIn`: the built-in dictionary service shared by every window (null: lookups go over
    // HTTP to the fallback address unless the user set one); must outlive the front end.
    explicit FrontEnd(HostChannel &host, LookupService *builtIn = nullptr, QObject *parent = nullptr);
    ~FrontEnd() override;

    QString label() const;
    HostChannel &host() const { return m_host; }
    GlobalStore *global() const { return m_global.get(); }
    SettingStore *setting() const { return m_setting.get(); }
    TranslateStore *translate() const { return m_translate.get(); }
    PickStore *pick() const { return m_pick.get(); }
    // The global-shortcut operations of `setting`: only the launcher window's front end has
    // them, and only when the host offers global shortcuts; null otherwise.
    SettingShortcuts *shortcuts() const { return m_shortcuts.get(); }
    LookupClient &lookup() const { return *m_lookup; }
    VocabStore *vocab() const { return m_vocab.get(); }

private:
    HostChannel &m_host;
    // Declaration order is construction order: settings first, the stores that read them after.
    std::unique_ptr<SettingStore> m_setting;
    std::unique_ptr<LookupClient> m_lookup;
    std::unique_ptr<GlobalStore> m_global;
    std::unique_ptr<TranslateStore> m_translate;
    std::unique_ptr<PickStore> m_pick;
    std::unique_ptr<SettingShortcuts> m_shortcuts;
    std::unique_ptr<VocabStore> m_vocab;
    // The launcher counts a word's lookup once its answer has stayed on show this long (the
    // answers to the beginnings of a word typed are not lookups of their own).
    QTimer m_lookupSettle;
    QTimer m_answerFollow;
    QString m_settling;
    bool m_newAnswer = false;

public:
    static constexpr int lookupSettleMs = 1500;
};

} // namespace wl
