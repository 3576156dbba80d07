#pragma once

#include <QByteArray>

namespace wl::bench {

// The "<field>: <n> kB" line of /proc/<pid>/status (this process's when `pid` is 0), in KiB;
// -1 when it cannot be read.
qint64 statusKiB(const QByteArray &field, qint64 pid = 0);
// Resident size (VmRSS) in KiB.
inline qint64 rssKiB(qint64 pid = 0)
{
    return statusKiB(QByteArrayLiteral("VmRSS"), pid);
}

} // namespace wl::bench
