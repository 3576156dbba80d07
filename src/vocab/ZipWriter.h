#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace wl {

// Builds a ZIP archive in memory, its members stored uncompressed (every reader takes that).
// Names are UTF-8 (the archive says so); sizes must stay below 4 GiB (no ZIP64).
class ZipWriter
{
public:
    void add(const QString &name, const QByteArray &data, const QDateTime &modified = QDateTime::currentDateTime());
    QByteArray finish() const;

    static quint32 crc32(QByteArrayView data);

private:
    struct Member {
        QByteArray name;
        QByteArray data;
        quint32 crc = 0;
        quint16 dosTime = 0;
        quint16 dosDate = 0;
    };
    QList<Member> m_members;
};

} // namespace wl
