/*
 * Takes a snapshot of the list's selection and two pane flags through a host, and puts it back
 * later. The selection can return at once or wait for the next browse, but the pane flags are set
 * immediately either way. Applying consults neither m_valid nor m_empty.
 */
#include "browser/FileListViewState.h"

#include "browser/CBasePane.h"

#include <algorithm>

int CFileListControllerViewStateHost::GetPaneAutoHide(int pane)
{
    // The range test comes before the indexing, so any other pane number is answered like a
    // missing pane.
    CBasePane* p = pane == 0 || pane == 1 ? m_panes[pane] : nullptr;
    return p ? p->IsAutoHide() : -1;
}

void CFileListControllerViewStateHost::SetPaneAutoHide(int pane, int autoHide)
{
    if (CBasePane* p = pane == 0 || pane == 1 ? m_panes[pane] : nullptr)
        p->SetAutoHide(autoHide);
}

void FileListViewState::Capture(IFileListViewStateHost& host)
{
    host.SaveSelection(m_selection);
    // A missing pane keeps its flag off rather than storing the "missing" answer.
    m_selectiveBrowsingAutoHide = std::max(0, host.GetPaneAutoHide(0));
    m_tocAutoHide = std::max(0, host.GetPaneAutoHide(1));
    m_valid = 1;
    m_empty = 0;
}

void FileListViewState::Reset(BOOL valid)
{
    // The two auto-hide flags keep their last values; only the selection is emptied.
    m_selection.Clear();
    m_valid = valid ? 1 : 0;
    m_empty = 1;
}

void FileListViewState::Apply(IFileListViewStateHost& host, BOOL now) const
{
    if (now) {
        host.ClearSavedSelection();
        host.SelectByIDs(m_selection.ids, m_selection.focus);
    } else {
        host.SetPendingSelection(m_selection);
    }
    host.SetPaneAutoHide(0, m_selectiveBrowsingAutoHide);
    host.SetPaneAutoHide(1, m_tocAutoHide);
    host.RefreshTOCInfo();
}
