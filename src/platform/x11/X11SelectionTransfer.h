#pragma once

#include "core/Result.h"
#include "platform/x11/X11Connection.h"

#include <QDeadlineTimer>
#include <QList>

namespace wl {

// One format of a selection's contents, as its owner delivered it.
struct SelectionFormat {
    xcb_atom_t target = XCB_NONE; // what was asked for (UTF8_STRING, image/png, ...)
    xcb_atom_t type = XCB_NONE;   // the property type the owner answered with
    uint8_t format = 8;           // 8, 16 or 32
    QByteArray data;
};

// A selection's whole contents, kept so they can be offered again later.
struct SavedSelection {
    bool hadOwner = false;
    QList<SelectionFormat> formats;
};

// Reading selections as a requestor (ICCCM conversions, including INCR transfers).
// Thread: works on the caller's connection; the caller owns `requestor`, an unmapped window
// of that connection that selects PropertyChange events.
class X11SelectionTransfer
{
public:
    X11SelectionTransfer(X11Connection &x, xcb_window_t requestor);

    // Asks the owner of `selection` for `target`; fails when there is no owner, the owner
    // refuses, or `deadline` passes.
    Result<SelectionFormat> convert(xcb_atom_t selection, xcb_atom_t target, const QDeadlineTimer &deadline);

    // The selection as UTF-8 text: UTF8_STRING, then text/plain;charset=utf-8, then
    // STRING (Latin-1). Invalid UTF-8 fails. A trailing NUL some owners add is dropped.
    Result<QString> readText(xcb_atom_t selection, const QDeadlineTimer &deadline);

    // Every format the owner offers (its TARGETS), for restoring later. Formats the owner
    // does not deliver before `deadline` are left out; fails only when the owner does not
    // answer at all.
    Result<SavedSelection> save(xcb_atom_t selection, const QDeadlineTimer &deadline);

    // Largest contents kept per format when saving.
    static constexpr qsizetype kMaxSavedFormatBytes = 64 * 1024 * 1024;

private:
    Result<SelectionFormat> readIncremental(xcb_atom_t property, SelectionFormat out, const QDeadlineTimer &deadline);

    X11Connection &m_x;
    xcb_window_t m_requestor;
};

// Targets that describe a selection rather than carry its contents; never saved.
bool isSelectionMetaTarget(const QByteArray &name);

} // namespace wl
