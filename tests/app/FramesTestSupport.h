#pragma once
// A fake of what the frame management needs of the application, and a fixture that runs it
// over offscreen windows.

#include "app/COrquilAppFrames.h"
#include "app/IAppFrameHost.h"
#include "app/IShellDataManager.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {

class FakeShellDataManager final : public IShellDataManager {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string&) override { return {}; }
    DirEntryRefCountPtr GetEntryFromPidl(LPCITEMIDLIST) override { return {}; }
};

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
    void ScanPlugIns(int kindMask) override { scans.push_back(kindMask); }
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
        app = std::make_unique<COrquilAppFrames>(host);
    }
    void TearDown() override
    {
        // Whatever a test left open goes with its family.
        while (app->GetFamilies().GetCount() > 0) {
            CBrowserViewerTreo* family = app->GetFamilies().GetAt(0);
            if (family->m_viewer)
                app->OnViewerFrameClose(family->m_viewer);
            else if (family->m_onlineFrame)
                app->OnOnlineFrameClose(family->m_onlineFrame);
            else
                app->OnBrowserFrameClose(family->m_browser);
        }
        ProcessEvents();
        app.reset();
    }

    FakeAppFrameHost host;
    std::unique_ptr<COrquilAppFrames> app;
};

} // namespace orquil::test
