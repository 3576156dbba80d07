#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QTextToSpeech;

namespace wl {

// The launcher's pronunciation: one utterance at a time through the platform's speech
// service (Qt TextToSpeech: speech-dispatcher on Linux). `speaking` names the badge ("en",
// "zh") whose utterance plays, "" when none does; saying something new cancels the utterance
// that plays. When speech cannot start (no engine, the service answers with an error, or the
// utterance has not begun within `startTimeoutMs`), `speaking` clears and `failed` fires, so a
// badge never spins for ever.
// Thread: UI thread. The engine is created on first use.
class Speaker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString speaking READ speaking NOTIFY speakingChanged)
    // The speech engine by name ("speechd", …); empty: the platform's default.
    Q_PROPERTY(QString engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(int startTimeoutMs READ startTimeoutMs WRITE setStartTimeoutMs NOTIFY startTimeoutMsChanged)

public:
    // Speaking rate and pitch on a scale where 1 is normal (rate: a factor of the normal
    // speed; pitch: 0 … 2), as the launcher asks for them.
    static constexpr double rate = 0.5;
    static constexpr double pitch = 0.5;

    explicit Speaker(QObject *parent = nullptr);
    ~Speaker() override;

    QString speaking() const { return m_speaking; }
    QString engine() const { return m_engine; }
    void setEngine(const QString &name);
    int startTimeoutMs() const { return m_startTimer.interval(); }
    void setStartTimeoutMs(int ms);

    // Speaks `message` for the badge `lang` ("en" or "zh"), with a voice of that language
    // when the engine has one, else its default voice.
    Q_INVOKABLE void say(const QString &lang, const QString &message);
    Q_INVOKABLE void stop();

    // Qt's scales run from −1 to 1 with 0 normal. A rate factor maps logarithmically (half
    // speed −1, double speed 1), a pitch linearly (0 → −1, 1 → 0, 2 → 1); both clamp.
    static double qtRate(double factor);
    static double qtPitch(double value);

Q_SIGNALS:
    void speakingChanged();
    void engineChanged();
    void startTimeoutMsChanged();
    // Speech could not start; `speaking` is already clear.
    void failed();

private:
    bool ensureEngine();
    void setSpeaking(const QString &lang);
    void onStateChanged(int state);
    void fail();

    QPointer<QTextToSpeech> m_tts;
    QString m_engine;
    QString m_speaking;
    // A `say` whose utterance has not been seen playing yet.
    bool m_starting = false;
    QTimer m_startTimer;
};

} // namespace wl
