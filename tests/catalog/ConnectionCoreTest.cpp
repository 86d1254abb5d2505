// Connecting: folder and version checks, access modes, lost tables recreated, deletion, bulk mode
// with its one notification, the index rebuild after an engine error, a creation cut short, and what
// a creation has made durable by the time its folder becomes a catalogue.

#include "catalog/requests/CNotification.h"
#include "platform/xbase/FileIo.h"
#include "platform/xbase/Format.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <chrono>
#include <csignal>
#include <map>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace catalogtest;

namespace {

class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateCatalog(folder());
        CNotificationQueue::Global().Clear();
    }
    void TearDown() override { CNotificationQueue::Global().Clear(); }
    fs::path folder() const { return temp.path() / "Catalog"; }
    int Connect(int mode) { return connection.Connect(U16(folder()), mode); }

    orquil::test::ScopedTempDir temp;
    CDBConnection connection;
};

TEST_F(ConnectTest, VersionOfTheConfigRowDecides)
{
    struct Case {
        int major, minor, expected;
    } cases[] = {{1, 10, kDBOlderVersion}, {1, 11, kDBSuccess},      {1, 12, kDBNewerVersion},
                 {0, 20, kDBOlderVersion}, {2, 10, kDBOlderVersion}, {2, 11, kDBNewerVersion}};
    for (const Case& c : cases) {
        SetConfigVersion(folder(), c.major, c.minor);
        EXPECT_EQ(c.expected, Connect(kDBAccessShared)) << c.major << "." << c.minor;
        EXPECT_EQ(c.expected == kDBSuccess, connection.IsConnected());
        connection.Disconnect();
    }
}

TEST_F(ConnectTest, FolderChecks)
{
    const fs::path missing = temp.path() / "Nowhere" / "Catalog";
    EXPECT_EQ(kDBNotCatalog, connection.Connect(U16(missing), kDBAccessShared));
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    orquil::test::WriteFile(temp.path() / "file.txt", "x");
    EXPECT_EQ(kDBNotFolder, connection.Connect(U16(temp.path() / "file.txt"), kDBAccessShared));

    fs::create_directories(temp.path() / "Empty");
    EXPECT_EQ(kDBNotCatalog, connection.Connect(U16(temp.path() / "Empty"), kDBAccessShared));
    EXPECT_TRUE(fs::is_empty(temp.path() / "Empty"));
    EXPECT_FALSE(connection.IsConnected());
}

TEST_F(ConnectTest, MissingAssetTableFailsTheConnect)
{
    fs::remove(folder() / "Asset.dbf");
    EXPECT_EQ(kDBTableMissing, Connect(kDBAccessShared));
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_FALSE(fs::exists(folder() / "Asset.dbf"));
}

TEST_F(ConnectTest, LostThumbnailDateAndActivityTablesAreRecreatedAndLogged)
{
    {
        ASSERT_EQ(kDBSuccess, Connect(kDBAccessShared));
        CDBTableBase& joins = connection.GetCore().GetTableManager()->GetTable(DBTable::JoinActivityAsset);
        auto& join = static_cast<CDBDeclaredTable&>(joins);
        ASSERT_EQ(kDBSuccess, join.AppendRow([&] { return joins.SetInt64("ACT_ID", 7); }));
        connection.Disconnect();
    }
    for (const char* name : {"Thumb1", "DateInfo", "Activity"})
        for (const char* extension : {".dbf", ".cdx", ".fpt"})
            fs::remove(folder() / (std::string(name) + extension));

    ASSERT_EQ(kDBSuccess, Connect(kDBAccessShared));
    CDBTableManager& tables = *connection.GetCore().GetTableManager();
    EXPECT_TRUE(tables.GetThumbTable(1)->IsOpen());
    EXPECT_TRUE(tables.GetTable(DBTable::DateInfo).IsOpen());
    EXPECT_TRUE(tables.GetTable(DBTable::Activity).IsOpen());
    // The joins of activities that no longer exist are purged.
    EXPECT_EQ(0, tables.GetTable(DBTable::JoinActivityAsset).GetDataHandle()->RecCount());

    const std::string log = ErrorLog();
    for (const std::string& expected :
         {"Thumbnail Table " + (folder() / "Thumb1.dbf").string() + " is missing; it has been recreated",
          "DateInfo Table " + (folder() / "DateInfo.dbf").string() + " is missing;",
          "Activity Table " + (folder() / "Activity.dbf").string() + " is missing;",
          "JoinActivityAsset Table " + (folder() / "JoinActivityAsset.dbf").string() +
              " must be purged since Activity table was newly created."})
        EXPECT_NE(std::string::npos, log.find(expected)) << expected << "\n" << log;
    EXPECT_NE(std::string::npos, log.find("Error Type: 1055; Error Severity: Warning"));
    // Nothing of the log in the catalogue folder.
    EXPECT_FALSE(fs::exists(folder() / "DBErrors.log"));
}

TEST_F(ConnectTest, ModeThreeOpensNoTableAndChecksNoVersion)
{
    SetConfigVersion(folder(), 1, 12);
    fs::remove(folder() / "Asset.dbf");
    ASSERT_EQ(kDBSuccess, Connect(kDBAccessExclusiveNoTables));
    CDBTableManager& tables = *connection.GetCore().GetTableManager();
    for (DBTable table : {DBTable::Config, DBTable::Folder, DBTable::Asset})
        EXPECT_FALSE(tables.GetTable(table).IsOpen());
}

TEST_F(ConnectTest, AConnectOpensEachTableFileOnce)
{
    // Every connection of the program opens the catalogue: each file opened again is paid by each.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder().c_str(), IN_OPEN), 0);
    ASSERT_EQ(kDBSuccess, Connect(kDBAccessShared));
    std::map<std::string, int> opens;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string extension = event->len ? fs::path(event->name).extension().string() : "";
            if (extension == ".dbf" || extension == ".cdx" || extension == ".fpt")
                ++opens[event->name];
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    ::close(watch);
    EXPECT_TRUE(opens.count("Config.dbf") && opens.count("Asset.dbf") && opens.count("Thumb1.dbf"));
    for (const auto& [name, count] : opens)
        EXPECT_EQ(1, count) << name;
}

TEST_F(ConnectTest, DeletingNeedsExclusiveAccess)
{
    ASSERT_EQ(kDBSuccess, Connect(kDBAccessShared));
    EXPECT_EQ(kDBNeedsExclusive, connection.DeleteCatalog());
    EXPECT_TRUE(fs::exists(folder() / "Asset.dbf"));
    connection.Disconnect();

    ASSERT_EQ(kDBSuccess, Connect(kDBAccessExclusive));
    EXPECT_EQ(kDBSuccess, connection.DeleteCatalog());
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(ConnectTest, BulkModeGathersOneNotification)
{
    ASSERT_EQ(kDBSuccess, Connect(kDBAccessShared));
    CDBConnectionCore& core = connection.GetCore();
    ASSERT_EQ(kDBSuccess, core.StartOptimization(kOptimizeAssets | kOptimizeFolders | kOptimizeCategories));
    EXPECT_EQ(kDBOptimizing, core.StartOptimization(kOptimizeAssets));
    EXPECT_TRUE(core.GetTableManager()->GetAssetTable().GetDataHandle()->LockedAll());
    for (std::uint32_t bits : {1u, 2u, 32u})
        core.GetTableManager()->NotifyUpdate(bits, 1);
    EXPECT_EQ(0, CNotificationQueue::Global().GetCount());
    EXPECT_EQ(kDBSuccess, core.EndOptimization());
    EXPECT_FALSE(core.GetTableManager()->GetAssetTable().GetDataHandle()->LockedAll());

    ASSERT_EQ(1, CNotificationQueue::Global().GetCount());
    auto notification = CNotificationQueue::Global().Take();
    ASSERT_NE(nullptr, notification);
    EXPECT_EQ(kNotificationUpdate, notification->GetKind());
    EXPECT_EQ(35u, static_cast<CDBUpdateNotif&>(*notification).GetChangeBits());
    EXPECT_EQ(U16(folder()) + u"/", notification->GetName());

    // A run without changes queues nothing; no group at all is refused.
    ASSERT_EQ(kDBSuccess, core.StartOptimization(kOptimizeFolders));
    EXPECT_EQ(kDBSuccess, core.EndOptimization());
    EXPECT_EQ(0, CNotificationQueue::Global().GetCount());
    EXPECT_EQ(kDBMissingArgument, core.StartOptimization(kOptimizeKeepRecordLocks));
}

TEST_F(ConnectTest, ABulkRunWhoseRowsCannotReachTheDiskEndsInFailure)
{
    // The rows wait in the bulk mode's buffers; the disk is full (no file may grow) when they are
    // written at its end, which must say so and still let the tables go.
    ASSERT_EQ(kDBSuccess, Connect(kDBAccessShared));
    CDBConnectionCore& core = connection.GetCore();
    auto& categories = static_cast<CDBCategoryTable&>(core.GetTableManager()->GetTable(DBTable::Category));
    ASSERT_EQ(kDBSuccess, core.StartOptimization(kOptimizeCategories));
    for (int i = 0; i < 40; ++i) {
        std::int64_t id = 0;
        ASSERT_EQ(kDBSuccess, categories.FindOrAddCategory(u"Trip " + orquil::text::Utf8ToUtf16(std::to_string(i)), true, 0, id));
    }
    // The rows are still in memory: the table's file has not grown.
    const fs::path file = categories.GetDataHandle()->FileName();
    const std::uintmax_t size = fs::file_size(file);
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = size;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tight));
    const int ended = core.EndOptimization();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(kDBEngineError, ended);
    EXPECT_NE(0, core.GetLastEngineError(true));
    EXPECT_FALSE(core.IsOptimizing());
    EXPECT_FALSE(categories.IsHeld());
    EXPECT_EQ(size, fs::file_size(file));
    // The next run starts and ends as usual.
    ASSERT_EQ(kDBSuccess, core.StartOptimization(kOptimizeCategories));
    EXPECT_EQ(kDBSuccess, core.EndOptimization());
}

TEST_F(ConnectTest, BulkModeAskedThroughTheConnectionHoldsTheWholeAssetGroupWhateverOtherBitsItCarries)
{
    ASSERT_EQ(kDBSuccess, Connect(kDBAccessShared));
    CDBTableManager& tables = *connection.GetCore().GetTableManager();
    for (std::uint32_t flags : {0x1u, 0x11u, 0xFFu}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(kDBSuccess, connection.StartOptimization(flags));
        EXPECT_TRUE(tables.GetAssetTable().IsHeld());
        EXPECT_TRUE(tables.GetTable(DBTable::LookupValueItem).IsHeld());
        EXPECT_EQ(kDBSuccess, connection.EndOptimization());
        EXPECT_FALSE(tables.GetTable(DBTable::LookupValueItem).IsHeld());
    }
}

TEST_F(ConnectTest, BulkModeDoesNothingWhenExclusive)
{
    ASSERT_EQ(kDBSuccess, Connect(kDBAccessExclusive));
    EXPECT_EQ(kDBSuccess, connection.StartOptimization(kOptimizeAssets));
    EXPECT_EQ(kDBSuccess, connection.StartOptimization(kOptimizeAssets));
    EXPECT_FALSE(connection.GetCore().IsOptimizing());
    EXPECT_EQ(kDBSuccess, connection.EndOptimization());
}

TEST_F(ConnectTest, EngineErrorIsLoggedAndTheNextConnectReindexesBeforeClearingTheMarker)
{
    ASSERT_EQ(kDBSuccess, Connect(kDBAccessExclusive));
    CDBTableBase& folders = connection.GetCore().GetTableManager()->GetTable(DBTable::Folder);
    // A record number beyond the table is an engine error.
    EXPECT_EQ(kDBEngineError, folders.MapEngineResult(folders.GetDataHandle()->Go(999)));
    EXPECT_EQ(-100, connection.GetLastEngineError(false));
    connection.Disconnect();

    const std::string log = ErrorLog();
    EXPECT_NE(std::string::npos, log.find("; Error Type: Codebase; Error Severity: Error\n\tDescription: Codebase "
                                          "Error=-100 (999), file=" +
                                          (folder() / "Folder.dbf").string() + ", desc=record number out of range\n"))
        << log;
    EXPECT_EQ(1, ReadProgramSettingInt(kDBRebuildIndexesValue, 0));

    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(folder() / "Asset.cdx", old);
    ASSERT_EQ(kDBSuccess, Connect(kDBAccessShared));
    EXPECT_GT(fs::last_write_time(folder() / "Asset.cdx"), old);
    EXPECT_EQ(0, ReadProgramSettingInt(kDBRebuildIndexesValue, 1));
}

TEST_F(ConnectTest, AccessModeChangeReconnects)
{
    ASSERT_EQ(kDBSuccess, Connect(kDBAccessShared));
    EXPECT_EQ(kDBSuccess, connection.SetAccessMode(kDBAccessExclusive));
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_EQ(kDBAccessExclusive, connection.GetCore().GetAccessMode());
    EXPECT_TRUE(connection.GetCore().GetTableManager()->GetAssetTable().IsOpen());
}

TEST_F(ConnectTest, ProbesOfACatalogueFolder)
{
    struct Case {
        int major, minor, kind;
    } cases[] = {{1, 1, 0}, {1, 4, 8}, {1, 0, 4}, {1, 2, 5}, {1, 3, 7}, {0, 9, 3}, {2, 4, 0}};
    for (const Case& c : cases) {
        SetConfigVersion(folder(), c.major, c.minor);
        EXPECT_EQ(c.kind, CDBTableManager::ReadCatalogVersionKind(folder())) << c.major << "." << c.minor;
    }
    EXPECT_EQ(0, CDBTableManager::ReadCatalogVersionKind(temp.path() / "Nowhere"));

    EXPECT_FALSE(CDBTableManager::IsDiscCatalogue(folder()));
    SetConfigVersion(folder(), 1, 11);
    {
        ASSERT_EQ(kDBSuccess, Connect(kDBAccessExclusive));
        auto& roots =
            static_cast<CDBDeclaredTable&>(connection.GetCore().GetTableManager()->GetTable(DBTable::FolderRoot));
        ASSERT_EQ(kDBSuccess, roots.AppendRow([&] { return roots.SetString("NAME", u"CD-ROM 1"); }));
        connection.Disconnect();
    }
    EXPECT_TRUE(CDBTableManager::IsDiscCatalogue(folder()));
}

// A creation that stops part-way (here: a table file that cannot be written, which leaves the folder
// as an interruption would, nothing cleaned up) leaves a folder that is no catalogue, so the next
// start makes it again instead of finding a half catalogue that will never open.
TEST(CreateCatalog, ACreationCutShortIsNoCatalogueAndIsMadeAgain)
{
    // Config is made in files of its own name before it takes Config's.
    for (const char* table : {"Category", "Asset", "JoinAssetFTSWordTable", CDBTableManager::kConfigBeingMade}) {
        SCOPED_TRACE(table);
        orquil::test::ScopedTempDir temp;
        const fs::path folder = temp.path() / "Catalog";
        fs::create_directories(folder);
        const fs::path obstacle = folder / (std::string(table) + ".dbf.tmp~");
        fs::create_directories(obstacle);
        CDBConnection connection;
        EXPECT_NE(kDBSuccess, connection.CreateCatalog(U16(folder), false, false));
        EXPECT_EQ(kDBNotCatalog, connection.Connect(U16(folder), kDBAccessShared));
        EXPECT_FALSE(connection.IsConnected());

        fs::remove(obstacle);
        ASSERT_EQ(kDBSuccess, connection.CreateCatalog(U16(folder), false, false));
        ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder), kDBAccessShared));
        CDBTableManager& manager = *connection.GetCore().GetTableManager();
        EXPECT_EQ(kVersionCurrent, manager.GetConfigTable().CheckVersion());
        EXPECT_TRUE(manager.GetTable(DBTable::JoinAssetFTSWordTable).IsOpen());
        EXPECT_FALSE(manager.GetThumbTables().empty());
        connection.Disconnect();
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_NE(".tmp~", entry.path().extension().string()) << entry.path();
            EXPECT_NE(CDBTableManager::kConfigBeingMade, entry.path().stem().string()) << entry.path();
        }
    }
}

// What each sync of a creation made durable, and whether Config (which makes the folder a
// catalogue) had its name by then.
struct DurableStep {
    bool folder;      // the folder's names, else a file's contents
    std::string name; // the file's
    std::string bytes;
    bool configThere;
    std::string renamedFrom = {}; // a rename to name (not durable before the folder's next sync)
};
std::vector<DurableStep> g_durable;
std::map<fs::path, std::string> g_atSyncStart; // a sync started ahead makes these bytes durable
fs::path g_creating;

/// A file's bytes but an index's clean-close mark: the close sets it, and a cut before leaves the
/// index marked unclean, which only makes the next open check it.
std::string Durable(const fs::path& file)
{
    std::string bytes;
    orquil::xbase::detail::ReadWholeFile(file, bytes);
    if (file.extension() == ".cdx" && bytes.size() > orquil::xbase::format::kCleanCloseMark)
        bytes[orquil::xbase::format::kCleanCloseMark] = 0;
    return bytes;
}

void RecordDurable(orquil::xbase::detail::RewriteStep step, const fs::path& file, const fs::path& from)
{
    using orquil::xbase::detail::RewriteStep;
    if (step == RewriteStep::SyncStarted)
        g_atSyncStart[file] = Durable(file);
    std::error_code ec;
    if (step == RewriteStep::Renamed && fs::equivalent(file.parent_path(), g_creating, ec)) {
        g_durable.push_back(
            {false, file.filename().string(), {}, fs::exists(g_creating / "Config.dbf", ec), from.filename().string()});
        return;
    }
    if (step != RewriteStep::Synced && step != RewriteStep::FolderSynced)
        return;
    const bool folder = step == RewriteStep::FolderSynced;
    if (!fs::equivalent(folder ? file : file.parent_path(), g_creating, ec))
        return;
    // What was written to a file after its sync was started may not be on the disk.
    const auto started = g_atSyncStart.find(file);
    std::string bytes = folder ? std::string() : started != g_atSyncStart.end() ? started->second : Durable(file);
    if (started != g_atSyncStart.end())
        g_atSyncStart.erase(started);
    g_durable.push_back({folder, file.filename().string(), std::move(bytes), fs::exists(g_creating / "Config.dbf", ec)});
}

// A power cut may keep any name or write that was not synced. Every file of a new catalogue but
// Config must be synced with its final bytes (default rows, thumbnail tables, version file), and
// the folder's names with them, while Config is not there yet; Config is synced whole, under its
// own name or under one it was renamed from, and its name made durable after.
TEST(CreateCatalog, EveryOtherFileIsDurableWithItsRowsBeforeConfigMakesTheFolderACatalogue)
{
    orquil::test::ScopedTempDir temp;
    g_creating = temp.path() / "Catalog";
    fs::create_directories(g_creating);
    g_durable.clear();
    g_atSyncStart.clear();
    orquil::xbase::detail::SetRewriteStepHookForTest(RecordDurable);
    CDBConnection connection;
    const int created = connection.CreateCatalog(U16(g_creating), false, false);
    orquil::xbase::detail::SetRewriteStepHookForTest(nullptr);
    ASSERT_EQ(kDBSuccess, created);

    std::map<std::string, std::string> finalBytes;
    for (const auto& entry : fs::directory_iterator(g_creating))
        finalBytes[entry.path().filename().string()] = Durable(entry.path());
    ASSERT_TRUE(finalBytes.count("Config.dbf") && finalBytes.count("FileType.dbf") && finalBytes.count("ver.bin"));
    bool namesBeforeConfig = false;
    for (const DurableStep& step : g_durable)
        namesBeforeConfig = namesBeforeConfig || (step.folder && !step.configThere);
    EXPECT_TRUE(namesBeforeConfig) << "the folder's names were not synced before Config was made";
    for (const auto& [name, bytes] : finalBytes) {
        const bool isConfig = name.rfind("Config.", 0) == 0;
        // The name the file's bytes were synced under: a rename to it, and the folder's sync after,
        // carries them over.
        std::string syncedAs = name;
        bool named = !isConfig;
        for (const DurableStep& step : g_durable) {
            if (!step.renamedFrom.empty() && step.name == name) {
                syncedAs = step.renamedFrom;
                named = false;
            } else if (step.folder && isConfig) {
                named = true;
            }
        }
        EXPECT_TRUE(named) << name << "'s name was not synced after it was given";
        bool durable = false;
        for (const DurableStep& step : g_durable)
            durable = durable || (!step.folder && step.renamedFrom.empty() && step.name == syncedAs &&
                                  step.bytes == bytes && (isConfig || !step.configThere));
        EXPECT_TRUE(durable) << name << (isConfig ? " was not synced whole"
                                                  : " was not synced with its final bytes before Config was made");
    }
    // The catalogue it made opens and holds its defaults.
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(g_creating), kDBAccessShared));
    EXPECT_EQ(kVersionCurrent, connection.GetCore().GetTableManager()->GetConfigTable().CheckVersion());
    connection.Disconnect();
}

} // namespace
