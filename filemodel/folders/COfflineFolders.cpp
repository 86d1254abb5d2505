/*
 * Turns entry paths into catalogue rows and rows back into directory entries, so discs can be
 * listed while absent. CVaultrine splits a path into disc and location (Locate), finds the folder
 * row (FolderIdOf), and wraps each child in a made-up find record from which the data manager
 * makes an entry. A local path is needed only in GetCatalogPath, which looks for the disc among
 * the optical volumes and may ask the user through the process-wide prompt. COfflineFolder lists,
 * deletes and renames the discs themselves, and CRootFolder gathers the special roots above them.
 */
#include "filemodel/folders/COfflineFolders.h"

#include "core/Volumes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/folders/FolderIcons.h"
#include "filemodel/folders/VaultrineCataloguing.h"
#include "imageio/CFileOperation.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <atomic>

namespace orquil::offlinefolders {

// Builds the record a directory scan would have given, read-only because it describes a catalogued
// item. 64-bit values are split into halves: a size of 5,000,000,000 becomes high 1 and low
// 705,032,704. The one known time serves as creation, access and write time, and a name too long
// for the array is cut.
WIN32_FIND_DATAW FindRecordOf(const std::u16string& name, bool folder, std::uint64_t size, std::uint64_t modified)
{
    WIN32_FIND_DATAW record;
    record.dwFileAttributes = FILE_ATTRIBUTE_READONLY | (folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
    record.ftLastWriteTime = {static_cast<DWORD>(modified), static_cast<DWORD>(modified >> 32)};
    record.ftCreationTime = record.ftLastAccessTime = record.ftLastWriteTime;
    record.nFileSizeLow = static_cast<DWORD>(size);
    record.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    const std::size_t length = std::min(name.size(), std::size(record.cFileName) - 1);
    std::copy_n(name.begin(), length, record.cFileName);
    return record;
}

/// Appends an entry, or in preview mode only an image, stopping at four; false to stop.
bool AddListed(CDirRefTable& table, const DirEntryRefCountPtr& entry, bool preview)
{
    // An item without an entry is skipped and does not end the listing.
    if (entry.IsNull())
        return true;
    if (!preview) {
        table.Add(entry);
        return true;
    }
    if (entry->IsImage())
        table.Add(entry);
    // The limit counts everything in the table, so the image that makes it four is kept and the
    // caller then stops.
    return table.GetCount() < 4;
}

} // namespace orquil::offlinefolders

using namespace orquil::offlinefolders;

bool FindVaultrineDiscDrive(const std::u16string* discId, const std::u16string* label, std::u16string* driveRoot)
{
    auto provider = GetVolumeProvider();
    if (!provider)
        return false;
    // Mode 0 compares labels, mode 1 disc IDs, and mode 2 both. In mode 2 a null key drops out and
    // the other decides alone; in modes 0 and 1 a null key means that nothing matches.
    const std::int32_t mode = GetVaultrineIdMode();
    for (const VolumeInfo& volume : provider->GetVolumes()) {
        if (!volume.optical)
            continue;
        bool candidate = false;
        if ((mode == 1 || mode == 2) && discId != nullptr) {
            if (!volume.hasSerial || FormatVaultrineDiscID(volume.serial) != *discId)
                continue;
            candidate = true;
        }
        // The label, when it counts, has the last word: in mode 2 a volume with the right ID but
        // label "B" instead of "A" is passed over. Otherwise the result of the ID test stands.
        const bool matches = ((mode == 0 || mode == 2) && label != nullptr) ? volume.label == *label : candidate;
        if (!matches)
            continue;
        if (driveRoot != nullptr)
            *driveRoot = volume.root;
        return true;
    }
    return false;
}

bool MatchVaultrineRoot(IVaultrineCatalog& catalog, const std::u16string* discId, const std::u16string* label,
                        VaultrineRoot* match)
{
    std::vector<VaultrineRoot> roots;
    if (!catalog.GetVaultrineRoots(roots))
        return false;
    // The first match in catalogue order wins, so two discs with equal keys always give the
    // earlier one; match is left untouched when there is none.
    for (const VaultrineRoot& root : roots) {
        if (!VaultrineKeysMatch(root.discId, root.label, discId, label))
            continue;
        if (match != nullptr)
            *match = root;
        return true;
    }
    return false;
}

bool GetVaultrineDiscKeys(IVaultrineCatalog& catalog, const std::u16string& name, std::u16string& discId,
                          std::u16string& label)
{
    std::vector<VaultrineRoot> roots;
    if (!catalog.GetVaultrineRoots(roots))
        return false;
    for (const VaultrineRoot& root : roots) {
        if (root.name == name) {
            discId = root.discId;
            label = root.label;
            return true;
        }
    }
    return false;
}

bool IsVaultrineRootName(IVaultrineCatalog& catalog, const std::u16string& path)
{
    // Expects a path relative to "Offline Media": "Trip/DCIM" gives "Trip", and a path without a
    // slash is taken whole. A leading slash gives an empty name and so false.
    const std::u16string first = path.substr(0, path.find(u'/'));
    std::vector<VaultrineRoot> roots;
    if (first.empty() || !catalog.GetVaultrineRoots(roots))
        return false;
    return std::any_of(roots.begin(), roots.end(),
                       [&](const VaultrineRoot& root) { return orquil::text::EqualsNoCase(root.name, first); });
}

bool FindVaultrineNameForDrive(IVaultrineCatalog& catalog, const std::u16string& driveRoot, std::u16string& name)
{
    // Emptied before anything can fail, so the caller never keeps a name from an earlier drive.
    name.clear();
    DWORD serial = 0;
    std::vector<VaultrineRoot> roots;
    if (!GetDriveSerialNumber(driveRoot, serial) || !catalog.GetVaultrineRoots(roots))
        return false;
    const std::u16string id = FormatVaultrineDiscID(serial);
    for (const VaultrineRoot& root : roots) {
        if (root.discId == id) {
            name = root.name;
            return true;
        }
    }
    return false;
}

IVaultrineCatalog* VaultrineCatalogOf(IFolderDataManager* dataManager)
{
    // Asked anew on each call, because the open catalogue can change during the folder object's
    // life. The cast gives null when the root catalogue is null or does not offer offline discs.
    return dataManager != nullptr ? dynamic_cast<IVaultrineCatalog*>(dataManager->GetFolderRootCatalog()) : nullptr;
}

IVaultrineCatalog* CVaultrine::Catalog() const
{
    // A catalogue given at construction takes precedence over the open one. It is not owned here
    // and must outlive this object.
    return m_catalog != nullptr ? m_catalog : VaultrineCatalogOf(m_dataManager);
}

IVaultrineCatalog* COfflineFolder::Catalog() const
{
    return m_catalog != nullptr ? m_catalog : VaultrineCatalogOf(m_dataManager);
}

CVaultrine::CVaultrine(bool topOfRoot, IFolderDataManager* dataManager, IVaultrineCatalog* catalog,
                       std::u16string offlineRootPath)
    : CVirtualFolder(dataManager, kFolderOfflineDisc, topOfRoot), m_catalog(catalog),
      m_offlineRoot(std::move(offlineRootPath))
{
    // Locate and GetSystemIconIndex expect the separator directly after the root, so "/Offline/"
    // is stored as "/Offline". An empty root stays empty and makes Locate treat paths as relative
    // already.
    while (m_offlineRoot.size() > 1 && m_offlineRoot.back() == u'/')
        m_offlineRoot.pop_back();
}

// With the root "/Offline", "/Offline/Trip/DCIM" gives the disc "Trip" and location "/DCIM", while
// "/Offline/Trip/" gives location "/". On failure root is unchanged, but location may already have
// been overwritten.
bool CVaultrine::Locate(const std::u16string& path, VaultrineRoot& root, std::u16string& location)
{
    if (Catalog() == nullptr)
        return false;
    std::u16string relative = path;
    if (!m_offlineRoot.empty()) {
        // The node itself names no disc and is refused by the length test. The separator test
        // keeps out siblings that merely share the prefix, such as "/Offline2/Trip".
        if (path.size() <= m_offlineRoot.size() + 1 || path.compare(0, m_offlineRoot.size(), m_offlineRoot) != 0 ||
            path[m_offlineRoot.size()] != u'/')
            return false;
        relative = path.substr(m_offlineRoot.size() + 1);
    }
    while (!relative.empty() && relative.back() == u'/')
        relative.pop_back();
    const std::size_t cut = relative.find(u'/');
    const std::u16string name = relative.substr(0, cut);
    location = cut == std::u16string::npos ? u"/" : relative.substr(cut);
    std::vector<VaultrineRoot> roots;
    if (name.empty() || !Catalog()->GetVaultrineRoots(roots))
        return false;
    for (const VaultrineRoot& candidate : roots) {
        // Names are unique among Vaultrines and compared as stored.
        if (candidate.name == name) {
            root = candidate;
            return true;
        }
    }
    return false;
}

std::int64_t CVaultrine::FolderIdOf(const std::u16string& path)
{
    VaultrineRoot root;
    std::u16string location;
    std::int64_t folderId = 0;
    // Locate goes first because it fails without a catalogue, so Catalog() is used only once one
    // has been found. Here 0 stands for every kind of failure, and callers cannot tell them apart.
    if (!Locate(path, root, location) || !Catalog()->GetFolderID(root.rootId, location, folderId))
        return 0;
    return folderId;
}

bool CVaultrine::LoadCatalogFolder(const std::u16string& location, const std::u16string& name, LPCITEMIDLIST,
                                   const DirEntryRefCountPtr&, std::int64_t& id, bool)
{
    // The create flag is ignored, and id is written even on failure, as 0.
    id = FolderIdOf(name.empty() ? location : location + u'/' + name);
    return id != 0;
}

bool CVaultrine::ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                              BrowseJob* job)
{
    if (folder.IsNull() || m_dataManager == nullptr)
        return false;
    const std::int64_t folderId = FolderIdOf(folder->GetPath(false));
    // A folder the catalogue does not know is an empty listing, not an error.
    if (folderId == 0)
        return true;
    std::vector<std::u16string> children;
    std::vector<VaultrineAsset> assets;
    // Both reads come before the first entry is added, so a failed read leaves the table as it
    // was.
    if (!Catalog()->GetChildFolders(folderId, children) || !Catalog()->GetFolderAssets(folderId, assets))
        return false;
    for (const std::u16string& child : children) {
        if (job != nullptr && job->IsCancelled())
            return false;
        // A preview wants images only, so the folders are skipped and the assets below fill the
        // table.
        if (options.firstImagesOnly)
            break;
        AddListed(table, m_dataManager->GetDirEntryForFindRecord(FindRecordOf(child, true, 0, 0), folder), false);
    }
    for (const VaultrineAsset& asset : assets) {
        if (job != nullptr && job->IsCancelled())
            return false;
        DirEntryRefCountPtr entry = m_dataManager->GetDirEntryForFindRecord(
            FindRecordOf(asset.name, false, asset.size, asset.modified), folder);
        if (!AddListed(table, entry, options.firstImagesOnly))
            break;
    }
    return job == nullptr || !job->IsCancelled();
}

bool CVaultrine::IsContainerItem(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path)
{
    return FolderIdOf(path) != 0;
}

bool CVaultrine::HasSubfolders(const DirEntryRefCountPtr& entry, bool, bool, bool)
{
    if (entry.IsNull())
        return false;
    const std::int64_t folderId = FolderIdOf(entry->GetPath(false));
    std::vector<std::u16string> children;
    // The child names are read in full just to see whether there are any; the flags for files and
    // hidden items have no effect.
    return folderId != 0 && Catalog()->GetChildFolders(folderId, children) && !children.empty();
}

namespace {

// Set and read from any thread without a lock. The pointer is not owned, so the prompt must stay
// alive for as long as it is installed.
std::atomic<IInsertDiscPrompt*> g_insertDiscPrompt{nullptr};

} // namespace

IInsertDiscPrompt* SetInsertDiscPrompt(IInsertDiscPrompt* prompt)
{
    // The previous prompt is handed back so that a caller can restore it.
    return g_insertDiscPrompt.exchange(prompt);
}

IInsertDiscPrompt* GetInsertDiscPrompt()
{
    return g_insertDiscPrompt.load();
}

bool WaitForVaultrineDisc(IVaultrineCatalog& catalog, int flags, const std::u16string& name)
{
    for (;;) {
        // Looked up again each time: the user may have rebound the Vaultrine to another disc.
        std::u16string discId, label;
        if (!GetVaultrineDiscKeys(catalog, name, discId, label))
            return false;
        // The drives are checked before the flags, so kVaultrineNoPrompt still finds a disc that
        // is already in; it only rules out asking and waiting.
        if (FindVaultrineDiscDrive(&discId, &label, nullptr))
            return true;
        IInsertDiscPrompt* prompt = GetInsertDiscPrompt();
        if ((flags & kVaultrineNoPrompt) != 0 || prompt == nullptr)
            return false;
        // IDOK is not taken as proof that the disc is there: it starts another round, which asks
        // again if no drive matches.
        if (prompt->AskForDiscOf(catalog, name, discId, label) != IDOK)
            return false;
    }
}

bool CVaultrine::GetCatalogPath(const std::u16string& path, std::u16string& localPath)
{
    return GetCatalogPath(path, localPath, kVaultrineNoPrompt);
}

bool CVaultrine::GetCatalogPath(const std::u16string& path, std::u16string& localPath, int flags)
{
    VaultrineRoot root;
    std::u16string location;
    if (!Locate(path, root, location))
        return false;
    // With flags 0 the user may be asked, with kVaultrineNoPrompt the drives are checked without
    // asking, and with kVaultrineNoBinding this step is skipped and the lookup below alone
    // decides.
    if ((flags & kVaultrineNoBinding) == 0) {
        if (!WaitForVaultrineDisc(*Catalog(), flags, root.name))
            return false;
        if (!Locate(path, root, location)) // rebound: the disc's keys changed
            return false;
    }
    std::u16string drive;
    // Looked up again because the wait reports only that the disc was found, not where, and the
    // disc may have been taken out since.
    if (!FindVaultrineDiscDrive(&root.discId, &root.label, &drive))
        return false;
    localPath = ResolveDiscItemPath(drive, location, {});
    return true;
}

bool COfflineFolder::ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                                  BrowseJob* job)
{
    std::vector<VaultrineRoot> roots;
    // No open catalogue, or a failed read of the discs, counts as an empty listing here, whereas
    // CVaultrine reports failed folder reads as false.
    if (folder.IsNull() || m_dataManager == nullptr || Catalog() == nullptr || !Catalog()->GetVaultrineRoots(roots))
        return true;
    for (const VaultrineRoot& root : roots) {
        if (job != nullptr && job->IsCancelled())
            return false;
        DirEntryRefCountPtr entry =
            m_dataManager->GetDirEntryForFindRecord(FindRecordOf(root.name, true, 0, 0), folder);
        if (!AddListed(table, entry, options.firstImagesOnly))
            break;
    }
    return job == nullptr || !job->IsCancelled();
}

bool COfflineFolder::HasSubfolders(const DirEntryRefCountPtr&, bool, bool, bool)
{
    std::vector<VaultrineRoot> roots;
    return Catalog() != nullptr && Catalog()->GetVaultrineRoots(roots) && !roots.empty();
}

bool CRootFolder::ListContents(const DirEntryRefCountPtr&, CDirRefTable& table, const ListOptions&, BrowseJob*)
{
    if (m_roots == nullptr)
        return true;
    // The order of this list is the display order and does not follow the enum's values. A root
    // without an entry is left out.
    for (ISpecialRoots::Root root : {ISpecialRoots::kDesktop, ISpecialRoots::kFavourites, ISpecialRoots::kOfflineMedia,
                                     ISpecialRoots::kPrivateFolder}) {
        DirEntryRefCountPtr entry = m_roots->GetSpecialRoot(root);
        if (!entry.IsNull())
            table.Add(entry);
    }
    return true;
}

namespace {

constexpr UINT kDeleteVaultrinesText = 17091;
constexpr UINT kDeleteVaultrinesCaption = 17051;

} // namespace

int COfflineFolder::DeleteVaultrines(const std::vector<std::u16string>& paths, HWND owner)
{
    const std::u16string text = orquil::lang::LoadString(kDeleteVaultrinesText);
    const std::u16string caption = orquil::lang::LoadString(kDeleteVaultrinesCaption);
    // One question covers the whole selection and comes before anything is removed.
    if (MessageBoxW(owner, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                    MB_YESNO | MB_ICONWARNING) != IDYES)
        return -7;
    for (const std::u16string& path : paths) {
        // The last component is the disc's name: "/Offline/Trip" gives "Trip". Paths must come
        // without a trailing slash, which would leave the name empty.
        const std::size_t cut = path.find_last_of(u'/');
        const std::u16string name = cut == std::u16string::npos ? path : path.substr(cut + 1);
        if (Catalog() == nullptr || !RemoveVaultrine(name, path, *Catalog(), m_notices))
            return -1;
    }
    return 0;
}

int COfflineFolder::PerformFileOperation(CFileOperation& operation, const std::u16string&, const DirEntryRefCountPtr&)
{
    if (operation.kind != CFileOperation::Delete_)
        return kFolderNotSupported;
    std::vector<std::u16string> paths;
    // Groups without an entry are passed over, so the remaining ones are still deleted.
    for (int i = 0; i < operation.GetGroupCount(); ++i)
        if (const FileOperationGroup* group = operation.GetGroup(i); group != nullptr && group->entry)
            paths.push_back(group->entry->GetPath());
    return DeleteVaultrines(paths, operation.ownerWindow);
}

int COfflineFolder::RenameItem(const std::u16string& oldPath, const std::u16string& newName)
{
    if (Catalog() == nullptr || !RenameVaultrine(oldPath, newName, *Catalog(), m_notices, true, nullptr))
        return -11;
    return 0;
}

namespace {

constexpr UINT kOfflineMediaIconName = 17233;
constexpr UINT kOfflineDiscIconName = 17234;

/// The icon of a file name held in a string, asked for once.
std::int32_t CachedIconOf(std::atomic<std::int32_t>& cache, UINT nameId)
{
    std::int32_t index = cache.load();
    // A negative value means no icon is known yet, so a lookup that itself returns a negative
    // index is tried again next time. Two threads may both look it up; each then stores its own
    // result.
    if (index < 0) {
        index = GetFileIconIndexByName(orquil::lang::LoadString(nameId), false, false);
        cache.store(index);
    }
    return index;
}

} // namespace

std::int32_t CVaultrine::GetSystemIconIndex(bool open, bool isFolder, LPCITEMIDLIST, const std::u16string& path,
                                            const DirEntryRefCountPtr&)
{
    std::u16string relative = path;
    while (relative.size() > 1 && relative.back() == u'/')
        relative.pop_back();
    // The node itself, or an empty path, takes the cached disc icon; only paths below it are
    // judged by their name.
    if (relative.empty() || relative == m_offlineRoot)
        return CachedIconOf(m_iconIndex, kOfflineDiscIconName);
    if (!m_offlineRoot.empty() && relative.size() > m_offlineRoot.size() &&
        relative.compare(0, m_offlineRoot.size(), m_offlineRoot) == 0 && relative[m_offlineRoot.size()] == u'/')
        relative = relative.substr(m_offlineRoot.size() + 1);
    // The part below the Vaultrine's name, asked by name only: the disc need not be in a drive.
    const std::size_t first = relative.find(u'/');
    // With the root "/Offline", "/Offline/Trip/DCIM/a.jpg" is reduced to "DCIM/a.jpg" and then to
    // "a.jpg". For the disc itself nothing follows the name, so "Trip" is used.
    const std::u16string onDisc = first == std::u16string::npos ? relative : relative.substr(first + 1);
    const std::size_t last = onDisc.find_last_of(u'/');
    return GetFileIconIndexByName(last == std::u16string::npos ? onDisc : onDisc.substr(last + 1), isFolder, open);
}

std::int32_t COfflineFolder::GetSystemIconIndex(bool, bool, LPCITEMIDLIST, const std::u16string&,
                                                const DirEntryRefCountPtr&)
{
    return CachedIconOf(m_iconIndex, kOfflineMediaIconName);
}
