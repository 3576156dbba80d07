#pragma once

#include <QByteArray>
#include <QStringView>

namespace wl {

// Appends `text` to `out` as a JSON string literal (quotes included), UTF-8 encoded.
// Lone surrogates become U+FFFD, so the output is always valid JSON and valid UTF-8.
void appendJsonString(QByteArray &out, QStringView text);

inline QByteArray jsonString(QStringView text)
{
    QByteArray out;
    appendJsonString(out, text);
    return out;
}

} // namespace wl
