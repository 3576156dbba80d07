// The host's settings store on real files under a temporary HOME: first save, damaged files,
// raw UTF-8, hand edits, atomic replacement (also across kill -9 of a saving process), path
// checks and the final-save failure line.
#include "bridge/KeyValueStore.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <iostream>

using namespace wl;
using wl::test::TempHome;

namespace {

// Store path relative to the store directory, so the file on disk is storeDir() + "/.settings".
const QString settings = QStringLiteral(".settings");

// Asks for the directory anew on each call, so the result follows the environment of the TempHome
// alive at that moment. A path kept from one test would be wrong in the next.
QString storeDir()
{
    return KeyValueStore::defaultDirectory(QStringLiteral("com.vintral.translator"));
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a caller that
// must tell them apart has to check existence itself.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent directories, so a test can place a file before any store has saved. A
// failed QVERIFY returns from this helper only: the failure is recorded, but the calling test goes
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Child process: saves ever-changing content in a loop until killed. Each version holds a
// blob and its length, so a reader can tell a whole version from a mix of two.
int saveLoop()
{
    KeyValueStore store(storeDir());
    auto *rng = QRandomGenerator::global();
    for (int i = 0;; ++i) {
        const int n = int(rng->bounded(1, 60000));
        // The length n counts UTF-16 units, and both characters take one unit, so blob size and
        // len agree in either version. In UTF-8 the Chinese character takes three bytes: n = 50000
        // gives 50000 bytes in one round and 150000 in another, so file sizes swing widely between
        // saves.
        QString blob(n, QChar(i % 2 ? 0x4E2D : u'x')); // alternate ASCII and Chinese versions
        // The three values change in memory only; the single save below writes them together,
        // which is what makes blob and len of one file comparable.
        store.set(settings, QStringLiteral("counter"), i);
        store.set(settings, QStringLiteral("blob"), blob);
        store.set(settings, QStringLiteral("len"), n);
        // A failed save ends the child with an ordinary exit code, which the parent notices
        // because it expects a death by signal.
        if (!store.save(settings))
            return 3;
        // Tells the parent that a complete file exists. std::endl flushes, as text sent to a pipe
        // would otherwise sit in the buffer and the parent would wait in vain.
        if (i == 0)
            std::cout << "saved" << std::endl;
    }
}

} // namespace

// Each test makes its own TempHome before its first store, so no settings file carries over from
// one test to another.
class TestKeyValueStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locationFollowsXdgConfigHome()
    {
        TempHome home;
        QCOMPARE(storeDir(), home.configDir() + QStringLiteral("/com.vintral.translator"));
        // With the variable unset, the XDG rules fall back to .config under the home directory.
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(storeDir(), home.path() + QStringLiteral("/.config/com.vintral.translator"));
    }

    void firstSaveOfANewUser()
    {
        TempHome home;
        // Removes the configuration directory itself, so that the save has to create the parent as
        // well as the store's own directory.
        QDir(home.configDir()).removeRecursively();
        KeyValueStore store(storeDir());
        // A key that is not there is a success holding JSON null, not an error, which is why the
        // result can be dereferenced directly.
        QCOMPARE(*store.get(settings, QStringLiteral("setting.tone_style")), QJsonValue(QJsonValue::Null));
        QVERIFY(!QFileInfo::exists(storeDir())); // reading creates nothing
        QVERIFY(store.set(settings, QStringLiteral("setting.tone_style"), QStringLiteral("friendly")));
        QVERIFY(!QFileInfo::exists(storeDir() + QStringLiteral("/.settings"))); // set alone writes nothing
        QVERIFY(store.save(settings));
        const QString file = storeDir() + QStringLiteral("/.settings");
        QCOMPARE(readAll(file), QByteArray("{\"setting.tone_style\":\"friendly\"}"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask drops the file type bits. Settings may hold proxy credentials, so group and
        // others must get no access.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    void damagedFileGivesAnEmptyStoreUntilTheNextSave_data()
    {
        QTest::addColumn<QByteArray>("content");
        // This row and "string" are well-formed JSON whose root is not an object; the store must
        // treat them like text that does not parse.
        QTest::newRow("json array") << QByteArray("[1,2,3]");
        QTest::newRow("cut off") << QByteArray("{\"setting.tone_style\":\"frie");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("string") << QByteArray("\"setting\"");
        // The length is given because the data starts with a zero byte; measured as a C string it
        // would be empty and repeat the row above.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
    }

    void damagedFileGivesAnEmptyStoreUntilTheNextSave()
    {
        QFETCH(QByteArray, content);
        TempHome home;
        const QString file = storeDir() + QStringLiteral("/.settings");
        writeFile(file, content);
        KeyValueStore store(storeDir());
        QCOMPARE(*store.get(settings, QStringLiteral("setting.tone_style")), QJsonValue(QJsonValue::Null));
        QCOMPARE(readAll(file), content); // left as it was
        QVERIFY(store.set(settings, QStringLiteral("setting.sketch_style"), true));
        QVERIFY(store.save(settings));
        // Only the newly set key is expected: nothing is salvaged from the damaged content.
        QCOMPARE(QJsonDocument::fromJson(readAll(file)).object(),
                 QJsonObject({{QStringLiteral("setting.sketch_style"), true}}));
    }

    // A hand-edited file that no longer parses is kept beside the settings file (owner only)
    // before the next save replaces it, and the user is told once.
    void unparsableFileIsKeptBeforeItIsReplaced()
    {
        TempHome home;
        const QString file = storeDir() + QStringLiteral("/.settings");
        // The comma before the closing brace is what makes this invalid JSON, a typical slip when
        // editing by hand.
        const QByteArray edited = "{\"setting.proxy.url\":\"http://me:pw@proxy:3128\",}";
        writeFile(file, edited);
        // Has to be registered before the store first reads the file. QTest also fails the test if
        // the announced message never comes, so this checks that the warning is given.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^wordlark: settings file .*/\\.settings is damaged \\(not JSON: .*\\); kept it as "
                                 ".*/\\.settings\\.damaged-\\d{8}-\\d{6} and using the defaults$")));
        KeyValueStore store(storeDir());
        QVERIFY(store.get(settings, QStringLiteral("setting.proxy.url"))->isNull());
        QVERIFY(store.get(settings, QStringLiteral("other"))->isNull()); // one warning only
        // QDir leaves out names that begin with a dot unless QDir::Hidden is given, so without it
        // the list would be empty.
        const QStringList kept =
            QDir(storeDir()).entryList({QStringLiteral(".settings.damaged-*")}, QDir::Hidden | QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString keptFile = storeDir() + QLatin1Char('/') + kept.first();
        QCOMPARE(readAll(keptFile), edited);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(keptFile).constData(), &st), 0);
        // The kept file holds the same password as the edited one. writeFile sets no mode, so
        // under a common umask of 022 the edited file is 0644, and the 0600 here has to come from
        // the store.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QVERIFY(store.set(settings, QStringLiteral("a"), 1));
        QVERIFY(store.save(settings));
        QCOMPARE(readAll(file), QByteArray("{\"a\":1}"));
        // The save that replaced the settings file must not have touched the kept one.
        QCOMPARE(readAll(keptFile), edited);
    }

    // Only a regular file is read, at most 1 MiB of it: a device or FIFO put in its place
    // neither feeds the reader without end nor blocks it. A symlink to a regular file (a
    // dotfile kept elsewhere) is read as usual.
    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("warning"); // "" for none
        QTest::addColumn<bool>("movedAside");
        // clang-format off
        QTest::newRow("symlink to /dev/zero") << "zero" << "is ignored: it is not a regular file" << false;
        QTest::newRow("FIFO") << "fifo" << "is ignored: it is not a regular file" << false;
        QTest::newRow("directory") << "dir" << "is ignored: it is not a regular file" << false;
        QTest::newRow("over 1 MiB") << "large" << "is damaged (it is larger than 1048576 bytes)" << true;
        QTest::newRow("symlink to a regular file") << "link" << "" << false;
        // clang-format on
    }
    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, warning);
        QFETCH(bool, movedAside);
        TempHome home;
        const QString file = storeDir() + QStringLiteral("/.settings");
        QDir().mkpath(storeDir());
        if (kind == u"zero") {
            // QFile::link takes the target first and the link name second. Reading /dev/zero never
            // reaches an end, so a store that followed this link blindly would not return.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
        } else if (kind == u"fifo") {
            // Nothing ever opens the other end, so an ordinary blocking open for reading would
            // hang the test here.
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == u"dir") {
            QVERIFY(QDir().mkpath(file));
        } else if (kind == u"large") {
            // Well-formed JSON, so size alone makes it damaged. The wrapping adds 6 bytes before
            // and 2 after the 1048576 letters, 1048584 in all.
            writeFile(file, "{\"k\":\"" + QByteArray(1024 * 1024, 'x') + "\"}");
        } else {
            writeFile(home.path() + QStringLiteral("/dotfiles/settings.json"), "{\"k\":\"v\"}");
            QVERIFY(QFile::link(home.path() + QStringLiteral("/dotfiles/settings.json"), file));
        }
        // The text is escaped because it contains parentheses and a full stop. It is not anchored,
        // so the path in front of it in the message does not matter.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        KeyValueStore store(storeDir());
        const QJsonValue k = *store.get(settings, QStringLiteral("k"));
        QCOMPARE(k, kind == u"link" ? QJsonValue(QStringLiteral("v")) : QJsonValue(QJsonValue::Null));
        // AllEntries and System make directories, FIFOs and device links show up too; with
        // QDir::Files alone a FIFO that was wrongly moved aside would go unnoticed.
        const QStringList kept =
            QDir(storeDir())
                .entryList({QStringLiteral(".settings.damaged-*")}, QDir::Hidden | QDir::AllEntries | QDir::System);
        QCOMPARE(kept.size(), movedAside ? 1 : 0);
        // The kept file has the full 1048584 bytes, not just the part up to the read limit.
        if (movedAside)
            QCOMPARE(QFileInfo(storeDir() + QLatin1Char('/') + kept.first()).size(), 1024 * 1024 + 8);
    }

    void setWithoutSaveIsLostAtTheNextStart()
    {
        TempHome home;
        {
            // The inner scope destroys this store before the next one is made, so a destructor
            // that saved by itself would show up as a stored "b".
            KeyValueStore first(storeDir());
            QVERIFY(first.set(settings, QStringLiteral("a"), 1));
            QVERIFY(first.save(settings));
            QVERIFY(first.set(settings, QStringLiteral("b"), 2)); // then the process ends without a save
        }
        KeyValueStore next(storeDir());
        QCOMPARE(next.get(settings, QStringLiteral("a"))->toInt(), 1);
        QVERIFY(next.get(settings, QStringLiteral("b"))->isNull());
    }

    void chineseIsWrittenAsRawUtf8()
    {
        TempHome home;
        KeyValueStore store(storeDir());
        QVERIFY(store.set(settings, QStringLiteral("setting.proxy.url"), QString::fromUtf8("代理 \"x\"")));
        QVERIFY(store.save(settings));
        const QByteArray bytes = readAll(storeDir() + QStringLiteral("/.settings"));
        // The six hex bytes are the UTF-8 form of the two Chinese characters, three bytes each.
        // The quotes inside the value still need their JSON backslash.
        QCOMPARE(bytes, QByteArray("{\"setting.proxy.url\":\"\xE4\xBB\xA3\xE7\x90\x86 \\\"x\\\"\"}"));
        QVERIFY(!bytes.contains("\\u"));
    }

    void handEditIsNotSeenAndIsOverwritten()
    {
        TempHome home;
        const QString file = storeDir() + QStringLiteral("/.settings");
        writeFile(file, "{\"k\":\"old\",\"other\":1}");
        KeyValueStore store(storeDir());
        QCOMPARE(store.get(settings, QStringLiteral("k"))->toString(), QStringLiteral("old"));
        // The store read the file at the first get and answers from memory from then on. The edit
        // is therefore neither returned below nor merged at the save: "extra" disappears and "k"
        // goes back to "old".
        writeFile(file, "{\"k\":\"edited\",\"extra\":true}");
        QCOMPARE(store.get(settings, QStringLiteral("k"))->toString(), QStringLiteral("old"));
        QVERIFY(store.set(settings, QStringLiteral("n"), 2));
        QVERIFY(store.save(settings));
        QCOMPARE(QJsonDocument::fromJson(readAll(file)).object(),
                 QJsonObject({{QStringLiteral("k"), QStringLiteral("old")},
                              {QStringLiteral("other"), 1},
                              {QStringLiteral("n"), 2}}));
    }

    // A save that fails half-way (here: the file size limit hits in the middle of the write)
    // leaves the previous file whole, and no temporary file behind.
    void failedSaveKeepsThePreviousFile()
    {
        TempHome home;
        KeyValueStore store(storeDir());
        QVERIFY(store.set(settings, QStringLiteral("k"), QStringLiteral("old")));
        QVERIFY(store.save(settings));
        const QString file = storeDir() + QStringLiteral("/.settings");
        const QByteArray before = readAll(file);
        // Far larger than the 4096-byte limit set below, so the write is bound to run into it.
        QVERIFY(store.set(settings, QStringLiteral("k"), QString(200000, QLatin1Char('n'))));

        struct rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ kills the process when a write passes the limit. Ignored, the write
        // fails with an error that save can report.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without privileges.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const Result<void> saved = store.save(settings);
        // Limit and handler are restored before the result is checked, because a failing check
        // returns at once and would leave later tests under the 4096-byte limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved.has_value());
        QVERIFY(!saved.error().isEmpty());
        QCOMPARE(readAll(file), before);
        // Hidden files are listed too, so a leftover temporary file would show up whether or not
        // its name begins with a dot.
        QCOMPARE(QDir(storeDir()).entryList(QDir::Files | QDir::Hidden), QStringList{settings});
        // The value stays in memory and goes out with the next save that works.
        QVERIFY(store.save(settings));
        QCOMPARE(QJsonDocument::fromJson(readAll(file)).object().value(QStringLiteral("k")).toString().size(), 200000);
    }

    void killedWhileSavingLeavesAWholeFile()
    {
        TempHome home;
        const QString file = storeDir() + QStringLiteral("/.settings");
        // The rounds share one home, so each child starts from the file its predecessor left.
        // Repeating with random delays lets the kill land at different points of a save.
        for (int round = 0; round < 25; ++round) {
            QProcess child;
            // The child is this same test program; main sends the argument to saveLoop. It
            // inherits the environment and so works in this test's temporary home.
            child.setProgram(QCoreApplication::applicationFilePath());
            child.setArguments({QStringLiteral("--save-loop")});
            child.start();
            QVERIFY(child.waitForStarted());
            // Waits for the child's "saved", so there is a complete file even if the first kill
            // lands in the second save.
            QVERIFY(child.waitForReadyRead(10000));
            // The upper bound is exclusive, so the pause is 1 to 39 ms.
            QTest::qSleep(int(QRandomGenerator::global()->bounded(1, 40)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            // Shows that the signal ended the child. A child that stopped because its save failed
            // would count as a normal exit.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            QJsonParseError err{};
            const QJsonDocument doc = QJsonDocument::fromJson(readAll(file), &err);
            QVERIFY2(err.error == QJsonParseError::NoError, qPrintable(err.errorString()));
            const QJsonObject o = doc.object();
            // An empty object would pass the length check below, as a missing blob and a missing
            // len both read as 0.
            QVERIFY(o.contains(QStringLiteral("counter")));
            QCOMPARE(o.value(QStringLiteral("blob")).toString().size(), o.value(QStringLiteral("len")).toInt());
        }
    }

    void pathsOutsideTheDirectoryAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("absolute") << "/tmp/wordlark-escape.json";
        QTest::newRow("parent") << "../escape.json";
        // Begins inside the directory but resolves to ../escape.json, so looking only at the first
        // path component would miss it.
        QTest::newRow("parent inside") << "sub/../../escape.json";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("empty") << "";
        // Qt reads a leading ":/" as a path into the program's built-in resources, not as a file
        // on disk.
        QTest::newRow("resource") << ":/settings";
        QTest::newRow("directory itself") << ".";
    }

    void pathsOutsideTheDirectoryAreRefused()
    {
        QFETCH(QString, path);
        TempHome home;
        KeyValueStore store(storeDir());
        const Result<QJsonValue> got = store.get(path, QStringLiteral("k"));
        QVERIFY(!got.has_value());
        QVERIFY2(got.error().startsWith(QStringLiteral("invalid store path")), qPrintable(got.error()));
        // set and save are tried as well, since each takes a path of its own and must refuse it
        // without relying on an earlier get.
        QVERIFY(!store.set(path, QStringLiteral("k"), 1).has_value());
        QVERIFY(!store.save(path).has_value());
        // The store directory lies directly under configDir, so both rows that climb out with ".."
        // would leave their file here.
        QVERIFY(!QFileInfo::exists(home.configDir() + QStringLiteral("/escape.json")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/wordlark-escape.json")));
    }

    void relativeSubpathStaysInside()
    {
        TempHome home;
        KeyValueStore store(storeDir());
        QVERIFY(store.set(QStringLiteral("sub/extra.json"), QStringLiteral("k"), 1));
        // The save has to create the "sub" directory, which does not exist yet.
        QVERIFY(store.save(QStringLiteral("sub/extra.json")));
        QVERIFY(QFileInfo::exists(storeDir() + QStringLiteral("/sub/extra.json")));
    }

    void finalSaveReportsEachFailure()
    {
        TempHome home;
        KeyValueStore store(storeDir());
        QVERIFY(store.set(settings, QStringLiteral("k"), 1));
        QVERIFY(store.set(QStringLiteral("ok/other.json"), QStringLiteral("k"), 1));
        writeFile(storeDir() + QStringLiteral("/ok/.keep"), "");
        // The settings file's place is taken by a directory: that save fails, the other works.
        QVERIFY(QDir().mkpath(storeDir() + QStringLiteral("/.settings/blocked")));
        const QStringList lines = store.saveAll();
        // Only failures give a line: two stores are saved and one fails. The failure must not keep
        // the other store from being written.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("failed to save store \".settings\" with error ")),
                 qPrintable(lines.first()));
        // The line has to go on after the fixed words, so the reason itself may not be empty.
        QVERIFY(lines.first().size() > QStringLiteral("failed to save store \".settings\" with error ").size());
        QVERIFY(QFileInfo::exists(storeDir() + QStringLiteral("/ok/other.json")));
    }

    void operationsFromManyThreadsAllLand()
    {
        TempHome home;
        KeyValueStore store(storeDir());
        QList<QThread *> threads;
        // Six threads with 40 keys each, all different, make the 240 entries checked at the end. A
        // lost update, or an older state written over a newer one, would leave fewer.
        for (int t = 0; t < 6; ++t) {
            threads << QThread::create([&store, t] {
                for (int i = 0; i < 40; ++i) {
                    store.set(settings, QStringLiteral("k%1-%2").arg(t).arg(i), i);
                    store.save(settings);
                }
            });
            threads.last()->start();
        }
        for (QThread *t : threads) {
            // The threads use the store by reference and a QThread must not be deleted while it
            // runs, so each is waited for first.
            t->wait();
            delete t;
        }
        QCOMPARE(QJsonDocument::fromJson(readAll(storeDir() + QStringLiteral("/.settings"))).object().size(), 240);
    }
};

// Written out instead of using a QTEST macro because the program has two roles: test runner, and
// child of killedWhileSavingLeavesAWholeFile.
int main(int argc, char **argv)
{
    // Checked before QTest sees the arguments, as it would reject the unknown option.
    if (argc == 2 && qstrcmp(argv[1], "--save-loop") == 0)
        return saveLoop();
    QCoreApplication app(argc, argv);
    TestKeyValueStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyvaluestore.moc"
