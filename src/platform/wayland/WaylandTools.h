#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>

namespace wl {

// The Debian tools the Wayland backends lean on where no packaged protocol description
// serves: `wtype` (keys through the compositor's virtual keyboard) and `wl-copy` (a
// clipboard owner that outlives us). Each failure comes back as a sentence naming the tool.
// Thread: any; blocks its caller until the tool has ended.
struct WaylandTool {
    // Whether `program` is on PATH.
    static bool available(const QString &program);
    // Runs `program` with `args` (and `input` on its standard input); fails when it is
    // missing, does not end within `timeout`, or ends with a non-zero status.
    static Result<void> run(const QString &program, const QStringList &args, std::chrono::milliseconds timeout,
                            const QByteArray &input = {});
};

} // namespace wl
