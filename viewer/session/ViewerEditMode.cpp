// Edit mode of the viewer frame: the frame's edit session over the shown picture, its panel in the
// edit panel pane and its image view over the frame's, and the host calls the session makes.

#include "viewer/Viewer.h"
#include "viewer/ViewerOptionsAccess.h"

#include "edit/develop/CDevelopSession.h"
#include "manage/IBrowserFrameHost.h"
#include "develop/page/CDevelopDlg.h"
#include "edit/CEditDIBView.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "edit/CEditMgr.h"
#include "edit/viewtools/ViewToolFactory.h"
#include "edit/CEditModePage.h"
#include "edit/CEditPanelFaces.h"
#include "edit/CFilterDlg.h"
#include "edit/CViewTabManager.h"
#include "edit/EditOperations.h"
#include "edit/EditPanelStrings.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "edit/operations/EditingOperations.h"
#include "edit/drawing/DrawingToolController.h"
#include "edit/drawing/ColorTargetingControls.h"
#include "edit/CBlendRow.h"
#include "edit/drawing/DrawingReplay.h"
#include "edit/develop/EditMaskAdjustments.h"
#include "edit/pages/CTabFilterSheet.h"
#include "edit/pages/DodgeBurnPage.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/effects/DetailBrushPage.h"
#include "edit/pages/effects/RepairToolPage.h"
#include "edit/pages/effects/SelectionToolsPage.h"
#include "edit/pages/geometry/GeometrySheets.h"
#include "core/ProgramKey.h"
#include "core/ui/WindowState.h"
#include "imaging/CDIB.h"
#include "imageio/CFileSystemDataManager.h"
#include "platform/widgets/CWnd.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "shell/services/OptionGroupAccess.h"
#include "filemodel/MetadataTemplate.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"
#include "imageview/ImageClipboard.h"
#include "imageview/undo/CIngredient.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QApplication>

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

std::unique_ptr<IFilterBase> MakeDevelopSheet(CEditMgr& session);

namespace {

/// The message that the develop result cannot be handed to Edit.
constexpr UINT kDevelopToEditFailedString = 352;

/// The selections page when it is the open tool's page, else null.
CSelectionToolsDlg* OpenSelectionsPage(const CEditMgr* session)
{
    auto* sheet = session ? dynamic_cast<CTabFilterSheet*>(session->GetSheet()) : nullptr;
    return sheet ? dynamic_cast<CSelectionToolsDlg*>(sheet->GetActivePage()) : nullptr;
}

/// The open page whose brush the wheel sizes (the detail brush or repair page), else null.
CTabFilterPage* OpenBrushPage(const CEditMgr* session)
{
    auto* sheet = session ? dynamic_cast<CTabFilterSheet*>(session->GetSheet()) : nullptr;
    CTabFilterPage* page = sheet ? sheet->GetActivePage() : nullptr;
    return dynamic_cast<CDetailBrushDlg*>(page) || dynamic_cast<CRepairToolDlg*>(page) ||
                   dynamic_cast<CDodgeAndBurnToolDlg*>(page)
               ? page
               : nullptr;
}

} // namespace

bool Viewer::OnEditModeZoomCommand(WORD command)
{
    if (!m_inEditMode || !m_viewTabs)
        return false;
    switch (command) {
    case VIEWER_ZOOM_IN:
    case VIEWER_ZOOM_OUT: m_viewTabs->ZoomStep(command == VIEWER_ZOOM_IN); return true;
    case VIEWER_ZOOM_100: m_viewTabs->ZoomByHand(1, 1); return true;
    // Fit acts on the edit views as their Fit button does, and ends a zoom set by hand.
    case VIEWER_ZOOM_AUTO: m_viewTabs->ZoomToFit(3, 0); return true;
    default: return false;
    }
}

bool Viewer::OnEditModeCommand(WORD command)
{
    switch (command) {
    case VIEWER_EDITMODE: {
        // One window at a time edits or develops: the keys and menu ask as the mode bar does.
        IBrowserFrameHost* host = IBrowserFrameHost::Get();
        if (host && !host->MayStartEditSession(GetSafeHwnd()))
            return true;
        if (m_inDevelopMode) {
            // From Develop the session goes on in Edit, as from the mode bar: no new entry.
            OnModeEdit();
        } else if (!m_inEditMode) {
            m_nReturnMode = 1;
            StartEditMode();
            SyncModeBar();
        }
        return true;
    }
    case VIEWER_EXITEDITMODE:
        if (m_inEditMode && ToolLetsSessionEnd(ReturnModeRequest()) && AskPendingDevelopChanges(true))
            LeaveSessionToReturnMode();
        return true;

    case VIEWER_EDIT_UNDO:
        // While the selections page is open, undo takes the last selection change back; the
        // picture's edits are not touched.
        if (CSelectionToolsDlg* page = m_inEditMode ? OpenSelectionsPage(m_editMgr.get()) : nullptr) {
            page->UndoLastSelection();
            return true;
        }
        [[fallthrough]];
    case VIEWER_EDIT_REDO:
        // Develop mode steps through the develop page's history, not the picture's edits.
        if (GetDevelopSheet()) {
            const bool redo = command == VIEWER_EDIT_REDO;
            if (m_editMgr->DevelopCommand(redo ? kDevelopCanRedo : kDevelopCanUndo, nullptr))
                m_editMgr->DevelopCommand(redo ? kDevelopRedo : kDevelopUndo, nullptr);
            return true;
        }
        return false;
    default: return false;
    }
}

void Viewer::EnsureEditWindows()
{
    if (!m_editMgr) {
        m_editMgr = std::make_unique<CEditMgr>();
        // Develop mode's half of the session: the frame's develop session, which outlives it.
        m_editMgr->SetDevelopSession(&GetDevelopSession());
        m_editMgr->SetViewToolMaker(CreateEditViewTool);
        // Replayed steps whose pages ask for a tool get the same tools.
        RegisterReplayViewToolMaker(CreateEditViewTool);
        // Recipes and the history replay the geometry pages' operations without their sheets.
        orquil::geometry::RegisterGeometryReplay();
        // A selection set by a page (loaded, inverted, cleared, restored) shows in the edited view
        // too; the selections page keeps the one it replaced for its restore button.
        m_editMgr->SetSelectionChangedHandler([this](const CDIBPtr& replaced) {
            if (m_viewTabs)
                m_viewTabs->GetEditedView()->ShowSelection(m_editMgr->GetMask());
            if (CSelectionToolsDlg* page = OpenSelectionsPage(m_editMgr.get()))
                page->KeepPreviousSelection(replaced);
        });
        m_editMgr->SetSheetMaker(
            [](const std::u16string& key, int page, int pixelFormat, int formatCode, CEditMgr& session) {
                if (key == u"DEVELOP")
                    return MakeDevelopSheet(session);
                return std::unique_ptr<IFilterBase>(MakeToolSheet(key, page, pixelFormat, &session, formatCode));
            });
    }
    if (!m_viewTabs && m_wndImageView) {
        m_viewTabs = new CViewTabManager(m_wndImageView);
        m_viewTabs->FollowParent();
        m_viewTabs->SetHost(this);
        m_viewTabs->hide();
        // Edit mode shows the picture through the same monitors' colour managers as View mode.
        if (m_pColorManager)
            for (CEditDIBView* view :
                 {m_viewTabs->GetOriginalView(), m_viewTabs->GetEditedView(), m_viewTabs->GetPreviewView()})
                view->SetColorManager(m_pColorManager);
        m_viewTabs->GetPreviewView()->onViewChanged = [this] {
            if (m_editMgr && m_inEditMode)
                m_editMgr->OnViewChanged();
        };
        // A tool that starts from the selection (the crop frame, the perspective quad) takes its
        // bounds; the selection is gone then.
        m_viewTabs->GetPreviewView()->takeSelection = [this](RECT& bounds) {
            if (!m_editMgr || !m_inEditMode || !m_editMgr->TakeSelectionBounds(bounds))
                return false;
            if (m_viewTabs)
                m_viewTabs->GetEditedView()->ShowSelection({});
            return true;
        };
        // Colour targeting limits the open tool to the pixels its window picks.
        m_viewTabs->SetTargetingMaker(MakeColorTargetingControls);
        // Held down, the original button shows the picture without the pending change.
        m_viewTabs->SetOriginalButtonHandler([this](bool pressed) {
            if (pressed)
                ShowUneditedView();
            else
                ShowResultView();
        });
        m_viewTabs->SetTargetingMaskHandler([this](const CDIBPtr& mask) {
            if (m_editMgr)
                m_editMgr->SetTargetingMask(mask);
        });
        // The blend row writes the open tool's blend settings and previews them.
        CBlendRow::Handlers blend;
        auto preview = [this] {
            if (m_editMgr)
                m_editMgr->RequestPreview(0, 1, 1, 0);
        };
        // Only a change asks for a preview: a tool's reset to normal at 100 % renders with its opening.
        blend.blendMode = [this, preview](int mode) {
            if (m_editMgr && m_editMgr->GetBlend().mode != mode) {
                m_editMgr->GetBlend().mode = mode;
                preview();
            }
        };
        blend.opacity = [this, preview](int opacity) {
            if (m_editMgr && m_editMgr->GetBlend().opacity != opacity) {
                m_editMgr->GetBlend().opacity = opacity;
                preview();
            }
        };
        blend.feather = [this, preview](int feather) {
            if (m_editMgr && m_editMgr->GetBlend().feather != feather) {
                m_editMgr->SetMaskFeather(feather);
                preview();
            }
        };
        blend.selectionEnabled = [this, preview](bool on) {
            if (m_editMgr && (m_editMgr->GetBlend().selectionEnabled != 0) != on) {
                m_editMgr->SetMaskEnabled(on ? 1 : 0);
                preview();
            }
        };
        m_viewTabs->GetBlendRow()->SetHandlers(std::move(blend));
        if (m_editMgr)
            m_editMgr->SetBlendRowHandler([tabs = QPointer<CViewTabManager>(m_viewTabs)](bool show, bool reset) {
                if (!tabs)
                    return;
                if (reset)
                    tabs->ResetBlendRow();
                tabs->ShowBlendRow(show);
            });
        if (m_editMgr)
            m_editMgr->SetOutlineButtonHandler([tabs = QPointer<CViewTabManager>(m_viewTabs)](bool show) {
                if (tabs)
                    tabs->ShowSelectionOutlineButton(show);
            });
        if (m_editMgr)
            m_editMgr->SetTargetingControlsHandler([tabs = QPointer<CViewTabManager>(m_viewTabs)](bool discard) {
                if (tabs && discard)
                    tabs->DestroyTargetingControls();
                else if (tabs)
                    tabs->HideTargetingControls();
            });
    }
    if (!m_drawingTools && m_editMgr && m_viewTabs) {
        // Recipes and the history replay the drawing tools' steps through the same tools.
        RegisterDrawingReplayers();
        m_drawingTools = std::make_unique<CDrawingToolController>(this);
        m_drawingTools->AttachView(m_viewTabs->GetEditedView());
        m_drawingTools->AttachView(m_viewTabs->GetPreviewView());
        // The wheel over the picture sizes the brush of the detail brush and repair pages.
        for (CEditDIBView* view : {m_viewTabs->GetEditedView(), m_viewTabs->GetPreviewView()})
            view->brushWheel = [this](int delta) {
                CTabFilterPage* page = OpenBrushPage(m_inEditMode ? m_editMgr.get() : nullptr);
                return page && page->OnPageMessage(CDetailBrushDlg::kWheel, static_cast<WPARAM>(delta), 0);
            };
        // A tool that paints works on the edited picture, so that tab shows while it is chosen.
        m_drawingTools->onToolChanged = [this](int kind) {
            if (m_viewTabs && kind != kNoTool && !CDrawingToolController::IsSelectionKind(kind))
                m_viewTabs->SelectViewTab(ViewTabIndices::edited);
        };
        m_editMgr->SetDrawingToolControl(m_drawingTools.get());
    }
    if (!m_editFaces && m_wndEditPanel && m_wndEditPanel->GetPanelDialog()) {
        QWidget* panel = m_wndEditPanel->GetPanelDialog();
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        m_editFaces = new CEditPanelFaces(panel);
        layout->addWidget(m_editFaces);
    }
    if (!m_maskAdjustments && m_editMgr && m_editFaces)
        m_maskAdjustments = std::make_unique<CEditMaskAdjustments>(*m_editMgr, m_editFaces->GetFilterDlg());
}

bool Viewer::SessionWantsDepth()
{
    // More than 8 bits per channel are kept where the program edits at 16 (the source step asks
    // the feature); an 8-bit picture gains nothing from a deeper buffer.
    return m_pCurImage && m_pCurImage->IsHighBitDepth(-1);
}

BOOL Viewer::StartEditMode()
{
    if (m_inEditMode || m_inDevelopMode || m_bSaving)
        return FALSE;
    // A session writes back to its file: a gone file or a volume left out opens none.
    if (const DirEntryRefCountPtr entry = GetCurrentEntry(); !entry.IsNull() && EnsureEntryReachable(entry, 0, 1) != 0)
        return FALSE;
    // Develop checked the file for itself on the way here.
    if (!GetCurrentEntry().IsNull() && !m_bDevelopEntry && !CheckModeSupported(2))
        return FALSE;
    // The session holds the picture: a running slideshow would step it away, and the next
    // picture's read-ahead only takes memory the session needs.
    StopSlideShow();
    StopReadAhead();
    // The session works on the picture at its full size, not the page decoded for the screen,
    // at 16 bits per channel for a picture that has them; Develop on the picture the develop page
    // starts from.
    const CDIBPtr shown = GetWorkingDIB(SessionWantsDepth());
    if (!shown.IsValid())
        return FALSE;
    EnsureEditWindows();
    if (!m_viewTabs || !m_editFaces)
        return FALSE;
    // The session's panes need the frame with its bars: full screen gives way first, and comes
    // back when the session returns to View.
    m_bFullScreenBeforeSession = m_fullScreen;
    if (m_fullScreen)
        SetFullScreen(false, false);
    else if (isVisible())
        SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this); // the placement every mode shares
    HideViewPanes(false);
    PauseEngineForSession();
    m_inEditMode = 1;
    // Around the picture the edit views show View mode's background, through its gamma.
    if (m_periphery)
        m_periphery->ApplyEditViewBackground();
    m_viewTabs->SetOriginalImage(m_pCurImage ? m_pCurImage->GetPageDIB(-1) : shown);
    m_viewTabs->SetTabImage(shown, shown->GetWidth());
    m_viewTabs->SelectViewTab(ViewTabIndices::edited);
    m_editMgr->Attach(m_viewTabs->GetPreviewView(), m_editFaces->GetFilterDlg(), this, 1);
    m_editMgr->SetDevelopViewFlag(0);
    m_editMgr->SetHostTag(kEditSessionHostTag);
    m_editFaces->AttachManager(m_editMgr.get());
    // The develop page closed by its own Done or Cancel ends Develop mode: the mode bar follows once
    // the change has settled (a tool being replaced passes through having none).
    {
        CEditPanelFaces* faces = m_editFaces;
        QPointer<Viewer> self(this);
        m_editMgr->SetSheetChangedHandler([faces, self] {
            faces->Refresh();
            if (self && self->m_editMgr && self->m_editMgr->GetSheet())
                self->PrepareForTool();
            else if (self)
                self->OnToolClosed();
            QTimer::singleShot(0, self.data(), [self] {
                if (!self)
                    return;
                self->SyncDevelopMode();
                self->FinishSingleToolDevelop();
            });
        });
    }
    m_editMgr->SetImage(shown, CDIBPtr(), 0, 0);
    m_viewTabs->show();
    m_viewTabs->raise();
    m_viewTabs->ZoomToFit(3, 0);
    // The session's layout of the panes comes back as it was left; the first time the panel opens
    // docked at its own width, not squeezed by the frame's last layout.
    const bool laidOut = LoadSessionLayout();
    ShowEditPanel(true);
    if (!laidOut || m_wndEditPanel->width() < m_wndEditPanel->GetMinimumSize().width()) {
        const int width = std::max(m_wndEditPanel->GetMinimumSize().width(), CEditPanelDlg::kTemplateWidth + 32);
        resizeDocks({m_wndEditPanel}, {width}, Qt::Horizontal);
    }
    SyncModeBar();
    m_editFaces->Refresh();
    m_viewTabs->setFocus();
    return TRUE;
}

void Viewer::LeaveEditSession()
{
    if (!m_inEditMode)
        return;
    if (m_drawingTools)
        m_drawingTools->CloseTool();
    if (m_editMgr)
        m_editMgr->EndSession();
    OnToolClosed();
    if (m_viewTabs)
        m_viewTabs->GetEditedView()->ShowSelection({});
    if (m_editFaces)
        m_editFaces->Refresh();
    if (m_viewTabs) {
        m_viewTabs->ClearImages();
        m_viewTabs->SetToolInfo(QString(), QString());
        m_viewTabs->hide();
    }
    SaveSessionLayout();
    ShowEditPanel(false);
    if (m_wndFilmstrip)
        m_wndFilmstrip->SetCaptionText(QString());
    m_inEditMode = 0;
    m_inDevelopMode = 0;
    while (m_editBusy > 0)
        SetBusy(0, 0);
    HideViewPanes(true);
    ResumeEngineAfterSession();
    QueueDevelopRegeneration();
    m_bDevelopSingleTool = 0;
    m_bLeaveAfterDevelop = false;
    SyncModeBar();
    if (m_wndImageView)
        m_wndImageView->setFocus();
    if (m_nReturnMode == 1 && m_bFullScreenBeforeSession)
        SetFullScreen(true, true);
    m_bFullScreenBeforeSession = false;
}

void Viewer::PrepareForTool()
{
    // Develop's page is the session itself, beside the filmstrip it steps through.
    if (!m_inEditMode || m_inDevelopMode || !m_wndFilmstrip || !m_wndFilmstrip->isVisible())
        return;
    m_wndFilmstrip->hide();
    m_bFilmstripHiddenForTool = true;
}

void Viewer::OnToolClosed()
{
    if (!std::exchange(m_bFilmstripHiddenForTool, false) || !m_wndFilmstrip || m_wndFilmstrip->isVisible())
        return;
    bool shown = true;
    WithViewerOptions([&](CViewerOptions& viewer) { shown = viewer.ViewerShowFilmstrip != 0; });
    if (!shown)
        return;
    m_wndFilmstrip->show();
    m_filmstripFeed.synced = false;
    SyncFilmstrip();
}

void Viewer::PauseEngineForSession()
{
    if (m_pausedEngine)
        return;
    const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
    CBackgroundEngine* engine = callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr;
    if (!engine || engine->GetState() == BGSTATE_PAUSED)
        return;
    engine->Pause();
    m_pausedEngine = engine;
}

void Viewer::ResumeEngineAfterSession()
{
    if (!m_pausedEngine)
        return;
    // Only the engine it paused, and only while that one is still the application's.
    const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
    CBackgroundEngine* engine = callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr;
    if (engine == m_pausedEngine)
        engine->Resume();
    m_pausedEngine = nullptr;
}

void Viewer::HandPictureToSession()
{
    if (!m_inEditMode || !m_editMgr)
        return;
    // Handed over at once, at its full size: the view's decode for the screen gives way to it. Not
    // a moment may the session go on holding the picture left, or a step would edit that one and
    // a save write it over this file.
    const CDIBPtr source = GetWorkingDIB(SessionWantsDepth());
    if (!source.IsValid()) {
        // Nothing of this picture to edit: the session ends rather than edit the one left.
        LeaveEditSession();
        return;
    }
    m_editMgr->SetImage(source, CDIBPtr(), 1, 0);
    if (m_inDevelopMode) {
        const DirEntryRefCountPtr entry = GetCurrentEntry();
        KeepDevelopStateFor(entry.IsNull() ? std::u16string() : entry->GetPath());
        ApplyDevelopStartSettings();
    }
    DevelopPictureChanged();
    if (m_drawingTools)
        m_drawingTools->PictureReplaced();
    if (m_viewTabs) {
        m_viewTabs->SetOriginalImage(m_pCurImage ? m_pCurImage->GetPageDIB(-1) : GetShownDIB());
        m_viewTabs->SetTabImage(GetShownDIB(), 0);
        // The edited tab names this picture's last step, not the one of the picture before.
        m_viewTabs->SetTabText(m_undoBuffer.GetPosition() > 0 ? GetUndoName() : std::u16string(), 0);
    }
    if (m_editFaces) {
        m_editFaces->GetEditModePage()->UpdateNavigationButtons();
        m_editFaces->Refresh();
    }
}

void Viewer::RecordEdit(const CDIBPtr& before, const CDIBPtr& after, int keepOpen,
                        std::unique_ptr<CEditingOperation> operation, const RECT& rect)
{
    (void)before;
    (void)rect;
    if (!operation)
        return;
    // A new step drops the undone steps after it from the recipe, as from the undo buffer.
    const int position = m_undoBuffer.GetPosition();
    std::erase_if(m_recordedSteps, [position](const RecordedStep& step) { return step.position > position; });
    if (!after.IsValid()) {
        // A selection step changes no pixels: the session keeps the selection, the recipe the step.
        m_recordedSteps.push_back(RecordedStep{std::move(operation), position});
        return;
    }
    const CString name(operation->GetName());
    if (m_inDevelopMode && GetDevelopSheet()) {
        // Done on the develop page: the developed picture is kept with its file, not as an edit.
        // Going on into Edit keeps it as the session's first edit instead: nothing is written yet.
        m_bDevelopResultTaken = true;
        const bool kept = !m_bDevelopIntoEdit && OnDoneDevelopMode(after, GetDevelopSheet()->GetParameterText());
        if (kept && m_bDevelopSingleTool)
            m_bLeaveAfterDevelop = true;
        // The edits it was developed from are in the file now: nothing of them is left unsaved.
        // Kept beside a file that cannot be written (a RAW file), they stay the session's edits.
        if (kept && m_bDevelopWroteFile)
            DropViewEdits();
        if (!kept && !keepOpen) {
            // Its settings could not be kept with the file: the developed picture stays in the
            // session as an unsaved edit, so Save takes it and leaving the picture asks first.
            m_inDevelopMode = 0;
            ApplyViewEdit(after, name);
            SyncModeBar();
        }
        if (m_viewTabs) {
            m_viewTabs->SetTabImage(after, 0);
            m_viewTabs->SelectViewTab(ViewTabIndices::edited);
        }
        return;
    }
    if (!ApplyViewEdit(after, name))
        return;
    m_recordedSteps.push_back(RecordedStep{std::move(operation), m_undoBuffer.GetPosition()});
    if (m_viewTabs) {
        m_viewTabs->SetTabImage(after, 0);
        m_viewTabs->SetTabText(name.Str(), 0);
        m_viewTabs->SelectViewTab(ViewTabIndices::edited);
    }
    if (m_editFaces)
        m_editFaces->Refresh();
}

bool Viewer::SwitchDevelopToEdit()
{
    if (!m_inDevelopMode)
        return true;
    // The session goes on in Edit: it does not end with the page.
    const std::int32_t singleTool = std::exchange(m_bDevelopSingleTool, 0);
    CDevelopDlg* sheet = GetDevelopSheet();
    if (sheet && sheet->HasChanges(0)) {
        // The page's settings are rendered into the picture that Edit goes on with, as an unsaved
        // edit: Save writes it, undo takes it back, and leaving the picture asks about it.
        m_bDevelopIntoEdit = true;
        m_editMgr->Apply(0, 0);
        m_bDevelopIntoEdit = false;
        if (m_inDevelopMode) {
            m_bDevelopSingleTool = singleTool;
            const std::u16string text = orquil::lang::LoadString(kDevelopToEditFailedString);
            const std::u16string caption = orquil::lang::LoadString(2);
            MessageBoxW(GetSafeHwnd(),
                        text.empty() ? u"The developed picture could not be prepared for editing." : text.c_str(),
                        caption.c_str(), MB_OK | MB_ICONERROR);
            return false;
        }
    } else if (m_editMgr) {
        m_editMgr->CloseTool(0);
    }
    m_inDevelopMode = 0;
    SyncModeBar();
    return true;
}

void Viewer::PostNewSelectionMask(const CDIBPtr& mask)
{
    QMetaObject::invokeMethod(
        this,
        [this, mask] {
            if (!m_inEditMode || !m_editMgr)
                return;
            if (m_editMgr->TakeSelectionMask(mask) && m_viewTabs) {
                m_viewTabs->GetEditedView()->ShowSelection(m_editMgr->GetMask());
                // The new selection is shown where it was made: on the edited picture.
                m_viewTabs->SelectViewTab(ViewTabIndices::edited);
            }
        },
        Qt::QueuedConnection);
}

std::vector<CEditingOperation*> Viewer::GetRecordedOperations()
{
    std::vector<CEditingOperation*> steps;
    const int position = m_undoBuffer.GetPosition();
    for (const RecordedStep& step : m_recordedSteps)
        if (step.position <= position && step.operation)
            steps.push_back(step.operation.get());
    return steps;
}

void Viewer::DiscardRedo()
{
    m_undoBuffer.TruncateRedo();
    const int position = m_undoBuffer.GetPosition();
    std::erase_if(m_recordedSteps, [position](const RecordedStep& step) { return step.position > position; });
    if (m_editFaces)
        m_editFaces->Refresh();
}

void Viewer::ReportNoCloneSource()
{
    PostMessage(GetSafeHwnd(), WM_VIEWER_TOOL_WARNING, 0, 0);
}

void Viewer::UndoOne(const CDIBPtr&)
{
    UndoViewEdit();
    if (m_viewTabs)
        m_viewTabs->SetTabImage(GetShownDIB(), 0);
    if (m_editMgr)
        m_editMgr->SetImage(GetShownDIB(), m_editMgr->GetMask(), 0, 0);
    if (m_drawingTools)
        m_drawingTools->PictureReplaced();
}

void Viewer::RedoOne(const CDIBPtr&)
{
    RedoViewEdit();
    if (m_viewTabs)
        m_viewTabs->SetTabImage(GetShownDIB(), 0);
    if (m_editMgr)
        m_editMgr->SetImage(GetShownDIB(), m_editMgr->GetMask(), 0, 0);
    if (m_drawingTools)
        m_drawingTools->PictureReplaced();
}

int Viewer::GetUndoCount(int flag)
{
    return flag ? m_undoBuffer.CountImageUndoSteps() : m_undoBuffer.GetPosition();
}

int Viewer::GetRedoCount()
{
    return m_undoBuffer.HasImageRedoStep() ? 1 : 0;
}

std::u16string Viewer::GetUndoName()
{
    return m_undoBuffer.GetUndoName(true).Str();
}

std::u16string Viewer::GetRedoName()
{
    return m_undoBuffer.GetRedoName(true).Str();
}

bool Viewer::CanSaveCurrentFormat()
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    return entry.IsNull() || CanEncodeFile(entry->GetPath());
}

int Viewer::ExitEditMode(int)
{
    // Done and Cancel of the edit page end the session alike: the steps applied stay the picture's
    // unsaved edits, asked about when the picture is left. A late call after the session has
    // ended has nothing to leave.
    if (!m_inEditMode)
        return 1;
    if (!ToolLetsSessionEnd(ReturnModeRequest()) || !AskPendingDevelopChanges(true))
        return 0;
    LeaveSessionToReturnMode();
    return 1;
}

void Viewer::ShowNextImage()
{
    // Showing the picture hands it to the session.
    OnNext();
}

void Viewer::ShowPreviousImage()
{
    OnPrevious();
}

bool Viewer::HasNextImage()
{
    if (m_nCurrent < 0 || m_nCurrent >= m_entries.GetCount())
        return false;
    return IsSessionActive() ? SessionStepTarget(1) != m_nCurrent : m_nCurrent < m_entries.GetCount() - 1;
}

bool Viewer::HasPreviousImage()
{
    if (m_nCurrent < 0 || m_nCurrent >= m_entries.GetCount())
        return false;
    return IsSessionActive() ? SessionStepTarget(-1) != m_nCurrent : m_nCurrent > 0;
}

void Viewer::SetBusy(int on, int)
{
    // Nested: the wait cursor goes with the last of as many SetBusy(0) as there were SetBusy(1).
    if (on) {
        if (m_editBusy++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    if (m_editBusy == 0)
        return;
    if (--m_editBusy == 0)
        QApplication::restoreOverrideCursor();
}

int Viewer::CopyEditedImageToClipboard(const CDIBPtr& image)
{
    return CopyDIBToClipboard(image, nullptr, nullptr) ? 1 : 0;
}

IViewTabManager* Viewer::GetViewTabManager()
{
    return m_viewTabs;
}

CEditDIBView* Viewer::GetEditView() const
{
    return m_viewTabs ? m_viewTabs->GetPreviewView() : nullptr;
}

void Viewer::ShowResultView()
{
    if (!m_viewTabs)
        return;
    const bool toolOpen = m_editMgr && (m_editMgr->GetSheet() || m_editMgr->GetViewTool());
    const bool painting = m_drawingTools && m_drawingTools->PaintsOnPicture();
    m_viewTabs->SelectViewTab(toolOpen && !painting ? ViewTabIndices::preview : ViewTabIndices::edited);
    if (!toolOpen) {
        m_viewTabs->SetPreviewTabText({});
        m_viewTabs->SetToolInfo(QString(), QString());
    }
}

bool Viewer::GetMetadataText(int pick, std::u16string& text, int expand)
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    IEntryDataManager* manager = entry.IsNull() ? nullptr : entry->GetDataManager();
    CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
    if (!handler)
        return false;
    if (pick) {
        CSinglePropertyPickerDialog picker(handler, this);
        if (picker.DoModal() != IDOK || picker.GetGroup() < 0)
            return false;
        text = FormatMetadataToken(*handler, picker.GetGroup(), picker.GetTag());
        return !text.empty();
    }
    if (!expand)
        return false;
    // The placeholders as the captions expand them, with the date and time pictures chosen there.
    MetadataTemplateOptions options;
    if (COptions* frameOptions = GetFrameOptions())
        WithOptionGroup(frameOptions->GetBrowserOptions(), [&](CBrowserOptions& browser) {
            options.customFormats = browser.OutputCustomFormatSelected != 0;
            options.datePicture = browser.OutputCustomDateFormat;
            options.timePicture = browser.OutputCustomTimeFormat;
        });
    std::u16string out;
    FormatMetadataTemplate(*handler, text, out, entry, options);
    text = std::move(out);
    return true;
}

void Viewer::ShowPreviewView()
{
    if (m_viewTabs)
        m_viewTabs->SelectViewTab(ViewTabIndices::preview);
}

void Viewer::SetToolTitle(const std::u16string& title, int isOverlay)
{
    if (!m_viewTabs)
        return;
    // A view tool works on the preview view: that view stays in front while the tool is open.
    const bool viewTool = m_editMgr && m_editMgr->GetViewTool();
    m_viewTabs->SelectViewTab(isOverlay ? ViewTabIndices::original
                                        : viewTool ? ViewTabIndices::preview : ViewTabIndices::edited);
    m_viewTabs->SetPreviewTabText(title);
    m_viewTabs->SetToolInfo(QString::fromStdU16String(title), QString());
}

void Viewer::ShowUneditedView()
{
    if (!m_viewTabs)
        return;
    const bool toolOpen = m_editMgr && m_editMgr->GetSheet() && !m_editMgr->GetSheet()->IsOverlayTool();
    m_viewTabs->SelectViewTab(toolOpen ? ViewTabIndices::edited : ViewTabIndices::original);
}

void Viewer::ExecuteHostAction(int type, int arg, int)
{
    switch (type) {
    case 14:
    case 21:
    case 22:
        if (m_drawingTools)
            m_drawingTools->RelayFrameNotification(type, arg);
        break;
    case 3:
        // The preview tab shows the tool's result, unless Z is held to compare.
        if (m_viewTabs && !(GetKeyState('Z') & 0x8000) && !(m_drawingTools && m_drawingTools->PaintsOnPicture()))
            m_viewTabs->SelectViewTab(ViewTabIndices::preview);
        break;
    case 4:
    case 5:
        if (m_viewTabs)
            m_viewTabs->ZoomStep(type == 4);
        break;
    case 6:
        if (m_viewTabs)
            m_viewTabs->ZoomToFit(3, 0);
        break;
    case 7:
        if (m_viewTabs)
            m_viewTabs->ZoomByHand(1, 1);
        break;
    case 8: close(); break;
    // The session's hint (a text of the language bundle) in the filmstrip's caption.
    case 20:
        if (m_wndFilmstrip)
            m_wndFilmstrip->SetCaptionText(EditPanelText(arg));
        break;
    // Mode requests the session put off while its tool was busy.
    case 10: OnModeManage(); break;
    case 11: OnModeView(); break;
    case 12: OnModeOnline(); break;
    case 13: OnModeDevelop(); break;
    default: break;
    }
}
