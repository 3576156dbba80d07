// Selected-text capture against a real X server: a Qt text field and a plain Xlib window as
// the frontmost application, xclip and this process as other clipboard owners.
#include "bridge/PasteBack.h"
#include "bridge/SelectionCapture.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11KeyTyper.h"
#include "platform/x11/X11SelectionBackend.h"
#include "support/OffThread.h"
#include "support/ReceiverProcess.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QtConcurrent>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

const QString kProbeMime = QStringLiteral("application/x-wordlark-probe");

X11SelectionBackend::Timing patientTiming()
{
    // Generous waits: the receivers run on a loaded machine.
    X11SelectionBackend::Timing t;
    t.copyWait = std::chrono::milliseconds(3000);
    t.transfer = std::chrono::milliseconds(5000);
    return t;
}

QString b64(const QString &s)
{
    return QString::fromLatin1(s.toUtf8().toBase64());
}

} // namespace

class TestX11Selection : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReceiverProcess> m_qt;
    std::unique_ptr<ReceiverProcess> m_xlib;

    // The Qt field holding `text` with [start, start+length) selected; PRIMARY offered or not.
    void prepareQtField(const QString &text, int start, int length, bool offerPrimary)
    {
        QVERIFY(m_qt->activate());
        QCOMPARE(m_qt->request("set " + b64(text)), QStringLiteral("ok"));
        QCOMPARE(m_qt->request(QStringLiteral("select %1 %2").arg(start).arg(length)), QStringLiteral("ok"));
        clearSelection("PRIMARY");
        if (!offerPrimary)
            return;
        // A user selects with the pointer, whose events move Qt's clock past the last claim.
        QString answer;
        for (int i = 0; i < 50 && answer != QLatin1String("ok"); ++i) {
            QProcess::execute(QStringLiteral("xdotool"),
                              {"mousemove", "--window", QString::number(m_qt->windowId()), QString::number(20 + i % 7),
                               QString::number(20 + i % 5)});
            answer = m_qt->request(QStringLiteral("primary"));
        }
        QCOMPARE(answer, QStringLiteral("ok"));
    }

    // This process owns the clipboard with a text and a second, private format.
    void ownClipboardWithTwoFormats(const QByteArray &text, const QByteArray &probe)
    {
        auto *md = new QMimeData;
        md->setText(QString::fromUtf8(text));
        md->setData(kProbeMime, probe);
        QGuiApplication::clipboard()->setMimeData(md);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->ownsClipboard(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(offThread([] { return selectionData(QStringLiteral("UTF8_STRING")); }), text, 5000);
    }

    void verifyClipboardHolds(const QByteArray &text, const QByteArray &probe)
    {
        const QStringList targets = offThread([] { return clipboardTargets(); });
        QVERIFY2(targets.contains(kProbeMime), qPrintable(targets.join(' ')));
        QCOMPARE(offThread([] { return selectionData(QStringLiteral("UTF8_STRING")); }), text);
        QCOMPARE(offThread([] { return selectionData(kProbeMime); }), probe);
    }

private slots:
    void initTestCase() { QVERIFY(startReceivers(m_qt, m_xlib)); }

    void cleanupTestCase()
    {
        m_qt.reset();
        m_xlib.reset();
    }

    // The active application's own PRIMARY comes back exactly, surrounding spaces included,
    // and the clipboard is not touched.
    void primaryReadExactly_data()
    {
        QTest::addColumn<bool>("qtField");
        QTest::addColumn<QString>("selected");
        QTest::newRow("Qt field, spaces kept") << true << "  two words  ";
        QTest::newRow("Qt field, Chinese and a line break") << true << QString::fromUtf8(" 中文\n句子 ");
        QTest::newRow("Xlib window, spaces kept") << false << "  plain window  ";
        QTest::newRow("Xlib window, emoji") << false << QString::fromUtf8("\xF0\x9F\x91\x8D ok");
    }
    void primaryReadExactly()
    {
        QFETCH(bool, qtField);
        QFETCH(QString, selected);
        QVERIFY(setSelectionWithXclip("clipboard marker"));
        const quint32 clipboardOwner = selectionOwner("CLIPBOARD");
        if (qtField) {
            prepareQtField("before" + selected + "after", 6, int(selected.size()), true);
        } else {
            QVERIFY(m_xlib->activate());
            QCOMPARE(m_xlib->request("primary " + b64(selected)), QStringLiteral("ok"));
        }

        X11SelectionBackend backend(patientTiming());
        SelectionCapture capture(backend);
        const Result<QString> direct = offThread([&] { return backend.readSelectedText(QString()); });
        QVERIFY2(direct.has_value(), direct ? "" : qPrintable(direct.error()));
        const Result<QString> got = offThread([&] { return capture.copy(); });
        QVERIFY(got.has_value());
        QCOMPARE(*got, selected);
        const Result<QString> app = offThread([&] { return backend.frontmostApplication(); });
        QVERIFY(app.has_value());
        QCOMPARE(capture.reader().rememberedWay(*app), std::optional(SelectionWay::Selection));
        QCOMPARE(selectionOwner("CLIPBOARD"), clipboardOwner);
        QCOMPARE(offThread([] { return selectionData(QStringLiteral("UTF8_STRING")); }),
                 QByteArray("clipboard marker"));
    }

    // A PRIMARY owned by another program is not the active application's selection.
    void primaryOfAnotherApplicationIsNotOffered()
    {
        QVERIFY(setSelectionWithXclip("left over elsewhere", QStringLiteral("primary")));
        QVERIFY(m_xlib->activate());
        X11SelectionBackend backend(patientTiming());
        const Result<QString> got = offThread([&] { return backend.readSelectedText(QStringLiteral("PlainXlib")); });
        QVERIFY(!got.has_value());
    }

    // The copy way in a Qt field that offers no PRIMARY: the trimmed selection comes back and
    // the clipboard holds its previous text and private format again.
    void copyWayRestoresTheClipboard()
    {
        ownClipboardWithTwoFormats("previous text", QByteArray("\x01\x02probe\x00bytes", 13));
        prepareQtField("x  hello world \n y", 1, 15, false);
        QCOMPARE(selectionOwner("PRIMARY"), 0u);

        X11SelectionBackend backend(patientTiming());
        SelectionCapture capture(backend);
        const Result<QString> got = offThread([&] { return capture.copy(); });
        QVERIFY(got.has_value());
        QCOMPARE(*got, QStringLiteral("hello world"));
        const Result<QString> app = offThread([&] { return backend.frontmostApplication(); });
        QCOMPARE(capture.reader().rememberedWay(*app), std::optional(SelectionWay::CopyKeystroke));

        // The field learns that it lost the clipboard when its X client gets to the event.
        QTRY_COMPARE(m_qt->request(QStringLiteral("clipboard-owner")), QStringLiteral("no"));
        verifyClipboardHolds("previous text", QByteArray("\x01\x02probe\x00bytes", 13));
        // The field kept its text: a copy, not a cut.
        QCOMPARE(m_qt->text(), QByteArray("x  hello world \n y"));
    }

    // An application that keeps PRIMARY after its selection is gone: once text was typed
    // back into it (replacing the selection), its old PRIMARY is not read as the selection
    // any more; a new selection is.
    void primaryOlderThanTypedTextIsNotTheSelection()
    {
        prepareQtField("old words here", 0, 14, true);
        X11SelectionBackend backend(patientTiming());
        SelectionCapture capture(backend);
        QCOMPARE(offThread([&] { return capture.copy(); }).value_or(QStringLiteral("failed")),
                 QStringLiteral("old words here"));

        // The result typed back over the selection; the field keeps offering the old PRIMARY.
        {
            X11KeyTyper typer;
            PasteBack pasteBack(typer);
            QVERIFY(offThread([&] { return pasteBack.paste(QStringLiteral("新的")); }).has_value());
            QCOMPARE(QString::fromUtf8(m_qt->waitForText(QString::fromUtf8("新的").toUtf8())), QStringLiteral("新的"));
        }
        QVERIFY(offThread([] { return selectionOwner("PRIMARY"); }) != 0u);
        QCOMPARE(offThread([] { return selectionData(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")); }),
                 QByteArray("old words here"));
        QCOMPARE(offThread([&] { return capture.copy(); }).value_or(QStringLiteral("failed")), QString());

        // A new selection there is read again.
        QCOMPARE(m_qt->request(QStringLiteral("select 0 2")), QStringLiteral("ok"));
        QString answer;
        for (int i = 0; i < 50 && answer != QLatin1String("ok"); ++i) {
            QProcess::execute(QStringLiteral("xdotool"),
                              {"mousemove", "--window", QString::number(m_qt->windowId()), QString::number(30 + i % 7),
                               QString::number(20 + i % 5)});
            answer = m_qt->request(QStringLiteral("primary"));
        }
        QCOMPARE(answer, QStringLiteral("ok"));
        QCOMPARE(offThread([&] { return capture.copy(); }).value_or(QStringLiteral("failed")),
                 QString::fromUtf8("新的"));
    }

    // Qt keeps PRIMARY when a click takes the selection away: that old text is not read as
    // the selection. A text still selected is read, also after a key that left it selected.
    void primaryLeftByAClickIsNotTheSelection()
    {
        prepareQtField("left behind", 0, 4, true);
        X11SelectionBackend backend(patientTiming());
        SelectionCapture capture(backend);
        const quint32 clipboardOwner = offThread([] { return selectionOwner("CLIPBOARD"); });
        QCOMPARE(offThread([&] { return capture.copy(); }).value_or(QStringLiteral("failed")), QStringLiteral("left"));
        // Read the fast way: the clipboard was not touched.
        QCOMPARE(offThread([] { return selectionOwner("CLIPBOARD"); }), clipboardOwner);

        // A click in the text deselects; the field still offers the old PRIMARY.
        const auto userTime = [this] {
            auto x = X11Connection::open();
            const auto p = x ? (*x)->readProperty(m_qt->windowId(), (*x)->atom("_NET_WM_USER_TIME")) : std::nullopt;
            return p ? p->data : QByteArray();
        };
        const QByteArray before = userTime();
        QVERIFY(
            QProcess::execute(QStringLiteral("xdotool"),
                              {"mousemove", "--window", QString::number(m_qt->windowId()), "300", "150", "click", "1"})
            == 0);
        QTRY_VERIFY(userTime() != before); // the field has had the click
        QCOMPARE(offThread([] { return selectionData(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")); }),
                 QByteArray("left"));
        QCOMPARE(offThread([&] { return capture.copy(); }).value_or(QStringLiteral("failed")), QString());

        // Selected again, then a key that keeps the selection: still read.
        prepareQtField("left behind", 5, 6, true);
        QCOMPARE(offThread([&] { return capture.copy(); }).value_or(QStringLiteral("failed")),
                 QStringLiteral("behind"));
        QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {"key", "shift"}) == 0);
        QCOMPARE(offThread([&] { return capture.copy(); }).value_or(QStringLiteral("failed")),
                 QStringLiteral("behind"));
    }

    // Where a clipboard manager runs, the clipboard the copy way put back is handed to it at
    // once, so it outlives Wordlark; where none runs, handing over before an immediate exit
    // leaves it with a helper process.
    void restoredClipboardOutlivesTheProcess_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("clipboard manager") << true;
        QTest::newRow("no clipboard manager") << false;
    }
    void restoredClipboardOutlivesTheProcess()
    {
        QFETCH(bool, manager);
        QProcess keeper;
        quint32 managerWindow = 0;
        if (manager) {
            keeper.start(helperPath(QStringLiteral("wordlark_test_clipboard_manager")), {});
            QVERIFY(keeper.waitForStarted(10000));
            QTRY_VERIFY_WITH_TIMEOUT(keeper.canReadLine() || (keeper.waitForReadyRead(50) && keeper.canReadLine()),
                                     10000);
            const QByteArray ready = keeper.readLine().trimmed();
            QVERIFY2(ready.startsWith("ready "), ready.constData());
            managerWindow = ready.mid(6).toUInt();
        }
        // Another client's clipboard (a claim of this process could lose to the helper
        // process an earlier case left, whose claim is newer than this process's clock).
        QVERIFY(setSelectionWithXclip("kept after exit"));
        prepareQtField("x  hello world \n y", 1, 15, false);
        {
            X11SelectionBackend backend(patientTiming());
            SelectionCapture capture(backend);
            const Result<QString> got = offThread([&] { return capture.copy(); });
            QVERIFY(got.has_value());
            QCOMPARE(*got, QStringLiteral("hello world"));
            if (manager) {
                // Handed over at once, not only at exit.
                QTRY_COMPARE_WITH_TIMEOUT(offThread([] { return selectionOwner("CLIPBOARD"); }), managerWindow, 5000);
                QVERIFY(keeper.waitForReadyRead(5000) || keeper.canReadLine());
                QVERIFY(keeper.readLine().startsWith("saved "));
            }
            offThread([&] {
                backend.handOverBeforeExit();
                return 0;
            });
            const quint32 owner = offThread([] { return selectionOwner("CLIPBOARD"); });
            QVERIFY(owner != 0);
            if (manager)
                QCOMPARE(owner, managerWindow);
        }
        QCOMPARE(offThread([] { return selectionData(QStringLiteral("UTF8_STRING")); }), QByteArray("kept after exit"));
        if (manager) {
            keeper.closeWriteChannel();
            QVERIFY(keeper.waitForFinished(5000));
        }
    }

    // Nothing selected: the copy key copies nothing, the answer is "" and the clipboard
    // keeps its owner and contents.
    void nothingSelectedLeavesTheClipboard_data()
    {
        QTest::addColumn<bool>("qtField");
        QTest::newRow("Qt field") << true;
        QTest::newRow("Xlib window") << false;
    }
    void nothingSelectedLeavesTheClipboard()
    {
        QFETCH(bool, qtField);
        if (qtField) {
            prepareQtField(QStringLiteral("no selection here"), 3, 0, false);
        } else {
            QVERIFY(m_xlib->activate());
            clearSelection("PRIMARY");
        }
        QVERIFY(setSelectionWithXclip("untouched"));
        const quint32 owner = selectionOwner("CLIPBOARD");

        X11SelectionBackend backend;
        SelectionCapture capture(backend);
        const Result<QString> got = offThread([&] { return capture.copy(); });
        QCOMPARE(got, Result<QString>(QString()));
        QCOMPARE(capture.reader().rememberedCount(), 0);
        QCOMPARE(selectionOwner("CLIPBOARD"), owner);
        QCOMPARE(offThread([] { return selectionData(QStringLiteral("UTF8_STRING")); }), QByteArray("untouched"));
    }

    // Without a reachable X server the backend is not trusted: `copy` rejects, no key is sent,
    // the clipboard stays.
    void notTrustedTouchesNothing()
    {
        QVERIFY(m_xlib->activate());
        QVERIFY(setSelectionWithXclip("still here"));
        const quint32 owner = selectionOwner("CLIPBOARD");
        const QString keysBefore = m_xlib->request(QStringLiteral("keys"));
        const QByteArray display = qgetenv("DISPLAY");
        X11SelectionBackend backend;
        SelectionCapture capture(backend);
        qputenv("DISPLAY", ":4095");
        const Result<QString> got = capture.copy();
        qputenv("DISPLAY", display);
        QVERIFY(!got.has_value());
        QCOMPARE(got.error(), QStringLiteral("app is not trusted"));
        QCOMPARE(selectionOwner("CLIPBOARD"), owner);
        QCOMPARE(m_xlib->request(QStringLiteral("keys")), keysBefore);
    }

    // Terminals never receive Control+C: those with a copy key get Control+Shift+C, the
    // others nothing at all.
    void terminalsNeverGetControlC_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("expectedKeys");
        // clang-format off
        QTest::newRow("xterm: no key at all") << "XTerm" << "keys ";
        QTest::newRow("gnome terminal: its copy key") << "Gnome-terminal" << "keys ctrl+shift+C";
        QTest::newRow("ordinary window: Control+C") << "Editor" << "keys ctrl+c";
        // clang-format on
    }
    void terminalsNeverGetControlC()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, expectedKeys);
        ReceiverProcess terminal(ReceiverProcess::Kind::PlainXlib, {"--class", windowClass});
        QVERIFY(terminal.start());
        QVERIFY(setSelectionWithXclip("elsewhere", QStringLiteral("primary")));
        X11SelectionBackend backend;
        SelectionCapture capture(backend);
        QCOMPARE(offThread([&] { return capture.copy(); }), Result<QString>(QString()));
        // Key events are asynchronous: poll until they arrived (or, for none, for a while).
        QString keys;
        QDeadlineTimer deadline(expectedKeys == "keys " ? 300 : 5000);
        do {
            keys = terminal.request(QStringLiteral("keys"));
        } while (keys != expectedKeys && !deadline.hasExpired());
        QCOMPARE(keys, expectedKeys);
    }

    // wordlark-cli runs the same commands in a headless host against this display.
    void cliCopy_data()
    {
        QTest::addColumn<bool>("offerPrimary");
        QTest::addColumn<QByteArray>("expectedOut");
        QTest::newRow("PRIMARY way") << true << QByteArray("\"  cli words  \"\n");
        QTest::newRow("copy way") << false << QByteArray("\"cli words\"\n");
    }
    void cliCopy()
    {
        QFETCH(bool, offerPrimary);
        QFETCH(QByteArray, expectedOut);
        ownClipboardWithTwoFormats("kept by cli", "probe");
        prepareQtField(QStringLiteral("[  cli words  ]"), 1, 13, offerPrimary);
        QProcess cli;
        cli.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), {"invoke", "copy"});
        // The copy way reads this process's clipboard: keep serving it while the CLI runs.
        QTRY_VERIFY_WITH_TIMEOUT(cli.state() == QProcess::NotRunning, 30000);
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(cli.readAllStandardOutput(), expectedOut);
        // The CLI has ended; the clipboard still holds what it held before.
        verifyClipboardHolds("kept by cli", "probe");
    }
};

QTEST_MAIN(TestX11Selection)
#include "tst_x11_selection.moc"
