#pragma once
// The hand-over between a query's work and its reader: the work posts results (blocking while the
// queue is full), the reader takes them (blocking while it is empty and the work still runs).
// Cancelling frees the results nobody took, with the deleter of the queue's result kind.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

/// The result kind of a conversion's queue: its progress entries carry texts (std::u16string),
/// its final entry, after a success, the list files the older catalogue held.
inline constexpr int kConversionResultKind = 9;
struct CDBConvertedListFiles {
    std::vector<std::u16string> paths;
};

class CQueryResultQueue {
public:
    using Deleter = void (*)(void* data);
    struct Result {
        void* data = nullptr;
        std::int32_t code = 0;
        std::int64_t value = 0;
    };
    static constexpr std::size_t kCapacity = 16;

    /// One deleter per result kind; a kind without one owns no data.
    static void RegisterResultKind(int kind, Deleter deleter);
    static Deleter DeleterFor(int kind);

    explicit CQueryResultQueue(int resultKind);
    ~CQueryResultQueue();
    CQueryResultQueue(const CQueryResultQueue&) = delete;
    CQueryResultQueue& operator=(const CQueryResultQueue&) = delete;

    /// Queues a result; 0 (data freed) once the queue was cancelled or finished.
    int Post(void* data, std::int32_t code, std::int64_t value);
    /// The next result; false when nothing more will come.
    bool Take(Result& result);
    /// Stops the queue: results not taken are freed and blocked threads woken.
    void Cancel();
    /// The work will post no more.
    void Finish();
    /// True while the work may still post.
    bool IsActive();
    bool IsCancelled();
    int GetResultKind() const { return m_kind; }

private:
    void Free(void* data) const;

    const int m_kind;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Result> m_results;
    bool m_cancelled = false;
    bool m_finished = false;
};
