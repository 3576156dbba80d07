// Process entry of the Wordlark tray application. Takes no arguments.
#include "app/Application.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    wl::Application wordlark;
    if (!wordlark.start())
        qFatal("error while running the Wordlark application");
    return app.exec();
}
