#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wl {

// Command line of wordlarkd:
//   wordlarkd [--listen ADDR:PORT] [--db PATH] [--token-file FILE | --token TOKEN] [--threads N]
//             [--max-connections N] [--ai-url URL --ai-model NAME [--ai-key-file FILE] [--ai-timeout SECONDS]]
// --listen defaults to 127.0.0.1:8437 ("[::1]:8437" for IPv6); --db to the default
// dictionary place; no token by default.
struct WordlarkdOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 8437;
    QString database; // empty: default place
    QByteArray token;
    int threads = 8;          // lookup workers
    int maxConnections = 512; // open connections at once (more wait in the listen queue)
    bool help = false;
    // AI provider for sentences and polish (none when aiUrl is empty). The key comes from
    // --ai-key-file or, in main, the WORDLARK_AI_KEY environment variable, never from a plain
    // argument (other users can read the command line).
    QString aiUrl;
    QString aiModel;
    QString aiKey;
    int aiTimeoutSeconds = 30;
};

Result<WordlarkdOptions> parseWordlarkdOptions(const QStringList &arguments);
QString wordlarkdUsage();

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const QString &host);

} // namespace wl
