/*
 * Supplies default behaviour for a relayed request, built on invoke(), and for the notebook path.
 */
#include "assistant/HostChannel.h"

#include "vocab/VocabNotebook.h"

namespace wl {

QCoro::Task<ServiceResult<QString>> HostChannel::request(QJsonObject args)
{
    const Result<QJsonValue> answer = co_await invoke(QStringLiteral("request"), std::move(args));
    if (answer)
        co_return answer->toString();
    QString detail = answer.error();
    // "request: " is nine characters long, so "request: no route" leaves "no route" as the detail.
    if (detail.startsWith(QLatin1String("request: ")))
        detail.remove(0, 9);
    co_return failWith(ServiceError::Kind::Transport, detail);
}

QString HostChannel::vocabularyPath() const
{
    return VocabNotebook::defaultPath();
}

} // namespace wl
