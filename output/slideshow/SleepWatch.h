#pragma once
// The system's notice that it is about to sleep (logind's PrepareForSleep on the system bus), as a
// call-back: a full-screen show closes before the machine suspends, as it would when asked whether
// it may suspend. Without a system bus the watch stays silent.

#include <QObject>

#include <functional>

namespace orquil::slideshow {

class CSleepWatch : public QObject {
    Q_OBJECT
public:
    explicit CSleepWatch(std::function<void()> onSleep, QObject* parent = nullptr);
    ~CSleepWatch() override;

    /// Whether the system bus took the subscription.
    bool IsListening() const { return m_listening; }

public Q_SLOTS:
    /// The signal's handler: true when the sleep begins (the call-back runs), false on waking.
    void OnPrepareForSleep(bool starting);

private:
    std::function<void()> m_onSleep;
    bool m_listening = false;
};

} // namespace orquil::slideshow
