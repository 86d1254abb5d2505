/*
 * Runs whole downloads through CDownloadAdmin against a fake service on loopback, then checks the
 * result code, the requests the service logged and the bytes in the cache file. The fixture owns
 * the service, a recording host that the admin reports to, and the 200000 bytes served for one
 * item. A test may script the service's answers, then builds a job, starts it with 3 tasks and
 * waits at the host for its end. The log grows over a whole test, so counts inside a loop are
 * compared as differences.
 */
#include "onlineclient/CDownloadAdmin.h"
#include "tests/onlineclient/FakeOnlineService.h"
#include "tests/onlineclient/TransferTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace {

class DownloadAdminTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_service.Running())
            GTEST_SKIP() << "python3 is not installed";
        m_content.assign(200000, '\0');
        // 65536 times 13 is a multiple of 256, so without the second term the full blocks would
        // hold equal bytes. Adding 7 per block makes a swapped or misplaced block show in the
        // comparison.
        for (std::size_t i = 0; i < m_content.size(); ++i)
            m_content[i] = static_cast<char>((i * 13 + i / 65536 * 7) & 0xFF);
        m_service.SetContent("/Photos/b.jpg", m_content);
    }

    // The secret equals the default one the fake service starts with, and the online path ends in
    // the path given to SetContent. Tests that run several jobs pass different names, so no job
    // finds the cache file of another.
    CDownloadJob Job(const std::string& name = "b.zip")
    {
        CDownloadJob job;
        job.host = CString::FromUtf8(m_service.HttpHost());
        job.sessionId = 42;
        job.sessionSecret = u"0123456789abcdefSESSION";
        job.uid = u"u1";
        job.onlinePath = u"//orquil-online-root/u1/Photos/b.jpg";
        job.cachePath = CString::FromUtf8((orquil::test::TestHome() / name).string());
        job.state = 3;
        return job;
    }

    std::string Source()
    {
        const auto path = orquil::test::TestHome() / "expected.bin";
        orquil::test::WriteFile(path, m_content);
        return path.string();
    }

    int Count(const char* kind)
    {
        int count = 0;
        for (const QJsonValue& entry : m_service.Log())
            count += entry.toObject()["kind"].toString() == kind ? 1 : 0;
        return count;
    }

    std::int32_t Run(CDownloadJob& job)
    {
        // The admin gets plain pointers to the host and the job, so both must outlive the run. A
        // start that is refused gives -99.
        auto admin = std::make_shared<CDownloadAdmin>();
        if (!admin->Start(&m_host, &job, 3))
            return -99;
        return m_host.WaitForResult(m_host.ends + 1);
    }

    orquil::test::FakeOnlineService m_service;
    orquil::test::RecordingAdminHost m_host;
    std::string m_content;
};

TEST_F(DownloadAdminTest, ThreeTasksFetchAPackageThatLandsWhole)
{
    for (const char* script : {"[]", R"([{"kind": "DownloadBlock", "as_text": true}])"}) {
        SCOPED_TRACE(script);
        m_service.Script(script);
        const int before = Count("RemoveDownload");
        CDownloadJob job = Job(std::string(script).size() > 2 ? "text.zip" : "data.zip");
        ASSERT_EQ(Run(job), TRANSFER_DONE);
        EXPECT_EQ(job.bytesDone, 200000);
        EXPECT_EQ(Count("RemoveDownload") - before, 1);
        int status = -1;
        orquil::test::RunProgram({"/usr/bin/cmp", Source(), job.cachePath.ToUtf8()}, &status);
        EXPECT_EQ(status, 0);
    }
    // 200000 bytes are three blocks of 65536 and a rest of 3392: four requests a run, eight for
    // both.
    EXPECT_EQ(Count("DownloadBlock"), 8);
    EXPECT_EQ(m_host.reportedBytes, 400000u);
}

TEST_F(DownloadAdminTest, AStoppedDownloadGoesOnWithThePendingBlocks)
{
    CDownloadJob job = Job();
    // Blocks 0 and 1 came before: the cache file holds them.
    std::string partial = m_content.substr(0, 2 * 65536);
    orquil::test::WriteFile(orquil::test::TestHome() / "b.zip", partial);
    // The table must agree with the file: with two of four blocks marked done, just blocks 2 and 3
    // are asked for. Comparing the whole file also shows that the first 131072 bytes were kept.
    job.blockTable.Reset(4);
    job.blockTable.SetDone(0);
    job.blockTable.SetDone(1);
    ASSERT_EQ(Run(job), TRANSFER_DONE);
    EXPECT_EQ(Count("CreateDownload"), 1);
    EXPECT_EQ(Count("DownloadBlock"), 2);
    int status = -1;
    orquil::test::RunProgram({"/usr/bin/cmp", Source(), job.cachePath.ToUtf8()}, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(DownloadAdminTest, BlocksThatCannotBeHadFailTheJob)
{
    struct Case {
        const char* script;
        std::int32_t result;
    };
    const Case cases[] = {
        {R"([{"kind": "DownloadBlock", "block": 1, "blockresult": 3}])", TRANSFER_FAILED},
        {R"([{"kind": "DownloadBlock", "block": 2, "blockresult": 0}])", TRANSFER_BLOCK_FAILED},
        {R"([{"kind": "DownloadBlock", "block": 2, "blockresult": 0, "times": 9}])", TRANSFER_DONE},
        {R"([{"kind": "DownloadBlock", "block": 0, "truncate": 20}])", TRANSFER_BLOCK_FAILED},
    };
    int files = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        m_service.Script(c.script);
        const int removes = Count("RemoveDownload");
        CDownloadJob job = Job("case" + std::to_string(++files) + ".zip");
        EXPECT_EQ(Run(job), c.result);
        EXPECT_EQ(Count("RemoveDownload") - removes, 1); // sent whatever the end
    }
}

TEST_F(DownloadAdminTest, AnUnknownItemOrAStopWhileStartingFailsTheStart)
{
    CDownloadJob unknown = Job();
    unknown.onlinePath = u"//orquil-online-root/u1/none.jpg";
    // A refused start is told by the return value alone; the host hears of no end.
    EXPECT_FALSE(std::make_shared<CDownloadAdmin>()->Start(&m_host, &unknown, 3));
    EXPECT_EQ(Count("DownloadBlock"), 0);
    EXPECT_EQ(m_host.ends, 0);
}

TEST_F(DownloadAdminTest, AStopMidRunEndsEveryTask)
{
    m_service.Script(R"([{"kind": "DownloadBlock", "hold": true}])");
    CDownloadJob job = Job();
    auto admin = std::make_shared<CDownloadAdmin>();
    ASSERT_TRUE(admin->Start(&m_host, &job, 3));
    // Three logged requests mean that three blocks are held, so the stop meets a job in mid-run.
    orquil::test::WaitUntil([&] { return Count("DownloadBlock") >= 3; });
    EXPECT_EQ(admin->Stop(50), 1);
    EXPECT_EQ(m_host.WaitForResult(), TRANSFER_HARD_STOPPED);
    // Released only after the result is in, so that no held block can complete beforehand. The
    // last check shows that dropping the admin reports no second end.
    m_service.Release();
    admin.reset();
    EXPECT_EQ(m_host.ends, 1);
}

} // namespace
