/*
 * Saves what a tree control shows as paths of row texts and later finds the rows again by walking
 * those texts from the top. Capture records the expanded rows, the caret, the selection set and
 * the highlighted rows separately; Restore replays them, expansion before selection, as far as the
 * flags set by Capture allow. The snapshot keeps no row handle, so the control may be rebuilt
 * between the two.
 */
#include "browser/categories/CategoryTreeState.h"

#include "browser/categories/CBaseCategoryTreeCtrl.h"

#include <functional>

namespace category_tree_state_impl {

/// Hands each row of the control to a function.
class RowConsumer : public INodeConsumer {
public:
    explicit RowConsumer(std::function<void(HTREEITEM)> consume) : m_consume(std::move(consume)) {}
    void Consume(HTREEITEM item) override { m_consume(item); }

private:
    std::function<void(HTREEITEM)> m_consume;
};

// The consumer lives on this stack frame, so the walk has to be over when Traverse returns.
void VisitRows(CBaseCategoryTreeCtrl& control, std::function<void(HTREEITEM)> visit)
{
    RowConsumer consumer(std::move(visit));
    DepthFirstTreeTraversal(&control, &consumer).Traverse();
}

} // namespace category_tree_state_impl

using category_tree_state_impl::VisitRows;

// Answers null for no row and for a row without item data, so callers test the result. The walk
// goes up from the row and pushes each text to the front, which leaves the path in top-down order
// as Locate needs it.
std::unique_ptr<PersistentCategoryTreeNode> MakePersistentNode(HTREEITEM row, CBaseCategoryTreeCtrl& control)
{
    if (!row || !control.GetItemData(row))
        return nullptr;
    std::unique_ptr<PersistentCategoryTreeNode> node;
    if (control.IsPlainItem(control.GetItemData(row)))
        node = std::make_unique<PersistentNonCategoryNode>();
    else
        node = std::make_unique<PersistentCategoryNode>();
    for (HTREEITEM walk = row; walk; walk = control.GetParentItem(walk))
        node->GetPath().push_front(control.GetItemText(walk));
    return node;
}

HTREEITEM FindChildRowByText(HTREEITEM parent, const std::u16string& name, CBaseCategoryTreeCtrl& control)
{
    return control.FindChildByText(parent, name);
}

// Follows the path one level at a time. For Places, Rome, Forum with no Forum row, found stays
// null, deepest is the Rome row and rest holds Forum. An empty path answers null for both rows.
PersistentCategoryTreeNode::Located PersistentCategoryTreeNode::Locate(CBaseCategoryTreeCtrl& control) const
{
    Located result;
    if (!IsValid())
        return result;
    result.rest = m_path;
    HTREEITEM parent = nullptr;
    for (const std::u16string& name : m_path) {
        HTREEITEM row = FindChildRowByText(parent, name, control);
        if (!row)
            return result;
        result.deepest = row;
        result.rest.pop_front();
        parent = row;
    }
    result.found = result.deepest;
    return result;
}

void category_tree_state::Reset()
{
    m_expanded.clear();
    m_selected.clear();
    m_selectionSet.clear();
    m_caret.reset();
    m_flags = 0;
}

void category_tree_state::Capture(CBaseCategoryTreeCtrl& control)
{
    Reset();
    m_flags = kSelectionCaptured | kExpansionCaptured;
    VisitRows(control, [&](HTREEITEM row) {
        if (control.GetItemState(row, TVIS_EXPANDED))
            if (auto node = MakePersistentNode(row, control))
                m_expanded.push_back(std::move(node));
    });
    // Null when there is no usable caret row; RestoreSelection tests for that.
    m_caret = MakePersistentNode(control.GetSelectedItem(), control);
    for (const auto& [row, data] : control.GetSelectedItems())
        if (auto node = MakePersistentNode(row, control))
            m_selectionSet.push_back(std::move(node));
    VisitRows(control, [&](HTREEITEM row) {
        if (control.GetItemState(row, TVIS_SELECTED))
            if (auto node = MakePersistentNode(row, control))
                m_selected.push_back(std::move(node));
    });
}

// Does nothing after Reset, as the flags are then zero.
void category_tree_state::Restore(CBaseCategoryTreeCtrl& control)
{
    if (m_flags & kExpansionCaptured)
        RestoreExpanded(control);
    if (m_flags & kSelectionCaptured)
        RestoreSelection(control);
}

void category_tree_state::RestoreExpanded(CBaseCategoryTreeCtrl& control)
{
    std::vector<HTREEITEM> rows;
    // The rows are gathered first so that collapsing does not happen in the middle of the walk.
    VisitRows(control, [&](HTREEITEM row) { rows.push_back(row); });
    for (HTREEITEM row : rows)
        control.Expand(row, TVE_COLLAPSE);
    // A path that no longer leads to a row is passed over.
    for (const auto& node : m_expanded)
        if (HTREEITEM row = node->Locate(control).found)
            control.ExpandRow(row, TVE_EXPAND);
}

void category_tree_state::RestoreSelection(CBaseCategoryTreeCtrl& control)
{
    control.ClearSelection();
    control.SelectDropTarget(nullptr);
    // An empty state under the selected mask clears that bit.
    VisitRows(control, [&](HTREEITEM row) { control.SetItemState(row, 0, TVIS_SELECTED); });
    control.Select(nullptr, TVGN_CARET);
    // A value row of a field whose values the catalogue still has to send is missing only by its
    // own name: the control takes it once it has arrived (and does nothing for any other row).
    const auto apply = [&control](const PersistentCategoryTreeNode& node, auto&& onRow, auto&& onLaterValue) {
        const PersistentCategoryTreeNode::Located located = node.Locate(control);
        if (located.found)
            onRow(located.found);
        else if (located.deepest && located.rest.size() == 1)
            onLaterValue(located.deepest, located.rest.front());
    };
    // The caret goes first, so the selection set and the highlights are written after whatever
    // selecting it changes.
    if (m_caret && m_caret->IsValid())
        apply(
            *m_caret, [&](HTREEITEM row) { control.Select(row, TVGN_CARET); },
            [&](HTREEITEM field, const std::u16string& text) { control.SelectMetadataValue(field, text); });
    for (const auto& node : m_selectionSet)
        apply(
            *node, [&](HTREEITEM row) { control.AddToSelection(row); },
            [&](HTREEITEM field, const std::u16string& text) { control.AddMetadataValueToSelection(field, text); });
    for (const auto& node : m_selected)
        apply(
            *node, [&](HTREEITEM row) { control.SetItemState(row, TVIS_SELECTED, TVIS_SELECTED); },
            [&](HTREEITEM field, const std::u16string& text) { control.HighlightMetadataValue(field, text); });
    control.GetViewport()->update();
}
