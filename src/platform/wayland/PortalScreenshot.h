#pragma once

#include "core/Result.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>

namespace wl {

// One screenshot of the whole desktop through the desktop portal's Screenshot interface
// (GNOME, KDE Plasma and the other portal desktops): the portal may ask the user first, then
// answers with the URI of a picture file it wrote. The file is read, never changed or
// removed (the desktop may keep it in the user's own pictures folder).
// Thread: UI thread only.
class PortalScreenshot : public QObject
{
    Q_OBJECT
public:
    struct Outcome {
        enum Kind {
            Taken,     // `image` holds the picture
            Cancelled, // the user said no
            NoPortal,  // no portal, or one without Screenshot
            Failed,    // the portal failed, or its picture could not be read (`message`)
        };
        Kind kind = Failed;
        QImage image;
        QString message;
    };
    using Done = std::function<void(Outcome)>;

    // How long the portal may take to answer, asking the user included.
    static constexpr int answerTimeoutMs = 120000;
    // The largest picture file read (a desktop of four 8K monitors as PNG fits).
    static constexpr qint64 maxFileBytes = 512ll * 1024 * 1024;

    explicit PortalScreenshot(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalScreenshot() override;

    // Asks for the picture; `done` is called once (never after the object is gone). A second
    // request while one is open is answered Failed at once.
    void take(Done done);
    bool busy() const { return static_cast<bool>(m_done); }

    // Reads the picture the portal named: a local file:// URI of a regular file (opened
    // without blocking: a FIFO or device is refused) of at most maxFileBytes, decoded by its
    // contents.
    static Result<QImage> readPicture(const QString &uri);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results, const QDBusMessage &message);

private:
    void listen(const QString &path);
    void finish(Outcome outcome);

    QDBusConnection m_bus;
    QString m_request; // the request object the answer comes on
    QStringList m_listening;
    QTimer m_timeout;
    Done m_done;
    int m_tokens = 0;
};

} // namespace wl
