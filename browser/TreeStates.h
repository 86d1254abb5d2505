#pragma once
// A snapshot of what a folder tree control shows beyond its model: the expanded folders, the
// multi-selection, the highlighted folders and the caret. It holds entries, not items or nodes,
// so it outlives the control and the model and is restored into a tree built anew: the model
// finds (and lists, where needed) each folder again.

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <cstdint>
#include <memory>

class CBaseFolderTreeCtrl;
class CDataManager;
class CFolderTree;
class CTreeCtrl;

class FolderTreeStateBase {
public:
    static constexpr std::uint32_t kSelection = 0x1;
    static constexpr std::uint32_t kExpansion = 0x2;

    virtual ~FolderTreeStateBase() = default;

    /// Empties the state and takes the asked parts of the control.
    void Capture(CBaseFolderTreeCtrl& tree, CFolderTree& model, std::uint32_t parts);
    void SetExpanded(const CDirRefTable& entries);
    /// Each part given (not null) replaces the held one.
    void SetSelection(const CDirRefTable* selected, const DirEntryRefCountPtr* caret, const CDirRefTable* highlighted);
    /// The expansion first, then the selection, each through the model's notifications.
    virtual void Restore(CBaseFolderTreeCtrl& tree, CFolderTree& model, CDataManager* dataManager) const;
    bool IsValid() const { return m_valid; }
    void Reset();
    /// Drops parts; valid only while something remains.
    bool Discard(std::uint32_t parts);
    bool IsValidAndEmpty() const { return m_valid && m_parts == 0; }
    /// Empty but valid.
    void Clear();
    const CDirRefTable& GetExpanded() const { return m_expanded; }
    const CDirRefTable& GetSelected() const { return m_selected; }
    const CDirRefTable& GetHighlighted() const { return m_highlighted; }
    const DirEntryRefCountPtr& GetCaret() const { return m_caret; }
    std::uint32_t GetParts() const { return m_parts; }
    virtual std::unique_ptr<FolderTreeStateBase> Clone() const = 0;

protected:
    void CaptureSelection(CBaseFolderTreeCtrl& tree, CFolderTree& model);
    void CaptureExpansion(CBaseFolderTreeCtrl& tree, CFolderTree& model);
    void RestoreSelection(CBaseFolderTreeCtrl& tree, CFolderTree& model) const;
    void RestoreExpansion(CBaseFolderTreeCtrl& tree, CFolderTree& model) const;
    /// The control announces the model's existing nodes first, so they have items.
    static void EnsurePopulated(CBaseFolderTreeCtrl& tree);

    bool m_valid = false;
    CDirRefTable m_expanded;
    CDirRefTable m_selected;
    CDirRefTable m_highlighted;
    DirEntryRefCountPtr m_caret;
    std::uint32_t m_parts = 0;
};

/// The folder pane's state.
class FolderTreeState : public FolderTreeStateBase {
public:
    std::unique_ptr<FolderTreeStateBase> Clone() const override { return std::make_unique<FolderTreeState>(*this); }
};

/// The favourites pane's state.
class FavoritesTreeState : public FolderTreeStateBase {
public:
    std::unique_ptr<FolderTreeStateBase> Clone() const override { return std::make_unique<FavoritesTreeState>(*this); }
};

/// The private-folder pane's state: the private folder root is listed again (while unlocked)
/// before its folders are looked for.
class PrivateFolderTreeState : public FolderTreeStateBase {
public:
    std::unique_ptr<FolderTreeStateBase> Clone() const override
    {
        return std::make_unique<PrivateFolderTreeState>(*this);
    }
    void Restore(CBaseFolderTreeCtrl& tree, CFolderTree& model, CDataManager* dataManager) const override;
};

namespace folder_tree_state_impl {
void CaptureExpandedNodes(CBaseFolderTreeCtrl& tree, CDirRefTable& out);
void CaptureSelectedNodes(CBaseFolderTreeCtrl& tree, CDirRefTable& out);
void CollapseAllNodes(CTreeCtrl& tree);
void DeselectAllNodes(CTreeCtrl& tree);
} // namespace folder_tree_state_impl
