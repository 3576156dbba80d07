/*
 * Asks the desktop portal for one screenshot at a time and turns the picture file it names into a
 * QImage. take() subscribes to the request's Response signal, then sends the call; onResponse()
 * sorts the answer and has readPicture() load the file. An error reply, the Response and the
 * timeout all end in finish(), which resets the state before it calls the callback. m_done marks
 * an open request, and m_request holds the path whose answer counts, so late or foreign answers
 * are dropped.
 */
#include "platform/wayland/PortalScreenshot.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wl {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Errors that mean there is no portal with a Screenshot interface to ask.
bool meansNoPortal(QDBusError::ErrorType type)
{
    // Other errors, such as a missing reply or denied access, count as a portal that is there but
    // failed.
    switch (type) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::NotSupported: return true;
    default: return false;
    }
}

// Closes a file descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

PortalScreenshot::PortalScreenshot(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(answerTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        // Give the request up on the portal's side too, so no dialog stays behind.
        if (!m_request.isEmpty())
            m_bus.call(QDBusMessage::createMethodCall(kService, m_request, kRequest, QStringLiteral("Close")),
                       QDBus::NoBlock);
        // Last, because finish() clears m_request, which the Close call needs.
        finish({Outcome::Failed, {}, QStringLiteral("the desktop portal did not answer the screenshot request")});
    });
}

PortalScreenshot::~PortalScreenshot()
{
    // Drops the callback unanswered, so nobody is called back during or after destruction.
    m_done = nullptr;
    for (const QString &path : std::as_const(m_listening))
        m_bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
}

void PortalScreenshot::listen(const QString &path)
{
    if (m_listening.contains(path))
        return;
    // Remembered so that finish() and the destructor can undo each subscription; one request may
    // have two paths.
    m_listening.append(path);
    m_bus.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
}

void PortalScreenshot::take(Done done)
{
    if (m_done) {
        done({Outcome::Failed, {}, QStringLiteral("a screenshot request is already open")});
        return;
    }
    if (!m_bus.isConnected()) {
        done({Outcome::NoPortal, {}, QStringLiteral("no session bus to reach the desktop portal")});
        return;
    }
    // Set before the call goes out, since onResponse() ignores answers while m_done is empty.
    m_done = std::move(done);
    const QString token = QStringLiteral("wordlark%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_tokens);
    // The request's path as the portal makes it: the caller's unique name without ':' and
    // with '.' as '_'. Listen before asking: the answer may come before the call returns.
    QString sender = m_bus.baseService().mid(1);
    // Bus name :1.42, process 4200 and the first request give
    // /org/freedesktop/portal/desktop/request/1_42/wordlark4200_1.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    listen(m_request);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("modal"), true},
                        {QStringLiteral("interactive"), false}};
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // A copy, because m_request is cleared by finish() and may name a newer request by the time
    // this reply arrives.
    const QString asked = m_request;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, asked] {
        watcher->deleteLater();
        if (m_request != asked)
            return; // answered or given up meanwhile
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // An accepted call only opens the request; the picture comes with Response, so success
        // leaves m_done set.
        if (reply.isError()) {
            const QDBusError error = reply.error();
            finish({meansNoPortal(error.type()) ? Outcome::NoPortal : Outcome::Failed,
                    {},
                    QStringLiteral("the desktop portal refused the screenshot: %1").arg(error.message())});
            return;
        }
        // Portals older than the handle token answer on a path of their own.
        const QString handle = reply.value().path();
        if (!handle.isEmpty() && handle != m_request) {
            // From here answers on the predicted path no longer match; both subscriptions stay
            // until finish().
            m_request = handle;
            listen(handle);
        }
    });
    m_timeout.start();
}

void PortalScreenshot::onResponse(uint response, const QVariantMap &results, const QDBusMessage &message)
{
    if (!m_done || message.path() != m_request)
        return;
    if (response == 1) {
        finish({Outcome::Cancelled, {}, QStringLiteral("the screenshot was cancelled")});
        return;
    }
    if (response != 0) {
        finish({Outcome::Failed,
                {},
                QStringLiteral("the desktop could not take the screenshot (response %1)").arg(response)});
        return;
    }
    const QString uri = results.value(QStringLiteral("uri")).toString();
    Result<QImage> picture = readPicture(uri);
    if (!picture) {
        finish({Outcome::Failed, {}, picture.error()});
        return;
    }
    finish({Outcome::Taken, std::move(*picture), {}});
}

void PortalScreenshot::finish(Outcome outcome)
{
    m_timeout.stop();
    for (const QString &path : std::as_const(m_listening))
        m_bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    m_listening.clear();
    m_request.clear();
    // Moved out first, so the callback may call take() again: by then timer, paths and m_done are
    // all reset.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(std::move(outcome));
}

Result<QImage> PortalScreenshot::readPicture(const QString &uri)
{
    if (uri.isEmpty())
        return fail(QStringLiteral("the desktop portal named no screenshot file"));
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file")
        || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")) || url.hasQuery() || url.hasFragment())
        return fail(QStringLiteral("the desktop portal named a screenshot that is not a local file: %1").arg(uri));
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return fail(QStringLiteral("the desktop portal named a screenshot that is not a local file: %1").arg(uri));

    Fd file;
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of started
    // programs.
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0)
        return fail(QStringLiteral("cannot open the screenshot %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // Checks the opened descriptor, not the path, so the file tested is the file read even if the
    // name is replaced meanwhile.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(QStringLiteral("the screenshot %1 is not a regular file").arg(path));
    if (st.st_size <= 0)
        return fail(QStringLiteral("the screenshot %1 is empty").arg(path));
    // A file of exactly 536870912 bytes still passes; one byte more is refused before memory is
    // set aside.
    if (st.st_size > maxFileBytes)
        return fail(QStringLiteral("the screenshot %1 is too large (%2 bytes)").arg(path).arg(st.st_size));
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    // read() may return less than asked, so go on from got; an interrupting signal only repeats
    // the read. The end comes early if the file shrank, and bytes added after fstat() are not
    // read.
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(QStringLiteral("cannot read the screenshot %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0)
            break;
        got += n;
    }
    // Cuts off the uninitialized tail when the file ended early.
    bytes.truncate(got);

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(1024); // MiB: a desktop of several 8K monitors
    // Above the allocation limit this yields a null image. One 7680x4320 monitor at 4 bytes a
    // pixel takes about 127 MiB, so eight fit in 1024 MiB.
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("the screenshot %1 is not a readable picture: %2").arg(path, reader.errorString()));
    return image;
}

} // namespace wl
