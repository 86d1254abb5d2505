/*
 * Fills the task pane with the groups of one state at a time and remembers which groups the user
 * folded. The states come from the table loaded in the constructor. SetContext hands its index to
 * ShowState, which copies the folded flags of the outgoing groups into the table before it builds
 * the new groups. The destructor makes the same copy and then writes the table to its file.
 */
#include "manage/CTaskPaneBar.h"

#include "ui/frame/CTasksPane.h"

#include <QEvent>

CTaskPaneBar::CTaskPaneBar() : CTaskPaneBar(CTaskPaneStateTable::DefaultPath()) {}

CTaskPaneBar::CTaskPaneBar(std::u16string statesPath, std::function<bool(int)> featureEnabled)
    : CTaskPaneBar(new CTasksPane, std::move(statesPath), std::move(featureEnabled))
{
}

CTaskPaneBar::CTaskPaneBar(CTasksPane* tasks, std::u16string statesPath, std::function<bool(int)> featureEnabled)
    : CFramePaneBar(tasks), m_tasks(tasks), m_table(std::move(featureEnabled)), m_path(std::move(statesPath))
{
    // A broken file is left as it is and the pane stays empty: nothing to tell the user.
    if (!m_table.Load(m_path))
        m_table.Clear();
    m_tasks->onTaskClicked = [this](UINT command) {
        if (onCommand)
            onCommand(command);
    };
}

CTaskPaneBar::~CTaskPaneBar()
{
    // The folded flags of the state on screen are held by the widget, so they must reach the table
    // before it is written. A table left empty by a failed load makes Save return before it opens
    // a file.
    SaveCollapsedGroups();
    m_table.Save(m_path);
}

void CTaskPaneBar::SetContext(int context)
{
    m_context = context;
    ++m_contextUpdates;
    ShowState(context);
}

void CTaskPaneBar::ShowState(int index)
{
    if (!isVisible() || index == m_current)
        return;
    // Must come before m_current changes and the groups are removed: it finds the outgoing state
    // through m_current and reads the live groups.
    SaveCollapsedGroups();
    m_current = index;
    m_tasks->setUpdatesEnabled(false);
    m_tasks->RemoveAllGroups();
    if (CTaskPaneState* state = m_table.GetState(index)) {
        for (const auto& group : state->groups) {
            group->kitGroupIndex = m_tasks->AddGroup(QString::fromStdU16String(group->name));
            for (const CTaskPaneStateCommand& command : group->commands)
                m_tasks->AddTask(group->kitGroupIndex, QString::fromStdU16String(command.label), command.commandId);
            if (group->collapsed)
                m_tasks->SetGroupExpanded(group->kitGroupIndex, false);
        }
    }
    m_tasks->setUpdatesEnabled(true);
    m_tasks->update();
}

void CTaskPaneBar::SaveCollapsedGroups()
{
    CTaskPaneState* state = m_table.GetState(m_current);
    if (!state)
        return;
    for (const auto& group : state->groups)
        if (group->kitGroupIndex >= 0 && group->kitGroupIndex < m_tasks->GetGroupCount())
            group->collapsed = m_tasks->IsGroupCollapsed(group->kitGroupIndex);
}

void CTaskPaneBar::RemoveTask(UINT command)
{
    m_removedTasks.insert(command);
    int group = -1;
    int task = -1;
    if (m_tasks->FindTaskByCommand(command, group, task))
        m_tasks->RemoveTask(group, task, true);
}

void CTaskPaneBar::changeEvent(QEvent* event)
{
    // The colours changed: the groups are built again with the new ones, keeping what the user
    // collapsed since the state was shown.
    if (event->type() == QEvent::PaletteChange && m_current >= 0) {
        SaveCollapsedGroups();
        const int current = m_current;
        // Without this reset ShowState would find the index already current and return without
        // building anything.
        m_current = -1;
        ShowState(current);
    }
    CFramePaneBar::changeEvent(event);
}
