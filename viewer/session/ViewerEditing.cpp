// Edits of the shown picture in the viewer: recording them in the undo buffer, taking them back and
// repeating them, and the question on leaving a picture whose changes are not saved.

#include "viewer/Viewer.h"

#include "shell/services/OptionGroupAccess.h"
#include "browser/ScreenMessage.h"
#include "edit/CEditMgr.h"
#include "edit/CEditDIBView.h"
#include "edit/CScreenMessageThingee.h"
#include "edit/CViewTabManager.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/CFileSystemDataManager.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/FileAttributes.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "imageview/undo/CIngredient.h"
#include "panes/CHistogramBar.h"
#include "panes/CSurveyBar.h"

#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QPainter>

namespace {

constexpr int kUndoAllMessage = 456;
constexpr UINT kUndoAllText = 26197;

QString LangText(UINT id, const char16_t* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return QString::fromStdU16String(text.empty() ? std::u16string(fallback) : text);
}

void ShowTextMessage(int id, QWidget* owner, const QString& text, int milliseconds)
{
    if (!owner)
        return;
    QFont font = owner->font();
    font.setPointSize(font.pointSize() + 2);
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 40, metrics.height() + 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 0, 160));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    ShowScreenMessageImage(id, owner, image, milliseconds, 0);
}

std::u16string FileNameOfPath(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

int Viewer::ConfirmDevelopStart(const DirEntryRefCountPtr& entry, bool pending)
{
    const std::u16string caption = orquil::lang::LoadString(2);
    if (pending) {
        // Developing starts from the file: the edits of the shown picture are saved first or dropped.
        const QString text = LangText(kDevelopUnsavedEditsQuestion,
                                      u"The changes to \"%1\" are not saved. Developing starts from the file as it is "
                                      u"saved. Save the changes first? Choose No to drop them.")
                                 .arg(QString::fromStdU16String(FileNameOfPath(entry->GetPath())));
        switch (MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.utf16()), caption.c_str(),
                            MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: return kLeaveSave;
        case IDNO: return kLeaveDiscard;
        default: return kLeaveCancel;
        }
    }
    // Settings kept in a sidecar beside the file: go on with the file, with a copy, or not at all.
    const StorageWarning& warning = GetStorageWarning();
    if (!warning)
        return kLeaveNone;
    std::u16string copy;
    switch (warning(this, entry, copy)) {
    case 1: return kLeaveNone;
    case 2:
        m_strDevelopCopy = copy;
        return copy.empty() ? kLeaveCancel : kLeaveSavePending;
    default: return kLeaveCancel;
    }
}

CDIBPtr Viewer::GetShownDIB() const
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    Image* image = view && view->GetImage() ? view->GetImage() : m_pCurImage;
    if (!image)
        return CDIBPtr();
    // A page kept at 16 bits per channel is the picture; its 8-bit page only shows it. A RAW
    // file's deeper result beside its page is another rendering, not the shown picture.
    const CDIBPtr page = image->GetPageDIB(-1);
    if (!image->IsRawImage()) {
        const CDIBPtr best = image->GetPageBestDIB(-1);
        if (best.IsValid() && best->Is16BitPerChannel() &&
            (!page.IsValid() || (best->GetWidth() == page->GetWidth() && best->GetHeight() == page->GetHeight())))
            return best;
    }
    return page;
}

void Viewer::ShowEditedDIB(const CDIBPtr& dib)
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view)
        return;
    auto image = std::make_unique<Image>();
    if (!image->SetFromDIB(dib))
        return;
    ResetShowOriginal();
    // The view owns the edited picture; the current document keeps the file's own pages.
    view->SetImage(image.release(), kSetImageTakeOwnership | kSetImageKeepOldPages, -1);
    if (m_nZoomMode >= 1 && m_nZoomMode <= 3)
        ApplyFitZoom();
    else
        view->SetZoom(view->GetZoom(), true);
    view->CentreInOwner(0);
    view->update();
    UpdateStatusBar();
    // The panes that read the pixels show the edited picture, not the file's.
    if (m_wndHistogramBar && m_wndHistogramBar->isVisible())
        m_wndHistogramBar->SetDIB(dib);
    if (m_wndSurveyBar && m_wndSurveyBar->isVisible())
        m_wndSurveyBar->Update();
}

BOOL Viewer::ApplyViewEdit(const CDIBPtr& dib, CIngredient* ingredient)
{
    if (!dib.IsValid())
        return FALSE;
    SyncDevelopMode();
    m_undoBuffer.SetMessageSink([this](HWND, int id, int seconds) {
        ShowTextMessage(id, m_wndImageView, LangText(static_cast<UINT>(id), u"A step of the history could not be read back."),
                        seconds * 1000);
    });
    if (!m_inDevelopMode) {
        // The step holds the edited picture itself: printing and saving read the latest one.
        CDIBPtr copy = CDIBFactory::Acquire()->CopyDIB(dib);
        m_undoBuffer.Push(copy.IsValid() ? copy : dib, ingredient, dib->GetRect(), FALSE);
    }
    ShowEditedDIB(dib);
    if (!m_inDevelopMode)
        m_bModifiedInView = 1;
    return TRUE;
}

BOOL Viewer::ApplyViewEdit(const CDIBPtr& dib, const CString& name)
{
    m_viewEdits.push_back(std::make_unique<CViewEdit>(name));
    return ApplyViewEdit(dib, m_viewEdits.back().get());
}

void Viewer::DropViewEdits()
{
    m_bModifiedInView = 0;
    m_undoBuffer.Clear();
    m_viewEdits.clear();
    m_recordedSteps.clear();
}

void Viewer::UndoViewEdit()
{
    if (m_undoBuffer.GetPosition() < 1)
        return;
    m_undoBuffer.Undo(GetShownDIB());
    if (m_undoBuffer.GetPosition() == 0) {
        // Back before the first edit: the file's own picture again.
        m_bModifiedInView = 0;
        PresentCurrentImage();
        return;
    }
    const CDIBPtr previous = m_undoBuffer.GetLastUndoImage();
    if (!previous.IsValid()) {
        ShowTextMessage(7652, m_wndImageView, LangText(kNothingToUndoMessage, u"The step cannot be taken back."), 2000);
        return;
    }
    ShowEditedDIB(previous);
}

void Viewer::RedoViewEdit()
{
    if (!m_undoBuffer.CanRedo(false))
        return;
    const CDIBPtr next = m_undoBuffer.Redo(GetShownDIB());
    if (!next.IsValid())
        return;
    ShowEditedDIB(next);
    m_bModifiedInView = 1;
}

void Viewer::StepEdit(bool redo)
{
    // In Edit mode the session takes the step: its picture, its page and the frame's buffer move
    // together.
    if (m_inEditMode && !m_inDevelopMode && m_editMgr) {
        m_editMgr->UndoStep(redo ? 1 : 0);
        return;
    }
    if (redo)
        RedoViewEdit();
    else
        UndoViewEdit();
}

bool Viewer::IsEditCommandEnabled(WORD command) const
{
    if (m_bSaving)
        return false;
    // Develop mode undoes and redoes the develop page's steps.
    if ((command == VIEWER_EDIT_UNDO || command == VIEWER_EDIT_REDO) && GetDevelopSheet())
        return m_editMgr->DevelopCommand(command == VIEWER_EDIT_UNDO ? kDevelopCanUndo : kDevelopCanRedo, nullptr) != 0;
    // The effects browser shows its own previews of the picture: the steps wait until it closes.
    const bool effectsOpen = m_inEditMode && m_editMgr && m_editMgr->GetSheet() &&
                             m_editMgr->GetSheet()->GetKey() == u"EFFECTS";
    switch (command) {
    case VIEWER_EDIT_UNDO:
    case VIEWER_EDIT_UNDOALL:
        return (m_inEditMode || m_bModifiedInView) && m_undoBuffer.CountImageUndoSteps() > 0 && !effectsOpen;
    case VIEWER_EDIT_REDO: return m_undoBuffer.HasImageRedoStep() && !effectsOpen;
    case VIEWER_FILE_SAVE:
    case VIEWER_FILE_SAVEAS: {
        const bool current = m_nCurrent >= 0 && m_nCurrent < m_entries.GetCount();
        if (!m_inEditMode)
            return m_pCurImage != nullptr && current;
        // Develop mode always has its developed picture to save. Edit mode saves once a step is
        // applied, and not while a tool holds work it has not applied.
        if (m_inDevelopMode || !m_editMgr)
            return current;
        const bool toolOpen = m_editMgr->GetSheet() != nullptr;
        return current && !toolOpen && (command == VIEWER_FILE_SAVEAS || m_undoBuffer.GetPosition() > 0);
    }
    default: return false;
    }
}

UINT Viewer::SaveGreyedReason() const
{
    constexpr UINT kSaveNeedsAStep = 42190;
    constexpr UINT kSaveNeedsToolClosed = 42191;
    if (!m_inEditMode || m_inDevelopMode || !m_editMgr || IsEditCommandEnabled(VIEWER_FILE_SAVE))
        return 0;
    if (m_editMgr->GetSheet() != nullptr)
        return kSaveNeedsToolClosed;
    return m_undoBuffer.GetPosition() > 0 ? 0 : kSaveNeedsAStep;
}

bool Viewer::OnEditCommand(WORD command)
{
    switch (command) {
    case VIEWER_EDIT_UNDO:
    case VIEWER_EDIT_REDO:
        if (IsEditCommandEnabled(command))
            StepEdit(command == VIEWER_EDIT_REDO);
        return true;
    case VIEWER_EDIT_UNDOALL: {
        if (!IsEditCommandEnabled(command))
            return true;
        // A long history takes a while in Edit mode: say so, and paint the picture once at the end
        // instead of after every step.
        const bool session = m_inEditMode && !m_inDevelopMode && m_editMgr && m_viewTabs;
        CEditDIBView* edited = session ? m_viewTabs->GetEditedView() : nullptr;
        if (session)
            orquil::edit::ShowScreenMessage(kUndoAllMessage, m_viewTabs,
                                            LangText(kUndoAllText, u"Taking back all changes..."), 30, true);
        if (edited)
            edited->setUpdatesEnabled(false);
        // Each step must move the history back, or the loop ends.
        while (IsEditCommandEnabled(command) && m_undoBuffer.GetPosition() > 0) {
            const int before = m_undoBuffer.GetPosition();
            StepEdit(false);
            if (m_undoBuffer.GetPosition() >= before)
                break;
        }
        if (edited) {
            edited->setUpdatesEnabled(true);
            edited->update();
        }
        if (session)
            orquil::edit::DismissScreenMessage(kUndoAllMessage, true, true);
        return true;
    }
    case VIEWER_FILE_SAVEAS:
        if (!IsEditCommandEnabled(command))
            return true;
        if (m_inEditMode && m_editMgr)
            m_editMgr->SaveAs(1, 0);
        else
            SaveEditedImage(0, {}, nullptr, 0, 0, 0, 1, 0);
        return true;
    case VIEWER_FILE_SAVE:
        if (!IsEditCommandEnabled(command))
            return true;
        // Develop mode saves its developed picture as a new file: Done is what writes it over
        // the file with its settings.
        if (m_inDevelopMode && m_editMgr)
            m_editMgr->SaveAs(1, 0);
        else if (m_inEditMode && m_editMgr)
            m_editMgr->Save();
        else
            SaveEditedImage(m_bSavedSinceShown, {}, nullptr, 0, 0, 0, 1, 0);
        return true;
    default: return false;
    }
}

void Viewer::AddEditMenuItems(QMenu& menu)
{
    const std::pair<WORD, const char*> items[] = {{VIEWER_EDIT_UNDO, "&Undo"},
                                                  {VIEWER_EDIT_REDO, "&Redo"},
                                                  {VIEWER_EDIT_UNDOALL, "Undo A&ll Changes"},
                                                  {VIEWER_FILE_SAVE, "&Save"},
                                                  {VIEWER_FILE_SAVEAS, "Save &As..."}};
    for (const auto& [command, text] : items) {
        QString label = QString::fromUtf8(text);
        // Develop mode names the page's step that undo or redo takes.
        std::u16string step;
        if ((command == VIEWER_EDIT_UNDO || command == VIEWER_EDIT_REDO) && GetDevelopSheet() &&
            m_editMgr->DevelopCommand(command == VIEWER_EDIT_UNDO ? kDevelopCanUndo : kDevelopCanRedo, &step) &&
            !step.empty())
            label += QLatin1Char(' ') + QString::fromStdU16String(step).replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu.addAction(label);
        action->setEnabled(IsEditCommandEnabled(command));
        const WORD id = command;
        connect(action, &QAction::triggered, this, [this, id] { OnFrameCommand(id); });
    }
    menu.addSeparator();
}

int Viewer::ConfirmLeaveImage(int goingIntoDevelop)
{
    if (m_nCurrent < 0 || m_nCurrent >= m_entries.GetCount())
        return 1;
    // Develop mode keeps nothing in the undo buffer: its question is about the page's settings.
    if (m_inDevelopMode)
        return AskPendingDevelopChanges(true) ? 1 : 0;
    const DirEntryRefCountPtr entry = m_entries.GetAt(m_nCurrent);
    const std::u16string path = entry->GetPath();
    // An Edit tool holding work not applied yet is a change too: it is applied before a save.
    IFilterBase* tool = m_inEditMode && m_editMgr ? m_editMgr->GetSheet() : nullptr;
    const bool toolWork = tool && tool->HasChanges(0);
    const bool pending = m_undoBuffer.GetPosition() > 0 || toolWork;
    const bool sidecar = goingIntoDevelop && entry->GetAsset() && entry->GetAsset()->HasXmpSidecar(false);
    const bool notEncodable = !CanEncodeFile(path);
    const bool suppress = m_bSuppressPrompts != 0;
    const std::u16string caption = orquil::lang::LoadString(2);

    int answer = kLeaveNone;
    if (goingIntoDevelop && (pending || sidecar) && !suppress) {
        answer = ConfirmDevelopStart(entry, pending);
    } else if (pending && notEncodable && !suppress && !goingIntoDevelop) {
        // Its own format cannot be written: the edits can only be dropped here (or kept by staying
        // and using Save As).
        const QString text = LangText(kLeaveEditedImageQuestion + 1,
                                      u"The changes to \"%1\" cannot be saved in its own format. Leave the picture "
                                      u"and drop them? Choose Cancel to stay and use Save As.")
                                 .arg(QString::fromStdU16String(FileNameOfPath(path)));
        answer = MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.utf16()), caption.c_str(),
                             MB_OKCANCEL | MB_ICONQUESTION) == IDOK
                     ? kLeaveDiscard
                     : kLeaveCancel;
    } else if (!suppress && !goingIntoDevelop && pending && !notEncodable) {
        const QString text = LangText(kLeaveEditedImageQuestion,
                                      u"The changes to \"%1\" are not saved. Save them before leaving the picture?")
                                 .arg(QString::fromStdU16String(FileNameOfPath(path)));
        switch (MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.utf16()), caption.c_str(),
                            MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: answer = kLeaveSave; break;
        case IDNO: answer = kLeaveDiscard; break;
        default: answer = kLeaveCancel; break;
        }
    }

    switch (answer) {
    case kLeaveSave: {
        const DWORD attributes = GetFileAttributesW(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            // Stay with the edits: Save As is still open to the user.
            const QString text = LangText(kReadOnlySaveMessage, u"The file is read-only, so the changes cannot be "
                                                                u"saved to it. Use Save As to save them under another name.");
            MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.utf16()), caption.c_str(),
                        MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        if (toolWork) {
            m_editMgr->Apply(0, 0);
            // A tool that could not apply its work keeps the frame on the picture.
            if (m_editMgr->GetSheet())
                return 0;
        }
        const BOOL saved = SaveEditedImage(1, {}, nullptr, 0, m_inEditMode, 0, 1, 0);
        if (saved)
            DropViewEdits();
        return saved ? 1 : 0;
    }
    case kLeaveCancel: return 0;
    case kLeaveSavePending:
        // The copy the user saved is developed instead of the file.
        if (goingIntoDevelop && !m_strDevelopCopy.empty()) {
            DropViewEdits();
            const DirEntryRefCountPtr copy = EntryFromPath(std::exchange(m_strDevelopCopy, {}));
            if (copy.IsNull())
                return 0;
            int index = -1;
            for (int i = 0; i < m_entries.GetCount() && index < 0; ++i)
                if (m_entries.GetAt(i)->GetPath() == copy->GetPath())
                    index = i;
            if (index < 0) {
                index = m_nCurrent + 1;
                InsertEntryAt(index, copy);
                SyncFilmstrip();
            }
            m_bSuppressPrompts = 1;
            const BOOL shown = ShowImage(index, true);
            m_bSuppressPrompts = 0;
            return shown ? 1 : 0;
        }
        [[fallthrough]];
    case kLeaveDiscard:
    case kLeaveNone:
    default: DropViewEdits(); return 1;
    }
}
