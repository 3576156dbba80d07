// wordlark-cli: the terminal side of Wordlark.
//   wordlark-cli invoke NAME [JSON-ARGS]   run one host command in a headless host
//   wordlark-cli diff [OPTIONS] OLD NEW     show what changed between two texts
//   wordlark-cli lookup TEXT [...]         look a text up, as the app does
//   wordlark-cli ocr IMAGE [--lang L]      read the text in a picture
//   wordlark-cli toggle|show|pick-translate|pick-polish|pick-ocr|settings|quit
//                                           an action of the running app, over the session bus
#include "cli/CliArguments.h"
#include "cli/DiffCommand.h"
#include "cli/InvokeCommand.h"
#include "cli/LookupCommand.h"
#include "cli/OcrCommand.h"
#include "cli/RemoteCommand.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

int usage()
{
    QTextStream(stderr) << "usage: wordlark-cli invoke NAME [JSON-ARGS]\n"
                           "       wordlark-cli diff [--words | --chars [--ignore-case]] [--json] OLD NEW\n"
                           "       wordlark-cli lookup TEXT [--model translation|polish] [--kind KIND] [--json]\n"
                           "       wordlark-cli ocr IMAGE [--lang auto|eng|chi_sim]\n"
                           "       wordlark-cli toggle|show|pick-translate|pick-polish|pick-ocr|settings|quit\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wordlark-cli"));
    // Not app.arguments(): that decodes by the locale, drops a leading U+FEFF and turns
    // invalid bytes into U+FFFD, so two different arguments could read the same.
    auto decoded = wl::decodeArguments(argc, argv);
    if (!decoded) {
        QTextStream(stderr) << "wordlark-cli: " << decoded.error() << '\n';
        return 2;
    }
    QStringList args = *decoded;
    if (args.isEmpty())
        return usage();
    const QString sub = args.takeFirst();
    if (sub == QLatin1String("invoke"))
        return wl::runInvokeCommand(args);
    if (sub == QLatin1String("diff"))
        return wl::runDiffCommand(args);
    if (sub == QLatin1String("lookup"))
        return wl::runLookupCommand(args);
    if (sub == QLatin1String("ocr"))
        return wl::runOcrCommand(args);
    if (!wl::remoteMethodFor(sub).isEmpty())
        return wl::runRemoteCommand(sub, args);
    return usage();
}
