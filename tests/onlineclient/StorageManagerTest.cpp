/*
 * Runs the storage and transfer managers against a fake service on this machine, over a real
 * sign-in. The requests and jobs end on other threads, so plain callback functions put what they
 * hear into globals under a lock, and the tests wait until enough entries have come. A script
 * given to the fake service decides its answers; a held answer keeps a request in flight until
 * Release(), which lets a test look at the state in between. The transfer fixture builds on the
 * storage one and shares its login manager, so set-up runs from the base outwards and tear-down
 * the other way.
 */
#include "core/ThreadLib.h"
#include "imageio/Image.h"
#include "onlineclient/COnlineLoginManager.h"
#include "onlineclient/COnlineStorageManager.h"
#include "onlineclient/COnlineTransferManager.h"
#include "onlineclient/CSecureHTTP.h"
#include "onlineclient/CTransferEngine.h"
#include "tests/onlineclient/FakeOnlineService.h"
#include "tests/onlineclient/TlsServiceTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// What a test keeps of a result. The start value -9 is none of the statuses the tests expect (1, 0
// and -1), so a field that was not filled in shows up.
struct Outcome {
    std::uint32_t requestId = 0;
    std::int32_t status = -9;
    std::size_t images = 0;
    std::size_t folders = 0;
    std::size_t assets = 0;
    std::int32_t newFolderId = 0;
};

// The callbacks are plain functions without a fixture to write to, so the outcomes live in
// globals; SetUp() empties them, or one test would count the results of the one before.
std::mutex g_lock;
std::condition_variable g_changed;
std::vector<Outcome> g_outcomes;

// Reduces the results to numbers while the callback runs, so that no pointer into them is kept
// afterwards. A list that is absent counts as 0, the same as an empty one.
void Record(COSAccessResults* results)
{
    Outcome outcome;
    outcome.requestId = results->requestId;
    outcome.status = results->status;
    outcome.images = results->images ? results->images->size() : 0;
    outcome.folders = results->folderRecords ? results->folderRecords->size() : 0;
    outcome.assets = results->assetRecords ? results->assetRecords->size() : 0;
    outcome.newFolderId = results->newFolderId;
    std::lock_guard guard(g_lock);
    g_outcomes.push_back(outcome);
    g_changed.notify_all();
}

// Left empty, since the fixture's SignIn() watches the login manager's state instead of waiting
// for this call.
void SignedIn(const COLMResult&) {}

class StorageManagerTest : public orquil::test::TlsServiceTest {
protected:
    void SetUp() override
    {
        TlsServiceTest::SetUp();
        // A skip in the base set-up returns only from that function. Without this check the
        // fixture would go on to start a service that cannot run here.
        if (IsSkipped())
            return;
        m_service = std::make_unique<orquil::test::FakeOnlineService>(s_certificates.serverCert, s_certificates.serverKey);
        COnlineServiceHosts hosts;
        hosts.apiHost = CString::FromUtf8("localhost:" + std::to_string(m_service->HttpPort()));
        m_login = std::make_unique<COnlineLoginManager>(hosts);
        // The storage manager is given a bare pointer to the login manager, so the login manager
        // has to outlive it.
        m_storage = std::make_unique<COnlineStorageManager>(m_login.get(), hosts.apiHost);
        ASSERT_NE(m_storage->Start(COnlineStorageManager::kStartBuckets), 0);
        // Emptied under the lock because Record() writes to the same list from other threads.
        std::lock_guard guard(g_lock);
        g_outcomes.clear();
    }

    void TearDown() override
    {
        // Held answers are let go first, so that the managers do not have to end while the service
        // still keeps their requests waiting. After a skipped set-up there is no service, and
        // resetting the empty pointers below does nothing.
        if (m_service)
            m_service->Release();
        // The storage manager goes before the login manager it points to.
        m_storage.reset();
        m_login.reset();
        TlsServiceTest::TearDown();
    }

    void SignIn()
    {
        ASSERT_TRUE(m_login->SignIn(u"anna", u"pw", &SignedIn, 0, 30000));
        // The signed-in state alone is not enough: the login manager may still be busy with the
        // sign-in, so both conditions are awaited before a test sends requests.
        orquil::test::WaitUntil(
            [&] { return m_login->GetState() == COnlineLoginManager::kSignedIn && !m_login->IsBusy(); });
        ASSERT_EQ(m_login->GetState(), COnlineLoginManager::kSignedIn);
    }

    std::vector<Outcome> WaitFor(std::size_t count)
    {
        std::unique_lock guard(g_lock);
        // The predicate is checked before sleeping, so results that came early are not missed.
        // After 120 seconds the wait gives up and the list is returned as it stands, perhaps
        // shorter than asked; the copy is made while the lock is held.
        g_changed.wait_for(guard, std::chrono::seconds(120), [&] { return g_outcomes.size() >= count; });
        return g_outcomes;
    }

    std::unique_ptr<orquil::test::FakeOnlineService> m_service;
    std::unique_ptr<COnlineLoginManager> m_login;
    std::unique_ptr<COnlineStorageManager> m_storage;
};

TEST_F(StorageManagerTest, SignedOutRequestsAreRefusedWithoutACallback)
{
    // A refused request gives the id 0. That it also makes no callback is seen below, where the
    // only outcome recorded carries the id of the second ping.
    EXPECT_EQ(m_storage->Ping(&Record, 0, 30000), 0u);
    SignIn();
    const DWORD id = m_storage->Ping(&Record, 5, 30000);
    EXPECT_NE(id, 0u);
    const auto outcomes = WaitFor(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].requestId, id);
    EXPECT_EQ(outcomes[0].status, 1);
    // Once its worker has let it go, a finished request cannot be cancelled.
    orquil::test::WaitUntil([&] { return !m_storage->CancelRequest(id); });
    EXPECT_FALSE(m_storage->CancelRequest(id));
    // An id that was not handed out is refused in the same way as a finished one.
    EXPECT_FALSE(m_storage->CancelRequest(id + 1000));
}

TEST_F(StorageManagerTest, RequestsGiveTheirRecordsAndTheServicesVerdict)
{
    SignIn();
    const CString folder = u"//orquil-online-root/u1/Photos";
    // Each request in this test is awaited before the next is sent, so the outcome at index n
    // belongs to request n + 1.
    m_storage->GetAssetsAndSubFolders(folder, &Record, 1, 30000);
    auto outcomes = WaitFor(1);
    EXPECT_EQ(outcomes[0].status, 1);
    EXPECT_EQ(outcomes[0].folders, 1u);
    EXPECT_EQ(outcomes[0].assets, 1u);

    m_storage->CreateOnlineFolder(folder + u"/New", &Record, 2, 30000);
    outcomes = WaitFor(2);
    EXPECT_EQ(outcomes[1].status, 1);
    // The new folder's id comes out of the service's answer and reaches the caller through the
    // results.
    EXPECT_EQ(outcomes[1].newFolderId, 77);

    // A rename the service refuses is no success for the caller.
    m_service->Script(R"([{"kind": "RenameOnlineAsset", "results": "<asset><action-result>0</action-result></asset>"}])");
    m_storage->RenameOnlineAsset(folder + u"/a.jpg", folder + u"/b.jpg", &Record, 3, 30000);
    outcomes = WaitFor(3);
    EXPECT_EQ(outcomes[2].status, 0);

    // Three minis asked, two decode: the images are handed on, the status says the set is short.
    const std::string good = QByteArray("mini").toBase64().toStdString();
    m_service->Script(R"([{"kind": "GetMultiAssetsMiniOriginals", "results": "<asset-list>)"
                      "<asset><assetpath>a</assetpath><asset-mini-original>" + good + "</asset-mini-original></asset>"
                      "<asset><assetpath>b</assetpath><asset-mini-original>!!</asset-mini-original></asset>"
                      "<asset><assetpath>c</assetpath><asset-mini-original>" + good + "</asset-mini-original></asset>"
                      R"(</asset-list>"}])");
    m_storage->GetMultiAssetsMiniOriginals({folder + u"/a.jpg", folder + u"/b.jpg", folder + u"/c.jpg"}, &Record, 4,
                                           30000);
    outcomes = WaitFor(4);
    EXPECT_EQ(outcomes[3].status, 0);
    EXPECT_EQ(outcomes[3].images, 2u);

    // Here the exchange itself fails with an HTTP error, so even a ping reports 0, unlike the two
    // pings further down that do get an answer.
    m_service->Script(R"([{"status": "HTTP/1.1 500 Oops"}])");
    m_storage->Ping(&Record, 5, 30000);
    EXPECT_EQ(WaitFor(5)[4].status, 0);

    // A ping only asks whether the service answers: an answer that refuses, or says nothing, still
    // means the service can be reached.
    m_service->Script(R"([{"kind": "Ping", "results": "<action-result>0</action-result>"}])");
    m_storage->Ping(&Record, 6, 30000);
    EXPECT_EQ(WaitFor(6)[5].status, 1);
    m_service->Script(R"([{"kind": "Ping", "results": ""}])");
    m_storage->Ping(&Record, 7, 30000);
    EXPECT_EQ(WaitFor(7)[6].status, 1);
}

TEST_F(StorageManagerTest, ACancelledRequestGivesMinusOne)
{
    SignIn();
    // The held answer keeps the ping in flight, so the cancel surely meets a running request and
    // not a finished one.
    m_service->Script(R"([{"kind": "Ping", "hold": true}])");
    const DWORD id = m_storage->Ping(&Record, 0, 30000);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(m_storage->CancelRequest(id));
    m_service->Release();
    // The request was accepted, so its callback still comes, now with -1 to tell a cancel from a
    // failure, which gives 0.
    EXPECT_EQ(WaitFor(1)[0].status, -1);
}

TEST_F(StorageManagerTest, TenRequestsRunAtOnceAndTheEleventhWaits)
{
    SignIn();
    m_service->Script(R"([{"kind": "Ping", "hold": true}])");
    // Counts the calls of Ping() that have returned with an id. The eleventh caller is kept inside
    // Ping() until a place is free, which is why every request is posted from a thread of its own:
    // a single poster would block the test before it could release the service.
    std::atomic<int> posted{0};
    std::vector<std::thread> posters;
    for (int i = 0; i < 11; ++i)
        posters.emplace_back([&] {
            ThreadLib::RegisterCurrentThread(); // posters are threads the thread library knows
            if (m_storage->Ping(&Record, 0, 30000))
                ++posted;
            ThreadLib::UnregisterCurrentThread();
        });
    // Waits for both numbers, since a request may have been posted without having reached the
    // service yet. With ten held there, the eleventh must show in neither count.
    orquil::test::WaitUntil([&] { return posted >= 10 && m_service->Stats()["active"].toInt() >= 10; });
    EXPECT_EQ(posted, 10);
    EXPECT_EQ(m_service->Stats()["active"].toInt(), 10);
    // The threads can be joined only after this: the eleventh poster is still waiting for one of
    // the ten to end.
    m_service->Release();
    for (std::thread& poster : posters)
        poster.join();
    EXPECT_EQ(posted, 11);
    const auto outcomes = WaitFor(11);
    EXPECT_EQ(outcomes.size(), 11u);
    // The peak stays at 10 although 11 requests were served, so the last one began only after
    // another had ended.
    EXPECT_EQ(m_service->Stats()["most_active"].toInt(), 10);
}

} // namespace

namespace {

// The end codes of jobs in the order they were reported, filled by JobDone() on other threads and
// emptied by the set-up.
std::mutex g_doneLock;
std::vector<std::int32_t> g_doneCodes;

std::atomic<std::int32_t> g_lastState{-9};

// Set as a job's own callback, which hands the job over as an untyped pointer. It keeps the last
// state it was told of, so that a test can still ask for it after the manager has dropped the job.
bool RecordState(void* job)
{
    g_lastState = static_cast<CUploadJob*>(job)->state;
    return true;
}

// The code alone is kept, not the job it belongs to, so a test can tell jobs apart only by the
// order in which they end.
void JobDone(std::uintptr_t, std::int32_t code)
{
    std::lock_guard guard(g_doneLock);
    g_doneCodes.push_back(code);
}

class TransferManagerTest : public StorageManagerTest {
protected:
    void SetUp() override
    {
        StorageManagerTest::SetUp();
        if (IsSkipped())
            return;
        m_manager = std::make_unique<COnlineTransferManager>(m_login.get(),
                                                             CString::FromUtf8(m_service->HttpHost()));
        // The callback is in place before the manager starts, so no end of a job can be missed.
        m_manager->SetJobDoneCallback(0, &JobDone);
        m_manager->Start();
        std::lock_guard guard(g_doneLock);
        g_doneCodes.clear();
    }
    void TearDown() override
    {
        if (m_service)
            m_service->Release();
        // The transfer manager points to the login manager as well, so it must be gone before the
        // base tear-down destroys that one.
        m_manager.reset();
        StorageManagerTest::TearDown();
    }

    // Makes small packages in the test's home folder and a job for each. With 1000 + i bytes they
    // fit into one block of 65536, so a finished upload shows exactly one block at the service.
    // The names depend only on i: a second call writes the same files again.
    std::vector<CUploadJob> Jobs(int count)
    {
        std::vector<CUploadJob> jobs(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const auto path = orquil::test::TestHome() / ("up" + std::to_string(i) + ".zip");
            orquil::test::WriteFile(path, std::string(1000 + i, 'u'));
            jobs[i].localPath = CString::FromUtf8(path.string());
            jobs[i].onlinePath = CString::FromUtf8("//orquil-online-root/u1/up" + std::to_string(i) + ".jpg");
        }
        return jobs;
    }

    std::vector<std::int32_t> WaitForDone(std::size_t count)
    {
        // JobDone() signals no condition variable, so this looks at the count again and again,
        // taking the lock only for the length of a look.
        orquil::test::WaitUntil([&] {
            std::lock_guard guard(g_doneLock);
            return g_doneCodes.size() >= count;
        });
        std::lock_guard guard(g_doneLock);
        return g_doneCodes;
    }

    std::unique_ptr<COnlineTransferManager> m_manager;
};

TEST_F(TransferManagerTest, AddingJobsNeedsASession)
{
    std::vector<CUploadJob> jobs = Jobs(1);
    EXPECT_FALSE(m_manager->AddUploadJobs(jobs));
    // A refused job gets no id and stays in its first state, so the caller can submit the same
    // array again after signing in.
    EXPECT_EQ(jobs[0].jobId, 0);
    EXPECT_EQ(jobs[0].state, -1);
}

TEST_F(TransferManagerTest, FiveUploadsRunThreeAtATime)
{
    SignIn();
    m_service->Script(R"([{"kind": "CreateUpload", "hold": true}])");
    std::vector<CUploadJob> jobs = Jobs(5);
    ASSERT_TRUE(m_manager->AddUploadJobs(jobs));
    std::vector<std::int32_t> states;
    for (const CUploadJob& job : jobs)
        states.push_back(job.state);
    // The states are written back into the caller's array: with room for three, the first three
    // jobs are started (3) and the other two stay queued (2).
    EXPECT_EQ(states, (std::vector<std::int32_t>{3, 3, 3, 2, 2}));
    std::vector<CUploadJob> active;
    m_manager->GetActiveUploads(active);
    EXPECT_EQ(active.size(), 3u);

    // A waiting job cancelled ends at once with error 1.
    m_manager->CancelUploads(&jobs[4].jobId, 1);
    EXPECT_EQ(WaitForDone(1), (std::vector<std::int32_t>{1}));
    CUploadJob copy;
    EXPECT_FALSE(m_manager->GetUploadJob(jobs[4].jobId, copy));
    EXPECT_TRUE(m_manager->GetUploadJob(jobs[3].jobId, copy));
    EXPECT_EQ(copy.state, 2);

    m_service->Release();
    // The cancelled job's 1 stays in front, as it ended while the others were held or queued; the
    // four that follow are the three started jobs and the queued one that took a free place.
    EXPECT_EQ(WaitForDone(5), (std::vector<std::int32_t>{1, 0, 0, 0, 0}));
    // Stops at up3, since up4 belongs to the cancelled job.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_service->Upload("/up" + std::to_string(i) + ".jpg")["blocks"].toArray().size(), 1) << i;
}

TEST_F(TransferManagerTest, TooLargeAPackageIsRefusedAtSubmission)
{
    SignIn();
    std::vector<CUploadJob> jobs = Jobs(1);
    // One more than the largest signed 32-bit number, 2147483647. Only the field is set; the file
    // itself stays at 1000 bytes, so the refusal rests on the size in the job.
    jobs[0].size = std::int64_t(1) << 31;
    EXPECT_FALSE(m_manager->AddUploadJobs(jobs));
    EXPECT_EQ(jobs[0].errorCode, kTransferErrorTooLarge);
    EXPECT_EQ(jobs[0].jobId, 0);
}

TEST_F(TransferManagerTest, ACancelledRunningJobEndsAndTenBlockFailuresGiveErrorFive)
{
    SignIn();
    m_service->Script(R"([{"kind": "UploadBlock", "blockresult": 0}])");
    std::vector<CUploadJob> jobs = Jobs(1);
    ASSERT_TRUE(m_manager->AddUploadJobs(jobs));
    // A result of 0 lets a block be tried again, so error 5 comes only once the tries are used up.
    EXPECT_EQ(WaitForDone(1), (std::vector<std::int32_t>{5}));

    m_service->Script(R"([{"kind": "UploadBlock", "hold": true}])");
    std::vector<CUploadJob> held = Jobs(1);
    held[0].jobCallback = &RecordState;
    // Three blocks: the stop is seen after the first ones, before the last goes.
    orquil::test::WriteFile(held[0].localPath.ToUtf8(), std::string(3 * 65536, 'h'));
    ASSERT_TRUE(m_manager->AddUploadJobs(held));
    CUploadJob copy;
    // Waits for the running state, 4, before the cancel, as a job still queued would end by
    // another path with error 1. A job that is already gone ends the wait too.
    orquil::test::WaitUntil([&] { return !m_manager->GetUploadJob(held[0].jobId, copy) || copy.state == 4; });
    m_manager->CancelUploads(&held[0].jobId, 1);
    // The task sees the stop once its block exchange returns.
    m_service->Release();
    // A job that was stopped reports the code 0 like one that was completed; only the state kept
    // by RecordState() tells the two apart.
    EXPECT_EQ(WaitForDone(2), (std::vector<std::int32_t>{5, 0}));
    // Stopped, or done when its blocks came back before the stop was asked: never failed.
    EXPECT_TRUE(g_lastState == 5 || g_lastState == 1) << g_lastState;
    EXPECT_TRUE(m_manager->WaitForRemoveThreads(75000));
}

} // namespace

namespace {

TEST_F(TransferManagerTest, AJobTheEngineCannotTakeIsUndoneAndFailed)
{
    SignIn();
    m_service->Script(R"([{"kind": "CreateUpload", "hold": true}])");
    // Lifts the manager's own limit of running uploads above the number of jobs, so that the
    // engine's queue is what runs out first.
    m_manager->SetMaxUploads(5000);
    // Two jobs hold the dispatcher threads, a thousand fill the engine's queue, the next is refused.
    std::vector<CUploadJob> jobs = Jobs(1);
    // Two for the threads, a full queue and one too many: with a capacity of 1000 that makes 1003
    // copies of the one job.
    jobs.resize(CTransferEngine::kDispatchCapacity + 3, jobs[0]);
    std::vector<CUploadJob> first(jobs.begin(), jobs.begin() + 2);
    ASSERT_TRUE(m_manager->AddUploadJobs(first));
    // Both first jobs must have left the queue for the service before the rest is added, or they
    // would take up places and the refusal would come earlier.
    orquil::test::WaitUntil([&] { return m_service->Stats()["active"].toInt() >= 2; });
    std::vector<CUploadJob> rest(jobs.begin() + 2, jobs.end());
    EXPECT_FALSE(m_manager->AddUploadJobs(rest));
    EXPECT_EQ(rest[CTransferEngine::kDispatchCapacity - 1].state, 3);
    // The rest holds one job more than the capacity, so this index is its last entry, and the
    // entry before it is the last one accepted.
    const CUploadJob& refused = rest[CTransferEngine::kDispatchCapacity];
    EXPECT_EQ(refused.state, 0);
    CUploadJob copy;
    EXPECT_FALSE(m_manager->GetUploadJob(refused.jobId, copy)); // not left behind in the map
    std::vector<CUploadJob> active;
    m_manager->GetActiveUploads(active);
    // The refusal touches only the job that did not fit: the two held jobs and the full queue all
    // still count as active.
    EXPECT_EQ(active.size(), CTransferEngine::kDispatchCapacity + 2);
}

TEST(TransferJobQueue, ASnapshotHoldsExactlyTheQueuedJobsInOrder)
{
    // Push() is given addresses, so the jobs are declared to stay in place for as long as the
    // queue is used.
    CUploadQueue queue;
    std::vector<CUploadJob> jobs(2);
    jobs[0].jobId = 7;
    jobs[1].jobId = 9;
    ASSERT_TRUE(queue.Push(&jobs[0]));
    ASSERT_TRUE(queue.Push(&jobs[1]));

    // Earlier entries of the caller's array never stay behind, also when the queue is empty.
    std::vector<CUploadJob> copies(3);
    copies[2].jobId = 42;
    queue.Snapshot(copies);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].jobId, 7);
    EXPECT_EQ(copies[1].jobId, 9);

    queue.Pop();
    queue.Pop();
    queue.Snapshot(copies);
    EXPECT_TRUE(copies.empty());
}

} // namespace
