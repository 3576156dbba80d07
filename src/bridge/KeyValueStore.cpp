#include "bridge/KeyValueStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSaveFile>

namespace wl {

KeyValueStore::KeyValueStore(QString directory)
    : m_directory(std::move(directory))
{
}

QString KeyValueStore::defaultDirectory(const QString &identifier)
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return {};
        config = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config + QLatin1Char('/') + identifier);
}

Result<QString> KeyValueStore::filePath(const QString &path) const
{
    const auto refuse = [&path](const QString &why) {
        return fail(QStringLiteral("invalid store path \"%1\": %2").arg(path, why));
    };
    if (m_directory.isEmpty())
        return fail(QStringLiteral("the settings directory is unknown (neither XDG_CONFIG_HOME nor HOME is set)"));
    if (path.isEmpty())
        return refuse(QStringLiteral("it is empty"));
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

Result<QJsonObject *> KeyValueStore::open(const QString &path)
{
    const auto it = m_open.find(path);
    if (it != m_open.end())
        return &it.value();
    const Result<QString> file = filePath(path);
    if (!file)
        return fail(file.error());
    // A missing, unreadable or malformed file gives an empty store; nobody is told.
    QJsonObject map;
    QFile f(*file);
    if (f.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        if (doc.isObject())
            map = doc.object();
    }
    return &m_open.insert(path, map).value();
}

Result<QJsonValue> KeyValueStore::get(const QString &path, const QString &key)
{
    QMutexLocker lock(&m_mutex);
    const Result<QJsonObject *> store = open(path);
    if (!store)
        return fail(store.error());
    const auto it = (*store)->constFind(key);
    return it == (*store)->constEnd() ? QJsonValue(QJsonValue::Null) : it.value();
}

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
    return write(*filePath(path), **store);
}

QStringList KeyValueStore::saveAll()
{
    QMutexLocker lock(&m_mutex);
    QStringList failures;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        const Result<void> saved = write(*filePath(it.key()), it.value());
        if (!saved)
            failures << QStringLiteral("failed to save store \"%1\" with error %2").arg(it.key(), saved.error());
    }
    return failures;
}

Result<void> KeyValueStore::write(const QString &file, const QJsonObject &map) const
{
    const QString dir = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("cannot create directory %1").arg(dir));

    // Written next to the old file and renamed over it once complete and flushed.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    // The file can hold a proxy address with its password: owner only.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(map).toJson(QJsonDocument::Compact);
    if (out.write(bytes) != bytes.size()) {
        const QString why = out.errorString();
        out.cancelWriting();
        return fail(why);
    }
    if (!out.commit())
        return fail(out.errorString());
    return {};
}

} // namespace wl
