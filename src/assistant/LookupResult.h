#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace wl {

// The lookup service's answer, kept as the JSON object it is. Every field is optional and of
// unchecked type; the accessors below read it tolerantly (a missing or mistyped field counts
// as absent/empty) and never fail.
struct LookupResult {
    QJsonObject json;

    bool hasWord() const { return json.value(QStringLiteral("word")).isObject(); }
    QJsonObject word() const { return json.value(QStringLiteral("word")).toObject(); }
    QJsonArray candidates() const;   // array of {spell, explains:[{definitions:[...]}]}
    QJsonArray translations() const; // array of {translation}
    QJsonArray examples() const;     // array of {source, translation}
};

} // namespace wl
