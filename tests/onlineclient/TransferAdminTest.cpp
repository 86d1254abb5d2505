// The end of an administration and a stop that meets it: the stop returns only once the host has
// heard of the end, so that whoever stopped it may let the host go.

#include "TransferTestSupport.h"

#include "onlineclient/TransferAdmin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace orquil::test {
namespace {

class IdleTask {
public:
    void AskStop() {}
    void HardStop() {}
};

/// An administration without tasks whose end the test drives; its host hears of the end through
/// a gate the test opens.
class GatedAdmin final : public TransferAdmin<GatedAdmin, IdleTask, CUploadJob> {
public:
    GatedAdmin(ITransferAdminHost* host, CUploadJob* job)
    {
        m_host = host;
        m_job = job;
    }
    void End()
    {
        std::unique_lock guard(m_lock);
        Finish(guard);
    }

    std::promise<void> telling;
    std::shared_future<void> gate;
    std::atomic<bool> told{false};

private:
    friend class TransferAdmin<GatedAdmin, IdleTask, CUploadJob>;
    static constexpr const char16_t* kLogName = u"GatedAdmin";
    static constexpr const char16_t* kKind = u"Gated";
    static constexpr const char16_t* kStartingName = u"GATED_STARTING";
    bool TaskDone(const std::shared_ptr<IdleTask>&, std::int32_t) { return false; }
    void NotifyHostDone(std::int32_t result)
    {
        telling.set_value();
        gate.wait();
        m_host->UploadAdminDone(nullptr, result, 0);
        told = true;
    }
};

TEST(TransferAdmin, AStopThatMeetsAnEndUnderWayReturnsOnceTheHostHasHeardOfIt)
{
    RecordingAdminHost host;
    CUploadJob job;
    job.state = 4; // running
    auto admin = std::make_shared<GatedAdmin>(&host, &job);
    std::promise<void> open;
    admin->gate = open.get_future().share();
    std::future<void> heard = admin->telling.get_future();
    std::thread ending([&] { admin->End(); });
    heard.wait();
    // The end has begun and the host not heard of it yet: a stop now waits for that. The pause
    // only gives a wrong stop the time to return early; a right one cannot return before the gate
    // opens, however long the machine takes.
    std::atomic<bool> stopped{false};
    std::atomic<bool> toldWhenStopped{false};
    std::thread stopping([&] {
        admin->Stop(0);
        toldWhenStopped = admin->told.load();
        stopped = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stopped.load()) << "the stop returned while the host was still to hear of the end";
    open.set_value();
    stopping.join();
    ending.join();
    EXPECT_TRUE(toldWhenStopped.load()) << "the stop returned before the host had heard of the end";
    EXPECT_EQ(host.WaitForResult(), TRANSFER_DONE);
    // Once told, a stop returns at once.
    EXPECT_EQ(admin->Stop(0), 1);
}

} // namespace
} // namespace orquil::test
