/*
 * Creates, finds, informs and closes the application's windows, with the family table as the
 * record of which frames exist. Making a frame stores shortcuts, loads plug-ins, prepares options,
 * colours and the background engine, adds a family and only then loads the window. In closing, a
 * frame gives up its data and leaves its family before its window is destroyed; the last removal
 * deletes the family, so pointers needed later are read first. Broadcasts that call handlers
 * directly walk guarded copies of the lists, since a handler may close frames.
 */
#include "app/frames/COrquilAppFrames.h"

#include "shell/services/IShellDataManager.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageview/ImageViewOpenPreview.h"

#include "app/frames/BrowserPlugInSource.h"
#include "app/frames/BrowserShareOnline.h"
#include "app/frames/CCategoryAccelUpdater.h"

#include "app/frames/FileListAppServices.h"
#include "app/frames/IAppFrameHost.h"
#include "shell/services/CDBNotificationHandlers.h"
#include "shell/services/CommandLine.h"
#include "shell/services/OptionGroupAccess.h"
#include "shell/services/ShellHelpers.h"
#include "core/CFeatureTable.h"
#include "core/ExifRotateSetting.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <QApplication>
#include <QThread>
#include <QPointer>
#include <QVariant>

#include <algorithm>
#include <filesystem>

namespace {

COrquilAppFrames* g_instance = nullptr;

constexpr UINT IDR_BROWSER_FRAME = 2;
constexpr UINT IDR_VIEWER_FRAME = 405;
constexpr DWORD kDisabledStyle = 0x08000000; // WS_DISABLED
constexpr DWORD kFrameStyle = 0xCF8000;
constexpr UINT kDataManagerNameString = 1;
constexpr UINT kEditSessionCaption = 297;
constexpr UINT kEditSessionBusy = 298;
constexpr DWORD kMaxColorScheme = 2;

// Plug-in host kind masks for the kind sets 0, 1 and 2.
constexpr int kAllKinds = 255;
// Mask 12 (bits 4 and 8) and mask 51 (bits 1, 2, 16 and 32) share no bit, so a scan of set 2 after
// set 1 asks for no kind twice.
constexpr int kViewerKinds = 12;
constexpr int kRemainingKinds = 51;

/// The online-service command extensions and the features they carry.
struct OnlinePlugInFeature {
    const char16_t* fileName;
    int feature;
    // When set, the feature also goes off if the plug-in's file is not in the plug-in folder.
    // Otherwise just the state flags of a reported plug-in count.
    bool needsFile;
};
constexpr OnlinePlugInFeature kOnlinePlugIns[] = {
    {u"cx_quimbel.qxm", 50, false}, {u"CX_Flickr.qxm", 51, true},   {u"CX_SmugMug.qxm", 52, true},
    {u"CX_Zenfolio.qxm", 53, true}, {u"CX_Facebook.qxm", 54, true},
};

// The guarded pointer turns null when its frame is deleted. The handle test also leaves out a
// frame object that has no window.
bool IsLive(const QPointer<CShellFrame>& frame)
{
    return frame && frame->GetSafeHwnd();
}

// Copies a list of frames into guarded pointers, so a loop can go on when a handler deletes a
// frame further along: that entry then reads null instead of dangling. Frames made during the loop
// are not in the copy.
template <class Frame> std::vector<QPointer<CShellFrame>> Guarded(const std::vector<Frame*>& frames)
{
    return {frames.begin(), frames.end()};
}

bool IsCategoryCommand(WORD command)
{
    return command >= kFirstCategoryCommand && command <= kLastCategoryCommand;
}

// The first query gets the size in bytes and the second the bytes themselves; the resize after it
// sets the buffer to the size reported last. Use type and data only on ERROR_SUCCESS: when the key
// cannot be opened, the function returns before it touches either.
LONG ReadRegistryValue(HKEY root, const char16_t* keyPath, const char16_t* name, DWORD& type, std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(root, keyPath, 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS)
        return result;
    DWORD size = 0;
    result = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        data.resize(size);
        result = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
        data.resize(size);
    }
    RegCloseKey(key);
    return result;
}

} // namespace

COrquilAppFrames::COrquilAppFrames(IAppFrameHost& host) : m_host(host), m_families(host)
{
    // One option set per frame, deleted with the table.
    m_options.SetOwnsItems(true);
    g_instance = this;
    IBrowserFrameHost::Set(this);
    InstallFileListAppServices(*this);
    // The open dialogs for images preview the chosen file in an image view.
    ImageViewOpenPreview::Install();
    // The Manage frames show the plug-ins the manager loaded.
    orquil::app::InstallBrowserPlugInSource(true);
    orquil::app::InstallBrowserShareOnline(true);
    // The source looks the instance up at each call instead of capturing this, so it may outlast
    // this object; with no instance it returns null.
    SetActiveOptionsSource([]() -> COptions* {
        COrquilAppFrames* frames = COrquilAppFrames::Get();
        return frames ? frames->GetActiveOptions() : nullptr;
    });
}

// Takes back the installed services before the option sets go. The two global pointers are cleared
// only while they still point here, so another object that has registered itself since keeps its
// place. Frames are given option sets owned by this object, so they have to be closed before this
// runs; CloseRemainingFamilies does that.
COrquilAppFrames::~COrquilAppFrames()
{
    RemoveFileListAppServices(*this);
    orquil::app::InstallBrowserPlugInSource(false);
    orquil::app::InstallBrowserShareOnline(false);
    DeleteOptionSets();
    if (g_instance == this)
        g_instance = nullptr;
    if (IBrowserFrameHost::Get() == this)
        IBrowserFrameHost::Set(nullptr);
}

COrquilAppFrames* COrquilAppFrames::Get()
{
    return g_instance;
}

// ---- Enumeration and lookup ----

void COrquilAppFrames::GetAllFrames(std::vector<QWidget*>& frames, bool browsersOnly) const
{
    // Appends to the caller's vector without clearing it, in the order Manage frames, viewers,
    // online frames. The online browsers are not listed, just the online frames.
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_browser)
            frames.push_back(family->m_browser);
    }
    if (browsersOnly)
        return;
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_viewer)
            frames.push_back(family->m_viewer);
    }
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_onlineFrame)
            frames.push_back(family->m_onlineFrame);
    }
}

// Unlike CountBrowserFrames, this takes in the online browsers too: a family with a Manage frame
// and an online browser gives two entries. Broadcasts and accelerator updates built on this list
// therefore reach both.
std::vector<CBrowser*> COrquilAppFrames::GetBrowserList() const
{
    std::vector<CBrowser*> browsers;
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_browser)
            browsers.push_back(family->m_browser);
        if (family->m_onlineBrowser)
            browsers.push_back(family->m_onlineBrowser);
    }
    return browsers;
}

std::vector<Viewer*> COrquilAppFrames::GetViewerList() const
{
    std::vector<Viewer*> viewers;
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_viewer)
            viewers.push_back(family->m_viewer);
    }
    return viewers;
}

// The active window wins if it is a Manage frame. Otherwise the first one in table order that is
// both visible and enabled is taken, so a frame disabled behind a modal dialog is passed over.
// Null when none qualifies.
CBrowser* COrquilAppFrames::FindActiveBrowser() const
{
    QWidget* foreground = QApplication::activeWindow();
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_browser && family->m_browser == foreground)
            return family->m_browser;
    }
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_browser && family->m_browser->isVisible() && family->m_browser->isEnabled())
            return family->m_browser;
    }
    return nullptr;
}

// When the active window is a dialog, an online frame or nothing at all, no family matches and the
// answer comes from GetFirstFrameOptions.
COptions* COrquilAppFrames::GetActiveOptions() const
{
    QWidget* foreground = QApplication::activeWindow();
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_browser && family->m_browser == foreground)
            return family->m_browser->GetFrameOptions();
        if (family->m_viewer && family->m_viewer == foreground)
            return family->m_viewer->GetFrameOptions();
    }
    return GetFirstFrameOptions();
}

// The table takes ownership. The exchange succeeds only while m_firstOptions is null, so the first
// set added stays the first however many follow. The release half of the ordering lets another
// thread that loads the pointer with acquire see a fully built set.
COptions* COrquilAppFrames::AddOptionSet(std::unique_ptr<COptions> options)
{
    COptions* kept = options.release();
    m_options.Add(kept);
    COptions* none = nullptr;
    m_firstOptions.compare_exchange_strong(none, kept, std::memory_order_acq_rel);
    return kept;
}

// The start-up options are handed out once: the move empties m_startUpOptions, and the next call
// makes a new set on the program's registry key.
std::unique_ptr<COptions> COrquilAppFrames::NewOptionSet()
{
    if (m_startUpOptions)
        return std::move(m_startUpOptions);
    return std::make_unique<COptions>(kProgramRegistryKey);
}

void COrquilAppFrames::DeleteOptionSets()
{
    // Call-backs stop finding the first set before it goes.
    m_firstOptions.store(nullptr, std::memory_order_release);
    m_options.RemoveAll();
    m_startUpOptions.reset();
}

// Appends viewers first, then Manage frames. Qt still reports a minimised window as visible, so
// both tests are needed to find what is really on the screen.
void COrquilAppFrames::GetShownFrames(std::vector<QWidget*>& frames) const
{
    for (Viewer* viewer : GetViewerList()) {
        if (viewer->isVisible() && !viewer->isMinimized())
            frames.push_back(viewer);
    }
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_browser && family->m_browser->isVisible() && !family->m_browser->isMinimized())
            frames.push_back(family->m_browser);
    }
}

int COrquilAppFrames::CountBrowserFrames() const
{
    return static_cast<int>(std::count_if(m_families.begin(), m_families.end(),
                                          [](const CBrowserViewerTreo* family) { return family->m_browser; }));
}

// Each test adds 0 or 1, so a family with its Manage frame and its viewer showing adds 2.
// Minimised frames count, as isVisible stays true for them; online frames do not.
int COrquilAppFrames::CountVisibleFrames() const
{
    int count = 0;
    for (CBrowserViewerTreo* family : m_families) {
        count += family->m_browser && family->m_browser->isVisible();
        count += family->m_viewer && family->m_viewer->isVisible();
    }
    return count;
}

COnlineFrameWnd* COrquilAppFrames::FindOnlineFrame() const
{
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_onlineFrame && family->m_onlineFrame->GetState() == 0)
            return family->m_onlineFrame;
    }
    return nullptr;
}

CBrowser* COrquilAppFrames::GetBrowserOfViewer(Viewer* viewer, bool create, int* created)
{
    return m_families.GetBrowserOfViewer(viewer, create, created);
}

CBrowser* COrquilAppFrames::GetBrowserOfOnlineFrame(COnlineFrameWnd* frame, bool create, int* created)
{
    return m_families.GetBrowserOfOnlineFrame(frame, create, created);
}

Viewer* COrquilAppFrames::GetViewerOfBrowser(CBrowser* browser, bool create, int* created)
{
    return m_families.GetViewerOfBrowser(browser, create, created);
}

Viewer* COrquilAppFrames::GetViewerOfOnlineFrame(COnlineFrameWnd* frame)
{
    return m_families.GetViewerOfOnlineFrame(frame);
}

COnlineFrameWnd* COrquilAppFrames::GetOnlineFrameOfBrowser(CBrowser* browser, bool create, int* created)
{
    return m_families.GetOnlineFrameOfBrowser(browser, create, created);
}

COnlineFrameWnd* COrquilAppFrames::GetOnlineFrameOfViewer(Viewer* viewer, bool create, int* created)
{
    return m_families.GetOnlineFrameOfViewer(viewer, create, created);
}

CSharedBrowseState* COrquilAppFrames::FindBrowseStateOfBrowser(CBrowser* browser)
{
    return m_families.FindBrowseStateOfBrowser(browser);
}

CSharedBrowseState* COrquilAppFrames::FindBrowseStateOfViewer(Viewer* viewer)
{
    return m_families.FindBrowseStateOfViewer(viewer);
}

// The pointer leads into the family object, so it must not be kept beyond the family's last frame.
// Null for a browser in no family.
orquil::browser::ModeHandOverState* COrquilAppFrames::FindModeHandOverState(CBrowser* browser)
{
    CBrowserViewerTreo* family = m_families.FindFamilyOfBrowser(browser);
    return family ? &family->m_modeHandOver : nullptr;
}

void COrquilAppFrames::ReleaseDataManagerIfUnused(IShellDataManager* dataManager)
{
    m_families.ReleaseDataManagerIfUnused(dataManager);
}

void COrquilAppFrames::GetCatalogFilePath(std::u16string& path, bool reload)
{
    // The path is read from the host once and then kept. An empty answer is not treated as kept,
    // so the next call asks again; reload forces a new reading.
    if (m_catalogFilePath.empty() || reload)
        m_catalogFilePath = m_host.GetCatalogFileOption();
    path = m_catalogFilePath;
}

// ---- Creation ----

void COrquilAppFrames::ApplyColorScheme(COptions& options)
{
    DWORD scheme = kMaxColorScheme;
    WithOptionGroup(options.GetGenericOptions(), [&](CGenericOptions& generic) { scheme = generic.ColorScheme; });
    // Read as unsigned: a negative number is above 2 too.
    m_colorSchemeIndex = scheme > kMaxColorScheme ? kMaxColorScheme : scheme;
    m_host.LoadColorScheme(m_colorSchemeIndex);
}

void COrquilAppFrames::EnsureBackgroundEngine(const std::u16string& basePath)
{
    // The engine goes with the data manager when no family uses it any more.
    if (m_host.HasBackgroundEngine())
        return;
    m_host.GetOrCreateDataManager(basePath, kDataManagerNameString, 0);
    m_host.CreateBackgroundEngine();
}

// The mark is a dynamic Qt property, which other code can read without knowing the frame's class.
// Setting it again, as NewViewerFrame does for a reused viewer, leaves the same value.
void COrquilAppFrames::MarkFrameWindow(QWidget* frame)
{
    frame->setProperty(kFrameWindowMarkerProperty, QVariant::fromValue<quintptr>(kFrameWindowMarker));
}

// The function captures entry by reference, which holds because MakeBrowserFrame calls it before
// it returns and does not store it.
CBrowser* COrquilAppFrames::NewBrowserFrame(const DirEntryRefCountPtr& entry, bool browse)
{
    return MakeBrowserFrame([&entry, browse](CBrowser&) { return StartOn{entry, browse}; });
}

CBrowser* COrquilAppFrames::NewBrowserFrameOnFolder(const std::u16string& folder)
{
    // The entry comes from the new frame's data manager, as a browse of the made frame finds it.
    return MakeBrowserFrame([&folder](CBrowser& browser) {
        IShellDataManager* data = browser.GetFrameDataManager();
        DirEntryRefCountPtr entry = data ? data->GetEntryFromPath(folder) : DirEntryRefCountPtr();
        // Taken before the move: a braced list is evaluated from left to right, so entry may
        // already be empty when the second member is built. A path without an entry gives a null
        // entry with browse off.
        const bool found = !entry.IsNull();
        return StartOn{std::move(entry), found};
    });
}

void COrquilAppFrames::LoadFirstPlugIns()
{
    // LoadPlugIns(0) sets the mark, so the scan and the feature checks below do not run a second
    // time.
    if (!m_plugInsLoaded) {
        LoadPlugIns(0);
        // Features are only switched off here, not on. A reported plug-in loses its feature when
        // bit 2 is missing from its state flags: with flags 1 the feature goes off, with 3 it
        // stays as it was.
        for (const IAppFrameHost::CommandPlugIn& plugIn : m_host.GetCommandPlugIns()) {
            for (const OnlinePlugInFeature& online : kOnlinePlugIns) {
                if (orquil::text::EqualsNoCase(plugIn.fileName, online.fileName) && !(plugIn.stateFlags & 2))
                    SetFeatureEnabled(online.feature, FALSE);
            }
        }
        const std::filesystem::path folder(orquil::text::Utf16ToUtf8(m_host.GetPlugInFolder()));
        // This pass covers plug-ins the host did not report at all. The error_code form of exists
        // does not throw; a folder that cannot be read counts as a missing file.
        for (const OnlinePlugInFeature& online : kOnlinePlugIns) {
            std::error_code error;
            if (online.needsFile && IsFeatureEnabled(online.feature) &&
                !std::filesystem::exists(folder / orquil::text::Utf16ToUtf8(online.fileName), error))
                SetFeatureEnabled(online.feature, FALSE);
        }
    }
}

// Returns null without a base path, without a data manager or when the window cannot be finished.
// The start function is called on a loaded frame just before browsing begins, so it may use that
// frame's data manager. The m_browserCreated call-back comes last and sees a frame that is
// browsing, marked and attached to the engine.
CBrowser* COrquilAppFrames::MakeBrowserFrame(const std::function<StartOn(CBrowser&)>& start)
{
    const std::u16string basePath = m_host.GetCatalogBasePath();
    if (basePath.empty())
        return nullptr;
    SaveKeyboardShortcuts();
    // The frame's menus take the online features the command plug-ins decide. A first scan begun
    // with the program runs on beside what comes before them; every plug-in lookup meanwhile
    // waits for it.
    const bool scanAhead = !m_plugInsLoaded && m_host.IsScanningPlugInsAhead();
    if (!scanAhead)
        LoadFirstPlugIns();
    COptions* options = AddOptionSet(NewOptionSet());
    ApplyColorScheme(*options);
    EnsureBackgroundEngine(basePath);
    CBrowser* browser = m_families.CreateBrowserFamily(basePath, CatalogHandlers(), options);
    if (!browser)
        return nullptr;
    browser->WaitForStartBrowsing();
    // The latest point for this: LoadFrame, right below, builds the menus from the features
    // decided here.
    if (scanAhead)
        LoadFirstPlugIns();
    browser->LoadFrame(IDR_BROWSER_FRAME, kFrameStyle);
    // The ordinary close path also serves a half-made frame: it takes it out of its family and
    // destroys its window, so browser must not be used after that call.
    if (!browser->FinishCreation()) {
        // The file list could not be built: the frame fails rather than run without it.
        OnBrowserFrameClose(browser);
        return nullptr;
    }
    // Without an entry the frame starts on the stored scope or the default folder.
    const StartOn on = start(*browser);
    browser->StartBrowsing(on.entry, on.browse);
    MarkFrameWindow(browser);
    browser->AttachToBackgroundEngine();
    if (m_browserCreated)
        m_browserCreated(browser);
    return browser;
}

void COrquilAppFrames::OpenStartupWizard(HWND frame, int viewer, int foundDatabase)
{
    if (m_startupWizardOpener)
        m_startupWizardOpener(frame, viewer, foundDatabase);
}

// The viewer returned need not be new. One in use is taken again unless forceNew is set or the
// start-up mode is 0, and it must be visible, enabled and not in edit mode. Viewers made ahead by
// EnsureViewerFrame are hidden and disabled, so they are never picked here.
Viewer* COrquilAppFrames::NewViewerFrame(bool forceNew)
{
    const std::u16string basePath = m_host.GetCatalogBasePath();
    SaveKeyboardShortcuts();
    if (!m_plugInsLoaded)
        LoadPlugIns(1);
    // The set is needed even when a viewer is reused, because the start-up mode and the colour
    // scheme are read from it. It enters the table only with a new viewer; otherwise it is deleted
    // on return.
    std::unique_ptr<COptions> options = NewOptionSet();
    DWORD startupMode = 1;
    WithOptionGroup(options->GetViewerOptions(),
                    [&](CViewerOptions& viewer) { startupMode = viewer.ViewerStartupMode; });
    ApplyColorScheme(*options);
    EnsureBackgroundEngine(basePath);
    Viewer* viewer = nullptr;
    if (!forceNew && startupMode != 0) {
        // The oldest viewer that can take the file.
        for (Viewer* candidate : GetViewerList()) {
            if (candidate->isVisible() && candidate->isEnabled() && !candidate->m_inEditMode) {
                viewer = candidate;
                break;
            }
        }
    }
    if (!viewer) {
        COptions* kept = AddOptionSet(std::move(options));
        viewer = m_families.CreateViewerFamily(basePath, CatalogHandlers(), kept);
        if (!viewer)
            return nullptr;
        viewer->LoadFrame(IDR_VIEWER_FRAME, kFrameStyle);
        viewer->AttachToBackgroundEngine();
    }
    MarkFrameWindow(viewer);
    return viewer;
}

// Sets 0 and 2 mark the plug-ins as loaded. Set 1 scans the viewer kinds and leaves the mark
// alone, so the first Manage frame after a viewer still makes its full scan. Any other number does
// nothing.
void COrquilAppFrames::LoadPlugIns(int kindSet)
{
    switch (kindSet) {
    case 0:
        m_host.ScanPlugIns(kAllKinds);
        m_plugInsLoaded = 1;
        break;
    case 1: m_host.ScanPlugIns(kViewerKinds); break;
    case 2:
        m_host.ScanPlugIns(kRemainingKinds);
        m_plugInsLoaded = 1;
        break;
    default: break;
    }
}

// Allows one edit or develop session at a time over all viewers. The asker's own session does not
// count; with a null asker every viewer is checked. The first busy viewer found brings up a
// warning, and the call returns false once the user has closed it.
bool COrquilAppFrames::CanStartEditSession(Viewer* asker)
{
    for (Viewer* viewer : GetViewerList()) {
        if (viewer == asker)
            continue;
        if (viewer->m_inEditMode || viewer->m_inDevelopMode) {
            const std::u16string text = orquil::lang::LoadString(kEditSessionBusy);
            const std::u16string caption = orquil::lang::LoadString(kEditSessionCaption);
            MessageBoxW(asker ? asker->GetSafeHwnd() : nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

// The handle may belong to a viewer or to a widget inside it. A widget is not its own ancestor in
// Qt, hence the two tests. When no viewer matches, own stays null and a session in any viewer
// refuses the request.
bool COrquilAppFrames::MayStartEditSession(HWND asker)
{
    const QWidget* widget = asker ? orquil::widgets::WidgetFromHandle(asker) : nullptr;
    Viewer* own = nullptr;
    if (widget)
        for (Viewer* viewer : GetViewerList())
            if (viewer == widget || viewer->isAncestorOf(widget))
                own = viewer;
    return CanStartEditSession(own);
}

bool COrquilAppFrames::CanStartEditSession(Viewer::EditHost* asker)
{
    return CanStartEditSession(asker ? asker->GetViewer() : nullptr);
}

// ---- Closing ----

bool COrquilAppFrames::QueryCloseFrame(CShellFrame* frame)
{
    // Only the family's online frame can object to the closing, on account of its transfers. A
    // family without an online frame, or a frame that matches no family, may close at once.
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_browser != frame && family->m_onlineBrowser != frame && family->m_viewer != frame)
            continue;
        if (!family->m_onlineFrame)
            return true;
        family->m_onlineFrame->RefreshBrowser();
        return family->m_onlineFrame->QueryCloseTransfers();
    }
    return true;
}

// Runs after each close and also after DetachViewer, so families may still be left. Only when the
// table is empty and the host does not run in the tray is the tray window closed; in every other
// case the program is marked as having run.
void COrquilAppFrames::FamilyClosed()
{
    if (m_families.GetCount() == 0 && m_host.GetRunInTray() == 0) {
        m_host.CloseTrayWindow();
        return;
    }
    SetHasRun();
}

namespace {

/// Deletes the family's second-monitor bar and empties its slot.
void DeleteSecondMonitorBar(CBrowserViewerTreo* family)
{
    if (!family)
        return;
    // The frames may hear of activations until they are gone: no slot of theirs may outlive the family.
    if (family->m_browser)
        family->m_browser->ForgetSecondMonitorBarSlot();
    if (family->m_viewer)
        family->m_viewer->ForgetSecondMonitorBarSlot();
    delete family->m_secondMonitorBar;
    // With the slot emptied, a second call for the same family deletes nothing.
    family->m_secondMonitorBar = nullptr;
}

/// The viewer leaves its family while the family's window may stay: the list of the viewer's
/// pictures on the second monitor goes, and the viewer forgets the family's slot.
void ReleaseViewerSecondMonitor(CBrowserViewerTreo* family, Viewer* viewer)
{
    if (family && family->m_secondMonitorBar)
        family->m_secondMonitorBar->DestroyFileListOf(viewer);
    viewer->ForgetSecondMonitorBarSlot();
}

} // namespace

// Takes the whole family down: viewer, online frame, then the Manage frame. Each one leaves the
// table before its window is destroyed, so a message handled during the destruction no longer
// finds it there. The family itself lives until RemoveBrowser, because m_browser still counts as a
// member until then.
void COrquilAppFrames::OnBrowserFrameClose(CBrowser* browser)
{
    m_host.SaveGlobalOptions();
    CBrowserViewerTreo* family = m_families.FindFamilyOfBrowser(browser);
    Viewer* viewer = family ? family->m_viewer : nullptr;
    COnlineFrameWnd* online = family ? family->m_onlineFrame : nullptr;
    if (viewer) {
        viewer->ReleaseFrameResources();
        ReleaseViewerSecondMonitor(family, viewer);
        m_families.RemoveViewer(viewer);
        viewer->DestroyFrameWindow();
    }
    if (online) {
        online->GetOnlineBrowser()->ReleaseData();
        m_families.RemoveOnlineFrame(online);
        online->DestroyFrameWindow();
    }
    browser->PrepareClose();
    browser->ReleaseData();
    // Read now, because RemoveBrowser deletes the family that holds the pointer. The map is
    // deleted only after the window has been destroyed, so the window can refer to it up to its
    // end.
    CGeoTagMap* geoTagMap = m_families.GetGeoTagMapOfBrowser(browser);
    DeleteSecondMonitorBar(m_families.FindFamilyOfBrowser(browser));
    // The keeper holds a plain pointer to the browser, and so does its menu function; it has to go
    // before the browser does.
    m_categoryShortcutKeepers.erase(browser);
    m_families.RemoveBrowser(browser);
    browser->DestroyFrameWindow();
    delete geoTagMap;
    FamilyClosed();
}

bool COrquilAppFrames::OpenNewBrowserFrame(CBrowser*, const DirEntryRefCountPtr& folder)
{
    // Without a folder the new window starts where a new window starts.
    CBrowser* made = NewBrowserFrame(folder, true);
    if (!made)
        return false;
    made->ShowNewFrame();
    return true;
}

// Gives the same number as the const overload: Manage frames only, without online browsers.
int COrquilAppFrames::CountBrowserFrames()
{
    int count = 0;
    for (int i = 0; i < m_families.GetCount(); ++i)
        if (const CBrowserViewerTreo* family = m_families.GetAt(i); family && family->m_browser)
            ++count;
    return count;
}

// Compares addresses and never reads through options, so it can be asked about a pointer whose set
// is already deleted. Null is never alive, even if the table held a null entry.
bool COrquilAppFrames::IsOptionSetAlive(const COptions* options)
{
    for (int i = 0; i < m_options.GetCount(); ++i)
        if (m_options.GetAt(i) == options)
            return options != nullptr;
    return false;
}

// Only a viewer made by this very call is loaded and disabled. One that exists already, perhaps
// with a picture open, is left as it is. OpenInViewer enables the viewer when it is needed.
void COrquilAppFrames::EnsureViewerFrame(CBrowser* browser)
{
    int created = 0;
    Viewer* viewer = GetViewerOfBrowser(browser, true, &created);
    if (viewer && created) {
        // Made ahead of need: it stays hidden and disabled until the user opens a picture.
        viewer->LoadFrame(IDR_VIEWER_FRAME, kFrameStyle | kDisabledStyle);
        viewer->setEnabled(false);
    }
}

// Opens the paths in the family's own viewer, made if missing, or in the viewer of a new family.
// NewViewerFrame returns a viewer whose window is loaded, while a partner made by
// GetViewerOfBrowser still needs LoadFrame. The browser may be null for a new family; the entries
// are then built from the paths alone.
bool COrquilAppFrames::OpenInViewer(CBrowser* browser, const std::vector<std::u16string>& paths, int index,
                                    std::uint32_t flags, bool newFamily)
{
    if (paths.empty())
        return false;
    Viewer* viewer = nullptr;
    if (newFamily) {
        viewer = NewViewerFrame(true);
    } else {
        int created = 0;
        viewer = GetViewerOfBrowser(browser, true, &created);
        if (viewer && created)
            viewer->LoadFrame(IDR_VIEWER_FRAME, kFrameStyle);
    }
    if (!viewer || !viewer->GetSafeHwnd())
        return false;
    // A viewer made ahead of need waits disabled.
    viewer->setEnabled(true);
    // The ready list of the Manage frame: its own entries, as it listed them.
    CDirRefTable entries;
    IShellDataManager* data = browser ? browser->GetFrameDataManager() : nullptr;
    CDataManager* manager = data ? data->GetDataManager() : nullptr;
    for (const std::u16string& path : paths) {
        // Three tries: the data manager's own entry, an entry looked up from the path, and at last
        // a bare asset made from the path. Each path thus adds an entry and index still points at
        // the right picture; were the first of three paths dropped, index 2 would lie past the
        // end.
        DirEntryRefCountPtr entry = manager ? manager->GetDirEntryFromPath(path, {}) : DirEntryRefCountPtr();
        if (entry.IsNull() && data)
            entry = data->GetEntryFromPath(path);
        if (entry.IsNull())
            entry = MakeDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr,
                                                          false, false),
                                 DirEntryRefCountPtr(), nullptr);
        entries.Add(entry);
    }
    const int edit = (flags & ViewerOpenRequest::EditMode) ? 1 : 0;
    // Develop mode counts only together with edit mode: both flags give 1 and 1, EditMode alone
    // gives 1 and 0, and DevelopMode alone gives 0 and 0.
    const int develop = edit && (flags & ViewerOpenRequest::DevelopMode) ? 1 : 0;
    return viewer->OpenEntries(entries, index, edit, develop, 0) != FALSE;
}

bool COrquilAppFrames::ShowOnlineFrame(CBrowser* browser)
{
    int created = 0;
    COnlineFrameWnd* online = GetOnlineFrameOfBrowser(browser, true, &created);
    if (!online)
        return false;
    // Just a frame made by this call has its window still to be loaded; an existing online frame
    // is enabled and shown again.
    if (created && !online->LoadFrame())
        return false;
    online->setEnabled(true);
    online->EnterOnlineMode();
    online->show();
    online->activateWindow();
    return true;
}

void COrquilAppFrames::RefreshCategoryAccelerators(CBrowser* browser)
{
    if (!browser)
        return;
    // The keeper lives on: a fresh one would learn the shortcuts from the new numbering and leave
    // each on the command number its category had before.
    std::unique_ptr<CCategoryAccelUpdater>& keeper = m_categoryShortcutKeepers[browser];
    if (!keeper) {
        // Without a menu source this function stays empty, and the keeper then uses the browser's
        // own category menu.
        CCategoryAccelUpdater::MenuCommands menu;
        if (m_categoryMenuSource)
            menu = [this, browser] { return m_categoryMenuSource(browser); };
        keeper = std::make_unique<CCategoryAccelUpdater>(browser, std::move(menu));
    }
    keeper->RebuildFromCatalog();
}

// The viewer goes first here, then the online frame and the Manage frame. The partners and the
// geotag map are read at the top because family must not be touched after a removal: if the viewer
// was the only frame, RemoveViewer has already deleted it. The monitor bar is deleted before that
// for the same reason.
void COrquilAppFrames::OnViewerFrameClose(Viewer* viewer)
{
    m_host.SaveGlobalOptions();
    CBrowserViewerTreo* family = m_families.FindFamilyOfViewer(viewer);
    COnlineFrameWnd* online = family ? family->m_onlineFrame : nullptr;
    CBrowser* browser = family ? family->m_browser : nullptr;
    CGeoTagMap* geoTagMap = family ? family->m_geoTagMap : nullptr;
    viewer->ReleaseFrameResources();
    DeleteSecondMonitorBar(family);
    m_families.RemoveViewer(viewer);
    viewer->DestroyFrameWindow();
    if (online) {
        online->GetOnlineBrowser()->ReleaseData();
        m_families.RemoveOnlineFrame(online);
        online->DestroyFrameWindow();
    }
    if (browser) {
        browser->ReleaseData();
        m_categoryShortcutKeepers.erase(browser);
        m_families.RemoveBrowser(browser);
        browser->DestroyFrameWindow();
    }
    delete geoTagMap;
    FamilyClosed();
}

// The partner viewer goes before the online frame and the Manage frame after it. The family
// outlives RemoveViewer, as the online frame is still a member, so the geotag map and the monitor
// bar can be looked up afresh afterwards. For a frame in no family just the frame itself is
// closed.
void COrquilAppFrames::OnOnlineFrameClose(COnlineFrameWnd* frame)
{
    m_host.SaveGlobalOptions();
    CBrowserViewerTreo* family = m_families.FindFamilyOfOnlineFrame(frame);
    Viewer* viewer = family ? family->m_viewer : nullptr;
    CBrowser* browser = family ? family->m_browser : nullptr;
    if (viewer) {
        viewer->ReleaseFrameResources();
        ReleaseViewerSecondMonitor(family, viewer);
        m_families.RemoveViewer(viewer);
        viewer->DestroyFrameWindow();
    }
    frame->GetOnlineBrowser()->ReleaseData();
    CGeoTagMap* geoTagMap = m_families.GetGeoTagMapOfOnlineFrame(frame);
    DeleteSecondMonitorBar(m_families.FindFamilyOfOnlineFrame(frame));
    m_families.RemoveOnlineFrame(frame);
    frame->DestroyFrameWindow();
    if (browser) {
        browser->ReleaseData();
        m_categoryShortcutKeepers.erase(browser);
        m_families.RemoveBrowser(browser);
        browser->DestroyFrameWindow();
    }
    delete geoTagMap;
    FamilyClosed();
}

// Takes the viewer out of its family but, unlike OnViewerFrameClose, neither destroys its window
// nor closes its partners. The family is looked up before RemoveViewer, which deletes a family
// left without frames.
void COrquilAppFrames::DetachViewer(Viewer* viewer)
{
    m_host.SaveGlobalOptions();
    if (CSecondMonitorBar* bar = m_families.GetSecondMonitorBarOfViewer(viewer))
        bar->DropObserverAndPreview();
    CBrowserViewerTreo* family = m_families.FindFamilyOfViewer(viewer);
    ReleaseViewerSecondMonitor(family, viewer);
    // The viewer was the family's last frame: the family's window goes with the family.
    if (family && !family->m_browser && !family->m_onlineFrame)
        DeleteSecondMonitorBar(family);
    m_families.RemoveViewer(viewer);
    FamilyClosed();
}

bool COrquilAppFrames::CloseAllFrames()
{
    // Closing one frame takes its family along: keep handles, which fail cleanly once gone.
    std::vector<HWND> onlineFrames;
    std::vector<HWND> viewers;
    std::vector<HWND> browsers;
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_onlineFrame)
            onlineFrames.push_back(family->m_onlineFrame->GetSafeHwnd());
        if (family->m_viewer)
            viewers.push_back(family->m_viewer->GetSafeHwnd());
        if (family->m_browser)
            browsers.push_back(family->m_browser->GetSafeHwnd());
    }
    // Hidden and disabled frames are passed over, for example a viewer made ahead of need. A true
    // result of CloseAllFrames therefore does not mean that the table is empty.
    auto closeIfShown = [](HWND hwnd) {
        auto* widget = qobject_cast<QWidget*>(orquil::window::GetWindowObject(hwnd));
        if (!IsWindow(hwnd) || !widget || !widget->isEnabled() || !widget->isVisible())
            return false;
        // SendMessageW returns after the frame has handled the message, so the caller can test at
        // once whether the window is still there.
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        return true;
    };
    for (HWND hwnd : onlineFrames)
        closeIfShown(hwnd);
    for (HWND hwnd : viewers)
        closeIfShown(hwnd);
    for (HWND hwnd : browsers) {
        // A Manage frame that is still a window after WM_CLOSE has refused: the closing stops
        // there and later frames stay open. A refusal by an online frame or a viewer is not
        // reported here.
        if (closeIfShown(hwnd) && IsWindow(hwnd))
            return false;
    }
    return true;
}

// Closes without asking the frames. Each close handler takes all frames of its family out of the
// table, so the first family goes in each round and the loop ends. A family without frames does
// not stay in the table, so in the last branch m_browser is set.
void COrquilAppFrames::CloseRemainingFamilies()
{
    while (m_families.GetCount() > 0) {
        CBrowserViewerTreo* family = m_families.GetAt(0);
        if (family->m_viewer)
            OnViewerFrameClose(family->m_viewer);
        else if (family->m_onlineFrame)
            OnOnlineFrameClose(family->m_onlineFrame);
        else
            OnBrowserFrameClose(family->m_browser);
    }
    // Runs the pending deferred deletions now, since no event loop may follow that would do it.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- Broadcasts ----

void COrquilAppFrames::BroadcastDirEntrySwapped(const DirEntryRefCountPtr& first, const DirEntryRefCountPtr& second)
{
    // The handlers run at once inside this call and may close frames, so IsLive is asked just
    // before each one. The viewer list is taken after the browsers have been told and so leaves
    // out viewers they closed.
    for (auto& frame : Guarded(GetBrowserList()))
        if (IsLive(frame))
            frame->OnDirEntrySwapped(first, second);
    for (auto& frame : Guarded(GetViewerList()))
        if (IsLive(frame))
            frame->OnDirEntrySwapped(first, second);
}

void COrquilAppFrames::BroadcastDirEntriesAdded(const DirEntryRefCountPtr& folder, const CDirRefTable& entries,
                                                std::uint32_t flags)
{
    for (auto& frame : Guarded(GetBrowserList()))
        if (IsLive(frame))
            frame->OnDirEntriesAdded(folder, entries, flags);
    for (auto& frame : Guarded(GetViewerList()))
        if (IsLive(frame))
            frame->OnDirEntriesAdded(folder, entries, flags);
}

void COrquilAppFrames::BroadcastDirEntriesDeleted(const CDirRefTable& entries)
{
    for (auto& frame : Guarded(GetBrowserList()))
        if (IsLive(frame))
            frame->OnDirEntriesDeleted(entries);
    for (auto& frame : Guarded(GetViewerList()))
        if (IsLive(frame))
            frame->OnDirEntriesDeleted(entries);
    // The engine hears of the deletion last, after the frames, and only if there is one.
    if (m_host.HasBackgroundEngine())
        m_host.BackgroundEntriesDeleted(entries);
}

void COrquilAppFrames::BroadcastDirEntriesReplaced(const CDirRefTable& entries)
{
    // One flag travels through all browsers, so what one of them writes to it reaches the next.
    // Each viewer gets a flag of its own, which starts at 0 instead of 1.
    std::int32_t sharedFlag = 1;
    for (auto& frame : Guarded(GetBrowserList()))
        if (IsLive(frame))
            frame->OnDirEntriesReplaced(entries, &sharedFlag);
    for (auto& frame : Guarded(GetViewerList())) {
        std::int32_t viewerFlag = 0;
        if (IsLive(frame))
            frame->OnDirEntriesReplaced(entries, &viewerFlag);
    }
}

namespace {

// The message is handled later, when the caller's table may be gone, so each frame gets its own
// copy of the entries. The move hands that copy over to the posted message.
void PostEntries(CShellFrame* frame, UINT message, const CDirRefTable& entries)
{
    auto copy = std::make_unique<CDirRefTable>(entries.GetCount());
    for (const DirEntryRefCountPtr& entry : entries)
        copy->Add(entry);
    orquil::window::PostOwnedMessage(frame->GetSafeHwnd(), message, 0, std::move(copy));
}

} // namespace

void COrquilAppFrames::BlockForwardedRequests(bool blocked)
{
    m_host.SetForwardingBlocked(blocked);
}

void COrquilAppFrames::BroadcastDirEntriesChanged(const CDirRefTable& entries, bool skipTasks)
{
    // Posted, not called: no handler of a frame runs inside these loops, so plain pointers do here
    // where the direct broadcasts need guarded ones. The frames learn of the change when they next
    // handle their messages.
    for (CShellFrame* frame : GetBrowserList())
        PostEntries(frame, WM_DIR_ENTRIES_CHANGED, entries);
    for (CShellFrame* frame : GetViewerList())
        PostEntries(frame, WM_DIR_ENTRIES_CHANGED, entries);
    if (!skipTasks && m_host.HasBackgroundEngine())
        m_host.BackgroundEntriesChanged(entries);
}

void COrquilAppFrames::BroadcastDirEntryChanged(const DirEntryRefCountPtr& entry)
{
    // The single entry travels in a table of one, so PostEntries can carry it like any other list.
    // The background engine is not told from here.
    CDirRefTable one(1);
    one.Add(entry);
    for (CShellFrame* frame : GetBrowserList())
        PostEntries(frame, WM_DIR_ENTRY_CHANGED, one);
    for (CShellFrame* frame : GetViewerList())
        PostEntries(frame, WM_DIR_ENTRY_CHANGED, one);
}

// ---- Idle ----

bool COrquilAppFrames::IsIdleMessage(UINT message)
{
    constexpr UINT kSystemTimer = 0x0118;
    // Timer and paint messages must not restart idle processing: a ticking timer, or idle work
    // that causes a repaint, would otherwise set the count back to 0 again and again.
    return message != WM_TIMER && message != WM_PAINT && message != kSystemTimer;
}

bool COrquilAppFrames::OnIdle(long)
{
    bool more = false;
    // The call stands to the left of the "or" on purpose: every frame gets its idle call even when
    // an earlier one already wants more. With the operands swapped, the first true would silence
    // the rest. The count passed in is not used.
    for (auto& frame : Guarded(GetBrowserList()))
        if (frame)
            more = frame->OnIdle() || more;
    for (auto& frame : Guarded(GetViewerList()))
        if (IsLive(frame) && IsWindow(frame->GetSafeHwnd()))
            more = frame->OnIdle() || more;
    return more;
}

// ---- Window services ----

void COrquilAppFrames::UpdateTrayIcon()
{
    if (m_host.GetShowTrayIcon())
        m_host.AddTrayIcon();
    else
        m_host.RemoveTrayIcon();
}

// Each activation puts its frame above the one before, and the viewers come after the Manage
// frames, so the last visible viewer ends on top. Minimised frames count as visible and are
// restored first. Online frames are left where they are.
void COrquilAppFrames::BringFramesToFront()
{
    std::vector<QWidget*> frames;
    for (CBrowserViewerTreo* family : m_families)
        if (family->m_browser && family->m_browser->isVisible())
            frames.push_back(family->m_browser);
    for (Viewer* viewer : GetViewerList())
        if (viewer->isVisible())
            frames.push_back(viewer);
    for (QWidget* frame : frames) {
        if (frame->isMinimized())
            frame->showNormal();
        frame->raise();
        frame->activateWindow();
    }
}

void COrquilAppFrames::HideAllFrames()
{
    for (Viewer* viewer : GetViewerList())
        viewer->hide();
    for (CBrowserViewerTreo* family : m_families)
        if (family->m_browser)
            family->m_browser->hide();
}

void COrquilAppFrames::BroadcastSysColorChange()
{
    std::vector<QWidget*> frames;
    GetAllFrames(frames, false);
    // Handles are collected before the first message goes out: a frame that closes while another
    // handles its message leaves a dead handle, on which the send just fails.
    std::vector<HWND> handles;
    for (QWidget* frame : frames) {
        if (auto* window = dynamic_cast<CWindowBase*>(frame))
            handles.push_back(window->GetSafeHwnd());
    }
    for (HWND hwnd : handles)
        SendMessageW(hwnd, WM_SYSCOLORCHANGE, 0, 0);
}

// ---- Shortcuts ----

void COrquilAppFrames::SaveKeyboardShortcuts()
{
    // One frame of each kind stores its shortcuts: the first Manage frame and the first viewer,
    // which may belong to different families. Without a frame of a kind nothing is stored for it.
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_browser) {
            family->m_browser->SaveKeyboardShortcuts();
            break;
        }
    }
    for (CBrowserViewerTreo* family : m_families) {
        if (family->m_viewer) {
            family->m_viewer->SaveKeyboardShortcuts();
            break;
        }
    }
}

void COrquilAppFrames::OnCustomizeClosed(QWidget* frame, int frameKind)
{
    if (!frame)
        return;
    // Compares the widgets behind the window handles, because an IBrowser pointer and a QWidget
    // pointer cannot be compared directly. If no frame of the given kind matches, source stays
    // null and the synchronisation does nothing.
    const auto isTheFrame = [frame](IBrowser* candidate) {
        const HWND handle = candidate->GetFrameWindow();
        return handle && orquil::widgets::WidgetFromHandle(handle) == frame;
    };
    IBrowser* source = nullptr;
    if (frameKind == 0) {
        for (CBrowser* browser : GetBrowserList())
            if (isTheFrame(browser))
                source = browser;
    } else {
        for (Viewer* viewer : GetViewerList())
            if (isTheFrame(viewer))
                source = viewer;
    }
    SyncCategoryAccelerators(source, frameKind);
}

void COrquilAppFrames::SyncCategoryAccelerators(IBrowser* source, int frameKind)
{
    if (!source)
        return;
    // The source's category entries replace those of every frame of the same kind, and the other
    // entries of each target stay. With 100 and 8003 in the source and 100, 200 and 8000 in a
    // target, the target ends up with 100, 200 and 8003. A source without category shortcuts
    // removes them everywhere.
    std::vector<ACCEL> categoryEntries;
    for (const ACCEL& entry : source->GetAccelerators())
        if (IsCategoryCommand(entry.cmd))
            categoryEntries.push_back(entry);
    std::vector<IBrowser*> targets;
    if (frameKind == 0) {
        for (CBrowser* browser : GetBrowserList())
            targets.push_back(browser);
    } else {
        for (Viewer* viewer : GetViewerList())
            targets.push_back(viewer);
    }
    for (IBrowser* target : targets) {
        std::vector<ACCEL> entries;
        for (const ACCEL& entry : target->GetAccelerators())
            if (!IsCategoryCommand(entry.cmd))
                entries.push_back(entry);
        entries.insert(entries.end(), categoryEntries.begin(), categoryEntries.end());
        target->SetAccelerators(entries.data(), static_cast<int>(entries.size()));
    }
    // The shortcuts just set are the ones to keep on their categories from now on.
    if (frameKind == 0)
        for (auto& [browser, keeper] : m_categoryShortcutKeepers)
            keeper->CaptureShortcuts();
}

// ---- Catalogue notifications ----

std::int32_t COrquilAppFrames::ConnectCatalogNotifications()
{
    {
        // The outer lock lasts over the whole registration, so two callers cannot each make a set
        // of handlers. The inner lock guards only the pointer and is free again while the host
        // starts the requests, so other threads can still call CatalogHandlers meanwhile.
        std::lock_guard registering(m_catalogRegisterLock);
        if (!CatalogHandlers()) {
            auto made = std::make_unique<CDBNotificationHandlers>();
            CDBNotificationHandlers* handlers = made.get();
            {
                std::lock_guard guard(m_catalogHandlersLock);
                m_catalogHandlers = std::move(made);
            }
            m_catalogRegistration = m_host.StartCatalogRequests(handlers);
            if (!m_catalogRegistration)
                return 0;
        }
    }
    // The frames and their list belong to the interface thread. The first catalogue opening may
    // come from a worker (the metadata handler built ahead): the frames are joined there, later,
    // since the interface thread may itself be waiting for that opening. A frame made meanwhile
    // takes the handlers when it is made.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The queued call may come up after this object is gone. The weak pointer expires with
        // m_lifetime, and the test then keeps the call from using this.
        QMetaObject::invokeMethod(
            app,
            [this, alive = std::weak_ptr<int>(m_lifetime)] {
                if (!alive.expired())
                    AttachFramesToCatalogRelay();
            },
            Qt::QueuedConnection);
        return 1;
    }
    AttachFramesToCatalogRelay();
    return 1;
}

// The lock covers the reading of the pointer, not the use of the object, which stays owned here.
// Null until the first connection.
CDBNotificationHandlers* COrquilAppFrames::CatalogHandlers() const
{
    std::lock_guard guard(m_catalogHandlersLock);
    return m_catalogHandlers.get();
}

void COrquilAppFrames::AttachFramesToCatalogRelay()
{
    CDBNotificationHandlers* handlers = CatalogHandlers();
    if (!handlers)
        return;
    std::vector<CShellFrame*> frames;
    for (CBrowser* browser : GetBrowserList())
        frames.push_back(browser);
    for (Viewer* viewer : GetViewerList())
        frames.push_back(viewer);
    for (CShellFrame* frame : frames) {
        // A frame that has its handlers already is skipped, so this can run again without
        // registering a frame twice.
        if (frame->HasNotificationHandlers())
            continue;
        frame->SetNotificationHandlers(handlers);
        handlers->AddBrowser(frame);
    }
}

// ---- Operations on every browser ----

void COrquilAppFrames::StopAllBrowsing()
{
    for (CBrowser* browser : GetBrowserList())
        browser->StopBrowsing();
}

void COrquilAppFrames::RestartStoppedBrowsing()
{
    // Only browsers marked as stopped are refreshed. The mark is cleared afterwards, so the others
    // keep what they show.
    for (CBrowser* browser : GetBrowserList()) {
        if (!browser->IsStopped())
            continue;
        browser->Refresh();
        browser->ClearStopped();
    }
}

void COrquilAppFrames::RefreshBrowsers()
{
    for (CBrowser* browser : GetBrowserList()) {
        const int kind = browser->GetScopeKind();
        if (kind == 7 || kind == 8)
            browser->BrowseFolders(CDirRefTable(), 0, 0);
    }
}

// Appends just the browsers that really gave up a watch on the path. Pass the same list to
// ResumeFolderWatches, so that no browser starts to watch a folder it was not watching before.
void COrquilAppFrames::SuspendFolderWatches(const std::u16string& path, std::vector<IBrowser*>& browsers)
{
    for (CBrowser* browser : GetBrowserList()) {
        try {
            if (browser->StopWatchingFolder(path))
                browsers.push_back(browser);
        } catch (...) {
            // One browser's failure must not keep the others watching.
        }
    }
}

// The list holds plain pointers, so its browsers must still exist when the watches resume. A
// failure in one is swallowed, and the rest still get their watches back.
void COrquilAppFrames::ResumeFolderWatches(const std::u16string& path, const std::vector<IBrowser*>& browsers)
{
    for (IBrowser* browser : browsers) {
        try {
            browser->StartWatchingFolder(path);
        } catch (...) {
        }
    }
}

// ---- Lookups ----

bool COrquilAppFrames::IsFirstRun()
{
    // State 2 means not looked up yet, 1 that the program has run before and 0 that this is the
    // first run. The answer is kept: the mark written below is for the next start and does not
    // turn this run's answer to false.
    if (m_firstRunState == 2) {
        DWORD type = 0;
        std::vector<BYTE> data;
        const LONG result = ReadRegistryValue(HKEY_CURRENT_USER, kProgramRegistryKey, u"UserRun", type, data);
        static constexpr char16_t kHasRun[] = u"1";
        // Registry text is counted in bytes and may carry its terminator. The stored "1" takes 4
        // bytes, which makes two characters, and c_str cuts the string at the terminator so that
        // it equals kHasRun. A value of another type or under 2 bytes counts as not having run.
        const bool hasRun = result == ERROR_SUCCESS && type == REG_SZ && data.size() >= 2 &&
                            std::u16string(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2).c_str() ==
                                std::u16string(kHasRun);
        if (hasRun) {
            m_firstRunState = 1;
        } else {
            m_firstRunState = 0;
            HKEY key = nullptr;
            if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr) == ERROR_SUCCESS) {
                RegSetValueExW(key, u"UserRun", 0, REG_SZ, reinterpret_cast<const BYTE*>(kHasRun), sizeof(kHasRun));
                RegCloseKey(key);
            }
        }
    }
    return m_firstRunState == 0;
}

DWORD COrquilAppFrames::IsExifAutoRotateEnabled()
{
    return orquil::ReadExifRotateSetting();
}

void COrquilAppFrames::GetAppDataFolder(std::u16string& folder)
{
    const std::filesystem::path appData = orquil::SpecialFolderPath(orquil::SpecialFolder::AppData);
    // The caller's string keeps its old content when the system names no such folder.
    if (appData.empty())
        return;
    folder = orquil::text::Utf8ToUtf16Lossless((appData / "ZEL Systems").string());
}

DWORD COrquilAppFrames::IsAcquireWizardOpen() const
{
    // Without a Manage frame the answer is 0, whatever the stored flag says.
    return CountBrowserFrames() == 0 ? 0 : static_cast<DWORD>(m_acquireWizardOpen);
}

// ---- Data manager services ----

IShellDataManager* COrquilAppFrames::GetCurrentDataManager()
{
    return m_host.GetCurrentDataManager();
}

void COrquilAppFrames::ReleaseDataManager(IShellDataManager* keep)
{
    m_host.ReleaseDataManager(keep);
}
