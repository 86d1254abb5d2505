/*
 * Implements IShellFrames without making any window: a test sets the public flags that decide the
 * answers, runs the code under test, and then reads the public lists to see what was asked. Part
 * of the calls are noted as text in one list, while opened paths, posted requests and printed
 * files are kept with their arguments in fields of their own. Frames are represented by two fixed
 * handles, and the current browser is remembered between calls.
 */
#pragma once
// A frame table that records what the application object asks of it.

#include "shell/services/IShellFrames.h"
#include "options/COptions.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {

class RecordingShellFrames final : public IShellFrames {
public:
    struct Opened {
        HWND viewer = nullptr;
        std::vector<std::u16string> paths;
        std::int32_t listMode = 0;
        std::uint32_t flags = 0;
    };
    struct Posted {
        std::int32_t kind = 0;
        std::u16string name;
        UINT message = 0;
    };

    bool canEdit = true;
    bool acquireWizardOpen = false;
    bool viewerTakes = true;
    bool syncTaken = true;
    // Keeps the order of the calls noted here. OpenInViewer, BrowseFolder, PostDeviceRequest and
    // PrintFiles add nothing to it, so their place in that order is not recorded.
    std::vector<std::u16string> calls;
    std::vector<Opened> opened;
    std::vector<Posted> posted;
    // Filled by NewBrowserFrameOnFolder and by BrowseFolder; only the former also leaves an entry
    // in calls.
    std::vector<std::u16string> browsed;
    std::vector<std::u16string> printed;
    bool printedAlternate = false;
    COptions viewerOptions{u"Software\\ZEL Systems\\Orquil Vantor\\70"};

    HWND NewBrowserFrame(bool browseStart) override
    {
        calls.push_back(browseStart ? u"NewBrowserFrame(start)" : u"NewBrowserFrame");
        m_browser = kBrowser;
        return m_browser;
    }
    HWND NewBrowserFrameOnFolder(const std::u16string& folder) override
    {
        calls.push_back(u"NewBrowserFrameOnFolder");
        browsed.push_back(folder);
        m_browser = kBrowser;
        return m_browser;
    }
    HWND NewViewerFrame(bool) override
    {
        calls.push_back(u"NewViewerFrame");
        return kViewer;
    }
    HWND FindActiveBrowser() override { return m_browser; }
    // Only noted: m_browser stays set, so FindActiveBrowser still returns the handle afterwards.
    void CloseAllFrames() override { calls.push_back(u"CloseAllFrames"); }
    void CloseAllFamilies() override { calls.push_back(u"CloseAllFamilies"); }
    bool CanStartEditSession() override { return canEdit; }
    bool IsAcquireWizardOpen() override { return acquireWizardOpen; }
    void LoadPlugIns(int) override { calls.push_back(u"LoadPlugIns"); }
    // The pointer leads into this object, so it is good only while the table lives. Any handle but
    // kViewer gives null.
    COptions* GetFrameOptions(HWND frame) override { return frame == kViewer ? &viewerOptions : nullptr; }
    COptions* GetFirstOptions() override { return nullptr; }
    void BringToFront(HWND, bool) override {}
    void ShowEmptyViewer(HWND) override { calls.push_back(u"ShowEmptyViewer"); }
    LRESULT OpenInViewer(HWND viewer, const ViewerOpenRequest& request) override
    {
        // Recorded before the answer is chosen, so a refused request is listed too. The paths are
        // copied, and request.paths must not be null.
        opened.push_back({viewer, *request.paths, request.listMode, request.flags});
        return viewerTakes ? 1 : 0;
    }
    bool BrowseFolder(HWND, const std::u16string& folder) override
    {
        browsed.push_back(folder);
        return true;
    }
    bool ShowInFolder(HWND, const std::u16string& file) override
    {
        calls.push_back(u"ShowInFolder " + file);
        return true;
    }
    bool StartFolderSync(HWND, const std::u16string& folder) override
    {
        calls.push_back(u"StartFolderSync " + folder);
        return syncTaken;
    }
    bool PostDeviceRequest(HWND, std::unique_ptr<DeviceRequest> request, UINT message) override
    {
        // The request is owned by this call and ends with it, so the kind and name are copied out.
        posted.push_back({request->kind, request->name, message});
        return true;
    }
    void PrintFiles(const std::vector<std::u16string>& files, bool alternate) override
    {
        // Each call replaces the list, so only the last print can be read.
        printed = files;
        printedAlternate = alternate;
    }

    // Plain numbers to compare with; no window stands behind them.
    static inline const HWND kViewer = reinterpret_cast<HWND>(0x200);
    static inline const HWND kBrowser = reinterpret_cast<HWND>(0x100);

    /// A Manage frame is open before the command line is handled.
    void OpenBrowser() { m_browser = kBrowser; }

private:
    // Null until a browser is opened, which is how FindActiveBrowser reports that there is none.
    HWND m_browser = nullptr;
};

} // namespace orquil::test
