#include "filemodel/folders/CVirtualFolder.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"

#include <utility>

namespace {

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

std::u16string WithoutTrailingSeparator(std::u16string path)
{
    while (path.size() > 1 && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

} // namespace

CatalogFolderName SplitCatalogFolderName(const std::u16string& location, const std::u16string& name)
{
    // A catalogued volume that is not mounted keeps only its top folder.
    if (!location.empty() && location.front() == u'<')
        return {u"\\", {}};
    const std::u16string root = WithoutTrailingSeparator(location);
    std::u16string full = location;
    if (!name.empty()) {
        if (full.empty() || !IsSeparator(full.back()))
            full += u'/';
        full += name;
    }
    full = WithoutTrailingSeparator(full);
    if (full == root || full.empty())
        return {u"\\", {}};
    const std::size_t cut = full.find_last_of(u"/");
    if (cut == std::u16string::npos)
        return {full, {}};
    CatalogFolderName result{full.substr(cut + 1), full.substr(0, cut)};
    if (result.parentPath.empty())
        result.parentPath = u"/";
    return result;
}

CVirtualFolder::CVirtualFolder(IFolderDataManager* dataManager, FolderKind kind, bool topOfRoot)
    : m_dataManager(dataManager), m_kind(kind), m_topOfRoot(topOfRoot)
{
}

IFolderCatalog* CVirtualFolder::Catalog() const
{
    return m_dataManager ? m_dataManager->GetFolderCatalog() : nullptr;
}

std::int64_t CVirtualFolder::FolderId()
{
    std::lock_guard guard(m_lock);
    return m_record.FOLDER_ID;
}

FolderRecord CVirtualFolder::GetRecord()
{
    std::lock_guard guard(m_lock);
    return m_record;
}

bool CVirtualFolder::PathExists(const std::u16string& path)
{
    return IVirtualFolder::ItemExists(path);
}

bool CVirtualFolder::CreateFolder(const std::u16string& path, bool& alreadyExisted)
{
    return IVirtualFolder::CreateSubfolder(path, alreadyExisted) == 1;
}

bool CVirtualFolder::GetCatalogPath(const std::u16string& path, std::u16string& text)
{
    if (!path.empty())
        text = path;
    return true;
}

std::int64_t CVirtualFolder::FindFolderRoot(const std::u16string& location, const std::u16string& name,
                                            LPCITEMIDLIST list, bool force)
{
    std::lock_guard guard(m_lock);
    if (!m_rootPending)
        return m_record.FOLD_RT_ID;
    bool ntfs = m_ntfs;
    const std::int64_t root =
        m_dataManager ? m_dataManager->GetFolderRootID(location, name, list, m_kind, force, ntfs) : 0;
    m_ntfs = ntfs;
    m_record.FOLD_RT_ID = root;
    // A lookup that found nothing is tried again next time, unless it was forced.
    if (root != 0 || force)
        m_rootPending = false;
    return root;
}

bool CVirtualFolder::LoadCatalogFolder(const std::u16string& location, const std::u16string& name,
                                       LPCITEMIDLIST list, const DirEntryRefCountPtr& entry, std::int64_t& id,
                                       bool create)
{
    std::lock_guard guard(m_lock);
    if (m_recordPending) {
        const std::int64_t root = FindFolderRoot(location, name, list, create);
        if (root == 0) {
            if (create)
                m_recordPending = false;
        } else {
            const CatalogFolderName where = SplitCatalogFolderName(location, name);
            bool excluded = false;
            if (create) {
                if (m_record.IS_EXCLUDE == kExcluded)
                    excluded = true;
                else if (m_record.IS_EXCLUDE == kExclusionUnknown && !entry.IsNull())
                    excluded = entry->IsOutsideCatalog(0, true);
            }
            std::int64_t parentId = 0;
            if (!where.parentPath.empty()) {
                // The parents are loaded from the top down; each takes its own folder's lock
                // after this one (towards the ancestors).
                DirEntryRefCountPtr parent =
                    m_dataManager ? m_dataManager->GetDirEntryFromPathString(where.parentPath, {})
                                  : DirEntryRefCountPtr();
                if (parent.IsNull())
                    return id = 0, false;
                parent->EnsureFolderCatalogID(parentId, create);
                if (parentId == 0)
                    return id = 0, false;
            }
            IFolderCatalog* catalog = Catalog();
            FolderRecord found = m_record;
            if (catalog == nullptr || !catalog->FindFolderRecord(root, parentId, where.name, create, excluded, found))
                return id = 0, false;
            // A row that does not know its exclusion keeps what this object already learnt.
            if (found.IS_EXCLUDE == kExclusionUnknown)
                found.IS_EXCLUDE = m_record.IS_EXCLUDE;
            found.FOLD_RT_ID = root;
            m_record = std::move(found);
            m_recordPending = false;
        }
    }
    m_location = location;
    m_name = name;
    id = m_record.FOLDER_ID;
    return true;
}

bool CVirtualFolder::GetKnownCatalogFolderID(std::int64_t& id)
{
    id = 0;
    std::unique_lock guard(m_lock, std::try_to_lock);
    if (!guard.owns_lock() || m_recordPending)
        return false;
    id = m_record.FOLDER_ID;
    return true;
}

bool CVirtualFolder::IsExcluded(const DirEntryRefCountPtr& entry, CAsset* asset, LPCITEMIDLIST list,
                                bool cacheOnly)
{
    std::int8_t state;
    {
        std::lock_guard guard(m_lock);
        state = m_record.IS_EXCLUDE;
    }
    if (!cacheOnly && state == kExclusionUnknown && asset != nullptr) {
        // The asset's paths are read before this folder's lock is taken: an asset reading one of
        // its fields holds its own lock while it asks its folder, so the other order would deadlock.
        const std::u16string sourcePath = asset->GetSourcePath();
        const std::u16string storedPath = asset->GetStoredPath();
        std::lock_guard guard(m_lock);
        if (m_record.IS_EXCLUDE == kExclusionUnknown) {
            std::int64_t id = 0;
            LoadCatalogFolder(sourcePath, storedPath, list, entry, id, false);
        }
        state = m_record.IS_EXCLUDE;
    }
    if (state != kExclusionUnknown)
        return state == kExcluded;
    // Asked outside the own lock: the parent's folder takes its own locks.
    DirEntryRefCountPtr parent = asset ? asset->GetParent() : DirEntryRefCountPtr();
    const bool inherited = !parent.IsNull() && parent->IsOutsideCatalog(cacheOnly ? 1 : 0, true);
    std::lock_guard guard(m_lock);
    if (m_record.IS_EXCLUDE == kExclusionUnknown)
        m_record.IS_EXCLUDE = inherited ? kExcluded : kNotExcluded;
    return m_record.IS_EXCLUDE == kExcluded;
}

bool CVirtualFolder::SetExcluded(const std::u16string& path, bool excluded)
{
    std::u16string head;
    std::u16string tail;
    {
        std::lock_guard guard(m_lock);
        IFolderCatalog* catalog = Catalog();
        if (catalog == nullptr || m_record.FOLDER_ID == 0 || !catalog->SetFolderExcluded(m_record.FOLDER_ID, excluded))
            return false;
        m_record.IS_EXCLUDE = excluded ? kExcluded : kNotExcluded;
        // The roots manager keys its folders by root and the path below it.
        if (!m_location.empty()) {
            head = m_location;
            tail = m_name;
        } else {
            head = path;
        }
    }
    if (m_dataManager)
        m_dataManager->OnExclusionChanged(head, tail, excluded);
    return true;
}

int CVirtualFolder::SetExcludedCached(bool excluded)
{
    std::lock_guard guard(m_lock);
    m_record.IS_EXCLUDE = excluded ? kExcluded : kNotExcluded;
    return excluded ? 1 : -1;
}

bool CVirtualFolder::RewriteRecord(const std::function<void(FolderRecord&)>& change)
{
    std::lock_guard guard(m_lock);
    IFolderCatalog* catalog = Catalog();
    if (m_record.FOLDER_ID == 0 || catalog == nullptr)
        return false;
    // The row is read again first: another writer may have changed other columns.
    FolderRecord fresh = m_record;
    if (!catalog->ReadFolderRecord(m_record.FOLDER_ID, fresh))
        return false;
    m_record = fresh;
    // Kept in memory only once stored: a refused write leaves what the catalogue holds.
    FolderRecord changed = fresh;
    change(changed);
    if (!catalog->WriteFolderRecord(changed))
        return false;
    m_record = std::move(changed);
    return true;
}

bool CVirtualFolder::SetTypeFlag(bool on)
{
    return RewriteRecord([on](FolderRecord& record) {
        record.FOLDR_TYPE = on ? (record.FOLDR_TYPE | 1) : (record.FOLDR_TYPE & ~1);
    });
}

int CVirtualFolder::GetTypeFlag()
{
    std::lock_guard guard(m_lock);
    return m_record.FOLDR_TYPE & 1;
}

bool CVirtualFolder::GetSortOrder(int& sort, int& reverse)
{
    std::lock_guard guard(m_lock);
    if (m_record.FOLDER_ID != 0) {
        sort = m_record.SORT;
        reverse = m_record.ISSORTREV;
    } else if (sort >= 2) {
        return false;
    }
    if (sort >= 2)
        return true;
    // 0 and 1 mean the folder keeps no order of its own.
    sort = -1;
    reverse = 0;
    return false;
}

bool CVirtualFolder::SetSortOrder(int sort, int reverse)
{
    return RewriteRecord([sort, reverse](FolderRecord& record) {
        record.SORT = sort == -1 ? 0 : sort;
        record.ISSORTREV = static_cast<std::int8_t>(reverse);
    });
}

bool CVirtualFolder::RenameCatalogFolder(const std::u16string& name)
{
    // The top folder of a root is named "\" in the catalogue whatever the root is called.
    if (const int top = IsTopOfRoot(); top != 0)
        return top;
    return RewriteRecord([&name](FolderRecord& record) { record.NAME = name; });
}
