#pragma once

#include "support/LoopbackHttpServer.h"

#include <QString>
#include <QTextStream>

#include <functional>

namespace wl {
class Application;
namespace test {
class ReceiverProcess;
}
} // namespace wl

namespace wl::bench {

// The lookup service of the pick benchmarks: every request answered with one 49-character
// mixed Chinese/English translation.
test::CannedReply pickResultReply(const test::SeenRequest &);

// How a pick benchmark works the pop-up on its desktop.
struct PickDesk {
    // The first measure's name: what starts the pop-up ("shortcut press").
    const char *trigger;
    // The field the result is typed into, as the second measure names it ("a Qt text field").
    const char *field;
    // The field holds the text all selected: offers it as PRIMARY as a mouse selection would.
    std::function<void(const QString &)> offerSelection;
    // Asks for the pop-up, as the user would on this desktop.
    std::function<void()> summon;
    // Presses Enter, as the user's keyboard would.
    std::function<void()> pressReturn;
};

// The two measures of a pick benchmark on the started `app`, `field` holding the selection:
// 1. `desk.summon` → the first frame of the pop-up showing the explanations of a selected
//    English word from the built-in dictionary, `rounds` rounds after two warm-up ones;
//    min / median / p95 / max in milliseconds.
// 2. Enter → the result from `service` (set as the user's service), edited in the pop-up,
//    fully typed into the field: characters per second and wrong characters, 20 rounds.
void runPickRounds(Application &app, const test::LoopbackHttpServer &service, test::ReceiverProcess &field, int rounds,
                   const PickDesk &desk, QTextStream &out);

} // namespace wl::bench
