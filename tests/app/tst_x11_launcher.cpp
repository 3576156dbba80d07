// The launcher as a user meets it, on a real X server without a compositing manager: the
// global shortcut brings up the panel, drawn (read back from the screen's pixels) with its
// content, its margin and corners showing the desktop behind; Ctrl+3 shows the review page and
// the window's cut follows the taller panel; the keys 1–4 answer the card due, Ctrl+S saves the
// word looked up; clicks on the settings page change the settings
// file and survive a restart of the app; a shortcut switched there is really grabbed anew.
// Keys and clicks are real X events (xdotool); waits are on conditions, never fixed sleeps.
#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/SettingShortcuts.h"
#include "assistant/SettingStore.h"
#include "platform/x11/X11QtConnection.h"
#include "support/QuickItems.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"
#include "support/X11Probe.h"
#include "vocab/VocabNotebook.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

// What the desktop shows where nothing covers it (set on the root window).
constexpr QRgb desktop = 0xff3366cc;

void paintDesktop()
{
    xcb_connection_t *c = x11::connection();
    const uint32_t pixel = desktop & 0xffffff;
    xcb_change_window_attributes(c, x11::rootWindow(), XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(c, 0, x11::rootWindow(), 0, 0, 0, 0);
    xcb_flush(c);
}

// The screen's pixels in `rect` (root coordinates), as the user sees them.
QImage screen(const QRect &rect)
{
    xcb_connection_t *c = x11::connection();
    auto *reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x11::rootWindow(), int16_t(rect.x()),
                                          int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
                            nullptr);
    if (!reply)
        return {};
    QImage image(rect.size(), QImage::Format_RGB32);
    if (xcb_get_image_data_length(reply) >= int(image.sizeInBytes()))
        memcpy(image.bits(), xcb_get_image_data(reply), image.sizeInBytes());
    std::free(reply);
    return image;
}

int countPixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &pred)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += pred(image.pixel(x, y) | 0xff000000) ? 1 : 0;
    return n;
}

bool dark(QRgb p)
{
    return qRed(p) < 0x80 && qGreen(p) < 0x80 && qBlue(p) < 0x80;
}
bool green(QRgb p)
{
    return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40;
}

bool key(const char *keys)
{
    return xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

// Whether the launcher window of process `pid` (this one when 0) is on screen, and where.
QRect launcherOnScreen(qint64 pid)
{
    X11Probe probe;
    xcb_connection_t *c = x11::connection();
    for (const auto &w : probe.findByTitle(QStringLiteral("translator-app"), pid)) {
        if (!w.mapped)
            continue;
        auto *t = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, xcb_window_t(w.id), x11::rootWindow(), 0, 0), nullptr);
        const QRect onScreen = t ? QRect(QPoint(t->dst_x, t->dst_y), w.geometry.size()) : QRect();
        std::free(t);
        return onScreen;
    }
    return {};
}

// The launcher at `window` (root coordinates) is drawn as a panel with its content: white
// inside, text in the navigation bar, the desktop in its margin and outside its corners.
// `panelHeight` is the window's height less 40. Returns what is wrong, or "".
QString panelPainted(const QRect &window, QRgb inside = 0xffffffff)
{
    const QImage shot = screen(window);
    if (shot.isNull())
        return QStringLiteral("no image");
    const int panelBottom = window.height() - 25; // 15 px above, 25 px below the panel
    const auto at = [&](int x, int y) { return shot.pixel(x, y) | 0xff000000; };
    if (at(5, 5) != desktop || at(window.width() - 5, window.height() / 2) != desktop
        || at(window.width() / 2, panelBottom + 10) != desktop)
        return QStringLiteral("the margin does not show the desktop");
    if (at(16, 16) != desktop || at(window.width() - 17, panelBottom - 2) != desktop)
        return QStringLiteral("a corner is not cut round");
    if (at(window.width() - 60, 20) != inside)
        return QStringLiteral("the panel is not drawn: %1").arg(at(window.width() - 60, 20), 8, 16);
    if (countPixels(shot, QRect(20, 18, window.width() - 40, 30), dark) < 40)
        return QStringLiteral("no text in the navigation bar");
    return {};
}

} // namespace

class TestX11Launcher : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> home;
    std::unique_ptr<Application> app;

    QQuickWindow *launcher() const { return app->shell().window(QStringLiteral("main")); }
    FrontEnd *main() const { return app->frontEnd(QStringLiteral("main")); }
    QString settingsPath() const { return home->configDir() + QStringLiteral("/com.vintral.translator/.settings"); }
    QJsonObject settingsFile() const
    {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    QQuickItem *item(const QString &name) const
    {
        return findItem(launcher()->contentItem(), QLatin1String(name.toLatin1()));
    }
    // A real click in the middle of the launcher's item `name`.
    bool click(const QString &name) const
    {
        QQuickItem *it = item(name);
        return it && it->isVisible() && clickAt(it->mapToGlobal(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }
    // A real click on the key pill of the settings page's shortcut button `name`.
    bool clickKeys(const QString &name) const
    {
        QQuickItem *button = item(name);
        QQuickItem *pill = button ? findItem(button, QLatin1String("keys")) : nullptr;
        return pill && pill->isVisible()
            && clickAt(pill->mapToGlobal(QPointF(pill->width() / 2, pill->height() / 2)).toPoint());
    }
    QRect shownGeometry() const { return QRect(launcher()->position(), launcher()->size()); }
    // Shows the settings page with a real click on its tab and waits until the window has
    // grown to it (clicks before that would land outside).
    void openSettingsPage()
    {
        if (main()->global()->nav() != QLatin1String("setting"))
            QVERIFY(click(QStringLiteral("tab-setting")));
        QTRY_COMPARE(main()->global()->nav(), QStringLiteral("setting"));
        QQuickItem *panel = item(QStringLiteral("panel"));
        QVERIFY(panel);
        QTRY_VERIFY(panel->height() > 400 && launcher()->height() == int(panel->height()) + 40);
        QTRY_VERIFY(panelPainted(shownGeometry()).isEmpty());
    }
    void hideLauncher()
    {
        if (viewable(launcher()))
            QVERIFY(key("Escape"));
        QTRY_VERIFY(!viewable(launcher()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        paintDesktop();
        home = std::make_unique<TempHome>();
        app = std::make_unique<Application>();
        QVERIFY(app->start());
        QTRY_VERIFY_WITH_TIMEOUT(!main()->shortcuts()->registered(SettingShortcuts::Launcher).isEmpty(), 10000);
        QVERIFY(!launcher()->isVisible());
    }

    void init() { hideLauncher(); }

    // A notebook with a year of reviews behind it: three answers a day, so the whole history
    // grid shows them, and words due today.
    void fillTheNotebook()
    {
        auto book = VocabNotebook::open(VocabNotebook::defaultPath());
        QVERIFY2(book, qPrintable(book ? QString() : book.error()));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int day = 1; day < VocabStore::historyDays; ++day) {
            for (int i = 0; i < 3; ++i) {
                const QString word = QStringLiteral("word%1x%2").arg(day).arg(i);
                const QDateTime at = now.addDays(-day - 20);
                QVERIFY((*book)->save({word,
                                       {},
                                       QStringLiteral("/wɜːd/"),
                                       QStringLiteral("n. 词"),
                                       QStringLiteral("A sentence with %1 in it.").arg(word),
                                       {},
                                       at}));
                QVERIFY((*book)->review(word, Grade::Good, now.addDays(-day)));
            }
        }
    }

    // Shift+Ctrl+Space: the panel is on screen with its content, and nothing around it but
    // the desktop (no black margin or corners without a compositing manager).
    void shortcutPaintsThePanel()
    {
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        QString wrong = QStringLiteral("not checked");
        QTRY_VERIFY2((wrong = panelPainted(shownGeometry())).isEmpty(), qPrintable(wrong));
        screenshot(QStringLiteral("launcher-x11-translation"));
    }

    // Ctrl+3 shows the review page: its grid is drawn, the window grows with the panel and
    // its cut follows (the desktop still shows in the new margin).
    void ctrl3ShowsTheReviewPage()
    {
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        QTRY_VERIFY(panelPainted(shownGeometry()).isEmpty());
        const int before = launcher()->height();
        QVERIFY(key("ctrl+3"));
        QTRY_COMPARE(main()->global()->nav(), QStringLiteral("glossary"));
        QTRY_VERIFY(launcher()->height() > before + 150);
        QString wrong = QStringLiteral("not checked");
        QTRY_VERIFY2((wrong = panelPainted(shownGeometry())).isEmpty(),
                     (screenshot(QStringLiteral("launcher-x11-review-fault")),
                      qPrintable(wrong
                                 + QStringLiteral(" at %1,%2 %3x%4")
                                       .arg(shownGeometry().x())
                                       .arg(shownGeometry().y())
                                       .arg(shownGeometry().width())
                                       .arg(shownGeometry().height()))));
        QTRY_VERIFY(main()->vocab()->hasCard());
        const auto greenShown = [&] {
            return countPixels(
                screen(shownGeometry()),
                QRect(QPoint(20, before), QSize(launcher()->width() - 40, launcher()->height() - before - 30)), green);
        };
        QTRY_VERIFY2(
            greenShown() > 2000,
            (screenshot(QStringLiteral("launcher-x11-review-fault")), qPrintable(QString::number(greenShown()))));
        screenshot(QStringLiteral("launcher-x11-review"));
        // The page is kept across hiding.
        hideLauncher();
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        QCOMPARE(main()->global()->nav(), QStringLiteral("glossary"));
        QVERIFY(key("ctrl+1"));
        QTRY_COMPARE(main()->global()->nav(), QStringLiteral("translation"));
    }

    // On the review page the keys 1–4 answer the card on show and the next one comes up;
    // Space shows the meaning first. Each answer is in the notebook at once.
    void keysAnswerTheCardDue_data()
    {
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<int>("lapses");
        QTest::newRow("1 again") << "1" << 1;
        QTest::newRow("2 hard") << "2" << 0;
        QTest::newRow("3 good") << "3" << 0;
        QTest::newRow("4 easy") << "4" << 0;
    }
    void keysAnswerTheCardDue()
    {
        QFETCH(QString, keyName);
        QFETCH(int, lapses);
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        if (main()->global()->nav() != QLatin1String("glossary"))
            QVERIFY(key("ctrl+3"));
        QTRY_VERIFY(main()->vocab()->hasCard());
        QQuickItem *page = item(QStringLiteral("glossaryPage"));
        QVERIFY(page);
        QTRY_VERIFY(page->hasActiveFocus());
        const QString word = main()->vocab()->word();
        auto book = VocabNotebook::open(VocabNotebook::defaultPath());
        QVERIFY(book);
        const VocabEntry before = **(*book)->find(word);
        QVERIFY(key("space"));
        QTRY_VERIFY(main()->vocab()->revealed());
        QTRY_VERIFY(item(QStringLiteral("reviewMeaning")) && item(QStringLiteral("reviewMeaning"))->isVisible());
        if (keyName == QLatin1String("3")) {
            QTest::qWait(300); // only for the picture: the frame with the meaning reaches the screen
            screenshot(QStringLiteral("launcher-x11-review-revealed"));
        }
        QVERIFY(key(keyName.toLatin1().constData()));
        QTRY_COMPARE((**(*book)->find(word)).card.reps, before.card.reps + 1);
        const VocabEntry after = **(*book)->find(word);
        QCOMPARE(after.card.lapses, before.card.lapses + lapses);
        QVERIFY(after.due > QDateTime::currentDateTimeUtc());
        QTRY_VERIFY(main()->vocab()->word() != word);
        QVERIFY(!main()->vocab()->revealed());
    }

    // Ctrl+S on a word answer saves the word with its phonetic and meaning; a notice says so.
    void ctrlSSavesTheWordLookedUp()
    {
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        if (main()->global()->nav() != QLatin1String("translation"))
            QVERIFY(key("ctrl+1"));
        QTRY_COMPARE(main()->global()->nav(), QStringLiteral("translation"));
        QTRY_VERIFY(item(QStringLiteral("first-focus")) && item(QStringLiteral("first-focus"))->hasActiveFocus());
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("sketches")}));
        QTRY_VERIFY2(main()->translate()->isWord() && main()->translate()->answerInput() == QLatin1String("sketches"),
                     qPrintable(main()->translate()->input() + u'|' + main()->translate()->answerInput()));
        QQuickItem *star = item(QStringLiteral("saveStar"));
        QVERIFY(star && star->isVisible());
        QVERIFY(!main()->vocab()->currentSaved());
        QVERIFY(key("ctrl+s"));
        QTRY_VERIFY(main()->vocab()->currentSaved());
        QTRY_COMPARE(main()->global()->notificationText(), QStringLiteral("已收藏「sketch」"));
        screenshot(QStringLiteral("launcher-x11-saved"));
        auto book = VocabNotebook::open(VocabNotebook::defaultPath());
        QVERIFY(book);
        const auto saved = (*book)->find(QStringLiteral("sketch"));
        QVERIFY(saved && saved->has_value());
        QCOMPARE((*saved)->form, QStringLiteral("sketches"));
        QVERIFY(!(*saved)->meaning.isEmpty());
        for (int i = 0; i < 8; ++i)
            QVERIFY(key("BackSpace"));
        QTRY_VERIFY(main()->translate()->input().isEmpty());
    }

    // The launcher shortcut switched on the settings page: the new keys open the launcher,
    // the old ones no longer do; switched back, the old ones work again.
    void switchedShortcutIsGrabbedAnew()
    {
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        openSettingsPage();
        QVERIFY(clickKeys(QStringLiteral("translateShortcut")));
        QTRY_COMPARE(main()->setting()->translateShortcut(), QStringLiteral("Shift+Alt+Space"));
        QTRY_COMPARE(main()->shortcuts()->registered(SettingShortcuts::Launcher), QStringLiteral("Shift+Alt+Space"));
        QTRY_COMPARE(settingsFile().value(SettingStore::translateShortcutKey).toString(),
                     QStringLiteral("Shift+Alt+Space"));
        hideLauncher();

        // The old keys first, then the new ones: had the old ones still opened the launcher,
        // the new ones would close it again.
        QVERIFY(key("ctrl+alt+space"));
        QVERIFY(key("shift+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        QVERIFY(key("shift+alt+space"));
        QTRY_VERIFY(!viewable(launcher()));

        // Back to the default through the same button.
        QVERIFY(key("shift+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        openSettingsPage();
        QVERIFY(clickKeys(QStringLiteral("translateShortcut")));
        QTRY_COMPARE(main()->shortcuts()->registered(SettingShortcuts::Launcher), QStringLiteral("Control+Alt+Space"));
        hideLauncher();
        QVERIFY(key("shift+alt+space"));
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
    }

    // Esc with the candidate list expanded collapses the list and keeps the launcher; the
    // next Esc hides it.
    void escCollapsesTheListFirst()
    {
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        QTRY_VERIFY(focusIn(launcher()));
        main()->global()->setNav(QStringLiteral("translation"));
        QVERIFY(key("ctrl+a"));
        QVERIFY(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("hel")}));
        QObject *list = item(QStringLiteral("translationPage"))->property("candidate").value<QObject *>();
        QVERIFY(list);
        QTRY_VERIFY2_WITH_TIMEOUT(!main()->translate()->loading()
                                      && main()->translate()->input() == QLatin1String("hel")
                                      && list->property("shownCount").toInt() > 1,
                                  qPrintable(main()->translate()->input() + QLatin1Char(' ')
                                             + QString::number(list->property("shownCount").toInt())),
                                  10000);
        QVERIFY(key("Tab"));
        QTRY_VERIFY(list->property("expand").toBool());
        QTest::qWait(300);
        screenshot(QStringLiteral("launcher-x11-list-expanded"));
        QVERIFY(key("Escape"));
        QTRY_VERIFY(!list->property("expand").toBool());
        QCOMPARE(list->property("selected").toInt(), -1);
        // Given the time a hide would take (its fade and the host's hide), it stays.
        QTest::qWait(600);
        QVERIFY(viewable(launcher()));
        QVERIFY(key("Escape"));
        QTRY_VERIFY(!viewable(launcher()));
    }

    // An answer taller than the screen: the launcher stays within the screen's available
    // height and the results scroll inside it, by the wheel, Page Down and the scroll handle.
    // A launcher dragged low moves up as far as needed, never above the screen's top.
    // On each monitor (two, with WORDLARK_X11_MONITORS).
    void tallAnswerScrollsWithinTheScreen_data()
    {
        QTest::addColumn<int>("monitor");
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            const QRect g = screens.at(i)->geometry();
            QTest::addRow("monitor %d, %dx%d", i + 1, g.width(), g.height()) << i;
        }
    }
    void tallAnswerScrollsWithinTheScreen()
    {
        QFETCH(int, monitor);
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        main()->global()->setNav(QStringLiteral("translation"));
        QScreen *screen = QGuiApplication::screens().at(monitor);
        const QRect available = screen->availableGeometry();
        // Dragged low on that monitor: its top well down the screen.
        const QPoint low(available.x() + (available.width() - launcher()->width()) / 2, available.bottom() - 300);
        launcher()->setPosition(low);
        QTRY_COMPARE(launcher()->position(), low);

        QJsonArray explains, examples;
        for (int i = 0; i < 40; ++i) {
            explains.append(QJsonObject{{QStringLiteral("part_of_speech"), QStringLiteral("n.")},
                                        {QStringLiteral("definitions"), QJsonArray{QStringLiteral("释义 %1").arg(i)}}});
            examples.append(QJsonObject{
                {QStringLiteral("source"), QStringLiteral("Example sentence number %1 about a set.").arg(i)},
                {QStringLiteral("translation"), QStringLiteral("第 %1 个例句。").arg(i)}});
        }
        main()->translate()->after(
            QJsonObject{{QStringLiteral("word"), QJsonObject{{QStringLiteral("explains"), explains}}},
                        {QStringLiteral("examples"), examples}});
        QQuickItem *results = item(QStringLiteral("resultsScroll"));
        QVERIFY(results);
        QTRY_VERIFY(results->property("interactive").toBool());
        QTRY_VERIFY(launcher()->height() >= 600);
        const auto onScreen = [&] {
            const QRect shown = launcherOnScreen(0);
            return !shown.isEmpty() && available.contains(shown) && launcher()->height() <= available.height();
        };
        QTRY_VERIFY2(onScreen(),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(launcherOnScreen(0).x())
                                    .arg(launcherOnScreen(0).y())
                                    .arg(launcher()->width())
                                    .arg(launcher()->height())));
        QString wrong = QStringLiteral("not checked");
        QTRY_VERIFY2((wrong = panelPainted(launcherOnScreen(0))).isEmpty(), qPrintable(wrong));
        screenshot(QStringLiteral("launcher-x11-tall-answer-%1").arg(monitor + 1));

        // The wheel over the results.
        const QPoint over = results->mapToGlobal(QPointF(results->width() / 2, results->height() / 2)).toPoint();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())}));
        QVERIFY(
            xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("5")}));
        QTRY_VERIFY(results->property("contentY").toReal() > 0);
        // Page Down, Page Up.
        QTRY_VERIFY(results->property("moving").toBool() == false);
        qreal y = results->property("contentY").toReal();
        QVERIFY(key("Next"));
        QTRY_VERIFY(results->property("contentY").toReal() > y + 100);
        y = results->property("contentY").toReal();
        QVERIFY(key("Prior"));
        QTRY_VERIFY(results->property("contentY").toReal() < y - 100);
        // The handle, dragged to the bottom.
        QQuickItem *bar = item(QStringLiteral("resultsHandle"));
        QVERIFY(bar && bar->isVisible());
        QQuickItem *handle = nullptr;
        for (QQuickItem *child : bar->childItems())
            if (child->inherits("QQuickRectangle"))
                handle = child;
        QVERIFY(handle);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())}));
        const QPoint top = handle->mapToGlobal(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        const QPoint bottom = bar->mapToGlobal(QPointF(bar->width() / 2, bar->height() + 40)).toPoint();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(top.x()), QString::number(top.y())}));
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(bottom.x()), QString::number(bottom.y())}));
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTRY_VERIFY(results->property("atYEnd").toBool());
        QTest::qWait(300);
        screenshot(QStringLiteral("launcher-x11-tall-answer-end-%1").arg(monitor + 1));
        main()->setting()->setSketchStyle(true);
        QTest::qWait(300);
        screenshot(QStringLiteral("launcher-x11-tall-answer-sketch-%1").arg(monitor + 1));
        main()->setting()->setSketchStyle(false);

        // Hidden and shown again, it is still all on screen.
        hideLauncher();
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        QTRY_VERIFY(onScreen());
        main()->translate()->clear();
        QTRY_VERIFY(launcher()->height() < 400);
    }

    // Two checkboxes clicked on the settings page change the settings file; the sketch style
    // redraws the panel at once; a restarted app (a new process) reads them back and draws its
    // panel in the sketch style.
    void settingsSurviveARestart()
    {
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        openSettingsPage();
        QVERIFY(!main()->setting()->sketchStyle());
        QVERIFY(!main()->setting()->defaultUseAI());
        QVERIFY(click(QStringLiteral("sketchStyle")));
        QVERIFY(click(QStringLiteral("defaultUseAI")));
        QTRY_COMPARE(settingsFile().value(SettingStore::sketchStyleKey).toBool(), true);
        QTRY_COMPARE(settingsFile().value(SettingStore::defaultUseAIKey).toBool(), true);
        // The sketch panel: off-white inside a dark border, at once.
        QString wrong = QStringLiteral("not checked");
        QTRY_VERIFY2((wrong = panelPainted(shownGeometry(), 0xfffffcf8)).isEmpty(), qPrintable(wrong));
        QTRY_VERIFY(dark(screen(shownGeometry()).pixel(16, launcher()->height() / 2)));
        screenshot(QStringLiteral("launcher-x11-setting-sketch"));
        hideLauncher();

        // Restart: this app goes, the real program starts on the same settings.
        app.reset();
        QProcess wordlark;
        wordlark.setProgram(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark"));
        wordlark.setProcessChannelMode(QProcess::ForwardedChannels);
        wordlark.start();
        QVERIFY(wordlark.waitForStarted());
        // Its shortcuts are registered a moment after start-up: press until the launcher opens.
        QRect shown;
        QVERIFY(QTest::qWaitFor(
            [&] {
                key("ctrl+alt+space");
                return QTest::qWaitFor([&] { return !(shown = launcherOnScreen(wordlark.processId())).isEmpty(); },
                                       1000);
            },
            20000));
        QTRY_VERIFY2((wrong = panelPainted(launcherOnScreen(wordlark.processId()), 0xfffffcf8)).isEmpty(),
                     qPrintable(wrong));
        shown = launcherOnScreen(wordlark.processId());
        QVERIFY(dark(screen(shown).pixel(16, shown.height() / 2)));
        screenshot(QStringLiteral("launcher-x11-restarted-sketch"));
        QCOMPARE(settingsFile().value(SettingStore::defaultUseAIKey).toBool(), true);
        wordlark.terminate();
        QVERIFY(wordlark.waitForFinished(5000));
    }
};

QTEST_MAIN(TestX11Launcher)
#include "tst_x11_launcher.moc"
