#pragma once
// What a browser history step keeps of the file list: the selection by entry ID and the auto-hide
// flags of the selective-browsing and table-of-contents panes.

#include "browser/CFileListController.h"

class CBasePane;

/// The side of the file list a view state is captured from and applied to.
class IFileListViewStateHost {
public:
    virtual ~IFileListViewStateHost() = default;
    virtual void SaveSelection(SelectionSnapshot& into) = 0;
    virtual void ClearSavedSelection() = 0;
    virtual void SelectByIDs(const std::map<int, int>& ids, int focus) = 0;
    /// Applied when the next browse ends.
    virtual void SetPendingSelection(const SelectionSnapshot& snapshot) = 0;
    /// 0 the selective-browsing pane, 1 the table-of-contents pane; -1 when the pane is missing.
    virtual int GetPaneAutoHide(int pane) = 0;
    virtual void SetPaneAutoHide(int pane, int autoHide) = 0;
    /// The table-of-contents pane's information pane shows the list again.
    virtual void RefreshTOCInfo() {}
};

/// The browser's controller as a view-state host; the panes are the wrapper's (null when absent).
class CFileListControllerViewStateHost : public IFileListViewStateHost {
public:
    CFileListControllerViewStateHost(CFileListController& controller, CBasePane* selectiveBrowsing, CBasePane* toc)
        : m_controller(controller), m_panes{selectiveBrowsing, toc}
    {
    }
    void SaveSelection(SelectionSnapshot& into) override { m_controller.SaveSelectionTo(&into); }
    void ClearSavedSelection() override { m_controller.ClearSavedSelection(); }
    void SelectByIDs(const std::map<int, int>& ids, int focus) override { m_controller.SelectByIDs(ids, focus, false); }
    void SetPendingSelection(const SelectionSnapshot& snapshot) override { m_controller.SetPendingSelection(snapshot); }
    int GetPaneAutoHide(int pane) override;
    void SetPaneAutoHide(int pane, int autoHide) override;

private:
    CFileListController& m_controller;
    CBasePane* m_panes[2];
};

class FileListViewState {
public:
    void Capture(IFileListViewStateHost& host);
    void Reset(BOOL valid);
    /// Now: the selection is applied at once; otherwise when the next browse ends.
    void Apply(IFileListViewStateHost& host, BOOL now) const;

    BYTE m_valid = 0;
    BYTE m_empty = 1;
    SelectionSnapshot m_selection;
    int m_selectiveBrowsingAutoHide = 0;
    int m_tocAutoHide = 0;
};
