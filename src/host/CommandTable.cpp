#include "host/CommandTable.h"

#include "bridge/HttpRelay.h"
#include "bridge/PasteBack.h"
#include "bridge/SelectionCapture.h"
#include "panels/PanelCommands.h"
#include "screentext/ScreenTextReader.h"

namespace wl {

namespace {

QString needsWindows(const QString &command)
{
    return QStringLiteral("command %1 needs the application's windows; start the Wordlark app to use it").arg(command);
}

// The eight panel commands: synchronous, on the UI thread, no arguments, answer null.
void addPanelCommands(CommandRegistry &registry, HostServices *s)
{
    using Op = void (PanelCommands::*)();
    const struct {
        const char *name;
        Op op;
    } rows[] = {
        {"init_spotlight_main", &PanelCommands::initSpotlightMain},
        {"show_spotlight_main", &PanelCommands::showSpotlightMain},
        {"hide_spotlight_main", &PanelCommands::hideSpotlightMain},
        {"init_spotlight_pick", &PanelCommands::initSpotlightPick},
        {"show_spotlight_pick", &PanelCommands::showSpotlightPick},
        {"focus_spotlight_pick", &PanelCommands::focusSpotlightPick},
        {"blur_spotlight_pick", &PanelCommands::blurSpotlightPick},
        {"hide_spotlight_pick", &PanelCommands::hideSpotlightPick},
    };
    for (const auto &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        const Op op = row.op;
        registry.add({name, {}, RunsOn::UiThread, [s, name, op](const CommandCall &, Reply reply) {
                          if (!s->panels) {
                              reply(fail(needsWindows(name)));
                              return;
                          }
                          (s->panels->*op)();
                          reply(QJsonValue());
                      }});
    }

    // set_pick_pos: a pool task; the window move is handed to the UI thread, not awaited.
    registry.add({QStringLiteral("set_pick_pos"), {}, RunsOn::Pool, [s](const CommandCall &, Reply reply) {
                      if (!s->panels) {
                          reply(fail(needsWindows(QStringLiteral("set_pick_pos"))));
                          return;
                      }
                      s->panels->setPickPos();
                      reply(QJsonValue());
                  }});
}

} // namespace

void installCommandTable(CommandRegistry &registry, HostServices &services)
{
    HostServices *s = &services;

    addPanelCommands(registry, s);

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

    // copy: the frontmost application's selected text; blocks this pool thread while it reads.
    registry.add({QStringLiteral("copy"), {}, RunsOn::Pool, [s](const CommandCall &, Reply reply) {
                      if (!s->capture) {
                          reply(fail(QStringLiteral("copy: no selection reader in this host")));
                          return;
                      }
                      Result<QString> text = s->capture->copy();
                      if (text)
                          reply(QJsonValue(*text));
                      else
                          reply(fail(text.error()));
                  }});

    // frontmost_app: the active application's name (X11: its window class), "" when unknown;
    // the pick window notes where a word it saves came from.
    registry.add({QStringLiteral("frontmost_app"), {}, RunsOn::Pool, [s](const CommandCall &, Reply reply) {
                      reply(QJsonValue(s->capture ? s->capture->frontmostApplication() : QString()));
                  }});

    // paste: types `text` into the focused window; blocks this pool thread while it types.
    registry.add({QStringLiteral("paste"),
                  {{QStringLiteral("text"), ArgType::String}},
                  RunsOn::Pool,
                  [s](const CommandCall &call, Reply reply) {
                      if (!s->pasteBack) {
                          reply(fail(QStringLiteral("paste: no keyboard access in this host")));
                          return;
                      }
                      Result<void> done = s->pasteBack->paste(call.args.value(QStringLiteral("text")).toString());
                      if (done)
                          reply(QJsonValue());
                      else
                          reply(fail(done.error()));
                  }});

    // read_screen_text: the user picks a region of the screen and its text is read ("截图取词");
    // answers {status: "read" | "cancelled" | "failed", ...} once the pick is over. A pool task
    // that hands the pick to the UI thread (its windows live there) and returns; the answer
    // comes from there when the user is done.
    registry.add({QStringLiteral("read_screen_text"), {}, RunsOn::Pool, [s](const CommandCall &, Reply reply) {
                      ScreenTextReader *reader = s->screenText;
                      if (!reader) {
                          reply(fail(needsWindows(QStringLiteral("read_screen_text"))));
                          return;
                      }
                      QMetaObject::invokeMethod(
                          reader,
                          [reader, reply] { reader->read([reply](QJsonObject answer) { reply(QJsonValue(answer)); }); },
                          Qt::QueuedConnection);
                  }});

    // open_accessibility: shows the permission page (nothing to show on X11); always resolves.
    registry.add({QStringLiteral("open_accessibility"), {}, RunsOn::Pool, [s](const CommandCall &, Reply reply) {
                      if (s->capture)
                          s->capture->openAccessibility();
                      reply(QJsonValue());
                  }});

    // app_exit: the process ends at once; the caller is never answered.
    registry.add({QStringLiteral("app_exit"), {}, RunsOn::Pool, [s](const CommandCall &, Reply) {
                      if (s->exitNow)
                          s->exitNow();
                  }});
}

} // namespace wl
