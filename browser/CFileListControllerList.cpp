// The controller's calls into its list window. Each does nothing while there is no list.
#include "browser/CFileListController.h"

#include "browser/CAdvancedFileListCtrl.h"
#include "platform/window/WindowFunctions.h"

// Creates the list window and passes the controller's requests on to it. CreateListWindow stores
// the window pointer, a QPointer guard and the window handle; the methods after it fetch the
// window through LiveList, the grouping list or the handle. With no live window most requests are
// dropped, while ListResetContents refills the tables itself and ListRedrawAll tries the grouping
// list. Rows, columns and view state are handled by the window, with the controller supplying the
// groups and the column order.
void CFileListController::CreateListWindow(QWidget* parent)
{
    auto* list = new CAdvancedFileListCtrl(this, parent);
    const bool animations = [&] {
        auto guard = m_pOptions.GetGuard();
        CFileListOptions* group = guard.Lock();
        // Animations stay on when the options group cannot be locked.
        return group ? group->UseAnimations != 0 : true;
    }();
    list->EnableAnimation(animations ? TRUE : FALSE);
    if (!list->Create(RECT{0, 0, 0, 0}, parent, CAdvancedFileListCtrl::ListId)) {
        delete list;
        return;
    }
    if (parent)
        list->show();
    // The members are set after Create has succeeded, so a window that failed and was deleted is
    // not reachable through the controller.
    m_pListCtrl = list;
    m_pGroupList = list;
    m_listGuard = list;
    SetListWnd(list->GetSafeHwnd());
}

namespace {

// Qt clears a QPointer when its widget is destroyed, for instance by its parent. The raw pointer
// would then dangle, so it is handed out just while the guard is set.
CAdvancedFileListCtrl* LiveList(CAdvancedFileListCtrl* list, const QPointer<QWidget>& guard)
{
    return guard ? list : nullptr;
}

} // namespace

void CFileListController::ListLoadRows()
{
    if (CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard))
        list->LoadRows(m_groups);
}

// Without a window the entry table and the row map must still follow the groups, hence the direct
// Refill.
void CFileListController::ListResetContents()
{
    if (CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard))
        list->ResetContents();
    else
        Refill();
}

void CFileListController::ListShowBusyIndicator(bool show)
{
    if (CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard))
        list->ShowBusyIndicator(show ? TRUE : FALSE);
}

void CFileListController::ListSetEmptyText(UINT textId, bool redraw, bool icon, int parameter)
{
    CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard);
    if (!list)
        return;
    list->SetEmptyText(static_cast<int>(textId), parameter, icon ? TRUE : FALSE);
    if (redraw)
        list->RedrawAll();
}

void CFileListController::ListApplyViewMode()
{
    if (CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard))
        list->ApplyViewMode();
}

void CFileListController::ListUpdateHeaderItems()
{
    if (CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard))
        list->UpdateHeaderItems();
}

void CFileListController::ListRebuildColumns()
{
    CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard);
    if (!list)
        return;
    list->DeleteAllColumns();
    list->InsertColumns();
    std::vector<int> order;
    for (std::int32_t position : GetColumnOrder())
        order.push_back(position);
    // A stored order of another length, say 10 positions for 12 columns, is not applied; the
    // columns then keep the order InsertColumns gave them.
    if (static_cast<int>(order.size()) == GetColumnCount())
        list->SetColumnOrderArray(order);
}

void CFileListController::ListSetDisplayGamma()
{
    if (CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard))
        list->SetDisplayGamma();
}

bool CFileListController::ListGetVisibleRanges(CVisibleRangeArray& out)
{
    CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard);
    return list && list->GetVisibleRanges(out);
}

void CFileListController::ListSaveColumnOrder()
{
    if (CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard))
        list->SaveColumnOrder();
}

void CFileListController::ListRedrawAll()
{
    if (CAdvancedFileListCtrl* list = LiveList(m_pListCtrl, m_listGuard))
        list->RedrawAll();
    else if (CGroupingListCtrl* rows = GetGroupingList())
        rows->RedrawClient();
}

void CFileListController::ListSetRedraw(bool on)
{
    if (CGroupingListCtrl* list = GetGroupingList())
        list->setUpdatesEnabled(on);
}

void CFileListController::ListStopBusyTimer()
{
    if (HWND list = GetListWnd())
        KillTimer(list, kAflBusyTimerId);
}

void CFileListController::ListHideContentsPopup()
{
    PostToListWnd(GLM_HIDECONTENTS, 0, 0);
}
