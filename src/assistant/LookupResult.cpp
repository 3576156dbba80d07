/*
 * Turns the lookup service's JSON answer into typed lists in one pass. The constructor stores the
 * object first, then walks its word, translations and examples entries. Qt's JSON conversions
 * yield an empty value on a type mismatch, so no step needs an error path.
 */
#include "assistant/LookupResult.h"

namespace wl {

namespace {

// Keeps one entry per element, so positions survive: ["a", 5] gives "a" and "".
QStringList stringsOf(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toString());
    return out;
}

} // namespace

LookupResult::LookupResult(QJsonObject object)
    : json(std::move(object))
{
    // Reads from `json`, because `object` was already moved from in the initialiser list.
    const QJsonValue word = json.value(QLatin1String("word"));
    // An empty object still counts as a word, with both of its lists left empty.
    hasWord = word.isObject();
    if (hasWord) {
        const QJsonObject w = word.toObject();
        for (const QJsonValue &p : w.value(QLatin1String("phonetics")).toArray()) {
            if (p.isObject())
                phonetics.append(p.toObject().value(QLatin1String("phonetic")).toString());
        }
        for (const QJsonValue &e : w.value(QLatin1String("explains")).toArray()) {
            if (!e.isObject())
                continue;
            const QJsonObject o = e.toObject();
            explains.append({o.value(QLatin1String("part_of_speech")).toString(),
                             stringsOf(o.value(QLatin1String("definitions")))});
        }
    }
    for (const QJsonValue &t : json.value(QLatin1String("translations")).toArray()) {
        if (t.isObject())
            translations.append(t.toObject().value(QLatin1String("translation")).toString());
    }
    for (const QJsonValue &e : json.value(QLatin1String("examples")).toArray()) {
        if (!e.isObject())
            continue;
        const QJsonObject o = e.toObject();
        examples.append(
            {o.value(QLatin1String("source")).toString(), o.value(QLatin1String("translation")).toString()});
    }
}

} // namespace wl
