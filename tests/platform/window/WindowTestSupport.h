#pragma once
// Shared by the window tests: a Qt core application and a window that records its messages.

#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/PumpUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace orquil::test {

/// The process's QCoreApplication, made once on the main thread.
inline void EnsureCoreApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives until the process ends
}

using orquil::test::PumpUntil;

struct ReceivedMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::thread::id thread;
};

/// Records every message at or above WM_USER, WM_TIMER and WM_CLOSE; a handler may answer.
class RecordingWindow : public CWindowBase {
public:
    ~RecordingWindow() override { DestroyHandle(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER || message == WM_TIMER || message == WM_CLOSE) {
            received.push_back({message, wParam, lParam, std::this_thread::get_id()});
            count.fetch_add(1);
        }
        if (handler)
            return handler(message, wParam, lParam);
        return CWindowBase::WindowProc(message, wParam, lParam);
    }

    std::size_t CountOf(UINT message, WPARAM wParam) const
    {
        std::size_t n = 0;
        for (const ReceivedMessage& r : received)
            n += r.message == message && r.wParam == wParam;
        return n;
    }

    std::vector<ReceivedMessage> received; // touched on the window's thread only
    std::atomic<int> count{0};
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
};

} // namespace orquil::test
