/*
 * Keeps the state that background tasks have in common. Entry, caption and quit token are copied
 * in and out under one lock, so the engine, the views and the worker thread can use them at the
 * same time, each working on its own copy once the lock is released. The other members are fixed
 * at construction, except the thread ID, which is atomic.
 */
#include "filemodel/tasks/CBackgroundTask.h"

#include "filemodel/CDirEntry.h"

namespace {

// The constructor increments before it reads, so the first task gets ID 1 and the next one 2.
std::atomic<int> g_lastTaskId{0};

} // namespace

CBackgroundTask::CBackgroundTask(CBackgroundEngineBase* engine, DirEntryRefCountPtr entry, BackgroundTaskType type,
                                 int priority)
    : m_engine(engine), m_entry(std::move(entry)), m_id(++g_lastTaskId), m_type(type), m_priority(priority),
      m_quit(new CThreadStore::CQuitThread)
{
}

CBackgroundTask::~CBackgroundTask() = default;

BOOL CBackgroundTask::IsForEntry(int type, const DirEntryRefCountPtr& entry)
{
    if (type != m_type || entry.IsNull())
        return 0;
    // No lock may be held here: GetEntry takes m_lock itself, and a std::mutex cannot be locked
    // twice by one thread.
    const DirEntryRefCountPtr own = GetEntry();
    return !own.IsNull() && own->IsSameAsset(entry) ? 1 : 0;
}

std::u16string CBackgroundTask::GetDescription()
{
    return GetCaption();
}

DirEntryRefCountPtr CBackgroundTask::GetEntry()
{
    std::lock_guard guard(m_lock);
    return m_entry;
}

void CBackgroundTask::SetEntry(const DirEntryRefCountPtr& entry)
{
    std::lock_guard guard(m_lock);
    m_entry = entry;
}

std::u16string CBackgroundTask::GetCaption()
{
    std::lock_guard guard(m_lock);
    return m_caption;
}

void CBackgroundTask::SetCaption(const std::u16string& caption)
{
    std::lock_guard guard(m_lock);
    m_caption = caption;
}

CBackgroundTask::QuitToken CBackgroundTask::GetQuitToken()
{
    std::lock_guard guard(m_lock);
    return m_quit;
}

void CBackgroundTask::RenewQuitToken()
{
    std::lock_guard guard(m_lock);
    m_quit = QuitToken(new CThreadStore::CQuitThread);
}

std::u16string CBackgroundTask::GetEntryPath()
{
    const DirEntryRefCountPtr entry = GetEntry();
    return entry.IsNull() ? std::u16string() : entry->GetPath(false);
}
