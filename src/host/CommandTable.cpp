#include "host/CommandTable.h"

#include "bridge/HttpRelay.h"

namespace wl {

namespace {

QString needsWindows(const QString &command)
{
    return QStringLiteral("command %1 needs the application's windows; start the Wordlark app to use it")
        .arg(command);
}

} // namespace

void installCommandTable(CommandRegistry &registry, HostServices &services)
{
    HostServices *s = &services;

    // request: one HTTP(S) call; the answer arrives from the relay's I/O thread.
    registry.add({QStringLiteral("request"),
                  {{QStringLiteral("url"), ArgType::String},
                   {QStringLiteral("method"), ArgType::String},
                   {QStringLiteral("body"), ArgType::String},
                   {QStringLiteral("headers"), ArgType::StringMap},
                   {QStringLiteral("proxy"), ArgType::String}},
                  RunsOn::Pool,
                  [s](const CommandCall &call, Reply reply) {
                      if (!s->relay) {
                          reply(fail(QStringLiteral("request: no HTTP client in this host")));
                          return;
                      }
                      s->relay->send(RelayRequest::fromArgs(call.args), [reply](Result<QString> r) {
                          if (r)
                              reply(QJsonValue(*r));
                          else
                              reply(fail(r.error()));
                      });
                  }});

    // app_exit: the process ends at once; the caller is never answered.
    registry.add({QStringLiteral("app_exit"), {}, RunsOn::Pool, [s](const CommandCall &, Reply) {
                      if (s->exitNow)
                          s->exitNow();
                  }});
    Q_UNUSED(needsWindows);
}

} // namespace wl
