#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace wl::dictc {

// The lexical database's synsets and lemma index, read from its data.* and index.* files,
// plus the irregular-form lists (*.exc). Lemmas are lower case with spaces.
class WordNet
{
public:
    bool load(const QString &dictDir, const QString &excDir, QString *error);

    // Word relations of a lemma, each list in the order of the lemma's senses (most
    // frequent first), without repeats and without the lemma itself.
    QStringList synonyms(const QString &lemma) const;
    QStringList associated(const QString &lemma) const; // similar, see-also, derived, broader
    QStringList antonyms(const QString &lemma) const;
    QStringList examples(const QString &lemma) const; // quoted fragments of the glosses

    // Number of senses of the lemma per part of speech ('n', 'v', 'a', 'r'), a measure of
    // how much each part of speech is used.
    QHash<QChar, int> senseCounts(const QString &lemma) const;

    // Base form of an irregular form ("went" → "go"), or empty.
    QString irregularBase(const QString &form) const { return m_exceptions.value(form); }

private:
    struct Pointer {
        QChar symbol;       // '!', '&', '^', '+', '@', ...
        int target = -1;    // synset index
        int source = 0;     // 1-based word number in this synset, 0 = whole synset
        int targetWord = 0; // 1-based word number in the target synset
    };
    struct Synset {
        char type = 'n';
        QStringList words;
        std::vector<Pointer> pointers;
        QStringList examples;
    };

    QList<int> sensesOf(const QString &lemma) const;

    std::vector<Synset> m_synsets;
    QHash<QString, int> m_byOffset;                            // "<file pos><offset>" → synset index
    QHash<QString, QList<QPair<int, QList<QString>>>> m_index; // lemma → (tagged count, offsets) per pos
    QHash<QString, QString> m_exceptions;
};

} // namespace wl::dictc
