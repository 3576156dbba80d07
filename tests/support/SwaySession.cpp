/*
 * Runs command-line tools as child processes while the Qt event loop keeps turning, so an
 * application living in the same thread can answer them. Key presses, CLI actions and clipboard
 * reads all go through run(), which judges them by exit code. selectInField combines these with
 * commands to a ReceiverProcess and checks the outcome from outside, through wl-paste.
 */
#include "support/SwaySession.h"

#include "support/ReceiverProcess.h"

#include <QProcess>
#include <QTest>

namespace wl::test {

std::optional<QByteArray> run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return std::nullopt;
    // Gives end of input at once, so a program that reads its standard input does not wait for
    // more.
    p.closeWriteChannel();
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 15000) || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

bool cli(const QString &action)
{
    return run(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), {action}).has_value();
}

bool keys(const QStringList &wtypeArgs)
{
    return run(QStringLiteral("wtype"), wtypeArgs).has_value();
}

QMap<QString, QByteArray> clipboardContents()
{
    QMap<QString, QByteArray> out;
    const auto types = run(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")});
    if (!types)
        return out;
    // A format that is listed but cannot be read stays in the map with a marker value, which tells
    // it from one that was never offered.
    for (const QByteArray &t : types->split('\n'))
        if (!t.isEmpty())
            out.insert(QString::fromUtf8(t),
                       run(QStringLiteral("wl-paste"),
                           {QStringLiteral("--no-newline"), QStringLiteral("--type"), QString::fromUtf8(t)})
                           .value_or("<unreadable>"));
    return out;
}

bool selectInField(ReceiverProcess &field, const QString &text, const QString &selected)
{
    if (!field.activate())
        return false;
    // Base64 keeps spaces and line breaks of the text out of the one-line command.
    if (field.request(QStringLiteral("set ") + QString::fromLatin1(text.toUtf8().toBase64())) != QLatin1String("ok"))
        return false;
    // First occurrence, in UTF-16 units: "two" in "one two" sends "select 4 3". The caller must
    // pass a `selected` that occurs in `text`.
    const qsizetype at = text.indexOf(selected);
    if (field.request(QStringLiteral("select %1 %2").arg(at).arg(selected.size())) != QLatin1String("ok"))
        return false;
    // A Wayland client claims a selection with the serial of an input event it got; the field
    // may read the command before that key event, so claim again until it holds.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // A lone Shift gives the field a fresh input event without typing anything.
        if (!keys({QStringLiteral("-k"), QStringLiteral("Shift_L")}))
            return false;
        if (field.request(QStringLiteral("primary")) != QLatin1String("ok"))
            return false;
        // A failed wl-paste yields std::nullopt, which equals no text, so the polling simply goes
        // on.
        if (QTest::qWaitFor(
                [&] {
                    return run(QStringLiteral("wl-paste"),
                               {QStringLiteral("--primary"), QStringLiteral("--no-newline")})
                        == std::optional<QByteArray>(selected.toUtf8());
                },
                1000))
            return true;
    }
    return false;
}

} // namespace wl::test
