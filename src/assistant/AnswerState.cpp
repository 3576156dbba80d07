/*
 * Keeps the latest answer together with the values read from it, and reports which of them moved
 * so the owner can signal just those. Everything derived is replaced in one apply() call, the JSON
 * form is cached on first request, and errors are tracked apart from the answer.
 */
#include "assistant/AnswerState.h"

#include <QJsonDocument>

namespace wl {

AnswerState::Changes AnswerState::apply(LookupAnswer answer, std::optional<QJsonObject> json)
{
    Changes changes;
    // A set object and a derived one never count as the same, so going back from a given object to
    // the bare answer is still a change.
    const bool sameJson = json ? (m_jsonGiven && m_json == json) : !m_jsonGiven;
    if (m_answer == answer && sameJson)
        return changes;
    changes.answer = true;
    changes.word = answer.word.has_value() != m_answer.word.has_value();
    changes.translations = answer.translations.value_or(QStringList()) != m_answer.translations.value_or(QStringList());
    m_answer = std::move(answer);
    m_jsonGiven = json.has_value();
    m_json = std::move(json);
    m_explanations.setRows(m_answer.word ? m_answer.word->explains : QList<WordExplain>());
    m_examples.setRows(m_answer.examples.value_or(QList<WordExample>()));
    const QString phonetic = m_answer.phonetic();
    changes.phonetic = phonetic != m_phonetic;
    m_phonetic = phonetic;
    const QString translation = m_answer.translation();
    changes.translation = translation != m_translation;
    m_translation = translation;
    return changes;
}

QJsonObject AnswerState::json() const
{
    // apply() empties m_json when no object comes with the answer, so a cached object cannot
    // outlive the answer it was written from.
    if (!m_json) {
        m_json = m_answer.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(lookupAnswerJson(m_answer)).object();
    }
    return *m_json;
}

bool AnswerState::setError(const ServiceError &error, bool *changed)
{
    if (changed)
        *changed = !(m_error == error);
    if (m_error == error)
        return false;
    // A difference in any other field is stored and reported through `changed`, but returns false.
    const bool signal = m_error.kind != error.kind || m_error.retryAfterSeconds != error.retryAfterSeconds;
    m_error = error;
    return signal;
}

} // namespace wl
