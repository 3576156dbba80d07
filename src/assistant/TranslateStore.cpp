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
const QString kindForm = QStringLiteral("form");
const QString engineAI = QStringLiteral("ai");
const QString langZH = QStringLiteral("zh");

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
    m_debounce.setInterval(0);
    connect(&m_debounce, &QTimer::timeout, this, &TranslateStore::runPendingLookup);
    connect(&m_settings, &SettingStore::defaultUseAIUpdated, this, &TranslateStore::updateDerived);
    connect(&m_global, &GlobalStore::errorUpdated, this, &TranslateStore::updateDerived);
    updateDerived();
}

void TranslateStore::setInput(const QString &v)
{
    assign(this, m_input, v, &TranslateStore::inputUpdated);
    updateDerived();
}

void TranslateStore::setInputChanged(bool v)
{
    assign(this, m_inputChanged, v, &TranslateStore::inputChangedUpdated);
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

void TranslateStore::setRemote(const QJsonObject &v)
{
    if (m_remote == v)
        return;
    QList<CandidateEntry> entries = candidates::fromJson(v.value(QLatin1String("candidates")).toArray());
    applyRemote(LookupResult(v), std::move(entries));
}

void TranslateStore::applyRemote(LookupResult answer, QList<CandidateEntry> entries)
{
    if (m_remote == answer.json)
        return;
    m_remote = answer.json;
    m_hasWord = answer.hasWord;
    m_hasTranslations = !m_remote.value(QLatin1String("translations")).toArray().isEmpty();
    m_candidates.setRows(std::move(entries));
    m_explanations.setRows(std::move(answer.explains));
    m_examples.setRows(std::move(answer.examples));
    Q_EMIT remoteUpdated();
    assign(this, m_phonetic, answer.phonetic(), &TranslateStore::phoneticUpdated);
    assign(this, m_translation, answer.translation(), &TranslateStore::translationUpdated);
    assign(this, m_translations, answer.translations, &TranslateStore::translationsUpdated);
    updateDerived();
}

void TranslateStore::setSource(const QString &v)
{
    assign(this, m_source, v, &TranslateStore::sourceUpdated);
    updateDerived();
}

void TranslateStore::setMiniInput(bool v)
{
    assign(this, m_miniInput, v, &TranslateStore::miniInputUpdated);
}

void TranslateStore::setModel(const QString &v)
{
    assign(this, m_model, v, &TranslateStore::modelUpdated);
}

void TranslateStore::setKind(const QString &v)
{
    assign(this, m_kind, v, &TranslateStore::kindUpdated);
    updateDerived();
}

void TranslateStore::updateDerived()
{
    const bool hasWord = m_hasWord;
    const QList<CandidateEntry> &entries = m_candidates.rows();
    assign(this, m_firstCandidate, candidates::firstCandidate(entries, m_selected, m_loading, m_input),
           &TranslateStore::firstCandidateUpdated);
    assign(this, m_selectedCandidate, candidates::selectedCandidate(entries, m_selected, m_input),
           &TranslateStore::selectedCandidateUpdated);
    assign(this, m_longText, !hasWord && m_hasTranslations, &TranslateStore::longTextUpdated);
    assign(this, m_isZH, m_source == langZH, &TranslateStore::isZHUpdated);
    assign(this, m_isAI, m_kind != kindPrefix || (!hasWord && m_settings.defaultUseAI()), &TranslateStore::isAIUpdated);
    assign(this, m_isWord, hasWord, &TranslateStore::isWordUpdated);
    assign(this, m_answerStale, !m_global.error().isEmpty() && !m_remote.isEmpty() && m_answerInput != m_input,
           &TranslateStore::answerStaleUpdated);
}

void TranslateStore::setAnswerInput(const QString &text)
{
    assign(this, m_answerInput, text, &TranslateStore::answerInputUpdated);
    updateDerived();
}

void TranslateStore::update(const QString &text)
{
    // The running lookup is for a text no longer on screen: its answer would not be shown, so
    // its AI request is given up now (a long text waits for a pause before its own query).
    if (m_control && text != m_controlText)
        std::exchange(m_control, nullptr)->cancel();
    setKind(kindPrefix);
    setInputChanged(true);
    setInput(text);
    setSource(LookupClient::detect(text));
    const qsizetype threshold = m_source == langZH ? longTextThresholdZH : longTextThreshold;
    setMiniInput(text.size() >= threshold); // QString::size() counts UTF-16 code units
}

void TranslateStore::query(const QString &text, std::function<void()> onAnswer)
{
    startQuery(text, std::move(onAnswer), 0);
}

void TranslateStore::queryTyped(const QString &text, std::function<void()> onAnswer)
{
    startQuery(text, std::move(onAnswer), aiPauseMs);
}

namespace {

std::function<void()> callbackOf(const QJSValue &onAnswer)
{
    if (!onAnswer.isCallable())
        return {};
    return [onAnswer]() mutable { onAnswer.call(); };
}

} // namespace

void TranslateStore::query(const QString &text, const QJSValue &onAnswer)
{
    query(text, callbackOf(onAnswer));
}

void TranslateStore::queryTyped(const QString &text, const QJSValue &onAnswer)
{
    queryTyped(text, callbackOf(onAnswer));
}

void TranslateStore::startQuery(const QString &text, std::function<void()> onAnswer, int aiPause)
{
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
    m_pendingToken = m_uuid;
    m_pendingOnAnswer = std::move(onAnswer);
    m_pendingPause = aiPause;
    m_debounce.start();
}

void TranslateStore::runPendingLookup()
{
    lookup(std::exchange(m_pendingToken, QString()), std::exchange(m_pendingOnAnswer, {}), m_pendingPause);
}

void TranslateStore::setStreamText(const QString &text)
{
    assign(this, m_streamText, text, &TranslateStore::streamTextUpdated);
}

QCoro::Task<> TranslateStore::lookup(QString token, std::function<void()> onAnswer, int aiPause)
{
    const QString text = m_input;
    LookupOptions options;
    options.engine = (m_kind == kindPrefix || m_kind == kindForm) ? QString() : engineAI;
    options.model = m_model;
    options.kind = m_kind;
    const QString tone = m_settings.toneStyle();

    QPointer<TranslateStore> self(this);
    // The AI's text as it streams in, shown while it belongs to what is on screen.
    auto control =
        std::make_shared<LookupControl>(std::chrono::milliseconds(aiPause), [self, token](const QString &soFar) {
            // Through the application object: the store may be going away on its own thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, token, soFar] {
                    if (self && token == self->m_uuid && self->m_loading)
                        self->setStreamText(soFar);
                },
                Qt::QueuedConnection);
        });
    m_control = control;
    m_controlText = text;
    options.control = control;
    ServiceResult<LookupResult> answer = co_await m_client.request(text, options);
    if (!self || token != m_uuid)
        co_return; // superseded: leaves no trace
    m_control.reset();
    setStreamText(QString());
    // Made for what is no longer on screen (the text edited without a new query yet, another
    // page, kind or tone): not this text's answer, nor its failure.
    if (text != m_input || options.model != m_model || options.kind != m_kind || tone != m_settings.toneStyle()) {
        finishLookup(QString(), ServiceError());
        co_return;
    }
    if (!answer) {
        finishLookup(QStringLiteral("服务请求失败：") + answer.error().message(), answer.error());
        co_return;
    }
    QList<CandidateEntry> entries = candidates::build(text, answer->candidates());
    answer->json.insert(QLatin1String("candidates"), candidates::toJson(entries));
    m_host.log(QStringLiteral("[REMOTE] ")
               + QString::fromUtf8(QJsonDocument(answer->json).toJson(QJsonDocument::Compact)));
    const LookupControl::Author author = control->author();
    applyRemote(std::move(*answer), std::move(entries));
    assign(this, m_answerFromAI,
           author == LookupControl::Author::Unknown ? m_isAI : author == LookupControl::Author::Ai,
           &TranslateStore::answerFromAIUpdated);
    setAnswerInput(text);
    finishLookup(QString(), ServiceError());
    if (onAnswer && self)
        onAnswer();
}

void TranslateStore::before()
{
    setLoading(true);
    m_global.setError(QStringLiteral(""));
    setErrorValue(ServiceError());
    assign(this, m_errorPage, QString(), &TranslateStore::errorPageUpdated);
}

void TranslateStore::dismissError()
{
    m_global.setError(QStringLiteral(""));
    setErrorValue(ServiceError());
    assign(this, m_errorPage, QString(), &TranslateStore::errorPageUpdated);
}

void TranslateStore::after(const QJsonValue &result, const QString &error)
{
    if (result.isObject()) {
        setRemote(result.toObject());
        setAnswerInput(m_remote.isEmpty() ? QString() : m_input);
    }
    finishLookup(error, ServiceError());
}

void TranslateStore::setErrorValue(const ServiceError &error)
{
    if (m_error == error)
        return;
    const bool signal = m_error.kind != error.kind || m_error.retryAfterSeconds != error.retryAfterSeconds;
    m_error = error;
    if (signal)
        Q_EMIT errorKindUpdated();
}

void TranslateStore::finishLookup(const QString &error, const ServiceError &kind)
{
    if (!error.isEmpty()) {
        m_global.setError(error);
        assign(this, m_errorPage, m_model, &TranslateStore::errorPageUpdated);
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
    setRemote(QJsonObject());
    assign(this, m_answerFromAI, false, &TranslateStore::answerFromAIUpdated);
    setAnswerInput(QString());
    setSelected(-1);
    setLoading(false);
    m_host.emitEvent(events::refresh);
}

void TranslateStore::resize(const QVariantMap &size)
{
    resize(size.value(QStringLiteral("width")).toDouble(), size.value(QStringLiteral("height")).toDouble());
}

void TranslateStore::resize(double /*width*/, double height)
{
    if (!std::isfinite(height) || height <= 0)
        return;
    m_host.setWindowSize(QSizeF(windowWidth, height + windowMargin));
}

void TranslateStore::setKindSuggation(bool suggestion)
{
    setKind(suggestion ? kindSuggestion : kindPrefix);
}

} // namespace wl
