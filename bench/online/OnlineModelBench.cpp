// The online data tree's look-ups against an indexed in-memory SQLite table of the same ids and
// paths, and the transfer packages against 7z writing and reading the same zip. Before either side
// is timed, both look up every path and id once and must find the same nodes, and both packages
// must unpack to the files packed.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "online/model/COnlineDataTree.h"
#include "online/model/COnlineEntry.h"
#include "online/model/COnlineModel.h"
#include "online/model/OnlinePackages.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Times pairs of benchmarks that do the same work, one through the project's own classes and one
// through SQLite or 7z, and registers a ratio for each pair. The inputs are function-local statics
// built on first use: a benchmark fetches them before its timed loop, and both sides of a pair
// share them. One loop fills tree and table, so they hold the same folders and files. Each timed
// function first puts a comparison of results through SidesAgree and returns untimed when that
// fails.
constexpr int kFolders = 100;
/// A quick run's tree only has to be built and looked up alike on both sides.
int FilesPerFolder()
{
    // With one row per folder besides its files, the table gets 100 * (999 + 1) = 100,000 rows at
    // full size and 10,000 in a quick run.
    return orquil::bench::FullSize() ? 999 : 99;
}

struct TreeData {
    std::unique_ptr<COnlineDataTree> tree;
    std::vector<std::u16string> paths; // of files, in a shuffled order
    std::vector<int> ids;              // of folders, shuffled
    sqlite3* db = nullptr;
};

// 42 gives the storage root followed by "/Album 42". The build and the id check both use it, so
// the paths they compare cannot drift apart.
std::u16string FolderPath(int f)
{
    return std::u16string(kOnlineStorageRoot) + u"/Album " + orquil::text::Utf8ToUtf16(std::to_string(f));
}

TreeData& Data()
{
    static TreeData data = [] {
        TreeData d;
        d.tree = std::make_unique<COnlineDataTree>(COnlineEntry::Make(kOnlineStorageRoot, true));
        sqlite3_open(":memory:", &d.db);
        // The index takes over the column's NOCASE collation, so "path = ?" can use it and ignores
        // ASCII case. A row found may therefore differ in case from the path asked for.
        sqlite3_exec(d.db, "CREATE TABLE nodes(id INTEGER, path TEXT COLLATE NOCASE);"
                           "CREATE INDEX by_id ON nodes(id); CREATE INDEX by_path ON nodes(path);",
                     nullptr, nullptr, nullptr);
        // One transaction spans all the inserts; without it each insert would be committed on its
        // own.
        sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(d.db, "INSERT INTO nodes VALUES(?, ?)", -1, &insert, nullptr);
        auto add = [&](int id, const std::u16string& path) {
            const std::string text = orquil::text::Utf16ToUtf8(path);
            sqlite3_bind_int(insert, 1, id);
            // SQLite copies the text here, because a binding outlasts sqlite3_reset while this
            // string ends with the call.
            sqlite3_bind_text(insert, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A stepped statement must be reset before it accepts new bindings, or the next row
            // could not be bound.
            sqlite3_reset(insert);
        };
        const OnlineNodePtr root = d.tree->GetRoot();
        for (int f = 0; f < kFolders; ++f) {
            const std::u16string folder = FolderPath(f);
            OnlineNodePtr node = d.tree->AddChild(root, COnlineEntry::Make(folder, true), -1);
            // The id is set after the node has joined the tree, so FindNodeById has to find ids
            // given this late. They run from 1000 to 1099.
            node->SetFolderId(1000 + f);
            add(node->GetFolderId(), folder);
            d.ids.push_back(node->GetFolderId());
            for (int i = 0; i < FilesPerFolder(); ++i) {
                const std::u16string file = folder + u"/IMG_" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".JPG";
                d.tree->AddChild(node, COnlineEntry::Make(file, false), -1);
                // Files share id 0 in the table, which no look-up asks for.
                add(0, file);
                d.paths.push_back(file);
            }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
        // The fixed seed repeats the same order from run to run, and the shuffle keeps look-ups
        // from following the order of insertion.
        std::mt19937 random(7);
        std::shuffle(d.paths.begin(), d.paths.end(), random);
        std::shuffle(d.ids.begin(), d.ids.end(), random);
        return d;
    }();
    return data;
}

/// Every path looked up once on both sides: the files each finds at their own path.
const std::string& PathLookupsDiffer()
{
    // Static, so the full comparison runs once, although the library may call a benchmark function
    // several times to settle its iteration count.
    static const std::string difference = [] {
        TreeData& d = Data();
        long long ours = 0, sqlite = 0;
        sqlite3_stmt* find = nullptr;
        sqlite3_prepare_v2(d.db, "SELECT path FROM nodes WHERE path = ?", -1, &find, nullptr);
        for (const std::u16string& path : d.paths) {
            const OnlineNodePtr node = d.tree->FindNodeByPath(path);
            // Finding some node is not enough: its path must equal the one asked for, case
            // included.
            if (node && node->GetPath() == path)
                ++ours;
            const std::string text = orquil::text::Utf16ToUtf8(path);
            sqlite3_bind_text(find, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
            // The column's text is valid only until the statement is stepped again or reset, so it
            // is compared before the reset below.
            if (sqlite3_step(find) == SQLITE_ROW && reinterpret_cast<const char*>(sqlite3_column_text(find, 0)) == text)
                ++sqlite;
            sqlite3_reset(find);
        }
        sqlite3_finalize(find);
        std::string found = orquil::bench::CompareCounts("files found by path", ours, sqlite);
        // Equal counts could still mean that both sides missed the same number, so SQLite's count
        // is also held against the number of paths. Zero found by each would pass the first
        // comparison and fail this one.
        return found.empty() ? orquil::bench::CompareCounts("files SQLite found by path", sqlite,
                                                            static_cast<long long>(d.paths.size()))
                             : found;
    }();
    return difference;
}

/// Every folder id looked up once on both sides: the folders each finds with their own path.
const std::string& IdLookupsDiffer()
{
    static const std::string difference = [] {
        TreeData& d = Data();
        long long ours = 0, sqlite = 0;
        sqlite3_stmt* find = nullptr;
        sqlite3_prepare_v2(d.db, "SELECT path FROM nodes WHERE id = ?", -1, &find, nullptr);
        for (const int id : d.ids) {
            // The expected path comes from the id itself, undoing the 1000 added at the build: id
            // 1042 must lead to "/Album 42".
            const std::u16string path = FolderPath(id - 1000);
            const OnlineNodePtr node = d.tree->FindNodeById(id);
            if (node && node->GetPath() == path)
                ++ours;
            sqlite3_bind_int(find, 1, id);
            if (sqlite3_step(find) == SQLITE_ROW &&
                reinterpret_cast<const char*>(sqlite3_column_text(find, 0)) == orquil::text::Utf16ToUtf8(path))
                ++sqlite;
            sqlite3_reset(find);
        }
        sqlite3_finalize(find);
        std::string found = orquil::bench::CompareCounts("folders found by id", ours, sqlite);
        return found.empty() ? orquil::bench::CompareCounts("folders SQLite found by id", sqlite,
                                                            static_cast<long long>(d.ids.size()))
                             : found;
    }();
    return difference;
}

void BM_FindNodeByPath(benchmark::State& state)
{
    TreeData& d = Data();
    if (!orquil::bench::SidesAgree(state, PathLookupsDiffer()))
        return;
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps round at the end of the list, so any number of iterations works. The
        // reference avoids timing a string copy.
        const std::u16string& path = d.paths[i++ % d.paths.size()];
        benchmark::DoNotOptimize(d.tree->FindNodeByPath(path));
    }
}

void BM_FindNodeByPathSqlite(benchmark::State& state)
{
    TreeData& d = Data();
    if (!orquil::bench::SidesAgree(state, PathLookupsDiffer()))
        return;
    sqlite3_stmt* find = nullptr;
    // Prepared once outside the loop, so parsing and planning the SQL are not timed.
    sqlite3_prepare_v2(d.db, "SELECT id FROM nodes WHERE path = ?", -1, &find, nullptr);
    std::size_t i = 0;
    for (auto _ : state) {
        // Our paths are UTF-16 in memory: the table gets them converted, as a caller would.
        const std::string text = orquil::text::Utf16ToUtf8(d.paths[i++ % d.paths.size()]);
        // No copy is needed here: the text outlives the step, and the next pass binds anew before
        // stepping again.
        sqlite3_bind_text(find, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(find));
        sqlite3_reset(find);
    }
    sqlite3_finalize(find);
}

void BM_FindNodeById(benchmark::State& state)
{
    TreeData& d = Data();
    if (!orquil::bench::SidesAgree(state, IdLookupsDiffer()))
        return;
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.tree->FindNodeById(d.ids[i++ % d.ids.size()]));
}

void BM_FindNodeByIdSqlite(benchmark::State& state)
{
    TreeData& d = Data();
    if (!orquil::bench::SidesAgree(state, IdLookupsDiffer()))
        return;
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(d.db, "SELECT path FROM nodes WHERE id = ?", -1, &find, nullptr);
    std::size_t i = 0;
    for (auto _ : state) {
        sqlite3_bind_int(find, 1, d.ids[i++ % d.ids.size()]);
        benchmark::DoNotOptimize(sqlite3_step(find));
        sqlite3_reset(find);
    }
    sqlite3_finalize(find);
}

BENCHMARK(BM_FindNodeByPath);
BENCHMARK(BM_FindNodeByPathSqlite);
BENCHMARK(BM_FindNodeById);
BENCHMARK(BM_FindNodeByIdSqlite);
// The benchmarks are named by string, so renaming a function above means changing its string here
// too.
ORQUIL_BENCH_RATIO("online-tree-find-by-path", "BM_FindNodeByPath", "BM_FindNodeByPathSqlite", Wall);
ORQUIL_BENCH_RATIO("online-tree-find-by-id", "BM_FindNodeById", "BM_FindNodeByIdSqlite", Wall);

// A package as uploads make them: the original (stored) and its sidecar (deflated).
struct PackageData {
    fs::path folder;
    fs::path source;
    PackageData()
    {
        // The process id keeps two runs at the same time out of each other's folder. Archives and
        // unpacked files go beside "package", not into it, so they never become part of what is
        // packed.
        folder = fs::temp_directory_path() / ("orquil-bench-package-" + std::to_string(::getpid()));
        source = folder / "package";
        fs::create_directories(source);
        // 100 MiB or 4 MiB, split nine to one between original and sidecar: a quick run writes
        // 3,774,873 random bytes and at least 419,430 bytes of text.
        const std::size_t total = (orquil::bench::FullSize() ? 100u : 4u) << 20;
        std::mt19937 random(3);
        // Random bytes hardly compress, like an original that is already compressed.
        std::string bytes(total * 9 / 10, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything packs it.
        std::ofstream(source / "orig.bin", std::ios::binary) << bytes;
        std::string text;
        // The number is the length so far modulo 977, giving 0, 27, 55 and so on: repetitive text
        // that deflates well without every line being alike. The last line may run past the limit.
        while (text.size() < total / 10)
            text += "<rdf:li>keyword " + std::to_string(text.size() % 977) + "</rdf:li>\n";
        std::ofstream(source / "side.xmp", std::ios::binary) << text;
    }
    ~PackageData()
    {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

PackageData& Package()
{
    static PackageData data;
    return data;
}

std::u16string U16(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

/// Both unpacked files hold the bytes packed.
std::string UnpackedDiffer(const PackageData& p, const fs::path& out)
{
    std::string difference =
        orquil::bench::CompareFiles("the unpacked original", out / "orig.bin", p.source / "orig.bin");
    return difference.empty()
               ? orquil::bench::CompareFiles("the unpacked sidecar", out / "side.xmp", p.source / "side.xmp")
               : difference;
}

bool PackOurs(const PackageData& p, const fs::path& archive, const fs::path& out)
{
    // Starting from nothing keeps a previous pass's output from passing for this one's. The
    // removal is part of the timed work on both sides.
    fs::remove(archive);
    fs::remove_all(out);
    return CreatePackage(U16(p.source), U16(archive), U16(p.folder)) &&
           ExtractPackage(U16(archive), U16(p.folder), U16(out));
}

void BM_PackageOurs(benchmark::State& state)
{
    PackageData& p = Package();
    const fs::path archive = p.folder / "ours.zip";
    const fs::path out = p.folder / "ours-out";
    // This untimed pass leaves the files that UnpackedDiffer reads, so it must come before the
    // comparison.
    if (!PackOurs(p, archive, out))
        return state.SkipWithError("package failed");
    if (!orquil::bench::SidesAgree(state, UnpackedDiffer(p, out)))
        return;
    for (auto _ : state) {
        if (!PackOurs(p, archive, out))
            state.SkipWithError("package failed");
    }
}

// A package stores its original, which is already compressed, and deflates its sidecar: 7z gets the
// same members the same way, the original added stored and the sidecar then deflated into the same
// archive. Its second run copies the stored original into the updated archive, which ours does not
// do, so the reference does a little more work than ours.
bool Pack7z(const PackageData& p, const fs::path& archive, const fs::path& out)
{
    // 7z's "a" command updates an existing archive, so the old one must go first for each pass to
    // build its archive anew.
    fs::remove(archive);
    fs::remove_all(out);
    orquil::bench::QuietTool store(
        {"/usr/bin/7z", "a", "-tzip", "-mx0", "-bd", archive.string(), (p.source / "orig.bin").string()});
    orquil::bench::QuietTool deflate(
        {"/usr/bin/7z", "a", "-tzip", "-mm=Deflate", "-bd", archive.string(), (p.source / "side.xmp").string()});
    orquil::bench::QuietTool unpack({"/usr/bin/7z", "x", "-y", "-bd", "-o" + out.string(), archive.string()});
    // The order matters: the second run adds to the archive the first one made, and the third
    // unpacks both members. A failure stops the runs after it.
    return store.Run().succeeded && deflate.Run().succeeded && unpack.Run().succeeded;
}

void BM_Package7z(benchmark::State& state)
{
    PackageData& p = Package();
    const fs::path archive = p.folder / "7z.zip";
    const fs::path out = p.folder / "7z-out";
    // Checked first so that a machine lacking the tool reports that, not a failed run.
    if (!fs::exists("/usr/bin/7z")) {
        state.SkipWithError("no 7z");
        return;
    }
    if (!Pack7z(p, archive, out))
        return state.SkipWithError("7z failed");
    if (!orquil::bench::SidesAgree(state, UnpackedDiffer(p, out)))
        return;
    for (auto _ : state) {
        if (!Pack7z(p, archive, out))
            state.SkipWithError("7z failed");
    }
}

// 7z works in child processes, whose processor time is not counted in this one's, so both sides
// are measured by the clock on the wall.
BENCHMARK(BM_PackageOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Package7z)->UseRealTime()->Unit(benchmark::kMillisecond);
ORQUIL_BENCH_RATIO("online-package-zip-unzip", "BM_PackageOurs", "BM_Package7z", Wall);

} // namespace
