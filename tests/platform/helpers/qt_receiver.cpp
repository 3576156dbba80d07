// A Qt text field for the real-X11 tests: one QPlainTextEdit in a window, driven through
// standard input, one command per line, one answer line each:
//   text                      -> "text BASE64"   (UTF-8 of the field's plain text)
//   set BASE64                -> "ok"            (replaces the text, cursor at the end)
//   select START LENGTH       -> "ok"            (selects code units [START, START+LENGTH))
//   primary                   -> "ok"            (offers the selected text as PRIMARY, as a mouse selection would;
//                                                 "stale-time" when the X server refused Qt's claim)
//   primary-bytes TYPE BASE64 -> "ok"            (offers the bytes as PRIMARY in that one format only)
//   clipboard-owner           -> "yes" / "no"    (whether this program owns CLIPBOARD)
//   picture PIXELS            -> "ok"            (the field's text at that pixel size and no text cursor
//                                                 drawn: a picture of text to read off the screen)
//   clipboard-rich BASE64     -> "ok"            (owns CLIPBOARD with the text as text/plain, the text in
//                                                 text/html and bytes 0..255 as application/x-wordlark-test)
//   quit
// At start it prints "ready WINDOW-ID" once the window is on screen; the caller gives it the
// focus (a window manager may refuse a new window the focus while keys are being typed).
// By default selecting does not offer PRIMARY, so the copy way is the only way in.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextDocumentFragment>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wordlark-receiver"));
    // The app id a Wayland compositor knows the window by.
    QGuiApplication::setDesktopFileName(QStringLiteral("wordlark-receiver"));
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("Wordlark receiver"));
    edit.resize(600, 300);
    edit.show();
    edit.activateWindow();

    QTextStream out(stdout);
    auto say = [&out](const QString &s) {
        out << s << '\n';
        out.flush();
    };

    // "ready" once the window is exposed, checked on a short timer.
    auto *readyTimer = new QTimer(&app);
    readyTimer->setInterval(20);
    QObject::connect(readyTimer, &QTimer::timeout, [&] {
        if (edit.windowHandle() && edit.windowHandle()->isExposed()) {
            readyTimer->stop();
            say(QStringLiteral("ready %1").arg(edit.winId()));
        }
    });
    readyTimer->start();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, n);
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> w = pending.left(nl).trimmed().split(' ');
            pending.remove(0, nl + 1);
            const QByteArray cmd = w.value(0);
            if (cmd == "text") {
                say(QStringLiteral("text ") + QString::fromLatin1(edit.toPlainText().toUtf8().toBase64()));
            } else if (cmd == "set") {
                edit.setPlainText(QString::fromUtf8(QByteArray::fromBase64(w.value(1))));
                edit.moveCursor(QTextCursor::End);
                say(QStringLiteral("ok"));
            } else if (cmd == "select") {
                QTextCursor c = edit.textCursor();
                c.setPosition(w.value(1).toInt());
                c.setPosition(w.value(1).toInt() + w.value(2).toInt(), QTextCursor::KeepAnchor);
                edit.setTextCursor(c);
                say(QStringLiteral("ok"));
            } else if (cmd == "primary") {
                QApplication::clipboard()->setText(edit.textCursor().selection().toPlainText(), QClipboard::Selection);
                // The X server ignores a claim older than the last one; Qt's clock only moves
                // with the events it receives.
                say(QApplication::clipboard()->ownsSelection() ? QStringLiteral("ok") : QStringLiteral("stale-time"));
            } else if (cmd == "picture") {
                QFont font = edit.font();
                font.setPixelSize(std::max(6, w.value(1).toInt()));
                edit.setFont(font);
                edit.setCursorWidth(0);
                say(QStringLiteral("ok"));
            } else if (cmd == "clipboard-owner") {
                say(QApplication::clipboard()->ownsClipboard() ? QStringLiteral("yes") : QStringLiteral("no"));
            } else if (cmd == "primary-bytes") {
                auto *mime = new QMimeData;
                mime->setData(QString::fromUtf8(w.value(1)), QByteArray::fromBase64(w.value(2)));
                QApplication::clipboard()->setMimeData(mime, QClipboard::Selection);
                say(QStringLiteral("ok"));
            } else if (cmd == "clipboard-rich") {
                const QString t = QString::fromUtf8(QByteArray::fromBase64(w.value(1)));
                auto *mime = new QMimeData;
                mime->setText(t);
                mime->setHtml(QStringLiteral("<b>") + t.toHtmlEscaped() + QStringLiteral("</b>"));
                QByteArray bytes;
                for (int i = 0; i < 256; ++i)
                    bytes.append(char(i));
                mime->setData(QStringLiteral("application/x-wordlark-test"), bytes);
                QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
                say(QStringLiteral("ok"));
            } else if (cmd == "quit") {
                app.quit();
                return;
            } else {
                say(QStringLiteral("error unknown command"));
            }
        }
    });
    return app.exec();
}
