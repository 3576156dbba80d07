/*
 * Checks a query in two stages: raw bytes are bounded and decoded, then the decoded text goes
 * through the exact length limit and the white space cleanup. Length is measured before blanks
 * collapse, so an overlong run of spaces is refused too.
 */
#include "engine/QueryText.h"

#include <QStringDecoder>

namespace wl {

std::expected<QString, QueryError> checkedQuery(const QByteArray &utf8)
{
    // Cheap bound before decoding: a UTF-16 unit takes at most 3 UTF-8 bytes (4 per pair).
    if (utf8.size() > kMaxQueryLength * 3)
        return std::unexpected(QueryError{413, QStringLiteral("查询文本过长（最多 %1 个字符）").arg(kMaxQueryLength)});
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        return std::unexpected(QueryError{400, QStringLiteral("查询文本不是有效的 UTF-8 编码")});
    return checkedQuery(QStringView(text));
}

std::expected<QString, QueryError> checkedQuery(QStringView text)
{
    if (text.size() > kMaxQueryLength)
        return std::unexpected(QueryError{413, QStringLiteral("查询文本过长（最多 %1 个字符）").arg(kMaxQueryLength)});
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (QChar c : text) {
        const bool blank = c.isSpace() || c.category() == QChar::Other_Control || c == u'\u200b' || c == u'\ufeff';
        if (blank) {
            // A blank only sets a flag, and the space is written once a visible character follows;
            // leading and trailing blanks thus vanish, and "  a \t b " gives "a b".
            space = !out.isEmpty();
            continue;
        }
        if (space) {
            out.append(u' ');
            space = false;
        }
        out.append(c);
    }
    return out;
}

} // namespace wl
