/*
 * Each row is held as a path object without a handle; the snapshot owns these objects in lists for
 * expansion, highlight and selection set, plus one for the caret. Capture fills them and sets the
 * flags, Restore and its two halves resolve the paths against a control, and Reset empties them.
 */
#pragma once
// A snapshot of a category tree control's expanded rows, selected rows, selection set and caret,
// each row remembered by the path of its displayed texts, so it applies after a rebuild too.

#include "browser/FolderOperations.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class CBaseCategoryTreeCtrl;

class PersistentCategoryTreeNode {
public:
    virtual ~PersistentCategoryTreeNode() = default;
    virtual bool IsValid() const { return !m_path.empty(); }
    virtual void ClearPath() { m_path.clear(); }
    virtual const std::deque<std::u16string>& GetPath() const { return m_path; }
    virtual std::deque<std::u16string>& GetPath() { return m_path; }

    // found is set only when the whole path matched; deepest is the last row reached and rest the
    // texts below it.
    struct Located {
        HTREEITEM found = nullptr;
        HTREEITEM deepest = nullptr;
        std::deque<std::u16string> rest;
    };
    Located Locate(CBaseCategoryTreeCtrl& control) const;

private:
    std::deque<std::u16string> m_path;
};

// The two kinds differ in type alone; MakePersistentNode chooses by IsPlainItem.
class PersistentCategoryNode : public PersistentCategoryTreeNode {};
class PersistentNonCategoryNode : public PersistentCategoryTreeNode {};

std::unique_ptr<PersistentCategoryTreeNode> MakePersistentNode(HTREEITEM row, CBaseCategoryTreeCtrl& control);
HTREEITEM FindChildRowByText(HTREEITEM parent, const std::u16string& name, CBaseCategoryTreeCtrl& control);

class category_tree_state {
public:
    // Bits of m_flags that tell Restore which halves to apply.
    static constexpr DWORD kSelectionCaptured = 0x1;
    static constexpr DWORD kExpansionCaptured = 0x2;

    void Capture(CBaseCategoryTreeCtrl& control);
    void Restore(CBaseCategoryTreeCtrl& control);
    void RestoreExpanded(CBaseCategoryTreeCtrl& control);
    void RestoreSelection(CBaseCategoryTreeCtrl& control);
    void Reset();
    DWORD GetFlags() const { return m_flags; }
    std::size_t CountExpanded() const { return m_expanded.size(); }

private:
    std::vector<std::unique_ptr<PersistentCategoryTreeNode>> m_expanded;
    std::vector<std::unique_ptr<PersistentCategoryTreeNode>> m_selected;
    // Taken from GetSelectedItems, whereas m_selected follows the TVIS_SELECTED bit.
    std::vector<std::unique_ptr<PersistentCategoryTreeNode>> m_selectionSet;
    std::unique_ptr<PersistentCategoryTreeNode> m_caret;
    DWORD m_flags = 0;
};
