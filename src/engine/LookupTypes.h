#pragma once

#include <QByteArray>
#include <QString>

namespace wl {

// One request of the lookup service: GET <base>/<model>?kind=&engine=&tone=&query=.
// `query` holds the raw bytes of the decoded parameter; they are checked by the engine.
struct LookupRequest {
    QString model;  // "translation" or "polish"
    QString kind;   // "prefix", "suggestion", "form", "antonym", "example"
    QString engine; // "ai" or ""
    QString tone;   // "concise", "friendly", "professional" (empty: "concise")
    QByteArray query;
};

// The answer: status 200 with a LookupResult JSON object, or an error status with a short
// Chinese text that the launcher shows after "服务请求失败：Error: request: ".
struct LookupReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";

    static LookupReply json(QByteArray body) { return {200, std::move(body), "application/json; charset=utf-8"}; }
    static LookupReply error(int status, const QString &message)
    {
        return {status, message.toUtf8(), "text/plain; charset=utf-8"};
    }
};

} // namespace wl
