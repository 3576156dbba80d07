#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wl {

// Command line of wordlarkd:
//   wordlarkd [--listen ADDR:PORT] [--db PATH] [--token-file FILE | --token TOKEN] [--threads N]
// --listen defaults to 127.0.0.1:8437 ("[::1]:8437" for IPv6); --db to the default
// dictionary place; no token by default.
struct WordlarkdOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 8437;
    QString database; // empty: default place
    QByteArray token;
    int threads = 8;
    bool help = false;
};

Result<WordlarkdOptions> parseWordlarkdOptions(const QStringList &arguments);
QString wordlarkdUsage();

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const QString &host);

} // namespace wl
