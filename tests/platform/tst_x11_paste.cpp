// Paste-back against a real X server: text typed into a Qt text field and a plain Xlib
// window must arrive byte for byte, with the clipboard and the keyboard mapping unchanged.
#include "bridge/PasteBack.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11KeyTyper.h"
#include "platform/x11/X11Keyboard.h"
#include "support/OffThread.h"
#include "support/ReceiverProcess.h"

#include <QProcess>
#include <QTest>
#include <QtConcurrent>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

// The whole core keyboard mapping, to compare before and after typing.
std::vector<xcb_keysym_t> keyboardMapping()
{
    auto x = X11Connection::open();
    if (!x)
        return {};
    X11Keyboard kb(**x);
    if (!kb.load())
        return {};
    const xcb_setup_t *setup = xcb_get_setup((*x)->c());
    return kb.keysymsOf(setup->min_keycode, setup->max_keycode - setup->min_keycode + 1);
}

bool capsLockOn()
{
    auto x = X11Connection::open();
    if (!x)
        return false;
    X11Keyboard kb(**x);
    return kb.capsLockOn();
}

const QString kFamily = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");

} // namespace

class TestX11Paste : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReceiverProcess> m_qt;
    std::unique_ptr<ReceiverProcess> m_xlib;

    ReceiverProcess &receiver(bool qtField)
    {
        ReceiverProcess &r = qtField ? *m_qt : *m_xlib;
        if (!r.activate())
            qWarning("receiver did not get the focus");
        if (qtField)
            r.request("set ");
        else
            r.request("clear");
        return r;
    }

private slots:
    void initTestCase() { QVERIFY(startReceivers(m_qt, m_xlib)); }

    void cleanupTestCase()
    {
        m_qt.reset();
        m_xlib.reset();
    }

    void paste_data()
    {
        QTest::addColumn<bool>("qtField");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        const QString chinese = QString::fromUtf8("我们今天学习中文语法");
        for (bool qt : {true, false}) {
            const char *where = qt ? "Qt field: " : "Xlib window: ";
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow((QByteArray(where) + name).constData());
            };
            row("two letters, line feed, letter") << qt << "ab\nc" << QByteArray("ab\nc");
            row("CR LF is one line break") << qt << "a\r\nb" << QByteArray("a\nb");
            row("letter + combining accent") << qt << QString::fromUtf8("e\xCC\x81!") << QByteArray("e\xCC\x81!");
            row("ZWJ emoji") << qt << kFamily << kFamily.toUtf8();
            row("ten Chinese characters") << qt << chinese << chinese.toUtf8();
            row("empty") << qt << QString() << QByteArray();
            row("case, accents, punctuation, repeats")
                << qt << QString::fromUtf8("AaBb Ça va? «Ünïcödé» — 100% ~`^|\\ zzzz ÄÄ")
                << QString::fromUtf8("AaBb Ça va? «Ünïcödé» — 100% ~`^|\\ zzzz ÄÄ").toUtf8();
        }
    }
    void paste()
    {
        QFETCH(bool, qtField);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        ReceiverProcess &r = receiver(qtField);
        QVERIFY(setSelectionWithXclip("clipboard before paste"));
        const quint32 clipboardOwner = selectionOwner("CLIPBOARD");
        const std::vector<xcb_keysym_t> mapping = keyboardMapping();
        QVERIFY(!mapping.empty());

        {
            X11KeyTyper typer;
            PasteBack pasteBack(typer);
            const Result<void> done = offThread([&] { return pasteBack.paste(text); });
            QVERIFY2(done.has_value(), done ? "" : qPrintable(done.error()));
            QCOMPARE(r.waitForText(expected, expected.isEmpty() ? 300 : 10000), expected);
        } // the typer puts the keys it rebound back before it is gone
        QCOMPARE(keyboardMapping(), mapping);
        QCOMPARE(selectionOwner("CLIPBOARD"), clipboardOwner);
        QCOMPARE(selectionData(QStringLiteral("UTF8_STRING")), QByteArray("clipboard before paste"));
        if (!qtField && expected.isEmpty())
            QCOMPARE(r.request("keys"), QStringLiteral("keys ")); // not a single event
    }

    // Caps Lock must not change what is typed, and is on again afterwards.
    void capsLockKeepsCase()
    {
        ReceiverProcess &r = receiver(true);
        QProcess::execute("xdotool", {"key", "Caps_Lock"});
        QTRY_VERIFY_WITH_TIMEOUT(capsLockOn(), 5000);
        X11KeyTyper typer;
        PasteBack pasteBack(typer);
        QVERIFY(offThread([&] { return pasteBack.paste(QStringLiteral("aBc xYz")); }).has_value());
        const QByteArray got = r.waitForText("aBc xYz");
        const bool stillOn = capsLockOn();
        QProcess::execute("xdotool", {"key", "Caps_Lock"});
        QCOMPARE(got, QByteArray("aBc xYz"));
        QVERIFY(stillOn);
    }

    // A modifier the user still holds would turn the keys into shortcuts; it is let go first.
    void heldModifierIsReleasedFirst()
    {
        ReceiverProcess &r = receiver(false);
        QProcess::execute("xdotool", {"keydown", "Control_L"});
        X11KeyTyper::Timing t;
        t.modifierWait = std::chrono::milliseconds(200);
        X11KeyTyper typer(t);
        PasteBack pasteBack(typer);
        QVERIFY(offThread([&] { return pasteBack.paste(QStringLiteral("qz")); }).has_value());
        const QByteArray got = r.waitForText("qz");
        QProcess::execute("xdotool", {"keyup", "Control_L"});
        QCOMPARE(got, QByteArray("qz"));
        QCOMPARE(r.request("keys"), QStringLiteral("keys q,z"));
    }

    // A client that reads keys through an input context decodes a key with the keyboard
    // mapping of the moment it gets to the key, which may be long after the key was pressed
    // on a busy machine. Every character typed on a rebound key must still arrive, every
    // time, also right after the typer rebinds its keys (a fresh typer each run).
    void intoAnInputContextClient_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letter + combining accent") << QString::fromUtf8("e\xCC\x81");
        QTest::newRow("Chinese, emoji, combining accent among ASCII")
            << QString::fromUtf8("Hi 你好, OK 👍, x cafe\xCC\x81 y");
        QTest::newRow("more characters than spare keys")
            << QString::fromUtf8("我们今天学习中文语法，明天复习旧的课文。éèêëāáǎàōóǒòü");
    }
    void intoAnInputContextClient()
    {
        QFETCH(QString, text);
        ReceiverProcess r(ReceiverProcess::Kind::PlainXlib, {QStringLiteral("--input-context")});
        QVERIFY(r.start());
        const std::vector<xcb_keysym_t> mapping = keyboardMapping();
        const QByteArray expected = text.toUtf8();
        QStringList wrong;
        for (int run = 0; run < 20; ++run) {
            QVERIFY(r.activate());
            QCOMPARE(r.request("clear"), QStringLiteral("ok"));
            // The keys go back as soon as the client has answered the ping after them, however
            // far behind it is (a client that got to the keys after they went back decoded
            // nothing at all on a loaded machine).
            X11KeyTyper::Timing timing;
            timing.restoreAfter = std::chrono::milliseconds(50);
            X11KeyTyper typer(timing);
            PasteBack pasteBack(typer);
            QVERIFY(offThread([&] { return pasteBack.paste(text); }).has_value());
            const QByteArray got = r.waitForText(expected);
            if (got != expected)
                wrong << QStringLiteral("run %1: \"%2\" from keys %3")
                             .arg(run)
                             .arg(QString::fromUtf8(got), r.request(QStringLiteral("keys")));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        // Put back a while after typing, also while the typer lives on.
        QTRY_VERIFY_WITH_TIMEOUT(keyboardMapping() == mapping, 10000);
    }

    void cliPaste()
    {
        ReceiverProcess &r = receiver(true);
        const QString text = QString::fromUtf8("cli 文字\n✓ ") + kFamily;
        QVERIFY(setSelectionWithXclip("cli clipboard"));
        QProcess cli;
        cli.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"),
                  {"invoke", "paste", QStringLiteral("{\"text\": \"%1\"}").arg(QString(text).replace("\n", "\\n"))});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(cli.readAllStandardOutput(), QByteArray("null\n"));
        QCOMPARE(r.waitForText(text.toUtf8()), text.toUtf8());
        QCOMPARE(selectionData(QStringLiteral("UTF8_STRING")), QByteArray("cli clipboard"));
    }
};

QTEST_MAIN(TestX11Paste)
#include "tst_x11_paste.moc"
