/*
 * Connects the start-up panel to the application. RunStartupWizard picks the option set the panel
 * edits and runs the dialog modally, and the dialog calls back through the host for what it needs.
 * The host turns window handles into browsers, reaches the global option group through a callback
 * that may be empty, and passes a scheme change on to the frames. Folders cross this interface as
 * byte vectors and are turned into item-ID lists only inside a call.
 */
#include "app/frames/StartupWizardShell.h"

#include "app/frames/COrquilAppFrames.h"
#include "app/frames/StandInFrames.h"
#include "shell/services/OptionGroupAccess.h"
#include "shell/services/ShellHelpers.h"
#include "shell/startup/CStartupWizardDlg.h"
#include "shell/startup/IStartupWizardHost.h"
#include "shell/startup/StartupPidlBytes.h"
#include "options/COptions.h"

#include "core/CFeatureTable.h"
#include "core/ShellItemList.h"
#include "core/ui/ShellLibraryHelper.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"

#include <QPointer>

#include <cstddef>
#include <span>

namespace {

// Gates CanRunCatalogFiles together with the browser's own answer; RunCatalogFiles does not test
// it.
constexpr int kCatalogFilesFeature = 23;

// Null when the handle's widget is not a CBrowser, so callers test the result before using it.
CBrowser* BrowserOf(HWND window)
{
    return dynamic_cast<CBrowser*>(orquil::widgets::WidgetFromHandle(window));
}

} // namespace

// For example, /opt/app/program gives /opt/app/startup; the path is only composed, not checked for
// existence.
std::filesystem::path StartupPagesFolder(const std::filesystem::path& executable)
{
    return executable.parent_path() / "startup";
}

void RunStartupWizard(IStartupWizardHost& host, const std::filesystem::path& executable, COptions* fallback,
                      HWND parent, int viewer, int foundDatabase)
{
    // The frame's own set: another set of the same key would save its older values over the panel's.
    COptions* options = fallback;
    // The fallback stays in force when the parent is no CShellFrame or its frame has no option
    // set, and it may itself be null.
    if (auto* frame = dynamic_cast<CShellFrame*>(orquil::widgets::WidgetFromHandle(parent)))
        if (COptions* frameOptions = frame->GetFrameOptions())
            options = frameOptions;
    // On the heap: the frame it belongs to deletes it with itself when it closes during the panel.
    const QPointer<CStartupWizardDlg> dialog =
        new CStartupWizardDlg(parent, viewer, foundDatabase, options, &host, StartupPagesFolder(executable));
    dialog->AddStandardPanels();
    dialog->DoModal();
    // QPointer turns null if the frame has already deleted the dialog, and deleting null does
    // nothing, so the dialog is not freed twice.
    delete dialog.data();
}

CFramesStartupWizardHost::CFramesStartupWizardHost(COrquilAppFrames& frames,
                                                   std::function<LockedSharedRef<CGlobalOptions>()> globalOptions,
                                                   std::function<void(int)> applyScheme)
    : m_frames(frames), m_globalOptions(std::move(globalOptions)), m_applyScheme(std::move(applyScheme))
{
}

// On FALSE for a missing callback, value keeps what the caller put in it; otherwise it is written
// only inside the group access.
BOOL CFramesStartupWizardHost::GetShowStartupWizard(DWORD& value)
{
    if (!m_globalOptions)
        return FALSE;
    return WithOptionGroup(m_globalOptions(), [&](CGlobalOptions& global) { value = global.ShowStartupWizard; })
               ? TRUE
               : FALSE;
}

void CFramesStartupWizardHost::SetShowStartupWizard(DWORD value)
{
    if (m_globalOptions)
        WithOptionGroup(m_globalOptions(), [&](CGlobalOptions& global) { global.ShowStartupWizard = value; });
}

void CFramesStartupWizardHost::RunConvertDatabase(HWND parent)
{
    // SendMessageW returns only once the frame has handled the command, so the panel waits here.
    SendMessageW(parent, WM_COMMAND, DATABASE_CONVERTDATABASE, 0);
}

BOOL CFramesStartupWizardHost::CanRunCatalogFiles(HWND parent)
{
    CBrowser* browser = BrowserOf(parent);
    return browser && IsFeatureEnabled(kCatalogFilesFeature) && browser->CanRunCatalogFiles();
}

void CFramesStartupWizardHost::RunCatalogFiles(HWND parent)
{
    if (CBrowser* browser = BrowserOf(parent))
        browser->RunCatalogFiles();
}

// The scheme is made current before the broadcast, so frames that redraw on it find the new one.
// Only the first browser in the list gets the update notice.
void CFramesStartupWizardHost::ColorSchemeChanged(int scheme, BOOL)
{
    // A View window's broadcast through its family reaches the same frames as this one.
    if (m_applyScheme)
        m_applyScheme(scheme);
    m_frames.BroadcastSysColorChange();
    const std::vector<CBrowser*> browsers = m_frames.GetBrowserList();
    if (!browsers.empty() && browsers.front())
        browsers.front()->NotifyUpdate(kSchemeChangedUpdate);
}

BOOL CFramesStartupWizardHost::GetMyPicturesPidl(std::vector<BYTE>& pidl)
{
    UniquePidl list;
    if (!::GetMyPicturesPidl(list) || !list)
        return FALSE;
    // The bytes are copied out because list frees the item-ID list on return.
    pidl = StartupPidlBytes(list.get());
    return TRUE;
}

BOOL CFramesStartupWizardHost::BrowseForFolder(HWND owner, const std::u16string& title, const std::vector<BYTE>& start,
                                               std::vector<BYTE>& chosen)
{
    UniquePidl startList = StartupPidlFromVector(start);
    LPITEMIDLIST result = nullptr;
    // Only a result of 1 with a non-null list counts as a choice; otherwise chosen is left
    // untouched.
    if (BrowseForFolderPidl(orquil::widgets::WidgetFromHandle(owner), CString(title), startList.get(), &result,
                            FALSE) != 1 ||
        !result)
        return FALSE;
    // Ownership is taken before the conversion, so the list is freed on every way out.
    UniquePidl owned(result);
    chosen = StartupPidlBytes(owned.get());
    return TRUE;
}

std::u16string CFramesStartupWizardHost::GetFolderDisplayText(const std::vector<BYTE>& pidl)
{
    UniquePidl list = StartupPidlFromVector(pidl);
    if (!list)
        return {};
    std::u16string name;
    const auto desktop = SHGetDesktopFolder();
    // The parsing name is preferred, the normal display name is the second try, and empty text
    // means neither was available.
    if (desktop && desktop->GetDisplayNameOf(list.get(), SHGDN_FORPARSING, name) == S_OK)
        return name;
    if (desktop && desktop->GetDisplayNameOf(list.get(), SHGDN_NORMAL, name) == S_OK)
        return name;
    return {};
}
