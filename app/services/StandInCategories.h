#pragma once
// Stand-ins for the category tree of a data manager and its tree control, until the category
// and keyword trees land: categories with identifiers and names in the order the category menu
// shows them, children under the top node, and the entries each category is assigned to.

#include "filemodel/CDirRefTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IShellDataManager;

struct CategoryItem {
    std::int64_t id = 0;
    std::u16string name;
};

class CStandInCategoryTree {
public:
    /// The category tree of the data manager, built on first use when create is set.
    static CStandInCategoryTree* Lookup(IShellDataManager* dataManager, bool create);
    /// Forgets every tree (the holder is cleared).
    static void ClearAll();

    std::int64_t GetTopCategoryNode() const { return kTopNode; }
    /// name, or "name (n)" with the smallest n from 2 on that no child of parent carries.
    std::u16string MakeUniqueChildName(std::int64_t parent, const std::u16string& name) const;
    /// The new category's identifier; 0 when the name is empty or taken.
    std::int64_t CreateChildCategory(std::int64_t parent, const std::u16string& name);
    void DeleteCategory(std::int64_t id);
    void RenameCategory(std::int64_t id, const std::u16string& name);
    /// Moves the category to position in the menu order.
    void MoveCategory(std::int64_t id, std::size_t position);
    bool AssignCategory(std::int64_t id, const CDirRefTable& entries);
    const std::vector<CategoryItem>& GetCategories() const { return m_categories; }
    int GetAssignedCount(std::int64_t id) const;

private:
    static constexpr std::int64_t kTopNode = 1;

    std::vector<CategoryItem> m_categories;
    std::map<std::int64_t, CDirRefTable> m_assignments;
    std::int64_t m_nextId = 100;
};

/// The category tree control: builds the category menu, numbering its commands from a start.
class CStandInCategoryMenuCtrl {
public:
    explicit CStandInCategoryMenuCtrl(CStandInCategoryTree* tree) : m_tree(tree) {}
    void Refresh() {}
    /// Fills commands with command number -> tree item, from firstCommand upward.
    void BuildKeywordMenu(std::uint16_t firstCommand, std::map<std::uint16_t, CategoryItem>& commands) const;

private:
    CStandInCategoryTree* m_tree;
};
