/*
 * Builds one window's stores on its host channel and, for the window labelled "main", decides when
 * a shown word counts as looked up. Signals from the translate store start a zero-length timer,
 * whose handler passes the current word to the vocabulary store and starts the longer settle
 * timer. If the same word is still on show when that one fires, the lookup is recorded.
 */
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
    // The cast gives null both for no built-in service and for one of another type; the vocabulary
    // store then gets no dictionary.
    m_vocab = std::make_unique<VocabStore>(host, host.vocabularyPath(), engine ? engine->engine() : nullptr);

    if (host.windowLabel() == QLatin1String("main")) {
        m_lookupSettle.setSingleShot(true);
        m_lookupSettle.setInterval(lookupSettleMs);
        // The answer's fields change one after another: look at them once they all have.
        m_answerFollow.setSingleShot(true);
        // Zero means the next pass of the event loop. Restarting a pending timer replaces it, so a
        // burst of signals leads to a single look.
        m_answerFollow.setInterval(0);
        const auto shownWord = [this] {
            return m_translate->isWord() && !m_translate->answerStale() ? m_translate->answerInput().trimmed()
                                                                        : QString();
        };
        for (auto signal :
             {&TranslateStore::isWordUpdated, &TranslateStore::answerInputUpdated, &TranslateStore::answerStaleUpdated})
            connect(m_translate.get(), signal, &m_answerFollow, qOverload<>(&QTimer::start));
        // A new answer restarts the wait even for the same word, so repeating a lookup can count
        // again.
        connect(m_translate.get(), &TranslateStore::remoteUpdated, this, [this] {
            m_newAnswer = true;
            m_answerFollow.start();
        });
        connect(&m_answerFollow, &QTimer::timeout, this, [this, shownWord] {
            const QString word = shownWord();
            m_vocab->setCurrentWord(word);
            if (word.isEmpty()) {
                m_settling.clear();
                m_lookupSettle.stop();
            } else if (m_newAnswer || word != m_settling) {
                // Typing "hell" and then "hello" within 1500 ms restarts the wait, and only
                // "hello" is recorded.
                m_settling = word;
                m_lookupSettle.start();
            }
            m_newAnswer = false;
        });
        connect(&m_lookupSettle, &QTimer::timeout, this, [this, shownWord] {
            // Compared again because the answer may have changed while m_answerFollow has yet to
            // run.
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
