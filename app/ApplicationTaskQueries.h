#pragma once
// What the status bar asks of the application's background engine: the description and entry
// of the running task of a kind, the running tasks of a kind, and bringing one to the front.

#include "filemodel/DirEntryRefCountPtr.h"
#include "ui/bars/COrquilStatusBar.h"

#include <string>
#include <vector>

/// The first running task of the kind mask: its caption and entry; the entry stays empty when
/// none runs or no engine exists.
void GetTaskDescription(int kind, DirEntryRefCountPtr& entry, std::u16string& text);
/// The identifiers of the running tasks of the kind mask (none without an engine).
void ListTasks(int kind, std::vector<int>& ids);
/// Shows the engine's task window with the task in front; false when the task no longer runs.
bool ActivateTask(int id);

/// The status bars' view of the background engine, over the three queries above.
class ApplicationStatusBarTasks : public IStatusBarTasks {
public:
    void GetTaskDescription(int kind, DirEntryRefCountPtr& entry, std::u16string& text) override;
    void ListTasks(int kind, std::vector<int>& ids) override;
    void ActivateTask(int id) override;
    bool IsPaused() override;
    void WatchTasks(HWND window, bool watch) override;
};

/// The program's one instance, which start-up hands to the status bars.
ApplicationStatusBarTasks& GetApplicationStatusBarTasks();
