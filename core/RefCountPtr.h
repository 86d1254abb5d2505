#pragma once
// The counted owning holder of a shared object. Counts change atomically, so holders of one
// object may be copied and released on different threads; one holder object belongs to one thread.

#include <atomic>
#include <cstdint>
#include <utility>

template <class T> struct CRefCountRep {
    explicit CRefCountRep(T* object) : m_object(object) {}
    T* m_object;
    std::atomic<std::int32_t> m_count{0};
};

template <class T, class Rep = CRefCountRep<T>, class Ptr = T*> class RefCountPtr {
public:
    RefCountPtr() = default;
    /// Takes ownership of a new object; a null object gives an empty holder.
    explicit RefCountPtr(Ptr object)
    {
        if (object) {
            m_rep = new Rep(object);
            m_rep->m_count.fetch_add(1, std::memory_order_relaxed);
        }
    }
    RefCountPtr(const RefCountPtr& other) : m_rep(other.m_rep) { AddRef(); }
    RefCountPtr(RefCountPtr&& other) noexcept : m_rep(std::exchange(other.m_rep, nullptr)) {}
    RefCountPtr& operator=(const RefCountPtr& other)
    {
        Assign(other);
        return *this;
    }
    RefCountPtr& operator=(RefCountPtr&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_rep = std::exchange(other.m_rep, nullptr);
        }
        return *this;
    }
    ~RefCountPtr() { Release(); }

    /// Drops this holder's reference; the last one deletes the object. The holder is empty afterwards.
    void Release()
    {
        Rep* rep = std::exchange(m_rep, nullptr);
        if (!rep)
            return;
        if (rep->m_count.fetch_sub(1, std::memory_order_acq_rel) <= 1) {
            delete rep->m_object;
            delete rep;
        }
    }

    void Assign(const RefCountPtr& other)
    {
        if (m_rep == other.m_rep)
            return;
        Release();
        m_rep = other.m_rep;
        AddRef();
    }

    Ptr Get() const { return m_rep ? m_rep->m_object : nullptr; }
    Ptr operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool IsNull() const { return m_rep == nullptr; }
    explicit operator bool() const { return m_rep != nullptr; }
    /// Number of holders sharing the object (0 for an empty holder).
    std::int32_t GetRefCount() const { return m_rep ? m_rep->m_count.load(std::memory_order_relaxed) : 0; }

    friend bool operator==(const RefCountPtr& a, const RefCountPtr& b) { return a.m_rep == b.m_rep; }

private:
    void AddRef()
    {
        if (m_rep)
            m_rep->m_count.fetch_add(1, std::memory_order_relaxed);
    }

    Rep* m_rep = nullptr;
};
