// A pack of a set of tables (one with memos, both indexed) is cut short after every step it takes
// on the disk: once as a killed process, once as a power cut that loses what was not yet synced
// (the contents of files written since their last sync, the names given since their folder's
// last sync; a removal is taken as made, since a journal it took back would only copy the same
// bytes again). After every cut each table opens whole, as it was or packed: its records and memos
// one of the two, its index agreeing with them.

#include "platform/xbase/FileIo.h"
#include "tests/platform/xbase/XbaseTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orquil::xbase {
namespace {

namespace fs = std::filesystem;
using detail::RewriteStep;
using orquil::test::ScopedTempDir;

// ---- the child's side: counting steps, cutting after the chosen one

int g_cutAfter = 0;
bool g_powerCut = false;
int g_steps = 0;
std::set<fs::path> g_unsynced;
std::vector<std::pair<fs::path, fs::path>> g_renames; // (new name, old name) not yet made durable

void Cut()
{
    if (g_powerCut) {
        // What was written but not synced may hold anything: the worst of it is junk.
        for (const fs::path& file : g_unsynced) {
            std::error_code ec;
            const auto size = fs::file_size(file, ec);
            if (ec)
                continue;
            const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            const std::string junk(std::size_t(size), '\xA5');
            detail::WriteAll(fd, 0, junk.data(), junk.size());
            ::close(fd);
        }
        for (auto it = g_renames.rbegin(); it != g_renames.rend(); ++it)
            ::rename(it->first.c_str(), it->second.c_str());
    }
    ::_exit(0);
}

void OnStep(RewriteStep step, const fs::path& file, const fs::path& from)
{
    switch (step) {
    case RewriteStep::Written: g_unsynced.insert(file); break;
    case RewriteStep::Synced: g_unsynced.erase(file); break;
    case RewriteStep::Renamed:
        if (g_unsynced.erase(from))
            g_unsynced.insert(file);
        g_renames.emplace_back(file, from);
        break;
    case RewriteStep::FolderSynced:
        std::erase_if(g_renames, [&](const auto& r) { return r.first.parent_path() == file; });
        break;
    case RewriteStep::Removed:
    case RewriteStep::SyncStarted: break;
    }
    if (++g_steps == g_cutAfter)
        Cut();
}

// ---- the tables

const char* const kTables[] = {"notes", "plain"};

std::vector<Field4Info> FieldsOf(int table)
{
    if (table == 0)
        return {{"NAME", 'C', 20}, {"N", 'I'}, {"NOTES", 'M'}, {"ID", 'B', 8, 0, true}};
    return {{"K", 'C', 10}, {"V", 'N', 10, 0}};
}

std::vector<Tag4Info> TagsOf(int table)
{
    if (table == 0)
        return {{"NAME_TAG", "UPPER(NAME)"}, {"N_TAG", "STRZERO(N,6)"}, {"ID_TAG", "ID", "", true}};
    return {{"K_TAG", "K"}};
}

/// One record as read back: its deletion mark and every field's text.
using Row = std::vector<std::string>;
using Contents = std::vector<Row>;

void Fill(const fs::path& folder)
{
    Code4 code;
    for (int t = 0; t < 2; ++t) {
        Data4 data(code);
        ASSERT_EQ(0, data.Create(folder / kTables[t], FieldsOf(t), TagsOf(t)));
        const int count = t == 0 ? 40 : 25;
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            if (t == 0) {
                data.Field("NAME").Assign("name " + std::to_string((i * 7) % count));
                data.Field("N").AssignLong(1000 - i);
                data.Field("NOTES").Assign(std::string(std::size_t(i * 37 % 300), char('a' + i % 26)));
            } else {
                data.Field("K").Assign("k" + std::to_string(i * 3 % count));
                data.Field("V").AssignLong(i);
            }
            ASSERT_EQ(0, data.Append());
            if (i % (t == 0 ? 3 : 4) == 1) {
                data.Delete();
                ASSERT_EQ(0, data.Write());
            }
        }
        ASSERT_EQ(0, data.Close());
    }
}

/// The table's records as read through a writable open (which finishes an interrupted rewrite),
/// and whether its index agrees with them.
Contents Read(const fs::path& folder, int table, bool& indexAgrees)
{
    Code4 code;
    Data4 data(code);
    Contents rows;
    indexAgrees = false;
    if (data.Open(folder / kTables[table]) != 0)
        return rows;
    for (long r = 1; r <= data.RecCount(); ++r) {
        if (data.Go(r) != 0)
            return {};
        Row row{data.Deleted() ? "*" : " "};
        for (int f = 0; f < data.NumFields(); ++f)
            row.push_back(data.Field(f).Text());
        rows.push_back(std::move(row));
    }
    indexAgrees = data.Check() == 0;
    return rows;
}

Contents Packed(const Contents& rows)
{
    Contents out;
    for (const Row& row : rows)
        if (row.front() != "*")
            out.push_back(row);
    return out;
}

/// Packs a fresh copy of the template in folder, in a child cut short after cutAfter steps.
/// True when the cut came before the pack ended.
bool PackCutShort(const fs::path& templ, const fs::path& folder, int cutAfter, bool powerCut)
{
    fs::remove_all(folder);
    fs::copy(templ, folder);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        g_cutAfter = cutAfter;
        g_powerCut = powerCut;
        detail::SetRewriteStepHookForTest(OnStep);
        Code4 code;
        Data4 notes(code), plain(code);
        if (notes.Open(folder / kTables[0]) != 0 || plain.Open(folder / kTables[1]) != 0)
            ::_exit(4);
        Data4* set[] = {&notes, &plain};
        ::_exit(Data4::PackTogether(set) == 0 ? 3 : 5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == 3) << "the pack failed (" << code << ") with a cut after " << cutAfter;
    return code == 0;
}

class RewriteCutTest : public ::testing::TestWithParam<bool> {};

TEST_P(RewriteCutTest, EveryCutOfAPackLeavesEachTableWholeAsItWasOrPacked)
{
    ScopedTempDir dir;
    const fs::path templ = dir.path() / "template";
    const fs::path work = dir.path() / "work";
    fs::create_directories(templ);
    ASSERT_NO_FATAL_FAILURE(Fill(templ));
    Contents before[2];
    for (int t = 0; t < 2; ++t) {
        bool agrees = false;
        before[t] = Read(templ, t, agrees);
        ASSERT_TRUE(agrees);
        ASSERT_LT(Packed(before[t]).size(), before[t].size());
    }
    int cuts = 0;
    bool packedSeen[2] = {false, false};
    for (int cutAfter = 1; PackCutShort(templ, work, cutAfter, GetParam()); ++cutAfter) {
        ++cuts;
        for (int t = 0; t < 2; ++t) {
            bool agrees = false;
            const Contents now = Read(work, t, agrees);
            const bool packed = now == Packed(before[t]);
            EXPECT_TRUE(now == before[t] || packed) << kTables[t] << " after a cut after step " << cutAfter;
            EXPECT_TRUE(agrees) << kTables[t] << "'s index after a cut after step " << cutAfter;
            packedSeen[t] = packedSeen[t] || packed;
        }
        if (::testing::Test::HasFailure())
            break;
    }
    // Both tables' files, their journals and their folder make well over a dozen steps; the
    // later cuts find the tables packed.
    EXPECT_GT(cuts, 12);
    EXPECT_TRUE(packedSeen[0] && packedSeen[1]);
    for (int t = 0; t < 2; ++t) {
        bool agrees = false;
        EXPECT_EQ(Packed(before[t]), Read(work, t, agrees)) << kTables[t] << " after the whole pack";
        EXPECT_TRUE(agrees);
        EXPECT_FALSE(fs::exists(work / (std::string(kTables[t]) + ".dbf.jnl")));
    }
}

TEST(RewriteSet, ATableThatCannotBeRewrittenStopsTheSetBeforeAnyIsChanged)
{
    ScopedTempDir dir;
    ASSERT_NO_FATAL_FAILURE(Fill(dir.path()));
    bool agrees = false;
    const Contents before = Read(dir.path(), 0, agrees);
    {
        Code4 code;
        Code4 readOnly;
        readOnly.readOnly = true;
        Data4 notes(code), plain(readOnly);
        ASSERT_EQ(0, notes.Open(dir.path() / kTables[0]));
        ASSERT_EQ(0, plain.Open(dir.path() / kTables[1]));
        Data4* set[] = {&notes, &plain}; // the notes' journal is begun before the plain table refuses
        EXPECT_LT(Data4::PackTogether(set), 0);
        EXPECT_EQ(long(before.size()), notes.RecCount());
        // Nothing is left for the next open to clear away.
        for (const auto& item : fs::directory_iterator(dir.path()))
            EXPECT_EQ(item.path().string().find(".jnl"), std::string::npos) << item.path();
        // The notes table is not left locked.
        Code4 other;
        Data4 again(other);
        ASSERT_EQ(0, again.Open(dir.path() / kTables[0]));
        EXPECT_EQ(0, again.LockAll());
    }
    EXPECT_EQ(before, Read(dir.path(), 0, agrees));
    EXPECT_TRUE(agrees);
}

// ---- syncing a set of files

std::vector<std::pair<RewriteStep, fs::path>> g_reported;

void RecordStep(RewriteStep step, const fs::path& file, const fs::path&)
{
    g_reported.emplace_back(step, file);
}

/// The steps reported while syncing files with SyncFiles, its answer and errno.
struct SyncRun {
    bool ok = false;
    int error = 0;
    std::vector<std::pair<RewriteStep, fs::path>> steps;
};

SyncRun SyncWithSteps(const std::vector<fs::path>& files)
{
    g_reported.clear();
    detail::SetRewriteStepHookForTest(RecordStep);
    SyncRun run;
    errno = 0;
    run.ok = detail::SyncFiles(files);
    run.error = errno;
    detail::SetRewriteStepHookForTest(nullptr);
    run.steps = std::move(g_reported);
    return run;
}

TEST(SyncSet, EveryFileOfASetLargerThanItsWaitersIsSyncedOnceInOrderThenItsFolder)
{
    ScopedTempDir dir;
    std::vector<fs::path> files;
    for (int i = 0; i < 45; ++i) {
        files.push_back(dir.path() / ("t" + std::to_string(i) + ".dbf"));
        ASSERT_TRUE(detail::WriteWholeFile(files.back(), std::string(std::size_t(100 + i), char('a' + i % 26)), false));
    }
    const SyncRun run = SyncWithSteps(files);
    ASSERT_TRUE(run.ok) << std::strerror(run.error);
    ASSERT_EQ(files.size() + 1, run.steps.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(std::make_pair(RewriteStep::Synced, files[i]), run.steps[i]);
    EXPECT_EQ(std::make_pair(RewriteStep::FolderSynced, dir.path()), run.steps.back());
    std::string back;
    ASSERT_TRUE(detail::ReadWholeFile(files[44], back));
    EXPECT_EQ(std::string(144, char('a' + 44 % 26)), back);
}

TEST(SyncSet, AFileThatCannotBeSyncedOrOpenedFailsTheSetWithItsError)
{
    ScopedTempDir dir;
    std::vector<fs::path> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(dir.path() / ("t" + std::to_string(i) + ".dbf"));
        ASSERT_TRUE(detail::WriteWholeFile(files.back(), "rows", false));
    }
    struct Case {
        const char* name;
        fs::path odd; // put among the files
        int error;
        bool othersSynced; // the files that could be were still waited on
    };
    const Case cases[] = {
        {"a device without fsync", "/dev/null", EINVAL, true},
        {"a file gone", dir.path() / "gone.dbf", ENOENT, false},
    };
    for (const Case& c : cases) {
        std::vector<fs::path> set = files;
        set.insert(set.begin() + 3, c.odd);
        const SyncRun run = SyncWithSteps(set);
        EXPECT_FALSE(run.ok) << c.name;
        EXPECT_EQ(c.error, run.error) << c.name;
        std::vector<fs::path> synced;
        for (const auto& [step, file] : run.steps) {
            EXPECT_EQ(RewriteStep::Synced, step) << c.name << ": no folder is synced after a failure";
            synced.push_back(file);
        }
        EXPECT_EQ(c.othersSynced ? files : std::vector<fs::path>{}, synced) << c.name;
    }
}

// Syncs started one by one while the next files are still being written: more files than waiters,
// each reported once synced, in order, a failure not keeping the others from being waited on.
TEST(SyncAhead, EveryFileStartedIsSyncedAndReportedInOrderAndAFailureIsTheFinishs)
{
    ScopedTempDir dir;
    struct Case {
        const char* name;
        fs::path odd; // started among the files, else nothing
        int error;
    };
    const Case cases[] = {
        {"files only", {}, 0},
        {"a device without fsync", "/dev/null", EINVAL},
        {"a file gone", dir.path() / "gone.dbf", ENOENT},
    };
    for (const Case& c : cases) {
        g_reported.clear();
        detail::SetRewriteStepHookForTest(RecordStep);
        detail::SyncAhead syncs;
        std::vector<fs::path> files;
        for (int i = 0; i < 40; ++i) {
            if (i == 3 && !c.odd.empty())
                syncs.Start(c.odd);
            files.push_back(dir.path() / ("c" + std::to_string(&c - cases) + "-" + std::to_string(i) + ".dbf"));
            ASSERT_TRUE(detail::WriteWholeFile(files.back(), std::string(std::size_t(50 + i), 'r'), false));
            syncs.Start(files.back());
        }
        EXPECT_TRUE(syncs.Started(files[17])) << c.name;
        EXPECT_FALSE(syncs.Started(dir.path() / "never.dbf")) << c.name;
        errno = 0;
        const bool ok = syncs.Finish();
        const int error = errno;
        detail::SetRewriteStepHookForTest(nullptr);
        EXPECT_EQ(c.error == 0, ok) << c.name;
        EXPECT_EQ(c.error, ok ? 0 : error) << c.name;
        std::vector<std::pair<RewriteStep, fs::path>> expected;
        if (c.error == EINVAL)
            expected.emplace_back(RewriteStep::SyncStarted, c.odd);
        for (const fs::path& file : files)
            expected.emplace_back(RewriteStep::SyncStarted, file);
        if (expected.size() > files.size())
            std::rotate(expected.begin(), expected.begin() + 1, expected.begin() + 4); // the odd one came 4th
        for (const fs::path& file : files)
            expected.emplace_back(RewriteStep::Synced, file);
        EXPECT_EQ(expected, g_reported) << c.name;
        // A finished set forgets its files and takes new ones.
        EXPECT_FALSE(syncs.Started(files[0])) << c.name;
        g_reported.clear();
        detail::SetRewriteStepHookForTest(RecordStep);
        syncs.Start(files[0]);
        EXPECT_TRUE(syncs.Finish()) << c.name;
        detail::SetRewriteStepHookForTest(nullptr);
        EXPECT_EQ((std::vector<std::pair<RewriteStep, fs::path>>{{RewriteStep::SyncStarted, files[0]},
                                                                 {RewriteStep::Synced, files[0]}}),
                  g_reported)
            << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(KilledAndPowerCut, RewriteCutTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PowerCut" : "Killed"; });

} // namespace
} // namespace orquil::xbase
