/*
 * Probes an ordered list of paths and takes the first regular file, so the list's order decides
 * precedence.
 */
#include "engine/DictionaryLocation.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace wl {

QStringList dictionaryCandidates(const QString &executableDir)
{
    return dataFileCandidates(executableDir, QLatin1String(kDictionaryFileName));
}

QString defaultDictionaryPath(const QString &executableDir)
{
    const QString dir = executableDir.isEmpty() ? QCoreApplication::applicationDirPath() : executableDir;
    const QStringList candidates = dictionaryCandidates(dir);
    for (const QString &c : candidates) {
        if (QFileInfo(c).isFile())
            return c;
    }
    // Relies on dictionaryCandidates giving at least one path, since first() needs a non-empty
    // list.
    return candidates.first();
}

} // namespace wl
