#pragma once
// Reading and changing the category hierarchy in the catalogue and assigning categories to files.
// Sends no notifications; failures end an operation quietly.

#include "filemodel/CKeywordManager.h"

#include <cstdint>
#include <string>
#include <vector>

/// The icon shown for a root that has none of its own.
inline constexpr std::uint32_t kDefaultRootIcon = 17216;

/// One root's tree (its top category and all levels below it) and the root's icon.
struct CategoryTreeHolder {
    std::vector<CategoryRecord> tree;
    std::uint32_t icon = kDefaultRootIcon;
};

class CCategoryManager {
public:
    explicit CCategoryManager(ITreeCatalog* catalog) : m_catalog(catalog) {}

    /// Creates the default roots first when the catalogue has none.
    void GetCategoryTrees(std::vector<CategoryTreeHolder>& trees);
    bool GetCategoryInfo(std::int64_t id, CategoryRecord& record) { return m_catalog->GetCategoryInfo(id, record); }
    bool EditCategory(const CategoryRecord& record) { return m_catalog->EditCategory(record, false); }
    /// The file list's names for the two above.
    bool GetCategory(std::int64_t id, CategoryRecord& record) { return GetCategoryInfo(id, record); }
    bool UpdateCategory(const CategoryRecord& record) { return EditCategory(record); }
    /// Without a parent the category is a new root of that name; false when the catalogue
    /// refused the new category or root.
    bool AddCategory(const CCategory* parent, const std::u16string& name, std::uint32_t icon, std::int64_t& rootId,
                     std::int64_t& newId, std::uint32_t& attributes);
    bool AddCategoryRoot(const std::u16string& name, std::uint32_t icon, std::int64_t& topId, std::uint32_t attributes);
    bool AddCategoryRootFromResource(std::uint32_t nameId, std::uint32_t icon, std::int64_t& topId,
                                     std::uint32_t attributes);
    void CreateDefaultCategoryRoots();
    /// False when the catalogue refused the name or knows no such category or root.
    bool RenameCategory(std::int64_t id, const std::u16string& name, bool isRoot);
    bool DeleteCategory(std::int64_t id, int flag) { return m_catalog->DeleteCategory(id, flag); }
    bool DeleteCategoryRoot(std::int64_t rootId) { return m_catalog->DeleteCategoryRoot(rootId); }
    /// The catalogue's answer; a root ID of 0 makes the category a root of its own.
    bool MoveCategory(std::int64_t id, std::int64_t& rootId, std::int64_t newParentId, std::uint32_t icon);
    bool CopyCategory(std::int64_t id, std::int64_t& rootId, std::int64_t newParentId, std::uint32_t icon,
                      std::int64_t& newId, std::vector<CategoryRecord>* tree, bool& rootCreated);
    bool MergeCategories(std::int64_t id, std::int64_t targetId) { return m_catalog->MergeCategories(id, targetId); }
    std::uint32_t GetRootIcon(std::int64_t rootId);
    void SetRootIcon(std::int64_t rootId, std::uint32_t icon);

    bool AddEntriesToCategory(std::int64_t categoryId, const EntryList& entries, const CThreadStore::CQuitThread* quit);
    bool RemoveEntriesFromCategory(std::int64_t categoryId, const EntryList& entries);
    bool UncategorizeEntries(const EntryList& entries, bool noFlag);
    bool GetCategoryStatusList(const EntryList& entries, std::vector<MetadataIDEntry>& list);

private:
    ITreeCatalog* m_catalog;
};
