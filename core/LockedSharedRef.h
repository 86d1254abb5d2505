#pragma once
// A counted holder whose shared rep carries a recursive lock guarding the object.
// Option groups are handed out as borrowed instances: their owner deletes the object, so the
// last holder frees only the rep. Owned instances delete the object with the last holder.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

enum class SharedObjectOwnership { Borrowed, Owned };

template <class T, SharedObjectOwnership Ownership = SharedObjectOwnership::Borrowed> class LockedSharedRef {
    struct Rep {
        explicit Rep(T* object) : m_object(object) {}
        T* m_object;
        std::atomic<std::int32_t> m_count{0};
        std::recursive_mutex m_lock;
    };

public:
    /// Enters the rep's lock on the first Lock and leaves it at its end. Takes no reference:
    /// it must not outlive a holder of the same rep.
    class Guard {
    public:
        explicit Guard(Rep* rep) : m_rep(rep) {}
        Guard(Guard&& other) noexcept
            : m_rep(std::exchange(other.m_rep, nullptr)), m_entered(std::exchange(other.m_entered, false))
        {
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() { Unlock(); }

        /// Enters the lock once and answers the object (null for an empty holder).
        T* Lock()
        {
            if (!m_rep)
                return nullptr;
            if (!m_entered) {
                m_rep->m_lock.lock();
                m_entered = true;
            }
            return m_rep->m_object;
        }

        void Unlock()
        {
            if (m_entered) {
                m_entered = false;
                m_rep->m_lock.unlock();
            }
        }

    private:
        Rep* m_rep;
        bool m_entered = false;
    };

    LockedSharedRef() = default;
    explicit LockedSharedRef(T* object) { Reset(object); }
    LockedSharedRef(const LockedSharedRef& other) : m_rep(other.m_rep) { AddRef(); }
    LockedSharedRef(LockedSharedRef&& other) noexcept : m_rep(std::exchange(other.m_rep, nullptr)) {}
    LockedSharedRef& operator=(const LockedSharedRef& other)
    {
        Assign(other);
        return *this;
    }
    LockedSharedRef& operator=(LockedSharedRef&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_rep = std::exchange(other.m_rep, nullptr);
        }
        return *this;
    }
    ~LockedSharedRef() { Release(); }

    /// Releases the current rep; a non-null object gets a new rep with one reference.
    void Reset(T* object)
    {
        Release();
        if (object) {
            m_rep = new Rep(object);
            m_rep->m_count.fetch_add(1, std::memory_order_relaxed);
        }
    }

    void Assign(const LockedSharedRef& other)
    {
        if (m_rep == other.m_rep)
            return;
        Release();
        m_rep = other.m_rep;
        AddRef();
    }

    /// Drops this holder's reference; the holder is empty afterwards.
    void Release()
    {
        Rep* rep = std::exchange(m_rep, nullptr);
        if (!rep || rep->m_count.fetch_sub(1, std::memory_order_acq_rel) > 1)
            return;
        if constexpr (Ownership == SharedObjectOwnership::Owned) {
            // The rep goes too when the object's destructor throws.
            struct FreeRep {
                Rep* rep;
                ~FreeRep() { delete rep; }
            } freeRep{rep};
            delete rep->m_object;
        } else {
            delete rep;
        }
    }

    Guard GetGuard() const { return Guard(m_rep); }

    bool IsNull() const { return m_rep == nullptr; }
    explicit operator bool() const { return m_rep != nullptr; }
    std::int32_t GetRefCount() const { return m_rep ? m_rep->m_count.load(std::memory_order_relaxed) : 0; }
    friend bool operator==(const LockedSharedRef& a, const LockedSharedRef& b) { return a.m_rep == b.m_rep; }

private:
    void AddRef()
    {
        if (m_rep)
            m_rep->m_count.fetch_add(1, std::memory_order_relaxed);
    }

    Rep* m_rep = nullptr;
};

template <class T> using OwningLockedSharedRef = LockedSharedRef<T, SharedObjectOwnership::Owned>;
