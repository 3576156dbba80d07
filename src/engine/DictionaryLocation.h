#pragma once

#include <QString>
#include <QStringList>

namespace wl {

inline constexpr const char kDictionaryFileName[] = "wordlark-dict.sqlite";

// Where the dictionary database is looked for, in order, for an executable in
// `executableDir`:
//   1. <executableDir>/../share/wordlark/   (the build tree: src/, tests/ and bench/ all sit
//      one level below it; and an installation under PREFIX/bin with PREFIX/share/wordlark)
//   2. <executableDir>/                      (a self-contained folder)
//   3. <executableDir>/../Resources/         (a macOS application bundle)
//   4. wordlark/ in each XDG data folder     (~/.local/share, /usr/local/share, /usr/share)
QStringList dictionaryCandidates(const QString &executableDir);

// The same places for any data file installed beside the dictionary (e.g. "about.html").
QStringList dataFileCandidates(const QString &executableDir, const QString &fileName);
// The first of them that exists, or "" (needs a QCoreApplication when `executableDir` is empty).
QString findDataFile(const QString &fileName, const QString &executableDir = QString());

// The first candidate that exists, or the first candidate when none does (so that the error
// names the expected place). Needs a QCoreApplication when `executableDir` is empty.
QString defaultDictionaryPath(const QString &executableDir = QString());

} // namespace wl
