#pragma once

#include "assistant/AnswerState.h"
#include "assistant/Candidates.h"
#include "assistant/LookupListModels.h"
#include "core/LookupControl.h"
#include "core/ServiceError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QProperty>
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
    // The state is read-only for the views: they change it through the operations below.
    Q_PROPERTY(QString input READ input NOTIFY inputUpdated)
    Q_PROPERTY(bool inputChanged READ inputChanged NOTIFY inputChangedUpdated)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingUpdated)
    // The highlighted entry of the candidate list (-1: none), walked by selectNext and
    // selectPrevious; back to none with every edit of the text and every answer.
    Q_PROPERTY(int selected READ selected NOTIFY selectedUpdated)
    Q_PROPERTY(QJsonObject remote READ remote NOTIFY remoteUpdated)
    Q_PROPERTY(QString source READ source NOTIFY sourceUpdated)
    Q_PROPERTY(bool miniInput READ miniInput NOTIFY miniInputUpdated)
    Q_PROPERTY(QString model READ model NOTIFY modelUpdated)
    Q_PROPERTY(QString kind READ kind NOTIFY kindUpdated)
    // The kinds of answer the feature row offers for a word, in its order; "link" (last)
    // opens the external dictionary instead of a lookup.
    Q_PROPERTY(QStringList featureKinds READ featureKinds CONSTANT)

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
    bool inputChanged() const { return m_inputChanged.value(); }
    bool loading() const { return m_loading; }
    int selected() const { return m_selected; }
    // The last answer as a JSON object, its candidates as the launcher's list ({suggestion,
    // prefix, suffix, explains}); written when asked for (views, tests, the notebook).
    QJsonObject remote() const;
    // The same as JSON text (the "[REMOTE]" log line).
    QByteArray remoteJson() const;
    // The last answer itself.
    const LookupAnswer &answer() const { return m_answer.answer(); }
    QString source() const { return m_source; }
    bool miniInput() const { return m_miniInput.value(); }
    QString model() const { return m_model.value(); }
    QString kind() const { return m_kind; }

    // The page's model ("translation" or "polish"), set by the page selection.
    void setModel(const QString &v) { m_model = v; }
    // The kind of answer the next query asks for.
    void setKind(const QString &v);
    void setSelected(int v);
    // Also re-reads the candidate list from the object's `candidates`.
    void setRemote(const QJsonObject &v);

    // Token of the latest query ("" before the first). Not for views.
    QString uuid() const { return m_uuid; }

    // `remote.candidates` as stored ([] when none).
    QJsonArray candidates() const { return remote().value(QLatin1String("candidates")).toArray(); }
    const QList<CandidateEntry> &candidateEntries() const { return m_candidates.rows(); }
    CandidateListModel *candidateModel() { return &m_candidates; }
    ExplanationListModel *explanations() { return m_answer.explanations(); }
    ExampleListModel *examples() { return m_answer.examples(); }
    QString phonetic() const { return m_answer.phonetic(); }
    ServiceError::Kind errorKind() const { return m_answer.error().kind; }
    int retryAfter() const { return m_answer.error().retryAfterSeconds; }
    const ServiceError &lastError() const { return m_answer.error(); }
    QString firstCandidate() const { return m_firstCandidate; }
    QString selectedCandidate() const { return m_selectedCandidate; }
    QString translation() const { return m_answer.translation(); }
    QStringList translations() const { return m_answer.translations(); }
    bool longText() const { return m_longText; }
    bool isZH() const { return m_isZH; }
    bool isAI() const { return m_isAI; }
    bool isWord() const { return m_isWord; }
    QString answerInput() const { return m_answerInput; }
    bool answerStale() const { return m_answerStale; }
    QString streamText() const { return m_streamText.value(); }
    int aiPause() const { return aiPauseMs; }
    QString errorPage() const { return m_errorPage.value(); }
    // The failure shown is over (the AI settings were fixed and tested): the error text,
    // its kind and page are cleared.
    Q_INVOKABLE void dismissError();
    bool answerFromAI() const { return m_answerFromAI.value(); }

    // An edit in the input bar: kind back to "prefix", inputChanged, input, source and
    // long-text mode; a new text ends the walk of the candidate list. Sends
    // nothing; a running lookup of another text is given up.
    Q_INVOKABLE void update(const QString &text);
    // An edit in the input bar that the store looks up. A text that starts with white space
    // is not taken: the answer is how many characters the bar removes from its start (its
    // edit then comes again without them). Otherwise the text is taken as by `update` and
    // looked up: a paste (`pasted`) at once; a short text as typed (queryTyped); a long one
    // (miniInput) once no edit has come for aiPauseMs. The answer is then 0.
    Q_INVOKABLE int edit(const QString &text, bool pasted = false);
    // How many characters of white space `text` starts with.
    static qsizetype leadingSpace(const QString &text);

    // Starts a lookup of `text` and returns at once (a long text's lookup still waiting for a
    // pause is given up). `answered` is emitted, and `onAnswer` runs, once, right after the
    // answer to this very query has been applied; never after a failure or when a later query
    // supersedes this one. An empty text clears the answer and sends nothing.
    Q_INVOKABLE void query(const QString &text) { query(text, {}); }
    void query(const QString &text, std::function<void()> onAnswer);
    // The same for a query made by typing: an AI request waits until no newer query has come
    // for aiPauseMs (dictionary answers come at once).
    Q_INVOKABLE void queryTyped(const QString &text) { queryTyped(text, {}); }
    void queryTyped(const QString &text, std::function<void()> onAnswer);

    // The walk of the candidate list, over the entries shown (none while the answer is an
    // earlier text's, see answerStale): the next entry, past the last one none (-1); the
    // previous one, before the first none. From none, next is the first entry.
    Q_INVOKABLE void selectNext();
    Q_INVOKABLE void selectPrevious();
    Q_INVOKABLE void selectNone() { setSelected(-1); }
    // How many entries the walk goes through.
    int walkable() const;

    // A feature of the row under the input bar: the next lookup asks for `kind`, and
    // "global_query" looks the text up again. False, doing nothing, for a kind the row does not
    // offer and for "link" (which the view opens itself).
    Q_INVOKABLE bool askFor(const QString &kind);
    QStringList featureKinds() const;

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
    // The answer to the latest query has just been applied (see query).
    void answered();

private:
    void setInput(const QString &v);
    void setInputChanged(bool v) { m_inputChanged = v; }
    void setLoading(bool v);
    void setSource(const QString &v);
    void setMiniInput(bool v) { m_miniInput = v; }

    // The debounced lookup step, run with the arguments of the last query before it.
    void runPendingLookup();
    void startQuery(const QString &text, std::function<void()> onAnswer, int aiPause);
    QCoro::Task<> lookup(QString token, std::function<void()> onAnswer, int aiPause);
    void setStreamText(const QString &text) { m_streamText = text; }
    // Stores `answer` (`json`: what `remote` shows for it, when given) with the candidate list
    // `entries` and refreshes the list models; signals what changed.
    void applyAnswer(LookupAnswer answer, QList<CandidateEntry> entries,
                     std::optional<QJsonObject> json = std::nullopt);
    // The end of a lookup (after): error text and kind, selected, loading, inputChanged, refresh.
    void finishLookup(const QString &error, const ServiceError &kind);
    void setErrorValue(const ServiceError &error);
    void setAnswerInput(const QString &text);
    // Whether `remote` holds an answer (a lookup's, or a non-empty object that was set).
    bool hasAnswer() const;
    // Recomputes the read-only values and signals those that changed.
    void updateDerived();

    HostChannel &m_host;
    LookupClient &m_client;
    GlobalStore &m_global;
    SettingStore &m_settings;

    // The fields below that are bindable properties signal their change themselves, and only
    // a real one; the others go through assign() in TranslateStore.cpp.
    QString m_input = QStringLiteral("");
    Q_OBJECT_BINDABLE_PROPERTY(TranslateStore, bool, m_inputChanged, &TranslateStore::inputChangedUpdated)
    bool m_loading = false;
    int m_selected = 0;
    AnswerState m_answer;
    bool m_answered = false; // m_answer came from a lookup (not set as an object)
    QString m_source = QStringLiteral("en");
    Q_OBJECT_BINDABLE_PROPERTY(TranslateStore, bool, m_miniInput, &TranslateStore::miniInputUpdated)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(TranslateStore, QString, m_model, QStringLiteral("translation"),
                                         &TranslateStore::modelUpdated)
    QString m_kind = QStringLiteral("prefix");
    QString m_uuid = QStringLiteral("");

    QTimer m_debounce;
    // A long text's lookup, waiting for a pause in typing.
    QTimer m_longPause;
    QString m_pendingToken;
    std::function<void()> m_pendingOnAnswer;
    int m_pendingPause = 0;
    // The running lookup's hold (give up, streamed text); null when none runs.
    LookupControlPtr m_control;
    QString m_controlText; // the text it looks up

    CandidateListModel m_candidates;
    QString m_firstCandidate = QStringLiteral("");
    QString m_selectedCandidate = QStringLiteral("");
    bool m_longText = false;
    bool m_isZH = false;
    bool m_isAI = false;
    bool m_isWord = false;
    QString m_answerInput = QStringLiteral("");
    bool m_answerStale = false;
    Q_OBJECT_BINDABLE_PROPERTY(TranslateStore, QString, m_streamText, &TranslateStore::streamTextUpdated)
    Q_OBJECT_BINDABLE_PROPERTY(TranslateStore, bool, m_answerFromAI, &TranslateStore::answerFromAIUpdated)
    Q_OBJECT_BINDABLE_PROPERTY(TranslateStore, QString, m_errorPage, &TranslateStore::errorPageUpdated)
};

} // namespace wl
