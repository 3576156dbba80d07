// Font file pages given back: which mappings are dropped, which are left alone, that what
// is read there afterwards is the file's content (text still draws), and when the app's
// windows give them back.
#include "app/AppConfig.h"
#include "app/FontPages.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "support/FakeHostChannel.h"
#include "support/TempHome.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>

using namespace wl;

namespace {

// What /proc/self/smaps says of the mappings whose path ends with `suffix` (or of the one
// that starts at `start`): resident KiB in all of them.
qint64 residentKiB(const std::function<bool(quintptr start, const QByteArray &path)> &which)
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    bool counting = false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QByteArrayList fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            const quintptr start = fields[0].split('-').value(0).toULongLong(nullptr, 16);
            counting = which(start, fields.size() >= 6 ? fields.last() : QByteArray());
        } else if (counting && line.startsWith("Rss:")) {
            total += line.mid(4).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return total;
}

qint64 residentFontKiB()
{
    return residentKiB([](quintptr, const QByteArray &path) {
        const QByteArray p = path.toLower();
        return p.endsWith(".ttf") || p.endsWith(".ttc") || p.endsWith(".otf");
    });
}

QImage drawn(const QString &text)
{
    QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

int darkPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

} // namespace

class TestFontPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The text engine's own mappings: what drawing read is given back, and text not drawn
    // before (read from the file again) still draws.
    void drawnFontPagesAreGivenBack()
    {
        const QImage first = drawn(QStringLiteral("汉字查词翻译润色"));
        QVERIFY(darkPixels(first) > 100);
        QVERIFY2(residentFontKiB() > 0, "drawing read no font file through a mapping");

        QVERIFY(releaseFontPages() > 0);
        QCOMPARE(residentFontKiB(), 0);

        QVERIFY(darkPixels(drawn(QStringLiteral("朗读收藏截图识别"))) > 100);
        QCOMPARE(drawn(QStringLiteral("汉字查词翻译润色")), first);
    }

    // Mappings of a file of our own: only read-only private mappings of font files that were
    // never written into are dropped; their content reads back unchanged.
    void onlyUnwrittenFontMappingsAreDropped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("madeReadOnly");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("read-only font file") << "face.ttf" << false << false << false << true;
        QTest::newRow("extension in capitals") << "FACE.OTF" << false << false << false << true;
        QTest::newRow("font collection") << "faces.ttc" << false << false << false << true;
        QTest::newRow("another kind of file") << "words.sqlite" << false << false << false << false;
        QTest::newRow("font mapping written into") << "face.ttf" << true << true << false << false;
        QTest::newRow("written, then made read-only") << "face.ttf" << true << true << true << false;
        QTest::newRow("writable, never written") << "face.ttf" << true << false << false << false;
    }
    void onlyUnwrittenFontMappingsAreDropped()
    {
        QFETCH(QString, name);
        QFETCH(bool, writable);
        QFETCH(bool, written);
        QFETCH(bool, madeReadOnly);
        QFETCH(bool, dropped);

        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        constexpr qsizetype size = 64 * 1024;
        QByteArray content(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            content[i] = char(i * 7 + 3);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(content), size);
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        void *map = mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        QVERIFY(map != MAP_FAILED);
        auto *bytes = static_cast<char *>(map);
        QByteArray expected = content;
        volatile char sum = 0;
        for (qsizetype i = 0; i < size; i += 4096)
            sum = char(sum + bytes[i]); // every page read in
        if (written) {
            bytes[100] = 'X';
            expected[100] = 'X';
        }
        if (madeReadOnly)
            QCOMPARE(mprotect(map, size, PROT_READ), 0);
        const auto here = [start = quintptr(map)](quintptr s, const QByteArray &) { return s == start; };
        QCOMPARE(residentKiB(here), size / 1024);

        releaseFontPages();

        QCOMPARE(residentKiB(here), dropped ? 0 : size / 1024);
        QVERIFY(std::memcmp(bytes, expected.constData(), size) == 0);
        munmap(map, size);
    }

    // The real windows: a panel just shown, one put away, or one left shown without input for
    // a while gives back what was read; one left alone after that keeps it.
    void windowsGiveBackWhenShownHiddenOrAtRest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("firstCharacter"); // of the Han characters drawn, none drawn before
        QTest::newRow("hidden") << "hide" << 0x4E00;
        QTest::newRow("at rest after a key") << "key" << 0x5200;
        QTest::newRow("at rest after a click") << "click" << 0x5600;
        QTest::newRow("at rest after a wheel turn") << "wheel" << 0x5A00;
    }
    void windowsGiveBackWhenShownHiddenOrAtRest()
    {
        QFETCH(QString, how);
        QFETCH(int, firstCharacter);
        // Text no one has drawn yet, so that drawing it reads the font files.
        int next = firstCharacter;
        const auto unseenText = [&next] {
            QString text;
            for (int i = 0; i < 40; ++i)
                text += QChar(char16_t(next++));
            return text;
        };
        wl::test::TempHome home;
        EventBus bus;
        wl::test::FakeHostState state;
        wl::test::FakeHostChannel mainHost(QStringLiteral("main"), &bus, &state);
        wl::test::FakeHostChannel pickHost(QStringLiteral("pick"), &bus, &state);
        FrontEnd mainFrontEnd(mainHost);
        FrontEnd pickFrontEnd(pickHost);
        WindowShell shell;
        QVERIFY(shell.createWindows(
            appConfig(), {{QStringLiteral("main"), &mainFrontEnd}, {QStringLiteral("pick"), &pickFrontEnd}}));
        // The pass made once the views are built, over.
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();

        // Read before the launcher shows; given back a moment after it was shown.
        QVERIFY(darkPixels(drawn(unseenText())) > 100);
        QVERIFY(residentFontKiB() > 0);
        QQuickWindow *w = shell.window(QStringLiteral("main"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        bus.post(QStringLiteral("global_show"));
        QTRY_COMPARE_WITH_TIMEOUT(residentFontKiB(), 0, WindowShell::kRestMs + 5000);
        QThreadPool::globalInstance()->waitForDone();

        // Read while it is up, then left alone: kept (nothing tells the windows it was drawn).
        QVERIFY(darkPixels(drawn(unseenText())) > 100);
        QVERIFY(residentFontKiB() > 0);
        QTest::qWait(WindowShell::kRestMs + 500);
        QVERIFY(residentFontKiB() > 0);

        const QPoint middle(w->width() / 2, w->height() / 2);
        if (how == QLatin1String("hide")) {
            w->hide();
        } else if (how == QLatin1String("key")) {
            QTest::keyClick(w, Qt::Key_Shift);
        } else if (how == QLatin1String("click")) {
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, middle);
        } else {
            QWheelEvent wheel(middle, w->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(w, &wheel);
        }
        // A moment of use keeps it; the rest that follows gives it back.
        if (how != QLatin1String("hide"))
            QVERIFY(residentFontKiB() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(residentFontKiB(), 0, WindowShell::kRestMs + 5000);
        // And text still draws from what is read again.
        QVERIFY(darkPixels(drawn(unseenText())) > 100);
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestFontPages t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_fontpages.moc"
