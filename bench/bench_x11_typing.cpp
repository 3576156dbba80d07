// Measures paste-back on a real X server: for a range of settle delays, types 200 mixed
// characters (Chinese, accented Latin, ZWJ emoji, a combining accent, punctuation, line
// breaks) into a freshly started Qt text field and counts the characters that arrived wrong.
// Reports wrong characters and typing speed per delay. Needs $DISPLAY with a window manager:
//   tests/support/with-x11.sh build/bench/bench_x11_typing [ROUNDS [SETTLE_MS,...]]
#include "bridge/Graphemes.h"
#include "bridge/PasteBack.h"
#include "platform/x11/X11KeyTyper.h"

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

QString mixedText()
{
    const QStringList pieces = {
        QString::fromUtf8("中文语法练习"), QString::fromUtf8("Ça déjà vu — naïve café"), QStringLiteral("\n"),
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"),
        QString::fromUtf8("e\xCC\x81"), QStringLiteral("Hello, World! (1+2)=3; \"ok\"?"),
        QString::fromUtf8("我们今天学习"), QString::fromUtf8("ÄÖÜ äöü ß"), QString::fromUtf8("👍🏽"),
        QStringLiteral("\n"), QString::fromUtf8("「引号」，句号。"), QStringLiteral("The quick brown fox")};
    QStringList clusters;
    for (int i = 0; clusters.size() < 200; ++i)
        clusters << splitGraphemes(pieces[i % pieces.size()]);
    return clusters.mid(0, 200).join(QString());
}

int editDistance(const std::vector<char32_t> &a, const std::vector<char32_t> &b)
{
    std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        prev[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

std::vector<char32_t> codePoints(const QString &s)
{
    const auto u = s.toUcs4();
    return {u.begin(), u.end()};
}

// A fresh Qt text field with the focus.
struct Receiver {
    QProcess p;
    QByteArray buf;
    bool start()
    {
        p.start(QStringLiteral(WORDLARK_BINARY_DIR "/tests/wordlark_qt_receiver"));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!p.waitForStarted(10000))
            return false;
        const QString ready = line(20000);
        if (!ready.startsWith("ready ")) {
            QTextStream(stderr) << "receiver said \"" << ready << "\", state " << p.state() << '\n';
            return false;
        }
        // Activate as a pager would, until the window has the focus.
        QDeadlineTimer d(15000);
        while (!d.hasExpired()) {
            QProcess::execute("xdotool", {"windowactivate", ready.mid(6)});
            QProcess q;
            q.start("xdotool", {"getwindowfocus"});
            q.waitForFinished(5000);
            if (q.readAllStandardOutput().trimmed() == ready.mid(6).toLatin1())
                return true;
            QThread::msleep(100);
        }
        QTextStream(stderr) << "receiver never got the focus\n";
        return false;
    }
    QString line(int ms)
    {
        QDeadlineTimer d(ms);
        while (!buf.contains('\n') && !d.hasExpired() && p.state() == QProcess::Running)
            if (p.waitForReadyRead(50))
                buf += p.readAllStandardOutput();
        const int nl = buf.indexOf('\n');
        if (nl < 0)
            return {};
        const QString l = QString::fromUtf8(buf.left(nl));
        buf.remove(0, nl + 1);
        return l;
    }
    QString text()
    {
        p.write("text\n");
        const QString l = line(10000);
        return QString::fromUtf8(QByteArray::fromBase64(l.mid(5).toLatin1()));
    }
    // The text once it has stopped changing (or equals `expected`).
    QString settledText(const QString &expected)
    {
        QString last = text();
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
    const QString text = mixedText();
    QString expected = text;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextStream out(stdout);
    out << "paste-back into a fresh Qt text field: " << splitGraphemes(text).size() << " characters, " << rounds
        << " rounds per setting\n";
    out << "settle_ms  keys   wrong_chars(total)  rounds_with_errors  chars_per_s(median)\n";
    out.flush();

    std::vector<int> settles = {25, 15, 10, 8, 6, 4, 2, 0};
    if (argc > 2) {
        settles.clear();
        for (const QString &v : QString::fromLocal8Bit(argv[2]).split(','))
            settles.push_back(v.toInt());
    }
    const std::vector<int> batches = {16};
    for (int batch : batches) {
        for (int settleMs : settles) {
            int wrong = 0, badRounds = 0;
            std::vector<double> speeds;
            for (int r = 0; r < rounds; ++r) {
                Receiver rec;
                if (!rec.start()) {
                    out << "receiver did not start\n";
                    return 1;
                }
                X11KeyTyper::Timing t;
                t.settle = std::chrono::milliseconds(settleMs);
                t.keys = batch;
                X11KeyTyper typer(t);
                PasteBack paste(typer);
                QElapsedTimer clock;
                clock.start();
                const Result<void> done = paste.paste(text);
                const double secs = clock.nsecsElapsed() / 1e9;
                if (!done) {
                    out << "paste failed: " << done.error() << '\n';
                    return 1;
                }
                const QString got = rec.settledText(expected);
                const int d = editDistance(codePoints(got), codePoints(expected));
                wrong += d;
                if (d > 0 && qEnvironmentVariableIsSet("WORDLARK_BENCH_SHOW"))
                    QTextStream(stderr) << "expected: " << expected << "\ngot:      " << got << '\n';
                badRounds += d > 0;
                speeds.push_back(200.0 / secs);
            }
            std::sort(speeds.begin(), speeds.end());
            out << QString::asprintf("%9d  %5d  %18d  %18d  %19.0f\n", settleMs, batch, wrong, badRounds,
                                     speeds[speeds.size() / 2]);
            out.flush();
        }
    }
    return 0;
}
