// The entry operations that pass to the asset, the shortcut target or the folder object, with
// their entry-side rules.

#include "filemodel/CDirEntry.h"

#include "core/DebugPrint.h"
#include "filemodel/folders/CVirtualFolder.h"
#include "imageio/CFileOperation.h"
#include "imageio/SaverPaths.h"

#define ORQUIL_FOLLOW_ALWAYS(call)                                                                                     \
    do {                                                                                                               \
        DirEntryRefCountPtr target;                                                                                    \
        if (RouteShortcut(true, true, target) == Route::Target)                                                        \
            return target->call;                                                                                       \
    } while (false)

namespace {

bool IsKindOneOf(std::int32_t kind, std::initializer_list<std::int32_t> kinds)
{
    for (std::int32_t k : kinds) {
        if (kind == k)
            return true;
    }
    return false;
}

} // namespace

// Kind tests.

bool CDirEntry::IsFolder(int withArchives, bool follow, bool resolve)
{
    DirEntryRefCountPtr target;
    switch (RouteShortcut(follow, resolve, target)) {
    case Route::Target:
        return target->IsFolder(withArchives, false, resolve);
    case Route::Zero:
        return false;
    case Route::Own:
        break;
    }
    return m_asset && m_asset->IsFolder(withArchives != 0);
}

bool CDirEntry::IsFile(bool follow)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->IsFile(false);
    return m_asset && m_asset->IsFile();
}

bool CDirEntry::IsFileCached(bool refresh, bool resolve)
{
    DirEntryRefCountPtr target;
    switch (RouteShortcut(true, resolve, target)) {
    case Route::Target:
        return target->IsFileCached(refresh, resolve);
    case Route::Zero:
        return false;
    case Route::Own:
        break;
    }
    {
        std::lock_guard guard(m_entryLock);
        if (!IsTriUnknown(m_isFile) && !refresh)
            return IsTriYes(m_isFile);
    }
    const bool isFile = !IsFolder(0, false, true);
    std::lock_guard guard(m_entryLock);
    m_isFile = ToTri(isFile);
    return isFile;
}

bool CDirEntry::IsShortcut()
{
    return m_asset && m_asset->IsShortcut();
}

bool CDirEntry::IsRootPath()
{
    return m_asset && m_asset->IsRootPath();
}

bool CDirEntry::IsImage()
{
    ORQUIL_FOLLOW_ALWAYS(IsImage());
    return m_asset && m_asset->IsImage();
}

bool CDirEntry::IsArchive(bool follow)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->IsArchive(false);
    return m_asset && m_asset->IsArchive();
}

bool CDirEntry::IsArchiveFolder(bool follow)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->IsArchiveFolder(false);
    const FolderKind kind = GetFolderKind();
    return kind == kFolderArchive || kind == kFolderPrivateArchive;
}

bool CDirEntry::IsOfflineDiscFolder(bool follow)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->IsOfflineDiscFolder(false);
    return GetFolderKind() == kFolderOfflineDisc;
}

bool CDirEntry::IsHidden()
{
    if (IsKindOneOf(m_kind, {kEntryDesktop, kEntryComputer, kEntryNetwork, kEntryLibraries}))
        return false;
    return m_asset && m_asset->IsHidden();
}

bool CDirEntry::IsReadOnly()
{
    return m_asset && m_asset->IsReadOnly();
}

bool CDirEntry::IsVideoOrAudio()
{
    ORQUIL_FOLLOW_ALWAYS(IsVideoOrAudio());
    return m_asset && m_asset->IsVideoOrAudio();
}

bool CDirEntry::IsVideo()
{
    ORQUIL_FOLLOW_ALWAYS(IsVideo());
    return m_asset && m_asset->IsVideo();
}

bool CDirEntry::IsAudio()
{
    ORQUIL_FOLLOW_ALWAYS(IsAudio());
    return m_asset && m_asset->IsAudio();
}

bool CDirEntry::IsRAW()
{
    ORQUIL_FOLLOW_ALWAYS(IsRAW());
    return m_asset && m_asset->IsRAW();
}

bool CDirEntry::HasEncoderPlugIn()
{
    ORQUIL_FOLLOW_ALWAYS(HasEncoderPlugIn());
    return m_asset && m_asset->HasEncoderPlugIn();
}

bool CDirEntry::IsShellLibrary()
{
    ORQUIL_FOLLOW_ALWAYS(IsShellLibrary());
    return m_asset && m_asset->IsShellLibrary();
}

bool CDirEntry::IsUnmountedRoot()
{
    return m_asset && m_asset->IsUnmountedRoot();
}

bool CDirEntry::SupportsColorProfile()
{
    ORQUIL_FOLLOW_ALWAYS(SupportsColorProfile());
    return m_asset && m_asset->SupportsColorProfile();
}

bool CDirEntry::Exists(bool follow)
{
    // The roots that stand for no folder of their own are there as long as the program runs.
    switch (m_kind) {
    case kEntryDesktop:
    case kEntryComputer:
    case kEntryNetwork:
    case kEntryTopRoot:
    case kEntryOfflineMedia:
        return true;
    default:
        break;
    }
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->Exists(false);
    return m_asset && m_asset->Exists();
}

#define ORQUIL_SUPPORTS_METADATA(name)                                                                                 \
    bool CDirEntry::name(int& yes, int mode)                                                                           \
    {                                                                                                                  \
        DirEntryRefCountPtr target;                                                                                    \
        switch (RouteShortcut(true, true, target, true)) {                                                             \
        case Route::Target:                                                                                            \
            return target->name(yes, mode);                                                                            \
        case Route::Zero:                                                                                              \
            yes = 0;                                                                                                   \
            return false;                                                                                              \
        case Route::Own:                                                                                               \
            break;                                                                                                     \
        }                                                                                                              \
        return m_asset->name(yes, mode);                                                                               \
    }
ORQUIL_SUPPORTS_METADATA(SupportsCommentMetadata)
ORQUIL_SUPPORTS_METADATA(SupportsExifMetadata)
ORQUIL_SUPPORTS_METADATA(SupportsIptcMetadata)
ORQUIL_SUPPORTS_METADATA(SupportsColorProfileMetadata)
ORQUIL_SUPPORTS_METADATA(SupportsAudioMetadata)
ORQUIL_SUPPORTS_METADATA(SupportsMediaMetadata)
#undef ORQUIL_SUPPORTS_METADATA

void CDirEntry::ReloadMetadataKinds()
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(true, true, target) == Route::Target) {
        target->ReloadMetadataKinds();
        return;
    }
    m_asset->ReloadMetadataKinds();
}

// Roots.

bool CDirEntry::IsSpecialRoot()
{
    return IsKindOneOf(m_kind, {kEntryDesktop, kEntryComputer, kEntryNetwork, kEntryDocuments, kEntryProfile,
                                kEntryPublic, kEntryLibraries});
}

bool CDirEntry::IsUnderRootKind1()
{
    if (m_kind == kEntryDesktop)
        return true;
    if (IsKindOneOf(m_kind, {kEntryComputer, kEntryNetwork, kEntryLibraries}))
        return false;
    DirEntryRefCountPtr parent = GetParent(false);
    return !parent.IsNull() && parent->IsUnderRootKind1();
}

bool CDirEntry::IsUnderRootKind7()
{
    if (m_kind == kEntryDocuments)
        return true;
    DirEntryRefCountPtr parent = GetParent(false);
    return !parent.IsNull() && parent->IsUnderRootKind7();
}

bool CDirEntry::IsUnderComputerRoot()
{
    if (m_kind == kEntryComputer)
        return true;
    DirEntryRefCountPtr parent = GetParent(false);
    return !parent.IsNull() && parent->IsUnderComputerRoot();
}

bool CDirEntry::IsUnderNetworkRoot()
{
    if (m_kind == kEntryNetwork)
        return true;
    DirEntryRefCountPtr parent = GetParent(false);
    return !parent.IsNull() && parent->IsUnderNetworkRoot();
}

// Catalogue membership and identity.

bool CDirEntry::IsOutsideCatalog(int mode, bool resolve)
{
    DirEntryRefCountPtr target;
    switch (RouteShortcut(true, resolve, target)) {
    case Route::Target:
        return target->IsOutsideCatalog(mode, resolve);
    case Route::Zero:
        return false;
    case Route::Own:
        break;
    }
    if (IsKindOneOf(m_kind, {kEntryComputer, kEntryNetwork, kEntryOnline, kEntryLibraries}) || IsShellLibrary())
        return false;
    if (!EnsureFolderObject()) {
        DirEntryRefCountPtr parent = GetParent(false);
        return !parent.IsNull() && parent->IsOutsideCatalog(mode, resolve);
    }
    DirEntryRefCountPtr link = GetFolderLinkTarget(false);
    if (!link.IsNull() && !link.Holds(this))
        return link->IsOutsideCatalog(mode, resolve);
    DirEntryRefCountPtr realEntry;
    DirEntryRefCountPtr realParent;
    ResolveRealParent(realEntry, realParent);
    const CPidlHolder& list = realEntry.IsNull() ? GetPIDL(false) : realEntry->GetPIDL(false);
    return FolderObject()->IsOutsideCatalog(realParent, m_asset.get(), list.Get(), mode);
}

bool CDirEntry::IsCatalogueCandidate()
{
    if (IsOutsideCatalog(0, true))
        return false;
    IEntryDataManager* manager = GetDataManager();
    if (manager != nullptr && manager->GetCatalogueSetting() != 0)
        return true;
    return IsInOfflineFolder() && !IsFolder(0, false, true);
}

bool CDirEntry::IsRegularItem()
{
    DirEntryRefCountPtr parent = GetParent(false);
    if (GetPIDL(false).HasList()) {
        if (IsKindOneOf(m_kind, {kEntryDesktop, kEntryComputer, kEntryNetwork, kEntryLibraries}))
            return false;
        return parent.IsNull() || parent->GetKind() != kEntryLibraries;
    }
    return !parent.IsNull() && (parent->IsArchiveFolder(false) || parent->IsOfflineDiscFolder(false));
}

bool CDirEntry::IsReachable()
{
    if (EnsureFolderObject())
        return IsUnderRootKind1() || IsUnderRootKind7() || GetFolderKind() != kFolderOfflineDisc;
    DirEntryRefCountPtr parent = GetParent(false);
    return !parent.IsNull() && parent->IsReachable();
}

bool CDirEntry::IsInOfflineFolder()
{
    return m_asset && m_asset->IsInOfflineFolder();
}

std::int64_t CDirEntry::GetAssetID(int mode)
{
    ORQUIL_FOLLOW_ALWAYS(GetAssetID(mode));
    if (!m_asset)
        return 0;
    if (mode == 0)
        return m_asset->GetAssetID(0);
    if (EnsureFolderObject()) {
        std::int64_t id = 0;
        EnsureFolderCatalogID(id, mode == 2);
        return m_asset->GetAssetID(0);
    }
    return m_asset->GetAssetID(mode);
}

std::int64_t CDirEntry::GetFolderID(bool follow)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->GetFolderID(false);
    DirEntryRefCountPtr parent = GetParent(false);
    std::int64_t id = 0;
    if (parent.IsNull() || !parent->EnsureFolderCatalogID(id, true))
        return 0;
    return id;
}

std::int64_t CDirEntry::GetFileTypeID(bool follow)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->GetFileTypeID(false);
    return m_asset ? m_asset->GetFileTypeID() : 0;
}

bool CDirEntry::EnsureFolderCatalogID(std::int64_t& id, bool create)
{
    id = 0;
    if (!EnsureFolderObject())
        return false;
    DirEntryRefCountPtr realEntry;
    DirEntryRefCountPtr realParent;
    ResolveRealParent(realEntry, realParent);
    const CPidlHolder& list = realEntry.IsNull() ? GetPIDL(false) : realEntry->GetPIDL(false);
    VirtualFolderPtr folder = FolderObject();
    const std::u16string sourcePath = m_asset->GetSourcePath();
    const std::u16string storedPath = m_asset->GetStoredPath();
    std::lock_guard guard(m_entryLock);
    const bool found = folder->GetCatalogFolderID(sourcePath, storedPath, list.Get(), realParent, id, create);
    return found && id > 0 && !folder->IsCatalogDeferred();
}

bool CDirEntry::KnownFolderCatalogID(std::int64_t& id)
{
    id = 0;
    VirtualFolderPtr folder;
    {
        // A look-up of this folder holds the lock for all its queries.
        std::unique_lock guard(m_entryLock, std::try_to_lock);
        if (!guard.owns_lock())
            return false;
        if (m_rarely)
            folder = m_rarely->folder;
    }
    return folder && folder->GetKnownCatalogFolderID(id) && id > 0 && !folder->IsCatalogDeferred();
}

// Capabilities.

namespace {

constexpr std::initializer_list<std::int32_t> kFixedKinds = {kEntryDesktop,      kEntryComputer,    kEntryNetwork,
                                                              kEntryTopRoot,      kEntryOfflineMedia, kEntryPrivateRoot,
                                                              kEntryLibraries};

} // namespace

bool CDirEntry::CanRename()
{
    if (IsKindOneOf(m_kind, {kEntryDesktop, kEntryLibraries}) || IsShellLibrary())
        return false;
    DirEntryRefCountPtr parent = GetParent(false);
    if (parent.IsNull() || parent->IsShellLibrary())
        return false;
    return parent->CanRenameChild(GetPath(false), GetPIDL(false).Get());
}

bool CDirEntry::CanDelete()
{
    if (IsKindOneOf(m_kind, kFixedKinds) || IsShellLibrary())
        return false;
    DirEntryRefCountPtr parent = GetParent(false);
    if (parent.IsNull() || parent->IsShellLibrary())
        return false;
    return parent->CanDeleteChild(GetPath(false), GetPIDL(false).Get());
}

bool CDirEntry::CanMove()
{
    if (IsKindOneOf(m_kind, kFixedKinds) || IsShellLibrary())
        return false;
    DirEntryRefCountPtr parent = GetParent(false);
    if (parent.IsNull() || parent->IsShellLibrary())
        return false;
    return parent->CanMoveChild(GetPath(false), GetPIDL(false).Get());
}

bool CDirEntry::CanCopy()
{
    if (IsKindOneOf(m_kind, kFixedKinds) || IsShellLibrary())
        return false;
    DirEntryRefCountPtr parent = GetParent(false);
    if (parent.IsNull())
        return false;
    if (parent->IsShellLibrary())
        return true;
    return parent->CanCopyChild(GetPath(false), GetPIDL(false).Get());
}

bool CDirEntry::CanAddItems()
{
    if (IsKindOneOf(m_kind, {kEntryComputer, kEntryNetwork, kEntryTopRoot, kEntryLibraries}) || IsShellLibrary())
        return false;
    return EnsureFolderObject() && FolderObject()->CanAddItems();
}

void CDirEntry::GetCapabilities(int& canDelete, int& canRename, int& canMove, int& canCopy, int& fileSystem)
{
    auto set = [&](int d, int r, int m, int c, int f) {
        canDelete = d;
        canRename = r;
        canMove = m;
        canCopy = c;
        fileSystem = f;
    };
    switch (m_kind) {
    case kEntryDesktop:
    case kEntryLibraries:
        return set(0, 0, 0, 0, 1);
    case kEntryComputer:
    case kEntryNetwork:
        return set(0, 1, 0, 0, 1);
    case kEntryTopRoot:
        return set(0, 0, 0, 0, 0);
    case kEntryOfflineMedia:
    case kEntryPrivateRoot:
        return set(1, 0, 0, 0, 0);
    default:
        break;
    }
    if (IsShellLibrary())
        return set(0, 0, 0, 0, 1);
    DirEntryRefCountPtr parent = GetParent(false);
    if (parent.IsNull())
        return;
    if (parent->IsShellLibrary())
        return set(0, 0, 0, 1, 1);
    const std::u16string path = GetPath(false);
    const LPCITEMIDLIST list = GetPIDL(false).Get();
    if (IsArchiveFolder(false)) {
        parent->GetChildCapabilities(path, list, canDelete, canRename, canMove, canCopy, fileSystem);
        return;
    }
    int ignored = fileSystem;
    parent->GetChildCapabilities(path, list, canDelete, canRename, canMove, canCopy, ignored);
    fileSystem = IsReachable();
}

// Writing into a folder entry, and its catalogue record.

bool CDirEntry::TestCreateSubfolder()
{
    return !IsShellLibrary() && EnsureFolderObject() && FolderObject()->TestCreateSubfolder(GetPath(false));
}

bool CDirEntry::TestWritable()
{
    return m_kind != kEntryLibraries && !IsShellLibrary() && EnsureFolderObject() &&
           FolderObject()->TestWritable(GetPath(false));
}

bool CDirEntry::SupportsFileWrites()
{
    return !IsShellLibrary() && EnsureFolderObject() && FolderObject()->SupportsFileWrites();
}

int CDirEntry::CreateSubfolder(const std::u16string& path, bool& alreadyExisted)
{
    alreadyExisted = false;
    if (IsShellLibrary() || !EnsureFolderObject())
        return 0;
    return FolderObject()->CreateSubfolder(path, alreadyExisted);
}

int CDirEntry::CopyInto(CFileOperation& operation)
{
    // Only a copy: the same operation object also deletes and moves.
    if (operation.kind != FileOperationKind::Copy || !EnsureFolderObject() || !SupportsFileWrites())
        return kFileOpNotSupported;
    return FolderObject()->PerformFileOperation(operation, GetPath(false), {});
}

int CDirEntry::ExecuteFileOperation(CFileOperation& operation)
{
    if (!EnsureFolderObject())
        return kFileOpNotSupported;
    return FolderObject()->PerformFileOperation(operation, GetPath(false), {});
}

int CDirEntry::GetAddItemFlags()
{
    return EnsureFolderObject() ? FolderObject()->GetAddItemFlags() : 0;
}

bool CDirEntry::IsOnFixedDrive()
{
    if (IsKindOneOf(m_kind, {kEntryComputer, kEntryNetwork, kEntryLibraries}) || IsShellLibrary())
        return false;
    return EnsureFolderObject() && FolderObject()->IsOnFixedDrive(GetPath(false));
}

int CDirEntry::GetDriveType()
{
    if (m_kind == kEntryLibraries)
        return 1;
    if (IsShellLibrary())
        return 3;
    return EnsureFolderObject() ? FolderObject()->GetDriveType(GetPath(false)) : 0;
}

bool CDirEntry::SetOutsideCatalog(bool flag)
{
    if (IsOutsideCatalog(0, true) == flag)
        return true;
    if (!EnsureFolderObject())
        return false;
    std::int64_t id = 0;
    EnsureFolderCatalogID(id, true);
    return FolderObject()->SetOutsideCatalog(GetPath(false), flag);
}

int CDirEntry::SetOutsideCatalogCache(bool flag)
{
    return EnsureFolderObject() ? FolderObject()->SetOutsideCatalogCache(flag) : 0;
}

int CDirEntry::LoadFolderCatalogRecord(int value)
{
    if (!EnsureFolderObject())
        return 0;
    FolderObject()->LoadCatalogRecord(m_asset->GetStoredPath(), m_asset->GetSourcePath(), GetPIDL(false).Get(),
                                      value);
    return 1;
}

bool CDirEntry::FolderRecordAvailable(bool create)
{
    if (IsOutsideCatalog(0, true) || IsArchiveFolder(false) || !EnsureFolderObject())
        return false;
    std::int64_t id = 0;
    EnsureFolderCatalogID(id, create);
    return true;
}

int CDirEntry::SetFolderRecordFlag(bool flag)
{
    return FolderRecordAvailable(true) ? FolderObject()->SetRecordFlag(flag) : 0;
}

int CDirEntry::GetFolderRecordFlag(bool follow)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->GetFolderRecordFlag(false);
    return FolderRecordAvailable(false) ? FolderObject()->GetRecordFlag() : 0;
}

bool CDirEntry::IsFolderCatalogDeferred()
{
    return EnsureFolderObject() && FolderObject()->IsCatalogDeferred();
}

bool CDirEntry::KeepsFolderSortSettings(bool create)
{
    if (IsOutsideCatalog(0, true) || IsShellLibrary() ||
        IsKindOneOf(m_kind, {kEntryComputer, kEntryNetwork, kEntryTopRoot, kEntryOfflineMedia, kEntryPrivateRoot,
                             kEntryLibraries}) ||
        !EnsureFolderObject())
        return false;
    std::int64_t id = 0;
    EnsureFolderCatalogID(id, create);
    return true;
}

int CDirEntry::GetFolderSortSettings(int& key, int& order, bool follow)
{
    key = -1;
    order = 0;
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->GetFolderSortSettings(key, order, false);
    if (!KeepsFolderSortSettings(false))
        return 0;
    return FolderObject()->GetSortSettings(key, order) ? 1 : 0;
}

int CDirEntry::SetFolderSortSettings(int key, int order, bool follow)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->SetFolderSortSettings(key, order, false);
    if (!KeepsFolderSortSettings(true))
        return 0;
    return FolderObject()->SetSortSettings(key, order) ? 1 : 0;
}

// Record and file fields.

bool CDirEntry::GetModifiedTime(FILETIME& time, int mode)
{
    // An entry without a record (an online item's) has no dates here.
    return m_asset && m_asset->GetModifiedTime(time, mode);
}

bool CDirEntry::GetCreatedTime(FILETIME& time, int mode)
{
    return m_asset && m_asset->GetCreatedTime(time, mode);
}

bool CDirEntry::GetFileSize(std::uint64_t& size, int mode)
{
    return m_asset->GetFileSize(size, mode);
}

bool CDirEntry::GetWidth(std::int32_t& width, int mode)
{
    ORQUIL_FOLLOW_ALWAYS(GetWidth(width, mode));
    return m_asset->GetWidth(width, mode);
}

bool CDirEntry::GetHeight(std::int32_t& height, int mode)
{
    ORQUIL_FOLLOW_ALWAYS(GetHeight(height, mode));
    return m_asset->GetHeight(height, mode);
}

bool CDirEntry::GetCaption(std::u16string& caption, int mode)
{
    ORQUIL_FOLLOW_ALWAYS(GetCaption(caption, mode));
    return m_asset->GetCaption(caption, mode);
}

void CDirEntry::GetImageSize(std::int32_t& width, std::int32_t& height, int& swapped)
{
    width = 0;
    height = 0;
    swapped = 0;
    AssetImageInfo info;
    if (!m_asset || !m_asset->ReadImageSize(info))
        return;
    width = info.width;
    height = info.height;
    // A decoder that does not answer reports its size upright already; only an answer of a
    // quarter turn means the stored size lies on its side.
    if (m_asset->IsRAW() && info.orientationKnown && (info.orientation == 90 || info.orientation == 270)) {
        std::swap(width, height);
        swapped = 1;
    }
}

int CDirEntry::SaveRecord(bool addIfMissing, bool afterScan)
{
    return m_asset->SaveRecord(addIfMissing, afterScan);
}

bool CDirEntry::IsCataloged()
{
    return m_asset != nullptr && !m_asset->IsOutsideCatalog(0) && m_asset->GetAssetID(1) != 0;
}

void CDirEntry::FlagRecordChanged()
{
    if (m_asset != nullptr)
        m_asset->TouchSyncTime();
}

AssetRecord* CDirEntry::LockAssetRecord()
{
    return m_asset->LockRecord();
}

void CDirEntry::UnlockAssetRecord()
{
    m_asset->UnlockRecord();
}

void CDirEntry::ReadFindData(const WIN32_FIND_DATAW& found)
{
    m_asset->ReadFindData(found);
}

void CDirEntry::MergeRecord(const AssetRecord& record)
{
    m_asset->MergeRecord(record);
}

void CDirEntry::LockAsset()
{
    m_asset->Lock();
}

void CDirEntry::UnlockAsset()
{
    m_asset->Unlock();
}

void CDirEntry::DebugDump()
{
    // Catalogue identifiers are 64-bit here.
    DebugPrintf(u"%s  UniqueID = %d  AssetUniqueID = %d  AssetID = %I64d\r\n", GetPath(false).c_str(), m_uniqueId,
                static_cast<int>(GetAssetUniqueID()), static_cast<long long>(GetAssetID(1)));
}

// Helpers run on a folder entry for one of its children.

void CDirEntry::ResolveRealParent(DirEntryRefCountPtr& realEntry, DirEntryRefCountPtr& realParent)
{
    realEntry.Release();
    realParent = GetParent(false);
    if (realParent.IsNull() || !realParent->IsShellLibrary())
        return;
    IEntryDataManager* manager = GetDataManager();
    DirEntryRefCountPtr found = manager ? manager->GetDirEntryFromPathString(GetPath(false), {}) : DirEntryRefCountPtr();
    if (found.IsNull())
        return;
    realEntry = found;
    realParent = found->GetParent(false);
}

bool CDirEntry::AskFolderAboutChild(ChildQuestion question, const std::u16string& childPath, LPCITEMIDLIST childList)
{
    if (!EnsureFolderObject())
        return false;
    std::shared_ptr<ShellFolder> shellFolder = GetShellFolder();
    return (FolderObject().get()->*question)(shellFolder.get(), childList, childPath);
}

bool CDirEntry::CanRenameChild(const std::u16string& childPath, LPCITEMIDLIST childList)
{
    return AskFolderAboutChild(&IVirtualFolder::CanRename, childPath, childList);
}

bool CDirEntry::CanDeleteChild(const std::u16string& childPath, LPCITEMIDLIST childList)
{
    return AskFolderAboutChild(&IVirtualFolder::CanDelete, childPath, childList);
}

bool CDirEntry::CanCopyChild(const std::u16string& childPath, LPCITEMIDLIST childList)
{
    return AskFolderAboutChild(&IVirtualFolder::CanCopy, childPath, childList);
}

bool CDirEntry::CanMoveChild(const std::u16string& childPath, LPCITEMIDLIST childList)
{
    return AskFolderAboutChild(&IVirtualFolder::CanMove, childPath, childList);
}

void CDirEntry::GetChildCapabilities(const std::u16string& childPath, LPCITEMIDLIST childList, int& canDelete,
                                     int& canRename, int& canMove, int& canCopy, int& fileSystem)
{
    if (!EnsureFolderObject())
        return;
    std::shared_ptr<ShellFolder> shellFolder = GetShellFolder();
    FolderObject()->GetCapabilities(shellFolder.get(), childList, childPath, canDelete, canRename, canMove, canCopy,
                                    fileSystem);
}

bool CDirEntry::IsFolderOffline()
{
    return EnsureFolderObject() && FolderObject()->IsOffline();
}

bool CDirEntry::IsFolderOnline()
{
    return EnsureFolderObject() && FolderObject()->IsOnline();
}

bool CDirEntry::GetChildDisplayName(const std::u16string& childPath, int flags, std::u16string& name)
{
    if (EnsureFolderObject() && FolderObject()->GetDisplayNameOf(childPath, flags, name))
        return true;
    name = orquil::saving::NameOf(childPath);
    return !name.empty();
}

bool CDirEntry::IsChildFileSystem(const std::u16string& childPath, LPCITEMIDLIST childList)
{
    return AskFolderAboutChild(&IVirtualFolder::IsFileSystem, childPath, childList);
}

std::unique_ptr<Image> CDirEntry::OpenChildImageByName(const std::u16string& childPath, int flags)
{
    if (!EnsureFolderObject())
        return nullptr;
    const auto folder = std::dynamic_pointer_cast<CVirtualFolder>(FolderObject());
    return folder ? folder->OpenItemImageByName(childPath, flags) : nullptr;
}
