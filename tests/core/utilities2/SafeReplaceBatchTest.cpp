// Safe replacements gathered in one batch, as an apply writes many pictures: each file is flushed
// before it takes its name, the folders once at the end; new files a plug-in wrote into files the
// host made are flushed together and renamed at the end. The batch is cut short after every step
// it takes on the disk: as a killed process, and as a power cut that turns what was written but
// not flushed into junk and either loses every name given since its folder's last flush or keeps
// them all (the disk may write a folder's entries on its own; a removal is taken as made). After
// every cut each picture holds one of its versions whole, never junk, a mix or nothing. The files
// left to the batch are flushed each on its own or, where the volume allows, by one flush of the
// whole volume: both ways are cut short alike.

#include "core/ReplaceFileSafely.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::replace_batch_test {
namespace {

namespace fs = std::filesystem;
using orquil::detail::BatchFlush;
using orquil::detail::ReplaceStep;
using orquil::test::ReadFile;
using orquil::test::WriteFile;

std::u16string U(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// ---- the pictures of one apply

/// One replacement of the batch: the target, the bytes it gets, and whether it must stand.
struct Replacement {
    std::string target; // relative to the work folder
    std::string bytes;
    bool succeeds = true;
    bool throughWriter = false; // written through SafeFileWriter (a sidecar), not a finished file
    bool deferred = false;      // left to the batch, as a plug-in's write into the host's file
};

/// The files before the apply (a missing one is new; "dir:" makes a folder in the file's place).
const std::map<std::string, std::string> kBefore = {
    {"a/one.jpg", "one, as the camera wrote it, with its long original caption"},
    {"a/two.jpg", "two, old"},
    {"b/three.jpg", "three, the old version"},
    {"b/three.xmp", "<x:xmpmeta>three's old sidecar</x:xmpmeta>"},
    {"b/six.jpg", "dir:"},
    {"a/five.jpg", "five, before the apply"},
    {"b/eight.jpg", "dir:"},
};

// Longer and shorter than before, a file written twice (as a comment then IPTC change does), a new
// file, and a target that is a folder: refused, the rest go on.
const std::vector<Replacement> kApply = {
    {"a/one.jpg", "one, first write"},
    {"a/two.jpg", "two, the new version, longer than the old one was"},
    {"b/six.jpg", "never written: a folder stands there", false},
    {"b/three.jpg", "three, new"},
    {"b/four.jpg", "four, a new file"},
    {"b/three.xmp", "<x:xmpmeta>three's new sidecar, longer</x:xmpmeta>", true, true},
    {"a/one.jpg", "one, second write, after the first one was in place"},
    // Left to the batch: twice the same file (the second waits for the first), a new file, a
    // folder in the way (refused at the end, the rest stand), then a finished file over a
    // deferred one, which must not come back over it.
    {"a/five.jpg", "five, through the host's file", true, false, true},
    {"b/seven.jpg", "seven, a new file put in place at the end", true, false, true},
    {"a/five.jpg", "five, again through the host's file, longer than before", true, false, true},
    {"b/eight.jpg", "never written: a folder stands there too", false, false, true},
    {"a/two.jpg", "two, its last version through the host's file", true, false, true},
    {"b/three.jpg", "three, through the host's file", true, false, true},
    {"b/three.jpg", "three, last, as a finished file"},
};

/// Every content a target may show after a cut: its old one (or none), and each written one.
std::map<std::string, std::set<std::string>> AllowedContents()
{
    std::map<std::string, std::set<std::string>> allowed;
    for (const Replacement& r : kApply) {
        auto before = kBefore.find(r.target);
        allowed[r.target].insert(before != kBefore.end() ? before->second : "<missing>");
        if (r.succeeds)
            allowed[r.target].insert(r.bytes);
    }
    return allowed;
}

std::string NewestContent(const std::string& target)
{
    std::string newest;
    for (const Replacement& r : kApply)
        if (r.target == target)
            newest = r.succeeds ? r.bytes : kBefore.at(target);
    return newest;
}

void MakeBefore(const fs::path& work)
{
    fs::remove_all(work);
    fs::create_directories(work / "a");
    fs::create_directories(work / "b");
    for (const auto& [name, bytes] : kBefore) {
        if (bytes == "dir:")
            fs::create_directories(work / name);
        else
            WriteFile(work / name, bytes);
    }
}

std::string ContentOf(const fs::path& path)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        return "dir:";
    if (!fs::exists(path, error))
        return "<missing>";
    return ReadFile(path);
}

// ---- the child's side: following each step, cutting after the chosen one

enum class Cut { Killed, PowerCutNamesLost, PowerCutNamesKept };

struct NameGiven {
    std::string to;
    std::string from;
    bool isLink = false;
    std::string shadow; // the file the name held before, when it held one
};

int g_cutAfter = 0;
Cut g_cut = Cut::Killed;
int g_steps = 0;
std::string g_shadowFolder;
std::set<std::string> g_unsynced;  // files whose content was written since their last flush
std::vector<NameGiven> g_names;    // names given since their folder's last flush
std::map<std::string, std::vector<std::string>> g_shadows; // a name's earlier files, latest last

std::string FolderOfPath(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

[[noreturn]] void CutNow(int exitCode = 0)
{
    if (g_cut != Cut::Killed) {
        for (const std::string& file : g_unsynced) {
            std::error_code error;
            const auto size = fs::file_size(file, error);
            if (error)
                continue;
            const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            const std::string junk(std::size_t(size), '\xA5');
            if (fd >= 0) {
                (void)!::pwrite(fd, junk.data(), junk.size(), 0);
                ::close(fd);
            }
        }
        if (g_cut == Cut::PowerCutNamesLost) {
            for (auto it = g_names.rbegin(); it != g_names.rend(); ++it) {
                if (it->isLink)
                    ::unlink(it->to.c_str());
                else
                    ::rename(it->to.c_str(), it->from.c_str());
                if (!it->shadow.empty())
                    ::link(it->shadow.c_str(), it->to.c_str());
            }
        }
    }
    std::fflush(nullptr);
    ::_exit(exitCode);
}

void OnStep(ReplaceStep step, const std::string& path, const std::string& from)
{
    switch (step) {
    case ReplaceStep::Written: g_unsynced.insert(path); break;
    case ReplaceStep::Synced: g_unsynced.erase(path); break;
    case ReplaceStep::Linked:
    case ReplaceStep::Renamed: {
        NameGiven name{path, from, step == ReplaceStep::Linked, {}};
        // A rename over a name takes its file away, which a lost rename would bring back: keep
        // a link to it (the original's, or one made from the backup link, which holds it).
        auto& earlier = g_shadows[path];
        if (step == ReplaceStep::Renamed && !earlier.empty()) {
            name.shadow = earlier.back();
            earlier.pop_back();
        }
        if (step == ReplaceStep::Linked) {
            const std::string shadow = g_shadowFolder + "/" + std::to_string(g_steps);
            if (::link(path.c_str(), shadow.c_str()) == 0)
                g_shadows[from].push_back(shadow);
        }
        if (g_unsynced.count(from) != 0) {
            if (step == ReplaceStep::Renamed)
                g_unsynced.erase(from);
            g_unsynced.insert(path);
        }
        g_names.push_back(std::move(name));
        break;
    }
    case ReplaceStep::FolderSynced:
        std::erase_if(g_names, [&](const NameGiven& name) { return FolderOfPath(name.to) == path; });
        break;
    case ReplaceStep::Removed: g_unsynced.erase(path); break;
    case ReplaceStep::VolumeSynced: break; // each file flushed by it is traced on its own
    case ReplaceStep::WritingStarted: break; // no wait: the file is not on the disk yet
    }
    if (++g_steps == g_cutAfter)
        CutNow();
}

/// One replacement of the apply: a finished temporary (as an encoder leaves it) put in place,
/// a sidecar written through the writer, or a file the host made, written and left to the batch
/// (whose outcome comes after its end, to `outcome`). True when the new content stands.
bool Replace(const fs::path& work, const Replacement& r, int n, bool followUnsynced,
             std::function<void(bool)> outcome = {})
{
    if (r.deferred) {
        std::u16string resolved;
        const std::u16string made = MakeReplacementFile(U(work / r.target), resolved);
        if (made.empty())
            return false;
        const fs::path file(orquil::text::Utf16ToUtf8(made));
        EXPECT_EQ(file.parent_path(), (work / r.target).parent_path());
        EXPECT_EQ(file.filename().string()[0], '.') << "a listing would show the file half written";
        WriteFile(file, r.bytes);
        if (followUnsynced)
            g_unsynced.insert(file.string());
        if (!SafeReplaceBatch::Defer(U(work / r.target), made))
            return false;
        SafeReplaceBatch::AfterFinish(U(work / r.target), std::move(outcome));
        return true;
    }
    if (r.throughWriter) {
        SafeFileWriter writer;
        return writer.Open(U(work / r.target)) && writer.WriteAll(r.bytes.data(), r.bytes.size()) && writer.Commit();
    }
    const fs::path temporary = work / fs::path(r.target).parent_path() / (".w" + std::to_string(n));
    WriteFile(temporary, r.bytes);
    if (followUnsynced)
        g_unsynced.insert(temporary.string());
    const bool replaced = ReplaceFileSafely(U(work / r.target), U(temporary)) == 1;
    if (!replaced)
        fs::remove(temporary);
    return replaced;
}

/// Runs the apply's replacements in one batch in a child cut short after cutAfter steps (a cut
/// past the last step comes right after the batch finished). True when the cut came first.
bool ApplyCutShort(const fs::path& work, const fs::path& shadows, int cutAfter, Cut cut, BatchFlush flush)
{
    MakeBefore(work);
    fs::remove_all(shadows);
    fs::create_directories(shadows);
    const int status = orquil::test::RunInChild([&] {
        g_cutAfter = cutAfter;
        g_cut = cut;
        g_shadowFolder = shadows.string();
        orquil::detail::SetBatchFlushForTest(flush);
        // A name that held a file before the apply gets it back when the rename over it is lost.
        int original = 0;
        for (const auto& [name, bytes] : kBefore) {
            const std::string shadow = g_shadowFolder + "/original" + std::to_string(original++);
            if (bytes != "dir:" && ::link((work / name).c_str(), shadow.c_str()) == 0)
                g_shadows[(work / name).string()].push_back(shadow);
        }
        orquil::detail::SetReplaceTraceHookForTest(OnStep);
        bool asExpected = true;
        {
            SafeReplaceBatch batch;
            int n = 0;
            for (const Replacement& r : kApply) {
                const bool done = Replace(work, r, n++, true, [&asExpected, &r](bool stood) {
                    asExpected = stood == r.succeeds && asExpected;
                });
                asExpected = done == (r.succeeds || r.deferred) && asExpected;
            }
            // A folder stands in the way of one deferred file: the finish says so.
            asExpected = !batch.Finish() && asExpected;
        }
        if (cut != Cut::Killed)
            CutNow(asExpected ? 3 : 5); // a power cut right after the batch: everything must stand
        return asExpected ? 3 : 5;
    });
    EXPECT_TRUE(status == 0 || status == 3) << "the apply failed (" << status << ") with a cut after " << cutAfter;
    return status == 0;
}

class SafeReplaceBatchCutTest : public ::testing::TestWithParam<std::tuple<Cut, BatchFlush>> {};

TEST_P(SafeReplaceBatchCutTest, EveryCutLeavesEachPictureOneOfItsVersionsWhole)
{
    orquil::test::ScopedTempDir dir;
    const fs::path work = dir.path() / "work";
    const fs::path shadows = dir.path() / "shadows";
    const auto allowed = AllowedContents();
    std::set<std::string> seen;
    int cutAfter = 1;
    for (; cutAfter < 200 && ApplyCutShort(work, shadows, cutAfter, std::get<0>(GetParam()), std::get<1>(GetParam())); ++cutAfter) {
        for (const auto& [target, contents] : allowed) {
            const std::string now = ContentOf(work / target);
            EXPECT_TRUE(contents.count(now) != 0) << target << " holds \"" << now << "\" after a cut after step "
                                                  << cutAfter;
            seen.insert(target + "=" + now);
        }
        if (::testing::Test::HasFailure())
            break;
    }
    ASSERT_LT(cutAfter, 200) << "the apply never ended";
    // The sweep found both the old and the new versions under the names.
    EXPECT_TRUE(seen.count("a/two.jpg=" + kBefore.at("a/two.jpg")) != 0);
    EXPECT_TRUE(seen.count("a/two.jpg=" + NewestContent("a/two.jpg")) != 0);

    // The finished batch, even with the power cut right after it, left every picture new.
    for (const auto& [target, contents] : allowed)
        EXPECT_EQ(ContentOf(work / target), NewestContent(target)) << target;
    for (const char* folder : {"a", "b"})
        for (const auto& item : fs::directory_iterator(work / folder))
            EXPECT_TRUE(allowed.count(std::string(folder) + "/" + item.path().filename().string()) != 0)
                << "left behind: " << item.path().filename();
}

std::string FlushName(BatchFlush flush)
{
    switch (flush) {
    case BatchFlush::AsAllowed: return "AsAllowed";
    case BatchFlush::Together: return "VolumeAtOnce";
    default: return "VolumeFlushFails";
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, SafeReplaceBatchCutTest,
                         ::testing::Combine(::testing::Values(Cut::Killed, Cut::PowerCutNamesLost,
                                                              Cut::PowerCutNamesKept),
                                            ::testing::Values(BatchFlush::AsAllowed, BatchFlush::Together)),
                         [](const auto& info) {
                             std::string name;
                             switch (std::get<0>(info.param)) {
                             case Cut::Killed: name = "Killed"; break;
                             case Cut::PowerCutNamesLost: name = "PowerCutNamesLost"; break;
                             default: name = "PowerCutNamesKept"; break;
                             }
                             return name + "_" + FlushName(std::get<1>(info.param));
                         });

// ---- the order of the steps in the parent, traced

struct Traced {
    ReplaceStep step;
    std::string path;
    std::string from;
};
std::vector<Traced> g_trace;

class SafeReplaceBatchFlushTest : public ::testing::TestWithParam<BatchFlush> {
protected:
    void TearDown() override { orquil::detail::SetBatchFlushForTest(BatchFlush::AsAllowed); }
};

TEST_P(SafeReplaceBatchFlushTest, EachFileIsFlushedBeforeItsRenameAndEachFolderOnceAtTheEnd)
{
    orquil::test::ScopedTempDir dir;
    const fs::path work = dir.path() / "work";
    MakeBefore(work);
    orquil::detail::SetBatchFlushForTest(GetParam());
    const bool volumeAtOnce =
        GetParam() == BatchFlush::Together && orquil::detail::CanFlushVolumeTogether(work.string());
    g_trace.clear();
    orquil::detail::SetReplaceTraceHookForTest(
        +[](ReplaceStep step, const std::string& path, const std::string& from) {
            g_trace.push_back({step, path, from});
        });
    std::vector<int> results;
    bool finished = false;
    std::size_t beforeFinish = 0;
    {
        SafeReplaceBatch batch;
        {
            SafeReplaceBatch joined; // an inner batch (a nested apply) leaves the flushing to the outer one
            int n = 0;
            for (const Replacement& r : kApply) {
                results.push_back(-1);
                const std::size_t at = results.size() - 1;
                const bool done = Replace(work, r, n++, false, [&results, at](bool stood) { results[at] = stood; });
                if (!r.deferred)
                    results[at] = done ? 1 : 0;
                else if (done) {
                    EXPECT_EQ(results[at], -1) << r.target << ": an outcome before the end of the batch";
                }
            }
        }
        beforeFinish = g_trace.size();
        finished = batch.Finish();
    }
    const std::size_t afterDestruction = g_trace.size();
    orquil::detail::SetReplaceTraceHookForTest(nullptr);

    for (std::size_t i = 0; i < kApply.size(); ++i)
        EXPECT_EQ(results[i], kApply[i].succeeds ? 1 : 0) << kApply[i].target;
    EXPECT_FALSE(finished) << "a deferred file could not take its name";
    for (const auto& [target, before] : kBefore)
        EXPECT_EQ(ContentOf(work / target), NewestContent(target)) << target;
    EXPECT_EQ(ContentOf(work / "b/four.jpg"), NewestContent("b/four.jpg"));
    EXPECT_EQ(ContentOf(work / "b/seven.jpg"), NewestContent("b/seven.jpg"));
    for (const char* folder : {"a", "b"})
        for (const auto& item : fs::directory_iterator(work / folder))
            EXPECT_EQ(item.path().filename().string().find(".tmp"), std::string::npos)
                << "left behind: " << item.path().filename();

    // Every new file's content reached the disk before its name was given; the folders were
    // flushed once each, after the last rename.
    std::set<std::string> flushed, synced;
    for (std::size_t i = 0; i < g_trace.size(); ++i) {
        const Traced& t = g_trace[i];
        if (t.step == ReplaceStep::Synced)
            synced.insert(t.path);
        if (t.step == ReplaceStep::Renamed && t.path.find(".bak") == std::string::npos) {
            EXPECT_TRUE(synced.count(t.from) != 0) << t.path << " took its name before its content was flushed";
            EXPECT_TRUE(flushed.empty()) << t.path << " renamed after a folder flush";
        }
        // A file left to the batch is flushed and renamed there, a second version of one only
        // after the first stands, and a finished file over a deferred one after it.
        if (t.step == ReplaceStep::Renamed && t.from.find(".tmp") != std::string::npos && t.path.ends_with("seven.jpg")) {
            EXPECT_GE(i, beforeFinish) << "a deferred file took its name inside the batch";
        }
        if (t.step == ReplaceStep::FolderSynced) {
            EXPECT_GE(i, beforeFinish) << "a folder was flushed inside the batch";
            EXPECT_TRUE(flushed.insert(t.path).second) << t.path << " flushed twice";
        }
    }
    EXPECT_EQ(flushed, (std::set<std::string>{(work / "a").string(), (work / "b").string()}));
    EXPECT_EQ(afterDestruction, g_trace.size()) << "the end of a finished batch flushed again";

    // The files left to the batch: flushed by one flush of their volume before the first of
    // them took its name, or, where that is not sure or fails, each by its own.
    std::size_t volumeFlushes = 0, firstDeferredRename = g_trace.size(), volumeFlushAt = g_trace.size();
    for (std::size_t i = beforeFinish; i < g_trace.size(); ++i) {
        if (g_trace[i].step == ReplaceStep::VolumeSynced) {
            ++volumeFlushes;
            volumeFlushAt = std::min(volumeFlushAt, i);
        }
        if (g_trace[i].step == ReplaceStep::Renamed && g_trace[i].from.ends_with(".tmp"))
            firstDeferredRename = std::min(firstDeferredRename, i);
    }
    if (GetParam() == BatchFlush::AsAllowed) { // it depends on what else waits for the disk
        EXPECT_LE(volumeFlushes, orquil::detail::CanFlushVolumeTogether(work.string()) ? 1u : 0u);
    } else {
        EXPECT_EQ(volumeFlushes, volumeAtOnce ? 1u : 0u);
    }
    if (volumeFlushes != 0) {
        EXPECT_LT(volumeFlushAt, firstDeferredRename);
    }
}

INSTANTIATE_TEST_SUITE_P(Flushes, SafeReplaceBatchFlushTest,
                         ::testing::Values(BatchFlush::AsAllowed, BatchFlush::Together, BatchFlush::TogetherFails),
                         [](const auto& info) { return FlushName(info.param); });

TEST_P(SafeReplaceBatchFlushTest, AHandedFileThatVanishedFailsAloneAndTheOthersStand)
{
    orquil::test::ScopedTempDir dir;
    orquil::detail::SetBatchFlushForTest(GetParam());
    std::map<std::string, int> stood;
    std::vector<std::u16string> made;
    {
        SafeReplaceBatch batch;
        for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg"}) {
            WriteFile(dir.path() / name, std::string("old ") + name);
            std::u16string resolved;
            made.push_back(MakeReplacementFile(U(dir.path() / name), resolved));
            ASSERT_FALSE(made.back().empty());
            WriteFile(fs::path(orquil::text::Utf16ToUtf8(made.back())), std::string("new ") + name);
            ASSERT_TRUE(SafeReplaceBatch::Defer(U(dir.path() / name), made.back()));
            SafeReplaceBatch::AfterFinish(U(dir.path() / name), [&stood, name](bool ok) { stood[name] = ok; });
        }
        fs::remove(fs::path(orquil::text::Utf16ToUtf8(made[1])));
        SetLastError(0);
        EXPECT_FALSE(batch.Finish());
        // The reason comes from whichever thread flushed the file.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_EQ(stood, (std::map<std::string, int>{{"p1.jpg", 1}, {"p2.jpg", 0}, {"p3.jpg", 1}}));
    EXPECT_EQ(ReadFile(dir.path() / "p1.jpg"), "new p1.jpg");
    EXPECT_EQ(ReadFile(dir.path() / "p2.jpg"), "old p2.jpg");
    EXPECT_EQ(ReadFile(dir.path() / "p3.jpg"), "new p3.jpg");
}

// A large new file has its writing out started as it is handed to the batch, so that the disk works
// on it while the next ones are made; a small one is left to the flush at the end, where starting
// it would cost more than it overlaps. Either way each is flushed before it takes its name.
TEST_P(SafeReplaceBatchFlushTest, OnlyALargeFileIsStartedEarlyAndEveryFileIsFlushedBeforeItsRename)
{
    struct Case {
        const char* name;
        std::size_t size;
        bool startedEarly;
    };
    const Case cases[] = {
        {"small.jpg", 1000, false},
        {"under.jpg", (256u << 10) - 1, false},
        {"at.jpg", 256u << 10, true},
        {"large.jpg", 3u << 20, true},
    };
    orquil::test::ScopedTempDir dir;
    orquil::detail::SetBatchFlushForTest(GetParam());
    g_trace.clear();
    orquil::detail::SetReplaceTraceHookForTest(
        +[](ReplaceStep step, const std::string& path, const std::string& from) {
            g_trace.push_back({step, path, from});
        });
    std::map<std::string, std::string> madeOf; // the new file's path, by name
    std::size_t beforeFinish = 0;
    bool finished = false;
    {
        SafeReplaceBatch batch;
        for (const Case& c : cases) {
            WriteFile(dir.path() / c.name, "old");
            std::u16string resolved;
            const std::u16string made = MakeReplacementFile(U(dir.path() / c.name), resolved);
            ASSERT_FALSE(made.empty());
            madeOf[c.name] = orquil::text::Utf16ToUtf8(made);
            WriteFile(madeOf[c.name], std::string(c.size, c.name[0]));
            ASSERT_TRUE(SafeReplaceBatch::Defer(U(dir.path() / c.name), made));
        }
        beforeFinish = g_trace.size();
        finished = batch.Finish();
    }
    orquil::detail::SetReplaceTraceHookForTest(nullptr);
    EXPECT_TRUE(finished);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& made = madeOf[c.name];
        std::size_t started = g_trace.size(), synced = g_trace.size(), renamed = g_trace.size();
        for (std::size_t i = 0; i < g_trace.size(); ++i) {
            if (g_trace[i].step == ReplaceStep::WritingStarted && g_trace[i].path == made)
                started = std::min(started, i);
            if (g_trace[i].step == ReplaceStep::Synced && g_trace[i].path == made)
                synced = std::min(synced, i);
            if (g_trace[i].step == ReplaceStep::Renamed && g_trace[i].from == made)
                renamed = std::min(renamed, i);
        }
        EXPECT_EQ(started < beforeFinish, c.startedEarly);
        if (!c.startedEarly) {
            EXPECT_EQ(started, g_trace.size()) << "started after all";
        }
        ASSERT_LT(renamed, g_trace.size()) << "never took its name";
        EXPECT_LT(synced, renamed) << "took its name before its content was flushed";
        EXPECT_EQ(ReadFile(dir.path() / c.name), std::string(c.size, c.name[0]));
    }
}

TEST(SafeReplaceBatch, AMadeFilesSizeIsWhatWasWrittenIntoIt)
{
    orquil::test::ScopedTempDir dir;
    for (const bool inBatch : {true, false}) {
        SCOPED_TRACE(inBatch ? "in a batch" : "alone");
        std::optional<SafeReplaceBatch> batch;
        if (inBatch)
            batch.emplace();
        WriteFile(dir.path() / "p.jpg", "old");
        WriteFile(dir.path() / "q.jpg", "old");
        std::u16string resolved;
        const std::u16string empty = MakeReplacementFile(U(dir.path() / "q.jpg"), resolved);
        const std::u16string made = MakeReplacementFile(U(dir.path() / "p.jpg"), resolved);
        ASSERT_FALSE(made.empty());
        ASSERT_FALSE(empty.empty());
        const fs::path madePath(orquil::text::Utf16ToUtf8(made));
        // Written by its path, as a plug-in writes it: the kept descriptor sees the same file.
        WriteFile(madePath, "new bytes");
        EXPECT_EQ(ReplacementFileSize(made), 9);
        EXPECT_EQ(ReplacementFileSize(empty), 0) << "nothing written is no new version";
        fs::remove(fs::path(orquil::text::Utf16ToUtf8(empty)));
        EXPECT_EQ(ReplacementFileSize(empty), -1);
        EXPECT_EQ(ReplacementFileSize(u""), -1);
        if (inBatch) {
            ASSERT_TRUE(SafeReplaceBatch::Defer(U(dir.path() / "p.jpg"), made));
            EXPECT_TRUE(batch->Finish());
            EXPECT_EQ(ReadFile(dir.path() / "p.jpg"), "new bytes");
        } else {
            fs::remove(madePath);
        }
    }
}

TEST(SafeReplaceBatch, WithoutABatchAReplacementFlushesItsFolderBeforeItReturns)
{
    orquil::test::ScopedTempDir dir;
    WriteFile(dir.path() / "p.jpg", "old");
    WriteFile(dir.path() / "p.new", "new");
    g_trace.clear();
    orquil::detail::SetReplaceTraceHookForTest(
        +[](ReplaceStep step, const std::string& path, const std::string& from) {
            g_trace.push_back({step, path, from});
        });
    EXPECT_EQ(ReplaceFileSafely(U(dir.path() / "p.jpg"), U(dir.path() / "p.new")), 1);
    orquil::detail::SetReplaceTraceHookForTest(nullptr);
    ASSERT_FALSE(g_trace.empty());
    EXPECT_EQ(g_trace.back().step, ReplaceStep::FolderSynced);
    EXPECT_EQ(g_trace.back().path, dir.path().string());
    EXPECT_EQ(ReadFile(dir.path() / "p.jpg"), "new");
}

TEST(SafeReplaceBatch, AFolderThatCannotBeFlushedFailsTheFinish)
{
    orquil::test::ScopedTempDir dir;
    const fs::path folder = dir.path() / "gone";
    fs::create_directories(folder);
    WriteFile(folder / "x.new", "new");
    SafeReplaceBatch batch;
    ASSERT_EQ(ReplaceFileSafely(U(folder / "x.jpg"), U(folder / "x.new")), 1);
    fs::remove_all(folder);
    SetLastError(0);
    EXPECT_FALSE(batch.Finish());
    EXPECT_NE(GetLastError(), 0u);
    // Once finished, the batch has nothing left to flush.
    EXPECT_TRUE(batch.Finish());
}

std::set<std::string> OpenDescriptors()
{
    std::set<std::string> open;
    for (const auto& item : fs::directory_iterator("/proc/self/fd"))
        open.insert(item.path().filename().string());
    return open;
}

/// Replaces more files in one batch than are held for release at once; true when every one
/// stands, no temporary is left and, once released, no descriptor of the batch stays open.
bool ReplaceManyAndLetGo(const fs::path& folder)
{
    orquil::detail::WaitForReplacedFilesReleased();
    const std::set<std::string> before = OpenDescriptors();
    constexpr int kFiles = 300;
    int stood = 0;
    bool ok = true;
    {
        SafeReplaceBatch batch;
        for (int i = 0; i < kFiles && ok; ++i) {
            const fs::path target = folder / ("p" + std::to_string(i) + ".jpg");
            WriteFile(target, "old " + std::to_string(i));
            std::u16string resolved;
            const std::u16string made = MakeReplacementFile(U(target), resolved);
            ok = !made.empty();
            if (!ok)
                break;
            WriteFile(fs::path(orquil::text::Utf16ToUtf8(made)), "new " + std::to_string(i));
            ok = SafeReplaceBatch::Defer(U(target), made);
            SafeReplaceBatch::AfterFinish(U(target), [&stood](bool done) { stood += done; });
        }
        ok = batch.Finish() && ok;
    }
    EXPECT_EQ(stood, kFiles);
    for (int i = 0; i < kFiles; ++i)
        ok = ReadFile(folder / ("p" + std::to_string(i) + ".jpg")) == "new " + std::to_string(i) && ok;
    orquil::detail::WaitForReplacedFilesReleased();
    std::size_t left = 0;
    for (const std::string& fd : OpenDescriptors())
        left += before.count(fd) == 0;
    EXPECT_LE(left, 1u) << "the listing's own descriptor at most";
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, std::size_t(kFiles)) << "a temporary file was left beside the pictures";
    return ok && stood == kFiles && left <= 1 && entries == std::size_t(kFiles);
}

TEST_P(SafeReplaceBatchFlushTest, ABatchLargerThanTheReleaseQueueReplacesEveryFileAndKeepsNoneOpen)
{
    orquil::test::ScopedTempDir dir;
    orquil::detail::SetBatchFlushForTest(GetParam());
    fs::create_directories(dir.path() / "parent");
    fs::create_directories(dir.path() / "child");
    EXPECT_TRUE(ReplaceManyAndLetGo(dir.path() / "parent"));
    // A process forked after the releasing thread started has none of its threads.
    const int status = orquil::test::RunInChild([&] { return ReplaceManyAndLetGo(dir.path() / "child") ? 0 : 1; });
    EXPECT_EQ(status, 0);
}

// ---- what the batch tells of each target at its end

using Outcome = SafeReplaceBatch::Outcome;

/// Gives the batch a new version of `target` through a file the host made, as a plug-in's write.
bool DeferNewVersion(const fs::path& target, const std::string& bytes)
{
    std::u16string resolved;
    const std::u16string made = MakeReplacementFile(U(target), resolved);
    if (made.empty())
        return false;
    WriteFile(fs::path(orquil::text::Utf16ToUtf8(made)), bytes);
    return SafeReplaceBatch::Defer(U(target), made);
}

// Every way a target can go through a batch, each beside a picture the batch writes as usual: the
// outcome (and the plain answer AfterFinish gives) comes at the end, and only a target a new file
// really took the place of is told replaced; one with nothing to write is told untouched.
TEST(SafeReplaceBatch, TellsAtItsEndWhatItDidWithEachTarget)
{
    struct Case {
        const char* what;
        // Runs inside the batch for the target (in a folder of its own) before the outcome is asked.
        std::function<void(const fs::path& target)> inside;
        Outcome outcome;
        std::string content; // the target's after the end ("dir:" a folder, "<missing>")
    };
    const std::vector<Case> cases = {
        {"nothing given: the write had nothing to write", [](const fs::path&) {}, Outcome::Untouched, "old"},
        {"a made file left empty and dropped",
         [](const fs::path& target) {
             std::u16string resolved;
             const std::u16string made = MakeReplacementFile(U(target), resolved);
             ASSERT_FALSE(made.empty());
             fs::remove(fs::path(orquil::text::Utf16ToUtf8(made)));
         },
         Outcome::Untouched, "old"},
        {"left to the batch", [](const fs::path& target) { ASSERT_TRUE(DeferNewVersion(target, "new")); },
         Outcome::Replaced, "new"},
        {"left to the batch twice",
         [](const fs::path& target) {
             ASSERT_TRUE(DeferNewVersion(target, "first"));
             ASSERT_TRUE(DeferNewVersion(target, "new"));
         },
         Outcome::Replaced, "new"},
        {"left to the batch, then put in place for a reader",
         [](const fs::path& target) {
             ASSERT_TRUE(DeferNewVersion(target, "new"));
             ASSERT_TRUE(SafeReplaceBatch::Settle(U(target)));
             EXPECT_EQ(ReadFile(target), "new");
         },
         Outcome::Replaced, "new"},
        {"replaced at once by a finished file",
         [](const fs::path& target) {
             WriteFile(target.parent_path() / "finished", "new");
             ASSERT_EQ(ReplaceFileSafely(U(target), U(target.parent_path() / "finished")), 1);
         },
         Outcome::Replaced, "new"},
        {"written through a writer",
         [](const fs::path& target) {
             SafeFileWriter writer;
             ASSERT_TRUE(writer.Open(U(target)) && writer.WriteAll("new", 3) && writer.Commit());
         },
         Outcome::Replaced, "new"},
        {"a writer discarded",
         [](const fs::path& target) {
             SafeFileWriter writer;
             ASSERT_TRUE(writer.Open(U(target)));
         },
         Outcome::Untouched, "old"},
        {"its new file vanished before the end",
         [](const fs::path& target) {
             std::u16string resolved;
             const std::u16string made = MakeReplacementFile(U(target), resolved);
             WriteFile(fs::path(orquil::text::Utf16ToUtf8(made)), "new");
             ASSERT_TRUE(SafeReplaceBatch::Defer(U(target), made));
             fs::remove(fs::path(orquil::text::Utf16ToUtf8(made)));
         },
         Outcome::Failed, "old"},
        {"a folder took its name before the end",
         [](const fs::path& target) {
             ASSERT_TRUE(DeferNewVersion(target, "new"));
             fs::remove(target);
             fs::create_directories(target / "inside");
         },
         Outcome::Failed, "dir:"},
        {"replaced at once, then its folder vanished before it was flushed",
         [](const fs::path& target) {
             WriteFile(target.parent_path() / "finished", "new");
             ASSERT_EQ(ReplaceFileSafely(U(target), U(target.parent_path() / "finished")), 1);
             fs::remove_all(target.parent_path());
         },
         Outcome::Failed, "<missing>"},
    };
    for (const BatchFlush flush : {BatchFlush::Together, BatchFlush::TogetherFails}) {
        orquil::detail::SetBatchFlushForTest(flush);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (flush == BatchFlush::Together ? ", volume flushed at once" : ""));
            orquil::test::ScopedTempDir dir;
            const fs::path target = dir.path() / "own" / "p.jpg";
            const fs::path beside = dir.path() / "beside.jpg";
            fs::create_directories(target.parent_path());
            WriteFile(target, "old");
            WriteFile(beside, "old beside");
            std::optional<Outcome> outcome, besideOutcome;
            std::optional<bool> stood;
            {
                SafeReplaceBatch batch;
                ASSERT_TRUE(DeferNewVersion(beside, "new beside"));
                SafeReplaceBatch::AfterFinishWithOutcome(U(beside), [&](Outcome o) { besideOutcome = o; });
                c.inside(target);
                SafeReplaceBatch::AfterFinishWithOutcome(U(target), [&](Outcome o) { outcome = o; });
                SafeReplaceBatch::AfterFinish(U(target), [&](bool ok) { stood = ok; });
                EXPECT_FALSE(outcome.has_value()) << "told before the end";
                EXPECT_EQ(batch.Finish(), c.outcome != Outcome::Failed);
            }
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(*outcome, c.outcome);
            EXPECT_EQ(stood, c.outcome != Outcome::Failed);
            EXPECT_EQ(besideOutcome, Outcome::Replaced) << "the picture beside it";
            EXPECT_EQ(ContentOf(beside), "new beside");
            EXPECT_EQ(ContentOf(target), c.content);
        }
    }
    orquil::detail::SetBatchFlushForTest(BatchFlush::AsAllowed);
}

// A target reached through a symbolic link is replaced where the link points, and told so under
// either name; without a batch nothing is the batch's to tell.
TEST(SafeReplaceBatch, TellsTheOutcomeOfALinkedTargetUnderEitherNameAndNothingWithoutABatch)
{
    orquil::test::ScopedTempDir dir;
    const fs::path file = dir.path() / "p.jpg";
    const fs::path link = dir.path() / "link.jpg";
    WriteFile(file, "old");
    fs::create_symlink(file, link);
    std::map<std::string, Outcome> told;
    {
        SafeReplaceBatch batch;
        ASSERT_TRUE(DeferNewVersion(link, "new"));
        SafeReplaceBatch::AfterFinishWithOutcome(U(link), [&](Outcome o) { told["link"] = o; });
        SafeReplaceBatch::AfterFinishWithOutcome(U(file), [&](Outcome o) { told["file"] = o; });
        EXPECT_TRUE(batch.Finish());
    }
    EXPECT_EQ(told, (std::map<std::string, Outcome>{{"file", Outcome::Replaced}, {"link", Outcome::Replaced}}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(file), "new");

    std::optional<Outcome> alone;
    SafeReplaceBatch::AfterFinishWithOutcome(U(file), [&](Outcome o) { alone = o; });
    EXPECT_EQ(alone, Outcome::Untouched) << "at once, outside a batch";
}

// A caller that opened the target by its own name settles a pending version without the name being
// looked up again; it learns whether its opening shows the version that was just replaced. A name
// the batch knew as a link, and that is a file of its own now, is taken for what the open found.
TEST(SafeReplaceBatch, ASettleOfAnOpenedNamePutsAPendingVersionInPlaceAndSaysSo)
{
    orquil::test::ScopedTempDir dir;
    const fs::path file = dir.path() / "p.jpg";
    const fs::path other = dir.path() / "other.jpg";
    const fs::path name = dir.path() / "name.jpg";
    WriteFile(file, "old");
    WriteFile(other, "other old");
    fs::create_symlink(other, name);
    SafeReplaceBatch batch;
    bool settled = true;
    EXPECT_TRUE(SafeReplaceBatch::SettleOpened(U(file), settled));
    EXPECT_FALSE(settled) << "nothing was pending";
    ASSERT_TRUE(DeferNewVersion(file, "new"));
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_TRUE(SafeReplaceBatch::SettleOpened(U(file), settled));
    EXPECT_TRUE(settled);
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_TRUE(SafeReplaceBatch::SettleOpened(U(file), settled));
    EXPECT_FALSE(settled) << "put in place once";

    // Known as a link to other.jpg, then replaced under us by a file of its own.
    ASSERT_TRUE(DeferNewVersion(name, "other new"));
    fs::remove(name);
    WriteFile(name, "a file of its own");
    EXPECT_TRUE(SafeReplaceBatch::SettleOpened(U(name), settled));
    EXPECT_FALSE(settled) << "nothing is pending for the file the name holds now";
    ASSERT_TRUE(DeferNewVersion(name, "its own, new"));
    EXPECT_TRUE(batch.Finish());
    EXPECT_EQ(ReadFile(name), "its own, new");
    EXPECT_EQ(ReadFile(other), "other new") << "the version given through the link still stands where it led";
}

// A write reads the file its name leads to and makes its new version knowing that file's status
// (read through the descriptor it holds, or none when it holds none). Another program may have
// changed the name since the batch first looked it up: a link replaced by a file of its own, or a
// file by a link. The new version then goes over the file the write read, and no other file is
// touched. A name the batch finds changed, whose file was replaced again after the write read it,
// is refused, and nothing changes.
TEST(SafeReplaceBatch, ANewVersionGoesOverTheFileTheWriteReadWhenTheNameChangedSinceTheBatchSawIt)
{
    enum class Was { Link, File };
    enum class Change { ToFile, ToLink };
    struct Case {
        const char* what;
        Was was;
        Change change;
        bool descriptor; // the write holds the file open and hands its status
        bool replacedAfterRead;
        bool made;       // the batch makes the new version's file
        const char* name;  // what the name reads at the end
        const char* other; // what the link's file reads at the end
        bool linkAfter;
    };
    const Case cases[] = {
        {"a link replaced by a file, read through a descriptor", Was::Link, Change::ToFile, true, false, true, "second",
         "other, first", false},
        {"a link replaced by a file, no descriptor held", Was::Link, Change::ToFile, false, false, true, "second",
         "other, first", false},
        {"a file replaced by a link, read through a descriptor", Was::File, Change::ToLink, true, false, true, "second",
         "second", true},
        {"a file replaced by a link, no descriptor held", Was::File, Change::ToLink, false, false, true, "second",
         "second", true},
        {"a link replaced by a file, replaced again after the write read it", Was::Link, Change::ToFile, true, true,
         false, "newer", "other, first", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orquil::test::ScopedTempDir dir;
        fs::create_directories(dir.path() / "elsewhere");
        const fs::path name = dir.path() / "name.jpg";
        const fs::path other = dir.path() / "elsewhere" / "other.jpg";
        WriteFile(other, "other");
        if (c.was == Was::Link)
            fs::create_symlink(other, name);
        else
            WriteFile(name, "own");
        std::string made;
        {
            SafeReplaceBatch batch;
            // The first write, through what the name was; a file's version is read back at once.
            ASSERT_TRUE(DeferNewVersion(name, c.was == Was::Link ? "other, first" : "own, first"));
            if (c.was == Was::File) {
                ASSERT_TRUE(SafeReplaceBatch::Settle(U(name)));
            }
            if (c.change == Change::ToFile) {
                fs::remove(name);
                WriteFile(name, "its own");
            } else {
                fs::remove(name);
                fs::create_symlink(other, name);
            }
            // The second write: what is pending goes in place, then the file is read.
            ASSERT_TRUE(SafeReplaceBatch::Settle(U(name)));
            struct stat read {};
            const int fd = c.descriptor ? ::open(name.c_str(), O_RDONLY | O_CLOEXEC) : -1;
            if (c.descriptor) {
                ASSERT_GE(fd, 0);
                ASSERT_EQ(::fstat(fd, &read), 0);
            }
            if (c.replacedAfterRead) {
                WriteFile(dir.path() / "newer", "newer");
                fs::rename(dir.path() / "newer", name);
            }
            std::u16string resolved;
            const std::u16string newFile = MakeReplacementFile(U(name), resolved, c.descriptor ? &read : nullptr);
            if (fd >= 0)
                ::close(fd);
            made = orquil::text::Utf16ToUtf8(newFile);
            if (!newFile.empty()) {
                WriteFile(fs::path(made), "second");
                EXPECT_TRUE(SafeReplaceBatch::Defer(U(name), newFile));
            } else {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            }
            EXPECT_TRUE(batch.Finish());
        }
        EXPECT_EQ(!made.empty(), c.made);
        EXPECT_EQ(ReadFile(name), c.name);
        EXPECT_EQ(ReadFile(other), c.other);
        EXPECT_EQ(fs::is_symlink(name), c.linkAfter);
        std::size_t left = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            left += entry.path().filename().string().rfind(".", 0) == 0 ? 1 : 0;
        EXPECT_EQ(left, 0u) << "a temporary file left";
    }
}

} // namespace
} // namespace orquil::replace_batch_test
