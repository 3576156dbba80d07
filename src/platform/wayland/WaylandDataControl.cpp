/*
 * Reads the seat's clipboard and primary selection through the wlroots data-control protocol.
 * Compositor events fill a list of announced offers, and a selection event then copies one of
 * them, formats included, into the clipboard or primary slot. Reading goes the other way: a caller
 * passes a slot's offer back in, its owner writes the bytes into a pipe, and text is decoded by
 * the rules of its MIME type. The slots change only while the connection's events are dispatched,
 * so a reference to one shows whatever the last dispatch left there.
 */
#include "platform/wayland/WaylandDataControl.h"

#include "platform/wayland/WaylandClient.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QStringDecoder>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wl {

struct WaylandDataControl::Listeners {
    static void offerMime(void *data, zwlr_data_control_offer_v1 *, const char *mime)
    {
        // Runs once per format. The MIME types thus build up in the order the owner lists them,
        // which readText() relies on between formats of equal rank.
        static_cast<WaylandOffer *>(data)->mimeTypes.append(QString::fromUtf8(mime));
    }

    static void dataOffer(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
    {
        static const zwlr_data_control_offer_v1_listener listener = {&Listeners::offerMime};
        auto *self = static_cast<WaylandDataControl *>(data);
        auto o = std::make_unique<WaylandOffer>();
        o->offer = offer;
        // The listener gets the heap object's address, not that of the vector element, so it stays
        // valid when m_offers grows and moves its pointers.
        zwlr_data_control_offer_v1_add_listener(offer, &listener, o.get());
        self->m_offers.push_back(std::move(o));
    }

    // Makes `offer` the current one of `slot`, letting go of the one it replaces.
    static void take(WaylandDataControl *self, WaylandOffer &slot, zwlr_data_control_offer_v1 *offer)
    {
        // The replaced offer leaves both the compositor and m_offers here, so the destructor does
        // not destroy it a second time. This must come before the slot is reset, since the lambda
        // compares against slot.offer.
        if (slot.offer && slot.offer != offer) {
            zwlr_data_control_offer_v1_destroy(slot.offer);
            std::erase_if(self->m_offers, [&](const auto &o) { return o->offer == slot.offer; });
        }
        // A null offer means the selection has no owner: nothing matches in the loop and the slot
        // stays empty.
        slot = WaylandOffer{};
        for (const auto &o : self->m_offers)
            if (o->offer == offer && offer)
                slot = *o;
    }

    static void selection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
    {
        auto *self = static_cast<WaylandDataControl *>(data);
        take(self, self->m_clipboard, offer);
        // Losing the owner counts too: a null offer raises the counter just as a new owner does.
        ++self->m_clipboardChanges;
    }

    static void primarySelection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
    {
        auto *self = static_cast<WaylandDataControl *>(data);
        take(self, self->m_primary, offer);
    }

    static void finished(void *data, zwlr_data_control_device_v1 *)
    {
        static_cast<WaylandDataControl *>(data)->m_finished = true;
    }
};

WaylandDataControl::WaylandDataControl(WaylandClient &client)
    : m_client(client)
{
}

Result<std::unique_ptr<WaylandDataControl>> WaylandDataControl::create(WaylandClient &client)
{
    if (!client.dataControl())
        return fail(QStringLiteral("this desktop does not let applications read the selection (no data control)"));
    if (!client.seat())
        return fail(QStringLiteral("the Wayland compositor has no seat"));
    static const zwlr_data_control_device_v1_listener listener = {&Listeners::dataOffer, &Listeners::selection,
                                                                  &Listeners::finished, &Listeners::primarySelection};
    std::unique_ptr<WaylandDataControl> dc(new WaylandDataControl(client));
    dc->m_device = zwlr_data_control_manager_v1_get_data_device(client.dataControl(), client.seat());
    zwlr_data_control_device_v1_add_listener(dc->m_device, &listener, dc.get());
    // The compositor answers with the current selections at once.
    if (!client.roundtrip())
        return fail(QStringLiteral("the Wayland compositor closed the connection"));
    // The roundtrip may already have delivered the existing clipboard, which is no change of
    // hands, so counting starts after it.
    dc->m_clipboardChanges = 0;
    return dc;
}

WaylandDataControl::~WaylandDataControl()
{
    for (const auto &o : m_offers)
        zwlr_data_control_offer_v1_destroy(o->offer);
    if (m_device)
        zwlr_data_control_device_v1_destroy(m_device);
    // Waits until the compositor has handled the destroy requests, so the client must outlive this
    // object.
    m_client.roundtrip();
}

const WaylandOffer &WaylandDataControl::clipboard() const
{
    return m_clipboard;
}

const WaylandOffer &WaylandDataControl::primary() const
{
    return m_primary;
}

bool WaylandDataControl::hasPrimary() const
{
    return m_client.dataControlVersion() >= ZWLR_DATA_CONTROL_DEVICE_V1_PRIMARY_SELECTION_SINCE_VERSION;
}

Result<QByteArray> WaylandDataControl::receive(const WaylandOffer &offer, const QString &mimeType,
                                               const QDeadlineTimer &deadline, qsizetype maxBytes)
{
    if (!offer.offer)
        return fail(QStringLiteral("nothing is offered"));
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return fail(QStringLiteral("cannot make a pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    zwlr_data_control_offer_v1_receive(offer.offer, mimeType.toUtf8().constData(), fds[1]);
    // The request must leave the client's buffer before the wait below, which watches only the
    // pipe. Our copy of the write end is closed next, because read() reports the end of the data
    // only once no writer is left.
    wl_display_flush(m_client.display());
    ::close(fds[1]);
    QByteArray out;
    char buf[65536];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits in slices of at most a second: with 2500 ms left, poll() gets 1000, and a slice
        // that ends without data loops until the deadline expires.
        const int wait = int(std::clamp<qint64>(deadline.remainingTime(), 0, 1000));
        const int n = ::poll(&p, 1, wait);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!deadline.hasExpired() && n == 0)
                continue;
            ::close(fds[0]);
            return fail(QStringLiteral("the selection's owner did not answer in time"));
        }
        const ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        out.append(buf, got);
        // Checked after appending, so exactly maxBytes is accepted and the buffer overshoots by at
        // most one read of 65536 bytes.
        if (out.size() > maxBytes) {
            ::close(fds[0]);
            return fail(QStringLiteral("the selection is larger than %1 bytes").arg(maxBytes));
        }
    }
    ::close(fds[0]);
    return out;
}

int WaylandDataControl::textFormatRank(const QString &mimeType)
{
    const QString m = mimeType.trimmed().toLower();
    if (m == QLatin1String("text/plain;charset=utf-8") || m == QLatin1String("text/plain; charset=utf-8"))
        return 0;
    if (m == QLatin1String("utf8_string"))
        return 1;
    // Plain text without a charset is UTF-8 among Wayland programs.
    if (m == QLatin1String("text/plain"))
        return 2;
    // Some other charset, such as "text/plain;charset=utf-16"; decodeText() takes the name from
    // the type.
    if (m.startsWith(QLatin1String("text/plain;")) && m.contains(QLatin1String("charset=")))
        return 3;
    if (m == QLatin1String("text") || m == QLatin1String("string"))
        return 4;
    return -1;
}

Result<QString> WaylandDataControl::decodeText(const QString &mimeType, const QByteArray &data)
{
    const QString m = mimeType.trimmed().toLower();
    QByteArray bytes = data;
    QString charset = QStringLiteral("utf-8");
    if (m == QLatin1String("string")) {
        charset = QStringLiteral("iso-8859-1");
    } else if (const qsizetype at = m.indexOf(QLatin1String("charset=")); at >= 0) {
        // Skips the 8 characters of "charset=" and stops at the next parameter:
        // 'text/plain;charset="utf-16";x=1' gives "utf-16" once the quotes are removed.
        charset = m.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed();
        charset.remove(QLatin1Char('"'));
    }
    // Stateless: a sequence cut off at the end is an error, not a pending part.
    QStringDecoder decoder(charset.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return fail(QStringLiteral("the selection is in an unknown charset: %1").arg(charset));
    QString text = decoder(bytes);
    if (decoder.hasError())
        return fail(QStringLiteral("the selection is not valid %1").arg(charset));
    // Some owners end the text with a NUL.
    if (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

Result<QString> WaylandDataControl::readText(const WaylandOffer &offer, const QDeadlineTimer &deadline)
{
    if (!offer.offer)
        return fail(QStringLiteral("nothing is selected anywhere"));
    QStringList formats;
    for (const QString &m : offer.mimeTypes)
        if (textFormatRank(m) >= 0)
            formats.append(m);
    // Stable, so formats of equal rank stay in the owner's order.
    std::stable_sort(formats.begin(), formats.end(),
                     [](const QString &a, const QString &b) { return textFormatRank(a) < textFormatRank(b); });
    if (formats.isEmpty())
        return fail(QStringLiteral("the selection holds no text"));
    QString lastError;
    // Only a failed transfer moves on to the next format, and all attempts share one deadline.
    for (const QString &m : formats) {
        Result<QByteArray> data = receive(offer, m, deadline);
        if (!data) {
            lastError = data.error();
            if (deadline.hasExpired())
                break;
            continue;
        }
        // The best text format decides: bytes invalid in it are no text, whatever other
        // formats the owner names (owners often offer the same bytes under every name).
        return decodeText(m, *data);
    }
    return fail(lastError);
}

WaylandSavedClipboard WaylandDataControl::save(const WaylandOffer &offer, const QDeadlineTimer &deadline)
{
    WaylandSavedClipboard saved;
    // Set even if no format can be read, which keeps "had an owner" apart from "was empty".
    saved.hadOwner = offer.offer != nullptr;
    for (const QString &m : offer.mimeTypes) {
        if (deadline.hasExpired())
            break;
        // A format that fails or exceeds the size limit is skipped and the rest are still tried.
        // The deadline covers them all, so a slow format uses up the time of later ones.
        if (Result<QByteArray> data = receive(offer, m, deadline, kMaxSavedFormatBytes))
            saved.formats.append(WaylandFormat{m, *data});
    }
    return saved;
}

} // namespace wl
