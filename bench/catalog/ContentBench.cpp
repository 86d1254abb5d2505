// Asset rows beside SQLite: adding assets with caption words (the catalogue's AddRecord keeps the
// asset table's 18 tags, the word table and the word joins; SQLite keeps the name, folder and file
// type indexes and an FTS5 table, and in a second reference does the catalogue's whole work),
// then finding assets by name within their folder and by a caption word. ORQUIL_BENCH_ROWS sets the
// row count (default small for CI runs; 100000 for the figures in the notes). Before anything is
// timed, each side's added rows and the assets a few caption words find must be ours' counts; the
// name lookups are checked by every side finding every name it is asked for.

#include "bench/BenchFolder.h"
#include "bench/catalog/AssetTagIndexes.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "catalog/interface/CDBConnection.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Unlike the row count of the pack benchmarks, this one does not look at the full-size switch:
// without a usable positive value in the variable it is 1000.
long ContentRows()
{
    const char* env = std::getenv("ORQUIL_BENCH_ROWS");
    const long n = env ? std::atol(env) : 1000;
    return n > 0 ? n : 1000;
}

// Asset i lives in folder i % kFolders on every side. The catalogue uses that as a position in its
// list of ids, while SQLite uses 1 + i % kFolders as the id itself, so asset 53 is in the fourth
// folder on both.
constexpr int kFolders = 50;
constexpr long kLookups = 1000;

// Distinct for every i, so no add meets an existing name and each lookup has exactly one answer.
// Row 7 is IMG_100007.JPG.
std::string AssetName(long i)
{
    return "IMG_" + std::to_string(100000 + i) + ".JPG";
}
// Three words that repeat at different rates: row 503 gives "Holiday word3 place18". As 500 and 97
// share no factor, the same pair returns only after 48500 rows.
std::string Caption(long i)
{
    return "Holiday word" + std::to_string(i % 500) + " place" + std::to_string(i % 97);
}

const fs::path& ContentFolder()
{
    return orquil::bench::ScratchFolder("catalog-content");
}

/// A new catalogue with one root and kFolders folders; answers the folder IDs.
std::vector<std::int64_t> NewCatalogue(CDBConnection& connection, const fs::path& path)
{
    ::setenv("ORQUIL_HOME", (ContentFolder() / "home").c_str(), 1);
    // Clearing the path first lets a benchmark call this again and again with the same folder. The
    // connection is left open for the caller, who has to disconnect it before the folder is
    // cleared again.
    fs::remove_all(path);
    connection.CreateCatalog(orquil::text::Utf8ToUtf16(path.string()), false, true);
    connection.Connect(orquil::text::Utf8ToUtf16(path.string()), kDBAccessExclusive);
    CDBTableManager& manager = *connection.GetCore().GetTableManager();
    auto& roots = static_cast<CDBFolderRootTable&>(manager.GetTable(DBTable::FolderRoot));
    auto& folders = static_cast<CDBFolderTable&>(manager.GetTable(DBTable::Folder));
    CDBFolderRootRec root;
    root.NAME = u"/";
    root.DISC_ID = u"BENCH";
    root.ROOT_TYPE = u"Local";
    std::int64_t top = 0;
    // The root has to be added before the folders, since the loop below reads root.FOLD_RT_ID and
    // nothing in this function sets it.
    roots.AddFolderRoot(&folders, &root, &top);
    std::vector<std::int64_t> ids;
    for (int f = 0; f < kFolders; ++f) {
        bool created = false;
        std::int64_t id = 0;
        folders.GetFolderIDByPath(root.FOLD_RT_ID, orquil::text::Utf8ToUtf16("f" + std::to_string(f)), true, false,
                                  created, id, nullptr);
        // Ids are kept in creation order, so position f belongs to folder "f" plus that number.
        // The adds and the lookups both index by that position.
        ids.push_back(id);
    }
    return ids;
}

/// One batch, as SQLite's side runs in one transaction.
int AddAssets(CDBAssetTable& assets, const std::vector<std::int64_t>& folders)
{
    // The vector gets its full size at once. The batch holds pointers into it, and growing it
    // inside the loop would move the records and leave those pointers dangling.
    std::vector<CDBAssetRec> records(static_cast<std::size_t>(ContentRows()));
    std::vector<CDBAssetRec*> batch;
    for (long i = 0; i < ContentRows(); ++i) {
        CDBAssetRec& record = records[std::size_t(i)];
        record.NAME = orquil::text::Utf8ToUtf16(AssetName(i));
        record.FOLDER_ID = folders[std::size_t(i % kFolders)];
        record.FILE_TP_ID = 2;
        record.CAPTION = orquil::text::Utf8ToUtf16(Caption(i));
        // Each field assigned above has its bit set here. A field added to this record needs its
        // bit in this list too.
        for (int bit : {assetbits::NAME, assetbits::FOLDER_ID, assetbits::FILE_TP_ID, assetbits::CAPTION})
            record.SetBit(bit);
        batch.push_back(&record);
    }
    return assets.AddRecords(batch);
}

// name_key holds what the catalogue's NAME_TAG holds: the upper-cased first 240 bytes of the name.
std::string NameKey(const std::string& name)
{
    std::string key = orquil::text::Utf16ToUtf8(orquil::text::ToUpper(orquil::text::Utf8ToUtf16(name)));
    // The cut counts UTF-8 bytes and not characters. The names used here are 14 bytes long for any
    // row number below 900000, so they pass whole.
    return key.size() > 240 ? key.substr(0, 240) : key;
}

// With content='asset' the full-text table stores only its index and reads the caption from asset.
// SQLite does not fill such a table by itself and no trigger is defined here, so whoever adds an
// asset must also insert its caption under the same rowid.
const char* kSqliteSchema =
    "CREATE TABLE asset(asset_id INTEGER PRIMARY KEY, name TEXT, name_key TEXT,"
    " folder_id INTEGER, file_tp_id INTEGER, caption TEXT);"
    "CREATE INDEX name_tag ON asset(name_key);"
    "CREATE INDEX f_id_tag ON asset(folder_id);"
    "CREATE INDEX ftypid_tag ON asset(file_tp_id);"
    "CREATE VIRTUAL TABLE words USING fts5(caption, content='asset', content_rowid='asset_id');";

bool SqliteAdd(sqlite3* db)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* words = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO asset(name, folder_id, file_tp_id, caption, name_key) VALUES(?,?,2,?,?)", -1,
                       &insert, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO words(rowid, caption) VALUES(?,?)", -1, &words, nullptr);
    // A statement that failed to prepare stays null, for instance when the schema was not created.
    // The loop is then skipped and the function returns false.
    bool ok = insert && words;
    for (long i = 0; ok && i < ContentRows(); ++i) {
        const std::string name = AssetName(i);
        const std::string caption = Caption(i);
        // SQLITE_TRANSIENT has SQLite take its own copy. The bindings outlive each pass of the
        // loop while these strings do not.
        sqlite3_bind_text(insert, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, 1 + i % kFolders);
        sqlite3_bind_text(insert, 3, caption.c_str(), int(caption.size()), SQLITE_TRANSIENT);
        const std::string key = NameKey(name);
        sqlite3_bind_text(insert, 4, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        // Must come straight after the asset insert, because any later insert may replace the last
        // rowid. It ties the full-text entry to its asset.
        sqlite3_bind_int64(words, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_text(words, 2, caption.c_str(), int(caption.size()), SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(words) == SQLITE_DONE;
        sqlite3_reset(words);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(words);
    // The commit is part of this function, so the benchmark's time includes writing the
    // transaction out.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return ok;
}

// The same work as the catalogue's AddRecord on SQLite's side: the asset table with every index of
// the catalogue's (16 tags; the two identifier tags are the primary key), the folder and file type
// checked, the name looked up in its folder, and the caption's words kept in a word table with a
// join table, each word and join looked up before it is added.
const std::string kSqliteSameSchema =
    std::string(
        "CREATE TABLE folder(folder_id INTEGER PRIMARY KEY);"
        "CREATE TABLE file_type(file_tp_id INTEGER PRIMARY KEY);"
        "INSERT INTO file_type VALUES(2);"
        "CREATE TABLE asset(asset_id INTEGER PRIMARY KEY, name TEXT, name_key TEXT, folder_id INTEGER,"
        " file_tp_id INTEGER, image_type INTEGER DEFAULT 0, sort_order INTEGER DEFAULT 0, rating INTEGER DEFAULT 0,"
        " tagged INTEGER DEFAULT 0, zelonline INTEGER DEFAULT 0, zeldbupoff INTEGER DEFAULT 0,"
        " haszeldbsc INTEGER DEFAULT 0, ftmodified REAL DEFAULT 0, ftcreated REAL DEFAULT 0, ftaccessed REAL DEFAULT 0,"
        " zeldate REAL DEFAULT 0, exifdate REAL DEFAULT 0, reccredate REAL, zeldblmt REAL, caption TEXT, ts REAL);"
        "CREATE INDEX name_tag ON asset(name_key);") +
    std::string(kAssetTagIndexesSql) +
    "CREATE TABLE word(word_id INTEGER PRIMARY KEY, word TEXT);"
    "CREATE INDEX ftswordtag ON word(word);"
    "CREATE TABLE word_join(id INTEGER PRIMARY KEY, word_id INTEGER, asset_id INTEGER, field_id INTEGER);"
    "CREATE INDEX fts_id_tag ON word_join(word_id);"
    "CREATE INDEX ass_id_tag ON word_join(asset_id);"
    "CREATE INDEX jaswfsftag ON word_join(asset_id, word_id, field_id);";

// Owns every statement prepared through it and finalizes them together when it goes out of scope.
// That has to happen before the caller closes the database, since sqlite3_close refuses while
// statements are open. A copy of this object would finalize them twice.
struct SameWorkStatements {
    sqlite3* db;
    std::vector<sqlite3_stmt*> all;
    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        // A failed prepare stores a null here, which sqlite3_finalize accepts without effect.
        all.push_back(statement);
        return statement;
    }
    ~SameWorkStatements()
    {
        for (sqlite3_stmt* statement : all)
            sqlite3_finalize(statement);
    }
};

/// Steps a statement once; true when it gave a row.
bool StepOnce(sqlite3_stmt* statement, bool& ok)
{
    const int rc = sqlite3_step(statement);
    // ok is only ever lowered, so one failure stays visible through any number of later steps.
    // Stepping a null statement gives an error code too, which means a failed Prepare is noticed
    // at its first use.
    ok = ok && (rc == SQLITE_ROW || rc == SQLITE_DONE);
    const bool row = rc == SQLITE_ROW;
    // The reset makes the statement ready for new bindings, but it also ends access to the row. A
    // caller that needs a column value has to step by hand.
    sqlite3_reset(statement);
    return row;
}

// Adds each row as a chain of lookups and inserts in one transaction, where each find decides
// whether the matching insert is needed. It needs kSqliteSameSchema on a new file, because the
// folders are inserted here with fixed ids.
bool SqliteAddSameWork(sqlite3* db)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    SameWorkStatements st{db, {}};
    sqlite3_stmt* folderExists = st.Prepare("SELECT 1 FROM folder WHERE folder_id = ?");
    sqlite3_stmt* typeExists = st.Prepare("SELECT 1 FROM file_type WHERE file_tp_id = 2");
    // As the catalogue does it: the name index finds the candidates (without statistics SQLite
    // would walk the folder's rows instead).
    sqlite3_stmt* byName = st.Prepare(
        "SELECT asset_id FROM asset INDEXED BY name_tag WHERE name_key = ?1 AND name = ?2 AND folder_id = ?3");
    sqlite3_stmt* insert = st.Prepare("INSERT INTO asset(name, name_key, folder_id, file_tp_id, caption, reccredate,"
                                      " zeldblmt, ts) VALUES(?1, ?2, ?3, 2, ?4, julianday('now'), julianday('now'),"
                                      " julianday('now'))");
    sqlite3_stmt* findWord = st.Prepare("SELECT word_id FROM word WHERE word = ?");
    sqlite3_stmt* addWord = st.Prepare("INSERT INTO word(word) VALUES(?)");
    sqlite3_stmt* findJoin = st.Prepare(
        "SELECT 1 FROM word_join INDEXED BY jaswfsftag WHERE asset_id = ?1 AND word_id = ?2 AND field_id = 15");
    sqlite3_stmt* addJoin = st.Prepare("INSERT INTO word_join(word_id, asset_id, field_id) VALUES(?2, ?1, 15)");
    bool ok = true;
    // Ids 1 to 50, the values that 1 + i % kFolders can take. Without these rows the folder check
    // would fail on the first asset.
    for (int f = 1; f <= kFolders; ++f) {
        sqlite3_stmt* add = st.Prepare("INSERT INTO folder VALUES(?)");
        sqlite3_bind_int64(add, 1, f);
        StepOnce(add, ok);
    }
    for (long i = 0; ok && i < ContentRows(); ++i) {
        const std::string name = AssetName(i);
        const std::string key = NameKey(name);
        const std::string caption = Caption(i);
        sqlite3_bind_int64(folderExists, 1, 1 + i % kFolders);
        // Both lookups must give a row. If the folder or the file type is missing, ok becomes
        // false and the row loop ends at its next test.
        ok = StepOnce(folderExists, ok) && StepOnce(typeExists, ok);
        sqlite3_bind_text(byName, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(byName, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(byName, 3, 1 + i % kFolders);
        // A name already present in the folder is passed over without counting as a failure. The
        // generated names are distinct, so in these runs the lookup costs its time and finds
        // nothing.
        if (StepOnce(byName, ok))
            continue;
        sqlite3_bind_text(insert, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, 1 + i % kFolders);
        sqlite3_bind_text(insert, 4, caption.c_str(), int(caption.size()), SQLITE_TRANSIENT);
        StepOnce(insert, ok);
        // Saved before the word loop, since each new word or join changes the last inserted rowid.
        const std::int64_t asset = sqlite3_last_insert_rowid(db);
        std::size_t start = 0;
        // Cuts the caption at single spaces: "Holiday word7 place7" gives holiday, word7 and
        // place7. For the last word end is the caption's size, so start moves past it and the loop
        // stops.
        while (ok && start < caption.size()) {
            std::size_t end = caption.find(' ', start);
            if (end == std::string::npos)
                end = caption.size();
            std::string word = caption.substr(start, end - start);
            start = end + 1;
            // Words are stored in lower case, which is what lets the check word "holiday" match
            // here by plain equality. The cast keeps tolower within its valid range for bytes
            // above 127.
            for (char& c : word)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            sqlite3_bind_text(findWord, 1, word.c_str(), int(word.size()), SQLITE_TRANSIENT);
            std::int64_t wordId = 0;
            // Stepped by hand because the id has to be read before the reset.
            if (sqlite3_step(findWord) == SQLITE_ROW)
                wordId = sqlite3_column_int64(findWord, 0);
            sqlite3_reset(findWord);
            // 0 can stand for "not found" because the ids SQLite assigns in this table start at 1.
            // With 1000 rows only the first 500 captions bring a new numbered word; after that the
            // lookup succeeds.
            if (wordId == 0) {
                sqlite3_bind_text(addWord, 1, word.c_str(), int(word.size()), SQLITE_TRANSIENT);
                StepOnce(addWord, ok);
                wordId = sqlite3_last_insert_rowid(db);
            }
            sqlite3_bind_int64(findJoin, 1, asset);
            sqlite3_bind_int64(findJoin, 2, wordId);
            // Keeps one join for each asset and word, even if a caption repeated a word. The count
            // of joins can therefore be compared with a count of assets.
            if (StepOnce(findJoin, ok))
                continue;
            // The same two parameter numbers as in findJoin: ?1 is the asset and ?2 the word,
            // although the insert lists its columns the other way round.
            sqlite3_bind_int64(addJoin, 1, asset);
            sqlite3_bind_int64(addJoin, 2, wordId);
            StepOnce(addJoin, ok);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return ok;
}

/// Words of the captions: one every asset holds, one of every 500th and one of every 97th.
const char* const kCheckWords[] = {"holiday", "word7", "place3"};

// Starts at zero, so an add that fails leaves zeros and these show up against the expected row
// count. With 1000 rows the hits come to 1013: 1000 for holiday, 2 for word7 (rows 7 and 507) and
// 11 for place3.
struct AddedCounts {
    long long rows = 0;
    long long wordHits = 0; ///< the assets each check word finds, summed
};

AddedCounts OursAdded(CDBAssetTable& assets, const std::vector<std::int64_t>& folders)
{
    AddedCounts counts;
    // Adds up the folders one by one, so an asset filed under none of these folder ids would be
    // missing from the total.
    for (const std::int64_t folder : folders) {
        int count = 0;
        assets.CountAssetsInFolder(folder, count);
        counts.rows += count;
    }
    for (const char* word : kCheckWords) {
        std::vector<std::int64_t> ids;
        assets.FindAssetsByWord(orquil::text::Utf8ToUtf16(word), ids);
        counts.wordHits += static_cast<long long>(ids.size());
    }
    return counts;
}

long long SqliteCount(sqlite3* db, const char* sql, const char* word = nullptr)
{
    sqlite3_stmt* statement = nullptr;
    // Stays -1 when the statement cannot be prepared or gives no row, which keeps a failed query
    // apart from a true count of 0.
    long long count = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        if (word)
            sqlite3_bind_text(statement, 1, word, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return count;
}

/// SQLite's rows and word hits, through its full-text table or, for the same work, the word joins.
AddedCounts SqliteAdded(sqlite3* db, bool sameWork)
{
    AddedCounts counts;
    counts.rows = SqliteCount(db, "SELECT count(*) FROM asset");
    // Either query counts each asset once for a word. FTS5 compares whole tokens and its default
    // tokenizer folds case, so word7 does not find word70 and holiday does find Holiday.
    for (const char* word : kCheckWords)
        counts.wordHits += SqliteCount(db, sameWork ? "SELECT count(*) FROM word_join JOIN word USING(word_id) WHERE word = ?"
                                                    : "SELECT count(*) FROM words WHERE words MATCH ?",
                                       word);
    return counts;
}

std::string AddedDifference(const AddedCounts& ours, const AddedCounts& reference)
{
    std::string difference = orquil::bench::CompareCounts("assets added", ours.rows, reference.rows);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("assets the caption words find", ours.wordHits, reference.wordHits);
    // The first two comparisons only show that the sides agree, and two failed adds would agree at
    // zero. This one ties the count to the number of rows asked for.
    if (difference.empty())
        difference = orquil::bench::CompareCounts("assets added of those asked for", ours.rows, ContentRows());
    return difference;
}

/// Ours' counts after one add into a new catalogue, made once.
const AddedCounts& OursAddedOnce()
{
    // Shared by the three add benchmarks, so the catalogue's check is paid for once. It works in
    // its own add-check folder, apart from the one the timed loop clears.
    static const AddedCounts counts = [] {
        CDBConnection connection;
        const std::vector<std::int64_t> folders = NewCatalogue(connection, ContentFolder() / "add-check");
        CDBAssetTable& assets = connection.GetCore().GetTableManager()->GetAssetTable();
        AddedCounts added;
        if (AddAssets(assets, folders) == kDBSuccess)
            added = OursAdded(assets, folders);
        connection.Disconnect();
        return added;
    }();
    return counts;
}

/// SQLite's counts after one add into a new file of the schema.
AddedCounts SqliteAddedOnce(const fs::path& file, const char* schema, bool sameWork)
{
    // The schema's CREATE TABLE statements would fail on a file that already holds those tables.
    fs::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    AddedCounts counts;
    if (sameWork ? SqliteAddSameWork(db) : SqliteAdd(db))
        counts = SqliteAdded(db, sameWork);
    sqlite3_close(db);
    return counts;
}

void BM_CatalogAddAssets(benchmark::State& state)
{
    const fs::path path = ContentFolder() / "add";
    if (!orquil::bench::SidesAgree(state, AddedDifference(OursAddedOnce(), SqliteAddedOnce(ContentFolder() / "add-check.sqlite",
                                                                                          kSqliteSchema, false))))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        CDBConnection connection;
        // A new catalogue for every iteration, so each add begins with empty tables. Adding to the
        // last one's rows would make the indexes deeper and the later iterations slower.
        const std::vector<std::int64_t> folders = NewCatalogue(connection, path);
        CDBAssetTable& assets = connection.GetCore().GetTableManager()->GetAssetTable();
        state.ResumeTiming();
        // The timed part also builds the records and converts their text to UTF-16. SqliteAdd
        // likewise builds its names, captions and keys under the clock.
        if (AddAssets(assets, folders) != kDBSuccess)
            state.SkipWithError("add failed");
        state.PauseTiming();
        connection.Disconnect();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(ContentRows());
}
BENCHMARK(BM_CatalogAddAssets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteAddAssets(benchmark::State& state)
{
    const fs::path file = ContentFolder() / "add.sqlite";
    // The check uses the same file as the timed loop. It closes the file before returning, and the
    // loop removes it before its first add.
    if (!orquil::bench::SidesAgree(state, AddedDifference(OursAddedOnce(), SqliteAddedOnce(file, kSqliteSchema, false))))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, kSqliteSchema, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        if (!SqliteAdd(db))
            state.SkipWithError("sqlite add failed");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(ContentRows());
}
BENCHMARK(BM_SqliteAddAssets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteAddAssetsSameWork(benchmark::State& state)
{
    const fs::path file = ContentFolder() / "add-same.sqlite";
    // The second reference for the same catalogue counts. Its word hits come from the join table
    // and not from the full-text index, yet they have to reach the same total.
    if (!orquil::bench::SidesAgree(state, AddedDifference(OursAddedOnce(),
                                                          SqliteAddedOnce(file, kSqliteSameSchema.c_str(), true))))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, kSqliteSameSchema.c_str(), nullptr, nullptr, nullptr);
        state.ResumeTiming();
        if (!SqliteAddSameWork(db))
            state.SkipWithError("sqlite add failed");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(ContentRows());
}
BENCHMARK(BM_SqliteAddAssetsSameWork)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The filled catalogue and SQLite file the lookups run over; made once.
struct Filled {
    // Stays open for as long as the program runs. The lookups read through this connection, and
    // folders gives the id for each asset's folder position.
    CDBConnection connection;
    std::vector<std::int64_t> folders;
    sqlite3* db = nullptr;
};

Filled& FilledStores()
{
    // Made with new and never deleted, so the connection and the database are not torn down while
    // other static objects are being destroyed at exit.
    static Filled* filled = [] {
        auto* f = new Filled;
        f->folders = NewCatalogue(f->connection, ContentFolder() / "find");
        AddAssets(f->connection.GetCore().GetTableManager()->GetAssetTable(), f->folders);
        const fs::path file = ContentFolder() / "find.sqlite";
        fs::remove(file);
        sqlite3_open(file.c_str(), &f->db);
        sqlite3_exec(f->db, kSqliteSchema, nullptr, nullptr, nullptr);
        SqliteAdd(f->db);
        // Has to follow the add, because the statistics describe the rows present at that moment.
        // They let SQLite see that a name key picks about one row while a folder holds 20 of 1000,
        // so the plain lookup query can use the name index without being told to.
        sqlite3_exec(f->db, "ANALYZE", nullptr, nullptr, nullptr);
        return f;
    }();
    return *filled;
}

/// The lookups of one round of the name finds that each side answers: the names as stored, or
/// shouted in capitals (which the exact name must turn away on both sides).
std::string ShoutedName(long i)
{
    std::string name = AssetName(i);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

long long OursNamesFound(Filled& f, bool shouted)
{
    CDBAssetTable& assets = f.connection.GetCore().GetTableManager()->GetAssetTable();
    long long found = 0;
    for (long k = 0; k < kLookups; ++k) {
        // Spreads the lookups over the table while staying repeatable: with 1000 rows k = 0, 1, 2
        // gives rows 0, 919, 838, and 1000 lookups touch every row once. The spread depends on the
        // row count not being a multiple of 7919.
        const long i = (k * 7919) % ContentRows();
        std::int64_t id = 0;
        // The comparison adds 1 for a hit and 0 for a miss. The folder must follow the same
        // formula as in AddAssets, or no name would be found where it is looked for.
        found += assets.FindAssetByName(f.folders[std::size_t(i % kFolders)],
                                        orquil::text::Utf8ToUtf16(shouted ? ShoutedName(i) : AssetName(i)),
                                        id) == kDBSuccess;
    }
    return found;
}

// Asks for the same rows in the same order as OursNamesFound, so that the two totals can be
// compared directly.
long long SqliteNamesFound(Filled& f, bool shouted)
{
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(f.db, "SELECT asset_id FROM asset WHERE name_key = ?1 AND name = ?2 AND folder_id = ?3", -1,
                       &find, nullptr);
    long long found = 0;
    for (long k = 0; k < kLookups; ++k) {
        const long i = (k * 7919) % ContentRows();
        const std::string name = shouted ? ShoutedName(i) : AssetName(i);
        const std::string upper = NameKey(name);
        sqlite3_bind_text(find, 1, upper.c_str(), int(upper.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(find, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(find, 3, 1 + i % kFolders);
        found += sqlite3_step(find) == SQLITE_ROW;
        sqlite3_reset(find);
    }
    sqlite3_finalize(find);
    return found;
}

void BM_CatalogFindByName(benchmark::State& state)
{
    Filled& f = FilledStores();
    CDBAssetTable& assets = f.connection.GetCore().GetTableManager()->GetAssetTable();
    // Once: both sides find every stored name and turn away the same shouted ones.
    std::string difference =
        orquil::bench::CompareCounts("names found", OursNamesFound(f, false), SqliteNamesFound(f, false));
    // Equal totals could still mean that both sides missed the same names, so the count is also
    // held against the number of lookups.
    if (difference.empty())
        difference = orquil::bench::CompareCounts("names asked for", OursNamesFound(f, false), kLookups);
    if (difference.empty())
        difference =
            orquil::bench::CompareCounts("names found in capitals", OursNamesFound(f, true), SqliteNamesFound(f, true));
    if (!orquil::bench::SidesAgree(state, difference))
        return;
    // One iteration is a whole round of 1000 lookups, so a result of 5 ms means 5 microseconds for
    // each name, with building and converting the name included.
    for (auto _ : state) {
        for (long k = 0; k < kLookups; ++k) {
            const long i = (k * 7919) % ContentRows();
            std::int64_t id = 0;
            if (assets.FindAssetByName(f.folders[std::size_t(i % kFolders)], orquil::text::Utf8ToUtf16(AssetName(i)),
                                       id) != kDBSuccess)
                state.SkipWithError("name not found");
        }
    }
}
BENCHMARK(BM_CatalogFindByName)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteFindByName(benchmark::State& state)
{
    Filled& f = FilledStores();
    // Prepared once before the loop, so parsing and planning the query are not timed. Each lookup
    // only binds, steps and resets.
    sqlite3_stmt* find = nullptr;
    // The same rule as the catalogue: the case-folded index finds candidates, the exact name decides.
    sqlite3_prepare_v2(f.db, "SELECT asset_id FROM asset WHERE name_key = ?1 AND name = ?2 AND folder_id = ?3", -1,
                       &find, nullptr);
    for (auto _ : state) {
        for (long k = 0; k < kLookups; ++k) {
            const long i = (k * 7919) % ContentRows();
            const std::string name = AssetName(i);
            const std::string upper = NameKey(name);
            sqlite3_bind_text(find, 1, upper.c_str(), int(upper.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(find, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(find, 3, 1 + i % kFolders);
            if (sqlite3_step(find) != SQLITE_ROW)
                state.SkipWithError("name not found");
            // Needed before the next round of bindings, since SQLite refuses to bind to a
            // statement that is still in the middle of its rows.
            sqlite3_reset(find);
        }
    }
    sqlite3_finalize(find);
}
BENCHMARK(BM_SqliteFindByName)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The assets 100 caption words find, in all: the work of one round of the word lookups.
long long OursWordHits(CDBAssetTable& assets)
{
    long long found = 0;
    // place0 to place96 are asked for once, and the last three rounds repeat place0 to place2.
    // With 1000 rows the 97 words cover every asset once, and the three repeats add 11 each, which
    // makes 1033 in all.
    for (long k = 0; k < 100; ++k) {
        std::vector<std::int64_t> ids;
        assets.FindAssetsByWord(orquil::text::Utf8ToUtf16("place" + std::to_string(k % 97)), ids);
        found += static_cast<long long>(ids.size());
    }
    return found;
}

/// The same over SQLite's full-text table, through a statement prepared outside the time.
long long SqliteWordHits(sqlite3_stmt* find)
{
    long long found = 0;
    for (long k = 0; k < 100; ++k) {
        const std::string word = "place" + std::to_string(k % 97);
        sqlite3_bind_text(find, 1, word.c_str(), int(word.size()), SQLITE_TRANSIENT);
        // Walks through every match instead of asking for count(*), because the catalogue's side
        // also has to produce each asset it finds.
        while (sqlite3_step(find) == SQLITE_ROW)
            ++found;
        sqlite3_reset(find);
    }
    return found;
}

// The caller owns the statement and has to finalize it. It comes back null when the query cannot
// be prepared.
sqlite3_stmt* PrepareWordFind(sqlite3* db)
{
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM words WHERE words MATCH ?", -1, &find, nullptr);
    return find;
}

void BM_CatalogFindByWord(benchmark::State& state)
{
    Filled& f = FilledStores();
    CDBAssetTable& assets = f.connection.GetCore().GetTableManager()->GetAssetTable();
    sqlite3_stmt* find = PrepareWordFind(f.db);
    const long long reference = SqliteWordHits(find);
    // Finalized as soon as the reference total is known, so the early return below leaves nothing
    // open.
    sqlite3_finalize(find);
    if (!orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("assets the words find", OursWordHits(assets),
                                                                       reference)))
        return;
    long long found = 0;
    for (auto _ : state)
        found += OursWordHits(assets);
    // Keeps the total in use, so the compiler cannot drop the lookups as work without a result.
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_CatalogFindByWord)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteFindByWord(benchmark::State& state)
{
    Filled& f = FilledStores();
    sqlite3_stmt* find = PrepareWordFind(f.db);
    long long found = 0;
    for (auto _ : state)
        found += SqliteWordHits(find);
    // Only the statement is released here; the database belongs to the shared filled stores and
    // stays open for the other lookups.
    sqlite3_finalize(find);
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_SqliteFindByWord)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("catalog-add-assets", "BM_CatalogAddAssets", "BM_SqliteAddAssets", Wall);
// The catalogue's add appears in two ratios: the one above sets it against SQLite's shorter
// full-text path, and this one against the path that repeats its checks and word joins.
ORQUIL_BENCH_RATIO("catalog-add-assets-same-work", "BM_CatalogAddAssets", "BM_SqliteAddAssetsSameWork", Wall);
ORQUIL_BENCH_RATIO("catalog-find-name", "BM_CatalogFindByName", "BM_SqliteFindByName", Wall);
ORQUIL_BENCH_RATIO("catalog-find-word", "BM_CatalogFindByWord", "BM_SqliteFindByWord", Wall);
