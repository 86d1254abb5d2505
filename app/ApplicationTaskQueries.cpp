/*
 * Answers the status bar's questions about background tasks by asking the application's engine
 * afresh on each call. No engine pointer is kept, so the queries work before the engine starts and
 * after it stops, giving empty, false or no-op results. The class at the end only adapts these
 * functions to the status bar's interface.
 */
#include "app/ApplicationTaskQueries.h"

#include "app/ApplicationBackgroundEngine.h"

#include "filemodel/tasks/CBackgroundEngine.h"

void GetTaskDescription(int kind, DirEntryRefCountPtr& entry, std::u16string& text)
{
    entry = {};
    if (CBackgroundEngine* engine = GetApplicationBackgroundEngine())
        engine->GetActiveTaskInfo(kind, entry, text);
}

void ListTasks(int kind, std::vector<int>& ids)
{
    ids.clear();
    if (CBackgroundEngine* engine = GetApplicationBackgroundEngine())
        engine->GetRunningTaskIDs(kind, ids);
}

bool ActivateTask(int id)
{
    CBackgroundEngine* engine = GetApplicationBackgroundEngine();
    // A task may end between being listed and being picked, so the identifier is checked again
    // before the window is shown.
    if (!engine || !engine->FindRunningTask(id))
        return false;
    engine->ShowDialog();
    engine->RaiseDialog();
    return true;
}

// The leading :: in the body matters: an unqualified call would find this member again and recurse
// without end.
void ApplicationStatusBarTasks::GetTaskDescription(int kind, DirEntryRefCountPtr& entry, std::u16string& text)
{
    ::GetTaskDescription(kind, entry, text);
}

void ApplicationStatusBarTasks::ListTasks(int kind, std::vector<int>& ids)
{
    ::ListTasks(kind, ids);
}

void ApplicationStatusBarTasks::ActivateTask(int id)
{
    ::ActivateTask(id);
}

bool ApplicationStatusBarTasks::IsPaused()
{
    CBackgroundEngine* engine = GetApplicationBackgroundEngine();
    return engine && engine->GetState() == BGSTATE_PAUSED;
}

void ApplicationStatusBarTasks::WatchTasks(HWND window, bool watch)
{
    CBackgroundEngine* engine = GetApplicationBackgroundEngine();
    // Nothing is remembered here, so a window that asks before the engine exists must ask again
    // later.
    if (!engine)
        return;
    if (watch)
        engine->AddNotifyWindow(window);
    else
        engine->RemoveNotifyWindow(window);
}

ApplicationStatusBarTasks& GetApplicationStatusBarTasks()
{
    static ApplicationStatusBarTasks tasks;
    return tasks;
}
