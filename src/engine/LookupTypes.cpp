/*
 * Converts lookup requests and answers between typed values and the names and JSON used outside.
 * Incoming names pass through lookupRequestFromNames, which lookupRequestFromWire extends with the
 * check of the query text. Answers go out through lookupAnswerJson and come back through answerOf,
 * which reads the same field names, so the two must change together. In both directions an unset
 * field differs from an empty one. Replies are turned into an HTTP body or a ServiceError from
 * their status, kind and message.
 */
#include "engine/LookupTypes.h"

#include "core/EnumTable.h"
#include "engine/JsonText.h"
#include "engine/QueryText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <array>
#include <utility>

namespace wl {
namespace {

// Each enum's names, in the order of its values.
constexpr auto kKindNames = [] {
    // Taken from the row table at compile time, so a kind's name is written in one place only.
    std::array<std::u16string_view, std::size(kLookupKindRows)> names{};
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = kLookupKindRows[i].name;
    return names;
}();
// Names and rows are found by using the enum value as an index, so a misplaced row would silently
// give another kind's name.
static_assert(rowsInEnumOrder(kLookupKindRows, &LookupKindRow::kind),
              "kLookupKindRows: one row per kind, in the order of the enum");
// The position is the enum value here too, but no assertion guards these two tables: a new value
// needs its name at the same position, and the array size raised.
constexpr std::array<std::u16string_view, 2> kModelNames{u"translation", u"polish"};
constexpr std::array<std::u16string_view, 3> kToneNames{u"concise", u"friendly", u"professional"};

// A value outside the table yields the first name instead of reading past the end.
template <typename Enum, size_t N>
QString nameOf(const std::array<std::u16string_view, N> &names, Enum value)
{
    const auto i = size_t(value);
    const std::u16string_view name = names[i < N ? i : 0];
    return QString(reinterpret_cast<const QChar *>(name.data()), qsizetype(name.size()));
}

// An empty name selects the first value, so an omitted tone means "concise". Other names must
// match exactly, case included: "Polish" gives nullopt.
template <typename Enum, size_t N>
std::optional<Enum> valueOf(const std::array<std::u16string_view, N> &names, QStringView name)
{
    if (name.isEmpty())
        return Enum(0);
    for (size_t i = 0; i < N; ++i) {
        if (name == QStringView(names[i].data(), qsizetype(names[i].size())))
            return Enum(i);
    }
    return std::nullopt;
}

// A request value echoed in an error message: short and printable.
QString shown(QStringView value)
{
    QString v = value.left(40).toString();
    for (QChar &c : v) {
        if (!c.isPrint())
            c = u'?';
    }
    return v;
}

// Every kind's name, as the error of an unknown kind lists them: "prefix、suggestion … 或 example".
QString kindChoices()
{
    QStringList names;
    for (const LookupKindRow &row : kLookupKindRows)
        names << QString(reinterpret_cast<const QChar *>(row.name.data()), qsizetype(row.name.size()));
    // Taken off the list so that it can follow "或": three names a, b, c give "a、b 或 c". The table
    // must have at least one row.
    const QString last = names.takeLast();
    return names.join(u'、') + QStringLiteral(" 或 ") + last;
}

void appendStrings(QByteArray &out, const QStringList &strings)
{
    out.append('[');
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (i)
            out.append(',');
        appendJsonString(out, strings.at(i));
    }
    out.append(']');
}

// A word's sense groups always name their part of speech; a candidate's only when it has one.
void appendExplains(QByteArray &out, const QList<WordExplain> &explains, bool alwaysPartOfSpeech)
{
    out.append('[');
    for (qsizetype i = 0; i < explains.size(); ++i) {
        const WordExplain &e = explains.at(i);
        if (i)
            out.append(',');
        out.append('{');
        if (alwaysPartOfSpeech || !e.partOfSpeech.isEmpty()) {
            out.append("\"part_of_speech\":");
            appendJsonString(out, e.partOfSpeech);
            out.append(',');
        }
        out.append("\"definitions\":");
        appendStrings(out, e.definitions);
        out.append('}');
    }
    out.append(']');
}

// A missing key or a value that is not a string gives an empty string, so callers need no type
// checks.
QString stringOf(const QJsonObject &o, QLatin1String key)
{
    return o.value(key).toString();
}

// Anything but an array gives an empty list. An element that is not a string becomes an empty
// string, so the others keep their positions.
QStringList stringsOf(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toString());
    return out;
}

} // namespace

// Entries that are not objects are dropped, unlike in the candidate list, where they keep their
// place as empty ones.
QList<WordExplain> explainsFromJson(const QJsonValue &value)
{
    QList<WordExplain> out;
    for (const QJsonValue &e : value.toArray()) {
        if (!e.isObject())
            continue;
        const QJsonObject o = e.toObject();
        out.append({stringOf(o, QLatin1String("part_of_speech")), stringsOf(o.value(QLatin1String("definitions")))});
    }
    return out;
}

// Gives code outside this file the candidate form, in which an empty part of speech is left out.
void appendCandidateExplainsJson(QByteArray &out, const QList<WordExplain> &explains)
{
    appendExplains(out, explains, false);
}

namespace {

// A field that is absent or of the wrong JSON type stays unset, while an empty array gives an
// empty list. lookupAnswerJson keeps that difference: it omits the first and writes [] for the
// second.
LookupAnswer answerOf(const QJsonObject &json)
{
    LookupAnswer answer;
    if (const QJsonValue word = json.value(QLatin1String("word")); word.isObject()) {
        const QJsonObject w = word.toObject();
        AnswerWord entry;
        // Each {"phonetic": ...} object is flattened to its string; lookupAnswerJson wraps it
        // again. An object without that key still adds an empty string.
        for (const QJsonValue &p : w.value(QLatin1String("phonetics")).toArray()) {
            if (p.isObject())
                entry.phonetics.append(stringOf(p.toObject(), QLatin1String("phonetic")));
        }
        entry.explains = explainsFromJson(w.value(QLatin1String("explains")));
        answer.word = std::move(entry);
    }
    if (const QJsonValue t = json.value(QLatin1String("translations")); t.isArray()) {
        QStringList pieces;
        for (const QJsonValue &piece : t.toArray()) {
            if (piece.isObject())
                pieces.append(stringOf(piece.toObject(), QLatin1String("translation")));
        }
        answer.translations = std::move(pieces);
    }
    if (const QJsonValue c = json.value(QLatin1String("candidates")); c.isArray()) {
        QList<AnswerCandidate> list;
        for (const QJsonValue &value : c.toArray()) {
            // An entry that is no object, or has no string spell, is an empty spell: the
            // list keeps the service's order and length.
            const QJsonObject o = value.toObject();
            list.append({stringOf(o, QLatin1String("spell")), explainsFromJson(o.value(QLatin1String("explains")))});
        }
        answer.candidates = std::move(list);
    }
    if (const QJsonValue e = json.value(QLatin1String("examples")); e.isArray()) {
        QList<WordExample> list;
        for (const QJsonValue &value : e.toArray()) {
            if (!value.isObject())
                continue;
            const QJsonObject o = value.toObject();
            list.append({stringOf(o, QLatin1String("source")), stringOf(o, QLatin1String("translation"))});
        }
        answer.examples = std::move(list);
    }
    return answer;
}

} // namespace

// A kind outside the table gets the first row, the same fallback as in nameOf, so the reference is
// valid for any value.
const LookupKindRow &lookupKindRow(LookupKind kind)
{
    const auto i = size_t(kind);
    return kLookupKindRows[i < std::size(kLookupKindRows) ? i : 0];
}

QString lookupKindName(LookupKind kind)
{
    return nameOf(kKindNames, kind);
}
std::optional<LookupKind> lookupKindFromName(QStringView name)
{
    return valueOf<LookupKind>(kKindNames, name);
}
QString lookupModelName(LookupModel model)
{
    return nameOf(kModelNames, model);
}
std::optional<LookupModel> lookupModelFromName(QStringView name)
{
    return valueOf<LookupModel>(kModelNames, name);
}
QString lookupToneName(LookupTone tone)
{
    return nameOf(kToneNames, tone);
}
std::optional<LookupTone> lookupToneFromName(QStringView name)
{
    return valueOf<LookupTone>(kToneNames, name);
}

// Checks model, kind, engine and tone in that order and reports only the first bad one. Kind and
// tone may be empty and then take their first value.
std::expected<LookupRequest, QString> lookupRequestFromNames(QStringView model, QStringView kind, QStringView engine,
                                                             QStringView tone)
{
    LookupRequest request;
    // The model names the page: there is no default.
    const auto m = model.isEmpty() ? std::nullopt : lookupModelFromName(model);
    // Without the separate test for empty above, valueOf would accept a missing model as
    // "translation".
    if (!m)
        return std::unexpected(QStringLiteral("未知的模式“%1”：应为 translation 或 polish").arg(shown(model)));
    const auto k = lookupKindFromName(kind);
    if (!k)
        return std::unexpected(QStringLiteral("未知的查询类型“%1”：应为 %2").arg(shown(kind), kindChoices()));
    if (!engine.isEmpty() && engine != u"ai")
        return std::unexpected(QStringLiteral("未知的引擎“%1”：应为 ai 或留空").arg(shown(engine)));
    const auto t = lookupToneFromName(tone);
    if (!t)
        return std::unexpected(
            QStringLiteral("未知的语气“%1”：应为 concise、friendly 或 professional").arg(shown(tone)));
    request.model = *m;
    request.kind = *k;
    // Only "" and "ai" get this far, so any text here means AI.
    request.ai = !engine.isEmpty();
    request.tone = *t;
    return request;
}

std::expected<LookupRequest, LookupReply> lookupRequestFromWire(QStringView model, QStringView kind, QStringView engine,
                                                                QStringView tone, const QByteArray &query)
{
    // Names are checked before the query, so a request wrong in both ways gets the 400 about the
    // name.
    auto request = lookupRequestFromNames(model, kind, engine, tone);
    if (!request)
        return std::unexpected(LookupReply::error(400, request.error()));
    auto text = checkedQuery(query);
    if (!text)
        return std::unexpected(LookupReply::error(text.error().status, text.error().message));
    request->text = std::move(*text);
    // The two results have different error types, so the request is moved out and wrapped anew
    // instead of returning `request` itself.
    return std::move(*request);
}

ServiceError LookupReply::toError() const
{
    ServiceError::Kind k = kind;
    // A kind that was set explicitly wins; the status is only consulted when there is none. For
    // example 413 becomes BadRequest and 500 falls through to HttpStatus.
    if (k == ServiceError::Kind::None) {
        switch (status) {
        case 400:
        case 413: k = ServiceError::Kind::BadRequest; break;
        case 429: k = ServiceError::Kind::RateLimited; break;
        case 501: k = ServiceError::Kind::Unconfigured; break;
        case 503: k = ServiceError::Kind::Engine; break;
        case 504: k = ServiceError::Kind::Timeout; break;
        default: k = ServiceError::Kind::HttpStatus; break;
        }
    }
    // The wait is passed on for rate limiting only; every other kind gets -1.
    return ServiceError(k, message, status, k == ServiceError::Kind::RateLimited ? retryAfterSeconds : -1);
}

QByteArray LookupReply::httpBody() const
{
    // An error body is the bare message, not JSON, so a client must look at the status before
    // parsing.
    if (!ok())
        return message.toUtf8();
    // With a shared AnswerText the JSON comes from there. The engine may then have left `answer`
    // empty, so encoding it directly in that case would lose the content.
    return text ? text->of(answer) : lookupAnswerJson(answer);
}

QByteArray lookupAnswerJson(const LookupAnswer &answer)
{
    QByteArray out;
    out.reserve(4096);
    out.append('{');
    bool first = true;
    // Puts the comma before every field but the first, whichever fields are set. Names are written
    // without escaping, so they must be plain literals. An answer with no field set gives {}.
    const auto key = [&out, &first](const char *name) {
        if (!first)
            out.append(',');
        first = false;
        out.append('"');
        out.append(name);
        out.append("\":");
    };
    if (answer.word) {
        key("word");
        out.append("{\"phonetics\":[");
        for (qsizetype i = 0; i < answer.word->phonetics.size(); ++i) {
            if (i)
                out.append(',');
            out.append("{\"phonetic\":");
            appendJsonString(out, answer.word->phonetics.at(i));
            out.append('}');
        }
        out.append("],\"explains\":");
        // True keeps part_of_speech even when empty; candidates below pass false and omit it.
        appendExplains(out, answer.word->explains, true);
        out.append('}');
    }
    if (answer.translations) {
        key("translations");
        out.append('[');
        for (qsizetype i = 0; i < answer.translations->size(); ++i) {
            if (i)
                out.append(',');
            out.append("{\"translation\":");
            appendJsonString(out, answer.translations->at(i));
            out.append('}');
        }
        out.append(']');
    }
    if (answer.candidates) {
        key("candidates");
        out.append('[');
        for (qsizetype i = 0; i < answer.candidates->size(); ++i) {
            const AnswerCandidate &c = answer.candidates->at(i);
            if (i)
                out.append(',');
            out.append("{\"spell\":");
            appendJsonString(out, c.spell);
            out.append(",\"explains\":");
            appendExplains(out, c.explains, false);
            out.append('}');
        }
        out.append(']');
    }
    if (answer.examples) {
        key("examples");
        out.append('[');
        for (qsizetype i = 0; i < answer.examples->size(); ++i) {
            const WordExample &e = answer.examples->at(i);
            if (i)
                out.append(',');
            out.append("{\"source\":");
            appendJsonString(out, e.source);
            out.append(",\"translation\":");
            appendJsonString(out, e.translation);
            out.append('}');
        }
        out.append(']');
    }
    out.append('}');
    return out;
}

std::expected<LookupAnswer, QString> lookupAnswerFromJson(const QByteArray &json)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error == QJsonParseError::NoError)
        return answerOf(doc.object()); // an array answer has none of the fields
    // A bare JSON value ("null", "42", "\"x\"") is valid JSON that carries no field either.
    QJsonParseError wrappedErr{};
    // Wrapping in brackets lets the parser accept a bare value: 42 becomes [42]. The size test
    // rejects text that is only valid because of the brackets, such as "1,2" with two elements or
    // empty input with none.
    const QJsonDocument wrapped = QJsonDocument::fromJson(QByteArray("[") + json + QByteArray("]"), &wrappedErr);
    if (wrappedErr.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return LookupAnswer();
    // Reports the first parse, whose offset refers to the caller's text; the wrapped one is
    // shifted by the added bracket.
    return std::unexpected(QStringLiteral("%1 at offset %2").arg(err.errorString()).arg(err.offset));
}

// For callers that already hold a parsed object; there is no syntax left to fail on, so it returns
// the answer directly.
LookupAnswer lookupAnswerFromJson(const QJsonObject &json)
{
    return answerOf(json);
}

} // namespace wl
