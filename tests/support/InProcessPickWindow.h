#pragma once

#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "support/FakeHostChannel.h"
#include "support/QuickItems.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace wl {
class LookupService;
class PickController;
} // namespace wl

namespace wl::test {

// The pick window as the app builds it, in this process: its own front end over a fake host
// (looking up through `service` when given, as the app's built-in service does), shown 300×200
// and active.
struct InProcessPickWindow {
    FakeHostChannel host{QStringLiteral("pick")};
    FrontEnd fe;
    WindowShell shell;
    QQuickWindow *window = nullptr;

    explicit InProcessPickWindow(LookupService *service = nullptr);
    // Flows started but not awaited (the settings reload) still run on the fake host's
    // answers: lets them finish before the stores go.
    ~InProcessPickWindow();
    InProcessPickWindow(const InProcessPickWindow &) = delete;
    InProcessPickWindow &operator=(const InProcessPickWindow &) = delete;

    // Items by object name, through the visual tree (a Loader's item is not its QObject child).
    template <class T = QQuickItem>
    T *find(const char *name) const
    {
        return findItem<T>(window->contentItem(), QLatin1String(name));
    }
    PickController *controller() const;
    // The result area's text, as the pick view reads it.
    QString resultText() const;
};

} // namespace wl::test
