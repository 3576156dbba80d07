// The API key in a real Secret Service (gnome-keyring on this test's private session bus):
// stored, read back, used, and never in the settings file or any output. First, with no
// keyring on the bus, the key is kept for the run and the section says so.
#include "ai/AiKeyring.h"
#include "assistant/AiServiceController.h"
#include "assistant/SettingStore.h"
#include "support/FakeHostChannel.h"
#include "support/LocalProxy.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempHome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace wl;
using wl::test::CannedReply;
using wl::test::FakeHostChannel;
using wl::test::LoopbackHttpServer;

namespace {

// The tests search saved settings and program output for this exact text, so it must not turn up
// there for another reason.
const QString kKey = QStringLiteral("sk-keyring-7e57-secret");

// The content becomes a JSON string inside the response, so an answer that is JSON itself is
// escaped one level deeper.
QByteArray completion(const QString &content)
{
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", message}}}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// The order of the test slots matters, and Qt Test runs them as declared: the first needs a bus
// without a keyring, the second starts the keyring, and the third uses the one still running.
class TestAiKeyring : public QObject
{
    Q_OBJECT

    wl::test::TempHome m_home;
    // Holds the bus configuration, the bus socket and the runtime files of the keyring daemon.
    QTemporaryDir m_run;
    QProcess m_bus;
    QProcess m_keyring;

    // Returns true only once the Secret Service name is on the bus. The daemon finds the private
    // bus through the inherited environment, so initTestCase must have set the address first.
    bool startKeyring()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_run.path());
        m_keyring.setProcessEnvironment(env);
        m_keyring.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
        if (!m_keyring.waitForStarted())
            return false;
        m_keyring.write("test-password\n");
        // The daemon reads the unlock password from standard input up to its end, so the channel
        // has to be closed.
        m_keyring.closeWriteChannel();
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QElapsedTimer t;
        t.start();
        // A started process has not yet claimed its bus name, so this polls every 50 ms for at
        // most 20 s; the return line then asks once more.
        while (!bus->isServiceRegistered("org.freedesktop.secrets") && t.elapsed() < 20000)
            QTest::qWait(50);
        return bus->isServiceRegistered("org.freedesktop.secrets");
    }

private slots:
    // The check for the daemons comes before a process is started, and a skip here skips the whole
    // class. The environment must be complete before the first use of the session bus, because Qt
    // opens that shared connection once and keeps it.
    void initTestCase()
    {
        wl::test::clearProxyEnvironment();
        if (QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty()
            || QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            QSKIP("gnome-keyring-daemon or dbus-daemon is missing");
        // The keyring daemon keeps its files below this directory, so they land in the temporary
        // home and not in the user's own keyrings.
        qputenv("XDG_DATA_HOME", (m_home.path() + "/.local/share").toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_run.path().toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP"); // the keyring library picks the Secret Service
        // A bus of our own that starts nothing by itself: no keyring until startKeyring().
        QFile config(m_run.filePath("bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                     "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir="
                     + m_run.path().toUtf8()
                     + "</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        // Closing flushes the text to disk before the daemon reads it.
        config.close();
        m_bus.start("dbus-daemon", {"--nofork", "--print-address", "--config-file=" + config.fileName()});
        QVERIFY(m_bus.waitForStarted());
        // The daemon prints its address when it listens; waiting for a whole line avoids reading
        // half of it.
        QTRY_VERIFY(m_bus.canReadLine());
        const QByteArray address = m_bus.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qunsetenv("DISPLAY");
    }

    void cleanupTestCase()
    {
        // The keyring goes first, as it is a client of the bus. A process that ignores the request
        // to end for 5 s is killed, and one that was never started, as after a skip, is passed
        // over.
        for (QProcess *p : {&m_keyring, &m_bus}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    void withoutKeyringTheKeyLivesForThisRun()
    {
        FakeHostChannel host;
        SettingStore settings(host);
        auto service = std::make_shared<AiSentenceService>();
        AiServiceController section(service);
        section.setSetting(&settings);
        // The spy is connected before the key is set, so the signal cannot be missed. It is
        // expected although storing fails here.
        QSignalSpy stored(&section, &AiServiceController::keyStored);
        section.choosePreset("deepseek");
        section.setApiKey(kKey);
        QVERIFY(stored.wait(30000));
        // Only the start and the end of the status are compared; the reason between them is left
        // open.
        QVERIFY2(section.keyringStatus().startsWith(QStringLiteral("系统钥匙串")), qPrintable(section.keyringStatus()));
        QVERIFY(section.keyringStatus().endsWith(QStringLiteral("API 密钥只在本次运行中保留")));
        QCOMPARE(service->settings().apiKey, kKey);
        QCOMPARE(service->settings().baseUrl, QStringLiteral("https://api.deepseek.com/v1"));
        QCOMPARE(service->settings().modelName, QStringLiteral("deepseek-chat"));
        const QByteArray saved = QJsonDocument(host.state().saved.value(".settings")).toJson();
        // Finding the address proves that settings were saved at all; without it the search for
        // the key could pass on an empty record.
        QVERIFY(saved.contains("api.deepseek.com"));
        QVERIFY(!saved.contains(kKey.toUtf8()));
    }

    void keyStoredReadBackAndUsed()
    {
        QVERIFY(startKeyring());
        FakeHostChannel host;
        SettingStore settings(host);
        auto service = std::make_shared<AiSentenceService>();
        {
            // The block destroys the first section before the key is read back, so the value
            // compared below comes from the keyring and not from that object.
            AiServiceController section(service);
            section.setSetting(&settings);
            QSignalSpy stored(&section, &AiServiceController::keyStored);
            section.choosePreset("custom");
            section.setBaseUrl("http://127.0.0.1:9/v1");
            section.setModel("local-model");
            section.setApiKey(kKey);
            QVERIFY(stored.wait(30000));
            QCOMPARE(section.keyringStatus(), QString());
        }
        const AiKeyring::Outcome read = AiKeyring::readBlocking();
        QCOMPARE(read.status, AiKeyring::Outcome::Ok);
        QCOMPARE(read.key, kKey);

        // A new run: the section loads the key from the keyring into a fresh service.
        auto fresh = std::make_shared<AiSentenceService>();
        // The model name comes back from the shared settings store and the key from the keyring;
        // both must reach the new service.
        AiServiceController again(fresh);
        again.setSetting(&settings);
        QSignalSpy loaded(&again, &AiServiceController::loaded);
        again.load();
        QVERIFY(loaded.wait(30000));
        QVERIFY(again.hasKey());
        QCOMPARE(again.model(), QStringLiteral("local-model"));
        QCOMPARE(fresh->settings().apiKey, kKey);
        const QByteArray saved = QJsonDocument(host.state().saved.value(".settings")).toJson();
        QVERIFY(!saved.contains(kKey.toUtf8()));
    }

    void commandLineUsesKeyringAndPrintsNoKey()
    {
        LoopbackHttpServer provider([](const wl::test::SeenRequest &) {
            return CannedReply{
                200, {{"Content-Type", "application/json"}}, completion("{\"translation\":\"我有一个苹果\"}")};
        });
        const QString dir = m_home.configDir() + "/com.vintral.translator";
        QVERIFY(QDir().mkpath(dir));
        QFile file(dir + "/.settings");
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file names the provider but holds no key. The key is put into the keyring just
        // below, and the request header shows whether the program fetched it from there.
        file.write(
            QJsonDocument(QJsonObject{{"setting.ai.url", provider.url("/v1")}, {"setting.ai.model", "m"}}).toJson());
        file.close();
        QVERIFY(AiKeyring::writeBlocking(kKey).status == AiKeyring::Outcome::Ok);

        QProcess cli;
        cli.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), {"lookup", "--json", "I has a apple"});
        // This wait runs no event loop, so the loopback server has to answer from another thread.
        QVERIFY(cli.waitForFinished(60000));
        const QByteArray out = cli.readAllStandardOutput(), err = cli.readAllStandardError();
        QVERIFY2(cli.exitCode() == 0, err.constData());
        QVERIFY(QString::fromUtf8(out).contains(QStringLiteral("我有一个苹果")));
        QCOMPARE(provider.requests().size(), 1);
        QCOMPARE(provider.requests().first().header("authorization"), "Bearer " + kKey.toUtf8());
        QVERIFY(!out.contains(kKey.toUtf8()) && !err.contains(kKey.toUtf8()));
        QFile settingsFile(dir + "/.settings");
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        QVERIFY(!settingsFile.readAll().contains(kKey.toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestAiKeyring)
#include "tst_ai_keyring.moc"
