#pragma once
// One value of an option group read under the group's lock.

#include "core/LockedSharedRef.h"

/// The value read from the group, or the fallback when the holder has no group (no frame, or the
/// group was detached).
template <class Group, class Read, class Value>
Value ReadOptionGroup(LockedSharedRef<Group> ref, Read read, Value fallback)
{
    auto guard = ref.GetGuard();
    if (Group* group = guard.Lock())
        return static_cast<Value>(read(*group));
    return fallback;
}
