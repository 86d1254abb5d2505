/*
 * Carries keyword changes from the manager to the trees that mirror it, across three threads. The
 * changing thread enters Update, which alters the cache's tree and queues a copy of the notice;
 * the worker in Run takes the copies in order and announces them; the factory collects them and
 * has ApplyPending run through its dispatcher. Separate locks guard the cache's tree, its queue
 * and the factory's pending list, and each is held only briefly. Teardown ends the worker before
 * the observers it calls are let go.
 */
#include "browser/categories/CKeywordTreeDBCache.h"

#include "core/ThreadLib.h"
#include "filemodel/data/CDataManager.h"

#include <QCoreApplication>
#include <QMetaObject>

CKeywordTreeDBCache::CKeywordTreeDBCache(CKeywordManager* manager, std::unique_ptr<CKeywordTree> tree)
    : m_manager(manager), m_tree(std::move(tree))
{
}

CKeywordTreeDBCache::~CKeywordTreeDBCache()
{
    // The worker must have ended before the observer list is deleted, since it may be walking that
    // list.
    Stop();
    if (m_registered && m_manager)
        m_manager->RemoveObserver(this);
    DeleteObservers();
}

bool CKeywordTreeDBCache::Update(Observable*, void* hint)
{
    const auto* notice = static_cast<const KeywordChangeHint*>(hint);
    if (!notice)
        return false;
    {
        // The block releases the tree lock before the queue lock is taken, so readers are not held
        // up by queueing.
        std::unique_lock write(m_treeLock);
        m_tree->ApplyChange(*notice);
    }
    auto copy = std::make_unique<KeywordChangeHint>(*notice);
    std::lock_guard queue(m_queueLock);
    m_queue.push_back(std::move(copy));
    // Only the step from empty to one notice needs a signal, as the worker drains the queue before
    // it waits again.
    if (m_queue.size() == 1)
        m_work.Signal();
    return false;
}

// Holds the tree for shared reading until EndRead, which the same thread must call. Do not change
// keywords in between on that thread: the resulting Update needs the lock exclusively.
CKeywordTree* CKeywordTreeDBCache::BeginRead()
{
    m_treeLock.lock_shared();
    return m_tree.get();
}

void CKeywordTreeDBCache::EndRead()
{
    m_treeLock.unlock_shared();
}

std::size_t CKeywordTreeDBCache::GetQueuedCount()
{
    std::lock_guard queue(m_queueLock);
    return m_queue.size();
}

void CKeywordTreeDBCache::StartThread()
{
    if (m_threadId != 0)
        return;
    ThreadLib::Initialize();
    // Cleared before the thread exists, so a restarted worker does not see the previous stop
    // request.
    m_stop = 0;
    m_threadId = ThreadLib::CreateThread(&CKeywordTreeDBCache::ThreadProc, this);
    if (m_threadId == 0)
        return;
    ThreadLib::SetThreadName(m_threadId, u"CKeywordTreeDBCacheThread");
    ThreadLib::ResumeThread(m_threadId);
}

DWORD CKeywordTreeDBCache::ThreadProc(void* cache)
{
    static_cast<CKeywordTreeDBCache*>(cache)->Run();
    return 0;
}

// Takes one notice per round and announces it with the queue unlocked, so other threads can go on
// queueing while observers work.
void CKeywordTreeDBCache::Run()
{
    while (!m_stop) {
        std::unique_ptr<KeywordChangeHint> notice;
        {
            std::lock_guard queue(m_queueLock);
            if (!m_queue.empty()) {
                notice = std::move(m_queue.front());
                m_queue.pop_front();
            }
        }
        if (!notice) {
            if (!m_stop)
                m_work.Wait();
            continue;
        }
        NotifyObservers(notice.get());
    }
    m_exit.Signal();
}

// Must not be called from an observer on the worker thread, which would wait for its own exit.
void CKeywordTreeDBCache::Stop()
{
    if (m_threadId == 0)
        return;
    // Set before the signal, so the woken worker finds the request and leaves its loop.
    m_stop = 1;
    m_work.Signal();
    // The worker may be inside an observer; it is waited for, never left running over freed state.
    m_exit.Wait();
    ThreadLib::JoinThread(m_threadId, 5000);
    m_threadId = 0;
    std::lock_guard queue(m_queueLock);
    m_queue.clear();
}

CKeywordTreeDBCache* KeywordTreeCacheHolder::GetCache(CDataManager* dataManager)
{
    {
        std::lock_guard lock(m_lock);
        if (m_cache || !dataManager)
            return m_cache.get();
    }
    // Called with the lock released, because the other overload takes the same non-recursive mutex
    // and checks again for a cache.
    return GetCache(dataManager->GetKeywordManager());
}

// Once a cache exists it is returned whichever manager is passed.
CKeywordTreeDBCache* KeywordTreeCacheHolder::GetCache(CKeywordManager* manager)
{
    std::lock_guard lock(m_lock);
    if (m_cache || !manager)
        return m_cache.get();
    m_cache = std::make_unique<CKeywordTreeDBCache>(manager, CKeywordTree::Build(manager));
    m_cache->StartThread();
    manager->AddObserver(m_cache.get());
    m_cache->m_registered = true;
    // A manager that goes first takes its cache along; nothing is left reading it.
    manager->AddDestroyListener([this, manager, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired())
            return;
        std::unique_ptr<CKeywordTreeDBCache> cache;
        {
            std::lock_guard lock(m_lock);
            if (!m_cache || m_cache->m_manager != manager)
                return;
            cache = std::move(m_cache);
        }
        // The manager is going away, so the cache's destructor must not call RemoveObserver on it.
        cache->m_registered = false;
        cache.reset();
    });
    return m_cache.get();
}

CKeywordTreeDBCache* KeywordTreeCacheHolder::GetExisting()
{
    std::lock_guard lock(m_lock);
    return m_cache.get();
}

void KeywordTreeCacheHolder::Shutdown()
{
    std::unique_ptr<CKeywordTreeDBCache> cache;
    {
        std::lock_guard lock(m_lock);
        cache = std::move(m_cache);
    }
    // Destroyed outside the lock, because this waits for the worker and other threads may need the
    // holder meanwhile.
    cache.reset();
}

KeywordTreeCacheHolder& GetKeywordTreeCacheHolder()
{
    static KeywordTreeCacheHolder holder;
    return holder;
}

// The queued connection defers the job to the application object's event loop; with no application
// object the job is dropped.
CKeywordTreeFactory::CKeywordTreeFactory()
{
    m_dispatch = [](std::function<void()> job) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
    };
}

CKeywordTree* CKeywordTreeFactory::GetTree(CDataManager* dataManager, bool privateCopy)
{
    return GetTree(dataManager ? dataManager->GetKeywordManager() : nullptr, privateCopy);
}

// The first call builds the shared tree even when a private copy is wanted, and its manager stays
// the shared one until Release. A later call with another manager affects only the private copy;
// with none, the copy comes from the stored manager.
CKeywordTree* CKeywordTreeFactory::GetTree(CKeywordManager* manager, bool privateCopy)
{
    if (!m_tree) {
        if (!manager)
            return nullptr;
        m_tree = CKeywordTree::Build(manager);
        m_manager = manager;
        m_cache = GetKeywordTreeCacheHolder().GetCache(manager);
        if (m_cache)
            m_cache->AddObserver(this);
        manager->AddDestroyListener([this, manager, alive = std::weak_ptr<int>(m_alive)] {
            if (!alive.expired() && m_manager == manager)
                Release();
        });
    }
    if (!privateCopy)
        return m_tree.get();
    return CKeywordTree::Build(manager ? manager : m_manager).release();
}

bool CKeywordTreeFactory::Update(Observable* observable, void* hint)
{
    const auto* notice = static_cast<const KeywordChangeHint*>(hint);
    if (!notice || !m_tree || observable != static_cast<Observable*>(m_cache))
        return false;
    // The shared tree made this change itself and already shows it.
    if (notice->origin == m_tree.get())
        return true;
    {
        std::lock_guard lock(m_pendingLock);
        m_pending.push_back(std::make_unique<KeywordChangeHint>(*notice));
    }
    // The job runs on the user interface thread, where the factory is also destroyed.
    if (m_dispatch)
        m_dispatch([this, alive = std::weak_ptr<int>(m_alive)] {
            if (!alive.expired())
                ApplyPending();
        });
    return true;
}

void CKeywordTreeFactory::ApplyPending()
{
    std::deque<std::unique_ptr<KeywordChangeHint>> pending;
    {
        std::lock_guard lock(m_pendingLock);
        // Swapping empties the list in one step, so changes are applied without blocking the
        // worker. One job may apply several notices, and the jobs after it then find nothing to
        // do.
        pending.swap(m_pending);
    }
    if (!m_tree)
        return;
    for (const std::unique_ptr<KeywordChangeHint>& notice : pending)
        m_tree->ApplyChange(*notice);
}

void CKeywordTreeFactory::Release()
{
    if (!m_tree)
        return;
    // The cache may already be destroyed, so the stored pointer is only compared with the holder's
    // current cache before it is used.
    if (m_cache && GetKeywordTreeCacheHolder().GetExisting() == m_cache)
        m_cache->RemoveObserver(this);
    m_cache = nullptr;
    {
        std::lock_guard lock(m_pendingLock);
        // Old notices must not reach a tree built by a later GetTree.
        m_pending.clear();
    }
    m_tree.reset();
    m_manager = nullptr;
}

CKeywordTreeFactory& GetKeywordTreeFactory()
{
    static CKeywordTreeFactory factory;
    return factory;
}
