// Selected-text capture and paste-back logic on the fake backends: the reader's choice of
// way, its memo, the trust check, the grapheme split and the three host commands.
#include "bridge/Graphemes.h"
#include "bridge/PasteBack.h"
#include "bridge/SelectionCapture.h"
#include "host/CommandRegistry.h"
#include "host/CommandTable.h"
#include "platform/fake/FakeKeyTyper.h"
#include "platform/fake/FakeSelectionBackend.h"

#include <QDeadlineTimer>
#include <QTest>

#include <optional>

using namespace wl;

namespace {

// A marker of its own is needed because an empty string is a valid answer in these tables: a way
// that worked but found nothing.
const QString kNoAnswer = QStringLiteral("<fails>");

// Table cells: a way's scripted answer, kNoAnswer meaning it fails.
Result<QString> answer(const QString &s)
{
    if (s == kNoAnswer)
        return fail(QStringLiteral("not offered"));
    return s;
}

// Runs the event loop until the command answers or 5 s have passed. An empty result means no
// answer came, so callers check got before they look inside it.
std::optional<Result<QJsonValue>> invokeAndWait(CommandRegistry &reg, const QString &name, const QJsonObject &args)
{
    std::optional<Result<QJsonValue>> got;
    reg.invoke(name, args, QStringLiteral("pick"), [&](Result<QJsonValue> r) { got = std::move(r); });
    QDeadlineTimer deadline(5000);
    while (!got && !deadline.hasExpired())
        QTest::qWait(5);
    return got;
}

} // namespace

// Each test builds its own fakes and its own capture or paste object, so neither remembered ways
// nor recorded calls carry over.
class TestSelectionCapture : public QObject
{
    Q_OBJECT

private slots:
    void firstRead_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("expected");
        // The calls the backend should have recorded, in order. They show which ways were tried,
        // which the returned text alone cannot.
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("remembered"); // -1 none, else SelectionWay

        // Full path of a first read: trust, then the application's name, then the selection, and
        // the copy keystroke last.
        const QStringList both{"trusted", "frontmost", "selection:Editor", "copy:Editor"};
        const QStringList selOnly{"trusted", "frontmost", "selection:Editor"};
        // clang-format off
        QTest::newRow("selection kept exactly, spaces included")
            << "  two words \n" << "never" << "  two words \n" << selOnly << int(SelectionWay::Selection);
        // An empty selection settles this read but is not remembered: only a way that yielded text
        // is, so the next read may still try both.
        QTest::newRow("empty selection is an answer; copy not tried")
            << "" << "never" << "" << selOnly << -1;
        QTest::newRow("no selection offered: copy way")
            << kNoAnswer << "copied" << "copied" << both << int(SelectionWay::CopyKeystroke);
        QTest::newRow("copy way copies nothing")
            << kNoAnswer << "" << "" << both << -1;
        // The read still succeeds with an empty text; the failures of the ways do not reach the
        // caller as an error.
        QTest::newRow("both ways fail: empty text")
            << kNoAnswer << kNoAnswer << "" << both << -1;
        // clang-format on
    }
    void firstRead()
    {
        QFETCH(QString, selection);
        QFETCH(QString, copy);
        QFETCH(QString, expected);
        QFETCH(QStringList, calls);
        QFETCH(int, remembered);
        FakeSelectionBackend backend;
        backend.setFrontmost(QStringLiteral("Editor"));
        backend.setSelection("Editor", answer(selection));
        backend.setCopy("Editor", answer(copy));
        SelectionCapture capture(backend);

        const Result<QString> got = capture.copy();
        QVERIFY(got.has_value());
        QCOMPARE(*got, expected);
        QCOMPARE(backend.calls(), calls);
        const auto way = capture.reader().rememberedWay("Editor");
        // Folds "nothing remembered" into -1 so that one int column covers both cases.
        QCOMPARE(way ? int(*way) : -1, remembered);
    }

    void noActiveWindowResolvesEmptyWithoutTryingAWay()
    {
        FakeSelectionBackend backend;
        backend.setFrontmost(fail(QStringLiteral("no active window")));
        // Scripted although no window is active, so that a read which went ahead anyway would
        // return "x" instead of an empty text.
        backend.setSelection("Editor", QStringLiteral("x"));
        SelectionCapture capture(backend);
        // Having no active window is not an error but a success with an empty text, unlike the
        // missing trust in the next test.
        QCOMPARE(capture.copy(), Result<QString>(QString()));
        QCOMPARE(backend.calls(), (QStringList{"trusted", "frontmost"}));
    }

    void notTrustedRejectsAndTouchesNothing()
    {
        FakeSelectionBackend backend;
        backend.setTrusted(false);
        backend.setFrontmost(QStringLiteral("Editor"));
        backend.setSelection("Editor", QStringLiteral("x"));
        SelectionCapture capture(backend);
        const Result<QString> got = capture.copy();
        QVERIFY(!got.has_value());
        QCOMPARE(got.error(), QStringLiteral("app is not trusted"));
        // The trust check comes first and stops everything: not even the name of the active
        // application is asked for.
        QCOMPARE(backend.calls(), QStringList{"trusted"});
        QCOMPARE(capture.reader().rememberedCount(), 0);
    }

    // The active application's name for the pick window: asked of the backend only when the
    // selection may be read, "" when there is none.
    void frontmostApplicationName_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("active window") << true << true << "Evince" << QStringList{"trusted", "frontmost"};
        QTest::newRow("no active window") << true << false << "" << QStringList{"trusted", "frontmost"};
        // A window is active here, yet the name stays empty because trust is missing. The method
        // returns a plain string, so the caller cannot tell this from having no window.
        QTest::newRow("not trusted") << false << true << "" << QStringList{"trusted"};
    }
    void frontmostApplicationName()
    {
        QFETCH(bool, trusted);
        QFETCH(bool, window);
        QFETCH(QString, name);
        QFETCH(QStringList, calls);
        FakeSelectionBackend backend;
        backend.setTrusted(trusted);
        backend.setFrontmost(window ? Result<QString>(QStringLiteral("Evince"))
                                    : fail(QStringLiteral("no active window")));
        SelectionCapture capture(backend);
        QCOMPARE(capture.frontmostApplication(), name);
        QCOMPARE(backend.calls(), calls);
    }

    // Once a way produced text in an application, only that way is tried there, whatever
    // the other would answer now and whatever the remembered way answers.
    void rememberedWayIsTheOnlyWay_data()
    {
        QTest::addColumn<int>("firstWay");
        QTest::addColumn<QString>("laterSelection");
        QTest::addColumn<QString>("laterCopy");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("onlyCall");
        // clang-format off
        QTest::newRow("once by copy, copy again though selection works now")
            << int(SelectionWay::CopyKeystroke) << "offered" << "copied" << "copied" << "copy:Editor";
        QTest::newRow("once by copy, copy fails: empty, selection not tried")
            << int(SelectionWay::CopyKeystroke) << "offered" << kNoAnswer << "" << "copy:Editor";
        QTest::newRow("once by selection, selection fails: empty, copy not tried")
            << int(SelectionWay::Selection) << kNoAnswer << "copied" << "" << "selection:Editor";
        // clang-format on
    }
    void rememberedWayIsTheOnlyWay()
    {
        QFETCH(int, firstWay);
        QFETCH(QString, laterSelection);
        QFETCH(QString, laterCopy);
        QFETCH(QString, expected);
        QFETCH(QString, onlyCall);
        FakeSelectionBackend backend;
        backend.setFrontmost(QStringLiteral("Editor"));
        // For the first read the other way is scripted to fail, so the wanted way is the one that
        // yields "first" and is remembered.
        const bool byCopy = firstWay == int(SelectionWay::CopyKeystroke);
        backend.setSelection("Editor", byCopy ? answer(kNoAnswer) : answer("first"));
        backend.setCopy("Editor", byCopy ? answer("first") : answer(kNoAnswer));
        SelectionCapture capture(backend);
        QCOMPARE(capture.copy(), Result<QString>(QStringLiteral("first")));

        // The capture works on this same backend object, so the new script applies from its next
        // read.
        backend.setSelection("Editor", answer(laterSelection));
        backend.setCopy("Editor", answer(laterCopy));
        // Forgets the calls of the first read, so that the comparison below covers the second one
        // only.
        backend.clearCalls();
        QCOMPARE(capture.copy(), Result<QString>(expected));
        QCOMPARE(backend.calls(), (QStringList{"trusted", "frontmost", onlyCall}));
        // An empty or failed later read does not clear the memory; the application stays bound to
        // its first way.
        QCOMPARE(capture.reader().rememberedWay("Editor"), std::optional(SelectionWay(firstWay)));
    }

    // 100 applications fill the memo; a read of app 0 makes app 1 the least recently used,
    // so the 101st application evicts app 1 and nothing else.
    void memoDropsLeastRecentlyUsedAt101()
    {
        FakeSelectionBackend backend;
        SelectionCapture capture(backend);
        // Brings an application to the front and reads from it, which counts as a use of its memo
        // entry.
        auto readIn = [&](const QString &app) {
            backend.setFrontmost(app);
            return capture.copy();
        };
        for (int i = 0; i < 100; ++i) {
            const QString app = QStringLiteral("App%1").arg(i);
            // Only the copy way is given text, so these applications are remembered with
            // CopyKeystroke, which sets them apart from App100 below.
            backend.setCopy(app, QStringLiteral("text"));
            QCOMPARE(readIn(app), Result<QString>(QStringLiteral("text")));
        }
        QCOMPARE(capture.reader().rememberedCount(), 100);
        // After the loop App0 is the oldest entry. This read makes it the newest and leaves App1
        // as the next to go; a memo that dropped by age of entry would evict App0 instead.
        QCOMPARE(readIn("App0"), Result<QString>(QStringLiteral("text"))); // a use of App0

        backend.setSelection("App100", QStringLiteral("new"));
        QCOMPARE(readIn("App100"), Result<QString>(QStringLiteral("new")));
        // Still 100: the new application came in and one went out.
        QCOMPARE(capture.reader().rememberedCount(), 100);
        QVERIFY(!capture.reader().rememberedWay("App1").has_value());
        QCOMPARE(capture.reader().rememberedWay("App0"), std::optional(SelectionWay::CopyKeystroke));
        QCOMPARE(capture.reader().rememberedWay("App2"), std::optional(SelectionWay::CopyKeystroke));
        QCOMPARE(capture.reader().rememberedWay("App100"), std::optional(SelectionWay::Selection));

        // The evicted application starts over with the selection way.
        backend.clearCalls();
        // App1 can now answer either way. Had its entry survived, only "copy:App1" would be
        // called, so the selection call proves that it was forgotten.
        backend.setSelection("App1", QStringLiteral("offered"));
        QCOMPARE(readIn("App1"), Result<QString>(QStringLiteral("offered")));
        QCOMPARE(backend.calls(), (QStringList{"trusted", "frontmost", "selection:App1"}));
    }

    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("clusters");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("two letters, line feed, letter") << "ab\nc" << QStringList{"a", "b", "\n", "c"};
        // Unicode text segmentation never breaks between CR and LF, so a Windows line break counts
        // as one cluster.
        QTest::newRow("CR LF is one") << "a\r\nb" << QStringList{"a", "\r\n", "b"};
        QTest::newRow("letter + combining accent")
            << QString::fromUtf8("e\xCC\x81x") << QStringList{QString::fromUtf8("e\xCC\x81"), "x"};
        const QString family =
            QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        QTest::newRow("ZWJ emoji") << family + "!" << QStringList{family, "!"};
        const QString chinese = QString::fromUtf8("我们今天学习中文语法");
        QStringList ten;
        // Splitting by QChar is right for this text because each character is a single UTF-16
        // unit; it would tear emoji apart.
        for (QChar c : chinese)
            ten << QString(c);
        QTest::newRow("ten Chinese characters") << chinese << ten;
        // Two code points that only together form the flag. The letter after it takes two UTF-16
        // units and must neither be split nor drawn into the flag.
        const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3");
        QTest::newRow("flag pair, astral letter")
            << flag + QString::fromUtf8("\xF0\x9D\x90\x80") << QStringList{flag, QString::fromUtf8("\xF0\x9D\x90\x80")};
    }
    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, clusters);
        const QStringList got = splitGraphemes(text);
        QCOMPARE(got, clusters);
        // Joining the clusters gives back the text, so the split loses, adds and reorders nothing.
        QCOMPARE(got.join(QString()), text);
    }

    // Typed into a terminal a line break would be Return and run what stands before it: there
    // each line break is typed as a space. Editors, unknown windows and a window that cannot
    // be named keep the text as it is.
    void pasteIntoTerminalsTypesLineBreaksAsSpaces_data()
    {
        QTest::addColumn<QString>("app"); // kNoAnswer: no active window
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        // Two lines, each ending in a line feed: typed as it stands into a shell, the second would
        // run as a command.
        const QString injected = QStringLiteral("I went home.\ntouch /tmp/x\n");
        // Names as different terminals report them: capitalised, in lower case, or in
        // reverse-domain form.
        for (const char *terminal :
             {"XTerm", "Gnome-terminal", "gnome-terminal-server", "konsole", "kitty", "Alacritty", "foot",
              "org.wezfurlong.wezterm", "Xfce4-terminal", "Terminator", "Tilix", "URxvt", "st-256color"})
            // clang-format off
            QTest::newRow(terminal) << terminal << injected << "I went home. touch /tmp/x ";
        // CR LF turns into a single space, not two, and a lone CR counts as a line break as well.
        // The lower-case name shows that "xterm" is recognised like "XTerm" above.
        QTest::newRow("CR LF and CR in a terminal") << "xterm" << "a\r\nb\rc" << "a b c";
        QTest::newRow("one line into a terminal") << "xterm" << "echo hi" << "echo hi";
        QTest::newRow("editor keeps its line breaks") << "Gedit" << injected << injected;
        // Guards against matching by prefix or substring: the name begins with "xterm" but belongs
        // to no terminal.
        QTest::newRow("a name that only contains a terminal's") << "xterm-notes" << injected << injected;
        QTest::newRow("no active window") << kNoAnswer << injected << injected;
        // clang-format on
    }
    void pasteIntoTerminalsTypesLineBreaksAsSpaces()
    {
        QFETCH(QString, app);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        FakeSelectionBackend windows;
        if (app == kNoAnswer)
            windows.setFrontmost(fail(QStringLiteral("no active window")));
        else
            windows.setFrontmost(app);
        FakeKeyTyper typer;
        // The window backend is how PasteBack learns which application will receive the keys; it
        // is asked at the time of the paste.
        PasteBack pasteBack(typer, &windows);
        QVERIFY(pasteBack.paste(text).has_value());
        QCOMPARE(typer.typed().size(), 1);
        // typed() holds one list of clusters for each paste, so joining the first list gives the
        // whole text that was sent.
        QCOMPARE(typer.typed().first().join(QString()), typed);
        // On a string list, contains looks for an element equal to "\n", so a line feed that is
        // kept must also have been typed as a cluster of its own.
        QCOMPARE(typer.typed().first().contains(QStringLiteral("\n")), typed.contains(u'\n'));
    }

    // A cut never splits a cluster: the prefix ends before the cluster that crosses the limit.
    void graphemePrefix_data()
    {
        QTest::addColumn<QString>("text");
        // Both numbers count UTF-16 units, as QString::size() does, not clusters or bytes.
        QTest::addColumn<int>("maxUnits");
        QTest::addColumn<int>("length");
        const QString family =
            QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"); // 8 units
        const QString accented = QString::fromUtf8("e\xCC\x81");                                           // 2 units
        QTest::newRow("short enough") << "abc" << 3 << 3;
        QTest::newRow("plain letters") << "abcdef" << 4 << 4;
        // The emoji covers units 2 to 9 of the text. A limit of 6 falls inside it, so the prefix
        // goes back to 2; the limit of 10 in the next row falls right behind it and keeps it.
        QTest::newRow("inside a ZWJ sequence") << "ab" + family + "cd" << 6 << 2;
        QTest::newRow("right after it") << "ab" + family + "cd" << 10 << 10;
        // The fourth unit is the "e" and the fifth its accent. Cutting at 4 would strip the
        // accent, so the prefix ends at 3.
        QTest::newRow("before a combining mark") << "abc" + accented << 4 << 3;
        QTest::newRow("CR LF kept together") << "ab\r\nc" << 3 << 2;
        // Unit 2 is the first half of a surrogate pair; a cut there would leave half a character.
        QTest::newRow("astral letter not split") << QString::fromUtf8("a\xF0\x9D\x90\x80") << 2 << 1;
        // The letter and its 20 accents are one cluster of 21 units. Going back to its start would
        // give an empty prefix, so here the limit of 5 itself is used.
        QTest::newRow("one cluster longer than the limit: cut between code points")
            << "e" + QString(20, QChar(0x0301)) << 5 << 5;
    }
    void graphemePrefix()
    {
        QFETCH(QString, text);
        QFETCH(int, maxUnits);
        QFETCH(int, length);
        QCOMPARE(graphemePrefixLength(text, maxUnits), qsizetype(length));
    }

    // A huge selection is cut at capture, on a grapheme boundary, a little past what the
    // service takes (so the pick window can tell it was longer); a short one is whole.
    void longSelectionIsCutAtCapture_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("expected");
        const QString family =
            QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        const qsizetype max = SelectionCapture::kMaxChars;
        // clang-format off
        QTest::newRow("short") << "hello" << "hello";
        QTest::newRow("exactly the limit") << QString(max, u'a') << QString(max, u'a');
        // 26214400 letters at two bytes each in a QString make 50 MB.
        QTest::newRow("50 MB of letters") << QString(25 * 1024 * 1024, u'x') << QString(max, u'x');
        // clang-format on
        const QString emoji = QString(max - 4, u'a') + family.repeated(4);
        // The first emoji starts 4 units before the limit and ends 4 units after it, so it is
        // dropped whole and only the letters remain.
        QTest::newRow("emoji across the limit") << emoji << QString(max - 4, u'a');
    }
    void longSelectionIsCutAtCapture()
    {
        QFETCH(QString, selection);
        QFETCH(QString, expected);
        FakeSelectionBackend backend;
        backend.setFrontmost(QStringLiteral("Editor"));
        backend.setSelection("Editor", selection);
        SelectionCapture capture(backend);
        const Result<QString> got = capture.copy();
        QVERIFY(got.has_value());
        // Sizes are compared first, so that a wrong cut is reported as two numbers rather than as
        // two very long texts.
        QCOMPARE(got->size(), expected.size());
        QCOMPARE(*got, expected);
        // A selection longer than kServiceChars must still be longer than that after the cut, or
        // the pick window would take the shortened text for the whole.
        QVERIFY(got->size() > SelectionCapture::kServiceChars || selection.size() <= SelectionCapture::kServiceChars);
    }

    // The three commands through the real command table, on fakes.
    void commands()
    {
        FakeSelectionBackend backend;
        backend.setFrontmost(QStringLiteral("Editor"));
        backend.setSelection("Editor", QStringLiteral(" sel "));
        FakeKeyTyper typer;
        SelectionCapture capture(backend);
        // Built without a window backend, so it cannot recognise a terminal and line breaks are
        // typed as they are.
        PasteBack pasteBack(typer);
        HostServices services;
        // HostServices holds plain pointers. The objects are declared before the registry and so
        // are destroyed after it.
        services.capture = &capture;
        services.pasteBack = &pasteBack;
        CommandRegistry reg;
        installCommandTable(reg, services);

        auto got = invokeAndWait(reg, "copy", {});
        QVERIFY(got && got->has_value());
        // The spaces around the word survive the way through the command; nothing trims the
        // selection.
        QCOMPARE(got->value(), QJsonValue(QStringLiteral(" sel ")));

        got = invokeAndWait(reg, "paste", {{"text", "ab\r\nc"}});
        QVERIFY(got && got->has_value());
        QVERIFY(got->value().isNull());
        // CR LF reaches the typer as one cluster, and thus as one step of typing rather than two
        // line breaks.
        QCOMPARE(typer.typed(), (QList<QStringList>{{"a", "b", "\r\n", "c"}}));

        got = invokeAndWait(reg, "paste", {{"text", ""}});
        QVERIFY(got && got->has_value());
        QCOMPARE(typer.typed().size(), 1); // nothing posted for an empty text

        // A number is refused while the arguments are decoded. The error names the argument, and
        // the typer's count below stays at 1.
        got = invokeAndWait(reg, "paste", {{"text", 7}});
        QVERIFY(got && !got->has_value());
        QVERIFY2(got->error().contains("`text`"), qPrintable(got->error()));
        QCOMPARE(typer.typed().size(), 1);

        typer.setFailure(QStringLiteral("paste: no keyboard"));
        got = invokeAndWait(reg, "paste", {{"text", "x"}});
        QVERIFY(got && !got->has_value());
        // The typer's own text reaches the caller unchanged, with no further prefix.
        QCOMPARE(got->error(), QStringLiteral("paste: no keyboard"));

        backend.clearCalls();
        got = invokeAndWait(reg, "open_accessibility", {});
        QVERIFY(got && got->has_value());
        QVERIFY(got->value().isNull());
        // Opening the settings needs no trust check, which makes sense as this is where a user
        // would grant it; the backend records this one call.
        QCOMPARE(backend.calls(), QStringList{"settings"});

        // Trust is withdrawn while the same capture lives on, so the check has to be made at each
        // copy and not once at the start.
        backend.setTrusted(false);
        backend.clearCalls();
        got = invokeAndWait(reg, "copy", {});
        QVERIFY(got && !got->has_value());
        QCOMPARE(got->error(), QStringLiteral("app is not trusted"));
        QCOMPARE(backend.calls(), QStringList{"trusted"});
    }
};

QTEST_GUILESS_MAIN(TestSelectionCapture)
#include "tst_selectioncapture.moc"
