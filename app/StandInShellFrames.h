#pragma once
// Stand-in for the frame tables until the window families land: Manage frames and viewers are
// empty main windows with an option set each; closing the last one ends the run unless the
// program stays in the tray. Requests that need a real browser, viewer or printer are refused.

#include "app/IShellFrames.h"

#include <QPointer>

#include <memory>
#include <vector>

class QMainWindow;

class CStandInShellFrames final : public IShellFrames {
public:
    explicit CStandInShellFrames(std::u16string programKey);
    ~CStandInShellFrames() override;

    HWND NewBrowserFrame(bool browseStart) override;
    HWND NewViewerFrame(bool forceNew) override;
    HWND FindActiveBrowser() override;
    void CloseAllFrames() override;
    void CloseAllFamilies() override { CloseAllFrames(); }
    bool CanStartEditSession() override { return true; }
    bool IsAcquireWizardOpen() override { return false; }
    void LoadPlugIns(int) override {}
    COptions* GetFrameOptions(HWND frame) override;
    COptions* GetFirstOptions() override;
    void BringToFront(HWND frame, bool restore) override;
    void ShowEmptyViewer(HWND viewer) override;
    LRESULT OpenInViewer(HWND viewer, const ViewerOpenRequest& request) override;
    bool BrowseFolder(HWND browser, const std::u16string& folder) override;
    bool ShowInFolder(HWND browser, const std::u16string& file) override;
    bool StartFolderSync(HWND, const std::u16string&) override { return false; }
    bool PostDeviceRequest(HWND, std::unique_ptr<DeviceRequest>, UINT) override { return false; }
    void PrintFiles(const std::vector<std::u16string>&, bool) override {}

private:
    struct Frame {
        QPointer<QMainWindow> window;
        HWND hwnd = nullptr;
        bool viewer = false;
        std::unique_ptr<COptions> options;
    };
    HWND NewFrame(bool viewer, const QString& caption);
    Frame* Find(HWND hwnd);
    void OnFrameGone(HWND hwnd);

    std::u16string m_programKey;
    std::vector<Frame> m_frames;
};
