#pragma once

#include "assistant/Candidates.h"
#include "assistant/LookupListModels.h"
#include "assistant/LookupResult.h"
#include "core/LookupControl.h"
#include "core/ServiceError.h"

#include <QJSValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>

namespace wl {

class GlobalStore;
class HostChannel;
class LookupClient;
class SettingStore;

// The `translate` store: the launcher's query (text, kind of answer wanted, last answer, whether
// a lookup runs) and its completion candidates. Field and signal naming follow the store
// conventions in SettingStore.h; the read-only values (candidates … isWord) have a getter and
// an `…Updated` signal that fires whenever their value changes.
//
// Lookups: `query` tags every lookup with a fresh token; only the answer or failure of the
// latest query is applied, and only while the input, model, kind and tone are still the ones
// it was made for; everything older is given up (its transfer aborted) and dropped. Queries
// made in one turn of the event loop are merged into one request, for the last call's text
// and callback. A typed query (`queryTyped`) answers from the dictionary at once, while its AI
// request waits for a pause in typing (aiPause): each newer query gives the waiting one up, so
// typing a sentence costs one AI request.
// Thread: the front end's (UI) thread. `host`, `client`, `global` and `settings` must outlive
// the store.
class TranslateStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputUpdated)
    Q_PROPERTY(bool inputChanged READ inputChanged WRITE setInputChanged NOTIFY inputChangedUpdated)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingUpdated)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedUpdated)
    Q_PROPERTY(QJsonObject remote READ remote WRITE setRemote NOTIFY remoteUpdated)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceUpdated)
    Q_PROPERTY(bool miniInput READ miniInput WRITE setMiniInput NOTIFY miniInputUpdated)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelUpdated)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindUpdated)

    // The candidate list of the last answer (roles: suggestion, prefix, suffix, word,
    // explains, definitions); the same entries as `remote.candidates`.
    Q_PROPERTY(wl::CandidateListModel *candidates READ candidateModel CONSTANT)
    // The word's sense groups (roles: partOfSpeech, definitions) and the example sentences
    // (roles: source, translation) of the last answer.
    Q_PROPERTY(wl::ExplanationListModel *explanations READ explanations CONSTANT)
    Q_PROPERTY(wl::ExampleListModel *examples READ examples CONSTANT)
    // The word's first phonetic ("" when none).
    Q_PROPERTY(QString phonetic READ phonetic NOTIFY phoneticUpdated)
    // What made the latest lookup fail (None after an answer or once a lookup starts); the
    // text users read is the `global` store's `error`. retryAfter: seconds a rate-limited
    // service asked to wait, -1 when it did not say.
    Q_PROPERTY(wl::ServiceError::Kind errorKind READ errorKind NOTIFY errorKindUpdated)
    Q_PROPERTY(int retryAfter READ retryAfter NOTIFY errorKindUpdated)
    Q_PROPERTY(QString firstCandidate READ firstCandidate NOTIFY firstCandidateUpdated)
    Q_PROPERTY(QString selectedCandidate READ selectedCandidate NOTIFY selectedCandidateUpdated)
    Q_PROPERTY(QString translation READ translation NOTIFY translationUpdated)
    // The pieces of the last answer's `translations`, in order (`translation` joins them).
    Q_PROPERTY(QStringList translations READ translations NOTIFY translationsUpdated)
    Q_PROPERTY(bool longText READ longText NOTIFY longTextUpdated)
    Q_PROPERTY(bool isZH READ isZH NOTIFY isZHUpdated)
    Q_PROPERTY(bool isAI READ isAI NOTIFY isAIUpdated)
    Q_PROPERTY(bool isWord READ isWord NOTIFY isWordUpdated)
    // The text whose answer `remote` holds ("" when it holds none), and whether that answer
    // is left over from an earlier text because the lookup of the current one failed (the
    // answer is kept; the views show it as the earlier text's).
    Q_PROPERTY(QString answerInput READ answerInput NOTIFY answerInputUpdated)
    Q_PROPERTY(bool answerStale READ answerStale NOTIFY answerStaleUpdated)
    // The AI's text of the running lookup as far as it has streamed in ("" when nothing has
    // come, and once the lookup ends); it belongs to the current input, model and kind.
    Q_PROPERTY(QString streamText READ streamText NOTIFY streamTextUpdated)
    // Whether `remote`'s translation was written by the AI (not the dictionary's own).
    Q_PROPERTY(bool answerFromAI READ answerFromAI NOTIFY answerFromAIUpdated)
    // The page ("translation" or "polish", the model) whose lookup failed with the `global`
    // store's error; "" while there is none. The error strip shows on that page only.
    Q_PROPERTY(QString errorPage READ errorPage NOTIFY errorPageUpdated)
    // aiPauseMs, for the views.
    Q_PROPERTY(int aiPause READ aiPause CONSTANT)

public:
    // Long-text thresholds of `update`, in UTF-16 code units.
    static constexpr int longTextThresholdZH = 13;
    static constexpr int longTextThreshold = 30;
    // The launcher window is always this wide when `resize` sizes it; its height is the
    // content's plus this margin.
    static constexpr double windowWidth = 550;
    static constexpr double windowMargin = 40;
    // How long the input must rest before a typed query's AI request is sent.
    static constexpr int aiPauseMs = 400;

    TranslateStore(HostChannel &host, LookupClient &client, GlobalStore &global, SettingStore &settings,
                   QObject *parent = nullptr);

    QString input() const { return m_input; }
    bool inputChanged() const { return m_inputChanged; }
    bool loading() const { return m_loading; }
    int selected() const { return m_selected; }
    QJsonObject remote() const { return m_remote; }
    QString source() const { return m_source; }
    bool miniInput() const { return m_miniInput; }
    QString model() const { return m_model; }
    QString kind() const { return m_kind; }

    void setInput(const QString &v);
    void setInputChanged(bool v);
    void setLoading(bool v);
    void setSelected(int v);
    // Also re-reads the candidate list from the object's `candidates`.
    void setRemote(const QJsonObject &v);
    void setSource(const QString &v);
    void setMiniInput(bool v);
    void setModel(const QString &v);
    void setKind(const QString &v);

    // Token of the latest query ("" before the first). Not for views.
    QString uuid() const { return m_uuid; }

    // `remote.candidates` as stored ([] when none).
    QJsonArray candidates() const { return m_remote.value(QLatin1String("candidates")).toArray(); }
    const QList<CandidateEntry> &candidateEntries() const { return m_candidates.rows(); }
    CandidateListModel *candidateModel() { return &m_candidates; }
    ExplanationListModel *explanations() { return &m_explanations; }
    ExampleListModel *examples() { return &m_examples; }
    QString phonetic() const { return m_phonetic; }
    ServiceError::Kind errorKind() const { return m_error.kind; }
    int retryAfter() const { return m_error.retryAfterSeconds; }
    const ServiceError &lastError() const { return m_error; }
    QString firstCandidate() const { return m_firstCandidate; }
    QString selectedCandidate() const { return m_selectedCandidate; }
    QString translation() const { return m_translation; }
    QStringList translations() const { return m_translations; }
    bool longText() const { return m_longText; }
    bool isZH() const { return m_isZH; }
    bool isAI() const { return m_isAI; }
    bool isWord() const { return m_isWord; }
    QString answerInput() const { return m_answerInput; }
    bool answerStale() const { return m_answerStale; }
    QString streamText() const { return m_streamText; }
    int aiPause() const { return aiPauseMs; }
    QString errorPage() const { return m_errorPage; }
    // The failure shown is over (the AI settings were fixed and tested): the error text,
    // its kind and page are cleared.
    Q_INVOKABLE void dismissError();
    bool answerFromAI() const { return m_answerFromAI; }

    // An edit in the input bar: kind back to "prefix", inputChanged, input, source and
    // long-text mode. Sends nothing; a running lookup of another text is given up.
    Q_INVOKABLE void update(const QString &text);

    // Starts a lookup of `text` and returns at once. `onAnswer` runs once, right after the
    // answer to this very query has been applied; never after a failure or when a later query
    // supersedes this one. An empty text clears the answer and sends nothing.
    void query(const QString &text, std::function<void()> onAnswer = {});
    // The same for the views: `onAnswer` is called without arguments when it is callable.
    Q_INVOKABLE void query(const QString &text, const QJSValue &onAnswer);
    // The same for a query made by typing: an AI request waits until no newer query has come
    // for aiPauseMs (dictionary answers come at once).
    void queryTyped(const QString &text, std::function<void()> onAnswer = {});
    Q_INVOKABLE void queryTyped(const QString &text, const QJSValue &onAnswer);

    // The steps of a lookup's life. `after` takes a result object (anything else: none) and
    // an error text (empty: none), then ends the lookup and emits "global_refresh".
    Q_INVOKABLE void before();
    Q_INVOKABLE void after(const QJsonValue &result = QJsonValue(QJsonValue::Undefined),
                           const QString &error = QString());
    Q_INVOKABLE void clear();

    // Fits the launcher window to content `height` high: 550 × (height + 40) logical units.
    // A height of 0 (or a negative or non-finite one) changes nothing; the width is not used.
    Q_INVOKABLE void resize(const QVariantMap &size);
    void resize(double width, double height);

    // Enter in the input bar: "suggestion" with the Command key held, else "prefix".
    // (The operation's established name, misspelt; setKindSuggestion is the same.)
    Q_INVOKABLE void setKindSuggation(bool suggestion);
    Q_INVOKABLE void setKindSuggestion(bool suggestion) { setKindSuggation(suggestion); }

Q_SIGNALS:
    void inputUpdated();
    void inputChangedUpdated();
    void loadingUpdated();
    void selectedUpdated();
    void remoteUpdated();
    void sourceUpdated();
    void miniInputUpdated();
    void modelUpdated();
    void kindUpdated();
    void candidatesUpdated();
    void firstCandidateUpdated();
    void selectedCandidateUpdated();
    void translationUpdated();
    void translationsUpdated();
    void longTextUpdated();
    void isZHUpdated();
    void isAIUpdated();
    void isWordUpdated();
    void phoneticUpdated();
    void errorKindUpdated();
    void answerInputUpdated();
    void answerStaleUpdated();
    void streamTextUpdated();
    void answerFromAIUpdated();
    void errorPageUpdated();

private:
    // The debounced lookup step, run with the arguments of the last query before it.
    void runPendingLookup();
    void startQuery(const QString &text, std::function<void()> onAnswer, int aiPause);
    QCoro::Task<> lookup(QString token, std::function<void()> onAnswer, int aiPause);
    void setStreamText(const QString &text);
    // Stores `answer` as `remote` (its json, candidates already replaced by `entries`) and
    // refreshes the list models; signals what changed.
    void applyRemote(LookupResult answer, QList<CandidateEntry> entries);
    // The end of a lookup (after): error text and kind, selected, loading, inputChanged, refresh.
    void finishLookup(const QString &error, const ServiceError &kind);
    void setErrorValue(const ServiceError &error);
    void setAnswerInput(const QString &text);
    // Recomputes the read-only values and signals those that changed.
    void updateDerived();

    HostChannel &m_host;
    LookupClient &m_client;
    GlobalStore &m_global;
    SettingStore &m_settings;

    QString m_input = QStringLiteral("");
    bool m_inputChanged = false;
    bool m_loading = false;
    int m_selected = 0;
    QJsonObject m_remote;
    QString m_source = QStringLiteral("en");
    bool m_miniInput = false;
    QString m_model = QStringLiteral("translation");
    QString m_kind = QStringLiteral("prefix");
    QString m_uuid = QStringLiteral("");

    QTimer m_debounce;
    QString m_pendingToken;
    std::function<void()> m_pendingOnAnswer;
    int m_pendingPause = 0;
    // The running lookup's hold (give up, streamed text); null when none runs.
    LookupControlPtr m_control;
    QString m_controlText; // the text it looks up

    bool m_hasWord = false;
    bool m_hasTranslations = false;
    CandidateListModel m_candidates;
    ExplanationListModel m_explanations;
    ExampleListModel m_examples;
    QString m_phonetic = QStringLiteral("");
    ServiceError m_error;
    QString m_firstCandidate = QStringLiteral("");
    QString m_selectedCandidate = QStringLiteral("");
    QString m_translation = QStringLiteral("");
    QStringList m_translations;
    bool m_longText = false;
    bool m_isZH = false;
    bool m_isAI = false;
    bool m_isWord = false;
    QString m_answerInput = QStringLiteral("");
    bool m_answerStale = false;
    QString m_streamText;
    bool m_answerFromAI = false;
    QString m_errorPage;
};

} // namespace wl
