/*
 * Supplies the build-time constants as one object, built on the first appConfig() call and shared
 * by reference afterwards, and finds a window's entry by its label.
 */
#include "app/AppConfig.h"

namespace wl {

const WindowConfig *AppConfig::window(const QString &label) const
{
    // The result points into this object's own list, so it must not outlive it.
    for (const auto &w : windows)
        if (w.label == label)
            return &w;
    return nullptr;
}

const AppConfig &appConfig()
{
    static const AppConfig config{
        QStringLiteral("Wordlark"),
        QStringLiteral(WORDLARK_VERSION),
        QStringLiteral("com.vintral.translator"),
        QStringLiteral(":/icons/tray.png"),
        QStringLiteral(":/icons/icon.png"),
        {
            {QStringLiteral("main"), QStringLiteral("index.html"), QStringLiteral("translator-app"), QSize(620, 550)},
            {QStringLiteral("pick"), QStringLiteral("index.html#pick"), QStringLiteral("pick"), QSize(400, 150)},
        },
    };
    return config;
}

} // namespace wl
