/*
 * Turns source spellings of pronunciation into display text. readCmuPronunciations() extracts
 * phone strings from the module line by line and passes each to arpabetToIpa(), which looks up
 * symbols in ipaOf() and uses legalOnset() to decide where a syllable, and so its stress mark,
 * begins. pinyinWithToneMarks() is independent of these and works on one space-separated syllable
 * at a time.
 */
#include "tools/dictc/Pronunciation.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace wl::dictc {
namespace {

const QHash<QString, QString> &ipaOf()
{
    static const QHash<QString, QString> map = {
        {"AA", "ɑ"},  {"AE", "æ"}, {"AH", "ʌ"}, {"AO", "ɔ"},  {"AW", "aʊ"}, {"AY", "aɪ"}, {"EH", "ɛ"},  {"ER", "ɝ"},
        {"EY", "eɪ"}, {"IH", "ɪ"}, {"IY", "i"}, {"OW", "oʊ"}, {"OY", "ɔɪ"}, {"UH", "ʊ"},  {"UW", "u"},  {"B", "b"},
        {"CH", "tʃ"}, {"D", "d"},  {"DH", "ð"}, {"F", "f"},   {"G", "ɡ"},   {"HH", "h"},  {"JH", "dʒ"}, {"K", "k"},
        {"L", "l"},   {"M", "m"},  {"N", "n"},  {"NG", "ŋ"},  {"P", "p"},   {"R", "r"},   {"S", "s"},   {"SH", "ʃ"},
        {"T", "t"},   {"TH", "θ"}, {"V", "v"},  {"W", "w"},   {"Y", "j"},   {"Z", "z"},   {"ZH", "ʒ"},
    };
    return map;
}

// Tells whether these consonants can begin an English syllable. A single consonant passes unless
// it is NG, while longer clusters must be listed, with their phones joined by spaces.
bool legalOnset(const QStringList &cluster)
{
    static const QSet<QString> onsets = {
        "P R",   "B R", "T R", "D R", "K R", "G R", "F R", "TH R", "SH R", "P L",   "B L",   "K L",   "G L",
        "F L",   "S L", "S P", "S T", "S K", "S M", "S N", "S W",  "S F",  "T W",   "D W",   "K W",   "G W",
        "S K W", "P Y", "B Y", "F Y", "M Y", "V Y", "K Y", "G Y",  "HH Y", "S P R", "S T R", "S K R", "S P L",
    };
    if (cluster.size() == 1)
        return cluster.first() != u"NG";
    return onsets.contains(cluster.join(u' '));
}

} // namespace

QHash<QString, QString> readCmuPronunciations(const QString &modulePath, QString *error)
{
    QFile f(modulePath);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(modulePath, f.errorString());
        return {};
    }
    static const QRegularExpression line(QStringLiteral("^\\s*\"([^\"]+)\":\\s*\"([A-Z0-9 ]+)\""));
    QHash<QString, QString> out;
    for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const auto m = line.match(l);
        // Keys containing a parenthesis are skipped, so they never add an entry of their own for
        // an alternative pronunciation.
        if (!m.hasMatch() || m.captured(1).contains(u'('))
            continue;
        const QString ipa = arpabetToIpa(m.captured(2));
        // An empty result means the phones could not be converted, and the word is then left out
        // of the map.
        if (!ipa.isEmpty())
            out.insert(m.captured(1), ipa);
    }
    return out;
}

QString arpabetToIpa(const QString &phones)
{
    struct Phone {
        QString name;
        // Stays -1 for consonants. Only vowels carry a stress digit, so the sign is what tells the
        // two apart below.
        int stress = -1;
    };
    QList<Phone> list;
    int vowels = 0;
    for (const QString &p : phones.split(u' ', Qt::SkipEmptyParts)) {
        Phone ph{p, -1};
        if (p.back().isDigit()) {
            ph.name = p.chopped(1);
            ph.stress = p.back().digitValue();
            ++vowels;
        }
        // One unknown phone voids the whole word, since a partial transcription would be
        // misleading.
        if (!ipaOf().contains(ph.name))
            return {};
        list.append(ph);
    }
    QString out;
    qsizetype emitted = 0; // phones already written
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Phone &ph = list[i];
        if (ph.stress < 0)
            continue;
        // Consonants between the previous vowel (or start) and this vowel.
        qsizetype firstConsonant = i;
        while (firstConsonant > emitted && list[firstConsonant - 1].stress < 0)
            --firstConsonant;
        // The onset grows leftwards from the vowel for as long as the cluster stays legal. In EH1
        // K S T R AH0 it takes R, T R and S T R, then stops at K S T R, so K closes the previous
        // syllable and any stress mark would go before S.
        qsizetype onset = i;
        while (onset > firstConsonant) {
            QStringList cluster;
            for (qsizetype k = onset - 1; k < i; ++k)
                cluster.append(list[k].name);
            if (!legalOnset(cluster))
                break;
            --onset;
        }
        // Before the first vowel there is no earlier syllable to take leftover consonants, so all
        // of them join this one and the stress mark precedes them even if the cluster isn't
        // listed.
        if (emitted == 0 && firstConsonant == 0)
            onset = 0;
        for (qsizetype k = emitted; k < onset; ++k)
            out += ipaOf().value(list[k].name);
        if (vowels > 1 && ph.stress == 1)
            out += u'ˈ';
        else if (vowels > 1 && ph.stress == 2)
            out += u'ˌ';
        for (qsizetype k = onset; k < i; ++k)
            out += ipaOf().value(list[k].name);
        QString v = ipaOf().value(ph.name);
        // Unstressed AH and ER become the reduced vowels ə and ɚ; the table holds their full
        // forms.
        if (ph.stress == 0 && ph.name == u"AH")
            v = QStringLiteral("ə");
        else if (ph.stress == 0 && ph.name == u"ER")
            v = QStringLiteral("ɚ");
        out += v;
        emitted = i + 1;
    }
    // Consonants after the last vowel have not been written by the loop. A word without vowels is
    // written entirely here.
    for (qsizetype k = emitted; k < list.size(); ++k)
        out += ipaOf().value(list[k].name);
    return out;
}

QString pinyinWithToneMarks(const QString &numbered)
{
    static const QHash<QChar, QString> marks = {
        {u'a', "āáǎà"}, {u'e', "ēéěè"}, {u'i', "īíǐì"}, {u'o', "ōóǒò"}, {u'u', "ūúǔù"},
        {u'ü', "ǖǘǚǜ"}, {u'A', "ĀÁǍÀ"}, {u'E', "ĒÉĚÈ"}, {u'O', "ŌÓǑÒ"},
    };
    QStringList out;
    for (QString syl : numbered.split(u' ', Qt::SkipEmptyParts)) {
        // This has to come before the vowel search, which knows ü as a single character.
        syl.replace(QLatin1String("u:"), QStringLiteral("ü"));
        syl.replace(QLatin1String("U:"), QStringLiteral("Ü"));
        int tone = 0;
        if (!syl.isEmpty() && syl.back() >= u'1' && syl.back() <= u'5') {
            tone = syl.back().digitValue();
            syl.chop(1);
        }
        if (syl == u"r" && tone == 5) {
            out.append(syl);
            continue;
        }
        if (tone >= 1 && tone <= 4) {
            const QString lower = syl.toLower();
            qsizetype at = lower.indexOf(u'a');
            // The mark goes on a, else e, else the o of "ou", else the last vowel: "gui4" gives
            // "guì" and "liu2" gives "liú". Tone 5 and syllables without a digit get no mark.
            if (at < 0)
                at = lower.indexOf(u'e');
            if (at < 0 && lower.contains(QLatin1String("ou")))
                at = lower.indexOf(u'o');
            if (at < 0) {
                for (qsizetype k = lower.size() - 1; k >= 0; --k) {
                    if (QStringLiteral("iouü").contains(lower[k])) {
                        at = k;
                        break;
                    }
                }
            }
            if (at >= 0 && marks.contains(syl[at]))
                syl[at] = marks.value(syl[at])[tone - 1];
        }
        out.append(syl);
    }
    return out.join(u' ');
}

} // namespace wl::dictc
