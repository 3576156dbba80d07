/*
 * Runs the launcher's lookups and keeps the state its views bind to. An edit passes through
 * update(), then query(), queryTyped() or the long-text timer, which all meet in startQuery(); a
 * zero-length timer then starts the lookup() coroutine, which applies the answer and closes with
 * finishLookup(). The token in m_uuid ties these steps together: work that carries an older one is
 * dropped. Setters of fields that derived values depend on end in updateDerived(), which
 * recomputes those values in one place. Nothing is locked, so all of it relies on one thread.
 */
#include "assistant/TranslateStore.h"

#include "assistant/GlobalStore.h"
#include "assistant/HostChannel.h"
#include "assistant/LookupClient.h"
#include "assistant/LookupToken.h"
#include "assistant/SettingStore.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>

#include <cmath>

namespace wl {

namespace {

const QString kindPrefix = QStringLiteral("prefix");
const QString kindSuggestion = QStringLiteral("suggestion");
const QString langZH = QStringLiteral("zh");
const QString kindLink = QStringLiteral("link");

// Stores before it signals, so a slot that reads the property sees the new value; an equal value
// is neither stored nor signalled.
template <class T, class Owner>
void assign(Owner *owner, T &field, const T &value, void (Owner::*updated)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(owner->*updated)();
}

} // namespace

TranslateStore::TranslateStore(HostChannel &host, LookupClient &client, GlobalStore &global, SettingStore &settings,
                               QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_client(client)
    , m_global(global)
    , m_settings(settings)
{
    m_debounce.setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop, so several queries made in
    // one turn start one lookup.
    m_debounce.setInterval(0);
    connect(&m_debounce, &QTimer::timeout, this, &TranslateStore::runPendingLookup);
    m_longPause.setSingleShot(true);
    m_longPause.setInterval(aiPauseMs);
    // Goes through query(), not queryTyped(): the pause has already been waited out here, so the
    // AI request must not wait a second time.
    connect(&m_longPause, &QTimer::timeout, this, [this] { query(m_input, {}); });
    connect(&m_settings, &SettingStore::defaultUseAIUpdated, this, &TranslateStore::updateDerived);
    connect(&m_global, &GlobalStore::errorUpdated, this, &TranslateStore::updateDerived);
    updateDerived();
}

void TranslateStore::setInput(const QString &v)
{
    assign(this, m_input, v, &TranslateStore::inputUpdated);
    // Runs even when the text is unchanged; assign() inside it keeps unchanged derived values
    // silent.
    updateDerived();
}

void TranslateStore::setLoading(bool v)
{
    assign(this, m_loading, v, &TranslateStore::loadingUpdated);
    updateDerived();
}

void TranslateStore::setSelected(int v)
{
    assign(this, m_selected, v, &TranslateStore::selectedUpdated);
    updateDerived();
}

QJsonObject TranslateStore::remote() const
{
    // An object that was set is handed back as it is; a lookup's answer is written out as JSON and
    // parsed again on each call, so avoid calling this in a loop.
    if (m_answer.jsonGiven() || !m_answered)
        return m_answer.json();
    return QJsonDocument::fromJson(remoteJson()).object();
}

QByteArray TranslateStore::remoteJson() const
{
    if (m_answer.jsonGiven() || !m_answered)
        return QJsonDocument(m_answer.json()).toJson(QJsonDocument::Compact);
    // A lookup's answer shows the launcher's list as its candidates.
    LookupAnswer parts = m_answer.answer();
    // Dropped so that the object gets a single "candidates" key, the one appended below.
    parts.candidates.reset();
    QByteArray json = lookupAnswerJson(parts);
    json.chop(1); // the closing brace
    // The comma is needed only after another field: a bare "{" has size 1 and becomes
    // {"candidates":[...]}, while {"a":1 becomes {"a":1,"candidates":[...]}.
    json.append(json.size() > 1 ? ",\"candidates\":" : "\"candidates\":");
    candidates::appendJson(json, m_candidates.rows());
    json.append('}');
    return json;
}

void TranslateStore::setRemote(const QJsonObject &v)
{
    if (m_answer.jsonGiven() && m_answer.json() == v)
        return;
    QList<CandidateEntry> entries = candidates::fromJson(v.value(QLatin1String("candidates")).toArray());
    applyAnswer(lookupAnswerFromJson(v), std::move(entries), v);
}

void TranslateStore::applyAnswer(LookupAnswer answer, QList<CandidateEntry> entries, std::optional<QJsonObject> json)
{
    // Must be read before `json` is moved from below: an answer without an object came from a
    // lookup.
    const bool answered = !json;
    const bool listChanged = m_candidates.rows() != entries;
    const AnswerState::Changes changes = m_answer.apply(std::move(answer), std::move(json));
    if (!changes.answer && !listChanged && answered == m_answered)
        return;
    // The flag and the rows are in place before the first signal, because remote() builds its
    // result from both.
    m_answered = answered;
    m_candidates.setRows(std::move(entries));
    Q_EMIT remoteUpdated();
    if (changes.phonetic)
        Q_EMIT phoneticUpdated();
    if (changes.translation)
        Q_EMIT translationUpdated();
    if (changes.translations)
        Q_EMIT translationsUpdated();
    updateDerived();
}

void TranslateStore::setSource(const QString &v)
{
    assign(this, m_source, v, &TranslateStore::sourceUpdated);
    updateDerived();
}

void TranslateStore::setKind(const QString &v)
{
    assign(this, m_kind, v, &TranslateStore::kindUpdated);
    updateDerived();
}

void TranslateStore::updateDerived()
{
    const bool hasWord = m_answer.isWord();
    const QList<CandidateEntry> &entries = m_candidates.rows();
    assign(this, m_firstCandidate, candidates::firstCandidate(entries, m_selected, m_loading, m_input),
           &TranslateStore::firstCandidateUpdated);
    assign(this, m_selectedCandidate, candidates::selectedCandidate(entries, m_selected, m_input),
           &TranslateStore::selectedCandidateUpdated);
    assign(this, m_longText, !hasWord && m_answer.hasTranslations(), &TranslateStore::longTextUpdated);
    assign(this, m_isZH, m_source == langZH, &TranslateStore::isZHUpdated);
    // Kinds other than "prefix" count as AI; "prefix" does so only when the answer is not a word
    // and the settings ask for AI by default.
    assign(this, m_isAI, m_kind != kindPrefix || (!hasWord && m_settings.defaultUseAI()), &TranslateStore::isAIUpdated);
    assign(this, m_isWord, hasWord, &TranslateStore::isWordUpdated);
    // Example: the answer for "car" is held, the input is now "card" and its lookup failed, so the
    // answer is stale. Clearing the error or restoring "car" ends that.
    assign(this, m_answerStale, !m_global.error().isEmpty() && hasAnswer() && m_answerInput != m_input,
           &TranslateStore::answerStaleUpdated);
}

void TranslateStore::setAnswerInput(const QString &text)
{
    assign(this, m_answerInput, text, &TranslateStore::answerInputUpdated);
    updateDerived();
}

// Keeps the token as it is, so a lookup given up here still passes the token check in lookup() and
// ends in its "text != m_input" branch, which turns loading off. The comparison with m_input has
// to come before setInput().
void TranslateStore::update(const QString &text)
{
    // The running lookup is for a text no longer on screen: its answer would not be shown, so
    // its AI request is given up now (a long text waits for a pause before its own query).
    if (m_control && text != m_controlText)
        std::exchange(m_control, nullptr)->cancel();
    // The list on show is worked out again for the new text: its walk starts over.
    if (text != m_input)
        setSelected(-1);
    setKind(kindPrefix);
    setInputChanged(true);
    setInput(text);
    setSource(LookupClient::detect(text));
    // The source must be set first, since it picks the limit: 13 units of Chinese already count as
    // long, while other text needs 30.
    const qsizetype threshold = m_source == langZH ? longTextThresholdZH : longTextThreshold;
    setMiniInput(text.size() >= threshold); // QString::size() counts UTF-16 code units
}

qsizetype TranslateStore::leadingSpace(const QString &text)
{
    qsizetype n = 0;
    // What a script's white space is: Unicode's, and the byte order mark.
    while (n < text.size() && (text.at(n).isSpace() || text.at(n) == QChar(0xfeff)))
        ++n;
    return n;
}

int TranslateStore::edit(const QString &text, bool pasted)
{
    // Nothing in the store has changed on this return: "  hi" gives 2, and the text is taken only
    // when the edit comes back as "hi".
    if (const qsizetype lead = leadingSpace(text))
        return int(lead);
    update(text);
    if (pasted)
        query(text, {});
    else if (!m_miniInput)
        queryTyped(text, {});
    else
        m_longPause.start(); // a long text is looked up once typing rests
    return 0;
}

void TranslateStore::query(const QString &text, std::function<void()> onAnswer)
{
    startQuery(text, std::move(onAnswer), 0);
}

void TranslateStore::queryTyped(const QString &text, std::function<void()> onAnswer)
{
    startQuery(text, std::move(onAnswer), aiPauseMs);
}

int TranslateStore::walkable() const
{
    return m_answerStale ? 0 : int(candidates::shown(m_candidates.rows(), m_input).size());
}

// With three entries shown the walk goes -1, 0, 1, 2, -1. With none shown it stays at -1, as 0 >=
// 0 already wraps.
void TranslateStore::selectNext()
{
    const int next = m_selected + 1;
    setSelected(next >= walkable() ? -1 : std::max(next, 0));
}

void TranslateStore::selectPrevious()
{
    setSelected(std::max(m_selected - 1, -1));
}

QStringList TranslateStore::featureKinds() const
{
    static const QStringList kinds = [] {
        QStringList names;
        for (LookupKind kind : kLookupKinds)
            names << lookupKindName(kind);
        return names << kindLink;
    }();
    return kinds;
}

// Starts no lookup itself: the kind is set first, then the event tells its listeners to query, so
// they find the new kind in place.
bool TranslateStore::askFor(const QString &kind)
{
    if (kind == kindLink || !featureKinds().contains(kind))
        return false;
    setKind(kind);
    m_host.emitEvent(events::query);
    return true;
}

void TranslateStore::startQuery(const QString &text, std::function<void()> onAnswer, int aiPause)
{
    m_longPause.stop();
    // From here on a lookup still in flight fails its token check and returns without touching the
    // state, which is why the streamed text and the control are reset here and not left to it.
    m_uuid = newLookupToken();
    // The running lookup is for an older query now: give it up (its transfer goes).
    if (LookupControlPtr old = std::exchange(m_control, nullptr))
        old->cancel();
    setStreamText(QString());
    setInput(text);
    if (text.isEmpty()) {
        // A step still waiting for its turn carries an older token, so its answer would be
        // dropped anyway: do not send it at all.
        m_debounce.stop();
        m_pendingOnAnswer = {};
        clear();
        return;
    }
    before();
    // A second query in the same turn overwrites these fields, so the earlier call's callback is
    // dropped without running.
    m_pendingToken = m_uuid;
    m_pendingOnAnswer = std::move(onAnswer);
    m_pendingPause = aiPause;
    m_debounce.start();
}

void TranslateStore::runPendingLookup()
{
    // The exchange leaves no callback behind, so what it captured is not kept alive after the
    // lookup. The returned task is discarded; the coroutine runs on without it.
    lookup(std::exchange(m_pendingToken, QString()), std::exchange(m_pendingOnAnswer, {}), m_pendingPause);
}

// The parameters are taken by value because the coroutine outlives the call that started it.
QCoro::Task<> TranslateStore::lookup(QString token, std::function<void()> onAnswer, int aiPause)
{
    // Copies of what the request is made for; they are compared with the live values after the
    // wait.
    const QString text = m_input;
    const QString model = m_model;
    const QString kind = m_kind;
    const QString tone = m_settings.toneStyle();
    // The AI helps with the kinds it answers for a word (unless the settings ask for AI
    // answers everywhere: the lookup client applies that).
    const std::optional<LookupKind> asked = lookupKindFromName(kind);
    const bool ai = asked && lookupKindRow(*asked).aiWordFeature;
    auto named = lookupRequestFromNames(model, kind, ai ? u"ai" : u"", u"");
    if (!named) {
        finishLookup(QStringLiteral("服务请求失败：")
                         + ServiceError(ServiceError::Kind::BadRequest, named.error(), 400).message(),
                     ServiceError(ServiceError::Kind::BadRequest, named.error(), 400));
        co_return;
    }
    LookupRequest request = std::move(*named);
    request.text = text;

    // The store can be destroyed while the coroutine is suspended, so `self` is tested before any
    // member is used again.
    QPointer<TranslateStore> self(this);
    // The AI's text as it streams in, shown while it belongs to what is on screen.
    auto control =
        std::make_shared<LookupControl>(std::chrono::milliseconds(aiPause), [self, token](const QString &soFar) {
            // Through the application object: the store may be going away on its own thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, token, soFar] {
                    // Tested when the queued call runs, not when it is posted: by then a newer
                    // query may have begun or this one may have ended, and late text would
                    // reappear.
                    if (self && token == self->m_uuid && self->m_loading)
                        self->setStreamText(soFar);
                },
                Qt::QueuedConnection);
        });
    m_control = control;
    m_controlText = text;
    request.control = control;
    ServiceResult<LookupAnswer> answer = co_await m_client.request(std::move(request));
    if (!self || token != m_uuid)
        co_return; // superseded: leaves no trace
    // With the token still current, m_control is this lookup's own or already null, so no newer
    // lookup's control is lost. The local `control` keeps the object alive for author() below.
    m_control.reset();
    setStreamText(QString());
    // Made for what is no longer on screen (the text edited without a new query yet, another
    // page, kind or tone): not this text's answer, nor its failure.
    if (text != m_input || model != m_model || kind != m_kind || tone != m_settings.toneStyle()) {
        // Ends the lookup without an error text, because loading would otherwise stay on.
        finishLookup(QString(), ServiceError());
        co_return;
    }
    if (!answer) {
        finishLookup(QStringLiteral("服务请求失败：") + answer.error().message(), answer.error());
        co_return;
    }
    // Reads the candidates before the answer is moved into applyAnswer().
    QList<CandidateEntry> entries = candidates::build(text, answer->candidates.value_or(QList<AnswerCandidate>()));
    const LookupControl::Author author = control->author();
    applyAnswer(std::move(*answer), std::move(entries));
    m_host.log(QStringLiteral("[REMOTE] ") + QString::fromUtf8(remoteJson()));
    // Comes after applyAnswer(), which refreshes m_isAI, the fallback when the author is unknown.
    m_answerFromAI = author == LookupControl::Author::Unknown ? m_isAI : author == LookupControl::Author::Ai;
    setAnswerInput(text);
    finishLookup(QString(), ServiceError());
    // finishLookup() emits signals and an event, and a listener may delete the store; the same
    // holds for the callback below.
    if (!self)
        co_return;
    if (onAnswer)
        onAnswer();
    if (self)
        Q_EMIT self->answered();
}

// The previous answer is kept while the new lookup runs; clearing the error also keeps it from
// counting as stale meanwhile.
void TranslateStore::before()
{
    setLoading(true);
    m_global.setError(QStringLiteral(""));
    setErrorValue(ServiceError());
    m_errorPage = QString();
}

// A lookup's answer counts even when it has no content; an object that was set counts only when it
// is not empty.
bool TranslateStore::hasAnswer() const
{
    return m_answered || !m_answer.json().isEmpty();
}

void TranslateStore::dismissError()
{
    m_global.setError(QStringLiteral(""));
    setErrorValue(ServiceError());
    m_errorPage = QString();
}

void TranslateStore::after(const QJsonValue &result, const QString &error)
{
    // Without an object the old answer and its text stay. An empty object replaces the answer and
    // resets the answer's text to "".
    if (result.isObject()) {
        setRemote(result.toObject());
        setAnswerInput(hasAnswer() ? m_input : QString());
    }
    finishLookup(error, ServiceError());
}

void TranslateStore::setErrorValue(const ServiceError &error)
{
    if (m_answer.setError(error))
        Q_EMIT errorKindUpdated();
}

// An empty error or a kind of None leaves the stored one alone, as before() has already cleared
// both for a lookup. The refresh event goes last, so listeners see the finished state.
void TranslateStore::finishLookup(const QString &error, const ServiceError &kind)
{
    if (!error.isEmpty()) {
        m_global.setError(error);
        m_errorPage = m_model.value();
    }
    if (kind.kind != ServiceError::Kind::None)
        setErrorValue(kind);
    setSelected(-1);
    setLoading(false);
    setInputChanged(false);
    m_host.emitEvent(events::refresh);
}

void TranslateStore::clear()
{
    // An empty object leaves m_answered false, so hasAnswer() is false from here on.
    setRemote(QJsonObject());
    m_answerFromAI = false;
    setAnswerInput(QString());
    setSelected(-1);
    setLoading(false);
    m_host.emitEvent(events::refresh);
}

void TranslateStore::resize(const QVariantMap &size)
{
    // A missing or non-numeric height reads as 0, which the overload below ignores.
    resize(size.value(QStringLiteral("width")).toDouble(), size.value(QStringLiteral("height")).toDouble());
}

void TranslateStore::resize(double /*width*/, double height)
{
    // The finiteness test is needed for NaN, which is not <= 0. A height of 200 gives a window of
    // 550 by 240.
    if (!std::isfinite(height) || height <= 0)
        return;
    m_host.setWindowSize(QSizeF(windowWidth, height + windowMargin));
}

// Only picks the kind for the next query; the caller still has to start it.
void TranslateStore::setKindSuggation(bool suggestion)
{
    setKind(suggestion ? kindSuggestion : kindPrefix);
}

} // namespace wl
