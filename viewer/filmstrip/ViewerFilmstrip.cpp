// The frame's side of its filmstrip: making it, showing and folding it, and keeping it in step with
// the entry list, the mode and the current picture.
#include "viewer/Viewer.h"
#include "viewer/ViewerOptionsAccess.h"

#include "shell/services/OptionGroupAccess.h"
#include "filemodel/CDirEntry.h"
#include "manage/CSecondMonitorBar.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "ui/frame/COrquilDockingControlBar.h"
#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "viewer/input/ViewerInputRouter.h"

#include <algorithm>

// Runs once per bar: a second call returns at the test below. When the contents cannot be made the
// frame carries on without a strip, and the input router and minimum size are still set up.
void Viewer::CreateFilmstrip()
{
    if (m_wndFilmstrip)
        return;
    m_wndFilmstrip = new CViewerThumbnailListWrapper(this);
    // Kept hidden until the stored options have decided whether it is folded and shown.
    m_wndFilmstrip->hide();
    m_wndFilmstrip->Create(this, Qt::BottomDockWidgetArea);
    if (!m_wndFilmstrip->CreateContents()) {
        removeDockWidget(m_wndFilmstrip);
        delete m_wndFilmstrip;
        // The null pointer is what the other methods test to tell that there is no strip.
        m_wndFilmstrip = nullptr;
    }
    bool shown = true;
    bool thumbnails = true;
    WithViewerOptions([&](CViewerOptions& viewer) {
        shown = viewer.ViewerShowFilmstrip != 0;
        thumbnails = viewer.ShowRawProcessingThumbs != 0;
    });
    // The palette of the current picture lives in the strip now.
    if (m_wndFilmstrip && m_infoPaletteBar)
        m_infoPaletteBar->hide();
    if (m_wndFilmstrip) {
        // Folded to its caption when it was left so.
        m_wndFilmstrip->Expand(thumbnails);
        m_wndFilmstrip->setVisible(shown);
    }
    m_inputRouter = std::make_unique<ViewerInputRouter>(this);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Feeds the strip only if it is really visible; Qt reports it as not visible while the frame
    // itself is still unshown.
    SyncFilmstrip();
}

void Viewer::ExpandFilmstrip(bool expanded)
{
    if (!m_wndFilmstrip)
        return;
    m_wndFilmstrip->Expand(expanded);
    // The next frame folds or opens its strip the same way.
    WithViewerOptions([&](CViewerOptions& viewer) {
        viewer.ShowRawProcessingThumbs = expanded ? 1 : 0;
        viewer.Save();
    });
}

void Viewer::OnViewFilmstrip()
{
    if (!m_wndFilmstrip)
        return;
    const bool show = !m_wndFilmstrip->isVisible();
    // Hiding leaves the stored fold state alone; showing overwrites it with open.
    WithViewerOptions([&](CViewerOptions& viewer) {
        viewer.ViewerShowFilmstrip = show ? 1 : 0;
        if (show)
            viewer.ShowRawProcessingThumbs = 1;
        viewer.Save();
    });
    m_wndFilmstrip->setVisible(show);
    if (show) {
        // Shown again, it shows its thumbnails.
        m_wndFilmstrip->Expand(true);
        // Forces a refill even when entries and mode equal those last fed. The bar must already be
        // visible here, because SyncFilmstrip passes over a hidden one.
        m_filmstripFeed.synced = false;
        SyncFilmstrip();
    }
}

// Develop mode wins when both flags are set.
int Viewer::GetFilmstripMode() const
{
    if (m_inDevelopMode)
        return 1;
    return m_inEditMode ? 2 : 0;
}

// Looks for the same object first and only then for an equal path, so a second object for the same
// file is still found, but never ahead of an exact match. Returns -1 for a null entry or no match.
int Viewer::IndexOfEntry(const DirEntryRefCountPtr& entry) const
{
    if (entry.IsNull())
        return -1;
    const int count = m_entries.GetCount();
    for (int i = 0; i < count; ++i)
        if (m_entries.GetAt(i).GetEntryOrNull() == entry.GetEntryOrNull())
            return i;
    const std::u16string path = entry->GetPath();
    for (int i = 0; i < count; ++i)
        if (m_entries.GetAt(i)->GetPath() == path)
            return i;
    return -1;
}

// An index out of range is clamped to the front or the end. Inserting at 2 in a list of five with
// current 3, previous 2 and next 4 gives 4, 3 and 5; an index of -1 stays as it is.
void Viewer::InsertEntryAt(int index, const DirEntryRefCountPtr& entry)
{
    const int count = m_entries.GetCount();
    index = std::clamp(index, 0, count);
    m_entries.InsertAt(index, entry);
    // A kept picture left at its old index would be shown for the entry now standing there.
    for (int* at : {&m_nCurrent, &m_nPrevIndex, &m_nNextIndex})
        if (count > 0 && *at >= index)
            ++*at;
    ForgetRandomOrder();
}

// Compares the frame's state with what this list was last given and calls back only for the
// difference. Stepping to another picture leaves entries and mode equal, so only select runs.
void Viewer::FeedStrip(StripFeed& feed, const std::function<void(int mode)>& setEntries,
                       const std::function<void(const DirEntryRefCountPtr&)>& select)
{
    // The pointers serve as identities and are only compared; a changed order counts as a change
    // too.
    std::vector<const void*> listed;
    listed.reserve(static_cast<std::size_t>(m_entries.GetCount()));
    for (int i = 0; i < m_entries.GetCount(); ++i)
        listed.push_back(m_entries.GetAt(i).GetEntryOrNull());
    const int mode = GetFilmstripMode();
    if (!feed.synced || listed != feed.entries || mode != feed.mode) {
        // The record is updated before the callback runs, so a nested sync finds the entries
        // already fed and does not refill again.
        feed.entries = std::move(listed);
        feed.mode = mode;
        feed.synced = true;
        // Makes the selection go out again after a refill, even if the picture is the same. With
        // no current picture, select is not called.
        feed.current = nullptr;
        setEntries(mode);
    }
    const DirEntryRefCountPtr current = GetCurrentEntry();
    if (current.GetEntryOrNull() != feed.current) {
        feed.current = current.GetEntryOrNull();
        select(current);
    }
}

void Viewer::SyncFilmstrip()
{
    if (m_wndFilmstrip && m_wndFilmstrip->isVisible())
        FeedStrip(
            m_filmstripFeed, [this](int mode) { m_wndFilmstrip->SetEntries(m_entries, mode); },
            [this](const DirEntryRefCountPtr& current) { m_wndFilmstrip->SelectEntryInStrip(current, TRUE, FALSE); });
    CRawProcessFileList* list = GetSecondMonitorList();
    CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr;
    // A non-null list implies a non-null window, so testing the list first guards the calls on the
    // window.
    if (!list || !window->IsWindowVisible() || !window->IsShowingFileList())
        return;
    FeedStrip(
        m_secondListFeed,
        [&](int mode) {
            list->ClearList();
            list->SetEntries(m_entries, mode);
        },
        [&](const DirEntryRefCountPtr& current) {
            // Selecting the frame's own picture switches nothing back.
            const BOOL autoActivate = list->m_bAutoActivate;
            // The earlier value is put back afterwards, so a list that had this off keeps it off.
            list->m_bAutoActivate = FALSE;
            list->SelectEntry(current, TRUE);
            list->m_bAutoActivate = autoActivate;
        });
}

// Null unless the window's list belongs to this frame, which keeps one frame from feeding
// another's list.
CRawProcessFileList* Viewer::GetSecondMonitorList() const
{
    CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr;
    if (!window || window->GetListFrame() != this)
        return nullptr;
    return dynamic_cast<CRawProcessFileList*>(window->GetFileList());
}

// Replaces whatever list the window holds unless it is already this frame's own.
void Viewer::EnsureSecondMonitorList()
{
    CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr;
    if (!window || GetSecondMonitorList())
        return;
    auto list = std::make_unique<CSecondMonitorFLController>(this, window->GetWindow(), RECT{0, 0, 200, 200});
    // Fetched before the move below empties the pointer; on failure the controller is destroyed on
    // return.
    QWidget* listWindow = list->GetList();
    if (!listWindow)
        return;
    // The new list has been given nothing yet; with the old record, unchanged entries would pass
    // for already fed.
    m_secondListFeed = StripFeed();
    window->SetFileList(std::move(list), listWindow, this);
}

