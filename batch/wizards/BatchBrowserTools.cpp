/*
 * Connects the batch tools to the two places that start them, the Manage frame and the viewer. For
 * the frame it installs a factory whose tools object runs the known batch tools itself and
 * forwards the rest to the default tools; for the viewer it fills global hooks. Both ways meet in
 * RunToolWizard, which builds the tool, runs its wizard and copies the entries the tool reported
 * into the results. Options are read under a guard and either copied out or used while that guard
 * is still alive. The install functions have to run before a frame or viewer command relies on
 * them.
 */
#include "batch/wizards/BatchBrowserTools.h"

#include "batch/develop/CBatchDevelopDlg.h"
#include "batch/export/CExportDlg.h"
#include "batch/export/ExportColorTest.h"
#include "batch/export/ExportJob.h"
#include "batch/export/ExportPresets.h"
#include "batch/export/ExportStrings.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "batch/wizard/CBatchProcessWizard.h"
#include "batch/wizards/CConvertWizard.h"
#include "batch/wizards/CFilterWizard.h"
#include "batch/wizards/CIccProfileWizard.h"
#include "batch/wizards/CRenameWizard.h"
#include "batch/wizards/CResizeWizard.h"
#include "batch/wizards/CRotateWizard.h"
#include "batch/wizards/CSetMetadataWizard.h"
#include "batch/wizards/CTimeStampWizard.h"
#include "manage/BrowserToolCommands.h"
#include "manage/CBrowser.h"
#include "core/CFeatureTable.h"
#include "core/ProgramKey.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/Image.h"
#include "platform/base/SpecialFolders.h"
#include "viewer/Viewer.h"
#include "viewer/periphery/ViewerOutput.h"

#include <memory>

namespace {

using orquil::browser::tools::BatchTool;
using orquil::browser::tools::ForwardingBrowserTools;
using orquil::browser::tools::IBrowserTools;
using orquil::browser::tools::SlideshowEngines;
using orquil::browser::tools::ToolResults;

constexpr char16_t kHelpFile[] = u"OrquilVantor7.chm";

// Adds to what the target already holds; nothing is cleared first, so results from earlier work
// stay in place.
void CopyInto(const CDirRefTable& from, CDirRefTable& to)
{
    for (int i = 0; i < from.GetCount(); ++i)
        to.Add(from.GetAt(i));
}

// Lists the tools for which RunToolWizard has a branch, and the two have to be kept in step. A
// tool accepted here without a branch of its own there would fall into the last else and run as
// the time stamp tool.
bool IsToolWizard(BatchTool tool)
{
    return tool == BatchTool::Convert || tool == BatchTool::Rotate || tool == BatchTool::Resize ||
           tool == BatchTool::Rename || tool == BatchTool::TimeStamp || tool == BatchTool::IccProfile ||
           tool == BatchTool::SetMetadata || tool == BatchTool::Exposure;
}

} // namespace

std::unique_ptr<CBatchSetMetadata> MakeFrameSetMetadataTool(IBatchToolHost* host, CDirRefTable* changed,
                                                            CDirRefTable* added, CDirRefTable* removed,
                                                            int* categoriesCreated, CDataManager* data)
{
    // The tool is handed pointers to the caller's host, tables and counter. RunToolWizard declares
    // all of them before the tool, so they are destroyed after it.
    return std::make_unique<CBatchSetMetadata>(host, changed, added, removed, categoriesCreated, kHelpFile,
                                               IsFeatureEnabled(kSetMetadataIptcFeature) != FALSE, data);
}

namespace {

/// The colour-management input profile, which the colour profile tool takes as destination.
std::u16string ColourManagementInputProfile(COptions* options)
{
    // Missing options and a lock that yields no object both give an empty name, which the caller
    // passes on to the tool as it is.
    if (options == nullptr)
        return {};
    auto shared = options->GetColorMgtOptions();
    auto guard = shared.GetGuard();
    const CColorMgtOptions* colour = guard.Lock();
    // The name is copied into a string of its own while the guard is held, so the caller keeps no
    // pointer into the shared options.
    return colour != nullptr ? std::u16string(colour->GetInputProfile().Str()) : std::u16string();
}

/// A per-tool wizard over the entries on the frame's data manager; what it changed, added,
/// removed and replaced goes into the results.
void RunToolWizard(BatchTool tool, QWidget* owner, IBrowser* frame, CDataManager* data, COptions* options,
                   const CDirRefTable& entries, ToolResults& results)
{
    // The host turns a path into a directory entry through this callback. Without a data manager
    // it answers with an empty entry instead of failing.
    CWizardToolHost host(owner, [data](const std::u16string& path) {
        return data != nullptr ? data->GetDirEntryFromPathString(path, DirEntryRefCountPtr()) : DirEntryRefCountPtr();
    });
    host.SetDataManager(data, options);
    // The wizards take a pointer to a list they may change, so they get a copy and the caller's
    // entries stay as they were.
    CDirRefTable list = entries;
    // Convert is the one tool given the replaced table; for the others it stays empty and nothing
    // is added to results.converted.
    CDirRefTable changed, added, removed, replaced;
    const std::u16string pictures = orquil::SpecialFolderPath(orquil::SpecialFolder::MyPictures).u16string();
    if (tool == BatchTool::Convert) {
        CBatchConvert convert(&host, &changed, &added, &removed, kHelpFile, &replaced);
        RunConvertWizard(convert, owner, kProgramRegistryKey, pictures, &list);
    } else if (tool == BatchTool::Rotate) {
        CBatchRotate rotate(&host, &changed, &added, &removed, kHelpFile);
        RunRotateWizard(rotate, owner, kProgramRegistryKey, pictures, &list);
    } else if (tool == BatchTool::Resize) {
        CBatchResize resize(&host, &changed, &added, &removed, kHelpFile);
        RunResizeWizard(resize, owner, kProgramRegistryKey, pictures, &list);
    } else if (tool == BatchTool::IccProfile) {
        CBatchIccProfile icc(&host, &changed, &added, &removed, kHelpFile);
        // The profile has to be set before the wizard runs, as the call below does not return
        // until the wizard is done with the tool.
        icc.SetInputProfile(ColourManagementInputProfile(options));
        RunIccProfileWizard(icc, owner, kProgramRegistryKey, pictures, &list);
    } else if (tool == BatchTool::Exposure) {
        CBatchFilter filter(&host, &changed, &added, &removed, kHelpFile);
        RunFilterWizard(filter, owner, kProgramRegistryKey, pictures, &list);
    } else if (tool == BatchTool::SetMetadata) {
        // Declared before the tool, which receives its address and counts into it during the run.
        int categoriesCreated = 0;
        const std::unique_ptr<CBatchSetMetadata> metadata =
            MakeFrameSetMetadataTool(&host, &changed, &added, &removed, &categoriesCreated, data);
        if (options != nullptr) {
            // The inner block releases the guard before the wizard opens, so the browser options
            // are not held locked for as long as the user keeps the dialog open. If the lock
            // yields nothing, the tool keeps the options it was made with.
            auto shared = options->GetBrowserOptions();
            auto guard = shared.GetGuard();
            if (const CBrowserOptions* browser = guard.Lock())
                metadata->SetBrowserOptions(*browser);
        }
        RunSetMetadataWizard(*metadata, owner, kProgramRegistryKey, &list);
        // The category panes show the categories the run made.
        if (categoriesCreated != 0 && frame != nullptr)
            frame->NotifyCategoryTreeReload();
    } else if (tool == BatchTool::Rename) {
        CBatchRename rename(&host, &changed, &added, &removed, kHelpFile);
        // The template's metadata fields are read with the frame's handler, dates as the browser
        // options write them in output names.
        MetadataDateFormats formats;
        // The formats are copied out and the guard is gone before the wizard starts. Without
        // options the default formats stay in use.
        if (options != nullptr) {
            auto shared = options->GetBrowserOptions();
            auto guard = shared.GetGuard();
            if (const CBrowserOptions* browser = guard.Lock())
                formats = MetadataDateFormats::Of(*browser);
        }
        rename.SetMetadata(data != nullptr ? data->GetMetadataHandler() : nullptr, formats);
        RunRenameWizard(rename, owner, kProgramRegistryKey, &list);
    } else {
        CBatchTimeStamp stamp(&host, &changed, &added, &removed, kHelpFile);
        RunTimeStampWizard(stamp, owner, kProgramRegistryKey, &list);
    }
    // The wizard's own outcome is not asked for: whatever the tables hold is reported, whether the
    // run ended normally or not. Note the change of names, removed going to deleted and replaced
    // going to converted.
    CopyInto(changed, results.changed);
    CopyInto(added, results.added);
    CopyInto(removed, results.deleted);
    CopyInto(replaced, results.converted);
}

// Serves one frame and keeps a reference to it, so it must not outlive that frame. The default
// tools made for the same frame are the base to which unknown commands are forwarded.
class BatchBrowserTools final : public ForwardingBrowserTools {
public:
    explicit BatchBrowserTools(CBrowser& frame)
        : ForwardingBrowserTools(orquil::browser::tools::MakeDefaultBrowserTools(&frame)), m_frame(frame)
    {
    }

    // Checks the commands in a fixed order: the two export commands and develop have code of their
    // own, then come the tools with wizards, and what remains goes to the base. For the tools
    // handled here true means that the command was dealt with, not that a file changed; a
    // cancelled export dialog also returns true. The results tell what changed.
    bool RunBatchTool(BatchTool tool, const CDirRefTable& entries, ToolResults& results) override
    {
        if (tool == BatchTool::Export)
            return RunExport(entries, results);
        if (tool == BatchTool::ExportTest)
            return RunExportTest(entries);
        if (tool == BatchTool::Develop) {
            // Develop also takes a list it may change, hence the copy. It reports just changed and
            // added entries, so the other result tables are left alone.
            CDirRefTable list = entries;
            CDirRefTable changed, added;
            RunBatchDevelop(static_cast<QWidget*>(&m_frame), &list, m_frame.GetDataManager(), &changed, &added);
            CopyInto(changed, results.changed);
            CopyInto(added, results.added);
            return true;
        }
        if (!IsToolWizard(tool))
            return Base().RunBatchTool(tool, entries, results);
        RunToolWizard(tool, static_cast<QWidget*>(&m_frame), &m_frame, m_frame.GetDataManager(), m_frame.GetOptions(),
                      entries, results);
        return true;
    }
    std::optional<bool> RunBatchWizard(const CDirRefTable& entries) override
    {
        BatchWizardHost host;
        host.owner = static_cast<QWidget*>(&m_frame);
        host.dataManager = m_frame.GetDataManager();
        host.options = m_frame.GetOptions();
        // The folder is filled in by the call below and stays empty when the frame shows none; the
        // host then keeps its default browsed folder.
        DirEntryRefCountPtr folder;
        m_frame.GetCurrentFolder(folder);
        if (folder)
            host.browsedFolder = folder->GetPath();
        // The data manager is asked for when the callback runs, not when it is made. A path that
        // resolves to no entry is ignored, and the frame stays where it is.
        host.browseTo = [this](const std::u16string& path) {
            CDataManager* data = m_frame.GetDataManager();
            const DirEntryRefCountPtr entry =
                data != nullptr ? data->GetDirEntryFromPathString(path, DirEntryRefCountPtr()) : DirEntryRefCountPtr();
            if (!entry)
                return;
            CDirRefTable folders;
            folders.Add(entry);
            m_frame.BrowseFolders(folders, 0, 0);
        };
        return RunBatchProcessWizard(host, entries);
    }

private:
    /// The export dialog, then one output per file and ticked preset.
    bool RunExport(const CDirRefTable& entries, ToolResults& results)
    {
        // Declining the dialog is a handled command and leaves the results untouched.
        auto* owner = static_cast<QWidget*>(&m_frame);
        CExportDlg dialog(owner, m_frame.GetDataManager(), entries.GetCount(), false);
        if (dialog.exec() != QDialog::Accepted)
            return true;
        ExportJob job;
        // The job borrows the caller's table by pointer, so the entries have to stay in place
        // until Run returns.
        job.files = &entries;
        job.dataManager = m_frame.GetDataManager();
        for (const auto& preset : dialog.GetResult())
            job.presets.push_back(preset.entry);
        CDirRefTable outputs;
        // The return value of Run is not looked at: every entry that the outputs table holds
        // afterwards is reported as added.
        job.Run(owner, &outputs);
        CopyInto(outputs, results.added);
        return true;
    }

    /// The hidden colour test, only where "Tester Enabled" asks for it.
    bool RunExportTest(const CDirRefTable& entries)
    {
        // Returning true while the tester is off keeps the command from being taken further,
        // because RunBatchTool hands this value straight back to its caller.
        if (!exportpresets::IsExportTesterEnabled())
            return true;
        auto* owner = static_cast<QWidget*>(&m_frame);
        const std::u16string text = orquil::lang::LoadString(IDS_EX_TEST_TEXT);
        const std::u16string caption = orquil::lang::LoadString(IDS_EX_TEST_CAPTION);
        MessageBoxW(reinterpret_cast<HWND>(owner), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        COptions* options = m_frame.GetOptions();
        // Without options the test still runs and is given a null pointer for the colour settings.
        if (options == nullptr) {
            ExportColorTest().Run(entries, nullptr, m_frame.GetDataManager(), owner);
            return true;
        }
        auto shared = options->GetColorMgtOptions();
        // The guard is a local of the whole function on purpose: the pointer from Lock() is used
        // by Run, so the guard must live until Run is done.
        auto guard = shared.GetGuard();
        ExportColorTest().Run(entries, guard.Lock(), m_frame.GetDataManager(), owner);
        return true;
    }

    CBrowser& m_frame;
};

} // namespace

void InstallBatchBrowserTools()
{
    // The factory captures nothing; each call makes a new tools object bound to the frame passed
    // in, and the services object owns it.
    CBrowser::SetToolServices([](CBrowser& frame) {
        CBrowser::ToolServices services;
        services.tools = std::make_unique<BatchBrowserTools>(frame);
        return services;
    });
}

BatchWizardHost ViewerBatchWizardHost(QWidget* owner, CDataManager* data, COptions* options,
                                      const CDirRefTable& entries)
{
    BatchWizardHost host;
    host.owner = owner;
    host.dataManager = data;
    // The options give the metadata dates their formats in text overlays and output names.
    host.options = options;
    // Just the first entry counts. "/pics/a.jpg" gives "/pics", without the slash, and a path with
    // no slash leaves the folder at its default. The first entry must not be empty, as it is used
    // without a check.
    if (entries.GetCount() > 0) {
        const std::u16string path = entries.GetAt(0)->GetPath();
        const std::size_t slash = path.find_last_of(u'/');
        if (slash != std::u16string::npos)
            host.browsedFolder = path.substr(0, slash);
    }
    return host;
}

// Fills three hooks that answer 1 or 0, each with its own meaning of 1: the wizard reported
// success, entries were changed, or an export ended with something written.
void InstallBatchViewerTools()
{
    orquil::viewer::GetViewerOutputHooks().batchProcess = [](Viewer& viewer, const CDirRefTable& entries) {
        // The wizard is offered for exactly one file; an empty or longer table is turned down
        // before any dialog opens.
        if (entries.GetCount() != 1)
            return 0;
        const BatchWizardHost host =
            ViewerBatchWizardHost(static_cast<QWidget*>(&viewer), viewer.GetDataManager(), viewer.GetOptions(), entries);
        return RunBatchProcessWizard(host, entries) ? 1 : 0;
    };
    orquil::viewer::GetViewerOutputHooks().batchTool = [](Viewer& viewer, WORD command, const CDirRefTable& entries) {
        auto* owner = static_cast<QWidget*>(&viewer);
        ToolResults results;
        if (command == orquil::viewer::VIEWER_TOOLS_BATCH_DEVELOP) {
            CDirRefTable list = entries;
            RunBatchDevelop(owner, &list, viewer.GetDataManager(), &results.changed, &results.added);
        } else {
            namespace ov = orquil::viewer;
            // Rotate is the fallback, not a tested case: a command without a line of its own here
            // runs as Rotate, so a new viewer command needs its line added.
            const BatchTool tool = command == ov::VIEWER_TOOLS_CONVERT             ? BatchTool::Convert
                                   : command == ov::VIEWER_TOOLS_TIMESTAMP         ? BatchTool::TimeStamp
                                   : command == ov::VIEWER_TOOLS_BATCH_EXPOSURE    ? BatchTool::Exposure
                                   : command == ov::VIEWER_TOOLS_BATCH_RESIZE      ? BatchTool::Resize
                                   : command == ov::VIEWER_TOOLS_BATCH_RENAME      ? BatchTool::Rename
                                   : command == ov::VIEWER_TOOLS_BATCH_ICC_PROFILE ? BatchTool::IccProfile
                                                                                   : BatchTool::Rotate;
            RunToolWizard(tool, owner, &viewer, viewer.GetDataManager(), viewer.GetOptions(), entries, results);
        }
        // Changed entries alone decide the answer. A conversion that added three files and changed
        // none returns 0, and the other tables end with this call.
        return results.changed.GetCount() > 0 ? 1 : 0;
    };
    orquil::viewer::GetViewerOutputHooks().exportImages = [](Viewer& viewer,
                                                             orquil::viewer::ViewerExportRequest& request) {
        auto* owner = static_cast<QWidget*>(&viewer);
        CExportDlg dialog(owner, viewer.GetDataManager(), request.entries.GetCount(), false);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        ExportJob job;
        job.files = &request.entries;
        job.dataManager = viewer.GetDataManager();
        // The page shown and its develop settings travel with the job, so the export applies to
        // what the viewer has open and not just to the file's path.
        job.page = request.page;
        job.developSettings = request.developSettings;
        for (const auto& preset : dialog.GetResult())
            job.presets.push_back(preset.entry);
        // An edited picture goes out as it is shown, not as it was saved.
        const CDIBPtr shown = request.edited != nullptr ? request.edited->GetPageBestDIB(0) : CDIBPtr();
        // Without an edited picture, or when it yields no valid bitmap, the job works from the
        // files. Otherwise it is given the bitmap for the requested page. In both cases the
        // outputs go straight into the request.
        const bool ended = shown.IsValid() ? job.RunWithImage(owner, &request.outputs, request.page, shown)
                                           : job.Run(owner, &request.outputs);
        // A run that ended but wrote nothing counts as 0, the same as a declined dialog.
        return ended && !job.Written().empty() ? 1 : 0;
    };
}
