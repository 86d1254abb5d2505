// The controller's calls into its list window. Each does nothing while there is no list.
#include "browser/CFileListController.h"

#include "platform/window/WindowFunctions.h"
#include "ui/CGroupingListCtrl.h"

void CFileListController::CreateListWindow(QWidget* parent) { (void)parent; }
void CFileListController::ListLoadRows() {}
void CFileListController::ListResetContents() {}
void CFileListController::ListShowBusyIndicator(bool show) { (void)show; }
void CFileListController::ListSetEmptyText(UINT textId, bool redraw, bool icon, int parameter)
{
    (void)textId, (void)redraw, (void)icon, (void)parameter;
}
void CFileListController::ListApplyViewMode() {}
void CFileListController::ListUpdateHeaderItems() {}
void CFileListController::ListRebuildColumns() {}
void CFileListController::ListSetDisplayGamma() {}
bool CFileListController::ListGetVisibleRanges(CVisibleRangeArray& out)
{
    (void)out;
    return false;
}
void CFileListController::ListSaveColumnOrder() {}

void CFileListController::ListRedrawAll()
{
    if (CGroupingListCtrl* list = GetGroupingList())
        list->RedrawClient();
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

void CFileListController::ListHideContentsPopup() { PostToListWnd(GLM_HIDECONTENTS, 0, 0); }
