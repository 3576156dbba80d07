#include "assistant/TranslateStore.h"

#include "assistant/GlobalStore.h"
#include "assistant/HostChannel.h"
#include "assistant/LookupClient.h"
#include "assistant/LookupToken.h"
#include "assistant/SettingStore.h"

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

QString joinTranslations(const QJsonObject &remote)
{
    QString joined;
    for (const QJsonValue &piece : LookupResult{remote}.translations())
        joined += piece.toObject().value(QLatin1String("translation")).toString();
    return joined;
}

} // namespace

TranslateStore::TranslateStore(HostChannel &host, LookupClient &client, GlobalStore &global,
                               SettingStore &settings, QObject *parent)
    : QObject(parent), m_host(host), m_client(client), m_global(global), m_settings(settings)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(0);
    connect(&m_debounce, &QTimer::timeout, this, &TranslateStore::runPendingLookup);
    connect(&m_settings, &SettingStore::defaultUseAIUpdated, this, &TranslateStore::updateDerived);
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
    const bool candidatesDiffer = candidates() != v.value(QLatin1String("candidates")).toArray();
    m_remote = v;
    m_entries = candidates::fromJson(candidates());
    Q_EMIT remoteUpdated();
    if (candidatesDiffer)
        Q_EMIT candidatesUpdated();
    assign(this, m_translation, joinTranslations(m_remote), &TranslateStore::translationUpdated);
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
    const bool hasWord = LookupResult{m_remote}.hasWord();
    assign(this, m_firstCandidate, candidates::firstCandidate(m_entries, m_selected, m_loading, m_input),
           &TranslateStore::firstCandidateUpdated);
    assign(this, m_selectedCandidate, candidates::selectedCandidate(m_entries, m_selected, m_input),
           &TranslateStore::selectedCandidateUpdated);
    assign(this, m_longText, !hasWord && !LookupResult{m_remote}.translations().isEmpty(),
           &TranslateStore::longTextUpdated);
    assign(this, m_isZH, m_source == langZH, &TranslateStore::isZHUpdated);
    assign(this, m_isAI, m_kind != kindPrefix || (!hasWord && m_settings.defaultUseAI()),
           &TranslateStore::isAIUpdated);
    assign(this, m_isWord, hasWord, &TranslateStore::isWordUpdated);
}

void TranslateStore::update(const QString &text)
{
    setKind(kindPrefix);
    setInputChanged(true);
    setInput(text);
    setSource(LookupClient::detect(text));
    const qsizetype threshold = m_source == langZH ? longTextThresholdZH : longTextThreshold;
    setMiniInput(text.size() >= threshold); // QString::size() counts UTF-16 code units
}

void TranslateStore::query(const QString &text, std::function<void()> onAnswer)
{
    m_uuid = newLookupToken();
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
    m_debounce.start();
}

void TranslateStore::query(const QString &text, const QJSValue &onAnswer)
{
    if (!onAnswer.isCallable()) {
        query(text, std::function<void()>());
        return;
    }
    query(text, [onAnswer]() mutable { onAnswer.call(); });
}

void TranslateStore::runPendingLookup()
{
    lookup(std::exchange(m_pendingToken, QString()), std::exchange(m_pendingOnAnswer, {}));
}

QCoro::Task<> TranslateStore::lookup(QString token, std::function<void()> onAnswer)
{
    const QString text = m_input;
    LookupOptions options;
    options.engine = (m_kind == kindPrefix || m_kind == kindForm) ? QString() : engineAI;
    options.model = m_model;
    options.kind = m_kind;

    QPointer<TranslateStore> self(this);
    Result<LookupResult> answer = co_await m_client.request(text, options);
    if (!self || token != m_uuid)
        co_return; // superseded: leaves no trace
    if (!answer) {
        after(QJsonValue(QJsonValue::Undefined), QStringLiteral("服务请求失败：") + answer.error());
        co_return;
    }
    QJsonObject result = answer->json;
    result.insert(QLatin1String("candidates"),
                  candidates::toJson(candidates::build(text, answer->candidates())));
    m_host.log(QStringLiteral("[REMOTE] ")
               + QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)));
    after(result);
    if (onAnswer && self)
        onAnswer();
}

void TranslateStore::before()
{
    setLoading(true);
    m_global.setError(QStringLiteral(""));
}

void TranslateStore::after(const QJsonValue &result, const QString &error)
{
    if (result.isObject())
        setRemote(result.toObject());
    if (!error.isEmpty())
        m_global.setError(error);
    setSelected(-1);
    setLoading(false);
    setInputChanged(false);
    m_host.emitEvent(events::refresh);
}

void TranslateStore::clear()
{
    setRemote(QJsonObject());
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
