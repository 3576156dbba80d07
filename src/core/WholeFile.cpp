/*
 * Replaces a file through QSaveFile, whose temporary file takes the target's name only at
 * commit(); an earlier return leaves the target untouched.
 */
#include "core/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace wl {

Result<void> writeWholeFile(const QString &path, QByteArrayView bytes, bool makeFolder,
                            std::optional<QFileDevice::Permissions> permissions)
{
    if (makeFolder) {
        const QString dir = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(dir))
            return fail(QStringLiteral("cannot create directory %1").arg(dir));
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    if (permissions)
        out.setPermissions(*permissions);
    if (out.write(bytes.data(), bytes.size()) != bytes.size()) {
        // The reason is copied before cancelWriting(), so that cancelling cannot affect the text
        // reported.
        const QString why = out.errorString();
        out.cancelWriting();
        return fail(why);
    }
    // Buffered data is flushed here, so a full disk may show only now.
    if (!out.commit())
        return fail(out.errorString());
    return {};
}

} // namespace wl
