// The global-shortcut operations of the `setting` store over the real shortcut facility and a
// recording grab backend: registration order, the two-entry cycles, failure behaviour, and
// what each press emits.
#include "assistant/SettingShortcuts.h"
#include "assistant/SettingStore.h"
#include "host/GlobalShortcuts.h"
#include "platform/fake/FakeShortcutBackend.h"
#include "support/FakeHostChannel.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace wl;
using wl::test::FakeHostChannel;

namespace {

Accelerator acc(const QString &text)
{
    return Accelerator::parse(text).value();
}

Accelerator acc(const char *text)
{
    return acc(QString::fromLatin1(text));
}

QString keyOf(SettingShortcuts::Which which)
{
    switch (which) {
    case SettingShortcuts::Launcher: return SettingStore::translateShortcutKey;
    case SettingShortcuts::PickTranslate: return SettingStore::pickTranslateShortcutKey;
    case SettingShortcuts::PickPolish: return SettingStore::pickPolishShortcutKey;
    case SettingShortcuts::PickOcr: return SettingStore::pickOcrShortcutKey;
    }
    return {};
}

struct Fixture {
    FakeHostChannel host;
    SettingStore settings{host};
    FakeShortcutBackend grabs;
    GlobalShortcuts facility{grabs};
    SettingShortcuts shortcuts{settings, facility};

    QJsonObject file() { return host.state().stores.value(SettingStore::storePath); }
    QJsonObject saved() { return host.state().saved.value(SettingStore::storePath); }
    QString fieldOf(SettingShortcuts::Which which) const
    {
        switch (which) {
        case SettingShortcuts::Launcher: return settings.translateShortcut();
        case SettingShortcuts::PickTranslate: return settings.pickTranslateShortcut();
        case SettingShortcuts::PickPolish: return settings.pickPolishShortcut();
        case SettingShortcuts::PickOcr: return settings.pickOcrShortcut();
        }
        return {};
    }
    Result<void> switchOf(SettingShortcuts::Which which)
    {
        switch (which) {
        case SettingShortcuts::Launcher: return QCoro::waitFor(shortcuts.switchTranslateShortcut());
        case SettingShortcuts::PickTranslate: return QCoro::waitFor(shortcuts.switchPickTranslateShortcut());
        case SettingShortcuts::PickPolish: return QCoro::waitFor(shortcuts.switchPickPolishShortcut());
        case SettingShortcuts::PickOcr: return QCoro::waitFor(shortcuts.switchPickOcrShortcut());
        }
        return {};
    }
    // Events emitted, as "name" or "name payload-json".
    QStringList emitted() const
    {
        QStringList out;
        for (const auto &c : host.calls) {
            if (!c.name.startsWith(QLatin1String("emit ")))
                continue;
            const QJsonValue p = c.args.value(QStringLiteral("payload"));
            out << (p.isObject() ? c.name.mid(5) + QLatin1Char(' ')
                            + QString::fromUtf8(QJsonDocument(p.toObject()).toJson(QJsonDocument::Compact))
                                 : c.name.mid(5));
        }
        return out;
    }
};

} // namespace

Q_DECLARE_METATYPE(wl::SettingShortcuts::Which)

class TestSettingShortcuts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // No settings file: the four first accelerators, grabbed in order.
    void initRegistersDefaultsInOrder()
    {
        Fixture f;
        QVERIFY(QCoro::waitFor(f.shortcuts.init()).has_value());
        QCOMPARE(f.grabs.calls(),
                 (QStringList{"grab(Control+Alt+Space)", "grab(Control+Alt+C)", "grab(Control+Alt+V)",
                              "grab(Control+Alt+X)"}));
        QCOMPARE(f.settings.translateShortcut(), QStringLiteral("Control+Alt+Space"));
        QCOMPARE(f.settings.pickPolishShortcut(), QStringLiteral("Control+Alt+V"));
        QCOMPARE(f.settings.pickOcrShortcut(), QStringLiteral("Control+Alt+X"));
        // Loading wrote nothing.
        QVERIFY(f.file().isEmpty());
    }

    // A refused registration ends init: the shortcuts after it stay unregistered.
    void initStopsAtRefusedRegistration()
    {
        Fixture f;
        f.grabs.refuse(acc("Control+Alt+C"));
        const Result<void> r = QCoro::waitFor(f.shortcuts.init());
        QVERIFY(!r.has_value());
        QVERIFY2(r.error().contains(QLatin1String("Control+Alt+C")), qPrintable(r.error()));
        QCOMPARE(f.grabs.held(), (QSet<Accelerator>{acc("Control+Alt+Space")}));
        QVERIFY(f.shortcuts.registered(SettingShortcuts::PickPolish).isEmpty());
    }

    // Switching twice returns to the first accelerator; after each switch exactly one of the
    // two is held, and the file (saved) and the state name it.
    void switchTwiceComesBack_data()
    {
        QTest::addColumn<SettingShortcuts::Which>("which");
        QTest::newRow("launcher") << SettingShortcuts::Launcher;
        QTest::newRow("pick translate") << SettingShortcuts::PickTranslate;
        QTest::newRow("pick polish") << SettingShortcuts::PickPolish;
        QTest::newRow("pick ocr") << SettingShortcuts::PickOcr;
    }
    void switchTwiceComesBack()
    {
        QFETCH(SettingShortcuts::Which, which);
        Fixture f;
        QVERIFY(QCoro::waitFor(f.shortcuts.init()).has_value());
        const QStringList cycle = SettingShortcuts::cycle(which);
        const QString key = keyOf(which);
        for (int step = 1; step <= 2; ++step) {
            const QString now = cycle.at(step % 2);
            const QString other = cycle.at((step + 1) % 2);
            QVERIFY(f.switchOf(which).has_value());
            QCOMPARE(f.fieldOf(which), now);
            QCOMPARE(f.saved().value(key).toString(), now);
            QVERIFY(f.grabs.held().contains(Accelerator::parse(now).value()));
            QVERIFY(!f.grabs.held().contains(Accelerator::parse(other).value()));
            QCOMPARE(f.grabs.held().size(), 4); // the other shortcuts are untouched
        }
        // Release before grab, each time.
        const QStringList tail = f.grabs.calls().mid(4);
        QCOMPARE(tail.size(), 4);
        QVERIFY(tail.at(0).startsWith(QLatin1String("release(")) && tail.at(1).startsWith(QLatin1String("grab(")));
    }

    // The new accelerator is refused: the old one is already released, so the shortcut has
    // none; file and state still name the old one. A later switch cannot unregister it either.
    void switchWithRefusedRegistration()
    {
        Fixture f;
        QVERIFY(QCoro::waitFor(f.shortcuts.init()).has_value());
        f.grabs.refuse(acc("Shift+Alt+Space"));
        QVERIFY(!f.switchOf(SettingShortcuts::Launcher).has_value());
        QVERIFY(!f.grabs.held().contains(acc("Control+Alt+Space")));
        QVERIFY(!f.grabs.held().contains(acc("Shift+Alt+Space")));
        QCOMPARE(f.settings.translateShortcut(), QStringLiteral("Control+Alt+Space"));
        QVERIFY(!f.file().contains(SettingStore::translateShortcutKey));
        QVERIFY(!f.switchOf(SettingShortcuts::Launcher).has_value());
        QVERIFY(!f.grabs.held().contains(acc("Shift+Alt+Space")));
    }

    // A failing file read ends the switch before anything is released.
    void switchStopsWhenFileFails()
    {
        Fixture f;
        QVERIFY(QCoro::waitFor(f.shortcuts.init()).has_value());
        f.host.fail(QStringLiteral("store.get"), QStringLiteral("disk gone"));
        const int before = f.grabs.calls().size();
        QVERIFY(!f.switchOf(SettingShortcuts::PickPolish).has_value());
        QCOMPARE(f.grabs.calls().size(), before);
        QCOMPARE(f.grabs.held().size(), 4);
    }

    // A stored accelerator outside the cycle is registered as it is; the first switch lets go
    // of it and takes the cycle's second accelerator — nothing stays grabbed behind. Users
    // keep the keys of earlier versions this way (Shift+Control+C and plain Shift+C).
    void storedAcceleratorOutsideCycle_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("one of the user's own") << "Alt+F9";
        QTest::newRow("the earlier default") << "Shift+CommandOrControl+C";
        QTest::newRow("the earlier second entry") << "Shift+C";
    }
    void storedAcceleratorOutsideCycle()
    {
        QFETCH(QString, stored);
        Fixture f;
        f.host.state().stores[SettingStore::storePath].insert(SettingStore::pickTranslateShortcutKey, stored);
        QVERIFY(QCoro::waitFor(f.shortcuts.init()).has_value());
        QVERIFY(f.grabs.held().contains(acc(stored)));
        QCOMPARE(f.settings.pickTranslateShortcut(), stored);
        QVERIFY(f.switchOf(SettingShortcuts::PickTranslate).has_value());
        QVERIFY(!f.grabs.held().contains(acc(stored)));
        QVERIFY(f.grabs.held().contains(acc("Shift+Alt+C")));
        QCOMPARE(f.grabs.held().size(), 4);
        QCOMPARE(f.settings.pickTranslateShortcut(), QStringLiteral("Shift+Alt+C"));
    }

    // What a press emits, by shortcut and by which window is visible.
    void pressEmits_data()
    {
        QTest::addColumn<QString>("accelerator");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("launcher, hidden")
            << "Control+Alt+Space" << QStringList{} << QStringList{"global_pick_hide", "global_show"};
        QTest::newRow("launcher, pick shown")
            << "Control+Alt+Space" << QStringList{"pick"} << QStringList{"global_pick_hide", "global_show"};
        QTest::newRow("launcher, shown") << "Control+Alt+Space" << QStringList{"main"} << QStringList{"global_hide"};
        QTest::newRow("translate, pick hidden")
            << "Control+Alt+C" << QStringList{"main"} << QStringList{"global_pick_show"};
        QTest::newRow("translate, pick shown")
            << "Control+Alt+C" << QStringList{"pick"} << QStringList{"global_pick_hide"};
        QTest::newRow("polish, pick hidden")
            << "Control+Alt+V" << QStringList{} << QStringList{"global_pick_show {\"action\":\"polish\"}"};
        QTest::newRow("polish, pick shown")
            << "Control+Alt+V" << QStringList{"main", "pick"} << QStringList{"global_pick_hide"};
        QTest::newRow("ocr, pick hidden")
            << "Control+Alt+X" << QStringList{"main"} << QStringList{"global_pick_show {\"action\":\"ocr\"}"};
        QTest::newRow("ocr, pick shown") << "Control+Alt+X" << QStringList{"pick"} << QStringList{"global_pick_hide"};
    }
    void pressEmits()
    {
        QFETCH(QString, accelerator);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, expected);
        Fixture f;
        QVERIFY(QCoro::waitFor(f.shortcuts.init()).has_value());
        for (const QString &label : visible)
            f.host.state().visibleWindows.insert(label);
        f.host.calls.clear();
        QVERIFY(f.grabs.press(Accelerator::parse(accelerator).value()));
        QCOMPARE(f.emitted(), expected);
    }

    // The facility itself: duplicates and unknown combinations fail; a refused grab holds
    // nothing; the same combination written differently is the same shortcut.
    void facilityRules()
    {
        FakeShortcutBackend grabs;
        GlobalShortcuts facility(grabs);
        int pressed = 0;
        QVERIFY(facility.registerShortcut(QStringLiteral("Shift+CommandOrControl+Space"), [&] { ++pressed; }));
        QVERIFY(!facility.registerShortcut(QStringLiteral("control+shift+space"), [] {}));
        QVERIFY(facility.isRegistered(QStringLiteral("Shift+Ctrl+Space")));
        QVERIFY(!facility.unregisterShortcut(QStringLiteral("Shift+Space")));
        QVERIFY(!facility.registerShortcut(QStringLiteral("Shift+Nope"), [] {}));
        grabs.refuse(acc("Alt+X"));
        QVERIFY(!facility.registerShortcut(QStringLiteral("Alt+X"), [] {}));
        QVERIFY(!facility.isRegistered(QStringLiteral("Alt+X")));
        grabs.press(acc("Shift+Control+Space"));
        QCOMPARE(pressed, 1);
        QVERIFY(facility.unregisterShortcut(QStringLiteral("Shift+CmdOrCtrl+Space")));
        QVERIFY(grabs.held().isEmpty());
        QVERIFY(!grabs.press(acc("Shift+Control+Space")));
        QCOMPARE(pressed, 1);
    }
};

QTEST_MAIN(TestSettingShortcuts)
#include "tst_settingshortcuts.moc"
