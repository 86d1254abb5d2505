/*
 * Gives browser frames their common window behaviour: catalog changes, window messages and idle
 * calls come in here and are counted in m_calls, and several are turned into update objects for
 * the frame's observers. Such an update lives on the stack, so observers must be done with it when
 * NotifyObservers returns. The frame also registers its handle with the background engine, pushes
 * the second-monitor window off its own monitor when it moves, and routes closing through
 * WM_CLOSE. The engine and the catalog relay must both be left before the frame is gone.
 */
#include "manage/CShellFrame.h"

#include "shell/services/CDBNotificationHandlers.h"
#include "shell/services/COrphanHandler.h"
#include "shell/services/IShellDataManager.h"
#include "shell/startup/WebLinks.h"
#include "browser/UpdateTypes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "manage/CSecondMonitorBar.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <QCloseEvent>
#include <QMoveEvent>

namespace {

constexpr SIZE kDefaultFrameSize{960, 640};

} // namespace

CShellFrame::CShellFrame(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
                         orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
                         CSecondMonitorBar** secondMonitorBar)
    : m_handlers(handlers), m_options(options), m_dataManager(dataManager), m_browseManager(browseManager),
      m_cache(cache), m_secondMonitorBar(secondMonitorBar)
{
}

namespace {

/// The program's background engine as the data side's call-backs name it; none without one.
CBackgroundEngine* CurrentBackgroundEngine()
{
    const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
    return callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr;
}

} // namespace

// Can be called repeatedly: it does nothing without an engine or a handle, or once registered. The
// handle is kept in m_engineWindow so that exactly this one is removed later.
void CShellFrame::AttachToBackgroundEngine()
{
    CBackgroundEngine* engine = CurrentBackgroundEngine();
    if (engine == nullptr || GetSafeHwnd() == nullptr || m_engineWindow != nullptr)
        return;
    m_engineWindow = GetSafeHwnd();
    engine->AddNotifyWindow(m_engineWindow);
}

// Reached from WM_DESTROY and from the destructor; whichever comes second finds m_engineWindow
// null and does nothing.
void CShellFrame::DetachFromBackgroundEngine()
{
    if (m_engineWindow == nullptr)
        return;
    // The engine asked for is the one now running; a window it never had is ignored.
    if (CBackgroundEngine* engine = CurrentBackgroundEngine())
        engine->RemoveNotifyWindow(m_engineWindow);
    m_engineWindow = nullptr;
}

void CShellFrame::ShowBackgroundTasks()
{
    if (CBackgroundEngine* engine = CurrentBackgroundEngine())
        engine->ShowDialog();
}

LockedSharedRef<CThumbnailOptions> CShellFrame::StatusBarOwner::GetTipOptions()
{
    return m_frame.m_options ? m_frame.m_options->GetThumbnailOptions() : LockedSharedRef<CThumbnailOptions>();
}

CDataManager* CShellFrame::GetDataManager()
{
    return m_dataManager ? m_dataManager->GetDataManager() : nullptr;
}

int CShellFrame::EnsureEntryReachable(const DirEntryRefCountPtr& entry, int errorOnly, int askForVolume)
{
    COrphanHandler handler;
    return handler.ResolveMissingEntry(GetSafeHwnd(), entry, GetDataManager(), errorOnly, askForVolume);
}

// The folder argument is written only on success; with no scope, several entries or a single
// non-folder it keeps its value.
bool CShellFrame::GetSingleScopeFolder(DirEntryRefCountPtr& folder)
{
    const CDirRefTable* scope = GetScopeEntries();
    if (!scope || scope->GetCount() != 1)
        return false;
    DirEntryRefCountPtr only = scope->GetAt(0);
    if (!only || !only->IsFolder(0))
        return false;
    folder = only;
    return true;
}

CShellFrame::~CShellFrame()
{
    // The engine and the relay are left first, while the handle still exists; a WM_DESTROY
    // arriving during DestroyHandle then has nothing left to detach.
    DetachFromBackgroundEngine();
    LeaveCatalogRelay();
    DestroyHandle();
}

bool CShellFrame::LoadFrame(UINT, DWORD)
{
    // A frame loads only once: with a handle present the call fails and changes nothing.
    if (GetSafeHwnd())
        return false;
    resize(kDefaultFrameSize.cx, kDefaultFrameSize.cy);
    return CreateHandle({}, {}, this) != nullptr;
}

void CShellFrame::DestroyFrameWindow()
{
    DestroyHandle();
    hide();
    // Deferred to the event loop, because the caller may be inside one of this frame's own
    // handlers.
    deleteLater();
}

bool CShellFrame::OnIdle()
{
    ++m_calls.idle;
    // Called before the result is combined, so the idle work runs even when m_idleResult is
    // already true.
    const bool more = DoIdleWork();
    return more || m_idleResult;
}

bool CShellFrame::StopBrowsing()
{
    if (!m_browseManager || !m_browseManager->IsBusy())
        return false;
    // Set before the jobs are cancelled, so that code run by the cancelling already sees the stop.
    // False is returned when there was nothing to stop.
    m_stopped = true;
    m_browseManager->CancelAllJobs();
    return true;
}

void CShellFrame::BrowseFolders(const CDirRefTable&, int, int)
{
    ++m_calls.browseFolders;
}

void CShellFrame::OnDirEntrySwapped(DirEntryRefCountPtr first, DirEntryRefCountPtr second)
{
    ++m_calls.swapped;
    DirEntrySwappedUT update(std::move(first), std::move(second));
    NotifyObservers(&update);
}

void CShellFrame::OnDirEntriesAdded(DirEntryRefCountPtr, const CDirRefTable&, std::uint32_t)
{
    ++m_calls.added;
}

void CShellFrame::OnDirEntriesDeleted(const CDirRefTable&)
{
    ++m_calls.deleted;
}

void CShellFrame::OnDirEntriesReplaced(const CDirRefTable& entries, std::int32_t* flag)
{
    ++m_calls.replaced;
    // The flag is shared between the frames told of one replacement: the first to find it non-zero
    // refreshes the data and sets it to 0, and later ones skip that step. Observers are notified
    // either way.
    if (flag && *flag != 0) {
        ++m_calls.replacedDataSteps;
        if (m_browseManager)
            m_browseManager->RefreshEntries(entries);
        *flag = 0;
    }
    DirEntriesReplacedUT update(entries);
    NotifyObservers(&update);
}

void CShellFrame::Refresh()
{
    ++m_calls.restarts;
}

bool CShellFrame::StopWatchingFolder(const std::u16string& path)
{
    return m_watchedFolders.erase(path) != 0;
}

void CShellFrame::StartWatchingFolder(const std::u16string& path)
{
    m_watchedFolders.insert(path);
}

void CShellFrame::SetNotificationHandlers(CDBNotificationHandlers* handlers)
{
    m_handlers = handlers;
}

void CShellFrame::LeaveCatalogRelay()
{
    if (m_handlers)
        m_handlers->RemoveBrowser(this);
}

void CShellFrame::SetAccelerators(const ACCEL* entries, int count)
{
    // Replaces the whole table; a zero or negative count leaves it empty.
    m_accelerators.assign(entries, entries + (count > 0 ? count : 0));
}

void CShellFrame::MoveSecondMonitorAway()
{
    // A frame moved onto the monitor of the family's second-monitor window pushes it to the next one.
    if (CSecondMonitorBar* window = m_secondMonitorBar ? *m_secondMonitorBar : nullptr;
        window && window->GetFollowedFrame())
        window->MoveToMonitor();
}

void CShellFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    MoveSecondMonitorAway();
    // A frame not registered with the engine leaves the task dialog where it is.
    if (m_engineWindow == nullptr)
        return;
    if (CBackgroundEngine* engine = CurrentBackgroundEngine())
        engine->RaiseDialog();
}

void CShellFrame::closeEvent(QCloseEvent* event)
{
    // Left to Qt the window would only hide, and a program whose last frame hid runs on unseen.
    event->ignore();
    // Sent, not posted, so WindowProc has dealt with the close before this returns; m_allowClose
    // decides there whether anything happens.
    if (GetSafeHwnd())
        SendMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

void CShellFrame::ForwardSysColorChange()
{
    // Each window of the frame hears it once: from the frame when the frame is the nearest window
    // above it, else from that window (a docking pane passes it on to what it holds).
    std::vector<HWND> children;
    for (QWidget* child : findChildren<QWidget*>()) {
        const HWND hwnd = orquil::widgets::HandleFromWidget(child);
        // Skips widgets without a handle, and those whose handle leads back to a different widget,
        // which would otherwise hear the message twice.
        if (!hwnd || orquil::widgets::WidgetFromHandle(hwnd) != child)
            continue;
        QWidget* above = child->parentWidget();
        // Climbs past plain widgets to the nearest one with a handle. A toolbar inside a plain
        // container reaches the frame and is sent the message; a list inside a pane with its own
        // handle stops at the pane and is left to it.
        while (above && above != this && !orquil::widgets::HandleFromWidget(above))
            above = above->parentWidget();
        if (above == this)
            children.push_back(hwnd);
    }
    // A child may close another while it repaints: each handle is looked up again as it is sent.
    for (HWND hwnd : children)
        if (orquil::widgets::WidgetFromHandle(hwnd))
            SendMessageW(hwnd, WM_SYSCOLORCHANGE, 0, 0);
}

LRESULT CShellFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY: DetachFromBackgroundEngine(); return CWindowBase::WindowProc(message, wParam, lParam);
    // Returns 0 even when closing is not allowed, so the base class never sees the message and
    // can't act on it.
    case WM_CLOSE:
        ++m_calls.closeMessages;
        if (m_allowClose)
            OnClose();
        return 0;
    case WM_SYSCOLORCHANGE:
        ++m_calls.sysColorChanges;
        ForwardSysColorChange();
        return 0;
    case WM_COMMAND: return OnFrameCommand(LOWORD(wParam)) ? 0 : CWindowBase::WindowProc(message, wParam, lParam);
    case WM_DIR_ENTRIES_CHANGED:
    case WM_DIR_ENTRY_CHANGED:
        // Takes the table over from lParam, so a message can be handled only once. If there is no
        // table, nothing is counted or notified.
        if (auto entries = orquil::window::TakeOwnedPayload<CDirRefTable>(lParam)) {
            const bool one = message == WM_DIR_ENTRY_CHANGED;
            ++(one ? m_calls.entryChangedMessages : m_calls.entriesChangedMessages);
            m_calls.changedEntries += entries->GetCount();
            DirEntriesChangedUT update(one ? 17 : 15, *entries);
            NotifyObservers(&update);
        }
        return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

// False sends the command on to the base class in WindowProc.
bool CShellFrame::OnFrameCommand(WORD command)
{
    return RunHelpWebLinkCommand(GetSafeHwnd(), command) != FALSE;
}

