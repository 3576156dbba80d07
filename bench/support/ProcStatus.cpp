/*
 * Finds a field in a process's status file under /proc and returns its number.
 */
#include "support/ProcStatus.h"

#include <QFile>

namespace wl::bench {

qint64 statusKiB(const QByteArray &field, qint64 pid)
{
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon demands the whole field name; "VmRSS:  5120 kB" gives 5120.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace wl::bench
