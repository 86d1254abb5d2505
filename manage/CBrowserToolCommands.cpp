// The Manage frame's side of the batch, output, printing and presentation commands: the frame
// services the commands use, and their registration.
#include "manage/CBrowser.h"

#include "shell/services/ShellConstants.h"
#include "browser/CFileListController.h"
#include "browser/CGenerateFileList.h"
#include "browser/CImageBasket.h"
#include "browser/FileListCommandServices.h"
#include "manage/BrowserToolCommands.h"
#include "manage/CFramePaneBar.h"
#include "manage/CImageBasketBar.h"
#include "manage/DngDistortionReport.h"
#include "core/CFeatureTable.h"
#include "options/COptions.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CDevelopedController.h"
#include "options/GeneralOptions.h"
#include "imageio/ui/SetAsWallpaper.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "plugins/PlugInManager.h"
#include "ui/CImageProcessingErrorLog.h"
#include "ui/dialogs/CNoShowMessageBox.h"
#include "properties/CPropertyBar2.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace {
namespace toolcommands {

using namespace orquil::browser::tools;

// Runs the frame's tool commands through three parts: a tools object that does the work, a frame
// adapter that supplies entries, focus, settings and result broadcasts, and a dispatcher built
// over both. Function-local statics hold the services factory and the launchers that other modules
// install. Each registered command handler calls GetToolCommands, which builds the three parts at
// first use and then keeps them for that frame. A factory or wrapper therefore has to be installed
// before a frame's first tool command or menu update, while a launcher is looked up at each call
// and may arrive later.
constexpr int kWarningIcon = 32515;
// The slideshow settings record's value: its family prefix before the name, under the program key.
const std::u16string kSlideShowSection = kProgramRegistryKey;
constexpr char16_t kShowWarningValue[] = u"SlideShowShowSlideshowWarning";

/// A DWORD of the user's hive; none when missing or of another type.
std::optional<DWORD> ReadUserDword(const std::u16string& keyPath, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD value = 0;
    // The size goes in as the room available: a longer value makes the query fail instead of
    // running past the DWORD, and then counts as missing.
    DWORD size = sizeof value;
    const LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    // Closed before the result is examined, so that the early return below does not leak the key.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value;
}

// The static is built at the first call, so a setter that runs during another module's static
// initialisation still finds a finished object. An empty factory is a valid state: its callers
// test it before they call it.
CBrowser::ToolServicesFactory& Factory()
{
    static CBrowser::ToolServicesFactory factory;
    return factory;
}

// Either function in the launcher may be empty, so DefaultTools tests the one it needs just before
// the call.
orquil::browser::tools::SlideshowLauncher& Slideshows()
{
    static orquil::browser::tools::SlideshowLauncher launcher;
    return launcher;
}

std::function<bool(QWidget*)>& ScreensaverSetup()
{
    static std::function<bool(QWidget*)> run;
    return run;
}

orquil::browser::tools::PrintLauncher& Printing()
{
    static orquil::browser::tools::PrintLauncher launcher;
    return launcher;
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair to a
// scope keeps it balanced on an early return or an exception, and a copy would restore twice,
// hence the deleted copy operations.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

/// The tools that exist: the desktop picture and the lens-distortion report; the others say they are not there yet.
class DefaultTools final : public IBrowserTools {
public:
    // The owner is the parent for boxes and dialogs. Members that need more than a widget cast it
    // to CBrowser and report failure or no result when it is something else.
    explicit DefaultTools(QWidget* owner) : m_owner(owner) {}
    bool RunBatchTool(BatchTool tool, const CDirRefTable& entries, ToolResults&) override
    {
        // False tells the caller that the tool was not run; only the distortion report is handled
        // here.
        if (tool != BatchTool::DistortionReport)
            return false;
        std::vector<std::u16string> paths;
        for (const DirEntryRefCountPtr& entry : entries)
            paths.push_back(entry->GetPath(false));
        // The log lives outside the wait-cursor block: the records are gathered under the wait
        // cursor, which is gone again before ShowIfAny can put up a box that the user has to
        // answer.
        CImageProcessingErrorLog report(m_owner);
        {
            const WaitCursor wait;
            AddDngDistortionRecords(report, MakeDngDistortionReport(paths));
        }
        report.ShowIfAny(CString(kDngDistortionTitle));
        // True says that the tool ran, whether or not there was a record to show.
        return true;
    }
    std::optional<bool> RunBatchWizard(const CDirRefTable&) override { return std::nullopt; }
    std::optional<bool> RunWebAlbum(const CDirRefTable&) override { return std::nullopt; }
    std::optional<bool> RunCommandExtension(UINT command, const CDirRefTable& entries) override
    {
        // The extension commands run through the frame's list of the plug-ins' commands.
        auto* frame = dynamic_cast<CBrowser*>(m_owner);
        return frame ? frame->RunCommandExtension(command, entries) : std::nullopt;
    }
    bool RunUploaderManager(const CDirRefTable&) override { return false; }
    bool RunComparator(const CDirRefTable&) override { return false; }
    bool RunScreenCapture() override
    {
        auto* frame = dynamic_cast<CBrowser*>(m_owner);
        return frame && frame->RunScreenCaptureService();
    }
    bool RunGenerateFileList(bool imageBasket) override
    {
        auto* frame = dynamic_cast<CBrowser*>(m_owner);
        if (!frame)
            return false;
        // A request for the basket falls back to the file list when the bar or its basket is
        // missing. The report's last argument follows the list actually used, not the request:
        // with imageBasket true and no bar, it is false.
        CImageBasketBar* bar = imageBasket ? frame->GetImageBasketBar() : nullptr;
        CImageBasket* basket = bar ? bar->GetBasket() : nullptr;
        CFileListControllerBase* list =
            basket ? static_cast<CFileListControllerBase*>(basket) : frame->GetFileListController();
        if (!list)
            return false;
        // A failure has shown its own box.
        CGenerateFileList report(list, m_owner, frame, basket != nullptr);
        report.Generate();
        return true;
    }
    bool WriteDisc() override
    {
        auto* frame = dynamic_cast<CBrowser*>(m_owner);
        CBurnBasketBar* basket = frame ? frame->GetBurnBasketBar() : nullptr;
        return basket && basket->WriteDisc();
    }
    bool Print(int launchKind, int format, const CDirRefTable& entries) override
    {
        // An empty launcher ends the test before the call and gives false, the same answer as a
        // print run that reports failure.
        return Printing() && Printing()(m_owner, launchKind, format, entries);
    }
    bool RunPrintLayout(const CDirRefTable&) override { return false; }
    // Without the slideshows installed the simple engine stands in, so the commands say the tool
    // is not there.
    SlideshowEngines TestSlideshowEngines() override
    {
        return Slideshows().testEngines ? Slideshows().testEngines() : SlideshowEngines{false, true};
    }
    bool RunSlideshow(bool configure, bool imageBasket) override
    {
        return Slideshows().run && Slideshows().run(m_owner, configure, imageBasket);
    }
    bool RunScreensaverSetup() override { return ScreensaverSetup() && ScreensaverSetup()(m_owner); }
    bool RunSlideshowBuilder(bool) override { return false; }
    bool RunPdfWizard(bool) override { return false; }
    bool RunPresentationWizard(bool) override { return false; }
    int SetWallpaper(const std::u16string* image, const std::u16string&, int flags) override
    {
        // A missing image is passed on as a null pointer rather than as an empty string, so the
        // two cases stay distinct for SetAsWallpaper.
        return SetAsWallpaper(orquil::lang::GetResourceHandle(), m_owner, nullptr, image ? image->c_str() : nullptr,
                              nullptr, flags, 1.0, nullptr);
    }
    std::optional<std::u16string> ProcessedVersion(const DirEntryRefCountPtr& entry) override
    {
        // The developed version saved beside a camera file is the picture the user made of it.
        auto* frame = dynamic_cast<CBrowser*>(m_owner);
        CDataManager* manager = frame ? frame->GetDataManager() : nullptr;
        if (!manager || entry.IsNull())
            return std::nullopt;
        ISaverDataManager& saver = *manager;
        const SaverEntryPtr item = saver.GetDirEntryFromPath(entry->GetPath(false));
        std::u16string path;
        // All three tests must pass: the path resolves to an entry, the controller reports a
        // developed version, and it filled in a path. Callers thus never receive an empty path as
        // a result.
        if (!item || !saver.GetDevelopedController().HasDevelopedVersion(item, path, false) || path.empty())
            return std::nullopt;
        return path;
    }

private:
    // Not owned; the widget has to outlive this object.
    QWidget* m_owner;
};

} // namespace toolcommands
} // namespace

void orquil::browser::tools::SetScreensaverSetup(std::function<bool(QWidget* frame)> run)
{
    toolcommands::ScreensaverSetup() = std::move(run);
}

void orquil::browser::tools::SetSlideshowLauncher(SlideshowLauncher launcher)
{
    toolcommands::Slideshows() = std::move(launcher);
}

void orquil::browser::tools::SetPrintLauncher(PrintLauncher launcher)
{
    toolcommands::Printing() = std::move(launcher);
}

std::unique_ptr<orquil::browser::tools::IBrowserTools> orquil::browser::tools::MakeDefaultBrowserTools(QWidget* owner)
{
    return std::make_unique<toolcommands::DefaultTools>(owner);
}

/// The frame as the commands see it.
class CBrowser::ToolFrame final : public orquil::browser::tools::IToolFrame {
public:
    explicit ToolFrame(CBrowser& frame) : m_frame(frame) {}

    CDirRefTable Entries(int source) override
    {
        CDirRefTable entries;
        m_frame.GetEntries(source, entries, 1);
        return entries;
    }
    DirEntryRefCountPtr FocusedEntry() override
    {
        DirEntryRefCountPtr entry;
        m_frame.GetFocusedEntry(entry, kSourceActiveView);
        return entry;
    }
    int FocusedPane() override { return m_frame.GetFocusedPane(); }
    orquil::browser::tools::ToolSelection Selection() override
    {
        // One update pass asks for every command of a menu: the summary is made once for the pass
        // and forgotten when control returns to the event loop.
        if (!m_summary) {
            // Filled by the first request and reused by the later ones: a menu that asks for 30
            // command states walks the selection once instead of 30 times. Within one pass the
            // answers also agree with each other.
            m_summary = orquil::browser::tools::SummariseSelection(Entries(kSourceActiveView), m_frame.ToolEntryFacts());
            // A zero timer fires when the event loop next runs, after the current pass. The frame
            // is its context object, so Qt drops the call if the frame is destroyed first and the
            // lambda does not touch a dead adapter.
            QTimer::singleShot(0, &m_frame, [this] { m_summary.reset(); });
        }
        return *m_summary;
    }
    bool FeatureEnabled(int feature) override { return IsFeatureEnabled(feature) != FALSE; }
    bool StopBrowsing() override { return m_frame.StopBrowsing(); }
    void SuspendWatchers() override { m_frame.SuspendFolderWatching(); }
    void ResumeWatchers() override { m_frame.ResumeFolderWatching(); }
    void ScanScope() override { m_frame.ScanScope(); }
    void CheckForNewFiles() override { m_frame.ExecuteCommand(VIEW_CHECKFORNEWFILES); }
    void SetToolRunning(int running) override { m_frame.m_toolRunning = running; }
    void BroadcastResults(const orquil::browser::tools::ToolResults& results) override
    {
        FileListCommandServices& services = GetFileListCommandServices();
        // Each kind of result goes to the installed broadcast service. Where that hook is empty,
        // this frame alone is told, so its own list still follows the tool's work. Empty tables
        // are not announced.
        if (results.changed.GetCount() > 0) {
            if (services.broadcastChanged)
                services.broadcastChanged(results.changed);
            else
                m_frame.OnDirEntriesChanged(results.changed);
        }
        // A tool writes beside each source: every run of outputs sharing a folder goes to that
        // folder, or a list showing it would never hear of them.
        for (const auto& [folder, run] : orquil::browser::tools::RunsByFolder(results.added, results.destination)) {
            if (services.broadcastAdded)
                services.broadcastAdded(folder, run, 1);
            else
                m_frame.OnDirEntriesAdded(folder, run, 1);
        }
        if (results.deleted.GetCount() > 0) {
            if (services.broadcastDeleted)
                services.broadcastDeleted(results.deleted);
            else
                m_frame.OnDirEntriesDeleted(results.deleted);
        }
        // An output written over an earlier one takes its place, pair by pair; an odd last entry is no pair.
        for (int i = 0; i + 1 < results.converted.GetCount(); i += 2) {
            // With five entries the loop handles 0 with 1 and 2 with 3, then stops at i = 4
            // because 5 < 5 fails. A pair with a null half is skipped without shifting the pairs
            // after it.
            const DirEntryRefCountPtr before = results.converted.GetAt(i);
            const DirEntryRefCountPtr after = results.converted.GetAt(i + 1);
            if (before.IsNull() || after.IsNull())
                continue;
            if (services.broadcastSwapped)
                services.broadcastSwapped(before, after);
            else
                m_frame.OnDirEntrySwapped(before, after);
        }
    }
    void NotifyUpdate(int code) override { m_frame.NotifyUpdate(code); }
    void ShowPropertiesMetadata() override
    {
        // Showing is not enough for a pane tabbed behind another one: raise brings its tab to the
        // front. The presets below are opened even when the frame has no such pane but does have
        // the bar.
        if (QDockWidget* pane = m_frame.GetPane(VIEW_PROPERTIES)) {
            pane->show();
            pane->raise();
            pane->activateWindow();
        }
        if (CPropertyBar2* bar = m_frame.GetPropertyBar())
            bar->OpenMetadataPresets();
    }
    bool ShowBurnBasket() override
    {
        QDockWidget* pane = m_frame.GetPane(VIEW_BURNBASKETBAR);
        if (!pane)
            return false;
        // The command toggles the pane, so it may run only while the pane is not visible. Going
        // through it instead of show() keeps the pane-toggle and option notifications of
        // TogglePane.
        if (!pane->isVisible())
            m_frame.ExecuteCommand(VIEW_BURNBASKETBAR);
        pane->raise();
        return true;
    }
    bool StretchWallpaperOption() override { return m_frame.StretchWallpaperOption(); }
    bool OnlineSessionActive() override
    {
        const CBrowser::ShareOnlineHooks& hooks = CBrowser::GetShareOnlineHooks();
        return hooks.sessionActive && hooks.sessionActive(m_frame);
    }
    bool AskEngineWarning(UINT text) override
    {
        CNoShowMessageBox box(&m_frame, text, orquil::browser::tools::kSimpleEngineCaption,
                              toolcommands::kWarningIcon);
        // The tick can be read only after the box has closed. Which button closed it is not passed
        // on; the result is just whether the user wants the warning no more.
        box.DoModal();
        return box.IsDontShowChecked() != FALSE;
    }
    bool SlideshowWarningEnabled() override
    {
        const std::optional<DWORD> value =
            toolcommands::ReadUserDword(toolcommands::kSlideShowSection, toolcommands::kShowWarningValue);
        // A missing value or one of another type leaves the warning on; only a stored 0 turns it
        // off.
        return !value || *value != 0;
    }
    void SetSlideshowWarningEnabled(bool enabled) override
    {
        HKEY key = nullptr;
        // Creates the key when it is missing, so the first choice can be stored. If that fails the
        // setting stays as it was, and SlideshowWarningEnabled goes on giving its former answer.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, toolcommands::kSlideShowSection.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        const DWORD value = enabled ? 1 : 0;
        RegSetValueExW(key, toolcommands::kShowWarningValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }
    void ShowMessage(UINT text, UINT caption, UINT icon) override
    {
        const std::u16string body = orquil::lang::LoadString(text);
        const std::u16string title = caption ? orquil::lang::LoadString(caption) : std::u16string();
        MessageBoxW(m_frame.GetSafeHwnd(), body.c_str(), title.c_str(), MB_OK | icon);
    }
    void ShowToolUnavailable(UINT) override
    {
        // One fixed text serves each command; the id passed in is not used.
        ShowMessage(orquil::browser::tools::kToolUnavailableText, orquil::browser::tools::kToolUnavailableCaption,
                    MB_ICONINFORMATION);
    }
    bool DeleteFile(const std::u16string& path) override
    {
        // The error_code overload reports trouble by returning false instead of throwing. A file
        // that was not there also gives false.
        std::error_code error;
        return std::filesystem::remove(std::filesystem::path(path), error);
    }

private:
    CBrowser& m_frame;
    std::optional<orquil::browser::tools::ToolSelection> m_summary;
};

// Frames that have already built their commands keep the services they got; a new factory reaches
// only those that call GetToolCommands for the first time later.
void CBrowser::SetToolServices(ToolServicesFactory factory)
{
    toolcommands::Factory() = std::move(factory);
}

CBrowser::ToolServicesFactory CBrowser::GetToolServices()
{
    return toolcommands::Factory();
}

void CBrowser::WrapToolServices(ToolsWrapper wrap)
{
    // The earlier factory is captured by value, so wrappers stack: after wrapping with A and then
    // B, B receives the tools that A returned. The facts and encoders pass through untouched.
    ToolServicesFactory previous = GetToolServices();
    SetToolServices([previous = std::move(previous), wrap = std::move(wrap)](CBrowser& frame) {
        ToolServices services;
        if (previous)
            services = previous(frame);
        // Gives the wrapper something to forward to, so it never has to handle null tools from an
        // earlier factory.
        if (!services.tools)
            services.tools = orquil::browser::tools::MakeDefaultBrowserTools(&frame);
        services.tools = wrap(frame, std::move(services.tools));
        return services;
    });
}

orquil::browser::tools::EntryFacts CBrowser::ToolEntryFacts() const
{
    return orquil::browser::tools::DefaultEntryFacts();
}

bool CBrowser::StretchWallpaperOption()
{
    // Stretching is the default when the options are missing or cannot be locked.
    if (COptions* options = GetFrameOptions()) {
        LockedSharedRef<CGenericOptions> generic = options->GetGenericOptions();
        auto guard = generic.GetGuard();
        if (CGenericOptions* group = guard.Lock())
            return group->StretchWallpaper != 0;
    }
    return true;
}

orquil::browser::tools::ToolCommands& CBrowser::GetToolCommands()
{
    // Built once per frame, at the first command run or state query. Each part that the factory
    // left out is filled in separately, so a factory may supply just the encoders, for example.
    if (!m_toolCommands) {
        ToolServices services;
        if (toolcommands::Factory())
            services = toolcommands::Factory()(*this);
        if (!services.tools)
            services.tools = orquil::browser::tools::MakeDefaultBrowserTools(this);
        // isImage stands for the whole group of facts: a factory that sets other facts but not
        // this one has them replaced by the frame's defaults.
        if (!services.facts.isImage)
            services.facts = ToolEntryFacts();
        if (!services.encoders.byExtension)
            services.encoders = orquil::browser::tools::EncoderLookupOf(ThePlugInManager());
        // The dispatcher is handed the adapter and the tools as dereferenced members, so both must
        // be in place before it is made and must stay as long as it is used.
        m_toolFrame = std::make_shared<ToolFrame>(*this);
        m_toolServices = std::move(services.tools);
        m_toolCommands = std::make_unique<orquil::browser::tools::ToolCommands>(
            *m_toolFrame, *m_toolServices, std::move(services.facts), std::move(services.encoders));
    }
    return *m_toolCommands;
}

void CBrowser::RegisterToolCommands()
{
    // The handlers capture the id by value and look up the dispatcher when they run, so
    // registering builds no services yet.
    for (const UINT command : orquil::browser::tools::AllToolCommands()) {
        OnCommand(command, [this, command] { GetToolCommands().Run(command); });
        OnUpdateCommandUI(command, [this, command](CCmdUI* state) {
            const std::optional<bool> enabled = GetToolCommands().State(command);
            // Batch developing takes what the Develop command would open.
            const bool developable =
                command != orquil::browser::tools::TOOLS_BATCH_RAW_PROCESSING || SelectionHasEditable(true);
            // No answer from State counts as enabled; only an explicit false disables. For
            // commands other than batch developing the second factor is true without looking at
            // the selection.
            state->Enable((!enabled || *enabled) && developable ? TRUE : FALSE);
        });
    }
}
