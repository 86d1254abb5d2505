/*
 * Keeps track of the one entry a preview should show and passes it to a preview control when there
 * is one. Update receives the frame's notifications and moves the entry through SetShownEntry,
 * which stores it first and then feeds the control. Because the owner holds the entry itself, a
 * control made later by CreatePreviewCtrl starts from it. Two free functions pick the entry that
 * stands for a selection and announce it as code 11, which Update takes in again.
 */
#include "browser/CPreviewOwner.h"

#include "browser/CFileListControllerBase.h"
#include "browser/PrivateFolderEntries.h"
#include "browser/UpdateTypes.h"
#include "options/COptions.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CThumbnailCache.h"

// Counts as a refresh too, so setting the entry already held, as ReshowPreview does, still raises
// the count.
void CPreviewCtrl::SetEntry(const DirEntryRefCountPtr& entry)
{
    m_entry = entry;
    ++m_refreshes;
}

CPreviewOwner::~CPreviewOwner() = default;

CDIBPtr CPreviewOwner::GetEntryThumbnail(const DirEntryRefCountPtr& entry)
{
    CThumbnailCache* cache = m_pBrowser ? m_pBrowser->GetThumbnailCache() : nullptr;
    COptions* options = m_pBrowser ? m_pBrowser->GetOptions() : nullptr;
    if (entry.IsNull() || !cache || !options)
        return CDIBPtr();
    // The list's box: the size the cache keeps its thumbnails at.
    SIZE box{};
    {
        // The group and its guard live only in this block, so the options are unlocked again
        // before the cache is asked.
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        const CThumbnailOptions* thumbnails = guard.Lock();
        box = CFileListControllerBase::ComputeThumbBoxSize(thumbnails->ThumbWidth,
                                                           thumbnails->ThumbAspect);
    }
    CDIBPtr thumbnail;
    if (!cache->GetEntryThumbnail(entry, box, 2, thumbnail, false, true))
        return CDIBPtr();
    return thumbnail;
}

namespace {

// Two null entries count as the same and a null never equals a real one; otherwise the same object
// or the same unique ID is enough.
bool PreviewSameEntry(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    return a == b || a->GetUniqueID() == b->GetUniqueID();
}

} // namespace

// With A, B and C selected, focus on C gives C, while focus on an unselected D gives A. Null
// entries in the table are passed over, so a table of nulls gives a null entry just like an empty
// one.
DirEntryRefCountPtr PreviewEntryOfSelection(const CDirRefTable& selected, const DirEntryRefCountPtr& focused)
{
    DirEntryRefCountPtr first;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        if (entry.IsNull())
            continue;
        if (!focused.IsNull() && PreviewSameEntry(entry, focused))
            return entry;
        if (first.IsNull())
            first = entry;
    }
    return first;
}

void NotifySelectionEntry(Observable& hub, const CDirRefTable& selected, const DirEntryRefCountPtr& focused)
{
    // The update is a local object, so its address is good only until NotifyObservers returns.
    FolderChangedUT update(11, PreviewEntryOfSelection(selected, focused));
    hub.NotifyObservers(&update);
}

CPreviewCtrl* CPreviewOwner::CreatePreviewCtrl()
{
    if (!m_pPreview) {
        m_pPreview = std::make_unique<CPreviewCtrl>(m_pBrowser, this);
        // A control made late starts with what the owner was asked to show meanwhile.
        if (!m_shownEntry.IsNull())
            m_pPreview->SetEntry(m_shownEntry);
    }
    return m_pPreview.get();
}

void CPreviewOwner::SetShownEntry(const DirEntryRefCountPtr& entry, bool force)
{
    // Stored before the control is looked at, since CreatePreviewCtrl and the deletion check in
    // Update both work from this field.
    m_shownEntry = entry;
    if (!m_pPreview)
        return;
    if (!force && PreviewSameEntry(m_pPreview->GetEntry(), entry))
        return;
    m_pPreview->SetEntry(entry);
    OnShownEntryChanged();
}

void CPreviewOwner::TakeBrowserEntry()
{
    DirEntryRefCountPtr current;
    if (!m_pBrowser || !m_pBrowser->GetSingleScopeFolder(current))
        current = DirEntryRefCountPtr();
    SetShownEntry(current, false);
}

void CPreviewOwner::RecheckPrivateEntry()
{
    if (!m_shownEntry.IsNull() && IsUnderPrivateFolders(m_shownEntry->GetParent()))
        TakeBrowserEntry();
}

void CPreviewOwner::RefreshPreview()
{
    if (m_pPreview)
        m_pPreview->Refresh();
}

void CPreviewOwner::ReshowPreview()
{
    if (m_pPreview)
        m_pPreview->SetEntry(m_pPreview->GetEntry());
}

bool CPreviewOwner::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    // The entry to show is kept even before the control exists.
    if (update->GetCode() == 11 || update->GetCode() == 12) {
        const auto* changed = dynamic_cast<const FolderChangedUT*>(update);
        const DirEntryRefCountPtr entry = changed ? changed->GetEntry() : DirEntryRefCountPtr();
        if (update->GetCode() == 11) {
            m_selectedEntry = entry;
            SetShownEntry(entry, false);
        } else {
            // Code 12 leaves m_selectedEntry alone: with A selected, 12 with B shows B, and 12
            // with no entry brings A back.
            SetShownEntry(entry.IsNull() ? m_selectedEntry : entry, false);
        }
        UpdateInfo();
        return true;
    }
    // A deleted entry is never shown again, even by a control made later: the frame's own
    // entry takes its place.
    if (update->GetCode() == 14) {
        if (m_shownEntry.IsNull())
            return false;
        const CDirRefTable& deleted = static_cast<const DirEntriesDeletedUT*>(update)->GetEntries();
        for (int i = 0; i < deleted.GetCount(); ++i) {
            if (PreviewSameEntry(deleted.GetAt(i), m_shownEntry)) {
                TakeBrowserEntry();
                return true;
            }
        }
        return false;
    }
    // The codes below only refresh a control, so without one they have nothing to do; those above
    // work on the stored entry and must run first.
    if (!m_pPreview)
        return false;
    const DirEntryRefCountPtr shown = m_pPreview->GetEntry();
    switch (update->GetCode()) {
    case 15:
    case 18: {
        // Only a change of the shown entry matters.
        if (shown.IsNull())
            return false;
        const CDirRefTable* entries = nullptr;
        if (update->GetCode() == 18)
            entries = &static_cast<const DirEntriesReplacedUT*>(update)->GetEntries();
        else
            entries = &static_cast<const DirEntriesChangedUT*>(update)->GetEntries();
        for (int i = 0; i < entries->GetCount(); ++i) {
            const DirEntryRefCountPtr entry = entries->GetAt(i);
            if (!entry.IsNull() && entry->GetUniqueID() == shown->GetUniqueID()) {
                RefreshPreview();
                return true;
            }
        }
        return false;
    }
    case 37:
    case 49: ReshowPreview(); return true;
    default: return false;
    }
}
