#include "ai/AiAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <vector>

namespace wl::AiAnswer {

namespace {

constexpr qsizetype kMaxItems = 10;
constexpr qsizetype kMaxItemLength = 500;

std::unexpected<QString> unusable(const QString &why)
{
    return std::unexpected(why);
}

// A model's text field, trimmed; a list of strings (some models split long texts) is joined.
std::optional<QString> textField(const QJsonValue &v, qsizetype maxLength)
{
    QString s;
    if (v.isString()) {
        s = v.toString();
    } else if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue &p : v.toArray()) {
            if (!p.isString())
                return std::nullopt;
            parts << p.toString();
        }
        s = parts.join(QLatin1Char('\n'));
    } else {
        return std::nullopt;
    }
    s = s.trimmed();
    if (s.isEmpty() || s.size() > maxLength)
        return std::nullopt;
    return s;
}

// The array under `name`, also when the model sent the list itself or one object.
QJsonArray listOf(const QJsonObject &o, const QString &name)
{
    const QJsonValue v = o.value(name);
    if (v.isArray())
        return v.toArray();
    if (v.isObject())
        return QJsonArray{v};
    return {};
}

constexpr int kMaxPasses = 4;
constexpr int kMaxParseAttempts = 16;

// `content` without its reasoning blocks (<think>…</think>, which may hold braces of their
// own); an opening tag that is never closed is left as it is. One scan.
QString withoutReasoning(const QString &content)
{
    static const QString open = QStringLiteral("<think>"), close = QStringLiteral("</think>");
    QString out;
    qsizetype at = 0;
    for (;;) {
        const qsizetype o = content.indexOf(open, at);
        const qsizetype c = o < 0 ? -1 : content.indexOf(close, o + open.size());
        if (c < 0)
            break;
        out += QStringView(content).sliced(at, o - at);
        at = c + close.size();
    }
    if (at == 0)
        return content;
    out += QStringView(content).sliced(at);
    return out;
}

struct Span {
    qsizetype start = 0; // the '{'
    qsizetype end = 0;   // its '}'
};

// Adds every balanced brace pair of text[from…] to `spans`; answers the position of the
// outermost brace still open at the end, or -1.
qsizetype balancedSpans(const QString &text, qsizetype from, std::vector<Span> &spans)
{
    std::vector<qsizetype> open;
    bool inString = false, escaped = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'{') {
            open.push_back(i);
        } else if (open.empty()) {
            continue; // prose: its quotes are not strings
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'}') {
            spans.push_back({open.back(), i});
            open.pop_back();
        }
    }
    return open.empty() ? -1 : open.front();
}

// Whether the span can be an object at all: after "{" and blanks comes a key or "}".
bool opensAnObject(const QString &text, const Span &span)
{
    for (qsizetype i = span.start + 1; i <= span.end; ++i) {
        const QChar c = text.at(i);
        if (c == u' ' || c == u'\n' || c == u'\r' || c == u'\t')
            continue;
        return c == u'"' || c == u'}';
    }
    return false;
}

} // namespace

std::expected<QString, QString> messageContent(const QByteArray &responseBody)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(responseBody, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return unusable(QStringLiteral("服务的回答不是 JSON"));
    const QJsonArray choices = doc.object().value(QStringLiteral("choices")).toArray();
    if (choices.isEmpty())
        return unusable(QStringLiteral("服务的回答里没有内容"));
    const QJsonObject message = choices.first().toObject().value(QStringLiteral("message")).toObject();
    const QJsonValue content = message.value(QStringLiteral("content"));
    if (!content.isString() || content.toString().trimmed().isEmpty())
        return unusable(QStringLiteral("模型的回答是空的"));
    return content.toString();
}

std::expected<QJsonObject, QString> jsonObject(const QString &content)
{
    const QString text = withoutReasoning(content);
    // One pass finds every balanced {…} span (strings inside braces are followed, so braces
    // in them do not count); the spans are then tried outermost first, and the first that
    // parses as an object wins. A pass that ends inside an unclosed brace (a stray "{" or an
    // odd quote in the prose) is run again from just after that brace, a few times at most.
    // Parsing stops after a few candidates: an answer made of braces costs a few scans of
    // its length, never one scan per brace.
    std::vector<Span> spans;
    QSet<qsizetype> tried;
    int attempts = 0;
    qsizetype from = 0;
    for (int pass = 0; pass < kMaxPasses && from < text.size(); ++pass) {
        spans.clear();
        const qsizetype unclosed = balancedSpans(text, from, spans);
        std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
        for (const Span &span : spans) {
            if (tried.contains(span.start) || !opensAnObject(text, span))
                continue;
            tried.insert(span.start);
            if (++attempts > kMaxParseAttempts)
                return unusable(QStringLiteral("模型没有按要求给出 JSON"));
            const QJsonDocument doc =
                QJsonDocument::fromJson(QStringView(text).sliced(span.start, span.end - span.start + 1).toUtf8());
            if (doc.isObject())
                return doc.object();
        }
        if (unclosed < 0)
            break;
        from = unclosed + 1;
    }
    return unusable(QStringLiteral("模型没有按要求给出 JSON"));
}

std::expected<LookupAnswer, QString> lookupResult(AiTask task, const QJsonObject &model,
                                                  const std::optional<LookupAnswer> &dictionaryAnswer)
{
    LookupAnswer out = dictionaryAnswer.value_or(LookupAnswer());
    const AiTaskRow &row = aiTaskRow(task);
    switch (row.shape) {
    case AiShape::Text: {
        const QString field = task == AiTask::Translate ? QStringLiteral("translation") : QStringLiteral("polished");
        QJsonValue v = model.value(field);
        // A model that names the field after the other task still answered the question.
        if (v.isUndefined())
            v = model.value(task == AiTask::Translate ? QStringLiteral("polished") : QStringLiteral("translation"));
        if (v.isUndefined())
            v = model.value(QStringLiteral("text"));
        if (v.isUndefined())
            return unusable(QStringLiteral("缺少 %1 字段").arg(field));
        const auto text = textField(v, 50000);
        if (!text)
            return unusable(QStringLiteral("%1 字段不是非空文本").arg(field));
        out.translations = QStringList{*text};
        break;
    }
    case AiShape::Candidates: {
        if (!model.contains(QStringLiteral("candidates")))
            return unusable(QStringLiteral("缺少 candidates 字段"));
        QList<AnswerCandidate> candidates;
        QStringList seen;
        for (const QJsonValue &item : listOf(model, QStringLiteral("candidates"))) {
            const QJsonObject o = item.toObject();
            const auto spell = textField(o.value(QStringLiteral("spell")), kMaxItemLength);
            if (!spell || seen.contains(spell->toLower()))
                continue;
            seen << spell->toLower();
            WordExplain meaning;
            if (const auto m = textField(o.value(QStringLiteral("meaning")), kMaxItemLength))
                meaning.definitions.append(*m);
            candidates.append({*spell, {std::move(meaning)}});
            if (candidates.size() == kMaxItems)
                break;
        }
        // An empty list is an answer where the task says so (antonyms: "none"), not for related
        // expressions.
        if (candidates.isEmpty() && (!row.emptyListAnswers || !listOf(model, QStringLiteral("candidates")).isEmpty()))
            return unusable(QStringLiteral("没有可用的条目"));
        out.candidates = std::move(candidates);
        break;
    }
    case AiShape::Examples: {
        if (!model.contains(QStringLiteral("examples")))
            return unusable(QStringLiteral("缺少 examples 字段"));
        QList<WordExample> examples;
        for (const QJsonValue &item : listOf(model, QStringLiteral("examples"))) {
            const QJsonObject o = item.toObject();
            const auto source = textField(o.value(QStringLiteral("source")), kMaxItemLength);
            const auto translation = textField(o.value(QStringLiteral("translation")), kMaxItemLength);
            if (!source || !translation)
                continue;
            examples.append({*source, *translation});
            if (examples.size() == kMaxItems)
                break;
        }
        if (examples.isEmpty())
            return unusable(QStringLiteral("没有可用的例句"));
        out.examples = std::move(examples);
        break;
    }
    }
    return out;
}

std::expected<LookupAnswer, QString> read(AiTask task, const QByteArray &responseBody,
                                          const std::optional<LookupAnswer> &dictionaryAnswer)
{
    auto content = messageContent(responseBody);
    if (!content)
        return std::unexpected(content.error());
    auto object = jsonObject(*content);
    if (!object)
        return std::unexpected(object.error());
    return lookupResult(task, *object, dictionaryAnswer);
}

} // namespace wl::AiAnswer
