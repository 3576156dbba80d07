// Which keys the X11 backends press: keysyms per typed character, copy keys per window class.
#include "platform/x11/TerminalCopyKeys.h"
#include "platform/x11/X11KeyTyper.h"

#include <QTest>

using namespace wl;

// Table-driven checks of two pure lookups: keysymsForCluster, which turns one typed character
// cluster into the keysyms to press in order, and copyKeyForWindowClass, which picks the copy
// shortcut from a window's class. QTest runs each test slot once per row of its _data twin, so a
// new case is a new row. Neither lookup needs an X server here, hence the guiless main.
class TestKeysyms : public QObject
{
    Q_OBJECT

private slots:
    void keysymsForCluster_data()
    {
        QTest::addColumn<QString>("cluster");
        QTest::addColumn<QList<uint32_t>>("keysyms");
        QTest::newRow("ASCII letter keeps its case") << "Q" << QList<uint32_t>{'Q'};
        QTest::newRow("Latin-1 accent") << QString::fromUtf8("é") << QList<uint32_t>{0xe9};
        // Past Latin-1 a keysym is 0x01000000 plus the code point; up to 0xff it is the code
        // itself, as 0xe9 above.
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("中") << QList<uint32_t>{0x01000000 + 0x4e2d};
        // This character is two UTF-16 units in a QString, which must be joined into the single
        // code point 0x1f600 first.
        QTest::newRow("astral") << QString::fromUtf8("\xF0\x9F\x98\x80") << QList<uint32_t>{0x01000000 + 0x1f600};
        // One cluster can need several keysyms: the base letter, then U+0301 as 0x01000000 +
        // 0x301.
        QTest::newRow("letter + combining accent")
            << QString::fromUtf8("e\xCC\x81") << QList<uint32_t>{'e', 0x01000301};
        QTest::newRow("line feed is Return") << "\n" << QList<uint32_t>{0xff0d};
        QTest::newRow("CR LF is one Return") << "\r\n" << QList<uint32_t>{0xff0d};
        QTest::newRow("tab") << "\t" << QList<uint32_t>{0xff09};
        QTest::newRow("other control characters type nothing") << QString(QChar(0x07)) << QList<uint32_t>{};
        QTest::newRow("no-break space") << QString(QChar(0xa0)) << QList<uint32_t>{0xa0};
    }
    void keysymsForCluster()
    {
        QFETCH(QString, cluster);
        QFETCH(QList<uint32_t>, keysyms);
        QCOMPARE(wl::keysymsForCluster(cluster), keysyms);
    }

    void copyKeys_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<int>("key");
        QTest::newRow("editor") << "Gedit" << int(CopyKey::ControlC);
        QTest::newRow("browser") << "firefox" << int(CopyKey::ControlC);
        QTest::newRow("gnome terminal") << "Gnome-terminal" << int(CopyKey::ControlShiftC);
        QTest::newRow("konsole") << "konsole" << int(CopyKey::ControlShiftC);
        QTest::newRow("alacritty") << "Alacritty" << int(CopyKey::ControlShiftC);
        QTest::newRow("xterm: selection only") << "XTerm" << int(CopyKey::None);
        QTest::newRow("urxvt: selection only") << "URxvt" << int(CopyKey::None);
    }
    void copyKeys()
    {
        QFETCH(QString, windowClass);
        QFETCH(int, key);
        QCOMPARE(int(copyKeyForWindowClass(windowClass)), key);
    }
};

QTEST_GUILESS_MAIN(TestKeysyms)
#include "tst_keysyms.moc"
