// The frame's timers and the work they defer.
#include "manage/CBrowser.h"

#include "browser/CFileListController.h"
#include "manage/CFramePaneBar.h"
#include "manage/IBrowserFrameHost.h"
#include "platform/window/WindowFunctions.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kCutClipboardPeriod{1000};
constexpr milliseconds kOptionRefreshGatePeriod{500};
constexpr milliseconds kQueuedPathsDelay{1000};
constexpr milliseconds kTaskPaneContextPeriod{200};
constexpr milliseconds kViewerFramePeriod{300};
constexpr milliseconds kAcceleratorRefreshPeriod{200};
constexpr milliseconds kMapRetryPeriod{1000};

UINT_PTR SetTimer(HWND window, UINT_PTR id, milliseconds period)
{
    return ::SetTimer(window, id, static_cast<UINT>(period.count()));
}

/// Option change bits that refresh the list and its thumbnail box.
constexpr DWORD kThumbnailChangeBits = 0x400 | 0x1000;
/// The option change bit of the thumbnail and overlay layout.
constexpr DWORD kThumbnailLayoutBit = 0x2000;

} // namespace

void CBrowser::OnTimer(UINT_PTR id)
{
    const HWND window = GetSafeHwnd();
    switch (id) {
    case kCutClipboardTimer: {
        // The cut lasts while the clipboard still holds its text.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard && clipboard->text() == QString::fromStdU16String(m_cutNoteText) && !m_cutNoteText.empty())
            return;
        if (m_folderTree)
            m_folderTree->ClearCutHighlight();
        KillTimer(window, kCutClipboardTimer);
        m_cutNoteText.clear();
        m_cutNoteEntry.Release();
        return;
    }
    case kOptionRefreshGateTimer:
        KillTimer(window, id);
        m_optionRefreshGateOpen = true;
        return;
    case kQueuedPathsTimer: {
        KillTimer(window, id);
        std::vector<std::u16string> paths;
        paths.swap(m_queuedPaths);
        const bool delayed = m_queuedPathDelay;
        m_queuedPathDelay = false;
        for (const std::u16string& path : paths) {
            m_handledPaths.push_back(path);
            RefreshChangedPath(path, delayed);
        }
        return;
    }
    case kTaskPaneContextTimer:
        // Not killed: the task pane follows the focused pane while the frame runs.
        UpdateTaskPaneContext();
        return;
    case kViewerFrameTimer:
        KillTimer(window, id);
        ++m_viewerFrameRequests;
        if (IBrowserFrameHost* host = IBrowserFrameHost::Get())
            host->EnsureViewerFrame(this);
        return;
    case kAcceleratorRefreshTimer:
        KillTimer(window, id);
        if (IBrowserFrameHost* host = IBrowserFrameHost::Get())
            host->RefreshCategoryAccelerators(this);
        if (m_acceleratorRefreshAgain) {
            m_acceleratorRefreshAgain = false;
            SetTimer(window, kAcceleratorRefreshTimer, kAcceleratorRefreshPeriod);
        } else {
            m_acceleratorRefreshArmed = false;
        }
        return;
    case kQuickSearchFocusTimer:
        // A quick search ran or a selective-browsing row selected: the user goes on in the list.
        KillTimer(window, id);
        if (m_fileList)
            m_fileList->FocusList();
        return;
    case kMapGeotagTimer:
    case kMapShowTimer:
        KillTimer(window, id);
        if (m_mapBar && m_mapBar->IsPageLoaded())
            m_mapBar->RunCommand(id == kMapGeotagTimer ? ID_MAP_GEOTAG_SELECTION : ID_MAP_SHOW_SELECTION);
        else
            SetTimer(window, id, kMapRetryPeriod);
        return;
    case kMapPageTimer:
        KillTimer(window, id);
        OpenMapPage();
        return;
    case kProgressTimer: OnProgressTimer(); return;
    default: return;
    }
}

void CBrowser::WatchCutClipboard(const std::u16string& text, const DirEntryRefCountPtr& entry)
{
    m_cutNoteText = text;
    m_cutNoteEntry = entry;
    SetTimer(GetSafeHwnd(), kCutClipboardTimer, kCutClipboardPeriod);
}

void CBrowser::QueueChangedPath(const std::u16string& path, bool delay)
{
    // Changes of one folder within the delay restart the wait; the folder is refreshed once.
    KillTimer(GetSafeHwnd(), kQueuedPathsTimer);
    if (std::find(m_queuedPaths.begin(), m_queuedPaths.end(), path) == m_queuedPaths.end())
        m_queuedPaths.push_back(path);
    m_queuedPathDelay = delay;
    SetTimer(GetSafeHwnd(), kQueuedPathsTimer, delay ? kQueuedPathsDelay : milliseconds(0));
}

void CBrowser::ScheduleDeferredUpdate()
{
    // A burst of changes costs one refresh now and one after it settled.
    if (m_acceleratorRefreshArmed) {
        m_acceleratorRefreshAgain = true;
        return;
    }
    m_acceleratorRefreshArmed = true;
    SetTimer(GetSafeHwnd(), kAcceleratorRefreshTimer, kAcceleratorRefreshPeriod);
}

void CBrowser::RunMapCommandWhenLoaded(UINT command)
{
    const UINT_PTR timer = command == ID_MAP_GEOTAG_SELECTION ? kMapGeotagTimer : kMapShowTimer;
    SetTimer(GetSafeHwnd(), timer, kMapRetryPeriod);
}

void CBrowser::ApplyCrossModeOptionChanges(DWORD flags)
{
    if ((flags & kThumbnailChangeBits) && m_optionRefreshGateOpen) {
        m_optionRefreshGateOpen = false;
        Refresh();
        SetTimer(GetSafeHwnd(), kOptionRefreshGateTimer, kOptionRefreshGatePeriod);
    }
    if (flags & kThumbnailLayoutBit)
        UpdateThumbnailLayout();
    // The cache is emptied for a new box, even while the gate holds the refresh back.
    if (flags & kThumbnailChangeBits)
        ApplyThumbnailBox(true);
}

void CBrowser::StartDeferredTimers()
{
    if (m_online)
        return;
    SetTimer(GetSafeHwnd(), kTaskPaneContextTimer, kTaskPaneContextPeriod);
    // The viewer frame is made ahead of need, once the Manage frame has shown.
    SetTimer(GetSafeHwnd(), kViewerFrameTimer, kViewerFramePeriod);
}
