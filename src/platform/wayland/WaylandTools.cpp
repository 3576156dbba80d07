/*
 * Finds a command-line tool on PATH and runs it to its end, feeding it optional input and turning
 * a failure into a sentence for the caller.
 */
#include "platform/wayland/WaylandTools.h"

#include <QProcess>
#include <QStandardPaths>

namespace wl {

bool WaylandTool::available(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

Result<void> WaylandTool::run(const QString &program, const QStringList &args, std::chrono::milliseconds timeout,
                              const QByteArray &input)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return fail(QStringLiteral("%1 is not installed (Debian package: %2)")
                        .arg(program, program == QLatin1String("wl-copy") ? QStringLiteral("wl-clipboard") : program));
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(path, args);
    // The timeout counts separately for starting and for finishing, so 2000 ms can block for about
    // 5 s at worst: 2 s, 2 s more, then 1 s after the kill.
    if (!p.waitForStarted(int(timeout.count())))
        return fail(QStringLiteral("%1 did not start: %2").arg(program, p.errorString()));
    if (!input.isEmpty())
        p.write(input);
    // Closing gives the tool end-of-file once the input is written; one that reads to the end
    // would otherwise wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(int(timeout.count()))) {
        p.kill();
        p.waitForFinished(1000);
        return fail(QStringLiteral("%1 did not finish within %2 ms").arg(program).arg(timeout.count()));
    }
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QString why = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (why.isEmpty())
            why = QStringLiteral("exit status %1").arg(p.exitCode());
        return fail(QStringLiteral("%1 failed: %2").arg(program, why));
    }
    return {};
}

} // namespace wl
