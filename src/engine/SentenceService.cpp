/*
 * Answers without any AI: a dictionary answer in the request comes back unchanged, anything else
 * gets a 501, and the handler runs on the caller's thread before answer() returns.
 */
#include "engine/SentenceService.h"

namespace wl {

LookupReply UnconfiguredSentenceService::reply(const SentenceRequest &request)
{
    if (request.dictionaryAnswer)
        return LookupReply::answered(*request.dictionaryAnswer);
    if (request.model == LookupModel::Polish)
        return LookupReply::error(501, QStringLiteral("润色需要配置 AI 服务（设置 → AI 服务），离线词典只能查词"));
    return LookupReply::error(501, QStringLiteral("整句翻译需要配置 AI 服务（设置 → AI 服务），离线词典只能查词"));
}

void UnconfiguredSentenceService::answer(const SentenceRequest &request, ReplyHandler done)
{
    done(reply(request));
}

} // namespace wl
