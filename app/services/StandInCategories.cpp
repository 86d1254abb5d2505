/*
 * Keeps one in-memory category tree per data manager in a function-local map. A tree is a flat
 * list of categories in menu order, plus a map from category identifier to assigned entries.
 * Lookup hands out the tree, and the menu control numbers its list as commands. ClearAll destroys
 * the trees, so pointers from Lookup must not be used after it.
 */
#include "app/services/StandInCategories.h"

#include <algorithm>
#include <memory>

namespace {

std::map<IShellDataManager*, std::unique_ptr<CStandInCategoryTree>>& CategoryTrees()
{
    static std::map<IShellDataManager*, std::unique_ptr<CStandInCategoryTree>> trees;
    return trees;
}

} // namespace

CStandInCategoryTree* CStandInCategoryTree::Lookup(IShellDataManager* dataManager, bool create)
{
    // Indexing inserts an empty slot for an unknown manager; without create the slot stays null
    // and null is returned.
    auto& tree = CategoryTrees()[dataManager];
    if (!tree && create)
        tree = std::make_unique<CStandInCategoryTree>();
    return tree.get();
}

void CStandInCategoryTree::ClearAll()
{
    CategoryTrees().clear();
}

// Names are compared over the whole list and the parent plays no part. With "A" and "A (2)"
// present, "A" becomes "A (3)".
std::u16string CStandInCategoryTree::MakeUniqueChildName(std::int64_t, const std::u16string& name) const
{
    auto taken = [this](const std::u16string& candidate) {
        return std::any_of(m_categories.begin(), m_categories.end(),
                           [&](const CategoryItem& item) { return item.name == candidate; });
    };
    if (!taken(name))
        return name;
    for (int n = 2;; ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        const std::u16string candidate = name + std::u16string(suffix.begin(), suffix.end());
        if (!taken(candidate))
            return candidate;
    }
}

std::int64_t CStandInCategoryTree::CreateChildCategory(std::int64_t parent, const std::u16string& name)
{
    // The name search doubles as the taken test: it gives the name back unchanged only when it is
    // free.
    if (name.empty() || MakeUniqueChildName(parent, name) != name)
        return 0;
    m_categories.push_back({m_nextId, name});
    return m_nextId++;
}

void CStandInCategoryTree::DeleteCategory(std::int64_t id)
{
    std::erase_if(m_categories, [id](const CategoryItem& item) { return item.id == id; });
    m_assignments.erase(id);
}

void CStandInCategoryTree::RenameCategory(std::int64_t id, const std::u16string& name)
{
    for (CategoryItem& item : m_categories)
        if (item.id == id)
            item.name = name;
}

void CStandInCategoryTree::MoveCategory(std::int64_t id, std::size_t position)
{
    const auto found = std::find_if(m_categories.begin(), m_categories.end(),
                                    [id](const CategoryItem& item) { return item.id == id; });
    if (found == m_categories.end())
        return;
    // Copied out first, because erase destroys the element. The position counts in the shortened
    // list: moving A of A, B, C to 1 gives B, A, C, and position 9 puts it last.
    const CategoryItem item = *found;
    m_categories.erase(found);
    m_categories.insert(m_categories.begin() + static_cast<std::ptrdiff_t>(std::min(position, m_categories.size())),
                        item);
}

bool CStandInCategoryTree::AssignCategory(std::int64_t id, const CDirRefTable& entries)
{
    CDirRefTable& assigned = m_assignments[id];
    for (const DirEntryRefCountPtr& entry : entries)
        assigned.Add(entry);
    return true;
}

int CStandInCategoryTree::GetAssignedCount(std::int64_t id) const
{
    const auto found = m_assignments.find(id);
    return found == m_assignments.end() ? 0 : found->second.GetCount();
}

// With firstCommand 500 and three categories the map holds 500, 501 and 502, in list order.
void CStandInCategoryMenuCtrl::BuildKeywordMenu(std::uint16_t firstCommand,
                                         std::map<std::uint16_t, CategoryItem>& commands) const
{
    commands.clear();
    if (!m_tree)
        return;
    std::uint16_t command = firstCommand;
    for (const CategoryItem& item : m_tree->GetCategories())
        commands[command++] = item;
}
