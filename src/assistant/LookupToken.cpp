/*
 * Draws 16 random bytes and formats them as a UUID string.
 */
#include "assistant/LookupToken.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QUuid>

namespace wl {

QString newLookupToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char *>(words), sizeof words);
    // Only the high nibble changes: 0xab becomes 0x4b, keeping four random bits.
    bytes[6] = char((uchar(bytes[6]) & 0x0f) | 0x40); // version 4
    bytes[8] = char((uchar(bytes[8]) & 0x3f) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toLower();
}

} // namespace wl
