#pragma once
// Synchronous notification: an observable calls each of its observers, in the order they were
// added, on the notifying thread. The list lock is held for the whole pass and is not
// re-entrant: an Update must not add, remove or notify on the observable that calls it.

#include "core/PointerList.h"
#include "core/Semaphore.h"

#include <cstdint>

class Observable;

class Observer {
public:
    virtual bool IsObserving() { return true; }
    /// Called with the notifying observable and the hint; the answer is not used.
    virtual bool Update(Observable* observable, void* hint);

protected:
    ~Observer() = default;
};

class Observable {
public:
    Observable();
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;
    ~Observable() = default;

    /// 1, or 0 when out of memory. An observer added twice is notified twice.
    int AddObserver(Observer* observer);
    /// Removes the first entry equal to the observer; 1 when it was present.
    int RemoveObserver(Observer* observer);
    int DeleteObservers();
    int NotifyObservers(void* hint);
    int NotifyObserversIfChanged(void* hint);
    /// Each answers the previous changed flag.
    std::int32_t SetChanged();
    std::int32_t ClearChanged();
    std::int32_t HasChanged();
    std::int32_t CountObservers();

private:
    class Locked;

    PointerList m_observers;
    Semaphore m_lock{0, 1};
    std::int32_t m_changed = 0;
};
