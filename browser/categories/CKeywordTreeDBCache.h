#pragma once
// Keeps every keyword tree of the program in step with the catalogue. The cache observes the
// keyword manager: each change is applied to the cache's own tree on the changing thread, then a
// copy of the notice is queued and announced again, in order, from the cache's worker thread.
// The factory owns the tree most windows share; it takes the announced changes over to the user
// interface thread, so the shared tree changes there only.

#include "browser/categories/CKeywordTree.h"
#include "core/Observable.h"
#include "core/Semaphore.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

class CDataManager;

class CKeywordTreeDBCache final : public Observer, public Observable {
public:
    /// Takes the tree; observes nothing until the owner registers it with the manager.
    CKeywordTreeDBCache(CKeywordManager* manager, std::unique_ptr<CKeywordTree> tree);
    ~CKeywordTreeDBCache();

    /// The keyword manager's notice (a KeywordChangeHint), on the thread that made the change.
    bool Update(Observable* observable, void* hint) override;
    CKeywordTree* BeginRead();
    void EndRead();
    void StartThread();
    /// Asks the worker to end and waits until it has; notices still queued are dropped.
    void Stop();
    bool IsRunning() const { return m_threadId != 0; }
    bool IsStopRequested() const { return m_stop != 0; }
    CKeywordManager* GetManager() const { return m_manager; }
    /// Notices queued and not yet announced.
    std::size_t GetQueuedCount();

private:
    static DWORD ThreadProc(void* cache);
    void Run();

    CKeywordManager* m_manager;
    std::unique_ptr<CKeywordTree> m_tree;
    std::shared_mutex m_treeLock;
    DWORD m_threadId = 0;
    std::deque<std::unique_ptr<KeywordChangeHint>> m_queue;
    std::mutex m_queueLock;
    Semaphore m_work{0, 1};
    std::atomic<std::int32_t> m_stop{0};
    Semaphore m_exit{0, 1};
    bool m_registered = false;
    friend class KeywordTreeCacheHolder;
};

/// The program's one cache, made on first use for the first data manager asked.
class KeywordTreeCacheHolder {
public:
    ~KeywordTreeCacheHolder() { Shutdown(); }
    CKeywordTreeDBCache* GetCache(CDataManager* dataManager);
    /// Over a keyword manager directly (the data manager's, or a test's).
    CKeywordTreeDBCache* GetCache(CKeywordManager* manager);
    CKeywordTreeDBCache* GetExisting();
    /// Stops and destroys the cache and leaves the manager's observers.
    void Shutdown();

private:
    std::mutex m_lock;
    std::unique_ptr<CKeywordTreeDBCache> m_cache;
    /// Lets a manager's destroy listener know whether the holder still stands.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

KeywordTreeCacheHolder& GetKeywordTreeCacheHolder();

class CKeywordTreeFactory final : public Observer {
public:
    /// Runs a job on the user interface thread; the program's default queues it to the
    /// application object.
    using Dispatcher = std::function<void(std::function<void()>)>;

    CKeywordTreeFactory();
    ~CKeywordTreeFactory() { Release(); }

    /// The shared tree (held by the factory), or with privateCopy a new tree the caller owns.
    CKeywordTree* GetTree(CDataManager* dataManager, bool privateCopy);
    CKeywordTree* GetTree(CKeywordManager* manager, bool privateCopy);
    /// A notice of the cache, on its worker: copied and handed to the user interface thread.
    bool Update(Observable* observable, void* hint) override;
    /// Applies the notices handed over so far; the user interface thread runs it.
    void ApplyPending();
    void Release();
    void SetDispatcher(Dispatcher dispatcher) { m_dispatch = std::move(dispatcher); }
    CKeywordTree* GetSharedTree() const { return m_tree.get(); }

private:
    std::unique_ptr<CKeywordTree> m_tree;
    CKeywordManager* m_manager = nullptr;
    CKeywordTreeDBCache* m_cache = nullptr;
    Dispatcher m_dispatch;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::mutex m_pendingLock;
    std::deque<std::unique_ptr<KeywordChangeHint>> m_pending;
};

CKeywordTreeFactory& GetKeywordTreeFactory();
