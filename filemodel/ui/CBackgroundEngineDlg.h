#pragma once
// The modeless window that lists the background engine's tasks with their status and
// progress, and cancels some or all of them. It learns everything from the engine's messages
// and never reads the engine's containers. Closing it only hides it.

#include "filemodel/tasks/CBackgroundEngine.h"
#include "platform/window/CWindowBase.h"

#include <memory>
#include <mutex>
#include <set>

class QDialog;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr int IDD_BACKGROUND_ENGINE = 4669;
inline constexpr int IDC_BGE_CANCEL_ALL = 4671;
inline constexpr int IDC_BGE_CANCEL = 4672;
inline constexpr int IDC_BGE_TASK_LIST = 4677;

class CBackgroundEngineDlg final : public IBackgroundEngineDialog, public CWindowBase {
public:
    /// Builds the dialog from its template, hidden, with no parent.
    CBackgroundEngineDlg(CBackgroundEngine& engine, HINSTANCE resources = nullptr);
    ~CBackgroundEngineDlg() override;

    HWND GetSafeHwnd() const override { return CWindowBase::GetSafeHwnd(); }
    void ShowInFront() override;
    void RaiseIfVisible() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    QDialog* GetDialog() const { return m_dialog.get(); }
    QTreeWidget* GetTaskList() const { return m_list; }
    void UpdateButtons();

private:
    LRESULT OnTaskAdded(WPARAM taskId, LPARAM record);
    LRESULT OnTaskProgress(WPARAM taskId, LPARAM percent);
    LRESULT OnTaskStatus(WPARAM taskId, LPARAM status);
    LRESULT OnTaskRemoved(WPARAM taskId, LPARAM);
    LRESULT OnTaskRenamed(WPARAM taskId, LPARAM text);
    void OnCancelTasks();
    void OnCancelAll();
    QTreeWidgetItem* FindRow(int taskId) const;
    bool IsNonCancellable(int taskId);

    CBackgroundEngine& m_engine;
    std::unique_ptr<QDialog> m_dialog;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_cancelAll = nullptr;
    std::mutex m_nonCancellableLock;
    std::set<int> m_nonCancellable;
};

/// Makes every new engine build its dialog from the bundle's template (call on the
/// user-interface thread, which creates the engines).
void InstallBackgroundEngineDialog(HINSTANCE resources = nullptr);
