/*
 * Answers the browser interface with inert defaults, so that code needing a frame can run without
 * a real one. Notifications and commands are dropped, and queries mostly give null, zero or false.
 * Only the notification relay, window, cache and data manager are stored and handed back; a test
 * passes them in before the code under test asks for them.
 */
#pragma once
// A frame for the file list's tests and benchmarks: its own option set, an optional thumbnail cache,
// an optional data manager and nothing else.
#include "browser/IBrowser.h"
#include "options/COptions.h"

namespace orquil::test {

/// A frame with options, a thumbnail cache, a data manager and nothing else.
class FakeBrowserFrame : public IBrowser {
public:
    // The cache is only borrowed: the frame never deletes it, so the test keeps it alive for as
    // long as the frame may hand it out.
    explicit FakeBrowserFrame(CThumbnailCache* cache = nullptr) : m_cache(cache) {}
    virtual ~FakeBrowserFrame() = default;

    // A later relay replaces the earlier one. The frame hands it back but never calls it, so no
    // notification reaches it from here.
    void SetNotificationHandlers(CDBNotificationHandlers* relay) override { m_relay = relay; }
    CDBNotificationHandlers* GetNotificationHandlers() override { return m_relay; }
    void InvokeHistory(CHistoryRecord*) override {}
    void BrowseFolders(const CDirRefTable&, int, int) override {}
    void BrowseCategories(const Table<CCategory>&, const Table<CKeyword>&, int, const CCriteriaTable&, int,
                          const CCriteriaTable&, const CCriteriaTable&) override
    {
    }
    void BrowseCalendarDates(const Table<CCalendarDateRange>&) override {}
    void OnDirEntriesUpdated(const CDirRefTable&) override {}
    void OnDirEntrySwapped(DirEntryRefCountPtr, DirEntryRefCountPtr) override {}
    void OnDirEntriesAdded(DirEntryRefCountPtr, const CDirRefTable&, std::uint32_t) override {}
    void OnDirEntriesDeleted(const CDirRefTable&) override {}
    void OnDirEntriesReplaced(const CDirRefTable&, std::int32_t*) override {}
    void OnDirEntriesChanged(const CDirRefTable&) override {}
    void NotifyScopeChanging(UpdateType*) override {}
    int EndSearch() override { return 0; }
    void NotifyUpdate39() override {}
    void NotifyCategoryTreeReload() override {}
    void NotifyOptionsUpdated(DWORD, BOOL) override {}
    void SelectEntries(const CDirRefTable&) override {}
    void ComputeSelectionProperties(const CDirRefTable&, int, int) override {}
    CSelectionProperties* GetSelectionProperties(int) override { return nullptr; }
    bool CanUseUserSortOrder() override { return false; }
    void WatchCutClipboard(const std::u16string&) override {}
    void OnPasteCompleted(int, int) override {}
    void UpdateThumbnailLayout() override {}
    void SortScope(int) override {}
    // Adds nothing and does not clear the table, so a caller finds in it what it held before the
    // call.
    void GetEntries(int, CDirRefTable&, int) override {}
    // SelectEntries keeps nothing, so the count is 0 even after a call to it.
    void GetSelectedCount(int, int& count, int) override { count = 0; }
    DirEntryRefCountPtr GetFocusedEntry(DirEntryRefCountPtr& entry, int) override
    {
        // Clears the caller's pointer as well as the result, so an entry it held before is not
        // mistaken for a focused one.
        entry = DirEntryRefCountPtr();
        return entry;
    }
    void IsCalendarScope(int& calendar) override { calendar = 0; }
    void ShowOptionsPage() override {}
    void RescanEntries(CDirRefTable, int) override {}
    void ScanScope() override {}
    void OpenViewer(CDirRefTable, int, int, int, int, int, int) override {}
    void Refresh() override {}
    void ResetScopeView() override {}
    int PostOptimizeCommand() override { return 0; }
    // Reports success for every path, though nothing is ever watched.
    bool StopWatchingFolder(const std::u16string&) override { return true; }
    int OnComparatorClosed() override { return 1; }
    HWND GetFrameWindow() override { return m_frame; }
    COptions* GetOptions() override { return &m_options; }
    CDataManager* GetDataManager() override { return m_data; }
    CCmdExtInfoList* GetCmdExtInfoList() override { return nullptr; }
    CBrowserViewerTreo* GetWindowFamily() override { return nullptr; }
    STable<PhotoEditor>* GetPhotoEditors() override { return nullptr; }
    orquil::browse::CBrowseAndScanManager* GetBrowseAndScanManager() override { return nullptr; }
    CThumbnailCache* GetThumbnailCache() override { return m_cache; }
    CMetadataNodeCache* GetMetadataNodeCache() override { return nullptr; }
    void SaveKeyboardShortcuts() override {}

    void SetFrameWindow(HWND frame) { m_frame = frame; }
    void SetCache(CThumbnailCache* cache) { m_cache = cache; }
    void SetDataManager(CDataManager* data) { m_data = data; }

private:
    CDBNotificationHandlers* m_relay = nullptr;
    HWND m_frame = nullptr;
    // Each frame owns its option object, unlike the pointers around it, but all frames build
    // theirs with this same key path.
    COptions m_options{u"Software\\ZEL Systems\\Orquil Vantor\\70"};
    CThumbnailCache* m_cache;
    CDataManager* m_data = nullptr;
};

} // namespace orquil::test
