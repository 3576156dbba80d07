// Launch at login: the XDG autostart entry on real files (checked by desktop-file-validate),
// the error texts, and the macOS property list as text.
#include "platform/LaunchAtLogin.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

using namespace wl;
using wl::test::TempHome;

namespace {

// Checks login start-up by driving createLaunchAtLogin against a temporary home and reading the
// autostart entry back from disk. Each file test makes its own TempHome first, then the launcher,
// so the entry lands in that home's config folder, where this path expects it. The helpers make a
// program file to point at and run an outside validator on the result. The macOS property list is
// compared and parsed purely as text, so it is covered on any platform.
QString entryPath(const TempHome &home)
{
    return home.configDir() + QStringLiteral("/autostart/Wordlark.desktop");
}

// Runs desktop-file-validate; returns its complaints (empty when the file is valid).
QString validate(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("desktop-file-validate"), {file});
    // A validator that cannot start or overruns 20 seconds counts as a complaint, so it cannot
    // pass for a valid file.
    if (!p.waitForFinished(20000))
        return QStringLiteral("desktop-file-validate did not finish");
    // Both output streams are searched, since an "error" line fails the file even with exit code
    // 0. Other remarks with exit code 0, such as hints, are let through.
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode() == 0 && !out.contains(QStringLiteral("error"))
        ? QString()
        : out + QStringLiteral(" (exit %1)").arg(p.exitCode());
}

// Makes an executable file at `path` (a stand-in for the program).
void makeExecutable(const QString &path)
{
    // QVERIFY expands to a bare return, so this helper has to return void; a failure here is
    // recorded but does not stop the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    // The execute bit is added to the permissions the new file already has, so it stays readable
    // and writable for its owner.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace

class TestLaunchAtLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase keeps QTest from running the test functions, so a missing tool
        // shows up once with its cause instead of in every row.
        if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
            QFAIL("desktop-file-validate is missing (Debian package desktop-file-utils)");
    }

    void enableWritesAValidEntryForAnyPath_data()
    {
        QTest::addColumn<QString>("name"); // executable file name inside the temporary home
        QTest::addColumn<QString>("exec"); // expected Exec value
        // clang-format off
        QTest::newRow("plain") << "wordlark" << "\"%1/wordlark\"";
        QTest::newRow("space") << "Word Lark" << "\"%1/Word Lark\"";
        // Two layers of escaping apply: Exec quoting puts a backslash before the quote, dollar and
        // backtick, then the desktop file's string rules double that backslash. The file therefore
        // holds two backslashes before each of them; the C++ literal doubles them once more.
        QTest::newRow("quote dollar backtick") << "a\"b$c`d" << "\"%1/a\\\\\"b\\\\$c\\\\`d\"";
        // One backslash becomes two by Exec quoting and four by the string rules, written as eight
        // in this literal.
        QTest::newRow("backslash") << "a\\b" << "\"%1/a\\\\\\\\b\"";
        // A lone percent sign would start a field code in Exec, so it is doubled; arg() below
        // replaces just the %1.
        QTest::newRow("percent") << "100%" << "\"%1/100%%\"";
        QTest::newRow("chinese") << QString::fromUtf8("词典") << QString::fromUtf8("\"%1/词典\"");
        // clang-format on
    }

    void enableWritesAValidEntryForAnyPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, exec);
        TempHome home;
        const QString exe = home.path() + QStringLiteral("/bin/") + name;
        makeExecutable(exe);
        const auto launch = createLaunchAtLogin(QStringLiteral("Wordlark"), exe);
        // Confirms that the launcher resolved its path inside the temporary home before anything
        // is written.
        QCOMPARE(launch->entryFile(), entryPath(home));
        QVERIFY(!launch->isEnabled());
        const Result<void> r = launch->enable();
        // The message argument can be evaluated even when the check passes, so error() is read
        // only if there is an error.
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        QVERIFY(launch->isEnabled());

        QFile f(entryPath(home));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The whole text is compared, so key order, line ends and the final newline are part of
        // what is checked.
        const QString expected = QStringLiteral("[Desktop Entry]\nType=Application\nName=Wordlark\nExec=")
            + exec.arg(home.path() + QStringLiteral("/bin")) + QStringLiteral("\nTerminal=false\n");
        QCOMPARE(text, expected);
        const QString complaints = validate(entryPath(home));
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
    }

    void enableTwiceAndDisable()
    {
        TempHome home;
        const QString exe = home.path() + QStringLiteral("/wordlark");
        makeExecutable(exe);
        const auto launch = createLaunchAtLogin(QStringLiteral("Wordlark"), exe);
        QVERIFY(launch->disable().has_value()); // not enabled: nothing to do
        QVERIFY(launch->enable().has_value());
        // Enabling over an existing entry must succeed too, and one disable() must be enough to
        // undo both calls.
        QVERIFY(launch->enable().has_value());
        QVERIFY(launch->isEnabled());
        QVERIFY(launch->disable().has_value());
        QVERIFY(!launch->isEnabled());
        QVERIFY(!QFileInfo::exists(entryPath(home)));
    }

    void damagedOrEmptyEntryStillCountsAsEnabled_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // The escape ends at the g, which is no hex digit, so the content starts with the single
        // byte 0x01.
        QTest::newRow("damaged") << QByteArray("\x01garbage[Desk");
    }

    void damagedOrEmptyEntryStillCountsAsEnabled()
    {
        QFETCH(QByteArray, content);
        TempHome home;
        // The entry is written by hand, without enable(), to get contents that enable() would not
        // produce.
        QDir().mkpath(QFileInfo(entryPath(home)).absolutePath());
        QFile f(entryPath(home));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // The entry file's presence decides the answer, not its contents or the program path given
        // here.
        QVERIFY(createLaunchAtLogin(QStringLiteral("Wordlark"), QStringLiteral("/nowhere"))->isEnabled());
    }

    void badExecutablePaths_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("missing") << "/nonexistent/wordlark" << "app path does not exist";
        // An empty path is neither existing nor absolute; the expected text shows that the missing
        // file is what gets reported.
        QTest::newRow("empty") << "" << "app path does not exist";
        QTest::newRow("relative") << "relative-wordlark" << "app path is not absolute path";
        // clang-format on
    }

    void badExecutablePaths()
    {
        QFETCH(QString, exe);
        QFETCH(QString, error);
        TempHome home;
        const QString oldCwd = QDir::currentPath();
        // The relative path has to exist from the current folder, or the row would get the "does
        // not exist" error instead. The old folder is restored before the checks below, because a
        // failing QVERIFY returns at once and later tests would inherit a folder that is gone.
        QDir::setCurrent(home.path());
        makeExecutable(home.path() + QStringLiteral("/relative-wordlark"));
        const Result<void> r = createLaunchAtLogin(QStringLiteral("Wordlark"), exe)->enable();
        QDir::setCurrent(oldCwd);
        QVERIFY(!r.has_value());
        QCOMPARE(r.error(), error);
        // A refused enable() must leave no entry behind, or isEnabled() would report true.
        QVERIFY(!QFileInfo::exists(entryPath(home)));
    }

    void launchAgentPlistText()
    {
        const QByteArray plist = LaunchAtLogin::launchAgentPlist(
            QStringLiteral("Wordlark"), QStringLiteral("/Applications/Wordlark.app/Contents/MacOS/Wordlark"));
        const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                    "<plist version=\"1.0\">\n<dict>\n"
                                    "\t<key>Label</key>\n\t<string>Wordlark</string>\n"
                                    "\t<key>ProgramArguments</key>\n\t<array>\n\t\t<string>/Applications/Wordlark.app/"
                                    "Contents/MacOS/Wordlark</string>\n\t</array>\n"
                                    "\t<key>RunAtLoad</key>\n\t<true/>\n"
                                    "</dict>\n</plist>\n";
        QCOMPARE(plist, expected);
    }

    void launchAgentPlistEscapesThePath()
    {
        // The ampersand, angle brackets and quote are special in XML. Parsing the list back checks
        // that the path survives, whichever escapes were chosen.
        const QString exe = QStringLiteral("/Users/a&b/<x>/Word\"lark");
        QXmlStreamReader xml(LaunchAtLogin::launchAgentPlist(QStringLiteral("Wordlark"), exe));
        QStringList keys;
        QString program;
        while (!xml.atEnd()) {
            xml.readNext();
            // Counting keys tells the strings apart: the label's comes when one key has been read
            // and is skipped, the program's when two have.
            if (xml.isStartElement() && xml.name() == QLatin1String("key"))
                keys << xml.readElementText();
            else if (xml.isStartElement() && xml.name() == QLatin1String("string") && keys.size() == 2)
                program = xml.readElementText();
        }
        // atEnd() is also true after a parse error, so the loop ends on broken XML and the error
        // has to be checked here.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(
            keys,
            QStringList({QStringLiteral("Label"), QStringLiteral("ProgramArguments"), QStringLiteral("RunAtLoad")}));
        QCOMPARE(program, exe);
    }
};

QTEST_GUILESS_MAIN(TestLaunchAtLogin)
#include "tst_launchatlogin.moc"
