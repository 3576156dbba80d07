// Runner of the views' Qt Quick tests: one ctest per tests/views/tst_*.qml (see extra.cmake).
// Each test file imports the app's own QML module (Wordlark) and WordlarkTest, whose
// singleton TestHost builds real front ends over a fake host (tests/support/QuickTestHost.h).
#include "support/QuickTestHost.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQuickTest>

#include <memory>

void qml_register_types_Wordlark();

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // As the app draws: software scene graph, Basic controls.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QGuiApplication::setApplicationVersion(QStringLiteral(WORDLARK_VERSION));
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qml_register_types_Wordlark();
        engine->addImportPath(QStringLiteral("qrc:/"));
        // Once: every engine of the run shares the one fake host.
        if (!m_host) {
            m_host = new wl::test::QuickTestHost;
            qmlRegisterSingletonInstance("WordlarkTest", 1, 0, "TestHost", m_host);
        }
    }

private:
    // Lives until the process ends: views of the last test may still reach its front ends
    // while the engine and the application are torn down.
    wl::test::QuickTestHost *m_host = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(wordlark_views, Setup)

#include "quicktest_main.moc"
