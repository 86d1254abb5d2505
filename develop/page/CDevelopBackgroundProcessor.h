#pragma once
// The develop page's proof: a full render of the current settings on a worker thread of its own,
// with a develop processor of its own. The page hands it copies of the settings and the request,
// then takes the finished proof, waits for it or throws it away.
//
// One plain thread at a time. Cancelling is cooperative: an atomic flag the processor's filters
// poll through the settings' progress call-back, and a condition variable that ends the short
// grace wait at the worker's start. Cancel joins the worker, so nothing it uses goes while it runs.

#include "imaging/CDIBPtr.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/DevelopRequest.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

/// Whether two requests render the same: every scalar equal (a NaN never is), the same three
/// source buffers (identity, not content), the same patch cache, RAW settings and camera curves.
bool IsSameDevelopRequest(const DevelopRequest& a, const DevelopRequest& b);

class CDevelopBackgroundProcessor {
public:
    /// The grace wait at a worker's start: a proof cancelled within it develops nothing.
    static constexpr std::chrono::milliseconds kGracePeriod{50};

    /// With the pipeline's installed processor, else the develop processor itself.
    CDevelopBackgroundProcessor();
    explicit CDevelopBackgroundProcessor(std::unique_ptr<CDevelopProcessorBase> processor);
    ~CDevelopBackgroundProcessor();
    CDevelopBackgroundProcessor(const CDevelopBackgroundProcessor&) = delete;
    CDevelopBackgroundProcessor& operator=(const CDevelopBackgroundProcessor&) = delete;

    /// FALSE, nothing changed, while a proof runs.
    BOOL SetDevelopSettings(const CDevelopParams& settings);
    void GetDevelopSettings(CDevelopParams& settings) const;
    BOOL SetRequest(const DevelopRequest& request);
    void GetRequest(DevelopRequest& request) const;

    /// Stops a running proof, then starts one of the settings and request; FALSE without a source.
    BOOL Start();
    /// FALSE when nothing runs; otherwise stops the worker, waits for it and drops both images.
    BOOL Cancel();
    /// FALSE when nothing runs or the worker did not end within the time.
    BOOL Wait(DWORD milliseconds);
    BOOL IsRunning() const { return m_running.load() ? TRUE : FALSE; }
    /// FALSE while running; otherwise drops the processor's caches, the request's images and both images.
    BOOL ClearCaches();
    /// The finished proof (null when none); read it only while idle.
    void GetResult(CDIBPtr& result) const;
    void DropResult();
    /// Whether pixel buffers ran short while the last proof was made; read it only while idle.
    bool RanShortOfMemory() const { return m_shortOfMemory.load(); }
    /// TRUE only while running a proof of exactly these settings and this request.
    BOOL IsProofFor(const CDevelopParams& settings, const DevelopRequest& request) const;

    /// Tests set another grace period.
    void SetGracePeriod(std::chrono::milliseconds period) { m_grace = period; }

private:
    static int ShouldContinue(void* self, int done, int total);
    void ProcessThread();
    /// Joins an ended worker nobody waited for.
    void JoinWorker();

    CDevelopParams m_settings;
    /// The worker's own copy: filters may write into the block they run with.
    CDevelopParams m_workSettings;
    std::unique_ptr<CDevelopProcessorBase> m_processor;
    DevelopRequest m_request;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_shortOfMemory{false};
    /// The worker's end, for Wait with a limit.
    std::mutex m_lock;
    std::condition_variable m_signal;
    bool m_ended = true;
    std::atomic<int> m_workerTid{0};
    CDIBPtr m_source;
    CDIBPtr m_result;
    std::chrono::milliseconds m_grace = kGracePeriod;
};
