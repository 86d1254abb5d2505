#pragma once
// Which of the two background-task panes a frame's status bar shows: pane 1028 while tasks of
// type 2 wait, pane 1010 while any other task waits. Every frame's bar asks the same way.

#include "ui/bars/COrquilStatusBar.h"

#include <QIcon>
#include <QStyle>

#include <vector>

struct PendingTaskPanes {
    bool typeTwo = false;
    bool others = false;
    /// The engine is paused with work waiting.
    bool paused = false;
};

inline constexpr int kStatusTypeTwoTasks = 2;
/// Every task type but the one with value 2.
inline constexpr int kStatusOtherTasks = -3;

/// Nothing pending without an engine.
inline PendingTaskPanes ReadPendingTaskPanes(IStatusBarTasks* tasks)
{
    PendingTaskPanes pending;
    if (!tasks)
        return pending;
    std::vector<int> ids;
    tasks->ListTasks(kStatusTypeTwoTasks, ids);
    pending.typeTwo = !ids.empty();
    ids.clear();
    tasks->ListTasks(kStatusOtherTasks, ids);
    pending.others = !ids.empty();
    pending.paused = (pending.typeTwo || pending.others) && tasks->IsPaused();
    return pending;
}

/// The image of a task pane: still while the engine is paused, the running one otherwise.
inline QIcon TaskPaneIcon(const PendingTaskPanes& pending, const QStyle* style)
{
    return style->standardIcon(pending.paused ? QStyle::SP_MediaPause : QStyle::SP_BrowserReload);
}
