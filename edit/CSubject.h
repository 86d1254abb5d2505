#pragma once
// The observer base of the drawing tools and of the edit view's interactive tools: a page attaches
// itself to the tool it configures and hears from it only through Notify, synchronously, with data
// valid for the call alone.

#include <algorithm>
#include <vector>

class IObserver {
public:
    virtual void OnNotify(int code, void* data) = 0;

protected:
    ~IObserver() = default;
};

class CSubject {
public:
    CSubject() = default;
    virtual ~CSubject() = default;
    CSubject(const CSubject&) = delete;
    CSubject& operator=(const CSubject&) = delete;

    /// Appends the observer; one attached twice is told twice.
    void Attach(IObserver* observer) { m_observers.push_back(observer); }
    /// Removes every entry of the observer.
    void Detach(IObserver* observer) { std::erase(m_observers, observer); }
    /// Tells each observer in the order they were attached, on the calling thread. An observer may
    /// detach itself (or another) while it is told: the list is walked as it stood at the call.
    void Notify(int code, void* data)
    {
        const std::vector<IObserver*> observers = m_observers;
        for (IObserver* observer : observers)
            if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
                observer->OnNotify(code, data);
    }
    const std::vector<IObserver*>& GetObservers() const { return m_observers; }

private:
    std::vector<IObserver*> m_observers; // not owned
};
