/*
 * Turns committed hive changes into signalled events for the registrations waiting on them. Arm
 * stores a registration, starts the watcher thread on first use and wakes it; Loop sleeps in poll
 * until a stamp file event, a wake or the timeout calls for a look, and Scan then compares the
 * registrations with the change rows of their hives. The mutex guards the registrations and the
 * folder watches, and methods ending in Locked expect the caller to hold it. Scan releases it
 * while it queries a hive, so registrations may come and go in between.
 */
#include "platform/registry/ChangeNotifier.h"

#include "platform/base/LastError.h"
#include "platform/kernel/Synch.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace orquil::registry {
namespace {

// A change whose stamp was missed (a writer killed between commit and stamp) is still found
// by this periodic look.
constexpr int kPollIntervalMs = 2000;
constexpr char kStampSuffix[] = ".changes";

// True when path lies strictly below ancestor ("" is the hive root).
bool Below(const std::string& path, const std::string& ancestor)
{
    if (ancestor.empty())
        return !path.empty();
    // The separator check keeps siblings with a common prefix apart: "soft\x" is below "soft", but
    // "software" is not.
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
           path[ancestor.size()] == '\\';
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

ChangeNotifier::~ChangeNotifier()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // The stop flag has to be set before this wake, or the thread could look, find no stop and
    // sleep until its next timeout. The join comes before the closes because Loop polls both
    // descriptors, and it runs without the mutex because Loop needs that to read the flag.
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_wake >= 0)
        ::close(m_wake);
}

// The event handle is only stored and signalled here, never closed. When the watcher cannot be
// started, nothing is registered and the error comes from errno.
LONG ChangeNotifier::Arm(std::uintptr_t owner, const std::shared_ptr<Hive>& hive, const std::string& path, bool subtree,
                         DWORD filter, HANDLE event, std::int64_t armedSeq, std::uint64_t generation)
{
    {
        std::lock_guard lock(m_mutex);
        if (!StartLocked())
            return orquil::ErrnoToWinError(errno);
        Registration r;
        r.id = m_nextId++;
        r.owner = owner;
        r.hive = hive;
        r.path = path;
        r.subtree = subtree;
        r.filter = filter;
        r.event = event;
        r.armedSeq = armedSeq;
        r.generation = generation;
        m_registrations.push_back(std::move(r));
        WatchLocked(hive->File().parent_path());
    }
    // A change may have been committed between reading armedSeq and now; look once more.
    Wake();
    return ERROR_SUCCESS;
}

void ChangeNotifier::OwnerClosed(std::uintptr_t owner)
{
    std::lock_guard lock(m_mutex);
    auto closed = std::stable_partition(m_registrations.begin(), m_registrations.end(),
                                        [owner](const Registration& r) { return r.owner != owner; });
    // Signalled before the erase, so that a waiter on a closed key is released instead of waiting
    // for a change that can no longer reach it.
    for (auto it = closed; it != m_registrations.end(); ++it)
        SetEvent(it->event);
    m_registrations.erase(closed, m_registrations.end());
    UnwatchUnusedLocked();
}

// Descriptors that were opened before a failure are kept, so a later call retries only what is
// still missing. Both exist before the thread starts, which lets Loop read them without the mutex.
bool ChangeNotifier::StartLocked()
{
    if (m_thread.joinable())
        return true;
    if (m_inotify < 0)
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_wake < 0)
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_inotify < 0 || m_wake < 0)
        return false;
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        // Arm builds its result from errno, which a C++ exception does not set.
        errno = EAGAIN;
        return false;
    }
    return true;
}

void ChangeNotifier::WatchLocked(const std::filesystem::path& folder)
{
    const std::string key = folder.string();
    // Hives in the same folder share one watch.
    if (key.empty() || m_watches.count(key))
        return;
    const int wd = ::inotify_add_watch(m_inotify, key.c_str(),
                                       IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR);
    // Without a watch (a folder that vanished) the periodic look still finds changes.
    if (wd >= 0)
        m_watches.emplace(key, wd);
}

void ChangeNotifier::UnwatchUnusedLocked()
{
    std::set<std::string> used;
    for (const Registration& r : m_registrations)
        used.insert(r.hive->File().parent_path().string());
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (used.count(it->first)) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(m_inotify, it->second);
        it = m_watches.erase(it);
    }
}

void ChangeNotifier::Wake()
{
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
    }
}

void ChangeNotifier::Loop()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, kPollIntervalMs);
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        if (ready < 0 && errno != EINTR)
            return;
        // A timeout looks as well, and so does a wake from Arm, since neither leaves a stamp event
        // behind.
        bool look = ready == 0 || (fds[1].revents & POLLIN);
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            // Reading resets the eventfd counter, so several wakes before this point cost one
            // scan; left unread, it would make every poll return at once.
            [[maybe_unused]] ssize_t n = ::read(m_wake, &count, sizeof count);
        }
        if (fds[0].revents & POLLIN) {
            for (;;) {
                const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                for (ssize_t at = 0; at < n;) {
                    const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
                    // An overflow record carries no file name and means events were lost, so it
                    // has to trigger a look by itself. Events for other files in the folder, such
                    // as the hive's own, do not.
                    if ((ev->mask & IN_Q_OVERFLOW) || (ev->len > 0 && EndsWith(ev->name, kStampSuffix)))
                        look = true;
                    // The length includes the padding after the name, so this lands on the next
                    // record.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                }
            }
        }
        if (look)
            Scan();
    }
}

void ChangeNotifier::Scan()
{
    // Oldest armed sequence per hive, read without holding the lock across SQLite.
    std::vector<std::pair<std::shared_ptr<Hive>, std::int64_t>> hives;
    {
        std::lock_guard lock(m_mutex);
        for (const Registration& r : m_registrations) {
            auto it = std::find_if(hives.begin(), hives.end(), [&](const auto& h) { return h.first == r.hive; });
            if (it == hives.end())
                hives.emplace_back(r.hive, r.armedSeq);
            else
                it->second = std::min(it->second, r.armedSeq);
        }
    }
    for (const auto& entry : hives) {
        // A named variable, not a structured binding: lambdas below capture it.
        const std::shared_ptr<Hive>& hive = entry.first;
        const std::int64_t since = entry.second;
        std::vector<ChangeRow> changes;
        std::int64_t oldestKept = 0;
        std::uint64_t generation = 0;
        // After a failed read the registrations stay armed and the next look tries again.
        if (hive->ChangesSince(since, changes, oldestKept, generation) != ERROR_SUCCESS)
            continue;

        std::lock_guard lock(m_mutex);
        auto fired = std::stable_partition(m_registrations.begin(), m_registrations.end(), [&](const Registration& r) {
            if (r.hive != hive)
                return true;
            // With armedSeq 10, an oldest kept row of 11 leaves no gap, while 12 means that row 11
            // is gone and may have matched. An empty change table gives 0 and does not fire.
            if (r.generation != generation || oldestKept > r.armedSeq + 1)
                return false; // the hive was replaced, or changes were pruned unseen
            for (const ChangeRow& c : changes) {
                if (c.seq <= r.armedSeq || !(c.filter & r.filter))
                    continue;
                // A tree change also reaches downwards: one recorded at "a" fires a registration
                // on "a\b", even without subtree.
                if (c.path == r.path || (r.subtree && Below(c.path, r.path)) || (c.tree && Below(r.path, c.path)))
                    return false;
            }
            return true;
        });
        for (auto it = fired; it != m_registrations.end(); ++it)
            SetEvent(it->event);
        m_registrations.erase(fired, m_registrations.end());
        UnwatchUnusedLocked();
    }
}

} // namespace orquil::registry
