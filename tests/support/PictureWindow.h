#pragma once

#include <QImage>
#include <QPainter>
#include <QRasterWindow>

namespace wl::test {

// A frameless window showing a picture at its own size, placed where the test puts it.
class PictureWindow : public QRasterWindow
{
public:
    explicit PictureWindow(QImage picture)
        : m_picture(std::move(picture))
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint);
        resize(m_picture.size());
    }
    void setPicture(QImage picture)
    {
        m_picture = std::move(picture);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_picture); }

private:
    QImage m_picture;
};

} // namespace wl::test
