#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace wl {

class LookupEngine;

// What the dictionary says about a word to save: its base form and that form's first
// phonetic and meaning ("n. 跑步；赛跑\nv. 跑"), each "" when the dictionary has none.
struct DictionaryWord {
    QString base;
    QString phonetic;
    QString meaning;
};

// Reads base forms and meanings from the built-in dictionary.
// Thread: any (the engine allows calls from any thread).
class DictionaryWords
{
public:
    explicit DictionaryWords(std::shared_ptr<const LookupEngine> engine)
        : m_engine(std::move(engine))
    {
    }

    // nullopt when the dictionary does not know the word or cannot be opened.
    std::optional<DictionaryWord> describe(const QString &word) const;

    // The sense groups of a lookup answer's `word` object as one text: a line per group,
    // "pos. definition；definition".
    static QString meaningText(const QByteArray &answerJson);
    static QString phoneticText(const QByteArray &answerJson);

private:
    std::shared_ptr<const LookupEngine> m_engine;
};

} // namespace wl
