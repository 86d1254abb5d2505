#pragma once
// The one-slot mailbox between a file list and its thumbnail fetcher: the list posts what is
// visible, the fetcher takes the newest request. A request that arrives while an older one is
// served replaces it, and a repeat of the same view neither queues nor wakes the fetcher.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

/// One visible run of a grouped list: group, first and last visible row of the group.
struct IntTriple {
    std::int32_t group = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    friend bool operator==(const IntTriple&, const IntTriple&) = default;
};

struct ThumbFetchRequest {
    enum Kind : std::int32_t { kEmpty = 0, kRange = 1, kGroups = 2 };

    std::int32_t first = -1;
    std::int32_t last = -1;
    std::int32_t perRow = -1;
    std::int32_t rows = -1;
    std::vector<IntTriple> runs;
    std::int32_t prefetchCount = -1;
    std::int32_t kind = kEmpty;

    void Clear();
    void SetRange(std::int32_t firstRow, std::int32_t lastRow, std::int32_t itemsPerRow, std::int32_t visibleRows);
    void SetGroups(const std::vector<IntTriple>& visibleRuns, std::int32_t prefetch);
    /// Range: same first and last. Groups: the same runs (the prefetch count is not compared).
    bool IsSameAs(const ThumbFetchRequest& other) const;
    /// 1 when this view starts before the other (the user moved toward the start), else 2.
    std::int32_t DirectionFrom(const ThumbFetchRequest& other) const;
};

class ThumbFetchQueue {
public:
    ThumbFetchQueue();
    ~ThumbFetchQueue();
    ThumbFetchQueue(const ThumbFetchQueue&) = delete;
    ThumbFetchQueue& operator=(const ThumbFetchQueue&) = delete;

    void PostRange(std::int32_t first, std::int32_t last, std::int32_t perRow, std::int32_t rows);
    void PostGroups(const std::vector<IntTriple>& runs, std::int32_t prefetchCount);
    /// The grouped list's form: the visible triples and how many items a page holds.
    void Post(const std::vector<IntTriple>& triples, std::int32_t itemBudget) { PostGroups(triples, itemBudget); }

    /// Blocks until a request is pending (true) or a stop was asked (false). With resets, the
    /// number of resets before the request was taken.
    bool Take(ThumbFetchRequest& request, std::int32_t& direction, std::uint32_t* resets = nullptr);
    void Stop();
    void Reset();
    bool HasPending() const;
    bool IsStopRequested() const { return m_stop.load(std::memory_order_acquire) != 0; }
    /// How many times a post or a stop woke the fetcher.
    int GetWakeCount() const;
    /// How many times the mailbox was reset: a request taken before the last reset is stale.
    std::uint32_t GetResetCount() const { return m_resets.load(std::memory_order_acquire); }

private:
    void Post(ThumbFetchRequest&& request);
    void WakeLocked();

    mutable std::mutex m_lock;
    std::condition_variable m_wakeSignal;
    bool m_signalled = false;
    std::atomic<std::int32_t> m_stop{0};
    ThumbFetchRequest m_pending;
    ThumbFetchRequest m_lastTaken;
    std::int32_t m_direction = 0;
    int m_wakeCount = 0;
    std::atomic<std::uint32_t> m_resets{0};
};
