/*
 * Tests whether two entry tables have a unique ID or an asset number in common. Both public
 * functions go through AnyShared and differ in the function that extracts the key. An entry that
 * yields no key is left out on either side, so two null entries do not match each other.
 */
#include "manage/ChangedEntryMatching.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"

#include <cstdint>
#include <unordered_set>

namespace orquil::browser {

namespace {

/// Hashes the smaller table's keys and probes with the larger one's.
template <class Key, class KeyOf> bool AnyShared(const CDirRefTable& first, const CDirRefTable& second, KeyOf keyOf)
{
    // Hashing the smaller side keeps the set small: with 3 selected and 20000 changed entries, 3
    // keys are stored and up to 20000 looked up.
    const bool firstSmaller = first.GetCount() <= second.GetCount();
    const CDirRefTable& hashed = firstSmaller ? first : second;
    const CDirRefTable& probing = firstSmaller ? second : first;
    if (hashed.GetCount() == 0)
        return false;
    std::unordered_set<Key> keys;
    keys.reserve(static_cast<std::size_t>(hashed.GetCount()));
    // Reused for every entry, so it may be read only after keyOf has returned true; otherwise it
    // still holds an earlier key.
    Key key{};
    for (const DirEntryRefCountPtr& entry : hashed)
        if (keyOf(entry, key))
            keys.insert(key);
    for (const DirEntryRefCountPtr& entry : probing)
        if (keyOf(entry, key) && keys.count(key) != 0)
            return true;
    return false;
}

bool UniqueIdOf(const DirEntryRefCountPtr& entry, std::int32_t& id)
{
    if (entry.IsNull())
        return false;
    id = entry->GetUniqueID();
    return true;
}

bool AssetNumberOf(const DirEntryRefCountPtr& entry, std::uint32_t& number)
{
    if (entry.IsNull())
        return false;
    // No shared copy of the asset: the matching runs over tens of thousands of entries.
    const CAsset* asset = entry->GetAssetOrNull();
    if (!asset)
        return false;
    number = asset->GetUniqueNumber();
    return true;
}

} // namespace

bool AnySameEntry(const CDirRefTable& scope, const CDirRefTable& deleted)
{
    return AnyShared<std::int32_t>(scope, deleted, UniqueIdOf);
}

bool AnySameAsset(const CDirRefTable& selected, const CDirRefTable& changed)
{
    return AnyShared<std::uint32_t>(selected, changed, AssetNumberOf);
}

} // namespace orquil::browser
