// The calendar's day counts over one year of a catalogue of 100,000 dated assets
// (ORQUIL_BENCH_FULL=1; 2,000 otherwise, or ORQUIL_BENCH_ROWS), asked through the request layer
// as the calendar's count worker asks them, beside SQLite counting the same dates per day with
// GROUP BY over an index on the date column. Target: at most 1.5 times SQLite.
// The calendar counts by its default date, the file's modified time (tag 10); both sides hold the same
// dates, and their counts per day must agree before either is timed.
// The two do different work: SQLite answers from its date index alone, while ours walks the date
// index and reads every dated row (about 1 KB of the asset table each) for what the calendar
// leaves out and keeps: the deletion mark, the file type, the online flag (and the hidden one
// when the file list hides pictures) and the asset's ID, which it lists per day. Reading the
// 100,000 rows of a year costs it more than SQLite's index walk: BM_FloorDayCounts is the floor.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "browser/calendar/CCatalogCalendarSource.h"
#include "browser/calendar/CalendarRange.h"
#include "catalog/interface/CDBConnection.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

long Assets()
{
    if (const char* env = std::getenv("ORQUIL_BENCH_ROWS"); env && std::atol(env) > 0)
        return std::atol(env);
    return orquil::bench::FullSize() ? 100'000 : 2'000;
}

const fs::path& Folder()
{
    return orquil::bench::ScratchFolder("calendar-counts");
}

/// The i-th asset's date: spread over 2013, a few hours apart, at varying times of day.
CalendarDateTime DateOf(long i)
{
    const long seconds = (i * 7919L) % (365L * 86'400L);
    CalendarDateTime date(2013, 1, 1, 0, 0, 0);
    return date + CalendarTimeSpan(static_cast<int>(seconds / 86'400), static_cast<int>(seconds / 3600 % 24),
                                   static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

std::uint64_t Ticks(const CalendarDateTime& date)
{
    const FILETIME f = ToCatalogTime(date);
    return (std::uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

struct Catalogue {
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    std::unique_ptr<CLocalDatabase> handle;
    std::unique_ptr<CCatalogCalendarSource> source;
};

bool Fill(const std::u16string& path)
{
    CDBConnection connection;
    if (connection.Connect(path, kDBAccessExclusive) != kDBSuccess)
        return false;
    CDBTableManager& tables = *connection.GetCore().GetTableManager();
    auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
    auto& folders = static_cast<CDBFolderTable&>(tables.GetTable(DBTable::Folder));
    CDBFolderRootRec root;
    root.NAME = u"/";
    root.DISC_ID = u"CAL";
    root.ROOT_TYPE = u"Local";
    std::int64_t top = 0;
    if (roots.AddFolderRoot(&folders, &root, &top) != kDBSuccess)
        return false;
    std::vector<CDBAssetRec> records(static_cast<std::size_t>(Assets()));
    std::vector<CDBAssetRec*> batch;
    for (long i = 0; i < Assets(); ++i) {
        CDBAssetRec& record = records[std::size_t(i)];
        record.NAME = orquil::text::Utf8ToUtf16("IMG_" + std::to_string(100000 + i) + ".JPG");
        record.FOLDER_ID = top;
        record.FILE_TP_ID = 2;
        record.ZELDATE = ToCatalogTime(DateOf(i));
        record.FTMODIFIED = record.ZELDATE;
        for (int bit :
             {assetbits::NAME, assetbits::FOLDER_ID, assetbits::FILE_TP_ID, assetbits::ZELDATE, assetbits::FTMODIFIED})
            record.SetBit(bit);
        batch.push_back(&record);
    }
    const bool added = tables.GetAssetTable().AddRecords(batch) == kDBSuccess;
    connection.Disconnect();
    return added;
}

Catalogue* TheCatalogue()
{
    static Catalogue* catalogue = [] {
        auto* c = new Catalogue;
        const fs::path dir = Folder() / "Catalog";
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::u16string path = orquil::text::Utf8ToUtf16(dir.string());
        c->pool.Start(0, false);
        c->handle = std::make_unique<CLocalDatabase>(path, &c->protocols);
        if (CDatabaseRequestManager::Global().CreateCatalog(c->handle.get()) != 513)
            return static_cast<Catalogue*>(nullptr);
        c->pool.Stop();
        if (!Fill(path))
            return static_cast<Catalogue*>(nullptr);
        c->pool.Start(0, false);
        c->source = std::make_unique<CCatalogCalendarSource>(c->handle.get());
        return c;
    }();
    return catalogue;
}

sqlite3* TheSqlite()
{
    static sqlite3* db = [] {
        const fs::path file = Folder() / "dates.sqlite";
        fs::remove(file);
        sqlite3* d = nullptr;
        sqlite3_open(file.c_str(), &d);
        sqlite3_exec(d,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE asset(asset_id INTEGER PRIMARY KEY, name TEXT, zeldate INTEGER);"
                     "CREATE INDEX zeldate_tag ON asset(zeldate);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO asset(name, zeldate) VALUES(?1, ?2)", -1, &insert, nullptr);
        for (long i = 0; i < Assets(); ++i) {
            const std::string name = "IMG_" + std::to_string(100000 + i) + ".JPG";
            sqlite3_bind_text(insert, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(Ticks(DateOf(i))));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

const CalendarDateTime kYearStart(2013, 1, 1, 0, 0, 0);
const CalendarDateTime kYearEnd(2013, 12, 31, 23, 59, 59);
// The calendar's default date: the file's modified time.
constexpr int kModifiedDateTag = 10;

/// Assets per day through the calendar's catalogue question, in day order; empty when it fails.
std::vector<std::size_t> OurDayCounts(Catalogue& catalogue, bool& ok)
{
    std::vector<CDBDateCountRec> records;
    ok = catalogue.source->GetDateCount(kModifiedDateTag, true, ToCatalogTime(kYearStart), ToCatalogTime(kYearEnd), 2,
                                        records);
    std::vector<std::size_t> counts;
    for (const CDBDateCountRec& record : records)
        counts.push_back(static_cast<std::size_t>(record.AssetIds.GetCount()));
    return counts;
}

/// Assets per day as SQLite groups them, in day order.
std::vector<std::size_t> SqliteDayCounts(sqlite3_stmt* query)
{
    std::vector<std::size_t> counts;
    sqlite3_bind_int64(query, 1, static_cast<sqlite3_int64>(Ticks(kYearStart)));
    sqlite3_bind_int64(query, 2, static_cast<sqlite3_int64>(Ticks(kYearEnd)));
    while (sqlite3_step(query) == SQLITE_ROW)
        counts.push_back(static_cast<std::size_t>(sqlite3_column_int64(query, 1)));
    sqlite3_reset(query);
    return counts;
}

constexpr const char* kDayCountQuery = "SELECT zeldate / 864000000000, count(*) FROM asset"
                                       " WHERE zeldate BETWEEN ?1 AND ?2 GROUP BY zeldate / 864000000000"
                                       " ORDER BY 1";

/// Why the sides differ, or nothing when both count the same assets on the same days; checked once,
/// untimed.
std::string Difference()
{
    Catalogue* catalogue = TheCatalogue();
    sqlite3* db = TheSqlite();
    if (!catalogue || !db)
        return "a catalogue could not be made";
    bool ok = false;
    const std::vector<std::size_t> ours = OurDayCounts(*catalogue, ok);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, kDayCountQuery, -1, &query, nullptr);
    const std::vector<std::size_t> theirs = SqliteDayCounts(query);
    sqlite3_finalize(query);
    if (!ok)
        return "the calendar's count failed";
    if (ours.empty() && theirs.empty())
        return "neither side counted a day";
    std::string difference = orquil::bench::CompareCounts("days counted", static_cast<long long>(ours.size()),
                                                          static_cast<long long>(theirs.size()));
    if (difference.empty())
        difference = orquil::bench::CompareBytes("assets per day", ours.data(), ours.size() * sizeof(std::size_t),
                                                 theirs.data(), theirs.size() * sizeof(std::size_t));
    return difference;
}

bool CheckedOnce(benchmark::State& state)
{
    static const std::string difference = Difference();
    return orquil::bench::SidesAgree(state, difference);
}

void BM_CalendarDayCounts(benchmark::State& state)
{
    if (!CheckedOnce(state))
        return;
    Catalogue* catalogue = TheCatalogue();
    std::size_t days = 0;
    for (auto _ : state) {
        bool ok = false;
        const std::vector<std::size_t> counts = OurDayCounts(*catalogue, ok);
        if (!ok) {
            state.SkipWithError("the count failed");
            return;
        }
        days = counts.size();
        benchmark::DoNotOptimize(counts.data());
    }
    state.counters["days"] = static_cast<double>(days);
}
BENCHMARK(BM_CalendarDayCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteDayCounts(benchmark::State& state)
{
    if (!CheckedOnce(state))
        return;
    sqlite3* db = TheSqlite();
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, kDayCountQuery, -1, &query, nullptr);
    std::size_t days = 0;
    for (auto _ : state) {
        const std::vector<std::size_t> counts = SqliteDayCounts(query);
        days = counts.size();
        benchmark::DoNotOptimize(counts.data());
    }
    sqlite3_finalize(query);
    state.counters["days"] = static_cast<double>(days);
}
BENCHMARK(BM_SqliteDayCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The floor of our side: SQLite's count from its index, as above, plus one read of the asset rows
/// from the table file in file order, in reads of 16 KiB (the size of the blocks the table reads
/// rows in), each row's deletion mark looked at. The asset table holds the flags the calendar
/// leaves out, so no count of ours can skip reading the rows; calendar_day_counts_floor sets our
/// count beside this.
void BM_FloorDayCounts(benchmark::State& state)
{
    if (!CheckedOnce(state))
        return;
    sqlite3* db = TheSqlite();
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, kDayCountQuery, -1, &query, nullptr);
    const int fd = ::open((Folder() / "Catalog" / "Asset.dbf").c_str(), O_RDONLY | O_CLOEXEC);
    unsigned char head[12] = {};
    if (fd < 0 || ::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) {
        state.SkipWithError("the asset table cannot be read");
        if (fd >= 0)
            ::close(fd);
        sqlite3_finalize(query);
        return;
    }
    // The table file's header: the row count, where the rows start and how long each is.
    const std::uint32_t rows = head[4] | head[5] << 8 | head[6] << 16 | std::uint32_t(head[7]) << 24;
    const std::size_t start = head[8] | head[9] << 8;
    const std::size_t width = head[10] | head[11] << 8;
    const std::size_t perRead = std::max<std::size_t>(1, 16 * 1024 / width);
    std::vector<char> block(perRead * width);
    std::size_t days = 0;
    std::size_t live = 0;
    for (auto _ : state) {
        const std::vector<std::size_t> counts = SqliteDayCounts(query);
        days = counts.size();
        live = 0;
        for (std::uint32_t first = 0; first < rows; first += static_cast<std::uint32_t>(perRead)) {
            const std::size_t take = std::min<std::size_t>(perRead, rows - first);
            if (::pread(fd, block.data(), take * width, static_cast<off_t>(start + first * width)) !=
                static_cast<ssize_t>(take * width)) {
                state.SkipWithError("the asset table cannot be read");
                break;
            }
            for (std::size_t row = 0; row < take; ++row)
                live += block[row * width] != '*';
        }
        benchmark::DoNotOptimize(counts.data());
        benchmark::DoNotOptimize(live);
    }
    ::close(fd);
    sqlite3_finalize(query);
    state.counters["days"] = static_cast<double>(days);
    orquil::bench::SidesAgree(state,
                              orquil::bench::CompareCounts("live rows the floor read", static_cast<long long>(live),
                                                           static_cast<long long>(Assets())));
}
BENCHMARK(BM_FloorDayCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

const int kRatio = orquil::bench::RegisterRatio("calendar_day_counts", "BM_CalendarDayCounts", "BM_SqliteDayCounts",
                                                orquil::bench::RatioMetric::Wall);
const int kFloorRatio = orquil::bench::RegisterRatio("calendar_day_counts_floor", "BM_CalendarDayCounts",
                                                     "BM_FloorDayCounts", orquil::bench::RatioMetric::Wall);

} // namespace
