#pragma once

#include "engine/DictionaryDatabase.h"
#include "engine/LookupTypes.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace wl {

// Builds lookup answers from the dictionary for words, phrases and their beginnings.
// Thread: const and stateless; any number of threads may use one instance.
class DictionaryAnswers
{
public:
    explicit DictionaryAnswers(const DictionaryDatabase &db)
        : m_db(db)
    {
    }

    // The answer for a checked, non-empty text, or nullopt when the text
    // is a sentence (not a headword, not the beginning of one, more than one word) and
    // needs a sentence service.
    std::optional<LookupAnswer> answer(const QString &text, LookupKind kind) const;

    // The headword an English word is a form of, as the dictionary spells it ("running" →
    // "run", "went" → "go"); the word's own headword when it is none; nullopt when the
    // dictionary does not know the word.
    std::optional<QString> baseForm(const QString &text) const;

private:
    std::optional<LookupAnswer> english(const QString &text, LookupKind kind) const;
    std::optional<LookupAnswer> chinese(const QString &text, LookupKind kind) const;

    struct Inflection {
        WordRow base;
        QString note; // "stop的过去式或过去分词"
    };
    // A regular inflection of a word that has no entry of its own ("xeroxed" → "xerox").
    std::optional<Inflection> regularBase(const QString &key) const;
    // Frequent words close to a misspelling, best first.
    std::vector<uint32_t> corrections(const QString &key) const;

    // The word's first definition as its translation.
    QStringList translation(const WordRow &row) const;
    QList<AnswerCandidate> candidates(Language lang, const std::vector<uint32_t> &ids) const;
    // The list of an English word for a kind other than "prefix".
    void addFeature(LookupAnswer &out, const WordRow &row, LookupKind kind) const;

    const DictionaryDatabase &m_db;
};

} // namespace wl
