/*
 * Reads window properties over a separate Xlib connection, so tests see what the server holds and
 * not what Qt believes. Both searches walk the window tree and fill their results through
 * describe(). Windows may vanish between two requests; the error handler keeps that from ending
 * the process, and the failed calls leave default values in the result. Without a display both
 * searches return an empty list.
 */
#include "support/X11Probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

namespace wl::test {

namespace {

Display *dpy(void *d)
{
    return static_cast<Display *>(d);
}

// Returns an empty list when the property is missing. At most 64 atoms are read, as the length
// counts 32-bit units.
QStringList atomList(Display *d, ::Window w, const char *property)
{
    QStringList out;
    Atom prop = XInternAtom(d, property, False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, w, prop, 0, 64, False, XA_ATOM, &type, &format, &n, &after, &data) == Success && data) {
        // Xlib hands out format 32 data as an array of unsigned long, also where long has 64 bits,
        // so the cast to Atom fits.
        auto *atoms = reinterpret_cast<Atom *>(data);
        for (unsigned long i = 0; i < n; ++i) {
            char *name = XGetAtomName(d, atoms[i]);
            out << QString::fromLatin1(name);
            XFree(name);
        }
        XFree(data);
    }
    return out;
}

// Gives 0 when the window does not carry the property, which matches no pid that findByTitle
// filters by.
qint64 windowPid(Display *d, ::Window w)
{
    Atom prop = XInternAtom(d, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(d, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success
        && data) {
        if (n == 1)
            pid = static_cast<qint64>(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// Windows come and go while we walk the tree; a vanished window is not an error here.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

X11Probe::X11Probe()
    : m_display(XOpenDisplay(nullptr))
{
    // Xlib's default handler exits the process on an error. The handler is process-wide, so it
    // also covers other Xlib connections and stays after this object is gone.
    XSetErrorHandler(ignoreXErrors);
}

X11Probe::~X11Probe()
{
    if (m_display)
        XCloseDisplay(dpy(m_display));
}

X11Probe::Window X11Probe::describe(unsigned long id) const
{
    Display *d = dpy(m_display);
    Window w;
    w.id = id;
    char *name = nullptr;
    // This reads WM_NAME, not _NET_WM_NAME.
    if (XFetchName(d, id, &name) && name) {
        w.title = QString::fromUtf8(name);
        XFree(name);
    }
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(d, id, &attrs)) {
        w.geometry = QRect(attrs.x, attrs.y, attrs.width, attrs.height);
        // A window that is mapped inside an unmapped parent is IsUnviewable and counts as not
        // mapped.
        w.mapped = attrs.map_state == IsViewable;
        w.overrideRedirect = attrs.override_redirect;
    }
    w.netWmState = atomList(d, id, "_NET_WM_STATE");
    w.windowType = atomList(d, id, "_NET_WM_WINDOW_TYPE");
    Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    // AnyPropertyType, because the hints are not stored under a standard type such as CARDINAL.
    // The fields are flags, functions, decorations, so 2, 0, 0 means no decorations.
    if (XGetWindowProperty(d, id, motif, 0, 5, False, AnyPropertyType, &type, &format, &n, &after, &data) == Success
        && data) {
        auto *v = reinterpret_cast<unsigned long *>(data);
        // flags bit 1 = decorations field valid; decorations 0 = none.
        if (n >= 3 && (v[0] & 2) && v[2] == 0)
            w.hasMotifNoDecorations = true;
        XFree(data);
    }
    return w;
}

QList<X11Probe::Window> X11Probe::findByTitle(const QString &title, qint64 pid) const
{
    QList<Window> out;
    if (!m_display)
        return out;
    Display *d = dpy(m_display);
    // Recursion is needed because a window manager may reparent clients into frames, which puts
    // them below the root's direct children. Unmapped windows are found too; callers look at
    // `mapped`.
    std::function<void(::Window)> walk = [&](::Window parent) {
        ::Window root = 0, par = 0, *children = nullptr;
        unsigned int count = 0;
        // A window that vanished since its parent was listed just ends this branch.
        if (!XQueryTree(d, parent, &root, &par, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i) {
            char *name = nullptr;
            if (XFetchName(d, children[i], &name) && name) {
                const bool match = QString::fromUtf8(name) == title;
                XFree(name);
                // The title is compared first, which saves the pid request for windows that do not
                // match.
                if (match && (pid <= 0 || windowPid(d, children[i]) == pid))
                    out << describe(children[i]);
            }
            walk(children[i]);
        }
        if (children)
            XFree(children);
    };
    walk(DefaultRootWindow(d));
    return out;
}

QList<X11Probe::Window> X11Probe::mappedWindows() const
{
    QList<Window> out;
    if (!m_display)
        return out;
    Display *d = dpy(m_display);
    ::Window root = 0, par = 0, *children = nullptr;
    unsigned int count = 0;
    // Direct children of the root, bottom of the stack first; under a reparenting window manager
    // these include frames instead of the clients.
    if (XQueryTree(d, DefaultRootWindow(d), &root, &par, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            Window w = describe(children[i]);
            if (w.mapped)
                out << w;
        }
        if (children)
            XFree(children);
    }
    return out;
}

} // namespace wl::test
