/*
 * Frames the online list: an address bar and a tool bar above it, a thumbnail bar below, and a
 * horizontal scroll bar standing in for the list's own. The list's control and controller are made
 * in the constructor, but their window comes in OnCreate, which also subscribes to the model. A
 * change of the current folder arrives in Update, is posted back to this window as a message and
 * ends in ShowCurrentAddress. Other parts of the program ask here for the list's entries or pass
 * on commands, which go to the control or the controller.
 */
#include "online/filelist/list/COnlineFileListWrapperWnd.h"

#include "online/filelist/bars/COnlineToolBars.h"
#include "online/filelist/list/OnlineFileListController.h"
#include "online/model/COnlineModel.h"
#include "online/model/OnlineNames.h"
#include "options/COptions.h"

#include <QScrollBar>

// Passes itself as the list's thumbnail sizer, so size steps coming from the list arrive in Grow
// and Shrink.
COnlineFileListWrapperWnd::COnlineFileListWrapperWnd(COnlineModel& model, COptions& options,
                                                     IUpdateOnlineStatusBar* statusSink,
                                                     IOnlineListRequests* requests, Observable* secondObservable)
    : m_model(model), m_options(options),
      m_list(CreateOnlineFileList(model, options, statusSink, requests, secondObservable, this))
{
}

COnlineFileListWrapperWnd::~COnlineFileListWrapperWnd()
{
    // Must run in this destructor: from a base destructor the OnDestroy override, which
    // unsubscribes from the model, could no longer be reached.
    DestroyHandle();
    // Assigning an empty pair releases the old one, deleting the list window before its
    // controller.
    m_list = {};
}

BOOL COnlineFileListWrapperWnd::CreateWrapper(QWidget* parent, const RECT& rect)
{
    return Create({}, rect, parent, 0);
}

int COnlineFileListWrapperWnd::OnCreate()
{
    // Set before the list window is created, so LayoutChildren works from here on. If creation
    // fails, m_subscribed is still false and OnDestroy removes no observer.
    m_childrenCreated = true;
    if (!m_list.Control->CreateListWindow(this, RECT{0, 0, 0, 0}))
        return -1;
    auto* bar = new QScrollBar(Qt::Horizontal, this);
    bar->setObjectName(QStringLiteral("OnlineListScrollBar"));
    bar->setProperty("controlId", kScrollBarId);
    bar->hide();
    m_hScrollStandIn.Attach(bar, m_list.Control.get());
    m_model.GetNotifier().AddObserver(this);
    m_subscribed = true;
    LayoutChildren();
    return 0;
}

void COnlineFileListWrapperWnd::OnDestroy()
{
    if (m_subscribed)
        m_model.GetNotifier().RemoveObserver(this);
    m_subscribed = false;
}

// Each pointer may be null. Called before the window is created, this only stores and adopts the
// bars, and OnCreate lays them out later.
void COnlineFileListWrapperWnd::SetBars(QWidget* addressBar, IAddressDisplay* address, QWidget* viewToolBar,
                                        QWidget* thumbToolBar, IOnlineThumbSizer* thumbSizeControl,
                                        QWidget* thumbSizeWindow)
{
    m_addressBar = addressBar;
    m_address = address;
    m_viewToolBar = viewToolBar;
    m_thumbToolBar = thumbToolBar;
    m_thumbSizeControl = thumbSizeControl;
    m_thumbSizeWindow = thumbSizeWindow;
    for (QWidget* bar : {m_addressBar, m_viewToolBar, m_thumbToolBar}) {
        // As children the bars are deleted with this window. Qt hides a widget when its parent
        // changes, and this method does not show it again.
        if (bar)
            bar->setParent(this);
    }
    if (m_address) {
        // The type box starts at the type uploads will use, not at the last one it lists.
        int type = -1;
        {
            // The inner block drops the guard before ShowUploadType is called. If the options
            // can't be locked, type stays -1 and the box is left as it is.
            auto ref = m_options.GetOnlineOptions();
            auto guard = ref.GetGuard();
            if (const COnlineOptions* online = guard.Lock())
                type = static_cast<int>(online->OnlineUploadType2);
        }
        if (type >= 0)
            m_address->ShowUploadType(type);
    }
    LayoutChildren();
}

void COnlineFileListWrapperWnd::LayoutChildren()
{
    if (!m_childrenCreated)
        return;
    const int w = width();
    const int h = height();
    if (m_addressBar)
        m_addressBar->setGeometry(0, 0, w, kAddressBarHeight);
    if (m_viewToolBar)
        m_viewToolBar->setGeometry(0, kAddressBarHeight, w, kToolBarHeight);
    if (m_thumbToolBar)
        m_thumbToolBar->setGeometry(0, h - kToolBarHeight, w, kToolBarHeight);
    // A tiny window leaves the list no height: it is then hidden, not given a negative one.
    const int top = kAddressBarHeight + kToolBarHeight;
    // The height of each bar is taken off even when that bar is missing, so the list keeps its
    // place if a bar is absent.
    const int listHeight = h - kToolBarHeight - top;
    if (COnlineFileListCtrl* list = m_list.Control.get()) {
        list->setGeometry(0, top, w, std::max(0, listHeight));
        list->setVisible(listHeight > 0);
    }
    SyncHorizontalScrollBar(true);
    update();
}

void COnlineFileListWrapperWnd::SyncHorizontalScrollBar(bool force)
{
    m_hScrollStandIn.Sync(force);
}

// Draws nothing itself; painting is just an occasion to bring the scroll bar up to date, without
// forcing it.
void COnlineFileListWrapperWnd::OnPaint(CDC*)
{
    SyncHorizontalScrollBar(false);
}

void COnlineFileListWrapperWnd::OnSize(int, int)
{
    LayoutChildren();
}

LRESULT COnlineFileListWrapperWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case OFLW_SHOWCURRENTADDRESS: return ShowCurrentAddress() ? 1 : 0;
    case OFLW_SYNCHSCROLL: SyncHorizontalScrollBar(wParam != 0); return 0;
    // The cast keeps the sign of the position: a high word of 0xFFFF is passed on as -1.
    case WM_HSCROLL: m_hScrollStandIn.Scroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return 0;
    case WM_TIMER:
        if (wParam == kRestoreFocusTimer) {
            // Killed at its first tick, since a timer repeats until then and would keep pulling
            // the focus back to the list.
            KillTimer(GetSafeHwnd(), kRestoreFocusTimer);
            if (m_list.Control)
                m_list.Control->setFocus();
            return 0;
        }
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

bool COnlineFileListWrapperWnd::Update(Observable*, void* hint)
{
    const COnlineChangeParms* change = AsOnlineChange(hint);
    if (!change || change->GetCode() != OCP_CURRENTFOLDERCHANGED)
        return false;
    // Posted, not called, so the address is rebuilt from the message queue after the notifier's
    // call. The handler reads the current folder afresh, so a late message still shows the right
    // one.
    PostMessageW(GetSafeHwnd(), OFLW_SHOWCURRENTADDRESS, 0, 0);
    return true;
}

bool COnlineFileListWrapperWnd::ShowCurrentAddress()
{
    const OnlineNodePtr current = m_model.GetCurrentFolder();
    if (!current)
        return false;
    std::u16string path = current->GetPath();
    // Rewrites the local copy in place, turning the internal path into the one shown to the user.
    ToDisplayPath(path, m_model.GetRootPath(), m_model.GetAccountDisplayName());
    if (m_address)
        m_address->SetAddress(path);
    return true;
}

void COnlineFileListWrapperWnd::ReturnFocus()
{
    SetTimer(GetSafeHwnd(), kRestoreFocusTimer, 50);
}

// The closing ShowCurrentAddress runs whether or not the folder opened, so typed text that leads
// nowhere gives way to the current folder's path.
void COnlineFileListWrapperWnd::NavigateTo(const std::u16string& displayPath)
{
    std::u16string path = displayPath;
    const bool online = ToInternalPath(path, m_model.GetRootPath(), m_model.GetAccountDisplayName());
    if (m_list.Control)
        m_list.Control->setFocus();
    // A path outside the online storage is simply replaced by the current folder's.
    if (online && m_model.OpenFolderByPath(path, true, false))
        m_model.WaitForListings(true);
    ShowCurrentAddress();
}

void COnlineFileListWrapperWnd::SetUploadResolution(int type)
{
    if (m_list.Control)
        m_list.Control->setFocus();
    auto ref = m_options.GetOnlineOptions();
    auto guard = ref.GetGuard();
    // SetBars reads this same value back to preset the type box.
    if (COnlineOptions* online = guard.Lock())
        online->OnlineUploadType2 = static_cast<DWORD>(type);
}

void COnlineFileListWrapperWnd::Grow(int step)
{
    if (m_thumbSizeControl && IsThumbSizeControlShown())
        m_thumbSizeControl->Grow(step);
}

void COnlineFileListWrapperWnd::Shrink(int step)
{
    if (m_thumbSizeControl && IsThumbSizeControlShown())
        m_thumbSizeControl->Shrink(step);
}

bool COnlineFileListWrapperWnd::IsThumbSizeControlShown() const
{
    // Asks whether the control would show if this window did, so the answer doesn't depend on the
    // window itself being visible.
    return m_thumbSizeWindow && m_thumbSizeWindow->isVisibleTo(const_cast<COnlineFileListWrapperWnd*>(this));
}

// Appends in row order without clearing the table, and returns true even for an empty list.
bool COnlineFileListWrapperWnd::GetAllEntries(std::vector<DirEntryRefCountPtr>& table)
{
    OnlineFileListController* controller = m_list.Controller.get();
    for (int row = 0; controller && row < controller->GetItemCount(); ++row) {
        if (IOnlineFileListItem* item = controller->GetItem({0, row}))
            table.push_back(item->GetEntry());
    }
    return true;
}

// With three items selected, one of them busy, and skipBusy set, two entries are added,
// allIncluded is false and the result is true. The table should come in empty, as the result tests
// all of it.
bool COnlineFileListWrapperWnd::GetSelectedEntries(std::vector<DirEntryRefCountPtr>& table, bool skipBusy,
                                                   bool& allIncluded)
{
    allIncluded = true;
    if (!m_list.Control)
        return false;
    for (IOnlineFileListItem* item : m_list.Control->CollectSelectedItems()) {
        if (skipBusy && item->GetBusyState() != kItemIdle) {
            allIncluded = false;
            continue;
        }
        if (DirEntryRefCountPtr entry = item->GetEntry())
            table.push_back(entry);
    }
    return !table.empty();
}

DirEntryRefCountPtr COnlineFileListWrapperWnd::GetFocusedEntry()
{
    if (!m_list.Control)
        return {};
    IOnlineFileListItem* item = m_list.Control->RowToItem(m_list.Control->GetFocusRow());
    // Without an item at the focused row the result is an empty pointer.
    return item ? item->GetEntry() : DirEntryRefCountPtr();
}

void COnlineFileListWrapperWnd::Refresh()
{
    m_list.Controller->Refresh();
}

void COnlineFileListWrapperWnd::SelectAll()
{
    m_list.Controller->SelectAll();
}

void COnlineFileListWrapperWnd::ClearSelection()
{
    m_list.Controller->ClearSelection();
}

void COnlineFileListWrapperWnd::InvertSelection()
{
    m_list.Controller->InvertSelection();
}

void COnlineFileListWrapperWnd::SetSortField(int field)
{
    m_list.Controller->SetSortField(field);
}

void COnlineFileListWrapperWnd::SetViewMode(int mode)
{
    m_list.Controller->SetViewMode(mode);
    // Only the size control goes: the bar's account figures stay in every mode.
    if (m_thumbSizeWindow)
        m_thumbSizeWindow->setVisible(COnlineThumbToolBar::IsSizeControlMode(static_cast<DWORD>(mode)));
}
