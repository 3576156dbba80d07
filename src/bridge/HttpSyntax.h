#pragma once

#include <QByteArrayView>

namespace wl {

// HTTP/1.1 message syntax checks used before anything is sent.
class HttpSyntax
{
public:
    // A token: one or more of the visible ASCII characters allowed in method and header
    // names (letters, digits and !#$%&'*+-.^_`|~).
    static bool isToken(QByteArrayView bytes);

    // A header field value: no control characters other than horizontal tab (bytes
    // 0x00-0x08, 0x0A-0x1F and 0x7F are refused); bytes 0x80 and above pass as they are.
    static bool isFieldValue(QByteArrayView bytes);
};

} // namespace wl
