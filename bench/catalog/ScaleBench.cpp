// The catalogue at scale: in a catalogue of 100,000 assets (ORQUIL_BENCH_FULL=1; a small one
// otherwise, or ORQUIL_BENCH_ROWS), the running data manager changes one asset's rating, one
// asset's label and gives one asset a keyword, each through its catalogue gateway and the request
// layer as the program does. Beside it SQLite makes the same change to a table with the same rows
// and indexes (WAL with synchronous=NORMAL, which like the catalogue keeps what it committed when
// the process is killed). Each change should stay well under 20 ms; the time per change is in the
// table and in the "ms" counter. A query by keyword (one asset in ten holds it) lists its assets
// through the request layer beside SQLite's join, and both must answer the same assets.
// The catalogue keeps a label's words searchable (a join row per word, under three indexes), which a
// plain column update does not: the floor of a label change is SQLite keeping the words too, in one
// transaction, and the label's ratio is taken against it. SQLite's plain update stays in the table
// to show what the words cost.

#include "bench/BenchFolder.h"
#include "bench/catalog/AssetTagIndexes.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "catalog/interface/CDBConnection.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CDBJobRecords.h"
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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

long Assets()
{
    if (const char* env = std::getenv("ORQUIL_BENCH_ROWS"); env && std::atol(env) > 0)
        return std::atol(env);
    return orquil::bench::FullSize() ? 100'000 : 2'000;
}

constexpr int kFolders = 100;
constexpr int kKeywords = 8;
constexpr long kQueriedEvery = 10; // the queried keyword's assets: every tenth
constexpr std::int64_t kSqliteQueriedKeyword = 100;
constexpr std::int64_t kSqliteLabelField = 389; // the words' field, as the catalogue numbers the label

std::u16string AssetName(long i)
{
    return orquil::text::Utf8ToUtf16("IMG_" + std::to_string(100000 + i) + ".JPG");
}

const fs::path& Folder()
{
    return orquil::bench::ScratchFolder("catalog-scale");
}

/// The running program's side: a data manager over the filled catalogue, with its own pool.
struct Program {
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    std::unique_ptr<CDataManager> manager;
    CCatalogAccess* gateway = nullptr;
    std::vector<std::int64_t> assets;
    std::vector<std::int64_t> folderOf;
    std::vector<std::int64_t> keywords;
    std::int64_t queried = 0; ///< the keyword every tenth asset holds

    void Open(const std::u16string& path)
    {
        manager = std::make_unique<CDataManager>(path, u"ORQVTAG", 0);
        manager->SetCatalogProtocols(&protocols);
        manager->SetCatalogCreator([this](const std::u16string& at) {
            CLocalDatabase handle(at, &protocols);
            return CDatabaseRequestManager::Global().CreateCatalog(&handle);
        });
        manager->SetCatalogPrompt([](int, const std::u16string&, bool) { return 2; });
        gateway = manager->GetCatalogGateway();
    }
};

/// Fills the catalogue the data manager made: folders, the assets in one bulk batch, keywords.
bool Fill(const std::u16string& path, Program& program)
{
    CDBConnection connection;
    if (connection.Connect(path, kDBAccessExclusive) != kDBSuccess)
        return false;
    CDBTableManager& tables = *connection.GetCore().GetTableManager();
    auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
    auto& folders = static_cast<CDBFolderTable&>(tables.GetTable(DBTable::Folder));
    CDBFolderRootRec root;
    root.NAME = u"/";
    root.DISC_ID = u"SCALE";
    root.ROOT_TYPE = u"Local";
    std::int64_t top = 0;
    if (roots.AddFolderRoot(&folders, &root, &top) != kDBSuccess)
        return false;
    std::vector<std::int64_t> folderIds;
    for (int f = 0; f < kFolders; ++f) {
        bool created = false;
        std::int64_t id = 0;
        if (folders.GetFolderIDByPath(root.FOLD_RT_ID, orquil::text::Utf8ToUtf16("f" + std::to_string(f)), true, false,
                                      created, id, nullptr) != kDBSuccess)
            return false;
        folderIds.push_back(id);
    }
    std::vector<CDBAssetRec> records(static_cast<std::size_t>(Assets()));
    std::vector<CDBAssetRec*> batch;
    for (long i = 0; i < Assets(); ++i) {
        CDBAssetRec& record = records[std::size_t(i)];
        record.NAME = AssetName(i);
        record.FOLDER_ID = folderIds[std::size_t(i % kFolders)];
        record.FILE_TP_ID = 2;
        record.CAPTION = orquil::text::Utf8ToUtf16("Holiday word" + std::to_string(i % 500));
        for (int bit : {assetbits::NAME, assetbits::FOLDER_ID, assetbits::FILE_TP_ID, assetbits::CAPTION})
            record.SetBit(bit);
        batch.push_back(&record);
    }
    if (tables.GetAssetTable().AddRecords(batch) != kDBSuccess)
        return false;
    for (const CDBAssetRec& record : records) {
        program.assets.push_back(record.ASSET_ID);
        program.folderOf.push_back(record.FOLDER_ID);
    }
    auto& keywords = static_cast<CDBKeywordTable&>(tables.GetTable(DBTable::Keyword));
    for (int k = 0; k < kKeywords; ++k) {
        std::int64_t id = 0;
        if (keywords.FindOrAddKeyword(u"k" + orquil::text::Utf8ToUtf16(std::to_string(k)), true, id) != kDBSuccess)
            return false;
        program.keywords.push_back(id);
    }
    if (keywords.FindOrAddKeyword(u"queried", true, program.queried) != kDBSuccess)
        return false;
    std::vector<std::int64_t> holders;
    for (long i = 0; i < Assets(); i += kQueriedEvery)
        holders.push_back(program.assets[std::size_t(i)]);
    auto& joins = static_cast<CDBJoinKeywordAssetTable&>(tables.GetTable(DBTable::JoinKeywordAsset));
    if (joins.AddJoins(program.queried, holders) != kDBSuccess)
        return false;
    connection.Disconnect();
    return true;
}

/// The data manager over the filled catalogue; made once, null when it could not be made.
Program* TheProgram()
{
    static Program* program = [] {
        ::setenv("ORQUIL_HOME", (Folder() / "home").c_str(), 1);
        // The application's part of opening a catalogue: notifications need no preparing here.
        DataManagerAppCallbacks callbacks{};
        callbacks.PrepareCatalogNotifications = [] { return 1; };
        SetDataManagerAppCallbacks(&callbacks);
        auto* p = new Program;
        p->pool.Start(0, false);
        const std::u16string path = orquil::text::Utf8ToUtf16((Folder() / "Scale").string());
        // The data manager makes the catalogue the program's way, then lets go of it for the fill.
        p->Open(path);
        if (!p->gateway)
            return static_cast<Program*>(nullptr);
        p->manager.reset();
        p->pool.Stop();
        if (!Fill(path, *p))
            return static_cast<Program*>(nullptr);
        p->pool.Start(0, false);
        p->Open(path);
        return p->gateway ? p : nullptr;
    }();
    return program;
}

/// The reference: the asset table with the catalogue's indexes and the keyword join table.
sqlite3* TheSqlite()
{
    static sqlite3* db = [] {
        const fs::path file = Folder() / "scale.sqlite";
        fs::remove(file);
        sqlite3* d = nullptr;
        sqlite3_open(file.c_str(), &d);
        sqlite3_exec(d,
                     (std::string() +
                      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                      "CREATE TABLE asset(asset_id INTEGER PRIMARY KEY, name TEXT, folder_id INTEGER,"
                      " file_tp_id INTEGER, image_type INTEGER, sort_order INTEGER, rating INTEGER, tagged INTEGER,"
                      " zelonline INTEGER, zeldbupoff INTEGER, haszeldbsc INTEGER, ftmodified REAL, ftcreated REAL,"
                      " ftaccessed REAL, zeldate REAL, exifdate REAL, reccredate REAL, caption TEXT, label TEXT,"
                      " ts REAL);"
                      "CREATE INDEX name_tag ON asset(upper(substr(name,1,240)));" +
                      std::string(kAssetTagIndexesSql) +
                      "CREATE TABLE keyword_asset(id INTEGER PRIMARY KEY, kw_id INTEGER, asset_id INTEGER,"
                      " deleted INTEGER DEFAULT 0, ts REAL);"
                      "CREATE INDEX key_id_tag ON keyword_asset(kw_id) WHERE deleted = 0;"
                      "CREATE INDEX ass_id_tag ON keyword_asset(asset_id) WHERE deleted = 0;"
                      "CREATE INDEX kaj_tag ON keyword_asset(kw_id, asset_id) WHERE deleted = 0;"
                      "CREATE INDEX kajdeltag ON keyword_asset(kw_id, asset_id) WHERE deleted = 1;"
                      // The words of the captions and labels, joined to their assets as the catalogue does.
                      "CREATE TABLE ftsword(id INTEGER PRIMARY KEY, word TEXT);"
                      "CREATE INDEX ftswordtag ON ftsword(word);"
                      "CREATE TABLE asset_word(id INTEGER PRIMARY KEY, word_id INTEGER, asset_id INTEGER,"
                      " field_id INTEGER, deleted INTEGER DEFAULT 0);"
                      "CREATE INDEX fts_id_tag ON asset_word(word_id) WHERE deleted = 0;"
                      "CREATE INDEX word_ass_id_tag ON asset_word(asset_id) WHERE deleted = 0;"
                      "CREATE INDEX jaswfsftag ON asset_word(asset_id, word_id, field_id) WHERE deleted = 0;")
                         .c_str(),
                     nullptr, nullptr, nullptr);
        sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(d,
                           "INSERT INTO asset(name, folder_id, file_tp_id, image_type, sort_order, rating, tagged,"
                           " zelonline, zeldbupoff, haszeldbsc, reccredate, caption, ts)"
                           " VALUES(?1, ?2, 2, 0, 0, 0, 0, 0, 0, 0, julianday('now'), ?3, julianday('now'))",
                           -1, &insert, nullptr);
        for (long i = 0; i < Assets(); ++i) {
            const std::string name = orquil::text::Utf16ToUtf8(AssetName(i));
            const std::string caption = "Holiday word" + std::to_string(i % 500);
            sqlite3_bind_text(insert, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, 1 + i % kFolders);
            sqlite3_bind_text(insert, 3, caption.c_str(), int(caption.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_stmt* join = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO keyword_asset(kw_id, asset_id, ts) VALUES(?1, ?2, julianday('now'))", -1,
                           &join, nullptr);
        for (long i = 0; i < Assets(); i += kQueriedEvery) {
            sqlite3_bind_int64(join, 1, kSqliteQueriedKeyword);
            sqlite3_bind_int64(join, 2, i + 1);
            sqlite3_step(join);
            sqlite3_reset(join);
        }
        sqlite3_finalize(join);
        // Each caption's two words, as the catalogue's fill joins them.
        sqlite3_exec(d,
                     "INSERT INTO ftsword(word) VALUES('HOLIDAY');"
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499)"
                     " INSERT INTO ftsword(word) SELECT 'WORD' || i FROM n;"
                     "INSERT INTO asset_word(word_id, asset_id, field_id) SELECT 1, asset_id, 0 FROM asset;"
                     "INSERT INTO asset_word(word_id, asset_id, field_id)"
                     " SELECT w.id, a.asset_id, 0 FROM asset a JOIN ftsword w"
                     " ON w.word = 'WORD' || ((a.asset_id - 1) % 500);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
        // The fill's log is folded into the file now, not by the first change timed.
        sqlite3_exec(d, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

/// The asset the n-th change of a run touches: spread over the whole catalogue.
std::size_t Pick(std::int64_t n)
{
    return std::size_t((n * 7919) % Assets());
}

/// Runs one kind of change; check reads the last change back from the catalogue.
template <class Change, class Check> void RunOurs(benchmark::State& state, Change change, Check check)
{
    Program* program = TheProgram();
    if (!program) {
        state.SkipWithError("the catalogue could not be made");
        return;
    }
    // Runs and repetitions go on where the last one stopped, so each keyword join is a new one.
    static std::int64_t n = 0;
    const std::int64_t first = n;
    for (auto _ : state) {
        if (!change(*program, Pick(n), n))
            state.SkipWithError("the change failed");
        ++n;
    }
    if (n > first && !check(*program, Pick(n - 1), n - 1))
        state.SkipWithError("the change is not in the catalogue");
    state.counters["assets"] = double(Assets());
}

bool WriteColumn(Program& program, std::size_t i, AssetRecord& record, std::uint64_t field)
{
    record.ASSET_ID = program.assets[i];
    record.FOLDER_ID = program.folderOf[i];
    record.NAME = AssetName(long(i));
    record.MarkChanged(field);
    return program.gateway->UpdateAssets(record, false, false);
}

void BM_DataManagerRating(benchmark::State& state)
{
    RunOurs(
        state,
        [](Program& program, std::size_t i, std::int64_t n) {
            AssetRecord record;
            record.RATING = std::int32_t(1 + n % 5);
            return WriteColumn(program, i, record, kFieldRating);
        },
        [](Program& program, std::size_t i, std::int64_t n) {
            CDBAssetRec stored;
            return program.gateway->GetAssetRecord(program.assets[i], stored) == kRequestSucceeded &&
                   stored.RATING == 1 + n % 5;
        });
}
BENCHMARK(BM_DataManagerRating)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DataManagerLabel(benchmark::State& state)
{
    RunOurs(
        state,
        [](Program& program, std::size_t i, std::int64_t n) {
            AssetRecord record;
            record.LABEL = n % 2 ? u"Red" : u"Green";
            return WriteColumn(program, i, record, kFieldLabel);
        },
        [](Program& program, std::size_t i, std::int64_t n) {
            const std::u16string label = n % 2 ? u"Red" : u"Green";
            CDBAssetRec stored;
            if (program.gateway->GetAssetRecord(program.assets[i], stored) != kRequestSucceeded ||
                stored.LABEL != label)
                return false;
            // The label's word finds the asset, as SQLite's side checks its join.
            CDBConnection reader;
            if (reader.Connect(orquil::text::Utf8ToUtf16((Folder() / "Scale").string()), kDBAccessShared) !=
                kDBSuccess)
                return false;
            std::vector<std::int64_t> found;
            const bool joined =
                reader.GetCore().GetTableManager()->GetAssetTable().FindAssetsByWord(label, found) == kDBSuccess &&
                std::find(found.begin(), found.end(), program.assets[i]) != found.end();
            reader.Disconnect();
            return joined;
        });
}
BENCHMARK(BM_DataManagerLabel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DataManagerKeyword(benchmark::State& state)
{
    RunOurs(
        state,
        [](Program& program, std::size_t i, std::int64_t n) {
            const std::int64_t keyword = program.keywords[std::size_t(n / Assets()) % kKeywords];
            return program.gateway->AddAssetsToKeywords({keyword}, {program.assets[i]}, true);
        },
        [](Program& program, std::size_t i, std::int64_t n) {
            const std::int64_t keyword = program.keywords[std::size_t(n / Assets()) % kKeywords];
            std::vector<MetadataIDEntry> rows;
            if (!program.gateway->GetKeywordStatusList(std::vector<std::int64_t>{program.assets[i]}, rows))
                return false;
            for (const MetadataIDEntry& row : rows)
                if (row.id == keyword)
                    return true;
            return false;
        });
}
BENCHMARK(BM_DataManagerKeyword)->Unit(benchmark::kMillisecond)->UseRealTime();

template <class Bind> void RunSqlite(benchmark::State& state, const char* sql, Bind bind)
{
    sqlite3* db = TheSqlite();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError("prepare failed");
        return;
    }
    static std::int64_t n = 0;
    long long changed = 0;
    for (auto _ : state) {
        bind(statement, std::int64_t(Pick(n)) + 1, n);
        if (sqlite3_step(statement) != SQLITE_DONE)
            state.SkipWithError("the change failed");
        changed += sqlite3_changes(db);
        sqlite3_reset(statement);
        ++n;
    }
    sqlite3_finalize(statement);
    // Each change must have met its asset's row, as each of ours is read back from the catalogue.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("rows SQLite changed", changed,
                                                                  static_cast<long long>(state.iterations())));
    state.counters["assets"] = double(Assets());
}

void BM_SqliteRating(benchmark::State& state)
{
    RunSqlite(state, "UPDATE asset SET rating = ?2, ts = julianday('now') WHERE asset_id = ?1",
              [](sqlite3_stmt* s, std::int64_t id, std::int64_t n) {
                  sqlite3_bind_int64(s, 1, id);
                  sqlite3_bind_int64(s, 2, 1 + n % 5);
              });
}
BENCHMARK(BM_SqliteRating)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteLabel(benchmark::State& state)
{
    RunSqlite(state, "UPDATE asset SET label = ?2, ts = julianday('now') WHERE asset_id = ?1",
              [](sqlite3_stmt* s, std::int64_t id, std::int64_t n) {
                  sqlite3_bind_int64(s, 1, id);
                  sqlite3_bind_text(s, 2, n % 2 ? "Red" : "Green", -1, SQLITE_STATIC);
              });
}
BENCHMARK(BM_SqliteLabel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteKeyword(benchmark::State& state)
{
    RunSqlite(state, "INSERT INTO keyword_asset(kw_id, asset_id, ts) VALUES(?2, ?1, julianday('now'))",
              [](sqlite3_stmt* s, std::int64_t id, std::int64_t n) {
                  sqlite3_bind_int64(s, 1, id);
                  sqlite3_bind_int64(s, 2, 1 + (n / Assets()) % kKeywords);
              });
}
BENCHMARK(BM_SqliteKeyword)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteLabelWithWords(benchmark::State& state)
{
    sqlite3* db = TheSqlite();
    const char* const sql[] = {
        "BEGIN",
        "UPDATE asset SET label = ?2, ts = julianday('now') WHERE asset_id = ?1",
        "DELETE FROM asset_word WHERE asset_id = ?1 AND field_id = ?3 AND deleted = 0",
        "INSERT INTO ftsword(word) SELECT upper(?2) WHERE NOT EXISTS (SELECT 1 FROM ftsword WHERE word = upper(?2))",
        "INSERT INTO asset_word(word_id, asset_id, field_id) SELECT id, ?1, ?3 FROM ftsword WHERE word = upper(?2)",
        "COMMIT"};
    std::vector<sqlite3_stmt*> statements;
    for (const char* text : sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, text, -1, &statement, nullptr) != SQLITE_OK) {
            state.SkipWithError("prepare failed");
            for (sqlite3_stmt* made : statements)
                sqlite3_finalize(made);
            return;
        }
        statements.push_back(statement);
    }
    auto label = [](std::int64_t n) { return n % 2 ? "Red" : "Green"; };
    static std::int64_t n = 0;
    const std::int64_t first = n;
    for (auto _ : state) {
        const std::int64_t id = std::int64_t(Pick(n)) + 1;
        for (sqlite3_stmt* statement : statements) {
            const int count = sqlite3_bind_parameter_count(statement);
            if (count >= 1)
                sqlite3_bind_int64(statement, 1, id);
            if (count >= 2)
                sqlite3_bind_text(statement, 2, label(n), -1, SQLITE_STATIC);
            if (count >= 3)
                sqlite3_bind_int64(statement, 3, kSqliteLabelField);
            if (sqlite3_step(statement) != SQLITE_DONE)
                state.SkipWithError("the change failed");
            sqlite3_reset(statement);
        }
        ++n;
    }
    for (sqlite3_stmt* statement : statements)
        sqlite3_finalize(statement);
    // The last change: the label in the row, and its one word joined to the asset.
    if (n > first) {
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT (SELECT label FROM asset WHERE asset_id = ?1),"
                           " (SELECT count(*) FROM asset_word w JOIN ftsword f ON f.id = w.word_id"
                           " WHERE w.asset_id = ?1 AND w.field_id = ?2 AND f.word = upper(?3))",
                           -1, &check, nullptr);
        sqlite3_bind_int64(check, 1, std::int64_t(Pick(n - 1)) + 1);
        sqlite3_bind_int64(check, 2, kSqliteLabelField);
        sqlite3_bind_text(check, 3, label(n - 1), -1, SQLITE_STATIC);
        const bool stored = sqlite3_step(check) == SQLITE_ROW &&
                            std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == label(n - 1) &&
                            sqlite3_column_int64(check, 1) == 1;
        sqlite3_finalize(check);
        if (!stored)
            state.SkipWithError("the change is not in the tables");
    }
    state.counters["assets"] = double(Assets());
}
BENCHMARK(BM_SqliteLabelWithWords)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The assets a keyword query answers, as their places in the fill (0 for the first asset).
std::vector<long> Places(const std::vector<std::int64_t>& ids, const std::map<std::int64_t, long>& placeOf)
{
    std::vector<long> places;
    for (std::int64_t id : ids)
        if (const auto it = placeOf.find(id); it != placeOf.end())
            places.push_back(it->second);
        else
            places.push_back(-1);
    std::sort(places.begin(), places.end());
    return places;
}

std::vector<long> ExpectedPlaces()
{
    std::vector<long> places;
    for (long i = 0; i < Assets(); i += kQueriedEvery)
        places.push_back(i);
    return places;
}

void BM_DataManagerKeywordQuery(benchmark::State& state)
{
    Program* program = TheProgram();
    if (!program) {
        state.SkipWithError("the catalogue could not be made");
        return;
    }
    std::map<std::int64_t, long> placeOf;
    for (std::size_t i = 0; i < program->assets.size(); ++i)
        placeOf[program->assets[i]] = long(i);
    CDBAssetListQuery query;
    query.KeywordIds = {program->queried};
    std::vector<std::int64_t> last;
    for (auto _ : state) {
        CDBIDVector found;
        if (CDatabaseRequestManager::Global().GetAssetList(&program->gateway->GetHandle(), &query, &found) !=
            kRequestSucceeded)
            state.SkipWithError("the query failed");
        last = found.Ids();
        benchmark::DoNotOptimize(last.data());
    }
    if (Places(last, placeOf) != ExpectedPlaces())
        state.SkipWithError("the query did not answer the keyword's assets");
    state.counters["rows"] = double(last.size());
}
BENCHMARK(BM_DataManagerKeywordQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteKeywordQuery(benchmark::State& state)
{
    sqlite3* db = TheSqlite();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT a.asset_id FROM keyword_asset k JOIN asset a ON a.asset_id = k.asset_id"
                           " WHERE k.kw_id = ?1 AND k.deleted = 0 ORDER BY a.asset_id",
                           -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError("prepare failed");
        return;
    }
    std::vector<std::int64_t> last;
    for (auto _ : state) {
        last.clear();
        sqlite3_bind_int64(statement, 1, kSqliteQueriedKeyword);
        while (sqlite3_step(statement) == SQLITE_ROW)
            last.push_back(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(last.data());
    }
    sqlite3_finalize(statement);
    std::map<std::int64_t, long> placeOf;
    for (long i = 0; i < Assets(); ++i)
        placeOf[i + 1] = i;
    if (Places(last, placeOf) != ExpectedPlaces())
        state.SkipWithError("the query did not answer the keyword's assets");
    state.counters["rows"] = double(last.size());
}
BENCHMARK(BM_SqliteKeywordQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("scale-keyword-query", "BM_DataManagerKeywordQuery", "BM_SqliteKeywordQuery", Wall);
ORQUIL_BENCH_RATIO("scale-rating-change", "BM_DataManagerRating", "BM_SqliteRating", Wall);
// Against the floor: a label's words are joined to its asset by every change, on both sides.
ORQUIL_BENCH_RATIO("scale-label-change", "BM_DataManagerLabel", "BM_SqliteLabelWithWords", Wall);
ORQUIL_BENCH_RATIO("scale-keyword-change", "BM_DataManagerKeyword", "BM_SqliteKeyword", Wall);
