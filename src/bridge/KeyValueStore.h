#pragma once

#include "core/Result.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace wl {

// The host's key-value settings store: JSON files in the settings directory, each opened on
// the first operation that names it and kept in memory until the process ends.
//
// A store path names a file relative to the settings directory (".settings"); absolute paths
// and paths with a ".." component are refused, so a store can never reach outside it.
// Files are compact JSON objects in UTF-8 (non-ASCII written as is), mode 0600, replaced
// atomically on save: a reader (or a crash) sees the old file or the new one, never a mix.
// Only a regular file (a symlink to one is followed) of at most kMaxStoreFileBytes is read.
// A file that cannot be used opens as an empty store with one line on stderr; a malformed one
// is first copied beside it as "<file>.damaged-<UTC time>" (mode 0600), an oversized one
// moved there, since the next save replaces the file.
//
// Thread: every method may be called from any thread. One lock guards the collection and is
// held for each whole operation, file access included, so operations apply one at a time.
class KeyValueStore
{
public:
    static constexpr qint64 kMaxStoreFileBytes = 1024 * 1024;

    explicit KeyValueStore(QString directory);
    KeyValueStore(const KeyValueStore &) = delete;
    KeyValueStore &operator=(const KeyValueStore &) = delete;

    // ${XDG_CONFIG_HOME:-$HOME/.config}/<identifier>; empty when neither can be found.
    static QString defaultDirectory(const QString &identifier);

    QString directory() const { return m_directory; }

    // The stored value, or null when the key is absent.
    Result<QJsonValue> get(const QString &path, const QString &key);
    // Sets the value in memory; the file is not written.
    Result<void> set(const QString &path, const QString &key, const QJsonValue &value);
    // Writes the store's whole map to its file.
    Result<void> save(const QString &path);

    // Saves every open store, in no particular order; one line per store that could not be
    // saved: failed to save store "<path>" with error <description>.
    QStringList saveAll();

    // The file a store path names, or the reason it is refused.
    Result<QString> filePath(const QString &path) const;

private:
    Result<QJsonObject *> open(const QString &path);                       // lock held
    Result<void> write(const QString &file, const QJsonObject &map) const; // lock held

    const QString m_directory;
    QMutex m_mutex;
    QHash<QString, QJsonObject> m_open;
};

} // namespace wl
