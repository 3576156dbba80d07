// Process entry of the Wordlark tray application. Takes no arguments.
#include "app/Application.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // widgets: the tray menu
    wl::Application wordlark;
    if (!wordlark.start())
        qFatal("error while running the Wordlark application");
    return app.exec();
}
