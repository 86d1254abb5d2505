#pragma once
// The controller of the Manage frame's file list: it builds and owns the list's panes, keeps the
// list in step with the frame's notifications, activates items, answers the list window's
// questions about cells and draws the overlays on thumbnails. One exists per browser frame.

#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CFileListControllerBase.h"
#include "browser/CFileListToolBar.h"
#include "browser/CSelectionProperties.h"
#include "browser/IAFLThumnailController.h"
#include "core/Observable.h"
#include "ui/CAlphaBitmap.h"

#include <QImage>
#include <QPointer>
#include <QScrollBar>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAdvancedFileListCtrl;
class CCmdTarget;
class CGroupingListCtrl;
class CAFLTOCPane;
class CSelectiveBrowsingPane;
class CThumbSizeCtrl;
class CViewFilter;
class CViewPane2;
class CVisibleRangeArray;
class CWindowFader;
class CWrapperWnd;
class SystemImageList;
class CCategoryManager;
class CCategory;
class CKeyword;
struct CMetadataValueNode;
class QMenu;
class QMimeData;

/// A selection remembered across a refill: the focused entry and the selected entries, by unique ID.
struct SelectionSnapshot {
    std::int32_t focus = -1;
    /// Keys and values are the unique IDs of the selected entries.
    std::map<int, int> ids;
    bool valid = false;

    void Clear()
    {
        focus = -1;
        ids.clear();
        valid = false;
    }
};

/// Overlay kinds, also the overlay switch indexes of the thumbnail options.
enum OverlayKind : int {
    kOverlayMetadata = 0,
    kOverlayCategory = 1,
    kOverlayAudio = 2,
    kOverlayRating = 3,
    kOverlayIcon = 4,
    kOverlayOffline = 5,
    kOverlayExcluded = 6,
    kOverlayShortcut = 7,
    kOverlayTagged = 8,
    kOverlayUntagged = 9,
    kOverlayAutoRotate = 10,
    kOverlayDeveloped = 11,
    kOverlayEdited = 12,
    kOverlayGeotagged = 13,
    kOverlayLabel = 14,
    kOverlayNone = 15,
};

inline constexpr int kOverlayBitmapCount = 25;
inline constexpr int kOverlaySlotCount = 13;

/// The list's busy animation timer.
inline constexpr UINT_PTR kAflBusyTimerId = 690;

/// The name of a catalogue category; false when the catalogue does not know the identifier.
bool GetCategoryName(std::int64_t categoryId, std::u16string& name, CCategoryManager* categories);

class CFileListController : public Observer,
                            public CFileListControllerBase,
                            public IAFLThumnailController,
                            public IAFLListHost {
public:
    /// Built on the frame's IBrowser and its file-list option group.
    explicit CFileListController(IBrowser* browser);
    ~CFileListController() override;

    // ---- Panes, view, tool bars, layout -------------------------------------------------------
    /// Builds the panes that exist; false when a tool bar cannot be made (the frame then fails).
    bool CreatePanes(CViewFilter* scope);
    virtual CAdvancedFileListCtrl* GetListCtrl();
    /// 0 thumbnails, 1 details, 2 list, 3 icons, 4 tiles, 5 thumbnails with details.
    void SetViewStyle(int style);
    /// Brings the upper bar's view buttons up to date (the current view checked); done when the
    /// selection or the view changes, not at the frame's idle step.
    void UpdateBarButtons();
    /// Set A's bitmap of the icon identifier in the set that the overlay options choose.
    HBITMAP GetOverlayBitmap(UINT iconId, bool large);
    bool SaveToolBarState(const std::u16string& profile);
    bool LoadToolBarState(const std::u16string& profile);
    void ToggleToolBar();
    void ToggleBottomToolBar();
    void RecalcLayout();
    void CollapseTOCPane();
    void CollapseSelectiveBrowsingPane();
    void UpdateSelectionProperties();
    const CSelectionProperties& GetSelectionProperties() const { return m_selectionProperties; }
    CSelectionProperties& GetSelectionProperties() { return m_selectionProperties; }
    /// Fills the snapshot (m_savedSelection when null) with the list's focus and selection.
    void SaveSelection(SelectionSnapshot* snapshot = nullptr);
    int RelayoutKeepFocus();
    void ShowColumnOrder(bool show);
    /// The idle step: the list reports a pending selection change, then runs its type-ahead;
    /// answers 0 (no further idle work wanted).
    int ProcessTypeAhead();
    /// The grouped list's type-ahead search; the row it moved the focus to, -1 for none. The
    /// item lock is not held: a selection change tells the frame, which may take the grouping lock.
    int FindTypedText() override;

    // The panes this controller made (null where none exists).
    CWrapperWnd* GetWrapperWnd() const { return m_pWrapperWnd; }
    CViewPane2* GetViewPane() const { return m_pViewPane; }
    CSelectiveBrowsingPane* GetSelectiveBrowsingPane() const { return m_pSelectiveBrowsingPane; }
    CAFLTOCPane* GetTOCPane() const { return m_pTOCPane; }
    CTOCListBox* GetTOCListBox() override;
    CThumbSizeCtrl* GetThumbSizeCtrl() const { return m_pThumbSizeCtrl; }
    CFileListToolBar* GetToolBar() const { return m_wndToolBar.data(); }
    COrquilToolBar* GetBottomToolBar() const { return m_wndBottomToolBar.data(); }
    CFilterCaptionBar* GetFilterCaptionBar() const { return m_wndFilterCaptionBar.data(); }
    QScrollBar* GetHScrollBar() const { return m_wndHScrollBar.data(); }
    /// The list window as a widget, for a frame that lays it out itself.
    QWidget* GetListWidget() const { return m_listGuard.data(); }

    // ---- Notifications, refill, activation ----------------------------------------------------
    /// The frame's notification; the answer says whether the list changed.
    bool Update(Observable* observable, void* hint) override;
    /// The end of a browse. A listing's entries, when given, take the place of the groups' only
    /// once the rows shown meanwhile have given their selection: until then rows and groups agree.
    void OnBrowseFinished(bool selectByIds, bool selectWithFocus, const std::vector<std::int32_t>& ids,
                          const DirEntryRefCountPtr& focusEntry, const CDirRefTable* listed = nullptr);
    void ResortAndRestore();
    void ActivateItem() override;
    void OpenInViewer();
    void ShellOpenSelected();
    bool IsSearchMode() const { return m_bSearchMode != 0; }
    /// The scope the frame browses, when the frame does not answer GetViewFilter itself.
    void SetViewFilter(CViewFilter* scope) { m_pScope = scope; }

    // ---- Selection by IDs ---------------------------------------------------------------------
    /// Selects every row of the IDs; focus is an entry ID, or a row number when focusIsRow.
    void SelectByIDs(const std::map<int, int>& ids, int focus, bool focusIsRow);
    void RestoreSavedSelection(bool usePending);
    void SetPendingSelection(const SelectionSnapshot& snapshot);
    void SaveSelectionTo(SelectionSnapshot* snapshot) { SaveSelection(snapshot); }
    void SelectItemsByID(const std::vector<std::int32_t>& ids);
    void SelectItemsByIDWithFocus(const std::vector<std::int32_t>& ids, std::int32_t focusId);
    void ClearSelection();
    /// The entries of the selected rows, each once, in row order; answers the selected row count.
    int GetSelectedEntries(CDirRefTable& out) override;
    const SelectionSnapshot& GetSavedSelection() const { return m_savedSelection; }
    void ClearSavedSelection() { m_savedSelection.Clear(); }
    const SelectionSnapshot& GetPendingSelection() const { return m_pendingSelection; }

    // ---- Selection by rule (CFileListControllerSelectionRules.cpp) ----------------------------
    void SelectAll() override;
    void SelectAllFiles() override;
    void SelectAllImages() override;
    void InvertSelection() override;
    void SelectFirstItem();
    void SelectNextItem();
    void SelectPreviousItem();
    /// -1 selects the items without a rating.
    void SelectByRating(int rating) override;
    /// 1-5 by the label names (without case); -1 selects the items without a label.
    void SelectByLabel(int label) override;
    void SelectTagged() override;
    /// The items whose parent folder is the folder (a shortcut's or link's target).
    void SelectItemsOfFolder(DirEntryRefCountPtr folder);
    /// Rules: 0 files, 1 images (not media), 2 rating, 3 parent folder, 4 tagged, 5 label.
    void SelectMatching(SelectionRule rule, std::int64_t value, bool scrollFirst);
    /// With all: every entry of the group table (each once when distinct) and 0; else the selection.
    int GetEntries(CDirRefTable& out, bool all, bool distinct);
    int GetSelectedCount() override;
    DirEntryRefCountPtr GetFocusedEntry() override;
    bool IsFocusOnFirstItem();
    bool IsFocusOnLastItem();
    // The base's names for the same operations.
    void SelectFirst() override { SelectFirstItem(); }
    void SelectNext() override { SelectNextItem(); }
    void SelectPrevious() override { SelectPreviousItem(); }
    void SelectNone() override { ClearSelection(); }
    void SelectItemsInFolder(DirEntryRefCountPtr folder) override { SelectItemsOfFolder(std::move(folder)); }
    bool IsFirstFocused() override { return IsFocusOnFirstItem(); }
    bool IsLastFocused() override { return IsFocusOnLastItem(); }
    void SelectEntries(const std::vector<std::int32_t>& ids) override { SelectItemsByID(ids); }
    void SelectEntriesFocus(const std::vector<std::int32_t>& ids, std::int32_t focusId) override
    {
        SelectItemsByIDWithFocus(ids, focusId);
    }

    // ---- Selection by catalogue, metadata value and date (CFileListControllerSelectBy.cpp) ----
    /// The items in the categories by the catalogue's category mode (0 any of them, 0x2 with the
    /// categories below, 0x4 all of them, 0x8 none at all, 0x200 every catalogued item).
    void SelectByCategories(const std::vector<CCategory>& categories, short mode);
    /// The same for keywords (0 any, 0x4000 all of them, 0x8000 none at all).
    void SelectByKeywords(const std::vector<CKeyword>& keywords, short mode);
    /// The items whose value of the node's field matches the node; null does nothing.
    void SelectByMetadataValue(const CMetadataValueNode* criteria);
    /// The items whose calendar date lies from start to end, both included, compared in whole
    /// milliseconds; the others are deselected.
    void SelectByDateRange(const FILETIME& start, const FILETIME& end) override;

    // ---- Item data and thumbnail requests -----------------------------------------------------
    CDIBPtr GetThumbnail(int group, int item) override;
    CDIBPtr GetThumbnailLarge(int group, int item) override;
    int GetSystemIconIndex(int group, int item) override;
    QIcon GetItemIcon(int group, int item, bool large) override;
    QIcon GetItemTypeIcon(int item, bool large) override;
    SIZE GetImageDimensions(int group, int item) override;
    bool GetThumbsModeText(int group, int item, int line, std::u16string& text) override;
    bool GetTilesModeText(int group, int item, int line, std::u16string& text) override;

    BOOL ShowShortcutOverlay() override;
    BOOL ShowTaggedOverlay() override;
    COLORREF GetBackgroundColor() override;

    using CFileListControllerBase::GetItemCount;
    /// Items of the group table: itemsOnly FALSE leaves folders out.
    int GetItemCount(BOOL itemsOnly) override;
    void GetThumbnailSize(SIZE& size) override;
    int GetColumnAlignment(int column) override;
    void ZoomThumbnails(BOOL larger) override;
    void OnThumbnailReady(std::int32_t uniqueId) override;
    void RestartThumbnailRequests(bool wait);
    bool GetVisibleRanges(CVisibleRangeArray& out);
    /// Rebuilds the entry-to-row map from the group table.
    void Refill() override;
    void RedrawEntries(const CDirRefTable& entries);
    void ForgetThumbnails();
    void ApplyThumbnailScale(unsigned flags);
    void UpdateTOC();
    void LoadRowsAndTOC();
    void Regroup();
    /// The entry of an item of the group table; null outside it.
    DirEntryRefCountPtr GetEntry(int group, int item);

    // ---- Drag and drop ------------------------------------------------------------------------
    /// Drags the selection; a drop back on the list at an insertion point reorders it.
    void BeginDrag() override;
    /// The effect over a point of the list; during an own drag the insertion point of a reorder.
    DROPEFFECT OnDragOverData(QWidget* window, const QMimeData* data, DWORD keyState, POINT point);
    void OnDragLeave(QWidget* window) override;
    /// The insertion line at a row, drawn or erased.
    void DrawInsertionLine(int row, bool erase);
    /// Moves the selected items of group 0 before insertIndex, keeping their order.
    void MoveSelectedItemsTo(int insertIndex);
    /// The point where the drag started (client coordinates of the list).
    void SetDragStartPoint(POINT point) { m_ptDragStart = point; }
    int GetDropRow() const { return m_nDropRow; }
    bool IsDropAfter() const { return m_bDropAfter != 0; }
    /// Runs the system drag loop and answers the effect it ended with (tests replace it).
    using DragLoopRunner = std::function<DROPEFFECT(QMimeData& data, DROPEFFECT allowed)>;
    static void SetDragLoopRunner(DragLoopRunner runner);
    /// The drop target under a point for a drop kind (0 files, 1 categories or keywords, 2 rating,
    /// 3 label); highlight -1 leaves the list's drop highlight alone.
    void HitTestTarget(DirEntryRefCountPtr& target, const POINT* point, int highlight, int kind) override;
    /// The online transfer service of the window family this list's browser belongs to.
    IOnlineTransferTarget* GetOnlineTransferTarget() override { return FindOnlineTransferTarget(GetBrowser()); }
    /// A drop on the list: an own reorder ends in BeginDrag; a rating or label goes to the item
    /// under the point, or to the selection when that item is selected.
    bool OnDropData(QWidget* window, const QMimeData* data, DROPEFFECT effect, POINT point);
    /// Adds the entries to the categories; false when the catalogue took nothing.
    bool AssignCategories(const std::vector<std::int64_t>& categoryIds, const CDirRefTable& entries);
    /// Gives the entries the keywords (by name); false when nothing took them.
    bool AssignKeywords(const std::vector<std::int64_t>& keywordIds, const CDirRefTable& entries);
    /// The category trees' assignment of each category or keyword (an AssignmentRow kind) to the
    /// entries; false without a catalogue to assign in.
    bool AssignTreeValues(int kind, const std::vector<std::int64_t>& ids, const CDirRefTable& entries);
    /// The window of the viewer frame paired with this list's browser; null without one.
    HWND GetDropFrameWindow();

    // ---- Context menus ------------------------------------------------------------------------
    void ShowContextMenu(POINT clientPoint) override;
    int GetContextMenuID() override { return 410; }
    bool ShowOnlineItemMenu(POINT clientPoint);
    /// 0 nothing selected, 1 one file, 3 one folder, 2 several rows.
    int GetSelectionKind();
    /// Removes the sync command unless the one selected folder or a folder above it is synced.
    void AdjustSyncMenuItem(QMenu* menu);
    /// Runs the commands through the frame's update answers, deletes the disabled ones and the
    /// separators left first, last or doubled.
    void PruneMenuByCommandState(QMenu* menu);
    /// The item menu's pop-up for the selection: 0 images, 1 with a folder, 2 nothing, 3 other files.
    int ChooseItemSubMenu(const CDirRefTable& selected);

    // What the list window asks beyond the cells.
    BOOL GetGroupCaption(int group, std::u16string& text) override;
    std::int32_t GetEntryId(int group, int item) override;
    BOOL GetColumnText(int group, int item, int column, std::u16string& text) override;
    BOOL GetCategoryName(std::int32_t id, std::u16string& name) override;
    // The painter's flat-row overlay calls; this list draws overlays by group and item instead.
    void DrawOverlays(int item, QPainter& painter, const RECT& cell, BOOL selected) override;
    void DrawHotSpots(int item, QPainter& painter, const RECT& cell, int flag) override;
    BOOL OnHotSpotClick(int item, const RECT& box, POINT point, BOOL wasSelected) override;

    // ---- Overlays and tips --------------------------------------------------------------------
    void LayoutHotSpots() override;
    bool OnOverlayLButtonDown(int group, int item, POINT boxOrigin, POINT point, bool rowSelected);
    int HitTestOverlay(int group, int item, POINT boxOrigin, POINT point);
    bool OnOverlayRButtonUp(int group, int item, POINT boxOrigin, POINT point, bool rowSelected);
    bool IsTagBoxDoubleClick(POINT boxOrigin, POINT point, int group, int item, bool firstClickTaken);
    void ShowGroupInfoTip(const std::u16string& caption, const std::u16string& countText, int group, POINT point,
                          QWidget* list);
    /// Fills the buffer (1000 characters) with the item's tip text.
    void BuildItemInfoTipText(int group, int item, char16_t* buffer);
    void ShowItemInfoTip(int group, int item, const std::u16string& text, POINT point, QWidget* list);
    using CFileListControllerBase::IsItemWritable;
    bool IsItemWritable(int group, int item, bool followShortcut);
    using CFileListControllerBase::IsShortcutItem;
    bool IsShortcutItem(int group, int item);
    using CFileListControllerBase::GetItemLabelColor;
    COLORREF GetItemLabelColor(int group, int item);
    bool IsParentFolderWritable(int group, int item);
    void DrawOverlays(int group, int item, CDC* dc, const RECT* cell, bool selected, bool hot) override;
    int GetOverlaySlot(const DirEntryRefCountPtr& entry, int kind);
    int GetOverlayKindAt(const DirEntryRefCountPtr& entry, int slot);
    void ResetOverlayOrder();

    const std::array<RECT, kOverlaySlotCount>& GetOverlaySlots() const { return m_rcOverlaySlots; }
    const std::array<std::int32_t, kOverlaySlotCount>& GetOverlayOrder() const { return m_overlayOrder; }

    /// Set A's and set B's icon identifiers by index.
    static const std::array<UINT, kOverlayBitmapCount>& OverlaySetA();
    static const std::array<UINT, kOverlayBitmapCount>& OverlaySetB();
    /// The standard claim order of the slots.
    static constexpr std::array<std::int32_t, kOverlaySlotCount> kStandardOverlayOrder{6, 5, 14, 3, 4, 11, 12,
                                                                                          1, 13, 0, 10, 2, 8};

    // ---- Own operations: rename, delete, sort, selection size, hover -----------------------------
    using CFileListControllerBase::GetItemPath;
    using CFileListControllerBase::CanRenameItem;
    using CFileListControllerBase::CanEditItemName;
    using CFileListControllerBase::RenameItem;
    /// The full path of the item's entry; empty without one.
    virtual void GetItemPath(int group, int item, std::u16string& path);
    virtual bool CanRenameItem(int group, int item);
    /// The entry still exists.
    virtual bool CanEditItemName(int group, int item);
    /// Renames through the data manager; its result, 0 without an entry.
    virtual int RenameItem(int group, int item, const std::u16string& newName);
    /// 0 success, -1 failure (reported), else the delete's own code.
    virtual int DeleteEntries(const CDirRefTable& entries);
    void OnSelectionChanged() override;
    void NotifySelection();
    std::int64_t GetSelectedSize() const { return m_nSelectedSize; }
    void ResetSelectedSize() { m_nSelectedSize = 0; }
    void SetHoverPreviewItem(int group, int item) override;
    void OnColumnClick(int column) override;
    int GetContextMenuID() const { return 410; }
    int ReloadList() { return 1; }
    bool IsLabelEditFocused();
    void FocusList();
    HWND GetListHwnd();
    /// Rates (0 clears) or labels the entries, under a progress dialog past 50 or with folders.
    void ApplyRatingToEntries(int rating, const CDirRefTable& entries);
    void ApplyLabelToEntries(int label, const CDirRefTable& entries);

    // ---- File-list commands -------------------------------------------------------------------
    void NewFolder();
    void DeleteSelected();
    void RenameSelected();
    void PasteIntoFolder(const DirEntryRefCountPtr& target);
    /// Copies (or, after a cut, moves) the clipboard's local files into the folder; false when
    /// the clipboard holds none or names anything else.
    bool PasteClipboardFiles(const DirEntryRefCountPtr& target);
    void CycleOverlayIconMode(bool forward);
    void CycleOverlayPreset(bool backward);
    /// The overlay kinds the mode shows, crossed out in mode 0, over the list.
    void ShowOverlayModeMessage();
    /// The image of that message (empty when no overlay image is known).
    QImage BuildOverlayModeImage();

protected:
    /// Arms the four bitmap tables: each bitmap is read from the language bundle when first
    /// asked for (a list shows few of the hundred, if any); a missing icon stays null.
    void LoadOverlayBitmaps();
    void FreeOverlayBitmaps();
    /// The empty-list text by "ViewByRating", after a browse.
    void SetEmptyListTextFromOptions();
    void SetEmptyListText(UINT textId, bool redraw, bool icon, int parameter);
    /// Regroups with the scope's sorter under the program-wide grouping lock.
    void SortGroupsWithScope();
    /// Ends the busy state, regroups with the scope's sorter, refills the rows and redraws the list.
    void RegroupAndReloadList();
    void OnEntriesAdded(void* hint);
    bool OnEntriesDeleted(void* hint);
    void OnScopeChanged(bool clearFirst);
    void OnSearchResults(int code, void* hint);
    void PostToListWnd(UINT message, WPARAM wParam, LPARAM lParam);
    CViewFilter* GetScope();
    /// Takes the list's focus and selection (under the item lock): focused entry ID, or the
    /// group index of a focused header with headerFocused set; selected entry IDs in row order.
    void RememberSelection(std::int32_t& focusId, bool& headerFocused, std::vector<std::int32_t>& selected);
    /// Regroup, rebuild the map, load the rows and the contents pane.
    void ReloadAfterChange();
    /// The rows of an entry in the list; empty when it has none.
    std::vector<int> RowsOfEntry(std::int32_t uniqueId);
    /// Selects all rows of each chosen entry (the first such row scrolled into view) and, when
    /// asked, deselects the rows of the others.
    void SelectRowsOfEntries(const CDirRefTable& entries, const std::vector<bool>& chosen, bool deselectOthers);
    template <class Item> void SelectByCatalogueMembership(const std::vector<Item>& items, short mode, bool keywords);
    /// The entry of a list row; null for headers and rows outside the list.
    DirEntryRefCountPtr EntryOfRow(int row);
    void ScrollFocusIntoView();
    bool IsListVisible();

    // The list window's own operations; each does nothing while there is no list window.
    /// Makes the list window in the parent (the frame until the wrapper exists).
    virtual void CreateListWindow(QWidget* parent);
    virtual CGroupingListCtrl* GetGroupingList() { return m_pGroupList; }
    virtual void ListLoadRows();
    virtual void ListResetContents();
    virtual void ListShowBusyIndicator(bool show);
    virtual void ListSetEmptyText(UINT textId, bool redraw, bool icon, int parameter);
    virtual void ListApplyViewMode();
    virtual void ListUpdateHeaderItems();
    virtual void ListRebuildColumns();
    virtual void ListSetDisplayGamma();
    /// Lays the layer over the list that fades the rows of a finished browse in.
    virtual void ListFadeInRows();
    virtual void ListRedrawAll();
    virtual void ListSetRedraw(bool on);
    virtual void ListStopBusyTimer();
    virtual bool ListGetVisibleRanges(CVisibleRangeArray& out);
    virtual void ListHideContentsPopup();
    virtual void ListSaveColumnOrder();
    void SetGroupingList(CGroupingListCtrl* list) { m_pGroupList = list; }
    /// Numbers the items of group 0 in their new order: in the scope's category when the scope is
    /// ordered and has one, else in their folder.
    void RenumberManualOrder();

private:
    /// The entry's thumbnail from the frame's cache in the given cache mode; null when none.
    CDIBPtr CachedThumbnail(int group, int item, int cacheMode, bool large);
    CSelectionProperties m_selectionProperties;
    /// The bars' command target: it hands every command and update on to the frame's.
    std::unique_ptr<CCmdTarget> m_pBarCommands;
    QPointer<CFileListToolBar> m_wndToolBar;
    CWrapperWnd* m_pWrapperWnd = nullptr;
    CViewPane2* m_pViewPane = nullptr;
    CSelectiveBrowsingPane* m_pSelectiveBrowsingPane = nullptr;
    CAFLTOCPane* m_pTOCPane = nullptr;
    CThumbSizeCtrl* m_pThumbSizeCtrl = nullptr;
    /// The panes above, guarded: the wrapper's or the frame's end may free them first.
    std::vector<QPointer<QWidget>> m_ownedPanes;
    QPointer<CWrapperWnd> m_wrapperGuard;
    std::array<HBITMAP, kOverlayBitmapCount> m_hOverlayBitmaps{};
    std::array<HBITMAP, kOverlayBitmapCount> m_hOverlayBitmapsLarge{};
    std::array<HBITMAP, kOverlayBitmapCount> m_hOverlayBitmapsAlt{};
    std::array<HBITMAP, kOverlayBitmapCount> m_hOverlayBitmapsAltLarge{};
    /// Which bitmaps of each table (in the order above) were read since the tables were armed.
    std::array<std::array<bool, kOverlayBitmapCount>, 4> m_overlayBitmapsRead{};
    bool m_overlayBitmapsArmed = false;
    CAlphaBitmap m_iconLoader;
    QPointer<CFilterCaptionBar> m_wndFilterCaptionBar;
    QPointer<COrquilToolBar> m_wndBottomToolBar;
    CWindowFader* m_pFader = nullptr;
    std::int64_t m_nSelectedSize = 0;
    std::int32_t m_bSearchMode = 0;
    SystemImageList* m_hSysImageList = nullptr;
    std::array<RECT, kOverlaySlotCount> m_rcOverlaySlots{};
    std::array<std::int32_t, kOverlaySlotCount> m_overlayOrder{};
    std::int32_t m_bDropAfter = 0;
    std::int32_t m_bDropAfterShown = 0;
    POINT m_ptDragStart{0, 0};
    CAdvancedFileListCtrl* m_pListCtrl = nullptr;
    SelectionSnapshot m_savedSelection;
    SelectionSnapshot m_pendingSelection;
    QPointer<QScrollBar> m_wndHScrollBar;

    CViewFilter* m_pScope = nullptr;
    /// The list window as a grouped list; null until the list exists.
    CGroupingListCtrl* m_pGroupList = nullptr;
    /// Tells whether the list's window still exists (its parent may have destroyed it).
    QPointer<QWidget> m_listGuard;

public:
    /// Fills a tool bar from its button resource; false when the resource is unknown.
    using ToolBarLoader = std::function<bool(COrquilToolBar& bar, UINT resourceId)>;
    /// Replaces the loader (tests); null restores the program's.
    static void SetToolBarLoader(ToolBarLoader loader);

    friend class CFileListControllerTestAccess;
};
