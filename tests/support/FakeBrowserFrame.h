#pragma once
// A frame for the file list's tests and benchmarks: its own option set, an optional thumbnail cache,
// an optional data manager and nothing else.
#include "browser/IBrowser.h"
#include "options/COptions.h"

namespace orquil::test {

/// A frame with options, a thumbnail cache, a data manager and nothing else.
class FakeBrowserFrame : public IBrowser {
public:
    explicit FakeBrowserFrame(CThumbnailCache* cache = nullptr) : m_cache(cache) {}
    virtual ~FakeBrowserFrame() = default;

    void SetNotificationHandlers(CDBNotificationHandlers* relay) override { m_relay = relay; }
    CDBNotificationHandlers* GetNotificationHandlers() override { return m_relay; }
    HWND GetFrameWindow() override { return m_frame; }
    CDataManager* GetDataManager() override { return m_data; }
    COptions* GetOptions() override { return &m_options; }
    CThumbnailCache* GetThumbnailCache() override { return m_cache; }
    orquil::browse::CBrowseAndScanManager* GetBrowseAndScanManager() override { return nullptr; }
    void BrowseFolders(const CDirRefTable&, int, int) override {}
    void RefreshBrowse() override {}
    void OnDirEntrySwapped(DirEntryRefCountPtr, DirEntryRefCountPtr) override {}
    void OnDirEntriesAdded(DirEntryRefCountPtr, const CDirRefTable&, std::uint32_t) override {}
    void OnDirEntriesDeleted(const CDirRefTable&) override {}
    void OnDirEntriesReplaced(const CDirRefTable&, std::int32_t&) override {}
    bool StopWatchingFolder(const std::u16string&) override { return true; }
    void StartWatchingFolder(const std::u16string&) override {}
    std::vector<ACCEL> GetAccelerators() override { return {}; }
    void SetAccelerators(const ACCEL*, int) override {}
    void SaveKeyboardShortcuts() override {}

    void SetFrameWindow(HWND frame) { m_frame = frame; }
    void SetCache(CThumbnailCache* cache) { m_cache = cache; }
    void SetDataManager(CDataManager* data) { m_data = data; }

private:
    CDBNotificationHandlers* m_relay = nullptr;
    HWND m_frame = nullptr;
    COptions m_options{u"Software\\ZEL Systems\\Orquil Vantor\\70"};
    CThumbnailCache* m_cache;
    CDataManager* m_data = nullptr;
};

} // namespace orquil::test
