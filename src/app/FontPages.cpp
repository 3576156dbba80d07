#include "app/FontPages.h"

#include <QByteArrayList>
#include <QFile>

#include <sys/mman.h>

namespace wl {

namespace {

bool isFontFile(const QByteArray &path)
{
    const QByteArray lower = path.toLower();
    for (const char *ext : {".ttf", ".ttc", ".otf", ".otc", ".pfb"})
        if (lower.endsWith(ext))
            return true;
    return false;
}

struct Mapping {
    quintptr start = 0;
    quintptr end = 0;
    bool candidate = false; // read-only, private, a font file
    bool modified = true;   // holds pages of its own (copied on write); unknown counts as yes
};

qint64 release(const Mapping &m)
{
    if (!m.candidate || m.modified || m.end <= m.start)
        return 0;
    return madvise(reinterpret_cast<void *>(m.start), m.end - m.start, MADV_DONTNEED) == 0 ? qint64(m.end - m.start)
                                                                                           : 0;
}

} // namespace

qint64 releaseFontPages()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return 0;
    qint64 released = 0;
    Mapping current;
    // Each mapping: "start-end perms offset dev inode path", then "Field: value kB" lines.
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.startsWith("Anonymous:")) {
            current.modified = line.mid(10).trimmed().split(' ').value(0) != "0";
            continue;
        }
        const QByteArrayList fields = line.simplified().split(' ');
        if (fields.size() < 5 || !fields[0].contains('-') || fields[0].endsWith(':'))
            continue; // another field of the current mapping
        released += release(current);
        current = Mapping{};
        const QByteArrayList range = fields[0].split('-');
        bool okStart = false, okEnd = false;
        current.start = range.value(0).toULongLong(&okStart, 16);
        current.end = range.value(1).toULongLong(&okEnd, 16);
        // A path with spaces is cut by the split; its end is what tells a font.
        current.candidate = okStart && okEnd && fields[1] == "r--p" && fields.size() >= 6 && isFontFile(fields.last());
    }
    released += release(current);
    return released;
}

} // namespace wl
