// Catalogue optimisation as a synchronous operation and as an asynchronous job through the
// started request layer, on a real catalogue.

#include "RequestTestSupport.h"
#include "catalog/requests/CNotification.h"

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CAsyncQueryManager.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/ThreadLib.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <future>
#include <mutex>

using namespace requesttest;

namespace {

// gtest calls this once per run, before the first test, so the thread library is ready when a
// fixture starts the request layer. A fatal failure here keeps the tests from running.
class JobsThreadLib : public testing::Environment {
public:
    void SetUp() override { ASSERT_NE(ThreadLib::Initialize(31, 0), 0u); }
};
// Static initialisation registers the environment before the tests are run. gtest takes ownership
// and deletes it, so the pointer must not be freed; the variable exists to make the call happen.
const auto* const g_jobsThreadLib = testing::AddGlobalTestEnvironment(new JobsThreadLib);

// Written by the callback while the test waits on the promise. It is handed to the job as a bare
// pointer, so it has to outlive the last report.
struct JobLog {
    std::mutex lock;
    std::vector<std::pair<int, int>> passes; // code, done
    std::vector<std::u16string> texts;
    bool cancelFirst = false;
    std::promise<void> finished;
    static int Record(void* context, const CDBJobStatus& status, void* data, std::int64_t, int done)
    {
        auto& self = *static_cast<JobLog*>(context);
        std::lock_guard guard(self.lock);
        self.passes.emplace_back(status.Code, done);
        // The text is copied and not freed here, so this callback takes no ownership of it.
        if (data)
            self.texts.push_back(*static_cast<const std::u16string*>(data));
        // The promise can be fulfilled just once. With cancelFirst the first report counts as the
        // last, which holds because the returned 1 stops the job.
        const bool last = done || self.cancelFirst;
        if (last)
            self.finished.set_value();
        return self.cancelFirst ? 1 : 0;
    }
};

class LocalJobsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The request layer must be up before the catalogue is created, since these handles are
        // given a folder and no protocols of their own.
        ASSERT_EQ(1, InitDatabaseRequestManager(&handlers));
        CLocalDatabase maker(folder);
        ASSERT_EQ(513, manager.CreateCatalog(&maker));
    }
    void TearDown() override
    {
        // Requests are stopped before the layer is shut down. The handlers given to the start are
        // a member and so still exist at this point.
        StopDatabaseRequests();
        ShutdownDatabaseRequests();
    }

    orquil::test::ScopedTempDir dir;
    std::u16string folder = orquil::text::Utf8ToUtf16(dir.path().string());
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CNotificationHandlers handlers;
};

TEST_F(LocalJobsTest, OptimisingRunsAloneAndLeavesTheHandleAsItWas)
{
    CLocalDatabase db(folder);
    EXPECT_EQ(513, manager.OptimizeDB(&db, 0));
    // The session the optimisation ran under left no token on the handle, and the next call shows
    // that ordinary access works again.
    EXPECT_EQ(0, db.GetSessionToken());
    EXPECT_EQ(513, manager.TouchPooledConnection(&db));
    // Under an ordinary session the catalogue is not held alone.
    std::int32_t token = 0;
    ASSERT_EQ(513, manager.BeginSession(&db, 0, &token));
    // BeginSession only hands the token out; the handle works under that session once the token is
    // set on it.
    db.SetSessionToken(token);
    EXPECT_EQ(1033, manager.OptimizeDB(&db, 0));
    EXPECT_EQ(513, manager.EndSession(&db));
}

TEST_F(LocalJobsTest, AnOptimisationJobReportsProgressThenItsFinalResult)
{
    JobLog log;
    auto done = log.finished.get_future();
    // The handle is allocated for the job and the test keeps no pointer to it, while log stays on
    // this stack. That is why the test waits for the final report before doing anything else.
    ASSERT_EQ(513, manager.OptimizeDBAsync(new CLocalDatabase(folder), &JobLog::Record, &log, 0));
    done.wait();
    std::lock_guard guard(log.lock);
    ASSERT_GE(log.passes.size(), 2u);
    // Writing i + 1 < size avoids subtracting from an unsigned size. With three reports it checks
    // indexes 0 and 1, and the last is checked on its own.
    for (std::size_t i = 0; i + 1 < log.passes.size(); ++i)
        EXPECT_EQ(std::make_pair(513, 0), log.passes[i]);
    EXPECT_EQ(std::make_pair(513, 1), log.passes.back());
    EXPECT_FALSE(log.texts.front().empty());
    // The job's exclusive session has ended: ordinary calls go on.
    CLocalDatabase db(folder);
    EXPECT_TRUE(Eventually([&] { return manager.TouchPooledConnection(&db) == 513; }));
}

TEST_F(LocalJobsTest, ACallbackAnsweringOneCancelsAndAnOrdinarySessionGets1033Once)
{
    JobLog cancelled;
    cancelled.cancelFirst = true;
    auto done = cancelled.finished.get_future();
    ASSERT_EQ(513, manager.OptimizeDBAsync(new CLocalDatabase(folder), &JobLog::Record, &cancelled, 0));
    done.wait();
    CLocalDatabase db(folder);
    // The promise is fulfilled inside the callback, before its 1 has been returned, so the job may
    // still hold the catalogue when the wait ends. The session below needs it free.
    ASSERT_TRUE(Eventually([&] { return manager.TouchPooledConnection(&db) == 513; }));
    {
        std::lock_guard guard(cancelled.lock);
        EXPECT_EQ(1u, cancelled.passes.size());
    }

    std::int32_t token = 0;
    ASSERT_EQ(513, manager.BeginSession(&db, 0, &token));
    auto* sessionHandle = new CLocalDatabase(folder);
    // The token goes on the job's own handle, so the job finds itself inside an ordinary session.
    sessionHandle->SetSessionToken(token);
    JobLog refused;
    auto refusedDone = refused.finished.get_future();
    // Posting still answers 513. The refusal arrives through the callback as a single report with
    // done set.
    ASSERT_EQ(513, manager.OptimizeDBAsync(sessionHandle, &JobLog::Record, &refused, 0));
    refusedDone.wait();
    std::lock_guard guard(refused.lock);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1033, 1}}), refused.passes);
    // db carried no token until now and needs it to end the session it began.
    db.SetSessionToken(token);
    EXPECT_EQ(513, manager.EndSession(&db));
}

} // namespace
