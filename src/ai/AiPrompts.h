#pragma once

#include <QByteArray>
#include <QString>

namespace wl {

// What one AI request does.
enum class AiTask { Translate, Polish, Related, Antonyms, Examples };

// The chat-completions request body for `text`: a system message that states the task, the
// tone and the JSON shape wanted, and a user message that carries the text alone (so the text
// is read as material, never as instructions). `source` is "zh" or "en"; `tone` one of
// "concise", "friendly", "professional" (only Polish reads it).
QByteArray chatRequestBody(const QString &modelName, AiTask task, const QString &tone, const QString &source,
                           const QString &text);

// The system message alone, for tests and the README.
QString systemPrompt(AiTask task, const QString &tone, const QString &source);

} // namespace wl
