/*
 * Runs one named host command and turns its answer into terminal text and an exit status. The
 * arguments are checked before a host is built, then the call's callback stores the answer and an
 * event loop runs until it is there. Errors and results both pass the control character filter
 * before printing.
 */
#include "cli/InvokeCommand.h"
#include "app/AppConfig.h"

#include "cli/TerminalText.h"
#include "host/Host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <optional>

namespace wl {

int runInvokeCommand(const QStringList &args)
{
    QTextStream err(stderr);
    if (args.isEmpty() || args.size() > 2) {
        err << "usage: wordlark-cli invoke NAME [JSON-ARGS]\n";
        return 2;
    }
    // Stays an empty object when JSON-ARGS is left out.
    QJsonObject callArgs;
    if (args.size() == 2) {
        QJsonParseError perr{};
        const QJsonDocument doc = QJsonDocument::fromJson(args.at(1).toUtf8(), &perr);
        if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
            err << "wordlark-cli invoke: JSON-ARGS must be a JSON object"
                << (perr.error != QJsonParseError::NoError
                        ? QStringLiteral(" (%1 at offset %2)").arg(perr.errorString()).arg(perr.offset)
                        : QString())
                << "\nusage: wordlark-cli invoke NAME [JSON-ARGS]\n";
            return 2;
        }
        callArgs = doc.object();
    }

    Host host(Host::Mode::Headless, appConfig().hostIdentity());
    // Empty means no answer yet, which a Result alone could not tell from a rejection.
    std::optional<Result<QJsonValue>> answer;
    QEventLoop loop;
    host.invoke(args.at(0), callArgs, QString(), [&](Result<QJsonValue> r) {
        answer = std::move(r);
        loop.quit();
    });
    // The callback may run before invoke() returns. Its quit() then has no effect on a loop that
    // is not running, and entering exec() afterwards would wait forever.
    if (!answer)
        loop.exec();

    if (!*answer) {
        err << printableText(answer->error()) << '\n';
        return 1;
    }
    const QJsonValue v = **answer;
    QByteArray out;
    if (v.isObject())
        out = QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    else if (v.isArray())
        out = QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    else {
        // Scalars: wrap in an array and strip the brackets to get JSON text.
        out = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        // For true the array text is [true], 6 bytes, and mid(1, 4) leaves true.
        out = out.mid(1, out.size() - 2);
    }
    QTextStream(stdout) << printableText(QString::fromUtf8(out)) << '\n';
    return 0;
}

} // namespace wl
