#pragma once
// A counted holder whose shared rep carries a recursive lock guarding the object.
// Option groups are handed out as borrowed instances: their owner deletes the object, so the
// last holder frees only the rep. Owned instances delete the object with the last holder.
// A holder converts to a holder of a base class that shares the same rep, and so the same lock.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <mutex>
#include <utility>

enum class SharedObjectOwnership { Borrowed, Owned };

namespace orquil::detail {

/// What every holder of one object shares, whatever type it sees the object as.
struct LockedSharedRep {
    void* m_object = nullptr;          // null once the owner has detached the object
    void (*m_delete)(void*) = nullptr; // owned instances only
    std::atomic<std::int32_t> m_count{0};
    std::recursive_mutex m_lock;
};

} // namespace orquil::detail

template <class T, SharedObjectOwnership Ownership = SharedObjectOwnership::Borrowed> class LockedSharedRef {
    using Rep = orquil::detail::LockedSharedRep;
    template <class U, SharedObjectOwnership O> friend class LockedSharedRef;

public:
    /// Enters the rep's lock on the first Lock and leaves it at its end. Takes no reference:
    /// it must not outlive a holder of the same rep.
    class Guard {
    public:
        Guard(Rep* rep, T* object) : m_rep(rep), m_object(object) {}
        Guard(Guard&& other) noexcept
            : m_rep(std::exchange(other.m_rep, nullptr)), m_object(other.m_object),
              m_entered(std::exchange(other.m_entered, false))
        {
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() { Unlock(); }

        /// Enters the lock once and answers the object (null for an empty holder or a detached object).
        T* Lock()
        {
            if (!m_rep)
                return nullptr;
            if (!m_entered) {
                m_rep->m_lock.lock();
                m_entered = true;
            }
            return m_rep->m_object ? m_object : nullptr;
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
        T* m_object;
        bool m_entered = false;
    };

    LockedSharedRef() = default;
    explicit LockedSharedRef(T* object) { Reset(object); }
    LockedSharedRef(const LockedSharedRef& other) : m_rep(other.m_rep), m_object(other.m_object) { AddRef(); }
    LockedSharedRef(LockedSharedRef&& other) noexcept
        : m_rep(std::exchange(other.m_rep, nullptr)), m_object(std::exchange(other.m_object, nullptr))
    {
    }
    /// A holder of a base class sharing the rep (and so the lock) of a holder of a derived class.
    template <class U>
    requires(!std::same_as<U, T> && std::convertible_to<U*, T*> && Ownership == SharedObjectOwnership::Borrowed)
        LockedSharedRef(const LockedSharedRef<U, Ownership>& other)
        : m_rep(other.m_rep), m_object(other.m_object)
    {
        AddRef();
    }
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
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ~LockedSharedRef() { Release(); }

    /// Releases the current rep; a non-null object gets a new rep with one reference.
    void Reset(T* object)
    {
        Release();
        if (object) {
            m_rep = new Rep;
            m_rep->m_object = object;
            if constexpr (Ownership == SharedObjectOwnership::Owned)
                m_rep->m_delete = [](void* owned) { delete static_cast<T*>(owned); };
            m_rep->m_count.fetch_add(1, std::memory_order_relaxed);
            m_object = object;
        }
    }

    void Assign(const LockedSharedRef& other)
    {
        if (m_rep == other.m_rep)
            return;
        Release();
        m_rep = other.m_rep;
        m_object = other.m_object;
        AddRef();
    }

    /// Drops this holder's reference; the holder is empty afterwards.
    void Release()
    {
        Rep* rep = std::exchange(m_rep, nullptr);
        m_object = nullptr;
        if (!rep || rep->m_count.fetch_sub(1, std::memory_order_acq_rel) > 1)
            return;
        if constexpr (Ownership == SharedObjectOwnership::Owned) {
            // The rep goes too when the object's destructor throws.
            struct FreeRep {
                Rep* rep;
                ~FreeRep() { delete rep; }
            } freeRep{rep};
            if (rep->m_object && rep->m_delete)
                rep->m_delete(rep->m_object);
        } else {
            delete rep;
        }
    }

    /// For the owner of a borrowed object about to free it: under the lock, every holder of the
    /// rep stops answering the object, so a reader still holding a copy gets null, never a freed object.
    void DetachObject()
    {
        if (!m_rep)
            return;
        std::lock_guard lock(m_rep->m_lock);
        m_rep->m_object = nullptr;
    }

    Guard GetGuard() const { return Guard(m_rep, m_object); }

    bool IsNull() const { return m_rep == nullptr; }
    explicit operator bool() const { return m_rep != nullptr; }
    std::int32_t GetRefCount() const { return m_rep ? m_rep->m_count.load(std::memory_order_relaxed) : 0; }
    /// True when both hold the same rep (whatever type each sees the object as).
    template <class U> bool SharesWith(const LockedSharedRef<U, Ownership>& other) const
    {
        return m_rep == other.m_rep;
    }
    friend bool operator==(const LockedSharedRef& a, const LockedSharedRef& b) { return a.m_rep == b.m_rep; }

private:
    void AddRef()
    {
        if (m_rep)
            m_rep->m_count.fetch_add(1, std::memory_order_relaxed);
    }

    Rep* m_rep = nullptr;
    T* m_object = nullptr;
};

template <class T> using OwningLockedSharedRef = LockedSharedRef<T, SharedObjectOwnership::Owned>;
