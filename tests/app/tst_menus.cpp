// The tray menu and the application menu's keys: items and texts, and what the host does for
// each choice or key.
#include "app/AppMenu.h"
#include "app/TrayMenu.h"
#include "platform/fake/FakeTrayBackend.h"
#include "views/common/ViewTools.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace wl;

namespace {

// Checks what a tray menu and a window's shortcut keys hand back to the host. A Recorder plays the
// host: its emitter turns every emitted event into one line of text, and the exit and quit
// callbacks raise its counters. The tray tests install a menu into a fake tray and pick entries by
// id, while the key test sends key presses to a real QML window. The callbacks point into the
// Recorder, so it is declared before the menu and outlives it.
struct Recorder {
    QStringList events; // "name payload"
    int exits = 0;
    int quits = 0;
    TrayMenu::Emit emitter()
    {
        return [this](const QString &name, const QJsonValue &payload) {
            // A string payload is put in quotes, so an empty one stays visible: toggle_window with
            // "" is recorded as `toggle_window ""`. Other payload types become ?, which matches
            // none of the expected lines.
            events << name + QLatin1Char(' ')
                    + (payload.isString() ? QLatin1Char('"') + payload.toString() + QLatin1Char('"')
                                          : QStringLiteral("?"));
        };
    }
};

} // namespace

class TestMenus : public QObject
{
    Q_OBJECT

private slots:
    void trayMenuItems()
    {
        FakeTrayBackend tray;
        Recorder r;
        TrayMenu menu(tray, r.emitter(), [&r] { ++r.exits; });
        menu.install(QStringLiteral(":/icons/tray.png"));
        QCOMPARE(tray.installs(), 1);
        QCOMPARE(tray.iconPath(), QStringLiteral(":/icons/tray.png"));
        const QList<TrayMenuItem> items = tray.menu();
        QCOMPARE(items.size(), 4);
        QCOMPARE(items.at(0).id, QStringLiteral("toggle"));
        QCOMPARE(items.at(0).title, QString::fromUtf8("切换显示"));
        QCOMPARE(items.at(1).id, QStringLiteral("setting"));
        QCOMPARE(items.at(1).title, QString::fromUtf8("应用设置..."));
        // The separator takes a place in the list, so the exit entry is at index 3.
        QVERIFY(items.at(2).separator);
        QCOMPARE(items.at(3).id, QStringLiteral("exit"));
        // Four characters, four spaces, then the quit keys as Linux writes them.
        QCOMPARE(items.at(3).title, QString::fromUtf8("退出应用    Ctrl+Q"));
        // 4 + 4 + 6 for "Ctrl+Q" gives 14; a changed number of spaces or a differently written key
        // fails here.
        QCOMPARE(items.at(3).title.size(), 14);
        // QImage is null when the path can't be loaded, so this proves the icon is really there
        // and decodes.
        QVERIFY(!QImage(tray.iconPath()).isNull());
    }

    void trayChoices_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("exits");
        QTest::newRow("toggle") << "toggle" << QStringList{"toggle_window \"\""} << 0;
        QTest::newRow("setting") << "setting" << QStringList{"open_setting \"\""} << 0;
        // Exit runs the callback and emits nothing, unlike the two rows above.
        QTest::newRow("exit") << "exit" << QStringList{} << 1;
        // Ids are matched by exact case, and an unknown one does nothing.
        QTest::newRow("other id") << "Toggle" << QStringList{} << 0;
        QTest::newRow("empty id") << "" << QStringList{} << 0;
    }
    void trayChoices()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, events);
        QFETCH(int, exits);
        FakeTrayBackend tray;
        Recorder r;
        TrayMenu menu(tray, r.emitter(), [&r] { ++r.exits; });
        menu.install(QStringLiteral(":/icons/tray.png"));
        tray.choose(id);
        // Compared right after the choice with no event loop in between, so the menu has to emit
        // synchronously.
        QCOMPARE(r.events, events);
        QCOMPARE(r.exits, exits);
    }

    // Keys in a window that has the menu's keys: Ctrl+W and Esc hide (Esc still reaches the
    // view), Ctrl+Q quits, the edit keys work in a text field and emit nothing.
    void menuKeys()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Window { width: 300; height: 80; visible: true\n"
                          "  property int escapes: 0\n"
                          "  TextInput { objectName: 'field'; anchors.fill: parent; focus: true; text: 'hello'\n"
                          "    Keys.onEscapePressed: (e) => { escapes++; e.accepted = false } } }\n",
                          QUrl());
        // Declared after the engine, so the window is destroyed before the engine it runs on.
        std::unique_ptr<QObject> obj(component.create());
        QVERIFY2(obj, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(obj.get());
        QVERIFY(window);
        Recorder r;
        AppMenu menu(r.emitter(), [&r] { ++r.quits; });
        menu.attach(window);
        window->requestActivate();
        // The field gets active focus only once its window is active.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *field = window->findChild<QQuickItem *>(QStringLiteral("field"));
        QVERIFY(field && field->hasActiveFocus());

        // Edit keys: select all, cut, paste twice, undo — the field handles them.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        // Cutting also fills the clipboard with "hello", which the two pastes below rely on.
        QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(field->property("text").toString(), QString());
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->property("text").toString(), QStringLiteral("hellohello"));
        // Undo takes back one paste, not both; the redo after it restores "hellohello".
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->property("text").toString(), QStringLiteral("hello"));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(field->property("text").toString(), QStringLiteral("hellohello"));
        QVERIFY(r.events.isEmpty());

        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(r.events, QStringList{"global_hide \"\""});
        QCOMPARE(field->property("text").toString(), QStringLiteral("hellohello"));

        QTest::keyClick(window, Qt::Key_Escape);
        // The list is never cleared, so the first entry is still the one from Ctrl+W.
        QCOMPARE(r.events, (QStringList{"global_hide \"\"", "global_hide \"\""}));
        QCOMPARE(window->property("escapes").toInt(), 1);
        // While a view claims Esc (a list that collapses first), Esc reaches the view only.
        ViewTools::claimEscape(window, true);
        QTest::keyClick(window, Qt::Key_Escape);
        // Still 2 events although the view counted a second Esc.
        QCOMPARE(r.events.size(), 2);
        QCOMPARE(window->property("escapes").toInt(), 2);
        // Once the claim is dropped, one Esc again does both: a third event and a third count.
        ViewTools::claimEscape(window, false);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(r.events.size(), 3);
        QCOMPARE(window->property("escapes").toInt(), 3);

        QCOMPARE(r.quits, 0);
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(r.quits, 1);
        // Quitting goes through its callback alone, so the event count stays at 3.
        QCOMPARE(r.events.size(), 3);
    }
};

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
