#pragma once
// Waiting in a test for work that events or other threads finish: a condition, never a fixed time.
// The limit only ends a hung test; it is not a timing.

#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace orquil::test {

/// Runs the calling thread's events until done holds; false only when it still does not at the limit.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kHungTestLimit)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Leaves the core to the threads being waited for.
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    return PumpUntil(done, std::chrono::milliseconds(milliseconds));
}

} // namespace orquil::test
