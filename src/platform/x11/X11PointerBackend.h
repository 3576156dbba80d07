#pragma once

#include "platform/PointerBackend.h"
#include "platform/ScreenMap.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace wl {

// The pointer from the X server (QueryPointer on the root window), converted from device
// pixels to logical points with the screens' scaling, as Qt places windows.
// Thread: construct on the UI thread (it follows screen changes there); pointerPosition()
// from any thread.
class X11PointerBackend : public QObject, public PointerBackend
{
    Q_OBJECT
public:
    explicit X11PointerBackend(QObject *parent = nullptr);

    QPoint pointerPosition() const override;
    // The pointer while it lies over an X window; nothing over none (in a Wayland session the
    // X pointer is then wherever it last left the X windows). Thread: any.
    std::optional<QPoint> pointerOverWindow() const;

private:
    void refreshScreens();

    std::atomic<std::shared_ptr<const ScreenMap>> m_screens;
};

} // namespace wl
