#pragma once
// The re-entrant lock of an item's record. A large folder takes it several times for each of its
// items, almost always free: taking and letting it go is then one atomic operation each, with no
// call into the thread library, and the lock takes 16 bytes of the item instead of 40. A thread
// that finds it held by another sleeps in the kernel until it is let go.

#include <atomic>
#include <cstdint>

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

class RecordLock {
public:
    RecordLock() = default;
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    void lock()
    {
        const pthread_t self = ::pthread_self();
        // Only this thread ever writes its own id here, so seeing it means this thread holds the lock.
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        std::uint32_t free = kFree;
        if (!m_state.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            WaitForIt();
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    bool try_lock()
    {
        const pthread_t self = ::pthread_self();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return true;
        }
        std::uint32_t free = kFree;
        if (!m_state.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
        return true;
    }

    void unlock()
    {
        if (--m_depth != 0)
            return;
        m_owner.store(pthread_t{}, std::memory_order_relaxed);
        if (m_state.exchange(kFree, std::memory_order_release) == kWaited)
            WakeOne();
    }

private:
    static constexpr std::uint32_t kFree = 0;
    static constexpr std::uint32_t kHeld = 1;
    /// Held, and another thread may be asleep waiting for it.
    static constexpr std::uint32_t kWaited = 2;

    [[gnu::noinline]] void WaitForIt()
    {
        // Marked as waited for before sleeping, so the holder's letting go wakes a sleeper.
        while (m_state.exchange(kWaited, std::memory_order_acquire) != kFree)
            ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_state), FUTEX_WAIT_PRIVATE, kWaited, nullptr,
                      nullptr, 0);
    }
    [[gnu::noinline]] void WakeOne()
    {
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

    std::atomic<std::uint32_t> m_state{kFree};
    /// How many times the holder has taken it; only the holder reads or writes it.
    std::uint32_t m_depth = 0;
    std::atomic<pthread_t> m_owner{};
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
};
