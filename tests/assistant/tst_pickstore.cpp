// The pick window's `pick` store against a scripted host whose lookup answers are held and
// released in a chosen order.
#include "assistant/GlobalStore.h"
#include "assistant/LookupClient.h"
#include "assistant/PickStore.h"
#include "assistant/SettingStore.h"
#include "support/FakeHostChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <limits>

using namespace wl;
using wl::test::FakeHostChannel;

namespace {

// Members are built top to bottom and each one takes references to those above it, so the host
// must stay first: it is built before the stores that use it and destroyed after them.
struct Rig {
    FakeHostChannel host{QStringLiteral("pick")};
    SettingStore settings{host};
    LookupClient client{host, settings};
    GlobalStore global{host, settings};
    PickStore store{host, client, global, settings};

    // Lookups now stay pending until a test calls release, which is what lets a test check the
    // state in between and choose which answer comes first.
    Rig() { host.holdRequests(true); }

    // Reads one query parameter from the URL of request `i`. Requests are numbered by arrival and
    // keep their number after release, so index 1 still means the second lookup once the first was
    // answered. Full decoding turns percent-encoded Chinese back into text that can be compared
    // directly.
    QString sentValue(int i, const QString &key) const
    {
        return QUrlQuery(QUrl(host.heldUrl(i))).queryItemValue(key, QUrl::FullyDecoded);
    }
};

QJsonObject answer(const QString &tag, bool word = false)
{
    // The translation tags the answer: which lookup's answer is shown.
    QJsonObject a{{QStringLiteral("translations"), QJsonArray{QJsonObject{{QStringLiteral("translation"), tag}}}}};
    // An empty object is enough: `isWord` follows the presence of `word` in the answer, as
    // answerIsStored checks, and not what it holds.
    if (word)
        a.insert(QStringLiteral("word"), QJsonObject());
    return a;
}

// The host hands over an answer as a JSON string holding the document's text, not as a JSON
// object, so the tests also cover the parsing on the way to `remote`.
Result<QJsonValue> body(const QJsonObject &a)
{
    return QJsonValue(QString::fromUtf8(QJsonDocument(a).toJson()));
}

// A missing step gives an undefined value and in the end an empty string, so calling this on an
// empty `remote` makes the comparison fail instead of crashing.
QString tagOf(const QJsonObject &remote)
{
    return remote.value(QStringLiteral("translations"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("translation"))
        .toString();
}

} // namespace

class TestPickStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A setter signals a real change once, and the same value again not at all.
    void settersSignalRealChangesOnly()
    {
        Rig r;
        QSignalSpy uuid(&r.store, &PickStore::uuidUpdated);
        QSignalSpy loading(&r.store, &PickStore::loadingUpdated);
        QSignalSpy model(&r.store, &PickStore::modelUpdated);
        r.store.setUuid(QStringLiteral("a"));
        r.store.setUuid(QStringLiteral("a"));
        r.store.setLoading(true);
        r.store.setLoading(true);
        r.store.setModel(QStringLiteral("translation")); // the value it has
        r.store.setModel(QStringLiteral("polish"));
        r.store.setModel(QStringLiteral("polish"));
        QCOMPARE(uuid.count(), 1);
        QCOMPARE(loading.count(), 1);
        // Three setModel calls give one signal: the first repeats the starting value, the second
        // changes it, the third repeats the change.
        QCOMPARE(model.count(), 1);
        QCOMPARE(r.store.uuid(), QStringLiteral("a"));
        QVERIFY(r.store.loading());
        QCOMPARE(r.store.model(), QStringLiteral("polish"));
    }

    // Nothing has been started or queried here, so these are the values a view sees when it binds
    // to a new store.
    void initialState()
    {
        Rig r;
        QCOMPARE(r.store.source(), QStringLiteral("en"));
        QCOMPARE(r.store.uuid(), QStringLiteral(""));
        QCOMPARE(r.store.loading(), false);
        QCOMPARE(r.store.remote(), QJsonObject());
        QCOMPARE(r.store.engine(), QStringLiteral(""));
        QCOMPARE(r.store.model(), QStringLiteral("translation"));
        QCOMPARE(r.store.kind(), QStringLiteral("prefix"));
        QVERIFY(!r.store.isZH());
        QVERIFY(!r.store.isWord());
    }

    // The expected sizes follow one rule: the width is held between 180 and 400 and then gets 25
    // added, the height gets 45 added. A height that is zero, negative or infinite counts as 120.
    void resizeWindow_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QSizeF>("window");
        // Width 0 rises to 180, and 180 + 25 = 205. Height 0 becomes 120, and 120 + 45 = 165.
        QTest::newRow("0 x 0") << 0.0 << 0.0 << QSizeF(205, 165);
        QTest::newRow("100 x 50") << 100.0 << 50.0 << QSizeF(205, 95);
        // The width is capped at 400, giving 425, but the height has no such cap in this range:
        // 300 + 45 = 345.
        QTest::newRow("1000 x 300") << 1000.0 << 300.0 << QSizeF(425, 345);
        QTest::newRow("250 x 0") << 250.0 << 0.0 << QSizeF(275, 165);
        // Height 1 stays 1 and gives 46, so 120 is a substitute for unusable heights and not a
        // minimum.
        QTest::newRow("179.5 x 1") << 179.5 << 1.0 << QSizeF(205, 46);
        QTest::newRow("180 x 10") << 180.0 << 10.0 << QSizeF(205, 55);
        // Just under the cap the fraction survives: 399.5 + 25 = 424.5, with no rounding to whole
        // pixels.
        QTest::newRow("399.5 x 10") << 399.5 << 10.0 << QSizeF(424.5, 55);
        QTest::newRow("400 x 10") << 400.0 << 10.0 << QSizeF(425, 55);
        QTest::newRow("negative") << -50.0 << -20.0 << QSizeF(205, 165);
        // NaN fails every ordered comparison, so a plain clamp could let it through. The row
        // expects the smallest width instead, and the substitute height for infinity.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN()
                                      << std::numeric_limits<double>::infinity() << QSizeF(205, 165);
    }

    void resizeWindow()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QSizeF, window);
        Rig r;
        r.store.resize(QVariantMap{{QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
        // The fake host records the size it was asked for, so this checks the final window size
        // and not an intermediate value in the store.
        QCOMPARE(r.host.size, window);
    }

    void answerIsStored()
    {
        Rig r;
        // The model decides the request path, which is checked below as `/polish?`.
        r.store.setModel(QStringLiteral("polish"));
        r.store.start();
        // `query` does not raise the flag itself. The test sets it as a caller would, so that the
        // check after the answer can show it being cleared.
        r.store.setLoading(true);
        auto task = r.store.query(QStringLiteral("选中的文字"));
        // Checked before any event loop turn: the source language and the token are already set
        // when `query` returns its pending task.
        QCOMPARE(r.store.source(), QStringLiteral("zh"));
        QVERIFY(r.store.isZH());
        QVERIFY(!r.store.uuid().isEmpty());
        // Polled, because the request may reach the host only after the event loop has run.
        // Reading request 0 earlier could find nothing there.
        QTRY_COMPARE(r.host.heldCount(), 1);
        QCOMPARE(r.sentValue(0, QStringLiteral("query")), QStringLiteral("选中的文字"));
        QCOMPARE(r.sentValue(0, QStringLiteral("kind")), QStringLiteral("prefix"));
        QVERIFY(r.host.heldUrl(0).contains(QStringLiteral("/polish?")));
        r.host.release(0, body(answer(QStringLiteral("done"), true)));
        const ServiceResult<void> result = QCoro::waitFor(task);
        QVERIFY(result.has_value());
        QCOMPARE(tagOf(r.store.remote()), QStringLiteral("done"));
        QVERIFY(r.store.isWord());
        QCOMPARE(r.store.loading(), false);

        // start empties the answer at once.
        QSignalSpy spy(&r.store, &PickStore::isWordUpdated);
        r.store.start();
        QCOMPARE(r.store.remote(), QJsonObject());
        QVERIFY(!r.store.isWord());
        QCOMPARE(spy.count(), 1);
    }

    // The view's cycle in one call: loading while it runs, the answer's parts in the models,
    // a failure's text and kind in `error`/`errorKind`, `finished` once for the latest lookup.
    void lookupCycleForTheView()
    {
        Rig r;
        QSignalSpy finished(&r.store, &PickStore::finished);
        r.store.lookup(QStringLiteral("apple"));
        // Unlike `query`, `lookup` raises the flag by itself and does so before it returns.
        QCOMPARE(r.store.loading(), true);
        QTRY_COMPARE(r.host.heldCount(), 1);
        QJsonObject a = answer(QStringLiteral("苹果"), true);
        // The entry has definitions and nothing else, so the row expected below has an empty first
        // part and a single definition.
        a.insert("word", QJsonObject{{"explains", QJsonArray{QJsonObject{{"definitions", QJsonArray{"苹果"}}}}}});
        r.host.release(0, body(a));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(r.store.loading(), false);
        QCOMPARE(r.store.translation(), QStringLiteral("苹果"));
        QCOMPARE(r.store.explanations()->rows(), (QList<WordExplain>{{"", {"苹果"}}}));
        QCOMPARE(r.store.error(), QString());
        QCOMPARE(r.store.errorKind(), ServiceError::Kind::None);

        // A superseded lookup's failure leaves no trace; the latest one's is shown.
        r.store.lookup(QStringLiteral("one"));
        r.store.lookup(QStringLiteral("two"));
        QCOMPARE(r.store.remote(), QJsonObject()); // start: the previous answer is gone at once
        // The count includes the answered lookup: 0 is "apple", 1 is "one" and 2 is "two". The
        // releases below rely on these numbers.
        QTRY_COMPARE(r.host.heldCount(), 3);
        r.host.release(1, wl::fail(QStringLiteral("request: first failure")));
        // Gives the stale failure a chance to be delivered. Without these turns the checks below
        // would pass simply because nothing had happened yet.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(r.store.loading(), true);
        r.host.release(2, wl::fail(QStringLiteral("request: connection refused")));
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(1).at(0).toBool(), false);
        QCOMPARE(r.store.loading(), false);
        // The host's text comes through with "Error: " put in front, and the failure is classed as
        // Transport.
        QCOMPARE(r.store.error(), QStringLiteral("Error: request: connection refused"));
        QCOMPARE(r.store.errorKind(), ServiceError::Kind::Transport);
        QCOMPARE(r.store.remote(), QJsonObject());
    }

    // Two lookups in flight: only the latest one's answer is stored, whichever comes first;
    // a dropped answer leaves `loading` alone. Both callers complete.
    void latestQueryWins_data()
    {
        QTest::addColumn<bool>("secondFirst");
        QTest::newRow("second answer first") << true;
        QTest::newRow("first answer first") << false;
    }

    void latestQueryWins()
    {
        QFETCH(bool, secondFirst);
        Rig r;
        r.store.start();
        r.store.setLoading(true);
        auto first = r.store.query(QStringLiteral("one"));
        // Waiting here before the second query fixes the numbering: request 0 is "one" and request
        // 1 is "two".
        QTRY_COMPARE(r.host.heldCount(), 1);
        r.store.start();
        r.store.setLoading(true);
        auto second = r.store.query(QStringLiteral("two"));
        QTRY_COMPARE(r.host.heldCount(), 2);

        if (secondFirst) {
            r.host.release(1, body(answer(QStringLiteral("two"))));
            QVERIFY(QCoro::waitFor(second).has_value());
            QCOMPARE(tagOf(r.store.remote()), QStringLiteral("two"));
            QCOMPARE(r.store.loading(), false);
            r.store.setLoading(true); // the view's flag for another flow: a dropped answer keeps it
            r.host.release(0, body(answer(QStringLiteral("one"))));
            // The caller of the superseded query is told it succeeded although its answer was
            // dropped, so success does not mean that `remote` holds that caller's answer.
            QVERIFY(QCoro::waitFor(first).has_value());
            QCOMPARE(tagOf(r.store.remote()), QStringLiteral("two"));
            QCOMPARE(r.store.loading(), true);
        } else {
            r.host.release(0, body(answer(QStringLiteral("one"))));
            QVERIFY(QCoro::waitFor(first).has_value());
            // Still empty from `start`: the older answer arrived first but was already superseded,
            // so it is not shown even for a moment.
            QCOMPARE(r.store.remote(), QJsonObject());
            QCOMPARE(r.store.loading(), true);
            r.host.release(1, body(answer(QStringLiteral("two"))));
            QVERIFY(QCoro::waitFor(second).has_value());
            QCOMPARE(tagOf(r.store.remote()), QStringLiteral("two"));
            QCOMPARE(r.store.loading(), false);
        }
    }

    // A failure changes nothing and reaches its own caller, also when superseded.
    void failurePassesToCaller_data()
    {
        QTest::addColumn<bool>("superseded");
        QTest::newRow("latest query") << false;
        QTest::newRow("superseded query") << true;
    }

    void failurePassesToCaller()
    {
        QFETCH(bool, superseded);
        Rig r;
        r.store.start();
        r.store.setLoading(true);
        auto task = r.store.query(QStringLiteral("text"));
        QTRY_COMPARE(r.host.heldCount(), 1);
        if (superseded) {
            // This newer query goes out without `start` and completes first, so the older failure
            // arrives when a good answer is already stored.
            auto later = r.store.query(QStringLiteral("later"));
            QTRY_COMPARE(r.host.heldCount(), 2);
            r.host.release(1, body(answer(QStringLiteral("later"))));
            QVERIFY(QCoro::waitFor(later).has_value());
            // The newer answer cleared the flag. It is raised again so that the check below can
            // tell whether the old failure touches it.
            r.store.setLoading(true);
        }
        // Taken just before the failure: empty in the plain row, the "later" answer in the
        // superseded one. Either must survive unchanged.
        const QJsonObject before = r.store.remote();
        const QString source = r.store.source();
        r.host.release(0, wl::fail(QStringLiteral("request: connection refused")));
        const ServiceResult<void> result = QCoro::waitFor(task);
        QVERIFY(!result.has_value());
        QCOMPARE(result.error().message(), QStringLiteral("Error: request: connection refused"));
        QCOMPARE(result.error().kind, ServiceError::Kind::Transport);
        QCOMPARE(r.store.remote(), before);
        // After a failed `query` the flag is still up, and lowering it is the caller's job.
        // `lookup` does that for the view.
        QCOMPARE(r.store.loading(), true);
        QCOMPARE(r.store.source(), source);
        if (!superseded)
            QCOMPARE(r.store.remote(), QJsonObject());
    }

    void engineFollowsDefaultUseAI_data()
    {
        QTest::addColumn<bool>("defaultUseAI");
        QTest::addColumn<QString>("engine");
        QTest::newRow("AI on") << true << "ai";
        QTest::newRow("AI off") << false << "";
    }

    void engineFollowsDefaultUseAI()
    {
        QFETCH(bool, defaultUseAI);
        QFETCH(QString, engine);
        Rig r;
        r.settings.setDefaultUseAI(defaultUseAI);
        for (const QString &model : {QStringLiteral("translation"), QStringLiteral("polish")}) {
            r.store.setModel(model);
            auto task = r.store.query(QStringLiteral("hello there"));
            // Released requests still count, so the second pass, for "polish", expects 2 and not
            // 1.
            QTRY_COMPARE(r.host.heldCount(), model == QLatin1String("polish") ? 2 : 1);
            const int i = r.host.heldCount() - 1;
            QCOMPARE(r.sentValue(i, QStringLiteral("engine")), engine);
            QCOMPARE(r.sentValue(i, QStringLiteral("kind")), QStringLiteral("prefix"));
            r.host.release(i, body(answer(model)));
            QVERIFY(QCoro::waitFor(task).has_value());
        }
        // The engine sent with a request comes from the setting. The store's own `engine` field
        // stays empty, so it cannot be used to tell what was sent.
        QCOMPARE(r.store.engine(), QStringLiteral(""));
    }

    void tokenIsFreshPerQuery()
    {
        Rig r;
        auto a = r.store.query(QStringLiteral("a"));
        // Copied now, because the next query replaces the store's token before the first one is
        // answered.
        const QString first = r.store.uuid();
        auto b = r.store.query(QStringLiteral("b"));
        QVERIFY(first != r.store.uuid());
        // A random UUID is version 4. Text that does not parse gives a null UUID, which fails this
        // check too.
        QVERIFY(QUuid::fromString(first).version() == QUuid::Random);
        QCOMPARE(first, first.toLower());
        QTRY_COMPARE(r.host.heldCount(), 2);
        // Both lookups are answered and awaited so that neither coroutine is still suspended on
        // the stores when the Rig is destroyed.
        r.host.release(0, body(answer(QStringLiteral("a"))));
        r.host.release(1, body(answer(QStringLiteral("b"))));
        QVERIFY(QCoro::waitFor(a).has_value());
        QVERIFY(QCoro::waitFor(b).has_value());
    }
};

// No GUI application is needed, but the event loop of the core application is: the polling checks
// and waitFor depend on it.
QTEST_GUILESS_MAIN(TestPickStore)
#include "tst_pickstore.moc"
