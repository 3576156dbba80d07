/*
 * Swaps three environment variables for paths inside a temporary folder and puts the old values
 * back on destruction. The old values are captured in the initializer list, before the constructor
 * body overwrites them. The folder goes last, when the QTemporaryDir member is destroyed after the
 * destructor body.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace wl::test {

TempHome::TempHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldXdg(qgetenv("XDG_CONFIG_HOME"))
    , m_hadXdg(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    , m_oldData(qgetenv("XDG_DATA_HOME"))
    , m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    qputenv("HOME", m_dir.path().toUtf8());
    QDir(m_dir.path()).mkpath(QStringLiteral(".config"));
    qputenv("XDG_CONFIG_HOME", configDir().toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/.local/share")).toUtf8());
}

TempHome::~TempHome()
{
    qputenv("HOME", m_oldHome);
    // qgetenv returns an empty value for an unset variable too; the flag tells the cases apart, so
    // an unset variable ends up unset again.
    if (m_hadXdg)
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (m_hadData)
        qputenv("XDG_DATA_HOME", m_oldData);
    else
        qunsetenv("XDG_DATA_HOME");
}

bool TempHome::writeSettings(const QJsonObject &settings) const
{
    const QString dir = configDir() + QStringLiteral("/com.vintral.translator");
    QFile file(dir + QStringLiteral("/.settings"));
    // The folder has to be made first, since opening a file does not create its parents.
    if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray data = QJsonDocument(settings).toJson(QJsonDocument::Compact);
    return file.write(data) == data.size();
}

} // namespace wl::test
