#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;

namespace wl {

class WaylandClient;

// One format of a clipboard's contents, as its owner delivered it.
struct WaylandFormat {
    QString mimeType;
    QByteArray data;
};

// A clipboard's whole contents, kept so they can be offered again later.
struct WaylandSavedClipboard {
    bool hadOwner = false;
    QList<WaylandFormat> formats;
};

// What a selection's owner offers right now: its formats, by MIME type.
struct WaylandOffer {
    zwlr_data_control_offer_v1 *offer = nullptr;
    QStringList mimeTypes;
};

// The seat's selections through the data-control protocol: the clipboard and the primary
// selection (the text last selected with the mouse or keyboard) of whichever application
// owns them, without a window of our own.
// Thread: works on the caller's connection, on the thread that owns it.
class WaylandDataControl
{
public:
    // Fails when the compositor offers no data control or no seat.
    static Result<std::unique_ptr<WaylandDataControl>> create(WaylandClient &client);
    ~WaylandDataControl();

    // The clipboard's and the primary selection's current owner's offers; null offer when
    // there is no owner.
    const WaylandOffer &clipboard() const;
    const WaylandOffer &primary() const;
    // Whether the primary selection can be read at all (the compositor's data control is new
    // enough).
    bool hasPrimary() const;
    // The seat's data-control device (to take the clipboard with).
    zwlr_data_control_device_v1 *device() const { return m_device; }
    // Whether the compositor ended the device (the seat went away).
    bool finished() const { return m_finished; }
    // Counts the clipboard's changes of hands seen since this object was made.
    quint64 clipboardChanges() const { return m_clipboardChanges; }

    // The bytes the owner of `offer` delivers for `mimeType`. Fails when it sends nothing
    // before `deadline`, or more than `maxBytes`.
    Result<QByteArray> receive(const WaylandOffer &offer, const QString &mimeType, const QDeadlineTimer &deadline,
                               qsizetype maxBytes = kMaxTextBytes);
    // The offer as text, in the best text format offered (UTF-8 first; see textFormatRank).
    Result<QString> readText(const WaylandOffer &offer, const QDeadlineTimer &deadline);
    // Every format the offer holds, for restoring later. Formats not delivered before
    // `deadline` are left out.
    WaylandSavedClipboard save(const WaylandOffer &offer, const QDeadlineTimer &deadline);

    // Largest selected text read (the same limit as the X11 reader's text).
    static constexpr qsizetype kMaxTextBytes = 64 * 1024 * 1024;
    static constexpr qsizetype kMaxSavedFormatBytes = 64 * 1024 * 1024;

    // Rank of a MIME type as a carrier of text, best first (0 = UTF-8 text); -1 for formats
    // that hold no text. Pure.
    static int textFormatRank(const QString &mimeType);
    // `data` of format `mimeType` as text: UTF-8, Latin-1 for X11's STRING, or the charset
    // named in "text/plain;charset=…". Fails on bytes invalid in that charset. Pure.
    static Result<QString> decodeText(const QString &mimeType, const QByteArray &data);

private:
    explicit WaylandDataControl(WaylandClient &client);
    struct Listeners;

    WaylandClient &m_client;
    zwlr_data_control_device_v1 *m_device = nullptr;
    // Offers announced, their formats filled in as the compositor lists them.
    std::vector<std::unique_ptr<WaylandOffer>> m_offers;
    WaylandOffer m_clipboard;
    WaylandOffer m_primary;
    quint64 m_clipboardChanges = 0;
    bool m_finished = false;
};

} // namespace wl
