#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace wl::test {

// The fake desktop portal (tests/platform/helpers/fake_portal.cpp) as a child process on a
// session bus: its report lines read, its commands sent. Ended (its input closed) when
// destroyed.
class FakePortalProcess
{
public:
    // On the bus at `busAddress`, or on this process's session bus when it is empty.
    explicit FakePortalProcess(const QString &busAddress = QString(), const QStringList &args = {});
    ~FakePortalProcess();
    FakePortalProcess(const FakePortalProcess &) = delete;
    FakePortalProcess &operator=(const FakePortalProcess &) = delete;

    // The next report line starting with `prefix` (others are skipped); "" on timeout. The
    // event loop turns meanwhile.
    QString next(const QString &prefix, int timeoutMs = 10000);
    void send(const QByteArray &line);
    // How the next Screenshot calls are answered ("screenshot CODE [URI]"); true once taken.
    bool answerWith(const QByteArray &line);

private:
    QProcess m_process;
};

} // namespace wl::test
