#pragma once
// The folder pane's tree: the base folder tree control with the browse requests of a selection
// (a click at once, the keyboard once the caret rests), the context menu of each kind of item,
// the delete, rename, exclude and new-item commands, drops onto folders with the move question
// and hover expansion, and the expanded folders mirrored to the other frames of the family.

#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/CMyDropTarget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

class CFolderTreeCtrl : public CBaseFolderTreeCtrl, public CMyDropTargetHandler {
public:
    static constexpr UINT_PTR kTimerKeyboardBrowse = 102;
    static constexpr int kKeyboardBrowseDelay = 300;
    static constexpr UINT_PTR kTimerHoverExpand = 103;
    static constexpr int kHoverExpandDelay = 1000;
    static constexpr MessageId kMsgBrowseNode = WM_USER + 9;
    static constexpr MessageId kMsgMirrorExpansion = WM_USER + 500;
    static constexpr WORD kMenuWithFileList = 21896;
    static constexpr WORD kMenuPlain = 401;
    static constexpr UINT kOfflineMediaLabel = 17106;

    /// How an item stands for the context menu.
    enum class ItemClass { Plain = 0, OfflineDisc = 1, OfflineMedia = 2 };

    CFolderTreeCtrl(IBrowser* browser, CFolderTree* folderTree, CTreeCtrlSelector* selector, QWidget* parent = nullptr);
    ~CFolderTreeCtrl() override;

    BOOL OnTimerEvent(UINT_PTR id) override;
    BOOL OnItemClicked(HTREEITEM item) override;
    bool Update(Observable* observable, void* hint) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    ItemClass ClassifyItem(HTREEITEM item);
    HTREEITEM FindOfflineMediaItem();

    // Commands the frame routes to the pane.
    void DeleteCurrent();
    bool CanDeleteCurrent();
    void RenameCurrent();
    bool CanRenameCurrent();
    bool CanCreateItems();
    bool CanPaste();
    /// Cut and copy of the current folder, and a paste of the clipboard into it: only for a
    /// folder of the file system (not the Desktop, Computer, Network or Offline Media).
    bool CanCopyCurrent();
    bool CanCutCurrent();
    bool CanPasteIntoCurrent();
    bool CopyCurrent(bool cut);
    bool PasteIntoCurrent();
    void ExcludeCurrent();
    bool ClearFolderSelection();
    bool RemoveFromFolderSelection(const DirEntryRefCountPtr& entry);
    void RevealAndBrowse(const DirEntryRefCountPtr& entry);

    /// The item's context menu with the commands its class does not offer taken out; null
    /// without an item with an entry or without the menu resource.
    std::unique_ptr<QMenu> BuildContextMenu(HTREEITEM item);
    /// Shows the context menu at a screen point ((-1, -1): the caret's label, from the keyboard).
    void ShowContextMenu(POINT screenPoint);
    /// Replaces the showing of a menu (tests): the menu and its screen point; the chosen command.
    using MenuRunner = std::function<UINT(QMenu&, POINT)>;
    static void SetMenuRunner(MenuRunner runner);

    const CSelectionProperties& GetSelectionSummary() const { return m_summary; }
    HTREEITEM GetPendingKeyboardItem() const { return m_pendingKeyboardItem; }
    HTREEITEM GetHoverItem() const { return m_hoverItem; }
    /// The effects a drag of the item may offer: link unless it is the Offline Media item or an
    /// offline disc, and nothing of the three for a volume root; within what the data allow.
    DROPEFFECT GetDragEffects(HTREEITEM item, DROPEFFECT dataEffects);
    /// Opens a file with its program (tests replace it); true when it was started.
    using ShellOpener = std::function<bool(const std::u16string& path)>;
    static void SetShellOpener(ShellOpener opener);
    BOOL IsDragSource() const { return m_dragSource; }
    void SetDragSource(BOOL on) { m_dragSource = on; }

    // Drops, with points in the items' area (the viewport, where the drop target is registered).
    void HitTestTarget(DirEntryRefCountPtr& entry, const POINT* point, int effect, int kind = 0) override;
    DROPEFFECT OnDragOver(QWidget* window, DWORD keyState, POINT point) override;
    BOOL OnDrop(QWidget* window, DROPEFFECT effect, POINT point, CDirRefTable& changed, CDirRefTable& sources,
                CDirRefTable& added, CDirRefTable& replaced) override;
    void OnDragLeave(QWidget* window) override;
    /// The online transfer service of the window family this pane's browser belongs to.
    IOnlineTransferTarget* GetOnlineTransferTarget() override { return FindOnlineTransferTarget(m_browser); }
    /// The drop as the drop framework performs it (tests see what reached it).
    using DropPerformer =
        std::function<BOOL(QWidget*, DROPEFFECT, POINT, CDirRefTable&, CDirRefTable&, CDirRefTable&, CDirRefTable&)>;
    void SetDropPerformer(DropPerformer performer) { m_dropPerformer = std::move(performer); }

protected:
    int OnCreate() override;
    void OnDestroy() override;
    BOOL OnNotify(NMHDR* header, LRESULT* result) override;
    BOOL OnTreeKeyDown(int virtualKey) override;

private:
    void OnSelectionChanged(const NMTREEVIEWW& info);
    void CollectSelection(CDirRefTable& list);
    static void KeepBrowsable(CDirRefTable& list);
    void OnKeyboardTimer();
    void OnItemExpanded(const NMTREEVIEWW& info);
    void ApplyMirroredExpansion(LPARAM record);
    void OnRightClick();
    /// A drag that starts on an item: the folder's data with the effects the item allows.
    void OnBeginDrag(const NMTREEVIEWW& info);
    /// A double-click on a file item opens it; folders are left to the default handling.
    BOOL OnDoubleClick();
    /// Tells the frame what a drop onto the folder under the point did.
    void AnnounceDropAt(DROPEFFECT effect, POINT point, const CDirRefTable& changed, const CDirRefTable& removed,
                        const CDirRefTable& added, const CDirRefTable& replaced);

    std::u16string m_offlineMediaLabel;
    CMyDropTarget m_dropTarget;
    CSelectionProperties m_summary;
    HTREEITEM m_pendingKeyboardItem = nullptr;
    HTREEITEM m_hoverItem = nullptr;
    DWORD m_previousKeyState = 0;
    BOOL m_dragSource = FALSE;
    bool m_observingFrame = false;
    DropPerformer m_dropPerformer;
};
