// When the X11 capture backend offers selection capture at all: an X server with XTEST and
// XFIXES, outside a Wayland session.
#include "platform/x11/X11SelectionBackend.h"

#include <QTest>

using namespace wl;

class TestCaptureTrust : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trustedIn_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("xtest");
        QTest::addColumn<bool>("xfixes");
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("waylandDisplay");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("X11 session") << true << true << true << "x11" << false << true;
        QTest::newRow("no session type (Xvfb, ssh -X)") << true << true << true << "" << false << true;
        QTest::newRow("no X server") << false << false << false << "x11" << false << false;
        QTest::newRow("no XTEST") << true << false << true << "x11" << false << false;
        QTest::newRow("no XFIXES") << true << true << false << "x11" << false << false;
        QTest::newRow("Wayland session through XWayland") << true << true << true << "wayland" << false << false;
        QTest::newRow("Wayland session type in capitals") << true << true << true << "Wayland" << false << false;
        QTest::newRow("Wayland display beside X") << true << true << true << "" << true << false;
    }
    void trustedIn()
    {
        QFETCH(bool, connected);
        QFETCH(bool, xtest);
        QFETCH(bool, xfixes);
        QFETCH(QString, session);
        QFETCH(bool, waylandDisplay);
        QFETCH(bool, trusted);
        QCOMPARE(X11SelectionBackend::trustedIn({connected, xtest, xfixes, session, waylandDisplay}), trusted);
    }
};

QTEST_GUILESS_MAIN(TestCaptureTrust)
#include "tst_capturetrust.moc"
