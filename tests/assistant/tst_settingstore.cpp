// The `setting` store against a scripted host: values before and after load, the order of the
// reads, and the order and failure behaviour of every switch operation.
#include "assistant/SettingStore.h"
#include "support/FakeHostChannel.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace wl;
using wl::test::FakeHostChannel;

namespace {

// Turns recorded calls into text that one list comparison can check for order. A call with a key
// becomes for example "store.get setting.tone_style"; one without stays a bare name such as
// "autostart.isEnabled".
QStringList names(const QList<FakeHostChannel::Call> &calls)
{
    QStringList out;
    for (const auto &c : calls)
        out << (c.args.contains(QStringLiteral("key"))
                    ? c.name + QLatin1Char(' ') + c.args.value(QStringLiteral("key")).toString()
                    : c.name);
    return out;
}

// Fails store calls for one key (or every key when `key` is empty).
FakeHostChannel::Handler failFor(const QString &key, FakeHostChannel &host, const QString &op)
{
    // `key` and `op` are copied because the handler outlives this call. The host is held by
    // reference, so it has to exist for as long as the handler may run.
    return [key, &host, op](const QJsonObject &args) -> Result<QJsonValue> {
        if (key.isEmpty() || args.value(QStringLiteral("key")).toString() == key)
            return wl::fail(QStringLiteral("disk full"));
        // Not the failing key: behave as the in-memory store would.
        if (op == QLatin1String("store.set"))
            host.state().stores[args.value(QStringLiteral("path")).toString()].insert(
                args.value(QStringLiteral("key")).toString(), args.value(QStringLiteral("value")));
        // A key that was never stored comes back as an undefined value, so the store under test
        // sees a missing entry and not an error.
        if (op == QLatin1String("store.get"))
            return host.state()
                .stores.value(args.value(QStringLiteral("path")).toString())
                .value(args.value(QStringLiteral("key")).toString());
        // A write ends here as well, after its value was stored, and answers null.
        return QJsonValue();
    };
}

} // namespace

// Each test builds its own fake host and store, so no test or data row depends on what another one
// wrote. The operations are coroutines, and waitFor runs the event loop until their result is
// there.
class TestSettingStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // These are the values a view sees until `load` has finished. The shortcuts in particular are
    // still empty here and get their defaults from loading.
    void valuesBeforeLoad()
    {
        FakeHostChannel host;
        SettingStore s(host);
        // True before the host was asked. Several tests below set the host to false, or expect
        // true, with this starting value in mind.
        QCOMPARE(s.autoLaunch(), true);
        QCOMPARE(s.sketchStyle(), false);
        QCOMPARE(s.toneStyle(), QStringLiteral("concise"));
        QCOMPARE(s.defaultUseAI(), false);
        QCOMPARE(s.translateShortcut(), QStringLiteral(""));
        QCOMPARE(s.pickTranslateShortcut(), QStringLiteral(""));
        // QCOMPARE treats a null and an empty string as equal, so isNull is needed to tell this
        // field's starting value from the empty strings above.
        QVERIFY(s.pickPolishShortcut().isNull());
        QCOMPARE(s.proxyEnabled(), false);
        QCOMPARE(s.proxyURL(), QStringLiteral(""));
        QVERIFY(host.calls.isEmpty()); // constructing asks the host nothing
    }

    // With no stored value at all, `load` asks the host for the autostart state and then reads
    // eleven keys, and a default fills in for each missing one.
    void loadWithoutFileAppliesDefaultsInOrder()
    {
        FakeHostChannel host;
        // The opposite of the field's starting value, so the check for false below can pass only
        // if the host's answer was applied.
        host.state().autostart = false;
        SettingStore s(host);
        QVERIFY(QCoro::waitFor(s.load()).has_value());

        // The whole sequence is compared, so adding, dropping or moving a read in `load` means
        // changing this list. The order matters to callers, since a failing read keeps the values
        // after it from being applied.
        QCOMPARE(
            names(host.calls),
            QStringList(
                {QStringLiteral("autostart.isEnabled"), QStringLiteral("store.get setting.sketch_style"),
                 QStringLiteral("store.get setting.tone_style"), QStringLiteral("store.get setting.default_use_ai"),
                 QStringLiteral("store.get setting.translate_shortcut"),
                 QStringLiteral("store.get setting.pick_translate_shortcut"),
                 QStringLiteral("store.get setting.pick_polish_shortcut"),
                 QStringLiteral("store.get setting.proxy.enabled"), QStringLiteral("store.get setting.proxy.url"),
                 QStringLiteral("store.get setting.service.url"), QStringLiteral("store.get setting.dictionary.url"),
                 QStringLiteral("store.get setting.pick_ocr_shortcut")}));
        // `names` leaves the path out, so it is checked separately: all the reads go to the same
        // settings file.
        for (const auto &c : host.calls)
            if (c.name == QLatin1String("store.get"))
                QCOMPARE(c.args.value(QStringLiteral("path")).toString(), QStringLiteral(".settings"));
        QCOMPARE(s.autoLaunch(), false);
        QCOMPARE(s.sketchStyle(), false);
        QCOMPARE(s.toneStyle(), QStringLiteral("concise"));
        QCOMPARE(s.defaultUseAI(), false);
        // A missing shortcut loads as its default accelerator, and the field holds that text
        // although the file still has no such key.
        QCOMPARE(s.translateShortcut(), QStringLiteral("Control+Alt+Space"));
        QCOMPARE(s.pickTranslateShortcut(), QStringLiteral("Control+Alt+C"));
        QCOMPARE(s.pickPolishShortcut(), QStringLiteral("Control+Alt+V"));
        QCOMPARE(s.pickOcrShortcut(), QStringLiteral("Control+Alt+X"));
        QCOMPARE(s.proxyEnabled(), false);
        QCOMPARE(s.proxyURL(), QStringLiteral(""));
        QCOMPARE(s.serviceURL(), QString());
        QVERIFY(host.state().saved.isEmpty()); // loading writes nothing
    }

    // Each row plants a single key and names the property it should appear in. The other keys are
    // missing and take their defaults.
    void loadStoredValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");

        // An empty string counts as not set for the tone, the same as for the shortcuts further
        // down.
        QTest::newRow("empty tone loads as concise")
            << "setting.tone_style" << QJsonValue("") << "toneStyle" << QVariant("concise");
        QTest::newRow("tone kept") << "setting.tone_style" << QJsonValue("professional") << "toneStyle"
                                   << QVariant("professional");
        // A value of the wrong type does not make `load` fail. The number 3 is treated like a
        // missing tone and gives "concise".
        QTest::newRow("tone of wrong type")
            << "setting.tone_style" << QJsonValue(3) << "toneStyle" << QVariant("concise");
        QTest::newRow("sketch on") << "setting.sketch_style" << QJsonValue(true) << "sketchStyle" << QVariant(true);
        QTest::newRow("sketch false") << "setting.sketch_style" << QJsonValue(false) << "sketchStyle"
                                      << QVariant(false);
        QTest::newRow("ai on") << "setting.default_use_ai" << QJsonValue(true) << "defaultUseAI" << QVariant(true);
        // The flag is not strict about its type: the number 1 counts as true, where a strict
        // boolean read would give false.
        QTest::newRow("ai as hand-edited 1")
            << "setting.default_use_ai" << QJsonValue(1) << "defaultUseAI" << QVariant(true);
        QTest::newRow("second shortcut kept") << "setting.translate_shortcut" << QJsonValue("Shift+Alt+Space")
                                              << "translateShortcut" << QVariant("Shift+Alt+Space");
        QTest::newRow("empty shortcut loads first")
            << "setting.pick_polish_shortcut" << QJsonValue("") << "pickPolishShortcut" << QVariant("Control+Alt+V");
        QTest::newRow("ocr shortcut kept")
            << "setting.pick_ocr_shortcut" << QJsonValue("Shift+Alt+X") << "pickOcrShortcut" << QVariant("Shift+Alt+X");
        QTest::newRow("empty ocr shortcut loads first")
            << "setting.pick_ocr_shortcut" << QJsonValue("") << "pickOcrShortcut" << QVariant("Control+Alt+X");
        // Shortcuts are not checked against the known accelerators at load time, so a user's own
        // choice such as Alt+C is kept as it stands.
        QTest::newRow("foreign shortcut kept")
            << "setting.pick_translate_shortcut" << QJsonValue("Alt+C") << "pickTranslateShortcut" << QVariant("Alt+C");
        QTest::newRow("proxy on") << "setting.proxy.enabled" << QJsonValue(true) << "proxyEnabled" << QVariant(true);
        QTest::newRow("proxy url") << "setting.proxy.url" << QJsonValue("socks5://127.0.0.1:1080") << "proxyURL"
                                   << QVariant("socks5://127.0.0.1:1080");
        // Null loads as an empty string, the same as a missing key.
        QTest::newRow("proxy url null") << "setting.proxy.url" << QJsonValue(QJsonValue::Null) << "proxyURL"
                                        << QVariant("");
        QTest::newRow("service url") << "setting.service.url" << QJsonValue("http://10.0.0.2/api/v1") << "serviceURL"
                                     << QVariant("http://10.0.0.2/api/v1");
        // The placeholder in braces is kept literally; loading fills nothing in.
        QTest::newRow("dictionary url") << "setting.dictionary.url" << QJsonValue("https://dict.example.org/{word}")
                                        << "dictionaryURL" << QVariant("https://dict.example.org/{word}");
    }

    void loadStoredValues()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, stored);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        FakeHostChannel host;
        host.state().stores[QStringLiteral(".settings")].insert(key, stored);
        SettingStore s(host);
        QVERIFY(QCoro::waitFor(s.load()).has_value());
        // The field is read by its property name. A misspelt name gives an invalid QVariant, which
        // differs from all the expected values, so the row fails instead of passing unnoticed.
        QCOMPARE(s.property(field.toUtf8().constData()), expected);
    }

    void autoLaunchComesFromTheHostNotTheFile()
    {
        FakeHostChannel host;
        host.state().autostart = true;
        // A contradicting entry in the file, to show that it is ignored: the field follows the
        // host's answer of true.
        host.state().stores[QStringLiteral(".settings")].insert(QStringLiteral("setting.auto_launch"), false);
        SettingStore s(host);
        QVERIFY(QCoro::waitFor(s.load()).has_value());
        QCOMPARE(s.autoLaunch(), true);
        host.state().autostart = false; // entry removed outside the program
        // Loading a second time asks the host again and does not reuse the first answer, so a
        // change made outside is picked up.
        QVERIFY(QCoro::waitFor(s.load()).has_value());
        QCOMPARE(s.autoLaunch(), false);
    }

    void loadStopsAtTheFirstFailingRead()
    {
        FakeHostChannel host;
        // The two stored values lie on either side of the failing key in the read order: the
        // sketch style comes before the tone, the AI default after it. Both differ from their
        // starting value of false, so it shows which was applied.
        host.state().stores[QStringLiteral(".settings")] = {{QStringLiteral("setting.sketch_style"), true},
                                                            {QStringLiteral("setting.default_use_ai"), true}};
        // Only the tone's read fails; the handler answers the other keys from the stored values.
        host.script(QStringLiteral("store.get"),
                    failFor(QStringLiteral("setting.tone_style"), host, QStringLiteral("store.get")));
        SettingStore s(host);
        const Result<void> r = QCoro::waitFor(s.load());
        QVERIFY(!r.has_value());
        // The host's text reaches the caller of `load` unchanged.
        QCOMPARE(r.error(), QStringLiteral("disk full"));
        QCOMPARE(s.sketchStyle(), true);   // applied before the failure
        QCOMPARE(s.defaultUseAI(), false); // after it: not applied, though asked for
    }

    // Every switch operation: the host calls it makes, in order, where a failure stops it, and
    // the field's value afterwards.
    void switches_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<QString>("failAt"); // "", "store.set", "store.save", "autostart.enable", ...
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("fieldAfter");

        const QString set = QStringLiteral("store.set"), save = QStringLiteral("store.save");
        // The tone is written, saved and only then put into the field, so the field never runs
        // ahead of the file. The next two rows show this by failing at either step.
        QTest::newRow("tone") << "switchToneStyle" << QVariant("friendly") << "" << QStringList{set, save}
                              << "toneStyle" << QVariant("friendly");
        QTest::newRow("tone, save fails: field kept") << "switchToneStyle" << QVariant("friendly") << save
                                                      << QStringList{set, save} << "toneStyle" << QVariant("concise");
        // A failed set ends the operation. Nothing is saved and the field keeps "concise".
        QTest::newRow("tone, set fails: no save") << "switchToneStyle" << QVariant("friendly") << set
                                                  << QStringList{set} << "toneStyle" << QVariant("concise");
        QTest::newRow("proxy on") << "switchProxyEnabled" << QVariant(true) << "" << QStringList{set, save}
                                  << "proxyEnabled" << QVariant(true);
        // The proxy operations work the other way round: the field changes first and is not rolled
        // back. After a failure the field and the file can differ, here true in the field with
        // nothing written.
        QTest::newRow("proxy on, set fails: field already new")
            << "switchProxyEnabled" << QVariant(true) << set << QStringList{set} << "proxyEnabled" << QVariant(true);
        QTest::newRow("proxy url, save fails: field already new")
            << "saveProxyURL" << QVariant("http://127.0.0.1:8080") << save << QStringList{set, save} << "proxyURL"
            << QVariant("http://127.0.0.1:8080");
        // This operation writes the file but not the field, which still has its starting value. A
        // caller that wants the new value shown has to set the field as well.
        QTest::newRow("sketch: field left to the caller") << "switchSketchStyle" << QVariant(true) << ""
                                                          << QStringList{set, save} << "sketchStyle" << QVariant(false);
        QTest::newRow("ai: field left to the caller") << "switchDefaultUseAI" << QVariant(true) << ""
                                                      << QStringList{set, save} << "defaultUseAI" << QVariant(false);
        QTest::newRow("ai, set fails") << "switchDefaultUseAI" << QVariant(true) << set << QStringList{set}
                                       << "defaultUseAI" << QVariant(false);
        // Autostart goes through the host's own calls and never through the settings file, so no
        // store call is expected.
        QTest::newRow("launch on") << "switchAutoLaunch" << QVariant(true) << "" << QStringList{"autostart.enable"}
                                   << "autoLaunch" << QVariant(true);
        // The field still says true after a successful disable, because the operation leaves it
        // alone. This row shows that; the "launch on" row cannot, since true is also the starting
        // value.
        QTest::newRow("launch off") << "switchAutoLaunch" << QVariant(false) << "" << QStringList{"autostart.disable"}
                                    << "autoLaunch" << QVariant(true);
        QTest::newRow("launch on fails") << "switchAutoLaunch" << QVariant(true) << "autostart.enable"
                                         << QStringList{"autostart.enable"} << "autoLaunch" << QVariant(true);
    }

    void switches()
    {
        QFETCH(QString, op);
        QFETCH(QVariant, arg);
        QFETCH(QString, failAt);
        QFETCH(QStringList, calls);
        QFETCH(QString, field);
        QFETCH(QVariant, fieldAfter);

        FakeHostChannel host;
        // The failure is set up before the operation runs. It hits the named call alone, so the
        // recorded list shows how far the operation got, the failing call included.
        if (!failAt.isEmpty())
            host.fail(failAt, QStringLiteral("disk full"));
        SettingStore s(host);
        // The rows name their operation as text, and this table turns the name into a call. A new
        // row needs an entry here: an unknown name gives an empty function, and calling that
        // throws. Capturing by reference works because waitFor finishes the task within this
        // scope.
        const QHash<QString, std::function<QCoro::Task<Result<void>>()>> ops{
            {QStringLiteral("switchToneStyle"), [&] { return s.switchToneStyle(arg.toString()); }},
            {QStringLiteral("switchProxyEnabled"), [&] { return s.switchProxyEnabled(arg.toBool()); }},
            {QStringLiteral("saveProxyURL"), [&] { return s.saveProxyURL(arg.toString()); }},
            {QStringLiteral("switchSketchStyle"), [&] { return s.switchSketchStyle(arg.toBool()); }},
            {QStringLiteral("switchDefaultUseAI"), [&] { return s.switchDefaultUseAI(arg.toBool()); }},
            {QStringLiteral("switchAutoLaunch"), [&] { return s.switchAutoLaunch(arg.toBool()); }},
        };
        const Result<void> r = QCoro::waitFor(ops.value(op)());
        // Success is expected exactly when the row names no failing call.
        QCOMPARE(r.has_value(), failAt.isEmpty());
        if (!r)
            QCOMPARE(r.error(), QStringLiteral("disk full"));
        // Plain names without keys, so these rows fix the order of the calls but not which key is
        // written.
        QCOMPARE(host.callNames(), calls);
        QCOMPARE(s.property(field.toUtf8().constData()), fieldAfter);
        if (failAt.isEmpty() && calls.contains(QStringLiteral("store.set"))) {
            // Written through: the saved file holds the value as a boolean or a string.
            const QJsonObject saved = host.state().saved.value(QStringLiteral(".settings"));
            // One entry proves that no other key was written along with it. It also has to come
            // first: on an empty object the check ends the test before begin() is read.
            QCOMPARE(saved.size(), 1);
            QCOMPARE(saved.begin().value().toVariant(), arg);
        }
    }

    // The table above compares names and values but no keys, so this test pins the key, both in
    // the request to the host and in the saved file.
    void switchedToneIsStoredUnderItsKey()
    {
        FakeHostChannel host;
        SettingStore s(host);
        QVERIFY(QCoro::waitFor(s.switchToneStyle(QStringLiteral("professional"))).has_value());
        // The first recorded call is the set; the save follows it.
        QCOMPARE(host.calls.first().args.value(QStringLiteral("key")).toString(), QStringLiteral("setting.tone_style"));
        QCOMPARE(host.state()
                     .saved.value(QStringLiteral(".settings"))
                     .value(QStringLiteral("setting.tone_style"))
                     .toString(),
                 QStringLiteral("professional"));
    }

    void fieldSignalsFireOnlyOnChange()
    {
        FakeHostChannel host;
        SettingStore s(host);
        int tone = 0, other = 0;
        connect(&s, &SettingStore::toneStyleUpdated, this, [&] { ++tone; });
        connect(&s, &SettingStore::proxyURLUpdated, this, [&] { ++other; });
        // The same value as the starting one, so no signal is due even though the setter was
        // called.
        s.setToneStyle(QStringLiteral("concise"));
        QCOMPARE(tone, 0);
        s.setToneStyle(QStringLiteral("friendly"));
        QCOMPARE(tone, 1);
        // Changing one field must not announce another, or views bound to the proxy address would
        // update for a change of tone.
        QCOMPARE(other, 0);
    }
};

// A core application is enough, as nothing here needs a GUI, but waitFor does need its event loop.
QTEST_GUILESS_MAIN(TestSettingStore)
#include "tst_settingstore.moc"
