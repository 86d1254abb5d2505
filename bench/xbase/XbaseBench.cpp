// The xBase engine beside SQLite on the same rows and indexes: bulk append, random seeks
// and a filtered scan. ORQUIL_BENCH_ROWS sets the table size (default small for CI runs).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "platform/xbase/Data4.h"

#include "bench/BenchFolder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace orquil::xbase;

namespace {

// atol gives 0 for text that is not a number, so such text, zero and negative values all end up as
// 2000 rows. The result is therefore at least 1, which keeps rng() % n in the seek benchmarks from
// dividing by zero.
long Rows()
{
    const char* env = std::getenv("ORQUIL_BENCH_ROWS");
    long n = env ? std::atol(env) : 2000;
    return n > 0 ? n : 2000;
}

// Holds no ID, because neither build assigns one: SQLite numbers the rows itself from 1, and the
// seeks expect the same numbering of both tables.
struct Row {
    std::string name;
    long group;
};

const std::vector<Row>& TestRows()
{
    // Built once and kept for the whole run, so both engines get identical rows and pointers into
    // the names stay valid. The fixed seed makes the rows the same from run to run.
    static std::vector<Row> rows = [] {
        std::vector<Row> r;
        std::mt19937 rng(1);
        // The braces evaluate from left to right, so each row draws its name first and its group
        // second. Names may repeat; groups run from 0 to 99.
        for (long i = 0; i < Rows(); ++i)
            r.push_back({"name " + std::to_string(rng() % 1000000), long(rng() % 100)});
        return r;
    }();
    return rows;
}

const std::filesystem::path& Folder()
{
    return orquil::bench::ScratchFolder("xbase");
}

// PAIR_TAG's key is the group padded to ten digits followed by the ID padded to ten, so its first
// ten characters pick one group and the rows inside it come in ID order. The filter leaves deleted
// records out.
const std::vector<Tag4Info> kTags = {{"NAME_TAG", "LEFT(UPPER(NAME), 20)"},
                                     {"ID_TAG", "ID", "", true},
                                     {"PAIR_TAG", "STRZERO(GRP,10)+STRZERO(ID,10)", ".NOT. DELETED()"}};

/// What both sides' filtered scans must answer: the rows of the groups 0, 10, ..., 90.
long ScannedRows()
{
    // Each comparison adds 1 or 0, so groups 0, 10 and 20 count while 15 does not.
    long rows = 0;
    for (const auto& r : TestRows())
        rows += r.group % 10 == 0;
    return rows;
}

// The append benchmark calls this again for the same path, so the file of the previous iteration
// is normally there when Create runs. The tags exist before the first row, which makes index
// upkeep part of the append's cost.
void BuildXbase(const std::filesystem::path& path)
{
    Code4 code;
    code.safety = false;
    code.accessMode = OPEN4DENY_RW;
    Data4 data(code);
    data.Create(path, {{"NAME", 'C', 40}, {"ID", 'B', 8, 0, true}, {"GRP", 'I'}}, kTags);
    code.OptStart();
    data.LockAll();
    for (auto& r : TestRows()) {
        data.AppendStart();
        data.Blank();
        data.Field("NAME").Assign(r.name);
        data.Field("GRP").AssignLong(r.group);
        data.Append();
    }
    data.Unlock();
    data.Close();
}

// Returns the open connection, which the caller has to close. The indexes are created before the
// inserts, so keeping them up to date is counted here too.
sqlite3* BuildSqlite(const std::filesystem::path& path)
{
    // A table left from an earlier iteration would make CREATE TABLE fail and the new rows pile up
    // on the old ones. A missing file is no error.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, grp INTEGER);"
                 "CREATE INDEX name_tag ON t(upper(substr(name,1,20)));"
                 "CREATE INDEX pair_tag ON t(grp, id);",
                 nullptr, nullptr, nullptr);
    // One transaction round all the inserts; otherwise SQLite would commit after each row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(name, grp) VALUES(?, ?)", -1, &insert, nullptr);
    for (auto& r : TestRows()) {
        // SQLITE_STATIC makes SQLite use the string without copying it, which holds because the
        // rows are static.
        sqlite3_bind_text(insert, 1, r.name.c_str(), int(r.name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, r.group);
        sqlite3_step(insert);
        // A statement that has been stepped must be reset before it can take new values.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

void BM_XbaseAppend(benchmark::State& state)
{
    // Creating, filling and closing the file are all timed.
    for (auto _ : state)
        BuildXbase(Folder() / "append.dbf");
    state.SetItemsProcessed(state.iterations() * Rows());
    // Once: the table holds every row appended, as SQLite's does.
    Code4 code;
    code.accessMode = OPEN4DENY_RW;
    Data4 data(code);
    // A table that does not open counts as -1, which can never equal the row count.
    const long held = data.Open(Folder() / "append.dbf") == r4success ? data.RecCount() : -1;
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("rows the table holds", held, Rows()));
}
BENCHMARK(BM_XbaseAppend)->Unit(benchmark::kMillisecond);

void BM_SqliteAppend(benchmark::State& state)
{
    for (auto _ : state)
        sqlite3_close(BuildSqlite(Folder() / "append.sqlite"));
    state.SetItemsProcessed(state.iterations() * Rows());
    sqlite3* db = nullptr;
    long long held = -1;
    if (sqlite3_open((Folder() / "append.sqlite").c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            held = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    // sqlite3_open normally hands back a handle even when it fails, so the close is not tied to
    // success.
    sqlite3_close(db);
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("rows the table holds", held, Rows()));
}
BENCHMARK(BM_SqliteAppend)->Unit(benchmark::kMillisecond);

void BM_XbaseSeek(benchmark::State& state)
{
    // Built before the loop, so the timing covers the seeks alone.
    BuildXbase(Folder() / "seek.dbf");
    Code4 code;
    code.accessMode = OPEN4DENY_RW;
    Data4 data(code);
    data.Open(Folder() / "seek.dbf");
    data.TagSelect(data.Tag("ID_TAG"));
    // The same seed as in the SQLite seek, so both sides look up the same IDs in the same order,
    // each within 1 to n.
    std::mt19937 rng(3);
    long n = Rows();
    long found = 0;
    for (auto _ : state) {
        // Starting again in each iteration leaves the count of one pass, which is compared with n.
        found = 0;
        for (long i = 0; i < n; ++i)
            found += data.SeekDouble(double(rng() % n + 1)) == r4success;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["found"] = double(found);
    // Every ID drawn is in the table, on both sides.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("rows found", found, n));
}
BENCHMARK(BM_XbaseSeek)->Unit(benchmark::kMillisecond);

void BM_SqliteSeek(benchmark::State& state)
{
    sqlite3* db = BuildSqlite(Folder() / "seek.sqlite");
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, grp FROM t WHERE id = ?", -1, &select, nullptr);
    std::mt19937 rng(3);
    long n = Rows();
    long found = 0;
    for (auto _ : state) {
        found = 0;
        for (long i = 0; i < n; ++i) {
            sqlite3_bind_int64(select, 1, long(rng() % n + 1));
            found += sqlite3_step(select) == SQLITE_ROW;
            sqlite3_reset(select);
        }
        benchmark::DoNotOptimize(found);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["found"] = double(found);
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("rows found", found, n));
}
BENCHMARK(BM_SqliteSeek)->Unit(benchmark::kMillisecond);

void BM_XbaseFilteredScan(benchmark::State& state)
{
    BuildXbase(Folder() / "scan.dbf");
    Code4 code;
    code.accessMode = OPEN4DENY_RW;
    Data4 data(code);
    data.Open(Folder() / "scan.dbf");
    data.TagSelect(data.Tag("PAIR_TAG"));
    long rows = 0;
    for (auto _ : state) {
        long bytes = 0;
        rows = 0;
        for (int group = 0; group < 100; group += 10) {
            // The first ten characters of a PAIR_TAG key: for group 30 it is eight zeros, then 3,
            // then 0, giving 0000000030. Group 0 gives ten zeros.
            std::string key = std::string(8, '0') + std::to_string(group / 10) + "0";
            for (int rc = data.Seek(key); rc == r4success; rc = data.SeekNext(key), ++rows)
                bytes += long(data.Field("NAME").Str().size());
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = double(rows);
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("rows scanned", rows, ScannedRows()));
}
BENCHMARK(BM_XbaseFilteredScan)->Unit(benchmark::kMillisecond);

void BM_SqliteFilteredScan(benchmark::State& state)
{
    sqlite3* db = BuildSqlite(Folder() / "scan.sqlite");
    sqlite3_stmt* select = nullptr;
    // The pair_tag index holds grp and then id, so it yields a group's rows in the order PAIR_TAG
    // does on the other side.
    sqlite3_prepare_v2(db, "SELECT name FROM t WHERE grp = ? ORDER BY id", -1, &select, nullptr);
    long rows = 0;
    for (auto _ : state) {
        long bytes = 0;
        rows = 0;
        for (int group = 0; group < 100; group += 10) {
            sqlite3_bind_int64(select, 1, group);
            for (; sqlite3_step(select) == SQLITE_ROW; ++rows)
                bytes += sqlite3_column_bytes(select, 0);
            sqlite3_reset(select);
        }
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("rows scanned", rows, ScannedRows()));
}
BENCHMARK(BM_SqliteFilteredScan)->Unit(benchmark::kMillisecond);

} // namespace

// The strings repeat the names that BENCHMARK registers, so renaming a function means changing
// them here too.
ORQUIL_BENCH_RATIO("xbase-append", "BM_XbaseAppend", "BM_SqliteAppend", Wall);
ORQUIL_BENCH_RATIO("xbase-seek", "BM_XbaseSeek", "BM_SqliteSeek", Wall);
ORQUIL_BENCH_RATIO("xbase-filtered-scan", "BM_XbaseFilteredScan", "BM_SqliteFilteredScan", Wall);
