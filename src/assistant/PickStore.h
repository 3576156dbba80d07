#pragma once

#include "core/Result.h"

#include <QJsonObject>
#include <QObject>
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
// lookup back to its caller.
// Thread: the front end's (UI) thread. `host`, `client`, `global` and `settings` must outlive
// the store.
class PickStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceUpdated)
    Q_PROPERTY(QString uuid READ uuid WRITE setUuid NOTIFY uuidUpdated)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingUpdated)
    Q_PROPERTY(QJsonObject remote READ remote WRITE setRemote NOTIFY remoteUpdated)
    // Never changed: the lookup client turns the empty engine into "ai" when the setting
    // `defaultUseAI` is on.
    Q_PROPERTY(QString engine READ engine CONSTANT)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelUpdated)
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(bool isZH READ isZH NOTIFY isZHUpdated)
    Q_PROPERTY(bool isWord READ isWord NOTIFY isWordUpdated)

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
    QString uuid() const { return m_uuid; }
    bool loading() const { return m_loading; }
    QJsonObject remote() const { return m_remote; }
    QString engine() const { return m_engine; }
    QString model() const { return m_model; }
    QString kind() const { return m_kind; }
    bool isZH() const { return m_source == QLatin1String("zh"); }
    bool isWord() const;

    void setSource(const QString &v);
    void setUuid(const QString &v);
    void setLoading(bool v);
    void setRemote(const QJsonObject &v);
    void setModel(const QString &v);

    // Empties `remote`, so the previous answer is gone at once.
    Q_INVOKABLE void start();

    // Looks `text` up with (engine, model, kind). Completes once the answer is handled: stored
    // (and `loading` cleared) when no later query has started meanwhile, dropped otherwise.
    // A failed lookup changes nothing and fails with the lookup client's error text, also
    // when a later query has superseded it.
    QCoro::Task<Result<void>> query(QString text);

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

private:
    HostChannel &m_host;
    LookupClient &m_client;
    GlobalStore &m_global;
    SettingStore &m_settings;

    QString m_source = QStringLiteral("en");
    QString m_uuid = QStringLiteral("");
    bool m_loading = false;
    QJsonObject m_remote;
    const QString m_engine = QStringLiteral("");
    QString m_model = QStringLiteral("translation");
    const QString m_kind = QStringLiteral("prefix");
};

} // namespace wl
