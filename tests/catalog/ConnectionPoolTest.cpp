// The connection pool over stand-in connections: keys, limits, waiters, sessions, the idle
// timer, closing, and which thread's idle connection a caller takes while another thread opens.

#include "RequestTestSupport.h"

#include "catalog/requests/ConnectionManager.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace requesttest;

namespace {

class ConnectionPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool.SetConnectionFactory([this] { return std::make_unique<FakeConnection>(log); });
        pool.Start(0, false);
    }
    void TearDown() override { pool.Stop(); }

    CDBConnection* Obtain(const std::u16string& path, std::int32_t token = 0, int* code = nullptr)
    {
        CDBConnection* connection = nullptr;
        const int result = pool.ObtainConnection(path, connection, token);
        if (code)
            *code = result;
        return connection;
    }

    ConnectionLog log;
    ConnectionManager pool;
};

/// A connection whose open waits until the test lets it finish, with the answer the test gives.
class HeldConnection final : public FakeConnection {
public:
    HeldConnection(ConnectionLog& log, std::atomic<bool>& entered, std::shared_future<int> answer)
        : FakeConnection(log), m_entered(entered), m_answer(std::move(answer))
    {
    }
    int Connect(const std::u16string& folder, int accessMode) override
    {
        m_entered = true;
        const int answer = m_answer.get();
        FakeConnection::Connect(folder, accessMode);
        return answer;
    }

private:
    std::atomic<bool>& m_entered;
    std::shared_future<int> m_answer;
};

/// The pool's next new connection opens only when Finish gives its answer; the ones after it open at once.
class HeldOpen {
public:
    HeldOpen(ConnectionManager& pool, ConnectionLog& log) : m_pool(pool), m_log(log)
    {
        pool.SetConnectionFactory([this]() -> std::unique_ptr<CDBConnection> {
            if (m_used.exchange(true))
                return std::make_unique<FakeConnection>(m_log);
            return std::make_unique<HeldConnection>(m_log, m_entered, m_answer.get_future().share());
        });
    }
    ~HeldOpen()
    {
        Finish(1013);
        m_pool.SetConnectionFactory([&log = m_log] { return std::make_unique<FakeConnection>(log); });
    }
    bool Entered() const { return m_entered; }
    void Finish(int answer)
    {
        if (!m_finished.exchange(true))
            m_answer.set_value(answer);
    }

private:
    ConnectionManager& m_pool;
    ConnectionLog& m_log;
    std::promise<int> m_answer;
    std::atomic<bool> m_used{false};
    std::atomic<bool> m_entered{false};
    std::atomic<bool> m_finished{false};
};

TEST_F(ConnectionPoolTest, PathsAreKeyedTrimmedWithATrailingSeparatorAndByCase)
{
    int code = 0;
    EXPECT_EQ(nullptr, Obtain(u"", 0, &code));
    EXPECT_EQ(kDBNotCreated, code);
    EXPECT_EQ(nullptr, Obtain(u"    ", 0, &code));
    EXPECT_EQ(kDBNotCreated, code);

    CDBConnection* a = Obtain(u"/cat/A  ", 0, &code);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(kDBRequestSuccess, code);
    EXPECT_EQ(u"/cat/A/", a->GetDBPath());
    pool.ReleaseConnection(a);
    // The same folder with its separator reuses the idle connection; another case is another catalogue.
    CDBConnection* again = Obtain(u"/cat/A/");
    EXPECT_EQ(a, again);
    pool.ReleaseConnection(again);
    CDBConnection* other = Obtain(u"/cat/a");
    EXPECT_NE(a, other);
    pool.ReleaseConnection(other);
    EXPECT_EQ(2, pool.GetEntryCount());
    EXPECT_EQ(2, log.created.load());
}

TEST_F(ConnectionPoolTest, EverySpellingOfAFolderReachesItsOneEntryAndItsIdleConnection)
{
    // Each row: a spelling, the folder it keys (empty: none).
    const struct {
        std::u16string path;
        std::u16string folder;
    } cases[] = {
        {u"/cat/A", u"/cat/A/"},     {u"/cat/A/", u"/cat/A/"}, {u"/cat/A   ", u"/cat/A/"},
        {u"/cat/A/  ", u"/cat/A/"},  {u"/cat/A//", u"/cat/A//"}, {u"/cat/A// ", u"/cat/A//"},
        {u"/cat/A /", u"/cat/A /"},  {u"/cat/A /  ", u"/cat/A /"}, {u"/", u"/"},
        {u"/ ", u"/"},               {u"//", u"//"},            {u"a", u"a/"},
        {u" ", u""},                 {u"", u""},
    };
    std::vector<std::u16string> folders;
    std::vector<CDBConnection*> firsts;
    for (int round = 0; round < 2; ++round) {
        for (const auto& row : cases) {
            int code = 0;
            CDBConnection* connection = Obtain(row.path, 0, &code);
            if (row.folder.empty()) {
                EXPECT_EQ(nullptr, connection);
                EXPECT_EQ(kDBNotCreated, code);
                continue;
            }
            ASSERT_NE(nullptr, connection);
            EXPECT_EQ(kDBRequestSuccess, code);
            EXPECT_EQ(row.folder, connection->GetDBPath());
            const auto known = std::find(folders.begin(), folders.end(), row.folder);
            if (known == folders.end()) {
                folders.push_back(row.folder);
                firsts.push_back(connection);
            } else {
                // Given back before, so the folder's idle connection comes again.
                EXPECT_EQ(firsts[static_cast<std::size_t>(known - folders.begin())], connection);
            }
            pool.ReleaseConnection(connection);
        }
    }
    EXPECT_EQ(static_cast<int>(folders.size()), pool.GetEntryCount());
    EXPECT_EQ(static_cast<int>(folders.size()), log.created.load());
    EXPECT_EQ(static_cast<int>(folders.size()), pool.GetIdleCount());
}

TEST_F(ConnectionPoolTest, FirstUseOfAFolderDeletesTheEnginesOldLog)
{
    orquil::test::ScopedTempDir dir;
    const auto logFile = dir.path() / "C4.log";
    std::ofstream(logFile) << "old run";
    ASSERT_TRUE(std::filesystem::exists(logFile));
    CDBConnection* connection = Obtain(orquil::text::Utf8ToUtf16(dir.path().string()));
    EXPECT_FALSE(std::filesystem::exists(logFile));
    pool.ReleaseConnection(connection);
}

TEST_F(ConnectionPoolTest, AtTheLimitTheOldestIdleConnectionOfAnyCatalogueMakesRoom)
{
    std::vector<CDBConnection*> held;
    for (int i = 0; i < ConnectionManager::kDefaultLimit; ++i)
        held.push_back(Obtain(u"/cat/A"));
    for (CDBConnection* connection : held)
        pool.ReleaseConnection(connection);
    EXPECT_EQ(10, pool.GetOpenCount());
    EXPECT_EQ(10, pool.GetIdleCount());

    CDBConnection* b = Obtain(u"/cat/B");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(u"/cat/B/", b->GetDBPath());
    EXPECT_EQ(10, pool.GetOpenCount());
    EXPECT_EQ(9, pool.GetIdleCount());
    EXPECT_EQ(1, log.destroyed.load());
    // The oldest went: the next one of A is the second released.
    CDBConnection* a = Obtain(u"/cat/A");
    EXPECT_EQ(held[1], a);
    pool.ReleaseConnection(a);
    pool.ReleaseConnection(b);
}

TEST_F(ConnectionPoolTest, WaitersAreServedInOrderAndTheTwentyFirstIsBusy)
{
    std::vector<CDBConnection*> held;
    for (int i = 0; i < 10; ++i)
        held.push_back(Obtain(u"/cat/A"));

    // A connection of the same catalogue goes straight to the first waiter.
    auto first = std::async(std::launch::async, [&] { return Obtain(u"/cat/A"); });
    ASSERT_TRUE(Eventually([&] { return pool.GetWaiterCount() == 1; }));
    CDBConnection* given = held[0];
    pool.ReleaseConnection(given);
    held[0] = first.get();
    EXPECT_EQ(given, held[0]);

    // One of another catalogue is closed and the waiter opens its own.
    auto second = std::async(std::launch::async, [&] { return Obtain(u"/cat/B"); });
    ASSERT_TRUE(Eventually([&] { return pool.GetWaiterCount() == 1; }));
    pool.ReleaseConnection(held[1]);
    CDBConnection* b = second.get();
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(u"/cat/B/", b->GetDBPath());
    held[1] = b;

    std::vector<std::future<int>> waiting;
    for (int i = 0; i < ConnectionManager::kMaxWaiters; ++i)
        waiting.push_back(std::async(std::launch::async, [&] {
            int code = 0;
            Obtain(u"/cat/A", 0, &code);
            return code;
        }));
    ASSERT_TRUE(Eventually([&] { return pool.GetWaiterCount() == ConnectionManager::kMaxWaiters; }));
    int code = 0;
    EXPECT_EQ(nullptr, Obtain(u"/cat/A", 0, &code));
    EXPECT_EQ(kDBBusy, code);

    // Closing releases every waiter with 619; later requests get 619 too.
    pool.Stop();
    for (auto& result : waiting)
        EXPECT_EQ(kDBPoolClosing, result.get());
    EXPECT_EQ(nullptr, Obtain(u"/cat/A", 0, &code));
    EXPECT_EQ(kDBPoolClosing, code);
    std::int32_t token = 0;
    EXPECT_EQ(kDBPoolClosing, pool.BeginSession(u"/cat/A", 0, token));
    for (CDBConnection* connection : held)
        pool.ReleaseConnection(connection); // after the pool stopped: destroyed, not kept
    EXPECT_EQ(log.created.load(), log.destroyed.load());
}

TEST_F(ConnectionPoolTest, AConnectionGivenBackAfterThePoolStoppedIsClosedOrKeptForItsFolderAgain)
{
    // Each row: restart the pool after stopping it, request the folder again before the old
    // connection comes back; whether the old connection is then kept for the folder.
    const struct {
        const char* name;
        bool restart;
        bool requestAgain;
        bool kept;
    } cases[] = {
        {"stopped", false, false, false},
        {"restarted, folder not met again", true, false, false},
        {"restarted, folder met again", true, true, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ConnectionLog rowLog;
        ConnectionManager rowPool;
        rowPool.SetConnectionFactory([&] { return std::make_unique<FakeConnection>(rowLog); });
        rowPool.Start(0, false);
        CDBConnection* old = nullptr;
        ASSERT_EQ(kDBRequestSuccess, rowPool.ObtainConnection(u"/cat/A", old, 0));
        rowPool.Stop();
        EXPECT_EQ(0, rowPool.GetEntryCount());
        CDBConnection* running = nullptr;
        if (row.restart)
            rowPool.Start(0, false);
        if (row.requestAgain) {
            ASSERT_EQ(kDBRequestSuccess, rowPool.ObtainConnection(u"/cat/A/", running, 0));
        }

        rowPool.ReleaseConnection(old);
        EXPECT_EQ(row.kept ? 1 : 0, rowPool.GetIdleCount());
        EXPECT_EQ(row.kept ? 0 : 1, rowLog.destroyed.load());
        if (!running)
            continue;
        // The old connection counted against the old entry: the call running on the new one still
        // holds off an exclusive session.
        std::int32_t token = 0;
        auto begin =
            std::async(std::launch::async, [&] { return rowPool.BeginExclusiveSession(u"/cat/A", token, 2); });
        EXPECT_EQ(std::future_status::timeout, begin.wait_for(std::chrono::milliseconds(50)));
        rowPool.ReleaseConnection(running);
        EXPECT_EQ(kDBRequestSuccess, begin.get());
        EXPECT_EQ(kDBRequestSuccess, rowPool.EndExclusiveSession(u"/cat/A", token));
        // Every connection of the folder was closed for the exclusive session: the next call opens one.
        EXPECT_EQ(0, rowPool.GetIdleCount());
        const int created = rowLog.created.load();
        CDBConnection* after = nullptr;
        ASSERT_EQ(kDBRequestSuccess, rowPool.ObtainConnection(u"/cat/A", after, 0));
        EXPECT_EQ(created + 1, rowLog.created.load());
        rowPool.ReleaseConnection(after);
        rowPool.Stop();
        EXPECT_EQ(rowLog.created.load(), rowLog.destroyed.load());
    }
}

TEST_F(ConnectionPoolTest, AThreadsRepeatedRequestsFindTheFolderAgainAfterAStopOrInANewPool)
{
    // Each row: after a thread's requests to a folder, the pool is restarted, or a new pool is made
    // in the same place. Its next request must reach the folder's entry of that pool.
    const struct {
        const char* name;
        bool newPool;
    } cases[] = {{"restarted", false}, {"new pool in the same place", true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ConnectionLog rowLog;
        std::optional<ConnectionManager> rowPool;
        rowPool.emplace();
        const void* place = &*rowPool;
        rowPool->SetConnectionFactory([&] { return std::make_unique<FakeConnection>(rowLog); });
        rowPool->Start(0, false);
        for (int i = 0; i < 3; ++i) {
            CDBConnection* connection = nullptr;
            ASSERT_EQ(kDBRequestSuccess, rowPool->ObtainConnection(u"/cat/A", connection, 0));
            rowPool->ReleaseConnection(connection);
        }
        ASSERT_EQ(1, rowLog.created.load());
        rowPool->Stop();
        if (row.newPool) {
            rowPool.emplace();
            ASSERT_EQ(place, static_cast<const void*>(&*rowPool));
            rowPool->SetConnectionFactory([&] { return std::make_unique<FakeConnection>(rowLog); });
        }
        rowPool->Start(0, false);
        for (int i = 0; i < 2; ++i) {
            CDBConnection* connection = nullptr;
            ASSERT_EQ(kDBRequestSuccess, rowPool->ObtainConnection(u"/cat/A", connection, 0));
            EXPECT_EQ(1, rowPool->GetEntryCount());
            rowPool->ReleaseConnection(connection);
            // The folder's entry of this pool keeps what was given back.
            EXPECT_EQ(1, rowPool->GetIdleCount());
        }
        EXPECT_EQ(2, rowLog.created.load()) << "one new connection, then it again";
        rowPool->Stop();
        EXPECT_EQ(rowLog.created.load(), rowLog.destroyed.load());
    }
}

TEST_F(ConnectionPoolTest, SessionTokensSelectTheSessionConnection)
{
    std::int32_t token = 0;
    ASSERT_EQ(kDBRequestSuccess, pool.BeginSession(u"/cat/A", 0x3, token));
    EXPECT_NE(0, token);
    EXPECT_EQ(1, log.optimizations.load());
    int code = 0;
    EXPECT_EQ(nullptr, Obtain(u"/cat/A", token + 1, &code));
    EXPECT_EQ(kDBTokenMismatch, code);
    EXPECT_EQ(nullptr, Obtain(u"/cat/B", token, &code));
    EXPECT_EQ(kDBTokenMismatch, code);

    CDBConnection* session = Obtain(u"/cat/A", token);
    ASSERT_NE(nullptr, session);
    EXPECT_TRUE(session->IsOptimizing());
    // A second call with the token waits for the first to give the session connection back.
    auto second = std::async(std::launch::async, [&] { return Obtain(u"/cat/A", token); });
    EXPECT_EQ(std::future_status::timeout, second.wait_for(std::chrono::milliseconds(50)));
    pool.ReleaseConnection(session);
    EXPECT_EQ(session, second.get());
    pool.ReleaseConnection(session);

    // Callers without the token keep working on other connections.
    CDBConnection* plain = Obtain(u"/cat/A");
    ASSERT_NE(nullptr, plain);
    EXPECT_NE(session, plain);
    pool.ReleaseConnection(plain);

    std::int32_t other = 0;
    EXPECT_EQ(kDBBusy, pool.BeginSession(u"/cat/A", 0, other));
    EXPECT_EQ(kDBExclusiveRefused, pool.BeginExclusiveSession(u"/cat/A", other, 0));
    EXPECT_EQ(kDBTokenMismatch, pool.EndSession(u"/cat/A", 0));
    EXPECT_EQ(kDBNoSession, pool.EndSession(u"/cat/A", token + 1));
    EXPECT_EQ(kDBRequestSuccess, pool.EndSession(u"/cat/A", token));
    EXPECT_FALSE(session->IsOptimizing());
    EXPECT_EQ(nullptr, Obtain(u"/cat/A", token, &code));
    EXPECT_EQ(kDBTokenMismatch, code);
}

/// A connection that runs the test's hook while a session starts on it, the pool's lock not held.
class HookedConnection final : public FakeConnection {
public:
    HookedConnection(ConnectionLog& log, std::function<void()>& hook) : FakeConnection(log), m_hook(hook) {}
    int StartOptimization(std::uint32_t flags) override
    {
        if (m_hook)
            std::exchange(m_hook, nullptr)();
        return FakeConnection::StartOptimization(flags);
    }

private:
    std::function<void()>& m_hook;
};

TEST_F(ConnectionPoolTest, ASessionTakingAnIdleConnectionLeavesNothingBehindForACallMeanwhile)
{
    std::function<void()> hook;
    pool.SetConnectionFactory([&] { return std::make_unique<HookedConnection>(log, hook); });
    CDBConnection* idle = Obtain(u"/cat/A");
    ASSERT_NE(nullptr, idle);
    pool.ReleaseConnection(idle);
    ASSERT_EQ(1, pool.GetIdleCount());

    // While the session sets its connection up, another thread's call on the folder gets a
    // connection of its own, never the session's place in the idle list.
    int idleMeanwhile = -1;
    int code = 0;
    CDBConnection* meanwhile = nullptr;
    hook = [&] {
        idleMeanwhile = pool.GetIdleCount();
        std::thread([&] { code = pool.ObtainConnection(u"/cat/A", meanwhile, 0); }).join();
    };
    std::int32_t token = 0;
    ASSERT_EQ(kDBRequestSuccess, pool.BeginSession(u"/cat/A", 0x3, token));
    EXPECT_EQ(0, idleMeanwhile);
    EXPECT_EQ(kDBRequestSuccess, code);
    ASSERT_NE(nullptr, meanwhile);
    EXPECT_NE(idle, meanwhile);
    pool.ReleaseConnection(meanwhile);
    EXPECT_EQ(1, pool.GetIdleCount());
    EXPECT_EQ(kDBRequestSuccess, pool.EndSession(u"/cat/A", token));
}

TEST_F(ConnectionPoolTest, ASessionWhoseRowsCannotBeWrittenEndsWithThatFailure)
{
    std::int32_t token = 0;
    ASSERT_EQ(kDBRequestSuccess, pool.BeginSession(u"/cat/A", 0x3, token));
    log.endOptimizationAnswer = 1015;
    EXPECT_EQ(1015, pool.EndSession(u"/cat/A", token));
    // Over all the same: its token is refused and a new session can begin.
    int code = 0;
    EXPECT_EQ(nullptr, Obtain(u"/cat/A", token, &code));
    EXPECT_EQ(kDBTokenMismatch, code);
    log.endOptimizationAnswer = 1013;
    std::int32_t next = 0;
    ASSERT_EQ(kDBRequestSuccess, pool.BeginSession(u"/cat/A", 0x3, next));
    EXPECT_EQ(kDBRequestSuccess, pool.EndSession(u"/cat/A", next));
}

TEST_F(ConnectionPoolTest, ASessionConnectionHeldWhenThePoolStopsStaysOpenUntilItsCallGivesItBack)
{
    // Each row: the kind of session; what happens after the pool stopped before the call gives the
    // session connection back (restart; the folder met again); or the pool goes away with it held.
    const struct {
        const char* name;
        bool exclusive;
        bool restart;
        bool requestAgain;
        bool release;
    } cases[] = {
        {"session, stopped", false, false, false, true},
        {"session, restarted", false, true, false, true},
        {"session, restarted, folder met again", false, true, true, true},
        {"exclusive session, stopped", true, false, false, true},
        {"exclusive session, restarted, folder met again", true, true, true, true},
        {"session, pool destroyed while held", false, false, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ConnectionLog rowLog;
        {
            ConnectionManager rowPool;
            rowPool.SetConnectionFactory([&] { return std::make_unique<FakeConnection>(rowLog); });
            rowPool.Start(0, false);
            std::int32_t token = 0;
            ASSERT_EQ(kDBRequestSuccess, row.exclusive ? rowPool.BeginExclusiveSession(u"/cat/A", token, 2)
                                                       : rowPool.BeginSession(u"/cat/A", 0x3, token));
            CDBConnection* held = nullptr;
            ASSERT_EQ(kDBRequestSuccess, rowPool.ObtainConnection(u"/cat/A", held, token));
            // A second call with the token waits for the session connection when the pool stops.
            std::future<std::pair<int, CDBConnection*>> second;
            if (row.release) {
                second = std::async(std::launch::async, [&] {
                    CDBConnection* connection = nullptr;
                    const int code = rowPool.ObtainConnection(u"/cat/A", connection, token);
                    return std::pair{code, connection};
                });
                EXPECT_EQ(std::future_status::timeout, second.wait_for(std::chrono::milliseconds(20)));
            }

            rowPool.Stop();
            EXPECT_EQ(0, rowLog.destroyed.load());
            EXPECT_EQ(u"/cat/A/", held->GetDBPath());
            EXPECT_EQ(1, rowPool.GetOpenCount());
            if (row.restart)
                rowPool.Start(0, false);
            if (row.requestAgain) {
                CDBConnection* running = nullptr;
                ASSERT_EQ(kDBRequestSuccess, rowPool.ObtainConnection(u"/cat/A/", running, 0));
                EXPECT_NE(held, running);
                rowPool.ReleaseConnection(running);
            }
            if (row.release) {
                const int idle = rowPool.GetIdleCount();
                rowPool.ReleaseConnection(held);
                // Refused, whether it came before the pool stopped (and waited) or after.
                const auto [code, connection] = second.get();
                EXPECT_EQ(nullptr, connection);
                EXPECT_TRUE(code == kDBTokenMismatch || code == kDBPoolClosing) << code;
                EXPECT_EQ(1, rowLog.destroyed.load());
                // Closed, not kept for the folder.
                EXPECT_EQ(idle, rowPool.GetIdleCount());
                EXPECT_EQ(idle, rowPool.GetOpenCount());
                rowPool.Stop();
                EXPECT_EQ(rowLog.created.load(), rowLog.destroyed.load());
            }
        }
        // Whatever was still held closes with the pool.
        EXPECT_EQ(rowLog.created.load(), rowLog.destroyed.load());
    }
}

TEST_F(ConnectionPoolTest, AnExclusiveSessionWaitsForRunningCallsAndHoldsOffOthers)
{
    CDBConnection* running = Obtain(u"/cat/A");
    ASSERT_NE(nullptr, running);
    std::int32_t token = 0;
    auto begin = std::async(std::launch::async, [&] { return pool.BeginExclusiveSession(u"/cat/A", token, 2); });
    EXPECT_EQ(std::future_status::timeout, begin.wait_for(std::chrono::milliseconds(50)));
    pool.ReleaseConnection(running);
    ASSERT_EQ(kDBRequestSuccess, begin.get());
    EXPECT_EQ(2, log.lastMode.load());
    EXPECT_EQ(1, log.destroyed.load()); // the idle connection of the catalogue was closed

    std::int32_t second = 0;
    EXPECT_EQ(kDBBusy, pool.BeginExclusiveSession(u"/cat/A", second, 2));
    EXPECT_EQ(kDBBusy, pool.BeginSession(u"/cat/A", 0, second));

    auto held = std::async(std::launch::async, [&] { return Obtain(u"/cat/A"); });
    EXPECT_EQ(std::future_status::timeout, held.wait_for(std::chrono::milliseconds(50)));
    // Its holder works through the token meanwhile.
    CDBConnection* exclusive = Obtain(u"/cat/A", token);
    ASSERT_NE(nullptr, exclusive);
    EXPECT_EQ(2, exclusive->GetAccessMode());
    pool.ReleaseConnection(exclusive);

    EXPECT_EQ(kDBRequestSuccess, pool.EndExclusiveSession(u"/cat/A", token));
    CDBConnection* after = held.get();
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(0, after->GetAccessMode());
    pool.ReleaseConnection(after);
}

TEST_F(ConnectionPoolTest, ASessionLeftAloneEndsAfterNineThousandIdleSeconds)
{
    TestClock clock;
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "session");
        std::int32_t token = 0;
        ASSERT_EQ(kDBRequestSuccess,
                  exclusive ? pool.BeginExclusiveSession(u"/cat/A", token, 2) : pool.BeginSession(u"/cat/A", 0, token));
        // In use it never ends.
        CDBConnection* busy = Obtain(u"/cat/A", token);
        clock.AdvanceMs(20'000'000);
        pool.TimerRound();
        pool.ReleaseConnection(busy);

        clock.AdvanceMs(8'999'000);
        pool.TimerRound();
        int code = 0;
        CDBConnection* still = Obtain(u"/cat/A", token, &code);
        ASSERT_NE(nullptr, still);
        pool.ReleaseConnection(still);

        clock.AdvanceMs(9'000'000);
        pool.TimerRound();
        EXPECT_EQ(nullptr, Obtain(u"/cat/A", token, &code));
        EXPECT_EQ(kDBTokenMismatch, code);
        // The catalogue is free again.
        CDBConnection* plain = Obtain(u"/cat/A", 0, &code);
        EXPECT_EQ(kDBRequestSuccess, code);
        pool.ReleaseConnection(plain);
    }
}

TEST_F(ConnectionPoolTest, ConnectFailuresPassThroughAndCloseCatalogConnectionsEmptiesTheRing)
{
    log.connectAnswer = 1061;
    int code = 0;
    EXPECT_EQ(nullptr, Obtain(u"/cat/A", 0, &code));
    EXPECT_EQ(1061, code);
    EXPECT_EQ(0, pool.GetOpenCount());
    log.connectAnswer = 1019;
    CDBConnection* empty = Obtain(u"/cat/A", 0, &code);
    EXPECT_EQ(1019, code);
    ASSERT_NE(nullptr, empty);
    pool.ReleaseConnection(empty);
    EXPECT_EQ(1, pool.GetIdleCount());
    EXPECT_EQ(kDBRequestSuccess, pool.CloseCatalogConnections(u"/cat/A"));
    EXPECT_EQ(0, pool.GetIdleCount());
    EXPECT_EQ(0, pool.GetOpenCount());
    EXPECT_EQ(kDBNotCreated, pool.CloseCatalogConnections(u" "));
    EXPECT_NE(std::u16string::npos, pool.DumpState().find(u"current total number of connections 0"));
}

TEST_F(ConnectionPoolTest, ACallerThatFindsItsIdleConnectionIsNotHeldBehindAnotherThreadsOpen)
{
    CDBConnection* mine = Obtain(u"/cat/A");
    ASSERT_NE(nullptr, mine);
    pool.ReleaseConnection(mine);

    HeldOpen held(pool, log);
    // A worker asks for a connection of its own: this thread's idle one is left to it.
    auto worker = std::async(std::launch::async, [&] {
        CDBConnection* own = nullptr;
        const int code = pool.ObtainOwnConnection(u"/cat/A", own);
        pool.ReleaseConnection(own);
        return std::make_pair(code, own);
    });
    ASSERT_TRUE(Eventually([&] { return held.Entered(); }));

    // While that open waits, this thread's request is answered with its own idle connection.
    auto read = std::async(std::launch::async, [&] {
        CDBConnection* again = nullptr;
        pool.ObtainConnection(u"/cat/A", again, 0);
        return again;
    });
    const bool answered = Eventually([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    held.Finish(1013);
    ASSERT_TRUE(answered);
    CDBConnection* again = read.get();
    EXPECT_EQ(mine, again);

    const auto [code, own] = worker.get();
    EXPECT_EQ(kDBRequestSuccess, code);
    ASSERT_NE(nullptr, own);
    EXPECT_NE(mine, own);
    pool.ReleaseConnection(again);
    EXPECT_EQ(2, pool.GetOpenCount());
    EXPECT_EQ(2, pool.GetIdleCount());

    // The worker's connection is the older idle one, but this thread takes the one it gave back.
    CDBConnection* third = Obtain(u"/cat/A");
    EXPECT_EQ(mine, third);
    pool.ReleaseConnection(third);
}

TEST_F(ConnectionPoolTest, ACallerForOwnConnectionTakesItsOwnIdleOneOrOpensBelowTheLimit)
{
    // Each row: the limit, whether this thread gave back an idle connection, whether another did
    // (taking it back once more and giving it back again, when othersAgain) and whether that thread
    // has ended since; which one ObtainOwnConnection then takes.
    enum class Taken { Mine, Others, New };
    const struct {
        const char* name;
        int limit;
        bool mine;
        bool others;
        bool othersEnded;
        Taken taken;
        bool othersAgain = false;
    } cases[] = {
        {"its own idle one first", 10, true, true, true, Taken::Mine},
        {"a new one below the limit, leaving a running thread's", 10, false, true, false, Taken::New},
        {"an ended thread's below the limit, rather than a new one", 10, false, true, true, Taken::Others},
        {"a running thread's at the limit", 1, false, true, false, Taken::Others},
        {"a new one when none is idle", 10, false, false, false, Taken::New},
        {"a new one, leaving a running thread's that it took back", 10, false, true, false, Taken::New, true},
        {"an ended thread's that it had taken back", 10, false, true, true, Taken::Others, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionLog rowLog;
        ConnectionManager rowPool;
        rowPool.SetConnectionFactory([&] { return std::make_unique<FakeConnection>(rowLog); });
        rowPool.Start(c.limit, false);
        CDBConnection* mine = nullptr;
        CDBConnection* others = nullptr;
        if (c.mine)
            rowPool.ObtainConnection(u"/cat/A", mine, 0);
        if (c.others)
            rowPool.ObtainConnection(u"/cat/A", others, 0);
        // The other thread gives its connection back, then ends or waits until the row is done.
        std::promise<void> released, rowDone;
        std::thread other;
        if (others) {
            other = std::thread([&] {
                rowPool.ReleaseConnection(others);
                if (c.othersAgain) {
                    CDBConnection* again = nullptr;
                    rowPool.ObtainConnection(u"/cat/A", again, 0);
                    EXPECT_EQ(others, again);
                    rowPool.ReleaseConnection(again);
                }
                released.set_value();
                if (!c.othersEnded)
                    rowDone.get_future().wait();
            });
            released.get_future().wait();
            if (c.othersEnded)
                other.join();
        }
        if (mine)
            rowPool.ReleaseConnection(mine);
        const int created = rowLog.created;

        CDBConnection* taken = nullptr;
        EXPECT_EQ(kDBRequestSuccess, rowPool.ObtainOwnConnection(u"/cat/A", taken));
        rowDone.set_value();
        if (other.joinable())
            other.join();
        ASSERT_NE(nullptr, taken);
        switch (c.taken) {
        case Taken::Mine: EXPECT_EQ(mine, taken); break;
        case Taken::Others: EXPECT_EQ(others, taken); break;
        case Taken::New:
            EXPECT_NE(mine, taken);
            EXPECT_NE(others, taken);
            break;
        }
        EXPECT_EQ(created + (c.taken == Taken::New ? 1 : 0), rowLog.created.load());
        EXPECT_EQ(0, rowLog.destroyed.load());
        rowPool.ReleaseConnection(taken);
        rowPool.Stop();
    }
}

TEST_F(ConnectionPoolTest, AnOpenThatFailsGivesItsSlotToTheCallerQueuedMeanwhile)
{
    pool.Start(1, false);
    HeldOpen held(pool, log);
    auto first = std::async(std::launch::async, [&] {
        int code = 0;
        CDBConnection* connection = Obtain(u"/cat/A", 0, &code);
        return std::make_pair(code, connection);
    });
    ASSERT_TRUE(Eventually([&] { return held.Entered(); }));
    // The open in progress holds the only slot: the next caller queues.
    auto second = std::async(std::launch::async, [&] { return Obtain(u"/cat/B"); });
    ASSERT_TRUE(Eventually([&] { return pool.GetWaiterCount() == 1; }));
    held.Finish(1061);

    const auto [code, failed] = first.get();
    EXPECT_EQ(1061, code);
    EXPECT_EQ(nullptr, failed);
    const bool served = Eventually([&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    if (!served)
        pool.Stop(); // lets a stranded caller leave, so the test fails instead of hanging
    ASSERT_TRUE(served);
    CDBConnection* b = second.get();
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(u"/cat/B/", b->GetDBPath());
    EXPECT_EQ(1, pool.GetOpenCount());
    pool.ReleaseConnection(b);
}

} // namespace
