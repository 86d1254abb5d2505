#pragma once
// The command line's frame requests carried out by the window families of the application's
// frame management: new frames come from its families table, requests reach the frames as their
// messages and operations.

#include "shell/services/IShellFrames.h"

class COrquilAppFrames;
class CShellFrame;

class CFamilyShellFrames final : public IShellFrames {
public:
    explicit CFamilyShellFrames(COrquilAppFrames& frames) : m_frames(frames) {}

    HWND NewBrowserFrame(bool browseStart) override;
    HWND NewBrowserFrameOnFolder(const std::u16string& folder) override;
    HWND NewViewerFrame(bool forceNew) override;
    HWND FindActiveBrowser() override;
    void CloseAllFrames() override;
    void CloseAllFamilies() override;
    bool CanStartEditSession() override;
    bool IsAcquireWizardOpen() override;
    void LoadPlugIns(int kindMask) override;
    COptions* GetFrameOptions(HWND frame) override;
    COptions* GetFirstOptions() override;
    void BringToFront(HWND frame, bool restore) override;
    void ShowEmptyViewer(HWND viewer) override;
    LRESULT OpenInViewer(HWND viewer, const ViewerOpenRequest& request) override;
    bool BrowseFolder(HWND browser, const std::u16string& folder) override;
    bool ShowInFolder(HWND browser, const std::u16string& file) override;
    bool StartFolderSync(HWND viewer, const std::u16string& folder) override;
    bool PostDeviceRequest(HWND browser, std::unique_ptr<DeviceRequest> request, UINT message) override;
    /// The print dialog over the files ("/p"), or its full-page print ("/p!").
    void PrintFiles(const std::vector<std::u16string>& files, bool alternate) override;

private:
    /// The frame of a handle; null for a handle of no frame.
    static CShellFrame* FrameOf(HWND hwnd);
    bool BrowseEntryOf(HWND browser, const std::u16string& path);

    COrquilAppFrames& m_frames;
};
