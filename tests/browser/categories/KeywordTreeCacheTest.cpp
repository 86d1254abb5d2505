// The keyword tree cache and factory: notices reach observers in order from the cache's worker,
// the factory's shared tree follows other trees' changes on the user interface thread and skips
// its own, and stopping with notices queued announces none of them.

#include "CategoryTestSupport.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "core/Semaphore.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orquil::test {
namespace {

/// Records the kinds and names it is told, and may hold the worker inside its first notice.
class RecordingObserver final : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        const auto* notice = static_cast<const KeywordChangeHint*>(hint);
        {
            std::lock_guard lock(m_lock);
            kinds.push_back(notice->kind);
            names.push_back(notice->keyword.GetName());
            onWorker = onWorker && QThread::currentThread() != mainThread;
        }
        m_told.notify_all();
        if (holdFirst && kinds.size() == 1) {
            entered.Signal();
            release.Wait();
        }
        return false;
    }
    std::size_t Count()
    {
        std::lock_guard lock(m_lock);
        return kinds.size();
    }
    bool WaitFor(std::size_t count)
    {
        // Only a hang ends this wait.
        std::unique_lock lock(m_lock);
        return m_told.wait_for(lock, std::chrono::seconds(60), [&] { return kinds.size() >= count; });
    }

    std::vector<KeywordChangeKind> kinds;
    std::vector<std::u16string> names;
    bool onWorker = true;
    QThread* mainThread = QThread::currentThread();
    bool holdFirst = false;
    Semaphore entered{0, 1};
    Semaphore release{0, 1};

private:
    std::mutex m_lock;
    std::condition_variable m_told;
};

class KeywordTreeCache : public CatalogueFixture {
protected:
    void TearDown() override
    {
        m_factory.reset();
        if (m_cache)
            m_keywords->RemoveObserver(m_cache.get());
        m_cache.reset();
        CatalogueFixture::TearDown();
    }
    CKeywordTreeDBCache& MakeCache()
    {
        m_cache = std::make_unique<CKeywordTreeDBCache>(m_keywords.get(), CKeywordTree::Build(m_keywords.get()));
        m_keywords->AddObserver(m_cache.get());
        m_cache->StartThread();
        return *m_cache;
    }

    std::unique_ptr<CKeywordTreeDBCache> m_cache;
    std::unique_ptr<CKeywordTreeFactory> m_factory;
};

TEST_F(KeywordTreeCache, AddRenameAndDeleteReachObserversInOrderFromTheWorker)
{
    CKeywordTreeDBCache& cache = MakeCache();
    RecordingObserver observer;
    cache.AddObserver(&observer);
    CKeywordTree tree(m_keywords.get());
    CTree::Node* beach = tree.CreateKeyword(nullptr, u"Beach");
    ASSERT_NE(beach, nullptr);
    const std::int64_t id = CKeywordTree::GetItem(beach)->GetID();
    ASSERT_EQ(tree.RenameNode(beach, u"Shore", true), 1);
    ASSERT_EQ(tree.DeleteNode(beach, true), 1);
    ASSERT_TRUE(observer.WaitFor(3));
    EXPECT_EQ(observer.kinds, (std::vector<KeywordChangeKind>{KeywordAdded, KeywordRenamed, KeywordDeleted}));
    EXPECT_EQ(observer.names[1], u"Shore");
    EXPECT_TRUE(observer.onWorker);
    // The cache's own tree went the same way.
    CKeywordTree* cached = cache.BeginRead();
    EXPECT_EQ(cached->FindNodeByID(id), nullptr);
    cache.EndRead();
    cache.Stop();
    cache.RemoveObserver(&observer);
}

TEST_F(KeywordTreeCache, TheFactorySkipsItsOwnChangesAndFollowsOthersOnItsThread)
{
    MakeCache();
    // The holder's cache is the one the factory listens to: make it over this test's manager.
    KeywordTreeCacheHolder& holder = GetKeywordTreeCacheHolder();
    holder.Shutdown();
    CKeywordTreeDBCache* shared = holder.GetCache(m_keywords.get());
    ASSERT_NE(shared, nullptr);
    m_factory = std::make_unique<CKeywordTreeFactory>();
    std::mutex dispatchLock;
    std::condition_variable dispatchedOne;
    int dispatched = 0;
    m_factory->SetDispatcher([&](std::function<void()>) {
        std::lock_guard lock(dispatchLock);
        ++dispatched;
        dispatchedOne.notify_all();
    });
    CKeywordTree* sharedTree = m_factory->GetTree(m_keywords.get(), false);
    ASSERT_NE(sharedTree, nullptr);
    RecordingObserver observer;
    shared->AddObserver(&observer);

    CTree::Node* own = sharedTree->CreateKeyword(nullptr, u"Own");
    ASSERT_NE(own, nullptr);
    CKeywordTree other(m_keywords.get());
    CTree::Node* theirs = other.CreateKeyword(nullptr, u"Theirs");
    ASSERT_NE(theirs, nullptr);
    ASSERT_TRUE(observer.WaitFor(2));
    {
        std::unique_lock lock(dispatchLock);
        dispatchedOne.wait_for(lock, std::chrono::seconds(60), [&] { return dispatched >= 1; });
        // The factory's own change came back and was skipped; the other tree's is handed over once.
        EXPECT_EQ(dispatched, 1);
    }
    const std::int64_t theirId = CKeywordTree::GetItem(theirs)->GetID();
    EXPECT_EQ(sharedTree->FindNodeByID(theirId), nullptr);
    m_factory->ApplyPending();
    ASSERT_NE(sharedTree->FindNodeByID(theirId), nullptr);
    EXPECT_EQ(sharedTree->GetName(sharedTree->FindNodeByID(theirId)), u"Theirs");
    int owns = 0;
    for (CTree::Node* child = sharedTree->GetRoot()->GetFirstChild(); child; child = child->GetNextSibling())
        owns += sharedTree->GetName(child) == u"Own";
    EXPECT_EQ(owns, 1);
    // A private copy is the caller's and is built from the catalogue.
    std::unique_ptr<CKeywordTree> copy(m_factory->GetTree(m_keywords.get(), true));
    EXPECT_NE(copy.get(), sharedTree);
    EXPECT_NE(copy->FindNodeByID(theirId), nullptr);
    shared->RemoveObserver(&observer);
    m_factory.reset();
    holder.Shutdown();
}

TEST_F(KeywordTreeCache, StoppingWithNoticesQueuedAnnouncesNone)
{
    CKeywordTreeDBCache& cache = MakeCache();
    RecordingObserver observer;
    observer.holdFirst = true;
    cache.AddObserver(&observer);
    CKeywordTree tree(m_keywords.get());
    ASSERT_NE(tree.CreateKeyword(nullptr, u"First"), nullptr);
    ASSERT_TRUE(observer.entered.WaitFor(20000));
    for (const char16_t* name : {u"Second", u"Third", u"Fourth"})
        ASSERT_NE(tree.CreateKeyword(nullptr, name), nullptr);
    EXPECT_EQ(cache.GetQueuedCount(), 3u);
    std::thread stopper([&] { cache.Stop(); });
    // The worker is held inside the first notice until the stop has been asked for.
    for (int i = 0; i < 20000 && !cache.IsStopRequested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(cache.IsStopRequested());
    observer.release.Signal();
    stopper.join();
    EXPECT_FALSE(cache.IsRunning());
    EXPECT_EQ(observer.Count(), 1u);
    EXPECT_EQ(cache.GetQueuedCount(), 0u);
    // The cache's tree has all four: it changed on the notifying thread.
    CKeywordTree* cached = cache.BeginRead();
    EXPECT_NE(cached->FindByName(cached->GetRoot(), u"Fourth", false), nullptr);
    cache.EndRead();
    cache.RemoveObserver(&observer);
}

TEST_F(KeywordTreeCache, TheHolderKeepsTheFirstCache)
{
    KeywordTreeCacheHolder holder;
    CKeywordManager otherManager(m_gateway);
    CKeywordTreeDBCache* first = holder.GetCache(m_keywords.get());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsRunning());
    EXPECT_EQ(holder.GetCache(&otherManager), first);
    holder.Shutdown();
    EXPECT_EQ(holder.GetExisting(), nullptr);
}

} // namespace
} // namespace orquil::test
