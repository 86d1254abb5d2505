/*
 * Keeps a list of observers and a changed flag, and calls Update on the listed observers; the
 * methods that touch either take one lock through Locked. NotifyObservers ignores the flag, while
 * NotifyObserversIfChanged needs an earlier SetChanged and resets the flag afterwards.
 */
#include "core/Observable.h"

class Observable::Locked {
public:
    explicit Locked(Observable& owner) : m_owner(owner) { m_owner.m_lock.Wait(); }
    ~Locked() { m_owner.m_lock.Signal(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Observable& m_owner;
};

bool Observer::Update(Observable*, void*)
{
    return true;
}

Observable::Observable()
{
    // Locked waits before it signals, so one signal up front lets the first caller in.
    m_lock.Signal();
}

int Observable::AddObserver(Observer* observer)
{
    Locked lock(*this);
    return m_observers.AddTail(observer);
}

int Observable::RemoveObserver(Observer* observer)
{
    Locked lock(*this);
    return m_observers.Remove(observer);
}

int Observable::DeleteObservers()
{
    Locked lock(*this);
    m_observers.RemoveAll();
    return 1;
}

int Observable::NotifyObservers(void* hint)
{
    Locked lock(*this);
    // Update runs with the lock still held, and its result is ignored; null entries are skipped.
    for (PointerList::Node* node = m_observers.GetHead(); node; node = node->m_next) {
        if (node->m_item)
            static_cast<Observer*>(node->m_item)->Update(this, hint);
    }
    return 1;
}

int Observable::NotifyObserversIfChanged(void* hint)
{
    Locked lock(*this);
    if (m_changed) {
        for (PointerList::Node* node = m_observers.GetHead(); node; node = node->m_next) {
            if (node->m_item)
                static_cast<Observer*>(node->m_item)->Update(this, hint);
        }
        // Reset only after the loop, so observers are called while the flag is still set.
        m_changed = 0;
    }
    return 1;
}

std::int32_t Observable::SetChanged()
{
    Locked lock(*this);
    const std::int32_t previous = m_changed;
    m_changed = 1;
    return previous;
}

std::int32_t Observable::ClearChanged()
{
    Locked lock(*this);
    const std::int32_t previous = m_changed;
    m_changed = 0;
    return previous;
}

std::int32_t Observable::HasChanged()
{
    Locked lock(*this);
    return m_changed;
}

std::int32_t Observable::CountObservers()
{
    Locked lock(*this);
    return m_observers.GetCount();
}
