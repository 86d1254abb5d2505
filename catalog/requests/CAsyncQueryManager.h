#pragma once
// Runs catalogue work on a thread of its own per query, with a result queue between the work and
// its reader. A time-out thread cancels queries whose results nobody read for 60 seconds. Stop
// cancels every query, and each work function sees its next post refused (or tests the queue
// between steps), so Stop can join every query thread.

#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/requests/DBRequestCodes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CDBConnection;

class CAsyncQueryManager {
public:
    static constexpr std::uint32_t kReaderSilenceMs = 60'000;

    using WorkFunction = void (*)(CDBConnection* connection, CQueryResultQueue& queue, void* data);
    /// Gives the connection back and, when endSession is set, ends the session the query ran in.
    using ReleaseCallback = std::function<void(CDBConnection* connection, std::int32_t token, bool endSession)>;

    CAsyncQueryManager() = default;
    ~CAsyncQueryManager();
    CAsyncQueryManager(const CAsyncQueryManager&) = delete;
    CAsyncQueryManager& operator=(const CAsyncQueryManager&) = delete;

    static CAsyncQueryManager& Global();

    /// Stores the release call-back and starts the time-out thread (unless runTimer is false); non-zero.
    int Start(ReleaseCallback release, bool runTimer = true);
    void Stop();

    /// 513 with the query's identifier; 613 without a connected connection or a work function.
    int StartQuery(std::uint64_t& queryId, CDBConnection* connection, std::int32_t token, int resultKind,
                   WorkFunction work, void* data, bool endSession);
    /// 1 with a result (a non-zero code is final and ends the query), 0 when none will come.
    int GetNextResult(std::uint64_t queryId, std::int32_t& code, std::int64_t& value, void*& data);
    int CancelQuery(std::uint64_t queryId);
    /// Waits until the query's thread has given back its connection and ended its session.
    void WaitForEnd(std::uint64_t queryId);

    /// Reads the query's results in order until the final one or until report answers 1, which
    /// cancels the query. take(code, data) takes over each result's data and may turn its code into
    /// a failure, which ends the query; report(taken, code, value, final) hears kDBRequestSuccess for
    /// a result that is not the last.
    template <class Take, class Report>
    void ReadResults(std::uint64_t queryId, Take&& take, Report&& report)
    {
        for (;;) {
            std::int32_t code = 0;
            std::int64_t value = 0;
            void* data = nullptr;
            if (!GetNextResult(queryId, code, value, data))
                code = kDBNoSession;
            auto taken = take(code, data);
            const bool final = code != 0;
            if (final) {
                // The reader may end the query early; then the work must stop before the wait.
                CancelQuery(queryId);
                // A caller told "done" may start the next job at once: the session must be free by then.
                WaitForEnd(queryId);
            }
            if (report(std::move(taken), final ? code : kDBRequestSuccess, value, final) == 1) {
                CancelQuery(queryId);
                return;
            }
            if (final)
                return;
        }
    }

    /// One round of the time-out thread (it runs one every second).
    void TimeoutRound();
    int GetQueryCount();

private:
    struct Query {
        std::unique_ptr<CQueryResultQueue> queue;
        std::thread thread;
        std::atomic<bool> ended{false};
        std::mutex lock;
        std::condition_variable endedWake;
        bool counting = false; // a reader took a result and has not come back yet
        std::uint32_t lastRead = 0;
    };
    std::shared_ptr<Query> Find(std::uint64_t queryId);
    void TimeoutThread();

    std::mutex m_lock;
    std::map<std::uint64_t, std::shared_ptr<Query>> m_queries;
    std::uint64_t m_nextId = 0;
    std::atomic<int> m_state{0}; // 0 running, 1 stopping, 2 stopped
    ReleaseCallback m_release;

    std::mutex m_timerLock;
    std::condition_variable m_timerWake;
    bool m_timerStop = false;
    std::thread m_timer;
};
