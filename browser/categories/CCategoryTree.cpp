/*
 * Holds the category hierarchy in memory, built from flat record lists that the manager supplies,
 * and keeps it in step with the catalogue. Creating, renaming, moving and copying ask the manager
 * first and touch the nodes only once it reports success, so a refused change leaves the hierarchy
 * as it was. Top-level categories hang under a dummy root that is not a category itself. Each node
 * carries the ID of its branch, and the icons are stored once per branch in m_rootIcons under that
 * ID.
 */
#include "browser/categories/CCategoryTree.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <QComboBox>

#include <algorithm>

using orquil::text::CompareNoCase;

namespace {

std::unique_ptr<CTree::Node> MakeCategoryRoot()
{
    // The dummy root has root ID 0 and category ID 0. Real categories have IDs above 0, as
    // InsertRecord and CreateCategory insist.
    return std::make_unique<CCategoryTree::CCategoryTreeNode>(CCategory(u"DummyRootCategory", 0, 0, 1));
}

} // namespace

CCategoryTree::CCategoryTree(CCategoryManager* manager) : CBaseCategoryTree(MakeCategoryRoot()), m_manager(manager) {}

std::unique_ptr<CCategoryTree> CCategoryTree::Build(CCategoryManager* manager)
{
    auto tree = std::make_unique<CCategoryTree>(manager);
    // Without a manager the result is an empty tree with only the dummy root, not null.
    if (!manager)
        return tree;
    std::vector<CategoryTreeHolder> branches;
    manager->GetCategoryTrees(branches);
    for (const CategoryTreeHolder& branch : branches)
        tree->AddRootBranch(branch.tree, branch.icon);
    return tree;
}

std::unique_ptr<CCategoryTree> CCategoryTree::Clone() const
{
    auto copy = std::make_unique<CCategoryTree>(m_manager);
    copy->m_rootIcons = m_rootIcons;
    // Walks the tree with a list of source and copy pairs instead of recursion, so depth does not
    // use up the stack. Branches are taken in last-in order, but the children of one node are
    // appended together, which keeps sibling order.
    std::vector<std::pair<const Node*, Node*>> pending{{GetRoot(), copy->GetRoot()}};
    while (!pending.empty()) {
        // The pair is copied out before pop_back, because a reference into the vector would dangle
        // after it.
        auto [from, to] = pending.back();
        pending.pop_back();
        for (const Node* child = from->GetFirstChild(); child; child = child->GetNextSibling()) {
            auto* node = new CCategoryTreeNode(*static_cast<const CCategoryTreeNode*>(child)->GetCategory());
            copy->AppendChild(to, node);
            pending.push_back({child, node});
        }
    }
    return copy;
}

CCategory* CCategoryTree::GetItem(Node* node)
{
    return node ? static_cast<CCategoryTreeNode*>(node)->GetCategory() : nullptr;
}

std::u16string CCategoryTree::GetName(Node* node) const
{
    return node ? GetItem(node)->GetName() : std::u16string();
}

// With anywhere false only the direct children are compared, not the node itself. With true the
// node is tested first and then its descendants, depth first.
CTree::Node* CCategoryTree::FindByID(Node* node, std::int64_t id, bool anywhere)
{
    if (!node)
        return nullptr;
    if (!anywhere) {
        for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
            if (GetItem(child)->GetID() == id)
                return child;
        return nullptr;
    }
    // The dummy root is passed over, so a search for ID 0 does not return it.
    if (node != GetRoot() && GetItem(node)->GetID() == id)
        return node;
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (Node* found = FindByID(child, id, true))
            return found;
    return nullptr;
}

CTree::Node* CCategoryTree::InsertRecord(const CategoryRecord& record, bool firstUnderRoot)
{
    if (record.CAT_ID <= 0)
        return nullptr;
    // The parent is looked up among nodes already inserted, so a parent's record must come before
    // its children's. If it is not found, the null parent puts the node where top-level ones go.
    Node* parent = firstUnderRoot ? nullptr : FindByID(GetRoot(), record.PRNT_ID, true);
    auto* node = new CCategoryTreeNode(CCategory(record));
    LinkLast(parent, node);
    return node;
}

void CCategoryTree::AddRootBranch(const std::vector<CategoryRecord>& records, std::uint32_t icon)
{
    if (records.empty())
        return;
    // The first record is the top of the branch. Its root ID keys the icon, and it is linked at
    // the top level whatever parent ID it carries.
    m_rootIcons[records.front().CAT_ROOTID] = icon;
    for (std::size_t i = 0; i < records.size(); ++i)
        InsertRecord(records[i], i == 0);
}

void CCategoryTree::InsertSubtree(const std::vector<CategoryRecord>& records)
{
    for (const CategoryRecord& record : records)
        InsertRecord(record, false);
}

void CCategoryTree::SetRootIDRecursive(Node* node, std::int64_t rootId)
{
    if (!node)
        return;
    GetItem(node)->SetRootID(rootId);
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        SetRootIDRecursive(child, rootId);
}

int CCategoryTree::DeleteNode(Node* node, bool updateCatalogue)
{
    if (!node || node == GetRoot())
        return 0;
    if (updateCatalogue) {
        if (!m_manager)
            return 0;
        CCategory* category = GetItem(node);
        // A top-level category is deleted by its root ID, any other by its own ID. The node is
        // removed only after the manager agrees; without updateCatalogue, no manager is needed.
        const bool deleted = IsTopLevel(node) ? m_manager->DeleteCategoryRoot(category->GetRootID())
                                              : m_manager->DeleteCategory(category->GetID(), 1);
        if (!deleted)
            return 0;
    }
    RemoveNode(node);
    return 1;
}

int CCategoryTree::MergeNodes(Node* source, Node* target)
{
    if (!source || !target || !m_manager)
        return 0;
    // Only the catalogue is merged here; both nodes stay in the tree as they are.
    return m_manager->MergeCategories(GetItem(source)->GetID(), GetItem(target)->GetID()) ? 1 : 0;
}

int CCategoryTree::MoveNode(Node* newParent, Node* node)
{
    if (!node || node == GetRoot() || !m_manager)
        return 0;
    Node* parent = newParent ? newParent : GetRoot();
    // Climbs from the new parent to the root and refuses if it meets the node, since moving a
    // category into itself or its own descendant would close a loop and cut it off from the root.
    for (Node* up = parent; up; up = up->GetParent())
        if (up == node)
            return 0;
    const bool toTop = parent == GetRoot();
    // For a move to the top this starts at 0, and the value held after MoveCategory keys the icon
    // and goes to the whole subtree. Moving a node under parent 7 in root 5 gives it parent ID 7,
    // and it and its descendants root ID 5.
    std::int64_t rootId = toTop ? 0 : GetItem(parent)->GetRootID();
    const std::uint32_t icon = m_manager->GetRootIcon(GetItem(node)->GetRootID());
    if (!m_manager->MoveCategory(GetItem(node)->GetID(), rootId, toTop ? 0 : GetItem(parent)->GetID(), icon))
        return 0;
    if (toTop)
        m_rootIcons[rootId] = icon;
    CTree::MoveNode(parent, node);
    GetItem(node)->SetParentID(toTop ? 0 : GetItem(parent)->GetID());
    SetRootIDRecursive(node, rootId);
    return 1;
}

bool CCategoryTree::CopyNode(Node* newParent, Node* node, Node** newNode)
{
    // Cleared before the checks, so the caller gets null on each failing path.
    if (newNode)
        *newNode = nullptr;
    if (!node || node == GetRoot() || !m_manager)
        return false;
    Node* parent = newParent ? newParent : GetRoot();
    const bool toTop = parent == GetRoot();
    std::int64_t rootId = toTop ? 0 : GetItem(parent)->GetRootID();
    const std::uint32_t icon = m_manager->GetRootIcon(GetItem(node)->GetRootID());
    std::int64_t newId = 0;
    std::vector<CategoryRecord> records;
    bool rootCreated = false;
    const bool copied = m_manager->CopyCategory(GetItem(node)->GetID(), rootId, toTop ? 0 : GetItem(parent)->GetID(),
                                                icon, newId, &records, rootCreated);
    // The icon is noted before the success test, so a root that was created has its icon even if
    // the copy then fails.
    if (rootCreated)
        m_rootIcons[rootId] = icon;
    if (!copied || newId <= 0)
        return false;
    if (!records.empty()) {
        // The copy's top record goes under the new parent, also at the top level.
        InsertRecord(records.front(), toTop);
        // The remaining records find their parents by ID, so the top record has to be in the tree
        // first.
        InsertSubtree(std::vector<CategoryRecord>(records.begin() + 1, records.end()));
    }
    Node* copy = FindByID(parent, newId, true);
    if (newNode)
        *newNode = copy;
    return copy != nullptr;
}

bool CCategoryTree::AssignEntries(Node* node, const EntryList& entries, const CThreadStore::CQuitThread* quit)
{
    return node && m_manager && m_manager->AddEntriesToCategory(GetItem(node)->GetID(), entries, quit);
}

bool CCategoryTree::RemoveFromEntries(Node* node, const EntryList& entries)
{
    return node && m_manager && m_manager->RemoveEntriesFromCategory(GetItem(node)->GetID(), entries);
}

CTree::Node* CCategoryTree::CreateCategory(Node* parent, const std::u16string& name, std::uint32_t icon)
{
    if (!m_manager)
        return nullptr;
    const bool top = !parent || parent == GetRoot();
    std::int64_t rootId = 0;
    std::int64_t newId = 0;
    std::uint32_t attributes = 0;
    if (!m_manager->AddCategory(top ? nullptr : GetItem(parent), name, icon, rootId, newId, attributes))
        return nullptr;
    // An ID of 0 or less is no category: 0 would collide with the root.
    if (newId <= 0)
        return nullptr;
    CCategory category(name, rootId, newId, attributes);
    category.SetParentID(top ? 0 : GetItem(parent)->GetID());
    auto* node = new CCategoryTreeNode(category);
    // Only a top-level category stores an icon; a child shares the entry of its branch.
    if (top)
        m_rootIcons[rootId] = icon;
    LinkLast(top ? nullptr : parent, node);
    return node;
}

int CCategoryTree::RenameCategory(Node* node, const std::u16string& name)
{
    if (!node || node == GetRoot() || !m_manager)
        return 0;
    CCategory* category = GetItem(node);
    const bool top = IsTopLevel(node);
    // The manager takes the root ID for a top-level category and the category ID otherwise, and
    // the last argument tells it which.
    if (!m_manager->RenameCategory(top ? category->GetRootID() : category->GetID(), name, top))
        return 0;
    category->SetName(name);
    return 1;
}

CTree::Node* CCategoryTree::GetSpecialCategory(bool create)
{
    const std::u16string name = orquil::lang::LoadString(17086);
    // Looks only at top-level categories and compares the full name exactly, case included. If
    // none matches and create is false, the result is null.
    for (Node* child = GetRoot()->GetFirstChild(); child; child = child->GetNextSibling())
        if (GetName(child) == name)
            return child;
    return create ? CreateCategory(nullptr, name, kFirstCategoryIcon) : nullptr;
}

void CCategoryTree::SetRootIcon(Node* node, std::uint32_t icon, bool updateCatalogue)
{
    if (!node)
        return;
    if (updateCatalogue && m_manager)
        m_manager->SetRootIcon(GetItem(node)->GetRootID(), icon);
    // The entry is keyed by root ID, so setting it through any node changes the icon for the whole
    // branch.
    m_rootIcons[GetItem(node)->GetRootID()] = icon;
}

bool CCategoryTree::GetRootIcon(std::int64_t rootId, std::uint32_t& icon) const
{
    // Uses find rather than [], which would add an empty entry. On a miss the caller's icon is
    // left untouched.
    const auto found = m_rootIcons.find(rootId);
    if (found == m_rootIcons.end())
        return false;
    icon = found->second;
    return true;
}

bool CCategoryTree::GetRootIcon(Node* node, std::uint32_t& icon) const
{
    return node && GetRootIcon(GetItem(node)->GetRootID(), icon);
}

std::uint32_t CCategoryTree::GetRootIconFromCatalogue(Node* node) const
{
    return node && m_manager ? m_manager->GetRootIcon(GetItem(node)->GetRootID()) : 0;
}

void CCategoryTree::FillComboItems(Node* node, std::int32_t depth, std::vector<TreeComboItem>& lines) const
{
    std::vector<Node*> children;
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        children.push_back(child);
    // Sorts a list of pointers, so the tree keeps its own order. Names that differ only in case
    // compare equal and stay in tree order because the sort is stable.
    std::stable_sort(children.begin(), children.end(),
                     [this](Node* a, Node* b) { return CompareNoCase(GetName(a), GetName(b)) < 0; });
    for (Node* child : children) {
        TreeComboItem line;
        line.id = GetItem(child)->GetID();
        std::uint32_t icon = 0;
        line.icon = GetRootIcon(child, icon) ? static_cast<std::int32_t>(icon) : -1;
        line.depth = depth;
        line.name = GetName(child).substr(0, 259);
        lines.push_back(line);
        // Recursing right after the parent's line puts each category directly above its
        // descendants, as the indented list needs.
        FillComboItems(child, depth + 1, lines);
    }
}

void CCategoryTree::ResetComboBox(QComboBox* combo) const
{
    if (!combo)
        return;
    combo->clear();
    std::vector<TreeComboItem> lines;
    FillComboItems(GetRoot(), 0, lines);
    for (const TreeComboItem& line : lines) {
        // Depth shows as four spaces per level, so depth 2 is indented by 8. The category ID
        // travels as item data, which identifies the entry even when names repeat.
        combo->addItem(QString(line.depth * 4, QLatin1Char(' ')) + QString::fromStdU16String(line.name),
                       QVariant::fromValue<qlonglong>(line.id));
    }
}
