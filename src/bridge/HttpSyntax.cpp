/*
 * Checks bytes one by one against the characters HTTP allows in names and in field values,
 * stopping at the first that is refused.
 */
#include "bridge/HttpSyntax.h"

namespace wl {

namespace {

bool isTokenChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~': return true;
    default: return false;
    }
}

} // namespace

bool HttpSyntax::isToken(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    for (char c : bytes) {
        if (!isTokenChar(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool HttpSyntax::isFieldValue(QByteArrayView bytes)
{
    for (char ch : bytes) {
        // With a signed char, bytes from 0x80 would be negative and fail the test below. An empty
        // value passes, unlike an empty token.
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace wl
