/*
 * Summarises timings in one line of text, with a freshly sorted copy behind each figure.
 */
#include "support/Latency.h"

#include <algorithm>

namespace wl::bench {

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    // Rounds to the nearest index: 20 values at 0.95 give 18.55, so index 18. `v` must not be
    // empty.
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void reportMs(QTextStream &out, const char *what, const std::vector<double> &ms)
{
    if (ms.empty())
        return;
    out << what << ": n=" << ms.size() << "  min " << percentile(ms, 0) << "  median " << percentile(ms, 0.5)
        << "  p95 " << percentile(ms, 0.95) << "  max " << percentile(ms, 1) << " ms\n";
    out.flush();
}

} // namespace wl::bench
