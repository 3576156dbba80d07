#pragma once

#include <QQuickItem>

namespace wl::test {

// The first item under `root` (depth-first over the visual tree, delegates and a Loader's item
// included, which QObject::findChild misses) for which `pred(item)` holds; null when none.
// isVisible() is the effective visibility: a test for it skips hidden subtrees.
template <class Pred>
QQuickItem *firstItemWhere(QQuickItem *root, const Pred &pred)
{
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (pred(child))
            return child;
        if (QQuickItem *found = firstItemWhere(child, pred))
            return found;
    }
    return nullptr;
}

// Every item under `root` for which `pred(item)` holds, in the same order.
template <class Pred>
QList<QQuickItem *> itemsWhere(QQuickItem *root, const Pred &pred)
{
    QList<QQuickItem *> out;
    if (!root)
        return out;
    for (QQuickItem *child : root->childItems()) {
        if (pred(child))
            out << child;
        out << itemsWhere(child, pred);
    }
    return out;
}

// The first item named `name` under `root` of type T.
template <class T = QQuickItem>
T *findItem(QQuickItem *root, QLatin1String name)
{
    return static_cast<T *>(
        firstItemWhere(root, [&](QQuickItem *i) { return i->objectName() == name && qobject_cast<T *>(i); }));
}

// A visible item under `root` that shows `text` (as its text or its plain text).
inline QQuickItem *showing(QQuickItem *root, const QString &text)
{
    return firstItemWhere(root, [&](QQuickItem *i) {
        return i->isVisible()
            && (i->property("text").toString() == text || i->property("plainText").toString() == text);
    });
}

// A visible text item (Text) under `root` that reads `text`.
inline QQuickItem *visibleText(QQuickItem *root, const QString &text)
{
    return firstItemWhere(root, [&](QQuickItem *i) {
        return i->isVisible() && i->inherits("QQuickText") && i->property("text").toString() == text;
    });
}

} // namespace wl::test
