/*
 * Applies small selection, caret and expansion changes to a tree item, and walks a tree through a
 * consumer. The walk keeps pending items in a queue whose order is decided by PushItems, so a
 * subclass sets the visiting order.
 */
#include "browser/FolderOperations.h"

#include "browser/CBaseTreeCtrl.h"

void SelectFolderItemOperation::Apply(CBaseTreeCtrl* treeCtrl, HTREEITEM item)
{
    if (!treeCtrl)
        return;
    treeCtrl->Select(item, TVGN_CARET);
    treeCtrl->SetAnchorItem(item);
}

void SetFolderItemSelectedOperation::Apply(CBaseTreeCtrl* treeCtrl, HTREEITEM item)
{
    if (treeCtrl && item)
        treeCtrl->SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
}

void ExpandFolderOperation::Apply(CBaseTreeCtrl* treeCtrl, HTREEITEM item)
{
    if (treeCtrl && item)
        treeCtrl->Expand(item, TVE_EXPAND);
}

void EasySelectFolderOperation::Apply(CBaseTreeCtrl* treeCtrl, HTREEITEM item)
{
    if (!treeCtrl)
        return;
    // Clearing must precede the adding, or the new item would be lost with the old selection.
    if (!m_addToSelection)
        treeCtrl->ClearSelection();
    if (item)
        treeCtrl->AddToSelection(item);
    if (m_moveFocus) {
        treeCtrl->Select(item, TVGN_CARET);
        treeCtrl->SetAnchorItem(item);
    }
}

void TreeTraversal::Traverse()
{
    if (!m_tree || !m_consumer)
        return;
    std::vector<HTREEITEM> roots;
    // Siblings are collected before any is consumed, so the consumer's changes cannot disturb this
    // loop.
    for (HTREEITEM item = m_tree->GetRootItem(); item; item = m_tree->GetNextSiblingItem(item))
        roots.push_back(item);
    PushItems(roots);
    while (!m_queue.empty()) {
        HTREEITEM item = m_queue.front();
        m_queue.pop_front();
        m_consumer->Consume(item);
        // The consumer may have deleted the item it was handed; its children are then not looked
        // for.
        if (!m_tree->IsItem(item))
            continue;
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = m_tree->GetChildItem(item); child; child = m_tree->GetNextSiblingItem(child))
            children.push_back(child);
        PushItems(children);
    }
}

void DepthFirstTreeTraversal::PushItems(const std::vector<HTREEITEM>& items)
{
    // Pushed in reverse so the first ends up in front: with B waiting, children A1 and A2 give A1,
    // A2, B.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        m_queue.push_front(*it);
}
