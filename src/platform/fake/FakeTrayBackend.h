#pragma once

#include "platform/TrayBackend.h"

namespace wl {

// A tray that only records what it was given; choose() acts as the user choosing an item.
// Thread: UI thread only.
class FakeTrayBackend : public TrayBackend
{
    Q_OBJECT
public:
    using TrayBackend::TrayBackend;

    void install(const QString &iconPath, const QList<TrayMenuItem> &menu) override
    {
        m_iconPath = iconPath;
        m_menu = menu;
        ++m_installs;
    }
    void choose(const QString &id) { Q_EMIT itemChosen(id); }

    QString iconPath() const { return m_iconPath; }
    QList<TrayMenuItem> menu() const { return m_menu; }
    int installs() const { return m_installs; }

private:
    QString m_iconPath;
    QList<TrayMenuItem> m_menu;
    int m_installs = 0;
};

} // namespace wl
