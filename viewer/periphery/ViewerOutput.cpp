#include "viewer/periphery/ViewerOutput.h"

#include "core/CFeatureTable.h"
#include "core/ProgramKey.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "manage/IBrowserFrameHost.h"
#include "platform/widgets/CWnd.h"
#include "viewer/Viewer.h"
#include "edit/CEditMgr.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "imageview/ImageView.h"

#include <algorithm>

namespace orquil::viewer {

namespace {
constexpr int kFeatureExport = 43;
constexpr int kFeatureBatchDevelop = 37;
constexpr int kFeatureBatchProcess = 38;
constexpr int kFeatureBatchIccProfile = 39;
constexpr int kFeatureBatchExposure = 40;
}

ViewerOutputHooks& GetViewerOutputHooks()
{
    static ViewerOutputHooks hooks;
    return hooks;
}

ViewerOutput::ViewerOutput(Viewer& viewer) : m_viewer(viewer) {}

bool ViewerOutput::IsPrintable(const DirEntryRefCountPtr& entry) const
{
    // Audio and video files have nothing to print.
    return !entry.IsNull() && entry->IsImage() && !entry->IsVideoOrAudio();
}

bool ViewerOutput::BatchToolAllowed(WORD command) const
{
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    Image* current = m_viewer.m_pCurImage;
    // A picture that was read, whose folder takes changes; a folder's own files have no parent.
    if (entry.IsNull() || !current || current->GetFormatCode() == 0)
        return false;
    const DirEntryRefCountPtr parent = entry->GetParent();
    if (!parent.IsNull() && (m_viewer.IsPlugInViewShowing() || parent->IsArchiveFolder(true)))
        return false;
    // A RAW file is turned, resized or coloured by its develop settings, not rewritten.
    if ((command == VIEWER_TOOLS_ROTATE || command == VIEWER_TOOLS_BATCH_EXPOSURE ||
         command == VIEWER_TOOLS_BATCH_RESIZE || command == VIEWER_TOOLS_BATCH_ICC_PROFILE) &&
        entry->IsRAW())
        return false;
    if (command == VIEWER_TOOLS_BATCH_DEVELOP && current->GetInfoFlag0())
        return false;
    return true;
}

bool ViewerOutput::GetCommandState(WORD command, bool& enabled, bool& checked)
{
    enabled = false;
    checked = false;
    const ViewerOutputHooks& hooks = GetViewerOutputHooks();
    switch (command) {
    case VIEWER_FILE_PRINT: {
        Image* current = m_viewer.m_pCurImage;
        // A tool's render in progress has no picture to print yet.
        enabled = hooks.print && !m_viewer.IsSessionBusy() && IsPrintable(m_viewer.GetCurrentEntry()) && current &&
                  current->GetFormatCode() != 0;
        return true;
    }
    case VIEWER_FILE_PRINTALL:
        if (hooks.print && !m_viewer.IsSessionBusy())
            for (const DirEntryRefCountPtr& entry : m_viewer.GetEntries())
                if (IsPrintable(entry)) {
                    enabled = true;
                    break;
                }
        return true;
    case VIEWER_FILE_EXPORT: {
        // A sound or a film has no picture to export; a picture not read yet has no format.
        // Develop stays off: the export job would write the file without its develop settings.
        const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
        Image* current = m_viewer.m_pCurImage;
        // An open Edit tool holds work the picture does not carry yet.
        enabled = static_cast<bool>(hooks.exportImages) && IsFeatureEnabled(kFeatureExport) &&
                  !m_viewer.m_inDevelopMode && !entry.IsNull() && !entry->IsVideoOrAudio() && current &&
                  current->GetFormatCode() != 0 && !m_viewer.IsEditToolPageOpen();
        return true;
    }
    case VIEWER_BATCH_PROCESS:
        enabled = static_cast<bool>(hooks.batchProcess) && IsFeatureEnabled(kFeatureBatchProcess) &&
                  BatchToolAllowed(command) && !m_viewer.m_inDevelopMode;
        return true;
    case VIEWER_TOOLS_TIMESTAMP: {
        const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
        enabled = static_cast<bool>(hooks.batchTool) && !entry.IsNull() && !entry->IsVideoOrAudio() &&
                  !m_viewer.m_inDevelopMode;
        return true;
    }
    case VIEWER_TOOLS_BATCH_RENAME: {
        // A new name needs a folder that takes one: no private folder, no archive.
        const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
        const DirEntryRefCountPtr parent = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent();
        const FolderKind kind = parent.IsNull() ? kFolderNone : parent->GetFolderKind();
        enabled = static_cast<bool>(hooks.batchTool) && !entry.IsNull() && !m_viewer.m_inDevelopMode &&
                  entry->CanRename() && kind != kFolderPrivateRoot && kind != kFolderPrivateArchive &&
                  (parent.IsNull() || !parent->IsArchiveFolder(true));
        return true;
    }
    case VIEWER_TOOLS_CONVERT:
    case VIEWER_TOOLS_ROTATE:
    case VIEWER_TOOLS_BATCH_DEVELOP:
    case VIEWER_TOOLS_BATCH_EXPOSURE:
    case VIEWER_TOOLS_BATCH_RESIZE:
    case VIEWER_TOOLS_BATCH_ICC_PROFILE: {
        const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
        const int feature = command == VIEWER_TOOLS_BATCH_DEVELOP       ? kFeatureBatchDevelop
                            : command == VIEWER_TOOLS_BATCH_EXPOSURE    ? kFeatureBatchExposure
                            : command == VIEWER_TOOLS_BATCH_ICC_PROFILE ? kFeatureBatchIccProfile
                                                                        : 0;
        enabled = static_cast<bool>(hooks.batchTool) && !entry.IsNull() && !entry->IsVideoOrAudio() &&
                  !m_viewer.m_inDevelopMode && BatchToolAllowed(command) && (feature == 0 || IsFeatureEnabled(feature));
        return true;
    }
    default: return false;
    }
}

bool ViewerOutput::OnCommand(WORD command)
{
    bool enabled = false, checked = false;
    if (!GetCommandState(command, enabled, checked))
        return false;
    if (!enabled)
        return true;
    switch (command) {
    case VIEWER_FILE_PRINT: PrintCurrent(); break;
    case VIEWER_FILE_PRINTALL: PrintAll(); break;
    case VIEWER_FILE_EXPORT: ExportResult({}); break;
    case VIEWER_BATCH_PROCESS: {
        // The one entry shown, a shortcut as its target.
        CDirRefTable entries;
        const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
        DirEntryRefCountPtr file = entry->IsShortcut() ? entry->GetShortcutTarget() : entry;
        entries.Add(file.IsNull() ? entry : file);
        if (GetViewerOutputHooks().batchProcess(m_viewer, entries) != 0) {
            m_viewer.OnViewReload();
            m_viewer.OnDirEntriesChanged(entries);
        }
        break;
    }
    case VIEWER_TOOLS_CONVERT:
    case VIEWER_TOOLS_TIMESTAMP:
    case VIEWER_TOOLS_ROTATE:
    case VIEWER_TOOLS_BATCH_DEVELOP:
    case VIEWER_TOOLS_BATCH_EXPOSURE:
    case VIEWER_TOOLS_BATCH_RESIZE:
    case VIEWER_TOOLS_BATCH_RENAME:
    case VIEWER_TOOLS_BATCH_ICC_PROFILE: {
        CDirRefTable entries;
        const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
        DirEntryRefCountPtr file = entry->IsShortcut() ? entry->GetShortcutTarget() : entry;
        entries.Add(file.IsNull() ? entry : file);
        // A file changed in place is shown again as it now is, and the panes read it again.
        if (GetViewerOutputHooks().batchTool(m_viewer, command, entries) != 0) {
            m_viewer.OnViewReload();
            m_viewer.OnDirEntriesChanged(entries);
        }
        break;
    }
    default: break;
    }
    return true;
}

ViewerPrintRequest ViewerOutput::MakeRequest(bool withView) const
{
    ViewerPrintRequest request;
    request.optionsKey = std::u16string(kProgramRegistryKey) + u"\\PrintOptions";
    if (withView)
        if (ImageView* view = m_viewer.m_wndImageView ? m_viewer.m_wndImageView->GetView() : nullptr)
            request.zoom = view->GetZoom();
    return request;
}

void ViewerOutput::PrintCurrent()
{
    if (m_viewer.m_bSaving || m_viewer.m_inDevelopMode || !GetViewerOutputHooks().print)
        return;
    if (GetKeyState(VK_SHIFT) < 0) {
        PrintAll();
        return;
    }
    if (m_viewer.IsSlideShowRunning())
        m_viewer.StopSlideShow();
    Image* current = m_viewer.m_pCurImage;
    if (!current || current->GetWidth(-1) <= 0)
        return;
    ViewerPrintRequest request = MakeRequest(true);
    request.entries.Add(m_viewer.GetCurrentEntry());
    if (m_viewer.m_inEditMode) {
        // The canvas as edited so far, not the file on disk; the file only while there is none.
        request.edited = true;
        CEditMgr* session = m_viewer.GetEditManager();
        const CDIBPtr canvas = session ? session->GetImage() : CDIBPtr();
        auto image = std::make_unique<Image>();
        if (canvas.IsValid() && image->SetFromDIB(canvas)) {
            request.images.push_back(std::move(image));
            request.kind = ViewerPrintRequest::EditedImage;
        } else {
            request.kind = ViewerPrintRequest::Entry;
        }
    } else if (m_viewer.m_undoBuffer.GetPosition() != 0) {
        // A change not saved yet: the changed picture is printed, not the file.
        request.edited = true;
        const CDIBPtr last = m_viewer.m_undoBuffer.GetLastUndoImage();
        if (last.IsNull())
            return;
        auto image = std::make_unique<Image>();
        if (!image->SetFromDIB(last))
            return;
        request.images.push_back(std::move(image));
        request.kind = ViewerPrintRequest::Images;
    } else {
        request.kind = ViewerPrintRequest::Entry;
    }
    // A selection in the view prints only that part, where it is a rectangle of the pixels
    // printed: not over the edited canvas, nor over a file whose page the view shows turned.
    ImageView* view = m_viewer.m_wndImageView ? m_viewer.m_wndImageView->GetView() : nullptr;
    if (view && !m_viewer.m_inEditMode) {
        const RECT selection = view->GetSelection(1);
        Image* shown = view->GetImage();
        const auto* page = shown ? shown->GetPage(shown->GetCurrentPage()) : nullptr;
        if (selection.right > selection.left && selection.bottom > selection.top &&
            (request.kind == ViewerPrintRequest::Images || !page || page->rotation == 0))
            request.selection = selection;
    }
    GetViewerOutputHooks().print(m_viewer, request);
}

void ViewerOutput::PrintAll()
{
    // The list print refuses Edit mode.
    if (m_viewer.m_inEditMode || !GetViewerOutputHooks().print)
        return;
    if (m_viewer.IsSlideShowRunning())
        m_viewer.StopSlideShow();
    Image* current = m_viewer.m_pCurImage;
    if (!current || current->GetWidth(-1) <= 0)
        return;
    ViewerPrintRequest request = MakeRequest(false);
    request.kind = ViewerPrintRequest::EntryList;
    for (const DirEntryRefCountPtr& entry : m_viewer.GetEntries()) {
        if (!IsPrintable(entry))
            continue;
        DirEntryRefCountPtr file = entry;
        if (entry->IsShortcut()) {
            file = entry->GetShortcutTarget();
            if (file.IsNull())
                continue;
        }
        request.entries.Add(file);
    }
    if (request.entries.GetCount() > 0)
        GetViewerOutputHooks().print(m_viewer, request);
}

int ViewerOutput::ExportResult(const std::u16string& developSettings)
{
    const ViewerOutputHooks& hooks = GetViewerOutputHooks();
    if (!hooks.exportImages)
        return 0;
    // A tool's render is not interrupted: the session asks again once it is done.
    if (m_viewer.IsSessionBusy()) {
        m_viewer.GetEditManager()->PostAction(3);
        return 0;
    }
    // The background work waits while the export dialog and its job run. An engine an Edit
    // session paused stays paused for the session.
    const auto backgroundEngine = [] {
        const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
        return callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr;
    };
    CBackgroundEngine* const engine = backgroundEngine();
    const bool paused = engine && engine->GetState() != BGSTATE_PAUSED;
    if (paused)
        engine->Pause();
    // The encoders take whole buffers: no deep picture is split into row blocks meanwhile.
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    const int rowBlocks = factory ? factory->GetRowBlocksAllowed() : 0;
    if (factory)
        factory->SetRowBlocksAllowed(CDIB::RowBlocksNever);

    ViewerExportRequest request;
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (!entry.IsNull()) {
        DirEntryRefCountPtr file = entry->IsShortcut() ? entry->GetShortcutTarget() : entry;
        request.entries.Add(file.IsNull() ? entry : file);
    }
    if (Image* current = m_viewer.m_pCurImage)
        request.page = std::max(0, current->GetCurrentPage());
    request.developSettings = developSettings;
    std::unique_ptr<Image> edited;
    if (m_viewer.m_inEditMode && !m_viewer.m_inDevelopMode) {
        const CDIBPtr shown = m_viewer.GetShownDIB();
        edited = std::make_unique<Image>();
        if (shown.IsNull() || !edited->SetFromDIB(shown))
            edited.reset();
    }
    request.edited = edited.get();
    const int result = hooks.exportImages(m_viewer, request);

    if (factory)
        factory->SetRowBlocksAllowed(rowBlocks);
    if (paused && backgroundEngine() == engine)
        engine->Resume();
    // Every frame showing the folder the export wrote into lists the new files.
    if (request.outputs.GetCount() > 0)
        if (const DirEntryRefCountPtr folder = request.outputs.GetAt(0)->GetParent(); !folder.IsNull())
            if (IBrowserFrameHost* host = IBrowserFrameHost::Get())
                host->BroadcastDirEntriesAdded(folder, request.outputs, 0);
    return result;
}

} // namespace orquil::viewer

void Viewer::ExportImage(const std::u16string& settings)
{
    if (m_periphery)
        m_periphery->GetOutput().ExportResult(settings);
}
