#pragma once

#include <QImage>
#include <QRasterWindow>

namespace wl {

class ScreenTextReader;

// One screen's part of the region picker: a borderless window over the whole screen that
// shows the screen's still, dimmed, with the highlighted region bright and outlined and its
// size beside it. Its input goes to the reader's picker.
// Thread: UI thread; owned by the reader.
class RegionOverlay : public QRasterWindow
{
    Q_OBJECT
public:
    // `managed`: a full-screen window of the window manager's (see ScreenGrab), else one it
    // leaves alone, above everything.
    RegionOverlay(ScreenTextReader &reader, QScreen *screen, QRect geometry, QImage still, bool managed = false);
    // Shows the window over its screen.
    void showOverScreen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ScreenTextReader &m_reader;
    QRect m_geometry; // global logical
    QImage m_still;
    bool m_managed = false;
};

} // namespace wl
