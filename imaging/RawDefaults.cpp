// Stored RAW defaults: the cache is shared by the user-interface thread and the decoding workers.

#include "imaging/RawDefaults.h"

#include "core/RegistrySettings.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/registry/Registry.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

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
    if (value) {
        std::u16string text;
        for (DWORD i = 0; i + 1 < size; i += 2) {
            const char16_t c = static_cast<char16_t>(value[i] | (value[i + 1] << 8));
            if (c == 0)
                break;
            text.push_back(c);
        }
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
        if (found == Cache().end())
            found = Cache().emplace(name, ReadEntry(name)).first;
        entry = found->second;
    }
    mask.Intersect(entry.mask);
    if (entry.params)
        CopyDevelopGroups(*entry.params, params, mask);
    return 1;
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
