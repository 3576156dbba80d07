#pragma once

#include "core/Result.h"

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace wl {

// Writes `bytes` to the file `path` whole or not at all: into a new file next to it, renamed
// over it once complete and flushed, so that a crash or a full disk leaves the old file as it
// was. Makes the file's folder first when `makeFolder`; `permissions`, when given, are the new
// file's. The error is the system's text (or says which folder could not be made).
Result<void> writeWholeFile(const QString &path, QByteArrayView bytes, bool makeFolder,
                            std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace wl
