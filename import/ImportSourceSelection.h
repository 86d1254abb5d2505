#pragma once
// Finding the one source an import reads: the removable or optical volumes that hold files to
// import, the cameras and phones the device controller sees, or a folder the user picks; the
// user is asked only when several remain.

#include "import/ImportTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ImportDeviceInfo {
    std::u16string objectId;
    std::u16string description;
};

/// What source selection needs of the device controller.
class IImportDeviceSource {
public:
    virtual ~IImportDeviceSource() = default;
    /// Rebuilds the device list, leaving out devices already seen as these volumes (the
    /// selection leaves out a device named as one of them, letter case aside, in any case).
    virtual void EnumerateDevices(const std::vector<std::u16string>& volumeNames) = 0;
    virtual std::vector<ImportDeviceInfo> GetDevices() = 0;
    /// The number of importable objects on the device.
    virtual int CountObjects(const ImportDeviceInfo& device) = 0;
    /// The controller may go (nothing will be imported from a device now).
    virtual void Release() {}
};

struct ImportSourceCandidate {
    std::u16string path; ///< mount point, folder, or the device's object identifier
    std::uint32_t kind = kImportSourceRemovable;
    std::u16string name;
};

struct ImportSourceChoices {
    /// The folder chooser (kind 17); false when cancelled.
    std::function<bool(std::u16string& folder)> browseFolder;
    /// Several candidates: the chosen row, or -1 for Cancel.
    std::function<int(const std::vector<ImportSourceCandidate>&)> choose;
    /// No source of the kind holds anything (message 21427).
    std::function<void()> nothingFound;
};

inline constexpr UINT IDS_IMPORT_NO_SOURCE = 21427;

/// 0 nothing chosen, 1 chosen (kind, path and name filled), 2 devices were there but none
/// holds a file.
int SelectImportSource(std::uint32_t& kind, std::u16string& path, std::u16string& name, IImportDeviceSource* devices,
                       const ImportSourceChoices& choices);

/// "<folder> (<label or mount point>)", "<label> (<mount point>)", "(<mount point>)"; a
/// folder on a network mount names its server; a device is named by its description.
std::u16string GetImportSourceDisplayName(const std::u16string& path, std::uint32_t kind);

/// The source holds at least one file the import list would show.
bool HasImportableFiles(const std::u16string& path);
