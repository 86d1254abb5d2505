#pragma once
// Moves a number linearly from a start to an end value over a time and reports it at a fixed
// interval: as a message to a target window (lParam = the value truncated) or through a
// call-back. Runs on the thread that starts it; ticks come from that thread's event loop.

#include "core/DeltaTimer.h"
#include "platform/base/WinTypes.h"

#include <memory>

class QTimer;

class CValueAnimator {
public:
    using Callback = void (*)(void* userData, double value);

    CValueAnimator();
    ~CValueAnimator();
    CValueAnimator(const CValueAnimator&) = delete;
    CValueAnimator& operator=(const CValueAnimator&) = delete;

    void SetCallback(Callback callback, void* userData);
    /// Restarts from startValue; false (idle) when the values are equal, the duration or the
    /// interval is 0, or no timer can be had. The period is the interval in whole milliseconds.
    bool Start(double duration, double interval, double startValue, double endValue, HWND target = nullptr,
               UINT message = 0x0400, WPARAM wParam = 0);
    bool Stop();
    bool IsRunning() const;
    /// Idle: the end value; running: start + min(elapsed, duration) × (end - start) / duration.
    double GetValue() const;
    /// One tick: stops when the time is up (so the last report is the end value), then reports.
    void OnTimer();

private:
    std::unique_ptr<QTimer> m_timer;
    HWND m_target = nullptr;
    UINT m_message = 0x0400;
    WPARAM m_wParam = 0;
    double m_duration = 0, m_interval = 0, m_start = 0, m_end = 0, m_delta = 0;
    void* m_userData = nullptr;
    Callback m_callback = nullptr;
    DeltaTimer m_stopwatch;
};
