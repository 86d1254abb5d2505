#pragma once
// Reading and writing an option group the way every caller must: under its holder's lock, one
// group at a time.

#include "core/LockedSharedRef.h"

#include <utility>

/// Runs use on the group under its holder's lock; false, without running it, for an empty holder.
template <class T, class Use> bool WithOptionGroup(const LockedSharedRef<T>& group, Use&& use)
{
    auto guard = group.GetGuard();
    T* locked = guard.Lock();
    if (!locked)
        return false;
    std::forward<Use>(use)(*locked);
    return true;
}
