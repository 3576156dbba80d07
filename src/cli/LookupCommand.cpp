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

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTextStream>

#include <QCoro/QCoroTask>

namespace wl {

namespace {

const QStringList models{QStringLiteral("translation"), QStringLiteral("polish")};
const QStringList kinds{QStringLiteral("prefix"), QStringLiteral("suggestion"), QStringLiteral("form"),
                        QStringLiteral("antonym"), QStringLiteral("example")};

int usage(const QString &problem = {})
{
    QTextStream err(stderr);
    if (!problem.isEmpty())
        err << "wordlark-cli lookup: " << problem << '\n';
    err << "usage: wordlark-cli lookup TEXT [--model translation|polish]"
           " [--kind prefix|suggestion|form|antonym|example] [--json]\n";
    return 2;
}

QString joined(const QJsonValue &definitions)
{
    QStringList parts;
    for (const QJsonValue &d : definitions.toArray())
        if (d.isString())
            parts << d.toString();
    return parts.join(QStringLiteral("; "));
}

QString text(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QString();
}

void printReadable(QTextStream &printed, const LookupResult &r, const QString &query)
{
    // Built in a string first, so that nothing of the answer reaches the terminal unfiltered.
    QString readable;
    QTextStream out(&readable);
    bool any = false;
    if (r.hasWord) {
        any = true;
        // The service need not repeat the word; the query is what was recognised.
        QString head = text(r.json.value(QStringLiteral("word")).toObject().value(QStringLiteral("word")));
        if (head.isEmpty())
            head = query.trimmed();
        if (const QString ph = r.phonetic(); !ph.isEmpty())
            head += (head.isEmpty() ? QString() : QStringLiteral("  ")) + QLatin1Char('/') + ph + QLatin1Char('/');
        if (!head.isEmpty())
            out << head << '\n';
        for (const WordExplain &e : r.explains) {
            out << "  " << (e.partOfSpeech.isEmpty() ? QString() : e.partOfSpeech + QLatin1Char(' '))
                << e.definitions.join(QStringLiteral("; ")) << '\n';
        }
    }
    if (!r.translations.isEmpty()) {
        any = true;
        out << "Translation:\n  " << r.translation() << '\n';
    }
    const QJsonArray candidates = r.candidates();
    if (!candidates.isEmpty()) {
        any = true;
        out << "Candidates:\n";
        for (const QJsonValue &c : candidates) {
            const QJsonObject o = c.toObject();
            QStringList defs;
            for (const QJsonValue &e : o.value(QStringLiteral("explains")).toArray())
                if (const QString d = joined(e.toObject().value(QStringLiteral("definitions"))); !d.isEmpty())
                    defs << d;
            out << "  " << text(o.value(QStringLiteral("spell")));
            if (!defs.isEmpty())
                out << "  " << defs.join(QStringLiteral("; "));
            out << '\n';
        }
    }
    if (!r.examples.isEmpty()) {
        any = true;
        out << "Examples:\n";
        for (const WordExample &e : r.examples) {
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
    LookupOptions options;
    bool json = false;
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--model") || a == QLatin1String("--kind")) {
            if (i + 1 >= args.size())
                return usage(a + QStringLiteral(" needs a value"));
            const QString value = args.at(++i);
            const QStringList &allowed = a == QLatin1String("--model") ? models : kinds;
            if (!allowed.contains(value))
                return usage(QStringLiteral("%1 must be one of %2").arg(a, allowed.join(QLatin1Char('|'))));
            (a == QLatin1String("--model") ? options.model : options.kind) = value;
        } else if (a == QLatin1String("--")) {
            words += args.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("unknown option ") + a);
        } else {
            words << a;
        }
    }
    if (words.isEmpty())
        return usage(QStringLiteral("no text to look up"));

    // The request log line belongs to the app's console, not to the terminal's answer.
    QLoggingCategory::setFilterRules(QStringLiteral("wordlark.console=false"));

    Host host(Host::Mode::Headless, appConfig().hostIdentity());
    // The app's AI provider and its key from the keyring.
    AiConfig::loadShared(host.settingsStore(), true);

    // The same built-in dictionary the app uses, in this process (no server, no port).
    EngineLookupService builtIn(
        std::make_shared<const LookupEngine>(defaultDictionaryPath(), AiConfig::sharedService()));

    LocalHostChannel channel(host, QStringLiteral("main"));
    SettingStore settings(channel);
    if (const Result<void> loaded = QCoro::waitFor(settings.load()); !loaded) {
        QTextStream(stderr) << "Error: cannot read the settings: " << loaded.error() << '\n';
        return 1;
    }
    LookupClient client(channel, settings, &builtIn);
    // As in the launcher: the word features beyond the dictionary's own ask the AI engine.
    if (options.kind != u"prefix" && options.kind != u"form")
        options.engine = QStringLiteral("ai");
    const QString query = words.join(QLatin1Char(' '));
    const ServiceResult<QString> body = QCoro::waitFor(client.requestBody(query, options));
    if (!body) {
        QTextStream(stderr) << printableText(body.error().message()) << '\n';
        return 1;
    }
    const ServiceResult<LookupResult> parsed = LookupClient::parse(*body);
    if (!parsed) {
        QTextStream(stderr) << printableText(parsed.error().message()) << '\n';
        return 1;
    }
    QTextStream out(stdout);
    if (json)
        out << printableText(*body) << (body->endsWith(QLatin1Char('\n')) ? "" : "\n");
    else
        printReadable(out, *parsed, query);
    return 0;
}

} // namespace wl
