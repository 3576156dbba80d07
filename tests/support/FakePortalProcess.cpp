/*
 * Runs the fake portal as a child process and talks to it in lines: commands go to its standard
 * input, reports come from its standard output, and its error output passes through to the test's
 * own.
 */
#include "support/FakePortalProcess.h"

#include "support/ReceiverProcess.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTest>

namespace wl::test {

FakePortalProcess::FakePortalProcess(const QString &busAddress, const QStringList &args)
{
    if (!busAddress.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        m_process.setProcessEnvironment(env);
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(helperPath(QStringLiteral("wordlark_fake_portal")), args);
}

FakePortalProcess::~FakePortalProcess()
{
    m_process.closeWriteChannel();
    // The child gets 3 s to end by itself before it is killed; the second wait lets QProcess see
    // the exit.
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(3000);
}

QString FakePortalProcess::next(const QString &prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            // Skipped lines are consumed: after waiting for a later report, an earlier one can't
            // be asked for.
            if (line.startsWith(prefix))
                return line;
        }
        QTest::qWait(10);
    }
    return QString();
}

void FakePortalProcess::send(const QByteArray &line)
{
    m_process.write(line + '\n');
}

bool FakePortalProcess::answerWith(const QByteArray &line)
{
    send(line);
    return !next(QStringLiteral("answer-set")).isEmpty();
}

} // namespace wl::test
