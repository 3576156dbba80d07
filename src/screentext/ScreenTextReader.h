#pragma once

#include "platform/ScreenGrabBackend.h"
#include "screentext/RegionPicker.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace wl {

class OcrEngine;
class RegionOverlay;

// "截图取词"'s host side: takes a still of the desktop, shows it frozen and dimmed on every
// screen, lets the user pick a region (RegionPicker), then reads the text in it (OcrEngine)
// and answers once with a JSON object:
//   {status: "read", text, language ("eng" | "chi_sim"), x, y, width, height}
//   {status: "cancelled"}                     Esc, a right click, or an empty pick
//   {status: "cancelled"}                     ... or when the desktop asked and the user said no
//   {status: "failed", kind, message}         kind: "needs_x11" (no way to capture this
//                                             desktop), "needs_xwayland", "grab", "too_small",
//                                             "too_large", "uniform", "no_model", "failed"
// The overlays hold the keyboard and the pointer only while the user picks: the window that
// had the focus keeps it all along. While they hold the keyboard every key the application
// gets is the picker's, whichever of its windows Qt would hand it to. A second read while one
// is taking the still or picking is answered "cancelled" at once.
// Thread: UI thread. `grabber` and `engine` must outlive the reader.
class ScreenTextReader : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(QJsonObject)>;

    ScreenTextReader(ScreenGrabBackend &grabber, OcrEngine &engine, QObject *parent = nullptr);
    ~ScreenTextReader() override;

    void read(Done done);

    bool picking() const { return m_picker.has_value(); }
    // The picker holds the keyboard and the pointer (it takes them once its window is up).
    bool inputGrabbed() const { return m_inputGrabbed; }
    // The overlay windows while picking (for tests and screenshots).
    QList<QWindow *> overlays() const;

    // The part of the still under `region` (global logical points), at the largest pixel
    // ratio of the screens it covers. Pure; public for tests.
    static QImage crop(const ScreenGrab &grab, QRect region);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // The picker's state changed (for the overlays to repaint).
    void pickChanged();
    // The region was taken; reading starts now.
    void regionTaken(QRect region);

private:
    friend class RegionOverlay;
    const RegionPicker &picker() const { return *m_picker; }
    void startPicking(ScreenGrabBackend::Grabbed grabbed, Done done);
    void handle(const std::function<void(RegionPicker &)> &step);
    void finishPick();
    void closeOverlays();
    void grabInput();
    void setInputGrabbed(bool grabbed);

    ScreenGrabBackend &m_grabber;
    OcrEngine &m_engine;
    std::unique_ptr<ScreenGrab> m_grab;
    std::optional<RegionPicker> m_picker;
    QList<RegionOverlay *> m_overlays;
    QPointer<RegionOverlay> m_inputOwner;
    QTimer m_grabRetry;
    int m_grabTries = 0;
    bool m_inputGrabbed = false;
    bool m_grabbing = false; // the still is being taken
    Done m_done;
};

} // namespace wl
