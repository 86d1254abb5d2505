// The preview tasks follow their files: tasks of deleted files go, the render of a changed
// file starts again, and renamed, moved and copied files keep or get their tasks.

#include "filemodel/CDirEntry.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "filemodel/tasks/CRIPGenerationTask.h"
#include "platform/base/Text.h"
#include "platform/window/WindowFunctions.h"

#include <algorithm>
#include <memory>

namespace {

/// path lies below folder (or is folder itself), compared exactly.
bool IsPathAtOrBelow(const std::u16string& path, const std::u16string& folder)
{
    // A shorter path can't lie below folder, and this test also keeps the index folder.size() used
    // below within path.
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // The character after the prefix decides: for folder "/a/b", "/a/b/c" matches at its '/',
    // while "/a/bc" has 'c' there and doesn't. A folder that itself ends in '/', such as "/", has
    // used up the separator, so its prefix match is enough.
    return path.size() == folder.size() || path[folder.size()] == u'/' || (!folder.empty() && folder.back() == u'/');
}

} // namespace

// Takes the task of one entry out, wherever it stands: preview tasks are first looked up in
// m_pathIndex by the entry's present path, then the running tasks are searched, then the queue.
// The first place with a match ends the search.
void CBackgroundEngine::CancelTaskForEntry(int type, const DirEntryRefCountPtr& entry)
{
    Lock lock(m_lock);
    // This comes before the shutdown test, so an indexed preview task is removed even while the
    // engine shuts down.
    if (type == BGTASK_RIP_GENERATION && !entry.IsNull()) {
        const auto found = m_pathIndex.find(entry->GetPath(false));
        if (found != m_pathIndex.end() && found->second != nullptr) {
            bool released = false;
            RemoveTask(lock, found->second->GetID(), true, released);
            return;
        }
    }
    if (m_shuttingDown)
        return;
    CBackgroundTask* running = nullptr;
    // The null test stands in for a break: the first match is kept, and a task in m_runningList
    // wins over one in m_runningByType.
    for (const TaskPtr& task : m_runningList)
        if (running == nullptr && task->IsForEntry(type, entry))
            running = task.get();
    for (const auto& [key, task] : m_runningByType)
        if (running == nullptr && task->IsForEntry(type, entry))
            running = task.get();
    if (running != nullptr) {
        // One without a thread (held by a pause) stays.
        if (const DWORD threadId = running->GetThreadID())
            StopThread(lock, threadId);
        return;
    }
    const auto queued = std::find_if(m_pending.begin(), m_pending.end(),
                                     [&](const TaskPtr& task) { return task->IsForEntry(type, entry); });
    if (queued != m_pending.end()) {
        // The message and DropPath both need the task, so they come before the erase, which drops
        // the queue's hold on it and invalidates the iterator.
        PostToDialog(WM_BGE_TASK_REMOVED, static_cast<WPARAM>((*queued)->GetID()), 0);
        DropPath(queued->get());
        m_pending.erase(queued);
    }
}

void CBackgroundEngine::OnEntriesDeleted(const CDirRefTable& entries)
{
    // m_lock is taken anew for each entry, not once for the whole table, so the task lists may
    // change between two entries.
    for (const DirEntryRefCountPtr& entry : entries)
        CancelTaskForEntry(BGTASK_RIP_GENERATION, entry);
}

// Walks up the parents, starting above the entry, so a folder doesn't count as inside itself. The
// asset is compared too, because one location can have several entries under different parents and
// they share one asset. A null argument gives false.
bool CBackgroundEngine::IsEntryInsideFolder(const DirEntryRefCountPtr& folder, const DirEntryRefCountPtr& entry)
{
    if (folder.IsNull() || entry.IsNull())
        return false;
    for (DirEntryRefCountPtr parent = entry->GetParent(false); !parent.IsNull(); parent = parent->GetParent(false)) {
        if (parent->IsSameEntry(folder) || parent->IsSameAsset(folder))
            return true;
    }
    return false;
}

// Works in three passes: preview tasks through m_pathIndex, running tasks of the type, then queued
// tasks of the other types. After each removal a pass begins again from the start, because no
// iterator or task pointer is kept across RemoveTask.
void CBackgroundEngine::CancelTasksInFolder(int type, const DirEntryRefCountPtr& folder)
{
    if (folder.IsNull())
        return;
    Lock lock(m_lock);
    // IDs already handed to RemoveTask. A running task may still be listed afterwards; without
    // this record the second pass would pick it again and never end.
    std::vector<int> asked;
    const auto alreadyAsked = [&asked](int id) { return std::find(asked.begin(), asked.end(), id) != asked.end(); };
    if (type == BGTASK_RIP_GENERATION) {
        for (bool again = true; again;) {
            again = false;
            for (auto it = m_pathIndex.begin(); it != m_pathIndex.end(); ++it) {
                CBackgroundTask* task = it->second;
                if (task == nullptr || !IsEntryInsideFolder(folder, task->GetEntry()))
                    continue;
                // The ID is read first because both the iterator and the task pointer are given up
                // from here on.
                const int id = task->GetID();
                m_pathIndex.erase(it);
                asked.push_back(id);
                bool released = false;
                RemoveTask(lock, id, true, released);
                again = true;
                break;
            }
        }
    }
    // The shutdown flag is read again before each round, so a shutdown that begins during a
    // removal ends the pass.
    for (bool again = true; again && !m_shuttingDown;) {
        again = false;
        // Both running lists are copied together afresh each round; the raw pointers hold nothing
        // alive and are good only until the next RemoveTask.
        std::vector<CBackgroundTask*> running;
        for (const TaskPtr& task : m_runningList)
            running.push_back(task.get());
        for (const auto& [key, task] : m_runningByType)
            running.push_back(task.get());
        for (CBackgroundTask* task : running) {
            if (task->GetType() != type || alreadyAsked(task->GetID()) ||
                !IsEntryInsideFolder(folder, task->GetEntry()))
                continue;
            asked.push_back(task->GetID());
            bool released = false;
            RemoveTask(lock, task->GetID(), true, released);
            again = true;
            break;
        }
    }
    // Preview tasks were dealt with through m_pathIndex above, so only other types are looked for
    // in the queue. The loop ends when a full walk finds no match, which relies on RemoveTask
    // taking the task out of m_pending.
    if (type != BGTASK_RIP_GENERATION) {
        for (bool again = true; again;) {
            again = false;
            for (const TaskPtr& task : m_pending) {
                if (task->GetType() == type && IsEntryInsideFolder(folder, task->GetEntry())) {
                    bool released = false;
                    RemoveTask(lock, task->GetID(), true, released);
                    again = true;
                    break;
                }
            }
        }
    }
}

// Restarts the running render when its file is among the changed entries: pause, stop the thread,
// give the task the changed entry, resume, launch. Queued tasks are left as they are, and a paused
// engine does nothing.
void CBackgroundEngine::OnEntriesChanged(const CDirRefTable& entries)
{
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    if (m_state == BGSTATE_PAUSED)
        return;
    CBackgroundTask* task = RunningRIPTask();
    if (task == nullptr)
        return;
    const std::u16string path = task->GetEntryPath();
    for (const DirEntryRefCountPtr& changed : entries) {
        if (changed.IsNull() || !orquil::text::EqualsNoCase(changed->GetPath(false), path))
            continue;
        // The ID is what identifies the task after the stop; the pointer is not used again once
        // StopThread has been called.
        const int id = task->GetID();
        task->Pause();
        if (const DWORD threadId = task->GetThreadID())
            StopThread(lock, threadId);
        // The task is fetched again and restarted only if it is the same one and has no thread;
        // otherwise another task may have taken its place, or the old thread is still attached.
        CBackgroundTask* still = RunningRIPTask();
        if (still != nullptr && still->GetID() == id && still->GetThreadID() == 0) {
            still->SetEntry(changed);
            still->Resume();
            // The state is tested a second time because a pause may have arrived during the stop.
            // The task is then resumed but gets no thread here.
            if (m_state != BGSTATE_PAUSED)
                LaunchThread(still);
        }
        return;
    }
}

// Expects an entry that already has its new path: the index key moves from oldPath to that path,
// then the dialog is told the new caption.
void CBackgroundEngine::OnEntryRenamed(const std::u16string& oldPath, const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return;
    Lock lock(m_lock);
    WaitWhileBusy(lock);
    const auto found = m_pathIndex.find(oldPath);
    if (found != m_pathIndex.end()) {
        CBackgroundTask* task = found->second;
        // Erasing before inserting matters when both paths are equal: the other order would delete
        // the key just written. The task pointer is copied out first because the erase ends the
        // iterator.
        m_pathIndex.erase(found);
        m_pathIndex[entry->GetPath(false)] = task;
    }
    // Looked up by entry, apart from the index move above, so the caption is refreshed even when
    // oldPath had no key.
    CBackgroundTask* task = FindTask(BGTASK_RIP_GENERATION, entry);
    if (task == nullptr)
        return;
    task->UpdateCaption();
    const std::u16string caption = task->GetCaption();
    // The caption travels as a heap copy owned by the message, since a posted message is handled
    // after this call has gone on.
    if (!caption.empty() && m_dialogWnd != nullptr)
        orquil::window::PostOwnedMessage(m_dialogWnd, WM_BGE_TASK_RENAMED, static_cast<WPARAM>(task->GetID()),
                                         std::make_unique<std::u16string>(caption));
}

void CBackgroundEngine::CopyTaskToEntry(const DirEntryRefCountPtr& oldEntry, const DirEntryRefCountPtr& newEntry)
{
    if (oldEntry.IsNull() || newEntry.IsNull())
        return;
    DuplicateRIPTaskInfo info;
    {
        Lock lock(m_lock);
        WaitWhileBusy(lock);
        // The cast gives null both for no task and for a task of another class, so one test covers
        // the two.
        auto* task = dynamic_cast<CRIPGenerationTask*>(FindTask(BGTASK_RIP_GENERATION, oldEntry));
        if (task == nullptr)
            return;
        // The settings are copied while the lock is held; the task may be gone by the time the new
        // render is queued outside it.
        info = {newEntry, task->GetThumbnailCache(), task->GetThumbBox(), task->GetLargestDisplaySize()};
    }
    QueueRIPGeneration(info.entry, info.cache, info.thumbBox, info.largestDisplay);
}

// Carries an entry's path over to another folder by its text below oldFolder: with "/a/b" and
// "/d/e", "/a/b/c/x.jpg" keeps "/c/x.jpg" and becomes "/d/e/c/x.jpg". The old folder itself is
// refused. On false, mapped is null.
bool CBackgroundEngine::MapEntryIntoFolder(const DirEntryRefCountPtr& oldFolder, const DirEntryRefCountPtr& newFolder,
                                           const DirEntryRefCountPtr& entry, DirEntryRefCountPtr& mapped)
{
    mapped = {};
    if (oldFolder.IsNull() || newFolder.IsNull() || entry.IsNull() || m_dataManager == nullptr)
        return false;
    const std::u16string oldPath = oldFolder->GetPath(false);
    const std::u16string path = entry->GetPath(false);
    if (!IsPathAtOrBelow(path, oldPath) || path.size() == oldPath.size())
        return false;
    mapped = m_dataManager->GetDirEntryFromPathString(newFolder->GetPath(false) + path.substr(oldPath.size()));
    return !mapped.IsNull();
}

void CBackgroundEngine::CopyTasksToFolder(const DirEntryRefCountPtr& oldFolder, const DirEntryRefCountPtr& newFolder)
{
    if (oldFolder.IsNull() || newFolder.IsNull())
        return;
    // Copies are gathered first and queued after the walk, so m_pathIndex isn't iterated while new
    // tasks are being added and m_lock is free again.
    std::vector<DuplicateRIPTaskInfo> copies;
    {
        Lock lock(m_lock);
        WaitWhileBusy(lock);
        for (const auto& [path, task] : m_pathIndex) {
            auto* rip = dynamic_cast<CRIPGenerationTask*>(task);
            if (rip == nullptr || !IsEntryInsideFolder(oldFolder, rip->GetEntry()))
                continue;
            DirEntryRefCountPtr mapped;
            if (MapEntryIntoFolder(oldFolder, newFolder, rip->GetEntry(), mapped))
                copies.push_back({mapped, rip->GetThumbnailCache(), rip->GetThumbBox(), rip->GetLargestDisplaySize()});
        }
    }
    for (const DuplicateRIPTaskInfo& copy : copies)
        QueueRIPGeneration(copy.entry, copy.cache, copy.thumbBox, copy.largestDisplay);
}

// Follows a move in two steps: under the lock it notes the ID and new path of each task at or
// below oldPath, then it handles them one by one, taking the lock anew for each.
void CBackgroundEngine::OnPathChanged(const std::u16string& oldPath, const std::u16string& newPath)
{
    if (oldPath.empty() || newPath.empty() || oldPath == newPath)
        return;
    struct Moved {
        int id;
        std::u16string newPath;
    };
    std::vector<Moved> moved;
    {
        Lock lock(m_lock);
        WaitWhileBusy(lock);
        // Moving "/a/b" to "/a/c" turns "/a/b/x.jpg" into "/a/c/x.jpg"; for "/a/b" itself the rest
        // is empty and newPath is used as it is.
        for (const auto& [path, task] : m_pathIndex)
            if (task != nullptr && IsPathAtOrBelow(path, oldPath))
                moved.push_back({task->GetID(), newPath + path.substr(oldPath.size())});
    }
    for (const Moved& item : moved) {
        // The entry is looked up before the lock is taken, so the engine isn't held up by the data
        // manager.
        const DirEntryRefCountPtr entry =
            m_dataManager ? m_dataManager->GetDirEntryFromPathString(item.newPath) : DirEntryRefCountPtr();
        Lock lock(m_lock);
        WaitWhileBusy(lock);
        // Found again by ID, not by the old key, since the task may have ended or been given
        // another key while the lock was free; one that is gone is skipped.
        const auto found = std::find_if(m_pathIndex.begin(), m_pathIndex.end(), [&](const auto& pair) {
            return pair.second && pair.second->GetID() == item.id;
        });
        if (found == m_pathIndex.end())
            continue;
        CBackgroundTask* task = found->second;
        if (entry.IsNull()) {
            // Nothing at the new place to render: the task goes.
            m_pathIndex.erase(found);
            bool released = false;
            RemoveTask(lock, item.id, true, released);
            continue;
        }
        m_pathIndex.erase(found);
        m_pathIndex[item.newPath] = task;
        // A running render keeps the entry it opened; a queued one takes the new one.
        if (task->GetThreadID() == 0)
            task->SetEntry(entry);
        task->UpdateCaption();
        const std::u16string caption = task->GetCaption();
        if (!caption.empty() && m_dialogWnd != nullptr)
            orquil::window::PostOwnedMessage(m_dialogWnd, WM_BGE_TASK_RENAMED, static_cast<WPARAM>(task->GetID()),
                                             std::make_unique<std::u16string>(caption));
    }
}

// Cancels the previews of a file, or of everything at or below a folder. The entries are held by
// counted references and cancelled after the walk, because CancelTaskForEntry takes m_lock itself
// and changes m_pathIndex.
void CBackgroundEngine::CancelTaskForPath(const std::u16string& path)
{
    if (path.empty())
        return;
    std::vector<DirEntryRefCountPtr> entries;
    {
        Lock lock(m_lock);
        WaitWhileBusy(lock);
        for (const auto& [taskPath, task] : m_pathIndex)
            if (task != nullptr && IsPathAtOrBelow(taskPath, path) && !task->GetEntry().IsNull())
                entries.push_back(task->GetEntry());
    }
    for (const DirEntryRefCountPtr& entry : entries)
        CancelTaskForEntry(BGTASK_RIP_GENERATION, entry);
}

// Both paths must already give entries, so the copy has to exist by now. The target decides the
// route: a folder duplicates the tasks of the entries inside the source, anything else just the
// source's own task.
void CBackgroundEngine::CopyTaskToPath(const std::u16string& source, const std::u16string& target)
{
    if (source.empty() || target.empty() || source == target || m_dataManager == nullptr)
        return;
    const DirEntryRefCountPtr sourceEntry = m_dataManager->GetDirEntryFromPathString(source);
    const DirEntryRefCountPtr targetEntry = m_dataManager->GetDirEntryFromPathString(target);
    if (sourceEntry.IsNull() || targetEntry.IsNull())
        return;
    if (targetEntry->IsFolder(0))
        CopyTasksToFolder(sourceEntry, targetEntry);
    else
        CopyTaskToEntry(sourceEntry, targetEntry);
}
