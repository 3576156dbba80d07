#pragma once

#include "ai/AiPrompts.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <expected>

namespace wl {

// Reading what a model wrote. Models wrap JSON in code fences, put prose or a reasoning block
// around it, miss fields or use the wrong types; these functions either find a clean answer
// or say (in Chinese, briefly) why there is none. Nothing the model wrote outside the
// expected fields reaches the answer.
namespace AiAnswer {

// The assistant message text of a chat-completions response body.
std::expected<QString, QString> messageContent(const QByteArray &responseBody);

// The first JSON object in the message text: fences, a leading reasoning block
// (<think>…</think>) and prose around the object are skipped.
std::expected<QJsonObject, QString> jsonObject(const QString &content);

// The LookupResult JSON body for `task` from the model's object. For word features the
// dictionary's answer (`dictionaryAnswer`, may be empty) is the base: its `word` and
// `translations` stay, the AI's candidates or examples replace its own.
std::expected<QByteArray, QString> lookupResult(AiTask task, const QJsonObject &model,
                                                const QByteArray &dictionaryAnswer);

// All three steps.
std::expected<QByteArray, QString> read(AiTask task, const QByteArray &responseBody,
                                        const QByteArray &dictionaryAnswer);

} // namespace AiAnswer
} // namespace wl
