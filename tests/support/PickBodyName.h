#pragma once

#include "views/pick/PickController.h"

#include <QMetaEnum>
#include <QString>

namespace wl::test {

// What the pick body shows, by its name with a lower-case first letter ("result", "notTyped" …):
// readable in comparisons and failure messages.
inline QString bodyName(PickController::Body body)
{
    QString name = QString::fromLatin1(QMetaEnum::fromType<PickController::Body>().valueToKey(int(body)));
    if (!name.isEmpty())
        name[0] = name[0].toLower();
    return name;
}

} // namespace wl::test
