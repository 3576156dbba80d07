#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

namespace wl {

// Reads a chat-completions answer as it arrives. A provider asked to stream answers with
// server-sent events ("data: {chat.completion.chunk}" lines, "data: [DONE]" at the end); one
// that does not stream answers with one JSON object. Both end as the same message text.
// Thread: one reader per transfer, fed on one thread.
class ChatStream
{
public:
    // The next piece of the body. Returns true when the message text grew.
    bool feed(QByteArrayView bytes);

    // Whether the body is a stream of events (known from its first bytes).
    bool isEventStream() const { return m_mode == Mode::Events; }
    // The message text of the chunks read so far (event streams only).
    const QString &content() const { return m_content; }
    // The provider's `usage` when it sent one (in the last chunk, or in a plain answer).
    qint64 promptTokens() const { return m_promptTokens; }
    qint64 completionTokens() const { return m_completionTokens; }
    bool sawDone() const { return m_done; }

    // The usage of a plain (not streamed) answer body.
    void readUsage(const QByteArray &plainBody);

private:
    enum class Mode { Unknown, Events, Plain };
    void line(QByteArrayView line);
    void usage(const QJsonObject &o);

    Mode m_mode = Mode::Unknown;
    QByteArray m_pending; // an incomplete line
    QString m_content;
    qint64 m_promptTokens = -1;
    qint64 m_completionTokens = -1;
    bool m_done = false;
};

// The text of one string field of the JSON object a model is writing, read from its first
// characters on: the value of `field` (or of `otherField`) as far as it has been written,
// escapes decoded, a list of strings joined with line breaks. A leading reasoning block
// (<think>…</think>) is skipped. "" until the value has begun. Only for showing the answer
// while it comes: the whole answer is still checked once it is complete.
QString partialStringField(const QString &content, const QString &field, const QString &otherField = {});

} // namespace wl
