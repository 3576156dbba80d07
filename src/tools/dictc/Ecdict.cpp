/*
 * Reads the English–Chinese source table and turns its text fields into structured data.
 * readEcdict cuts the file into lines and splitCsvLine cuts each line into fields; a row keeps its
 * translation as text, which parseTranslation later breaks into groups of definitions and notes
 * about word forms. normalizePhonetic and formLabel convert the phonetic and the exchange codes
 * when an entry is built. The functions keep no changing state between calls.
 */
#include "tools/dictc/Ecdict.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace wl::dictc {
namespace {

constexpr int kMaxDefinitionsPerGroup = 6;
constexpr int kMaxGroups = 5;

bool isOpen(QChar c)
{
    return c == u'(' || c == u'（' || c == u'[' || c == u'【' || c == u'<' || c == u'《';
}
bool isClose(QChar c)
{
    return c == u')' || c == u'）' || c == u']' || c == u'】' || c == u'>' || c == u'》';
}
bool isSeparator(QChar c)
{
    return c == u',' || c == u'，' || c == u';' || c == u'；';
}

// Splits at separators outside brackets.
QStringList splitDefinitions(QStringView text)
{
    QStringList out;
    // Counts open brackets of any kind, so the closing one need not match. "跑，走(快, 慢)；逃" gives
    // "跑", "走(快, 慢)" and "逃".
    int depth = 0;
    qsizetype start = 0;
    // Runs one step past the text, so that its end closes the last part just as a separator does.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const QChar c = end ? QChar() : text[i];
        // A stray closing bracket is ignored, because a negative depth would prevent every later
        // split.
        if (!end && isOpen(c))
            ++depth;
        else if (!end && isClose(c) && depth > 0)
            --depth;
        if (end || (depth == 0 && isSeparator(c))) {
            const QString part = text.mid(start, i - start).trimmed().toString();
            if (!part.isEmpty())
                out.append(part);
            start = i + 1;
        }
    }
    return out;
}

// Gives the spellings that lexicalPos in the English builder compares with. Combined ones such as
// "vt.&vi." pass through unchanged.
QString canonicalPartOfSpeech(const QString &pos)
{
    if (pos == u"a.")
        return QStringLiteral("adj.");
    if (pos == u"ad.")
        return QStringLiteral("adv.");
    return pos;
}

} // namespace

QStringList splitCsvLine(QStringView line)
{
    // The line `"a ""b"", c",d` gives two fields, `a "b", c` and `d`: the doubled quotes become
    // single ones, and the comma inside the quotes is plain text.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote is consumed as a pair; otherwise its second half would end the
                // quoted part.
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    // No comma follows the last field, so it is added here. An empty line therefore gives one
    // empty field.
    fields.append(field);
    return fields;
}

// `error` is set only when the file cannot be opened; an empty list without it means that no row
// was usable.
QList<EcdictRow> readEcdict(const QString &csvPath, QString *error)
{
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(csvPath, file.errorString());
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll());
    QList<EcdictRow> rows;
    rows.reserve(800000);
    bool header = true;
    qsizetype start = 0;
    while (start < text.size()) {
        // Lines are cut before quotes are looked at, so a record has to fit on one line. Breaks
        // within a translation arrive as a backslash and an "n" and become real ones below.
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(start, end - start);
        start = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (header) {
            header = false;
            continue;
        }
        const QStringList f = splitCsvLine(line);
        // Field 10 is the highest one read, so shorter rows are passed over.
        if (f.size() < 11)
            continue;
        EcdictRow row;
        row.word = f[0].trimmed();
        row.phonetic = f[1].trimmed();
        row.translation = f[3];
        row.translation.replace(QLatin1String("\\r"), QString()); // a stray escaped CR in one row
        row.translation.replace(QLatin1String("\\n"), QLatin1String("\n"));
        row.translation = row.translation.trimmed();
        // toInt gives 0 for an empty or non-numeric field, which is also the value for an unknown
        // rank.
        row.bnc = f[8].toInt();
        row.frq = f[9].toInt();
        // "p:went/0:go" becomes 'p' → "went" and '0' → "go". Items without a colon in second place
        // are dropped, and a repeated code keeps its last value.
        for (const QString &item : f[10].split(u'/', Qt::SkipEmptyParts)) {
            if (item.size() >= 2 && item[1] == u':')
                row.exchange.insert(item[0], item.mid(2));
        }
        if (row.word.isEmpty() || row.translation.isEmpty())
            continue;
        rows.append(std::move(row));
    }
    return rows;
}

ParsedTranslation parseTranslation(const QString &translation)
{
    static const QRegularExpression posRe(QStringLiteral("^([a-z]{1,6}\\.(?:\\s*&\\s*[a-z]{1,6}\\.)?)\\s*(.*)$"));
    static const QRegularExpression domainRe(QStringLiteral("^\\[\\p{Han}{1,2}\\]\\s*(\\S.*)$"));
    static const QRegularExpression tagRe(QStringLiteral("^\\[([^\\]]{1,8})\\]\\s*(.*)$"));
    // Matches a definition that is nothing but a note, such as "go的过去式". parenNoteRe finds the
    // same wording in brackets within a longer definition.
    static const QRegularExpression noteRe(
        QStringLiteral("^[A-Za-z][A-Za-z'. -]*的[^，,；;]{0,12}(式|分词|复数|级|人称|单数|形式)$"));
    static const QRegularExpression parenNoteRe(
        QStringLiteral("[（(]\\s*([A-Za-z][A-Za-z'. -]*的[^）)]{0,12}(式|分词|复数|级|人称|单数|形式))\\s*[）)]"));

    ParsedTranslation out;
    QList<DefinitionGroup> web;
    // Spaces go before the comparison, so "go 的过去式" and "go的过去式" count as one note.
    auto addNote = [&](QString note) {
        note.remove(u' ');
        if (!out.formNotes.contains(note))
            out.formNotes.append(note);
    };
    for (const QString &rawLine : translation.split(u'\n', Qt::SkipEmptyParts)) {
        QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        DefinitionGroup group;
        bool isWeb = false;
        // A leading bracketed label is dropped and leaves the part of speech empty; only 网络 is
        // remembered, to hold those lines back.
        if (auto m = tagRe.match(line); m.hasMatch()) {
            isWeb = m.captured(1) == u"网络";
            line = m.captured(2);
        } else if (auto m = posRe.match(line); m.hasMatch()) {
            // "vt. & vi." is stored as "vt.&vi.", so that differently spaced lines still merge.
            group.partOfSpeech = canonicalPartOfSpeech(m.captured(1).remove(u' '));
            line = m.captured(2);
            // "art. [计] 累加器": a field's sense under a part of speech; the label goes, and
            // the sense comes after the everyday ones.
            if (auto d = domainRe.match(line); d.hasMatch()) {
                line = d.captured(1);
                group.specialised = true;
            }
        }
        const QStringList defs = splitDefinitions(line);
        // Counted before notes, duplicates and the limit on definitions shorten the list.
        group.weight = int(defs.size());
        for (QString def : defs) {
            if (noteRe.match(def).hasMatch()) {
                addNote(def);
                continue;
            }
            for (auto it = parenNoteRe.globalMatch(def); it.hasNext();)
                addNote(it.next().captured(1));
            def.remove(parenNoteRe);
            def = def.trimmed();
            if (!def.isEmpty() && !group.definitions.contains(def)
                && group.definitions.size() < kMaxDefinitionsPerGroup)
                group.definitions.append(def);
        }
        // A line that held only notes adds no group.
        if (group.definitions.isEmpty())
            continue;
        if (isWeb) {
            group.partOfSpeech = QStringLiteral("网络");
            web.append(group);
            continue;
        }
        // Lines with the same part of speech are one group.
        auto same = std::find_if(out.groups.begin(), out.groups.end(), [&](const DefinitionGroup &g) {
            // An everyday "n." and a specialised "n." stay apart, so the sort below can place them
            // separately.
            return g.partOfSpeech == group.partOfSpeech && g.specialised == group.specialised;
        });
        if (same != out.groups.end()) {
            same->weight += group.weight;
            for (const QString &d : group.definitions) {
                if (!same->definitions.contains(d) && same->definitions.size() < kMaxDefinitionsPerGroup)
                    same->definitions.append(d);
            }
        } else if (out.groups.size() < kMaxGroups) {
            // Once five groups exist a new one is dropped, though later lines can still add to
            // those already there.
            out.groups.append(group);
        }
    }
    // Web definitions are a last resort: only the first such line is used, and only when the
    // others gave neither groups nor notes.
    if (out.groups.isEmpty() && out.formNotes.isEmpty() && !web.isEmpty())
        out.groups.append(web.first());
    // Lines without a part of speech (domain-tagged ones, "[计] 国别设定") go last, without
    // the definitions a part of speech already gives.
    QStringList tagged;
    for (const DefinitionGroup &g : std::as_const(out.groups))
        if (!g.partOfSpeech.isEmpty())
            tagged += g.definitions;
    for (DefinitionGroup &g : out.groups)
        if (g.partOfSpeech.isEmpty())
            g.definitions.removeIf([&](const QString &d) { return tagged.contains(d); });
    // The step above can empty a group: with "n. 变量" and "[计] 变量", the second loses its only
    // definition.
    out.groups.removeIf([](const DefinitionGroup &g) { return g.definitions.isEmpty(); });
    // false sorts before true, so everyday groups with a part of speech come first, then those
    // without one, then the specialised ones. Source order holds within each class.
    std::stable_sort(out.groups.begin(), out.groups.end(), [](const DefinitionGroup &a, const DefinitionGroup &b) {
        return std::pair(a.specialised, a.partOfSpeech.isEmpty()) < std::pair(b.specialised, b.partOfSpeech.isEmpty());
    });
    return out;
}

QString normalizePhonetic(const QString &phonetic)
{
    QString p = phonetic.trimmed();
    p.replace(u'\'', u'ˈ');
    p.replace(u',', u'ˌ');
    p.replace(u'\u04d9', u'ə'); // Cyrillic schwa used by the source
    p.replace(u':', u'ː');
    // The source marks secondary stress with a full stop (".intəˈnæʃənəl"); a full stop
    // before anything but a letter ends an abbreviation in a note ("(for v.)").
    for (qsizetype i = 0; i + 1 < p.size(); ++i)
        if (p[i] == u'.' && p[i + 1].isLetter())
            p[i] = u'ˌ';
    // IPA has its own letter for this sound, U+0261, distinct from the keyboard "g".
    p.replace(u'g', u'ɡ');
    return p;
}

// '1' has no label because its value is a list of other codes, not a spelling. buildEnglish skips
// empty labels when it reads that list.
QString formLabel(QChar code)
{
    switch (code.unicode()) {
    case 'p': return QStringLiteral("过去式");
    case 'd': return QStringLiteral("过去分词");
    case 'i': return QStringLiteral("现在分词");
    case '3': return QStringLiteral("第三人称单数");
    case 's': return QStringLiteral("复数");
    case 'r': return QStringLiteral("比较级");
    case 't': return QStringLiteral("最高级");
    case '0': return QStringLiteral("原形");
    default: return {};
    }
}

} // namespace wl::dictc
