#pragma once
// The category hierarchy in memory: the categories under their roots, nodes owning a CCategory,
// and the icon number of every category root. Look-ups walk the tree.

#include "browser/categories/CBaseCategoryTree.h"
#include "filemodel/CCategoryManager.h"

#include <unordered_map>
#include <vector>

class QComboBox;

/// A category combo-box line's data.
struct TreeComboItem {
    std::int64_t id = 0;
    std::int32_t icon = -1;
    std::int32_t depth = 0;
    std::u16string name;
};

class CCategoryTree : public CBaseCategoryTree {
public:
    /// The icon a top-level category made by the tree gets unless the caller names another.
    static constexpr DWORD kFirstCategoryIcon = 17213;

    class CCategoryTreeNode : public CCategoryTreeBaseNode {
    public:
        explicit CCategoryTreeNode(const CCategory& category)
            : CCategoryTreeBaseNode(KindCategory), m_category(std::make_unique<CCategory>(category))
        {
        }
        CCategory* GetCategory() const { return m_category.get(); }

    private:
        std::unique_ptr<CCategory> m_category;
    };

    /// An empty tree whose root holds "DummyRootCategory" (ID 0, root ID 0, attributes 1).
    explicit CCategoryTree(CCategoryManager* manager);
    /// A tree built from the catalogue's root branches.
    static std::unique_ptr<CCategoryTree> Build(CCategoryManager* manager);
    /// A copy of every node and root icon, over the same manager.
    std::unique_ptr<CCategoryTree> Clone() const;

    int DeleteNode(Node* node, bool updateCatalogue) override;
    int MergeNodes(Node* source, Node* target) override;
    std::u16string GetName(Node* node) const override;
    Node* FindByID(Node* node, std::int64_t id, bool anywhere) override;
    int MoveNode(Node* newParent, Node* node) override;
    bool CopyNode(Node* newParent, Node* node, Node** newNode) override;
    bool AssignEntries(Node* node, const EntryList& entries, const CThreadStore::CQuitThread* quit) override;

    static CCategory* GetItem(Node* node);
    void AddRootBranch(const std::vector<CategoryRecord>& records, std::uint32_t icon);
    void InsertSubtree(const std::vector<CategoryRecord>& records);
    static void SetRootIDRecursive(Node* node, std::int64_t rootId);
    /// The new category's node, or null (the tree unchanged) when the catalogue gave no ID.
    Node* CreateCategory(Node* parent, const std::u16string& name, std::uint32_t icon = kFirstCategoryIcon);
    /// 1 when renamed; 0, unchanged, when the catalogue refused.
    int RenameCategory(Node* node, const std::u16string& name);
    Node* GetSpecialCategory(bool create);
    bool RemoveFromEntries(Node* node, const EntryList& entries);
    bool IsEditable(Node* node) const { return (GetItem(node)->GetAttributes() & 1) == 0; }
    bool IsTopLevel(Node* node) const { return node && node->GetParent() == GetRoot(); }

    void SetRootIcon(std::int64_t rootId, std::uint32_t icon) { m_rootIcons[rootId] = icon; }
    void SetRootIcon(Node* node, std::uint32_t icon, bool updateCatalogue);
    bool GetRootIcon(std::int64_t rootId, std::uint32_t& icon) const;
    bool GetRootIcon(Node* node, std::uint32_t& icon) const;
    std::uint32_t GetRootIconFromCatalogue(Node* node) const;

    /// The lines of the whole tree, depth first, siblings by name without case.
    void FillComboItems(Node* node, std::int32_t depth, std::vector<TreeComboItem>& lines) const;
    void ResetComboBox(QComboBox* combo) const;
    CCategoryManager* GetManager() const { return m_manager; }

private:
    Node* InsertRecord(const CategoryRecord& record, bool firstUnderRoot);

    std::unordered_map<std::int64_t, std::uint32_t> m_rootIcons;
    CCategoryManager* m_manager;
};
