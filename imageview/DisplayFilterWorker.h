#pragma once
// Sharpening what the view shows reduced: after a paint, a worker thread runs a filter over the
// pixels just drawn and posts WM_USER+634 to the view, which repaints with the result. One worker
// per view; the filter kinds are 0 edge convolution, 1 negative, 2 unsharp mask (the default),
// 3 vibrance. Any other kind gives no result.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CImageFilter;
class CFilterParams;

inline constexpr UINT WM_DISPLAY_FILTER_DONE = WM_USER + 634;

/// A filter of a kind with its parameter block set up as the view runs it.
struct DisplayFilter {
    std::unique_ptr<CImageFilter> filter;
    std::unique_ptr<CFilterParams> params;
};
using DisplayFilterMaker = std::function<DisplayFilter()>;
/// Puts a maker in place of the kind's own filter for every view's worker; an empty maker gives the
/// kind its own filter back.
void RegisterDisplayFilter(int kind, DisplayFilterMaker maker);
/// The filter a worker runs for the kind: a registered maker's, else the view's own; empty for a
/// kind that has neither.
DisplayFilter MakeDisplayFilter(int kind);

class DisplayFilterWorker {
public:
    /// What a request is recognised by: the source and destination rectangles, the row count and
    /// the extra value.
    struct Request {
        RECT source{};
        RECT destination{};
        int rows = 0;
        int extra = 0;
        bool operator==(const Request& other) const;
    };

    DisplayFilterWorker() = default;
    ~DisplayFilterWorker() { Stop(); }
    DisplayFilterWorker(const DisplayFilterWorker&) = delete;
    DisplayFilterWorker& operator=(const DisplayFilterWorker&) = delete;

    /// Turns the worker on or off for the window; off stops it and drops its result.
    void Switch(bool on, HWND window);
    bool IsEnabled() const { return m_enabled; }
    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }

    /// Filters the bitmap on the worker (reduced first to reduceTo when that is given and differs
    /// from its size); a repeated request only redraws a result that is there.
    void Start(const CDIBPtr& source, const Request& request, bool smaller, SIZE reduceTo = {});
    /// Whether the last request (and so the result, once there) is this one.
    bool IsLastRequest(const Request& request) const { return m_hasLastRequest && request == m_lastRequest; }
    /// Waits for a running filter (which it asks to stop) and forgets the last request and result.
    void Stop();
    /// The result; null while the thread runs.
    CDIBPtr GetResult() const;
    bool IsRunning() const { return m_running.load(); }
    bool IsSmallerResult() const { return m_smallerResult; }
    /// How many filter runs have started (a repeated request starts none).
    int GetRunCount() const { return m_runs; }

private:
    struct Job {
        CDIBPtr source;
        HWND window = nullptr;
        std::atomic<bool> keepGoing{true};
        CDIBPtr result;
        int kind = 2;
        SIZE reduceTo{};
    };
    static void Run(Job* job, std::atomic<bool>* running);
    void Join();

    HWND m_window = nullptr;
    std::unique_ptr<Job> m_job = std::make_unique<Job>();
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    bool m_smallerResult = false;
    bool m_hasLastRequest = false;
    Request m_lastRequest;
    int m_kind = 2;
    bool m_enabled = false;
    int m_runs = 0;
};
