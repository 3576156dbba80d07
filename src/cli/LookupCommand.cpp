/*
 * Looks a text up from the command line with the app's own settings and prints the answer. Options
 * and words are sorted out first, so bad usage ends before a host exists; then the host, the
 * built-in dictionary, the channel, the settings and the client are set up in that order, each
 * ready before the client needs it. The request is awaited in place, and its outcome is printed as
 * a readable layout or as the received JSON.
 */
#include "cli/LookupCommand.h"

#include "app/AppConfig.h"
#include "cli/TerminalText.h"

#include "ai/AiConfig.h"
#include "assistant/EngineLookupService.h"
#include "assistant/LookupClient.h"
#include "assistant/SettingStore.h"
#include "bridge/KeyValueStore.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "host/Host.h"
#include "host/LocalHostChannel.h"

#include <QLoggingCategory>
#include <QTextStream>

#include <QCoro/QCoroTask>

namespace wl {

namespace {

// This list and the next serve both the check of option values and the usage text, so the two
// cannot disagree.
const QStringList models{lookupModelName(LookupModel::Translation), lookupModelName(LookupModel::Polish)};
const QStringList kinds = [] {
    QStringList names;
    for (LookupKind k : kLookupKinds)
        names << lookupKindName(k);
    return names;
}();

// Returns the status itself, so that a caller can end with `return usage(...)`; without a problem
// it prints the usage line alone.
int usage(const QString &problem = {})
{
    QTextStream err(stderr);
    if (!problem.isEmpty())
        err << "wordlark-cli lookup: " << problem << '\n';
    err << "usage: wordlark-cli lookup TEXT [--model " << models.join(u'|') << "] [--kind " << kinds.join(u'|')
        << "] [--json]\n";
    return 2;
}

// Prints the sections the answer holds, in a fixed order, and "(no result)" when it holds none. A
// word entry counts as a result even if it has no explanations.
void printReadable(QTextStream &printed, const LookupAnswer &r, const QString &query)
{
    // Built in a string first, so that nothing of the answer reaches the terminal unfiltered.
    QString readable;
    QTextStream out(&readable);
    bool any = false;
    if (r.word) {
        any = true;
        // The query is what was recognised.
        QString head = query.trimmed();
        // The two spaces go in only after a non-empty query: "cat" with the phonetic "kæt" gives
        // "cat  /kæt/", a blank query just "/kæt/".
        if (const QString ph = r.phonetic(); !ph.isEmpty())
            head += (head.isEmpty() ? QString() : QStringLiteral("  ")) + QLatin1Char('/') + ph + QLatin1Char('/');
        if (!head.isEmpty())
            out << head << '\n';
        for (const WordExplain &e : r.word->explains) {
            out << "  " << (e.partOfSpeech.isEmpty() ? QString() : e.partOfSpeech + QLatin1Char(' '))
                << e.definitions.join(QStringLiteral("; ")) << '\n';
        }
    }
    if (r.translations && !r.translations->isEmpty()) {
        any = true;
        out << "Translation:\n  " << r.translation() << '\n';
    }
    if (r.candidates && !r.candidates->isEmpty()) {
        any = true;
        out << "Candidates:\n";
        for (const AnswerCandidate &c : *r.candidates) {
            // Explanations without definitions are left out, since joining them would leave stray
            // "; " separators in the line.
            QStringList defs;
            for (const WordExplain &e : c.explains)
                if (const QString d = e.definitions.join(QStringLiteral("; ")); !d.isEmpty())
                    defs << d;
            out << "  " << c.spell;
            if (!defs.isEmpty())
                out << "  " << defs.join(QStringLiteral("; "));
            out << '\n';
        }
    }
    if (r.examples && !r.examples->isEmpty()) {
        any = true;
        out << "Examples:\n";
        for (const WordExample &e : *r.examples) {
            out << "  " << e.source << '\n';
            if (!e.translation.isEmpty())
                out << "    " << e.translation << '\n';
        }
    }
    if (!any)
        out << "(no result)\n";
    out.flush();
    printed << printableText(readable);
}

} // namespace

int runLookupCommand(const QStringList &args)
{
    QString model = QStringLiteral("translation");
    QString kind = QStringLiteral("prefix");
    bool json = false;
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--model") || a == QLatin1String("--kind")) {
            if (i + 1 >= args.size())
                return usage(a + QStringLiteral(" needs a value"));
            // Advancing i consumes the value, so the next round does not take it for a word to
            // look up. An option in its place, as in `--model --json`, fails the check against the
            // allowed names.
            const QString value = args.at(++i);
            const QStringList &allowed = a == QLatin1String("--model") ? models : kinds;
            if (!allowed.contains(value))
                return usage(QStringLiteral("%1 must be one of %2").arg(a, allowed.join(QLatin1Char('|'))));
            (a == QLatin1String("--model") ? model : kind) = value;
        } else if (a == QLatin1String("--")) {
            // Everything after "--" is text, so `lookup -- --json` looks up "--json".
            words += args.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("unknown option ") + a);
        } else {
            // Arguments with a single dash land here too and become part of the text.
            words << a;
        }
    }
    if (words.isEmpty())
        return usage(QStringLiteral("no text to look up"));

    // The request log line belongs to the app's console, not to the terminal's answer.
    QLoggingCategory::setFilterRules(QStringLiteral("wordlark.console=false"));

    // Declared before the channel, store and client that are built on it, and therefore destroyed
    // after them.
    Host host(Host::Mode::Headless, appConfig().hostIdentity());
    // The app's AI provider and its key from the keyring.
    AiConfig::loadShared(host.settingsStore(), true);

    // The same built-in dictionary the app uses, in this process (no server, no port).
    EngineLookupService builtIn(
        std::make_shared<const LookupEngine>(defaultDictionaryPath(), AiConfig::sharedService()));

    LocalHostChannel channel(host, QStringLiteral("main"));
    SettingStore settings(channel);
    // waitFor() runs an event loop until the coroutine finishes. The settings are loaded before
    // the client that takes them is created, and a failure ends the command without a request.
    if (const Result<void> loaded = QCoro::waitFor(settings.load()); !loaded) {
        QTextStream(stderr) << "Error: cannot read the settings: " << loaded.error() << '\n';
        return 1;
    }
    LookupClient client(channel, settings, &builtIn);
    // As in the launcher: the word features beyond the dictionary's own ask the AI engine.
    const bool ai = kind != u"prefix" && kind != u"form";
    LookupRequest request = *lookupRequestFromNames(model, kind, ai ? u"ai" : u"", u""); // names checked above
    // Unquoted words become one text with single spaces: `lookup give up` asks for "give up". The
    // request gets its own copy, because it is moved away below while the readable output still
    // needs the query.
    const QString query = words.join(QLatin1Char(' '));
    request.text = query;
    QByteArray received;
    const ServiceResult<LookupAnswer> answer = QCoro::waitFor(client.request(std::move(request), &received));
    if (!answer) {
        QTextStream(stderr) << printableText(answer.error().message()) << '\n';
        return 1;
    }
    QTextStream out(stdout);
    // The received bytes are printed rather than the parsed answer, with a newline added only
    // where they do not end in one.
    if (json)
        out << printableText(QString::fromUtf8(received)) << (received.endsWith('\n') ? "" : "\n");
    else
        printReadable(out, *answer, query);
    return 0;
}

} // namespace wl
