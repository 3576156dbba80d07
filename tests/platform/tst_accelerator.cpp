// Accelerator strings: the notation the settings file and the shortcut cycles use.
#include "platform/Accelerator.h"

#include <QTest>

using namespace wl;

// Checks Accelerator::parse from three sides: what it accepts and the canonical text it gives
// back, what it refuses and with which message, and the X keysym name of the parsed key. Qt Test
// runs each test slot once for every row of the slot with the same name and the ending _data.
class TestAccelerator : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        // clang-format off
        QTest::newRow("launcher default") << "Shift+CommandOrControl+Space" << "Shift+Control+Space";
        QTest::newRow("launcher second") << "Shift+Space" << "Shift+Space";
        QTest::newRow("pick translate") << "Shift+CommandOrControl+C" << "Shift+Control+C";
        QTest::newRow("pick polish second") << "Shift+V" << "Shift+V";
        // The canonical text has its own order, whatever the input's: the rows together show
        // Shift, Control, Alt, Super, then the key.
        QTest::newRow("order and case do not matter") << "space+ctrl+SHIFT" << "Shift+Control+Space";
        QTest::newRow("CmdOrCtrl") << "CmdOrCtrl+Alt+k" << "Control+Alt+K";
        // Command alone means Super, while CommandOrControl and CmdOrCtrl mean Control.
        QTest::newRow("Command is Super here") << "Command+Option+1" << "Alt+Super+1";
        QTest::newRow("function key") << "Control+F12" << "Control+F12";
        QTest::newRow("W3C key code") << "Shift+KeyQ" << "Shift+Q";
        // The first plus separates and the second is the key. With only one, as in "Shift+", the
        // part after it is empty and the text is refused.
        QTest::newRow("plus key by sign") << "Shift++" << "Shift+Plus";
        QTest::newRow("punctuation by sign") << "Alt+," << "Alt+Comma";
        QTest::newRow("no modifier") << "Escape" << "Escape";
        QTest::newRow("spaces around parts") << " Shift + Space " << "Shift+Space";
        // clang-format on
    }
    void parses()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        const auto acc = Accelerator::parse(text);
        // error() is asked for only when parsing failed, as the message may be built even if the
        // check passes.
        QVERIFY2(acc.has_value(), qPrintable(acc ? QString() : acc.error()));
        QCOMPARE(acc->toString(), canonical);
        // The canonical text reads back as the same combination.
        QCOMPARE(Accelerator::parse(canonical).value(), *acc);
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mentions");
        // clang-format off
        QTest::newRow("empty") << "" << "empty";
        QTest::newRow("only modifiers") << "Shift+CommandOrControl" << "no key";
        QTest::newRow("two keys") << "Shift+A+B" << "more than one key";
        QTest::newRow("unknown name") << "Shift+Hyper+X" << "Hyper";
        QTest::newRow("dangling plus") << "Shift+" << "empty part";
        // F0 and F25 lie just outside the accepted function keys; F24 is accepted in the keysym
        // rows.
        QTest::newRow("F0") << "F0" << "F0";
        QTest::newRow("F25") << "F25" << "F25";
        QTest::newRow("non-ASCII letter") << "Shift+é" << "é";
        // clang-format on
    }
    // Looks only for a piece of the message, so its wording may change as long as it still names
    // the cause or the offending part.
    void rejects()
    {
        QFETCH(QString, text);
        QFETCH(QString, mentions);
        const auto acc = Accelerator::parse(text);
        // A failed QVERIFY returns from the slot, so error() below is reached only when there is
        // an error.
        QVERIFY(!acc.has_value());
        QVERIFY2(acc.error().contains(mentions), qPrintable(acc.error()));
    }

    // The keysym names sway's bindsym lines and the portal's triggers are written with.
    void namesTheKeysKeysym_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keysym");
        // clang-format off
        QTest::newRow("letter, in lower case") << "Control+K" << "k";
        QTest::newRow("digit") << "Alt+7" << "7";
        QTest::newRow("function key") << "Super+F24" << "F24";
        QTest::newRow("space") << "Shift+Space" << "space";
        QTest::newRow("enter") << "Control+Enter" << "Return";
        QTest::newRow("backspace") << "Alt+Backspace" << "BackSpace";
        // X names the paging keys Prior and Next, so the accelerator's own key name cannot be
        // passed on here.
        QTest::newRow("page up") << "Control+PageUp" << "Prior";
        QTest::newRow("page down") << "Control+PageDown" << "Next";
        QTest::newRow("tab keeps its name") << "Alt+Tab" << "Tab";
        QTest::newRow("escape keeps its name") << "Escape" << "Escape";
        QTest::newRow("arrow keeps its name") << "Alt+Left" << "Left";
        QTest::newRow("plus by sign") << "Shift++" << "plus";
        QTest::newRow("quote") << "Alt+Quote" << "apostrophe";
        QTest::newRow("backquote") << "Alt+Backquote" << "grave";
        QTest::newRow("bracket") << "Alt+BracketRight" << "bracketright";
        // clang-format on
    }
    // Only the key is compared; the modifiers in the text do not appear in the keysym name.
    void namesTheKeysKeysym()
    {
        QFETCH(QString, text);
        QFETCH(QString, keysym);
        const auto acc = Accelerator::parse(text);
        QVERIFY2(acc.has_value(), qPrintable(acc ? QString() : acc.error()));
        QCOMPARE(acc->keysymName(), keysym);
    }
};

QTEST_MAIN(TestAccelerator)
#include "tst_accelerator.moc"
