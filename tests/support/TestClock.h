#pragma once
// The test clock: the monotonic clock under GetTickCount, timeGetTime and QueryPerformanceCounter, moved by
// hand, and the window timers (SetTimer) held until the test fires them. A test of a delay says: before
// the delay nothing happened; fire the timer: it happens. One clock at a time, on the windows' thread.

#include "platform/kernel/Timing.h"
#include "platform/window/WindowFunctions.h"

#include <QTimer>

#include <atomic>

namespace orquil::test {

class TestClock {
public:
    TestClock()
    {
        Now() = 10'000'000'000LL;
        orquil::SetClockHook(&Read);
        orquil::window::HoldTimers(true);
    }
    ~TestClock()
    {
        orquil::window::HoldTimers(false);
        orquil::SetClockHook(nullptr);
    }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void AdvanceMs(long long ms) { Now() += ms * 1'000'000; }

    /// The period of a window timer set since the clock was made; 0 when it is not set.
    static UINT Period(HWND hwnd, UINT_PTR id) { return orquil::window::GetTimerPeriod(hwnd, id); }
    /// Moves the clock by the timer's period and delivers its tick; false when it is not set.
    bool Fire(HWND hwnd, UINT_PTR id)
    {
        const UINT period = Period(hwnd, id);
        if (period == 0)
            return false;
        AdvanceMs(period);
        return orquil::window::FireTimer(hwnd, id) != FALSE;
    }
    /// The same for a Qt timer of an object without a window: a single-shot one stops first, as at its end.
    bool Fire(QTimer& timer)
    {
        if (!timer.isActive())
            return false;
        AdvanceMs(timer.interval());
        if (timer.isSingleShot())
            timer.stop();
        return QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
    }

private:
    static std::atomic<long long>& Now()
    {
        static std::atomic<long long> now{0};
        return now;
    }
    static LONGLONG Read() { return Now().load(); }
};

} // namespace orquil::test
