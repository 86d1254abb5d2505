// Done in Develop mode keeps the developed picture with its file, and the questions before Develop
// mode leaves a picture whose develop changes are not applied yet.

#include "viewer/Viewer.h"

#include "shell/services/IShellDataManager.h"
#include "shell/services/OptionGroupAccess.h"
#include "core/DeltaTimer.h"
#include "manage/CShellFrame.h"
#include "develop/page/CDevelopDlg.h"
#include "edit/CEditMgr.h"
#include "edit/CScreenMessageThingee.h"
#include "edit/CViewTabManager.h"
#include "edit/develop/CDevelopSettingsDlg.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "imageio/CFileSystemDataManager.h"
#include "imaging/CDIB.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "imageview/ImageView.h"

#include <QApplication>

namespace {

using orquil::viewer::CompleteDevelopRun;
using orquil::viewer::DevelopRunInput;
using orquil::viewer::DevelopRunResult;

// The same number is the text's id in the language bundle and the id under which OnDoneDevelopMode
// shows and later dismisses the message, so both calls must use it.
constexpr int kDevelopSavingMessage = 21942;
constexpr int kDevelopStoreFailedText = 22124;
constexpr int kProgramCaption = 2;
/// The pending-changes box's button whose answer (0) the develop question does not offer.
constexpr int kPendingKeepForLater = 27522;

// An id for which the bundle gives an empty text falls back to the English wording passed in, so a
// message is not shown blank.
QString BundleText(int id, const char16_t* fallback)
{
    const std::u16string text = orquil::lang::LoadString(static_cast<UINT>(id));
    return QString::fromStdU16String(text.empty() ? std::u16string(fallback) : text);
}

// One question is shared by all viewers in the process. It is built on first use, so it can be set
// at any point of startup, and while it is empty the built-in box is asked instead.
Viewer::PendingDevelopQuestion& PendingDevelopQuestionSlot()
{
    static Viewer::PendingDevelopQuestion question;
    return question;
}

Viewer::StorageWarning& StorageWarningSlot()
{
    static Viewer::StorageWarning warning;
    return warning;
}

/// The develop question as the program shows it: the pending-changes box offering to save, to
/// discard or to stay.
class PendingDevelopBox final : public develop_ui::CPendingProcessModeChangesMessageBox {
public:
    using CPendingProcessModeChangesMessageBox::CPendingProcessModeChangesMessageBox;

protected:
    BOOL OnInitDialog() override
    {
        // The base class sets the dialog up first; the button is looked up and hidden only after
        // that.
        const BOOL done = CPendingProcessModeChangesMessageBox::OnInitDialog();
        if (QWidget* later = GetDlgItem(kPendingKeepForLater))
            later->hide();
        return done;
    }
};

int AskPendingDevelopQuestion(QWidget* owner, bool offerCheckBox, bool& dontAskAgain)
{
    PendingDevelopBox box(owner, offerCheckBox);
    const int answer = static_cast<int>(box.DoModal());
    dontAskAgain = offerCheckBox && box.GetCheckBoxState() != 0;
    // Only 1 and 2 act on the changes. Any other answer, 0 included, counts as staying, so an
    // unexpected result neither saves nor drops anything.
    switch (answer) {
    case 1: return Viewer::kDevelopSave;
    case 2: return Viewer::kDevelopDiscard;
    default: return Viewer::kDevelopStay;
    }
}

/// The developed picture of the session: the result the page's Done made, or its final proof.
class FrameDevelopRenderer final : public orquil::viewer::IDevelopResultRenderer {
public:
    // The picture may be invalid: SavePendingDevelopChanges passes none, and Render then asks the
    // viewer for the final proof.
    FrameDevelopRenderer(Viewer& viewer, CDIBPtr developed) : m_viewer(viewer), m_developed(std::move(developed)) {}
    // The picture handed in serves a first request only. With kRenderRetry set, or without a valid
    // picture, a new final proof is made from the open develop sheet, and that can come back
    // invalid too.
    CDIBPtr Render(int flags, bool& reduced) override
    {
        CDIBPtr result = m_developed.IsValid() && !(flags & orquil::viewer::kRenderRetry)
                             ? m_developed
                             : m_viewer.GetDevelopedPictureForSave();
        // A file rewritten by a result smaller than itself would shrink: such a result is made
        // up to the picture's own size.
        const SIZE full = m_viewer.GetDevelopFullSize();
        // One shorter side is enough: for a full size of 6000 x 4000, a result of 6000 x 3000
        // counts as reduced. A full size with a zero side turns the test off.
        reduced = result.IsValid() && full.cx > 0 && full.cy > 0 &&
                  (result->GetWidth() < full.cx || result->GetHeight() < full.cy);
        return result;
    }
    SIZE GetFullSize() override { return m_viewer.GetDevelopFullSize(); }

private:
    Viewer& m_viewer;
    CDIBPtr m_developed;
};

} // namespace

void Viewer::SetPendingDevelopQuestion(PendingDevelopQuestion question)
{
    PendingDevelopQuestionSlot() = std::move(question);
}

void Viewer::SetStorageWarning(StorageWarning warning)
{
    StorageWarningSlot() = std::move(warning);
}

const Viewer::StorageWarning& Viewer::GetStorageWarning()
{
    return StorageWarningSlot();
}

// Takes ownership. Passing null makes the next OnDoneDevelopMode create the default store again.
void Viewer::SetDevelopResultStore(std::unique_ptr<orquil::viewer::IDevelopResultStore> store)
{
    m_developStore = std::move(store);
}

// Returns false only when the settings could not be stored. RecordEdit then keeps the picture as
// an unsaved edit, unless the page stays open, and SavePendingDevelopChanges reports that the
// changes are still pending. Having no current entry counts as success, as there is no file to
// keep anything with.
bool Viewer::OnDoneDevelopMode(const CDIBPtr& developed, const std::u16string& settings)
{
    DeltaTimer stopwatch(u"Viewer::OnDoneDevelopMode");
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    // Cleared before the first return: RecordEdit reads it after a successful call and would
    // otherwise drop the view's edits because of an earlier run.
    m_bDevelopWroteFile = false;
    if (entry.IsNull())
        return true;
    if (!m_developStore) {
        CDataManager* data = GetFrameDataManager() ? GetFrameDataManager()->GetDataManager() : nullptr;
        m_developStore = std::make_unique<orquil::viewer::CDevelopResultStore>(data);
    }
    DevelopRunInput input;
    input.entry = entry;
    input.settings = settings;
    input.storeSettings = true;
    input.canEncode = CanEncodeFile(entry->GetPath());
    input.viewBox = GetViewArea();
    input.stopwatch = &stopwatch;
    if (COptions* options = GetFrameOptions()) {
        WithOptionGroup(options->GetDevelopModeOptions(), [&](CDevelopModeOptions& group) {
            input.alwaysGeneratePreviews = group.AlwaysGenerateRIPs != 0;
        });
        WithOptionGroup(options->GetThumbnailOptions(), [&](CThumbnailOptions& group) {
            input.thumbBox = orquil::viewer::DevelopThumbnailBox(group.ThumbWidth, group.ThumbAspect);
            input.maxDisplayThumb = static_cast<int>(group.MaxDisplayThumbSize);
        });
    } else {
        // Without options the thumbnail box uses the same 130 and 0.75 as
        // QueueDevelopRegeneration; the other option-driven inputs keep their initial values.
        input.thumbBox = orquil::viewer::DevelopThumbnailBox(130, 0.75);
    }

    // The edit views lie over the frame's image view, so the message goes over them when they
    // exist.
    QWidget* over = m_viewTabs ? static_cast<QWidget*>(m_viewTabs) : static_cast<QWidget*>(this);
    orquil::edit::ShowScreenMessage(kDevelopSavingMessage, over,
                                    BundleText(kDevelopSavingMessage, u"Saving the developed picture..."), 30.0, true);
    // Override cursors stack, so this one needs exactly one restore. No return may be added
    // between here and restoreOverrideCursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FrameDevelopRenderer renderer(*this, developed);
    // The file may be replaced: the read-ahead lets go of it first.
    if (input.canEncode)
        StopReadAhead();
    const DevelopRunResult run = CompleteDevelopRun(input, renderer, *m_developStore);
    // RecordEdit drops the session's edits only when this is set. For a file that cannot be
    // encoded it stays false even after a successful run, and the edits remain.
    m_bDevelopWroteFile = run.succeeded && input.canEncode;
    QApplication::restoreOverrideCursor();
    orquil::edit::DismissScreenMessage(kDevelopSavingMessage, true, true);

    // Checked after the cursor and the message are gone, so the box appears without them.
    // Returning here leaves m_bDevelopSaved unset, and the changes still count as pending.
    if (run.settingsFailed) {
        const std::u16string text = BundleText(kDevelopStoreFailedText, u"The change could not be made.").toStdU16String();
        const std::u16string caption = orquil::lang::LoadString(kProgramCaption);
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    // Entries are only collected here. LeaveEditSession hands them to the background engine once
    // the session is over, after resuming an engine it had paused.
    if (run.queueRegeneration || !run.result.IsValid())
        m_developTouched.Add(entry);
    // The order matters: neighbour pointers sharing this document and the view let go of it before
    // it is released, so none of them is left holding the old one.
    if (run.succeeded && input.canEncode) {
        // The file now holds the developed picture: the current document is read from it again.
        if (m_pNextImage == m_pCurImage)
            m_pNextImage = nullptr;
        if (m_pPrevImage == m_pCurImage)
            m_pPrevImage = nullptr;
        if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr)
            view->SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
        ReleaseCurrentImage();
        m_pCurImage = OpenEntryImage(m_nCurrent, 0);
        if (m_pCurImage)
            PresentCurrentImage();
    }
    // Comes after the reload, so the developed result is what ends up on screen, also when the
    // file itself was not rewritten.
    if (run.result.IsValid())
        ShowEditedDIB(run.result);
    if (run.succeeded) {
        if (const AssetPtr asset = entry->GetAsset())
            asset->HasXmpSidecar(true);
        UpdateShowOriginalButton();
        CDirRefTable changed;
        changed.Add(entry);
        OnDirEntriesUpdated(changed);
    }
    // Reached even when the run did not fully succeed, as long as the settings were not refused.
    // AskPendingDevelopChanges then has nothing to ask until DevelopPictureChanged clears the
    // flag.
    m_bDevelopSaved = 1;
    return true;
}

// Passes an empty picture, so the result is rendered from the page as it stands. The settings text
// is read once beforehand, and the page gets back exactly the text that was stored.
bool Viewer::SavePendingDevelopChanges()
{
    CDevelopDlg* sheet = GetDevelopSheet();
    if (!sheet)
        return true;
    const std::u16string settings = sheet->GetParameterText();
    if (!OnDoneDevelopMode(CDIBPtr(), settings))
        return false;
    // What is kept is now the page's starting point: nothing of it is pending any more.
    if (CDevelopPage* page = sheet->GetPage())
        page->SetXMLParameterString(settings);
    return true;
}

// True means the caller may leave the picture, false that it must stay. A failed save also gives
// false, so changes that could not be kept do not get lost by leaving.
bool Viewer::AskPendingDevelopChanges(bool offerCheckBox)
{
    CDevelopDlg* sheet = GetDevelopSheet();
    if (!m_inDevelopMode || !sheet || m_bDevelopSaved || m_nCurrent < 0 || m_nCurrent >= m_entries.GetCount() ||
        !sheet->HasChanges(0))
        return true;
    bool autoSave = false;
    if (COptions* options = GetFrameOptions())
        WithOptionGroup(options->GetDevelopModeOptions(),
                        [&](CDevelopModeOptions& group) { autoSave = group.AutoSaveDevelopSettings != 0; });
    // Automatic saving comes before suppressed prompts: with both set the changes are saved. With
    // prompts suppressed alone, the picture is left without saving or asking.
    if (autoSave || m_bSuppressPrompts)
        return autoSave ? SavePendingDevelopChanges() : true;

    bool dontAskAgain = false;
    const PendingDevelopQuestion& question = PendingDevelopQuestionSlot();
    const int answer = question ? question(this, offerCheckBox, dontAskAgain)
                                : AskPendingDevelopQuestion(this, offerCheckBox, dontAskAgain);
    // A ticked box stops the question from then on, whichever button ended it.
    if (offerCheckBox && dontAskAgain)
        if (COptions* options = GetFrameOptions())
            WithOptionGroup(options->GetDevelopModeOptions(), [](CDevelopModeOptions& group) {
                // Ticking the box turns on automatic saving, not discarding: even after Discard is
                // chosen now, later changes are saved without a question.
                group.AutoSaveDevelopSettings = 1;
                group.Save();
            });
    switch (answer) {
    case kDevelopSave: return SavePendingDevelopChanges();
    // Nothing is stored; the flag only ends the asking. It also makes KeepDevelopStateFor clear
    // the saved page state instead of bringing the dropped changes back.
    case kDevelopDiscard: m_bDevelopSaved = 1; return true;
    default: return false;
    }
}

// True lets the caller go on with target, which may by then have been replaced by a copy's entry,
// so callers must use target as it is after the call.
bool Viewer::ConfirmStorageModel(DirEntryRefCountPtr& target)
{
    if (target.IsNull())
        return false;
    const DirEntryRefCountPtr current = GetCurrentEntry();
    // The current picture needs no warning; the path is compared too because two entry objects can
    // stand for one file.
    if (!current.IsNull() && (current == target || current->GetPath() == target->GetPath()))
        return true;
    if (!m_inDevelopMode)
        return true;
    const AssetPtr asset = target->GetAsset();
    if (!asset || !asset->HasXmpSidecar(false))
        return true;
    const StorageWarning& warning = GetStorageWarning();
    if (!warning)
        return true;
    std::u16string copyPath;
    switch (warning(this, target, copyPath)) {
    case 1: return true;
    case 2: {
        const DirEntryRefCountPtr copy = EntryFromPath(copyPath);
        if (copy.IsNull())
            return false;
        // The first entry with the copy's path is reused, so the copy is not listed twice.
        // Otherwise it goes behind the target's last occurrence: a target at 2 and 5 puts it at 6.
        // A target not in the list leaves -1, which puts it at 0.
        int listed = -1;
        int lastOfTarget = -1;
        for (int i = 0; i < m_entries.GetCount(); ++i) {
            const std::u16string path = m_entries.GetAt(i)->GetPath();
            if (listed < 0 && path == copyPath)
                listed = i;
            if (path == target->GetPath())
                lastOfTarget = i;
        }
        if (listed < 0)
            InsertEntryAt(lastOfTarget + 1, copy);
        target = listed < 0 ? copy : m_entries.GetAt(listed);
        SyncFilmstrip();
        return true;
    }
    default: m_bDevelopSaved = 0; return false;
    }
}

// StartDevelopMode and HandPictureToSession call this for the picture they bring in; a flag left
// from the one before would silence the question about its changes.
void Viewer::DevelopPictureChanged()
{
    m_bDevelopSaved = 0;
}

void Viewer::QueueDevelopRegeneration()
{
    // The list is taken before the engine is looked up, so without an engine these entries are not
    // queued by this call.
    std::vector<DirEntryRefCountPtr> touched = m_developTouched.Take();
    if (touched.empty())
        return;
    const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
    CBackgroundEngine* engine = callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr;
    if (!engine)
        return;
    SIZE box = orquil::viewer::DevelopThumbnailBox(130, 0.75);
    int largest = 320;
    if (COptions* options = GetFrameOptions())
        WithOptionGroup(options->GetThumbnailOptions(), [&](CThumbnailOptions& group) {
            box = orquil::viewer::DevelopThumbnailBox(group.ThumbWidth, group.ThumbAspect);
            largest = static_cast<int>(group.MaxDisplayThumbSize);
        });
    for (const DirEntryRefCountPtr& entry : touched)
        engine->QueueRIPGeneration(entry, GetThumbnailCache(), box, largest);
    // The shown picture is read again once its own preview is made.
    NoteBackgroundTaskOfCurrent();
}

// Keeps the id that OnBackgroundTaskDone waits for. A negative value means no task is awaited,
// which is also the state without an engine or an entry.
void Viewer::NoteBackgroundTaskOfCurrent()
{
    m_nBackgroundTaskState = -1;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
    CBackgroundEngine* engine = callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr;
    if (engine && !entry.IsNull())
        m_nBackgroundTaskState = engine->FindTaskID(BGTASK_RIP_GENERATION, entry);
}

LRESULT Viewer::OnBackgroundTaskDone(WPARAM task, LPARAM status)
{
    m_bStatusUpdates = FALSE;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    // Other tasks' messages are passed over, and so is this one while the picture is being edited
    // or holds unsaved edits, since a reload would replace them. A failed task reloads the picture
    // just as a finished one does.
    if (m_nBackgroundTaskState >= 0 && static_cast<int>(task) == m_nBackgroundTaskState &&
        (status == BGSTATUS_FINISHED || status == BGSTATUS_FAILED) && !entry.IsNull() && m_pCurImage && view &&
        !m_inEditMode && !m_bModifiedInView && !EntryDevelopSettingsText(entry).empty()) {
        // Cleared before the reload, so a second message for the same task does not start another.
        m_nBackgroundTaskState = -1;
        if (Image* developed = OpenEntryImage(m_nCurrent, 0)) {
            // The pixels shown stay on screen until the new decode has its own; the zoom stays.
            const double zoom = view->GetZoom();
            // Zoom and scroll position are read before the view gives up its image.
            const POINT scroll = view->GetScrollPosition();
            view->SetImage(static_cast<Image*>(nullptr),
                           (m_pCurImage->IsDecodeComplete() ? kSetImageKeepOldPages : 0) | kSetImageNoRepaint, -1);
            if (m_pNextImage == m_pCurImage)
                m_pNextImage = nullptr;
            if (m_pPrevImage == m_pCurImage)
                m_pPrevImage = nullptr;
            ReplaceCurrentDocument(developed);
            const int mode = m_nZoomMode;
            // The zoom mode is switched only while the picture is presented; the mode in force
            // before is put back right after.
            m_nZoomMode = 4;
            PresentCurrentImage();
            m_nZoomMode = mode;
            // The view is restored only if it really shows the new document. Zoom comes first,
            // because the scroll position is meant for the picture at that zoom.
            if (view->GetImage() == m_pCurImage) {
                view->SetZoom(zoom, true);
                view->SetScrollPosition(scroll.x, scroll.y);
            }
        }
    }
    m_bStatusUpdates = TRUE;
    UpdateStatusBar();
    return 0;
}
