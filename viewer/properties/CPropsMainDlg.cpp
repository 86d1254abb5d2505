/*
 * Shows the selection's metadata in an IPTC and an EXIF group and writes the user's edits back to
 * the files. One entry is read directly, while several go to a request worker whose merged result
 * returns as a window message. Applying copies the edited rows on the user-interface thread, lets
 * a second worker write them entry by entry behind a modal dialog, and then loads the shown
 * entries again. The worker and the dialog share one job object, which must outlive both.
 */
#include "viewer/properties/CPropsMainDlg.h"

#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "viewer/properties/CApplyingMetadataChangesDlg.h"
#include "viewer/properties/CPropertyBar2.h"
#include "viewer/properties/CPropsEXIF.h"
#include "viewer/properties/CPropsGroupContainer.h"
#include "viewer/properties/CPropsIPTC.h"

#include <QKeyEvent>
#include <QPushButton>

#include <atomic>

namespace {

constexpr UINT kMainTabApplyString = 22232;

} // namespace

std::vector<CCustomPropertyData> DefaultMetadataViewFields()
{
    // The order of this list is the order of the view's records. Each record gets just its tag and
    // otherwise keeps its default values.
    std::vector<CCustomPropertyData> view;
    for (const METADATA_TAG tag :
         {482, 502, 506, 507, 488, 486, 494, 505, 491, 496, 498, 500, 56, 83, 70, 71, 74, 96, 54, 63, 69}) {
        CCustomPropertyData record;
        record.Tag = tag;
        view.push_back(record);
    }
    return view;
}

struct CPropsMainDlg::ApplyJob {
    // Must stay the first member: ApplyChanges passes the address of this head as the worker's
    // context, and ApplyWorker casts that address back to the whole job.
    MetadataApplyContext head;
    const CPropsIPTC* iptc = nullptr;
    const CPropsEXIF* exif = nullptr;
    PropsGroupSnapshot iptcSnapshot;
    PropsGroupSnapshot exifSnapshot;
    std::vector<METADATA_TAG> tags;
    CDirRefTable entries;
    // Counted on the worker thread and read on the user-interface thread once the dialog has
    // returned. The plain flag below relies on the same order: the worker sets it before its final
    // message, and it is read only after the worker was joined.
    std::atomic<int> written{0};
    bool stopped = false;
};

CPropsMainDlg::CPropsMainDlg(CPropertyBar2* bar, CDataManager* data, IBrowser* frame, QWidget* parent)
    : CPropertyDialog(bar, parent), m_data(data), m_frame(frame), m_view(DefaultMetadataViewFields()),
      m_requests(std::make_unique<CPropsDataRequestManager>(data))
{
    // The handle has to exist before the request worker starts, because the worker is given it as
    // the address for its merged values.
    CreateHandle({}, {}, this);
    m_requests->StartWorker(GetSafeHwnd());
    m_container = new CPropsGroupContainer(this);
    m_container->CreateContainer(this);
    m_container->SetContainerName(u"Metadata");
    m_iptc = new CPropsIPTC(this, data, this);
    m_exif = new CPropsEXIF(this, data, this);
    for (CPropsDynamicGroup* group :
         {static_cast<CPropsDynamicGroup*>(m_iptc), static_cast<CPropsDynamicGroup*>(m_exif)}) {
        group->CreateGroup(m_container);
        group->SyncWithView(0);
    }
    // Both groups get the wider of their two label widths, so their value columns line up. With
    // labels of 80 and 110, each group reserves 110.
    const int widest = std::max(m_iptc->GetWidestLabel(), m_exif->GetWidestLabel());
    for (CPropsDynamicGroup* group :
         {static_cast<CPropsDynamicGroup*>(m_iptc), static_cast<CPropsDynamicGroup*>(m_exif)}) {
        group->resize(200, std::max(group->GetRowsHeight(), 1));
        group->SetLabelSpace(widest, TRUE, FALSE);
        m_container->AddGroupWindow(group);
        m_container->ExpandGroupWindow(group);
    }
    m_apply = new QPushButton(QString::fromStdU16String(orquil::lang::LoadString(kMainTabApplyString)), this);
    m_apply->setProperty("controlId", kApplyButtonId);
    m_apply->setEnabled(false);
    connect(m_apply, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    LayoutGroups();
}

CPropsMainDlg::~CPropsMainDlg()
{
    // The worker stops before the handle is destroyed, so it cannot post to a window that is gone.
    m_requests->StopWorker();
    DestroyHandle();
}

LRESULT CPropsMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PROPS_MERGED_VALUES) {
        // The message owns its map. Taking it into a unique_ptr first frees it even when it is not
        // shown, as when the selection has shrunk to one entry while the worker was merging.
        std::unique_ptr<PropsResultMap> merged = orquil::window::TakeOwnedPayload<PropsResultMap>(lParam);
        if (merged && m_entries.GetCount() > 1) {
            m_iptc->ShowMergedValues(merged.get());
            m_exif->ShowMergedValues(merged.get());
        }
        return 0;
    }
    return CWindowBase::WindowProc(message, wParam, lParam);
}

void CPropsMainDlg::LayoutGroups()
{
    const int buttonHeight = m_apply->sizeHint().height();
    m_apply->setGeometry(width() - 90, 4, 84, buttonHeight);
    // The container takes what is left below the button row. With a button 24 high in a pane of
    // 300 by 400, it starts at 32 and is 368 high; in a very low pane the height stops at 0
    // instead of going negative.
    m_container->setGeometry(0, buttonHeight + 8, width(), std::max(0, height() - buttonHeight - 8));
}

void CPropsMainDlg::resizeEvent(QResizeEvent* event)
{
    CPropertyDialog::resizeEvent(event);
    LayoutGroups();
}

void CPropsMainDlg::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        ApplyChanges();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape drops the edits by loading the shown entries again, which also resets the
        // modified rows and disables the Apply button.
        ShowEntries(m_entries);
        return;
    }
    CPropertyDialog::keyPressEvent(event);
}

BOOL CPropsMainDlg::IsApplicable(const CDirRefTable& selection)
{
    return selection.GetCount() > 0 ? TRUE : FALSE;
}

void CPropsMainDlg::RefreshContent()
{
    if (GetBar())
        ShowEntries(GetBar()->GetSelection());
}

void CPropsMainDlg::ShowEntries(const CDirRefTable& entries)
{
    // The fields can only become rows once the catalogue's field definitions are read.
    SetViewFields(m_view);
    m_entries = entries;
    for (CPropsDynamicGroup* group :
         {static_cast<CPropsDynamicGroup*>(m_iptc), static_cast<CPropsDynamicGroup*>(m_exif)})
        group->ResetModifiedRows(TRUE);
    if (entries.GetCount() == 1) {
        // A merge still under way for an earlier selection is cancelled, since one entry's values
        // are read here without the worker.
        m_requests->CancelRequest();
        m_iptc->ShowEntryValues(entries.GetAt(0));
        m_exif->ShowEntryValues(entries.GetAt(0));
    } else if (entries.GetCount() > 1) {
        std::vector<METADATA_TAG> tags;
        m_iptc->GetFieldTags(tags);
        m_exif->GetFieldTags(tags);
        m_iptc->ShowNotAvailable();
        m_exif->ShowNotAvailable();
        m_requests->PostRequest(entries, tags);
    } else {
        m_requests->CancelRequest();
    }
    // Comes last, so that whatever filling the rows reported before it, the tab ends up with no
    // pending changes.
    SetChangesPending(FALSE);
}

void CPropsMainDlg::SetViewFields(std::vector<CCustomPropertyData> view)
{
    m_view = std::move(view);
    bool rebuilt = false;
    for (CPropsDynamicGroup* group :
         {static_cast<CPropsDynamicGroup*>(m_iptc), static_cast<CPropsDynamicGroup*>(m_exif)})
        rebuilt = group->SyncWithView(0) || rebuilt;
    if (!rebuilt)
        return;
    const int widest = std::max(m_iptc->GetWidestLabel(), m_exif->GetWidestLabel());
    m_iptc->SetLabelSpace(widest, TRUE, FALSE);
    m_exif->SetLabelSpace(widest, TRUE, FALSE);
}

void CPropsMainDlg::SetChangesPending(BOOL pending)
{
    m_changesPending = pending != FALSE;
    m_apply->setEnabled(m_changesPending);
}

BOOL CPropsMainDlg::IsFieldShown(METADATA_TAG tag)
{
    return m_iptc->HasField(tag) || m_exif->HasField(tag);
}

BOOL CPropsMainDlg::FocusField(METADATA_TAG tag)
{
    return m_iptc->FocusField(tag) || m_exif->FocusField(tag);
}

void CPropsMainDlg::SyncField(METADATA_TAG tag)
{
    const METADATA_TAG partner = LinkedPartnerTag(tag);
    if (partner == -1)
        return;
    // Each side is looked up on its own, so linked fields may sit in different groups or in the
    // same one. EXIF is only the fallback here, which is why both fields are checked again before
    // a value is copied.
    CPropsDynamicGroup* from = m_iptc->HasField(tag) ? static_cast<CPropsDynamicGroup*>(m_iptc) : m_exif;
    CPropsDynamicGroup* to = m_iptc->HasField(partner) ? static_cast<CPropsDynamicGroup*>(m_iptc) : m_exif;
    if (!from->HasField(tag) || !to->HasField(partner))
        return;
    std::u16string text;
    SYSTEMTIME time{};
    int index = -1;
    from->GetFieldValue(tag, text, time, index);
    to->SetFieldValue(partner, text, time, index, FALSE);
}

DWORD CPropsMainDlg::ApplyWorker(void* context)
{
    auto* job = static_cast<ApplyJob*>(context);
    for (int i = 0; i < job->entries.GetCount(); ++i) {
        // Stopping is checked between entries only, so an entry that has been started is finished.
        // Entries written before the stop stay written.
        if (job->head.quit && (*job->head.quit)->IsQuitRequested()) {
            job->stopped = true;
            break;
        }
        const DirEntryRefCountPtr& entry = job->entries.GetAt(i);
        if (job->head.dialog)
            orquil::window::PostOwnedMessage(job->head.dialog, WM_APPLY_FILE, 0,
                                             std::make_unique<std::u16string>(entry->GetName()));
        int iptc = 0, exif = 0;
        // An entry is written only when it is not read-only and its file takes both IPTC and EXIF.
        // Others are passed over without being counted, but still send a step message, so the
        // progress reaches the item count.
        const bool fileTakesTags = !entry->IsReadOnly() && entry->SupportsIptcMetadata(iptc, 0) && iptc != 0 &&
                                   entry->SupportsExifMetadata(exif, 0) && exif != 0;
        if (fileTakesTags && job->iptc->ApplyToEntry(job->iptcSnapshot, entry, i) &&
            job->exif->ApplyToEntry(job->exifSnapshot, entry, i)) {
            if (entry->WriteMetadata(job->tags.data(), static_cast<int>(job->tags.size()), true))
                ++job->written;
        }
        if (job->head.dialog)
            PostMessageW(job->head.dialog, WM_APPLY_STEP, 0, 0);
    }
    if (job->head.dialog)
        PostMessageW(job->head.dialog, job->stopped ? WM_APPLY_STOPPED : WM_APPLY_DONE, 0, 0);
    return 0;
}

int CPropsMainDlg::ApplyChanges()
{
    if (!m_iptc->HasChanges() && !m_exif->HasChanges())
        return 0;
    // Clearing the focus delivers the focus-out event to the field being edited before the tags
    // and snapshots below are taken.
    QWidget* focused = focusWidget();
    if (focused)
        focused->clearFocus();
    auto job = std::make_unique<ApplyJob>();
    job->iptc = m_iptc;
    job->exif = m_exif;
    // Every row is read here, on the user-interface thread; the worker reads only the copies.
    m_iptc->GetModifiedTags(job->tags);
    m_exif->GetModifiedTags(job->tags);
    job->iptcSnapshot = m_iptc->TakeSnapshot();
    job->exifSnapshot = m_exif->TakeSnapshot();
    job->entries = m_entries;
    // The job holds only the address of this local pointer. That works because DoModal joins the
    // worker before it returns, while the pointer and the job are still alive.
    CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
    job->head.quit = &quit;
    CApplyingMetadataChangesDlg dialog(this, &CPropsMainDlg::ApplyWorker, &job->head, m_entries.GetCount());
    dialog.DoModal();
    // A stopped run gives -1 even if some files were written: stopping after 2 of 5 entries
    // returns -1, not 2. If the worker could not start, the result is 0.
    const int written = job->stopped ? -1 : job->written.load();
    ShowEntries(m_entries);
    return written;
}
