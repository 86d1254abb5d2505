#pragma once
// The keyword hierarchy in memory: nodes owning a CKeyword, a name index ordered without case
// (namesakes keep their insertion order) and an ID map. Display names tell namesakes apart by
// their nearest differing ancestors ("Dog<Pets") and are computed lazily in one pass.

#include "browser/categories/CBaseCategoryTree.h"

#include <map>
#include <unordered_map>
#include <vector>

class CKeywordTree : public CBaseCategoryTree {
public:
    class CKeywordTreeNode : public CCategoryTreeBaseNode {
    public:
        explicit CKeywordTreeNode(const CKeyword& keyword)
            : CCategoryTreeBaseNode(KindKeyword), m_keyword(std::make_unique<CKeyword>(keyword))
        {
        }
        CKeyword* GetKeyword() const { return m_keyword.get(); }

    private:
        std::unique_ptr<CKeyword> m_keyword;
    };

    /// An empty tree whose root holds "DummyRootKeyword" (ID 0, flags 1).
    explicit CKeywordTree(CKeywordManager* manager);
    /// A tree built from the catalogue's root branches.
    static std::unique_ptr<CKeywordTree> Build(CKeywordManager* manager);

    int DeleteNode(Node* node, bool updateCatalogue) override;
    int MergeNodes(Node* source, Node* target) override;
    std::u16string GetName(Node* node) const override;
    Node* FindByName(Node* node, const std::u16string& name, bool wholeSubtree) override;
    Node* FindByID(Node* node, std::int64_t id, bool anywhere) override;
    int MoveNode(Node* newParent, Node* node) override;
    bool CopyNode(Node* newParent, Node* node, Node** newNode) override;
    bool AssignEntries(Node* node, const EntryList& entries, const CThreadStore::CQuitThread* quit) override;

    static CKeyword* GetItem(Node* node);
    void AttachNode(Node* parent, Node* node);
    Node* FindNodeByID(std::int64_t id) const;
    void AddNodeByID(std::int64_t parentId, Node* node);
    /// The new keyword's node, or null (the tree unchanged) when the catalogue gave no ID.
    Node* CreateKeyword(Node* parent, const std::u16string& name);
    /// 1 when renamed (or the name is the same); 0, unchanged, when the catalogue refused.
    int RenameNode(Node* node, const std::u16string& name, bool updateCatalogue);
    bool RenameNodeByID(std::int64_t id, const std::u16string& name);
    bool DeleteNodeByID(std::int64_t id);
    bool MoveNodeByID(std::int64_t newParentId, std::int64_t id);
    void ReloadSubtree(std::int64_t id);
    void InsertSubtree(const std::vector<KeywordRecord>& records);
    void AddRootBranch(const std::vector<KeywordRecord>& records);
    void RemoveFromIndexes(Node* node);
    bool RemoveFromEntries(Node* node, const EntryList& entries);
    std::u16string GetDisplayName(Node* node);
    Node* FindByDisplayName(Node* node, const std::u16string& text, bool wholeSubtree, bool useDisplayNames);
    Node* FindByQualifiedName(Node* start, const std::u16string& text);
    bool IsEditable(Node* node) const { return (GetItem(node)->GetAttributes() & 1) == 0; }
    void UpdateDisplayNames();
    bool IsDirty() const { return m_dirty != 0; }
    void SetDirty() { m_dirty = 1; }
    CKeywordManager* GetManager() const { return m_manager; }
    /// Applies one notice of the keyword manager without calling the catalogue back.
    bool ApplyChange(const KeywordChangeHint& notice);

private:
    struct NoCaseLess {
        bool operator()(const std::u16string& a, const std::u16string& b) const;
    };
    void InsertRecord(const KeywordRecord& record, bool firstUnderRoot);
    void EraseIndexEntry(const std::u16string& name, std::int64_t id);
    Node* SearchDisplay(Node* node, const std::u16string& text, bool useDisplayNames);

    std::multimap<std::u16string, std::int64_t, NoCaseLess> m_names;
    std::unordered_map<std::int64_t, Node*> m_ids;
    CKeywordManager* m_manager;
    std::int32_t m_dirty = 0;
};
