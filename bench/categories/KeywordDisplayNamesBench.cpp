// The keyword tree's display names over 20,000 keywords with many namesakes (each shown with its
// parent's name when its name is not unique), beside SQLite computing the same names from the
// same rows with a recursive query and a namesake count.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "browser/categories/CKeywordTree.h"
#include "platform/base/Text.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

/// Groups at the top, each with nine children whose names repeat across groups.
std::vector<KeywordRecord> Rows()
{
    // A group is ten rows, the parent and nine children: 20,000 rows at full size, otherwise
    // 2,000.
    const int groups = orquil::bench::FullSize() ? 2000 : 200;
    std::vector<KeywordRecord> rows;
    std::int64_t id = 1;
    for (int g = 0; g < groups; ++g) {
        const std::int64_t parent = id++;
        rows.push_back({parent, 0, orquil::text::Utf8ToUtf16("Group " + std::to_string(g)), 0});
        // The child names run through 500 numbers and start over: child 5 of group 55 is number
        // 500 and becomes "Name 0" again, like the first child of group 0. Even the small size has
        // 1,800 children, so each child name occurs at least three times, while the group names
        // are unique.
        for (int j = 0; j < 9; ++j)
            rows.push_back({id++, parent, orquil::text::Utf8ToUtf16("Name " + std::to_string((g * 9 + j) % 500)), 0});
    }
    return rows;
}

// Carries the count from our benchmark to the check at the end of the SQLite one. It stays -1
// until BM_DisplayNames_Ours has finished, so that one has to run first.
long long& OursWidened()
{
    static long long widened = -1;
    return widened;
}

void BM_DisplayNames_Ours(benchmark::State& state)
{
    const std::vector<KeywordRecord> rows = Rows();
    CKeywordTree tree(nullptr);
    tree.InsertSubtree(rows);
    std::size_t total = 0;
    for (auto _ : state) {
        // The rows are the same in every round, so the tree is marked dirty to have the names
        // worked out again.
        tree.SetDirty();
        tree.UpdateDisplayNames();
        for (const KeywordRecord& row : rows)
            total += CKeywordTree::GetItem(tree.FindNodeByID(row.KW_ID))->GetDisplayText().size();
    }
    benchmark::DoNotOptimize(total);
    // For the check of the other side: the names shown with their parent's.
    long long& widened = OursWidened();
    // The library may call a benchmark function several times to settle the number of rounds, so
    // the count starts afresh instead of adding up.
    widened = 0;
    for (const KeywordRecord& row : rows)
        widened += CKeywordTree::GetItem(tree.FindNodeByID(row.KW_ID))->GetDisplayText() != row.NAME;
}
BENCHMARK(BM_DisplayNames_Ours)->Unit(benchmark::kMillisecond);

void BM_DisplayNames_Sqlite(benchmark::State& state)
{
    const std::vector<KeywordRecord> rows = Rows();
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE kw(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT)", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO kw VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const KeywordRecord& row : rows) {
        const std::string name = orquil::text::Utf16ToUtf8(row.NAME);
        sqlite3_bind_int64(insert, 1, row.KW_ID);
        sqlite3_bind_int64(insert, 2, row.PRNT_ID);
        // SQLite takes its own copy, as the binding outlasts the reset while name ends with this
        // round.
        sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    // Has the same collation as the namesake count in the query, without which it could not serve
    // that grouping.
    sqlite3_exec(db, "CREATE INDEX kw_name ON kw(name COLLATE NOCASE)", nullptr, nullptr, nullptr);
    sqlite3_stmt* query = nullptr;
    // Each keyword gives a level 0 row with its own name and, if it has a parent, a level 1 row
    // with the parent's added. The count of namesakes compares to 0 or 1 and picks the level:
    // "Name 0" under "Group 0" is shared, so "Name 0<Group 0" is taken. A top keyword has no level
    // 1 row, so its name must be unique or it would drop out of the answer.
    sqlite3_prepare_v2(db,
                       "WITH RECURSIVE chain(id, up, path, level) AS ("
                       "  SELECT id, parent, name, 0 FROM kw"
                       "  UNION ALL SELECT c.id, k.parent, c.path || '<' || k.name, c.level + 1"
                       "  FROM chain c JOIN kw k ON k.id = c.up WHERE c.level < 1),"
                       " shared(id, many) AS (SELECT id, COUNT(*) OVER (PARTITION BY name COLLATE NOCASE) > 1 FROM kw)"
                       " SELECT c.id, c.path, c.level FROM chain c JOIN shared s ON s.id = c.id"
                       " WHERE c.level = s.many",
                       -1, &query, nullptr);
    std::size_t total = 0;
    for (auto _ : state) {
        while (sqlite3_step(query) == SQLITE_ROW)
            total += static_cast<std::size_t>(sqlite3_column_bytes(query, 1));
        sqlite3_reset(query);
    }
    benchmark::DoNotOptimize(total);
    // Once: a name for every keyword, and as many shown with their parent's as ours shows.
    long long answered = 0, widened = 0;
    // Runs the query once more outside the timed loop, counting rows instead of bytes.
    while (sqlite3_step(query) == SQLITE_ROW) {
        ++answered;
        widened += sqlite3_column_int(query, 2) == 1;
    }
    // The statement has to go before the connection, as sqlite3_close refuses to close while one
    // is still open.
    sqlite3_finalize(query);
    sqlite3_close(db);
    // The second comparison is made only if the first agrees, so a missing name is reported as
    // such.
    if (orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("names", static_cast<long long>(rows.size()),
                                                                      answered)))
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("names with their parent's", OursWidened(),
                                                                      widened));
}
BENCHMARK(BM_DisplayNames_Sqlite)->Unit(benchmark::kMillisecond);

ORQUIL_BENCH_RATIO("keyword-display-names", "BM_DisplayNames_Ours", "BM_DisplayNames_Sqlite", Wall);

} // namespace
