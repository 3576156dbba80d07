// The proxy text parser: a parsed proxy has a known scheme, a host and a port in range,
// and its address (without credentials) parses to the same place.
#include "FuzzSupport.h"
#include "bridge/ProxySpec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const auto spec = wl::ProxySpec::parse(text);
    if (!spec) {
        FUZZ_CHECK(!spec.error().isEmpty());
        return 0;
    }
    FUZZ_CHECK(spec->scheme == u"http" || spec->scheme == u"https" || spec->scheme == u"socks5"
               || spec->scheme == u"socks5h");
    FUZZ_CHECK(!spec->host.isEmpty());
    FUZZ_CHECK(spec->port > 0 && spec->port <= 65535);
    const auto again = wl::ProxySpec::parse(QString::fromUtf8(spec->address()));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->scheme == spec->scheme && again->port == spec->port);
    FUZZ_CHECK(again->host.compare(spec->host, Qt::CaseInsensitive) == 0);
    return 0;
}
