#pragma once
// What one run of the catalogue scan wizard scans and how: the folders with their sub-folder and
// re-scan flags, and the switches of the scan. Loaded from the scanner option group (or from the
// folders the browser hands over) and saved back to it when the scan starts.

#include "core/ShellItemList.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class COptions;
class CDirRefTable;
class IBrowser;

namespace orquil::maintenance {

struct ScanFolder {
    UniquePidl item;
    int rescan = 0;
    int includeSubfolders = 1;
};

struct ScanSettings {
    std::vector<std::unique_ptr<ScanFolder>> scanFolders;
    IBrowser* browser = nullptr;
    int importExifMetadata = 1;
    int buildThumbnails = 1;
    int includeArchives = 0;
    int imagesOnly = 1;
    int importOrgInfo = 1;
    int developPreviewsAllowed = 1;
    /// Starts cleared in every run; saved but never read back.
    int createDevelopPreviews = 0;

    /// Without entries, the option group's folders; with them, one folder per entry (re-scan and
    /// sub-folders on). Still none: the browser's default folder, else the Pictures folder.
    void Load(COptions* options, const CDirRefTable* entries);
    /// Replaces the option group's folders by copies of these, and writes the switches.
    void SaveToOptions(COptions* options) const;
    /// The index of a folder with an equal item list; -1 when none.
    int IndexOf(LPCITEMIDLIST item) const;
};

/// The thumbnail box of the scan: with an aspect above 1 the width shrinks to width × (2 − aspect),
/// else the height is width × aspect; both truncated. The aspect is given in thousandths.
SIZE ScanThumbnailBox(int width, int aspectThousandths);

/// The Pictures folder's item list (My Documents when it has none); null when neither exists.
UniquePidl PicturesFolderPidl();
/// The item's file-system path; empty when it has none.
std::u16string PidlPath(LPCITEMIDLIST item);
/// The item's display name; its path's last part when the shell gives none.
std::u16string PidlName(LPCITEMIDLIST item);

} // namespace orquil::maintenance
