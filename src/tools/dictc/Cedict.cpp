/*
 * Reads the two text sources of the Chinese data into memory. readCedict() cuts the JSON object
 * out of a script module and turns its rows into CedictRow values, passing each gloss through
 * cleanGloss(). readWordFrequencies() reads a plain word list into a hash. Both readers report
 * failure through *error and an empty result, and leave *error alone on success.
 */
#include "tools/dictc/Cedict.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

namespace wl::dictc {

QString cleanGloss(const QString &gloss)
{
    // The part before "|" is optional and dropped; group 1 is kept: "variant of 美麗|美丽[mei3 li4]"
    // becomes "variant of 美丽".
    static const QRegularExpression reference(
        QStringLiteral("(?:[^\\s\\[\\]|,;()]+\\|)?(\\p{Han}[^\\s\\[\\]|,;()]*)\\[[A-Za-z0-9:,·' ]+\\]"));
    if (!gloss.contains(u'['))
        return gloss;
    QString out = gloss;
    out.replace(reference, QStringLiteral("\\1"));
    return out;
}

QList<CedictRow> readCedict(const QString &modulePath, QString *error)
{
    QFile f(modulePath);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(modulePath, f.errorString());
        return {};
    }
    QByteArray text = f.readAll();
    const qsizetype brace = text.indexOf('{');
    if (brace < 0) {
        *error = QStringLiteral("%1: no data object").arg(modulePath);
        return {};
    }
    // What remains must be pure JSON, since the parser rejects trailing text such as the
    // statement's closing semicolon.
    text.remove(0, brace);
    while (!text.isEmpty() && (text.back() == ';' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.chop(1);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: %2").arg(modulePath, parseError.errorString());
        return {};
    }
    QList<CedictRow> rows;
    // A missing or mistyped "all" yields an empty array, hence no rows and no error.
    const QJsonArray all = doc.object().value(QStringLiteral("all")).toArray();
    rows.reserve(all.size());
    for (const QJsonValue &v : all) {
        const QJsonArray a = v.toArray();
        if (a.size() < 4)
            continue;
        CedictRow row{a[0].toString(), a[1].toString(), a[2].toString(), {}};
        if (a[3].isArray()) {
            for (const QJsonValue &d : a[3].toArray())
                row.definitions.append(cleanGloss(d.toString().trimmed()));
        } else {
            row.definitions.append(cleanGloss(a[3].toString().trimmed()));
        }
        // Blank glosses go first, so that a row with nothing else is dropped below.
        row.definitions.removeAll(QString());
        if (!row.simplified.isEmpty() && !row.definitions.isEmpty())
            rows.append(std::move(row));
    }
    return rows;
}

QHash<QString, qint64> readWordFrequencies(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return {};
    }
    QHash<QString, qint64> out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList t = line.split(u' ', Qt::SkipEmptyParts);
        // Repeated words add up: counts 100 and 20 give 120. A count that is no number adds 0.
        if (t.size() >= 2)
            out[t[0]] += t[1].toLongLong();
    }
    return out;
}

} // namespace wl::dictc
