/*
 * Answers the folder trees' questions about an entry, mostly by building a temporary folder object
 * from the entry's asset and letting that object read or judge the folder. The listing functions
 * and the child test share that route, so an entry for which no folder object can be made lists
 * nothing and has no children, network entries and special roots aside. The remaining functions
 * work on the entry itself, for its label, its exclusion and its identity. A null entry is
 * accepted throughout and gives false or an empty label.
 */
#include "browser/FolderTreeEntries.h"

#include "filemodel/folders/CVirtualFolder.h"
#include "filemodel/folders/FolderServices.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"

#include <QMimeDatabase>


namespace orquil::trees {
namespace {

/// A listing's cancel state read from the worker's quit token.
class QuitTokenJob final : public BrowseJob {
public:
    // Keeps a reference to the caller's pointer, not a copy, so that pointer must outlive the job.
    // A null token leaves only the base class's own cancel state.
    explicit QuitTokenJob(const CThreadStore::QuitThreadPtr& quit) : m_quit(quit) {}
    bool IsCancelled() const override { return BrowseJob::IsCancelled() || (m_quit && m_quit->IsQuitRequested()); }

private:
    const CThreadStore::QuitThreadPtr& m_quit;
};

// Null when the entry is null, has no asset or data manager, or when the object made is not a
// CVirtualFolder; callers test this one result.
std::shared_ptr<CVirtualFolder> FolderObjectOf(const DirEntryRefCountPtr& folder)
{
    if (folder.IsNull() || !folder->GetAsset())
        return nullptr;
    IEntryDataManager* dataManager = folder->GetDataManager();
    if (!dataManager)
        return nullptr;
    // Asked for each child the tree checks: the list is not worked out (a disk read) for it.
    CPidlHolder list;
    folder->CopyKnownPIDL(list);
    const AssetPtr& asset = folder->GetAsset();
    VirtualFolderPtr made = dataManager->CreateFolderObject(asset->GetSourcePath(), asset->GetStoredPath(), list,
                                                            folder->GetParent(false), asset->IsArchive(),
                                                            folder->GetKind(), {});
    return std::dynamic_pointer_cast<CVirtualFolder>(made);
}

} // namespace

bool ListFolderContents(const DirEntryRefCountPtr& folder, CDirRefTable& out)
{
    std::shared_ptr<CVirtualFolder> object = FolderObjectOf(folder);
    // The null job means this listing has no quit token to stop it.
    return object && object->ListContents(folder, out, ListOptions{}, nullptr);
}

bool ListChildFolders(const DirEntryRefCountPtr& folder, CDirRefTable& out, const CThreadStore::QuitThreadPtr& quit,
                      bool showArchives, bool followShortcuts)
{
    // A link is replaced by its target once, so the listing reads the folder the link points to.
    DirEntryRefCountPtr source = folder;
    if (!source.IsNull() && source->IsShortcut()) {
        DirEntryRefCountPtr target = source->GetShortcutTarget();
        if (target.IsNull())
            return false;
        source = target;
    }
    std::shared_ptr<CVirtualFolder> object = FolderObjectOf(source);
    if (!object)
        return false;
    QuitTokenJob job(quit);
    // The raw listing is kept apart so that only entries passing the filter reach out. Entries are
    // appended to out, and a cancel during the loop leaves those already added there, so a false
    // answer does not mean out is untouched.
    CDirRefTable listed;
    if (!object->ListContents(source, listed, ListOptions{}, &job))
        return false;
    for (const DirEntryRefCountPtr& entry : listed) {
        if (job.IsCancelled())
            return false;
        if (entry.IsNull())
            continue;
        // The special roots (desktop, computer, ...) are folders whatever their item says.
        if (entry->GetKind() != kEntryOrdinary || entry->IsFolder(0, false, false)) {
            out.Add(entry);
            continue;
        }
        if (showArchives && entry->IsArchive(false)) {
            out.Add(entry);
            continue;
        }
        // The link itself is added, not its target; the target only decides whether it counts as a
        // folder.
        if (entry->IsShortcut() && followShortcuts) {
            DirEntryRefCountPtr target = entry->GetShortcutTarget();
            if (!target.IsNull() && target->IsFolder(0, false, false))
                out.Add(entry);
        }
    }
    return true;
}

bool HasChildFolders(const DirEntryRefCountPtr& entry, bool showArchives, bool showHidden, bool useStoredState)
{
    if (entry.IsNull())
        return false;
    // Tested before a folder object is made, so these answer true without a listing, even if they
    // later turn out to be empty.
    const std::int32_t kind = entry->GetKind();
    if (kind == kEntryDesktop || kind == kEntryComputer || kind == kEntryNetwork || IsInNetwork(entry))
        return true;
    std::shared_ptr<CVirtualFolder> object = FolderObjectOf(entry);
    if (!object)
        return false;
    return object->HasSubfolders(entry, showArchives, showHidden, useStoredState);
}

// Takes the first that is not empty: cached display name, name, then path.
std::u16string GetTreeDisplayName(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return {};
    std::u16string name = entry->GetDisplayNameCached();
    if (name.empty())
        name = entry->GetName(false);
    if (name.empty())
        name = entry->GetPath(false);
    return name;
}

bool IsOnExcludedDrive(const DirEntryRefCountPtr& entry, COptions* options)
{
    constexpr int kDriveRemovable = 2;
    constexpr int kDriveOptical = 5;
    if (entry.IsNull() || !options)
        return false;
    // The drive type is settled first, so the options are locked only for removable and optical
    // drives.
    const int type = entry->GetDriveType();
    if (type != kDriveRemovable && type != kDriveOptical)
        return false;
    auto group = options->GetFileListOptions();
    // The guard has to stay in scope for as long as values is read.
    auto guard = group.GetGuard();
    const CFileListOptions* values = guard.Lock();
    if (!values)
        return false;
    return type == kDriveRemovable ? values->AlwaysExcludeRemovableDrives != 0 : values->AlwaysExcludeCDDrives != 0;
}

bool IsExcludedEntry(const DirEntryRefCountPtr& entry, bool cachedOnly, bool follow)
{
    if (entry.IsNull() || entry->IsComputerRoot() || entry->IsNetworkRoot() || entry->IsLibrariesRoot())
        return false;
    // A link whose target cannot be found is judged as itself.
    DirEntryRefCountPtr subject = entry;
    if (follow && entry->IsShortcut()) {
        DirEntryRefCountPtr target = entry->GetShortcutTarget();
        if (!target.IsNull())
            subject = target;
    }
    // The two arguments move together: cachedOnly passes 1 and false, otherwise 0 and true.
    return subject->IsOutsideCatalog(cachedOnly ? 1 : 0, !cachedOnly);
}

bool IsInNetwork(const DirEntryRefCountPtr& entry)
{
    return !entry.IsNull() && (entry->IsNetworkRoot() || entry->IsUnderNetworkRoot());
}

bool IsSameAssetEntry(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b)
{
    if (a.IsNull() || b.IsNull())
        return false;
    if (a == b || a->IsSameEntry(b))
        return true;
    // When both have assets their comparison is final; paths decide only if one lacks an asset,
    // and two empty paths do not match.
    if (a->GetAsset() && b->GetAsset())
        return a->IsSameAsset(b);
    return a->GetPath(false) == b->GetPath(false) && !a->GetPath(false).empty();
}

} // namespace orquil::trees
