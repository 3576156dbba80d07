#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace wl::test {

// How the fake provider answers one chat-completions request.
struct ChatScript {
    // The message text, in the pieces it is sent in (one server-sent event each).
    QStringList pieces;
    int firstDelayMs = 0; // before the first piece
    int pieceDelayMs = 0; // between pieces
    // false: one plain chat.completion JSON object (a provider that does not stream), sent
    // after firstDelayMs, whatever the request asked.
    bool stream = true;
    int status = 200; // any other status: `errorBody` as the whole answer
    QByteArray errorBody;
    int promptTokens = -1; // with completionTokens: a `usage` in the last chunk (or object)
    int completionTokens = -1;
};

// An OpenAI-compatible provider on a loopback port, on its own threads: answers POST
// /v1/chat/completions as its script says, streaming pieces with delays, and records each
// request, when its pieces went out and whether the client went away before the end (a
// closed connection seen while waiting or writing).
// Thread: the script runs on a connection thread; every member may be called from any thread.
class FakeChatProvider
{
public:
    using Clock = std::chrono::steady_clock;
    using Script = std::function<ChatScript(const QJsonObject &requestBody)>;

    struct Seen {
        QJsonObject body; // the request body
        QString userText; // its last user message
        bool askedToStream = false;
        bool wentAway = false; // the client closed before the last piece was written
        bool finished = false; // the whole answer was written
        bool done = false;     // the connection is over (finished or went away)
        Clock::time_point arrived;
        Clock::time_point firstPieceAt; // when the first piece was written (epoch: none)
    };

    explicit FakeChatProvider(Script script);
    ~FakeChatProvider();
    FakeChatProvider(const FakeChatProvider &) = delete;
    FakeChatProvider &operator=(const FakeChatProvider &) = delete;

    void setScript(Script script);
    quint16 port() const;
    // "http://127.0.0.1:<port>/v1"
    QString baseUrl() const;

    QList<Seen> requests() const;
    int count() const;
    void clear();
    // Waits (without an event loop of the caller) until `n` requests arrived / are over.
    bool waitForRequests(int n, int timeoutMs = 5000) const;
    bool waitForDone(int n, int timeoutMs = 5000) const;

    // A script that streams `content` as JSON {"<field>": "<text>"} in pieces of `pieceChars`
    // characters of the text (the braces and the key come in the first and last pieces).
    static ChatScript jsonField(const QString &field, const QString &text, int pieceChars, int firstDelayMs,
                                int pieceDelayMs);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace wl::test
