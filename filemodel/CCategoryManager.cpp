// The category hierarchy and category assignments through the catalogue gateway.

#include "filemodel/CCategoryManager.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"

namespace {

// Maps category operations onto catalogue calls and, when assignments change, brings the flags on
// the affected assets into line. A tree hangs from a root, which has its own id and a top category
// with a separate category id, so the methods translate between the two. Where a root id is passed
// by reference, zero asks for a new root to be made. Assignment methods first turn entries into
// asset ids, then call the catalogue, and touch the assets only once that call has succeeded.
struct DefaultRoot {
    std::uint32_t nameId;
    std::uint32_t icon;
};
// Each pair is a string resource id and an icon id: the first root takes its name from string
// 17086 and its icon from 17213. Array order is the order of creation.
constexpr DefaultRoot kDefaultRoots[] = {{17086, 17213}, {17087, 17214}, {17088, 17215}, {17089, 17216}};

} // namespace

// Appends to trees without clearing it, so a caller that wants only the current trees passes an
// empty vector. A failed root list adds nothing.
void CCategoryManager::GetCategoryTrees(std::vector<CategoryTreeHolder>& trees)
{
    std::vector<CategoryRootRecord> roots;
    if (!m_catalog->GetCategoryRootList(roots))
        return;
    // An empty list, unlike a failed read, means no roots exist yet. The defaults are created and
    // the list is read again, because creation hands back no records.
    if (roots.empty()) {
        CreateDefaultCategoryRoots();
        if (!m_catalog->GetCategoryRootList(roots))
            return;
    }
    for (const CategoryRootRecord& root : roots) {
        CategoryTreeHolder holder;
        std::int64_t top = 0;
        // A root whose top category or tree can't be read is skipped, and the remaining roots are
        // still returned.
        if (!m_catalog->GetCategoryIDByRootID(root.rootId, top) ||
            !m_catalog->GetCategoryTree(root.rootId, top, -1, holder.tree))
            continue;
        holder.icon = root.icon != 0 ? root.icon : kDefaultRootIcon;
        trees.push_back(std::move(holder));
    }
}

// Stops at the first root that can't be added; those added before it stay.
void CCategoryManager::CreateDefaultCategoryRoots()
{
    for (const DefaultRoot& root : kDefaultRoots) {
        std::int64_t rootId = 0;
        std::int64_t top = 0;
        if (!m_catalog->AddCategoryRoot(orquil::lang::LoadString(root.nameId), root.icon, true, rootId, top))
            return;
    }
}

// The icon is used only when parent is null and a new root is made; newId is then the root's top
// category, not its root id.
bool CCategoryManager::AddCategory(const CCategory* parent, const std::u16string& name, std::uint32_t icon,
                                   std::int64_t& rootId, std::int64_t& newId, std::uint32_t& attributes)
{
    if (parent != nullptr) {
        if (!m_catalog->AddCategory(parent->GetRootID(), parent->GetID(), name, newId))
            return false;
    } else if (!AddCategoryRoot(name, icon, newId, 0)) {
        // A failed root leaves no category to read back.
        return false;
    }
    // The read-back supplies the root id, which AddCategoryRoot does not return. If it fails, the
    // category still exists, so the result stays true and rootId and attributes keep the caller's
    // values.
    CategoryRecord record;
    if (m_catalog->GetCategoryInfo(newId, record)) {
        rootId = record.CAT_ROOTID;
        attributes = record.ATTRIBS;
    }
    return true;
}

bool CCategoryManager::AddCategoryRoot(const std::u16string& name, std::uint32_t icon, std::int64_t& topId,
                                       std::uint32_t attributes)
{
    std::int64_t rootId = 0;
    std::int64_t top = 0;
    if (!m_catalog->AddCategoryRoot(name, icon, true, rootId, top))
        return false;
    if (attributes == 0) {
        topId = top;
        return true;
    }
    // Creating a root takes no attributes, so non-zero ones need a second step that reads the top
    // category's record, changes it and writes it back.
    CategoryRecord record;
    if (!m_catalog->GetCategoryInfo(top, record))
        return false;
    record.ATTRIBS = attributes;
    topId = top;
    return m_catalog->EditCategory(record, false);
}

bool CCategoryManager::AddCategoryRootFromResource(std::uint32_t nameId, std::uint32_t icon, std::int64_t& topId,
                                                   std::uint32_t attributes)
{
    return AddCategoryRoot(orquil::lang::LoadString(nameId), icon, topId, attributes);
}

// With isRoot set, id is a root id and is searched for in the root list; otherwise it is a
// category id.
bool CCategoryManager::RenameCategory(std::int64_t id, const std::u16string& name, bool isRoot)
{
    if (isRoot) {
        std::vector<CategoryRootRecord> roots;
        if (!m_catalog->GetCategoryRootList(roots))
            return false;
        for (CategoryRootRecord& root : roots) {
            if (root.rootId == id) {
                root.name = name;
                // Edits that change a name pass true here and below; the icon and attribute edits
                // in this class pass false.
                return m_catalog->EditCategoryRoot(root, true);
            }
        }
        return false;
    }
    CategoryRecord record;
    if (!m_catalog->GetCategoryInfo(id, record))
        return false;
    record.NAME = name;
    return m_catalog->EditCategory(record, true);
}

// A non-zero rootId moves the category into that existing tree. Zero first makes a root named
// after the category, and rootId receives its id only once the move has succeeded.
bool CCategoryManager::MoveCategory(std::int64_t id, std::int64_t& rootId, std::int64_t newParentId, std::uint32_t icon)
{
    if (rootId != 0)
        return m_catalog->MoveCategoryTree(id, rootId, newParentId, 0);
    CategoryRecord record;
    if (!m_catalog->GetCategoryInfo(id, record))
        return false;
    std::int64_t newRoot = 0;
    std::int64_t top = 0;
    if (!m_catalog->AddCategoryRoot(record.NAME, icon, false, newRoot, top))
        return false;
    if (!m_catalog->MoveCategoryTree(id, newRoot, newParentId, 0))
        return false;
    rootId = newRoot;
    return true;
}

// rootCreated is only ever set to true, so the caller must initialise it. It is set before the
// copy, so it can be true even when the method returns false.
bool CCategoryManager::CopyCategory(std::int64_t id, std::int64_t& rootId, std::int64_t newParentId,
                                    std::uint32_t icon, std::int64_t& newId, std::vector<CategoryRecord>* tree,
                                    bool& rootCreated)
{
    if (rootId == 0) {
        CategoryRecord record;
        if (!m_catalog->GetCategoryInfo(id, record))
            return false;
        std::int64_t newRoot = 0;
        std::int64_t top = 0;
        if (m_catalog->AddCategoryRoot(record.NAME, icon, false, newRoot, top)) {
            rootCreated = true;
            rootId = newRoot;
        }
    }
    if (!m_catalog->CopyCategoryTree(id, rootId, newParentId, 0, newId))
        return false;
    CategoryRecord copy;
    if (!m_catalog->GetCategoryInfo(newId, copy))
        return false;
    // The copy does not keep the source's attributes. The result of this edit is ignored, so a
    // failure here does not fail the copy.
    copy.ATTRIBS = 0;
    m_catalog->EditCategory(copy, false);
    // The tree is read even when the caller wants none, since that read decides the return value.
    std::vector<CategoryRecord> scratch;
    return m_catalog->GetCategoryTree(rootId, newId, -1, tree != nullptr ? *tree : scratch);
}

// Zero means the list could not be read or has no such root; a root stored without an icon yields
// the default instead.
std::uint32_t CCategoryManager::GetRootIcon(std::int64_t rootId)
{
    std::vector<CategoryRootRecord> roots;
    if (!m_catalog->GetCategoryRootList(roots))
        return 0;
    for (const CategoryRootRecord& root : roots)
        if (root.rootId == rootId)
            return root.icon != 0 ? root.icon : kDefaultRootIcon;
    return 0;
}

void CCategoryManager::SetRootIcon(std::int64_t rootId, std::uint32_t icon)
{
    std::vector<CategoryRootRecord> roots;
    if (!m_catalog->GetCategoryRootList(roots))
        return;
    for (CategoryRootRecord& root : roots) {
        if (root.rootId == rootId) {
            root.icon = icon;
            m_catalog->EditCategoryRoot(root, false);
            return;
        }
    }
}

bool CCategoryManager::AddEntriesToCategory(std::int64_t categoryId, const EntryList& entries,
                                            const CThreadStore::CQuitThread* quit)
{
    std::vector<std::int64_t> ids;
    if (!ResolveAssetIDs(*m_catalog, entries, ids, quit, false))
        return false;
    if (!m_catalog->AddAssetsToCategory(categoryId, ids, true))
        return false;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull() || entry->GetAsset() == nullptr)
            continue;
        // After a successful add, membership is certain, so the flag is set directly without
        // asking the catalogue.
        entry->GetAsset()->SetHasCategories(1);
        entry->GetAsset()->SetEmbedPending(true);
    }
    return true;
}

bool CCategoryManager::RemoveEntriesFromCategory(std::int64_t categoryId, const EntryList& entries)
{
    std::vector<std::int64_t> ids;
    for (const DirEntryRefCountPtr& entry : entries)
        if (!entry.IsNull())
            ids.push_back(entry->GetAssetID(1));
    if (!m_catalog->RemoveAssetsFromCategory(categoryId, ids))
        return false;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull() || entry->GetAsset() == nullptr)
            continue;
        // Leaving one category does not tell whether others remain, so the flag can't simply be
        // set to 0 as in UncategorizeEntries.
        entry->GetAsset()->HasCategories(false, true);
        entry->GetAsset()->SetEmbedPending(true);
    }
    return true;
}

// Having nothing to do counts as success: an empty list, or one that yields no catalogued ids,
// returns true without the uncategorize call.
bool CCategoryManager::UncategorizeEntries(const EntryList& entries, bool noFlag)
{
    if (entries.empty())
        return true;
    std::vector<std::int64_t> ids;
    EntryList kept;
    CollectCataloguedEntries(entries, ids, &kept);
    if (ids.empty())
        return true;
    if (!m_catalog->UncategorizeAssets(ids, noFlag))
        return false;
    // There are no null checks here, so kept must hold only entries that have an asset.
    for (const DirEntryRefCountPtr& entry : kept)
        entry->GetAsset()->SetHasCategories(0);
    return true;
}

// The list is cleared first, so old results never survive a failure. Unlike UncategorizeEntries,
// finding no catalogued entries returns false.
bool CCategoryManager::GetCategoryStatusList(const EntryList& entries, std::vector<MetadataIDEntry>& list)
{
    list.clear();
    std::vector<std::int64_t> ids;
    CollectCataloguedEntries(entries, ids, nullptr);
    return !ids.empty() && m_catalog->GetCategoryStatusList(ids, list);
}
