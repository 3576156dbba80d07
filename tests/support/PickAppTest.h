#pragma once

#include "support/LoopbackHttpServer.h"
#include "support/TempHome.h"

#include <QJsonObject>
#include <QObject>

#include <memory>

class QQuickItem;
class QQuickWindow;

namespace wl {
class Application;
class PickController;
} // namespace wl

namespace wl::test {

// Answers of a loopback lookup service, as the service sends them.
CannedReply serviceReply(const QJsonObject &body);
// A sentence translated as `translation`.
QJsonObject translationBody(const QString &translation);
// The word "apple": no phonetics, one explanation (n.) with the definitions 苹果 and 苹果树.
QJsonObject appleBody();
// A service that knows one word: "apple" explained as above, every other text translated as
// `translation`.
CannedReply appleOrTranslation(const SeenRequest &request, const QString &translation);
// The text a lookup request asked for (its `query` parameter).
QString askedText(const SeenRequest &request);
// Whether `server` was asked to look `text` up.
bool askedFor(const LoopbackHttpServer &server, const QString &text);

// The base of the end-to-end tests of the pick window: the whole application in this process
// under a temporary home whose settings file names a loopback lookup service, and the pick
// window's parts as those tests read them.
class PickAppTest : public QObject
{
protected:
    PickAppTest();
    ~PickAppTest() override;

    std::unique_ptr<TempHome> home;
    std::unique_ptr<LoopbackHttpServer> service;
    std::unique_ptr<Application> app;

    // A fresh home, and `service` answering with `answer`, named in its settings file as the
    // lookup service. The application is not started.
    bool prepareHome(LoopbackHttpServer::Handler answer);

    QQuickWindow *pick() const;
    PickController *controller() const;
    // The first item of the pick window named `name`.
    QQuickItem *item(const char *name) const;
    // The result area's text, as the pick view reads it.
    QString resultText() const;
    // Waits until the pop-up is viewable, shown and done loading; says what it saw when not.
    bool pickSettled(int timeoutMs = 10000) const;
    // Hides the pop-up (unpinned first) and waits until it is gone from the screen.
    bool hidePick() const;
};

} // namespace wl::test
