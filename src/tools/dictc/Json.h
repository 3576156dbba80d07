#pragma once

#include "engine/JsonText.h"

#include <QByteArray>
#include <QStringList>

namespace wl::dictc {

// JSON array of strings.
inline QByteArray jsonStringArray(const QStringList &items)
{
    QByteArray out("[");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out.append(',');
        appendJsonString(out, items[i]);
    }
    out.append(']');
    return out;
}

// One `candidates` element: {"spell": ..., "explains": [{"definitions": [...]}]}; an empty
// definition list gives an empty `explains`.
inline QByteArray candidateJson(const QString &spell, const QStringList &definitions)
{
    QByteArray out("{\"spell\":");
    appendJsonString(out, spell);
    out.append(",\"explains\":[");
    if (!definitions.isEmpty())
        out.append("{\"definitions\":" + jsonStringArray(definitions) + "}");
    out.append("]}");
    return out;
}

} // namespace wl::dictc
