#include "app/ImportCommandsInstall.h"

#include "app/ApplicationBackgroundEngine.h"
#include "browser/frame/CBrowser.h"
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
#include "options/COptions.h"
#include "app/options/ui/OptionsPageServices.h"
#include "options/GlobalOptions.h"
#include "viewer/properties/presets/CMetadataPresetsDlg.h"
#include "ui/bars/COrquilStatusBar.h"

#include <QPointer>

namespace {

using orquil::importdialog::ImportDialogContext;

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
    }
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
            frame->BrowseFolderPath(folders.front(), 0);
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

} // namespace

void InstallImportCommands()
{
    CBrowser::SetImportCommand([](CBrowser& browser, UINT command) {
        const std::uint32_t kind = orquil::importdialog::ImportSourceKindOfCommand(command);
        if (kind != 0)
            orquil::importdialog::RunImportCommand(MakeContext(browser), kind);
    });
    CBrowser::DeviceServices devices;
    // A card or drive that arrives (or a memory-card command) imports from its root; cameras
    // and phones go to the acquire wizard.
    devices.import = [](CBrowser& browser, const CBrowser::DeviceRecord& record) {
        if (record.kind != 0)
            return 4;
        return orquil::importdialog::RunImportCommand(MakeContext(browser), kImportSourceRemovable, &record.root);
    };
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
