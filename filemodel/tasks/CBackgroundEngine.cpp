#include "filemodel/tasks/CBackgroundEngine.h"

#include "core/DebugPrint.h"
#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/tasks/CRIPGenerationTask.h"
#include "platform/base/Text.h"
#include "platform/kernel/Timing.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

namespace {

std::mutex g_factoryLock;
BackgroundEngineDialogFactory g_dialogFactory;

constexpr DWORD kBusyPollMs = 100;
constexpr int kBelowNormal = 1;

bool TypeWithinMask(int type, int mask)
{
    return (mask & type) == type;
}

} // namespace

void SetBackgroundEngineDialogFactory(BackgroundEngineDialogFactory factory)
{
    std::lock_guard guard(g_factoryLock);
    g_dialogFactory = std::move(factory);
}

CBackgroundEngine::CBackgroundEngine(IBackgroundDataManager* dataManager) : m_dataManager(dataManager)
{
    BackgroundEngineDialogFactory factory;
    {
        std::lock_guard guard(g_factoryLock);
        factory = g_dialogFactory;
    }
    if (factory) {
        m_dialog = factory(*this);
        if (m_dialog)
            m_dialogWnd = m_dialog->GetSafeHwnd();
    }
    SetFileOperationTaskQueue(this);
}

CBackgroundEngine::~CBackgroundEngine()
{
    // Waits for a file operation's call into this engine that is still running.
    RemoveFileOperationTaskQueue(this);
    {
        Lock lock(m_lock);
        m_shuttingDown = true;
    }
    m_threads.QuitAllThreads(true);
    // A thread that did not stop in time still holds its task and this engine: wait for it.
    {
        std::unique_lock lock(m_threadCountLock);
        if (!m_threadsEnded.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_liveThreads == 0; })) {
            DebugPrintf(u"Background engine: waiting for %d task thread(s) to end\n", m_liveThreads);
            m_threadsEnded.wait(lock, [this] { return m_liveThreads == 0; });
        }
    }
    SaveTasks();
    m_dialogWnd = nullptr;
    m_dialog.reset();
}

void CBackgroundEngine::SaveTasks()
{
    Lock lock(m_lock);
    // What this engine loaded must not come back beside these; tasks it could not load yet stay.
    if (m_tasksLoaded)
        RegDeleteKeyTree(HKEY_CURRENT_USER, kTasksKeyPath);
    CRegistrySettings tasksKey;
    tasksKey.Open(HKEY_CURRENT_USER, kTasksKeyPath);
    std::set<std::u16string> taken;
    {
        StringTable names;
        names.SetOwnsItems(true);
        tasksKey.EnumSubKeyNames(names);
        for (int index = 0; index < names.GetCount(); ++index)
            if (const char16_t* name = names.GetAt(index))
                taken.insert(orquil::text::ToUpper(name));
    }
    int number = 0;
    const auto nextName = [&] {
        for (;;) {
            char name[16];
            std::snprintf(name, sizeof name, "Task%05d", number++);
            std::u16string childName(name, name + std::char_traits<char>::length(name));
            if (taken.count(orquil::text::ToUpper(childName)) == 0)
                return childName;
        }
    };
    const auto save = [&](CBackgroundTask& task) {
        if (!task.CanPersist())
            return;
        const std::u16string childName = nextName();
        CRegistrySettings child;
        child.OpenChild(tasksKey, childName.c_str());
        child.WriteInt(u"tasktype", task.GetType());
        task.Save(child);
    };
    for (TaskPtr& task : m_runningList)
        save(*task);
    for (auto& [type, task] : m_runningByType)
        save(*task);
    for (TaskPtr& task : m_pending) {
        save(*task);
        PostToDialog(WM_BGE_TASK_REMOVED, static_cast<WPARAM>(task->GetID()), 0);
    }
    m_pathIndex.clear();
    m_runningList.clear();
    m_runningByType.clear();
    m_pending.clear();
}

void CBackgroundEngine::LoadTasks(IBackgroundDataManager* dataManager)
{
    if (dataManager != nullptr)
        m_dataManager = dataManager;
    if (m_dataManager == nullptr || !m_dataManager->CanFindAssets())
        return;
    m_tasksLoaded = true;
    {
        CRegistrySettings tasksKey;
        tasksKey.Open(HKEY_CURRENT_USER, kTasksKeyPath);
        StringTable names;
        names.SetOwnsItems(true);
        tasksKey.EnumSubKeyNames(names);
        for (int index = 0; index < names.GetCount(); ++index) {
            const char16_t* name = names.GetAt(index);
            if (name == nullptr)
                continue;
            CRegistrySettings child;
            child.OpenChild(tasksKey, name);
            if (child.ReadInt(u"tasktype", 0) != BGTASK_RIP_GENERATION)
                continue;
            auto task = std::make_unique<CRIPGenerationTask>(this, m_dataManager);
            if (task->Load(child))
                AddTask(task.release());
        }
    }
    RegDeleteKeyTree(HKEY_CURRENT_USER, kTasksKeyPath);
}

// ---- Locking helpers ----

void CBackgroundEngine::WaitWhileBusy(Lock& lock)
{
    while (m_busy && !m_shuttingDown) {
        lock.unlock();
        Sleep(kBusyPollMs);
        lock.lock();
    }
}

void CBackgroundEngine::StopThread(Lock& lock, DWORD threadId)
{
    lock.unlock();
    m_threads.QuitThread(threadId, true);
    lock.lock();
}

void CBackgroundEngine::OnTaskThreadStarting()
{
    std::lock_guard guard(m_threadCountLock);
    ++m_liveThreads;
}

void CBackgroundEngine::OnTaskThreadEnded()
{
    std::lock_guard guard(m_threadCountLock);
    --m_liveThreads;
    m_threadsEnded.notify_all();
}

// ---- Adding and starting ----

BOOL CBackgroundEngine::AddTask(CBackgroundTask* raw)
{
    if (raw == nullptr)
        return 0;
    TaskPtr task(raw);
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    const DirEntryRefCountPtr entry = task->GetEntry();
    if (task->GetType() == BGTASK_RIP_GENERATION && !entry.IsNull()) {
        // A new preview replaces the old one of its entry.
        int stuck = 0;
        while (CBackgroundTask* old = FindTask(BGTASK_RIP_GENERATION, entry)) {
            const int oldId = old->GetID();
            if (oldId == stuck) {
                // Its thread did not stop in time: it no longer stands for the entry.
                DropPath(old);
                break;
            }
            bool released = false;
            RemoveTask(lock, oldId, false, released);
            if (released) {
                WaitWhileBusy(lock);
                stuck = oldId;
            }
        }
    }
    const int id = task->GetID();
    if (task->GetType() != BGTASK_IMPORT) {
        // Posted, never sent: a worker adding a task must not wait for the user-interface
        // thread, which may be waiting for this lock.
        auto record = std::make_unique<BackgroundTaskAddedRecord>();
        record->caption = task->GetCaption();
        record->nonCancellable = !entry.IsNull() && entry->HasEncoderPlugIn() ? 1 : 0;
        if (m_dialogWnd != nullptr)
            orquil::window::PostOwnedMessage(m_dialogWnd, WM_BGE_TASK_ADDED, static_cast<WPARAM>(id),
                                             std::move(record));
    }
    if (task->GetType() == BGTASK_RIP_GENERATION && !entry.IsNull())
        m_pathIndex[entry->GetPath(false)] = task.get();
    if (!CanStartNow(*task)) {
        m_pending.push_back(std::move(task));
    } else if (StartTask(std::move(task)) && m_state != BGSTATE_PAUSED) {
        m_state = BGSTATE_WORKING;
    }
    lock.unlock();
    PostToWindows(WM_BGE_TASK_STATUS, 0, 0);
    return 1;
}

BOOL CBackgroundEngine::QueueRIPGeneration(const DirEntryRefCountPtr& entry, CThumbnailCache* cache, SIZE thumbBox,
                                           int largestDisplay)
{
    if (entry.IsNull())
        return 0;
    return AddTask(new CRIPGenerationTask(this, m_dataManager, entry, cache, thumbBox, largestDisplay));
}

bool CBackgroundEngine::CanStartNow(CBackgroundTask& task)
{
    switch (task.GetPriority()) {
    case 0: {
        const int type = task.GetType();
        for (const TaskPtr& running : m_runningList)
            if (TypeWithinMask(running->GetType(), type))
                return false;
        for (const auto& [key, running] : m_runningByType)
            if (TypeWithinMask(running->GetType(), type))
                return false;
        return true;
    }
    case 1:
        if (m_runningByType.count(task.GetType()) != 0)
            return false;
        for (const auto& [key, running] : m_runningByType)
            if (running->GetPriority() == 1)
                return false;
        return true;
    default: return true;
    }
}

bool CBackgroundEngine::StartTask(TaskPtr owned)
{
    CBackgroundTask* task = owned.get();
    if (task->GetPriority() == 2) {
        m_runningList.push_back(std::move(owned));
    } else {
        // The map keeps one task per type; a second one waits its turn.
        if (m_runningByType.count(task->GetType()) != 0) {
            m_pending.push_back(std::move(owned));
            return false;
        }
        m_runningByType[task->GetType()] = std::move(owned);
        // Held without a thread until Resume.
        if (task->GetType() == BGTASK_RIP_GENERATION && m_state == BGSTATE_PAUSED)
            return true;
    }
    return LaunchThread(task);
}

bool CBackgroundEngine::LaunchThread(CBackgroundTask* task)
{
    const DWORD threadId = task->Start();
    if (threadId != 0) {
        m_threads.AddThread(task->GetQuitToken(), threadId);
        ThreadLib::SetThreadPriority(threadId, kBelowNormal);
        ThreadLib::ResumeThread(threadId);
        return true;
    }
    DropRunningTask(task);
    return false;
}

void CBackgroundEngine::DropRunningTask(CBackgroundTask* task)
{
    const int id = task->GetID();
    DropPath(task);
    TaskPtr gone = TakeRunning(id);
    PostToDialog(WM_BGE_TASK_REMOVED, static_cast<WPARAM>(id), 0);
}

// ---- Status reports ----

void CBackgroundEngine::OnTaskProgress(int taskID, int percent)
{
    PostToDialog(WM_BGE_DLG_PROGRESS, static_cast<WPARAM>(taskID), percent);
    PostToWindows(WM_BGE_TASK_PROGRESS, static_cast<WPARAM>(taskID), percent);
}

void CBackgroundEngine::OnTaskStatus(int taskID, int status)
{
    PostToDialog(WM_BGE_DLG_STATUS, static_cast<WPARAM>(taskID), status);
    if (IsFinalTaskStatus(status)) {
        PostToDialog(WM_BGE_TASK_REMOVED, static_cast<WPARAM>(taskID), 0);
        Lock lock(m_lock);
        if (CBackgroundTask* task = FindRunning(taskID)) {
            DropPath(task);
            TaskPtr ended = TakeRunning(taskID);
        }
        if (!m_shuttingDown && m_state != BGSTATE_PAUSED && !m_busy) {
            StartNextPending();
            if (!HasRunningTasksLocked(-1))
                m_state = BGSTATE_IDLE;
        }
    } else if (status == BGSTATUS_PAUSED) {
        Lock lock(m_lock);
        // A resume that came while this thread was still stopping could not start it again: the
        // task would hold its type's place without a thread, and every later preview wait.
        CBackgroundTask* task = RunningRIPTask();
        const bool resumeAsked = m_resumeWhenStopped == taskID;
        if (resumeAsked)
            m_resumeWhenStopped = 0;
        if (resumeAsked && !m_shuttingDown && m_state != BGSTATE_PAUSED && !m_busy && task != nullptr &&
            task->GetID() == taskID && task->GetThreadID() == 0) {
            // The windows hear of the pause before the new thread can tell them it runs.
            PostToWindows(WM_BGE_TASK_STATUS, static_cast<WPARAM>(taskID), status);
            RestartPausedTask(task);
            return;
        }
    }
    PostToWindows(WM_BGE_TASK_STATUS, static_cast<WPARAM>(taskID), status);
}

void CBackgroundEngine::RestartPausedTask(CBackgroundTask* task)
{
    task->Resume();
    // A task whose new thread cannot be made is dropped: the queue behind it must not wait.
    if (!LaunchThread(task))
        StartNextPending();
    m_state = HasRunningTasksLocked(-1) ? BGSTATE_WORKING : BGSTATE_IDLE;
}

void CBackgroundEngine::StartNextPending()
{
    // At most one task starts for each one that ended.
    for (std::size_t index = 0; index < m_pending.size();) {
        if (!CanStartNow(*m_pending[index])) {
            ++index;
            continue;
        }
        TaskPtr task = std::move(m_pending[index]);
        m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(index));
        if (StartTask(std::move(task)))
            return;
    }
}

// ---- Removal ----

void CBackgroundEngine::RemoveTask(Lock& lock, int id, bool noWait, bool& lockReleased)
{
    lockReleased = false;
    PostToDialog(WM_BGE_TASK_REMOVED, static_cast<WPARAM>(id), 0);
    if (!noWait)
        WaitWhileBusy(lock);
    if (CBackgroundTask* task = FindRunning(id)) {
        if (const DWORD threadId = task->GetThreadID()) {
            // The thread reports 6 and its report destroys the task.
            lockReleased = true;
            StopThread(lock, threadId);
        } else {
            OnTaskStatus(id, BGSTATUS_CANCELLED);
        }
        return;
    }
    const auto queued =
        std::find_if(m_pending.begin(), m_pending.end(), [id](const TaskPtr& task) { return task->GetID() == id; });
    if (queued != m_pending.end()) {
        DropPath(queued->get());
        m_pending.erase(queued);
    }
}

void CBackgroundEngine::CancelTask(int id)
{
    Lock lock(m_lock);
    bool released = false;
    RemoveTask(lock, id, false, released);
}

void CBackgroundEngine::CancelAll()
{
    Lock lock(m_lock);
    m_busy = true;
    // A thread that did not stop in time is asked once only.
    std::vector<int> asked;
    const auto alreadyAsked = [&asked](int id) { return std::find(asked.begin(), asked.end(), id) != asked.end(); };
    for (bool again = true; again;) {
        again = false;
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if ((*it)->GetType() == BGTASK_IMPORT) {
                ++it;
                continue;
            }
            PostToDialog(WM_BGE_TASK_REMOVED, static_cast<WPARAM>((*it)->GetID()), 0);
            it = m_pending.erase(it);
        }
        m_pathIndex.clear();
        std::vector<int> running;
        for (const TaskPtr& task : m_runningList)
            running.push_back(task->GetID());
        for (const auto& [type, task] : m_runningByType)
            if (type != BGTASK_IMPORT)
                running.push_back(task->GetID());
        for (const int id : running) {
            if (alreadyAsked(id) || !FindRunning(id))
                continue;
            asked.push_back(id);
            bool released = false;
            RemoveTask(lock, id, true, released);
            if (released) {
                again = true;
                break;
            }
        }
    }
    m_busy = false;
}

// ---- Pause ----

void CBackgroundEngine::Pause()
{
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    if (m_state == BGSTATE_PAUSED)
        return;
    m_state = BGSTATE_PAUSED;
    m_resumeWhenStopped = 0;
    if (CBackgroundTask* task = RunningRIPTask()) {
        task->Pause();
        if (const DWORD threadId = task->GetThreadID())
            StopThread(lock, threadId);
    }
}

void CBackgroundEngine::Resume()
{
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    if (m_state != BGSTATE_PAUSED)
        return;
    m_state = BGSTATE_IDLE;
    if (CBackgroundTask* task = RunningRIPTask()) {
        // A thread still finishing its pause keeps the task; it is not run twice, but started
        // again when that thread reports that it stopped.
        if (task->GetThreadID() == 0)
            RestartPausedTask(task);
        else
            m_resumeWhenStopped = task->GetID();
    } else {
        for (std::size_t index = 0; index < m_pending.size();) {
            if (!CanStartNow(*m_pending[index])) {
                ++index;
                continue;
            }
            TaskPtr task = std::move(m_pending[index]);
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(index));
            StartTask(std::move(task));
        }
    }
    m_state = HasRunningTasksLocked(-1) ? BGSTATE_WORKING : BGSTATE_IDLE;
}

BackgroundEngineState CBackgroundEngine::GetState()
{
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    return m_state;
}

// ---- Queries ----

CBackgroundTask* CBackgroundEngine::FindRunning(int id)
{
    if (m_shuttingDown)
        return nullptr;
    for (const TaskPtr& task : m_runningList)
        if (task->GetID() == id)
            return task.get();
    for (const auto& [type, task] : m_runningByType)
        if (task->GetID() == id)
            return task.get();
    return nullptr;
}

CBackgroundEngine::TaskPtr CBackgroundEngine::TakeRunning(int id)
{
    for (auto it = m_runningList.begin(); it != m_runningList.end(); ++it) {
        if ((*it)->GetID() == id) {
            TaskPtr task = std::move(*it);
            m_runningList.erase(it);
            return task;
        }
    }
    for (auto it = m_runningByType.begin(); it != m_runningByType.end(); ++it) {
        if (it->second->GetID() == id) {
            TaskPtr task = std::move(it->second);
            m_runningByType.erase(it);
            return task;
        }
    }
    return nullptr;
}

CBackgroundTask* CBackgroundEngine::RunningRIPTask()
{
    const auto found = m_runningByType.find(BGTASK_RIP_GENERATION);
    return found == m_runningByType.end() ? nullptr : found->second.get();
}

void CBackgroundEngine::DropPath(CBackgroundTask* task)
{
    if (task->GetType() != BGTASK_RIP_GENERATION)
        return;
    for (auto it = m_pathIndex.begin(); it != m_pathIndex.end(); ++it) {
        if (it->second == task) {
            m_pathIndex.erase(it);
            return;
        }
    }
}

CBackgroundTask* CBackgroundEngine::FindTask(int type, const DirEntryRefCountPtr& entry)
{
    if (m_shuttingDown)
        return nullptr;
    if (type == BGTASK_RIP_GENERATION && !entry.IsNull()) {
        const auto found = m_pathIndex.find(entry->GetPath(false));
        if (found != m_pathIndex.end() && found->second != nullptr)
            return found->second;
    }
    for (const TaskPtr& task : m_runningList)
        if (task->IsForEntry(type, entry))
            return task.get();
    for (const auto& [key, task] : m_runningByType)
        if (task->IsForEntry(type, entry))
            return task.get();
    return nullptr;
}

bool CBackgroundEngine::FindRunningTask(int id)
{
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    return FindRunning(id) != nullptr;
}

bool CBackgroundEngine::HasRunningTasksLocked(int mask)
{
    for (const TaskPtr& task : m_runningList)
        if (TypeWithinMask(task->GetType(), mask))
            return true;
    for (const auto& [type, task] : m_runningByType)
        if (TypeWithinMask(task->GetType(), mask))
            return true;
    return false;
}

BOOL CBackgroundEngine::HasRunningTasks(int mask)
{
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    return HasRunningTasksLocked(mask) ? 1 : 0;
}

void CBackgroundEngine::GetRunningTaskIDs(int mask, std::vector<int>& ids)
{
    ids.clear();
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    for (const TaskPtr& task : m_runningList)
        if (TypeWithinMask(task->GetType(), mask))
            ids.push_back(task->GetID());
    for (const auto& [type, task] : m_runningByType)
        if (TypeWithinMask(task->GetType(), mask))
            ids.push_back(task->GetID());
}

std::vector<int> CBackgroundEngine::GetQueuedTaskIDs()
{
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    std::vector<int> ids;
    for (const TaskPtr& task : m_pending)
        ids.push_back(task->GetID());
    return ids;
}

int CBackgroundEngine::FindTaskID(int type, const DirEntryRefCountPtr& entry)
{
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    CBackgroundTask* task = FindTask(type, entry);
    return task ? task->GetID() : -1;
}

void CBackgroundEngine::GetActiveTaskInfo(int mask, DirEntryRefCountPtr& entry, std::u16string& caption)
{
    entry = {};
    caption.clear();
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    CBackgroundTask* active = nullptr;
    for (const TaskPtr& task : m_runningList) {
        if (TypeWithinMask(task->GetType(), mask)) {
            active = task.get();
            break;
        }
    }
    if (active == nullptr) {
        for (const auto& [type, task] : m_runningByType) {
            if (TypeWithinMask(task->GetType(), mask)) {
                active = task.get();
                break;
            }
        }
    }
    if (active == nullptr)
        return;
    caption = active->GetCaption();
    if (active->ShowsEntry())
        entry = active->GetEntry();
}

BOOL CBackgroundEngine::RequestTaskCancel(int id)
{
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    CBackgroundTask* task = FindRunning(id);
    return task ? task->RequestCancel() : 0;
}

// ---- Windows ----

void CBackgroundEngine::AddNotifyWindow(HWND hwnd)
{
    if (hwnd == nullptr)
        return;
    Lock lock(m_lock);
    m_notifyWindows.push_back(hwnd);
}

void CBackgroundEngine::RemoveNotifyWindow(HWND hwnd)
{
    Lock lock(m_lock);
    const auto found = std::find(m_notifyWindows.begin(), m_notifyWindows.end(), hwnd);
    if (found != m_notifyWindows.end())
        m_notifyWindows.erase(found);
}

void CBackgroundEngine::PostToWindows(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::vector<HWND> windows;
    {
        Lock lock(m_lock);
        windows = m_notifyWindows;
    }
    for (HWND hwnd : windows)
        PostMessageW(hwnd, message, wParam, lParam);
}

void CBackgroundEngine::PostToDialog(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_dialogWnd != nullptr)
        PostMessageW(m_dialogWnd, message, wParam, lParam);
}

void CBackgroundEngine::ShowDialog()
{
    if (m_dialog)
        m_dialog->ShowInFront();
}

void CBackgroundEngine::RaiseDialog()
{
    if (m_dialog)
        m_dialog->RaiseIfVisible();
}
