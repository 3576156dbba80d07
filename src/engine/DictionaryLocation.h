#pragma once

#include "core/DataFiles.h"

#include <QString>
#include <QStringList>

namespace wl {

inline constexpr const char kDictionaryFileName[] = "wordlark-dict.sqlite";

// Where the dictionary database is looked for, in order, for an executable in
// `executableDir`: the places of every installed data file (dataFileCandidates in
// core/DataFiles.h).
QStringList dictionaryCandidates(const QString &executableDir);

// The first candidate that exists, or the first candidate when none does (so that the error
// names the expected place). Needs a QCoreApplication when `executableDir` is empty.
QString defaultDictionaryPath(const QString &executableDir = QString());

} // namespace wl
