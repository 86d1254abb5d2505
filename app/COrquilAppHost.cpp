// The application object as the host of its frame management: the data manager holder, the
// global option values, the tray, the colour scheme, the plug-ins and the catalogue requests.
#include "app/COrquilApp.h"
#include "app/ApplicationBackgroundEngine.h"
#include "app/CShellDataManager.h"
#include "app/frames/ComponentManagerHostAdapter.h"

#include "app/LanguageStartUp.h"
#include "app/SingleInstance.h"
#include "app/frames/CIdleDriver.h"
#include "shell/services/CTrayWnd.h"
#include "shell/services/OptionGroupAccess.h"
#include "browser/categories/CCategoryTreeHolder.h"

#include "shell/services/CDBNotificationHandlers.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "filemodel/browse/FirstScreenDecodes.h"
#include "filemodel/data/CCatalogOpenAhead.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "core/CFeatureTable.h"
#include "core/ThreadLib.h"
#include "options/FileListOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/PlugIn.h"
#include "plugins/PlugInManager.h"
#include "ui/ColorSchemes.h"
#include "ui/plugins/PlugInErrorDialog.h"
#include "ui/plugins/PlugInLoadingWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <thread>

namespace {

constexpr UINT kProductTitleString = 1034;
constexpr int kStartupWizardFeature = 4;
// The data manager's name string, which is also its catalogue's identity tag.
constexpr UINT kCatalogTagString = 1;
// The kinds a Manage frame's first scan registers.
constexpr int kAllPlugInKinds = 255;

bool IsRefusedPlugInName(const std::u16string& fileName)
{
    return orquil::text::EqualsNoCase(fileName, u"cx_printova31.qxm") ||
           orquil::text::EqualsNoCase(fileName, u"cx_html.qxm");
}

} // namespace

DWORD COrquilApp::ReadGlobalValue(DWORD CGlobalOptions::*value)
{
    DWORD result = 0;
    WithOptionGroup(GetGlobalOptions(), [&](CGlobalOptions& global) { result = global.*value; });
    return result;
}

IShellDataManager* COrquilApp::GetOrCreateDataManager(const std::u16string& basePath, UINT nameStringId,
                                                      DWORD maxThumbSize)
{
    if (!m_dataManager && m_dataManagerFactory) {
        m_dataManager =
            m_dataManagerFactory(basePath, orquil::lang::LoadString(nameStringId), static_cast<int>(maxThumbSize));
        HandOverCatalogOpenAhead();
    }
    return m_dataManager.get();
}

void COrquilApp::StartCatalogOpenAhead(const std::u16string& basePath, std::u16string_view commandLine)
{
    // A start that makes no frame opens no catalogue, as before.
    if (!m_ownDataManagerFactory || m_catalogAhead || basePath.empty() ||
        orquil::text::EqualsNoCase(commandLine, u"/tray") || orquil::text::EqualsNoCase(commandLine, u"/dde"))
        return;
    // The creator needs the request layer; a layer that cannot start fails the data manager's
    // opening when it comes.
    if (!ConnectCatalogNotifications()) {
        m_catalogStartRefused = true;
        return;
    }
    auto ahead = std::make_shared<CCatalogOpenAhead>(basePath, orquil::lang::LoadString(kCatalogTagString));
    if (ahead->Start())
        m_catalogAhead = std::move(ahead);
}

std::int32_t COrquilApp::ConnectNotificationsForOpening()
{
    // Only the first opening hears the refusal: a later call goes on to the frames, as ever.
    if (m_catalogStartRefused.exchange(false))
        return 0;
    return ConnectCatalogNotifications();
}

void COrquilApp::HandOverCatalogOpenAhead()
{
    // The application keeps its share: the thread is waited for at exit whoever holds it.
    if (CDataManager* data = m_catalogAhead ? GetDataSideManager(m_dataManager.get()) : nullptr)
        data->SetCatalogOpenAhead(m_catalogAhead);
}

void COrquilApp::EndCatalogOpenAhead()
{
    if (m_catalogAhead)
        m_catalogAhead->Join();
    m_catalogAhead.reset();
}

void COrquilApp::ReleaseDataManager(IShellDataManager* keep)
{
    if (!m_dataManager || m_dataManager.get() == keep)
        return;
    // No family uses it any more; its own workers end before it goes. The background engine's
    // tasks work on it: the engine goes first, saving what is unfinished for the next one.
    StopApplicationBackgroundEngine();
    m_dataManager->CancelAllJobsAndWait();
    ShutdownCategoryTrees();
    if (m_hostAdapter)
        m_hostAdapter->SetDataManager(nullptr);
    if (CDataManager* data = GetDataSideManager(m_dataManager.get()))
        m_catalogExitCode = std::max(m_catalogExitCode, data->GetExitCode());
    m_dataManager.reset();
}

void COrquilApp::SetForwardingBlocked(bool blocked)
{
    ::SetForwardingBlocked(blocked);
}

bool COrquilApp::HasBackgroundEngine()
{
    return GetApplicationBackgroundEngine() != nullptr;
}

void COrquilApp::CreateBackgroundEngine()
{
    // A frame opened after the last family went: a new engine takes up the saved tasks.
    StartApplicationBackgroundEngine(GetDataSideManager(m_dataManager.get()));
}

void COrquilApp::BackgroundEntriesDeleted(const CDirRefTable& entries)
{
    if (CBackgroundEngine* engine = GetApplicationBackgroundEngine())
        engine->OnEntriesDeleted(entries);
}

void COrquilApp::BackgroundEntriesChanged(const CDirRefTable& entries)
{
    if (CBackgroundEngine* engine = GetApplicationBackgroundEngine())
        engine->OnEntriesChanged(entries);
}

DWORD COrquilApp::GetRunInTray()
{
    return ReadGlobalValue(&CGlobalOptions::RunInTray);
}

DWORD COrquilApp::GetShowTrayIcon()
{
    return ReadGlobalValue(&CGlobalOptions::ShowTrayIcon);
}

DWORD COrquilApp::GetUseExceptionFilter()
{
    return ReadGlobalValue(&CGlobalOptions::UseExceptionFilter);
}

std::u16string COrquilApp::GetCatalogFileOption()
{
    std::u16string file;
    WithOptionGroup(GetGlobalOptions(), [&](CGlobalOptions& global) { file = global.DBFile; });
    return file;
}

std::u16string COrquilApp::DefaultCatalogFolder()
{
    const auto data = orquil::SpecialFolderPath(orquil::SpecialFolder::LocalAppData, true);
    if (data.empty())
        return {};
    return orquil::text::Utf8ToUtf16((data / "ZEL Systems" / "Catalogs" / "70Vantor").string());
}

void COrquilApp::SaveGlobalOptions()
{
    WithOptionGroup(GetGlobalOptions(), [](CGlobalOptions& global) { global.Save(); });
}

void COrquilApp::CloseTrayWindow()
{
    if (const HWND tray = GetMainWindow())
        PostMessage(tray, WM_CLOSE, 0, 0);
}

void COrquilApp::AddTrayIcon()
{
    if (m_tray)
        m_tray->AddTrayIcon();
}

void COrquilApp::RemoveTrayIcon()
{
    if (m_tray)
        m_tray->RemoveTrayIcon();
}

void COrquilApp::LoadColorScheme(DWORD index)
{
    m_colorScheme = static_cast<int>(std::min<DWORD>(index, 2u));
    // The process-wide index first: painting reads it, and the general group saves it.
    ::SetColorScheme(m_colorScheme);
    if (m_loadColorScheme)
        m_loadColorScheme(m_colorScheme);
}

std::u16string COrquilApp::GetPlugInFolder()
{
    const std::filesystem::path program = m_executable.empty() ? orquil::app::ExecutablePath() : m_executable;
    return orquil::text::Utf8ToUtf16((program.parent_path() / "PlugIns").string());
}

void COrquilApp::PreparePlugInScan()
{
    PlugInManager& manager = GetPlugInManager();
    PlugInManagerStartup startup;
    startup.resourceModule = orquil::lang::GetResourceHandle();
    startup.productTitle = orquil::lang::LoadString(kProductTitleString);
    const std::filesystem::path program = m_executable.empty() ? orquil::app::ExecutablePath() : m_executable;
    startup.programFolder = orquil::text::Utf8ToUtf16(program.parent_path().string());
    manager.Init(startup);
    manager.SetFileNameFilter([](const std::u16string& fileName) { return !IsRefusedPlugInName(fileName); });
    manager.SetHandleExceptions(GetUseExceptionFilter() ? 1 : 0);
    // A library loaded for its record shows the loading window, and a plug-in that failed is
    // offered to be switched off in the plug-in error dialog.
    InstallPlugInLoadingWindow(manager, startup.resourceModule);
    InstallPlugInErrorDialog(manager, startup.resourceModule);
}

void COrquilApp::StartPlugInScanAhead(std::u16string_view commandLine)
{
    // Other starts scan what their first frame needs when it is made, as before.
    if (m_plugInScanAhead || !StartsOnManageFrame(commandLine))
        return;
    PreparePlugInScan();
    // Plug-ins may ask the host's services, which answer only threads the thread library knows.
    PlugInManager::ScanThreadHooks hooks;
    hooks.begin = [] { return ThreadLib::RegisterCurrentThread() == 1; };
    hooks.end = [] { ThreadLib::UnregisterCurrentThread(); };
    m_plugInScanAhead = GetPlugInManager().StartScanAhead(kAllPlugInKinds, std::move(hooks));
}

void COrquilApp::StartFirstScreenDecodes(std::u16string_view commandLine, COptions& options)
{
    using namespace orquil::browse;
    // Only where the first scan decodes every picture of the folder: none is catalogued in a
    // catalogue this start makes.
    const std::u16string folder =
        m_catalogAhead && m_catalogAhead->IsMadeAnew() ? CommandLineFolder(commandLine) : std::u16string();
    if (folder.empty())
        return;
    ListDecodeForm form;
    {
        // As the frame's list takes it.
        auto thumbnails = options.GetThumbnailOptions();
        auto guard = thumbnails.GetGuard();
        const ThumbnailBoxSize box = CThumbnailOptions::ListBoxOf(guard.Lock());
        form.width = box.width;
        form.height = box.height;
    }
    {
        auto list = options.GetFileListOptions();
        auto guard = list.GetGuard();
        if (const CFileListOptions* values = guard.Lock())
            form.quick = form.quickAllowed = values->UseEmbeddedThumbnails != 0;
    }
    // About two screens of a large window; the walk takes each in the list's order, so one past
    // the first screen is decoded early rather than in vain.
    constexpr std::size_t kPictures = 64;
    auto decodes =
        std::make_shared<FirstScreenDecodes>(form, FirstScreenDecodeWidth(std::thread::hardware_concurrency()));
    const bool started = decodes->Start([folder] { return FirstPicturesOfFolder(folder, kPictures); });
    if (started)
        InstallFirstScreenDecodes(std::move(decodes));
}

void COrquilApp::ScanPlugIns(int kindMask)
{
    PlugInManager& manager = GetPlugInManager();
    if (m_plugInScanAhead) {
        // The first request takes the scan ahead's result; the kinds it registered are not
        // scanned again, which would probe once more a library it could not read.
        m_plugInScanAhead = false;
        kindMask &= ~manager.AwaitScanAhead();
        manager.DestroyLoadingWindow();
        if (kindMask == 0)
            return;
    }
    PreparePlugInScan();
    manager.SetDecoderWarmUpFollowsScan((kindMask & PLUGIN_KIND_DECODER) != 0);
    manager.ScanPlugIns(kindMask);
    manager.SetDecoderWarmUpFollowsScan(false);
    manager.DestroyLoadingWindow();
    // The window opens its first picture soon after; the decoder's library loads meanwhile.
    if (kindMask & PLUGIN_KIND_DECODER)
        manager.StartDecoderWarmUp();
}

std::vector<IAppFrameHost::CommandPlugIn> COrquilApp::GetCommandPlugIns()
{
    std::vector<CommandPlugIn> plugIns;
    for (CX_PlugIn* plugIn : GetPlugInManager().GetCommandExtensions())
        plugIns.push_back({plugIn->GetFileName(), plugIn->GetState()});
    return plugIns;
}

int COrquilApp::StartCatalogRequests(CDBNotificationHandlers* handlers)
{
    return InitDatabaseRequestManager(handlers);
}

COptions* COrquilApp::GetFirstOptions()
{
    return GetFirstFrameOptions();
}

PlugInManager& COrquilApp::GetPlugInManager()
{
    // The decoders find their plug-ins through the process's one manager.
    return ThePlugInManager();
}

void COrquilApp::StartIdleDriver()
{
    if (QCoreApplication::instance() && !m_idleDriver)
        m_idleDriver = std::make_unique<CIdleDriver>(*this);
}

void COrquilApp::ShowAboutBox(HWND owner)
{
    if (m_showAboutBox) {
        m_showAboutBox(owner);
        return;
    }
    // Without the dialog (a shell on its own, as in tests) its title and text as a message.
    const std::u16string title = orquil::lang::LoadString(kProductTitleString);
    std::u16string text = u"Orquil Vantor 7";
    for (UINT id : {1165u, 1166u, 1167u, 1168u}) {
        const std::u16string part = orquil::lang::LoadString(id);
        if (!part.empty())
            text += u"\n\n" + part;
    }
    MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK);
}

void COrquilApp::SetStartupWizardShower(std::function<void(HWND, int, int)> shower)
{
    m_showStartupWizard = std::move(shower);
    SetStartupWizardOpener([this](HWND frame, int viewer, int foundDatabase) {
        ShowStartupWizard(frame, viewer, foundDatabase);
    });
}

std::filesystem::path COrquilApp::GetExecutablePath() const
{
    return m_executable.empty() ? orquil::app::ExecutablePath() : m_executable;
}

bool COrquilApp::OfferStartupPanel(CBrowser* browser, bool olderCatalog)
{
    if (m_startupWizardOffered || !browser || !m_showStartupWizard)
        return false;
    m_startupWizardOffered = true;
    if (!ReadGlobalValue(&CGlobalOptions::ShowStartupWizard) || !IsFeatureEnabled(kStartupWizardFeature))
        return false;
    // The panel is modal: it opens once the frame's start-up has finished, over the frame.
    const HWND frame = browser->GetSafeHwnd();
    QTimer::singleShot(0, browser, [this, browser, frame, olderCatalog] {
        if (!IsWindow(frame))
            return;
        // The frame first paints what it has waiting (its folder, as a rule): building the panel
        // and its modal loop would otherwise hold that paint back, behind the panel.
        QCoreApplication::sendPostedEvents(browser->window(), QEvent::UpdateRequest);
        ShowStartupWizard(frame, 0, olderCatalog ? 1 : 0);
    });
    return true;
}

void COrquilApp::ShowStartupWizard(HWND parent, std::int32_t viewer, std::int32_t foundDatabase)
{
    if (!IsFeatureEnabled(kStartupWizardFeature))
        return;
    if (m_showStartupWizard) {
        m_showStartupWizard(parent, viewer, foundDatabase);
        return;
    }
    const std::u16string title = orquil::lang::LoadString(kProductTitleString);
    MessageBoxW(parent, title.c_str(), title.c_str(), MB_OK);
}
