/*
 * Turns a dictionary lookup's JSON answer into the plain text kept with a saved word. describe()
 * asks the engine for the base form, looks that form up, and hands the reply's body to the two
 * static helpers. Both read the same `word` object and give empty text where a key is absent, so a
 * partial answer yields partial text, not a failure.
 */
#include "vocab/DictionaryWords.h"

#include "engine/LookupEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace wl {

namespace {

// JSON that does not parse, or has no `word`, comes out as an empty object; describe() relies on
// that to spot an answer without a word.
QJsonObject wordOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().value(QLatin1String("word")).toObject();
}

} // namespace

QString DictionaryWords::meaningText(const QByteArray &answerJson)
{
    QStringList lines;
    for (const QJsonValue &g : wordOf(answerJson).value(QLatin1String("explains")).toArray()) {
        const QJsonObject o = g.toObject();
        QStringList defs;
        for (const QJsonValue &d : o.value(QLatin1String("definitions")).toArray())
            if (d.isString() && !d.toString().isEmpty())
                defs << d.toString();
        // A group without a usable definition adds no line, not even its part of speech.
        if (defs.isEmpty())
            continue;
        const QString pos = o.value(QLatin1String("part_of_speech")).toString();
        lines << (pos.isEmpty() ? QString() : pos + u' ') + defs.join(QStringLiteral("；"));
    }
    return lines.join(u'\n');
}

QString DictionaryWords::phoneticText(const QByteArray &answerJson)
{
    const QJsonArray phonetics = wordOf(answerJson).value(QLatin1String("phonetics")).toArray();
    return phonetics.isEmpty() ? QString() : phonetics.first().toObject().value(QLatin1String("phonetic")).toString();
}

std::optional<DictionaryWord> DictionaryWords::describe(const QString &word) const
{
    if (!m_engine)
        return std::nullopt;
    const std::optional<QString> base = m_engine->baseForm(word);
    // Without a base form the trimmed input itself is looked up.
    const QString headword = base.value_or(word.trimmed());
    LookupRequest request{QStringLiteral("translation"), QStringLiteral("prefix"), QString(), QString(),
                          headword.toUtf8()};
    // A dictionary answer only: a sentence would go to the AI service and wait for it.
    const LookupEngine::Step step = m_engine->lookupStep(request);
    // A known base form is still returned, with empty texts, when the lookup gives no good reply.
    if (!step.reply || !step.reply->ok())
        return base ? std::optional<DictionaryWord>(DictionaryWord{*base, {}, {}}) : std::nullopt;
    const QByteArray body = step.reply->body;
    if (wordOf(body).isEmpty())
        return base ? std::optional<DictionaryWord>(DictionaryWord{*base, {}, {}}) : std::nullopt;
    return DictionaryWord{headword, phoneticText(body), meaningText(body)};
}

} // namespace wl
