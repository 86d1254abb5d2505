#pragma once
// Waiting in a test for another thread to reach a state: a condition, never a fixed time. The limit
// only ends a hung test; it is not a timing.

#include <chrono>
#include <functional>
#include <thread>

namespace orquil::test {

inline constexpr std::chrono::milliseconds kHungTestLimit{60000};

/// Checks done until it holds, with step run between checks (a test clock moved on, say); false
/// only when it still does not at the limit.
inline bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step = {},
                      std::chrono::milliseconds limit = kHungTestLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        if (step)
            step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace orquil::test
