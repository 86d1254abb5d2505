// The frame's private messages and the window messages no other part of it owns: the watched
// folder's lists, the picture shown, the way back to the browser, the session's status refresh,
// a tool's warning, the system menu; and the timers of the decode boost, the end of a maximise
// and the navigator refresh.
#include "viewer/Viewer.h"
#include "viewer/ViewerOptionsAccess.h"

#include "shell/services/OptionGroupAccess.h"
#include "browser/StatusDate.h"
#include "core/SystemVersion.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "metadata/MetadataValue.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "platform/base/Text.h"
#include "platform/kernel/Thread.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/bars/COrquilStatusBar.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/FolderSyncWatcher.h"
#include "imageview/ImageView.h"
#include "viewer/input/ViewerInputRouter.h"
#include "viewer/input/ViewerTimers.h"
#include "panes/CSurveyBar.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kToolWarningText = 26954;
constexpr int kToolWarningCaption = 26955;
constexpr int kStatusPaneText = 5;

// Reads one metadata field of an entry as display text. A null entry, an entry without an asset, a
// missing field and a value with no text form all come back as an empty string.
// BuildExposureSummary relies on that: empty makes it try the next field or leave the item out.
std::u16string EntryFieldDisplayText(const DirEntryRefCountPtr& entry, int tag)
{
    AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    MetadataValue value;
    std::u16string text;
    if (!asset || !asset->GetMetadataValue(tag, value, 3) || !value.GetDisplayText(text))
        return {};
    return text;
}

// True only for an existing regular file, so a folder that took over the path counts as gone. The
// error_code overload turns a failed lookup into false instead of an exception in the middle of a
// list update.
bool ListedFileExists(const std::u16string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), error);
}

} // namespace

// Returns true when the message is finished here and false when the caller still has to handle it.
// The result starts at 0 and becomes 1 only for a back or forward command.
bool Viewer::OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    (void)wParam;
    (void)lParam;
    result = 0;
    switch (message) {
    case WM_VIEWER_IMAGE_SHOWN:
        if (GetSafeHwnd()) {
            // The status texts and the navigator follow a shown picture with a delay of 300 ms and
            // 100 ms; the second timer is set only while the navigator is visible.
            SetTimer(GetSafeHwnd(), kDecodeProgressTimer, orquil::viewer::kStatusTextsMs);
            if (m_wndSurveyBar && m_wndSurveyBar->isVisible())
                SetTimer(GetSafeHwnd(), orquil::viewer::kNavigatorRefreshTimer, orquil::viewer::kNavigatorRefreshMs);
        }
        UpdateStatusBar();
        return true;
    case WM_VIEWER_LEAVE_TO_BROWSER: LeaveToBrowser(); return true;
    case WM_VIEWER_SESSION_STATUS: UpdateStatusBar(); return true;
    case WM_VIEWER_TOOL_WARNING: {
        const std::u16string text = orquil::lang::LoadString(kToolWarningText);
        const std::u16string caption = orquil::lang::LoadString(kToolWarningCaption);
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK);
        return true;
    }
    // The mouse's back and forward buttons and the keyboard's Back and Forward keys.
    case WM_APPCOMMAND:
        switch (GET_APPCOMMAND_LPARAM(lParam)) {
        case APPCOMMAND_BROWSER_BACKWARD:
        case APPCOMMAND_BROWSER_FORWARD:
            OnFrameCommand(GET_APPCOMMAND_LPARAM(lParam) == APPCOMMAND_BROWSER_BACKWARD ? PREVIMAGE : NEXTIMAGE);
            result = 1;
            return true;
        default: return true;
        }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command's wParam for itself, so they are
        // masked off before the comparison. The plain comparison also matches an item id that has
        // bits of its own there.
        if ((wParam & 0xFFF0) == kAlwaysOnTopItem || wParam == kAlwaysOnTopItem) {
            ToggleAlwaysOnTop();
            return true;
        }
        return false;
    default: return false;
    }
}

// These timers fire once: each case kills its timer before anything else, so an early return
// cannot leave it ticking. False means the id belongs to another handler.
bool Viewer::OnInputTimer(UINT_PTR id)
{
    const HWND window = GetSafeHwnd();
    switch (id) {
    case orquil::viewer::kDecodeBoostTimer: {
        KillTimer(window, id);
        if (m_nReturnMode != 1)
            return true;
        ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
        if (!view || !m_pCurImage)
            return true;
        // The starting values 20, 10 and 10 stand if the options callback does not run. The quanta
        // are handed to the view before its decode thread is started with them.
        DWORD initial = 20, paint = 10, step = 10;
        WithViewerOptions([&](CViewerOptions& viewer) {
            initial = viewer.DecodeThreadInitialQuanta;
            paint = viewer.DecodeThreadPaintQuanta;
            step = viewer.DecodeThreadStepQuanta;
        });
        view->SetDecodeQuanta(static_cast<int>(initial), static_cast<int>(paint), static_cast<int>(step));
        view->StartDecodeThread(THREAD_PRIORITY_HIGHEST, -1);
        return true;
    }
    case orquil::viewer::kJustMaximizedTimer:
        KillTimer(window, id);
        m_bJustMaximized = FALSE;
        return true;
    case orquil::viewer::kNavigatorRefreshTimer: {
        KillTimer(window, id);
        if (m_wndSurveyBar && m_wndSurveyBar->isVisible())
            m_wndSurveyBar->Update();
        return true;
    }
    default: return false;
    }
}

// Rebuilds the info, date and exposure texts for the current entry and notes which entry they
// describe. With no current entry all three are emptied and the noted entry becomes null.
void Viewer::RefreshStatusTexts()
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull()) {
        m_strPaneText.clear();
        m_strInfoText.clear();
        m_strDateText.clear();
        m_statusTextsEntry = nullptr;
        return;
    }
    // In develop mode the caption stays empty, and the info text with it.
    std::u16string caption;
    if (!m_inDevelopMode)
        entry->GetCaption(caption, 0);
    m_strInfoText = caption;
    int dateKind = 0;
    if (COptions* options = GetFrameOptions())
        WithOptionGroup(options->GetBrowserOptions(),
                        [&](CBrowserOptions& browser) { dateKind = static_cast<int>(browser.StatusbarDateType); });
    // The same date kind picks the date that is read and the way it is written; it stays 0 when
    // there are no options.
    m_strDateText =
        orquil::browser::StatusDateText(dateKind, orquil::browser::ReadStatusDate(*entry.GetEntryOrNull(), dateKind));
    m_strPaneText = orquil::viewer::BuildExposureSummary([&](int tag) { return EntryFieldDisplayText(entry, tag); });
    m_statusTextsEntry = entry.GetEntryOrNull();
    if (m_pStatusBar)
        m_pStatusBar->SetPaneText(kStatusPaneText, QString::fromStdU16String(m_strPaneText));
}

// Edit and develop mode keep the frame where it is. Otherwise the shell decides the target: online
// mode if this frame was opened from there, manage mode in the other cases, a missing shell
// included.
void Viewer::LeaveToBrowser()
{
    if (m_inEditMode || m_inDevelopMode)
        return;
    if (m_shell && m_shell->CameFromOnline(this))
        SwitchToOnlineMode();
    else
        SwitchToManageMode();
}

void Viewer::OnViewDoubleClick()
{
    // The zoom tool takes its clicks as zoom steps.
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (view && view->IsZoomTool())
        return;
    LeaveToBrowser();
}

// The option is flipped and saved first, because ApplyAlwaysOnTop takes the wanted state from the
// options and not from a parameter.
void Viewer::ToggleAlwaysOnTop()
{
    WithViewerOptions([&](CViewerOptions& viewer) {
        viewer.ViewerAlwaysOnTop = viewer.ViewerAlwaysOnTop ? 0 : 1;
        viewer.Save();
    });
    ApplyAlwaysOnTop();
}

void Viewer::ApplyAlwaysOnTop()
{
    bool onTop = false;
    WithViewerOptions([&](CViewerOptions& viewer) { onTop = viewer.ViewerAlwaysOnTop != 0; });
    // Leaving early when the flag already matches spares the window a needless hide and show.
    if (onTop == windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // A changed window flag hides the window: it comes back as it was.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        show();
}

void Viewer::OnSizeChanged()
{
    if (windowState() & Qt::WindowMinimized) {
        // A minimised frame shows nothing: its slideshow stops.
        StopSlideShow();
        return;
    }
    if ((windowState() & Qt::WindowMaximized) && GetSafeHwnd()) {
        // The flag marks the moment just after a maximise; OnInputTimer clears it 300 ms later.
        m_bJustMaximized = TRUE;
        SetTimer(GetSafeHwnd(), orquil::viewer::kJustMaximizedTimer, orquil::viewer::kJustMaximizedMs);
    }
}

// Brings the entry list in line with the watched folder: drops vanished files, appends the new
// ones from paths, sorts if asked, then shows the first new picture or restarts the read-ahead. A
// running slideshow is paused meanwhile, since its steps depend on the indexes that change here.
void Viewer::OnFilesFound(const std::vector<std::u16string>& paths)
{
    const bool slideShow = m_bSlideShow;
    if (slideShow) {
        if (GetSafeHwnd())
            KillTimer(GetSafeHwnd(), kSlideShowTimer);
        m_bSlideShow = false;
        m_bSlideShowWaiting = false;
    }
    const int countBefore = m_entries.GetCount();
    // Files gone from the folder leave the list, the one on show included.
    for (int i = m_entries.GetCount() - 1; i >= 0; --i) {
        if (ListedFileExists(m_entries.GetAt(i)->GetPath()))
            continue;
        // RemoveCurrentEntry handles the entry on show, so the index corrections below are only
        // for the others. The loop runs from the end, so a removal does not shift the entries
        // still to be checked.
        if (i == m_nCurrent) {
            RemoveCurrentEntry(false);
            continue;
        }
        // The read-ahead is stopped before the picture it works for is released, and both happen
        // while the index still names this entry.
        if (i == m_nNextIndex)
            StopReadAhead();
        if (i == m_nNextIndex)
            ReleaseNextImage();
        if (i == m_nPrevIndex)
            ReleasePreviousImage();
        m_entries.RemoveAt(i);
        // Indexes behind the removed entry move down by one: with entry 2 gone, a current index of
        // 4 becomes 3, while 1 stays.
        if (i < m_nCurrent)
            --m_nCurrent;
        if (m_nNextIndex > i)
            --m_nNextIndex;
        if (m_nPrevIndex > i)
            --m_nPrevIndex;
    }
    // Taken after the removals, so a list that has just lost its last file counts as empty too.
    const bool emptyBefore = m_entries.GetCount() == 0;
    std::unordered_set<std::u16string> listed;
    for (int i = 0; i < m_entries.GetCount(); ++i)
        listed.insert(m_entries.GetAt(i)->GetPath());
    // These values hold when no folder watcher is set: files still being written are skipped, new
    // ones are shown at once and the order is left alone.
    bool ignoreOpen = true;
    bool showNew = true;
    bool sortList = false;
    if (m_folderSync) {
        ignoreOpen = m_folderSync->m_ignoreOpen != 0;
        showNew = m_folderSync->m_showNewImmediately != 0;
        sortList = m_folderSync->m_sortList != 0;
    }
    int firstAdded = -1;
    for (const std::u16string& path : paths) {
        if (listed.count(path))
            continue;
        // A file that a camera or a copy still writes comes with a later list.
        if (ignoreOpen && orquil::viewer::IsFileHeldByWriter(path))
            continue;
        // A file that went between the notice and now is no entry.
        DirEntryRefCountPtr entry = ListedFileExists(path) ? EntryFromPath(path) : DirEntryRefCountPtr();
        if (entry.IsNull())
            continue;
        if (firstAdded < 0)
            firstAdded = m_entries.GetCount();
        m_entries.Add(entry);
        // Noting the path at once keeps a file named twice in paths from being added twice.
        listed.insert(path);
    }
    // Sorting moves the entries, so the index of the first new one is replaced by its place in the
    // sorted list.
    if (sortList && firstAdded >= 0)
        firstAdded = SortEntriesByName(firstAdded);
    const int count = m_entries.GetCount();
    // The empty list is handled apart because std::clamp needs an upper bound that is not below
    // the lower one.
    m_nCurrent = count == 0 ? 0 : std::clamp(m_nCurrent, 0, count - 1);
    if (count != countBefore)
        ForgetRandomOrder();
    // With showNew off a new picture is still shown if the list was empty, as there is nothing on
    // show to keep.
    if (firstAdded < 0 || (!showNew && !emptyBefore)) {
        // Nothing new on show: the read-ahead starts again over the changed list.
        if (count > 0 && m_pCurImage)
            ChooseReadAhead();
    } else {
        ShowImage(firstAdded, true);
    }
    UpdateStatusBar();
    UpdateTitle();
    if (slideShow && count > 0)
        StartSlideShow();
}

// Sorts the whole list by path and returns the new index of the entry that stood at followed. An
// index outside the list, such as -1, is left as it is.
int Viewer::SortEntriesByName(int followed)
{
    const int count = m_entries.GetCount();
    std::vector<std::uint32_t> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0u);
    // The watched folder's own order: its listing and a new list of it read the same.
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return CompareNamesLogical(m_entries.GetAt(static_cast<int>(a))->GetPath().c_str(),
                                   m_entries.GetAt(static_cast<int>(b))->GetPath().c_str()) < 0;
    });
    m_entries.Permute(order);
    // order gives the old index for each new place, and moved is its inverse. With order {2, 0,
    // 1}, moved is {1, 2, 0}, so a current index of 0 becomes 1.
    std::vector<int> moved(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        moved[order[static_cast<std::size_t>(i)]] = i;
    // The picture on show, the kept ones and the entry followed stay with their entries.
    for (int* at : {&m_nCurrent, &m_nPrevIndex, &m_nNextIndex, &followed})
        if (*at >= 0 && *at < count)
            *at = moved[static_cast<std::size_t>(*at)];
    return followed;
}
