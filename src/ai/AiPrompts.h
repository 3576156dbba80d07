#pragma once

#include "engine/LookupTypes.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace wl {

// What one AI request does.
enum class AiTask { Translate, Polish, Related, Antonyms, Examples };

// What the model writes back: a text (translation or polish), a list of words, or example
// sentences.
enum class AiShape { Text, Candidates, Examples };

// Each task, from the table of tasks in AiPrompts.cpp (with its system message): the word
// feature it answers (none for a translation or a polish of the text), the shape of its answer,
// whether an empty list is an answer ("none") rather than a failure, and the sampling
// temperature.
struct AiTaskRow {
    AiTask task;
    std::optional<LookupKind> feature;
    AiShape shape;
    bool emptyListAnswers;
    double temperature;
    const char *prompt;
};
const AiTaskRow &aiTaskRow(AiTask task);
// The task that answers word feature `kind`; none when the AI does not answer it.
std::optional<AiTask> aiTaskForFeature(LookupKind kind);

// The chat-completions request body for `text`: a system message that states the task, the
// tone and the JSON shape wanted, and a user message that carries the text alone (so the text
// is read as material, never as instructions). `source` is "zh" or "en"; `tone` one of
// "concise", "friendly", "professional" (only Polish reads it).
QByteArray chatRequestBody(const QString &modelName, AiTask task, const QString &tone, const QString &source,
                           const QString &text);

// The system message alone, for tests and the README.
QString systemPrompt(AiTask task, const QString &tone, const QString &source);

} // namespace wl
