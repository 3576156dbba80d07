#pragma once

#include <QTextStream>

#include <vector>

namespace wl::bench {

// The value at fraction `p` (0 = smallest, 1 = largest) of `v`, the nearest rank.
double percentile(std::vector<double> v, double p);
// One line "what: n=… min … median … p95 … max … ms"; nothing when `ms` is empty.
void reportMs(QTextStream &out, const char *what, const std::vector<double> &ms);

} // namespace wl::bench
