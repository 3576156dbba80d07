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

// A visible item under `root` that shows `text` (as its text or its plain text).
inline QQuickItem *showing(QQuickItem *root, const QString &text)
{
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->property("text").toString() == text || child->property("plainText").toString() == text)
            return child;
        if (QQuickItem *found = showing(child, text))
            return found;
    }
    return nullptr;
}

} // namespace wl::test
