#pragma once

#include "assistant/AnswerState.h"
#include "core/LookupControl.h"
#include "core/Result.h"
#include "core/ServiceError.h"

#include <QJsonObject>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

namespace wl {

class GlobalStore;
class HostChannel;
class LookupClient;
class SettingStore;

// The `pick` store: the pick window's lookup (mode, last answer, whether a lookup runs) and the
// pick window's size. Field and signal naming follow the store conventions in SettingStore.h.
// Unlike the launcher's store it builds no candidates, debounces nothing and hands a failed
// lookup back to its caller. A newer query gives the older one up (its AI transfer is
// aborted; the older caller gets a failure).
// Thread: the front end's (UI) thread. `host`, `client`, `global` and `settings` must outlive
// the store.
class PickStore : public QObject
{
    Q_OBJECT
    // The state is read-only for the views: the pick controller and the store's operations
    // change it.
    Q_PROPERTY(QString source READ source NOTIFY sourceUpdated)
    Q_PROPERTY(QString uuid READ uuid NOTIFY uuidUpdated)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingUpdated)
    Q_PROPERTY(QJsonObject remote READ remote NOTIFY remoteUpdated)
    // Never changed: the lookup client turns the empty engine into "ai" when the setting
    // `defaultUseAI` is on.
    Q_PROPERTY(QString engine READ engine CONSTANT)
    Q_PROPERTY(QString model READ model NOTIFY modelUpdated)
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(bool isZH READ isZH NOTIFY isZHUpdated)
    Q_PROPERTY(bool isWord READ isWord NOTIFY isWordUpdated)
    // Read from `remote` when it changes: the word's sense groups (roles: partOfSpeech,
    // definitions), the example sentences (roles: source, translation), the word's first
    // phonetic and the translation (the pieces of `translations` joined).
    Q_PROPERTY(wl::ExplanationListModel *explanations READ explanations CONSTANT)
    Q_PROPERTY(wl::ExampleListModel *examples READ examples CONSTANT)
    Q_PROPERTY(QString phonetic READ phonetic NOTIFY remoteUpdated)
    Q_PROPERTY(QString translation READ translation NOTIFY remoteUpdated)
    // The outcome of the latest `lookup` that failed: the lookup client's text ("Error: …",
    // which the view shows after ", err: ") and its kind; "" and None after an answer and
    // while a lookup runs. retryAfter: seconds a rate-limited service asked to wait, or -1.
    Q_PROPERTY(QString error READ error NOTIFY errorUpdated)
    Q_PROPERTY(wl::ServiceError::Kind errorKind READ errorKind NOTIFY errorUpdated)
    Q_PROPERTY(int retryAfter READ retryAfter NOTIFY errorUpdated)
    // The AI's text of the latest query as far as it has streamed in; "" before the first
    // words and once the query has ended.
    Q_PROPERTY(QString streamText READ streamText NOTIFY streamTextUpdated)

public:
    // Bounds of the content width `resize` accepts, the height it gives an empty content, and
    // what the window adds around the content (logical units).
    static constexpr double minWidth = 180;
    static constexpr double maxWidth = 400;
    static constexpr double emptyHeight = 120;
    static constexpr double marginWidth = 25;
    static constexpr double marginHeight = 45;

    PickStore(HostChannel &host, LookupClient &client, GlobalStore &global, SettingStore &settings,
              QObject *parent = nullptr);

    QString source() const { return m_source; }
    QString uuid() const { return m_uuid.value(); }
    bool loading() const { return m_loading.value(); }
    // The last answer as a JSON object (written when asked for: views, tests, the notebook).
    QJsonObject remote() const { return m_answer.json(); }
    // The last answer itself.
    const LookupAnswer &answer() const { return m_answer.answer(); }
    QString engine() const { return m_engine; }
    QString model() const { return m_model.value(); }
    QString kind() const { return m_kind; }
    bool isZH() const { return m_source == QLatin1String("zh"); }
    bool isWord() const { return m_answer.isWord(); }
    ExplanationListModel *explanations() { return m_answer.explanations(); }
    ExampleListModel *examples() { return m_answer.examples(); }
    QString phonetic() const { return m_answer.phonetic(); }
    QString translation() const { return m_answer.translation(); }
    // The pieces of the answer's translations, in order.
    QStringList translations() const { return m_answer.translations(); }
    // The word's sense groups of the answer.
    const QList<WordExplain> &explains() const { return m_answer.explains(); }
    QString error() const { return m_answer.error().message(); }
    ServiceError::Kind errorKind() const { return m_answer.error().kind; }
    int retryAfter() const { return m_answer.error().retryAfterSeconds; }
    QString streamText() const { return m_streamText.value(); }

    // Each setter signals only a real change.
    void setSource(const QString &v);
    void setUuid(const QString &v) { m_uuid = v; }
    void setLoading(bool v) { m_loading = v; }
    void setRemote(const QJsonObject &v);
    void setModel(const QString &v) { m_model = v; }

    // Empties `remote`, so the previous answer is gone at once.
    Q_INVOKABLE void start();

    // Looks `text` up with (engine, model, kind). Completes once the answer is handled: stored
    // (and `loading` cleared) when no later query has started meanwhile, dropped otherwise.
    // A failed lookup changes nothing and fails with the lookup client's error (its text is
    // error.message()), also when a later query has superseded it.
    QCoro::Task<ServiceResult<void>> query(QString text);

    // The view's whole cycle for QML, returning at once: `start`, `loading` := true, `query`,
    // then `loading` := false and, for the latest lookup only, `error`/`errorKind` set (or
    // cleared) and `finished(ok)` emitted. A superseded lookup leaves no trace.
    Q_INVOKABLE void lookup(const QString &text);

    // Sets the pick window to the content's size: width clamped to 180…400, a height of 0 taken
    // as 120, plus 25 × 45 around it. Negative or non-finite values count as 0.
    Q_INVOKABLE void resize(const QVariantMap &size);
    void resize(double width, double height);

Q_SIGNALS:
    void sourceUpdated();
    void uuidUpdated();
    void loadingUpdated();
    void remoteUpdated();
    void modelUpdated();
    void isZHUpdated();
    void isWordUpdated();
    void errorUpdated();
    void streamTextUpdated();
    // The latest `lookup` has ended: answered (ok) or failed (see `error`).
    void finished(bool ok);
    // The latest `query` has ended (answered, failed or given up).
    void queryEnded();

private:
    QCoro::Task<> runLookup(QString text);
    void applyAnswer(LookupAnswer answer, std::optional<QJsonObject> json = std::nullopt);
    void setErrorValue(const ServiceError &error);

    HostChannel &m_host;
    LookupClient &m_client;
    GlobalStore &m_global;
    SettingStore &m_settings;

    QString m_source = QStringLiteral("en");
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(PickStore, QString, m_uuid, QStringLiteral(""), &PickStore::uuidUpdated)
    Q_OBJECT_BINDABLE_PROPERTY(PickStore, bool, m_loading, &PickStore::loadingUpdated)
    AnswerState m_answer;
    const QString m_engine = QStringLiteral("");
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(PickStore, QString, m_model, QStringLiteral("translation"),
                                         &PickStore::modelUpdated)
    const QString m_kind = QStringLiteral("prefix");

    quint64 m_lookups = 0; // counts `lookup` calls; the latest one reports
    Q_OBJECT_BINDABLE_PROPERTY(PickStore, QString, m_streamText, &PickStore::streamTextUpdated)
    LookupControlPtr m_control; // the latest query's, while it runs
};

} // namespace wl
