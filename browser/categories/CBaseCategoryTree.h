#pragma once
// The one interface of the in-memory category and keyword hierarchies. Every change made through
// a tree goes to the catalogue first and reaches the tree's nodes only when the catalogue took it.

#include "browser/categories/CCategoryTreeItems.h"
#include "core/ThreadStore.h"
#include "filemodel/CKeywordManager.h"
#include "metadata/CTree.h"

#include <cstdint>
#include <memory>
#include <string>

/// A model node: a tree node that a tree control can hold as its row item (kind 12 or 13).
class CCategoryTreeBaseNode : public CTree::Node {
public:
    explicit CCategoryTreeBaseNode(std::int32_t kind) : m_item(kind, -1, std::u16string()) {}
    CCategoryTreeBaseItem& GetTreeItem() { return m_item; }
    std::int32_t GetKind() const { return m_item.GetKind(); }

private:
    CCategoryTreeBaseItem m_item;
};

class CBaseCategoryTree : public CTree {
public:
    using Node = CTree::Node;

    explicit CBaseCategoryTree(std::unique_ptr<Node> root) : CTree(std::move(root)) {}

    /// 1 when the node is gone; 0, with the tree as it was, when the catalogue refused.
    virtual int DeleteNode(Node* node, bool updateCatalogue) = 0;
    virtual int MergeNodes(Node* source, Node* target) = 0;
    /// First child of parent (the root when null) with that name, ignoring case.
    virtual Node* FindChild(Node* parent, const std::u16string& name);
    virtual std::u16string GetName(Node* node) const = 0;
    virtual Node* FindByName(Node* node, const std::u16string& name, bool wholeSubtree);
    virtual Node* FindByID(Node* node, std::int64_t id, bool anywhere) = 0;
    /// 1 when moved; 0 for a null node or when the catalogue refused (the tree stays as it was).
    virtual int MoveNode(Node* newParent, Node* node) = 0;
    virtual bool CopyNode(Node* newParent, Node* node, Node** newNode) = 0;
    virtual bool AssignEntries(Node* node, const EntryList& entries, const CThreadStore::CQuitThread* quit) = 0;

    Node* GetFirstChild(Node* node) const { return node ? node->GetFirstChild() : nullptr; }
    Node* GetNextSibling(Node* node) const { return node ? node->GetNextSibling() : nullptr; }
    Node* GetParent(Node* node) const { return node ? node->GetParent() : nullptr; }
    Node* GetLastChild(Node* node) const { return node ? node->GetLastChild() : nullptr; }
    Node* GetPrevSibling(Node* node) const { return node ? node->GetPrevSibling() : nullptr; }

    /// "%s (%d)" from 2 up until no child of parent carries the name.
    void MakeUniqueName(Node* parent, std::u16string& name);

protected:
    /// Appends node as the last child of parent (the root when null).
    void LinkLast(Node* parent, Node* node) { AppendChild(parent ? parent : GetRoot(), node); }
};

/// The separator of a keyword's qualified name: the keyword, then its ancestors nearest first.
inline constexpr char16_t kKeywordPathSeparator = u'<';
