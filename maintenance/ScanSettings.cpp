#include "maintenance/ScanSettings.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/ScannerOptions.h"
#include "platform/base/SpecialFolders.h"

#include <cmath>

namespace orquil::maintenance {

namespace {

void AddFolder(ScanSettings& settings, LPCITEMIDLIST item, int rescan, int includeSubfolders)
{
    if (!item)
        return;
    auto folder = std::make_unique<ScanFolder>();
    folder->item = DuplicatePidl(item);
    folder->rescan = rescan;
    folder->includeSubfolders = includeSubfolders;
    settings.scanFolders.push_back(std::move(folder));
}

bool SamePidl(LPCITEMIDLIST a, LPCITEMIDLIST b)
{
    if (!a || !b)
        return a == b;
    const std::u16string left = PidlPath(a);
    return !left.empty() ? left == PidlPath(b) : PidlName(a) == PidlName(b);
}

} // namespace

void ScanSettings::Load(COptions* options, const CDirRefTable* entries)
{
    scanFolders.clear();
    if (entries) {
        for (int i = 0; i < entries->GetCount(); ++i)
            if (CDirEntry* entry = entries->GetAt(i).GetEntryOrNull())
                AddFolder(*this, entry->GetPIDL().Get(), 1, 1);
    }
    if (options) {
        auto scanner = options->GetScannerOptions();
        auto guard = scanner.GetGuard();
        if (const CScannerOptions* values = guard.Lock()) {
            if (!entries)
                for (int i = 0; i < values->GetFolderCount(); ++i)
                    if (const CScannerOptions::ScannerFolder* folder = values->GetFolder(i))
                        AddFolder(*this, folder->item.get(), static_cast<int>(folder->rescan),
                                  static_cast<int>(folder->includeSubfolders));
            buildThumbnails = values->BuildThumb != 0;
            includeArchives = values->IncludeArchives != 0;
            imagesOnly = values->ImagesOnly != 0;
            importOrgInfo = values->ImportOrgInfo != 0;
        }
    }
    if (scanFolders.empty() && options) {
        auto browser = options->GetBrowserOptions();
        auto guard = browser.GetGuard();
        if (const CBrowserOptions* values = guard.Lock())
            AddFolder(*this, values->DefaultFolderPIDL.get(), 1, 1);
    }
    if (scanFolders.empty())
        AddFolder(*this, PicturesFolderPidl().get(), 1, 1);
    if (options) {
        auto list = options->GetFileListOptions();
        auto guard = list.GetGuard();
        if (const CFileListOptions* values = guard.Lock())
            importExifMetadata = values->ImportExifMetadata != 0;
    }
    developPreviewsAllowed = 1;
    createDevelopPreviews = 0;
}

void ScanSettings::SaveToOptions(COptions* options) const
{
    if (!options)
        return;
    auto scanner = options->GetScannerOptions();
    auto guard = scanner.GetGuard();
    CScannerOptions* values = guard.Lock();
    if (!values)
        return;
    values->ClearFolders();
    for (const auto& folder : scanFolders)
        values->AddFolder(folder->item.get(), static_cast<DWORD>(folder->includeSubfolders),
                          static_cast<DWORD>(folder->rescan));
    values->BuildThumb = buildThumbnails ? 1 : 0;
    values->IncludeArchives = includeArchives ? 1 : 0;
    values->ImagesOnly = imagesOnly ? 1 : 0;
    values->ImportOrgInfo = importOrgInfo ? 1 : 0;
    values->CreateRip = createDevelopPreviews ? 1 : 0;
}

int ScanSettings::IndexOf(LPCITEMIDLIST item) const
{
    for (std::size_t i = 0; i < scanFolders.size(); ++i)
        if (SamePidl(scanFolders[i]->item.get(), item))
            return static_cast<int>(i);
    return -1;
}

SIZE ScanThumbnailBox(int width, int aspectThousandths)
{
    const long long w = width;
    if (aspectThousandths > 1000)
        return {static_cast<LONG>(w * (2000 - aspectThousandths) / 1000), static_cast<LONG>(w)};
    return {static_cast<LONG>(w), static_cast<LONG>(w * aspectThousandths / 1000)};
}

UniquePidl PicturesFolderPidl()
{
    // The Pictures folder, else My Documents, as the shell's own fallback.
    for (const auto folder : {orquil::SpecialFolder::MyPictures, orquil::SpecialFolder::Personal}) {
        const std::filesystem::path path = orquil::SpecialFolderPath(folder);
        if (path.empty())
            continue;
        if (UniquePidl item = PathToPidl(path.u16string(), nullptr))
            return item;
    }
    return {};
}

std::u16string PidlPath(LPCITEMIDLIST item)
{
    if (!item)
        return {};
    const auto desktop = SHGetDesktopFolder();
    if (!desktop)
        return {};
    return ShellFolderGetDisplayName(*desktop, item, SHGDN_FORPARSING).value_or(std::u16string());
}

std::u16string PidlName(LPCITEMIDLIST item)
{
    if (!item)
        return {};
    if (const auto desktop = SHGetDesktopFolder())
        if (auto name = ShellFolderGetDisplayName(*desktop, item, SHGDN_NORMAL); name && !name->empty())
            return *name;
    const std::u16string path = PidlPath(item);
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace orquil::maintenance
