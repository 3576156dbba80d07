#pragma once

#include <QString>

namespace wl {

// A fresh lookup token: a random version-4 UUID (RFC 4122) in lower-case text form without
// braces, e.g. "3f2b8c1e-9d4a-4b7e-8f21-0c5d6e7a8b9c". The 122 random bits come from the
// operating system's cryptographically strong generator (QRandomGenerator::system()), so a
// token cannot be predicted from earlier ones. Thread-safe.
QString newLookupToken();

} // namespace wl
