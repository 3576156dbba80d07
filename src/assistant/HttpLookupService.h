#pragma once

#include "assistant/LookupService.h"

namespace wl {

class HostChannel;

// A lookup service over HTTP: GET `base`/<model>?kind=&engine=&tone=&query= through the host
// command `request`, with "Content-Type: application/json", no body and the given proxy
// ("" = none). The body is read as an answer (lookupAnswerFromJson; BadBody with the
// parser's message when it is no JSON); failures keep the relay's kind (transport, timeout,
// HTTP status with its code).
// Thread: UI thread. `host` must outlive the service; it is cheap to make one per lookup.
class HttpLookupService final : public LookupService
{
public:
    HttpLookupService(HostChannel &host, QString base, QString proxy);

    QString describe(const LookupRequest &request) const override;
    QCoro::Task<ServiceResult<LookupAnswer>> fetch(LookupRequest request, QByteArray *received = nullptr) override;

    // `base` + "/" + model + "?kind=…&engine=…&tone=…&query=…", each value encoded.
    static QString buildUrl(const QString &base, const LookupRequest &request);
    // Reads a response body as an answer; fails with BadBody and the parser's message.
    static ServiceResult<LookupAnswer> parse(const QByteArray &body);
    // UTF-8 bytes of `value`, each byte other than A-Z a-z 0-9 - _ . ! ~ * ' ( ) as "%XX".
    static QByteArray encodeComponent(const QString &value);

private:
    HostChannel &m_host;
    QString m_base; // without trailing slashes
    QString m_proxy;
};

} // namespace wl
