#pragma once
// Deferred actions on the item of a folder, made by the folder tree model when a folder must
// appear before the action, and the pre-order walk over the items of a tree control.

#include "platform/widgets/CTreeCtrl.h"

#include <deque>
#include <vector>

class CBaseTreeCtrl;

class IFolderOperation {
public:
    virtual ~IFolderOperation() = default;
    virtual void Apply(CBaseTreeCtrl* treeCtrl, HTREEITEM item) = 0;
};

/// Moves the caret to the item, which becomes the anchor.
class SelectFolderItemOperation : public IFolderOperation {
public:
    void Apply(CBaseTreeCtrl* treeCtrl, HTREEITEM item) override;
};

/// Shows the item as selected without moving the caret.
class SetFolderItemSelectedOperation : public IFolderOperation {
public:
    void Apply(CBaseTreeCtrl* treeCtrl, HTREEITEM item) override;
};

class ExpandFolderOperation : public IFolderOperation {
public:
    void Apply(CBaseTreeCtrl* treeCtrl, HTREEITEM item) override;
};

/// Puts the item into the multi-selection (replacing it unless adding), and moves the caret
/// there when asked.
class EasySelectFolderOperation : public IFolderOperation {
public:
    EasySelectFolderOperation(int addToSelection, int moveFocus) : m_addToSelection(addToSelection), m_moveFocus(moveFocus)
    {
    }
    void Apply(CBaseTreeCtrl* treeCtrl, HTREEITEM item) override;

private:
    int m_addToSelection;
    int m_moveFocus;
};

class INodeConsumer {
public:
    virtual ~INodeConsumer() = default;
    virtual void Consume(HTREEITEM item) = 0;
};

class TreeTraversal {
public:
    TreeTraversal(CTreeCtrl* tree, INodeConsumer* consumer) : m_tree(tree), m_consumer(consumer) {}
    virtual ~TreeTraversal() = default;
    /// Hands every item to the consumer; an item's children are read after it was consumed.
    void Traverse();

protected:
    virtual void PushItems(const std::vector<HTREEITEM>& items) = 0;
    std::deque<HTREEITEM> m_queue;

private:
    CTreeCtrl* m_tree;
    INodeConsumer* m_consumer;
};

/// Pre-order: every item before its children, a whole subtree before the next sibling.
class DepthFirstTreeTraversal : public TreeTraversal {
public:
    using TreeTraversal::TreeTraversal;

protected:
    void PushItems(const std::vector<HTREEITEM>& items) override;
};
