/*
 * Turns the bytes of a provider's answer into message text and token counts, and reads displayable
 * text out of JSON that is still being written. feed() settles once whether the body is events or
 * plain, then cuts events into lines and keeps the unfinished tail for its next call. line()
 * parses one chunk, appends its text and hands the chunk to usage(). The text of a plain body is
 * not kept here, so its counts come from readUsage() with the whole body. partialStringField()
 * holds no state and scans its text afresh on each call.
 */
#include "ai/ChatStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace wl {

bool ChatStream::feed(QByteArrayView bytes)
{
    if (m_mode == Mode::Plain)
        return false;
    m_pending.append(bytes.data(), bytes.size());
    if (m_mode == Mode::Unknown) {
        const QByteArray head = m_pending.trimmed();
        if (head.isEmpty())
            return false;
        // Events begin with a field name ("data:", "event:", "id:", "retry:") or a comment.
        static const char *const starts[] = {"data:", "event:", "id:", "retry:", ":"};
        bool events = false, undecided = false;
        // A head shorter than a field name may still become one: "da" waits for more bytes, "data:
        // x" is a stream, and "{" matches nothing, so the body is plain.
        for (const char *start : starts) {
            const QByteArrayView want(start);
            if (head.startsWith(want))
                events = true;
            else if (head.size() < want.size() && want.startsWith(head))
                undecided = true;
        }
        if (!events && undecided)
            return false;
        if (!events) {
            m_mode = Mode::Plain;
            m_pending.clear();
            return false;
        }
        // m_pending still holds the untrimmed bytes from before the decision, so lines that came
        // with them are parsed below.
        m_mode = Mode::Events;
    }
    const qsizetype before = m_content.size();
    qsizetype start = 0;
    for (;;) {
        // A '\n' byte never occurs inside a multi-byte UTF-8 character, so a character split
        // between two pieces is whole again before its line is parsed.
        const qsizetype end = m_pending.indexOf('\n', start);
        if (end < 0)
            break;
        QByteArrayView l(m_pending.constData() + start, end - start);
        if (l.endsWith('\r'))
            l.chop(1);
        line(l);
        start = end + 1;
    }
    // Finished lines go in one removal: after "data: a\ndata: b", start is 8 and "data: b" stays
    // for the next call.
    m_pending.remove(0, start);
    return m_content.size() != before;
}

void ChatStream::line(QByteArrayView l)
{
    if (!l.startsWith("data:"))
        return; // event names, ids, comments and the blank line between events
    QByteArrayView data = l.sliced(5);
    if (data.startsWith(' '))
        data = data.sliced(1);
    // The end marker is not JSON, so it must be caught before parsing.
    if (data == "[DONE]") {
        m_done = true;
        return;
    }
    // Text that does not parse gives an empty object, which adds no text and leaves the counts
    // alone.
    const QJsonObject chunk = QJsonDocument::fromJson(data.toByteArray()).object();
    const QJsonArray choices = chunk.value(QLatin1String("choices")).toArray();
    if (!choices.isEmpty()) {
        const QJsonObject first = choices.first().toObject();
        // Some servers put the whole message in the last chunk instead of a delta.
        QJsonObject delta = first.value(QLatin1String("delta")).toObject();
        if (delta.isEmpty())
            delta = first.value(QLatin1String("message")).toObject();
        m_content += delta.value(QLatin1String("content")).toString();
    }
    // Called outside the test on choices, because a chunk with an empty choices list can still
    // carry the usage.
    usage(chunk);
}

void ChatStream::usage(const QJsonObject &o)
{
    const QJsonObject u = o.value(QLatin1String("usage")).toObject();
    if (u.isEmpty())
        return;
    // A count that is absent keeps its earlier value, -1 if none ever came; a later one replaces
    // it and is not added.
    if (u.contains(QLatin1String("prompt_tokens")))
        m_promptTokens = u.value(QLatin1String("prompt_tokens")).toInteger();
    if (u.contains(QLatin1String("completion_tokens")))
        m_completionTokens = u.value(QLatin1String("completion_tokens")).toInteger();
}

void ChatStream::readUsage(const QByteArray &plainBody)
{
    usage(QJsonDocument::fromJson(plainBody).object());
}

namespace {

// Decodes the JSON string starting at `i` (just after its opening quote) as far as it goes;
// `i` ends after the closing quote, or at the end when the string is not finished.
QString readString(const QString &s, qsizetype &i, bool &closed)
{
    QString out;
    closed = false;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == u'"') {
            ++i;
            closed = true;
            return out;
        }
        if (c != u'\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= s.size())
            break; // the escape is not complete yet
        const QChar e = s.at(i + 1);
        switch (e.unicode()) {
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        // Dropped, so "\r\n" in the answer shows as one line break.
        case 'r': break;
        case 'b':
        case 'f': break;
        case 'u': {
            if (i + 6 > s.size())
                return out; // not complete yet
            bool ok = false;
            const ushort code = s.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok)
                out += QChar(code);
            i += 6;
            continue;
        }
        default: out += e; break; // \" \\ \/
        }
        i += 2;
    }
    // A lone high surrogate waits for its pair.
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

qsizetype skipSpace(const QString &s, qsizetype i)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

// Where the value of `"field":` begins, or -1.
qsizetype valueOf(const QString &s, qsizetype from, const QString &field)
{
    const QString key = u'"' + field + u'"';
    // The quoted name may also occur as a value: in {"a":"text","text":"x"} the first "text" has
    // no colon after it, so the search moves on to the second.
    for (qsizetype k = s.indexOf(key, from); k >= 0; k = s.indexOf(key, k + 1)) {
        const qsizetype colon = skipSpace(s, k + key.size());
        if (colon < s.size() && s.at(colon) == u':')
            return skipSpace(s, colon + 1);
        // The text stops right after the name, so whether it is a key is not known yet.
        if (colon >= s.size())
            return -1;
    }
    return -1;
}

} // namespace

QString partialStringField(const QString &content, const QString &field, const QString &otherField)
{
    qsizetype from = 0;
    const qsizetype think = content.indexOf(QLatin1String("<think>"));
    // The block counts only with nothing but white space before it; until it is closed the result
    // is empty, so a field name inside the reasoning is not taken for the answer.
    if (think >= 0 && content.left(think).trimmed().isEmpty()) {
        const qsizetype end = content.indexOf(QLatin1String("</think>"), think);
        if (end < 0)
            return {};
        from = end + 8;
    }
    qsizetype i = valueOf(content, from, field);
    // The other field is tried only while the first has no value position, whichever comes earlier
    // in the text.
    if (i < 0 && !otherField.isEmpty())
        i = valueOf(content, from, otherField);
    if (i < 0 || i >= content.size())
        return {};
    bool closed = false;
    if (content.at(i) == u'"') {
        ++i;
        return readString(content, i, closed);
    }
    if (content.at(i) != u'[')
        return {};
    QStringList pieces;
    ++i;
    for (;;) {
        i = skipSpace(content, i);
        if (i >= content.size() || content.at(i) != u'"')
            break;
        ++i;
        // An unfinished last string is kept too: ["a","b gives "a" and "b" on two lines.
        pieces.append(readString(content, i, closed));
        if (!closed)
            break;
        i = skipSpace(content, i);
        if (i < content.size() && content.at(i) == u',')
            ++i;
        else
            break;
    }
    return pieces.join(u'\n');
}

} // namespace wl
