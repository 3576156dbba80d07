#pragma once

// The launcher's translation page in a window of its own, in-process, with a real front end
// (real stores and lookup client) over the scripted host. Lookups reach a lookup service:
// by default a scripted one (`service`, or the canned `answers`), answering on a later turn of
// the event loop as a real one does; or the one given (the built-in dictionary).
#include "assistant/FrontEnd.h"
#include "assistant/HttpLookupService.h"
#include "assistant/LookupService.h"
#include "support/FakeHostChannel.h"
#include "support/QuickItems.h"

#include <QCoro/QCoroTimer>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>

#include <functional>
#include <memory>

void qml_register_types_Wordlark();

namespace wl::test {

struct PageRequest {
    QString model;
    QString kind;
    QString engine;
    QString query;
};

class PageHarness
{
public:
    using Service = std::function<Result<QJsonValue>(const PageRequest &)>;

    // Answers with `service`, else the canned answer for the text ({} when none).
    class ScriptedService : public LookupService
    {
    public:
        explicit ScriptedService(PageHarness &h)
            : m_h(h)
        {
        }
        QString describe(const LookupRequest &q) const override { return QStringLiteral("scripted:") + q.text; }
        QCoro::Task<ServiceResult<LookupAnswer>> fetch(LookupRequest q, QByteArray *received) override
        {
            PageHarness &h = m_h;
            const PageRequest r{lookupModelName(q.model), lookupKindName(q.kind),
                                q.ai ? QStringLiteral("ai") : QString(), q.text};
            h.requests << r;
            QTimer later;
            later.setSingleShot(true);
            later.start(0);
            co_await later;
            // A slow service: the answer waits while `held` is set.
            while (h.held) {
                later.start(5);
                co_await later;
            }
            Result<QJsonValue> answer = h.service
                ? h.service(r)
                : Result<QJsonValue>(
                    QString::fromUtf8(QJsonDocument(h.answers.value(r.query)).toJson(QJsonDocument::Compact)));
            if (!answer)
                co_return failWith(ServiceError::Kind::Engine, answer.error());
            // The fixtures are answers as a service would send them.
            if (received)
                *received = answer->toString().toUtf8();
            co_return HttpLookupService::parse(answer->toString().toUtf8());
        }

    private:
        PageHarness &m_h;
    };

    FakeHostChannel host{QStringLiteral("main")};
    ScriptedService scripted{*this};
    FrontEnd frontEnd;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *page = nullptr;
    QList<PageRequest> requests;
    // Answers every lookup; by default from `answers` (query → answer object), else {}.
    Service service;
    QHash<QString, QJsonObject> answers;
    // While true, answers wait (a slow service); lookups already asked for answer once it
    // is cleared.
    bool held = false;

    // `builtIn`: the lookup service to use instead of the scripted one; must outlive this.
    explicit PageHarness(LookupService *builtIn = nullptr)
        : frontEnd(host, builtIn ? builtIn : &scripted)
    {
        // As the app draws: the software scene graph.
        static const bool software = [] {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            return true;
        }();
        Q_UNUSED(software);
        // The app's QML module, as the window shell loads it.
        static const bool registered = [] {
            qml_register_types_Wordlark();
            return true;
        }();
        Q_UNUSED(registered);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }

    ~PageHarness() { delete page; }

    bool load(const QString &nav = QStringLiteral("translation"))
    {
        frontEnd.global()->setNav(nav);
        window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::white);
        window->resize(550, 120);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Wordlark/launcher/TranslationPage.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        QObject *object = component.createWithInitialProperties(
            {{QStringLiteral("frontEnd"), QVariant::fromValue<QObject *>(&frontEnd)}});
        if (!object) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        page = qobject_cast<QQuickItem *>(object);
        page->setParentItem(window->contentItem());
        page->setWidth(550);
        const auto fit = [this] { window->resize(550, std::max(60, int(std::ceil(page->implicitHeight())))); };
        QObject::connect(page, &QQuickItem::implicitHeightChanged, window.get(), fit);
        fit();
        window->show();
        window->requestActivate();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        page->forceActiveFocus();
        return QTest::qWaitFor([this] { return textArea() && textArea()->hasActiveFocus(); });
    }

    // The first item (depth-first over the visual tree, delegates included) of that name.
    QQuickItem *find(const char *objectName, QQuickItem *from = nullptr) const
    {
        return firstItemWhere(from ? from : page,
                              [&](QQuickItem *i) { return i->objectName() == QLatin1String(objectName); });
    }
    QQuickItem *textArea() const { return find("first-focus"); }
    QObject *bar() const { return page->property("bar").value<QObject *>(); }
    QObject *candidate() const { return page->property("candidate").value<QObject *>(); }
    TranslateStore &translate() { return *frontEnd.translate(); }
    QString text() const { return textArea()->property("text").toString(); }

    // Types `text` key by key (letters outside ASCII arrive as key events carrying the text).
    void type(const QString &text) { typeInto(window.get(), text); }
    static void typeInto(QWindow *w, const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x7f && c.unicode() >= 0x20)
                QTest::keyClick(w, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(window.get(), k, m); }

    // Waits until no lookup runs and the last answer has been applied.
    bool settled()
    {
        return QTest::qWaitFor([this] { return !translate().loading(); }) && (QTest::qWait(20), true);
    }

    // First visible item (depth-first) whose property `name` equals `value`.
    QQuickItem *itemWith(const char *name, const QVariant &value, QQuickItem *from = nullptr) const
    {
        return firstItemWhere(from ? from : page,
                              [&](QQuickItem *i) { return i->isVisible() && i->property(name) == value; });
    }
};

inline QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace wl::test
