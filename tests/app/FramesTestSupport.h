#pragma once
// A fake of what the frame management needs of the application, and a fixture that runs it
// over offscreen windows.

#include "app/frames/COrquilAppFrames.h"
#include "app/frames/IAppFrameHost.h"
#include "shell/services/IShellDataManager.h"
#include "core/ThreadLib.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/browse/BrowseParams.h"
#include "filemodel/browse/CBrowseAndScanService.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {

/// A catalogue that takes every query and never answers it.
class SilentBrowseCatalog final : public orquil::browse::IBrowseCatalog {
public:
    int StartAssetQuery(const orquil::browse::AssetQuery&, orquil::browse::AssetChunkCallback) override { return 513; }
    int StartTextSearch(const std::u16string&, std::int32_t, const std::vector<std::int64_t>&,
                        orquil::browse::AssetChunkCallback) override
    {
        return 513;
    }
    int GetCategoryAssets(std::int64_t, std::uint64_t, std::vector<orquil::browse::AssetHit>&) override { return 512; }
    int GetTaggedAssets(std::uint64_t, std::vector<orquil::browse::AssetHit>&) override { return 512; }
    int GetScanInfo(const DirEntryRefCountPtr&, orquil::browse::ScanInfoRequest&) override { return 512; }
    int UpdateAsset(const DirEntryRefCountPtr&) override { return 512; }
    std::int64_t GetCatalogFolderID(const DirEntryRefCountPtr&) override { return 0; }
};

/// Browses find no entries; catalogue queries run until cancelled.
class FakeBrowseData final : public orquil::browse::IBrowseDataManager {
public:
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string&, const DirEntryRefCountPtr&) override
    {
        return {};
    }
    orquil::browse::IBrowseCatalog* GetBrowseCatalog() override { return &catalog; }
    SilentBrowseCatalog catalog;
};

class FakeShellDataManager final : public IShellDataManager {
public:
    /// The data side's entry of the path; none without a data side.
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return dataSide ? dataSide->GetDirEntryFromPath(path, {}) : DirEntryRefCountPtr();
    }
    DirEntryRefCountPtr GetEntryFromPidl(LPCITEMIDLIST) override { return {}; }
    CDataManager* GetDataManager() override { return dataSide; }
    orquil::browse::IBrowseDataManager* GetBrowseDataManager() override
    {
        return browseSide ? browseSide : &browseData;
    }
    void RegisterThumbnailCache(CThumbnailCache* cache) override { caches.insert(cache); }
    void UnregisterThumbnailCache(CThumbnailCache* cache) override { caches.erase(cache); }
    void AddFamilyManager(int family, orquil::browse::CBrowseAndScanManager* manager) override
    {
        browseService.AddFamilyManager(family, manager);
    }
    void RemoveFamilyManager(orquil::browse::CBrowseAndScanManager* manager) override
    {
        browseService.RemoveFamilyManager(manager);
    }

    FakeBrowseData browseData;
    // The data manager's own service: the families register their managers with it.
    orquil::browse::CBrowseAndScanService browseService;
    std::set<CThumbnailCache*> caches;
    /// What the frames' file commands work on; none by default.
    CDataManager* dataSide = nullptr;
    /// What the families' browses list and ask, set before a family is made; the fake by default.
    orquil::browse::IBrowseDataManager* browseSide = nullptr;
};

/// Starts a catalogue browse that stays busy until cancelled; 1 when its thread runs.
inline int StartSilentQuery(orquil::browse::CBrowseAndScanManager& manager, HWND window)
{
    orquil::browse::CBrowseParam params;
    params.kind = orquil::browse::kBrowseCatalog;
    params.categories.emplace_back(u"All", 1, 5, 0);
    return manager.StartBrowse(params, &window);
}

class FakeAppFrameHost final : public IAppFrameHost {
public:
    std::u16string GetCatalogBasePath() override { return basePath; }
    IShellDataManager* GetOrCreateDataManager(const std::u16string& path, UINT, DWORD) override
    {
        auto& manager = managers[path];
        if (!manager)
            manager = std::make_unique<FakeShellDataManager>();
        if (!current)
            current = manager.get();
        return manager.get();
    }
    IShellDataManager* GetCurrentDataManager() override { return current; }
    void ReleaseDataManager(IShellDataManager* keep) override
    {
        ++releases;
        engine = false;
        if (current != keep)
            current = nullptr;
    }
    bool HasBackgroundEngine() override { return engine; }
    void CreateBackgroundEngine() override
    {
        engine = true;
        ++enginesCreated;
    }
    void BackgroundEntriesDeleted(const CDirRefTable& entries) override { tasksDeleted += entries.GetCount(); }
    void BackgroundEntriesChanged(const CDirRefTable& entries) override { tasksChanged += entries.GetCount(); }
    DWORD GetRunInTray() override { return runInTray; }
    DWORD GetShowTrayIcon() override { return showTrayIcon; }
    DWORD GetUseExceptionFilter() override { return 1; }
    std::u16string GetCatalogFileOption() override { return catalogFile; }
    void SaveGlobalOptions() override { ++optionSaves; }
    void CloseTrayWindow() override { ++trayCloses; }
    void AddTrayIcon() override { trayIcon = true; }
    void RemoveTrayIcon() override { trayIcon = false; }
    void LoadColorScheme(DWORD index) override { colorScheme = index; }
    void ScanPlugIns(int kindMask) override
    {
        scans.push_back(kindMask);
        enginesAtScans.push_back(enginesCreated);
        scanningAhead = false;
    }
    bool IsScanningPlugInsAhead() override { return scanningAhead; }
    std::vector<CommandPlugIn> GetCommandPlugIns() override { return commandPlugIns; }
    std::u16string GetPlugInFolder() override { return plugInFolder; }
    int StartCatalogRequests(CDBNotificationHandlers*) override
    {
        ++catalogStarts;
        return catalogStartResult;
    }

    std::u16string basePath = u"/catalogs/Default";
    std::u16string catalogFile = u"/catalogs/Default/Default.dbin";
    std::map<std::u16string, std::unique_ptr<FakeShellDataManager>> managers;
    IShellDataManager* current = nullptr;
    bool engine = false;
    int enginesCreated = 0;
    // A scan begun with the program, taken by the first scan asked for; the engines made by then.
    bool scanningAhead = false;
    std::vector<int> enginesAtScans;
    int releases = 0;
    int tasksDeleted = 0;
    int tasksChanged = 0;
    DWORD runInTray = 0;
    DWORD showTrayIcon = 0;
    bool trayIcon = false;
    int optionSaves = 0;
    int trayCloses = 0;
    DWORD colorScheme = 99;
    std::vector<int> scans;
    std::vector<CommandPlugIn> commandPlugIns;
    std::u16string plugInFolder;
    int catalogStarts = 0;
    int catalogStartResult = 1;
};

inline void EnsureQtApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        // Offscreen options (a layout of several monitors) are kept.
        if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv); // lives until the process ends
    }
}

/// Runs posted messages and deferred deletions.
inline void ProcessEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FramesFixture : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApplication();
        static const DWORD mainThread = ThreadLib::Initialize(); // the families' browse workers need it
        (void)mainThread;
        app = std::make_unique<COrquilAppFrames>(host);
    }
    void TearDown() override
    {
        CloseFamilies(*app);
        app.reset();
    }

    /// Whatever a test left open goes with its family.
    static void CloseFamilies(COrquilAppFrames& frames)
    {
        while (frames.GetFamilies().GetCount() > 0) {
            CBrowserViewerTreo* family = frames.GetFamilies().GetAt(0);
            if (family->m_viewer)
                frames.OnViewerFrameClose(family->m_viewer);
            else if (family->m_onlineFrame)
                frames.OnOnlineFrameClose(family->m_onlineFrame);
            else
                frames.OnBrowserFrameClose(family->m_browser);
        }
        ProcessEvents();
    }

    FakeAppFrameHost host;
    std::unique_ptr<COrquilAppFrames> app;
};

/// The data side's call-backs answer the engine while it lives (then none again).
class ScopedBackgroundEngineCallbacks {
public:
    explicit ScopedBackgroundEngineCallbacks(CBackgroundEngine& engine)
    {
        Current() = &engine;
        m_callbacks.GetBackgroundEngine = [] { return Current(); };
        SetDataManagerAppCallbacks(&m_callbacks);
    }
    ~ScopedBackgroundEngineCallbacks()
    {
        SetDataManagerAppCallbacks(nullptr);
        Current() = nullptr;
    }
    ScopedBackgroundEngineCallbacks(const ScopedBackgroundEngineCallbacks&) = delete;
    ScopedBackgroundEngineCallbacks& operator=(const ScopedBackgroundEngineCallbacks&) = delete;

private:
    static CBackgroundEngine*& Current()
    {
        static CBackgroundEngine* engine = nullptr;
        return engine;
    }
    DataManagerAppCallbacks m_callbacks{};
};

} // namespace orquil::test
