/*
 * Saves which folders of a tree are open and selected, and puts that back later. Capture walks the
 * tree's items and stores directory entries rather than item handles; Restore first clears the
 * tree's present state and then has the model find and open or select those entries. The bits in
 * m_parts say which half, expansion or selection, the state holds, and Restore leaves the other
 * half of the tree alone. m_valid is kept apart from them, so a state can be valid and yet hold
 * nothing.
 */
#include "browser/TreeStates.h"

#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/CFolderTree.h"
#include "browser/FolderOperations.h"

namespace folder_tree_state_impl {
namespace {

/// Appends the entry of every item that carries the state.
class CaptureStateConsumer : public INodeConsumer {
public:
    CaptureStateConsumer(CBaseFolderTreeCtrl& tree, UINT state, CDirRefTable& out)
        : m_tree(tree), m_state(state), m_out(out)
    {
    }
    void Consume(HTREEITEM item) override
    {
        if (!(m_tree.GetItemState(item, m_state) & m_state))
            return;
        // Items without an entry are passed over, as there would be nothing to find them by on
        // restore.
        if (DirEntryRefCountPtr entry = m_tree.GetItemEntry(item); !entry.IsNull())
            m_out.Add(entry);
    }

private:
    CBaseFolderTreeCtrl& m_tree;
    UINT m_state;
    // Refers to the caller's table, which must outlive the walk.
    CDirRefTable& m_out;
};

class CollapseConsumer : public INodeConsumer {
public:
    explicit CollapseConsumer(CTreeCtrl& tree) : m_tree(tree) {}
    void Consume(HTREEITEM item) override { m_tree.Expand(item, TVE_COLLAPSE); }

private:
    CTreeCtrl& m_tree;
};

class DeselectConsumer : public INodeConsumer {
public:
    explicit DeselectConsumer(CTreeCtrl& tree) : m_tree(tree) {}
    // The mask limits the change to the selected bit, so the item's other states, such as
    // expanded, stay.
    void Consume(HTREEITEM item) override { m_tree.SetItemState(item, 0, TVIS_SELECTED); }

private:
    CTreeCtrl& m_tree;
};

} // namespace

void CaptureExpandedNodes(CBaseFolderTreeCtrl& tree, CDirRefTable& out)
{
    CaptureStateConsumer consumer(tree, TVIS_EXPANDED, out);
    DepthFirstTreeTraversal(&tree, &consumer).Traverse();
}

void CaptureSelectedNodes(CBaseFolderTreeCtrl& tree, CDirRefTable& out)
{
    CaptureStateConsumer consumer(tree, TVIS_SELECTED, out);
    DepthFirstTreeTraversal(&tree, &consumer).Traverse();
}

void CollapseAllNodes(CTreeCtrl& tree)
{
    CollapseConsumer consumer(tree);
    DepthFirstTreeTraversal(&tree, &consumer).Traverse();
}

void DeselectAllNodes(CTreeCtrl& tree)
{
    DeselectConsumer consumer(tree);
    DepthFirstTreeTraversal(&tree, &consumer).Traverse();
}

} // namespace folder_tree_state_impl

void FolderTreeStateBase::Capture(CBaseFolderTreeCtrl& tree, CFolderTree& model, std::uint32_t parts)
{
    // Drops what an earlier capture held, so a part not asked for now ends up empty instead of
    // stale.
    Reset();
    m_valid = true;
    m_parts = parts;
    if (parts & kExpansion)
        CaptureExpansion(tree, model);
    if (parts & kSelection)
        CaptureSelection(tree, model);
}

void FolderTreeStateBase::CaptureExpansion(CBaseFolderTreeCtrl& tree, CFolderTree&)
{
    folder_tree_state_impl::CaptureExpandedNodes(tree, m_expanded);
}

// Keeps three things apart: the caret item's entry, the entries the tree itself reports as
// selected, and those of items carrying the selected state. RestoreSelection hands each to a
// different call of the model.
void FolderTreeStateBase::CaptureSelection(CBaseFolderTreeCtrl& tree, CFolderTree&)
{
    m_caret = tree.GetItemEntry(tree.GetSelectedItem());
    tree.GetSelectedEntries(m_selected);
    folder_tree_state_impl::CaptureSelectedNodes(tree, m_highlighted);
}

void FolderTreeStateBase::SetExpanded(const CDirRefTable& entries)
{
    m_expanded = entries;
    // Adds the bit instead of replacing the mask, so a selection already held stays.
    m_parts |= kExpansion;
    m_valid = true;
}

// A null argument leaves that field as it was. A table that is given but empty still marks the
// selection as held, so Restore will then clear the tree's selection. With all three null nothing
// changes.
void FolderTreeStateBase::SetSelection(const CDirRefTable* selected, const DirEntryRefCountPtr* caret,
                                       const CDirRefTable* highlighted)
{
    if (selected)
        m_selected = *selected;
    if (caret)
        m_caret = *caret;
    if (highlighted)
        m_highlighted = *highlighted;
    if (selected || caret || highlighted) {
        m_parts |= kSelection;
        m_valid = true;
    }
}

void FolderTreeStateBase::EnsurePopulated(CBaseFolderTreeCtrl& tree)
{
    // Without the frame's browse: only the model's existing nodes are announced.
    tree.OnFirstShow(FALSE);
}

void FolderTreeStateBase::Restore(CBaseFolderTreeCtrl& tree, CFolderTree& model, CDataManager*) const
{
    // Comes first because the model can only open or select folders whose nodes are in place.
    EnsurePopulated(tree);
    if (m_parts & kExpansion)
        RestoreExpansion(tree, model);
    if (m_parts & kSelection)
        RestoreSelection(tree, model);
}

void PrivateFolderTreeState::Restore(CBaseFolderTreeCtrl& tree, CFolderTree& model, CDataManager* dataManager) const
{
    // A state that holds nothing leaves the tree untouched: it is neither populated nor reloaded,
    // whereas the base class populates it even then.
    if (m_parts == 0)
        return;
    EnsurePopulated(tree);
    // The reload goes before both restore steps so that they work on the reloaded nodes.
    model.ReloadPrivateFolderRoot(dataManager);
    if (m_parts & kExpansion)
        RestoreExpansion(tree, model);
    if (m_parts & kSelection)
        RestoreSelection(tree, model);
}

// Collapses everything first, so folders that are open now but were not in the saved state end up
// closed. An empty table therefore means a fully collapsed tree.
void FolderTreeStateBase::RestoreExpansion(CBaseFolderTreeCtrl& tree, CFolderTree& model) const
{
    folder_tree_state_impl::CollapseAllNodes(tree);
    if (m_expanded.GetCount() > 0)
        model.ExpandFolders(m_expanded);
}

// Removes the selection, the drop highlight, the selected state of each item and the caret before
// setting anything, so nothing of the present selection mixes with the saved one. Then come the
// caret folder, the selected folders and the highlighted ones; an empty one is skipped, which
// leaves that part cleared.
void FolderTreeStateBase::RestoreSelection(CBaseFolderTreeCtrl& tree, CFolderTree& model) const
{
    tree.ClearSelection();
    tree.SelectDropTarget(nullptr);
    folder_tree_state_impl::DeselectAllNodes(tree);
    tree.Select(nullptr, TVGN_CARET);
    if (!m_caret.IsNull())
        model.SelectFolder(m_caret);
    if (m_selected.GetCount() > 0)
        model.SelectFolders(m_selected, 1, 0, 0);
    if (m_highlighted.GetCount() > 0)
        model.SetFoldersSelected(m_highlighted);
}

void FolderTreeStateBase::Reset()
{
    m_expanded = CDirRefTable();
    m_selected = CDirRefTable();
    m_highlighted = CDirRefTable();
    m_caret = DirEntryRefCountPtr();
    m_parts = 0;
    m_valid = false;
}

// Forgets the given parts and answers whether any remain. With both held, discarding kSelection
// leaves the expansion and gives true; discarding kExpansion next gives false and makes the state
// invalid.
bool FolderTreeStateBase::Discard(std::uint32_t parts)
{
    if (parts & kSelection) {
        m_selected = CDirRefTable();
        m_highlighted = CDirRefTable();
        m_caret = DirEntryRefCountPtr();
        m_parts &= ~kSelection;
    }
    if (parts & kExpansion) {
        m_expanded = CDirRefTable();
        m_parts &= ~kExpansion;
    }
    // Validity follows the parts alone here, so a state made valid by Clear turns invalid even
    // when parts is 0.
    m_valid = m_parts != 0;
    return m_valid;
}

// Unlike Reset, leaves a valid state with no parts, one whose Restore changes neither expansion
// nor selection.
void FolderTreeStateBase::Clear()
{
    Reset();
    m_valid = true;
}
