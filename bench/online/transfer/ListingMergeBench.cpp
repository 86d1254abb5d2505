// Merging a folder listing of many items into the online tree when every item is already there
// (the common second listing of a folder), against one batched query of an indexed in-memory SQLite
// table for the same names: the work a catalogue-backed merge would do at the least.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "onlineclient/OnlineRecords.h"
#include "online/model/COnlineEntry.h"
#include "online/transfer/COnlineManager.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The data is built once with this count and the checks ask for it again later, so it must not
// change during a run.
int ItemCount()
{
    return orquil::bench::FullSize() ? 10000 : 2000;
}

// Starting at 100000 keeps six digits in every name, from IMG_100000.jpg to IMG_109999.jpg for
// 10000 items. The names hold no quote, which lets them go straight into the SQL text.
std::string Name(int i)
{
    return "IMG_" + std::to_string(100000 + i) + ".jpg";
}

struct MergeData {
    std::unique_ptr<COnlineManager> manager;
    OnlineNodePtr folder;
    std::vector<COnlineAssetRec> records;
    sqlite3* db = nullptr;
    std::string query;
};

MergeData& Data()
{
    // Built once by whichever benchmark runs first, before its timed loop, and shared, so both
    // sides look up the same names.
    static MergeData data = [] {
        MergeData d;
        d.manager = std::make_unique<COnlineManager>(std::make_unique<COnlineContext>(nullptr, nullptr, nullptr));
        d.folder = d.manager->GetDataTree().GetRoot();
        const std::u16string base = d.folder->GetPath();
        const std::string listed = orquil::text::Utf16ToUtf8(base);
        // The records spell paths with forward slashes while the tree entries and the table use a
        // backslash before the name. The merge therefore has to match an item across both
        // spellings.
        std::string forward = listed;
        for (char& c : forward)
            if (c == '\\')
                c = '/';
        sqlite3_open(":memory:", &d.db);
        // The primary key gives the table its index on path, and NOCASE makes the lookup ignore
        // ASCII case.
        sqlite3_exec(d.db, "CREATE TABLE items(path TEXT PRIMARY KEY COLLATE NOCASE, state INTEGER);", nullptr,
                     nullptr, nullptr);
        // One transaction around all the inserts saves a commit per row.
        sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(d.db, "INSERT INTO items VALUES(?, 0)", -1, &insert, nullptr);
        d.query = "SELECT path, state FROM items WHERE path IN (";
        for (int i = 0; i < ItemCount(); ++i) {
            COnlineAssetRec record;
            record.path = CString::FromUtf8(forward + "/" + Name(i));
            record.modificationTime = u"20120102000000";
            d.records.push_back(record);
            const std::string path = listed + "\\" + Name(i);
            d.manager->GetDataTree().AddChild(d.folder, COnlineEntry::Make(orquil::text::Utf8ToUtf16(path), false), -1);
            // SQLITE_TRANSIENT makes SQLite take its own copy, since path is gone at the end of
            // this turn of the loop.
            sqlite3_bind_text(insert, 1, path.c_str(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
            // Only the first name goes without a comma, giving IN ('a','b'). The backslashes need
            // no escaping in an SQL string.
            d.query += (i ? ",'" : "'") + path + "'";
        }
        d.query += ")";
        sqlite3_finalize(insert);
        sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
        // Moving the unique_ptr leaves the manager where it is on the heap, so folder still
        // belongs to its tree.
        return d;
    }();
    return data;
}

void BM_MergeListing(benchmark::State& state)
{
    MergeData& d = Data();
    for (auto _ : state) {
        COSAccessResults results;
        results.status = 1;
        // The results own their records, so each iteration hands over a fresh copy, and that copy
        // is timed.
        results.assetRecords = std::make_unique<std::vector<COnlineAssetRec>>(d.records);
        // The same folder is merged every time. An item the merge failed to match and added would
        // stay and push the count below past ItemCount().
        d.manager->MergeListing(d.folder, false, true, false, results);
        benchmark::DoNotOptimize(d.folder->FileState);
    }
    state.SetItemsProcessed(state.iterations() * ItemCount());
    // Every listed item was found in the tree: none was added beside it.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("items in the folder after the merge",
                                                                   (long long)d.manager->GetDataTree().GetChildren(d.folder).size(),
                                                                   ItemCount()));
}

void BM_BatchedSqliteLookup(benchmark::State& state)
{
    MergeData& d = Data();
    int found = 0;
    for (auto _ : state) {
        // The copy of the records stands for the listing handed over, as on our side.
        std::vector<COnlineAssetRec> records = d.records;
        // Nothing else reads this copy, so without this the compiler could drop it.
        benchmark::DoNotOptimize(records.data());
        sqlite3_stmt* select = nullptr;
        // Preparing inside the loop counts the parsing of the long IN list as part of the lookup.
        sqlite3_prepare_v2(d.db, d.query.c_str(), static_cast<int>(d.query.size()), &select, nullptr);
        found = 0;
        // Every row was inserted with state 0, so found reaches ItemCount() only if each name
        // comes back. An error also ends the loop and leaves the count short.
        while (sqlite3_step(select) == SQLITE_ROW)
            found += sqlite3_column_int(select, 1) == 0;
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * ItemCount());
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("items found", found, ItemCount()));
}

} // namespace

BENCHMARK(BM_MergeListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchedSqliteLookup)->Unit(benchmark::kMillisecond);
ORQUIL_BENCH_RATIO("online-listing-merge", "BM_MergeListing", "BM_BatchedSqliteLookup", Wall);
