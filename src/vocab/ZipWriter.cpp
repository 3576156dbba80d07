/*
 * Packs named byte blocks into a ZIP archive held in one byte array, without compressing them.
 * Adding a member works out its checksum and packed time at once, so writing the archive only lays
 * out stored values. Writing builds two streams in one pass: the members with their local headers,
 * and a central directory that points back at them. The directory goes after the last member,
 * followed by the record that says where it starts. Writing leaves the collected members as they
 * are, so it can be repeated.
 */
#include "vocab/ZipWriter.h"

#include <QtEndian>

#include <array>

namespace wl {

namespace {

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Flag bit 11 marks the name as UTF-8; the local header and the directory entry must both carry
// it.
constexpr quint16 kUtf8Names = 1u << 11;

} // namespace

quint32 ZipWriter::crc32(QByteArrayView data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    // The cast matters where char is signed: a byte of 0x80 or more would be sign-extended. Empty
    // input skips the loop and gives 0.
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void ZipWriter::add(const QString &name, const QByteArray &data, const QDateTime &modified)
{
    Member m;
    m.name = name.toUtf8();
    m.data = data;
    m.crc = crc32(data);
    const QDateTime local = modified.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // DOS time counts in two-second steps: 13:45:31 packs as 13 << 11 | 45 << 5 | 15 = 28079.
    m.dosTime = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    // Years count from 1980 and earlier ones are raised to it: 2024-05-17 packs as 44 << 9 | 5 <<
    // 5 | 17 = 22705.
    m.dosDate = quint16((std::max(d.year(), 1980) - 1980) << 9 | (d.month() << 5) | d.day());
    m_members.append(std::move(m));
}

QByteArray ZipWriter::finish() const
{
    QByteArray out;
    QByteArray directory;
    for (const Member &m : m_members) {
        // Taken before the local header is written, because the directory entry must point at that
        // header's first byte.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20); // version needed: 2.0
        put16(out, kUtf8Names);
        put16(out, 0); // stored
        put16(out, m.dosTime);
        put16(out, m.dosDate);
        put32(out, m.crc);
        // Stored data has equal packed and unpacked sizes, hence the same value twice.
        put32(out, quint32(m.data.size()));
        put32(out, quint32(m.data.size()));
        put16(out, quint16(m.name.size()));
        put16(out, 0);
        out.append(m.name);
        out.append(m.data);

        put32(directory, 0x02014b50);
        put16(directory, 0x0314); // made by: Unix, 2.0
        put16(directory, 20);
        put16(directory, kUtf8Names);
        put16(directory, 0);
        put16(directory, m.dosTime);
        put16(directory, m.dosDate);
        put32(directory, m.crc);
        put32(directory, quint32(m.data.size()));
        put32(directory, quint32(m.data.size()));
        put16(directory, quint16(m.name.size()));
        put16(directory, 0);              // extra
        put16(directory, 0);              // comment
        put16(directory, 0);              // disk
        put16(directory, 0);              // internal attributes
        // The Unix mode sits in the upper 16 bits.
        put32(directory, 0100644u << 16); // external: a regular file, rw-r--r--
        put32(directory, offset);
        directory.append(m.name);
    }
    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(m_members.size()));
    put16(out, quint16(m_members.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

} // namespace wl
