#pragma once

#include "core/LookupControl.h"
#include "core/ServiceError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

class QJsonObject;
class QJsonValue;

namespace wl {

// What a lookup asks for besides the plain answer.
enum class LookupKind { Prefix, Suggestion, Form, Antonym, Example };

// The kinds, one row each in the order of the enum (the order of the launcher's feature row
// too): the name the HTTP interface, the settings file and the views use, and whether the AI
// answers it for a word when the request allows the AI (engine "ai") and a provider is set;
// the others come from the dictionary alone. What the views call a kind is theirs.
struct LookupKindRow {
    LookupKind kind;
    std::u16string_view name;
    bool aiWordFeature;
};
inline constexpr LookupKindRow kLookupKindRows[] = {
    {LookupKind::Prefix, u"prefix", false},  {LookupKind::Suggestion, u"suggestion", true},
    {LookupKind::Form, u"form", false},      {LookupKind::Antonym, u"antonym", true},
    {LookupKind::Example, u"example", true},
};
const LookupKindRow &lookupKindRow(LookupKind kind);
// Which page asks: a translation (words, phrases, sentences) or a polish of the text.
enum class LookupModel { Translation, Polish };
// How a polish or an AI translation should sound.
enum class LookupTone { Concise, Friendly, Professional };

// Every kind, in the order of the enum.
inline constexpr auto kLookupKinds = [] {
    std::array<LookupKind, std::size(kLookupKindRows)> kinds{};
    for (size_t i = 0; i < kinds.size(); ++i)
        kinds[i] = kLookupKindRows[i].kind;
    return kinds;
}();

// The names the HTTP interface, the settings file and the views use for these values:
// "prefix", "suggestion", "form", "antonym", "example"; "translation", "polish"; "concise",
// "friendly", "professional". fromName: an empty name is the first value (Prefix,
// Translation, Concise); nullopt for any other text.
QString lookupKindName(LookupKind kind);
std::optional<LookupKind> lookupKindFromName(QStringView name);
QString lookupModelName(LookupModel model);
std::optional<LookupModel> lookupModelFromName(QStringView name);
QString lookupToneName(LookupTone tone);
std::optional<LookupTone> lookupToneFromName(QStringView name);

// One lookup, from the keystroke that asks for it to the engine that answers it.
struct LookupRequest {
    LookupModel model = LookupModel::Translation;
    LookupKind kind = LookupKind::Prefix;
    bool ai = false; // the AI may answer (engine "ai")
    LookupTone tone = LookupTone::Concise;
    // As typed; the engine checks it (length, white space: checkedQuery).
    QString text;
    // Set by the asker once nobody waits for the answer any more (a client that went away);
    // a service call made for the request may then be given up. Null: never.
    std::shared_ptr<const std::atomic<bool>> abandoned;
    // In-process callers only: give up, streamed AI text, pause before an AI request. May be null.
    LookupControlPtr control;
    // The asker reads nothing but the reply's JSON (httpBody(): a server). A dictionary answer
    // whose JSON was written before may then come as that JSON alone, `answer` left empty.
    bool jsonOnly = false;
};

// The request named by the values of the HTTP interface (model, kind, engine, tone), the text
// left empty; or the Chinese text of a 400 that names the value that is not known.
std::expected<LookupRequest, QString> lookupRequestFromNames(QStringView model, QStringView kind, QStringView engine,
                                                             QStringView tone);

struct LookupReply;
// The same with the query's raw bytes as HTTP carries them (UTF-8, checked by checkedQuery);
// the refusal is the reply to serve (400 or 413 with its text).
std::expected<LookupRequest, LookupReply> lookupRequestFromWire(QStringView model, QStringView kind, QStringView engine,
                                                                QStringView tone, const QByteArray &query);

// One sense group of a word: a part of speech (may be empty) and its definitions.
struct WordExplain {
    QString partOfSpeech;
    QStringList definitions;
    friend bool operator==(const WordExplain &, const WordExplain &) = default;
};

// One example sentence in the language of the query, with its translation.
struct WordExample {
    QString source;
    QString translation;
    friend bool operator==(const WordExample &, const WordExample &) = default;
};

// The dictionary entry of the word looked up.
struct AnswerWord {
    QStringList phonetics;
    QList<WordExplain> explains;
    friend bool operator==(const AnswerWord &, const AnswerWord &) = default;
};

// One entry of a list of words: a completion, a correction, a related word, an antonym, a
// form. `explains` are short definitions (a part of speech only when the service gave one).
struct AnswerCandidate {
    QString spell;
    QList<WordExplain> explains;
    friend bool operator==(const AnswerCandidate &, const AnswerCandidate &) = default;
};

// A lookup's answer. Each part is there or not: a word answers with its entry, its
// translation and the list of the kind asked for (candidates, or examples for "example"); a
// beginning of a word or a misspelling with candidates alone; a sentence or a polish with
// translations alone; an empty text with nothing.
struct LookupAnswer {
    std::optional<AnswerWord> word;
    std::optional<QStringList> translations; // the pieces, in order
    std::optional<QList<AnswerCandidate>> candidates;
    std::optional<QList<WordExample>> examples;

    bool isEmpty() const { return !word && !translations && !candidates && !examples; }
    // The pieces of `translations` joined with nothing between them.
    QString translation() const { return translations ? translations->join(QString()) : QString(); }
    // The word's first phonetic, or "".
    QString phonetic() const { return word ? word->phonetics.value(0) : QString(); }
    friend bool operator==(const LookupAnswer &, const LookupAnswer &) = default;
};

QByteArray lookupAnswerJson(const LookupAnswer &answer);

// An answer's JSON, written when first asked for and then kept: shared by the replies made
// from one cached answer, so a server writes a repeated answer once. Any thread.
class AnswerText
{
public:
    const QByteArray &of(const LookupAnswer &answer) const
    {
        std::call_once(m_once, [&] {
            m_json = lookupAnswerJson(answer);
            m_json.squeeze(); // kept as long as its answer: no room to grow
            m_written.store(true, std::memory_order_release);
        });
        return m_json;
    }
    // Whether the JSON is written: of() then returns it, whatever answer it is given.
    bool written() const { return m_written.load(std::memory_order_acquire); }

private:
    mutable std::once_flag m_once;
    mutable QByteArray m_json;
    mutable std::atomic<bool> m_written{false};
};

// The outcome of a lookup: an answer, or an error status with a short Chinese text that the
// launcher shows after "服务请求失败：Error: request: ". An error may name its kind (a
// provider's bad key, rate limit, unknown model …); without one, toError() reads the kind from
// the status.
struct LookupReply {
    int status = 200;
    LookupAnswer answer;                                // when ok(); see LookupRequest::jsonOnly
    QString message;                                    // when not ok()
    ServiceError::Kind kind = ServiceError::Kind::None; // None: read from the status
    int retryAfterSeconds = -1;
    // The answer's JSON once written, when the answer came from a cache (may be null).
    std::shared_ptr<const AnswerText> text;

    static LookupReply answered(LookupAnswer answer, std::shared_ptr<const AnswerText> text = nullptr)
    {
        LookupReply reply{200, std::move(answer), {}};
        reply.text = std::move(text);
        return reply;
    }
    static LookupReply error(int status, const QString &message) { return {status, {}, message}; }
    // An error of a known kind, served with `status` (a provider's 401 is no 401 of ours: pass
    // the status the caller should see, e.g. 502).
    static LookupReply failure(int status, ServiceError::Kind kind, const QString &message, int retryAfter = -1)
    {
        return {status, {}, message, kind, retryAfter};
    }

    bool ok() const { return status == 200; }
    // The typed form of an error reply: its own kind when it has one, else by status:
    // 400/413 BadRequest, 429 RateLimited, 501 Unconfigured, 503 Engine, 504 Timeout, any
    // other HttpStatus. detail = message, httpStatus = status.
    ServiceError toError() const;

    // As HTTP serves it: the answer as a JSON object (lookupAnswerJson), or the message as
    // plain text.
    QByteArray httpBody() const;
    QByteArray contentType() const
    {
        return ok() ? QByteArrayLiteral("application/json; charset=utf-8")
                    : QByteArrayLiteral("text/plain; charset=utf-8");
    }
};

// The answer as the HTTP interface serves it, UTF-8: {"word":{"phonetics":[{"phonetic":…}],
// "explains":[{"part_of_speech":…,"definitions":[…]}]},"translations":[{"translation":…}],
// "candidates":[{"spell":…,"explains":[{"definitions":[…]}]}],"examples":[{"source":…,
// "translation":…}]}, parts in this order and only those present.
QByteArray lookupAnswerJson(const LookupAnswer &answer);

// Reads an answer of that shape from another service. Every field is optional and of unchecked
// type: a missing or mistyped part counts as absent, an element of the wrong type in an array
// is skipped (a mistyped definition or string field reads as ""). Fails (with the parser's
// message) only when `json` is not JSON; a JSON value other than an object is an empty answer.
std::expected<LookupAnswer, QString> lookupAnswerFromJson(const QByteArray &json);
LookupAnswer lookupAnswerFromJson(const QJsonObject &json);

// A candidate's explains as the interface writes them: [{"definitions":[…]}], with
// "part_of_speech" where one is named; and read back as leniently as a whole answer.
void appendCandidateExplainsJson(QByteArray &out, const QList<WordExplain> &explains);
QList<WordExplain> explainsFromJson(const QJsonValue &explains);

} // namespace wl
