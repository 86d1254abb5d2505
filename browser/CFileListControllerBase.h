#pragma once
// The model half of every file list: its rows (entries in display order), the rows of each
// entry, the groups, the info tip and the thumbnail fetcher. The list window asks it for
// everything it shows; it reaches its host frame through IBrowser.

#include "browser/CAFLDirEntryMap.h"
#include "filemodel/CDirEntry.h"
#include "browser/CMyDropTarget.h"
#include "browser/IBrowser.h"
#include "browser/IThumbnailInterface.h"
#include "browser/ThumbDecodeWorkers.h"
#include "browser/ThumbFetchQueue.h"
#include "core/LockedSharedRef.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/CGroupTable.h"
#include "options/FileListOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/gdi/WinGdi.h"

#include <atomic>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CFileListCtrl;
class IAssignmentHost;
struct AssignmentRow;
struct FileListDisplaySettings;
class FileListViewSettings;
class CMetadataHandler;
class QWidget;
class CThumbnailInfoTips;
class CTOCListBox;

/// Posted to a plain list window: a thumbnail arrived for the entry with the unique ID in lParam.
inline constexpr UINT WM_FILELIST_THUMBNAIL_READY = 0x8003;
/// Posted to a grouped list window: repaint the row of the entry with the unique ID in lParam.
inline constexpr UINT WM_FILELIST_REPAINT_ROW = 0x406;

class CFileListControllerBase : public CMyDropTargetHandler, public IThumbnailInterface {
public:
    /// Starts the fetcher as its last step.
    CFileListControllerBase(IBrowser* browser, LockedSharedRef<CFileListOptions> options);
    ~CFileListControllerBase() override;
    CFileListControllerBase(const CFileListControllerBase&) = delete;
    CFileListControllerBase& operator=(const CFileListControllerBase&) = delete;

    // Host and list window.
    IBrowser* GetBrowser() const { return m_pBrowser; }
    LockedSharedRef<CFileListOptions> GetOptions() const { return m_pOptions; }
    COptions* GetFrameOptions() const { return m_pFrameOptions; }
    void SetListWnd(HWND list) { m_listWnd.store(list, std::memory_order_release); }
    HWND GetListWnd() const { return m_listWnd.load(std::memory_order_acquire); }
    CThumbnailInfoTips* GetInfoTips() const { return m_infoTips.get(); }

    // Rows.
    /// Replaces the rows and rebuilds the entry-to-row map.
    void SetEntries(const CDirRefTable& entries);
    /// Rebuilds the entry-to-row map from the rows.
    virtual void Refill();
    void ClearEntries();
    /// With itemsOnly false, folder rows are not counted.
    virtual int GetItemCount(BOOL itemsOnly);
    /// A copy of the row's entry; empty past the end.
    DirEntryRefCountPtr GetEntryAt(int item);
    /// The lowest row showing the entry.
    bool FindRowOfEntry(std::int32_t uniqueId, int& row);
    const CAFLDirEntryMap& GetEntryMap() const { return m_entryMap; }
    CGroupTable& GetGroups() { return m_groups; }

    virtual BOOL IsFolderItem(int item);
    virtual BOOL IsItemImage(int item);
    /// An archive shown as a folder (its shortcut's target when asked).
    virtual BOOL IsItemArchive(int item, BOOL followShortcut);
    /// The row lies inside an archive.
    virtual BOOL IsItemInArchive(int item, BOOL followShortcut);
    /// Checks the file again.
    virtual BOOL DoesItemExist(int item);
    virtual std::uint64_t GetItemFileSize(int item);
    /// The text the list shows for the row.
    virtual BOOL GetItemCaption(int item, std::u16string& text) { return GetItemDisplayName(item, text); }
    /// The first selected row, -1 for none.
    int GetFirstSelectedRow();
    /// A copy of every row's entry, in row order.
    void CopyEntries(CDirRefTable& out);
    // The grouped list's positions.
    int GetGroupCount();
    int GetGroupItemCount(int group);
    DirEntryRefCountPtr GetGroupEntry(int group, int index);
    /// Appends the entry's caption to the text.
    BOOL GetGroupItemCaption(int group, int index, std::u16string& text);
    BOOL IsGroupItemFolder(int group, int index);
    virtual BOOL IsShortcutItem(int item);
    virtual BOOL IsItemWritable(int item, BOOL followShortcut);
    virtual BOOL CanRenameItem(int item);
    virtual BOOL CanEditItemName(int item);
    virtual BOOL GetItemDisplayName(int item, std::u16string& text);
    virtual BOOL GetItemPath(int item, std::u16string& text);
    virtual COLORREF GetItemLabelColor(int item);
    virtual BOOL GetItemText(int item, int column, std::u16string& text);
    /// The row's value of a field as the list shows it; FALSE when it has none.
    virtual BOOL GetItemFieldText(int item, METADATA_TAG tag, std::u16string& text);
    BOOL GetGroupItemColumnText(int group, int index, int column, std::u16string& text);
    BOOL GetGroupItemFieldText(int group, int index, METADATA_TAG tag, std::u16string& text);
    /// Renames the row's file in its folder through the data manager; TRUE on success.
    virtual BOOL RenameItem(int item, const std::u16string& name);

    // Hooks the list calls; the base does nothing.
    virtual BOOL OnItemDoubleClick(const RECT& rect, int item, POINT point);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual BOOL OnThumbnailClick(int item, const RECT& rect, POINT point);
    /// A character typed in the list, before its type-ahead search.
    virtual void OnListChar(UINT character) { (void)character; }
    /// A window that belongs with the list (a basket's own bar); none by default.
    virtual HWND GetCompanionWindow() { return nullptr; }
    /// The window of the viewer linked with the list; none by default.
    virtual HWND GetLinkedViewerWindow() { return nullptr; }
    virtual void SelectionHook() {}
    /// Entry references handed over and only released here.
    virtual void OnEntriesReplaced(CDirRefTable entries) { (void)entries; }
    virtual void OnEntryReleased(DirEntryRefCountPtr entry) { (void)entry; }
    virtual void OnListFocus() {}
    virtual void OnListKillFocus() {}
    virtual void OnSelectionChanged() {}
    virtual void SetHoverPreviewItem(int group, int item);
    virtual void ActivateItem() {}
    virtual void BeginDrag() = 0;
    /// A right click or the menu key at a client point of the list: the header's menu over the
    /// column header, the desktop's menu with Ctrl or Shift (or without, by the option), else the
    /// item menu of GetContextMenuID pruned to the commands the frame allows now.
    virtual void ShowContextMenu(POINT clientPoint);
    /// Takes out every item whose command the frame refuses now (its update handlers decide),
    /// sub-menus left empty, then the separators left over.
    static void RemoveRefusedMenuItems(QMenu* menu, IBrowser* target);
    /// The menu resource of the item menu; 0 for none.
    virtual int GetContextMenuID() { return 0; }
    /// Whether the client point lies on the list's column header; the base list has none.
    virtual bool IsPointOnHeader(POINT clientPoint)
    {
        (void)clientPoint;
        return false;
    }
    /// The row under the client point; -1 for none.
    virtual int HitTestRow(POINT clientPoint)
    {
        (void)clientPoint;
        return -1;
    }
    /// Whether the entry counts as an image for the item menu (the entry's own test).
    virtual bool IsMenuImage(const DirEntryRefCountPtr& entry) { return !entry.IsNull() && entry->IsImage(); }
    /// The item menu's sub-menu: 0 images, 1 folders, 2 nothing selected, 3 other files.
    int ChooseItemMenuPosition(const CDirRefTable& selected, POINT clientPoint);
    virtual void OnViewReset() {}
    /// The list box of the group contents pane beside the list; null when there is none.
    virtual CTOCListBox* GetTOCListBox() { return nullptr; }
    /// One thumbnail size step; the base has no size slider.
    virtual void ZoomThumbnails(BOOL larger) { (void)larger; }

    // Selection. The base forms work on the attached plain list; the browser's controller
    // replaces them with its own over the grouped list.
    /// The plain list attaches itself when it is made and detaches when it goes.
    void AttachListCtrl(CFileListCtrl* list);
    CFileListCtrl* GetListControl() const { return m_pListCtrl; }
    virtual void SelectAll();
    /// Rows that are no folders; the others are cleared.
    virtual void SelectAllFiles();
    /// Images that are no video or audio; the others are cleared.
    virtual void SelectAllImages();
    virtual void SelectNone();
    /// The next row (row 0 when none has the focus) alone, focused and shown; nothing at the end.
    virtual void SelectNext();
    /// The previous row alone; nothing at row 0 or without a focused row.
    virtual void SelectPrevious();
    virtual void SelectFirst();
    virtual void InvertSelection();
    /// -1: the unrated rows, where they stand; otherwise the rows of that rating, the first shown.
    virtual void SelectByRating(int rating);
    /// -1: rows without a colour label; otherwise rows whose label maps to that index 1 to 5.
    virtual void SelectByLabel(int label);
    virtual void SelectTagged();
    /// Rows whose parent is the folder (a shortcut counts as its target); the first shown.
    virtual void SelectItemsInFolder(DirEntryRefCountPtr folder);
    /// Rows whose calendar date lies from start to end, compared in whole milliseconds.
    virtual void SelectByDateRange(const FILETIME& start, const FILETIME& end);
    /// Rows whose catalogue asset has one of the identifiers.
    virtual void SelectByCatalogIds(const std::vector<std::int64_t>& ids, int value);
    virtual void OnSelectionMade(int value) { (void)value; }
    virtual void OnSelectionSettled() {}
    /// Appends the selected rows' entries in row order; answers their count.
    virtual int GetSelectedEntries(CDirRefTable& out);
    virtual int GetSelectedCount();
    virtual DirEntryRefCountPtr GetFocusedEntry();
    virtual bool IsFirstFocused();
    virtual bool IsLastFocused();
    /// Selects the rows of the IDs alone; the first found takes the focus and the anchor.
    virtual void SelectEntries(const std::vector<std::int32_t>& ids);
    /// The same with the focus on the row of focusId.
    virtual void SelectEntriesFocus(const std::vector<std::int32_t>& ids, std::int32_t focusId);
    /// Loads the rows again keeping the focused row, then selects every row of the entries that
    /// were selected.
    virtual void ReloadKeepSelection();
    /// Loads the rows again keeping the focused row.
    virtual void ReloadItems();
    /// The plain list's rename edit is open.
    virtual bool IsEditingLabel();
    virtual void SetListFocus();
    /// The insertion mark of a drag: before the row, or after the last for row = count; -1 or erase
    /// removes it.
    virtual void ShowDropIndicator(int row, BOOL erase);
    /// The three rectangles of the mark (bar and two ticks); empty when none is shown.
    std::vector<RECT> DropIndicatorRects(int row) const;

    enum class SelectionRule { Files, Images, Rating, Folder, Tagged, Label };
    /// Whether the entry meets a rule; folder is the resolved folder of the folder rule.
    static bool EntryMatchesRule(SelectionRule rule, std::int64_t value, const DirEntryRefCountPtr& entry,
                                 const std::filesystem::path& folder = {});
    /// The resolved path a folder rule compares with; empty for no folder.
    static std::filesystem::path FolderOfRule(DirEntryRefCountPtr folder);

    /// What the list shows in its view style: the overlay switches and field lists of the
    /// thumbnails and tiles views, the columns of the details views, and the info-tip fields.
    virtual void FillDisplaySettings(FileListDisplaySettings& settings);
    /// Puts what the list shows on a job's field selection: the overlays' flags and every field
    /// of its columns, thumbnail and tile lines and info tips in the current view, so that the job
    /// reads them (the list itself only shows what the entries' records hold).
    void AddRequiredMetadataFields(FileListViewSettings& selection);
    /// The attached list's type-ahead search over the typed text: the row it moved to, -1 for none.
    virtual int FindTypedText();
    /// Scrolls the attached list so that the row's centre meets the centre of its client area.
    void CenterRow(int row);

    /// The 32-by-16 badge of the entry's format; null when it has none.
    HBITMAP GetFormatBadge(const DirEntryRefCountPtr& entry);

    // Info tips.
    /// The info-tip fields of the list options, one line each ("name: value"), cut to fit the
    /// buffer of size characters.
    virtual void GetInfoTipText(int item, char16_t* buffer, int size);
    /// The fields joined by line feeds into the buffer of length characters: a field over 119
    /// characters keeps 120 and "..."; the field that would reach eight characters before the end
    /// is cut there with "..." and ends the text. Under eight characters the text is empty.
    static void WriteInfoTipText(const std::vector<std::u16string>& fields, char16_t* buffer, int length);
    virtual void ShowInfoTip(int item, const std::u16string& text, POINT screenPoint, HWND parent);
    virtual void HideInfoTip();

    // Category and keyword drops (CFileListControllerAssign.cpp).
    /// Assigns the dropped category or keyword to the entries: excluded entries and shortcuts whose
    /// target is gone are left out, folders are asked about, and more than 50 entries or any folder
    /// run behind the progress dialog.
    void AssignCategoryToEntries(std::int64_t category, const CDirRefTable& entries);
    void AssignKeywordToEntries(std::int64_t keyword, const CDirRefTable& entries);
    /// The folder question of a category drop (template 228): 0 assign the folders' files, 1 add
    /// the folders and their sub-folders as sub-categories, 2 and assign those to their files too;
    /// -1 cancels. Tests script it; empty shows it.
    using AddFolderChooser = std::function<int(QWidget* parent)>;
    static void SetAddFolderChooser(AddFolderChooser chooser);
    /// Asks the folder question (the scripted chooser when there is one).
    static int ChooseFolderHandling(QWidget* parent);
    /// Runs a drop's assignment: ToggleAssignment (assigning, never taking away) unless tests
    /// install another.
    using AssignmentRunner =
        std::function<void(IAssignmentHost& host, const AssignmentRow& row, const CDirRefTable& entries)>;
    static void SetAssignmentRunner(AssignmentRunner runner);

    // View and layout.
    /// The box of one thumbnail from the options' width and aspect.
    static SIZE ComputeThumbBoxSize(std::int32_t width, float aspect);
    /// The fixed 80-pixel box of the plain lists at the options' aspect.
    static SIZE ComputeFixedBoxSize(float aspect);
    /// The thumbnail options' box.
    virtual void GetThumbnailSize(SIZE& size);
    /// The horizontal and vertical spacing of thumbnail cells.
    virtual void GetThumbnailSpacing(SIZE& size);
    /// "FLStyle": 0 thumbnails, 1 details, 2 list, 3 icons, 4 tiles, 5 thumbnails with details.
    virtual int GetViewMode();
    virtual BOOL IsThumbnailsView() { return GetViewMode() == 0; }
    virtual BOOL IsDetailsView() { return GetViewMode() == 1; }
    virtual BOOL IsTilesView() { return GetViewMode() == 4; }
    virtual BOOL IsThumbnailDetailsView() { return GetViewMode() == 5; }
    virtual BOOL ShowsThumbnails() { return IsThumbnailsView() || IsTilesView() || IsThumbnailDetailsView(); }
    virtual BOOL IsFilmstripMode();
    virtual BOOL IsHotTrackingEnabled();
    virtual BOOL AreInfoTipsEnabled();
    virtual BOOL AreInfoTipsOnShift();
    virtual BOOL IsFullRowSelect();
    virtual BOOL ShowGridLines();
    virtual BOOL IsColumnAutoWidth();
    virtual BOOL IsHighlightSortColumn();
    virtual BOOL IsClickToRename();
    /// How colour labels tint rows: 0 none, 1 a fixed colour, else the label's hue.
    virtual int GetHighlightStyle();
    /// The display options' gamma while gamma is in use, else 1.0.
    virtual double GetDisplayGamma();

    // Columns and sort.
    virtual int GetColumnCount();
    /// The stored width; in the thumbnails-with-details view the box width is added.
    virtual int GetColumnWidth(int column);
    virtual void SetColumnWidth(int column, int width);
    virtual std::vector<std::int32_t> GetColumnOrder();
    /// Refused (false) unless it holds one position per column.
    virtual bool SetColumnOrder(const std::vector<std::int32_t>& order);
    /// 0 left, 1 right, 2 centre.
    virtual int GetColumnAlignment(int column);
    virtual BOOL GetColumnTitle(int column, std::u16string& text);
    bool GetColumnTag(int column, METADATA_TAG& tag);
    /// False while the list shows search results or is not sorted by one of its columns.
    virtual BOOL GetSortColumn(int& column);
    /// Sorts by the column's field (tag 0 for a column out of range).
    virtual void SetSortColumn(int column);
    /// Set while the list shows a search's results in their found order.
    bool IsShowingSearchResults() const { return m_searchResults != 0; }
    virtual BOOL IsSortDescending();
    /// The per-column sort array of the list options.
    virtual std::vector<std::int32_t> GetColumnSortDirections();
    /// Sizes every column to its contents.
    virtual void AutoSizeColumns();
    /// Stores the header's column order.
    virtual void SaveColumnOrder();
    /// The browser options' delay before the preview follows the selection.
    virtual int GetPreviewDelay();
    /// Thumbnails may be taken from the files' embedded previews.
    virtual BOOL UsesEmbeddedThumbnails();
    /// Stores a status value in the list; with redraw an empty list is painted again.
    virtual void SetListStatus(int value, BOOL redraw);
    virtual void SetSortDescending(BOOL descending);
    /// A header click sorts by the column; a second click on the sort column reverses it.
    virtual void OnColumnClick(int column);

    // Thumbnail fetching.
    /// The first visible row of the attached list; 0 without one.
    virtual std::int32_t GetTopIndex();
    /// Stores GetTopIndex as the cached top index and answers it.
    std::int32_t RefreshTopIndex();
    /// Appends (cached top index, last row) as one 64-bit value, the top in the low half; with
    /// refresh the top index is read again first. 1.
    virtual int AppendVisibleRange(std::vector<std::uint64_t>& ranges, BOOL refresh);
    /// Asks for the attached list's visible page: from the top row, items per row × visible rows
    /// (and one more, which replaces the first while the fetcher has not taken it).
    virtual void RequestVisibleThumbnails(std::int32_t unused);
    virtual void PostRangeRequest(std::int32_t first, std::int32_t last, std::int32_t perRow, std::int32_t rows);
    /// The grouped list's visible runs and its page size.
    void PostGroupRequest(const std::vector<IntTriple>& runs, std::int32_t prefetchCount);
    virtual void ResetFetchQueue() { m_fetchQueue.Reset(); }
    virtual void OnCacheHint(int from, int to, int perRow, int rows);
    /// Message 0x8003 on the user-interface thread.
    virtual void OnThumbnailReady(std::int32_t uniqueId);
    /// Repaints the entry's row; the base tells the list window by a post.
    virtual void UpdateEntryRow(std::int32_t uniqueId);
    /// Stops the fetcher and waits for it: 1 when it ended within the timeout. It has always
    /// ended on return, so nothing it reads can be freed under it.
    int StopFetcher(DWORD timeoutMs);
    bool IsFetcherRunning() const { return m_fetcherThread.load(std::memory_order_acquire) != 0; }
    /// True while a change of the rows waits for the fetcher to finish its row or its decodes.
    bool IsRowsChangeWaiting() const { return m_rowsChangeWaiting.load(std::memory_order_acquire) != 0; }
    ThumbFetchQueue& GetFetchQueue() { return m_fetchQueue; }
    /// 1: range requests at the fixed 80-pixel box (the plain lists); 0: group requests at the option size.
    void SetFixedBox(BOOL fixed) { m_fixedBox.store(fixed, std::memory_order_release); }

    static void ClampRange(std::int32_t& a, std::int32_t& b, std::int32_t count);

    // IThumbnailInterface.
    /// Any of the overlay switches 0-14 of the thumbnail group.
    BOOL HasAnyOverlay() override;
    /// Offline, excluded, ratings, label or icon overlays.
    BOOL HasCornerOverlays() override;
    /// Metadata, category, audio, auto-rotate, developed, edited, geotagged or tagged overlays.
    BOOL HasIconOverlays() override;
    /// The thumbnail group's overlay switch 0-14; FALSE outside.
    BOOL GetOverlaySwitch(int index) override;
    /// The line count of one item of the thumbnail-mode field list (1 outside it).
    int GetThumbsFieldLines(int index) override;
    BOOL GetThumbsFieldText(int item, int index, std::u16string& text) override;
    int GetThumbsFieldCount() override;
    int GetThumbsLineTotal() override;
    int GetTilesFieldLines(int index) override;
    BOOL GetTilesFieldText(int item, int index, std::u16string& text) override;
    int GetTilesFieldCount() override;
    int GetItemIconIndex(int item) override;
    CDIBPtr GetItemThumbnailSmall(int item) override;
    CDIBPtr GetItemThumbnail(int item) override;
    BOOL AreLabelsShown() override;
    BOOL GetShowDropShadow() override;
    BOOL GetShowThumbFrame() override { return FALSE; }
    BOOL GetShowThumbBackground() override;
    BOOL GetShowThumbOutline() override { return FALSE; }
    int GetThumbnailTag() override { return m_thumbnailTag; }
    SIZE GetItemImageSize(int item) override;
    COLORREF GetBackgroundColor() override;
    COLORREF GetOutlineColor(int item) override;
    COLORREF GetThumbBackColor() override;
    COLORREF GetTextColor() override;
    BOOL GetHighQualityScaling() override;
    BOOL IsReorderEnabled() override { return m_bReorderEnabled; }
    BOOL IsItemTagged(int item) override;

    int m_nDropRow = -1;
    int m_nDropRowShown = -1;
    BOOL m_bInDragLoop = FALSE;
    BOOL m_bOwnDrag = FALSE;
    BOOL m_bReorderEnabled = FALSE;
    /// Non-zero while the list shows search results.
    std::int32_t m_searchResults = 0;

protected:
    /// Makes sure the cache holds the entry's thumbnail at box: 0 failure, 1 already there, 2 made
    /// now, CThumbnailCache::kFetchNoneStored none stored and no decode asked.
    virtual int PrepareThumbnail(const DirEntryRefCountPtr& entry, SIZE box, SIZE optionSize, BOOL fixedBox);
    /// Called on the fetcher thread; the base serves the plain lists' rows.
    virtual void ServeRangeRequest(const ThumbFetchRequest& request, std::int32_t direction, SIZE box);
    virtual void ServeGroupRequest(const ThumbFetchRequest& request, std::int32_t direction, SIZE box);
    /// 1 completed, 2 a newer request is pending, 0 stopping or a row without an entry.
    virtual int FetchThumbnailRange(std::int32_t from, std::int32_t to, std::int32_t direction, SIZE box);
    virtual int FetchGroupThumbnails(int group, int index, int lastOrCount, BOOL counted, std::int32_t direction,
                                     SIZE box);
    /// Stops the fetcher before a long file operation of a subclass.
    void StopFetcherForFileOperation() { StopFetcher(8000); }
    /// How many thumbnails are made at once; 1 makes each on the fetcher thread itself, row after
    /// row. Set before the first request.
    void SetDecodeWidth(int width);

    /// Held by the user-interface thread while it changes the rows or the groups: the request in
    /// work is dropped, and the change waits until the fetcher is between two rows. Take it
    /// before m_csItems.
    class RowsChange {
    public:
        explicit RowsChange(CFileListControllerBase& controller);
        RowsChange(const RowsChange&) = delete;
        RowsChange& operator=(const RowsChange&) = delete;

    private:
        std::unique_lock<std::recursive_mutex> m_row;
    };

    IBrowser* m_pBrowser;
    COptions* m_pFrameOptions;
    LockedSharedRef<CFileListOptions> m_pOptions;
    /// Guards the rows, the map and the groups between the user-interface thread and the fetcher.
    std::recursive_mutex m_csItems;
    CDirRefTable m_entries;
    CAFLDirEntryMap m_entryMap;
    CGroupTable m_groups;
    std::int32_t m_cachedTopIndex = 0;
    std::int32_t m_thumbnailTag = 0;

private:
    void AssignToEntries(std::int64_t target, const CDirRefTable& entries, bool keyword);
    static DWORD ThumbFetcherThreadFunc(void* controller);
    template <class Read> auto ReadListOptions(Read read, decltype(read(std::declval<CFileListOptions&>())) fallback);
    CMetadataHandler* GetMetadataHandler();
    int FieldLines(CFileListOptions::FieldList list, int index);
    BOOL ThumbnailSwitch(DWORD CThumbnailOptions::*member, BOOL fallback);
    BOOL AnyOverlayOf(std::initializer_list<int> indices);
    void RunFetcher();
    SIZE OptionBoxSize();
    SIZE FixedBoxSize();
    void PostToList(UINT message, std::int32_t uniqueId);
    void StartFetcher();
    void SelectRows(const std::vector<bool>& chosen, bool showFirst);
    void SelectWhere(SelectionRule rule, std::int64_t value, bool showFirst, const std::filesystem::path& folder = {});
    void MoveSelectionTo(int row);
    void SelectEntriesWithFocus(const std::vector<std::int32_t>& ids, const std::int32_t* focusId);
    int CalendarDateTag();

    /// Fetcher thread, under the row lock: the rows changed since the request was taken.
    bool RowsChanged() const;
    /// Fetcher thread, under the row lock: makes the entry's thumbnail, here or on a decode
    /// thread, and tells the list when one was made (repaint: the grouped list's form).
    void PrepareAndTell(const DirEntryRefCountPtr& entry, SIZE box, bool repaint);
    /// How many more pictures past the request's own bands the fetcher decodes ahead.
    std::int32_t AheadBudget(std::int32_t alreadyAsked);

    std::unique_ptr<CThumbnailInfoTips> m_infoTips;
    std::atomic<HWND> m_listWnd{nullptr};
    CFileListCtrl* m_pListCtrl = nullptr;
    ThumbFetchQueue m_fetchQueue;
    std::atomic<DWORD> m_fetcherThread{0};
    DWORD m_fetcherJoinId = 0;
    std::atomic<BOOL> m_fixedBox{TRUE};
    // The fetcher holds the row lock for each row it works on; a change of the rows resets the
    // mailbox, and a walk whose request was taken before the last reset ends.
    std::recursive_mutex m_fetchRowLock;
    std::atomic<int> m_rowsChangeWaiting{0};
    std::uint32_t m_servedGeneration = 0; // fetcher thread only
    // Behind the fetcher: a change of the rows waits for the decodes in work, as it waits for the
    // fetcher's row, so none of them tells the new rows of an old picture.
    std::unique_ptr<ThumbDecodeWorkers> m_decoders = std::make_unique<ThumbDecodeWorkers>(ThumbDecodeWorkers::DefaultWidth());
};
