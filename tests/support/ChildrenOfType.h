#pragma once

#include <QList>
#include <QObject>

namespace orquil::test {

/// The children of `parent` that are of class T. `findChildren<T*>` goes by the nearest
/// meta-object, so for a control class without its own it also returns the base class's
/// other objects; this asks each child what it is.
template <typename T> QList<T*> ChildrenOfType(const QObject* parent)
{
    QList<T*> found;
    for (QObject* child : parent->findChildren<QObject*>())
        if (auto* typed = dynamic_cast<T*>(child))
            found.push_back(typed);
    return found;
}

} // namespace orquil::test
