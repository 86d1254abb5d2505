// Catalogue maintenance beside SQLite: packing and reindexing an Asset table (its fields, 16 tags
// and the two identifier tags) against the same rows and indexes in SQLite (DELETE + VACUUM,
// REINDEX). Every tenth row is deleted before the pack. ORQUIL_BENCH_ROWS sets the row count
// (default small for CI runs; 100000 for the figures in the notes, and with ORQUIL_BENCH_FULL=1).
// Before either side is timed, each runs once on its own copy: the pack must leave as many rows as
// the vacuum, and the reindex every row the table holds on both sides.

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
#include "platform/xbase/Date4.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// Row count both templates and every expected count are derived from. A value that atol cannot
// read comes back as 0, so an unset, garbled, zero or negative ORQUIL_BENCH_ROWS ends at the
// fallback, and callers can rely on a result above zero.
long Rows()
{
    const long fallback = orquil::bench::FullSize() ? 100000 : 2000;
    const char* env = std::getenv("ORQUIL_BENCH_ROWS");
    const long n = env ? std::atol(env) : fallback;
    return n > 0 ? n : fallback;
}

// One source row, written to both stores. The julian day and ms pair is the single moment that
// fills all six date fields, so the two sides index the same keys.
struct AssetRow {
    std::string name;
    double folder, fileType, size, imageType;
    long sortOrder, rating, tagged, online;
    std::int32_t julian, ms;
    std::string caption;
};

// Built on the first call and kept until the program ends. Both template builders read this one
// vector, and the SQLite side binds pointers into its strings, so it must not change after that.
const std::vector<AssetRow>& TestRows()
{
    static const std::vector<AssetRow> rows = [] {
        std::vector<AssetRow> out;
        // The fixed seed gives the same rows in every run. The generator is drawn in a set order,
        // the day first and then the braced values from left to right, so moving or adding a draw
        // changes all the data after it.
        std::mt19937 rng(7);
        for (long i = 0; i < Rows(); ++i) {
            const std::int32_t julian = 2450000 + std::int32_t(rng() % 9000);
            out.push_back({"IMG_" + std::to_string(rng() % 1000000) + ".JPG", double(rng() % 500 + 1), 1.0,
                           double(rng() % 20000000), double(rng() % 12), long(i), long(rng() % 6), long(rng() % 2), 0,
                           julian, std::int32_t(rng() % 86400000), "caption " + std::to_string(i)});
        }
        return out;
    }();
    return rows;
}

const fs::path& Folder()
{
    return orquil::bench::ScratchFolder("catalog");
}

/// A catalogue whose Asset table holds the test rows, every tenth deleted; made once.
const fs::path& TemplateCatalog()
{
    // The static initialiser runs once, so the cost of filling the table is paid on the first call
    // and later calls only hand back the folder to copy from.
    static const fs::path folder = [] {
        const fs::path path = Folder() / "template";
        ::setenv("ORQUIL_HOME", (Folder() / "home").c_str(), 1);
        CDBConnection connection;
        connection.CreateCatalog(orquil::text::Utf8ToUtf16(path.string()), true, true);
        CDBAssetTable& assets = connection.GetCore().GetTableManager()->GetAssetTable();
        orquil::xbase::Data4& data = *assets.GetDataHandle();
        data.LockAll();
        long index = 0;
        for (const AssetRow& r : TestRows()) {
            // The steps depend on their order: the record is started and blanked before any field
            // is assigned, and Append comes after the last field. Fields not named below keep what
            // Blank left in them.
            data.AppendStart();
            data.Blank();
            data.Field("NAME").Assign(r.name);
            data.Field("FOLDER_ID").AssignDouble(r.folder);
            data.Field("FILE_TP_ID").AssignDouble(r.fileType);
            data.Field("SIZE").AssignDouble(r.size);
            data.Field("IMAGE_TYPE").AssignDouble(r.imageType);
            data.Field("SORT_ORDER").AssignLong(r.sortOrder);
            data.Field("RATING").AssignLong(r.rating);
            data.Field("TAGGED").AssignLong(r.tagged);
            data.Field("ZELONLINE").AssignLong(r.online);
            for (const char* date : {"FTMODIFIED", "FTCREATED", "FTACCESSED", "ZELDATE", "EXIFDATE", "RECCREDATE"})
                data.Field(date).AssignDateTime(r.julian, r.ms);
            data.Field("CAPTION").Assign(r.caption);
            data.Append();
            // The counter is raised before the test, so records 10, 20, 30 and so on are deleted,
            // and 2000 rows lose 200. The SQLite template deletes by asset_id % 10, which picks
            // the same rows because its ids start at 1.
            if (++index % 10 == 0) {
                data.Delete();
                data.Write();
            }
        }
        data.Unlock();
        // The connection is closed before the path is handed out, because callers copy the files
        // straight from disk.
        connection.Disconnect();
        return path;
    }();
    return folder;
}

const fs::path& TemplateSqlite()
{
    static const fs::path path = [] {
        const fs::path file = Folder() / "template.sqlite";
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // The empty std::string in front makes the + signs join strings, which two bare literals
        // could not do. The shared tag indexes are spliced in between the name index and the
        // identifier index. The unique index on asset_id repeats the primary key, which gives
        // REINDEX one more tree to build.
        sqlite3_exec(db,
                     (std::string() +
                      "CREATE TABLE asset(asset_id INTEGER PRIMARY KEY, name TEXT, folder_id REAL, file_tp_id REAL,"
                      " size REAL, image_type REAL, sort_order INTEGER, rating INTEGER, tagged INTEGER,"
                      " zelonline INTEGER, zeldbupoff INTEGER, haszeldbsc INTEGER, ftmodified REAL, ftcreated REAL,"
                      " ftaccessed REAL, zeldate REAL, exifdate REAL, reccredate REAL, caption TEXT, ts REAL);"
                      "CREATE INDEX name_tag ON asset(upper(substr(name,1,240)));" +
                      std::string(kAssetTagIndexesSql) + "CREATE UNIQUE INDEX id_nd_tag ON asset(asset_id);")
                         .c_str(),
                     nullptr, nullptr, nullptr);
        // One transaction covers all the inserts and the delete, which saves a commit for each
        // row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO asset(name, folder_id, file_tp_id, size, image_type, sort_order, rating,"
                           " tagged, zelonline, zeldbupoff, haszeldbsc, ftmodified, ftcreated, ftaccessed, zeldate,"
                           " exifdate, reccredate, caption, ts) VALUES(?,?,?,?,?,?,?,?,?,0,0,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr);
        for (const AssetRow& r : TestRows()) {
            // Day number plus the fraction of the day: 2450000 with 43200000 ms becomes 2450000.5.
            const double when = r.julian + r.ms / 86400000.0;
            // SQLITE_STATIC makes SQLite keep the pointer without copying. That holds here because
            // r refers to a row of the static vector, which outlives the statement.
            sqlite3_bind_text(insert, 1, r.name.c_str(), int(r.name.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 2, r.folder);
            sqlite3_bind_double(insert, 3, r.fileType);
            sqlite3_bind_double(insert, 4, r.size);
            sqlite3_bind_double(insert, 5, r.imageType);
            sqlite3_bind_int64(insert, 6, r.sortOrder);
            sqlite3_bind_int64(insert, 7, r.rating);
            sqlite3_bind_int64(insert, 8, r.tagged);
            sqlite3_bind_int64(insert, 9, r.online);
            // Parameters 10 to 15 are the six date columns. The two literal zeros in the VALUES
            // list take no parameter number, so the count runs straight on from online at 9.
            for (int column = 10; column <= 15; ++column)
                sqlite3_bind_double(insert, column, when);
            sqlite3_bind_text(insert, 16, r.caption.c_str(), int(r.caption.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 17, when);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // asset_id is not in the insert's column list, so SQLite numbers the rows 1, 2, 3 in
        // insertion order, and this removes every tenth one. The pages it frees stay in the file,
        // and they are what VACUUM later has to reclaim.
        sqlite3_exec(db, "DELETE FROM asset WHERE asset_id % 10 = 0", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return file;
    }();
    return path;
}

/// The rows the Asset table holds after the operation on a fresh copy, -1 when it fails; untimed.
template <class Operation> long CatalogRowsAfter(Operation operation)
{
    const fs::path copy = Folder() / "check";
    // A folder left from an earlier run has to go first, since fs::copy with default options
    // reports an error when a target file already exists. Those options also take only the files
    // directly inside the template folder.
    fs::remove_all(copy);
    fs::copy(TemplateCatalog(), copy);
    CDBConnection connection;
    connection.Connect(orquil::text::Utf8ToUtf16(copy.string()), kDBAccessExclusive);
    CDBAssetTable& assets = connection.GetCore().GetTableManager()->GetAssetTable();
    // RecCount is read while the connection is still open. The -1 can never equal an expected
    // count, so a failed operation shows up as a difference.
    const long rows = operation(assets) == kDBSuccess ? long(assets.GetDataHandle()->RecCount()) : -1;
    connection.Disconnect();
    fs::remove_all(copy);
    return rows;
}

/// The rows SQLite's asset table counts after the statement on a fresh copy, -1 when it fails.
long CountAssets(sqlite3* db);
// Runs the statement outside any transaction, which VACUUM requires. CountAssets is declared just
// above because its body comes further down.
long SqliteRowsAfter(const char* sql)
{
    const fs::path copy = Folder() / "check.sqlite";
    fs::copy_file(TemplateSqlite(), copy, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    sqlite3_open(copy.c_str(), &db);
    const long rows = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? CountAssets(db) : -1;
    sqlite3_close(db);
    fs::remove(copy);
    return rows;
}

/// Checked on the first run of either side of a pair, then kept.
std::string PackDifference()
{
    static const std::string difference = [] {
        // Integer division matches the deletion rule: 2000 rows leave 1800, and 2005 rows leave
        // 1805 because only 200 of them were a tenth.
        const long live = Rows() - Rows() / 10;
        std::string found = orquil::bench::CompareCounts(
            "rows after the pack against the live rows",
            CatalogRowsAfter([](CDBAssetTable& assets) { return assets.PackTable(0, nullptr); }), live);
        // SQLite's side is run only when the catalogue's count was right, so the text names the
        // first mismatch. An empty string means that both sides agree.
        if (found.empty())
            found = orquil::bench::CompareCounts("rows after SQLite's vacuum against the live rows",
                                                 SqliteRowsAfter("VACUUM"), live);
        return found;
    }();
    return difference;
}

std::string ReindexDifference()
{
    static const std::string difference = [] {
        // The catalogue's table still holds its deleted rows until packed, SQLite's only the live ones.
        std::string found = orquil::bench::CompareCounts(
            "rows after the reindex against the rows written",
            CatalogRowsAfter([](CDBAssetTable& assets) { return assets.ReindexTable(0, nullptr); }), Rows());
        if (found.empty())
            found = orquil::bench::CompareCounts("rows after SQLite's reindex against the live rows",
                                                 SqliteRowsAfter("REINDEX"), Rows() - Rows() / 10);
        return found;
    }();
    return difference;
}

/// Runs operation on a fresh copy of the template catalogue's Asset table; copying and connecting are
/// not timed.
template <class Operation> void RunCatalog(benchmark::State& state, Operation operation)
{
    // Fetched ahead of the loop, so building the template cannot fall into a timed stretch.
    const fs::path& source = TemplateCatalog();
    const fs::path copy = Folder() / "work";
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from an untouched copy. A second pack of the same files would find
        // no deleted rows left and would measure much less work.
        fs::remove_all(copy);
        fs::copy(source, copy);
        CDBConnection connection;
        connection.Connect(orquil::text::Utf8ToUtf16(copy.string()), kDBAccessExclusive);
        CDBAssetTable& assets = connection.GetCore().GetTableManager()->GetAssetTable();
        state.ResumeTiming();
        if (operation(assets) != kDBSuccess)
            state.SkipWithError("catalogue operation failed");
        // Counting and disconnecting happen with the clock stopped. Only the last iteration's
        // count reaches the rows counter, which is enough because every iteration starts from the
        // same template.
        state.PauseTiming();
        rows = assets.GetDataHandle()->RecCount();
        connection.Disconnect();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

// The SQLite twin of RunCatalog. The caller passes the counting step so that it can choose which
// row figure is reported; it runs untimed on the open database.
template <class Operation> void RunSqlite(benchmark::State& state, const char* sql, Operation countRows)
{
    const fs::path copy = Folder() / "work.sqlite";
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(TemplateSqlite(), copy, fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        sqlite3_open(copy.c_str(), &db);
        state.ResumeTiming();
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("sqlite operation failed");
        state.PauseTiming();
        rows = countRows(db);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

long CountAssets(sqlite3* db)
{
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM asset", -1, &count, nullptr);
    // A statement that could not be prepared is null, and stepping it does not give SQLITE_ROW, so
    // that case ends in -1 as well.
    long rows = sqlite3_step(count) == SQLITE_ROW ? long(sqlite3_column_int64(count, 0)) : -1;
    sqlite3_finalize(count);
    return rows;
}

void BM_CatalogPack(benchmark::State& state)
{
    if (!orquil::bench::SidesAgree(state, PackDifference()))
        return;
    RunCatalog(state, [](CDBAssetTable& assets) { return assets.PackTable(0, nullptr); });
}
// Real time is used because much of this work is waiting for the disk, which processor time would
// leave out.
BENCHMARK(BM_CatalogPack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteVacuum(benchmark::State& state)
{
    if (!orquil::bench::SidesAgree(state, PackDifference()))
        return;
    RunSqlite(state, "VACUUM", CountAssets);
}
BENCHMARK(BM_SqliteVacuum)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatalogReindex(benchmark::State& state)
{
    if (!orquil::bench::SidesAgree(state, ReindexDifference()))
        return;
    RunCatalog(state, [](CDBAssetTable& assets) { return assets.ReindexTable(0, nullptr); });
}
BENCHMARK(BM_CatalogReindex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteReindex(benchmark::State& state)
{
    if (!orquil::bench::SidesAgree(state, ReindexDifference()))
        return;
    // Live rows on both sides: the catalogue's table still holds its deleted rows until packed.
    RunSqlite(state, "REINDEX", [](sqlite3* db) { return CountAssets(db) + CountAssets(db) / 9; });
}
BENCHMARK(BM_SqliteReindex)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The strings spell the names of the benchmark functions above, so renaming a function means
// changing its ratio line too.
ORQUIL_BENCH_RATIO("catalog-pack", "BM_CatalogPack", "BM_SqliteVacuum", Wall);
ORQUIL_BENCH_RATIO("catalog-reindex", "BM_CatalogReindex", "BM_SqliteReindex", Wall);
