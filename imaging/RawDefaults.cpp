// Stored RAW defaults: the cache is shared by the user-interface thread and the decoding workers.

#include "imaging/RawDefaults.h"

#include "core/RegistrySettings.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/registry/Registry.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// One cached set of defaults: mask tells which groups of params count as stored. The parameters
// are const and shared, so a reader can go on using them after the cache entry is replaced or
// cleared.
struct RawDefaultsEntry {
    DevelopGroupMask mask;
    std::shared_ptr<const CDevelopParams> params;
};

std::mutex& CacheLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::u16string, RawDefaultsEntry>& Cache()
{
    static std::map<std::u16string, RawDefaultsEntry> cache;
    return cache;
}

RawDefaultsEntry ReadEntry(const std::u16string& name)
{
    RawDefaultsEntry entry;
    auto params = std::make_shared<CDevelopParams>(0);
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kRawDefaultsKey);
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> value(key.ReadAlloc(name.c_str(), &size));
    // An odd byte count is no text this program wrote: nothing stored.
    if (value && size % 2 == 0) {
        std::u16string text;
        for (DWORD i = 0; i + 1 < size; i += 2) {
            // Joins two bytes, low one first: 0x47 0x00 gives the letter G. Reading stops at the
            // first zero character, or at the end when the value has no terminator.
            const char16_t c = static_cast<char16_t>(value[i] | (value[i + 1] << 8));
            if (c == 0)
                break;
            text.push_back(c);
        }
        // Parsing may have marked some groups before it failed, so the mask is emptied and none of
        // them is loaded.
        if (ParseDevelopSettingsGroups(text, *params, entry.mask) == 0)
            entry.mask = {};
    }
    entry.params = std::move(params);
    return entry;
}

} // namespace

int LoadRawDefaults(const std::u16string& name, DevelopGroupMask& mask, CDevelopParams& params)
{
    RawDefaultsEntry entry;
    {
        std::lock_guard guard(CacheLock());
        auto found = Cache().find(name);
        // The registry is read under the lock, so threads asking for the same name cause one read.
        // A missing value is cached too, with an empty mask.
        if (found == Cache().end())
            found = Cache().emplace(name, ReadEntry(name)).first;
        // Copying the entry lets the group copy below run outside the lock.
        entry = found->second;
    }
    mask.Intersect(entry.mask);
    if (entry.params)
        CopyDevelopGroups(*entry.params, params, mask);
    return 1;
}

namespace {

// Stores entry as the defaults of name: the cache first, so the process sees them even when the
// registry write fails.
bool StoreEntry(const std::u16string& name, const DevelopGroupMask& mask, std::shared_ptr<CDevelopParams> params)
{
    std::u16string text;
    // The text must be made before params is moved into the cache, as the pointer is empty
    // afterwards.
    WriteDevelopSettings(*params, mask, text);
    {
        std::lock_guard guard(CacheLock());
        Cache()[name] = RawDefaultsEntry{mask, std::move(params)};
    }
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kRawDefaultsKey);
    return key.WriteString(name.c_str(), text.c_str()) == 0;
}

// Serialises the read-modify-write of save and remove; loads only take the cache lock.
std::mutex& UpdateLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

bool SaveRawDefaults(const std::u16string& name, const DevelopGroupMask& mask, const CDevelopParams& params)
{
    std::lock_guard update(UpdateLock());
    DevelopGroupMask stored;
    // Loading only narrows a mask, so it starts full and comes back as exactly the stored groups.
    stored.SetAll();
    auto merged = std::make_shared<CDevelopParams>(0);
    LoadRawDefaults(name, stored, *merged);
    // With groups A and B stored and B and C selected, A keeps its stored value while B and C take
    // the new ones.
    CopyDevelopGroups(params, *merged, mask);
    stored.Unite(mask);
    return StoreEntry(name, stored, std::move(merged));
}

bool RemoveRawDefaults(const std::u16string& name, const DevelopGroupMask& mask)
{
    std::lock_guard update(UpdateLock());
    DevelopGroupMask kept = mask;
    // Everything except the selected groups is asked for, and the load narrows that to what is
    // stored: A and B stored with B selected leaves A.
    kept.Invert();
    auto remaining = std::make_shared<CDevelopParams>(0);
    LoadRawDefaults(name, kept, *remaining);
    return StoreEntry(name, kept, std::move(remaining));
}

bool SaveGenericRawDefaults(const DevelopGroupMask& mask, const CDevelopParams& params)
{
    return SaveRawDefaults(kGenericRawDefaults, mask, params);
}

bool RemoveGenericRawDefaults(const DevelopGroupMask& mask)
{
    return RemoveRawDefaults(kGenericRawDefaults, mask);
}

int LoadGenericRawDefaults(DevelopGroupMask& mask, CDevelopParams& params)
{
    return LoadRawDefaults(kGenericRawDefaults, mask, params);
}

void ClearRawDefaultsCache()
{
    std::lock_guard guard(CacheLock());
    Cache().clear();
}
