#include "assistant/FrontEnd.h"

#include "assistant/EngineLookupService.h"
#include "assistant/HostChannel.h"

namespace wl {

FrontEnd::FrontEnd(HostChannel &host, LookupService *builtIn, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_setting(std::make_unique<SettingStore>(host))
    , m_lookup(std::make_unique<LookupClient>(host, *m_setting, builtIn))
    , m_global(std::make_unique<GlobalStore>(host, *m_setting))
    , m_translate(std::make_unique<TranslateStore>(host, *m_lookup, *m_global, *m_setting))
    , m_pick(std::make_unique<PickStore>(host, *m_lookup, *m_global, *m_setting))
{
    // Global shortcuts are registered in the launcher window's front end only.
    if (host.windowLabel() == QLatin1String("main"))
        if (ShortcutFacility *facility = host.globalShortcuts())
            m_shortcuts = std::make_unique<SettingShortcuts>(*m_setting, *facility);
    // Saved words take their base form and meaning from the built-in dictionary when there is one.
    const auto *engine = dynamic_cast<const EngineLookupService *>(builtIn);
    m_vocab = std::make_unique<VocabStore>(host, host.vocabularyPath(), engine ? engine->engine() : nullptr);

    if (host.windowLabel() == QLatin1String("main")) {
        m_lookupSettle.setSingleShot(true);
        m_lookupSettle.setInterval(lookupSettleMs);
        const auto shownWord = [this] {
            return m_translate->isWord() && !m_translate->answerStale() ? m_translate->answerInput().trimmed() : QString();
        };
        const auto follow = [this, shownWord] { m_vocab->setCurrentWord(shownWord()); };
        connect(m_translate.get(), &TranslateStore::isWordUpdated, this, follow);
        connect(m_translate.get(), &TranslateStore::answerInputUpdated, this, follow);
        connect(m_translate.get(), &TranslateStore::answerStaleUpdated, this, follow);
        connect(m_translate.get(), &TranslateStore::remoteUpdated, this, [this, shownWord, follow] {
            follow();
            m_settling = shownWord();
            if (m_settling.isEmpty())
                m_lookupSettle.stop();
            else
                m_lookupSettle.start();
        });
        connect(&m_lookupSettle, &QTimer::timeout, this, [this, shownWord] {
            if (!m_settling.isEmpty() && shownWord() == m_settling)
                m_vocab->recordLookup(m_settling, QStringLiteral("launcher"));
        });
    }
}

FrontEnd::~FrontEnd() = default;

QString FrontEnd::label() const
{
    return m_host.windowLabel();
}

} // namespace wl
