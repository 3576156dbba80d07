#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace wl::test {

// Read-only look at the windows of the X server named by $DISPLAY, as another client sees
// them. For tests that check what a user would see.
class X11Probe
{
public:
    X11Probe();
    ~X11Probe();
    X11Probe(const X11Probe &) = delete;
    X11Probe &operator=(const X11Probe &) = delete;

    bool connected() const { return m_display != nullptr; }

    struct Window {
        unsigned long id = 0;
        QString title;
        QRect geometry;      // physical pixels, relative to its parent
        bool mapped = false; // map state IsViewable
        bool overrideRedirect = false;
        QStringList netWmState; // atom names in _NET_WM_STATE
        QStringList windowType; // atom names in _NET_WM_WINDOW_TYPE
        bool hasMotifNoDecorations = false;
    };

    // Every client window (any depth) whose title is `title`, owned by process `pid` when
    // pid > 0.
    QList<Window> findByTitle(const QString &title, qint64 pid = 0) const;
    // Every top-level window currently viewable.
    QList<Window> mappedWindows() const;

private:
    Window describe(unsigned long id) const;
    void *m_display = nullptr;
};

} // namespace wl::test
