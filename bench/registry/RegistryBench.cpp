// Value read and write throughput of the registry, beside the same work done with SQLite directly
// (one prepared statement, one transaction per write, WAL mode) as the floor of what the layer costs.
// A write does more than that statement (see SameWorkStore): registry-write-dword-same-work sets it
// beside SQLite doing the same work, which is its floor.
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "platform/registry/Registry.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// A private ORQUIL_HOME for the benchmark's hives, removed afterwards.
class BenchHome {
public:
    BenchHome()
    {
        // A string of its own because mkdtemp writes the chosen name over the X's in place.
        std::string pattern = (fs::temp_directory_path() / "orquil-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        ::setenv("ORQUIL_HOME", m_path.c_str(), 1);
    }
    ~BenchHome()
    {
        // The error_code form does not throw on a file that cannot be removed; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

BenchHome& Home()
{
    // Made on first use and destroyed at program exit, so all the registry and SQLite benchmarks
    // share one directory and their files outlast a single run.
    static BenchHome home;
    return home;
}

HKEY OpenBenchKey()
{
    // Called for its effect: ORQUIL_HOME has to point at the private directory before the first
    // registry call, or the benchmark could work on another home. The caller closes the key
    // returned.
    Home();
    HKEY key = nullptr;
    // Opens the key if it exists and creates it otherwise, so every benchmark here works on the
    // same key and the same Counter value.
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bench", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    return key;
}

void BM_RegistryWriteDword(benchmark::State& state)
{
    HKEY key = OpenBenchKey();
    DWORD value = 0;
    for (auto _ : state) {
        // A new number each time, so no write repeats the data already stored. After the loop it
        // equals the number of writes made, which is what the check expects to find.
        ++value;
        if (RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS)
            state.SkipWithError("write failed");
    }
    RegCloseKey(key);
    // Each side must hold its last value afterwards, read back through a key opened anew.
    DWORD stored = 0, size = 4;
    HKEY read = nullptr;
    // If the open or the query fails, stored stays 0 and cannot match, as value is at least 1 by
    // now.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Bench", 0, KEY_READ, &read) == ERROR_SUCCESS) {
        RegQueryValueExW(read, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&stored), &size);
        RegCloseKey(read);
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("last value the registry holds", stored, value));
}
BENCHMARK(BM_RegistryWriteDword);

void BM_RegistryReadDword(benchmark::State& state)
{
    HKEY key = OpenBenchKey();
    DWORD value = 7;
    // Written before the loop because the write benchmark may have left another number under the
    // same name.
    RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    for (auto _ : state) {
        // The size goes in as the room available and comes back as the bytes stored, so it is set
        // again for every call.
        DWORD size = 4;
        if (RegQueryValueExW(key, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
    RegCloseKey(key);
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("value the registry read", value, 7));
}
BENCHMARK(BM_RegistryReadDword);

void BM_RegistryOpenReadClose(benchmark::State& state)
{
    HKEY key = OpenBenchKey();
    DWORD value = 7;
    RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    // Closed so that the loop does all its work through handles it opens itself.
    RegCloseKey(key);
    for (auto _ : state) {
        HKEY read = nullptr;
        DWORD size = 4;
        // The query runs only if the open succeeded, as the || stops at the first failure.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Bench", 0, KEY_READ, &read) != ERROR_SUCCESS ||
            RegQueryValueExW(read, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS)
            state.SkipWithError("read failed");
        RegCloseKey(read);
    }
}
// Measured for its own sake: no ratio below sets it beside SQLite.
BENCHMARK(BM_RegistryOpenReadClose);

/// The raw SQLite baseline: a key/value table in WAL mode with synchronous=NORMAL, as the hives use.
struct RawStore {
    sqlite3* db = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_stmt* read = nullptr;

    RawStore()
    {
        const std::string file = (Home().Path() / "raw.db").string();
        sqlite3_open(file.c_str(), &db);
        // WITHOUT ROWID keeps the rows in the primary key's own tree, so a write updates one tree
        // instead of a table and an index. IF NOT EXISTS matters because each run of a benchmark
        // opens the same file again.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS v(name TEXT PRIMARY KEY, type INTEGER, data BLOB) WITHOUT ROWID;",
                     nullptr, nullptr, nullptr);
        // Inserts the row the first time and updates it afterwards. Both places use ?1, so one
        // bind serves them; the type 4 is REG_DWORD.
        sqlite3_prepare_v2(db, "INSERT INTO v VALUES('Counter', 4, ?1) ON CONFLICT(name) DO UPDATE SET data = ?1", -1,
                           &write, nullptr);
        sqlite3_prepare_v2(db, "SELECT data FROM v WHERE name = 'Counter'", -1, &read, nullptr);
    }
    ~RawStore()
    {
        // Statements go before the connection: sqlite3_close refuses to close while any are left.
        // Finalizing a null statement does nothing.
        sqlite3_finalize(write);
        sqlite3_finalize(read);
        sqlite3_close(db);
    }
};

void BM_SqliteWriteDword(benchmark::State& state)
{
    RawStore store;
    DWORD value = 0;
    for (auto _ : state) {
        ++value;
        // Takes the write lock at once instead of at the first change. Each write has its own
        // transaction, so the cost of a commit is in every iteration.
        sqlite3_exec(store.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // SQLITE_STATIC makes no copy, so value must stay in place and unchanged until the step is
        // done.
        sqlite3_bind_blob(store.write, 1, &value, 4, SQLITE_STATIC);
        if (sqlite3_step(store.write) != SQLITE_DONE)
            state.SkipWithError("write failed");
        // A statement that was stepped must be reset before it can be bound again in the next
        // iteration.
        sqlite3_reset(store.write);
        sqlite3_exec(store.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    DWORD stored = 0;
    // The blob belongs to the statement and is valid only until the next step or reset, so it is
    // copied out first, and only if it has the size of a DWORD.
    if (sqlite3_step(store.read) == SQLITE_ROW && sqlite3_column_bytes(store.read, 0) == 4)
        std::memcpy(&stored, sqlite3_column_blob(store.read, 0), 4);
    sqlite3_reset(store.read);
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("last value SQLite holds", stored, value));
}
BENCHMARK(BM_SqliteWriteDword);

/// The floor of a registry write: what SQLite costs for the work a hive must do on each one. Besides
/// the value, the key's last-write time is stamped (RegQueryInfoKey answers it), the change is logged
/// for the watchers of the key (in this and other processes), and the stamp file beside the hive is
/// written, which tells other processes that their kept values are old. That is three pages of a
/// 1 KiB-page database per commit instead of one, and a file write more, in WAL mode with
/// synchronous=NORMAL as the hives use.
struct SameWorkStore {
    sqlite3* db = nullptr;
    sqlite3_stmt* touch = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_stmt* log = nullptr;
    sqlite3_stmt* prune = nullptr;
    sqlite3_stmt* read = nullptr;
    // -1 means no file is open, which the destructor checks before closing.
    int stamp = -1;

    SameWorkStore()
    {
        const std::string file = (Home().Path() / "same-work.db").string();
        sqlite3_open(file.c_str(), &db);
        // The page size comes first because it can no longer change once the database is in WAL
        // mode. The rows put in form the path root (1), Software (2), Bench (3), with one Counter
        // value under key 3. OR IGNORE leaves them alone when a later run opens the file again.
        sqlite3_exec(db,
                     "PRAGMA page_size = 1024; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS k(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER,"
                     " name TEXT NOT NULL, fold TEXT NOT NULL, last_write INTEGER NOT NULL);"
                     "CREATE UNIQUE INDEX IF NOT EXISTS k_by_name ON k(parent, fold);"
                     "CREATE TABLE IF NOT EXISTS v(key INTEGER NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
                     " position INTEGER NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
                     " PRIMARY KEY(key, fold)) WITHOUT ROWID;"
                     "CREATE INDEX IF NOT EXISTS v_in_order ON v(key, position);"
                     "CREATE TABLE IF NOT EXISTS c(seq INTEGER PRIMARY KEY, path TEXT NOT NULL,"
                     " filter INTEGER NOT NULL, tree INTEGER NOT NULL);"
                     "INSERT OR IGNORE INTO k VALUES(1, NULL, '', '', 0), (2, 1, 'Software', 'software', 0),"
                     " (3, 2, 'Bench', 'bench', 0);"
                     "INSERT OR IGNORE INTO v VALUES(3, 'counter', 'Counter', 1, 4, x'00000000');",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "UPDATE k SET last_write = ?1 WHERE id = 3", -1, &touch, nullptr);
        // Relies on the row put in above: an UPDATE that finds no row still ends with SQLITE_DONE,
        // so a missing one would not show as an error.
        sqlite3_prepare_v2(db, "UPDATE v SET type = 4, data = ?1 WHERE key = 3 AND fold = 'counter'", -1, &write,
                           nullptr);
        // No seq is given, so SQLite assigns the next one. That number then drives the pruning and
        // goes into the stamp file.
        sqlite3_prepare_v2(db, "INSERT INTO c(path, filter, tree) VALUES('software\\bench', 4, 0)", -1, &log, nullptr);
        // The log keeps its last 4096 changes, pruned every 64th.
        sqlite3_prepare_v2(db, "DELETE FROM c WHERE seq <= last_insert_rowid() - 4096 AND last_insert_rowid() % 64 = 0",
                           -1, &prune, nullptr);
        sqlite3_prepare_v2(db, "SELECT data FROM v WHERE key = 3 AND fold = 'counter'", -1, &read, nullptr);
        // Kept open for the whole run, so an iteration pays for the write to it but not for
        // opening it.
        stamp = ::open((Home().Path() / "same-work.db.changes").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    }
    ~SameWorkStore()
    {
        for (sqlite3_stmt* statement : {touch, write, log, prune, read})
            sqlite3_finalize(statement);
        sqlite3_close(db);
        if (stamp >= 0)
            ::close(stamp);
    }
};

void BM_SqliteWriteDwordSameWork(benchmark::State& state)
{
    SameWorkStore store;
    DWORD value = 0;
    for (auto _ : state) {
        ++value;
        sqlite3_exec(store.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // The counter takes the place of a clock time; it differs on each write, so the key's row
        // really changes.
        sqlite3_bind_int64(store.touch, 1, static_cast<sqlite3_int64>(value));
        sqlite3_bind_blob(store.write, 1, &value, 4, SQLITE_STATIC);
        // The order matters: prune asks for last_insert_rowid(), which is the row log has just
        // added. At seq 4160, a multiple of 64, it deletes everything up to 64; at 4161 it deletes
        // nothing. The && stops at the first step that fails.
        const bool done = sqlite3_step(store.touch) == SQLITE_DONE && sqlite3_step(store.write) == SQLITE_DONE &&
                          sqlite3_step(store.log) == SQLITE_DONE && sqlite3_step(store.prune) == SQLITE_DONE;
        // All four are reset whether or not they were reached, since resetting a statement that
        // never ran does no harm.
        for (sqlite3_stmt* statement : {store.touch, store.write, store.log, store.prune})
            sqlite3_reset(statement);
        // After a failed step COMMIT is not tried, and closing the connection rolls the open
        // transaction back.
        if (!done || sqlite3_exec(store.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("write failed");
            break;
        }
        // Still the log's row, as neither the pruning nor the commit inserts anything. The stamp
        // is written after the commit, so its number never runs ahead of what the database holds.
        const std::uint64_t seq = static_cast<std::uint64_t>(sqlite3_last_insert_rowid(store.db));
        // Written at offset 0 each time, so the file stays at eight bytes. A short write counts as
        // a failure.
        if (::pwrite(store.stamp, &seq, sizeof seq, 0) != static_cast<ssize_t>(sizeof seq)) {
            state.SkipWithError("stamp failed");
            break;
        }
    }
    DWORD stored = 0;
    if (sqlite3_step(store.read) == SQLITE_ROW && sqlite3_column_bytes(store.read, 0) == 4)
        std::memcpy(&stored, sqlite3_column_blob(store.read, 0), 4);
    sqlite3_reset(store.read);
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("last value SQLite holds", stored, value));
}
BENCHMARK(BM_SqliteWriteDwordSameWork);

void BM_SqliteReadDword(benchmark::State& state)
{
    RawStore store;
    DWORD value = 7;
    // Sets the row to 7 outside the loop, in a transaction of its own, because the write benchmark
    // uses the same file and leaves its last count there.
    sqlite3_bind_blob(store.write, 1, &value, 4, SQLITE_STATIC);
    sqlite3_step(store.write);
    sqlite3_reset(store.write);
    // Starts at 0, so it can equal 7 at the end only if a read delivered it.
    DWORD read = 0;
    for (auto _ : state) {
        if (sqlite3_step(store.read) != SQLITE_ROW)
            state.SkipWithError("read failed");
        else if (sqlite3_column_bytes(store.read, 0) == 4)
            std::memcpy(&read, sqlite3_column_blob(store.read, 0), 4);
        benchmark::DoNotOptimize(read);
        // Ends this read, so the next step looks the row up afresh instead of running on past the
        // single result.
        sqlite3_reset(store.read);
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("value SQLite read", read, 7));
}
BENCHMARK(BM_SqliteReadDword);

} // namespace

ORQUIL_BENCH_RATIO("registry-write-dword", "BM_RegistryWriteDword", "BM_SqliteWriteDword", Wall);
// The same registry benchmark again, measured against the fuller SQLite work instead of the single
// statement.
ORQUIL_BENCH_RATIO("registry-write-dword-same-work", "BM_RegistryWriteDword", "BM_SqliteWriteDwordSameWork", Wall);
ORQUIL_BENCH_RATIO("registry-read-dword", "BM_RegistryReadDword", "BM_SqliteReadDword", Wall);
