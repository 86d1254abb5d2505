#include "app/COrquilApp.h"

#include "shell/services/ShellConstants.h"

#include "app/ApplicationBackgroundEngine.h"
#include "app/ApplicationTaskQueries.h"
#include "app/BrowserStartupHost.h"
#include "imaging/develop/DevelopStages.h"
#include "app/CFamilyShellFrames.h"
#include "app/COrquilAppTrayHost.h"
#include "app/CShellDataManager.h"
#include "app/CrashFilter.h"
#include "app/LanguageStartUp.h"
#include "shell/services/PhotoEditors.h"
#include "shell/services/StandInScreenCaptureDlg.h"
#include "app/SingleInstance.h"
#include "app/DevelopMaskHook.h"
#include "develop/page/DevelopedPicture.h"
#include "app/frames/CIdleDriver.h"
#include "app/frames/ComponentManagerHostAdapter.h"
#include "imageio/CImageProfileResolver.h"
#include "shell/options/COptionsNewDatabaseDlg.h"
#include "shell/options/OptionsPageServices.h"
#include "shell/options/OptionsFieldPickers.h"
#include "shell/options/TilesPickerInstall.h"
#include "shell/services/COrquilUsageTracker.h"
#include "shell/services/CTrayWnd.h"
#include "shell/services/OptionGroupAccess.h"
#include "shell/services/PlugInMenuList.h"
#include "shell/services/ShellGlobals.h"
#include "shell/services/ShellHelpers.h"
#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CInfoPalette.h"
#include "manage/CBrowser.h"
#include "manage/CShellFrame.h"
#include "manage/EmbedCatalogInfo.h"
#include "catalog/conversion/CDBConverter.h"
#include "maintenance/CBackupWizard.h"
#include "platform/widgets/CWnd.h"
#include "maintenance/CDBMaintenance.h"
#include "maintenance/CScanWizard.h"
#include "filemodel/browse/FirstScreenDecodes.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/folders/DiscIndex.h"
#include "filemodel/ui/CVaultrineDialogs.h"
#include "options/BrowserOptions.h"
#include "options/ColorMgtOptions.h"
#include "options/OnlineOptions.h"
#include "output/presentations/GallivoDlg.h"
#include "output/print/PrintCommands.h"
#include "output/slideshow/SlideShowCommands.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/bars/COrquilToolbarCustomize.h"
#include "ui/sliders/SliderBitmapCache.h"
#include "viewer/Viewer.h"
#include "properties/editors/CGenericPropertyPickerDialog.h"
#include "properties/editors/CPropertyPickerDialog.h"
#include "properties/CMetadataPropsPickerDlg.h"
#include "properties/CPropsMainDlg.h"
#include "properties/presets/CMetadataPresetValues.h"
#include "properties/presets/CMetadataPresetsDlg.h"

#include "catalog/requests/CDatabaseRequestManager.h"
#include "core/CFeatureTable.h"
#include "core/RegistrySettings.h"
#include "core/ThreadLib.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataGroupDefn.h"
#include "imaging/NumericHelpers.h"
#include "imaging/OpenCLContext.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/HiveJournals.h"
#include "platform/registry/Registry.h"
#include "plugins/PlugInManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>

#if defined(ORQUIL_HAS_IMPORT_DIALOG)
#include "app/ImportCommandsInstall.h"
#endif
#if defined(ORQUIL_HAS_ACQUIRE)
#include "core/ProgramKey.h"
#include "import/acquire/AcquireProgram.h"
#include "import/CImportBackgroundTask.h"
#include "import/acquire/CameraCardArrival.h"
#include "import/acquire/DescriptionImport.h"
#include "filemodel/folders/CImportDescriptionDlgStandIn.h"
#include "platform/window/WindowFunctions.h"
#include "import/acquire/CAcquireDevicePages.h"
#include "import/acquire/CImportDescriptionDlg.h"
#include "import/acquire/CScreenCaptureDlg.h"
#include "import/acquire/CMobilePhoneWizard.h"
#include "options/AcquireOptions.h"
#endif

#include <algorithm>
#include <atomic>
#include <clocale>
#include <system_error>

namespace {

COrquilApp* g_application = nullptr;

/// Taken around the browse-result group tables by the frames' file lists and view filters.
CRITICAL_SECTION g_browseResultGroupLock;

constexpr UINT kNeedsSseString = 387;
constexpr UINT kCrashMessageString = 659;
constexpr UINT kApplicationTitleString = 57344;

bool HasPattern(const std::filesystem::path& file, std::string_view extension)
{
    return file.extension().string() == extension;
}

/// Deletes the files of the folder whose names match "*<extension>" or "<prefix>*<extension>";
/// folders longer than the system allows or empty ones are skipped.
void DeleteFilesMatching(const std::filesystem::path& folder, std::string_view prefix, std::string_view extension)
{
    if (folder.empty() || folder.native().size() > 4095)
        return;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        if (!item.is_regular_file(error))
            continue;
        const std::string name = item.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !HasPattern(item.path(), extension))
            continue;
        std::filesystem::remove(item.path(), error);
    }
}

std::u16string ApplicationTitle()
{
    return orquil::lang::LoadString(kApplicationTitleString);
}

int ShowMessage(HWND owner, const std::u16string& text, UINT type)
{
    const std::u16string title = ApplicationTitle();
    return MessageBoxW(owner, text.c_str(), title.c_str(), type);
}

} // namespace

COrquilApp::COrquilApp() : COrquilAppFrames(static_cast<IAppFrameHost&>(*this))
{
    g_application = this;
    m_stopRequestLayer = [] {
        StopDatabaseRequests();
        ShutdownDatabaseRequests();
    };
    m_dataManagerFactory = &CreateShellDataManager;
    orquil::app::InstallBrowserStartupHost(*this);
    // A frame the command line opens registers with the manager before start-up fills it.
    CBrowser::SetComponentManager(&m_componentManager);
}

IBrowserFrameHost::ImportTaskState COrquilApp::QueryImportTask()
{
#if defined(ORQUIL_HAS_IMPORT_DIALOG)
    return QueryRunningImport();
#else
    return {};
#endif
}

void COrquilApp::StopImportTask(HWND frame)
{
#if defined(ORQUIL_HAS_IMPORT_DIALOG)
    StopRunningImport(frame);
#else
    (void)frame;
#endif
}

COrquilApp::~COrquilApp()
{
    // The families use the data manager and the tray: they go first.
    m_idleDriver.reset();
    m_frames.reset();
    CloseRemainingFamilies();
    m_tray.reset();
    // The sets save what they made while the hooks still answer.
    DeleteOptionSets();
    DeleteGlobalOptions();
    RemoveOptionHooks();
    orquil::app::RemoveBrowserStartupHost(*this);
    CBrowser::SetComponentManager(nullptr);
    if (g_application == this)
        g_application = nullptr;
}

COrquilApp* COrquilApp::Get()
{
    return g_application;
}

std::u16string COrquilApp::GetAppKeyPath()
{
    return kProgramRegistryKey;
}

void COrquilApp::SetFrames(std::unique_ptr<IShellFrames> frames)
{
    m_frames = std::move(frames);
}

HWND COrquilApp::GetMainWindow() const
{
    return m_tray ? m_tray->GetSafeHwnd() : nullptr;
}

std::filesystem::path COrquilApp::TemporaryFolder()
{
    const auto folder = orquil::store::CacheFolder() / "temp";
    orquil::store::EnsureFolder(folder);
    std::error_code error;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return folder;
}

BOOL COrquilApp::InitInstance(std::u16string_view commandLine)
{
    OutputDebugStringA("\nOrquil starting...\n");
    // Before any thread or helper process starts: they all keep the stores found from here.
    orquil::store::AnchorOrquilHome();
    InitializeCriticalSection(&g_browseResultGroupLock);
    // The classes of values (file sizes, focal lengths, ...) that the grouping and the category
    // trees' metadata rows offer.
    CMetadataGroupDefnStore::InitLock();

    // Language: without it nothing can be shown, not even an error.
    if (m_executable.empty())
        m_executable = orquil::app::ExecutablePath();
    m_languageId = orquil::app::ReadResourceLangID(m_executable);
    if (!orquil::lang::IsBundleLoaded() && !orquil::app::LoadLanguageLibrary(m_executable))
        return FALSE;

    if (!HasCpuFeature(1)) {
        ShowMessage(nullptr, orquil::lang::LoadString(kNeedsSseString), MB_OK);
        return FALSE;
    }
    std::setlocale(LC_CTYPE, "");

    if (!CheckSingleInstance(kProgramRegistryKey, commandLine))
        return FALSE;
    if (orquil::text::EqualsNoCase(commandLine, u"/kill"))
        return FALSE;

    // Write keys first: a new user's per-user key must exist before reads fall back to it.
    m_settings = std::make_unique<CRegistrySettings>();
    m_settings->SetWriteKey(HKEY_LOCAL_MACHINE, kProgramRegistryKey);
    m_settings->SetFallbackWriteKey(HKEY_CURRENT_USER, kProgramRegistryKey);
    m_settings->SetReadKey(HKEY_CURRENT_USER, kProgramRegistryKey);
    m_settings->SetFallbackReadKey(HKEY_LOCAL_MACHINE, kProgramRegistryKey);

    DWORD useExceptionFilter = 1;
    DWORD enableOpenCL = 1;
    WithOptionGroup(GetGlobalOptions(), [&](CGlobalOptions& global) {
        useExceptionFilter = global.UseExceptionFilter;
        enableOpenCL = global.EnableOpenCL;
    });
    InstallCrashExceptionFilter(useExceptionFilter != 0, orquil::lang::LoadString(kCrashMessageString));
    GetPlugInManager().SetHandleExceptions(useExceptionFilter ? 1 : 0);
    m_initialised = 1;

    const std::u16string title = ApplicationTitle();
    if (!title.empty() && QCoreApplication::instance())
        QCoreApplication::setApplicationName(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
    if (QCoreApplication::instance())
        QCoreApplication::setOrganizationName(QStringLiteral("ZEL Systems"));
    const ProductNameStrings& product = GetProductNameStrings();
    orquil::sliders::SetSliderCacheProduct(product.displayName, product.edition);

    InstallCallbackTables();
    InstallOptionHooks();
    if (QCoreApplication::instance())
        InstallFolderModelDialogs(orquil::lang::GetResourceHandle());

    // Every XMP read or write needs the toolkit; without it the program still browses and views.
    try {
        RegisterXmpNamespaces();
    } catch (...) {
        OutputDebugStringA("XMP toolkit could not be started\n");
    }
    ThreadLib::Initialize(31, static_cast<LANGID>(orquil::lang::GetBundleLanguage()));
    m_threadLibraryUp = true;

    const std::u16string basePath = GetCatalogBasePath();
    if (IsCrashDetected())
        CleanUpAfterCrash(basePath);
    else
        SetCrashDetected(1);
    m_crashStepRan = 1;
    // After the crash clean-up, which removes the catalogue's indexes; the catalogue is then made
    // beside the plug-in scan and the first frame instead of after them.
    StartCatalogOpenAhead(basePath, commandLine);
    // The first frame's plug-in scan likewise: a first start probes every library.
    StartPlugInScanAhead(commandLine);

    CDIBFactory::CreateInstance();
    OpenCLContext::CreateInstanceOnFirstUse(orquil::lang::GetResourceHandle(), enableOpenCL ? 1 : 0);

    {
        // Loading the burn-basket group hands the stored disc identification mode to the folder
        // model. The first frame takes this set over, so these groups are read once and not
        // written back at start.
        auto options = std::make_unique<COptions>(kProgramRegistryKey);
        DWORD scheme = 2;
        WithOptionGroup(options->GetGenericOptions(), [&](CGenericOptions& generic) { scheme = generic.ColorScheme; });
        LoadColorScheme(scheme);
        options->GetBurnBasketOptions();
        StartFirstScreenDecodes(commandLine, *options);
        KeepStartUpOptions(std::move(options));
    }
    InstallBarServices();

    if (!m_frames)
        m_frames = std::make_unique<CFamilyShellFrames>(*this);
    StartupCommandInfo info;
    const BOOL result = ProcessCommandLine(info, commandLine);

    m_componentManager.Init();
    GetDataManager(basePath, 0);
    // The option pages open the tiles field picker over the data manager's metadata fields.
    orquil::browser::InstallTilesFieldPicker([this]() -> CMetadataHandler* {
        CDataManager* manager = m_dataManager ? m_dataManager->GetDataManager() : nullptr;
        return manager ? manager->GetMetadataHandler() : nullptr;
    });
    // ... the generic field picker, which chooses the preview's photo information, and the column picker.
    {
        orquil::options::OptionsFieldPickers pickers = orquil::options::GetOptionsFieldPickers();
        pickers.generic = [this](void*, std::vector<METADATA_TAG>& tags, QWidget* parent,
                                 const std::vector<METADATA_TAG>& defaults, int mode) -> INT_PTR {
            CDataManager* manager = m_dataManager ? m_dataManager->GetDataManager() : nullptr;
            CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
            if (!handler || !handler->IsBuilt())
                return IDCANCEL;
            CGenericPropertyPickerDialog picker(handler, tags, parent, &defaults, true);
            // Mode 1 chooses one field.
            picker.SetMultiChoice(mode != 1);
            const INT_PTR result = picker.DoModal();
            if (result == IDOK)
                tags = picker.GetTags();
            return result;
        };
        // The details page's column picker writes the columns into the file-list group itself.
        pickers.columns = [this](orquil::options::IOptionsDataManager*, LockedSharedRef<CFileListOptions> fileList,
                                 QWidget* parent) -> INT_PTR {
            CDataManager* manager = m_dataManager ? m_dataManager->GetDataManager() : nullptr;
            CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
            if (!handler || !handler->IsBuilt())
                return IDCANCEL;
            CPropertyPickerDialog picker(handler, std::move(fileList), parent);
            return picker.DoModal();
        };
        // The properties page's button opens the metadata view picker.
        pickers.propertyPane = [this](void*, LockedSharedRef<CGenericOptions>, QWidget* parent) -> INT_PTR {
            CDataManager* manager = m_dataManager ? m_dataManager->GetDataManager() : nullptr;
            CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
            if (!handler || !handler->IsBuilt())
                return IDCANCEL;
            CMetadataPropsPickerDlg picker(manager, kProgramRegistryKey, parent);
            return picker.DoModal();
        };
        // The info palette's bottom line shows one field, chosen as on the options page, in the
        // Manage frame's preview as in the viewer.
        CInfoPalette::SetFieldPicker([generic = pickers.generic](CMetadataHandler*, std::vector<METADATA_TAG>& fields,
                                                                  QWidget* parent) {
            return generic(nullptr, fields, parent, {CBrowserOptions::kDefaultPhotoInfoTag}, 1) == IDOK;
        });
        orquil::options::SetOptionsFieldPickers(std::move(pickers));
    }
    // The metadata tab reaches the stored presets and their dialog through these.
    CPropsMainDlg::SetPresetServices(
        {[](const std::u16string& name) -> std::unique_ptr<IPresetValues> {
             return std::make_unique<CMetadataPresetValues>(name);
         },
         [](CDataManager* data, QWidget* parent) -> std::u16string {
             std::u16string folder;
             {
                 LockedSharedRef<CGlobalOptions> global = orquil::options::GetOptionsGlobalOptions();
                 auto guard = global.GetGuard();
                 if (CGlobalOptions* values = guard.Lock())
                     folder = values->GetMetadataPresetsFolder();
             }
             CMetadataPresetsMainDlg dialog(data, parent, folder);
             dialog.DoModal();
             return dialog.GetCurrentPresetName();
         }});
    // The file list's in-place rename checks names as every other rename does.
    CAdvancedFileListCtrl::SetNameValidator(
        [](HWND owner, std::u16string_view name) { return ValidateFileNameWithMessage(nullptr, owner, name); });
    orquil::backup::SetBackupNameValidator([](QWidget* owner, std::u16string_view name) {
        return ValidateFileNameWithMessage(nullptr, orquil::widgets::HandleFromWidget(owner), name) != FALSE;
    });
    // The option pages reach the application-wide group and the decoders through these.
    orquil::options::SetOptionsGlobalOptionsSource([this]() { return GetGlobalOptions(); });
    CBrowser::SetCatalogServices(MakeCatalogServices());
    CBrowser::SetEmbedServices(orquil::embed::MakeEmbedServices());
    InstallCatalogConverters();
    {
        CBrowser::CatalogWizards wizards;
        wizards.catalogScan = [](CBrowser& browser, const CDirRefTable* folders) {
            orquil::maintenance::RunScanWizard(&browser, folders);
        };
        wizards.backup = [](CBrowser& browser) {
            IShellDataManager* data = browser.GetFrameDataManager();
            const std::unique_ptr<CDBMaintenance> maintenance =
                CDBMaintenance::Make(data ? data->GetCatalogPath() : std::u16string(), kProgramRegistryKey);
            if (maintenance)
                maintenance->SetDataManager(browser.GetDataManager());
            return maintenance && maintenance->RunBackup(browser.GetSafeHwnd(), kProgramRegistryKey, data);
        };
        wizards.restore = [](CBrowser& browser) {
            IShellDataManager* data = browser.GetFrameDataManager();
            const std::unique_ptr<CDBMaintenance> maintenance =
                CDBMaintenance::Make(data ? data->GetCatalogPath() : std::u16string(), kProgramRegistryKey);
            return maintenance ? maintenance->RunRestore(browser.GetSafeHwnd()) : 0;
        };
        wizards.optimize = [](CBrowser& browser) {
            IShellDataManager* data = browser.GetFrameDataManager();
            const std::unique_ptr<CDBMaintenance> maintenance =
                CDBMaintenance::Make(data ? data->GetCatalogPath() : std::u16string(), kProgramRegistryKey);
            return maintenance && maintenance->RunOptimize(browser.GetSafeHwnd());
        };
        wizards.maintenance = [](CBrowser& browser) {
            IShellDataManager* data = browser.GetFrameDataManager();
            const std::unique_ptr<CDBMaintenance> maintenance =
                CDBMaintenance::Make(data ? data->GetCatalogPath() : std::u16string(), kProgramRegistryKey);
            const auto resolve = [data](const std::u16string& path) {
                return data ? data->GetEntryFromPath(path) : DirEntryRefCountPtr();
            };
            return maintenance ? maintenance->RunFolderMaintenance(browser.GetSafeHwnd(), kProgramRegistryKey, resolve,
                                                                   IsFeatureEnabled(0) != FALSE)
                               : 0;
        };
        wizards.exportInformation = [](CBrowser& browser, int mode, const std::vector<std::int64_t>& ids) {
            IShellDataManager* data = browser.GetFrameDataManager();
            const std::unique_ptr<CDBMaintenance> maintenance =
                CDBMaintenance::Make(data ? data->GetCatalogPath() : std::u16string(), kProgramRegistryKey);
            if (maintenance)
                maintenance->RunExportWizard(browser.GetSafeHwnd(), mode, ids);
        };
        wizards.conversion = [](CBrowser& browser) {
            IShellDataManager* data = browser.GetFrameDataManager();
            const std::unique_ptr<CDBMaintenance> maintenance =
                CDBMaintenance::Make(data ? data->GetCatalogPath() : std::u16string(), kProgramRegistryKey);
            if (maintenance)
                maintenance->SetAssetReReader([&browser](const std::vector<std::int64_t>& assetIds) {
                    CDataManager* manager = browser.GetDataManager();
                    if (!manager)
                        return;
                    CDirRefTable entries;
                    for (std::int64_t id : assetIds)
                        if (DirEntryRefCountPtr entry = manager->GetDirEntryFromAssetID(id))
                            entries.Add(entry);
                    browser.RescanEntries(std::move(entries), 1);
                });
            return maintenance && maintenance->RunConversion(browser.GetSafeHwnd());
        };
        wizards.importCatalog = [](CBrowser& browser) {
            IShellDataManager* data = browser.GetFrameDataManager();
            const std::unique_ptr<CDBMaintenance> maintenance =
                CDBMaintenance::Make(data ? data->GetCatalogPath() : std::u16string(), kProgramRegistryKey);
            return maintenance && maintenance->RunImportWizard(browser.GetSafeHwnd());
        };
        wizards.restartNeeded = [] { return CDBMaintenance::RestartNeeded(); };
        CBrowser::SetCatalogWizards(std::move(wizards));
    }
#if defined(ORQUIL_HAS_ACQUIRE)
    {
        CBrowser::AcquireServices acquire;
        acquire.scanner = [](CBrowser& browser) {
            COptions* options = browser.GetOptions();
            if (!options)
                return;
            LockedSharedRef<CAcquireOptions> group = options->GetAcquireOptions();
            CAcquireOptions* values = group.GetGuard().Lock();
            // Files the scanner writes are not changes of the folders on view.
            const int watching = browser.SuspendFolderWatching();
            const orquil::acquire::AcquireRunResult run =
                orquil::acquire::RunAcquireWizard(&browser, values, 1, BrowserAcquireServices(browser), nullptr);
            if (watching)
                browser.ResumeFolderWatching();
            if (run.result == orquil::acquire::ID_WIZFINISH && values && values->AcquireBrowseImages &&
                !run.folder.empty())
                browser.ShowAcquiredFiles(run.folder, run.files);
        };
        acquire.phone = [](CBrowser& browser) {
            orquil::acquire::CMobilePhoneSync model(kProgramRegistryKey);
            orquil::acquire::CMobilePhoneWizard wizard(&browser, model, [&browser](const std::u16string& folder) {
                browser.BrowseFolderAtPath(folder);
            });
            const orquil::acquire::AcquireWizardServices services = BrowserAcquireServices(browser);
            wizard.pictures = services.pictures;
            wizard.thumbAspect = services.thumbAspect;
            wizard.DoModal();
        };
        acquire.descriptions = [](CBrowser& browser) {
            DirEntryRefCountPtr folder;
            browser.GetSingleScopeFolder(folder);
            IShellDataManager* data = browser.GetFrameDataManager();
            orquil::acquire::RunImportDescriptionsCommand(
                &browser, folder.IsNull() ? std::u16string() : folder->GetPath(),
                [data](const std::u16string& path, const std::u16string& caption) {
                    const DirEntryRefCountPtr entry = data ? data->GetEntryFromPath(path) : DirEntryRefCountPtr();
                    // Catalogued first where it is not yet.
                    if (entry.IsNull() || entry->GetAssetID(2) == 0 || !entry->GetAsset())
                        return false;
                    return entry->GetAsset()->SetCaption(caption, 0, false);
                });
        };
        // A catalogued disc's folders give their descriptions to the disc's catalogued files.
        ::CImportDescriptionDlg::SetRunner([this](const ::CImportDescriptionDlg::Call& call) {
            CDataManager* manager = m_dataManager ? m_dataManager->GetDataManager() : nullptr;
            if (!manager || call.sourceRoot.empty() || call.destinationRoot.empty())
                return true;
            orquil::acquire::DescriptionImportServices services;
            services.setCaption = [manager](const std::u16string& path, const std::u16string& caption) {
                const DirEntryRefCountPtr entry = manager->GetDirEntryFromPath(path, {});
                if (entry.IsNull() || entry->GetAssetID(2) == 0 || !entry->GetAsset())
                    return false;
                return entry->GetAsset()->SetCaption(caption, 0, false);
            };
            const std::atomic<bool> cancel{false};
            orquil::acquire::ImportDescriptionFolderList(call.folders, call.destinationRoot, call.sourceRoot, services,
                                                         cancel);
            return true;
        });
        // Tools > Screen Capture of the Manage frame, the viewer and the tray: one dialog over
        // all the program's frames, with the default external editor.
        auto runCapture = [this](QWidget* parent, const std::vector<QWidget*>& frames, const std::u16string* folder,
                                 const std::u16string* editor) {
            orquil::acquire::CScreenCaptureDlg dialog(parent);
            dialog.SetCallerFlag(1);
            dialog.SetFrameWindows(frames);
            if (editor) {
                dialog.SetEditorPath(*editor);
            } else {
                CPhotoEditorList editors;
                editors.keyPath = std::u16string(kProgramRegistryKey) + u"\\Editors";
                LoadPhotoEditors(editors);
                if (editors.defaultIndex >= 0 && static_cast<std::size_t>(editors.defaultIndex) < editors.editors.size())
                    dialog.SetEditorPath(editors.editors[static_cast<std::size_t>(editors.defaultIndex)].programPath);
            }
            if (folder)
                dialog.SetStartFolder(folder->empty() ? orquil::app::ExecutablePath().parent_path().u16string() : *folder,
                                      true);
            else
                dialog.SetStartFolder({}, false);
            dialog.SetOwnerWindow(GetMainWindow());
            return dialog.DoModal();
        };
        acquire.screenCapture = [this, runCapture](CBrowser& browser) {
            DirEntryRefCountPtr folder;
            browser.GetSingleScopeFolder(folder);
            const std::u16string path = folder.IsNull() ? std::u16string() : folder->GetPath();
            std::vector<QWidget*> frames;
            GetAllFrames(frames, false);
            runCapture(&browser, frames, &path, nullptr);
        };
        Viewer::SetScreenCaptureRunner([this, runCapture](QWidget* viewer, const std::u16string& pictureFolder) {
            std::vector<QWidget*> frames;
            GetAllFrames(frames, false);
            runCapture(viewer, frames, &pictureFolder, nullptr);
        });
        // The tray's own set-up (its frames and editor) stands; it gives no folder.
        ::CScreenCaptureDlg::SetRunner([runCapture](QWidget* owner, const ::CScreenCaptureDlg::Run& settings) {
            return runCapture(owner, settings.windowsToMinimise, nullptr, &settings.editorProgram);
        });
        CBrowser::SetAcquireServices(std::move(acquire));
        // Edit Memory Card Syncs: a card's rules in the acquire wizard's dialog.
        CBrowser::SyncServices syncs = CBrowser::GetSyncServices();
        syncs.editCard = [](CBrowser& browser, CDBSyncDeviceRec& record) {
            return orquil::acquire::EditAcquireCardRules(&browser, record);
        };
        CBrowser::SetSyncServices(std::move(syncs));
        // A camera card that comes is acquired by its sync rules (a new card is set up first).
        m_cameraCards = std::make_shared<orquil::acquire::CCameraCardWatcher>(
            GetVolumeProvider(), [this](const std::u16string& root) {
                // The user who is choosing what to import is not interrupted.
                if (!m_frames || m_frames->IsAcquireWizardOpen() || orquil::import::IsImportDialogOpen())
                    return;
                HWND browser = m_frames->FindActiveBrowser();
                if (!browser)
                    browser = m_frames->NewBrowserFrame(true);
                if (!browser)
                    return;
                auto record = std::make_unique<CBrowser::DeviceRecord>();
                record->kind = 0;
                record->root = root;
                record->memoryCardSync = true;
                orquil::window::PostOwnedMessage(browser, CBrowser::WM_DEVICE_ARRIVED, 0, std::move(record));
            });
    }
#endif
#if defined(ORQUIL_HAS_IMPORT_DIALOG)
    InstallImportCommands();
#endif
    // The correction filters' services, so a filter used on its own (Edit mode's lens page) finds
    // them before any develop render has run.
    BoundDevelopStageOperations();
    orquil::options::SetOptionsDecoderReloader([this]() { GetPlugInManager().ReloadDecoderOptions(); });
    StartApplicationBackgroundEngine(GetDataSideManager(m_dataManager.get()));
    // Frames the command line opened came before the engine: they hear its task notices too.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->property(kFrameWindowMarkerProperty).value<quintptr>() == kFrameWindowMarker)
                if (auto* frame = dynamic_cast<CShellFrame*>(widget))
                    frame->AttachToBackgroundEngine();
    // Component libraries reach the host through the adapter; it gets the first frame's options
    // when the command line already opened a frame.
    m_hostAdapter = std::make_unique<ComponentManagerHostAdapter>();
    m_hostAdapter->SetHostOptions(GetFirstOptions());
    m_hostAdapter->SetDataManager(GetDataSideManager(m_dataManager.get()));
    m_componentManager.SetHostAdapter(m_hostAdapter.get());

    if (m_createTray) {
        ResolveShellIntegrationProfilePath(m_executable.parent_path());
        m_trayHost = CreateAppTrayHost(*this);
        m_tray = std::make_unique<CTrayWnd>(*m_trayHost);
        m_tray->CreateHidden();
        GetSingleInstanceState().SetTrayWindow(m_tray->GetSafeHwnd());
        if (GetShowTrayIcon())
            m_tray->AddTrayIcon();
    }

    RunQueuedRequests();
    InstallDevelopPreparationHook();
    // Pictures shown or written outside Develop mode develop as its Done renders them.
    InstallPictureDeveloper();
    orquil::slideshow::InstallSlideShowCommands();
    orquil::presentations::InstallPresentationCommands();
    orquil::print::InstallPrintCommands();
    StartIdleDriver();
    OutputDebugStringA("Startup complete.\n");
    return result;
}

namespace {

// Only 0, 1 and 2 are modes: anything else would let no disc match.
void ApplyVaultrineIdMode(std::int32_t mode)
{
    SetVaultrineIdMode(mode >= 0 && mode <= 2 ? mode : 1);
}

// The colour group last loaded goes to the data manager, when there is one.
void HandColorOptionsToDataManager(LockedSharedRef<IColorManagementOptions> options)
{
    COrquilApp* app = COrquilApp::Get();
    IShellDataManager* shell = app ? app->GetCurrentDataManager() : nullptr;
    if (CDataManager* data = shell ? shell->GetDataManager() : nullptr)
        data->SetColorManagementOptions(std::move(options));
}

// The catalogue page shows and switches the application-wide catalogue file.
LockedSharedRef<CGlobalOptions> GlobalOptionsForPages()
{
    COrquilApp* app = COrquilApp::Get();
    return app ? app->GetGlobalOptions() : LockedSharedRef<CGlobalOptions>();
}

} // namespace

void COrquilApp::InstallOptionHooks()
{
    // Groups sit below the folder model: this is their only way there. The colour scheme they
    // save is the process-wide one of core.
    CBurnBasketOptions::SetIdModeSink(&ApplyVaultrineIdMode);
    // The online client comes with the first online frame: the limits are kept and handed to it.
    static CForwardingTransferLimits transfers;
    COnlineOptions::SetProgramTransferManager(&transfers);
    CColorMgtOptions::SetDataManagerSink(&HandColorOptionsToDataManager);
    orquil::options::COptionsNewDatabaseDlg::SetGlobalOptionsProvider(&GlobalOptionsForPages);
}

void COrquilApp::RemoveOptionHooks()
{
    CBurnBasketOptions::SetIdModeSink(nullptr);
    COnlineOptions::SetProgramTransferManager(nullptr);
    CColorMgtOptions::SetDataManagerSink(nullptr);
    orquil::options::COptionsNewDatabaseDlg::SetGlobalOptionsProvider(nullptr);
}

CBrowser::CatalogServices COrquilApp::MakeCatalogServices()
{
    CBrowser::CatalogServices services;
    services.countVisibleFrames = [this] { return CountVisibleFrames(); };
    services.setCatalogOperation = [this](bool on) { SetForwardingBlocked(on); };
    services.hideAllFrames = [this] { HideAllFrames(); };
    services.requestRestart = [this] {
        RequestRestart();
        if (HWND main = GetMainWindow())
            PostMessageW(main, WM_CLOSE, 0, 0);
    };
    services.globalOptions = [this] { return GetGlobalOptions(); };
    services.applyTrayIcon = [this] {
        if (GetShowTrayIcon())
            AddTrayIcon();
        else
            RemoveTrayIcon();
    };
    services.endCatalogJobs = [this](CBrowser& browser) {
        orquil::browse::CBrowseAndScanManager* manager = browser.GetBrowseAndScanManager();
        const bool ended = !manager || manager->CancelAllAndWait();
        if (m_dataManager)
            m_dataManager->CancelAllJobsAndWait();
        return ended;
    };
    services.closeCatalogConnections = [this] {
        CDataManager* manager = m_dataManager ? m_dataManager->GetDataManager() : nullptr;
        CCatalogAccess* gateway = manager ? manager->GetCatalogGateway() : nullptr;
        return gateway ? CDatabaseRequestManager::Global().CloseCatalogConnections(&gateway->GetHandle()) : 0;
    };
    services.defaultCatalogFolder = [] { return DefaultCatalogFolder(); };
    return services;
}

void COrquilApp::InstallBarServices()
{
    SetKnownCommandExtensionRows(KnownCommandExtensionRows());
    COrquilToolbarCustomize::SetClosedHook([this](QWidget* frame, int frameKind) { OnCustomizeClosed(frame, frameKind); });
    COrquilStatusBar::SetDefaultTasks(&GetApplicationStatusBarTasks());
}

int COrquilApp::ExitInstance()
{
    m_settings.reset();
    COrquilToolbarCustomize::SetClosedHook({});
    COrquilStatusBar::SetDefaultTasks(nullptr);

    StopRequestMonitor();

    m_idleDriver.reset();
    if (m_initialised) {
        if (m_frames)
            m_frames->CloseAllFamilies();
        // Families whose Manage frame stayed (or that have none) go too: their browse and scan
        // workers end with them, before what the workers use.
        CloseRemainingFamilies();
        m_componentManager.Shutdown();
        m_componentManager.SetHostAdapter(nullptr);
        m_hostAdapter.reset();
        // Workers first: jobs are cancelled and awaited, then the catalogue request layer stops,
        // and only then does the data manager go, so no worker touches what it freed.
        StopApplicationBackgroundEngine();
        if (m_dataManager)
            m_dataManager->CancelAllJobsAndWait();
        // A start's first-screen decodes use the decoders: they end before the plug-ins go.
        orquil::browse::EndFirstScreenDecodes();
        EndCatalogOpenAhead();
        // A scan ahead never waited for (a start that ended early) ends before the thread library.
        GetPlugInManager().AwaitScanAhead();
        if (m_stopRequestLayer)
            m_stopRequestLayer();
        if (CDataManager* data = GetDataSideManager(m_dataManager.get()))
            m_catalogExitCode = std::max(m_catalogExitCode, data->GetExitCode());
        m_dataManager.reset();
        // Extracted profiles are found again by name; a folder grown to a thousand is emptied.
        TrimProfileCache(ProfileCacheFolder());
        ShutDownXmpToolkit();
        if (m_threadLibraryUp) {
            ThreadLib::Shutdown();
            m_threadLibraryUp = false;
        }
        // The association check writes the global group: it ends before the group is saved.
        if (m_tray)
            m_tray->Shutdown();
        orquil::options::SetOptionsGlobalOptionsSource({});
        CBrowser::SetCatalogServices({});
        CBrowser::SetEmbedServices({});
        CBrowser::SetCatalogWizards({});
        CBrowser::SetAcquireServices({});
#if defined(ORQUIL_HAS_ACQUIRE)
        Viewer::SetScreenCaptureRunner({});
        ::CScreenCaptureDlg::SetRunner({});
        ::CImportDescriptionDlg::SetRunner({});
#endif
        m_cameraCards.reset();
        CBrowser::SetSyncServices({});
        CBrowser::SetImportCommand({});
        CBrowser::SetDeviceServices({});
        orquil::options::SetOptionsDecoderReloader({});
        DeleteGlobalOptions();
        GetPlugInManager().Shutdown();
        CMetadataGroupDefnStore::DeleteLock();
        DeleteCriticalSection(&g_browseResultGroupLock);
    }

    const bool firstInstance = IsFirstInstance();
    if (firstInstance)
        DeleteFilesMatching(TemporaryFolder(), "ZEL", ".wav");
    if (m_restartRequested) {
        const std::filesystem::path program = m_executable.empty() ? orquil::app::ExecutablePath() : m_executable;
        if (HANDLE process = orquil::StartProcess(program, {}))
            CloseHandle(process);
    }
    m_tray.reset();
    m_frames.reset();
    ReleaseUsageTracker();
    RemoveFolderModelDialogs();
    CDIBFactory::DestroyInstance();
    OpenCLContext::DestroyInstance();
    orquil::lang::UnloadBundle();
    // Only a run that got as far as the crash check may say it ended cleanly.
    if (firstInstance && m_crashStepRan)
        SetCrashDetected(0);
    // Last of the settings writes: the next start then opens the settings without a journal to
    // read through.
    orquil::registry::FoldHiveJournals();
    return m_catalogExitCode;
}

void COrquilApp::CleanUpAfterCrash(const std::u16string& catalogBasePath)
{
    const auto temporary = TemporaryFolder();
    for (const char* extension : {".dbf", ".fpt", ".cdx"})
        DeleteFilesMatching(temporary, "", extension);
    if (!catalogBasePath.empty())
        DeleteFilesMatching(std::filesystem::path(orquil::text::Utf16ToUtf8(catalogBasePath)), "", ".cdx");
}

std::int32_t COrquilApp::IsCrashDetected()
{
    CRegistrySettings key;
    key.SetReadKey(HKEY_CURRENT_USER, kProgramRegistryKey);
    return key.ReadInt(u"CrashDetected", 0);
}

void COrquilApp::SetCrashDetected(std::int32_t value)
{
    CRegistrySettings key;
    key.SetWriteKey(HKEY_CURRENT_USER, kProgramRegistryKey);
    key.WriteInt(u"CrashDetected", value);
}

LockedSharedRef<CGlobalOptions> COrquilApp::GetGlobalOptions()
{
    if (m_globalOptionsHolder.IsNull()) {
        m_globalOptions = std::make_unique<CGlobalOptions>(kProgramRegistryKey);
        m_globalOptionsHolder.Reset(m_globalOptions.get());
    }
    return m_globalOptionsHolder;
}

void COrquilApp::DeleteGlobalOptions()
{
    // Its destructor saves it.
    m_globalOptions.reset();
    m_globalOptionsHolder.Release();
}

std::u16string COrquilApp::GetCatalogBasePath()
{
    std::u16string file = GetCurrentCatalogFile();
    if (file.empty())
        file = GetCatalogFileOption();
    // The extension's dot: one in a folder's name ("~/.local", "my.photos") is no extension.
    const auto slash = file.rfind(u'/');
    const auto dot = file.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return file.substr(0, dot);
}

std::u16string COrquilApp::GetUILanguageCode() const
{
    if (m_languageId == u"1033")
        return u"en";
    const QString code = QLocale(QLocale::system()).name().left(2);
    return code.isEmpty() ? u"en" : code.toStdU16String();
}

IShellDataManager* COrquilApp::GetDataManager(const std::u16string& basePath, int value)
{
    if (!m_dataManager && m_dataManagerFactory) {
        m_dataManager = m_dataManagerFactory(basePath, orquil::lang::LoadString(1), value);
        HandOverCatalogOpenAhead();
        if (m_hostAdapter)
            m_hostAdapter->SetDataManager(GetDataSideManager(m_dataManager.get()));
    }
    return m_dataManager.get();
}

BOOL COrquilApp::CheckSingleInstance(const std::u16string& programKey, std::u16string_view commandLine)
{
    return GetSingleInstanceState().Check(programKey, commandLine) ? TRUE : FALSE;
}

void COrquilApp::StopRequestMonitor()
{
    SingleInstanceState& instance = GetSingleInstanceState();
    // Requests that came too late would run on services being taken down: dropped.
    for (const std::u16string& dropped : instance.Stop()) {
        (void)dropped; // its text may name the user's files: not logged
        OutputDebugStringA("A forwarded request came too late and was dropped\n");
    }
    instance.SetTrayWindow(nullptr);
}

void COrquilApp::RunQueuedRequests()
{
    for (const std::u16string& request : GetSingleInstanceState().MarkReadyAndTakeQueue())
        RunForwardedRequest(request);
}
