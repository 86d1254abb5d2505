#pragma once
// The file list's side of an assignment: its frame's data manager, options and notices, the
// progress dialog behind large jobs and the questions, shown over the list.

#include "browser/categories/assign/CategoryAssignment.h"

#include <functional>

class IBrowser;
class QWidget;

class CFileListAssignmentHost : public IAssignmentHost {
public:
    CFileListAssignmentHost(IBrowser* browser, QWidget* owner);

    HWND GetOwnerWindow() override;
    CDataManager* GetDataManager() override;
    COptions* GetOptions() override;
    void RunWithProgress(UINT caption, UINT text, AssignmentJob& job, const std::function<void()>& work) override;
    int AskFolderHandling() override;
    int AskRemovalConfirmation(UINT text, bool& dontShowAgain) override;
    void SetBusy(bool busy) override;
    void NotifyEntriesChanged(const CDirRefTable& entries) override;
    void NotifyAssignmentsChanged() override;
    void NotifyCategoriesRefresh() override;

    /// The removal question with its do-not-show-again box (tests script it; empty shows it).
    using RemovalConfirmation = std::function<int(UINT text, bool& dontShowAgain)>;
    static void SetRemovalConfirmation(RemovalConfirmation confirmation);

private:
    IBrowser* m_browser;
    QWidget* m_owner;
};
