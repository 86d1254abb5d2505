#pragma once
// The frame services every pane, list controller and dialog of a frame talks to. Header only
// and pointer-typed, so the application's frames (below this layer) implement it and the file
// list (in it) calls it without either linking the other.
//
// The hundred operations stand in their fixed order; a frame that does not offer one keeps the
// base body, which returns 0 or null and releases what it was given by value (the copies die
// with the arguments). Operations the list and the frames rely on beyond the hundred follow in
// their own block.

#include "core/Observable.h"
#include "core/Table.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"
#include "plugins/CComponentManager.h"

#include <cstdint>
#include <string>
#include <vector>

class CAutoCategoryManager;
class CBrowserViewerTreo;
class CCalendarDateRange;
class CCategory;
class CCmdExtInfoList;
class CCriteriaTable;
class CDBNotificationHandlers;
class CDataManager;
class CFileListController;
class CFolderListingCache;
class CHistoryRecord;
class CKeyword;
struct CMetadataValueNode;
class CMetadataNodeCache;
class COptions;
class CSearchSettings;
class CSearchWindow;
class CSelectionProperties;
class CThumbnailCache;
class CViewFilter;
class UpdateType;
struct PhotoEditor;
namespace orquil::browse {
class CBrowseAndScanManager;
class CSingleSearchParam;
}

/// The scope's sort: field tag (-1 none) and direction.
struct ScopeSortField {
    int field = -1;
    bool descending = false;
};

/// The 16-byte key of a calendar description: the start and end of its date range.
struct CalendarDateKey {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

/// Where a command takes its entries from (GetEntries, GetSelectedCount, GetFocusedEntry,
/// UpdateTotalSize).
enum EntrySource : int {
    kSourceFileList = 0,
    kSourceImageBasket = 1,
    kSourceBurnBasket = 2,
    kSourceCurrentFolder = 3,
    kSourceFocusedFolder = 4,
    kSourceScope = 5,
    kSourceActiveView = 6,
    kSourceActiveViewNoTree = 7,
    kSourceComparator = 8,
    kSourceBurnBasketOrActiveView = 9,
};

/// The pane that had the keyboard focus last (GetFocusedPane); -1 none.
enum FocusedPane : int {
    kPaneNone = -1,
    kPaneFolderTree = 0,
    kPaneCategories = 1,
    kPaneCalendar = 2,
    kPaneImageBasket = 3,
    kPaneBurnBasket = 4,
    kPaneFileList = 5,
    kPaneSearch = 6,
    kPaneProperties = 7,
    kPaneFavorites = 8,
    kPanePrivateFolders = 10,
};

class IBrowser : public IComponentConsumer, public Observable {
public:
    // Components.
    virtual void RegisterInterface(const GUID& guid, IComponentService* provider) { (void)guid, (void)provider; }
    virtual void UnregisterInterface(const GUID& guid) { (void)guid; }
    virtual void* GetInterface(const GUID& guid)
    {
        (void)guid;
        return nullptr;
    }
    virtual void AddInterfaceListener(const GUID& guid, IComponentListener* listener) { (void)guid, (void)listener; }
    virtual void RemoveInterfaceListener(const GUID& guid, IComponentListener* listener) { (void)guid, (void)listener; }
    virtual void NotifyInterfaceListeners(const GUID& guid, std::intptr_t value) { (void)guid, (void)value; }
    virtual int GetCustomValue() { return 0; }
    virtual void SetCustomValue(int value) { (void)value; }
    virtual void ShowBackgroundTasks() {}

    // The scope and what changes it.
    virtual void InvokeHistory(CHistoryRecord* record) = 0;
    virtual void BrowseFolders(const CDirRefTable& folders, int first, int second) = 0;
    virtual void NotifyFoldersRefresh(int value) { (void)value; }
    /// The folder under the pointer of a tree while Ctrl is held (none: empty).
    virtual void SetHotEntry(DirEntryRefCountPtr entry) { (void)entry; }
    virtual void BrowseCategories(const Table<CCategory>& categories, const Table<CKeyword>& keywords, int match,
                                  const CCriteriaTable& criteria, int combine, const CCriteriaTable& further,
                                  const CCriteriaTable& excluded) = 0;
    virtual void NotifyCategoriesRefresh(int value) { (void)value; }
    virtual void NotifyLabelsRefresh(int value) { (void)value; }
    virtual void ShowPaneAndNotify(UpdateType* notification) { (void)notification; }
    virtual void BrowseCalendarDates(const Table<CCalendarDateRange>& ranges) = 0;

    // Entry changes reported by file operations.
    virtual void OnDirEntriesUpdated(const CDirRefTable& entries) = 0;
    virtual void OnDirEntrySwapped(DirEntryRefCountPtr oldEntry, DirEntryRefCountPtr newEntry) = 0;
    virtual void OnDirEntriesAdded(DirEntryRefCountPtr parent, const CDirRefTable& entries, std::uint32_t flags) = 0;
    virtual void OnDirEntriesDeleted(const CDirRefTable& entries) = 0;
    /// A set request flag: bring the running jobs in step first, then clear the flag.
    virtual void OnDirEntriesReplaced(const CDirRefTable& record, std::int32_t* requestFlag) = 0;
    virtual void OnDirEntriesChanged(const CDirRefTable& entries) = 0;
    virtual void SelectionChanged(const CDirRefTable& selected, int first, int second)
    {
        (void)selected, (void)first, (void)second;
    }
    /// Source 3 image basket, 4 burn basket, 5 the scope.
    virtual void UpdateTotalSize(int source) { (void)source; }
    virtual void NotifyScopeChanging(UpdateType* notification) = 0;
    virtual int BeginSearch(CSearchWindow* window)
    {
        (void)window;
        return 0;
    }
    virtual int EndSearch() = 0;
    virtual void NotifyUpdate39() = 0;
    virtual void NotifyCategoryTreeReload() = 0;
    virtual void NotifyOptionsUpdated(DWORD changeMask, BOOL scan) = 0;

    // Selection and the file list.
    virtual void SelectEntries(const CDirRefTable& entries) = 0;
    virtual void ComputeSelectionProperties(const CDirRefTable& entries, int first, int second) = 0;
    virtual CSelectionProperties* GetSelectionProperties(int noTree) = 0;
    virtual void RefreshPreviewAndProperties() {}
    virtual bool CanUseUserSortOrder() = 0;
    virtual void WatchCutClipboard(const std::u16string& text) = 0;
    virtual void OnPasteCompleted(int ok, int moved) = 0;
    virtual void UpdateThumbnailLayout() = 0;
    virtual void SortScope(int userSort) = 0;
    virtual void GetEntries(int source, CDirRefTable& entries, int selectedOnly) = 0;
    virtual void GetSelectedCount(int source, int& count, int value) = 0;
    /// Sets entry and answers it.
    virtual DirEntryRefCountPtr GetFocusedEntry(DirEntryRefCountPtr& entry, int source) = 0;
    virtual int OnOverlayIconClicked(DirEntryRefCountPtr entry, POINT screenPoint, int kind, int flag)
    {
        (void)entry, (void)screenPoint, (void)kind, (void)flag;
        return 0;
    }
    virtual int OnOverlayIconRightClicked(DirEntryRefCountPtr entry, POINT screenPoint, int kind, int clearContext)
    {
        (void)entry, (void)screenPoint, (void)kind, (void)clearContext;
        return 0;
    }
    virtual void IsCalendarScope(int& calendar) = 0;
    virtual void ShowOptionsPage() = 0;
    virtual void RescanEntries(CDirRefTable entries, int dropThumbnails) = 0;
    virtual void ScanScope() = 0;
    virtual void OpenViewer(CDirRefTable entries, int index, int selectionOnly, int edit, int noExpansion,
                            int reportMissing, int develop) = 0;
    virtual void Refresh() = 0;
    virtual void ResetScopeView() = 0;
    virtual int PostOptimizeCommand() = 0;
    virtual void UseUserSortOrder() {}

    // Panes and folder watchers.
    virtual void FocusNextPane(int forward) { (void)forward; }
    virtual HWND GetFocusedPaneWindow() { return nullptr; }
    virtual void ResumeFolderWatching() {}
    virtual int SuspendFolderWatching() { return 0; }
    /// Whether a watcher was running.
    virtual bool StopWatchingFolder(const std::u16string& path)
    {
        (void)path;
        return false;
    }
    virtual void StartWatchingFolder(const std::u16string& path) { (void)path; }
    virtual void SetSelectiveBrowsingCriteria(const CCriteriaTable& folders, const CCriteriaTable& categories,
                                              const CCriteriaTable& dates)
    {
        (void)folders, (void)categories, (void)dates;
    }
    virtual void NotifyCategoriesMerged(std::int64_t merged, std::int64_t into) { (void)merged, (void)into; }
    virtual void NotifyKeywordsMerged(std::int64_t merged, std::int64_t into) { (void)merged, (void)into; }
    virtual int GetPlayingAudioItemID() { return 0; }
    virtual bool IsUserSortOrderActive() { return false; }
    /// The browsed folder when the scope is one plain folder.
    virtual bool GetSingleScopeFolder(DirEntryRefCountPtr& folder)
    {
        (void)folder;
        return false;
    }
    virtual int ShowPlugInView(DirEntryRefCountPtr entry)
    {
        (void)entry;
        return 0;
    }
    virtual void GetCurrentFolder(DirEntryRefCountPtr& folder) { folder = DirEntryRefCountPtr(); }
    virtual void SetCurrentFolder(DirEntryRefCountPtr folder) { (void)folder; }
    virtual bool ExcludeFolders(HWND parent, int exclude, const CDirRefTable& entries, int first, int second)
    {
        (void)parent, (void)exclude, (void)entries, (void)first, (void)second;
        return false;
    }
    virtual bool ExcludeFolder(HWND parent, int exclude, DirEntryRefCountPtr entry, int first, int second)
    {
        (void)parent, (void)exclude, (void)entry, (void)first, (void)second;
        return false;
    }
    virtual int OnComparatorClosed() = 0;
    virtual CComponentManager* GetComponentManager() { return nullptr; }
    virtual void SetWindowFamily(CBrowserViewerTreo* family) { (void)family; }
    virtual void NotifyCategoryAssignmentsChanged() {}
    virtual void GetScopeFolders(CDirRefTable& folders, int force)
    {
        (void)folders;
        (void)force;
    }
    virtual void GetScopeCriteria(CDirRefTable& folders, Table<CCategory>& categories, CCriteriaTable& criteria)
    {
        (void)folders, (void)categories, (void)criteria;
    }
    virtual void ShowSearch(const CSearchSettings& settings) { (void)settings; }
    /// Runs a list of search requests (checked saved searches with the tree's items) as the scope.
    virtual void RunSearchRequests(const std::vector<orquil::browse::CSingleSearchParam>& requests)
    {
        (void)requests;
    }
    /// The saved searches checked in the category tree, each with the tree's other checked rows
    /// (categories, keywords, ratings, labels, metadata values and the flags of its special rows),
    /// as the scope. False when they make no request: the tree then sets its ordinary scope.
    virtual bool RunTreeSearches(const std::vector<std::u16string>& savedSearchNames,
                                 const std::vector<CCategory>& categories, const std::vector<CKeyword>& keywords,
                                 const std::vector<std::int32_t>& ratings, const std::vector<std::u16string>& labels,
                                 const std::vector<CMetadataValueNode>& metadataValues, DWORD flags)
    {
        (void)savedSearchNames, (void)categories, (void)keywords, (void)ratings, (void)labels,
            (void)metadataValues, (void)flags;
        return false;
    }
    virtual int BrowseFolderPath(const std::u16string& path, int flags)
    {
        (void)path, (void)flags;
        return 0;
    }
    virtual int IsComparatorActive() { return 0; }

    // Keyboard shortcuts.
    virtual std::vector<ACCEL> GetAccelerators() { return {}; }
    virtual void SetAccelerators(const ACCEL* entries, int count) { (void)entries, (void)count; }
    virtual void ScheduleDeferredUpdate() {}
    virtual void ReloadAccelerators() {}

    // What the frame is made of.
    virtual CFileListController* GetFileListController() { return nullptr; }
    /// The parent of dialogs and sliding panes, owner of context menus, target of the list's commands.
    virtual HWND GetFrameWindow() = 0;
    virtual COptions* GetOptions() = 0;
    virtual CViewFilter* GetViewFilter() { return nullptr; }
    virtual CDataManager* GetDataManager() = 0;
    virtual CCmdExtInfoList* GetCmdExtInfoList() = 0;
    virtual CBrowserViewerTreo* GetWindowFamily() = 0;
    virtual STable<PhotoEditor>* GetPhotoEditors() = 0;
    virtual orquil::browse::CBrowseAndScanManager* GetBrowseAndScanManager() = 0;
    virtual CThumbnailCache* GetThumbnailCache() = 0;
    virtual CMetadataNodeCache* GetMetadataNodeCache() = 0;
    virtual void GetSortField(ScopeSortField& sort) { (void)sort; }
    virtual int IsHostedView() { return 0; }
    virtual void NotifyFileListSync(int flags) { (void)flags; }
    virtual void NotifyCalendarDescriptionSync(const CalendarDateKey& key, const std::u16string& text)
    {
        (void)key, (void)text;
    }
    virtual HWND GetHostFrame() { return nullptr; }

    // ---- Beyond the hundred: what the file list and the application's frames use as well. ----

    // Catalogue notification relay.
    virtual void SetNotificationHandlers(CDBNotificationHandlers* relay) = 0;
    /// Null before SetNotificationHandlers.
    virtual CDBNotificationHandlers* GetNotificationHandlers() = 0;
    bool HasNotificationHandlers() { return GetNotificationHandlers() != nullptr; }
    HWND GetFrameWnd() { return GetFrameWindow(); }
    /// The folder-listing cache of the browse data; null when the frame keeps none.
    virtual CFolderListingCache* GetListingCache() { return nullptr; }
    /// The metadata fields and values the frame's category trees show; null when it keeps none.
    virtual CAutoCategoryManager* GetMetadataFieldModel() { return nullptr; }
    /// The frame's notification hub, which its panes observe.
    virtual Observable* GetObservable() { return this; }
    virtual void NotifyDragStart() {}
    /// A drag that started in one of the frame's panes ended.
    virtual void NotifyDragEnded() {}
    /// The frame's command-update answer for a command of a context menu; false when the frame
    /// has no handler for it. A frame without handlers keeps every command.
    virtual bool UpdateCommandState(int commandId, bool& enabled)
    {
        (void)commandId;
        enabled = true;
        return true;
    }
    virtual void SetPreviewEntry(DirEntryRefCountPtr entry) { (void)entry; }
    virtual BOOL HidesSortArrow() { return FALSE; }
    /// Hides the frame's status overlay over the list (a new browse starts).
    virtual void HideStatusOverlay() {}
    /// Whether a plug-in view could show the entry (the list's open test).
    virtual BOOL CanPlugInViewShow(DirEntryRefCountPtr entry)
    {
        (void)entry;
        return FALSE;
    }
    // File operations started from the list pause the folder watchers.
    virtual void BeginFileOperation() {}
    virtual void EndFileOperation() {}
    /// The thumbnail size changed and stayed so for a moment: resize the cache, refetch.
    virtual void OnThumbnailSizeCommitted(BOOL refetch) { (void)refetch; }
    /// Opens the options dialog at the page of the template id.
    virtual void ShowOptions(UINT page) { (void)page; }
    /// Runs the quick search for the text over the chosen fields.
    virtual void RunSimpleSearch(const std::u16string& text) { (void)text; }
    /// Starts cataloguing the disc in the drive as an offline disc; non-zero when it started.
    virtual int CreateOfflineDisc() { return 0; }
    /// Categories, keywords and metadata values the catalogue no longer has leave the frame's
    /// scope; the panes hear code 42 with them.
    virtual void RemoveFromScope(const std::vector<CCategory>& categories, const std::vector<CKeyword>& keywords,
                                 const std::vector<CMetadataValueNode>& metadataValues)
    {
        (void)categories, (void)keywords, (void)metadataValues;
    }
    virtual void SaveKeyboardShortcuts() = 0;

protected:
    ~IBrowser() = default;
};
