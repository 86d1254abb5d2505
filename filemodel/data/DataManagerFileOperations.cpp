// The data manager's side of the file operations: running a prepared set, and what the
// operations ask of it (known entries, deletions, renames, catalogue records).

#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/EntryDatabaseInfo.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/folders/DeleteOperationTables.h"
#include "filemodel/folders/FolderServices.h"
#include "imageio/CFileOperation.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace orquil::datafileops {
namespace {

enum : UINT {
    kFileOpStrPathTooLong = 17094,
    kFileOpStrProgramTitle = 57344,
};

std::u16string FileOperationMessageText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

} // namespace
} // namespace orquil::datafileops

using namespace orquil::datafileops;

bool CDataManager::ExecuteOperation(CFileOperation& set, void* context, int* result)
{
    const DataManagerAppCallbacks& app = GetDataManagerAppCallbacks();
    int code = -1;
    if (result != nullptr)
        *result = code;
    const bool move = set.kind == FileOperationKind::Move;
    if (move && app.OnOperationBegin)
        app.OnOperationBegin(this, &set, context, result);
    if (set.appCallbacks.Begin)
        set.appCallbacks.Begin(context, &set, this, result);
    if (set.destinationEntry) {
        // A link to a folder takes the items into the folder it names.
        const DirEntryRefCountPtr destination = EntryOf(set.destinationEntry);
        set.destination = destination.IsNull() ? set.destinationEntry->GetPath() : destination->GetPath(true);
        code = set.Execute();
        if (result != nullptr)
            *result = code;
    }
    if (set.appCallbacks.End)
        set.appCallbacks.End(set.callbackContext);
    if (move && app.OnOperationEnd)
        app.OnOperationEnd();
    switch (code) {
    case -15:
    case -16:
    case -19: {
        const std::u16string text =
            FileOperationMessageText(kFileOpStrPathTooLong, u"The path or the name of an item is too long for the destination.");
        const std::u16string caption = FileOperationMessageText(kFileOpStrProgramTitle, u"Orquil Vantor 7");
        MessageBoxW(set.ownerWindow, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    case -18:
        if (app.ShowUnicodeNameError)
            app.ShowUnicodeNameError(set.ownerWindow, set.UnusableName());
        return false;
    default: return code == 0;
    }
}

SaverEntryPtr CDataManager::FindKnownEntry(const std::u16string& path)
{
    if (path.empty() || !m_roots.IsPathCached(NormalizeRootPath(path)))
        return nullptr;
    return MakeSaverEntry(GetDirEntryFromPath(path, {}), this);
}

void CDataManager::OnEntryDeleted(const SaverEntryPtr& entry, bool catalog, bool broadcast)
{
    const DirEntryRefCountPtr own = EntryOf(entry);
    if (!own.IsNull())
        OnEntryDeleted(own, catalog, broadcast, 1, nullptr);
}

bool CDataManager::IsArchiveMember(const SaverEntryPtr& entry)
{
    const DirEntryRefCountPtr own = EntryOf(entry);
    return !own.IsNull() && own->IsArchiveMember();
}

int CDataManager::DeleteFromArchives(const std::vector<const FileOperationGroup*>& groups,
                                     std::vector<SaverEntryPtr>& removed)
{
    // The groups of each archive level together, so each is written once.
    struct Archive {
        DirEntryRefCountPtr folder;
        CFileOpFileDeleteOperationTable groups;
    };
    std::map<std::u16string, Archive> archives;
    for (const FileOperationGroup* group : groups) {
        const DirEntryRefCountPtr own = group ? EntryOf(group->entry) : DirEntryRefCountPtr();
        if (own.IsNull() || !own->IsArchiveMember())
            continue;
        const DirEntryRefCountPtr parent = own->GetParent();
        Archive& archive = archives[orquil::text::FoldCase(parent->GetPath(false))];
        archive.folder = parent;
        archive.groups.Add(group);
    }
    int result = 0;
    for (auto& [key, archive] : archives) {
        // Each entry with its companions, which lie in the same archive.
        CDirEntryDeleteOperationTable entries;
        for (int i = 0; i < archive.groups.GetCount(); ++i)
            entries.AddAllFrom(archive.groups.GetRecord(i));
        std::vector<std::u16string> paths;
        for (int i = 0; i < entries.GetCount(); ++i)
            paths.push_back(entries.GetEntry(i)->GetPath(false));
        std::vector<std::u16string> deleted;
        // A member already gone answers "nothing to delete" and is still reported gone.
        const int code = archive.folder->DeleteFromArchive(paths, deleted);
        if (code != 0 && (code != -5 || deleted.empty())) {
            result = -1;
            continue;
        }
        for (int i = 0; i < entries.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = entries.GetEntry(i);
            if (std::find(deleted.begin(), deleted.end(), entry->GetPath(false)) != deleted.end())
                removed.push_back(MakeSaverEntry(entry, this));
        }
    }
    return result;
}

bool CDataManager::GetArchiveMemberCopy(const SaverEntryPtr& entry, std::u16string& localPath)
{
    const DirEntryRefCountPtr own = EntryOf(entry);
    return !own.IsNull() && own->IsArchiveMember() && own->GetParent()->GetArchiveMemberCopy(own->GetPath(false), localPath);
}

bool CDataManager::IsArchiveFolderPath(const std::u16string& folderPath)
{
    if (folderPath.empty())
        return false;
    const DirEntryRefCountPtr folder = GetDirEntryFromPath(folderPath, {});
    return !folder.IsNull() && folder->HasFolderObject() && folder->IsArchiveFolder(false);
}

DirEntryRefCountPtr CDataManager::ArchiveFolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos || slash == 0)
        return {};
    const std::u16string folderPath = path.substr(0, slash);
    if (!IsArchiveFolderPath(folderPath))
        return {};
    return GetDirEntryFromPath(folderPath, {});
}

bool CDataManager::ArchiveHasMember(const std::u16string& path)
{
    const DirEntryRefCountPtr folder = ArchiveFolderOf(path);
    return !folder.IsNull() && folder->ArchiveHolds(path);
}

bool CDataManager::GetArchiveMemberFacts(const std::u16string& path, std::uint64_t& size, std::int64_t& modified)
{
    size = 0;
    modified = 0;
    const DirEntryRefCountPtr folder = ArchiveFolderOf(path);
    std::uint64_t time = 0;
    if (folder.IsNull() || !folder->ArchiveMemberFacts(path, size, time))
        return false;
    modified = static_cast<std::int64_t>(time);
    return true;
}

int CDataManager::CopyIntoArchive(const std::u16string& localPath, const std::u16string& targetPath, bool copyRecord,
                                  bool& replaced)
{
    replaced = false;
    const DirEntryRefCountPtr folder = ArchiveFolderOf(targetPath);
    return folder.IsNull() ? -6 : folder->CopyIntoArchive(localPath, targetPath, copyRecord, replaced);
}

bool CDataManager::CreateArchiveFolder(const std::u16string& path, bool& alreadyExisted)
{
    alreadyExisted = false;
    const DirEntryRefCountPtr folder = ArchiveFolderOf(path);
    return !folder.IsNull() && folder->CreateSubfolder(path, alreadyExisted) == 1;
}

int CDataManager::RenameArchiveMember(const SaverEntryPtr& entry, const std::u16string& newName, bool interactive)
{
    const DirEntryRefCountPtr own = EntryOf(entry);
    if (own.IsNull() || !own->IsArchiveMember())
        return -5;
    return own->GetParent()->RenameInArchive(own->GetPath(false), newName, interactive);
}

void CDataManager::OnEntryRenamed(const SaverEntryPtr& entry, const std::u16string& oldPath,
                                  const std::u16string& newName, const std::u16string& newPath, bool broadcast)
{
    OnEntryRenamed(EntryOf(entry), oldPath, newName, newPath, 0, broadcast);
}

void CDataManager::CopyCatalogRecord(const SaverEntryPtr& source, const std::u16string& targetPath)
{
    const DirEntryRefCountPtr from = EntryOf(source);
    if (from.IsNull() || targetPath.empty())
        return;
    const DirEntryRefCountPtr to = GetDirEntryFromPath(targetPath, {});
    if (to.IsNull())
        return;
    // A copied folder's files are copied (and their records with them) one by one. The folder
    // made for them is kept out of the catalogue when the user kept the source out; a folder that
    // is out only because of where it lies (a memory card, an excluded parent) passes nothing on.
    if (from->IsFolder(0)) {
        if (!from->IsShortcut() && IsExcludedByItsOwnRow(from)) {
            std::int64_t id = 0;
            if (to->EnsureFolderCatalogID(id, true))
                to->SetOutsideCatalog(true);
        }
        return;
    }
    // Excluded sides take nothing along; the gateway copies the row under the target's folder and name.
    CopyAssetRecordToEntry(from, to);
    // The pictures inside a copied archive keep their ratings and keywords in the copy.
    if (!from->IsShortcut() && from->IsArchive(false) && GetCatalogGateway() != nullptr)
        CopyMemberRecords(from->GetPath(), to->GetPath(), 0);
}

bool CDataManager::IsExcludedByItsOwnRow(const DirEntryRefCountPtr& folder)
{
    CCatalogAccess* gateway = GetCatalogGateway();
    std::int64_t id = 0;
    FolderRecord row;
    return gateway != nullptr && folder->EnsureFolderCatalogID(id, false) && id > 0 &&
           gateway->ReadFolderRecord(id, row) && row.IS_EXCLUDE == kExcluded;
}

void CDataManager::CopyMemberRecords(const std::u16string& sourceFolder, const std::u16string& targetFolder, int depth)
{
    // Deep enough for any real archive; a damaged one that names itself inside itself stops here.
    constexpr int kDeepestLevel = 64;
    std::vector<SaverEntryPtr> members;
    if (depth > kDeepestLevel || !ListFolderByPath(sourceFolder, members))
        return;
    for (const SaverEntryPtr& listed : members) {
        const DirEntryRefCountPtr member = EntryOf(listed);
        if (member.IsNull() || member->IsShortcut())
            continue;
        const std::u16string target = targetFolder + u"/" + member->GetName();
        if (member->IsFolder(0)) {
            CopyMemberRecords(member->GetPath(), target, depth + 1);
            continue;
        }
        if (const DirEntryRefCountPtr to = GetDirEntryFromPath(target, {}); !to.IsNull())
            CopyAssetRecordToEntry(member, to);
    }
}

void CDataManager::MoveCatalogRecord(const SaverEntryPtr& source, const std::u16string& targetPath)
{
    if (!source)
        return;
    // The row is found under the old path, so its id is taken before the entry takes the new one;
    // a moved file keeps its row (rating, label, keywords, thumbnail) in its new folder.
    // A moved folder takes its row along, and with it the rows of everything inside.
    const DirEntryRefCountPtr from = EntryOf(source);
    const std::u16string sourcePath = source->GetPath();
    std::int64_t assetId = 0;
    std::int64_t folderRow = 0;
    if (!from.IsNull() && !from->IsShortcut() && !from->IsOutsideCatalog(0, true) && GetCatalogGateway() != nullptr) {
        // The item is already in its new place on disk: that is where to tell a folder.
        std::error_code error;
        const bool folder = std::filesystem::is_directory(
            std::filesystem::symlink_status(orquil::text::Utf16ToUtf8(targetPath), error));
        const std::size_t slash = sourcePath.find_last_of(u'/');
        if (!folder)
            assetId = from->GetAssetID(1);
        else if (slash != std::u16string::npos)
            folderRow = FolderRowUnderOldName(from, sourcePath.substr(slash + 1));
    }
    m_roots.OnPathRenamed(NormalizeRootPath(sourcePath), NormalizeRootPath(targetPath));
    if (assetId <= 0 && folderRow <= 0)
        return;
    const DirEntryRefCountPtr to = GetDirEntryFromPath(targetPath, {});
    if (to.IsNull())
        return;
    if (to->IsOutsideCatalog(0, true)) {
        // A picture moved out of the catalogue's reach leaves no row for a file no longer there.
        if (assetId > 0)
            GetCatalogGateway()->DeleteAsset({assetId});
        return;
    }
    const DirEntryRefCountPtr parent = to->GetParent();
    std::int64_t folderId = 0;
    CCatalogAccess* gateway = GetCatalogGateway();
    if (parent.IsNull() || gateway == nullptr || !parent->EnsureFolderCatalogID(folderId, true) || folderId <= 0)
        return;
    if (assetId > 0)
        gateway->MoveAsset(assetId, folderId, to->GetName());
    else
        gateway->MoveFolder(folderRow, folderId, to->GetName());
}
