/*
 * Collects the entries of a file operation in groups, each a main entry with its companions
 * (sidecar, clip thumbnail, original, developed picture), and books what happens to the paths.
 * Groups are filled first, then PrepareCompanions looks up the companions. While files are
 * written, AddPendingPath, RecordCreated and RecordRemoved move paths between the pending map, the
 * created and replaced lists and the tracker, and GetResults finally turns these into new, changed
 * and deleted entries. The free functions find companions on the disk, derive their names when the
 * main file is renamed, check path lengths and build error texts.
 */
#include "imageio/CFileOperation.h"

#include "core/DebugPrint.h"
#include "core/SidecarPath.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "imageio/FileOperationHost.h"
#include "imageio/SaverPaths.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>

using namespace orquil::saving;

CFileOperation::~CFileOperation()
{
    ClearGroups();
}

void CFileOperation::AddEntry(const SaverEntryPtr& entry)
{
    if (!entry)
        return;
    // The flag covers the whole list, not one group. Resetting it makes the next PrepareCompanions
    // rebuild the companions of every group, including those that AddGroup brought along.
    m_groups.push_back(FileOperationGroup{entry, {}});
    m_companionsExpanded = 0;
}

void CFileOperation::AddGroup(const FileOperationGroup& group)
{
    m_groups.push_back(group);
    // The group arrives with its companions already chosen, so PrepareCompanions must not replace
    // them.
    m_companionsExpanded = 1;
}

void CFileOperation::AddEntries(const std::vector<SaverEntryPtr>& entries)
{
    ClearGroups();
    for (const SaverEntryPtr& entry : entries) {
        if (entry)
            m_groups.push_back(FileOperationGroup{entry, {}});
    }
    m_companionsExpanded = 0;
}

void CFileOperation::ClearGroups()
{
    m_groups.clear();
}

const FileOperationGroup* CFileOperation::GetGroup(int index) const
{
    if (index < 0 || index >= GetGroupCount())
        return nullptr;
    // Points into the vector, so it must not be kept across a call that adds or clears groups.
    return &m_groups[static_cast<std::size_t>(index)];
}

void CFileOperation::PrepareCompanions()
{
    if (m_companionsExpanded)
        return;
    // A copy can leave out the companions of files that an encoder writes, while a move, delete or
    // rename looks for them with each entry. Other kinds get no companions but are still marked as
    // expanded.
    switch (kind) {
    case FileOperationKind::Copy: ExpandGroupCompanions(m_groups, companionsForEncodable == 0); break;
    case FileOperationKind::Move:
    case FileOperationKind::Delete:
    case FileOperationKind::Rename: ExpandGroupCompanions(m_groups, false); break;
    default: break;
    }
    m_companionsExpanded = 1;
}

void CFileOperation::RefreshAll()
{
    for (const FileOperationGroup& group : m_groups) {
        group.entry->Refresh();
        for (const SaverEntryPtr& companion : group.companions)
            companion->Refresh();
    }
}

ISaverDataManager* CFileOperation::DataManager() const
{
    // The explicitly set manager wins, then the first one a group's entry offers, then the
    // destination's. Null is possible, so callers have to check.
    if (m_dataManager != nullptr)
        return m_dataManager;
    for (const FileOperationGroup& group : m_groups) {
        if (ISaverDataManager* manager = group.entry->GetDataManager())
            return manager;
    }
    if (destinationEntry)
        return destinationEntry->GetDataManager();
    return nullptr;
}

void CFileOperation::RecordCreated(const std::u16string& path, ISaverDataManager* dataManager)
{
    // The order of these tests decides how a written path is reported. One the tracker holds
    // becomes replaced, one that was never pending is new, and a pending one was overwritten.
    // AddPendingPath must therefore run before the write, or an overwritten file would be listed
    // as new.
    if (m_tracker.SetReplaced(path))
        return;
    const auto pending = m_pendingPaths.find(path);
    if (pending == m_pendingPaths.end()) {
        m_createdPaths.push_back(path);
        return;
    }
    // State 1 means pending, state 2 already listed in m_replacedPaths. A second write to the same
    // path stops here, so the list gets it once.
    if (pending->second != 1)
        return;
    IFileOperationHost* host = dynamic_cast<IFileOperationHost*>(dataManager);
    SaverEntryPtr entry = host != nullptr ? host->FindKnownEntry(path) : nullptr;
    if (entry) {
        // The host knows an entry for the overwritten file, so it is told that this entry is gone
        // and the tracker keeps it. Add has to come before SetReplaced, which marks existing
        // records and creates none.
        host->OnEntryDeleted(entry, true, false);
        m_tracker.Add(entry);
        m_tracker.SetReplaced(path);
        // Left behind in state 1, the path would be reported by GetResults as deleted.
        m_pendingPaths.erase(pending);
    } else {
        m_replacedPaths.push_back(path);
        pending->second = 2;
    }
}

void CFileOperation::RecordRemoved(const SaverEntryPtr& entry)
{
    if (!entry)
        return;
    const std::u16string path = entry->GetPath();
    if (const auto pending = m_pendingPaths.find(path); pending != m_pendingPaths.end()) {
        // The file was replaced earlier and is now gone, so it must no longer be reported as
        // changed.
        if (pending->second == 2) {
            const std::u16string key = PathKey(path);
            std::erase_if(m_replacedPaths, [&](const std::u16string& replaced) { return PathKey(replaced) == key; });
        }
        m_pendingPaths.erase(pending);
    }
    m_tracker.Add(entry);
}

void CFileOperation::AddPendingPath(const std::u16string& path)
{
    // A path the tracker holds is already accounted for. try_emplace also leaves a path in state 2
    // as it is, so a replacement already booked is not reset to pending.
    if (!m_tracker.Contains(path))
        m_pendingPaths.try_emplace(path, 1);
}

bool CFileOperation::IsPathTracked(const std::u16string& path) const
{
    return m_pendingPaths.contains(path) || m_tracker.Contains(path);
}

void CFileOperation::AddProcessed(const SaverEntryPtr& entry)
{
    if (entry)
        m_processed.push_back(entry);
}

// Appends to the lists it is given and skips null ones. A kind outside the two branches, such as a
// rename, fills no list and yields just the tracker's copy.
void CFileOperation::GetResults(bool includeMissing, std::vector<SaverEntryPtr>* newItems,
                                std::vector<SaverEntryPtr>* deletedItems, std::vector<SaverEntryPtr>* changedItems,
                                CDirEntryDeletedTracker* trackerCopy)
{
    if (kind == FileOperationKind::Delete) {
        if (deletedItems != nullptr)
            deletedItems->insert(deletedItems->end(), m_processed.begin(), m_processed.end());
    } else if (kind == FileOperationKind::Copy || kind == FileOperationKind::Move ||
               kind == FileOperationKind::Extract) {
        // An extract's members arrive as copies do.
        ISaverDataManager* manager = destinationEntry ? destinationEntry->GetDataManager() : DataManager();
        // Created and replaced paths lie at the destination, so its manager is asked first.
        // Without a manager no path resolves, and the lists built from paths stay as they were.
        auto entryOf = [&](const std::u16string& path) -> SaverEntryPtr {
            return manager != nullptr ? manager->GetDirEntryFromPath(path) : nullptr;
        };
        if (newItems != nullptr) {
            for (const std::u16string& path : m_createdPaths) {
                SaverEntryPtr entry = entryOf(path);
                if (entry && (includeMissing || entry->Exists()))
                    newItems->push_back(std::move(entry));
            }
        }
        // A moved source counts as deleted once it is really gone from the disk. Paths that are
        // tracked or pending are left to the loops below, which would otherwise report them a
        // second time.
        if (deletedItems != nullptr && kind == FileOperationKind::Move) {
            for (const SaverEntryPtr& entry : m_processed) {
                const std::u16string path = entry->GetPath();
                if (!entry->Exists() && !m_tracker.Contains(path) && !m_pendingPaths.contains(path))
                    deletedItems->push_back(entry);
            }
        }
        // Holds replaced files for which the host knew no entry. Those it knew are marked replaced
        // in the tracker and reach the caller through trackerCopy.
        if (changedItems != nullptr) {
            for (const std::u16string& path : m_replacedPaths) {
                if (SaverEntryPtr entry = entryOf(path))
                    changedItems->push_back(std::move(entry));
            }
        }
        if (deletedItems != nullptr) {
            // State 1 here means that the old file was to give way but no new one was recorded in
            // its place, so it is reported as deleted.
            for (const auto& [path, state] : m_pendingPaths) {
                if (state != 1)
                    continue;
                if (SaverEntryPtr entry = entryOf(path))
                    deletedItems->push_back(std::move(entry));
            }
            for (SaverEntryPtr entry = m_tracker.GetFirstDeleted(); entry; entry = m_tracker.GetNextDeleted())
                deletedItems->push_back(entry);
        }
    }
    // Comes after the walk above, because CopyTo resets the tracker's cursor.
    m_tracker.CopyTo(trackerCopy);
}

void CFileOperation::NotifyPathChanged(const std::u16string& path, ISaverDataManager* dataManager, bool broadcast)
{
    IFileOperationHost* host = dynamic_cast<IFileOperationHost*>(dataManager);
    if (host == nullptr)
        return;
    SaverEntryPtr entry = host->FindKnownEntry(path);
    if (!entry)
        return;
    // Without a broadcast, or when this operation already follows the path, the removal is booked
    // here so that GetResults or the tracker's copy can report it later. Otherwise the host is
    // told with its last argument true and nothing is booked.
    if (IsPathTracked(path) || !broadcast) {
        host->OnEntryDeleted(entry, true, false);
        RecordRemoved(entry);
    } else {
        host->OnEntryDeleted(entry, true, true);
    }
}

void ExpandGroupCompanions(std::vector<FileOperationGroup>& groups, bool skipEncodable)
{
    // Every main path goes into the set before the first companion search. If both A.CRW and A.THM
    // are selected, A.THM stays a main entry and is not handled again as a companion of A.CRW. The
    // entries must not be null.
    CompanionPathSet paths;
    for (FileOperationGroup& group : groups) {
        paths.insert(PathKey(group.entry->GetPath()));
        group.companions.clear();
    }
    const std::u16string originalsName = GetOriginalsFolderName();
    const std::u16string developedName = GetDevelopedFolderName();
    CompanionFolderPresence folders;
    for (FileOperationGroup& group : groups) {
        if (skipEncodable && group.entry->CanEncode())
            continue;
        AddCompanionFiles(group.entry, group.companions, paths, originalsName, developedName, &folders);
    }
}

namespace {

/// The clip's thumbnail file as it stands on the disk: cameras write "MVI_0001.THM", other tools
/// the lower case, and a file system that tells case apart finds only the name as written.
std::u16string ThumbnailFileOf(std::u16string_view path)
{
    const std::u16string extension = ExtensionOf(path);
    // An extension with at least one capital counts as upper case: for MVI_0001.MOV the .THM name
    // is tried first, for mvi_0001.mov the .thm name. If neither exists, the first name tried is
    // returned.
    const bool upper = !extension.empty() && extension != orquil::text::ToLower(extension);
    const std::u16string first = ReplaceExtensionOf(path, upper ? u".THM" : u".thm");
    if (PathExists(first))
        return first;
    std::u16string other = ReplaceExtensionOf(path, upper ? u".thm" : u".THM");
    return PathExists(other) ? other : first;
}

} // namespace

// Returns candidate paths without checking that the files exist, which AddCompanionIfExists does.
// A sidecar gets none, so no sidecar of a sidecar is looked for.
std::vector<std::u16string> SameFolderCompanionPaths(std::u16string_view path, bool isRawFile)
{
    std::vector<std::u16string> paths;
    const std::u16string extension = orquil::text::ToLower(ExtensionOf(path));
    if (path.empty() || extension == u"xmp")
        return paths;
    if (extension == u"crw" || extension == u"avi" || extension == u"mov" || extension == u"mp4")
        paths.push_back(ThumbnailFileOf(path));
    paths.push_back(GetSidecarPath(path, isRawFile));
    return paths;
}

int SameFolderCompanionName(std::u16string_view companionPath, bool mainIsRawFile, std::u16string_view mainNewName,
                            bool thumbnailsFollow, std::u16string& name)
{
    const std::u16string lower = orquil::text::ToLower(ExtensionOf(companionPath));
    if (lower == u"xmp") {
        name = GetSidecarPath(mainNewName, mainIsRawFile);
        return 2;
    }
    if (lower == u"thm" && thumbnailsFollow) {
        name = ReplaceExtensionOf(mainNewName, u".thm");
        return 1;
    }
    // The name is left untouched here, so callers must test for 0 before using it.
    return 0;
}

bool AddCompanionIfExists(const std::u16string& path, CompanionPathSet& paths, std::vector<SaverEntryPtr>& companions,
                          ISaverDataManager* dataManager)
{
    // The set is shared across the groups of one expansion, so a file that belongs to two main
    // entries goes to the first. A path is added to it once the file is known to exist.
    if (path.empty() || dataManager == nullptr || paths.contains(PathKey(path)))
        return false;
    SaverEntryPtr entry = dataManager->GetDirEntryFromPath(path);
    if (!entry || !entry->Exists())
        return false;
    paths.insert(PathKey(path));
    companions.push_back(std::move(entry));
    return true;
}

void AddCompanionFiles(const SaverEntryPtr& entry, std::vector<SaverEntryPtr>& companions, CompanionPathSet& paths,
                       const std::u16string& originalsName, const std::u16string& developedName,
                       CompanionFolderPresence* folders)
{
    if (!entry)
        return;
    // With a map given, each folder is looked up on the disk once and the answer reused, which
    // saves repeated checks when many entries share a folder. The map should not outlive one pass,
    // since it does not notice folders created later.
    const auto folderExists = [folders](const std::u16string& path) {
        if (folders == nullptr)
            return PathExists(path);
        const auto [known, added] = folders->try_emplace(path, false);
        if (added)
            known->second = PathExists(path);
        return known->second;
    };
    const std::u16string path = entry->GetPath();
    ISaverDataManager* manager = entry->GetDataManager();
    for (const std::u16string& companion : SameFolderCompanionPaths(path, entry->IsRawFile()))
        AddCompanionIfExists(companion, paths, companions, manager);

    const std::u16string folder = FolderOf(path);
    const std::u16string name = NameOf(path);
    if (!originalsName.empty()) {
        const std::u16string originals = JoinPath(folder, originalsName);
        // When the sub-folder is itself a main entry, its contents belong to that entry, so they
        // are not listed singly as companions.
        if (folderExists(originals) && !paths.contains(PathKey(originals))) {
            const std::u16string original = JoinPath(originals, name);
            AddCompanionIfExists(original, paths, companions, manager);
            AddCompanionIfExists(GetSidecarPath(original, entry->IsRawFile()), paths, companions, manager);
        }
    }
    if (!developedName.empty()) {
        const std::u16string developed = JoinPath(folder, developedName);
        // The .jpg is appended to the full name, so the developed version of D/A.NEF is A.NEF.jpg
        // in the sub-folder.
        if (folderExists(developed) && !paths.contains(PathKey(developed)))
            AddCompanionIfExists(JoinPath(developed, name + u".jpg"), paths, companions, manager);
    }
}

bool HasCompanionFiles(const std::vector<SaverEntryPtr>& entries)
{
    const std::u16string originalsName = GetOriginalsFolderName();
    const std::u16string developedName = GetDevelopedFolderName();
    for (const SaverEntryPtr& entry : entries) {
        if (!entry)
            continue;
        // The set starts with this entry's own path alone. Unlike in ExpandGroupCompanions, a
        // companion therefore counts even if it is in the list itself.
        CompanionPathSet paths{PathKey(entry->GetPath())};
        std::vector<SaverEntryPtr> companions;
        AddCompanionFiles(entry, companions, paths, originalsName, developedName);
        if (!companions.empty())
            return true;
    }
    return false;
}

namespace {

/// The name a companion takes beside, or below, its main entry renamed to mainNewName: kind 1
/// thumbnail, 2 sidecar, 3 original (or its sidecar), 4 developed; 0 when none applies.
int CompanionNameFor(const SaverEntryPtr& mainEntry, const std::u16string& mainNewName, const SaverEntryPtr& companion,
                     bool thumbnailsFollow, std::u16string& name, const std::u16string& originalsName,
                     const std::u16string& developedName)
{
    const std::u16string companionPath = companion->GetPath();
    const std::u16string lower = orquil::text::ToLower(ExtensionOf(companionPath));
    const bool raw = mainEntry->IsRawFile();
    const std::u16string folder = FolderOf(companionPath);
    // Tested first, so a main entry that itself lies in one of the special sub-folders has its
    // neighbours named by the same-folder rules.
    if (folder == FolderOf(mainEntry->GetPath()))
        return SameFolderCompanionName(companionPath, raw, mainNewName, thumbnailsFollow, name);
    const std::u16string subfolder = NameOf(folder);
    if (!originalsName.empty() && subfolder == originalsName) {
        // With the main file renamed to B.NEF, the original becomes B.NEF as well, and its sidecar
        // gets the name a sidecar of B.NEF has.
        name = lower == u"xmp" ? GetSidecarPath(mainNewName, raw) : mainNewName;
        return 3;
    }
    if (!developedName.empty() && subfolder == developedName) {
        name = mainNewName + u".jpg";
        return 4;
    }
    return 0;
}

} // namespace

// Walks the chain of companion rows and sets each one's new name. Another file in the same folder
// takes the new base name and keeps its own extension: with newName B.JPG, A.wav becomes B.wav.
// Where no rule fits, the name is cleared.
void RenameCompanions(FileOperationWorkItem* firstCompanion, const std::u16string& newName,
                      const std::u16string& originalsName, const std::u16string& developedName)
{
    for (FileOperationWorkItem* row = firstCompanion; row != nullptr; row = row->nextCompanion) {
        if (row->mainItem == nullptr || !row->mainItem->entry || !row->entry)
            continue;
        std::u16string name;
        // On a copy or move the thumbnail takes the image's base name whatever its extension.
        if (CompanionNameFor(row->mainItem->entry, newName, row->entry, true, name, originalsName, developedName) != 0)
            row->newName = name;
        else if (FolderOf(row->entry->GetPath()) == FolderOf(row->mainItem->entry->GetPath()) &&
                 !ExtensionOf(row->entry->GetPath()).empty())
            row->newName = ReplaceExtensionOf(newName, u"." + ExtensionOf(row->entry->GetPath()));
        else
            row->newName.clear();
    }
}

int CompanionRenameName(const SaverEntryPtr& mainEntry, const std::u16string& mainNewName,
                        const SaverEntryPtr& companion, bool extensionChanged, std::u16string& companionNewName,
                        const std::u16string& originalsName, const std::u16string& developedName)
{
    // Cleared first, so a result of 0 always comes with an empty name.
    companionNewName.clear();
    if (!mainEntry || !companion)
        return 0;
    // A renamed clip keeps its thumbnail only while the clip keeps its kind (its extension).
    return CompanionNameFor(mainEntry, mainNewName, companion, !extensionChanged, companionNewName, originalsName,
                            developedName);
}

bool FileOperationPathFits(const std::u16string& path)
{
    // The limits count UTF-8 bytes, not characters: a name of 128 two-byte letters has 256 bytes
    // and does not fit.
    const std::string native = orquil::text::Utf16ToUtf8(path);
    if (native.size() > 4095)
        return false;
    std::size_t start = 0;
    // Checks each part between slashes. Empty parts, as after a trailing slash, pass, and so does
    // an empty path.
    while (start <= native.size()) {
        std::size_t end = native.find('/', start);
        if (end == std::string::npos)
            end = native.size();
        if (end - start > 255)
            return false;
        start = end + 1;
    }
    return true;
}

namespace {

constexpr UINT kStrGenericItemError = 3075;

/// The system's text of an error code without its line break; empty when it has none.
std::u16string SystemMessageText(std::uint32_t code)
{
    std::u16string text;
    if (!orquil::core::GetSystemErrorText(code, text))
        return {};
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
        text.pop_back();
    return text;
}

} // namespace

std::u16string FileOperationErrorText(const FileOperationError& error)
{
    std::u16string message;
    // A failed archive move shows the system's sharing violation text. A system error of 0, or a
    // code without text, falls through to the generic message, so the name is not left without the
    // bundle's explanation.
    if (error.code == kFileOpArchiveMoveFailed)
        message = SystemMessageText(ERROR_SHARING_VIOLATION);
    else if (error.code == kFileOpSystemError && error.systemError != 0)
        message = SystemMessageText(error.systemError);
    if (message.empty())
        message = orquil::lang::LoadString(kStrGenericItemError);
    return u"\"" + error.name + u"\": " + message;
}
