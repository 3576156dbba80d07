// Wayland sessions: how the session is recognised, that the app then asks Qt for X11
// (XWayland), and the notice that explains binding the shortcuts to wordlark-cli commands,
// shown on the first start only (the record lives in the settings file).
#include "app/AppConfig.h"
#include "app/WaylandSession.h"
#include "bridge/KeyValueStore.h"
#include "platform/DesktopSession.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

// The app's QML types, compiled into the core library (the window shell calls this too).
void qml_register_types_Wordlark();

using namespace wl;

namespace {

// Sets or clears an environment variable for the lifetime of the object.
class EnvValue
{
public:
    EnvValue(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

QJsonObject settingsFile(const wl::test::TempHome &home)
{
    QFile f(home.configDir() + QLatin1Char('/') + appConfig().identifier + QStringLiteral("/.settings"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

class TestWaylandSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detectsTheSessionType_data()
    {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<bool>("wayland");
        const QByteArray unset;
        QTest::newRow("x11") << QByteArray("x11") << unset << false;
        QTest::newRow("nothing set") << unset << unset << false;
        QTest::newRow("wayland") << QByteArray("wayland") << unset << true;
        QTest::newRow("Wayland, other case") << QByteArray("Wayland") << unset << true;
        QTest::newRow("tty with a Wayland display") << QByteArray("tty") << QByteArray("wayland-0") << true;
        QTest::newRow("empty display") << QByteArray("x11") << QByteArray("") << false;
    }
    void detectsTheSessionType()
    {
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(bool, wayland);
        EnvValue type("XDG_SESSION_TYPE", sessionType);
        EnvValue display("WAYLAND_DISPLAY", waylandDisplay);
        QCOMPARE(WaylandSession::detected(), wayland);
    }

    // The platform in a Wayland session, from the user's choice and whether an X server
    // answers.
    void platformChoice_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QString>("userChoice");
        QTest::addColumn<bool>("xServer");
        QTest::addColumn<QString>("platform");
        QTest::newRow("wayland with Xwayland") << true << QString() << true << QStringLiteral("xcb");
        QTest::newRow("wayland without an X server") << true << QString() << false << QStringLiteral("wayland");
        QTest::newRow("user chose wayland, Xwayland there") << true << QStringLiteral("wayland") << true << QString();
        QTest::newRow("user chose xcb, no X server") << true << QStringLiteral("xcb") << false << QString();
        QTest::newRow("x11 session") << false << QString() << true << QString();
        QTest::newRow("x11 session, X server gone") << false << QString() << false << QString();
    }
    void platformChoice()
    {
        QFETCH(bool, wayland);
        QFETCH(QString, userChoice);
        QFETCH(bool, xServer);
        QFETCH(QString, platform);
        QCOMPARE(chooseQtPlatform(wayland, userChoice, xServer), platform);
    }

    // The choice as the process entry makes it: Qt's platform is set before Qt starts, and
    // a user's own QT_QPA_PLATFORM is left alone. No X server answers here: on an unset
    // DISPLAY or on one nobody serves, a Wayland session runs natively.
    void choosesThePlatformOnlyWhenTheUserChoseNothing_data()
    {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("x11Display");
        QTest::addColumn<QByteArray>("platformBefore");
        QTest::addColumn<QByteArray>("platformAfter");
        const QByteArray unset;
        QTest::newRow("wayland, no DISPLAY") << QByteArray("wayland") << unset << unset << QByteArray("wayland");
        QTest::newRow("wayland, DISPLAY nobody serves")
            << QByteArray("wayland") << QByteArray(":4711") << unset << QByteArray("wayland");
        QTest::newRow("wayland, user chose xcb")
            << QByteArray("wayland") << unset << QByteArray("xcb") << QByteArray("xcb");
        QTest::newRow("wayland, user chose wayland")
            << QByteArray("wayland") << QByteArray(":4711") << QByteArray("wayland") << QByteArray("wayland");
        QTest::newRow("x11 session") << QByteArray("x11") << unset << unset << unset;
    }
    void choosesThePlatformOnlyWhenTheUserChoseNothing()
    {
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, x11Display);
        QFETCH(QByteArray, platformBefore);
        QFETCH(QByteArray, platformAfter);
        EnvValue type("XDG_SESSION_TYPE", sessionType);
        EnvValue display("WAYLAND_DISPLAY", QByteArray());
        EnvValue x11("DISPLAY", x11Display);
        EnvValue platform("QT_QPA_PLATFORM", platformBefore);
        WaylandSession::choosePlatform();
        QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), !platformAfter.isNull());
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platformAfter);
    }

    // The settings page reads the session type through the `DesktopSession` singleton.
    void viewsSeeTheSessionType_data()
    {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<bool>("wayland");
        QTest::newRow("wayland") << QByteArray("wayland") << true;
        QTest::newRow("x11") << QByteArray("x11") << false;
    }
    void viewsSeeTheSessionType()
    {
        QFETCH(QByteArray, sessionType);
        QFETCH(bool, wayland);
        EnvValue type("XDG_SESSION_TYPE", sessionType);
        EnvValue display("WAYLAND_DISPLAY", QByteArray());
        qml_register_types_Wordlark();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Wordlark\nItem { property bool wayland: DesktopSession.wayland }\n",
                          QUrl());
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("wayland").toBool(), wayland);
    }

    void noticeShowsOnceAndIsRecorded()
    {
        wl::test::TempHome home;
        {
            KeyValueStore settings(KeyValueStore::defaultDirectory(appConfig().identifier));
            QPointer<QWidget> notice = WaylandSession::showNoticeOnce(settings, true);
            QVERIFY(notice);
            QVERIFY(notice->isVisible());
            QVERIFY(!notice->isModal());
            // It names the commands to bind.
            auto *box = qobject_cast<QMessageBox *>(notice.data());
            QVERIFY(box);
            for (const char *command :
                 {"wordlark-cli toggle", "wordlark-cli pick-translate", "wordlark-cli pick-polish"})
                QVERIFY2(box->informativeText().contains(QLatin1String(command)), command);
            QCOMPARE(settingsFile(home).value(WaylandSession::noticeShownKey()), QJsonValue(true));
            // Closing it frees it.
            notice->close();
            QTRY_VERIFY(notice.isNull());
            // Later in the same run: not again.
            QCOMPARE(WaylandSession::showNoticeOnce(settings, true), nullptr);
        }
        // The next start reads the record from the file.
        KeyValueStore nextStart(KeyValueStore::defaultDirectory(appConfig().identifier));
        QCOMPARE(WaylandSession::showNoticeOnce(nextStart, true), nullptr);
    }

    // Other settings in the file survive the record.
    void recordKeepsTheOtherSettings()
    {
        wl::test::TempHome home;
        const QString dir = KeyValueStore::defaultDirectory(appConfig().identifier);
        {
            KeyValueStore before(dir);
            QVERIFY(before.set(QStringLiteral(".settings"), QStringLiteral("setting.tone_style"),
                               QStringLiteral("formal")));
            QVERIFY(before.save(QStringLiteral(".settings")));
        }
        KeyValueStore settings(dir);
        std::unique_ptr<QWidget> notice(WaylandSession::showNoticeOnce(settings, true));
        QVERIFY(notice);
        const QJsonObject file = settingsFile(home);
        QCOMPARE(file.value(QStringLiteral("setting.tone_style")), QJsonValue(QStringLiteral("formal")));
        QCOMPARE(file.value(WaylandSession::noticeShownKey()), QJsonValue(true));
    }

    // The keys beside each command are the ones in force: stored ones, else the defaults.
    void noticeNamesTheKeysInForce_data()
    {
        QTest::addColumn<QString>("stored"); // the launcher's shortcut in the file, "" for none
        QTest::addColumn<QString>("toggle");
        QTest::newRow("defaults") << QString()
                                  << QStringLiteral("<td>Ctrl+Alt+Space</td><td><code>wordlark-cli toggle</code>");
        QTest::newRow("stored keys") << QStringLiteral("Shift+Alt+Space")
                                     << QStringLiteral("<td>Shift+Alt+Space</td><td><code>wordlark-cli toggle</code>");
    }
    void noticeNamesTheKeysInForce()
    {
        QFETCH(QString, stored);
        QFETCH(QString, toggle);
        wl::test::TempHome home;
        KeyValueStore settings(KeyValueStore::defaultDirectory(appConfig().identifier));
        if (!stored.isEmpty())
            QVERIFY(settings.set(QStringLiteral(".settings"), QStringLiteral("setting.translate_shortcut"), stored));
        std::unique_ptr<QWidget> notice(WaylandSession::showNoticeOnce(settings, true));
        auto *box = qobject_cast<QMessageBox *>(notice.get());
        QVERIFY(box);
        QVERIFY2(box->informativeText().contains(toggle), qPrintable(box->informativeText()));
        QVERIFY(box->informativeText().contains(
            QLatin1String("<td>Ctrl+Alt+C</td><td><code>wordlark-cli pick-translate</code>")));
        QVERIFY(!box->informativeText().contains(QLatin1String("Shift+Ctrl")));
    }

    void noNoticeOutsideWayland()
    {
        wl::test::TempHome home;
        KeyValueStore settings(KeyValueStore::defaultDirectory(appConfig().identifier));
        QCOMPARE(WaylandSession::showNoticeOnce(settings, false), nullptr);
        QVERIFY(!settingsFile(home).contains(WaylandSession::noticeShownKey()));
    }
};

QTEST_MAIN(TestWaylandSession)
#include "tst_waylandsession.moc"
