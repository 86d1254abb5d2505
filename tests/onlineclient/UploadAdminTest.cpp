/*
 * Drives single uploads through CUploadAdmin against the fake service and checks both ends: the
 * requests the service logged and the end the recording host was told. A test builds a package and
 * its job, starts the administration with two tasks and waits for the host to hear a result. A
 * start that fails is told by its return value alone, and the host hears nothing. The log and the
 * host's count of ends run on through a whole test, so tests with several uploads have to count
 * from the start.
 */
#include "onlineclient/COnlineStorageAccessProtocol.h"
#include "onlineclient/CUploadAdmin.h"
#include "tests/onlineclient/FakeOnlineService.h"
#include "tests/onlineclient/TransferTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

class UploadAdminTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service is a member, already started when this runs; where it could not start, the
        // test is skipped and not failed.
        if (!m_service.Running())
            GTEST_SKIP() << "python3 is not installed";
    }

    // Writes a package of the given size and fills in a job as if it had a session and had been
    // handed to the engine (state 3). The bytes are kept in m_bytes for comparing with what
    // arrived.
    CUploadJob Job(std::size_t size)
    {
        const auto path = orquil::test::TestHome() / ("package-" + std::to_string(size) + ".zip");
        m_bytes.assign(size, '\0');
        // 31 * i repeats every 256 bytes, so all blocks of 65536 would look the same without the
        // second term. It raises each block by its index: the first byte of block 0 is 0 and that
        // of block 1 is 1, so swapped blocks show.
        for (std::size_t i = 0; i < size; ++i)
            m_bytes[i] = static_cast<char>((i * 31 + i / 65536) & 0xFF);
        orquil::test::WriteFile(path, m_bytes);
        CUploadJob job;
        job.host = CString::FromUtf8(m_service.HttpHost());
        job.sessionId = 42;
        job.sessionSecret = u"0123456789abcdefSESSION";
        job.uid = u"u1";
        job.localPath = CString::FromUtf8(path.string());
        job.onlinePath = u"//orquil-online-root/u1/Photos/a.jpg";
        job.fileTime = u"20120102030405";
        job.state = 3;
        return job;
    }

    // Gives the logged requests of one kind in the order of the log, counted from the start of the
    // test and not from the last script.
    std::vector<QJsonObject> Requests(const char* kind)
    {
        std::vector<QJsonObject> found;
        for (const QJsonValue& entry : m_service.Log())
            if (entry.toObject()["kind"].toString() == kind)
                found.push_back(entry.toObject());
        return found;
    }

    // Cuts one element's text out of the logged request. For "<blockindex>5</blockindex>" the text
    // begins 10 + 2 characters after the tag's start, the 2 being its brackets. A missing element
    // gives "?", which no expected value equals.
    static std::string Param(const QJsonObject& entry, const std::string& name)
    {
        const std::string text = entry["text"].toString().toStdString();
        const size_t start = text.find("<" + name + ">");
        if (start == std::string::npos)
            return "?";
        const size_t from = start + name.size() + 2;
        return text.substr(from, text.find("</" + name + ">") - from);
    }

    // Fit for one upload in a test, as it waits for the host's first end. A failed start gives
    // -99, apart from the host's -100 for an end that did not come.
    std::int32_t RunUpload(CUploadJob& job)
    {
        auto admin = std::make_shared<CUploadAdmin>();
        if (!admin->Start(&m_host, &job, 2))
            return -99;
        return m_host.WaitForResult();
    }

    orquil::test::FakeOnlineService m_service;
    orquil::test::RecordingAdminHost m_host;
    std::string m_bytes;
};

TEST_F(UploadAdminTest, ATwoBlockPackageGoesOutWithTheLastBlockAlone)
{
    CUploadJob job = Job(70000);
    ASSERT_EQ(RunUpload(job), TRANSFER_DONE);
    const auto creates = Requests("CreateUpload");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(Param(creates[0], "completedblocks"), "0");
    EXPECT_EQ(Param(creates[0], "totalblocks"), "2");
    const auto blocks = Requests("UploadBlock");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(Param(blocks[0], "blockindex"), "0");
    EXPECT_EQ(Param(blocks[0], "lastblock"), "0");
    EXPECT_EQ(Param(blocks[1], "blockindex"), "1");
    EXPECT_EQ(Param(blocks[1], "lastblock"), "1");
    // What is left after one full block: 70000 - 65536 = 4464.
    EXPECT_EQ(blocks[1]["data_length"].toInt(), 4464);
    const QJsonObject upload = m_service.Upload("/Photos/a.jpg");
    EXPECT_EQ(QByteArray::fromBase64(upload["base64"].toString().toLatin1()).toStdString(), m_bytes);
    EXPECT_EQ(job.state, 4); // the engine writes the end state
    EXPECT_EQ(job.bytesDone, 70000);
    EXPECT_EQ(job.parentFolderId, 9);
    EXPECT_EQ(m_host.reportedBytes, 70000u);
}

TEST_F(UploadAdminTest, AResumedUploadSendsOnlyThePendingBlocks)
{
    CUploadJob job = Job(10 * 65536);
    // The table already has the package's ten blocks, so it is accepted and the five marked as
    // done are skipped.
    job.blockTable.Reset(10);
    for (std::uint32_t i = 0; i < 5; ++i)
        job.blockTable.SetDone(i);
    ASSERT_EQ(RunUpload(job), TRANSFER_DONE);
    EXPECT_EQ(Param(Requests("CreateUpload")[0], "completedblocks"), "5");
    std::vector<std::string> sent;
    for (const QJsonObject& block : Requests("UploadBlock"))
        sent.push_back(Param(block, "blockindex"));
    // The blocks may arrive in varying order, so they are sorted for the comparison. The line
    // after it asks the unsorted log whether block 9 really came last.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"5", "6", "7", "8", "9"}));
    EXPECT_EQ(Param(Requests("UploadBlock").back(), "blockindex"), "9");
    EXPECT_EQ(job.bytesDone, 10 * 65536);
    // The job's count includes the blocks of the earlier run, 655360 bytes in all, but the host is
    // told only of the 327680 sent now.
    EXPECT_EQ(m_host.reportedBytes, 5u * 65536);
}

TEST_F(UploadAdminTest, ATableOfAnotherGeometryOrARestartSendsEveryBlock)
{
    // Two reasons to drop a table in which every block is marked as done: first it has 7 blocks
    // for a package of 3, then it fits, but the service answers that the upload must start over.
    for (const char* script : {"[]", R"([{"kind": "CreateUpload", "restart": 1}])"}) {
        SCOPED_TRACE(script);
        m_service.Script(script);
        CUploadJob job = Job(3 * 65536);
        // The number of ends so far names the file, 0.jpg and then 1.jpg, so the second pass does
        // not find the blocks of the first. Once the upload has ended, the same name is ends - 1.
        job.onlinePath = CString(u"//orquil-online-root/u1/") + CString::FromUtf8(std::to_string(m_host.ends)) + u".jpg";
        job.blockTable.Reset(std::string(script) == "[]" ? 7 : 3);
        for (std::uint32_t i = 0; i < job.blockTable.GetCount(); ++i)
            job.blockTable.SetDone(i);
        auto admin = std::make_shared<CUploadAdmin>();
        ASSERT_TRUE(admin->Start(&m_host, &job, 2));
        EXPECT_EQ(m_host.WaitForResult(m_host.ends + 1), TRANSFER_DONE);
        const QJsonObject upload = m_service.Upload("/" + std::to_string(m_host.ends - 1) + ".jpg");
        EXPECT_EQ(upload["blocks"].toArray().size(), 3);
    }
}

TEST_F(UploadAdminTest, RefusedAndFailingBlocksEndTheUpload)
{
    struct Case {
        const char* script;
        std::int32_t result;
    };
    const Case cases[] = {
        {R"([{"kind": "UploadBlock", "blockresult": 0}])", TRANSFER_BLOCK_FAILED},
        {R"([{"kind": "UploadBlock", "blockresult": -1}])", TRANSFER_REFUSED_1},
        {R"([{"kind": "UploadBlock", "blockresult": -2}])", TRANSFER_REFUSED_2},
        {R"([{"kind": "UploadBlock", "blockresult": 7}])", TRANSFER_FAILED},
        // Nine failures, then a success: the block goes through.
        {R"([{"kind": "UploadBlock", "blockresult": 0, "times": 9}])", TRANSFER_DONE},
        // Every block taken, but the service never says the upload is complete.
        {R"([{"kind": "UploadBlock", "blockresult": 1}])", TRANSFER_FAILED},
    };
    int ends = 0;
    // The package fits into one block in every case, so the number of tries depends on the
    // scripted answer alone. The host is shared, so each pass waits for one end more than the
    // last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        m_service.Script(c.script);
        CUploadJob job = Job(1000);
        auto admin = std::make_shared<CUploadAdmin>();
        ASSERT_TRUE(admin->Start(&m_host, &job, 2));
        EXPECT_EQ(m_host.WaitForResult(++ends), c.result);
    }
    // One term for each case in order: ten failed tries, three answers that end the upload at
    // once, nine failures with the success after them, and one block taken without completion.
    // That makes 24.
    EXPECT_EQ(Requests("UploadBlock").size(), 10u + 1 + 1 + 1 + 10 + 1);
}

TEST_F(UploadAdminTest, StartsFailWithoutAPackageOrAnUpload)
{
    CUploadJob missing = Job(10);
    missing.localPath = u"/nonexistent/package.zip";
    EXPECT_FALSE(std::make_shared<CUploadAdmin>()->Start(&m_host, &missing, 2));

    // A package the service cannot be told the size of.
    const auto huge = orquil::test::TestHome() / "huge.zip";
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Gives the file a size of 2147483648 bytes, one above the signed 32-bit range, without
    // writing any data.
    ASSERT_EQ(::ftruncate(fd, off_t(1) << 31), 0);
    ::close(fd);
    CUploadJob big = Job(10);
    big.localPath = CString::FromUtf8(huge.string());
    EXPECT_FALSE(std::make_shared<CUploadAdmin>()->Start(&m_host, &big, 2));

    m_service.Script(R"([{"kind": "CreateUpload", "status": "HTTP/1.1 500 Oops"}])");
    CUploadJob refused = Job(10);
    EXPECT_FALSE(std::make_shared<CUploadAdmin>()->Start(&m_host, &refused, 2));
    EXPECT_EQ(Requests("UploadBlock").size(), 0u);
    // None of the three failed starts may reach the host as an end, or it would count a job that
    // did not begin.
    EXPECT_EQ(m_host.ends, 0);
}

TEST_F(UploadAdminTest, AStopMidRunHardStopsTasksThatDoNotAnswer)
{
    m_service.Script(R"([{"kind": "UploadBlock", "hold": true}])");
    CUploadJob job = Job(3 * 65536);
    auto admin = std::make_shared<CUploadAdmin>();
    ASSERT_TRUE(admin->Start(&m_host, &job, 2));
    // Both tasks must have a block held at the service before the stop, so that neither can answer
    // it in time.
    orquil::test::WaitUntil([&] { return Requests("UploadBlock").size() >= 2; });
    EXPECT_EQ(admin->Stop(50), 1);
    // The end is reported while the service still holds the blocks, so it does not wait for the
    // tasks to return.
    EXPECT_EQ(m_host.WaitForResult(), TRANSFER_HARD_STOPPED);
    m_service.Release();
    admin.reset(); // the task threads keep what they still touch
    // The tasks that come back after the release must not report a second end.
    EXPECT_EQ(m_host.ends, 1);
}

TEST_F(UploadAdminTest, AStopWhileStartingFailsTheStart)
{
    m_service.Script(R"([{"kind": "CreateUpload", "hold": true}])");
    CUploadJob job = Job(1000);
    auto admin = std::make_shared<CUploadAdmin>();
    std::atomic<int> started{-1};
    // Start() stays in its exchange with the service while the answer is held, so it runs on a
    // thread of its own and the stop comes from this one.
    std::thread dispatcher([&] { started = admin->Start(&m_host, &job, 2) ? 1 : 0; });
    orquil::test::WaitUntil([&] { return !Requests("CreateUpload").empty(); });
    EXPECT_EQ(admin->Stop(kTransferStopWaitMs), 1); // state 3: nothing to wait for
    m_service.Release();
    dispatcher.join();
    // The release lets the exchange succeed, but the stop asked meanwhile still makes the start
    // fail. A value of -1 would mean that Start() had not returned.
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(Requests("UploadBlock").empty());
}

} // namespace
