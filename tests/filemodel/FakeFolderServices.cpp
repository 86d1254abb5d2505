/*
 * Backs CFileFolder tests with catalogue rows kept in a map and with entries and folder objects
 * made on demand from a real directory. A relative path goes through Entry, which finds the parent
 * first, reads the item's find data from disk and passes it to GetDirEntryForFindRecord, where the
 * entry is built and kept. Entries and folder objects are keyed alike, by the path below the root,
 * so CreateFolderObject and a test's FolderOf meet the same CFileFolder.
 */
#include "FakeFolderServices.h"

#include "platform/base/FileAttributes.h"

namespace orquil::test {

bool FakeFolderCatalog::FindFolderRecord(std::int64_t rootId, std::int64_t parentId, const std::u16string& name,
                                   bool create, bool excluded, FolderRecord& record)
{
    // Called before m_lock is taken, so a hook that blocks holds up this look-up alone and other
    // threads can still reach the catalogue.
    if (duringFind)
        duringFind();
    std::lock_guard guard(m_lock);
    ++calls;
    if (failing)
        return false;
    for (auto& [id, row] : m_rows) {
        if (row.FOLD_RT_ID == rootId && row.PRNT_ID == parentId && row.NAME == name) {
            record = row;
            return true;
        }
    }
    if (!create)
        return false;
    FolderRecord row;
    row.FOLDER_ID = m_nextId++;
    row.FOLD_RT_ID = rootId;
    row.PRNT_ID = parentId;
    row.NAME = name;
    // A new row that is not excluded starts as unknown; kNotExcluded is what SetFolderExcluded
    // stores for an explicit no.
    row.IS_EXCLUDE = excluded ? kExcluded : kExclusionUnknown;
    m_rows[row.FOLDER_ID] = row;
    added.push_back(name);
    record = row;
    return true;
}

bool FakeFolderCatalog::ReadFolderRecord(std::int64_t folderId, FolderRecord& record)
{
    std::lock_guard guard(m_lock);
    ++calls;
    auto it = m_rows.find(folderId);
    if (failing || it == m_rows.end())
        return false;
    record = it->second;
    return true;
}

bool FakeFolderCatalog::WriteFolderRecord(const FolderRecord& record)
{
    std::lock_guard guard(m_lock);
    ++calls;
    auto it = m_rows.find(record.FOLDER_ID);
    if (failing || refusingWrites || it == m_rows.end())
        return false;
    // Replaces the whole row, so a caller must start from a record it has read.
    it->second = record;
    return true;
}

bool FakeFolderCatalog::SetFolderExcluded(std::int64_t folderId, bool excluded)
{
    std::lock_guard guard(m_lock);
    ++calls;
    auto it = m_rows.find(folderId);
    if (failing || it == m_rows.end())
        return false;
    it->second.IS_EXCLUDE = excluded ? kExcluded : kNotExcluded;
    return true;
}

// The pointer leads into m_rows and stays good as rows are added, but the lock ends on return, so
// a test must not use it while another thread works on the catalogue.
FolderRecord* FakeFolderCatalog::Row(std::int64_t parentId, const std::u16string& name)
{
    std::lock_guard guard(m_lock);
    for (auto& [id, row] : m_rows)
        if (row.PRNT_ID == parentId && row.NAME == name)
            return &row;
    return nullptr;
}

FolderRecord* FakeFolderCatalog::RowById(std::int64_t id)
{
    std::lock_guard guard(m_lock);
    auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : &it->second;
}

FakeFolderDataManager::FakeFolderDataManager(std::u16string root) : m_rootPath(std::move(root))
{
    auto asset = std::make_shared<CAsset>(CAsset::AbsolutePath{}, m_rootPath, DirEntryRefCountPtr(), this, false);
    m_root = DirEntryRefCountPtr(new CDirEntry(std::move(asset), nullptr, {}, this, 0, kEntryOrdinary, &m_listLock));
}

FakeFolderDataManager::~FakeFolderDataManager()
{
    // The maps are emptied into locals that die at the end of the body, after m_lock is released
    // and before members are destroyed, so cached entries and folders can still call this manager
    // as they go.
    std::map<std::u16string, DirEntryRefCountPtr> entries;
    std::map<std::u16string, std::shared_ptr<CFileFolder>> folders;
    {
        std::lock_guard guard(m_lock);
        entries.swap(m_entries);
        folders.swap(m_folders);
    }
}

DirEntryRefCountPtr FakeFolderDataManager::Entry(const std::u16string& relative)
{
    if (relative.empty())
        return m_root;
    {
        std::lock_guard guard(m_lock);
        if (auto it = m_entries.find(relative); it != m_entries.end())
            return it->second;
    }
    // For a/b/c.jpg the cut is 3, so a/b is resolved first, and a before that. A step that is
    // neither cached nor on disk makes the whole result null.
    const std::size_t cut = relative.find_last_of(u'/');
    DirEntryRefCountPtr parent = cut == std::u16string::npos ? m_root : Entry(relative.substr(0, cut));
    WIN32_FIND_DATAW found;
    if (parent.IsNull() || !GetFileFindData(m_rootPath + u"/" + relative, found))
        return {};
    return GetDirEntryForFindRecord(found, parent);
}

DirEntryRefCountPtr FakeFolderDataManager::GetDirEntryFromPathString(const std::u16string& path,
                                                                     const DirEntryRefCountPtr&)
{
    if (path == m_rootPath)
        return m_root;
    // The separator check keeps /tmp/ab from counting as below a root /tmp/a.
    if (path.size() > m_rootPath.size() && path.compare(0, m_rootPath.size(), m_rootPath) == 0 &&
        path[m_rootPath.size()] == u'/')
        return Entry(path.substr(m_rootPath.size() + 1));
    return {};
}

DirEntryRefCountPtr FakeFolderDataManager::GetDirEntryForFindRecord(const WIN32_FIND_DATAW& found,
                                                                    const DirEntryRefCountPtr& folder)
{
    const std::u16string stored = folder->GetStoredPath();
    const std::u16string relative = stored.empty() ? std::u16string(found.cFileName) : stored + u"/" + found.cFileName;
    {
        std::lock_guard guard(m_lock);
        if (auto it = m_entries.find(relative); it != m_entries.end())
            return it->second;
    }
    // Made outside the lock, as the roots manager does: an asset takes its own lock, and under it
    // asks this manager for its folder.
    auto asset = std::make_shared<CAsset>(found, folder, m_root, this, false);
    DirEntryRefCountPtr entry = MakeDirEntry(std::move(asset), folder, this, kEntryOrdinary, &m_listLock);
    std::lock_guard guard(m_lock);
    // If another thread added the same path meanwhile, its entry wins and ours is dropped, so
    // callers share one entry per path.
    return m_entries.try_emplace(relative, entry).first->second;
}

std::shared_ptr<CFileFolder> FakeFolderDataManager::FolderOf(const std::u16string& relative)
{
    std::lock_guard guard(m_lock);
    // Nothing checks that the path exists on disk. Keeping the object preserves its state between
    // calls.
    auto& folder = m_folders[relative];
    if (!folder)
        folder = std::make_shared<CFileFolder>(relative.empty(), this);
    return folder;
}

VirtualFolderPtr FakeFolderDataManager::CreateFolderObject(const std::u16string&, const std::u16string& storedPath,
                                                           const CPidlHolder&, const DirEntryRefCountPtr&, bool,
                                                           std::int32_t, const DirEntryRefCountPtr&)
{
    return FolderOf(storedPath);
}

std::int64_t FakeFolderDataManager::GetFolderRootID(const std::u16string& location, const std::u16string&,
                                                    LPCITEMIDLIST, FolderKind, bool, bool& ntfs)
{
    ++rootLookups;
    ntfs = true;
    return location == m_rootPath ? rootId : 0;
}

} // namespace orquil::test
