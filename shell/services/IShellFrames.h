#pragma once
// What the application object asks of its frames: finding, making and showing them, and the
// requests the command line hands them. The frame tables implement it; the shell only holds it.

#include "shell/services/CommandLine.h"

#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class COptions;

class IShellFrames {
public:
    virtual ~IShellFrames() = default;

    /// A new Manage frame; with browseStart it shows the start location of its browser options.
    virtual HWND NewBrowserFrame(bool browseStart) = 0;
    /// A new Manage frame on the folder: its listing starts while the frame is being made, before
    /// it shows; a folder it has no entry for leaves it as NewBrowserFrame(false) does.
    virtual HWND NewBrowserFrameOnFolder(const std::u16string& folder) = 0;
    /// A viewer frame; an existing one may be reused unless forceNew.
    virtual HWND NewViewerFrame(bool forceNew) = 0;
    /// The foreground Manage frame, else the first visible and enabled one, else null.
    virtual HWND FindActiveBrowser() = 0;
    virtual void CloseAllFrames() = 0;
    /// Sends WM_CLOSE to the browser frame of every window family (shut-down).
    virtual void CloseAllFamilies() = 0;
    /// False (after its own message) while a viewer holds an edit or develop session.
    virtual bool CanStartEditSession() = 0;
    virtual bool IsAcquireWizardOpen() = 0;
    /// Loads the plug-ins of the kinds once (255 all kinds).
    virtual void LoadPlugIns(int kindMask) = 0;
    /// The option set of a frame; null for an unknown frame.
    virtual COptions* GetFrameOptions(HWND frame) = 0;
    /// The first option set of the frame tables, null when no frame exists.
    virtual COptions* GetFirstOptions() = 0;

    /// Sets the frame as the foreground window and on top; restores it when minimised and asked to.
    virtual void BringToFront(HWND frame, bool restore) = 0;
    /// A viewer opened without files: its title refreshed, its placement restored from
    /// "ModeWndPos" (maximised without one), focused.
    virtual void ShowEmptyViewer(HWND viewer) = 0;
    /// The viewer's answer to WM_USER+10; non-zero when it took the request.
    virtual LRESULT OpenInViewer(HWND viewer, const ViewerOpenRequest& request) = 0;
    /// The Manage frame browses to the folder; false when it has no entry for it.
    virtual bool BrowseFolder(HWND browser, const std::u16string& folder) = 0;
    /// The Manage frame shows the file inside its folder (an empty path: the frame only).
    virtual bool ShowInFolder(HWND browser, const std::u16string& file) = 0;
    /// The viewer watches the folder: shown, slide show started when its options say so,
    /// made the foreground window. False when it refuses to watch.
    virtual bool StartFolderSync(HWND viewer, const std::u16string& folder) = 0;
    /// Posts the request (WM_APP+7 or WM_APP+13) to the Manage frame, which owns it then.
    virtual bool PostDeviceRequest(HWND browser, std::unique_ptr<DeviceRequest> request, UINT message) = 0;
    /// Prints the files (already expanded) with the ordinary or the alternate dialog.
    virtual void PrintFiles(const std::vector<std::u16string>& files, bool alternate) = 0;
};
