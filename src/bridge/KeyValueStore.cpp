/*
 * Keeps JSON objects in memory, one per store path, each backed by a file under the settings
 * directory. open() loads a file on first use and caches it in m_open; get() and set() then work
 * on that copy, and only save() and saveAll() write it back. The public operations on stores hold
 * m_mutex throughout, while open() and write() rely on their caller's lock. Content that cannot be
 * parsed or is too large is set aside under a new name, and the store starts empty.
 */
#include "bridge/KeyValueStore.h"

#include "core/WholeFile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wl {
namespace {

// What reading a store file found.
struct FileRead {
    // Missing is the default, so an empty FileRead means there was no file. The text in why is set
    // for the last three kinds only.
    enum Kind { Missing, Read, NotRegular, TooLarge, Unreadable } kind = Missing;
    QByteArray bytes;
    QString why;
};

// Reads `file` if it is (or a symlink leads to) a regular file of at most kMaxStoreFileBytes.
// Opened without blocking and checked on the open descriptor, so a FIFO or a device put
// there neither blocks nor feeds the reader without end.
FileRead readStoreFile(const QString &file)
{
    const QByteArray name = QFile::encodeName(file);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A missing parent directory or a symlink to nothing also ends here and counts as no file.
        if (errno == ENOENT)
            return {};
        return {FileRead::Unreadable, {}, QString::fromLocal8Bit(std::strerror(errno))};
    }
    FileRead result;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = {FileRead::NotRegular, {}, QStringLiteral("it is not a regular file")};
    } else if (st.st_size > KeyValueStore::kMaxStoreFileBytes) {
        result = {FileRead::TooLarge,
                  {},
                  QStringLiteral("it is larger than %1 bytes").arg(KeyValueStore::kMaxStoreFileBytes)};
    } else {
        // Read at most one byte over the limit: a file growing meanwhile is still cut off.
        QByteArray bytes(qsizetype(KeyValueStore::kMaxStoreFileBytes) + 1, Qt::Uninitialized);
        qsizetype got = 0;
        // read() may return fewer bytes than asked for, so the loop goes on until end of file or a
        // full buffer.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        // Reached only when the file grew after fstat() had accepted its size.
        if (got > KeyValueStore::kMaxStoreFileBytes)
            result = {FileRead::TooLarge,
                      {},
                      QStringLiteral("it is larger than %1 bytes").arg(KeyValueStore::kMaxStoreFileBytes)};
        else
            result = {FileRead::Read, std::move(bytes), {}};
    }
    ::close(fd);
    return result;
}

// A free name beside `file` for keeping a damaged copy: <file>.damaged-<UTC time>[-N].
QString damagedName(const QString &file)
{
    const QString base = file + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    // exists() follows links and is false for a dangling one, hence the second test. If the plain
    // name is taken, the next ones tried end in -2, -3 and so on.
    for (int n = 2; QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

// Writes `bytes` to a new file `name`, mode 0600 (it may hold a password).
bool writeNewPrivateFile(const QString &name, const QByteArray &bytes)
{
    // O_EXCL makes this fail, not overwrite, if something took the name after damagedName()
    // looked.
    const int fd =
        ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // Success needs every byte written and flushed to disk, because the caller then reports this
    // copy as the one that was kept.
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// An empty kept means no copy was made or moved, and selects the wording that names none.
void warnDamaged(const QString &file, const QString &why, const QString &kept)
{
    // One line on stderr (Qt's message handler writes warnings there).
    const QString line = kept.isEmpty()
        ? QStringLiteral("wordlark: settings file %1 is ignored: %2; using the defaults").arg(file, why)
        : QStringLiteral("wordlark: settings file %1 is damaged (%2); kept it as %3 and using the defaults")
              .arg(file, why, kept);
    qWarning().noquote() << line;
}

} // namespace

// Touches no file. An empty directory is accepted here and refused later by filePath().
KeyValueStore::KeyValueStore(QString directory)
    : m_directory(std::move(directory))
{
}

QString KeyValueStore::defaultDirectory(const QString &identifier)
{
    // A relative XDG_CONFIG_HOME is ignored like an unset one. With HOME empty too, the result is
    // empty, which filePath() turns into an error.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return {};
        config = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config + QLatin1Char('/') + identifier);
}

// Judges the path by its text alone, so the file need not exist. Any ".." part is refused, even in
// a/../b, which would stay inside the directory; a name such as a..b passes.
Result<QString> KeyValueStore::filePath(const QString &path) const
{
    const auto refuse = [&path](const QString &why) {
        return fail(QStringLiteral("invalid store path \"%1\": %2").arg(path, why));
    };
    if (m_directory.isEmpty())
        return fail(QStringLiteral("the settings directory is unknown (neither XDG_CONFIG_HOME nor HOME is set)"));
    if (path.isEmpty())
        return refuse(QStringLiteral("it is empty"));
    // The system calls take C strings, so a NUL would cut the name short and reach another file.
    if (path.contains(QChar(0)))
        return refuse(QStringLiteral("it contains a NUL character"));
    if (QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('/')))
        return refuse(QStringLiteral("only a path relative to the settings directory is allowed"));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral("..")))
        return refuse(QStringLiteral("\"..\" may not leave the settings directory"));
    if (parts.isEmpty() || parts.last() == QLatin1String("."))
        return refuse(QStringLiteral("it names no file"));
    return QDir::cleanPath(m_directory + QLatin1Char('/') + path);
}

// Call with m_mutex held, and use the returned pointer only under that lock, since it points into
// m_open. A store already open is not read again, so later changes to the file on disk go unseen.
Result<QJsonObject *> KeyValueStore::open(const QString &path)
{
    const auto it = m_open.find(path);
    if (it != m_open.end())
        return &it.value();
    const Result<QString> file = filePath(path);
    if (!file)
        return fail(file.error());
    // A missing file gives an empty store. A damaged one does too, after one line on stderr;
    // its content is kept beside it first, since the next save replaces it.
    QJsonObject map;
    FileRead read = readStoreFile(*file);
    switch (read.kind) {
    case FileRead::Missing: break;
    case FileRead::Unreadable:
    case FileRead::NotRegular: warnDamaged(*file, read.why, {}); break;
    case FileRead::TooLarge: {
        // Too large to copy here: moved aside whole.
        const QString kept = damagedName(*file);
        // The new name only adds a suffix, so the rename stays in the same directory and copies no
        // data.
        if (::rename(QFile::encodeName(*file).constData(), QFile::encodeName(kept).constData()) == 0) {
            // rename() moves a symlink itself but chmod() follows it, so without this test the
            // mode of the link's target would change.
            if (!QFileInfo(kept).isSymLink())
                ::chmod(QFile::encodeName(kept).constData(), 0600);
            warnDamaged(*file, read.why, kept);
        } else {
            warnDamaged(*file, read.why, {});
        }
        break;
    }
    case FileRead::Read: {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &error);
        // Valid JSON is not enough: [1,2] parses without error but is reported as not a JSON
        // object.
        if (doc.isObject()) {
            map = doc.object();
        } else if (!read.bytes.trimmed().isEmpty()) { // an empty file holds nothing to keep
            const QString why = error.error != QJsonParseError::NoError
                ? QStringLiteral("not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset)
                : QStringLiteral("not a JSON object");
            // The original stays in place here; only a copy is written. If that fails, the warning
            // names no copy.
            const QString kept = damagedName(*file);
            warnDamaged(*file, why, writeNewPrivateFile(kept, read.bytes) ? kept : QString());
        }
        break;
    }
    }
    return &m_open.insert(path, map).value();
}

// An absent key gives JSON null, so the caller cannot tell it from a key stored as null. An error
// means the path was refused.
Result<QJsonValue> KeyValueStore::get(const QString &path, const QString &key)
{
    QMutexLocker lock(&m_mutex);
    const Result<QJsonObject *> store = open(path);
    if (!store)
        return fail(store.error());
    const auto it = (*store)->constFind(key);
    return it == (*store)->constEnd() ? QJsonValue(QJsonValue::Null) : it.value();
}

// Changes the copy in memory only; save() or saveAll() must follow for it to reach the disk.
// Undefined is stored as null because QJsonObject::insert() would remove the key for an undefined
// value.
Result<void> KeyValueStore::set(const QString &path, const QString &key, const QJsonValue &value)
{
    QMutexLocker lock(&m_mutex);
    const Result<QJsonObject *> store = open(path);
    if (!store)
        return fail(store.error());
    (*store)->insert(key, value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
    return {};
}

Result<void> KeyValueStore::save(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    const Result<QJsonObject *> store = open(path);
    if (!store)
        return fail(store.error());
    // open() succeeded, so filePath() has accepted this path before and its result can be
    // dereferenced unchecked. A store not opened earlier has just been loaded, and is written back
    // as it was read.
    return write(*filePath(path), **store);
}

QStringList KeyValueStore::saveAll()
{
    QMutexLocker lock(&m_mutex);
    QStringList failures;
    // Writes every open store, changed or not. One failure does not stop the others; an empty list
    // means all were saved.
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        const Result<void> saved = write(*filePath(it.key()), it.value());
        if (!saved)
            failures << QStringLiteral("failed to save store \"%1\" with error %2").arg(it.key(), saved.error());
    }
    return failures;
}

// Takes no lock itself: save() and saveAll() hold m_mutex, so the map cannot change while it is
// serialised.
Result<void> KeyValueStore::write(const QString &file, const QJsonObject &map) const
{
    // The file can hold a proxy address with its password: owner only.
    return writeWholeFile(file, QJsonDocument(map).toJson(QJsonDocument::Compact), true,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace wl
