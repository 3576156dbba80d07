/*
 * Fetches the contents of X selections through a requestor window. convert() performs a single
 * conversion and hands over to readIncremental() when the owner answers in chunks; readText()
 * tries text targets until one delivers, and save() collects the content formats the owner lists.
 * All conversions use the same property on the requestor window, so they have to run one after
 * another. The deadline given to readText() or save() covers their conversions together, not each
 * one.
 */
#include "platform/x11/X11SelectionTransfer.h"

#include <QStringDecoder>

#include <cstring>

namespace wl {

namespace {

bool isSelectionNotifyFor(const xcb_generic_event_t *ev, xcb_window_t requestor, xcb_atom_t selection,
                          xcb_atom_t target)
{
    if ((ev->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
        return false;
    auto *n = reinterpret_cast<const xcb_selection_notify_event_t *>(ev);
    // Comparing the target too keeps a late answer to an earlier conversion for another target
    // from passing for this one.
    return n->requestor == requestor && n->selection == selection && n->target == target;
}

} // namespace

bool isSelectionMetaTarget(const QByteArray &name)
{
    // Some of these are commands rather than data: converting DELETE asks the owner to delete what
    // is selected. save() therefore has to skip them before asking, not discard the answer.
    static const QList<QByteArray> meta = {"TARGETS",         "MULTIPLE",      "TIMESTAMP",
                                           "SAVE_TARGETS",    "DELETE",        "INSERT_SELECTION",
                                           "INSERT_PROPERTY", "_QT_SELECTION", "CLIPBOARD_MANAGER"};
    return meta.contains(name);
}

X11SelectionTransfer::X11SelectionTransfer(X11Connection &x, xcb_window_t requestor)
    : m_x(x)
    , m_requestor(requestor)
{
}

Result<SelectionFormat> X11SelectionTransfer::convert(xcb_atom_t selection, xcb_atom_t target,
                                                      const QDeadlineTimer &deadline)
{
    xcb_connection_t *c = m_x.c();
    const xcb_atom_t property = m_x.atom("WORDLARK_SELECTION");
    // A value left by a conversion that ran out of time would otherwise be read as the result of
    // this one.
    xcb_delete_property(c, m_requestor, property);
    xcb_convert_selection(c, m_requestor, selection, target, property, XCB_CURRENT_TIME);
    XcbEvent e = m_x.waitEvent(deadline, [&](const xcb_generic_event_t *ev) {
        return isSelectionNotifyFor(ev, m_requestor, selection, target);
    });
    if (!e)
        return fail(QStringLiteral("the selection owner did not answer"));
    // The server itself answers with None when the selection has no owner, so that case fails at
    // once instead of at the deadline.
    if (reinterpret_cast<xcb_selection_notify_event_t *>(e.get())->property == XCB_NONE)
        return fail(QStringLiteral("the selection owner refused the conversion"));

    // Left in place while reading, because deleting it tells an INCR owner to start sending.
    // readIncremental() does that itself; ordinary answers are cleared below.
    const auto prop = m_x.readProperty(m_requestor, property, /*deleteAfter=*/false);
    if (!prop)
        return fail(QStringLiteral("the selection owner delivered nothing"));
    SelectionFormat out{target, prop->type, prop->format, prop->data};
    if (prop->type == m_x.atom("INCR"))
        return readIncremental(property, out, deadline);
    xcb_delete_property(c, m_requestor, property);
    xcb_flush(c);
    return out;
}

Result<SelectionFormat> X11SelectionTransfer::readIncremental(xcb_atom_t property, SelectionFormat out,
                                                              const QDeadlineTimer &deadline)
{
    // Deleting the INCR property asks the owner for the first chunk; each chunk arrives as a
    // new value of the property and is acknowledged by deleting it; an empty chunk ends it.
    xcb_connection_t *c = m_x.c();
    // What was read so far is the owner's size announcement, not content, and INCR is not the
    // content's type: both come from the chunks.
    out.data.clear();
    out.type = XCB_NONE;
    xcb_delete_property(c, m_requestor, property);
    for (;;) {
        XcbEvent e = m_x.waitEvent(deadline, [&](const xcb_generic_event_t *ev) {
            if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(ev);
            // The deletions made here raise PropertyNotify as well; only NewValue announces a
            // chunk.
            return p->window == m_requestor && p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!e)
            return fail(QStringLiteral("the selection owner stopped sending"));
        const auto chunk = m_x.readProperty(m_requestor, property, /*deleteAfter=*/true);
        xcb_flush(c);
        // A notification can find nothing to read, for example when its value is already deleted.
        // The loop then waits for the next one, under the same deadline.
        if (!chunk)
            continue;
        if (chunk->data.isEmpty()) {
            // Empty contents have no chunk before the closing one, so the type must come from
            // that.
            if (out.type == XCB_NONE) {
                out.type = chunk->type;
                out.format = chunk->format;
            }
            return out;
        }
        out.type = chunk->type;
        out.format = chunk->format;
        // Tested before appending, so the buffer never passes 64 MiB: with 60 MiB collected, a
        // chunk of 5 MiB fails the transfer.
        if (out.data.size() + chunk->data.size() > kMaxSavedFormatBytes)
            return fail(QStringLiteral("the selection is too large"));
        out.data.append(chunk->data);
    }
}

Result<QString> X11SelectionTransfer::readText(xcb_atom_t selection, const QDeadlineTimer &deadline)
{
    struct Way {
        QByteArray target;
        bool utf8;
    };
    const Way ways[] = {{"UTF8_STRING", true}, {"text/plain;charset=utf-8", true}, {"STRING", false}};
    QString lastError;
    for (const Way &w : ways) {
        Result<SelectionFormat> got = convert(selection, m_x.atom(w.target), deadline);
        if (!got) {
            lastError = got.error();
            // A refusal moves on to the next target; once the shared deadline has passed, asking
            // again is pointless.
            if (deadline.hasExpired())
                break;
            continue;
        }
        QByteArray bytes = got->data;
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        if (!w.utf8)
            return QString::fromLatin1(bytes);
        // Stateless makes a sequence cut off at the end an error: the bytes E2 82, a euro sign
        // without its last byte, fail. Such a failure ends the search, with no fallback to STRING.
        QStringDecoder decode(QStringConverter::Utf8,
                              QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QString text = decode(bytes);
        if (decode.hasError())
            return fail(QStringLiteral("the selection is not valid UTF-8"));
        return text;
    }
    return fail(lastError);
}

Result<SavedSelection> X11SelectionTransfer::save(xcb_atom_t selection, const QDeadlineTimer &deadline)
{
    SavedSelection saved;
    xcb_connection_t *c = m_x.c();
    XcbPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner)
        return fail(QStringLiteral("lost the X connection"));
    // Having no owner is a success with hadOwner false, which stays distinct from an owner whose
    // formats could not be fetched.
    if (owner->owner == XCB_NONE)
        return saved;
    saved.hadOwner = true;

    QList<xcb_atom_t> targets;
    if (Result<SelectionFormat> t = convert(selection, m_x.atom("TARGETS"), deadline); t && t->format == 32) {
        // An incomplete atom at the end is ignored: 10 bytes give two atoms. Duplicates are
        // dropped, as each would fetch the same data again.
        for (qsizetype i = 0; i + 4 <= t->data.size(); i += 4) {
            xcb_atom_t a;
            std::memcpy(&a, t->data.constData() + i, 4);
            if (a != XCB_NONE && !targets.contains(a))
                targets << a;
        }
    } else if (deadline.hasExpired()) {
        // Only a timeout fails here; a refused or malformed list falls through to the text
        // targets.
        return fail(QStringLiteral("the clipboard owner does not answer"));
    } else {
        // An owner without TARGETS: keep its text at least.
        targets << m_x.atom("UTF8_STRING") << XCB_ATOM_STRING;
    }
    for (xcb_atom_t target : std::as_const(targets)) {
        // One stalling format can use up the time of those after it; what was collected until then
        // is still returned.
        if (deadline.hasExpired())
            break;
        if (isSelectionMetaTarget(m_x.atomName(target)))
            continue;
        // convert() limits only chunked answers, so the size of one delivered whole is checked
        // here. Too large a format is left out without failing the save.
        if (Result<SelectionFormat> f = convert(selection, target, deadline);
            f && f->data.size() <= kMaxSavedFormatBytes)
            saved.formats << *f;
    }
    return saved;
}

} // namespace wl
