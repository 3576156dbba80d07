/*
 * Runs one screen reading from request to JSON answer: read() grabs the screens, startPicking()
 * builds the picker and an overlay per screen, handle() applies each input step, and finishPick()
 * crops the chosen region and hands it to the engine. The picker exists only while the user picks,
 * and together with m_grabbing it marks the reader as busy. The overlays, the picker and the
 * stored callback belong to one pick and are let go before its callback runs.
 */
#include "screentext/ScreenTextReader.h"

#include "ocr/OcrEngine.h"
#include "platform/ScreenGrabBackend.h"
#include "screentext/RegionOverlay.h"

#include <QCursor>
#include <QFuture>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace wl {

namespace {

QJsonObject failed(const QString &kind, const QString &message)
{
    return {{QStringLiteral("status"), QStringLiteral("failed")},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("message"), message}};
}

QJsonObject cancelled()
{
    return {{QStringLiteral("status"), QStringLiteral("cancelled")}};
}

QString kindOf(OcrFailure::Kind kind)
{
    switch (kind) {
    case OcrFailure::TooSmall: return QStringLiteral("too_small");
    case OcrFailure::TooLarge: return QStringLiteral("too_large");
    case OcrFailure::Uniform: return QStringLiteral("uniform");
    case OcrFailure::NoModel: return QStringLiteral("no_model");
    case OcrFailure::Failed: break;
    }
    return QStringLiteral("failed");
}

QScreen *screenAt(QRect geometry)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->geometry() == geometry)
            return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

ScreenTextReader::ScreenTextReader(ScreenGrabBackend &grabber, OcrEngine &engine, QObject *parent)
    : QObject(parent)
    , m_grabber(grabber)
    , m_engine(engine)
{
    // The overlay can take the keyboard and pointer only once it is on screen; the X server
    // may also refuse while another client holds a grab for a moment.
    m_grabRetry.setInterval(20);
    connect(&m_grabRetry, &QTimer::timeout, this, &ScreenTextReader::grabInput);
}

ScreenTextReader::~ScreenTextReader()
{
    closeOverlays();
}

QList<QWindow *> ScreenTextReader::overlays() const
{
    QList<QWindow *> out;
    for (RegionOverlay *o : m_overlays)
        out.append(o);
    return out;
}

QImage ScreenTextReader::crop(const ScreenGrab &grab, QRect region)
{
    // The sharpest screen the region touches sets the resolution, so none of its detail is lost;
    // parts from screens of a lower ratio are scaled up.
    qreal ratio = 1.0;
    for (const ScreenGrab::Screen &s : grab.screens)
        if (s.geometry.intersects(region))
            ratio = std::max(ratio, s.image.devicePixelRatio());
    const QSize size(qRound(region.width() * ratio), qRound(region.height() * ratio));
    if (region.isEmpty() || size.isEmpty())
        return {};
    QImage out(size, QImage::Format_RGB32);
    // Parts of the region that no screen covers, as beside screens of unequal height, stay white.
    out.fill(Qt::white);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const ScreenGrab::Screen &s : grab.screens) {
        const QRect part = s.geometry.intersected(region);
        if (part.isEmpty())
            continue;
        const qreal r = s.image.devicePixelRatio();
        // Source in the screen's pixels, target in the output's. For a region from x 1900, 200
        // wide, over a ratio 1 screen ending at 1920 and a ratio 2 screen beginning there, the
        // output is 400 wide: the first part takes 20 source pixels into 0 to 40, the second takes
        // 360 into 40 to 400.
        const QRectF from(QPointF(part.topLeft() - s.geometry.topLeft()) * r, QSizeF(part.size()) * r);
        const QRectF to(QPointF(part.topLeft() - region.topLeft()) * ratio, QSizeF(part.size()) * ratio);
        QImage plain = s.image;
        plain.setDevicePixelRatio(1.0);
        p.drawImage(to, plain, from);
    }
    return out;
}

void ScreenTextReader::read(Done done)
{
    // A second request is answered as cancelled and leaves the running one alone. Once the pick is
    // over and only recognition runs, a new read is accepted.
    if (m_picker || m_grabbing) {
        done(cancelled());
        return;
    }
    m_grabbing = true;
    // The grab answers at once or, when the desktop asks the user first, later.
    QPointer<ScreenTextReader> self(this);
    m_grabber.grab([self, done = std::move(done)](ScreenGrabBackend::Grabbed grabbed) mutable {
        if (!self)
            return; // the application is going
        self->m_grabbing = false;
        self->startPicking(std::move(grabbed), std::move(done));
    });
}

void ScreenTextReader::startPicking(ScreenGrabBackend::Grabbed grabbed, Done done)
{
    if (!grabbed) {
        const ScreenGrabFailure &why = grabbed.error();
        switch (why.kind) {
        case ScreenGrabFailure::Cancelled: done(cancelled()); return;
        case ScreenGrabFailure::NeedsX11: done(failed(QStringLiteral("needs_x11"), why.message)); return;
        case ScreenGrabFailure::NeedsXwayland: done(failed(QStringLiteral("needs_xwayland"), why.message)); return;
        case ScreenGrabFailure::Failed: break;
        }
        done(failed(QStringLiteral("grab"), why.message));
        return;
    }
    m_grab = std::make_unique<ScreenGrab>(std::move(*grabbed));
    m_done = std::move(done);
    // The user takes longer to pick than the models take to load.
    m_engine.warmUp();

    QRect desktop;
    for (const ScreenGrab::Screen &s : m_grab->screens)
        desktop = desktop.united(s.geometry);
    const QPoint pointer = QCursor::pos();
    m_picker.emplace(desktop, m_grab->windows, pointer);

    for (const ScreenGrab::Screen &s : m_grab->screens) {
        auto *overlay = new RegionOverlay(*this, screenAt(s.geometry), s.geometry, s.image, m_grab->managedOverlays);
        m_overlays.append(overlay);
        // The first overlay is the fallback and the one under the pointer replaces it, so input
        // still has an owner when the pointer is over none of the grabbed screens.
        if (s.geometry.contains(pointer) || !m_inputOwner)
            m_inputOwner = overlay;
    }
    for (qsizetype i = 0; i < m_overlays.size(); ++i) {
        m_overlays[i]->showOverScreen();
        m_grabber.placeOverlay(m_overlays[i], m_grab->screens[i]);
    }
    for (RegionOverlay *o : m_overlays)
        o->raise();
    m_grabTries = 0;
    grabInput();
}

void ScreenTextReader::grabInput()
{
    if (!m_inputOwner)
        return;
    const bool keys = m_inputOwner->setKeyboardGrabEnabled(true);
    const bool mouse = m_inputOwner->setMouseGrabEnabled(true);
    setInputGrabbed(keys && mouse);
    // The first try is immediate and up to 100 more follow at 20 ms, so it gives up after about 2
    // seconds. The overlays then stay up without the full grab.
    if (m_inputGrabbed || ++m_grabTries > 100) {
        m_grabRetry.stop();
        return;
    }
    m_grabRetry.start();
}

void ScreenTextReader::setInputGrabbed(bool grabbed)
{
    // Retries can report the same state again; the event filter is installed and removed only on a
    // change.
    if (grabbed == m_inputGrabbed)
        return;
    m_inputGrabbed = grabbed;
    if (grabbed)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool ScreenTextReader::eventFilter(QObject *watched, QEvent *event)
{
    // While the picker holds the keyboard every key the application gets is the picker's. Qt
    // hands a key to the window it last saw take the focus, though, and the window manager may
    // give one of this application's windows the focus during the pick (the keyboard grab does
    // not stop that): such keys go to the picker, and no shortcut of that window fires.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!watched->isWindowType() || !m_inputOwner)
        return false;
    for (RegionOverlay *o : std::as_const(m_overlays))
        if (watched == o)
            return false;
    // An accepted override keeps Qt from trying the key as a shortcut; the key press that follows
    // is then redirected below.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    // The sent event passes through this filter again, where the overlay check above lets it reach
    // the window.
    QCoreApplication::sendEvent(m_inputOwner, event);
    return true;
}

void ScreenTextReader::handle(const std::function<void(RegionPicker &)> &step)
{
    if (!m_picker)
        return;
    step(*m_picker);
    // finishPick() must come after this: it resets the picker and closes the overlays that the
    // signal repaints.
    Q_EMIT pickChanged();
    if (m_picker->outcome() != RegionPicker::Outcome::Picking)
        finishPick();
}

void ScreenTextReader::closeOverlays()
{
    m_grabRetry.stop();
    setInputGrabbed(false);
    if (m_inputOwner) {
        m_inputOwner->setKeyboardGrabEnabled(false);
        m_inputOwner->setMouseGrabEnabled(false);
    }
    for (RegionOverlay *o : std::as_const(m_overlays)) {
        o->hide();
        // Deferred deletion, because the call can come from inside one of these windows' own event
        // handlers.
        o->deleteLater();
    }
    m_overlays.clear();
}

void ScreenTextReader::finishPick()
{
    const RegionPicker picker = *m_picker;
    m_picker.reset();
    closeOverlays();
    // The pick's state is moved to locals and cleared before done runs, so the callback may call
    // read() again. m_done is set to null explicitly, as a moved-from std::function is otherwise
    // left in an unspecified state.
    Done done = std::move(m_done);
    m_done = nullptr;
    std::unique_ptr<ScreenGrab> grab = std::move(m_grab);
    if (picker.outcome() != RegionPicker::Outcome::Taken) {
        done(cancelled());
        return;
    }
    const QRect region = picker.region();
    Q_EMIT regionTaken(region);
    QImage image = crop(*grab, region);
    // With the reader as context, the continuation runs in the reader's thread, and not at all
    // once the reader is destroyed; done is then never called.
    m_engine.recognize(std::move(image)).then(this, [done, region](const OcrResult &read) {
        if (!read) {
            done(failed(kindOf(read.error().kind), read.error().message));
            return;
        }
        done({{QStringLiteral("status"), QStringLiteral("read")},
              {QStringLiteral("text"), read->text},
              {QStringLiteral("language"),
               read->language == OcrLanguage::English ? QStringLiteral("eng") : QStringLiteral("chi_sim")},
              {QStringLiteral("x"), region.x()},
              {QStringLiteral("y"), region.y()},
              {QStringLiteral("width"), region.width()},
              {QStringLiteral("height"), region.height()}});
    });
}

} // namespace wl
