#pragma once
// The modeless window that lists the background engine's tasks with their status and
// progress, and cancels some or all of them. It learns everything from the engine's messages
// and never reads the engine's containers. Closing it only hides it.
//
// Its handle exists from the start, so the engine's task threads can post to it at any time;
// its widgets are built on the user-interface thread when it is first shown, from the rows the
// messages before then left.

#include "filemodel/tasks/CBackgroundEngine.h"
#include "platform/window/CWindowBase.h"

#include <QString>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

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
    /// Gives the dialog its handle; its widgets wait for the first need.
    CBackgroundEngineDlg(CBackgroundEngine& engine, HINSTANCE resources = nullptr);
    ~CBackgroundEngineDlg() override;

    HWND GetSafeHwnd() const override { return CWindowBase::GetSafeHwnd(); }
    void ShowInFront() override;
    void RaiseIfVisible() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Builds the dialog from its template when it is not yet, hidden, with no parent.
    QDialog* GetDialog();
    QTreeWidget* GetTaskList() { return GetDialog() ? m_list : nullptr; }
    bool IsBuilt() const { return m_dialog != nullptr; }
    void UpdateButtons();

private:
    /// A row told before the widgets were built.
    struct EarlyRow {
        int id = 0;
        QString caption;
        QString status;
        QString progress;
    };

    void Build();
    EarlyRow* FindEarlyRow(int taskId);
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
    HINSTANCE m_resources = nullptr;
    std::vector<EarlyRow> m_earlyRows;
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
