#pragma once

#include <QString>
#include <QStringList>

namespace wl {

// Where a data file installed with the program (the dictionary, "about.html", the capture help
// page) is looked for, in order, for an executable in `executableDir`:
//   1. <executableDir>/../share/wordlark/   (the build tree: src/, tests/ and bench/ all sit
//      one level below it; and an installation under PREFIX/bin with PREFIX/share/wordlark)
//   2. <executableDir>/                      (a self-contained folder)
//   3. <executableDir>/../Resources/         (a macOS application bundle)
//   4. wordlark/ in each XDG data folder     (~/.local/share, /usr/local/share, /usr/share)
QStringList dataFileCandidates(const QString &executableDir, const QString &fileName);
// The first of them that exists, or "" (needs a QCoreApplication when `executableDir` is empty).
QString findDataFile(const QString &fileName, const QString &executableDir = QString());

} // namespace wl
