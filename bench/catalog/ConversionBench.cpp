// Converting a catalogue of schema 1.11 (5,000 assets quick, 100,000 with ORQUIL_BENCH_FULL=1)
// beside what the same rows cost elsewhere: pgdbf reading the old asset table out as SQL, plus a
// SQLite bulk insert of as many rows with the same columns.
// The two cannot do the same work: ours converts every table of the catalogue, writes each asset
// as the catalogue's fixed-width row (about a kilobyte, where SQLite's rows of these columns take
// a small part of that) and rebuilds its indexes, the reference only reads the asset rows out and
// writes them with two indexes, so it is the least a conversion of these rows costs; the floor
// below gives SQLite every index the converted asset table keeps, made once over the stored rows as
// ours are. Before timing, ours must have converted every asset, pgdbf must have read out every
// row and SQLite must hold every one.

#include "bench/BenchFolder.h"
#include "bench/catalog/AssetTagIndexes.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "catalog/conversion/CDBConverter.h"
#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBConnection.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBFolderRootTable.h"
#include "catalog/tables/CDBFolderTable.h"
#include "platform/base/Text.h"
#include "platform/xbase/Code4.h"
#include "platform/xbase/Data4.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace bits = assetbits;

int Assets()
{
    return orquil::bench::FullSize() ? 100000 : 5000;
}

std::u16string U(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

/// The old catalogue: one root, one folder, the assets, its Config row set to schema 1.11.
const fs::path& OldCatalogue()
{
    static const fs::path folder = [] {
        const fs::path path = orquil::bench::ScratchFolder("conversion") / "Old111";
        fs::remove_all(path);
        CDBConnection connection;
        connection.CreateCatalog(U(path), false, false);
        connection.Connect(U(path), kDBAccessExclusive);
        CDBTableManager& tables = *connection.GetCore().GetTableManager();
        auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
        auto& folders = static_cast<CDBFolderTable&>(tables.GetTable(DBTable::Folder));
        CDBFolderRootRec root;
        root.NAME = u"/media/photos";
        root.DISC_ID = u"D1";
        root.ROOT_TYPE = u"Local";
        std::int64_t top = 0, id = 0;
        roots.AddFolderRoot(&folders, &root, &top);
        bool created = false;
        folders.GetFolderIDByPath(root.FOLD_RT_ID, u"2009/", true, false, created, id, &tables.GetAssetTable());
        for (int i = 0; i < Assets(); ++i) {
            CDBAssetRec record;
            record.NAME = u"IMG_" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg";
            record.FOLDER_ID = id;
            record.FILE_TP_ID = 2;
            record.SIZE = 1000 + i;
            record.WIDTH = 4000;
            record.HEIGHT = 3000;
            record.CAPTION = u"A caption";
            tables.GetAssetTable().AddRecordDirect(record);
        }
        connection.Disconnect();
        orquil::xbase::Code4 code;
        orquil::xbase::Data4 config(code);
        config.Open(path / "Config.dbf");
        config.Top();
        config.Field("MAJOR_VER").AssignLong(1);
        config.Field("MINOR_VER").AssignLong(11);
        config.Write();
        config.Close();
        // The same rows as a plain table for pgdbf, which reads neither our packed memos nor
        // the nullable fields of the catalogue's tables.
        orquil::xbase::Data4 plain(code);
        plain.Create(path.parent_path() / "Plain.dbf",
                     {{"ASSET_ID", 'N', 10}, {"NAME", 'C', 80}, {"FOLDER_ID", 'N', 10}, {"FILE_TP_ID", 'N', 10},
                      {"SIZE", 'N', 14}, {"WIDTH", 'N', 6}, {"HEIGHT", 'N', 6}, {"CAPTION", 'C', 60}});
        for (int i = 0; i < Assets(); ++i) {
            plain.AppendStart(false);
            plain.Blank();
            plain.Field("ASSET_ID").AssignLong(i + 1);
            plain.Field("NAME").Assign("IMG_" + std::to_string(i) + ".jpg");
            plain.Field("FOLDER_ID").AssignLong(2);
            plain.Field("FILE_TP_ID").AssignLong(2);
            plain.Field("SIZE").AssignDouble(1000 + i);
            plain.Field("WIDTH").AssignLong(4000);
            plain.Field("HEIGHT").AssignLong(3000);
            plain.Field("CAPTION").Assign("A caption");
            plain.Append();
        }
        plain.Close();
        return path;
    }();
    return folder;
}

/// The live asset rows of the photos (named IMG_...) in the connected catalogue.
long long PhotosIn(CDBConnection& connection)
{
    Data4* data = connection.GetCore().GetTableManager()->GetAssetTable().GetDataHandle();
    long long photos = 0;
    for (data->Top(); !data->Eof(); data->Skip())
        photos += !data->Deleted() && data->Field("NAME").Str().starts_with("IMG_") ? 1 : 0;
    return photos;
}

void BM_Convert111_Ours(benchmark::State& state)
{
    const fs::path old = OldCatalogue();
    const fs::path target = orquil::bench::ScratchFolder("conversion") / "Target";
    InstallCatalogConverters();
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        CDBConnection connection;
        connection.CreateCatalog(U(target), false, false);
        connection.Connect(U(target), kDBAccessExclusive);
        auto* face = static_cast<CDBMaintenanceInterface*>(connection.GetInterface(DBEntity::Maintenance));
        state.ResumeTiming();
        if (!face || face->ConvertDatabase(20, U(old), true, nullptr) != kDBSuccess) {
            state.SkipWithError("the conversion failed");
            break;
        }
        state.PauseTiming();
        // The first conversion's photos are counted (the folder has an asset row of its own); a run
        // that lost some stops here, its time unkept.
        const long long converted = checked ? Assets() : PhotosIn(connection);
        connection.Disconnect();
        checked = true;
        if (!orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("assets converted", converted, Assets())))
            break;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Assets());
}
BENCHMARK(BM_Convert111_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

/// pgdbf reading the old rows out, then SQLite inserting as many rows into a table made by schema
/// (columns and indexes) in one transaction; indexes (may be empty) is run after the rows are in,
/// before the commit.
void RunPgdbfAndSqlite(benchmark::State& state, const char* schema, const char* indexes = "")
{
    const fs::path old = OldCatalogue();
    if (!fs::exists("/usr/bin/pgdbf")) {
        state.SkipWithError("pgdbf is not installed");
        return;
    }
    const std::vector<std::string> args{"/usr/bin/pgdbf", (old.parent_path() / "Plain.dbf").string()};
    if (!orquil::bench::SidesAgree(
            state,
            orquil::bench::CompareCounts("rows pgdbf read out", orquil::bench::ToolLinesWith(args, "IMG_"), Assets())))
        return;
    orquil::bench::QuietTool pgdbf(args);
    const fs::path file = orquil::bench::ScratchFolder("conversion") / "assets.sqlite";
    long long stored = -1;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
        if (!pgdbf.Run().succeeded) {
            state.SkipWithError("pgdbf failed");
            break;
        }
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            state.SkipWithError("the SQLite table could not be made");
            break;
        }
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO asset(id, name, folder, filetype, size, width, height, caption, modified,"
                           " created) VALUES(?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr);
        for (int i = 0; i < Assets(); ++i) {
            const std::string name = "IMG_" + std::to_string(i) + ".jpg";
            sqlite3_bind_int64(insert, 1, i + 1);
            sqlite3_bind_text(insert, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, 2);
            sqlite3_bind_double(insert, 4, 2);
            sqlite3_bind_double(insert, 5, 1000 + i);
            sqlite3_bind_int(insert, 6, 4000);
            sqlite3_bind_int(insert, 7, 3000);
            sqlite3_bind_text(insert, 8, "A caption", -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 9, 2455000.5);
            sqlite3_bind_double(insert, 10, 2455000.5);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        if (sqlite3_exec(db, indexes, nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            state.SkipWithError("the SQLite indexes could not be made");
            break;
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (stored < 0) {
            state.PauseTiming();
            sqlite3_stmt* count = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM asset", -1, &count, nullptr);
            stored = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
            sqlite3_finalize(count);
            state.ResumeTiming();
        }
        sqlite3_close(db);
        if (!orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("rows SQLite holds", stored, Assets())))
            break;
    }
    state.SetItemsProcessed(state.iterations() * Assets());
}

void BM_Convert111_PgdbfAndSqlite(benchmark::State& state)
{
    RunPgdbfAndSqlite(state,
                      "CREATE TABLE asset(id INTEGER PRIMARY KEY, name TEXT, folder REAL, filetype REAL, size REAL,"
                      " width INTEGER, height INTEGER, caption TEXT, modified REAL, created REAL);"
                      "CREATE INDEX name_tag ON asset(name); CREATE INDEX folder_tag ON asset(folder);");
}
BENCHMARK(BM_Convert111_PgdbfAndSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The floor: a converted catalogue must keep every index its asset table has (the name tag, the
/// sixteen tags after it and the identifier tags), where the reference keeps two. The same rows go
/// into a SQLite table with those columns, filled as the converted rows are (the columns the old
/// catalogue did not have take their defaults), and then get all those indexes. Ours fills a new
/// table's tags once from its sorted keys; SQLite does the same when an index is made over rows
/// already stored, where an index made before the rows takes each row into every index one at a
/// time, a cost a conversion does not have. convert_111_vs_sqlite_all_indexes_floor sets ours
/// beside it.
void BM_Convert111_PgdbfAndSqliteAllIndexes(benchmark::State& state)
{
    static const std::string indexes =
        std::string("CREATE INDEX name_tag ON asset(upper(substr(name,1,240)));") + kAssetTagIndexesSql +
        "CREATE UNIQUE INDEX id_nd_tag ON asset(id);";
    RunPgdbfAndSqlite(state,
                      "CREATE TABLE asset(id INTEGER PRIMARY KEY, name TEXT, folder REAL, filetype REAL, size REAL,"
                      " width INTEGER, height INTEGER, caption TEXT, modified REAL, created REAL,"
                      " folder_id REAL AS (folder) STORED, file_tp_id REAL AS (filetype) STORED,"
                      " image_type REAL DEFAULT 0, sort_order INTEGER DEFAULT 0, rating INTEGER DEFAULT 0,"
                      " tagged INTEGER DEFAULT 0, zeldbupoff INTEGER DEFAULT 0, haszeldbsc INTEGER DEFAULT 0,"
                      " zelonline INTEGER DEFAULT 0, ftmodified REAL AS (modified) STORED,"
                      " ftcreated REAL AS (created) STORED, ftaccessed REAL AS (modified) STORED,"
                      " zeldate REAL AS (modified) STORED, exifdate REAL AS (created) STORED,"
                      " reccredate REAL AS (created) STORED);",
                      indexes.c_str());
}
BENCHMARK(BM_Convert111_PgdbfAndSqliteAllIndexes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("convert_111_vs_pgdbf_sqlite", "BM_Convert111_Ours", "BM_Convert111_PgdbfAndSqlite", Wall);
ORQUIL_BENCH_RATIO("convert_111_vs_sqlite_all_indexes_floor", "BM_Convert111_Ours",
                   "BM_Convert111_PgdbfAndSqliteAllIndexes", Wall);
