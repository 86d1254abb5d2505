/*
 * Gathers candidate sources into one list, then returns the single one or the row the user picks.
 * For a folder the list comes from the browse callback alone; for the other kinds mounted volumes
 * are examined first and devices second, because the volume names collected on the way are what
 * devices are matched against. A volume or device enters the list only after it proved to hold
 * something to import. The naming helpers build the text shown for each candidate and, in a
 * shorter form, the names used for that matching.
 */
#include "import/ImportSourceSelection.h"

#include "core/Volumes.h"
#include "import/CImportFileList.h"
#include "import/ImportNaming.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool IsFloppy(const VolumeInfo& volume)
{
    const std::string& device = volume.device;
    // rfind with position 0 tests the start only: "/dev/fd0" matches, "/mnt/dev/fd0" does not. The
    // second test finds "floppy" anywhere in the name.
    return device.rfind("/dev/fd", 0) == 0 || device.find("floppy") != std::string::npos;
}

bool VolumeHasKind(const VolumeInfo& volume, std::uint32_t kind)
{
    // Ruled out before the kind is looked at, so HasImportableFiles never walks a floppy or a
    // network share for SelectImportSource.
    if (IsFloppy(volume) || volume.network)
        return false;
    switch (kind) {
    case kImportSourceRemovable:
        // A disc drive may report both flags; it then counts as optical only and is not offered as
        // a removable volume.
        return volume.removable && !volume.optical;
    case kImportSourceOptical:
        return volume.optical;
    default:
        return false;
    }
}

/// "server" of "//server/share", "server:/export" or "server/share".
std::u16string ServerOf(const std::string& device)
{
    std::string text = device;
    // Leading slashes go first, or the search below would stop at position 0 and give an empty
    // name. "//nas/photos" becomes "nas/photos" and then "nas"; "nas:/export" gives "nas"
    // directly. Without any separator the whole text is kept.
    while (!text.empty() && (text.front() == '/' || text.front() == '\\'))
        text.erase(text.begin());
    const std::size_t end = text.find_first_of(":/\\");
    return fs::path(text.substr(0, end)).u16string();
}

std::u16string Trim(std::u16string text)
{
    while (!text.empty() && text.back() == u' ')
        text.pop_back();
    while (!text.empty() && text.front() == u' ')
        text.erase(text.begin());
    return text;
}

std::u16string VolumeName(const VolumeInfo& volume, bool withLocation)
{
    const std::u16string label = Trim(volume.label);
    // The short form is what a device description can equal, so it carries no mount point. With
    // label "CARD" on "/media/card" the long form is "CARD (/media/card)"; a label of spaces only
    // gives "(/media/card)".
    if (!withLocation)
        return label.empty() ? orquil::import::FileNameOf(volume.root) : label;
    const std::u16string location = u"(" + volume.root + u")";
    return label.empty() ? location : label + u" " + location;
}

} // namespace

bool HasImportableFiles(const std::u16string& path)
{
    std::error_code error;
    // A path that cannot be opened yields the end iterator, so the answer is false rather than an
    // exception. The walk stops at the first match, which makes a large source without importable
    // files the slowest case.
    fs::recursive_directory_iterator it(fs::path(path), fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        // is_regular_file follows links, so links must be excluded separately. An error on one
        // entry only skips it, since the increment sets the error code anew; an error from the
        // increment itself ends the walk.
        if (it->is_symlink(error) || !it->is_regular_file(error))
            continue;
        if (ClassifyImportFile(orquil::import::FileNameOf(it->path().u16string())) != ImportFileClass::None)
            return true;
    }
    return false;
}

std::u16string GetImportSourceDisplayName(const std::u16string& path, std::uint32_t kind)
{
    // A device is not a mounted path, so the text passed in is returned before any volume lookup.
    if (kind == kImportSourceDevice)
        return path;
    std::u16string trimmed = path;
    // Without this "/media/card/" would not equal the volume root "/media/card". The size test
    // keeps "/" itself from becoming empty.
    while (trimmed.size() > 1 && trimmed.back() == u'/')
        trimmed.pop_back();
    const std::optional<VolumeInfo> volume = FindVolumeForPath(trimmed);
    if (volume && volume->network) {
        const std::u16string server = u"(" + ServerOf(volume->device) + u")";
        // The share's root shows only its server. A folder "/mnt/nas/trip" on "nas:/export" shows
        // as "trip (nas)".
        const std::u16string last = trimmed == volume->root ? std::u16string() : orquil::import::FileNameOf(trimmed);
        return last.empty() ? server : last + u" " + server;
    }
    if (volume && trimmed == volume->root)
        return VolumeName(*volume, true);
    const std::u16string last = orquil::import::FileNameOf(trimmed);
    const std::u16string location =
        volume ? (Trim(volume->label).empty() ? volume->root : Trim(volume->label)) : std::u16string(u"/");
    return last.empty() ? u"(" + location + u")" : last + u" (" + location + u")";
}

int SelectImportSource(std::uint32_t& kind, std::u16string& path, std::u16string& name, IImportDeviceSource* devices,
                       const ImportSourceChoices& choices)
{
    std::vector<ImportSourceCandidate> candidates;
    bool sawDevices = false;
    if (kind == kImportSourceFolder) {
        std::u16string folder;
        // A missing chooser, a cancel and an empty answer all end here, without the nothingFound
        // message.
        if (!choices.browseFolder || !choices.browseFolder(folder) || folder.empty())
            return 0;
        candidates.push_back({folder, kImportSourceFolder, GetImportSourceDisplayName(folder, kImportSourceFolder)});
    } else {
        std::vector<std::u16string> volumeNames;
        if (const auto provider = GetVolumeProvider()) {
            for (const VolumeInfo& volume : provider->GetVolumes()) {
                // The cheap test of the kind comes first, so only matching volumes have their
                // folders walked.
                if (!VolumeHasKind(volume, kind) || !HasImportableFiles(volume.root))
                    continue;
                candidates.push_back({volume.root, kind, VolumeName(volume, true)});
                volumeNames.push_back(VolumeName(volume, false));
            }
        }
        // Discs are never cameras: the devices are not asked for them.
        if (kind != kImportSourceOptical && devices != nullptr) {
            devices->EnumerateDevices(volumeNames);
            const std::vector<ImportDeviceInfo> found = devices->GetDevices();
            // Taken before any device is filtered out: it later separates "devices present but
            // without files" (2) from "nothing there" (0).
            sawDevices = !found.empty();
            for (const ImportDeviceInfo& device : found) {
                // A device that shows itself under the name of a volume listed above is that
                // volume: it is offered once.
                const bool listed = std::any_of(volumeNames.begin(), volumeNames.end(), [&](const std::u16string& volume) {
                    // An empty volume name must not match, or it would hide a device that has no
                    // description.
                    return !volume.empty() && orquil::text::EqualsNoCase(volume, device.description);
                });
                if (!listed && devices->CountObjects(device) > 0)
                    candidates.push_back({device.objectId, kImportSourceDevice, device.description});
            }
            if (!sawDevices)
                devices->Release();
        }
    }
    if (candidates.empty()) {
        if (sawDevices) {
            devices->Release();
            return 2;
        }
        if (choices.nothingFound)
            choices.nothingFound();
        return 0;
    }
    std::size_t chosen = 0;
    if (candidates.size() > 1) {
        const int row = choices.choose ? choices.choose(candidates) : -1;
        // The sign is tested before the cast, which would turn -1 into a huge index. A missing
        // chooser, a row out of range and a candidate without a path all count as a cancel.
        if (row < 0 || static_cast<std::size_t>(row) >= candidates.size() || candidates[row].path.empty()) {
            if (devices != nullptr && sawDevices)
                devices->Release();
            return 0;
        }
        chosen = static_cast<std::size_t>(row);
    }
    // The caller's three values are written only here, so they survive results 0 and 2. The kind
    // can change: a request for removable volumes may end with a device.
    kind = candidates[chosen].kind;
    path = candidates[chosen].path;
    name = candidates[chosen].name;
    return 1;
}
