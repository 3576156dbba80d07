/*
 * Builds an ordered list of places where a data file may sit, relative to the executable and then
 * in the system's data folders, and picks the first that is a regular file.
 */
#include "core/DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace wl {

QString findDataFile(const QString &fileName, const QString &executableDir)
{
    const QString dir = executableDir.isEmpty() ? QCoreApplication::applicationDirPath() : executableDir;
    // A folder with the wanted name does not count; the search goes on to the next place.
    for (const QString &c : dataFileCandidates(dir, fileName))
        if (QFileInfo(c).isFile())
            return c;
    return QString();
}

QStringList dataFileCandidates(const QString &executableDir, const QString &name)
{
    const QDir dir(executableDir);
    QStringList out{
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/wordlark/") + name)),
        QDir::cleanPath(dir.filePath(name)),
        QDir::cleanPath(dir.filePath(QStringLiteral("../Resources/") + name)),
    };
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        out.append(QDir::cleanPath(data + QStringLiteral("/wordlark/") + name));
    // The first occurrence stays, so priority holds: /usr/bin yields /usr/share/wordlark/, which
    // the system folders may repeat.
    out.removeDuplicates();
    return out;
}

} // namespace wl
