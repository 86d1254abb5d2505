#pragma once
// Waiting on a worker for an asynchronous catalogue job's last report.

#include "catalog/requests/CProtocols.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orquil::maintenance {

/// Waits for an asynchronous job's last report; the reports come on the request thread.
class CJobWait {
public:
    CJobWait(std::function<void(int)> progress, const std::atomic<bool>* cancel)
        : m_progress(std::move(progress)), m_cancel(cancel)
    {
    }
    /// Keeps the file paths a last report hands over (with their count) in files.
    void KeepFiles(std::vector<std::u16string>* files) { m_files = files; }
    static int Callback(void* context, const CDBJobStatus& status, void* data, std::int64_t count, int done)
    {
        auto& self = *static_cast<CJobWait*>(context);
        // Otherwise data is the job's own copy of its latest text, kept by the job.
        if (self.m_progress && !done)
            self.m_progress(status.Value);
        std::lock_guard guard(self.m_lock);
        if (done && count > 0 && data && self.m_files)
            *self.m_files = *static_cast<const std::vector<std::u16string>*>(data);
        if (status.Code != kJobOk)
            self.m_last = status.Code;
        if (done) {
            self.m_done = true;
            self.m_wake.notify_all();
        }
        // A cancelled run asks the job to stop; its last report still comes.
        return self.m_cancel && self.m_cancel->load() ? 1 : 0;
    }
    /// The job's last code that was not OK (OK when every report was), or the start's own failure.
    int Wait(int started)
    {
        if (started != kJobOk)
            return started;
        std::unique_lock guard(m_lock);
        m_wake.wait(guard, [this] { return m_done; });
        return m_last;
    }

private:
    static constexpr int kJobOk = 513;
    std::function<void(int)> m_progress;
    const std::atomic<bool>* m_cancel;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::u16string>* m_files = nullptr;
    bool m_done = false;
    int m_last = kJobOk;
};

} // namespace orquil::maintenance
