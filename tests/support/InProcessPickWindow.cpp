/*
 * Builds the pick window over the fake host, shows it, and on destruction turns the event loop
 * until the host goes quiet.
 */
#include "support/InProcessPickWindow.h"

#include "app/AppConfig.h"
#include "views/pick/PickController.h"

#include <QTest>

namespace wl::test {

InProcessPickWindow::InProcessPickWindow(LookupService *service)
    : fe(host, service)
{
    QHash<QString, QObject *> fes{{QStringLiteral("pick"), &fe}};
    // `window` stays null on failure, and find() dereferences it, so check it first.
    if (!shell.createWindows(appConfig(), fes))
        return;
    window = shell.window(QStringLiteral("pick"));
    window->resize(300, 200);
    window->show();
    window->requestActivate();
    (void)QTest::qWaitForWindowExposed(window);
}

InProcessPickWindow::~InProcessPickWindow()
{
    qsizetype seen = -1;
    // Best effort: a window torn down mid-call simply stops waiting.
    (void)QTest::qWaitFor(
        [&] {
            // Quiet takes two passes: with 5 calls logged, the first only moves `seen` from -1 to
            // 5, and the second ends the wait if the count is 5 both before and after its 20 ms.
            const bool quiet = seen == host.calls.size();
            seen = host.calls.size();
            QTest::qWait(20);
            return quiet && seen == host.calls.size();
        },
        3000);
}

PickController *InProcessPickWindow::controller() const
{
    QQuickItem *app = find("pickApp");
    return app ? app->property("controller").value<PickController *>() : nullptr;
}

QString InProcessPickWindow::resultText() const
{
    QVariant text;
    QMetaObject::invokeMethod(find("pickApp"), "resultText", Q_RETURN_ARG(QVariant, text));
    return text.toString();
}

} // namespace wl::test
