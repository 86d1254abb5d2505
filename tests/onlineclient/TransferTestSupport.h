#pragma once
// A host for the transfer administrations in tests: it records what they report and lets a test wait
// for the end of a job.

#include "onlineclient/CUploadAdmin.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orquil::test {

class RecordingAdminHost : public ITransferAdminHost {
public:
    bool UploadAdminDone(CUploadAdmin*, std::int32_t result, std::int32_t code) override { return Done(result, code); }
    bool DownloadAdminDone(CDownloadAdmin*, std::int32_t result, std::int32_t code) override
    {
        return Done(result, code);
    }
    void ReportUploadBytes(std::uint64_t bytes) override { reportedBytes += bytes; }
    void ReportDownloadBytes(std::uint64_t bytes) override { reportedBytes += bytes; }
    std::recursive_mutex& JobLock() override { return jobLock; }

    /// The result of the next job end; -100 when none came within a generous limit.
    std::int32_t WaitForResult(int count = 1)
    {
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(120), [&] { return ends >= count; });
        return ends >= count ? lastResult : -100;
    }

    std::recursive_mutex jobLock;
    std::atomic<std::uint64_t> reportedBytes{0};
    std::mutex lock;
    std::condition_variable changed;
    int ends = 0;
    std::int32_t lastResult = -100;

private:
    bool Done(std::int32_t result, std::int32_t)
    {
        std::lock_guard guard(lock);
        lastResult = result;
        ++ends;
        changed.notify_all();
        return true;
    }
};

} // namespace orquil::test
