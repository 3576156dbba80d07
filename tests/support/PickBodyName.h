#pragma once

#include "views/PickController.h"

#include <QMetaEnum>
#include <QString>

namespace wl::test {

// What the pick body shows, by its lower-case name ("result", "failure" …): readable in
// comparisons and failure messages.
inline QString bodyName(PickController::Body body)
{
    return QString::fromLatin1(QMetaEnum::fromType<PickController::Body>().valueToKey(int(body))).toLower();
}

} // namespace wl::test
