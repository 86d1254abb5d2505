#include "catalog/requests/ConnectionManager.h"

#include "catalog/interface/CDBConnection.h"
#include "core/DebugPrint.h"
#include "platform/base/Text.h"
#include "platform/kernel/Timing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

struct ConnectionManager::Entry {
    // What every ordinary call reads and changes comes first, so that a call touches one line of
    // the entry.
    // 1 session, 2 exclusive session; changed under the lock, read without it by an ordinary call
    // on its way in.
    std::atomic<std::uint8_t> flags{0};
    // Set when the pool stops and its table forgets the entry: what it lent is not kept for it.
    std::atomic<bool> dropped{false};
    // Shared users (ordinary calls and a session) against one exclusive holder. Either side may be
    // released by another thread than the one that entered (the timer ends sessions). Every call
    // enters and leaves: a shared user does so on the counter alone, and the lock serves the waits
    // (a shared user's for the exclusive holder to leave, the exclusive one's for the last shared
    // user), each side looking at the other's counter after changing its own.
    static constexpr std::uint32_t kExclusiveHeld = 0x80000000u;
    std::atomic<std::uint32_t> access{0}; // the shared users, with kExclusiveHeld while it is held
    std::atomic<int> exclusiveWaiting{0}; // exclusive takers waiting for the shared users to leave

    std::u16string path;
    std::mutex lock;
    bool counting = false;  // the idle countdown runs (no call uses the session connection)
    std::uint32_t idleSince = 0;
    CDBConnection* session = nullptr;
    // The session connection while a call holds it through the token. Stop leaves it open for that
    // call; its release closes it.
    CDBConnection* held = nullptr;
    std::int32_t token = 0;

    // Held by a caller while it uses the session connection.
    std::mutex gateLock;
    std::condition_variable gateCv;
    bool gateHeld = false;

    // The waits of the shared users and the exclusive takers (see access).
    std::mutex accessLock;
    std::condition_variable accessCv;

    void TakeGate()
    {
        std::unique_lock guard(gateLock);
        gateCv.wait(guard, [&] { return !gateHeld; });
        gateHeld = true;
    }
    void GiveGate()
    {
        {
            std::lock_guard guard(gateLock);
            gateHeld = false;
        }
        gateCv.notify_one();
    }
    bool TryEnterShared()
    {
        std::uint32_t now = access.load();
        while (!(now & kExclusiveHeld))
            if (access.compare_exchange_weak(now, now + 1))
                return true;
        return false;
    }
    void EnterShared()
    {
        if (TryEnterShared())
            return;
        std::unique_lock guard(accessLock);
        accessCv.wait(guard, [&] { return TryEnterShared(); });
    }
    void LeaveShared()
    {
        std::uint32_t now = access.load();
        while ((now & ~kExclusiveHeld) != 0 && !access.compare_exchange_weak(now, now - 1)) {
        }
        if (exclusiveWaiting.load() != 0) {
            // Taken so that a taker between its look at the counter and its wait is not missed.
            {
                std::lock_guard guard(accessLock);
            }
            accessCv.notify_all();
        }
    }
    void TakeExclusive()
    {
        std::unique_lock guard(accessLock);
        ++exclusiveWaiting;
        accessCv.wait(guard, [&] {
            std::uint32_t none = 0;
            return access.compare_exchange_strong(none, kExclusiveHeld);
        });
        --exclusiveWaiting;
    }
    void GiveExclusive()
    {
        {
            std::lock_guard guard(accessLock);
            access.fetch_and(~kExclusiveHeld);
        }
        accessCv.notify_all();
    }
};

namespace {

/// Lives as long as the calling thread: what a thread gave back is nobody's once it has ended.
const std::shared_ptr<const int>& ThreadLife()
{
    thread_local const auto life = std::make_shared<const int>(0);
    return life;
}

constexpr int kPoolConnected = 1013;
constexpr int kPoolNoCatalog = 1019;

CByteBuffer PathKey(const std::u16string& path)
{
    return CByteBuffer(path.c_str(), static_cast<std::uint32_t>((path.size() + 1) * sizeof(char16_t)));
}

/// The key of the known entries: the path normalised, without its final separator (what the path
/// is without trailing spaces and one final separator); empty for a path that names no folder.
std::optional<std::u16string_view> KnownKey(std::u16string_view path)
{
    while (!path.empty() && path.back() == u' ')
        path.remove_suffix(1);
    if (path.empty())
        return std::nullopt;
    if (path.back() == u'/')
        path.remove_suffix(1);
    return path;
}

} // namespace

namespace {

std::atomic<std::uint64_t> g_poolSerials{0};

} // namespace

ConnectionManager::ConnectionManager() : m_serial(g_poolSerials.fetch_add(1, std::memory_order_relaxed) + 1) {}

ConnectionManager::~ConnectionManager()
{
    Stop();
    // Session connections still held: their calls can no longer give them back.
    std::lock_guard pool(m_lock);
    for (const Lent& lent : m_lent)
        if (lent.session)
            DestroyLocked(lent.connection);
    m_lent.clear();
}

ConnectionManager& ConnectionManager::Global()
{
    static ConnectionManager pool;
    return pool;
}

void ConnectionManager::SetConnectionFactory(ConnectionFactory factory)
{
    std::lock_guard guard(m_factoryLock);
    m_factory = std::move(factory);
}

std::u16string ConnectionManager::NormalizePath(std::u16string path)
{
    while (!path.empty() && path.back() == u' ')
        path.pop_back();
    if (!path.empty() && path.back() != u'/')
        path.push_back(u'/');
    return path;
}

int ConnectionManager::Start(int limit, bool runTimer)
{
    {
        std::lock_guard guard(m_lock);
        if (limit != 0)
            m_limit = limit;
    }
    m_closing = false;
    if (runTimer && !m_timer.joinable()) {
        {
            std::lock_guard guard(m_timerLock);
            m_timerStop = false;
        }
        m_timer = std::thread([this] { TimerThread(); });
    }
    return kDBRequestSuccess;
}

void ConnectionManager::RememberEntry(const std::u16string& normalized, Entry* entry, std::uint64_t stopCount)
{
    const auto key = KnownKey(normalized);
    if (!key)
        return;
    std::unique_lock guard(m_knownLock);
    if (m_stops == stopCount)
        m_known.emplace(std::u16string(*key), entry);
}

ConnectionManager::Entry* ConnectionManager::LookUpEntry(std::u16string_view path)
{
    const auto key = KnownKey(path);
    if (!key)
        return nullptr;
    // The entry this thread found last: a thread's run of requests to one catalogue takes neither
    // the lock of the known entries nor a hash. It holds while this pool has not stopped since
    // (only a stop forgets known entries); the serial tells a pool made where an old one was.
    struct LastKnown {
        std::uint64_t pool = 0;
        std::uint64_t stops = 0;
        std::u16string key;
        Entry* entry = nullptr;
    };
    thread_local LastKnown last;
    const std::uint64_t stops = m_stops.load(std::memory_order_acquire);
    if (last.pool == m_serial && last.stops == stops && KnownEqual{}(last.key, *key))
        return last.entry;
    std::uint64_t stopCount = 0;
    {
        std::shared_lock guard(m_knownLock);
        if (auto it = m_known.find(*key); it != m_known.end()) {
            last.pool = m_serial;
            last.stops = m_stops.load(std::memory_order_relaxed);
            last.key.assign(*key);
            last.entry = it->second;
            return it->second;
        }
        stopCount = m_stops;
    }
    const std::u16string normalized = NormalizePath(std::u16string(path));
    CTuple row = m_table.Find(0, PathKey(normalized));
    if (row.GetFieldCount() != 2)
        return nullptr;
    Entry* entry = nullptr;
    std::memcpy(&entry, row.GetField(1).GetData(), sizeof entry);
    RememberEntry(normalized, entry, stopCount);
    return entry;
}

ConnectionManager::Entry* ConnectionManager::FindEntry(std::u16string& path)
{
    path = NormalizePath(std::move(path));
    if (path.empty())
        return nullptr;
    if (Entry* known = LookUpEntry(path))
        return known;
    std::uint64_t stopCount = 0;
    {
        std::shared_lock guard(m_knownLock);
        stopCount = m_stops;
    }
    const CByteBuffer key = PathKey(path);
    CTuple existing;
    auto created = std::make_unique<Entry>();
    created->path = path;
    CTuple row(2);
    row.SetField(0, key);
    row.SetField(1, CByteBuffer::Of(created.get()));
    bool found = false;
    if (!m_table.FindOrInsert(0, key, existing, row, found))
        return nullptr;
    if (found) {
        Entry* entry = nullptr;
        std::memcpy(&entry, existing.GetField(1).GetData(), sizeof entry);
        RememberEntry(path, entry, stopCount);
        return entry;
    }
    Entry* entry = created.get();
    {
        std::lock_guard guard(m_entriesLock);
        m_entries.push_back(std::move(created));
    }
    RememberEntry(path, entry, stopCount);
    // The engine's log of an earlier run.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(orquil::text::Utf16ToUtf8(path)) / "C4.log", ignored);
    return entry;
}

std::vector<ConnectionManager::Entry*> ConnectionManager::SnapshotEntries()
{
    std::vector<CTuple> rows;
    m_table.GetAllRows(rows);
    std::vector<Entry*> entries;
    for (const CTuple& row : rows) {
        Entry* entry = nullptr;
        std::memcpy(&entry, row.GetField(1).GetData(), sizeof entry);
        entries.push_back(entry);
    }
    return entries;
}

int ConnectionManager::ObtainConnection(const std::u16string& path, CDBConnection*& connection, std::int32_t token)
{
    return Obtain(path, connection, token, false);
}

int ConnectionManager::ObtainOwnConnection(const std::u16string& path, CDBConnection*& connection)
{
    return Obtain(path, connection, 0, true);
}

int ConnectionManager::Obtain(const std::u16string& path, CDBConnection*& connection, std::int32_t token, bool own)
{
    connection = nullptr;
    if (m_closing)
        return kDBPoolClosing;
    // A folder met before is found as the caller spells it; only a new one is normalised.
    Entry* entry = LookUpEntry(path);
    if (!entry) {
        std::u16string normalized = path;
        entry = FindEntry(normalized);
    }
    if (!entry)
        return kDBNotCreated;
    // An ordinary call while no exclusive session is begun or held goes in without the entry's
    // lock; one begun meanwhile waits for it to leave, as for a call that came just before.
    if (token == 0 && !(entry->flags & 2) && entry->TryEnterShared())
        return GetConnection(*entry, entry->path, Kind::Ordinary, 0, 0, connection, nullptr, own);
    std::unique_lock entryLock(entry->lock);
    if (token != 0) {
        if (!entry->session || entry->token != token)
            return kDBTokenMismatch;
        if (entry->flags == 0)
            return kDBNoSession;
        entryLock.unlock();
        entry->TakeGate();
        entryLock.lock();
        if (entry->session && entry->token == token && entry->flags != 0) {
            entry->counting = false;
            entry->held = entry->session;
            connection = entry->session;
            entryLock.unlock();
            // Recorded before the caller has it, so its release always finds the entry, even
            // after the pool stopped and forgot the entry.
            std::lock_guard pool(m_lock);
            m_lent.push_back(Lent{connection, entry, true});
            return kDBRequestSuccess;
        }
        entryLock.unlock();
        entry->GiveGate();
        return kDBTokenMismatch;
    }
    while (entry->flags & 2) {
        entryLock.unlock();
        {
            std::unique_lock waitLock(m_sessionEndedLock);
            ++m_exclusiveWaiters;
            if (!m_closing)
                m_sessionEnded.wait_for(waitLock, std::chrono::milliseconds(500));
            --m_exclusiveWaiters;
        }
        if (m_closing)
            return kDBPoolClosing;
        entryLock.lock();
    }
    entry->EnterShared();
    entryLock.unlock();
    // The entry's path is the folder's normalised path, which it was made for.
    return GetConnection(*entry, entry->path, Kind::Ordinary, 0, 0, connection, nullptr, own);
}

int ConnectionManager::GetConnection(Entry& entry, const std::u16string& path, Kind kind, int mode, std::uint32_t flags,
                                     CDBConnection*& out, std::int32_t* token, bool own)
{
    out = nullptr;
    std::unique_lock pool(m_lock);
    ++m_inside;
    const auto finish = [&](int code) {
        if (!pool.owns_lock())
            pool.lock();
        --m_inside;
        // Only Stop waits for callers to leave, and it sets the closing state before it waits.
        const bool closing = m_closing;
        pool.unlock();
        if (closing)
            m_wake.notify_all();
        return code;
    };
    // An ordinary call's connection is handed out under the lock already held; a session's takes
    // the entry lock, which is never held with the pool lock.
    const auto give = [&](CDBConnection* connection) {
        if (kind == Kind::Ordinary) {
            LendLocked(entry, connection);
        } else {
            pool.unlock();
            HandOut(entry, connection, kind, flags, token);
        }
        out = connection;
    };
    const auto undo = [&](int code) {
        pool.unlock();
        Undo(entry, kind);
        return finish(code);
    };
    if (m_closing)
        return undo(kDBPoolClosing);
    if (m_waiting >= kMaxWaiters)
        return undo(kDBBusy);

    // New requests never overtake queued ones.
    bool mustWait = m_waiting != 0;
    if (!mustWait) {
        if (kind != Kind::Exclusive) {
            // The thread that gave a connection back takes it again first: a thread that opened
            // one is not left to open another (and wait its turn) because another took it.
            // A worker for its own connection takes one whose thread has ended before opening:
            // every scan runs on a new thread, and each would otherwise open one more.
            const std::thread::id self = std::this_thread::get_id();
            auto chosen = m_idle.end();
            bool chosenOrphan = false;
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
                if (it->entry != &entry)
                    continue;
                if (it->returner == self) {
                    chosen = it;
                    break;
                }
                if (own && m_open < m_limit) {
                    if (!chosenOrphan && it->returnerLife.expired()) {
                        chosen = it;
                        chosenOrphan = true;
                    }
                } else if (chosen == m_idle.end()) {
                    chosen = it;
                }
            }
            if (chosen != m_idle.end()) {
                CDBConnection* connection = chosen->connection.release();
                const bool again = kind == Kind::Ordinary && chosen->returner == self;
                std::weak_ptr<const int> life;
                if (again)
                    life = std::move(chosen->returnerLife);
                // Out of the list while the lock is held: a session's hand-out lets go of it.
                m_idle.erase(chosen);
                if (again) {
                    LendLocked(entry, connection, std::move(life), self);
                    out = connection;
                } else {
                    give(connection);
                }
                return finish(kDBRequestSuccess);
            }
        } else {
            for (auto it = m_idle.begin(); it != m_idle.end();) {
                if (it->entry != &entry) {
                    ++it;
                    continue;
                }
                DestroyLocked(it->connection.release());
                it = m_idle.erase(it);
                WakeFirstLocked(nullptr);
            }
        }
    }

    Waiter waiter;
    waiter.path = path;
    bool wokenBefore = false;
    for (;;) {
        if (!mustWait) {
            if (m_open < m_limit) {
                // The slot is taken under the lock; the open, which waits its turn with every
                // other open of the program, runs without it.
                ++m_open;
                pool.unlock();
                std::unique_ptr<CDBConnection> connection;
                {
                    std::lock_guard guard(m_factoryLock);
                    connection = m_factory ? m_factory() : std::make_unique<CDBConnection>();
                }
                const int code =
                    connection ? connection->Connect(path, kind == Kind::Exclusive ? mode : 0) : kDBNotCreated;
                const bool opened = code == kPoolConnected || code == kPoolNoCatalog;
                if (!opened)
                    connection.reset();
                pool.lock();
                if (!opened || m_closing) {
                    DestroyLocked(connection.release());
                    // A caller queued while the slot was taken may open in it now.
                    WakeFirstLocked(nullptr);
                    return undo(opened ? kDBPoolClosing : code);
                }
                give(connection.release());
                return finish(code == kPoolConnected ? kDBRequestSuccess : kPoolNoCatalog);
            }
            if (!m_idle.empty()) {
                // At the limit: the oldest idle connection of any catalogue makes room.
                DestroyLocked(m_idle.front().connection.release());
                m_idle.erase(m_idle.begin());
                continue;
            }
        }
        mustWait = false;
        waiter.woken = false;
        waiter.handed = nullptr;
        if (wokenBefore)
            m_waiters.push_front(&waiter);
        else
            m_waiters.push_back(&waiter);
        ++m_waiting;
        wokenBefore = true;
        m_wake.wait(pool, [&] { return waiter.woken; });
        if (m_closing) {
            if (waiter.handed)
                DestroyLocked(waiter.handed);
            return undo(kDBPoolClosing);
        }
        if (waiter.handed) {
            if (kind != Kind::Exclusive && waiter.handed->IsConnected()) {
                give(waiter.handed);
                return finish(kDBRequestSuccess);
            }
            DestroyLocked(waiter.handed);
        }
    }
}

void ConnectionManager::HandOut(Entry& entry, CDBConnection* connection, Kind kind, std::uint32_t flags,
                                std::int32_t* token)
{
    if (kind == Kind::Ordinary)
        return;
    std::lock_guard guard(entry.lock);
    std::int32_t next = 0;
    while (next == 0)
        next = ++m_nextToken;
    entry.session = connection;
    entry.token = next;
    entry.counting = true;
    entry.idleSince = GetTickCount();
    if (kind == Kind::Session)
        connection->StartOptimization(flags);
    if (token)
        *token = next;
}

void ConnectionManager::LendLocked(Entry& entry, CDBConnection* connection, std::weak_ptr<const int> life,
                                   std::thread::id taker)
{
    Lent& lent = m_lent.emplace_back(Lent{connection, &entry});
    if (!life.expired()) {
        lent.taker = taker;
        lent.takerLife = std::move(life);
    }
}

void ConnectionManager::Undo(Entry& entry, Kind kind)
{
    switch (kind) {
    case Kind::Ordinary: entry.LeaveShared(); break;
    case Kind::Session: {
        {
            std::lock_guard guard(entry.lock);
            entry.flags &= static_cast<std::uint8_t>(~1u);
        }
        entry.LeaveShared();
        break;
    }
    case Kind::Exclusive: {
        {
            std::lock_guard guard(entry.lock);
            entry.flags &= static_cast<std::uint8_t>(~2u);
        }
        entry.GiveExclusive();
        m_sessionEnded.notify_all();
        break;
    }
    }
}

void ConnectionManager::DestroyLocked(CDBConnection* connection)
{
    delete connection;
    if (m_open > 0)
        --m_open;
}

void ConnectionManager::WakeFirstLocked(CDBConnection* connection)
{
    if (m_waiting == 0) {
        if (connection)
            DestroyLocked(connection);
        return;
    }
    Waiter* first = m_waiters.front();
    m_waiters.pop_front();
    --m_waiting;
    first->handed = connection;
    first->woken = true;
    m_wake.notify_all();
}

void ConnectionManager::HandOverLocked(CDBConnection* connection, Entry* entry, std::weak_ptr<const int> life,
                                       std::thread::id self)
{
    if (m_waiting != 0) {
        if (m_waiters.front()->path != connection->GetDBPath() || !connection->IsConnected()) {
            DestroyLocked(connection);
            WakeFirstLocked(nullptr);
        } else {
            WakeFirstLocked(connection);
        }
        return;
    }
    if (m_closing || !connection->IsConnected()) {
        DestroyLocked(connection);
        return;
    }
    if (!entry) {
        DestroyLocked(connection);
        return;
    }
    if (life.expired())
        life = ThreadLife();
    if (self == std::thread::id())
        self = std::this_thread::get_id();
    m_idle.push_back(Idle{std::unique_ptr<CDBConnection>(connection), entry, self, std::move(life)});
}

void ConnectionManager::ReleaseConnection(CDBConnection* connection)
{
    if (!connection)
        return;
    Entry* lender = nullptr;
    bool handedOver = false;
    bool session = false;
    {
        std::lock_guard pool(m_lock);
        const auto it = std::find_if(m_lent.begin(), m_lent.end(),
                                     [&](const Lent& lent) { return lent.connection == connection; });
        if (it != m_lent.end()) {
            lender = it->entry;
            session = it->session;
            // A live life recorded for this thread's id is this thread's: no other live thread has it.
            const std::thread::id self = std::this_thread::get_id();
            std::weak_ptr<const int> life;
            if (it->taker == self)
                life = std::move(it->takerLife);
            if (&*it != &m_lent.back())
                *it = std::move(m_lent.back());
            m_lent.pop_back();
            if (!session && !lender->dropped) {
                HandOverLocked(connection, lender, std::move(life), self);
                handedOver = true;
            }
        }
    }
    if (session)
        ReleaseSession(connection, *lender);
    else if (handedOver)
        lender->LeaveShared();
    else
        ReleaseOther(connection, lender);
}

void ConnectionManager::ReleaseSession(CDBConnection* connection, Entry& entry)
{
    bool close = false;
    {
        std::lock_guard entryLock(entry.lock);
        if (entry.held == connection)
            entry.held = nullptr;
        if (entry.flags != 0 && entry.session == connection) {
            entry.counting = true;
            entry.idleSince = GetTickCount();
        } else {
            // The pool stopped while the call held it.
            close = true;
        }
    }
    if (close) {
        std::lock_guard pool(m_lock);
        DestroyLocked(connection);
    }
    entry.GiveGate();
}

void ConnectionManager::ReleaseOther(CDBConnection* connection, Entry* lender)
{
    Entry* entry = LookUpEntry(connection->GetDBPath());
    if (!entry) {
        // Given back after the pool stopped: nothing keeps it any more.
        {
            std::lock_guard pool(m_lock);
            DestroyLocked(connection);
        }
        if (lender)
            lender->LeaveShared();
        return;
    }
    {
        std::unique_lock entryLock(entry->lock);
        if (entry->flags != 0 && entry->session == connection) {
            entry->counting = true;
            entry->idleSince = GetTickCount();
            entryLock.unlock();
            entry->GiveGate();
            return;
        }
    }
    {
        std::lock_guard pool(m_lock);
        HandOverLocked(connection, entry);
    }
    // A connection lent before the pool stopped counts against the entry that lent it, not against
    // the folder's entry of today.
    (lender ? lender : entry)->LeaveShared();
}

int ConnectionManager::BeginExclusiveSession(std::u16string path, std::int32_t& token, int accessMode)
{
    if (accessMode == 0)
        return kDBExclusiveRefused;
    if (m_closing)
        return kDBPoolClosing;
    Entry* entry = FindEntry(path);
    if (!entry)
        return kDBNotCreated;
    {
        std::lock_guard guard(entry->lock);
        if (entry->flags & 2)
            return kDBBusy;
        entry->flags |= 2;
    }
    // Waits until every running call on this catalogue has given its connection back.
    entry->TakeExclusive();
    CDBConnection* connection = nullptr;
    return GetConnection(*entry, path, Kind::Exclusive, accessMode, 0, connection, &token);
}

int ConnectionManager::BeginSession(std::u16string path, std::uint32_t optimizationFlags, std::int32_t& token)
{
    if (m_closing)
        return kDBPoolClosing;
    Entry* entry = FindEntry(path);
    if (!entry)
        return kDBNotCreated;
    {
        std::lock_guard guard(entry->lock);
        if (entry->flags & 3)
            return kDBBusy;
        entry->flags |= 1;
        entry->EnterShared();
    }
    CDBConnection* connection = nullptr;
    return GetConnection(*entry, path, Kind::Session, 0, optimizationFlags, connection, &token);
}

int ConnectionManager::EndExclusiveSession(std::u16string path, std::int32_t token)
{
    return EndAnySession(std::move(path), token, true);
}

int ConnectionManager::EndSession(std::u16string path, std::int32_t token)
{
    return EndAnySession(std::move(path), token, false);
}

int ConnectionManager::EndAnySession(std::u16string path, std::int32_t token, bool exclusive)
{
    (void)exclusive; // the entry knows which kind of session it holds
    if (token == 0)
        return kDBTokenMismatch;
    if (m_closing)
        return kDBPoolClosing;
    Entry* entry = FindEntry(path);
    if (!entry)
        return kDBNotCreated;
    std::unique_lock entryLock(entry->lock);
    if (!entry->session || entry->token != token)
        return kDBNoSession;
    entryLock.unlock();
    entry->TakeGate(); // waits for a call in progress
    entryLock.lock();
    if (!entry->session || entry->token != token) {
        entryLock.unlock();
        entry->GiveGate();
        return kDBNoSession;
    }
    const int rc = EndSessionOf(*entry, entryLock);
    entry->GiveGate();
    return rc;
}

int ConnectionManager::EndSessionOf(Entry& entry, std::unique_lock<std::mutex>& entryLock)
{
    CDBConnection* connection = entry.session;
    const bool wasExclusive = (entry.flags & 2) != 0;
    int rc = kDBRequestSuccess;
    if (wasExclusive) {
        connection->Disconnect();
        entry.flags &= static_cast<std::uint8_t>(~2u);
    } else {
        // The session's rows are written here: a failure is the end's result, the session ends anyway.
        rc = MapInterfaceResult(connection->EndOptimization());
        entry.flags &= static_cast<std::uint8_t>(~1u);
    }
    entry.session = nullptr;
    entry.token = 0;
    entry.counting = false;
    entryLock.unlock();
    {
        std::lock_guard pool(m_lock);
        if (wasExclusive) {
            DestroyLocked(connection);
            WakeFirstLocked(nullptr);
        } else {
            HandOverLocked(connection, &entry);
        }
    }
    if (wasExclusive) {
        entry.GiveExclusive();
        std::lock_guard guard(m_sessionEndedLock);
        m_sessionEnded.notify_all();
    } else {
        entry.LeaveShared();
    }
    return rc;
}

int ConnectionManager::CloseCatalogConnections(std::u16string path)
{
    if (m_closing)
        return kDBPoolClosing;
    Entry* entry = FindEntry(path);
    if (!entry)
        return kDBNotCreated;
    std::lock_guard pool(m_lock);
    for (auto it = m_idle.begin(); it != m_idle.end();) {
        if (it->entry != entry) {
            ++it;
            continue;
        }
        DestroyLocked(it->connection.release());
        it = m_idle.erase(it);
        WakeFirstLocked(nullptr);
    }
    return kDBRequestSuccess;
}

void ConnectionManager::TimerRound()
{
    for (Entry* entry : SnapshotEntries()) {
        if (m_closing)
            return;
        std::unique_lock entryLock(entry->lock);
        // A session in use by a call does not count down.
        if (entry->flags != 0 && entry->session && entry->counting &&
            GetTickCount() - entry->idleSince >= kSessionIdleMs)
            EndSessionOf(*entry, entryLock);
    }
}

void ConnectionManager::TimerThread()
{
    std::unique_lock guard(m_timerLock);
    while (!m_timerStop) {
        m_timerWake.wait_for(guard, std::chrono::seconds(1), [&] { return m_timerStop; });
        if (m_timerStop)
            break;
        guard.unlock();
        TimerRound();
        guard.lock();
    }
}

void ConnectionManager::Stop()
{
    m_closing = true;
    {
        std::lock_guard guard(m_sessionEndedLock);
        m_sessionEnded.notify_all();
    }
    {
        std::lock_guard guard(m_timerLock);
        m_timerStop = true;
    }
    m_timerWake.notify_all();
    if (m_timer.joinable())
        m_timer.join();
    {
        std::unique_lock pool(m_lock);
        for (Waiter* waiter : m_waiters) {
            waiter->woken = true;
            waiter->handed = nullptr;
        }
        m_waiters.clear();
        m_waiting = 0;
        m_wake.notify_all();
        // Woken callers see the closing state and leave.
        m_wake.wait_for(pool, std::chrono::milliseconds(1500), [&] { return m_inside == 0; });
        for (Idle& idle : m_idle)
            DestroyLocked(idle.connection.release());
        m_idle.clear();
    }
    std::vector<CTuple> rows;
    {
        std::unique_lock guard(m_knownLock);
        ++m_stops;
        m_known.clear();
        m_table.TakeAllRows(rows);
    }
    for (const CTuple& row : rows) {
        Entry* entry = nullptr;
        std::memcpy(&entry, row.GetField(1).GetData(), sizeof entry);
        entry->dropped = true;
        CDBConnection* session = nullptr;
        {
            std::lock_guard guard(entry->lock);
            // A call holding the session connection closes it when it gives it back.
            if (entry->held != entry->session)
                session = entry->session;
            entry->session = nullptr;
            entry->flags = 0;
            entry->counting = false;
        }
        if (session) {
            std::lock_guard pool(m_lock);
            DestroyLocked(session);
        }
    }
}

std::u16string ConnectionManager::DumpState()
{
    std::string text = "~~~~~~ConnectionManager state~~~~~~\r\n";
    char line[260];
    {
        std::lock_guard pool(m_lock);
        std::snprintf(line, sizeof line, "hashtable size %d\r\n", static_cast<int>(m_table.GetRowCount()));
        text += line;
        std::snprintf(line, sizeof line, "current total number of connections %d\r\n", m_open);
        text += line;
        std::snprintf(line, sizeof line, "idle queue size %d\r\n", static_cast<int>(m_idle.size()));
        text += line;
        if (!m_idle.empty()) {
            text += "idle queue entries: ";
            for (const Idle& idle : m_idle)
                text += orquil::text::Utf16ToUtf8(idle.connection->GetDBPath()) + ", ";
            text += "\r\n";
        }
        std::snprintf(line, sizeof line, "waiter queue size %d\r\n", static_cast<int>(m_waiters.size()));
        text += line;
        if (!m_waiters.empty()) {
            text += "waiter queue entries: ";
            for (const Waiter* waiter : m_waiters)
                text += orquil::text::Utf16ToUtf8(waiter->path) + ", ";
            text += "\r\n";
        }
    }
    const std::u16string wide = orquil::text::Utf8ToUtf16(text);
    DebugPrintf(u"%s", wide.c_str());
    return wide;
}

int ConnectionManager::GetOpenCount()
{
    std::lock_guard pool(m_lock);
    return m_open;
}

int ConnectionManager::GetIdleCount()
{
    std::lock_guard pool(m_lock);
    return static_cast<int>(m_idle.size());
}

int ConnectionManager::GetWaiterCount()
{
    std::lock_guard pool(m_lock);
    return static_cast<int>(m_waiters.size());
}

int ConnectionManager::GetEntryCount()
{
    return static_cast<int>(m_table.GetRowCount());
}
