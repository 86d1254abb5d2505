// The check boxes of the category tree over a selection: the assignment state of every category
// for 5,000 selected images over 500 categories (each image in three of them), read through the
// catalogue gateway and the request layer as the tree does, beside SQLite counting the same join
// rows with GROUP BY over the same selection.
#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "browser/categories/assign/CategoryAssignment.h"
#include "catalog/interface/CDBConnection.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "filemodel/AssetRecord.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// With three categories for each of 5,000 images there are 15,000 join rows. Each category number
// is the remainder of ten images, once for each of the three steps, so every one of the 500
// categories holds 30 of the selected images: never none and never all of them.
constexpr int kTargets = 5000;
constexpr int kCategories = 500;
constexpr int kPerImage = 3;

const fs::path& Folder()
{
    return orquil::bench::ScratchFolder("category-states");
}

// The pool stands before the protocols that keep a pointer to it, and before the manager that uses
// those protocols. Members are destroyed in reverse order, so the manager goes first and the pool
// last. The gateway is not owned: it comes from the manager and must not be used after the manager
// is reset, until Open fetches it again.
struct Program {
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    std::unique_ptr<CDataManager> manager;
    CCatalogAccess* gateway = nullptr;
    std::vector<std::int64_t> assets;
    std::vector<std::int64_t> categories;

    // Called twice by TheProgram on the same path, before and after the assets are filled in. The
    // protocols, the creator and the prompt are handed over before the gateway is asked for. A
    // null gateway is left for the caller to test.
    void Open(const std::u16string& path)
    {
        manager = std::make_unique<CDataManager>(path, u"ORQVTAG", 0);
        manager->SetCatalogProtocols(&protocols);
        // The creator captures this, so a Program must stay at its address while its manager
        // lives. TheProgram allocates it with new and passes only the pointer around.
        manager->SetCatalogCreator([this](const std::u16string& at) {
            CLocalDatabase handle(at, &protocols);
            return CDatabaseRequestManager::Global().CreateCatalog(&handle);
        });
        manager->SetCatalogPrompt([](int, const std::u16string&, bool) { return 2; });
        gateway = manager->GetCatalogGateway();
    }
};

/// The assets in one bulk batch into the catalogue the data manager made.
bool FillAssets(const std::u16string& path, Program& program)
{
    // Asks for exclusive access to the file, which is why TheProgram drops the manager and stops
    // the pool before it calls this function.
    CDBConnection connection;
    if (connection.Connect(path, kDBAccessExclusive) != kDBSuccess)
        return false;
    CDBTableManager& tables = *connection.GetCore().GetTableManager();
    auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
    auto& folders = static_cast<CDBFolderTable&>(tables.GetTable(DBTable::Folder));
    CDBFolderRootRec root;
    root.NAME = u"/";
    root.DISC_ID = u"STATES";
    root.ROOT_TYPE = u"Local";
    std::int64_t top = 0;
    // The call also has to fill in root.FOLD_RT_ID, which is not set here but is read for the
    // folder below, so the root must be added before the folder.
    if (roots.AddFolderRoot(&folders, &root, &top) != kDBSuccess)
        return false;
    bool created = false;
    std::int64_t folder = 0;
    if (folders.GetFolderIDByPath(root.FOLD_RT_ID, u"pictures", true, false, created, folder, nullptr) != kDBSuccess)
        return false;
    // Sized once at the start, because batch keeps pointers into it. Records appended one by one
    // could move when the vector grows and leave those pointers dangling.
    std::vector<CDBAssetRec> records(kTargets);
    std::vector<CDBAssetRec*> batch;
    for (int i = 0; i < kTargets; ++i) {
        CDBAssetRec& record = records[std::size_t(i)];
        record.NAME = orquil::text::Utf8ToUtf16("IMG_" + std::to_string(10000 + i) + ".JPG");
        record.FOLDER_ID = folder;
        record.FILE_TP_ID = 2;
        // Marks the three fields assigned just above. A field added to this record needs its bit
        // here too.
        for (int bit : {assetbits::NAME, assetbits::FOLDER_ID, assetbits::FILE_TP_ID})
            record.SetBit(bit);
        batch.push_back(&record);
    }
    if (tables.GetAssetTable().AddRecords(batch) != kDBSuccess)
        return false;
    // The IDs are read after the insert, which writes them through the batch's pointers. Going
    // through the records in order makes assets[i] the ID of image i, as the membership lists in
    // TheProgram expect.
    for (const CDBAssetRec& record : records)
        program.assets.push_back(record.ASSET_ID);
    connection.Disconnect();
    return true;
}

/// Image i lies in categories i, i + 7 and i + 13 (modulo the count).
int CategoryOf(int image, int which)
{
    static constexpr int kSteps[kPerImage] = {0, 7, 13};
    return (image + kSteps[which]) % kCategories;
}

// Built on the first call and kept for the rest of the process. A failure is kept as well: later
// calls get the same null without another try, so callers must test for it.
Program* TheProgram()
{
    static Program* program = [] {
        ::setenv("ORQUIL_HOME", (Folder() / "home").c_str(), 1);
        DataManagerAppCallbacks callbacks{};
        callbacks.PrepareCatalogNotifications = [] { return 1; };
        SetDataManagerAppCallbacks(&callbacks);
        auto* p = new Program;
        p->pool.Start(0, false);
        const std::u16string path = orquil::text::Utf8ToUtf16((Folder() / "States").string());
        p->Open(path);
        if (!p->gateway)
            return static_cast<Program*>(nullptr);
        // The manager goes before the pool is stopped, as its protocols draw on that pool. From
        // here to the second Open the gateway pointer is stale.
        p->manager.reset();
        p->pool.Stop();
        if (!FillAssets(path, *p))
            return static_cast<Program*>(nullptr);
        p->pool.Start(0, false);
        p->Open(path);
        if (!p->gateway)
            return static_cast<Program*>(nullptr);
        std::int64_t rootId = 0;
        std::int64_t topId = 0;
        if (!p->gateway->AddCategoryRoot(u"Bench", 0, true, rootId, topId))
            return static_cast<Program*>(nullptr);
        // Gathers the images by category first, so the catalogue gets 500 calls of 30 assets each
        // instead of 15,000 single ones.
        std::vector<std::vector<std::int64_t>> members(kCategories);
        for (int i = 0; i < kTargets; ++i)
            for (int w = 0; w < kPerImage; ++w)
                members[std::size_t(CategoryOf(i, w))].push_back(p->assets[std::size_t(i)]);
        for (int c = 0; c < kCategories; ++c) {
            std::int64_t id = 0;
            // The second call needs the ID written by the first, and the short circuit keeps it
            // from running when the category was not added.
            if (!p->gateway->AddCategory(rootId, topId, u"c" + orquil::text::Utf8ToUtf16(std::to_string(c)), id) ||
                !p->gateway->AddAssetsToCategory(id, members[std::size_t(c)], false))
                return static_cast<Program*>(nullptr);
            // Pushed in the order of c, so the position in this list is the category's number.
            // StatesDifference turns IDs back into numbers by it.
            p->categories.push_back(id);
        }
        return p;
    }();
    return program;
}

sqlite3* TheSqlite()
{
    static sqlite3* db = [] {
        const fs::path file = Folder() / "states.sqlite";
        // A file left by an earlier run would make CREATE TABLE fail and the new rows would add to
        // the old ones, doubling the counts.
        fs::remove(file);
        sqlite3* d = nullptr;
        sqlite3_open(file.c_str(), &d);
        // The temporary table is visible to this connection alone, so every query over the
        // selection has to use the handle returned here.
        sqlite3_exec(d,
                     "CREATE TABLE joins(cat_id INTEGER, asset_id INTEGER);"
                     "CREATE INDEX joins_asset ON joins(asset_id);"
                     "CREATE TEMP TABLE targets(asset_id INTEGER PRIMARY KEY);",
                     nullptr, nullptr, nullptr);
        // One transaction for all 20,000 inserts spares a commit for each of them.
        sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* join = nullptr;
        sqlite3_stmt* target = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO joins VALUES(?,?)", -1, &join, nullptr);
        sqlite3_prepare_v2(d, "INSERT INTO targets VALUES(?)", -1, &target, nullptr);
        for (int i = 0; i < kTargets; ++i) {
            for (int w = 0; w < kPerImage; ++w) {
                // Both numbers are stored from 1 up: category 0 becomes cat_id 1, and
                // StatesDifference takes the 1 off again.
                sqlite3_bind_int64(join, 1, 1 + CategoryOf(i, w));
                sqlite3_bind_int64(join, 2, 1 + i);
                sqlite3_step(join);
                sqlite3_reset(join);
            }
            sqlite3_bind_int64(target, 1, 1 + i);
            sqlite3_step(target);
            sqlite3_reset(target);
        }
        sqlite3_finalize(join);
        sqlite3_finalize(target);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

/// Why the two sides' state of each category differ; empty when every category has the same state.
/// Checked once, untimed: ours by the catalogue's category IDs, SQLite's by the category's number.
std::string StatesDifference(Program& program)
{
    std::vector<MetadataIDEntry> list;
    if (!program.gateway->GetCategoryStatusList(program.assets, list))
        return "the status list could not be read";
    std::map<std::int64_t, std::size_t> numberOf;
    for (std::size_t c = 0; c < program.categories.size(); ++c)
        numberOf[program.categories[c]] = c;
    // Both sides start at -1, which marks a category that the side gave no row for.
    std::vector<int> ours(static_cast<std::size_t>(kCategories), -1), theirs(static_cast<std::size_t>(kCategories), -1);
    for (const auto& [id, assigned] : AssignmentStates(list, kTargets, kTargets)) {
        // An ID that TheProgram did not record has no number to compare under and is passed over.
        // The number of states is checked in the timed loop instead.
        const auto found = numberOf.find(id);
        if (found != numberOf.end())
            ours[found->second] = assigned;
    }
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(TheSqlite(), "SELECT cat_id, COUNT(*) FROM joins JOIN targets USING(asset_id) GROUP BY cat_id",
                       -1, &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW) {
        const std::int64_t number = sqlite3_column_int64(query, 0) - 1;
        if (number >= 0 && number < kCategories)
            theirs[static_cast<std::size_t>(number)] = AssignmentStateOf(sqlite3_column_int64(query, 1), kTargets);
    }
    sqlite3_finalize(query);
    return orquil::bench::CompareBytes("states of the categories", ours.data(), ours.size() * sizeof(int),
                                       theirs.data(), theirs.size() * sizeof(int));
}

// Both benchmarks call this before their loops, so the building of the two stores and the
// comparison stay out of the timing, whichever runs first.
bool SameStates(benchmark::State& state)
{
    Program* program = TheProgram();
    if (!program) {
        state.SkipWithError("the catalogue could not be made");
        return false;
    }
    // Initialised on the first call that gets this far, after the null test, as the initialiser
    // dereferences the program. Later calls reuse the same text.
    static const std::string difference = StatesDifference(*program);
    return orquil::bench::SidesAgree(state, difference);
}

void BM_CategoryStates_Ours(benchmark::State& state)
{
    if (!SameStates(state))
        return;
    Program* program = TheProgram();
    for (auto _ : state) {
        // A new list for every round, so its growth is part of the time, like that of the vector
        // on the SQLite side.
        std::vector<MetadataIDEntry> list;
        if (!program->gateway->GetCategoryStatusList(program->assets, list)) {
            state.SkipWithError("the status list could not be read");
            return;
        }
        const auto states = AssignmentStates(list, kTargets, kTargets);
        if (states.size() != static_cast<std::size_t>(kCategories)) {
            state.SkipWithError("wrong number of categories");
            return;
        }
        benchmark::DoNotOptimize(states.data());
    }
}
BENCHMARK(BM_CategoryStates_Ours)->Unit(benchmark::kMillisecond);

void BM_CategoryStates_SqliteGroupBy(benchmark::State& state)
{
    if (!SameStates(state))
        return;
    sqlite3* db = TheSqlite();
    // Prepared once outside the loop, so the time covers running the query and not compiling it.
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT cat_id, COUNT(*) FROM joins JOIN targets USING(asset_id) GROUP BY cat_id", -1,
                       &query, nullptr);
    for (auto _ : state) {
        std::vector<std::pair<std::int64_t, int>> states;
        while (sqlite3_step(query) == SQLITE_ROW) {
            const std::int64_t count = sqlite3_column_int64(query, 1);
            // Uses the same rule as the check in StatesDifference to turn a count into a state,
            // here for 30 of 5,000.
            states.emplace_back(sqlite3_column_int64(query, 0), AssignmentStateOf(count, kTargets));
        }
        sqlite3_reset(query);
        if (states.size() != static_cast<std::size_t>(kCategories)) {
            state.SkipWithError("wrong number of categories");
            // Leaves the loop instead of returning, so that the statement is still finalized.
            break;
        }
        benchmark::DoNotOptimize(states.data());
    }
    sqlite3_finalize(query);
}
BENCHMARK(BM_CategoryStates_SqliteGroupBy)->Unit(benchmark::kMillisecond);

ORQUIL_BENCH_RATIO("category-states-5000x500", "BM_CategoryStates_Ours", "BM_CategoryStates_SqliteGroupBy", Wall);

} // namespace
