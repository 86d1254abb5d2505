// A writer changing ratings, labels and keyword joins is copied while it works and finally killed.
// The copies take the index files and the tables at two moments the writer reported (the index
// older in one cut, newer in the next). Every copy must show the tear to a read-only open, connect,
// hold every change reported committed before its tables were taken, and have every index agree
// with its table afterwards; so must the folder of the killed writer.
//
// The writer is a fresh copy of this test program running CatalogCrash.DISABLED_Writer. It makes
// one change for each byte it reads from its socket and answers each committed change with its
// number, so the copies are taken between two changes the writer reported, never at a moment a
// sleep chose.
//
// A second writer adds assets in batches (the catalogue's bulk mode, whose rows and index pages
// reach the files at the end of each batch) and is killed while it works: every batch it reported
// is there whole, with its index entries and caption words, and the batch it was killed in is
// there in part or not at all, never as broken rows.

#include "tests/catalog/CatalogTestSupport.h"
#include "tests/support/ChildProcesses.h"

#include <fcntl.h>
#include <fstream>
#include <sys/socket.h>

using namespace catalogtest;
namespace bits = assetbits;

namespace {

constexpr char kFolderVariable[] = "ORQUIL_CATALOG_CRASH_FOLDER";
constexpr char kHomeVariable[] = "ORQUIL_CATALOG_CRASH_HOME";
constexpr int kAssets = 16; // keyword joins repeat only after kAssets * kKeywords rounds of three changes
constexpr int kKeywords = 4;
constexpr int kCuts = 22;
constexpr int kChangesBetweenMoments = 3; // one change of each kind

enum class ChangeKind { Rating, Label, Keyword };

/// PlannedChange i of the writer's plan: its kind, the asset (index) and, for keywords, the keyword (index).
struct PlannedChange {
    ChangeKind kind;
    int asset;
    int keyword;
};

PlannedChange Planned(int i)
{
    const int round = i / 3;
    switch (i % 3) {
    case 0: return {ChangeKind::Rating, round % kAssets, 0};
    case 1: return {ChangeKind::Label, (round * 5) % kAssets, 0};
    default: return {ChangeKind::Keyword, (round / kKeywords) % kAssets, round % kKeywords};
    }
}

std::u16string PlannedLabel(int i)
{
    return u"label " + orquil::text::Utf8ToUtf16(std::to_string(i));
}

struct PlanIds {
    std::vector<std::int64_t> assets, keywords;
};

void WritePlanIds(const fs::path& file, const PlanIds& ids)
{
    std::ofstream out(file);
    for (std::int64_t id : ids.assets)
        out << id << ' ';
    for (std::int64_t id : ids.keywords)
        out << id << ' ';
}

PlanIds ReadPlanIds(const fs::path& file)
{
    PlanIds ids;
    std::ifstream in(file);
    std::int64_t id = 0;
    while (ids.assets.size() < std::size_t(kAssets) && in >> id)
        ids.assets.push_back(id);
    while (ids.keywords.size() < std::size_t(kKeywords) && in >> id)
        ids.keywords.push_back(id);
    return ids;
}

/// The catalogue at folder with kAssets assets in one folder and kKeywords keywords.
PlanIds MakeCrashCatalogue(const fs::path& folder)
{
    CreateCatalog(folder);
    CDBConnection connection;
    PlanIds ids;
    EXPECT_EQ(kDBSuccess, connection.Connect(U16(folder), kDBAccessShared));
    CDBTableManager& manager = *connection.GetCore().GetTableManager();
    auto& roots = static_cast<CDBFolderRootTable&>(manager.GetTable(DBTable::FolderRoot));
    auto& folders = static_cast<CDBFolderTable&>(manager.GetTable(DBTable::Folder));
    CDBFolderRootRec root;
    root.NAME = u"/";
    root.DISC_ID = u"D";
    root.ROOT_TYPE = u"Local";
    std::int64_t top = 0, folderId = 0;
    bool created = false;
    EXPECT_EQ(kDBSuccess, roots.AddFolderRoot(&folders, &root, &top));
    EXPECT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, u"a", true, false, created, folderId,
                                                    &manager.GetAssetTable()));
    for (int a = 0; a < kAssets; ++a) {
        CDBAssetRec record;
        record.NAME = u"p" + orquil::text::Utf8ToUtf16(std::to_string(a)) + u".jpg";
        record.FOLDER_ID = folderId;
        record.FILE_TP_ID = 2;
        for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
            record.SetBit(bit);
        EXPECT_EQ(kDBSuccess, manager.GetAssetTable().AddRecord(record));
        ids.assets.push_back(record.ASSET_ID);
    }
    auto& keywords = static_cast<CDBKeywordTable&>(manager.GetTable(DBTable::Keyword));
    for (int k = 0; k < kKeywords; ++k) {
        std::int64_t id = 0;
        EXPECT_EQ(kDBSuccess, keywords.FindOrAddKeyword(u"k" + orquil::text::Utf8ToUtf16(std::to_string(k)), true, id));
        ids.keywords.push_back(id);
    }
    return ids;
}

// ---- the writer, inside the child ----

int RunCrashWriter(const fs::path& folder)
{
    const PlanIds ids = ReadPlanIds(folder.parent_path() / "ids.txt");
    if (ids.keywords.size() != std::size_t(kKeywords))
        return 2;
    CDBConnection connection;
    if (connection.Connect(U16(folder), kDBAccessShared) != kDBSuccess)
        return 3;
    CDBTableManager& manager = *connection.GetCore().GetTableManager();
    auto& joins = static_cast<CDBJoinKeywordAssetTable&>(manager.GetTable(DBTable::JoinKeywordAsset));
    char token = 0;
    for (std::uint32_t i = 0; ::read(3, &token, 1) == 1; ++i) {
        const PlannedChange change = Planned(int(i));
        const std::int64_t asset = ids.assets[std::size_t(change.asset)];
        int rc = kDBSuccess;
        if (change.kind == ChangeKind::Keyword) {
            rc = joins.AddJoins(ids.keywords[std::size_t(change.keyword)], {asset});
        } else {
            CDBAssetRec record;
            record.ASSET_ID = asset;
            if (change.kind == ChangeKind::Rating) {
                record.RATING = int(i);
                record.SetBit(bits::RATING);
            } else {
                record.LABEL = PlannedLabel(int(i));
                record.SetBit(bits::LABEL);
            }
            rc = manager.GetAssetTable().UpdateRecord(record, false);
        }
        if (rc != kDBSuccess)
            return 10;
        if (::write(3, &i, sizeof i) != sizeof i)
            return 11;
    }
    return 0;
}

// ---- batched appends ----

constexpr int kBatchAssets = 40;

std::u16string BatchName(int batch, int i)
{
    return orquil::text::Utf8ToUtf16("b" + std::to_string(batch) + "_" + std::to_string(i) + ".jpg");
}

std::u16string BatchWord(int batch)
{
    return orquil::text::Utf8ToUtf16("batch" + std::to_string(batch));
}

/// An empty catalogue at folder with one folder; answers the folder's ID.
std::int64_t MakeBatchCatalogue(const fs::path& folder)
{
    CreateCatalog(folder);
    CDBConnection connection;
    EXPECT_EQ(kDBSuccess, connection.Connect(U16(folder), kDBAccessShared));
    CDBTableManager& manager = *connection.GetCore().GetTableManager();
    auto& roots = static_cast<CDBFolderRootTable&>(manager.GetTable(DBTable::FolderRoot));
    auto& folders = static_cast<CDBFolderTable&>(manager.GetTable(DBTable::Folder));
    CDBFolderRootRec root;
    root.NAME = u"/";
    root.DISC_ID = u"D";
    root.ROOT_TYPE = u"Local";
    std::int64_t top = 0, folderId = 0;
    bool created = false;
    EXPECT_EQ(kDBSuccess, roots.AddFolderRoot(&folders, &root, &top));
    EXPECT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, u"a", true, false, created, folderId,
                                                    &manager.GetAssetTable()));
    return folderId;
}

int RunBatchWriter(const fs::path& folder)
{
    std::int64_t folderId = 0;
    std::ifstream(folder.parent_path() / "folder.txt") >> folderId;
    if (folderId <= 0)
        return 2;
    CDBConnection connection;
    if (connection.Connect(U16(folder), kDBAccessShared) != kDBSuccess)
        return 3;
    CDBAssetTable& assets = connection.GetCore().GetTableManager()->GetAssetTable();
    char token = 0;
    for (std::uint32_t batch = 0; ::read(3, &token, 1) == 1; ++batch) {
        std::vector<CDBAssetRec> records(kBatchAssets);
        std::vector<CDBAssetRec*> pointers;
        for (int i = 0; i < kBatchAssets; ++i) {
            CDBAssetRec& record = records[std::size_t(i)];
            record.NAME = BatchName(int(batch), i);
            record.FOLDER_ID = folderId;
            record.FILE_TP_ID = 2;
            record.CAPTION = BatchWord(int(batch)) + u" item" + orquil::text::Utf8ToUtf16(std::to_string(i));
            for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID, bits::CAPTION})
                record.SetBit(bit);
            pointers.push_back(&record);
        }
        std::vector<int> results;
        if (assets.AddRecords(pointers, &results) != kDBSuccess)
            return 10;
        if (::write(3, &batch, sizeof batch) != sizeof batch)
            return 11;
    }
    return 0;
}

// ---- the parent's side ----

class CrashWriter {
public:
    explicit CrashWriter(const fs::path& folder, const char* role = "CatalogCrash.DISABLED_Writer")
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        m_fd = fds[0];
        m_pid = orquil::test::StartSelfRole({role,
                                             {"ORQUIL_CATALOG_CRASH"},
                                             {std::string(kFolderVariable) + "=" + folder.string(),
                                              std::string(kHomeVariable) + "=" + orquil::test::TestHome().string()},
                                             fds[1]});
        ::close(fds[1]);
    }
    ~CrashWriter()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            orquil::test::WaitForExit(m_pid);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Started() const { return m_pid > 0; }
    /// Lets the writer make count more changes.
    void Allow(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(1, ::write(m_fd, "x", 1));
    }
    /// Waits until change n is reported committed (false when the writer ended first).
    bool WaitFor(int n)
    {
        std::uint32_t value = 0;
        while (m_reported < n && ::read(m_fd, &value, sizeof value) == sizeof value)
            m_reported = int(value);
        return m_reported >= n;
    }
    /// Kills the writer once change n is reported, while it goes on changing; returns its status.
    int KillAfter(int n)
    {
        WaitFor(n);
        ::kill(m_pid, SIGKILL);
        const int status = orquil::test::WaitForExit(m_pid);
        m_pid = -1;
        std::uint32_t value = 0;
        while (::read(m_fd, &value, sizeof value) == sizeof value)
            m_reported = int(value);
        return status;
    }
    int Reported() const { return m_reported; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    int m_reported = -1;
};

void CopyCatalogueFiles(const fs::path& from, const fs::path& to, bool indexes)
{
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        const bool index = entry.path().extension() == ".cdx";
        if (entry.is_regular_file() && index == indexes)
            fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
}

/// Checks the catalogue at folder against the plan: the changes up to committed are there; with
/// inFlight, the change after it may be there too (the killed one).
void ExpectCommitted(const fs::path& folder, const PlanIds& ids, int committed, bool inFlight)
{
    SCOPED_TRACE(folder.filename().string() + " committed " + std::to_string(committed));
    {
        CDBConnection connection;
        ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder), kDBAccessShared));
    }
    // Every index agrees with its table, and nothing is lost.
    orquil::xbase::Code4 code;
    code.readOnly = true;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".dbf")
            continue;
        orquil::xbase::Data4 table(code);
        ASSERT_EQ(0, table.Open(entry.path())) << entry.path().filename();
        EXPECT_EQ(0, table.Check()) << entry.path().filename();
    }
    std::map<std::int64_t, std::set<int>> ratings, labels; // values each asset may hold
    std::set<std::pair<std::int64_t, std::int64_t>> joins, maybeJoins;
    for (std::int64_t asset : ids.assets) {
        ratings[asset] = {0};
        labels[asset] = {-1};
    }
    for (int i = 0; i <= committed + (inFlight ? 1 : 0); ++i) {
        const PlannedChange change = Planned(i);
        const std::int64_t asset = ids.assets[std::size_t(change.asset)];
        auto& values = change.kind == ChangeKind::Rating ? ratings[asset] : labels[asset];
        if (change.kind == ChangeKind::Keyword)
            (i <= committed ? joins : maybeJoins).emplace(ids.keywords[std::size_t(change.keyword)], asset);
        else if (i <= committed)
            values = {i};
        else
            values.insert(i);
    }
    orquil::xbase::Data4 assets(code);
    ASSERT_EQ(0, assets.Open(folder / "Asset.dbf"));
    int found = 0;
    for (int rc = assets.Top(); rc == 0; rc = assets.Skip()) {
        const std::int64_t id = assets.Field("ASSET_ID").Int64();
        if (!ratings.contains(id))
            continue;
        ++found;
        EXPECT_TRUE(ratings[id].contains(int(assets.Field("RATING").Long()))) << id;
        const std::string label = assets.Field("LABEL").Text();
        const int labelNumber = label.empty() ? -1 : label.size() > 6 ? std::atoi(label.c_str() + 6) : -2;
        EXPECT_TRUE(labels[id].contains(labelNumber)) << id << " " << label;
        if (labelNumber >= 0) {
            EXPECT_EQ(orquil::text::Utf16ToUtf8(PlannedLabel(labelNumber)), label);
        }
    }
    EXPECT_EQ(kAssets, found);
    orquil::xbase::Data4 joinTable(code);
    ASSERT_EQ(0, joinTable.Open(folder / "JoinKeywordAsset.dbf"));
    std::set<std::pair<std::int64_t, std::int64_t>> present;
    for (int rc = joinTable.Top(); rc == 0; rc = joinTable.Skip())
        if (!joinTable.Deleted())
            present.emplace(joinTable.Field("KW_ID").Int64(), joinTable.Field("ASSET_ID").Int64());
    for (const auto& join : joins)
        EXPECT_TRUE(present.erase(join)) << join.first << "/" << join.second;
    for (const auto& join : present)
        EXPECT_TRUE(maybeJoins.contains(join)) << join.first << "/" << join.second;
}

} // namespace

TEST(CatalogCrash, DISABLED_Writer)
{
    const char* folder = std::getenv(kFolderVariable);
    const char* home = std::getenv(kHomeVariable);
    if (!folder || !home)
        GTEST_SKIP() << "runs only as a child of the catalogue crash test";
    ::setenv("ORQUIL_HOME", home, 1);
    std::fflush(nullptr);
    ::_exit(RunCrashWriter(folder));
}

TEST(CatalogCrash, DISABLED_BatchWriter)
{
    const char* folder = std::getenv(kFolderVariable);
    const char* home = std::getenv(kHomeVariable);
    if (!folder || !home)
        GTEST_SKIP() << "runs only as a child of the catalogue crash test";
    ::setenv("ORQUIL_HOME", home, 1);
    std::fflush(nullptr);
    ::_exit(RunBatchWriter(folder));
}

TEST(CatalogCrash, AKilledBatchOfAppendsKeepsEveryBatchReported)
{
    orquil::test::ScopedTempDir temp;
    const fs::path live = temp.path() / "Cat";
    const std::int64_t folderId = MakeBatchCatalogue(live);
    ASSERT_GT(folderId, 0);
    std::ofstream(temp.path() / "folder.txt") << folderId;

    CrashWriter writer(live, "CatalogCrash.DISABLED_BatchWriter");
    ASSERT_TRUE(writer.Started());
    writer.Allow(3);
    ASSERT_TRUE(writer.WaitFor(2));
    // Many batches allowed at once: the kill lands inside one.
    writer.Allow(30);
    EXPECT_EQ(128 + SIGKILL, writer.KillAfter(6));
    const int killedAt = writer.Reported();
    ASSERT_GE(killedAt, 6);

    CDBConnection connection;
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(live), kDBAccessShared));
    CDBAssetTable& assets = connection.GetCore().GetTableManager()->GetAssetTable();
    for (int batch = 0; batch <= killedAt + 2; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch) + " of " + std::to_string(killedAt));
        std::set<std::int64_t> byName;
        for (int i = 0; i < kBatchAssets; ++i) {
            std::int64_t id = 0;
            const int rc = assets.FindAssetByName(folderId, BatchName(batch, i), id);
            ASSERT_TRUE(rc == kDBSuccess || rc == kDBNotFound) << rc;
            if (rc == kDBSuccess)
                byName.insert(id);
        }
        std::vector<std::int64_t> byWord;
        ASSERT_EQ(kDBSuccess, assets.FindAssetsByWord(BatchWord(batch), byWord));
        const std::set<std::int64_t> wordSet(byWord.begin(), byWord.end());
        if (batch <= killedAt) {
            EXPECT_EQ(std::size_t(kBatchAssets), byName.size());
        } else if (batch > killedAt + 1) {
            EXPECT_TRUE(byName.empty());
        }
        // An asset whose words were written is an asset of the table, and a reported one has its words.
        for (std::int64_t id : wordSet)
            EXPECT_TRUE(byName.contains(id)) << id;
        if (batch <= killedAt) {
            EXPECT_EQ(byName, wordSet);
        }
    }
    connection.Disconnect();
    orquil::xbase::Code4 code;
    code.readOnly = true;
    for (const auto& entry : fs::directory_iterator(live)) {
        if (entry.path().extension() != ".dbf")
            continue;
        orquil::xbase::Data4 table(code);
        ASSERT_EQ(0, table.Open(entry.path())) << entry.path().filename();
        EXPECT_EQ(0, table.Check()) << entry.path().filename();
    }
}

TEST(CatalogCrash, CopiesTakenWhileAWriterWorksAndItsKillLoseNothingCommitted)
{
    orquil::test::ScopedTempDir temp;
    const fs::path live = temp.path() / "Cat";
    const PlanIds ids = MakeCrashCatalogue(live);
    WritePlanIds(temp.path() / "ids.txt", ids);

    CrashWriter writer(live);
    ASSERT_TRUE(writer.Started());
    struct Cut {
        fs::path folder;
        int committed; // the last change reported before the tables were copied
    };
    std::vector<Cut> cuts;
    int next = 0;
    auto advance = [&](int count) {
        writer.Allow(count);
        next += count;
        return writer.WaitFor(next - 1);
    };
    // A session under way: each table has been changed once before the first cut.
    ASSERT_TRUE(advance(kChangesBetweenMoments));
    for (int c = 0; c < kCuts; ++c) {
        ASSERT_TRUE(advance(1 + c % 3));
        const fs::path copy = temp.path() / ("cut" + std::to_string(c));
        const bool indexOlder = c % 2 == 0;
        CopyCatalogueFiles(live, copy, indexOlder);
        const int first = writer.Reported();
        ASSERT_TRUE(advance(kChangesBetweenMoments));
        CopyCatalogueFiles(live, copy, !indexOlder);
        cuts.push_back({copy, indexOlder ? writer.Reported() : first});
    }
    // Many changes allowed at once: the kill lands while the writer works.
    writer.Allow(60);
    EXPECT_EQ(128 + SIGKILL, writer.KillAfter(next + 30));
    const int killedAt = writer.Reported();

    for (const Cut& cut : cuts) {
        // The tear shows: a rating and a keyword join changed between the two moments.
        for (const char* table : {"Asset.dbf", "JoinKeywordAsset.dbf"}) {
            orquil::xbase::Code4 code;
            code.readOnly = true;
            orquil::xbase::Data4 data(code);
            EXPECT_EQ(orquil::xbase::e4index, data.Open(cut.folder / table)) << cut.folder.filename() << " " << table;
        }
        ExpectCommitted(cut.folder, ids, cut.committed, false);
    }
    ExpectCommitted(live, ids, killedAt, true);
}
