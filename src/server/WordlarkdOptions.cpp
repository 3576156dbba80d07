/*
 * Turns the daemon's command line into a WordlarkdOptions value, or into a one-line error for the
 * user. Parsing is a single pass over option and value pairs, each value checked as it is read;
 * rules that span options, or hold however a value was given, run after the loop. The first
 * problem ends parsing and the partly filled options are dropped, so a caller gets a fully checked
 * set or none. The usage text and the loopback test stand alone and share no state with the
 * parser.
 */
#include "server/WordlarkdOptions.h"

#include <QFile>
#include <QHostAddress>
#include <QUrl>

namespace wl {

// The defaults and limits in this text are typed by hand, so a change to an option or its default
// must be repeated here.
QString wordlarkdUsage()
{
    return QStringLiteral(
        "usage: wordlarkd [--listen ADDR:PORT] [--db PATH] [--token-file FILE | --token TOKEN] [--threads N]\n"
        "                 [--max-connections N]\n"
        "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8437; [::1]:PORT for IPv6)\n"
        "  --db PATH           dictionary database (default: next to the executable, see README)\n"
        "  --token-file FILE   require this access token (first line of FILE): clients send\n"
        "                      \"Authorization: Bearer TOKEN\" or use the base URL http://HOST:PORT/TOKEN/api/v1\n"
        "  --token TOKEN       the same, given on the command line (visible to other users)\n"
        "  --threads N         worker threads for sentence and AI lookups (default 8); connections\n"
        "                      and dictionary lookups are served by I/O threads, one per core\n"
        "                      up to N\n"
        "  --max-connections N connections open at once (default 512); more wait\n"
        "  --ai-url URL        OpenAI-compatible provider for sentences and polish, e.g.\n"
        "                      https://api.deepseek.com/v1 or http://127.0.0.1:11434/v1 (Ollama)\n"
        "  --ai-model NAME     the provider's model name (needed with --ai-url)\n"
        "  --ai-key-file FILE  the provider's API key (first line of FILE); or set WORDLARK_AI_KEY\n"
        "  --ai-timeout S      seconds to wait for the provider (default 30)\n");
}

bool isLoopbackHost(const QString &host)
{
    if (host == u"localhost")
        return true;
    // Text that is not an IP address gives a null QHostAddress, so any host name but "localhost"
    // counts as not loopback; no name is looked up.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// `args` must not include the program name, since the first element is already read as an option.
// When an option is repeated, the last value wins; --token and --token-file fill the same field.
Result<WordlarkdOptions> parseWordlarkdOptions(const QStringList &args)
{
    WordlarkdOptions o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Help takes no value, so it is handled before the value check. Parsing goes on, and a
        // later bad option still fails the whole call.
        if (a == u"-h" || a == u"--help") {
            o.help = true;
            continue;
        }
        if (i + 1 >= args.size())
            return fail(QStringLiteral("unknown option or missing value: %1").arg(a));
        // The value is taken whatever it looks like, so "--db --help" names a database "--help".
        // With "--threads 4 --db x", i goes from 0 to 1 here and the loop moves it to 2.
        const QString v = args[++i];
        if (a == u"--listen") {
            // The last colon splits off the port, because IPv6 addresses hold colons too:
            // "[::1]:8437" gives "[::1]" and 8437. A colon at 0 means an empty host and is
            // refused.
            const qsizetype colon = v.lastIndexOf(u':');
            if (colon <= 0)
                return fail(QStringLiteral("--listen needs ADDR:PORT, got %1").arg(v));
            QString host = v.left(colon);
            // QHostAddress takes IPv6 without brackets, so "[::1]" becomes "::1" before the check
            // and in the result.
            if (host.startsWith(u'[') && host.endsWith(u']'))
                host = host.mid(1, host.size() - 2);
            bool ok = false;
            const int port = v.mid(colon + 1).toInt(&ok);
            if (!ok || port < 1 || port > 65535)
                return fail(QStringLiteral("--listen: bad port in %1").arg(v));
            if (host != u"localhost" && QHostAddress(host).isNull())
                return fail(QStringLiteral("--listen: %1 is not an IP address").arg(host));
            o.host = host;
            o.port = port;
        } else if (a == u"--db") {
            o.database = v;
        } else if (a == u"--token") {
            o.token = v.toUtf8();
        } else if (a == u"--token-file") {
            QFile f(v);
            if (!f.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("--token-file: cannot read %1: %2").arg(v, f.errorString()));
            // Trimming drops the line ending, LF or CRLF. An empty result is an error because
            // lookupRouter treats an empty token as no token required.
            o.token = f.readLine().trimmed();
            if (o.token.isEmpty())
                return fail(QStringLiteral("--token-file: %1 holds no token").arg(v));
        } else if (a == u"--threads") {
            bool ok = false;
            o.threads = v.toInt(&ok);
            if (!ok || o.threads < 1 || o.threads > 1024)
                return fail(QStringLiteral("--threads: expected 1 to 1024, got %1").arg(v));
        } else if (a == u"--ai-url") {
            const QUrl url(v, QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
                return fail(QStringLiteral("--ai-url: expected an http:// or https:// address, got %1").arg(v));
            // This message leaves the address out, so a password in it is not printed.
            if (!url.userInfo().isEmpty())
                return fail(QStringLiteral("--ai-url: put no user name or password in the address"));
            o.aiUrl = v;
        } else if (a == u"--ai-model") {
            o.aiModel = v.trimmed();
        } else if (a == u"--ai-key-file") {
            QFile f(v);
            if (!f.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("--ai-key-file: cannot read %1: %2").arg(v, f.errorString()));
            o.aiKey = QString::fromUtf8(f.readLine().trimmed());
            if (o.aiKey.isEmpty())
                return fail(QStringLiteral("--ai-key-file: %1 holds no key").arg(v));
        } else if (a == u"--ai-timeout") {
            bool ok = false;
            o.aiTimeoutSeconds = v.toInt(&ok);
            if (!ok || o.aiTimeoutSeconds < 1 || o.aiTimeoutSeconds > 600)
                return fail(QStringLiteral("--ai-timeout: expected 1 to 600 seconds, got %1").arg(v));
        } else if (a == u"--ai-key") {
            // Always an error, and the message does not repeat the key.
            return fail(QStringLiteral(
                "--ai-key: give the key with --ai-key-file FILE or WORDLARK_AI_KEY, never on the command line"));
        } else if (a == u"--max-connections") {
            bool ok = false;
            o.maxConnections = v.toInt(&ok);
            if (!ok || o.maxConnections < 1 || o.maxConnections > 100000)
                return fail(QStringLiteral("--max-connections: expected 1 to 100000, got %1").arg(v));
        } else {
            return fail(QStringLiteral("unknown option: %1").arg(a));
        }
    }
    // Checked after the loop to cover both sources of the token. The characters and the 128 limit
    // below match what isSegment accepts, so the token can also be used as a path segment.
    for (char c : o.token) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            return fail(QStringLiteral("the token may hold only letters, digits, '-' and '_'"));
    }
    // Has to wait for the end of the loop, as the two options may come in either order.
    if (!o.aiUrl.isEmpty() && o.aiModel.isEmpty())
        return fail(QStringLiteral("--ai-url needs --ai-model"));
    if (o.token.size() > 128)
        return fail(QStringLiteral("the token is longer than 128 characters"));
    return o;
}

} // namespace wl
