/*
 * Puts the categories and keywords embedded in a file onto its catalogue entry. Each callback
 * finds the entry's data manager, builds a CEntryCategoryKeywordTrees for that one call and passes
 * it to the receiver. CanCatalogue has to succeed before the other methods are used, since it
 * settles m_assetId and they use m_catalog and m_assetId without a test.
 */
#include "filemodel/CEntryCategoryKeywordTrees.h"

#include "core/DebugPrint.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "platform/base/Text.h"

#include <utility>

CEntryCategoryKeywordTrees::CEntryCategoryKeywordTrees(CDataManager& dataManager, DirEntryRefCountPtr entry)
    : m_dataManager(dataManager), m_entry(std::move(entry)), m_catalog(dataManager.GetCatalogGateway())
{
}

// A non-zero m_assetId marks the work as done, so later calls return at once. After a failure it
// is still 0 and the next call tries again.
bool CEntryCategoryKeywordTrees::CanCatalogue()
{
    if (m_assetId != 0)
        return true;
    if (!m_catalog || m_entry.IsNull() || m_entry->IsOutsideCatalog(0, true))
        return false;
    std::vector<std::int64_t> ids;
    if (!ResolveAssetIDs(*m_catalog, {m_entry}, ids, nullptr, false) || ids.empty())
        return false;
    m_assetId = ids.front();
    return m_assetId != 0;
}

void CEntryCategoryKeywordTrees::RemoveAllCategories()
{
    // The asset's flag is cleared only after the catalogue has accepted the removal, so the two do
    // not drift apart when it fails.
    if (m_catalog->UncategorizeAssets({m_assetId}, true))
        if (AssetPtr asset = m_entry->GetAsset())
            asset->SetHasCategories(0);
}

void CEntryCategoryKeywordTrees::RemoveAllKeywords()
{
    if (m_catalog->RemoveAssetsKeywords({m_assetId}, true))
        if (AssetPtr asset = m_entry->GetAsset())
            asset->SetHasKeywords(0);
}

// Returns 0 on failure, while a parent of 0 asks for the top level. A path such as Places/Rome is
// built by calling with 0 and Places, then with the returned id and Rome. Names match without
// regard to case, so an existing "rome" is reused.
std::int64_t CEntryCategoryKeywordTrees::FindOrCreateCategory(std::int64_t parent, const std::u16string& name)
{
    if (parent == 0) {
        std::vector<CategoryRootRecord> roots;
        m_catalog->GetCategoryRootList(roots);
        for (const CategoryRootRecord& root : roots) {
            std::int64_t top = 0;
            // A root of the right name whose top category cannot be found is passed over, and the
            // search goes on.
            if (orquil::text::EqualsNoCase(root.name, name) && m_catalog->GetCategoryIDByRootID(root.rootId, top))
                return top;
        }
        std::int64_t rootId = 0;
        std::int64_t top = 0;
        return m_catalog->AddCategoryRoot(name, kDefaultRootIcon, true, rootId, top) ? top : 0;
    }
    CategoryRecord parentRecord;
    if (!m_catalog->GetCategoryInfo(parent, parentRecord))
        return 0;
    std::vector<CategoryRecord> level;
    // Only direct children count; the parent itself is ruled out even if the one-level tree lists
    // it.
    if (m_catalog->GetCategoryTree(parentRecord.CAT_ROOTID, parent, 1, level))
        for (const CategoryRecord& record : level)
            if (record.PRNT_ID == parent && record.CAT_ID != parent && orquil::text::EqualsNoCase(record.NAME, name))
                return record.CAT_ID;
    std::int64_t made = 0;
    return m_catalog->AddCategory(parentRecord.CAT_ROOTID, parent, name, made) ? made : 0;
}

std::int64_t CEntryCategoryKeywordTrees::FindOrCreateKeyword(std::int64_t parent, const std::u16string& name)
{
    std::vector<KeywordRecord> level;
    if (parent == 0 ? m_catalog->GetKeywordRootRecList(level) : m_catalog->GetKeywordTree(parent, 1, level))
        for (const KeywordRecord& record : level)
            if (record.PRNT_ID == parent && record.KW_ID != parent && orquil::text::EqualsNoCase(record.NAME, name))
                return record.KW_ID;
    // Through the manager, so that the keyword trees shown hear of the new keyword.
    CKeywordManager* keywords = m_dataManager.GetKeywordManager();
    if (!keywords)
        return 0;
    // For a top-level keyword this record stays blank and the manager is given a null parent
    // instead.
    KeywordRecord parentRecord;
    if (parent != 0 && !m_catalog->GetKeywordInfo(parent, parentRecord))
        return 0;
    const CKeyword parentKeyword(parentRecord);
    // Stays 0 unless AddKeyword fills it in, so 0 tells the caller that no keyword was made.
    std::int64_t made = 0;
    std::uint32_t attributes = 0;
    keywords->AddKeyword(parent == 0 ? nullptr : &parentKeyword, name, made, attributes, nullptr);
    return made;
}

void CEntryCategoryKeywordTrees::AssignCategory(std::int64_t category)
{
    if (m_catalog->AddAssetsToCategory(category, {m_assetId}, false))
        if (AssetPtr asset = m_entry->GetAsset())
            asset->SetHasCategories(1);
}

void CEntryCategoryKeywordTrees::AssignKeyword(std::int64_t keyword)
{
    if (m_catalog->AddAssetsToKeywords({keyword}, {m_assetId}, true))
        if (AssetPtr asset = m_entry->GetAsset())
            asset->SetHasKeywords(1);
}

namespace {

CDataManager* DataManagerOf(const DirEntryRefCountPtr* entry)
{
    if (!entry || entry->IsNull())
        return nullptr;
    // The cast gives null for a data manager of another type, and the callbacks then answer 0.
    return dynamic_cast<CDataManager*>((*entry)->GetDataManager());
}

} // namespace

int AssignEmbeddedCategories(const DirEntryRefCountPtr* entry, const char* xmlUtf8)
{
    CDataManager* dataManager = DataManagerOf(entry);
    if (!dataManager || !xmlUtf8)
        return 0;
    CEntryCategoryKeywordTrees trees(*dataManager, *entry);
    std::string error;
    if (ReceiveEmbeddedCategories(xmlUtf8, trees, &error))
        return 1;
    DebugPrintf(u"Embedded categories of %s not taken: %hs", (*entry)->GetPath().c_str(), error.c_str());
    return 0;
}

int AssignEmbeddedKeywords(const DirEntryRefCountPtr* entry, const std::vector<std::u16string>* keywords)
{
    CDataManager* dataManager = DataManagerOf(entry);
    if (!dataManager || !keywords)
        return 0;
    CEntryCategoryKeywordTrees trees(*dataManager, *entry);
    return ReceiveEmbeddedKeywords(*keywords, trees) ? 1 : 0;
}

void InstallEmbeddedTreeCallbacks(DataManagerAppCallbacks& table)
{
    table.AssignCategoriesFromXml = &AssignEmbeddedCategories;
    table.AssignKeywords = &AssignEmbeddedKeywords;
}
