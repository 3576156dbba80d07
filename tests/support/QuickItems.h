#pragma once

#include <QQuickItem>

namespace wl::test {

// The first item named `name` under `root`, through the visual tree (a Loader's item is not
// the Loader's QObject child, so QObject::findChild misses it).
template <class T = QQuickItem>
T *findItem(QQuickItem *root, QLatin1String name)
{
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            if (auto *hit = qobject_cast<T *>(child))
                return hit;
        if (T *hit = findItem<T>(child, name))
            return hit;
    }
    return nullptr;
}

} // namespace wl::test
