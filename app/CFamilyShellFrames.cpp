/*
 * Carries out frame requests that name their target by window handle, using the application's
 * frame management. Creating calls return a handle, and later calls turn it back into a frame
 * through FrameOf, so a closed window or one of another class gives a null, zero or false result,
 * or no action. Browsing also needs the frame's data manager, which turns a path into an entry.
 * Opening a picture and device requests reach the frame as window messages.
 */
#include "app/CFamilyShellFrames.h"

#include "output/print/PrintCommands.h"

#include "app/frames/COrquilAppFrames.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "shell/services/IShellDataManager.h"
#include "shell/services/OptionGroupAccess.h"
#include "shell/services/ShellHelpers.h"

#include "platform/window/WindowFunctions.h"

#include <filesystem>

namespace {

constexpr int kAllKindsMask = 255;
constexpr int kViewerKindsMask = 12;
// PostDeviceRequest swaps one constant for the other, so the build stops if their values ever
// part.
static_assert(WM_DEVICE_REQUEST == CBrowser::WM_DEVICE_ARRIVED);

HWND ShowNew(CBrowser* browser)
{
    if (!browser)
        return nullptr;
    browser->ShowNewFrame();
    return browser->GetSafeHwnd();
}

} // namespace

CShellFrame* CFamilyShellFrames::FrameOf(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd))
        return nullptr;
    // A live window may belong to something other than a shell frame; the dynamic cast then gives
    // null.
    return dynamic_cast<CShellFrame*>(orquil::window::GetWindowObject(hwnd));
}

HWND CFamilyShellFrames::NewBrowserFrame(bool browseNow)
{
    return ShowNew(m_frames.NewBrowserFrame({}, browseNow));
}

HWND CFamilyShellFrames::NewBrowserFrameOnFolder(const std::u16string& folder)
{
    return ShowNew(m_frames.NewBrowserFrameOnFolder(folder));
}

HWND CFamilyShellFrames::NewViewerFrame(bool forceNew)
{
    Viewer* viewer = m_frames.NewViewerFrame(forceNew);
    return viewer ? viewer->GetSafeHwnd() : nullptr;
}

HWND CFamilyShellFrames::FindActiveBrowser()
{
    CBrowser* browser = m_frames.FindActiveBrowser();
    return browser ? browser->GetSafeHwnd() : nullptr;
}

void CFamilyShellFrames::CloseAllFrames()
{
    m_frames.CloseAllFrames();
}

void CFamilyShellFrames::CloseAllFamilies()
{
    m_frames.GetFamilies().CloseAllBrowsers();
}

bool CFamilyShellFrames::CanStartEditSession()
{
    // The typed null selects the overload that takes a Viewer and says that no particular viewer
    // is asking.
    return m_frames.CanStartEditSession(static_cast<Viewer*>(nullptr));
}

bool CFamilyShellFrames::IsAcquireWizardOpen()
{
    return m_frames.IsAcquireWizardOpen() != 0;
}

// The masks are compared whole, not bit by bit: 255 becomes 0, 12 becomes 1, and any other value,
// such as 8 or 13, becomes 2.
void CFamilyShellFrames::LoadPlugIns(int kindMask)
{
    if (kindMask == kAllKindsMask)
        m_frames.LoadPlugIns(0);
    else if (kindMask == kViewerKindsMask)
        m_frames.LoadPlugIns(1);
    else
        m_frames.LoadPlugIns(2);
}

COptions* CFamilyShellFrames::GetFrameOptions(HWND frame)
{
    CShellFrame* found = FrameOf(frame);
    return found ? found->GetFrameOptions() : nullptr;
}

COptions* CFamilyShellFrames::GetFirstOptions()
{
    return m_frames.GetFirstFrameOptions();
}

void CFamilyShellFrames::BringToFront(HWND frame, bool restore)
{
    CShellFrame* found = FrameOf(frame);
    if (!found)
        return;
    // A minimised frame is restored only on request; a maximised one is not affected, because
    // showNormal would shrink it.
    if (restore && found->isMinimized())
        found->showNormal();
    found->show();
    found->raise();
    found->activateWindow();
}

void CFamilyShellFrames::ShowEmptyViewer(HWND viewer)
{
    CShellFrame* found = FrameOf(viewer);
    if (!found)
        return;
    RestoreModeWindowPlacement(kProgramRegistryKey, found, true);
    // If restoring the placement did not show the window, it opens maximised.
    if (!found->isVisible())
        found->showMaximized();
    found->setFocus();
}

LRESULT CFamilyShellFrames::OpenInViewer(HWND viewer, const ViewerOpenRequest& request)
{
    if (!FrameOf(viewer))
        return 0;
    // Sent, not posted: the handler runs before this returns, so passing the address of the
    // caller's request is valid. The handler must not keep that address.
    return SendMessageW(viewer, WM_VIEWER_OPEN_REQUEST, 0, reinterpret_cast<LPARAM>(&request));
}

bool CFamilyShellFrames::StartFolderSync(HWND viewer, const std::u16string& folder)
{
    auto* frame = dynamic_cast<Viewer*>(FrameOf(viewer));
    // The sync comes first, so a folder that cannot be synced neither shows nor raises the viewer.
    if (!frame || !frame->SyncToFolder(folder))
        return false;
    if (!frame->isVisible()) {
        RestoreModeWindowPlacement(kProgramRegistryKey, frame, true);
        if (!frame->isVisible())
            frame->show();
    }
    DWORD autoStart = 0;
    if (COptions* options = frame->GetFrameOptions())
        WithOptionGroup(options->GetViewerOptions(),
                        [&](CViewerOptions& viewerOptions) { autoStart = viewerOptions.ViewerSSAuto; });
    // Only the value 2 starts the show. Without frame options autoStart keeps its 0 and the folder
    // just opens.
    if (autoStart == 2)
        frame->StartSlideShow();
    frame->raise();
    frame->activateWindow();
    return true;
}

bool CFamilyShellFrames::BrowseEntryOf(HWND browser, const std::u16string& path)
{
    auto* frame = dynamic_cast<CBrowser*>(FrameOf(browser));
    IShellDataManager* dataManager = frame ? frame->GetFrameDataManager() : nullptr;
    if (!dataManager)
        return false;
    DirEntryRefCountPtr entry = dataManager->GetEntryFromPath(path);
    if (entry.IsNull())
        return false;
    // The browser takes a set of entries, so the single entry is wrapped in a table of one.
    CDirRefTable scope;
    scope.Add(entry);
    frame->BrowseEntries(scope);
    return true;
}

bool CFamilyShellFrames::BrowseFolder(HWND browser, const std::u16string& folder)
{
    return BrowseEntryOf(browser, folder);
}

bool CFamilyShellFrames::ShowInFolder(HWND browser, const std::u16string& file)
{
    if (!FrameOf(browser))
        return false;
    // With nothing to show, a valid browser alone counts as success.
    if (file.empty())
        return true;
    auto* frame = dynamic_cast<CBrowser*>(FrameOf(browser));
    IShellDataManager* dataManager = frame ? frame->GetFrameDataManager() : nullptr;
    const DirEntryRefCountPtr entry = dataManager ? dataManager->GetEntryFromPath(file) : DirEntryRefCountPtr();
    // The order of the tests matters: an entry can be non-null only if the frame was found, so the
    // second test may use the frame.
    if (entry.IsNull() || !frame->BrowseToEntryAndSelect(entry)) {
        // A file the program cannot reach: its folder at least.
        const std::u16string folder = std::filesystem::path(file).parent_path().u16string();
        // For "/a/b.jpg" the folder is "/a". A bare "b.jpg" has no parent path, so the name itself
        // is tried.
        return BrowseEntryOf(browser, folder.empty() ? file : folder);
    }
    return true;
}

// Takes ownership of the request: on the early return it is freed here, otherwise it or the record
// built from it moves into the posted message. Because the message is posted, a true result does
// not mean the frame has acted on it.
bool CFamilyShellFrames::PostDeviceRequest(HWND browser, std::unique_ptr<DeviceRequest> request, UINT message)
{
    if (!FrameOf(browser))
        return false;
    // The Manage frame reads an arrived drive or device as its own record.
    if ((message == WM_DEVICE_REQUEST || message == WM_CREATE_OFFLINE_DISC) && request) {
        auto record = std::make_unique<CBrowser::DeviceRecord>();
        record->kind = request->kind;
        record->root = request->name;
        const UINT frameMessage =
            message == WM_DEVICE_REQUEST ? CBrowser::WM_DEVICE_ARRIVED : CBrowser::WM_CREATE_OFFLINE_DISC;
        return orquil::window::PostOwnedMessage(browser, frameMessage, 0, std::move(record)) != FALSE;
    }
    return orquil::window::PostOwnedMessage(browser, message, 0, std::move(request)) != FALSE;
}

void CFamilyShellFrames::PrintFiles(const std::vector<std::u16string>& files, bool alternate)
{
    // The files print as the data manager's entries: their captions show every field.
    IShellDataManager* data = m_frames.GetCurrentDataManager();
    orquil::print::PrintCommandLineFiles(files, alternate, data ? data->GetDataManager() : nullptr);
}
