#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace wl {

// Turns a response body into text the way the relay promises: a byte-order mark wins,
// then the "charset" parameter of the Content-Type header, else UTF-8. Byte sequences
// that do not decode become U+FFFD. An unknown charset name counts as UTF-8.
// Thread: stateless; safe from any thread.
class CharsetDecoder
{
public:
    static QString decode(QByteArrayView body, QByteArrayView contentType);

    // The charset parameter of a Content-Type value, unquoted, or empty when absent.
    static QByteArray charsetOf(QByteArrayView contentType);
};

} // namespace wl
