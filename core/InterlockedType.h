#pragma once
// One value that several threads read and change, under a lock with a change hook.
// CWhenZero counts running background jobs: its two manual-reset events follow whether the
// value is zero, so an owner can wait for the jobs to end before it tears their state down.

#include "platform/kernel/Synch.h"

#include <cstdint>
#include <mutex>

template <class T> class CInterlockedType {
public:
    /// Enters the value's lock for a scope; every operation runs inside one.
    class Lock {
    public:
        explicit Lock(const CInterlockedType& value) : m_value(const_cast<CInterlockedType&>(value))
        {
            m_value.m_lock.lock();
            ++m_value.m_lockDepth;
        }
        ~Lock() { m_value.InterlockedTypeUnlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        CInterlockedType& m_value;
    };

    CInterlockedType() = default;
    CInterlockedType(const CInterlockedType&) = delete;
    CInterlockedType& operator=(const CInterlockedType&) = delete;
    virtual ~CInterlockedType() = default;

    T Get() const
    {
        Lock lock(*this);
        return m_value;
    }
    operator T() const { return Get(); }

protected:
    /// Runs inside the lock after each change.
    virtual void OnValueChanged(const T* /*newValue*/, const T* /*oldValue*/) {}

    void InterlockedTypeUnlock()
    {
        --m_lockDepth;
        m_lock.unlock();
    }

    mutable std::recursive_mutex m_lock;
    std::int32_t m_lockDepth = 0;
    T m_value{};
};

template <class T> class CInterlockedScalar : public CInterlockedType<T> {
    using Base = CInterlockedType<T>;

public:
    /// Stores a different value and calls the hook; setting the same value calls nothing.
    T Set(T value)
    {
        typename Base::Lock lock(*this);
        if (value != this->m_value) {
            const T old = this->m_value;
            this->m_value = value;
            this->OnValueChanged(&this->m_value, &old);
        }
        return this->m_value;
    }

    /// Postfix: answers the value from before; the hook is called without comparing.
    T Increment() { return Step(T(1)); }
    T Decrement() { return Step(T(-1)); }
    T operator++(int) { return Increment(); }
    T operator--(int) { return Decrement(); }

    /// Prefix: answers the new value; the hook is called when it differs.
    T operator++()
    {
        typename Base::Lock lock(*this);
        const T old = this->m_value;
        this->m_value = static_cast<T>(old + T(1));
        if (this->m_value != old)
            this->OnValueChanged(&this->m_value, &old);
        return this->m_value;
    }

private:
    T Step(T delta)
    {
        typename Base::Lock lock(*this);
        const T old = this->m_value;
        this->m_value = static_cast<T>(old + delta); // wraps in the width of T
        this->OnValueChanged(&this->m_value, &old);
        return old;
    }
};

template <class T> class CWhenZero : public CInterlockedScalar<T> {
    using Base = CInterlockedType<T>;

public:
    CWhenZero()
    {
        typename Base::Lock lock(*this);
        m_zeroEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        m_nonZeroEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~CWhenZero() override
    {
        typename Base::Lock lock(*this);
        CloseHandle(m_zeroEvent);
        CloseHandle(m_nonZeroEvent);
    }

    /// Signalled exactly while the value is 0.
    HANDLE GetZeroEvent() const { return m_zeroEvent; }
    /// Signalled exactly while the value is not 0.
    HANDLE GetNonZeroEvent() const { return m_nonZeroEvent; }

protected:
    void OnValueChanged(const T* newValue, const T* oldValue) override
    {
        if (*newValue == T(0) && *oldValue != T(0)) {
            SetEvent(m_zeroEvent);
            ResetEvent(m_nonZeroEvent);
        } else if (*newValue != T(0) && *oldValue == T(0)) {
            ResetEvent(m_zeroEvent);
            SetEvent(m_nonZeroEvent);
        }
    }

private:
    HANDLE m_zeroEvent = nullptr;
    HANDLE m_nonZeroEvent = nullptr;
};
