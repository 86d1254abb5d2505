/*
 * Turns a device's folder-by-folder answers into one flat list of files, plus a map from each
 * file's path to its object id. WalkMtpObjects starts one recursive descent per storage, and all
 * of them share a single Walk, so the folders already seen are remembered across storages. The
 * walk touches the device only through the list callback. Results are appended to the caller's
 * containers, so ids should start empty: a path already in it counts as a duplicate and its file
 * is left out.
 */
#include "platform/devices/MtpDevice.h"

#include <cstdio>
#include <set>

namespace orquil::devices {

namespace {

constexpr std::uint32_t kRootParent = 0xFFFFFFFFu;

// Holds references to the caller's arguments, so it must not outlive the WalkMtpObjects call.
struct Walk {
    const std::function<std::vector<MtpListedObject>(std::uint32_t, std::uint32_t)>& list;
    std::vector<DeviceObject>& objects;
    std::map<std::string, std::uint32_t>& ids;
    const std::function<bool()>& cancel;
    // Keyed by storage as well, so equal folder ids on two storages do not hide each other.
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen; // storage, folder id

    bool Folder(std::uint32_t storage, std::uint32_t parent, const std::string& path, int depth)
    {
        // Too deep is a cut, not a failure: the root is depth 0, levels up to 32 are listed, and a
        // folder at 33 is skipped while its siblings go on.
        if (depth > kMaxMtpFolderDepth)
            return true;
        // Asked once per folder, before the device is queried; false then unwinds every level.
        if (cancel && cancel())
            return false;
        for (const MtpListedObject& entry : list(storage, parent)) {
            if (!IsSafeObjectName(entry.name))
                continue;
            if (entry.folder) {
                // A device that lists a folder again (or inside itself) is not followed round.
                if (!seen.insert({storage, entry.id}).second)
                    continue;
                if (!Folder(storage, entry.id, path + "/" + entry.name, depth + 1))
                    return false;
                continue;
            }
            DeviceObject object;
            object.folder = path;
            object.name = entry.name;
            object.size = entry.size;
            object.hasSize = true;
            object.mtime = entry.mtime;
            const std::string key = path + "/" + entry.name;
            // Two files with the same path: the first keeps the id, the later one is not listed,
            // so each listed path leads to one object.
            if (ids.count(key) != 0)
                continue;
            ids[key] = entry.id;
            objects.push_back(std::move(object));
        }
        return true;
    }
};

} // namespace

bool WalkMtpObjects(const std::vector<std::uint32_t>& storages,
                    const std::function<std::vector<MtpListedObject>(std::uint32_t, std::uint32_t)>& list,
                    std::vector<DeviceObject>& objects, std::map<std::string, std::uint32_t>& ids,
                    const std::function<bool()>& cancel)
{
    Walk walk{list, objects, ids, cancel, {}};
    for (const std::uint32_t storage : storages) {
        char root[32];
        // Storage 0x00010001 gives "/store_00010001", 15 characters, well inside the buffer.
        std::snprintf(root, sizeof root, "/store_%08x", storage);
        if (!walk.Folder(storage, kRootParent, root, 0))
            return false;
    }
    return true;
}

} // namespace orquil::devices
