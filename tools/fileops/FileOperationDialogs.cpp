#include "tools/fileops/FileOperationDialogs.h"

#include "batch/wizard/CBatchProcessFinishLog.h"
#include "browser/CCopyPaste.h"
#include "core/ShellItemList.h"
#include "manage/CBrowser.h"
#include "manage/CCmdExtInfoList.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "options/FileOperationOptions.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "tools/fileops/CConfigPhotoEditors.h"
#include "tools/fileops/CommandExtensions.h"
#include "tools/fileops/CExclusionController.h"
#include "tools/fileops/CFileOperationProgressWnd.h"
#include "tools/fileops/CMoveCopyExtractFilesToDlg.h"
#include "tools/fileops/CSelectItemsDialog.h"
#include "tools/fileops/EmbedReport.h"
#include "tools/fileops/FolderSyncDialogs.h"
#include "ui/CImageProcessingErrorLog.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/controls/HeaderRowControls.h"
#include "viewer/commands/ViewerCommandHooks.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <memory>
#include "viewer/periphery/CameraWhiteBalance.h"

namespace {

bool RunMoveCopyDialog(QWidget* owner, int type, CFileOperation& set, std::u16string& folder)
{
    std::vector<std::u16string> sources;
    bool companionsPossible = false;
    for (int i = 0; i < set.GetGroupCount(); ++i)
        if (const FileOperationGroup* group = set.GetGroup(i); group && group->entry) {
            sources.push_back(group->entry->GetPath());
            companionsPossible = companionsPossible || group->entry->CanEncode();
        }
    CMoveCopyOptions options{std::u16string(kMoveCopyProgramKey)};
    // The Manage frame and the viewer frame alike.
    IEntryDataManager* manager = nullptr;
    auto* frame = dynamic_cast<CShellFrame*>(owner);
    if (frame)
        manager = frame->GetDataManager();
    CMoveCopyExtractFilesToDlg dialog(owner, type, &set, &options, manager, std::move(sources), companionsPossible,
                                      frame);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    folder = dialog.GetDestination();
    if (folder.empty())
        return false;
    // The run shows its progress and settles name conflicts by the chosen standing answer.
    CFileOperationProgressWnd::AttachTo(set);
    return true;
}

bool ExcludeFromFrame(IBrowser& frame, HWND owner, int exclude, const CDirRefTable& entries, int showMessages,
                      int skipChecks)
{
    CExclusionController::Request request;
    request.owner = owner;
    request.state = exclude != 0 ? 1 : 0;
    request.showMessages = showMessages != 0;
    request.skipChecks = skipChecks != 0;
    COptions* options = frame.GetOptions();
    if (!options)
        return CExclusionController::SetFoldersExcluded(request, entries);
    // The option is read and written under its group's lock; the question runs outside it.
    DWORD inform = 1;
    {
        auto group = options->GetBrowserOptions();
        auto guard = group.GetGuard();
        if (const CBrowserOptions* values = guard.Lock())
            inform = values->InformAboutFolderExclusion;
    }
    request.informAboutExclusion = &inform;
    const bool done = CExclusionController::SetFoldersExcluded(request, entries);
    if (inform == 0) {
        auto group = options->GetBrowserOptions();
        auto guard = group.GetGuard();
        if (CBrowserOptions* values = guard.Lock())
            values->InformAboutFolderExclusion = 0;
    }
    return done;
}

void ShowPathError(HWND owner, const std::u16string& path)
{
    ShowUnusableNameWarning(orquil::widgets::WidgetFromHandle(owner), path);
}

CmdExtResult RunCommandExtension(const CCmdExtInfo& info, HWND owner, const CDirRefTable& entries, IBrowser* frame)
{
    using namespace orquil::fileops;
    if (!info.plugIn)
        return CmdExtResult::NotRun;
    CDataManager* data = frame ? frame->GetDataManager() : nullptr;
    const std::unique_ptr<ISelectItemsSource> source = MakeEntrySelectItemsSource(data);
    CmdExtHost host;
    host.frame = frame;
    host.data = data;
    host.selectItems = [&source, frame](CXSelectRequest& request) {
        CCXSelectItemsDialog dialog(request, *source, orquil::widgets::WidgetFromHandle(request.parent),
                                    ItemPickerStartFolder(frame), frame);
        dialog.showPathError = [](QWidget* parent, const std::u16string& path) {
            ShowPathError(parent ? orquil::widgets::HandleFromWidget(parent) : nullptr, path);
        };
        return dialog.RunAndFillResult(true) == QDialog::Accepted ? 1 : 2;
    };
    host.showPathError = &ShowPathError;
    // A window that shows the item being prepared; its Cancel stops the command.
    std::unique_ptr<QProgressDialog> progress;
    host.progress = [&progress, owner](const std::u16string& path, int index, int count) {
        if (index >= count) {
            progress.reset();
            return true;
        }
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(orquil::widgets::WidgetFromHandle(owner));
            progress->setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(979)));
            progress->setRange(0, count * 100);
            progress->setMinimumDuration(500);
        }
        progress->setLabelText(QString::fromStdU16String(orquil::text::NameForDisplay(path)));
        progress->setValue(index * 100);
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    };
    host.entriesChanged = [frame](const CDirRefTable& changed) {
        if (frame)
            frame->OnDirEntriesChanged(changed);
    };
    return InvokeCommandExtension(info, owner, entries, host) ? CmdExtResult::FilesChanged : CmdExtResult::Unchanged;
}

} // namespace

void InstallFileOperationDialogs()
{
    CBrowser::SetFolderExclusion(ExcludeFromFrame);
    CBrowser::SetEditorListRunner(&CConfigPhotoEditors::Run);
    CBrowser::SetMoveCopyDialog(RunMoveCopyDialog);
    CBrowser::SetExtractErrorList([](QWidget* owner, const std::vector<std::u16string>& lines) {
        CExtractToFolderErrorDialog dialog(owner, lines);
        dialog.exec();
    });
    // A paste shows its progress and asks about names taken at the destination, as Copy to does.
    CCopyPaste::SetOperationProgress([](CFileOperation& set) { CFileOperationProgressWnd::AttachTo(set); });
    SetViewerMoveCopyDialog(RunMoveCopyDialog);
    // Command-extension plug-ins get the call record with the host's call-backs.
    SetCmdExtInvoker(RunCommandExtension);
    // New Folder Sync and the folder-sync lists.
    orquil::fileops::sync::InstallFolderSyncDialogs();
    // The strips' messages are numbered before any window exists; the label tooltips name the
    // labels of the current preset.
    RegisterHeaderRowMessages();
    CLabelPopup::SetLabelNameSource([](int label) { return GetColorLabelMapper().GetLabelName(label); });
    // The failures of the frames' commands over many files show in the batch finish log.
    CImageProcessingErrorLog::SetShower([](QWidget* parent, const CString& title, const BatchLogRows& records) {
        CBatchProcessFinishLog log(parent);
        log.SetTitle(title);
        log.SetRows(&records);
        log.DoModal();
    });
}

void InstallEmbedSummary()
{
    CBrowser::EmbedServices services = CBrowser::GetEmbedServices();
    services.summary = orquil::fileops::RunEmbedSummary;
    CBrowser::SetEmbedServices(std::move(services));
}

void ApplyNewCatalogueExclusions(CDataManager* manager)
{
    if (manager)
        CExclusionController::ApplyDefaultExclusions(manager);
}

std::u16string ItemPickerStartFolder(IBrowser* frame)
{
    COptions* options = frame ? frame->GetOptions() : nullptr;
    CDataManager* data = frame ? frame->GetDataManager() : nullptr;
    std::u16string folder;
    if (options) {
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (CBrowserOptions* values = guard.Lock()) {
            std::string native;
            if (values->DefaultFolderPIDL && SHGetDesktopFolder()->PathOf(values->DefaultFolderPIDL.get(), native))
                folder = orquil::text::Utf8ToUtf16(native);
        }
    }
    const DirEntryRefCountPtr entry = folder.empty() || !data ? DirEntryRefCountPtr() : data->GetDirEntryFromPath(folder, {});
    if (!entry.IsNull() && entry->IsFolder(0, true, true) && entry->Exists(true) && !entry->IsShortcut())
        return folder;
    // Gone, or no plain folder: the Pictures folder, from now on the default one too.
    std::filesystem::path pictures = orquil::SpecialFolderPath(orquil::SpecialFolder::Pictures);
    if (pictures.empty())
        pictures = orquil::SpecialFolderPath(orquil::SpecialFolder::Documents);
    const std::u16string picturesPath = orquil::text::Utf8ToUtf16(pictures.string());
    if (options && !picturesPath.empty())
        if (const UniquePidl list = PathToPidl(picturesPath, nullptr)) {
            auto ref = options->GetBrowserOptions();
            auto guard = ref.GetGuard();
            if (CBrowserOptions* values = guard.Lock())
                values->SetDefaultFolderPidl(list.get());
        }
    return picturesPath;
}

int SelectItemsForFrame(HWND owner, IBrowser* frame, std::vector<std::u16string>& paths)
{
    using namespace orquil::fileops;
    paths.clear();
    const std::unique_ptr<ISelectItemsSource> source =
        MakeEntrySelectItemsSource(frame ? frame->GetDataManager() : nullptr);
    // Images only, as the program's own callers ask.
    CXItemFilter filter;
    filter.flags = kFilterImagesOnly;
    CXSelectRequest request;
    request.filter = &filter;
    request.parent = owner;
    CCXSelectItemsDialog dialog(request, *source, orquil::widgets::WidgetFromHandle(owner), ItemPickerStartFolder(frame),
                                frame);
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    paths = dialog.GetSelectedPaths();
    return IDOK;
}
