#pragma once
// The program's one pool of open catalogue connections. Operations borrow a connection for a
// catalogue folder and give it back; released connections stay open for reuse. The pool caps the
// number of open connections, queues callers when none can be opened, and carries the two kinds of
// catalogue session: a session (one connection kept in optimisation mode for its holder) and an
// exclusive session (the only connection to the catalogue, all other callers held back).
//
// Locks: the pool lock and an entry lock are never held together. A connection opens outside the
// pool lock, on a slot reserved under it, so an open (they take turns program-wide) holds up no
// caller that finds an idle connection.

#include "catalog/requests/DBRequestCodes.h"
#include "core/IndexedTupleTable.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

class CDBConnection;

class ConnectionManager {
public:
    static constexpr int kDefaultLimit = 10;
    static constexpr int kMaxWaiters = 20;
    /// A session left unused this long ends by itself.
    static constexpr std::uint32_t kSessionIdleMs = 9000u * 1000u;

    using ConnectionFactory = std::function<std::unique_ptr<CDBConnection>()>;

    ConnectionManager();
    ~ConnectionManager();
    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;

    static ConnectionManager& Global();

    /// Where new connections come from (a plain CDBConnection by default).
    void SetConnectionFactory(ConnectionFactory factory);

    /// A non-zero limit replaces the limit of open connections; starts the timer thread. 513.
    int Start(int limit, bool runTimer = true);
    void Stop();
    bool IsClosing() const { return m_closing.load(); }

    /// 513 with a connection, 1019 with one to a folder without a catalogue, else a code without one.
    /// An idle connection the calling thread gave back is taken before one another thread gave back.
    int ObtainConnection(const std::u16string& path, CDBConnection*& connection, std::int32_t token);
    /// As ObtainConnection without a token, but below the limit the idle connections other threads
    /// gave back are left to them and a new one is opened: a worker borrows and returns one before
    /// it holds anything another thread waits for, so its later requests find a connection of its own.
    /// One given back by a thread that has since ended is nobody's and is taken first.
    int ObtainOwnConnection(const std::u16string& path, CDBConnection*& connection);
    void ReleaseConnection(CDBConnection* connection);
    int BeginExclusiveSession(std::u16string path, std::int32_t& token, int accessMode);
    int BeginSession(std::u16string path, std::uint32_t optimizationFlags, std::int32_t& token);
    int EndExclusiveSession(std::u16string path, std::int32_t token);
    int EndSession(std::u16string path, std::int32_t token);
    int CloseCatalogConnections(std::u16string path);
    /// The pool state as text lines (also written to the debug output).
    std::u16string DumpState();

    /// One round of the timer: ends sessions idle for kSessionIdleMs (the timer thread runs it every second).
    void TimerRound();

    int GetOpenCount();
    int GetIdleCount();
    int GetWaiterCount();
    int GetEntryCount();
    /// The key a path becomes: no trailing spaces, a trailing separator.
    static std::u16string NormalizePath(std::u16string path);

private:
    struct Entry;
    struct Idle {
        std::unique_ptr<CDBConnection> connection;
        Entry* entry;
        std::thread::id returner; // the thread that gave it back
        std::weak_ptr<const int> returnerLife; // expires when that thread ends
    };
    /// A connection a call holds and the entry that lent it, so that its release needs no lookup.
    struct Lent {
        CDBConnection* connection;
        Entry* entry;
        bool session = false; // the entry's session connection, taken with its token
        // The life of the thread that took it, when that thread had given it back before: handed
        // on to the connection's idle place again, so a thread's run of calls copies no shared count.
        std::thread::id taker{};
        std::weak_ptr<const int> takerLife{};
    };
    struct Waiter {
        std::u16string path;
        bool woken = false;
        CDBConnection* handed = nullptr;
    };
    enum class Kind { Ordinary, Session, Exclusive };

    Entry* FindEntry(std::u16string& path);
    /// The entry of a path (normalised or not) that the table holds, or null.
    Entry* LookUpEntry(std::u16string_view path);
    /// Remembers the entry the table gave for a path, unless the pool stopped since stopCount was read.
    void RememberEntry(const std::u16string& normalized, Entry* entry, std::uint64_t stopCount);
    int Obtain(const std::u16string& path, CDBConnection*& connection, std::int32_t token, bool own);
    /// own: below the limit, open a new connection rather than take one another thread gave back.
    int GetConnection(Entry& entry, const std::u16string& path, Kind kind, int mode, std::uint32_t flags,
                      CDBConnection*& out, std::int32_t* token, bool own = false);
    void HandOut(Entry& entry, CDBConnection* connection, Kind kind, std::uint32_t flags, std::int32_t* token);
    /// With the pool lock held: an ordinary call's connection leaves the pool.
    /// life: the taking thread's life, when it is the thread that gave the connection back.
    void LendLocked(Entry& entry, CDBConnection* connection, std::weak_ptr<const int> life = {},
                    std::thread::id taker = {});
    /// Gives back a connection that no ordinary call of this pool holds (a session's, or one lent
    /// by an entry the pool has since dropped).
    void ReleaseOther(CDBConnection* connection, Entry* lender);
    /// Gives back the session connection a call took with its token; closes it when the pool
    /// stopped while the call held it.
    void ReleaseSession(CDBConnection* connection, Entry& entry);
    void Undo(Entry& entry, Kind kind);
    /// With the pool lock held.
    /// entry: the pool entry of the connection's catalogue, as its caller found it.
    /// life: the releasing thread's life, self its id, when the caller has them at hand.
    void HandOverLocked(CDBConnection* connection, Entry* entry, std::weak_ptr<const int> life = {},
                        std::thread::id self = {});
    void DestroyLocked(CDBConnection* connection);
    void WakeFirstLocked(CDBConnection* connection);
    int EndAnySession(std::u16string path, std::int32_t token, bool exclusive);
    /// Ends the entry's session whatever happens; the result of writing what its bulk mode held.
    int EndSessionOf(Entry& entry, std::unique_lock<std::mutex>& entryLock);
    void TimerThread();
    std::vector<Entry*> SnapshotEntries();

    // What every call reads and changes lies together, so that a call touches few lines of the pool.
    // m_stops moves on under the lock of the known entries; it is read without it to tell whether
    // an entry a thread found before is still known.
    alignas(64) std::atomic<std::uint64_t> m_stops{0};
    const std::uint64_t m_serial; // this pool among all made in the program
    std::atomic<bool> m_closing{false};
    int m_inside = 0; // callers inside GetConnection, so Stop can let them leave
    std::mutex m_lock; // the pool lock
    std::vector<Idle> m_idle; // oldest first; a vector, so a request costs no allocation
    std::vector<Lent> m_lent; // in no order; few, so searched
    int m_waiting = 0; // the size of m_waiters, beside the rest that every call reads
    int m_limit = kDefaultLimit;
    int m_open = 0;

    CIndexedTupleTable m_table{2, 23};
    std::mutex m_entriesLock; // owns the entries; they live until the pool is destroyed
    std::vector<std::unique_ptr<Entry>> m_entries;
    // The table's rows by path, so that a call does not search the table three times: filled from
    // the table and emptied with it when the pool stops.
    // Keyed by the normalised path without its final separator, so that a path as a caller spells it
    // is looked up without building its normalised form.
    struct KnownHash {
        using is_transparent = void;
        // The folders of one pool mostly differ near their ends: the length and the last units
        // spread them, and a long path costs no more to hash than a short one.
        std::size_t operator()(std::u16string_view key) const
        {
            constexpr std::size_t kTail = 16;
            const std::u16string_view tail = key.size() > kTail ? key.substr(key.size() - kTail) : key;
            return std::hash<std::u16string_view>{}(tail) ^ (key.size() * 0x9e3779b97f4a7c15ull);
        }
    };
    struct KnownEqual {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const
        {
            return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
        }
    };
    std::shared_mutex m_knownLock;
    std::unordered_map<std::u16string, Entry*, KnownHash, KnownEqual> m_known;

    std::condition_variable m_wake;
    std::deque<Waiter*> m_waiters;
    std::atomic<std::int32_t> m_nextToken{0};

    std::mutex m_sessionEndedLock;
    std::condition_variable m_sessionEnded;
    int m_exclusiveWaiters = 0;

    std::mutex m_timerLock;
    std::condition_variable m_timerWake;
    bool m_timerStop = false;
    std::thread m_timer;

    std::mutex m_factoryLock;
    ConnectionFactory m_factory;
};
