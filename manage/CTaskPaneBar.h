#pragma once
// The task pane of the Manage frame: the groups of commands that fit what the user is doing, one
// set per task-pane state, read from the states file when the pane is built and written back with
// the collapsed groups when it goes.

#include "manage/CFramePaneBar.h"
#include "manage/CTaskPaneStateTable.h"

#include <functional>
#include <set>
#include <string>

class CTasksPane;

class CTaskPaneBar : public CFramePaneBar {
public:
    /// The states of ConfigFolder()/VantorTaskPaneStates.xml.
    CTaskPaneBar();
    /// The states of another file (tests); features decide which commands are available.
    explicit CTaskPaneBar(std::u16string statesPath, std::function<bool(int)> featureEnabled = {});
    ~CTaskPaneBar() override;

    /// Shows the state's groups; nothing while the pane is hidden or when it shows that state.
    void ShowState(int index);
    /// Copies the kit groups' collapsed flags into the groups of the state on screen.
    void SaveCollapsedGroups();
    /// The state on screen; -1 while none was shown.
    int GetCurrentState() const { return m_current; }

    /// The frame's state timer: the state it worked out, shown when the pane is visible.
    void SetContext(int context);
    int GetContext() const { return m_context; }
    int GetContextUpdates() const { return m_contextUpdates; }
    /// Takes the first task of the command off the pane (the states keep it).
    void RemoveTask(UINT command);
    const std::set<UINT>& GetRemovedTasks() const { return m_removedTasks; }

    CTasksPane* GetTasksPane() const { return m_tasks; }
    CTaskPaneStateTable& GetStateTable() { return m_table; }
    const std::u16string& GetStatesPath() const { return m_path; }

    /// Runs a clicked task's command (the frame posts it to itself).
    std::function<void(UINT)> onCommand;

    QSize minimumSizeHint() const override { return QSize(130, 130); }

protected:
    void changeEvent(QEvent* event) override;

private:
    CTaskPaneBar(CTasksPane* tasks, std::u16string statesPath, std::function<bool(int)> featureEnabled);

    CTasksPane* m_tasks;
    CTaskPaneStateTable m_table;
    std::u16string m_path;
    int m_current = -1;
    int m_context = -1;
    int m_contextUpdates = 0;
    std::set<UINT> m_removedTasks;
};
