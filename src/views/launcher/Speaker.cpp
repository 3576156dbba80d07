/*
 * Runs one utterance at a time on a QTextToSpeech engine and tracks the language being spoken. A
 * request cancels what plays, records its language, sets voice, rate and pitch, and arms the start
 * timer. The engine's state changes then disarm the timer on Speaking, or clear the language on
 * Ready. An error, an unavailable engine and a timeout all end in fail. The flag m_starting ties
 * these paths together: it is true from just before the engine is asked to speak until speech
 * begins, stops or fails.
 */
#include "views/launcher/Speaker.h"

#include <QLocale>
#include <QTextToSpeech>

#include <algorithm>
#include <cmath>

namespace wl {

Speaker::Speaker(QObject *parent)
    : QObject(parent)
{
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(5000);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        if (m_starting)
            fail();
    });
}

Speaker::~Speaker() = default;

void Speaker::setStartTimeoutMs(int ms)
{
    if (ms == m_startTimer.interval())
        return;
    m_startTimer.setInterval(ms);
    Q_EMIT startTimeoutMsChanged();
}

void Speaker::setEngine(const QString &name)
{
    if (name == m_engine)
        return;
    // Deleting the engine also nulls the QPointer, so the next say builds one under the new name.
    stop();
    delete m_tts;
    m_engine = name;
    Q_EMIT engineChanged();
}

double Speaker::qtRate(double factor)
{
    // The negated test catches NaN as well as zero and negatives; 0 is normal speed. For valid
    // input, 0.5 gives log2 = -1, while 4 gives 2 and is clamped to 1.
    if (!(factor > 0) || !std::isfinite(factor))
        return 0;
    return std::clamp(std::log2(factor), -1.0, 1.0);
}

double Speaker::qtPitch(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value - 1.0, -1.0, 1.0);
}

bool Speaker::ensureEngine()
{
    if (m_tts)
        return m_tts->state() != QTextToSpeech::Error;
    const QStringList engines = QTextToSpeech::availableEngines();
    if (engines.isEmpty() || (!m_engine.isEmpty() && !engines.contains(m_engine)))
        return false;
    m_tts = m_engine.isEmpty() ? new QTextToSpeech(this) : new QTextToSpeech(m_engine, this);
    connect(m_tts, &QTextToSpeech::stateChanged, this,
            [this](QTextToSpeech::State state) { onStateChanged(int(state)); });
    connect(m_tts, &QTextToSpeech::errorOccurred, this, [this] { fail(); });
    return m_tts->state() != QTextToSpeech::Error;
}

void Speaker::say(const QString &lang, const QString &message)
{
    if (m_tts && m_tts->state() == QTextToSpeech::Speaking)
        m_tts->stop();
    const QString text = message.trimmed();
    if (text.isEmpty()) {
        setSpeaking(QString());
        return;
    }
    // Set before the engine is checked, so that a failure has a language to clear.
    setSpeaking(lang);
    if (!ensureEngine()) {
        fail();
        return;
    }
    const QLocale wanted(lang == QLatin1String("zh") ? QLocale::Chinese : QLocale::English);
    const QList<QLocale> locales = m_tts->availableLocales();
    const auto match = std::find_if(locales.begin(), locales.end(),
                                    [&](const QLocale &l) { return l.language() == wanted.language(); });
    if (match != locales.end() && m_tts->locale().language() != wanted.language())
        m_tts->setLocale(*match);
    m_tts->setRate(qtRate(rate));
    m_tts->setPitch(qtPitch(pitch));
    // Flag and timer are set before the engine is called, because a state change reported within
    // that call must find them armed and be able to disarm them.
    m_starting = true;
    m_startTimer.start();
    m_tts->say(text);
    if (m_tts->state() == QTextToSpeech::Error)
        fail();
}

void Speaker::stop()
{
    m_starting = false;
    m_startTimer.stop();
    if (m_tts)
        m_tts->stop();
    setSpeaking(QString());
}

void Speaker::onStateChanged(int state)
{
    switch (QTextToSpeech::State(state)) {
    case QTextToSpeech::Speaking:
        m_starting = false;
        m_startTimer.stop();
        break;
    case QTextToSpeech::Ready:
        // The end of the cancelled utterance may be reported after a new one was asked for.
        if (!m_starting)
            setSpeaking(QString());
        break;
    case QTextToSpeech::Error: fail(); break;
    default: break;
    }
}

void Speaker::fail()
{
    m_starting = false;
    m_startTimer.stop();
    setSpeaking(QString());
    Q_EMIT failed();
}

void Speaker::setSpeaking(const QString &lang)
{
    if (lang == m_speaking)
        return;
    m_speaking = lang;
    Q_EMIT speakingChanged();
}

} // namespace wl
