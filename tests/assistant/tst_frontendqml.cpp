// What the views rely on: a front end handed to QML exposes its stores, and bindings to store
// fields follow their changes (notify signals named <field>Updated).
#include "assistant/FrontEnd.h"
#include "support/FakeHostChannel.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace wl;
using wl::test::FakeHostChannel;

namespace {

// Each property is a binding to a store field, some through nested objects such as
// global.notification.show, so it changes only if the field notifies. The front end is a required
// property and must be supplied at creation. openSettings writes to the store, not to the view's
// own nav, which leaves that binding intact.
const char *qml = "import QtQml\n"
                  "QtObject {\n"
                  "    required property QtObject frontEnd\n"
                  "    property string label: frontEnd.label\n"
                  "    property bool refresh: frontEnd.global.refresh\n"
                  "    property string nav: frontEnd.global.nav\n"
                  "    property bool noticeShown: frontEnd.global.notification.show\n"
                  "    property string tone: frontEnd.setting.toneStyle\n"
                  "    property bool sketch: frontEnd.global.sketchStyle\n"
                  "    property string input: frontEnd.translate.input\n"
                  "    property bool pickReady: frontEnd.pick !== null\n"
                  "    function openSettings() { frontEnd.global.nav = 'setting' }\n"
                  "}\n";

} // namespace

class TestFrontEndQml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reads the initial values first, then changes stores from C++ and finally from QML, checking
    // the view after each change.
    void bindingsFollowTheStores()
    {
        // Declared before the front end and the view, the host is destroyed after both of them.
        FakeHostChannel host(QStringLiteral("pick"));
        FrontEnd fe(host);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(qml, QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The front end is wrapped as a plain QObject pointer to match the type of the declared
        // property. The caller owns the created view, hence the unique_ptr.
        std::unique_ptr<QObject> view(
            component.createWithInitialProperties({{QStringLiteral("frontEnd"), QVariant::fromValue<QObject *>(&fe)}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("label").toString(), QStringLiteral("pick"));
        QCOMPARE(view->property("tone").toString(), QStringLiteral("concise"));

        host.emitEvent(QStringLiteral("global_refresh"));
        // Polls while running the event loop, so the refresh may arrive later. The setter checks
        // below use a plain QCOMPARE: there the binding must have updated by the time the call
        // returns.
        QTRY_COMPARE(view->property("refresh").toBool(), true);
        fe.setting()->setToneStyle(QStringLiteral("professional"));
        QCOMPARE(view->property("tone").toString(), QStringLiteral("professional"));
        fe.setting()->setSketchStyle(true);
        QCOMPARE(view->property("sketch").toBool(), true);
        fe.global()->notify(true, QStringLiteral("已复制"));
        QCOMPARE(view->property("noticeShown").toBool(), true);
        QVERIFY(view->property("pickReady").toBool());
        fe.translate()->update(QStringLiteral("hello"));
        QCOMPARE(view->property("input").toString(), QStringLiteral("hello"));
        // Calls the QML function by name. Its result is not checked here, but the next two
        // comparisons fail if the call did not happen: the first sees the write reach the store,
        // the second sees it come back through the binding.
        QMetaObject::invokeMethod(view.get(), "openSettings");
        QCOMPARE(fe.global()->nav(), QStringLiteral("setting"));
        QCOMPARE(view->property("nav").toString(), QStringLiteral("setting"));
    }
};

QTEST_MAIN(TestFrontEndQml)
#include "tst_frontendqml.moc"
