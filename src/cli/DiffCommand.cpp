/*
 * Compares two texts from the command line and prints the segments of the diff. The arguments
 * become one request, the request selects the word or the character diff, and the segments go
 * through either the JSON or the text renderer to the output stream. A request that does not parse
 * ends with the usage text and status 2 before anything is compared. The shorter entry point
 * supplies the process's own streams and finds out whether stdout is a terminal.
 */
#include "cli/DiffCommand.h"

#include "assistant/diff/TextDiff.h"
#include "cli/TerminalText.h"
#include "core/Result.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <unistd.h>

namespace wl {

namespace {

const char kUsage[] = "usage: wordlark-cli diff [--words | --chars [--ignore-case]] [--json] OLD NEW\n";

struct DiffRequest {
    bool chars = false;
    bool ignoreCase = false;
    bool json = false;
    QString oldText;
    QString newText;
};

Result<DiffRequest> parseArgs(const QStringList &args)
{
    DiffRequest req;
    // Kept out of the request because words are the default; it serves the conflict check after
    // the loop, which therefore works in whichever order the options came.
    bool words = false;
    bool optionsDone = false;
    QStringList texts;
    for (const QString &a : args) {
        // A lone "-" and an empty argument count as texts, and so does everything after "--":
        // `diff -- -a -b` compares "-a" with "-b".
        if (!optionsDone && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            if (a == QLatin1String("--"))
                optionsDone = true;
            else if (a == QLatin1String("--words"))
                words = true;
            else if (a == QLatin1String("--chars"))
                req.chars = true;
            else if (a == QLatin1String("--ignore-case"))
                req.ignoreCase = true;
            else if (a == QLatin1String("--json"))
                req.json = true;
            else
                return fail(QStringLiteral("unknown option %1").arg(a));
            continue;
        }
        texts << a;
    }
    if (words && req.chars)
        return fail(QStringLiteral("--words and --chars exclude each other"));
    if (req.ignoreCase && !req.chars)
        return fail(QStringLiteral("--ignore-case applies to --chars only"));
    if (texts.size() != 2)
        return fail(QStringLiteral("expected two texts, OLD and NEW, got %1").arg(texts.size()));
    req.oldText = texts.at(0);
    req.newText = texts.at(1);
    return req;
}

QString jsonString(const QString &s)
{
    // QJsonDocument holds an array or an object, not a bare string, so the string is wrapped and
    // the brackets are cut off: ["a"] is 5 bytes, and mid(1, 3) leaves "a" with its quotes.
    const QByteArray doc = QJsonDocument(QJsonArray{QJsonValue(s)}).toJson(QJsonDocument::Compact);
    const QString json = QString::fromUtf8(doc.mid(1, doc.size() - 2));
    // C0 controls come escaped; DEL and C1 controls (a terminal reads U+009B as CSI) too.
    QString out;
    out.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() >= 0x7f && c.unicode() <= 0x9f)
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString renderJson(const DiffSegments &segments)
{
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const DiffSegment &s = segments.at(i);
        if (i > 0)
            out += QLatin1Char(',');
        out += QStringLiteral("{\"value\":%1,\"count\":%2,\"added\":%3,\"removed\":%4}")
                   .arg(jsonString(s.value))
                   .arg(s.count)
                   .arg(s.added ? QLatin1String("true") : QLatin1String("false"))
                   .arg(s.removed ? QLatin1String("true") : QLatin1String("false"));
    }
    out += QLatin1Char(']');
    return out;
}

// Joins the segments in order with no separator. Without a terminal, an unchanged "a ", a removed
// "b" and an added "c" give `a [-b-]{+c+}`.
QString renderText(const DiffSegments &segments, bool terminal)
{
    // Terminal: bold + underline + green for additions, strike-through + red for removals.
    const QString addOpen = terminal ? QStringLiteral("\x1b[1;4;32m") : QStringLiteral("{+");
    const QString addClose = terminal ? QStringLiteral("\x1b[0m") : QStringLiteral("+}");
    const QString delOpen = terminal ? QStringLiteral("\x1b[9;31m") : QStringLiteral("[-");
    const QString delClose = terminal ? QStringLiteral("\x1b[0m") : QStringLiteral("-]");
    QString out;
    for (const DiffSegment &s : segments) {
        const QString value = printableText(s.value);
        if (s.added)
            out += addOpen + value + addClose;
        else if (s.removed)
            out += delOpen + value + delClose;
        else
            out += value;
    }
    return out;
}

} // namespace

int runDiffCommand(const QStringList &args, QTextStream &out, QTextStream &err, bool terminal)
{
    const Result<DiffRequest> req = parseArgs(args);
    if (!req) {
        err << "wordlark-cli diff: " << req.error() << '\n' << kUsage;
        err.flush();
        return 2;
    }
    // ignoreCase can be set only along with chars, as parseArgs() refuses it otherwise, so the
    // word diff has no option to lose.
    const DiffSegments segments = req->chars ? diffChars(req->oldText, req->newText, CharDiffOptions{req->ignoreCase})
                                             : diffWords(req->oldText, req->newText);
    out << (req->json ? renderJson(segments) : renderText(segments, terminal)) << '\n';
    out.flush();
    return 0;
}

int runDiffCommand(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runDiffCommand(args, out, err, isatty(STDOUT_FILENO) == 1);
}

} // namespace wl
