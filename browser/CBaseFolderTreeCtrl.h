#pragma once
// The tree control that shows a folder tree model: one item per node, inserted lazily, texts,
// icons and expand buttons answered from the nodes, a fixed folder order, the program's colours,
// in-place rename and new folders. Every model notification becomes a message posted to the
// control's own window (holding counted node references), so items change only on the
// user-interface thread whatever thread the model notified on.

#include "browser/CBaseTreeCtrl.h"
#include "browser/CFolderTree.h"
#include "browser/CSelectionProperties.h"
#include "core/Observable.h"
#include "filemodel/CDirEntry.h"
#include "platform/dataxfer/OleDragDrop.h"

#include <QIcon>
#include <QImage>

#include <atomic>
#include <mutex>
#include <vector>

class IBrowser;

/// The Windows level the insertion and sort rules follow (the system answers the newest).
enum class FolderTreeSystemLevel { Win9x, Xp, Vista, Later };

/// The flags of a delete from the tree: Shift skips the Trash, Ctrl skips the question.
std::uint32_t FolderTreeDeleteFlags(bool useTrash, bool confirmFolderDelete, bool confirmDelete, bool confirmReadOnly,
                                    bool isFolder, bool shiftDown, bool ctrlDown);

class CBaseFolderTreeCtrl : public CBaseTreeCtrl, public Observer {
public:
    /// The control's own window messages (no string ids).
    using MessageId = UINT;
    static constexpr MessageId kMsgNodeInserted = WM_USER + 1;
    static constexpr MessageId kMsgNodeAnnounced = WM_USER + 2;
    static constexpr MessageId kMsgChildrenAdded = WM_USER + 3;
    static constexpr MessageId kMsgNodesChanged = WM_USER + 4;
    static constexpr MessageId kMsgChildrenLoaded = WM_USER + 5;
    static constexpr MessageId kMsgRemoveItems = WM_USER + 6;
    static constexpr MessageId kMsgBrowseFinished = WM_USER + 7;
    static constexpr MessageId kMsgChildState = WM_USER + 8;
    /// Its own number: WM_USER + 9 is the folder pane's browse-node message.
    static constexpr MessageId kMsgRefreshFinished = WM_USER + 17;
    static constexpr MessageId kMsgBrowseSelection = WM_USER + 10;
    static constexpr MessageId kMsgResortEntries = WM_USER + 11;
    static constexpr MessageId kMsgEntrySwapped = WM_USER + 12;
    static constexpr MessageId kMsgModelSelection = WM_USER + 13;
    static constexpr MessageId kMsgExpandNodes = WM_USER + 14;
    static constexpr MessageId kMsgSetNodesSelected = WM_USER + 15;
    static constexpr MessageId kMsgSelectNode = WM_USER + 16;
    static constexpr MessageId kMsgOptionsChanged = WM_USER + 69;
    static constexpr MessageId kMsgSelectionBrowsed = WM_USER + 691;
    static constexpr UINT_PTR kTimerNewFolder = 100;
    static constexpr UINT_PTR kTimerReEdit = 101;

    CBaseFolderTreeCtrl(IBrowser* browser, CFolderTree* folderTree, CTreeCtrlSelector* selector, DWORD styleFlags,
                        QWidget* parent = nullptr);
    ~CBaseFolderTreeCtrl() override;

    /// Makes the window as a child tree with the owner's styles.
    BOOL CreateFolderTree(DWORD style, const RECT& rect, QWidget* parent, int id);

    DirEntryRefCountPtr GetItemEntry(HTREEITEM item);
    void GetSelectedEntries(CDirRefTable& out);
    /// The summary of the selected folders that enables the tree's commands: computed for one
    /// entry or none; several folders only browse, so they allow none of the four rights.
    static void UpdateSelectionSummary(CSelectionProperties& summary, const CDirRefTable& entries);
    void CreateNewFolder();
    void OnFirstShow(BOOL browseCurrent);
    void RefreshFromOptions();
    HTREEITEM FindFavouritesItem();
    static int CALLBACK_CompareFolderItems(LPARAM node1, LPARAM node2, LPARAM control);
    int CompareFolderItems(CFolderTreeNode* first, CFolderTreeNode* second);
    HTREEITEM GetItemForNode(CFolderTreeNode* node) const;
    CFolderTree* GetFolderTree() const { return m_folderTree; }
    HTREEITEM GetFirstPlainDesktopChild() const { return m_firstPlainDesktopChild; }
    HTREEITEM GetLastSelectedItem() const { return m_lastSelectedItem; }
    void SetLastSelectedItem(HTREEITEM item) { m_lastSelectedItem = item; }
    void SetRebrowseOnRemove(BOOL on) { m_rebrowseOnRemove = on; }
    void SetDrawExpandGlyphs(BOOL on);
    BOOL GetDrawExpandGlyphs() const { return m_drawExpandGlyphs; }
    DWORD GetStyleFlags() const { return m_styleFlags; }
    BOOL GetShowExcludedOverlay() const { return m_showExcludedOverlay; }
    BOOL GetShowHiddenFiles() const { return m_showHiddenFiles; }
    /// The bitmap resource the glyphs came from (507, 21969, 22131 or 22132).
    int GetGlyphResource() const { return m_glyphResource; }
    const QImage& GetExcludedBadge() const { return m_excludedBadge; }
    BOOL IsNewFolderPending() const { return m_newFolderPending; }
    /// The folder CreateNewFolder made, until its item is in the tree.
    const DirEntryRefCountPtr& GetPendingNewFolder() const { return m_newFolderEntry; }

    // The item the pane's file commands work on: the drop-highlighted item, else the caret, when
    // it has a node.
    HTREEITEM GetCurrentItem();
    DirEntryRefCountPtr GetCurrentEntry();

    // Virtual operations subclasses refine.
    virtual BOOL OnTimerEvent(UINT_PTR id);
    virtual BOOL GetInsertParent(HTREEITEM& parentItem, CFolderTreeNode* node, CFolderTreeNode* parent);
    virtual LRESULT SetSelectedItem(HTREEITEM item, BOOL add);
    virtual UINT GetItemStateForEntry(const DirEntryRefCountPtr& entry) { (void)entry; return 0; }
    virtual UINT GetItemStateMask() { return 0; }

    void OnHotItemChanged(HTREEITEM oldItem, HTREEITEM newItem) override;
    BOOL OnItemClicked(HTREEITEM item) override;
    bool Update(Observable* observable, void* hint) override;
    BOOL PreTranslateEditKey(int virtualKey) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Drawing.
    void BuildExpandGlyphs();
    void ApplySchemeColours();

    /// The insertion and sort rules follow this level (tests); the program runs the newest.
    static void SetSystemLevel(FolderTreeSystemLevel level);
    static FolderTreeSystemLevel GetSystemLevel();
    /// The screen's horizontal resolution the glyphs are chosen by (tests replace it).
    static void SetLogicalDpiForTest(int dpi);

protected:
    int OnCreate() override;
    void OnDestroy() override;
    BOOL OnNotify(NMHDR* header, LRESULT* result) override;
    void OnTreeFocus(BOOL gained) override;
    BOOL OnTreeKeyDown(int virtualKey) override;

    BOOL InsertNodeItem(CFolderTreeNode* node, CFolderTreeNode* parent);
    void RemoveNodeItem(CFolderTreeNode* node);
    HTREEITEM GetInsertPosition(CFolderTreeNode* parent, CFolderTreeNode* node, bool& becomesFirstPlain);
    HTREEITEM NaturalPosition(HTREEITEM parentItem, const std::u16string& name);
    void BrowseSelection();
    void ResortChangedEntries(const CDirRefTable& entries);
    void ApplyModelSelection(const std::vector<CFolderTreeNodeRef>& nodes, int addToSelection, int moveFocus);
    LRESULT OnCustomDraw(NMTVCUSTOMDRAW* draw);
    LRESULT OnBeginLabelEdit(NMTVDISPINFOW* info);
    LRESULT OnEndLabelEdit(NMTVDISPINFOW* info);
    LRESULT OnItemExpanding(NMTREEVIEWW* info, BOOL& passOn);
    /// The name an item's label shows of its node (a subclass may hide part of the file name).
    virtual std::u16string ShownName(CFolderTreeNode* node);

    // The file commands' bodies shared by the folder trees of the frame.
    /// Deletes the item's entry through a file operation with the user's options (Shift skips
    /// the Trash, Ctrl the question); the selection is browsed again once the item goes. True
    /// when the operation succeeded.
    bool DeleteItemEntry(HTREEITEM item);
    /// Puts the entry on the clipboard to be cut or copied.
    bool PutEntryOnClipboard(const DirEntryRefCountPtr& entry, bool cut);
    /// Whether the clipboard holds paths that could be pasted into the item's folder.
    bool ClipboardPastesInto(HTREEITEM item);
    /// Pastes the clipboard into the entry's folder; true when something was pasted.
    bool PasteClipboardInto(const DirEntryRefCountPtr& folder);
    /// Tells the frame what a drop onto the target did: replaced, removed, added and changed
    /// entries for a copy or a move, and a new browse when the target is a folder of the scope.
    void AnnounceDrop(const DirEntryRefCountPtr& target, DROPEFFECT effect, const CDirRefTable& changed,
                      const CDirRefTable& removed, const CDirRefTable& added, const CDirRefTable& replaced);

    CFolderTree* m_folderTree;
    BOOL m_newFolderPending = FALSE;
    DirEntryRefCountPtr m_newFolderEntry;
    HTREEITEM m_itemToEdit = nullptr;
    std::u16string m_favouritesCaption;
    DWORD m_styleFlags;
    COLORREF m_treeBackground = 0xFFFFFF;
    IBrowser* m_browser;
    HTREEITEM m_firstPlainDesktopChild = nullptr;
    HTREEITEM m_itemToReEdit = nullptr;
    BOOL m_editCancelled = FALSE;
    BOOL m_populated = FALSE;
    QImage m_excludedBadge;
    int m_badgeWidth = 16;
    int m_badgeHeight = 16;
    QImage m_expandGlyphs;
    int m_glyphResource = 0;
    BOOL m_drawExpandGlyphs = TRUE;
    BOOL m_showHiddenFiles = FALSE;
    BOOL m_showArchivesInTree = FALSE;
    BOOL m_showExcludedOverlay = TRUE;
    BOOL m_rebrowseOnRemove = FALSE;
    HTREEITEM m_lastSelectedItem = nullptr;

private:
    void ReadOptions(BOOL& hidden, BOOL& archives, BOOL& overlay);
    /// The three options read again; a change asks the owner to refresh the model (1093).
    void ReReadOptions(HWND self);
    bool OnUiThread() const;
    /// Drops the node and the nodes below it from the item index, keeping them alive for the
    /// removal message (model lock held by the notifier).
    void DetachNodeItems(CFolderTreeNode* node);
    LRESULT HandleModelMessage(UINT message, WPARAM wParam, LPARAM lParam);

    mutable std::mutex m_itemsLock;
    bool m_subscribed = false;
    /// A repaint for changed child states is posted and not yet handled: the states a batch of
    /// checks changes are drawn by one repaint instead of a message each.
    std::atomic<bool> m_childStatePosted{false};
    /// While a batch of children is inserted, the nodes whose child check waits for its end.
    std::vector<CFolderTreeNode*>* m_heldChecks = nullptr;
};
