// Asynchronous requests: the query manager's threads and time-outs, and the request service that
// copies the caller's arguments before it answers.

#include "RequestTestSupport.h"
#include "catalog/requests/CNotification.h"

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CAsyncDatabaseRequestManager.h"
#include "catalog/requests/CAsyncQueryManager.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/ThreadLib.h"

#include <future>
#include <mutex>

using namespace requesttest;

namespace {

class ThreadLibEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_NE(ThreadLib::Initialize(31, 0), 0u); }
};
// Registered during static initialisation, before any test runs. GoogleTest takes ownership of the
// environment and deletes it.
const auto* const g_threadLib = testing::AddGlobalTestEnvironment(new ThreadLibEnvironment);

// Posts texts "1".."count" as intermediate results, then a final 513; stops when a post is refused
// or the queue is no longer active between steps.
struct CountingWork {
    int count = 3;
    std::atomic<int> posted{0};
    // While false, the work spins without posting and leaves only when the queue goes inactive.
    std::atomic<bool> gate{true};
    // Static so that it can be passed as a plain work function; data is the CountingWork itself,
    // which must outlive the query's thread.
    static void Run(CDBConnection*, CQueryResultQueue& queue, void* data)
    {
        auto& self = *static_cast<CountingWork*>(data);
        for (int i = 1; i <= self.count; ++i) {
            while (!self.gate && queue.IsActive())
                std::this_thread::yield();
            if (!queue.IsActive())
                return;
            // The reader gets ownership of each string and has to delete it. The text is a digit
            // only up to 9; from 10 on it is some other character, which does no harm where a test
            // ignores the texts.
            if (!queue.Post(new std::u16string(1, static_cast<char16_t>(u'0' + i)), 0, i))
                return;
            // Counts only accepted posts, so a test can see how far the work came before it was
            // stopped.
            ++self.posted;
        }
        queue.Post(new std::u16string(u"done"), kDBRequestSuccess, 100);
    }
};

constexpr int kTextKind = 4;

class AsyncQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Connected first, because StartQuery refuses a connection that is not.
        connection.Connect(u"/cat/A/", 0);
        // The call-back runs on the query threads, hence the lock. It records the token and the
        // end-session flag just as StartQuery was given them.
        manager.Start(
            [this](CDBConnection*, std::int32_t token, bool endSession) {
                std::lock_guard guard(lock);
                released.push_back({token, endSession});
            },
            false);
    }
    // Must happen here and not be left to destruction: lock and released are declared after the
    // manager and so are destroyed before it, while a running query could still call back into
    // them.
    void TearDown() override { manager.Stop(); }

    ConnectionLog log;
    FakeConnection connection{log};
    CAsyncQueryManager manager;
    std::mutex lock;
    std::vector<std::pair<std::int32_t, bool>> released;
};

TEST_F(AsyncQueryTest, ResultsReachTheReaderAndTheConnectionGoesBack)
{
    CountingWork work;
    std::uint64_t id = 0;
    // Token 7 and the flag true are expected to come back unchanged when the connection is
    // released.
    ASSERT_EQ(513, manager.StartQuery(id, &connection, 7, kTextKind, &CountingWork::Run, &work, true));
    std::vector<std::u16string> texts;
    std::int32_t code = 0;
    std::int64_t value = 0;
    void* data = nullptr;
    while (manager.GetNextResult(id, code, value, data)) {
        // Takes ownership at once, so the string is freed on the way out of the loop as well.
        std::unique_ptr<std::u16string> text(static_cast<std::u16string*>(data));
        texts.push_back(*text);
        // Intermediate results carry code 0; any other code marks the last one.
        if (code != 0)
            break;
    }
    EXPECT_EQ((std::vector<std::u16string>{u"1", u"2", u"3", u"done"}), texts);
    EXPECT_EQ(513, code);
    EXPECT_EQ(100, value);
    // The final result ended the query: nothing more comes.
    EXPECT_EQ(0, manager.GetNextResult(id, code, value, data));
    // The release is made by another thread, so the test waits for it instead of expecting it to
    // have happened by now.
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard guard(lock);
        return released.size() == 1;
    }));
    EXPECT_EQ((std::pair<std::int32_t, bool>{7, true}), released[0]);
}

TEST_F(AsyncQueryTest, StartingNeedsAConnectedConnectionAndAWorkFunction)
{
    std::uint64_t id = 99;
    CountingWork work;
    EXPECT_EQ(kDBNoSession, manager.StartQuery(id, &connection, 0, kTextKind, nullptr, &work, false));
    // A refused start resets the identifier, here from 99 to 0, so a caller is not left with a
    // stale one.
    EXPECT_EQ(0u, id);
    FakeConnection closed{log};
    EXPECT_EQ(kDBNoSession, manager.StartQuery(id, &closed, 0, kTextKind, &CountingWork::Run, &work, false));
    EXPECT_EQ(kDBNoSession, manager.StartQuery(id, nullptr, 0, kTextKind, &CountingWork::Run, &work, false));
    std::int32_t code = 0;
    std::int64_t value = 0;
    void* data = nullptr;
    EXPECT_EQ(0, manager.GetNextResult(12345, code, value, data));
    EXPECT_EQ(0, manager.CancelQuery(12345));
}

TEST_F(AsyncQueryTest, CancellingStopsTheWorkAtItsNextStep)
{
    CountingWork work;
    work.count = 1000;
    std::uint64_t id = 0;
    ASSERT_EQ(513, manager.StartQuery(id, &connection, 0, kTextKind, &CountingWork::Run, &work, false));
    std::int32_t code = 0;
    std::int64_t value = 0;
    void* data = nullptr;
    // Reading one result first proves that the query is running when it is cancelled.
    ASSERT_EQ(1, manager.GetNextResult(id, code, value, data));
    delete static_cast<std::u16string*>(data);
    EXPECT_EQ(1, manager.CancelQuery(id));
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard guard(lock);
        return released.size() == 1;
    }));
    // Run stops at its first refused post or inactive queue, so it never gets through all 1000.
    EXPECT_LT(work.posted.load(), 1000);
    EXPECT_EQ(0, manager.GetNextResult(id, code, value, data));
}

TEST_F(AsyncQueryTest, AReaderSilentForSixtySecondsFindsItsQueryCancelled)
{
    TestClock clock;
    CountingWork work;
    work.count = 1000;
    std::uint64_t id = 0;
    ASSERT_EQ(513, manager.StartQuery(id, &connection, 0, kTextKind, &CountingWork::Run, &work, false));
    std::int32_t code = 0;
    std::int64_t value = 0;
    void* data = nullptr;
    ASSERT_EQ(1, manager.GetNextResult(id, code, value, data));
    delete static_cast<std::u16string*>(data);

    // One millisecond below the limit, so this round must spare the query. The read that follows
    // shows it alive, and 60,000 ms of silence after that read are enough to end it.
    clock.AdvanceMs(59'999);
    manager.TimeoutRound();
    ASSERT_EQ(1, manager.GetNextResult(id, code, value, data));
    delete static_cast<std::u16string*>(data);

    clock.AdvanceMs(60'000);
    manager.TimeoutRound();
    EXPECT_EQ(0, manager.GetNextResult(id, code, value, data));
    // The ended query is retired and its identifier finds nothing.
    ASSERT_TRUE(Eventually([&] {
        // Retiring is done by the round itself, and the query's thread may need a moment to
        // finish, so the round is repeated until the count is 0.
        manager.TimeoutRound();
        return manager.GetQueryCount() == 0;
    }));
    EXPECT_EQ(0, manager.CancelQuery(id));
}

TEST_F(AsyncQueryTest, StopCancelsAndJoinsEveryQueryThread)
{
    // Held by pointer so that each work keeps its address while the vector grows; the threads
    // already use it.
    std::vector<std::unique_ptr<CountingWork>> works;
    for (int i = 0; i < 4; ++i) {
        works.push_back(std::make_unique<CountingWork>());
        works.back()->count = 1'000'000;
        works.back()->gate = false; // a long step that tests for cancellation
        std::uint64_t id = 0;
        ASSERT_EQ(513,
                  manager.StartQuery(id, &connection, 0, kTextKind, &CountingWork::Run, works.back().get(), false));
    }
    // Returns only after every query has ended, which is why the four releases below are checked
    // without waiting. TearDown calls Stop once more, so a second call must do no harm.
    manager.Stop();
    EXPECT_EQ(0, manager.GetQueryCount());
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(4u, released.size());
    }
    std::int32_t code = 0;
    std::int64_t value = 0;
    void* data = nullptr;
    EXPECT_EQ(0, manager.GetNextResult(1, code, value, data));
}

TEST_F(AsyncQueryTest, TheReaderHearsTheEndOnlyOnceTheQueryGaveItsConnectionBack)
{
    // Both positions count from 0, and -1 means never. With cancelAt 1 the second report answers
    // 1, so two codes are seen. With refuseAt 1 the second result turns into the failure, which is
    // also the last code.
    struct ReaderCase {
        const char* name;
        int count;
        int refuseAt;  // take turns this result into a failure
        int cancelAt;  // report answers 1 here
        std::vector<int> codes;
    };
    const ReaderCase cases[] = {
        {"to the end", 3, -1, -1, {513, 513, 513, 513}},
        {"cancelled by the report", 1000, -1, 1, {513, 513}},
        {"a result the reader cannot take", 1000, 1, -1, {513, kDBArrayNotAllocated}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard guard(lock);
            // No late release from the case before can slip in, because each case ends by waiting
            // for its own.
            released.clear();
        }
        CountingWork work;
        work.count = c.count;
        std::uint64_t id = 0;
        ASSERT_EQ(513, manager.StartQuery(id, &connection, 0, kTextKind, &CountingWork::Run, &work, false));
        std::vector<int> codes;
        std::size_t releasedAtEnd = 0;
        int taken = 0;
        manager.ReadResults(
            id,
            [&](std::int32_t& code, void* data) {
                if (taken++ == c.refuseAt)
                    code = kDBArrayNotAllocated;
                // The string is owned even when the result is refused, so it is freed in that case
                // too.
                return std::unique_ptr<std::u16string>(static_cast<std::u16string*>(data));
            },
            [&](std::unique_ptr<std::u16string>, int code, std::int64_t, bool final) {
                codes.push_back(code);
                if (final) {
                    std::lock_guard guard(lock);
                    // Taken inside the final report: the connection must be back by the time the
                    // reader hears of the end, not some time later.
                    releasedAtEnd = released.size();
                }
                // The size less one is the index of the report being answered. The cast comes
                // first so that the comparison with -1 is made on signed numbers.
                return static_cast<int>(codes.size()) - 1 == c.cancelAt ? 1 : 0;
            });
        EXPECT_EQ(c.codes, codes);
        // A report that cancels ends the reading before a final report, so there is no count to
        // check.
        if (c.cancelAt < 0) {
            EXPECT_EQ(1u, releasedAtEnd);
        }
        ASSERT_TRUE(Eventually([&] {
            std::lock_guard guard(lock);
            return released.size() == 1;
        }));
        EXPECT_LT(work.posted.load(), 1000); // a query ended early stops its work
    }
}

// Protocols that record what the asynchronous slots receive and answer through the call-back.
class AsyncRecorder : public CRemoteProtocols {
public:
    void FullTextSearchAsync(CAssetDatabase*, DBAsyncCallback callback, void* context, const char16_t* text,
                             std::int32_t value, const std::int64_t* ids, int count) override
    {
        {
            // The test thread reads these fields later, so they are written under the lock. It is
            // dropped before the wait below, so nobody is blocked by it meanwhile.
            std::lock_guard guard(lock);
            this->text = text ? text : u"(null)";
            this->value = value;
            this->ids.assign(ids, ids + count);
        }
        go.wait(); // the poster has had its answer before the work goes on
        CDBJobStatus status;
        // Passes 0 and 1 are intermediate with code 0; pass 2 carries the success code and the
        // final flag. An answer of 1 ends the loop early.
        for (int pass = 0; pass < 3; ++pass) {
            status.Code = pass == 2 ? kDBRequestSuccess : 0;
            status.Value = pass;
            if (callback(context, status, nullptr, 0, pass == 2) == 1)
                break;
        }
        // Set after the last call-back on either way out, so a waiting test finds the log
        // complete.
        done.set_value();
    }
    std::mutex lock;
    std::u16string text;
    std::int32_t value = 0;
    std::vector<std::int64_t> ids;
    std::promise<void> done;
    std::promise<void> release;
    // Initialised from release, which must therefore stay declared before it.
    std::shared_future<void> go = release.get_future().share();
};

struct CallbackLog {
    std::mutex lock;
    std::vector<int> values;
    int cancelAt = -1;
    static int Record(void* context, const CDBJobStatus& status, void*, std::int64_t, int)
    {
        auto& self = *static_cast<CallbackLog*>(context);
        std::lock_guard guard(self.lock);
        self.values.push_back(status.Value);
        // The posted values are 0 to 2, so a cancelAt of -1 never cancels.
        return status.Value == self.cancelAt ? 1 : 0;
    }
};

// Counts destroyed handles.
class CountedHandle : public CLocalDatabase {
public:
    CountedHandle(CProtocols* protocols, std::atomic<int>& destroyed)
        : CLocalDatabase(u"/cat/A", protocols), m_destroyed(destroyed)
    {
    }
    // The counter is only referenced, so it has to outlive the handle; the tests wait for the
    // count before they leave its scope.
    ~CountedHandle() override { ++m_destroyed; }

private:
    std::atomic<int>& m_destroyed;
};

TEST(AsyncRequestServiceTest, ArgumentsAreCopiedBeforeTheAnswerAndTheHandleIsDestroyed)
{
    CDatabaseRequestManager manager;
    ASSERT_EQ(1, manager.GetAsync().Start(7));
    // With -1 the call-back sees 0, 1 and 2; with 0 it cancels on its first call and sees nothing
    // more.
    for (const int cancelAt : {-1, 0}) {
        SCOPED_TRACE(cancelAt);
        AsyncRecorder recorder;
        CallbackLog callbacks;
        callbacks.cancelAt = cancelAt;
        std::atomic<int> destroyed{0};
        // Allocated on the heap so that both arguments can be freed as soon as the request is
        // posted, while the worker may still need them.
        auto* text = new std::u16string(u"sunset");
        auto* ids = new std::int64_t[3]{4, 5, 6};
        // The handle passes to the manager, which destroys it once the work is over, whether or
        // not it was cancelled.
        EXPECT_EQ(513, manager.FullTextSearchAsync(new CountedHandle(&recorder, destroyed), &CallbackLog::Record,
                                                   &callbacks, text->c_str(), 17, ids, 3));
        // The caller frees its arguments at once; the worker only uses its copies.
        delete text;
        delete[] ids;
        // Lets the worker go on only now that the caller's arguments are gone.
        recorder.release.set_value();
        recorder.done.get_future().wait();
        ASSERT_TRUE(Eventually([&] { return destroyed.load() == 1; }));
        std::lock_guard guard(recorder.lock);
        EXPECT_EQ(u"sunset", recorder.text);
        EXPECT_EQ(17, recorder.value);
        EXPECT_EQ((std::vector<std::int64_t>{4, 5, 6}), recorder.ids);
        std::lock_guard cbGuard(callbacks.lock);
        const std::vector<int> expected = cancelAt == 0 ? std::vector<int>{0} : std::vector<int>{0, 1, 2};
        EXPECT_EQ(expected, callbacks.values);
    }
    // A kind nobody knows is answered with 0 and runs nothing.
    AsyncRecorder recorder;
    // A local object: a request that is refused must leave the handle to its caller, or it would
    // be destroyed twice.
    CLocalDatabase handle(u"/cat/A", &recorder);
    EXPECT_EQ(0, manager.GetAsync().Post(999, CAsyncRequestArgs{&handle}));
    EXPECT_EQ(std::u16string(u"CAsyncDatabaseRequestManager::UNKNOWN"), CAsyncDatabaseRequestManager::RequestName(999));
    // The base protocols run nothing for the asynchronous slots, but the handle is still consumed.
    std::atomic<int> destroyed{0};
    EXPECT_EQ(513, manager.OptimizeWordTableAsync(new CountedHandle(&manager.GetRemoteProtocols(), destroyed), nullptr,
                                                  nullptr));
    ASSERT_TRUE(Eventually([&] { return destroyed.load() == 1; }));
    manager.StopAsync();
    manager.ShutdownAsync();
    EXPECT_EQ(0, manager.GetAsync().IsStarted());
}

TEST(RequestManagerLifeTest, InitStartsTheLayerAndShutdownClosesThePool)
{
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    ConnectionLog log;
    // Set before the layer starts, so that the pool makes only fake connections and the log counts
    // each of them.
    manager.GetLocalProtocols().Pool().SetConnectionFactory([&] { return std::make_unique<FakeConnection>(log); });
    CNotificationHandlers handlers;
    ASSERT_EQ(1, InitDatabaseRequestManager(&handlers));
    EXPECT_EQ(&handlers, manager.GetLocalProtocols().GetNotificationHandlers());
    // Given no protocols, the handle takes the local ones of the global manager.
    CLocalDatabase db(u"/cat/A");
    EXPECT_EQ(&manager.GetLocalProtocols(), db.GetProtocols());
    EXPECT_EQ(513, manager.TouchPooledConnection(&db));
    EXPECT_EQ(1, StopDatabaseRequests());
    EXPECT_EQ(1, ShutdownDatabaseRequests());
    EXPECT_EQ(kDBPoolClosing, manager.TouchPooledConnection(&db));
    // Compared after the refused touch, so it shows both that shutdown destroyed every pooled
    // connection and that the touch left no new one behind.
    EXPECT_EQ(log.created.load(), log.destroyed.load());
    // The manager outlives this test, but the factory refers to the local log, so it must not stay
    // installed.
    manager.GetLocalProtocols().Pool().SetConnectionFactory(nullptr);
}

} // namespace
