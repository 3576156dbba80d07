/*
 * Supplies the JSON answers of a loopback lookup service and drives the pick window of an
 * application running in this process. A test calls prepareHome first, then creates `app`; the
 * window accessors go through `app` and the item named "pickApp" without checking either for null.
 * Lookups are observed from the server's side, by reading the `query` parameter out of the
 * requests it recorded.
 */
#include "support/PickAppTest.h"
#include "support/PickBodyName.h"

#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/PickStore.h"
#include "support/QuickItems.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace wl::test {

CannedReply serviceReply(const QJsonObject &body)
{
    CannedReply reply;
    reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

QJsonObject translationBody(const QString &translation)
{
    return {{"translations", QJsonArray{QJsonObject{{"translation", translation}}}}};
}

QJsonObject appleBody()
{
    return {{"word",
             QJsonObject{
                 {"phonetics", QJsonArray()},
                 {"explains",
                  QJsonArray{QJsonObject{{"part_of_speech", "n."}, {"definitions", QJsonArray{"苹果", "苹果树"}}}}}}}};
}

CannedReply appleOrTranslation(const SeenRequest &request, const QString &translation)
{
    // The comparison is exact, so "Apple" or "apple " gets the translation body instead of the
    // word entry.
    return serviceReply(askedText(request) == QLatin1String("apple") ? appleBody() : translationBody(translation));
}

QString askedText(const SeenRequest &request)
{
    // QUrl parses both the path form and the absolute form of a target. For "/api/v1?query=a%20b"
    // the result is "a b"; a literal "+" stays a plus sign.
    const QUrl url(QString::fromUtf8(request.target));
    return QUrlQuery(url).queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
}

bool askedFor(const LoopbackHttpServer &server, const QString &text)
{
    // requests() returns a copy, so this judges the requests recorded up to now and does not wait
    // for one still on its way.
    for (const SeenRequest &r : server.requests())
        if (askedText(r) == text)
            return true;
    return false;
}

PickAppTest::PickAppTest() = default;
PickAppTest::~PickAppTest() = default;

bool PickAppTest::prepareHome(LoopbackHttpServer::Handler answer)
{
    home = std::make_unique<TempHome>();
    service = std::make_unique<LoopbackHttpServer>(std::move(answer));
    // The URL contains the server's port, so the server has to exist before the settings are
    // written.
    return home->writeSettings({{"setting.service.url", service->url(QStringLiteral("/api/v1"))}});
}

QQuickWindow *PickAppTest::pick() const
{
    return app->shell().window(QStringLiteral("pick"));
}

PickController *PickAppTest::controller() const
{
    return item("pickApp")->property("controller").value<PickController *>();
}

QQuickItem *PickAppTest::item(const char *name) const
{
    return findItem(pick()->contentItem(), QLatin1String(name));
}

QString PickAppTest::resultText() const
{
    QVariant text;
    // A QML function without type annotations returns a QVariant, so the return argument must be
    // one too. If the call fails, `text` stays invalid and the result is an empty string.
    QMetaObject::invokeMethod(item("pickApp"), "resultText", Q_RETURN_ARG(QVariant, text));
    return text.toString();
}

bool PickAppTest::pickSettled(int timeoutMs) const
{
    PickStore *store = app->frontEnd(QStringLiteral("pick"))->pick();
    // qWaitFor keeps processing events between polls, and the window and controller are looked up
    // again on each poll; only the store is fetched once.
    const bool up =
        QTest::qWaitFor([&] { return viewable(pick()) && controller()->isShow() && !store->loading(); }, timeoutMs);
    if (!up)
        qWarning("pop-up not up: viewable %d, isShow %d, loading %d, body %s", viewable(pick()), controller()->isShow(),
                 store->loading(), qPrintable(wl::test::bodyName(controller()->body())));
    return up;
}

bool PickAppTest::hidePick() const
{
    if (controller()->pinned())
        controller()->togglePinned();
    if (controller()->isShow())
        app->frontEnd(QStringLiteral("pick"))->host().emitEvent(QStringLiteral("global_pick_hide"));
    // Waits for the window itself, even when the controller already reported hidden and no event
    // was sent.
    return QTest::qWaitFor([this] { return !viewable(pick()); }, 5000);
}

} // namespace wl::test
