#include "server/LookupHttpService.h"

#include "engine/LookupEngine.h"

#include <QString>

#include <httplib.h>

namespace wl {
namespace {

constexpr const char *kText = "text/plain; charset=utf-8";

// Constant-time comparison, so a token cannot be guessed byte by byte from timings.
bool sameSecret(const std::string &a, const QByteArray &b)
{
    unsigned char diff = a.size() == size_t(b.size()) ? 0 : 1;
    const size_t n = std::min(a.size(), size_t(b.size()));
    for (size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[int(i)]);
    return diff == 0;
}

std::string firstParam(const httplib::Request &req, const char *name)
{
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

QByteArray message(const QString &text)
{
    return text.toUtf8();
}

} // namespace

void installLookupService(httplib::Server &server, std::shared_ptr<const LookupEngine> engine,
                          const LookupHttpOptions &options)
{
    const QByteArray token = options.token;
    const int threads = std::max(1, options.threads);
    server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    server.set_keep_alive_max_count(10000);
    server.set_tcp_nodelay(true); // answers go out at once, not after the client's delayed ACK
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_payload_max_length(64 * 1024);

    server.Get("/healthz", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("ok", kText);
    });
    server.Get(R"(^(?:/([0-9A-Za-z_-]{1,128}))?/api/v1/([0-9A-Za-z_-]{1,32})$)",
               [engine, token](const httplib::Request &req, httplib::Response &res) {
        const std::string pathToken = req.matches[1].str();
        if (token.isEmpty()) {
            if (!pathToken.empty()) {
                res.status = 404;
                res.set_content(message(QStringLiteral("没有这个地址")).toStdString(), kText);
                return;
            }
        } else {
            const std::string auth = req.get_header_value("Authorization");
            const bool bearer = auth.rfind("Bearer ", 0) == 0 && sameSecret(auth.substr(7), token);
            if (!bearer && !sameSecret(pathToken, token)) {
                res.status = 401;
                res.set_content(message(QStringLiteral("未授权：需要正确的访问令牌")).toStdString(), kText);
                return;
            }
        }
        const std::string query = firstParam(req, "query");
        const LookupRequest request{QString::fromStdString(req.matches[2].str()),
                                    QString::fromUtf8(firstParam(req, "kind")),
                                    QString::fromUtf8(firstParam(req, "engine")),
                                    QString::fromUtf8(firstParam(req, "tone")),
                                    QByteArray(query.data(), qsizetype(query.size()))};
        const LookupReply reply = engine->lookup(request);
        res.status = reply.status;
        res.set_content(reply.body.constData(), size_t(reply.body.size()), reply.contentType.constData());
    });
    // Errors raised before any handler (unknown path, a request line over the library's
    // limit, ...) get a readable body too.
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return;
        QString text;
        switch (res.status) {
        case 404: text = QStringLiteral("没有这个地址"); break;
        // The HTTP library caps the request line at 8 KB, which a percent-encoded text
        // reaches well before the engine's own limit (a Chinese character takes 9 bytes).
        case 414: text = QStringLiteral("查询文本过长：编码后超过 8 KB（约 900 个汉字或 8000 个英文字符）"); break;
        case 413: text = QStringLiteral("请求过大"); break;
        case 400: text = QStringLiteral("请求格式错误"); break;
        default: text = QStringLiteral("请求失败（HTTP %1）").arg(res.status); break;
        }
        res.set_content(text.toStdString(), kText);
    });
    server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        res.status = 500;
        res.set_content(QStringLiteral("查询服务内部错误").toStdString(), kText);
    });
}

} // namespace wl
