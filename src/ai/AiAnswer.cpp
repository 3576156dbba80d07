#include "ai/AiAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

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

QJsonObject base(const QByteArray &dictionaryAnswer)
{
    if (dictionaryAnswer.isEmpty())
        return {};
    return QJsonDocument::fromJson(dictionaryAnswer).object();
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
    QString text = content;
    // A reasoning block comes before the answer and may itself hold braces.
    static const QRegularExpression think(QStringLiteral("<think>.*?</think>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    text.remove(think);
    // Try every '{' as the start of an object, outermost first; a balanced candidate that
    // parses wins. Strings are followed so braces inside them do not count.
    for (qsizetype start = text.indexOf(u'{'); start >= 0; start = text.indexOf(u'{', start + 1)) {
        int depth = 0;
        bool inString = false, escaped = false;
        for (qsizetype i = start; i < text.size(); ++i) {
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
            if (c == u'"') {
                inString = true;
            } else if (c == u'{') {
                ++depth;
            } else if (c == u'}' && --depth == 0) {
                const QJsonDocument doc = QJsonDocument::fromJson(text.mid(start, i - start + 1).toUtf8());
                if (doc.isObject())
                    return doc.object();
                break;
            }
        }
    }
    return unusable(QStringLiteral("模型没有按要求给出 JSON"));
}

std::expected<QByteArray, QString> lookupResult(AiTask task, const QJsonObject &model, const QByteArray &dictionaryAnswer)
{
    QJsonObject out = base(dictionaryAnswer);
    switch (task) {
    case AiTask::Translate:
    case AiTask::Polish: {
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
        out.insert(QStringLiteral("translations"), QJsonArray{QJsonObject{{QStringLiteral("translation"), *text}}});
        break;
    }
    case AiTask::Related:
    case AiTask::Antonyms: {
        if (!model.contains(QStringLiteral("candidates")))
            return unusable(QStringLiteral("缺少 candidates 字段"));
        QJsonArray candidates;
        QStringList seen;
        for (const QJsonValue &item : listOf(model, QStringLiteral("candidates"))) {
            const QJsonObject o = item.toObject();
            const auto spell = textField(o.value(QStringLiteral("spell")), kMaxItemLength);
            if (!spell || seen.contains(spell->toLower()))
                continue;
            seen << spell->toLower();
            QJsonObject c{{QStringLiteral("spell"), *spell}};
            QJsonArray definitions;
            if (const auto meaning = textField(o.value(QStringLiteral("meaning")), kMaxItemLength))
                definitions.append(*meaning);
            c.insert(QStringLiteral("explains"), QJsonArray{QJsonObject{{QStringLiteral("definitions"), definitions}}});
            candidates.append(c);
            if (candidates.size() == kMaxItems)
                break;
        }
        // An empty list is an answer for antonyms ("none"), not for related expressions.
        if (candidates.isEmpty() && (task == AiTask::Related || !listOf(model, QStringLiteral("candidates")).isEmpty()))
            return unusable(QStringLiteral("没有可用的条目"));
        out.insert(QStringLiteral("candidates"), candidates);
        break;
    }
    case AiTask::Examples: {
        if (!model.contains(QStringLiteral("examples")))
            return unusable(QStringLiteral("缺少 examples 字段"));
        QJsonArray examples;
        for (const QJsonValue &item : listOf(model, QStringLiteral("examples"))) {
            const QJsonObject o = item.toObject();
            const auto source = textField(o.value(QStringLiteral("source")), kMaxItemLength);
            const auto translation = textField(o.value(QStringLiteral("translation")), kMaxItemLength);
            if (!source || !translation)
                continue;
            examples.append(QJsonObject{{QStringLiteral("source"), *source}, {QStringLiteral("translation"), *translation}});
            if (examples.size() == kMaxItems)
                break;
        }
        if (examples.isEmpty())
            return unusable(QStringLiteral("没有可用的例句"));
        out.insert(QStringLiteral("examples"), examples);
        break;
    }
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

std::expected<QByteArray, QString> read(AiTask task, const QByteArray &responseBody, const QByteArray &dictionaryAnswer)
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
