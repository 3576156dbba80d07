#pragma once

#include "assistant/LookupListModels.h"
#include "core/ServiceError.h"
#include "engine/LookupTypes.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace wl {

// The last answer of a query store (`translate`, `pick`) and what its latest lookup failed
// with: the typed answer, the parts the views read (list models of sense groups and examples,
// phonetic, translation) and the error. The stores signal the changes under their own names.
// Thread: the owning store's (UI) thread.
class AnswerState
{
public:
    // What apply() changed.
    struct Changes {
        bool answer = false; // anything at all
        bool phonetic = false;
        bool translation = false;
        bool translations = false;
        bool word = false; // isWord
    };

    // Makes `answer` the last answer; `json`, when given, is what `remote` shows for it (an
    // object a view or a test set as it is), else it is written from the answer when asked for.
    Changes apply(LookupAnswer answer, std::optional<QJsonObject> json = std::nullopt);

    const LookupAnswer &answer() const { return m_answer; }
    bool isWord() const { return m_answer.word.has_value(); }
    // The answer has translation pieces (a sentence's or a polish's answer).
    bool hasTranslations() const { return m_answer.translations && !m_answer.translations->isEmpty(); }
    QString phonetic() const { return m_phonetic; }
    QString translation() const { return m_translation; }
    QStringList translations() const { return m_answer.translations.value_or(QStringList()); }
    const QList<WordExplain> &explains() const { return m_explanations.rows(); }
    ExplanationListModel *explanations() { return &m_explanations; }
    ExampleListModel *examples() { return &m_examples; }

    // The answer as a JSON object (the set object, or the answer's lookupAnswerJson read back).
    QJsonObject json() const;
    bool jsonGiven() const { return m_jsonGiven; }

    const ServiceError &error() const { return m_error; }
    // Returns whether the kind or the retry-after seconds changed (false when nothing did);
    // `changed` is set when anything did.
    bool setError(const ServiceError &error, bool *changed = nullptr);

private:
    LookupAnswer m_answer;
    mutable std::optional<QJsonObject> m_json; // written on demand
    bool m_jsonGiven = false;
    ExplanationListModel m_explanations;
    ExampleListModel m_examples;
    QString m_phonetic;
    QString m_translation;
    ServiceError m_error;
};

} // namespace wl
