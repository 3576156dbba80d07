/*
 * Copies the picture of every output through wlr screencopy, over a private Wayland connection
 * that lasts for one call. Binding the registry's globals creates one Output record per output;
 * the listeners then store in it what the compositor tells about the output and its frame. The
 * capture runs in a fixed order: globals, output details, buffer descriptions, copies into shared
 * memory, and last the conversion to upright images. Each step relies on the events of the one
 * before, so the code waits between them. The connection owns all records and protocol objects and
 * releases them on every return.
 */
#include "platform/wayland/WaylandScreencopy.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <QDeadlineTimer>
#include <QTransform>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace wl {

namespace {

// One output with its frame and the memory the frame is copied into. The listeners keep a raw
// pointer to it, so it must not move or be copied while the connection lives.
struct Output {
    wl_output *output = nullptr;
    zxdg_output_v1 *xdg = nullptr;
    QString name;
    QPoint position;   // logical (xdg output), else wl_output's
    QSize logicalSize; // logical (xdg output); empty when unknown
    QSize mode;        // the current mode, in pixels
    int scale = 1;
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;

    // The frame being copied.
    zwlr_screencopy_frame_v1 *frame = nullptr;
    uint32_t format = 0;
    QSize size;
    uint32_t stride = 0;
    bool offered = false; // a wl_shm buffer was described
    bool copying = false;
    bool yInvert = false;
    bool ready = false;
    bool failed = false;
    wl_buffer *buffer = nullptr;
    // MAP_FAILED rather than null means no mapping, as that is what mmap returns on failure.
    void *data = MAP_FAILED;
    size_t bytes = 0;

    // Every handle is tested, because a capture can stop at any step and leave the later ones
    // unset.
    ~Output()
    {
        if (frame)
            zwlr_screencopy_frame_v1_destroy(frame);
        if (buffer)
            wl_buffer_destroy(buffer);
        if (data != MAP_FAILED)
            munmap(data, bytes);
        if (xdg)
            zxdg_output_v1_destroy(xdg);
        if (output)
            wl_output_destroy(output);
    }
};

// The connection and everything bound on it. Its destructor makes the early returns of the
// functions below clean up without code of their own.
struct Connection {
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_shm *shm = nullptr;
    zxdg_output_manager_v1 *xdgOutputs = nullptr;
    zwlr_screencopy_manager_v1 *screencopy = nullptr;
    // The version bound, which can be lower than the one the compositor offers.
    uint32_t screencopyVersion = 0;
    std::vector<std::unique_ptr<Output>> outputs;

    ~Connection()
    {
        // Cleared by hand, since members are destroyed only after this body: the outputs would
        // then destroy their objects on a display already disconnected.
        outputs.clear();
        if (screencopy)
            zwlr_screencopy_manager_v1_destroy(screencopy);
        if (xdgOutputs)
            zxdg_output_manager_v1_destroy(xdgOutputs);
        if (shm)
            wl_shm_destroy(shm);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

// wl_output
void outGeometry(void *data, wl_output *, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char *, const char *,
                 int32_t transform)
{
    auto *o = static_cast<Output *>(data);
    // Once the xdg output has given a logical size, its position holds and a repeated wl_output
    // geometry must not overwrite it.
    if (o->logicalSize.isEmpty())
        o->position = QPoint(x, y);
    o->transform = transform;
}
void outMode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Output *>(data)->mode = QSize(width, height);
}
// Events of no interest still get an empty handler: libwayland aborts the program when an event
// arrives for a null listener entry.
void outDone(void *, wl_output *) {}
void outScale(void *data, wl_output *, int32_t factor)
{
    // At least 1, because the picture's size is divided by it when no logical size is known.
    static_cast<Output *>(data)->scale = std::max(1, factor);
}
void outName(void *data, wl_output *, const char *name)
{
    static_cast<Output *>(data)->name = QString::fromUtf8(name);
}
void outDescription(void *, wl_output *, const char *) {}
const wl_output_listener kOutputListener = {outGeometry, outMode, outDone, outScale, outName, outDescription};

// zxdg_output_v1
void xdgPosition(void *data, zxdg_output_v1 *, int32_t x, int32_t y)
{
    static_cast<Output *>(data)->position = QPoint(x, y);
}
void xdgSize(void *data, zxdg_output_v1 *, int32_t width, int32_t height)
{
    static_cast<Output *>(data)->logicalSize = QSize(width, height);
}
void xdgDone(void *, zxdg_output_v1 *) {}
void xdgName(void *data, zxdg_output_v1 *, const char *name)
{
    // The same field as wl_output's name event fills; both protocols can send it, and the last to
    // arrive stays.
    static_cast<Output *>(data)->name = QString::fromUtf8(name);
}
void xdgDescription(void *, zxdg_output_v1 *, const char *) {}
const zxdg_output_v1_listener kXdgOutputListener = {xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

// zwlr_screencopy_frame_v1
void frameBuffer(void *data, zwlr_screencopy_frame_v1 *, uint32_t format, uint32_t width, uint32_t height,
                 uint32_t stride)
{
    // Only the wl_shm description is kept; the buffer is made from these values later, outside the
    // callback.
    auto *o = static_cast<Output *>(data);
    o->format = format;
    o->size = QSize(int(width), int(height));
    o->stride = stride;
    o->offered = true;
}
void frameFlags(void *data, zwlr_screencopy_frame_v1 *, uint32_t flags)
{
    static_cast<Output *>(data)->yInvert = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}
void frameReady(void *data, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t, uint32_t)
{
    static_cast<Output *>(data)->ready = true;
}
void frameFailed(void *data, zwlr_screencopy_frame_v1 *)
{
    static_cast<Output *>(data)->failed = true;
}
// The dmabuf offer is passed over because the copy goes into shared memory that the CPU can read.
void frameDamage(void *, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t, uint32_t, uint32_t) {}
void frameDmabuf(void *, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t, uint32_t) {}
void frameBufferDone(void *, zwlr_screencopy_frame_v1 *) {}
const zwlr_screencopy_frame_v1_listener kFrameListener = {frameBuffer, frameFlags,  frameReady,     frameFailed,
                                                          frameDamage, frameDmabuf, frameBufferDone};

// Runs once for each global announced. The first shm, xdg output manager and screencopy manager
// are kept, while each wl_output gets a record of its own.
void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto *c = static_cast<Connection *>(data);
    const QLatin1String iface(interface);
    if (iface == QLatin1String(wl_shm_interface.name) && !c->shm) {
        c->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (iface == QLatin1String(wl_output_interface.name)) {
        // Allocated singly, so its address, given to the listener, stays valid when the vector
        // grows.
        auto o = std::make_unique<Output>();
        o->output = static_cast<wl_output *>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 4)));
        wl_output_add_listener(o->output, &kOutputListener, o.get());
        c->outputs.push_back(std::move(o));
    } else if (iface == QLatin1String(zxdg_output_manager_v1_interface.name) && !c->xdgOutputs) {
        c->xdgOutputs = static_cast<zxdg_output_manager_v1 *>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 3)));
    } else if (iface == QLatin1String(zwlr_screencopy_manager_v1_interface.name) && !c->screencopy) {
        // Capped at 3, the highest version whose events the frame listener covers. The caps on the
        // outputs serve the same end: a newer version could send events without a handler.
        c->screencopyVersion = std::min<uint32_t>(version, 3);
        c->screencopy = static_cast<zwlr_screencopy_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, c->screencopyVersion));
    }
}
void globalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener kRegistryListener = {global, globalRemove};

// Dispatches until `done()` holds or the deadline passes; false at the deadline or when the
// connection broke.
template <class Done>
bool dispatchUntil(wl_display *display, Done done, const QDeadlineTimer &deadline)
{
    for (;;) {
        // Events already queued are handled first and done() is tested before the deadline, so a
        // result that has arrived counts even if time has just run out.
        if (wl_display_dispatch_pending(display) < 0)
            return false;
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        // prepare_read refuses while events are queued, so they are dispatched until it succeeds.
        // From then on each path must either read or cancel.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        // EAGAIN means the socket is full for now; the rest of the requests goes out in a later
        // round.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        // Sleeps at most a second per round: with 2500 ms left and a silent compositor, the waits
        // are 1000, 1000 and about 500 ms.
        const int n = ::poll(&p, 1, int(std::clamp<qint64>(deadline.remainingTime(), 0, 1000)));
        if (n > 0) {
            if (wl_display_read_events(display) < 0)
                return false;
        } else {
            // A timeout or an interrupting signal only starts another round, but the announced
            // read has to be withdrawn first.
            wl_display_cancel_read(display);
            if (n < 0 && errno != EINTR)
                return false;
        }
    }
}

// The memory layouts of wl_shm formats as QImage formats (little-endian words).
QImage::Format imageFormat(uint32_t format)
{
    // wl_shm names the channels from the high bits down: an XRGB8888 word is 0xXXRRGGBB, in memory
    // B, G, R, X, which is how Format_RGB32 lies on a little-endian machine. ABGR8888 lies as R,
    // G, B, A and so maps to RGBX8888.
    switch (format) {
    case WL_SHM_FORMAT_ARGB8888: // an output has no transparency
    case WL_SHM_FORMAT_XRGB8888: return QImage::Format_RGB32;
    case WL_SHM_FORMAT_ABGR8888:
    case WL_SHM_FORMAT_XBGR8888: return QImage::Format_RGBX8888;
    case WL_SHM_FORMAT_RGB565: return QImage::Format_RGB16;
    case WL_SHM_FORMAT_ARGB2101010:
    case WL_SHM_FORMAT_XRGB2101010: return QImage::Format_RGB30;
    case WL_SHM_FORMAT_ABGR2101010:
    case WL_SHM_FORMAT_XBGR2101010: return QImage::Format_BGR30;
    case WL_SHM_FORMAT_BGR888: return QImage::Format_RGB888; // bytes R, G, B
    // The capture turns this into an error that names the format.
    default: return QImage::Format_Invalid;
    }
}

// Shared memory of `bytes` for a wl_shm pool; -1 when none can be made.
int sharedMemory(size_t bytes)
{
    const int fd = memfd_create("wordlark-screencopy", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    // A new memfd is empty; touching mapped pages beyond its end would raise SIGBUS.
    if (ftruncate(fd, off_t(bytes)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The output's picture turned from its buffer's orientation to the desktop's.
QImage upright(QImage image, int32_t transform, bool yInvert)
{
    // The row order belongs to the buffer, so it is put right before the output's transform is
    // undone.
    if (yInvert)
        image = image.mirrored(false, true);
    // The transforms run from 0 to 7, the flipped ones from 4. For example 5 is flipped with a
    // quarter turn: 5 % 4 = 1.
    const bool flipped = transform >= WL_OUTPUT_TRANSFORM_FLIPPED;
    const int quarter = transform % 4; // the content was turned this many quarters anticlockwise
    // QTransform turns clockwise for positive angles, as y points down. With transform 1, a
    // 3840x2160 buffer becomes 2160x3840. The mirroring must stay after the turn, as swapping the
    // two gives another picture for odd quarters.
    if (quarter != 0)
        image = image.transformed(QTransform().rotate(90.0 * quarter));
    if (flipped)
        image = image.mirrored(true, false);
    return image;
}

} // namespace

bool waylandOffersScreencopy()
{
    // Tested first because wl_display_connect(nullptr) would otherwise try the default socket
    // name.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    Connection c;
    c.display = wl_display_connect(nullptr);
    if (!c.display)
        return false;
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &kRegistryListener, &c);
    // The roundtrip must come first: it delivers the globals that fill in the two pointers. Shared
    // memory is required as well, since the copy is written into it.
    return wl_display_roundtrip(c.display) >= 0 && c.screencopy && c.shm;
}

// All or nothing: if one output fails, the whole call fails and no partial list is returned.
Result<QList<WaylandOutputPicture>> captureWaylandOutputs(int timeoutMs)
{
    // One deadline for both waits below, so time spent on the descriptions is taken from the
    // copies.
    const QDeadlineTimer deadline(timeoutMs);
    Connection c;
    c.display = wl_display_connect(nullptr);
    if (!c.display)
        return fail(QStringLiteral("cannot connect to the Wayland compositor (WAYLAND_DISPLAY=%1)")
                        .arg(qEnvironmentVariable("WAYLAND_DISPLAY")));
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &kRegistryListener, &c);
    if (wl_display_roundtrip(c.display) < 0)
        return fail(QStringLiteral("the Wayland compositor closed the connection"));
    if (!c.screencopy || !c.shm)
        return fail(QStringLiteral("this Wayland compositor offers no screencopy"));
    if (c.outputs.empty())
        return fail(QStringLiteral("the Wayland compositor has no output"));
    // Optional: without the xdg manager, the position comes from wl_output and the logical size
    // from the scale.
    if (c.xdgOutputs)
        for (const auto &o : c.outputs) {
            o->xdg = zxdg_output_manager_v1_get_xdg_output(c.xdgOutputs, o->output);
            zxdg_output_v1_add_listener(o->xdg, &kXdgOutputListener, o.get());
        }
    // The outputs' details, then every output's frame asked for at once.
    if (wl_display_roundtrip(c.display) < 0)
        return fail(QStringLiteral("the Wayland compositor closed the connection"));
    for (const auto &o : c.outputs) {
        // All frames are requested before waiting for any, which keeps the outputs' stills close
        // in time. The 0 leaves the mouse cursor out of the picture.
        o->frame = zwlr_screencopy_manager_v1_capture_output(c.screencopy, 0, o->output);
        zwlr_screencopy_frame_v1_add_listener(o->frame, &kFrameListener, o.get());
    }
    // Version 3 describes every kind of buffer and ends with buffer_done; the versions before
    // describe the one wl_shm buffer and wait for the copy request.
    const auto described = [&c] {
        for (const auto &o : c.outputs)
            if (!o->offered && !o->failed)
                return false;
        return true;
    };
    if (c.screencopyVersion >= 3) {
        if (wl_display_roundtrip(c.display) < 0)
            return fail(QStringLiteral("the Wayland compositor closed the connection"));
    }
    if (!dispatchUntil(c.display, described, deadline))
        return fail(QStringLiteral("the Wayland compositor did not describe the screen's picture in time"));
    for (const auto &o : c.outputs) {
        if (o->failed)
            return fail(QStringLiteral("the Wayland compositor could not copy output %1").arg(o->name));
        if (imageFormat(o->format) == QImage::Format_Invalid)
            return fail(QStringLiteral("output %1 offers its picture in an unknown format (0x%2)")
                            .arg(o->name)
                            .arg(o->format, 0, 16));
        if (o->size.isEmpty() || o->stride < uint32_t(o->size.width()) || o->size.width() > 32768
            || o->size.height() > 32768)
            return fail(QStringLiteral("output %1 offers a picture of an impossible size").arg(o->name));
        // The stride is in bytes and may include padding, so it sets the size: 15360 bytes by 2160
        // rows make 33177600.
        o->bytes = size_t(o->stride) * size_t(o->size.height());
        const int fd = sharedMemory(o->bytes);
        if (fd < 0)
            return fail(QStringLiteral("no shared memory for the screen's picture"));
        // Shared, so that what the compositor writes shows up here. Stored in the record at once,
        // so that a later return unmaps it.
        o->data = mmap(nullptr, o->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (o->data == MAP_FAILED) {
            close(fd);
            return fail(QStringLiteral("no shared memory for the screen's picture"));
        }
        wl_shm_pool *pool = wl_shm_create_pool(c.shm, fd, int32_t(o->bytes));
        o->buffer =
            wl_shm_pool_create_buffer(pool, 0, o->size.width(), o->size.height(), int32_t(o->stride), o->format);
        // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when
        // the request was made, so both can go now.
        wl_shm_pool_destroy(pool);
        close(fd);
        // Only queued here; the wait after the loop sends the requests, so every output has its
        // buffer before the waiting starts.
        zwlr_screencopy_frame_v1_copy(o->frame, o->buffer);
        o->copying = true;
    }
    const auto copied = [&c] {
        for (const auto &o : c.outputs)
            if (!o->ready && !o->failed)
                return false;
        return true;
    };
    if (!dispatchUntil(c.display, copied, deadline))
        return fail(QStringLiteral("the Wayland compositor did not copy the screen in time"));

    QList<WaylandOutputPicture> out;
    for (const auto &o : c.outputs) {
        if (o->failed)
            return fail(QStringLiteral("the Wayland compositor could not copy output %1").arg(o->name));
        // Wraps the mapping without copying it, hence valid only as long as the record.
        const QImage view(static_cast<const uchar *>(o->data), o->size.width(), o->size.height(), int(o->stride),
                          imageFormat(o->format));
        // A deep copy: the shared memory goes with the connection.
        QImage owned = view.format() == QImage::Format_RGB32 ? view.copy() : view.convertToFormat(QImage::Format_RGB32);
        QImage image = upright(std::move(owned), o->transform, o->yInvert);
        QSize logical = o->logicalSize;
        // Taken after the turn, so the sides of a rotated output are already swapped. 3840x2160 at
        // scale 2 gives 1920x1080.
        if (logical.isEmpty())
            logical = image.size() / o->scale;
        if (logical.isEmpty())
            return fail(QStringLiteral("output %1 has no size").arg(o->name));
        // Derived from the widths rather than the integer scale, so fractional scaling comes out
        // right: 3840 pixels over 2560 logical give 1.5.
        image.setDevicePixelRatio(qreal(image.width()) / logical.width());
        out.append({o->name, QRect(o->position, logical), std::move(image)});
    }
    return out;
}

} // namespace wl
