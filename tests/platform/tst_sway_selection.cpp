// Selected-text capture and typing back on a real Wayland compositor (headless sway): a Qt
// text field as a native Wayland client, its selections read through data control, the copy
// key and the typed text sent through the compositor's virtual keyboard, the clipboard
// checked from outside with wl-paste.
#include "platform/wayland/WaylandBackends.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandKeyTyper.h"
#include "platform/wayland/WaylandSelectionBackend.h"
#include "platform/x11/X11KeyTyper.h"
#include "support/ReceiverProcess.h"

#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

// Runs a wl-clipboard tool; its standard output, or std::nullopt when it failed.
std::optional<QByteArray> runTool(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return std::nullopt;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// The clipboard (or primary selection) as wl-paste sees it: every format with its bytes.
QMap<QString, QByteArray> selectionContents(bool primary = false)
{
    QMap<QString, QByteArray> out;
    QStringList base{QStringLiteral("--no-newline")};
    if (primary)
        base << QStringLiteral("--primary");
    const auto types = runTool(QStringLiteral("wl-paste"), base + QStringList{QStringLiteral("--list-types")});
    if (!types)
        return out;
    for (const QByteArray &t : types->split('\n')) {
        if (t.isEmpty())
            continue;
        const QString type = QString::fromUtf8(t);
        out.insert(type,
                   runTool(QStringLiteral("wl-paste"), base + QStringList{QStringLiteral("--type"), type})
                       .value_or(QByteArray("<unreadable>")));
    }
    return out;
}

// Offers `bytes` as the only format `type` of the primary selection (or the clipboard),
// through wl-copy, which serves it from the background; waits until it is offered.
bool offerWithWlCopy(const QByteArray &bytes, const QString &type, bool primary)
{
    QStringList args{QStringLiteral("--type"), type};
    if (primary)
        args << QStringLiteral("--primary");
    if (!runTool(QStringLiteral("wl-copy"), args, bytes))
        return false;
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (selectionContents(primary).contains(type))
            return true;
        QTest::qWait(20);
    }
    return false;
}

// A Wayland client may claim a selection only with the serial of an input event it got: a
// press of Shift (which a text field ignores) stands for the user's click or key.
// Has the field claim a selection with `command` until `claimed()` holds: the field may read
// the command before the key event that gives it a serial.
bool claimUntil(ReceiverProcess &field, const QString &command, const std::function<bool()> &claimed)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (!runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Shift_L")}))
            return false;
        if (field.request(command) != QLatin1String("ok"))
            return false;
        if (QTest::qWaitFor(claimed, 1000))
            return true;
    }
    return false;
}

} // namespace

class TestSwaySelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_receiver = std::make_unique<ReceiverProcess>(ReceiverProcess::Kind::WaylandTextField);
        QVERIFY2(m_receiver->start(), "the Wayland receiver did not start with the focus");
    }

    void cleanupTestCase() { m_receiver.reset(); }

    void init() { QVERIFY(m_receiver->activate()); }

    // sway serves every capability through Wayland; the backend says so.
    void capabilitiesOfSway()
    {
        const WaylandCapabilities caps = probeWaylandCapabilities();
        QVERIFY(caps.connected);
        QVERIFY(caps.dataControl);
        QVERIFY(caps.primarySelection);
        QVERIFY(caps.virtualKeyboard);
        QVERIFY(caps.toplevels);
        WaylandSelectionBackend backend;
        QVERIFY(backend.isTrusted());
        QCOMPARE(backend.frontmostApplication().value_or(QStringLiteral("<none>")),
                 QStringLiteral("wordlark-receiver"));
    }

    void readsThePrimarySelection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::newRow("word") << QStringLiteral("an apple a day") << QStringLiteral("apple");
        QTest::newRow("chinese") << QStringLiteral("我们今天学习") << QStringLiteral("今天学习");
        QTest::newRow("combining mark") << QStringLiteral("cafe\u0301 noir") << QStringLiteral("cafe\u0301");
        QTest::newRow("emoji") << QStringLiteral("ok 👍🏽 👨‍👩‍👧 yes")
                               << QStringLiteral("👍🏽 👨‍👩‍👧");
        QTest::newRow("lines kept as selected") << QStringLiteral("  one\ntwo  ") << QStringLiteral("  one\ntwo  ");
    }
    void readsThePrimarySelection()
    {
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QCOMPARE(m_receiver->request(QStringLiteral("set ") + QString::fromLatin1(text.toUtf8().toBase64())),
                 QStringLiteral("ok"));
        const qsizetype at = text.indexOf(selected);
        QCOMPARE(m_receiver->request(QStringLiteral("select %1 %2").arg(at).arg(selected.size())),
                 QStringLiteral("ok"));
        WaylandSelectionBackend backend;
        QVERIFY(claimUntil(*m_receiver, QStringLiteral("primary"), [&] {
            return selectionContents(true).value(QStringLiteral("text/plain;charset=utf-8")) == selected.toUtf8();
        }));
        QCOMPARE(backend.readSelectedText(QString()).value_or(QStringLiteral("<failed>")), selected);
    }

    // Owners that offer other encodings than UTF-8: the field offers the one format given.
    void readsTheOfferedEncoding_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // "<failed>" when the read must fail
        QTest::newRow("utf-8 plain text")
            << QStringLiteral("text/plain;charset=utf-8") << QByteArray("na\xc3\xafve") << QStringLiteral("naïve");
        QTest::newRow("gbk") << QStringLiteral("text/plain;charset=gbk") << QByteArray("\xc4\xe3\xba\xc3")
                             << QStringLiteral("你好");
        QTest::newRow("utf-8 cut off fails")
            << QStringLiteral("text/plain;charset=utf-8") << QByteArray("caf\xc3") << QStringLiteral("<failed>");
        QTest::newRow("latin-1 STRING") << QStringLiteral("STRING") << QByteArray("caf\xe9") << QStringLiteral("café");
        QTest::newRow("latin-1 named") << QStringLiteral("text/plain;charset=ISO-8859-1") << QByteArray("caf\xe9")
                                       << QStringLiteral("café");
        QTest::newRow("invalid utf-8 fails")
            << QStringLiteral("text/plain;charset=utf-8") << QByteArray("bad \xff\xfe") << QStringLiteral("<failed>");
        QTest::newRow("no text format fails")
            << QStringLiteral("image/png") << QByteArray("\x89PNG") << QStringLiteral("<failed>");
    }
    void readsTheOfferedEncoding()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QVERIFY(claimUntil(*m_receiver,
                           QStringLiteral("primary-bytes %1 %2").arg(type, QString::fromLatin1(bytes.toBase64())),
                           [&] { return selectionContents(true).value(type) == bytes; }));
        WaylandSelectionBackend backend;
        QCOMPARE(backend.readSelectedText(QString()).value_or(QStringLiteral("<failed>")), expected);
    }

    // The copy way: Control+C into the field, its text read from the clipboard, and then the
    // user's clipboard exactly as it was, every format of it.
    void copyWayRestoresTheClipboard_data()
    {
        QTest::addColumn<QString>("before"); // "rich", "plain" or "empty"
        QTest::addColumn<QString>("selected");
        QTest::newRow("rich clipboard, english") << QStringLiteral("rich") << QStringLiteral("apple");
        QTest::newRow("plain clipboard, chinese") << QStringLiteral("plain") << QStringLiteral("今天学习");
        QTest::newRow("empty clipboard, emoji") << QStringLiteral("empty") << QStringLiteral("e\u0301 👍🏽");
    }
    void copyWayRestoresTheClipboard()
    {
        QFETCH(QString, before);
        QFETCH(QString, selected);
        if (before == QLatin1String("rich")) {
            QVERIFY(claimUntil(
                *m_receiver,
                QStringLiteral("clipboard-rich ") + QString::fromLatin1(QByteArray("earlier 早").toBase64()),
                [&] { return selectionContents().contains(QStringLiteral("application/x-wordlark-test")); }));
        } else if (before == QLatin1String("plain")) {
            QVERIFY(offerWithWlCopy("earlier text", QStringLiteral("text/plain;charset=utf-8"), false));
        } else {
            QVERIFY(runTool(QStringLiteral("wl-copy"), {QStringLiteral("--clear")}));
            QTRY_VERIFY_WITH_TIMEOUT(selectionContents().isEmpty(), 5000);
        }
        const QMap<QString, QByteArray> saved = selectionContents();

        const QString text = QStringLiteral("say ") + selected + QStringLiteral(" now");
        QCOMPARE(m_receiver->request(QStringLiteral("set ") + QString::fromLatin1(text.toUtf8().toBase64())),
                 QStringLiteral("ok"));
        QCOMPARE(m_receiver->request(QStringLiteral("select 4 %1").arg(selected.size())), QStringLiteral("ok"));
        WaylandSelectionBackend backend;
        QCOMPARE(backend.copySelectedText(QStringLiteral("wordlark-receiver")).value_or(QStringLiteral("<failed>")),
                 selected);
        QCOMPARE(selectionContents(), saved);
    }

    // The clipboard the copy way put back outlives the backend (a helper serves it on), and
    // whatever is copied once the backend is gone stays: the helper took over before.
    void clipboardCopiedAfterTheBackendWentStays()
    {
        QVERIFY(offerWithWlCopy("earlier text", QStringLiteral("text/plain;charset=utf-8"), false));
        QCOMPARE(
            m_receiver->request(QStringLiteral("set ") + QString::fromLatin1(QByteArray("say pear now").toBase64())),
            QStringLiteral("ok"));
        QCOMPARE(m_receiver->request(QStringLiteral("select 4 4")), QStringLiteral("ok"));
        {
            WaylandSelectionBackend backend;
            QCOMPARE(backend.copySelectedText(QStringLiteral("wordlark-receiver")).value_or(QStringLiteral("<failed>")),
                     QStringLiteral("pear"));
        }
        QCOMPARE(selectionContents().value(QStringLiteral("text/plain;charset=utf-8")), QByteArray("earlier text"));
        QVERIFY(offerWithWlCopy("copied later", QStringLiteral("text/plain;charset=utf-8"), false));
        QTRY_COMPARE(selectionContents().value(QStringLiteral("text/plain;charset=utf-8")), QByteArray("copied later"));
        QTest::qWait(500);
        QCOMPARE(selectionContents().value(QStringLiteral("text/plain;charset=utf-8")), QByteArray("copied later"));
    }

    // Nothing copied (an empty selection): nothing read, the clipboard untouched.
    void copyWayWithoutSelectionLeavesTheClipboard()
    {
        QVERIFY(offerWithWlCopy("untouched", QStringLiteral("text/plain;charset=utf-8"), false));
        QCOMPARE(m_receiver->request(QStringLiteral("set ") + QString::fromLatin1(QByteArray("abc").toBase64())),
                 QStringLiteral("ok"));
        WaylandSelectionBackend::Timing timing;
        timing.copyWait = std::chrono::milliseconds(300);
        WaylandSelectionBackend backend(timing);
        QCOMPARE(backend.copySelectedText(QStringLiteral("wordlark-receiver")).value_or(QStringLiteral("<failed>")),
                 QString());
        QCOMPARE(selectionContents().value(QStringLiteral("text/plain;charset=utf-8")), QByteArray("untouched"));
    }

    void terminalsGetNoCopyKey()
    {
        WaylandSelectionBackend backend;
        QVERIFY(!backend.copySelectedText(QStringLiteral("xterm")).has_value());
    }

    // Typed through the virtual keyboard, every character arrives exactly.
    void typesEveryCharacterExactly_data()
    {
        QTest::addColumn<QStringList>("clusters");
        QTest::newRow("ascii with symbols") << QStringList{"H", "i", ",", " ", "-", "x", "!", "~", "\"", "A"};
        QTest::newRow("chinese") << QStringList{"你", "好", "，", "世", "界", "。"};
        QTest::newRow("combining marks") << QStringList{"e\u0301", "a\u0308\u0304", "n\u0303"};
        QTest::newRow("emoji sequences") << QStringList{"👍🏽", "👨‍👩‍👧", "🇨🇳", "❤️"};
        QTest::newRow("leading dash and newline") << QStringList{"-", "-", "v", "\n", "b"};
    }
    void typesEveryCharacterExactly()
    {
        QFETCH(QStringList, clusters);
        QCOMPARE(m_receiver->request(QStringLiteral("set ")), QStringLiteral("ok"));
        WaylandKeyTyper typer(std::make_unique<X11KeyTyper>());
        const Result<void> typed = typer.typeClusters(clusters);
        QVERIFY2(typed.has_value(), qPrintable(typed.error()));
        QCOMPARE(QString::fromUtf8(m_receiver->waitForText(clusters.join(QString()).toUtf8())),
                 clusters.join(QString()));
    }

private:
    std::unique_ptr<ReceiverProcess> m_receiver;
};

QTEST_GUILESS_MAIN(TestSwaySelection)
#include "tst_sway_selection.moc"
