#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace wl::test {

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh temporary folder for the lifetime
// of the object, so no test ever reads or writes the developer's own settings or vocabulary
// notebook. Restores them afterwards.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString configDir() const { return m_dir.path() + QStringLiteral("/.config"); }
    // Writes the application's settings file in this home (compact JSON), as the settings
    // page would have saved `settings`; false when it could not be written.
    bool writeSettings(const QJsonObject &settings) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldXdg;
    bool m_hadXdg = false;
    QByteArray m_oldData;
    bool m_hadData = false;
};

} // namespace wl::test
