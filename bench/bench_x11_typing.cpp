// Measures paste-back on a real X server: types two fixed texts — 200 mixed characters
// (Chinese, accented Latin, ZWJ emoji, a combining accent, punctuation, line breaks) and a
// 500-character paragraph of mixed Chinese and English — into freshly started receivers (a Qt
// text field, a plain Xlib window, an Xlib window reading keys through an input context) and
// counts the characters that arrived wrong. Reports wrong characters and typing speed per
// settle delay (default: the typer's own). Needs $DISPLAY with a window manager:
//   tests/support/with-x11.sh build/bench/bench_x11_typing [ROUNDS [SETTLE_MS,... [REUSE_MS]]]
// (REUSE_MS: the least time between a key's last press and its rebinding.)
#include "bridge/Graphemes.h"
#include "bridge/PasteBack.h"
#include "platform/x11/X11KeyTyper.h"
#include "support/TextPicture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <vector>

using namespace wl;

namespace {

// Repeats the pieces in order until there are 200 grapheme clusters. Counting clusters makes a
// joined emoji sequence or a letter with its combining accent one character, as a user sees it.
QString mixedText()
{
    const QStringList pieces = {
        QString::fromUtf8("中文语法练习"),
        QString::fromUtf8("Ça déjà vu — naïve café"),
        QStringLiteral("\n"),
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"),
        QString::fromUtf8("e\xCC\x81"),
        QStringLiteral("Hello, World! (1+2)=3; \"ok\"?"),
        QString::fromUtf8("我们今天学习"),
        QString::fromUtf8("ÄÖÜ äöü ß"),
        QString::fromUtf8("👍🏽"),
        QStringLiteral("\n"),
        QString::fromUtf8("「引号」，句号。"),
        QStringLiteral("The quick brown fox")};
    QStringList clusters;
    for (int i = 0; clusters.size() < 200; ++i)
        clusters << splitGraphemes(pieces[i % pieces.size()]);
    // The loop adds whole pieces and can run past 200, so the surplus is cut here, on a cluster
    // boundary.
    return clusters.mid(0, 200).join(QString());
}

// A paragraph as a user pastes it back: Chinese with English terms, digits and punctuation,
// 500 characters.
QString paragraph()
{
    const QString base =
        QString::fromUtf8("我们在周一的 meeting 上讨论了新版本的发布计划。产品经理 Alice 认为用户最关心的是速度，"
                          "所以 release notes 要先写性能改进：启动时间从 3.2 秒降到 1.1 秒，内存占用减少了 40%。"
                          "工程师 Bob 补充说，Linux 版本的 clipboard 问题已经修好，但 Wayland 下的 global shortcut "
                          "还需要更多测试。大家同意在 Friday 之前完成 code review，然后把 beta 版发给早期用户。"
                          "如果反馈良好，我们计划在下个月初正式发布，并同时更新官网的 FAQ 和 tutorial 视频。"
                          "最后，设计师提醒我们注意中文排版：标点不要出现在行首，英文单词两侧留出适当的空格，"
                          "数字和单位之间也要统一格式。会议在下午四点结束，下一次同步定在 Wednesday 上午十点。");
    QStringList clusters = splitGraphemes(base);
    // Appends a copy of the list's own start, at most what is still lacking. A base of 200
    // clusters would grow by 200 and then by 100; one of 300 would need a single pass of 200.
    while (clusters.size() < 500)
        clusters << clusters.mid(0, 500 - clusters.size());
    return clusters.mid(0, 500).join(QString());
}

// A fresh receiver window with the focus.
struct Receiver {
    // The child is driven by lines: it prints "ready" and its window id once, answers "text" with
    // its content, and leaves on "quit".
    QProcess p;
    // Bytes read but not yet returned by line(); one read may bring more than one line or only
    // part of one.
    QByteArray buf;
    bool start(const QString &program, const QStringList &args)
    {
        p.start(QStringLiteral(WORDLARK_BINARY_DIR "/tests/") + program, args);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!p.waitForStarted(10000))
            return false;
        // line() returns an empty string on a timeout or an early exit, which fails the check
        // below just as a wrong greeting does.
        const QString ready = line(20000);
        if (!ready.startsWith("ready ")) {
            QTextStream(stderr) << "receiver said \"" << ready << "\", state " << p.state() << '\n';
            return false;
        }
        // Activate as a pager would, until the window has the focus.
        QDeadlineTimer d(15000);
        // Activation is only a request to the window manager and may take effect late, so it is
        // repeated until the focus is seen to be right. Typed keys go to whichever window has the
        // focus, so typing must not begin earlier.
        while (!d.hasExpired()) {
            QProcess::execute("xdotool", {"windowactivate", ready.mid(6)});
            QProcess q;
            q.start("xdotool", {"getwindowfocus"});
            q.waitForFinished(5000);
            // The ids are compared as text, so the receiver has to print its id in the form
            // xdotool uses. mid(6) drops "ready ".
            if (q.readAllStandardOutput().trimmed() == ready.mid(6).toLatin1())
                return true;
            QThread::msleep(100);
        }
        QTextStream(stderr) << "receiver never got the focus\n";
        return false;
    }
    // Returns the next line without its line break, or an empty string if none is complete within
    // ms milliseconds or before the child stops.
    QString line(int ms)
    {
        QDeadlineTimer d(ms);
        // The buffer is checked first, so a line already received is returned without waiting. The
        // short 50 ms waits let the deadline and the child's state be looked at again.
        while (!buf.contains('\n') && !d.hasExpired() && p.state() == QProcess::Running)
            if (p.waitForReadyRead(50))
                buf += p.readAllStandardOutput();
        const int nl = buf.indexOf('\n');
        if (nl < 0)
            return {};
        // Decoded only once the line is complete, so a character split between two reads is not
        // damaged.
        const QString l = QString::fromUtf8(buf.left(nl));
        buf.remove(0, nl + 1);
        return l;
    }
    QString text()
    {
        p.write("text\n");
        const QString l = line(10000);
        // Base64 keeps line breaks in the content from ending the reply early. mid(5) skips the
        // five characters in front of it.
        return QString::fromUtf8(QByteArray::fromBase64(l.mid(5).toLatin1()));
    }
    // The text once it has stopped changing (or equals `expected`).
    QString settledText(const QString &expected)
    {
        QString last = text();
        // Restarted on each change, so a text that stays wrong is returned 1.5 s after it last
        // changed. The 20 s limit ends the wait even if the text keeps changing.
        QDeadlineTimer quiet(1500);
        QDeadlineTimer limit(20000);
        while (last != expected && !quiet.hasExpired() && !limit.hasExpired()) {
            QThread::msleep(50);
            const QString now = text();
            if (now != last)
                quiet.setRemainingTime(1500);
            last = now;
        }
        return last;
    }
    // Asks the child to leave and kills it after 3 s. The last wait lets a killed child end before
    // the QProcess is destroyed, and returns at once if it has already ended.
    ~Receiver()
    {
        p.write("quit\n");
        if (!p.waitForFinished(3000))
            p.kill();
        p.waitForFinished(3000);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::vector<int> settles; // empty: the typer's own
    // A list such as "0,5,10" gives three rows per text and receiver. An entry that is not a
    // number becomes 0.
    if (argc > 2)
        for (const QString &v : QString::fromLocal8Bit(argv[2]).split(','))
            settles.push_back(v.toInt());
    // A negative value leaves the typer's timing untouched, so the loop below still runs once
    // without an argument.
    if (settles.empty())
        settles.push_back(-1);
    const int reuseMs = argc > 3 ? atoi(argv[3]) : -1; // -1: the typer's own

    struct Kind {
        const char *name;
        QString program;
        QStringList args;
    };
    const std::vector<Kind> kinds = {
        {"qt field", QStringLiteral("wordlark_qt_receiver"), {}},
        {"xlib", QStringLiteral("wordlark_xlib_receiver"), {}},
        {"xlib+im", QStringLiteral("wordlark_xlib_receiver"), {QStringLiteral("--input-context")}},
    };
    struct Text {
        const char *name;
        QString text;
    };
    const std::vector<Text> texts = {{"mixed-200", mixedText()}, {"paragraph-500", paragraph()}};

    QTextStream out(stdout);
    out << "paste-back into fresh receivers, " << rounds << " rounds per row\n";
    out << "text           receiver  settle_ms  wrong_chars(total)  rounds_with_errors  chars_per_s(median)\n";
    out.flush();
    for (const Text &t : texts) {
        QString expected = t.text;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Speed is counted in the same clusters as the text lengths, not in UTF-16 units, of which
        // an emoji takes several.
        const int clusters = int(splitGraphemes(t.text).size());
        for (const Kind &kind : kinds) {
            for (int settleMs : settles) {
                int wrong = 0, badRounds = 0;
                std::vector<double> speeds;
                for (int r = 0; r < rounds; ++r) {
                    // Lives for one round: its destructor ends the process, so the next round
                    // starts with an empty window and no text left over.
                    Receiver rec;
                    if (!rec.start(kind.program, kind.args)) {
                        out << "receiver did not start\n";
                        return 1;
                    }
                    X11KeyTyper::Timing timing;
                    if (settleMs >= 0)
                        timing.settle = std::chrono::milliseconds(settleMs);
                    if (reuseMs >= 0)
                        timing.reuseAfter = std::chrono::milliseconds(reuseMs);
                    // Made anew for each round, so no typer state carries over from one round to
                    // the next. It is declared before paste, which uses it, and so outlives it.
                    X11KeyTyper typer(timing);
                    PasteBack paste(typer);
                    QElapsedTimer clock;
                    // Only paste() is timed; starting the receiver, getting the focus and waiting
                    // for the text to settle are left out.
                    clock.start();
                    const Result<void> done = paste.paste(t.text);
                    const double secs = clock.nsecsElapsed() / 1e9;
                    if (!done) {
                        out << "paste failed: " << done.error() << '\n';
                        return 1;
                    }
                    const QString got = rec.settledText(expected);
                    // With an edit distance one lost character costs 1, while comparing position
                    // by position would count everything after it as wrong too.
                    const int d = wl::test::editDistance(got, expected);
                    wrong += d;
                    if (d > 0 && qEnvironmentVariableIsSet("WORDLARK_BENCH_SHOW"))
                        QTextStream(stderr) << "expected: " << expected << "\ngot:      " << got << '\n';
                    // Adds 1 for a round with errors, however many, while wrong sums the errors
                    // themselves.
                    badRounds += d > 0;
                    // For example, 200 clusters in 2.5 s give 80 characters per second.
                    speeds.push_back(clusters / secs);
                }
                std::sort(speeds.begin(), speeds.end());
                // Looks up the default when none was given, so the column shows the real delay
                // instead of -1.
                const int shownSettle = settleMs >= 0
                    ? settleMs
                    : int(std::chrono::duration_cast<std::chrono::milliseconds>(X11KeyTyper::Timing{}.settle).count());
                // The median is the middle of the sorted speeds, index 1 for three rounds; for an
                // even number it is the upper of the two middle values.
                out << QString::asprintf("%-13s  %-8s  %9d  %18d  %18d  %19.0f\n", t.name, kind.name, shownSettle,
                                         wrong, badRounds, speeds[speeds.size() / 2]);
                // Shows each row as soon as it is measured, since a full run takes long.
                out.flush();
            }
        }
    }
    return 0;
}
