#include "app/ImportCommandsInstall.h"

#include "app/ApplicationBackgroundEngine.h"
#include "manage/CBrowser.h"
#include "core/ProgramKey.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "import/IImportHost.h"
#include "import/ImportTypes.h"
#include "import/dialog/CImportMetadataHost.h"
#include "import/dialog/CImportSmallDlg.h"
#include "import/dialog/ImportCommands.h"
#include "platform/widgets/CWnd.h"
#include "options/AcquireOptions.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "platform/window/PromptService.h"
#include "shell/options/OptionsPageServices.h"
#include "options/GlobalOptions.h"
#include "properties/presets/CMetadataPresetsDlg.h"
#include "ui/bars/COrquilStatusBar.h"

#if defined(ORQUIL_HAS_ACQUIRE)
#include "core/ProgramKey.h"
#include "filemodel/CDirEntry.h"
#include "import/CDeviceFileList.h"
#include "import/acquire/AcquireProgram.h"
#include "import/acquire/CAcquireFLControllerWIA.h"
#include "options/ThumbnailOptions.h"
#endif

#include <QPointer>

namespace {

using orquil::importdialog::ImportDialogContext;

/// The import entry's answer that the source is for the acquire wizard.
constexpr int kImportForAcquire = 4;

/// The run writes the files' IPTC values, catalogues the files with their import-time fields,
/// categories and dates, and turns them upright. One host serves every run (the data manager is
/// the program's).
IImportHost& ProgramHost(CDataManager* data)
{
    static IImportHost copying;
    static std::unique_ptr<orquil::importdialog::CImportMetadataHost> writing;
    CMetadataHandler* handler = data != nullptr ? data->GetMetadataHandler() : nullptr;
    if (!writing && handler != nullptr)
        writing = std::make_unique<orquil::importdialog::CImportMetadataHost>(handler, data);
    return writing ? static_cast<IImportHost&>(*writing) : copying;
}

} // namespace

MetadataDateFormats BrowserDateFormats(CBrowser& browser)
{
    COptions* options = browser.GetOptions();
    if (options == nullptr)
        return {};
    LockedSharedRef<CBrowserOptions> browsing = options->GetBrowserOptions();
    auto guard = browsing.GetGuard();
    const CBrowserOptions* values = guard.Lock();
    return values != nullptr ? MetadataDateFormats::Of(*values) : MetadataDateFormats{};
}

namespace {

ImportDialogContext MakeContext(CBrowser& browser)
{
    ImportDialogContext context;
    context.owner = &browser;
    context.statusBar = browser.GetStatusBar();
    context.keyPath = kProgramRegistryKey;
    if (COptions* options = browser.GetOptions()) {
        auto group = options->GetAcquireOptions();
        auto guard = group.GetGuard();
        if (const CAcquireOptions* values = guard.Lock()) {
            values->GetRenameTemplates(context.renameTemplates);
            context.autoRotate = values->AcquireAutoRotate != 0;
            context.deleteSources = values->AcquireDeleteFiles != 0;
        }
        // The import list's size control reaches as far as the file list's.
        LockedSharedRef<CThumbnailOptions> thumbnails = options->GetThumbnailOptions();
        auto thumbnailGuard = thumbnails.GetGuard();
        if (const CThumbnailOptions* values = thumbnailGuard.Lock(); values && values->MaxDisplayThumbSize > 0)
            context.maxThumbnailWidth = static_cast<int>(values->MaxDisplayThumbSize);
    }
    context.dateFormats = BrowserDateFormats(browser);
    QPointer<CBrowser> frame(&browser);
    context.storeFlags = [frame](bool autoRotate, bool deleteSources) {
        COptions* options = frame ? frame->GetOptions() : nullptr;
        if (options == nullptr)
            return;
        auto group = options->GetAcquireOptions();
        auto guard = group.GetGuard();
        if (CAcquireOptions* values = guard.Lock()) {
            values->AcquireAutoRotate = autoRotate ? 1 : 0;
            values->AcquireDeleteFiles = deleteSources ? 1 : 0;
        }
    };
    context.storeRenameTemplates = [frame](const RenameTemplateMap& templates) {
        COptions* options = frame ? frame->GetOptions() : nullptr;
        if (options == nullptr)
            return;
        auto group = options->GetAcquireOptions();
        auto guard = group.GetGuard();
        if (CAcquireOptions* values = guard.Lock())
            values->SetRenameTemplates(templates);
    };
    context.engine = GetApplicationBackgroundEngine();
    context.data = browser.GetDataManager();
    context.host = &ProgramHost(browser.GetDataManager());
    context.browseFolders = [frame](const std::vector<std::u16string>& folders) {
        if (!frame || folders.empty())
            return;
        CDataManager* data = frame->GetDataManager();
        if (folders.size() == 1 || data == nullptr) {
            frame->BrowseFolderAtPath(folders.front());
            return;
        }
        // Several folders (dated subfolders) are shown together.
        CDirRefTable table;
        for (const std::u16string& folder : folders)
            if (DirEntryRefCountPtr entry = data->GetDirEntryFromPathString(folder, {}); !entry.IsNull())
                table.Add(entry);
        if (table.GetCount() > 0)
            frame->BrowseFolders(table, 1, 1);
    };
    context.suspendWatching = [frame] {
        if (frame)
            frame->SuspendFolderWatching();
    };
    context.resumeWatching = [frame] {
        if (frame)
            frame->ResumeFolderWatching();
    };
    context.refresh = [frame] {
        if (frame)
            frame->Refresh();
    };
    context.editMetadataTemplates = [frame](QWidget* parent) {
        std::u16string folder;
        {
            LockedSharedRef<CGlobalOptions> global = orquil::options::GetOptionsGlobalOptions();
            auto guard = global.GetGuard();
            if (CGlobalOptions* values = guard.Lock())
                folder = values->GetMetadataPresetsFolder();
        }
        CMetadataPresetsMainDlg dialog(frame ? frame->GetDataManager() : nullptr, parent, folder);
        dialog.DoModal();
        return dialog.GetCurrentPresetName();
    };
    return context;
}

#if defined(ORQUIL_HAS_ACQUIRE)
/// The acquire wizard's copies go through the import's host; a RAW file gets its preview task
/// as the frame would queue it. The pointers are the frame's, which the modal wizard outlives.
orquil::acquire::AcquireTransferServices ProgramTransferServices(CBrowser& browser)
{
    CDataManager* data = browser.GetDataManager();
    CThumbnailCache* cache = browser.GetThumbnailCache();
    const SIZE box = browser.GetThumbnailBox();
    int largest = 0;
    if (COptions* options = browser.GetOptions()) {
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        if (const CThumbnailOptions* values = guard.Lock())
            largest = static_cast<int>(values->MaxDisplayThumbSize);
    }
    return orquil::acquire::MakeProgramTransferServices(
        ProgramHost(data), [data, cache, box, largest](const std::u16string& path) {
            CBackgroundEngine* engine = GetApplicationBackgroundEngine();
            DirEntryRefCountPtr entry = data ? data->GetDirEntryFromPath(path, {}) : DirEntryRefCountPtr();
            if (!engine || !cache || entry.IsNull())
                return false;
            // Catalogued as the host would, without decoding it here.
            entry->SaveRecord(true, false);
            return engine->QueueRIPGeneration(entry, cache, box, largest) != FALSE;
        });
}

/// The acquire wizard opened by an arrived device: on a drive or card root (a memory card by its
/// sync rules), on a camera or phone the import handed over, or on the scanner.
int RunDeviceAcquire(CBrowser& browser, int sourceFlag, const CBrowser::DeviceRecord* device,
                     std::vector<std::u16string>& acquired, std::u16string& destination)
{
    COptions* options = browser.GetOptions();
    if (!options)
        return IDCANCEL;
    LockedSharedRef<CAcquireOptions> group = options->GetAcquireOptions();
    CAcquireOptions* values = group.GetGuard().Lock();
    CDataManager* data = browser.GetDataManager();
    orquil::acquire::AcquireWizardServices services = BrowserAcquireServices(browser);
    services.catalog = data ? data->GetCatalogGateway() : nullptr;
    services.transfer = ProgramTransferServices(browser);
    services.openDevice = [](const std::u16string& id) -> std::unique_ptr<orquil::acquire::CAcquireFLController> {
        std::shared_ptr<IImportController> device = orquil::importdialog::OpenImportDevice(id);
        if (!device)
            return nullptr;
        auto controller = std::make_unique<orquil::acquire::CAcquireFLControllerWIA>(std::move(device));
        // A device that lists nothing leaves the wizard to the scanner.
        return controller->GetCount() > 0 ? std::move(controller) : nullptr;
    };
    std::optional<orquil::acquire::AcquireDeviceRequest> request;
    if (device && !device->root.empty()) {
        request = orquil::acquire::AcquireDeviceRequest{device->kind, device->root};
    } else if (!device && sourceFlag == 1) {
        // The import's devices held nothing it reads: a phone the MTP library reaches is offered
        // through the wizard's device pages, the scanner otherwise.
        const std::vector<std::u16string> phones = orquil::importdialog::FindMtpImportDevices();
        if (!phones.empty())
            request = orquil::acquire::AcquireDeviceRequest{1, phones.front()};
    }
    const orquil::acquire::AcquireRunResult run = orquil::acquire::RunAcquireWizard(
        &browser, values, sourceFlag, std::move(services), request ? &*request : nullptr);
    acquired = run.files;
    destination = run.folder;
    return run.result;
}
#endif

} // namespace

#if defined(ORQUIL_HAS_ACQUIRE)
orquil::acquire::AcquireWizardServices BrowserAcquireServices(CBrowser& browser)
{
    CDataManager* data = browser.GetDataManager();
    orquil::acquire::AcquireWizardServices services =
        orquil::acquire::MakeProgramAcquireServices(kProgramRegistryKey, data, BrowserDateFormats(browser));
    // A card's RAW files and the scanned pages show their pictures through the program's decoders.
    if (data)
        services.pictures = orquil::importdialog::CacheThumbnails(*data);
    if (COptions* options = browser.GetOptions()) {
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        if (const CThumbnailOptions* values = guard.Lock())
            services.thumbAspect = values->ThumbAspect;
    }
    return services;
}
#endif

void InstallImportCommands()
{
    CBrowser::SetImportCommand([](CBrowser& browser, UINT command) {
        const std::uint32_t kind = orquil::importdialog::ImportSourceKindOfCommand(command);
        if (kind == 0)
            return;
        const int result = orquil::importdialog::RunImportCommand(MakeContext(browser), kind);
        // Devices that are there but hold nothing the import reads: the acquire wizard instead.
        if (result == kImportForAcquire && kind == kImportSourceDevice)
            PostMessageW(browser.GetSafeHwnd(), CBrowser::WM_DEVICE_ARRIVED, 1, 0);
    });
    CBrowser::DeviceServices devices;
    // A card or drive that arrives imports from its root; a camera or phone is looked for among
    // the devices, and goes to the acquire wizard when the import reads nothing there.
    devices.import = [](CBrowser& browser, const CBrowser::DeviceRecord& record) {
        if (record.kind != 0)
            return orquil::importdialog::RunImportCommand(MakeContext(browser), kImportSourceDevice);
        return orquil::importdialog::RunImportCommand(MakeContext(browser), kImportSourceRemovable, &record.root);
    };
#if defined(ORQUIL_HAS_ACQUIRE)
    // wParam 1: a command handed over (the scanner page preselects the last source).
    devices.acquire = [](CBrowser& browser, WPARAM wParam, const CBrowser::DeviceRecord* device,
                         std::vector<std::u16string>& acquired, std::u16string& destination) {
        return RunDeviceAcquire(browser, wParam != 0 ? 1 : 0, device, acquired, destination);
    };
#endif
    CBrowser::SetDeviceServices(std::move(devices));
}

IBrowserFrameHost::ImportTaskState QueryRunningImport()
{
    IBrowserFrameHost::ImportTaskState state;
    const orquil::importdialog::CImportSmallDlg* window = orquil::importdialog::GetActiveStatusWindow();
    if (window == nullptr || window->IsFinished())
        return state;
    state.running = window->GetSession()->HasBackgroundTask();
    state.stopRecorded = window->HasDeferredClose();
    return state;
}

void StopRunningImport(HWND frame)
{
    if (orquil::importdialog::CImportSmallDlg* window = orquil::importdialog::GetActiveStatusWindow())
        window->StopAndCloseAfter(orquil::widgets::WidgetFromHandle(frame));
}
