// When the X11 capture backend offers selection capture at all: an X server with XTEST and
// XFIXES, outside a Wayland session.
#include "platform/x11/X11SelectionBackend.h"

#include <QTest>

using namespace wl;

// Tries the decision as a pure function of four facts, so no X server or Wayland session is needed
// to run it.
class TestCaptureTrust : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trustedIn_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("xtest");
        QTest::addColumn<bool>("xfixes");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("X server with both extensions") << true << true << true << false << true;
        QTest::newRow("no X server") << false << false << false << false << false;
        // This row and the two after it each change one fact of the first row, which shows that
        // each fact alone is enough to refuse.
        QTest::newRow("no XTEST") << true << false << true << false << false;
        QTest::newRow("no XFIXES") << true << true << false << false << false;
        QTest::newRow("Wayland session through XWayland") << true << true << true << true << false;
    }
    void trustedIn()
    {
        QFETCH(bool, connected);
        QFETCH(bool, xtest);
        QFETCH(bool, xfixes);
        QFETCH(bool, wayland);
        QFETCH(bool, trusted);
        // The four values are matched by position; as all are bools, a swapped pair would still
        // compile.
        QCOMPARE(X11SelectionBackend::trustedIn({connected, xtest, xfixes, wayland}), trusted);
    }
};

QTEST_GUILESS_MAIN(TestCaptureTrust)
#include "tst_capturetrust.moc"
