// The local protocols' frames over stand-in connections, and catalogue creation and deletion on
// real folders.

#include "RequestTestSupport.h"

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/CNotification.h"
#include "catalog/requests/ConnectionManager.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <future>

using namespace requesttest;

namespace {

class BitsRecorder : public CNotificationHandlers {
public:
    int HandleNotification(CNotification& notification) override
    {
        bits.push_back(static_cast<CDBUpdateNotif&>(notification).GetChangeBits());
        return 1;
    }
    std::vector<std::uint32_t> bits;
};

class LocalProtocolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CNotificationQueue::Global().Clear();
        pool.SetConnectionFactory([this] { return std::make_unique<FakeConnection>(log); });
        pool.Start(0, false);
        protocols.SetNotificationHandlers(&handlers);
    }
    void TearDown() override
    {
        pool.Stop();
        CNotificationQueue::Global().Clear();
    }

    /// The asset entity through the common frame, answering code.
    int Frame(CAssetDatabase& db, int code, CDBConnection** used = nullptr)
    {
        return protocols.RunFrame<FakeInterface>(&db, DBEntity::Asset, [&](FakeInterface& face) {
            if (used)
                *used = nullptr;
            (void)face;
            return code;
        });
    }

    ConnectionLog log;
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    BitsRecorder handlers;
    CLocalDatabase db{u"/cat/A", &protocols};
};

TEST_F(LocalProtocolsTest, TheFrameMapsCodesAndDropsALostConnection)
{
    struct Case {
        int interfaceCode;
        int expected;
    };
    for (const Case& c : {Case{1013, 513}, Case{513, 513}, Case{1017, 1017}, Case{1060, 1060}}) {
        EXPECT_EQ(c.expected, Frame(db, c.interfaceCode)) << c.interfaceCode;
    }
    EXPECT_EQ(1, log.created.load()); // one pooled connection served them all
    EXPECT_EQ(1015, Frame(db, 1015));
    EXPECT_EQ(1, log.destroyed.load()); // disconnected, so not kept idle
    EXPECT_EQ(513, Frame(db, 1013));
    EXPECT_EQ(2, log.created.load());

    // An entity the connection has no interface for.
    EXPECT_EQ(kDBRequestFailed, protocols.RunFrame<FakeInterface>(&db, DBEntity::Keyword, [](FakeInterface&) {
        ADD_FAILURE() << "called without an interface";
        return 1013;
    }));
    EXPECT_EQ(kDBRequestFailed,
              protocols.RunFrame<FakeInterface>(nullptr, DBEntity::Asset, [](FakeInterface&) { return 1013; }));
}

TEST_F(LocalProtocolsTest, PoolCodesReachTheCallerAndTheWorkDoesNotRun)
{
    log.connectAnswer = 1019;
    bool ran = false;
    EXPECT_EQ(1019, protocols.RunFrame<FakeInterface>(&db, DBEntity::Asset, [&](FakeInterface&) {
        ran = true;
        return 1013;
    }));
    EXPECT_FALSE(ran);
    // An exclusive frame on a folder without a catalogue does not leave its session behind.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(1019, protocols.RunExclusiveFrame<FakeInterface>(&db, DBEntity::Maintenance, [&](FakeInterface&) {
            ran = true;
            return 1013;
        }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(0, db.GetSessionToken());
    CLocalDatabase nowhere(u"   ", &protocols);
    EXPECT_EQ(kDBNotCreated, Frame(nowhere, 1013));
    db.SetSessionToken(99);
    EXPECT_EQ(kDBTokenMismatch, Frame(db, 1013));
}

TEST_F(LocalProtocolsTest, TheExclusiveFrameBeginsAndEndsItsOwnSessionAndLeavesTheHandleUsable)
{
    int ran = 0;
    const auto call = [&](FakeInterface&) {
        ++ran;
        return 1013;
    };
    EXPECT_EQ(513, protocols.RunExclusiveFrame<FakeInterface>(&db, DBEntity::Maintenance, call));
    EXPECT_EQ(2, log.lastMode.load());
    EXPECT_EQ(1, ran);
    // The session it began is over and the handle holds no stale token: ordinary calls work.
    EXPECT_EQ(0, db.GetSessionToken());
    EXPECT_EQ(513, Frame(db, 1013));

    // With the caller's own exclusive session it uses that one and leaves it open.
    std::int32_t token = 0;
    ASSERT_EQ(513, protocols.BeginExclusiveSession(&db, &token));
    db.SetSessionToken(token);
    const int created = log.created.load();
    EXPECT_EQ(513, protocols.RunExclusiveFrame<FakeInterface>(&db, DBEntity::Maintenance, call));
    EXPECT_EQ(created, log.created.load());
    EXPECT_EQ(token, db.GetSessionToken());

    // Another handle meets the exclusive session at once.
    CLocalDatabase other(u"/cat/A", &protocols);
    EXPECT_EQ(kDBBusy, protocols.RunExclusiveFrame<FakeInterface>(&other, DBEntity::Maintenance, call));
    EXPECT_EQ(0, other.GetSessionToken());
    EXPECT_EQ(513, protocols.EndExclusiveSession(&db));
    db.ClearSessionToken();

    // An ordinary session is not exclusive: 1033, and the work does not run.
    ASSERT_EQ(513, protocols.BeginSession(&db, 0, &token));
    db.SetSessionToken(token);
    ran = 0;
    EXPECT_EQ(1033, protocols.RunExclusiveFrame<FakeInterface>(&db, DBEntity::Maintenance, call));
    EXPECT_EQ(0, ran);
    EXPECT_EQ(513, protocols.EndSession(&db));
}

TEST_F(LocalProtocolsTest, OperationsDeliverQueuedNotificationsOnTheWayOut)
{
    TestClock clock;
    CNotificationQueue::Global().Add(std::make_unique<CDBUpdateNotif>(u"/cat/A/", 1));
    CNotificationQueue::Global().Add(std::make_unique<CDBUpdateNotif>(u"/cat/A/", 4));
    EXPECT_EQ(513, Frame(db, 1013));
    EXPECT_EQ(std::vector<std::uint32_t>{5}, handlers.bits);
    // A failed operation delivers too; so do the reserved slots, without a connection.
    CNotificationQueue::Global().Add(std::make_unique<CDBUpdateNotif>(u"/cat/A/", 8));
    EXPECT_EQ(1017, Frame(db, 1017));
    CNotificationQueue::Global().Add(std::make_unique<CDBUpdateNotif>(u"/cat/A/", 16));
    const int created = log.created.load();
    EXPECT_EQ(513, protocols.Reserved18(nullptr));
    EXPECT_EQ(created, log.created.load());
    EXPECT_EQ((std::vector<std::uint32_t>{5, 8, 16}), handlers.bits);
    // The quiet frame leaves them for a later operation.
    clock.AdvanceMs(1000);
    CNotificationQueue::Global().Add(std::make_unique<CDBUpdateNotif>(u"/cat/A/", 32));
    EXPECT_EQ(513, protocols.RunFrameQuiet<FakeInterface>(&db, DBEntity::Asset, [](FakeInterface&) { return 1013; }));
    EXPECT_EQ(3u, handlers.bits.size());
    EXPECT_EQ(513, protocols.Reserved230(&db));
    EXPECT_EQ(32u, handlers.bits.back());
}

TEST_F(LocalProtocolsTest, DiagnosticSlotsObtainAndGiveBack)
{
    EXPECT_EQ(513, protocols.TouchPooledConnection(&db));
    EXPECT_EQ(513, protocols.CreatePooledConnection(&db));
    protocols.SetHoldMilliseconds(0);
    EXPECT_EQ(513, protocols.HoldPooledConnection(&db));
    EXPECT_EQ(1, pool.GetIdleCount());
    EXPECT_EQ(513, protocols.CloseCatalogConnections(u"/cat/A"));
    EXPECT_EQ(0, pool.GetOpenCount());
    pool.Stop();
    EXPECT_EQ(kDBPoolClosing, protocols.TouchPooledConnection(&db));
    EXPECT_EQ(kDBPoolClosing, Frame(db, 1013));
}

// On real folders, with the catalogue's own connections.
TEST(LocalCatalogTest, CreateCatalogMakesOneOnlyWhereNoneIsAndDeleteCatalogRemovesIt)
{
    orquil::test::ScopedTempDir dir;
    ConnectionManager pool;
    pool.Start(0, false);
    CLocalProtocols protocols(&pool);
    CLocalDatabase db(orquil::text::Utf8ToUtf16(dir.path().string()), &protocols);

    EXPECT_EQ(513, protocols.CreateCatalog(&db));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "ver.bin"));
    // The connection that found the folder empty is closed, not lent again as it is.
    EXPECT_EQ(0, pool.GetOpenCount());
    const auto before = std::filesystem::last_write_time(dir.path() / "ver.bin");
    EXPECT_EQ(kDBRequestCatalogExists, protocols.CreateCatalog(&db));
    EXPECT_EQ(before, std::filesystem::last_write_time(dir.path() / "ver.bin"));
    // The one that found the catalogue stays open and serves the next request.
    EXPECT_EQ(1, pool.GetOpenCount());
    EXPECT_EQ(1, pool.GetIdleCount());
    EXPECT_EQ(513, protocols.TouchPooledConnection(&db));
    EXPECT_EQ(1, pool.GetOpenCount());

    // Deleting needs the catalogue alone: without an exclusive session the engine refuses.
    EXPECT_EQ(1033, protocols.DeleteCatalog(&db));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "ver.bin"));
    std::int32_t token = 0;
    ASSERT_EQ(513, protocols.BeginExclusiveSession(&db, &token));
    db.SetSessionToken(token);
    EXPECT_EQ(513, protocols.DeleteCatalog(&db));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ver.bin"));
    EXPECT_EQ(513, protocols.EndExclusiveSession(&db));
    pool.Stop();
}

} // namespace
