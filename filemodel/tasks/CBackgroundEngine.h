#pragma once
// Long work the user should not wait for (develop previews, imports): a queue of tasks, one
// running task per type, each on its own below-normal worker thread; pausing of the preview
// work; notifications to the frames and to the engine's dialog by posted messages; the preview
// tasks that are still unfinished saved under BGE\Tasks when the engine goes, and loaded again
// by the next engine.
//
// Lock rules: one re-entrant lock guards the containers, the state and the flags. It is never
// held while the engine waits for a task thread; an operation that had to wait looks its task
// up anew afterwards, because the containers may have changed meanwhile.

#include "core/ThreadStore.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/tasks/CBackgroundTask.h"
#include "imageio/FileOperationHost.h"

#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CBackgroundEngine;
class CRIPGenerationTask;

/// The engine's window: it learns everything from the engine's dialog messages.
class IBackgroundEngineDialog {
public:
    virtual ~IBackgroundEngineDialog() = default;
    virtual HWND GetSafeHwnd() const = 0;
    /// Shows it in front, keeping position and size.
    virtual void ShowInFront() = 0;
    /// Puts a visible dialog on top again without activating it.
    virtual void RaiseIfVisible() = 0;
};
using BackgroundEngineDialogFactory = std::function<std::unique_ptr<IBackgroundEngineDialog>(CBackgroundEngine&)>;
/// The user interface installs the dialog the engines make; without one an engine has none.
void SetBackgroundEngineDialogFactory(BackgroundEngineDialogFactory factory);

class CBackgroundEngine final : public CBackgroundEngineBase, public IFileOperationTaskQueue {
public:
    /// Per-user key of the saved tasks.
    static constexpr char16_t kTasksKeyPath[] = u"SOFTWARE\\ZEL Systems\\Orquil Vantor\\70\\BGE\\Tasks";

    explicit CBackgroundEngine(IBackgroundDataManager* dataManager = nullptr);
    /// Stops the task threads (and outlives every one of them), then saves the preview tasks.
    ~CBackgroundEngine();
    CBackgroundEngine(const CBackgroundEngine&) = delete;
    CBackgroundEngine& operator=(const CBackgroundEngine&) = delete;

    /// Re-creates the saved preview tasks for the data manager and deletes the saved key. A data
    /// manager that cannot look up assets yet leaves them saved for a later run.
    void LoadTasks(IBackgroundDataManager* dataManager);

    // Adding.
    /// 0 for a null task; else 1, and the engine owns the task.
    BOOL AddTask(CBackgroundTask* task);
    BOOL QueueRIPGeneration(const DirEntryRefCountPtr& entry, CThumbnailCache* cache, SIZE thumbBox,
                            int largestDisplay);

    // Pause and state (the file operations pause around copies and moves).
    void Pause() override;
    void Resume() override;
    BackgroundEngineState GetState();

    // Queries.
    bool FindRunningTask(int id);
    BOOL IsTaskRunning(int id) { return FindRunningTask(id) ? 1 : 0; }
    BOOL HasRunningTasks(int mask);
    void GetRunningTaskIDs(int mask, std::vector<int>& ids);
    int FindTaskID(int type, const DirEntryRefCountPtr& entry);
    void GetActiveTaskInfo(int mask, DirEntryRefCountPtr& entry, std::u16string& caption);
    BOOL RequestTaskCancel(int id);
    /// Queued tasks in order (IDs), for views and tests.
    std::vector<int> GetQueuedTaskIDs();

    // Removal.
    void CancelTask(int id);
    /// Removes every task but the import tasks.
    void CancelAll();
    void CancelTaskForEntry(int type, const DirEntryRefCountPtr& entry);
    void CancelTasksInFolder(int type, const DirEntryRefCountPtr& folder);

    // Entry changes.
    void OnEntriesDeleted(const CDirRefTable& entries);
    void OnEntriesChanged(const CDirRefTable& entries);
    void OnEntryRenamed(const std::u16string& oldPath, const DirEntryRefCountPtr& entry);
    void CopyTaskToEntry(const DirEntryRefCountPtr& oldEntry, const DirEntryRefCountPtr& newEntry);
    void CopyTasksToFolder(const DirEntryRefCountPtr& oldFolder, const DirEntryRefCountPtr& newFolder);
    /// A file (or a folder, with everything below it) moved from oldPath to newPath: its
    /// preview tasks follow it.
    void OnPathChanged(const std::u16string& oldPath, const std::u16string& newPath) override;
    /// The file (or every file below the folder) is gone: its preview tasks go.
    void CancelTaskForPath(const std::u16string& path) override;
    /// The copy at target gets preview tasks like those of the source (a folder: those below it).
    void CopyTaskToPath(const std::u16string& source, const std::u16string& target) override;

    // Windows.
    void AddNotifyWindow(HWND hwnd);
    void RemoveNotifyWindow(HWND hwnd);
    void PostToWindows(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowDialog();
    void RaiseDialog();
    HWND GetDialogWindow() const { return m_dialogWnd; }

    // CBackgroundEngineBase
    void OnTaskProgress(int taskID, int percent) override;
    void OnTaskStatus(int taskID, int status) override;
    void OnTaskThreadStarting() override;
    void OnTaskThreadEnded() override;

private:
    using Lock = std::unique_lock<std::recursive_mutex>;
    using TaskPtr = std::unique_ptr<CBackgroundTask>;

    struct DuplicateRIPTaskInfo {
        DirEntryRefCountPtr entry;
        CThumbnailCache* cache = nullptr;
        SIZE thumbBox{0, 0};
        int largestDisplay = 0;
    };

    void WaitWhileBusy(Lock& lock);
    bool CanStartNow(CBackgroundTask& task);
    /// Puts the task among the running ones and starts its thread; false (task destroyed)
    /// when no thread could be made.
    bool StartTask(TaskPtr task);
    /// Starts a thread for a task already in the running containers.
    bool LaunchThread(CBackgroundTask* task);
    /// Destroys a running task that could not start.
    void DropRunningTask(CBackgroundTask* task);
    /// lockReleased tells that the lock was let go meanwhile (it is held again on return).
    void RemoveTask(Lock& lock, int id, bool noWait, bool& lockReleased);
    /// Stops a task's thread with the lock let go; the lock is held again on return.
    void StopThread(Lock& lock, DWORD threadId);
    CBackgroundTask* FindTask(int type, const DirEntryRefCountPtr& entry);
    CBackgroundTask* FindRunning(int id);
    TaskPtr TakeRunning(int id);
    CBackgroundTask* RunningRIPTask();
    void DropPath(CBackgroundTask* task);
    void StartNextPending();
    /// Starts a paused preview again on a new thread (the lock held).
    void RestartPausedTask(CBackgroundTask* task);
    bool HasRunningTasksLocked(int mask);
    void PostToDialog(UINT message, WPARAM wParam, LPARAM lParam);
    bool IsEntryInsideFolder(const DirEntryRefCountPtr& folder, const DirEntryRefCountPtr& entry);
    bool MapEntryIntoFolder(const DirEntryRefCountPtr& oldFolder, const DirEntryRefCountPtr& newFolder,
                            const DirEntryRefCountPtr& entry, DirEntryRefCountPtr& mapped);
    void SaveTasks();

    std::recursive_mutex m_lock;
    std::vector<TaskPtr> m_pending;
    std::vector<HWND> m_notifyWindows;
    std::map<int, TaskPtr> m_runningByType;
    std::list<TaskPtr> m_runningList;
    std::map<std::u16string, CBackgroundTask*> m_pathIndex;
    CThreadStore m_threads;
    BackgroundEngineState m_state = BGSTATE_IDLE;
    bool m_shuttingDown = false;
    bool m_busy = false;
    /// The preview task a resume found still stopping: it starts again once its thread reports.
    int m_resumeWhenStopped = 0;
    /// The saved key was read (and deleted) by this engine.
    bool m_tasksLoaded = false;
    IBackgroundDataManager* m_dataManager;
    std::unique_ptr<IBackgroundEngineDialog> m_dialog;
    HWND m_dialogWnd = nullptr;

    std::mutex m_threadCountLock;
    std::condition_variable m_threadsEnded;
    int m_liveThreads = 0;
};
