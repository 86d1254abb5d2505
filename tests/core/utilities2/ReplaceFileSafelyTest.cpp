/*
 * Replaces files in real temporary folders and checks what is left under each name afterwards.
 * ReplaceFileSafely puts a finished new file in the target's place, holding the old version under
 * a backup name meanwhile; SafeFileWriter collects the content itself and swaps it in at Commit;
 * SafeReplaceBatch completes deferred replacements at Finish. A hook called with step numbers lets
 * tests look at the folder, or kill the process, in the middle of a replacement. Work that drops
 * privileges or ends in a kill runs in a child process, and the parent inspects the folder
 * afterwards.
 */
#include "core/ReplaceFileSafely.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <iterator>
#include <algorithm>
#include <set>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using orquil::test::ReadFile;
using orquil::test::WriteFile;

namespace {

// The functions under test take UTF-16 names while the tests hold file system paths, so names are
// converted from UTF-8 here.
std::u16string U(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// dir has to stay the first member, because the initialisers of the two paths use it. Neither file
// is created here; each test writes the ones it needs.
struct Files {
    orquil::test::ScopedTempDir dir;
    fs::path target = dir.path() / "photo.jpg";
    fs::path fresh = dir.path() / "photo.new";
};

TEST(ReplaceFileSafely, MissingTargetTakesTheNewFileWithoutBackup)
{
    Files f;
    WriteFile(f.fresh, "new");
    // The return value is 1 for success and 0 for refusal or failure. Without an old version there
    // is nothing to back up.
    EXPECT_EQ(ReplaceFileSafely(U(f.target), U(f.fresh)), 1);
    EXPECT_EQ(ReadFile(f.target), "new");
    EXPECT_FALSE(fs::exists(f.fresh));
    EXPECT_FALSE(fs::exists(f.dir.path() / "photo.jpg.bak"));
}

TEST(ReplaceFileSafely, ReplacesAFileWhoseNameLeavesNoRoomForTheBackupSuffix)
{
    // Names at the folder's limit, in one-byte and three-byte characters: "<name>.bak" cannot be
    // made, so the old version is kept under a name of the start of the target's while it is replaced.
    std::string threeByte;
    // Stops at 84 characters, 252 bytes, and the "x" added below makes 253. With the other names
    // of 255 and 252 bytes, all three pass the usual limit of 255 bytes once ".bak" is added; 252
    // is the shortest length that does.
    while (threeByte.size() + 3 <= 254)
        threeByte += "\xE5\x86\x99";
    for (const std::string& name : {std::string(251, 'a') + ".jpg", threeByte + "x", std::string(252, 'b')}) {
        SCOPED_TRACE(name.size());
        orquil::test::ScopedTempDir dir;
        const fs::path target = dir.path() / name;
        const fs::path fresh = dir.path() / "photo.new";
        WriteFile(target, "old");
        WriteFile(fresh, "new");
        EXPECT_EQ(ReplaceFileSafely(U(target), U(fresh)), 1);
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_FALSE(fs::exists(fresh));
        // Counting the entries as well as comparing their names shows that the shortened backup
        // name is gone too, whatever it was.
        std::size_t left = 0;
        for (const auto& item : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(item.path().filename().string(), name);
            ++left;
        }
        EXPECT_EQ(left, 1u);
    }
}

TEST(ReplaceFileSafely, ReplacesAndRemovesItsBackupLeavingAnEarlierOneAlone)
{
    Files f;
    WriteFile(f.target, "old");
    WriteFile(f.fresh, "new");
    WriteFile(f.dir.path() / "photo.jpg.bak", "earlier backup");
    EXPECT_EQ(ReplaceFileSafely(U(f.target), U(f.fresh)), 1);
    EXPECT_EQ(ReadFile(f.target), "new");
    EXPECT_FALSE(fs::exists(f.fresh));
    EXPECT_EQ(ReadFile(f.dir.path() / "photo.jpg.bak"), "earlier backup");
    EXPECT_FALSE(fs::exists(f.dir.path() / "photo.jpg.bak1"));
}

TEST(ReplaceFileSafely, UsesBak1WhenBakIsTaken)
{
    Files f;
    WriteFile(f.target, "old");
    WriteFile(f.fresh, "new");
    WriteFile(f.dir.path() / "photo.jpg.bak", "earlier backup");
    // Look at the folder once the backup was made.
    static std::string s_backupSeen;
    // These variables are static because the hook is a plain function pointer: the unary plus
    // converts the lambda to one, which works only without captures.
    s_backupSeen.clear();
    static fs::path s_folder;
    s_folder = f.dir.path();
    orquil::detail::SetReplaceFileSafelyHook(+[](int step) {
        // The backup is gone again by the time the call returns, so its content can only be seen
        // from inside the hook.
        if (step == 2)
            s_backupSeen = ReadFile(s_folder / "photo.jpg.bak1");
    });
    EXPECT_EQ(ReplaceFileSafely(U(f.target), U(f.fresh)), 1);
    // The hook outlives the call, so leaving it set would run it in later tests of the same
    // process.
    orquil::detail::SetReplaceFileSafelyHook(nullptr);
    EXPECT_EQ(s_backupSeen, "old");
    EXPECT_EQ(ReadFile(f.target), "new");
    EXPECT_FALSE(fs::exists(f.dir.path() / "photo.jpg.bak1"));
}

TEST(ReplaceFileSafely, RefusesWhenEveryBackupNameIsTaken)
{
    Files f;
    WriteFile(f.target, "old");
    WriteFile(f.fresh, "new");
    WriteFile(f.dir.path() / "photo.jpg.bak", "");
    // With ".bak" itself this fills all 1000 names that are tried. The replacement must then give
    // up before touching either file, rather than overwrite somebody's backup.
    for (int n = 1; n <= 999; ++n)
        WriteFile(f.dir.path() / ("photo.jpg.bak" + std::to_string(n)), "");
    EXPECT_EQ(ReplaceFileSafely(U(f.target), U(f.fresh)), 0);
    EXPECT_EQ(ReadFile(f.target), "old");
    EXPECT_EQ(ReadFile(f.fresh), "new");
}

TEST(ReplaceFileSafely, MissingNewFileLeavesTheTargetAlone)
{
    Files f;
    WriteFile(f.target, "old");
    EXPECT_EQ(ReplaceFileSafely(U(f.target), U(f.fresh)), 0);
    // The cause is left as the last error for the caller, and the failed attempt may not leave a
    // backup behind.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ReadFile(f.target), "old");
    EXPECT_FALSE(fs::exists(f.dir.path() / "photo.jpg.bak"));
}

TEST(ReplaceFileSafely, RefusesToReplaceAFolder)
{
    Files f;
    fs::create_directory(f.target);
    WriteFile(f.fresh, "new");
    EXPECT_EQ(ReplaceFileSafely(U(f.target), U(f.fresh)), 0);
    EXPECT_TRUE(fs::is_directory(f.target));
    EXPECT_EQ(ReadFile(f.fresh), "new");
}

TEST(ReplaceFileSafely, ReplacesAReadOnlyFileAsAnOrdinaryUser)
{
    Files f;
    WriteFile(f.target, "old");
    WriteFile(f.fresh, "new");
    // Swapping names needs write permission on the folder, not on the file, so the folder is
    // opened to everyone while the target itself becomes read-only.
    fs::permissions(f.dir.path(), fs::perms::all);
    // Giving files to another user takes privileges, so this test has to start with them and drop
    // them later.
    ASSERT_EQ(::chown(f.target.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(f.fresh.c_str(), 65534, 65534), 0);
    ::chmod(f.target.c_str(), 0444);
    // Root ignores the read-only mode, so the replacement runs after dropping privileges. That
    // happens in a child because the parent still needs its own; 77 reports that dropping failed
    // and turns into a skip.
    const int status = orquil::test::RunInChild([&] {
        if (!orquil::test::DropPrivileges())
            return 77;
        return ReplaceFileSafely(U(f.target), U(f.fresh)) == 1 ? 0 : 1;
    });
    if (status == 77)
        GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(f.target), "new");
    EXPECT_FALSE(fs::exists(f.dir.path() / "photo.jpg.bak"));
}

TEST(ReplaceFileSafely, MovesANewFileFromAnotherFileSystem)
{
    Files f;
    const fs::path shm = "/dev/shm";
    struct stat a, b;
    // A rename cannot cross file systems, so this case needs two of them. Different device numbers
    // prove that; when they match, the test would only repeat the ordinary replacement.
    if (::stat(shm.c_str(), &a) != 0 || ::stat(f.dir.path().c_str(), &b) != 0 || a.st_dev == b.st_dev ||
        ::access(shm.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second file system to move from";
    // The folder is shared by the whole machine, so the process id keeps parallel runs apart.
    const fs::path fresh = shm / ("orquil-replace-" + std::to_string(::getpid()));
    WriteFile(f.target, "old");
    WriteFile(fresh, "new from elsewhere");
    EXPECT_EQ(ReplaceFileSafely(U(f.target), U(fresh)), 1);
    EXPECT_EQ(ReadFile(f.target), "new from elsewhere");
    EXPECT_FALSE(fs::exists(fresh));
    // The new file lies outside the temporary folder, so it is removed here in case the
    // replacement left it. The error code form keeps a failed removal from throwing.
    std::error_code ec;
    fs::remove(fresh, ec);
}

// Read by a hook that cannot capture, hence global. It is assigned in the child, so the parent's
// copy stays 0.
int g_killAtStep = 0;

// A writer killed after any step leaves the old or the new content under the target name, and
// the new content is never lost.
TEST(ReplaceFileSafely, KillAtEveryStepNeverLosesBothVersions)
{
    // Step 0 dies before the replacement starts; steps 1 to 4 die inside it, through the hook.
    for (int step = 0; step <= 4; ++step) {
        SCOPED_TRACE("killed after step " + std::to_string(step));
        Files f;
        WriteFile(f.target, "old version");
        WriteFile(f.fresh, "new version");
        const int status = orquil::test::RunInChild([&] {
            g_killAtStep = step;
            orquil::detail::SetReplaceFileSafelyHook(+[](int reached) {
                if (reached == g_killAtStep)
                    ::raise(SIGKILL);
            });
            if (step == 0)
                ::raise(SIGKILL);
            return ReplaceFileSafely(U(f.target), U(f.fresh)) == 1 ? 0 : 1;
        });
        // Also proves that the step was reached: if the hook were never called with this number,
        // the child would finish and return 0 or 1 instead.
        EXPECT_EQ(status, 128 + SIGKILL);

        const std::string target = ReadFile(f.target);
        const std::string fresh = fs::exists(f.fresh) ? ReadFile(f.fresh) : "";
        EXPECT_TRUE(target == "old version" || target == "new version") << target;
        // A missing new file reads as an empty text, so it is acceptable only once the target
        // holds the new version.
        EXPECT_TRUE(target == "new version" || fresh == "new version");
        // A backup left by the kill holds the old version and nothing else.
        if (fs::exists(f.dir.path() / "photo.jpg.bak")) {
            EXPECT_EQ(ReadFile(f.dir.path() / "photo.jpg.bak"), "old version");
        }

        // The next run finishes the job, stepping around a leftover backup.
        if (target != "new version") {
            // Needed only when the kill came before the swap; the new file is then still there to
            // be used again.
            EXPECT_EQ(ReplaceFileSafely(U(f.target), U(f.fresh)), 1);
            EXPECT_EQ(ReadFile(f.target), "new version");
        }
    }
}

// The program's own attributes (the hidden mark, the kept creation time) and any other user
// attribute ride along with every road a new version takes into place.
TEST(ReplaceFileSafely, EveryRoadKeepsTheTargetsUserAttributes)
{
    // The eight-byte value is built with an explicit length because it is binary data, not text.
    std::vector<std::pair<std::string, std::string>> kAttributes = {
        {"user.hidden", "1"},
        {"user.orquil.ctime", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"user.other.program.tag", "a tag another program set"},
        {"user.other.program.notes", std::string(1500, 'v')}, // longer than a small buffer holds
    };
    // Names that together are longer than a small buffer holds.
    for (char c : {'a', 'b', 'c', 'd'})
        kAttributes.push_back({"user.other." + std::string(240, c), std::string(1, c)});
    using Road = std::function<bool(const fs::path& target, const std::string& bytes)>;
    // Each road receives the target and the new bytes and reports success, so one loop can apply
    // the same checks to all of them.
    const std::vector<std::pair<const char*, Road>> kRoads = {
        {"a finished file beside it",
         [](const fs::path& target, const std::string& bytes) {
             const fs::path fresh = target.string() + ".new";
             WriteFile(fresh, bytes);
             return ReplaceFileSafely(U(target), U(fresh)) == 1;
         }},
        {"a writer",
         [](const fs::path& target, const std::string& bytes) {
             SafeFileWriter writer;
             return writer.Open(U(target)) && writer.WriteAll(bytes.data(), bytes.size()) && writer.Commit();
         }},
        {"a made file, alone",
         [](const fs::path& target, const std::string& bytes) {
             std::u16string resolved;
             // Returns the name of the file to fill, or an empty name on failure, and writes the
             // name to replace into resolved. That name, not the original one, goes to the later
             // call.
             const std::u16string made = MakeReplacementFile(U(target), resolved);
             if (made.empty())
                 return false;
             WriteFile(orquil::text::Utf16ToUtf8(made), bytes);
             return ReplaceFileSafely(resolved, made) == 1;
         }},
        {"a made file handed to a batch",
         [](const fs::path& target, const std::string& bytes) {
             SafeReplaceBatch batch;
             std::u16string resolved;
             const std::u16string made = MakeReplacementFile(U(target), resolved);
             if (made.empty())
                 return false;
             WriteFile(orquil::text::Utf16ToUtf8(made), bytes);
             // Defer is static and is not told which batch to use, so the batch object has to
             // exist before the call. The result is checked after Finish.
             return SafeReplaceBatch::Defer(resolved, made) && batch.Finish();
         }},
        {"a finished file inside a batch",
         [](const fs::path& target, const std::string& bytes) {
             SafeReplaceBatch batch;
             const fs::path fresh = target.string() + ".new";
             WriteFile(fresh, bytes);
             // Inside a batch a return value of 1 is not the whole answer, so Finish has to
             // succeed too before the content is compared.
             return ReplaceFileSafely(U(target), U(fresh)) == 1 && batch.Finish();
         }},
    };
    Files f;
    WriteFile(f.target, "old");
    // Some file systems refuse user attributes. A throwaway one finds that out before the real
    // ones are set, so the test is skipped instead of failing.
    if (::setxattr(f.target.c_str(), "user.orquil.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the file system keeps no user attributes";
    ::removexattr(f.target.c_str(), "user.orquil.probe");
    for (const auto& [road, replace] : kRoads) {
        SCOPED_TRACE(road);
        // Content and attributes are set afresh for every road. Otherwise an attribute lost on one
        // road would also be missing, and be reported, on the next.
        WriteFile(f.target, "old");
        for (const auto& [name, value] : kAttributes)
            ASSERT_EQ(::setxattr(f.target.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << name;
        const std::string bytes = std::string("new, through ") + road;
        ASSERT_TRUE(replace(f.target, bytes));
        EXPECT_EQ(ReadFile(f.target), bytes);
        for (const auto& [name, value] : kAttributes) {
            // Large enough for the longest value, 1500 bytes. A size of -1 means the attribute is
            // gone, and the guard below keeps it from being used as a length.
            char kept[2048] = {};
            const ssize_t size = ::getxattr(f.target.c_str(), name.c_str(), kept, sizeof kept);
            EXPECT_EQ(size, static_cast<ssize_t>(value.size())) << name;
            if (size >= 0)
                EXPECT_EQ(std::string(kept, static_cast<std::size_t>(size)), value) << name;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(f.dir.path()), fs::directory_iterator()), 1)
            << "no temporary file or backup stays behind";
    }
}

TEST(SafeFileWriter, CommitReplacesAndDiscardLeavesTheOldFile)
{
    orquil::test::ScopedTempDir dir;
    const fs::path target = dir.path() / "settings.xml";
    WriteFile(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        // The writer leaves its scope without Commit, which discards the half-written version; the
        // target is never opened for the partial content to show.
        SafeFileWriter writer;
        ASSERT_TRUE(writer.Open(U(target)));
        ASSERT_TRUE(writer.WriteAll("half", 4));
    }
    EXPECT_EQ(ReadFile(target), "old");
    {
        SafeFileWriter writer;
        ASSERT_TRUE(writer.Open(U(target)));
        ASSERT_TRUE(writer.WriteAll("new", 3));
        ASSERT_TRUE(writer.Commit());
    }
    EXPECT_EQ(ReadFile(target), "new");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // 0640 was chosen on the old file and differs from the common default of 0644, so a freshly
    // created file would normally not match by chance. The mask strips the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new version keeps the permissions";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file stays behind";
}

// The hidden new versions in a folder, by name.
std::set<std::string> HiddenVersions(const fs::path& folder)
{
    std::set<std::string> names;
    // Matches on the leading dot and the ending alone, so a file such as ".notes.tmp" is listed
    // too. The test below counts on that.
    for (const auto& entry : fs::directory_iterator(folder))
        if (const std::string name = entry.path().filename().string(); name.front() == '.' && name.ends_with(".tmp"))
            names.insert(name);
    return names;
}

// Moves access and modification time back by whole seconds. A failed assertion returns from this
// helper only and marks the test as failed, while the caller goes on.
void AgeBy(const fs::path& path, int seconds)
{
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const timespec times[2] = {{st.st_atime - seconds, 0}, {st.st_mtime - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SafeFileWriter, ANewVersionAKilledWriterLeftIsRemovedAtTheNextSave)
{
    orquil::test::ScopedTempDir dir;
    const fs::path target = dir.path() / "profile.xml";
    WriteFile(target, "old");
    // A writer killed while it wrote, a while ago.
    EXPECT_EQ(orquil::test::RunInChild([&] {
                  SafeFileWriter writer;
                  if (!writer.Open(U(target)) || !writer.WriteAll("half", 4))
                      return 1;
                  ::raise(SIGKILL);
                  return 2;
              }),
              128 + SIGKILL);
    // SIGKILL runs no destructors, so the half-written file stays behind. Its name is kept to tell
    // it from the live writer's file later.
    const std::set<std::string> killed = HiddenVersions(dir.path());
    ASSERT_EQ(killed.size(), 1u);
    AgeBy(dir.path() / *killed.begin(), 120);
    // A writer still at work (as old, but holding its file), a file just made for a plug-in to
    // write, and a hidden file of another kind: all stay.
    SafeFileWriter live;
    // This writer stays open across the cleanup below. Its file is made as old as the leftover, so
    // age cannot be what protects it.
    ASSERT_TRUE(live.Open(U(dir.path() / "queue.xml")));
    const std::set<std::string> withLive = HiddenVersions(dir.path());
    for (const std::string& name : withLive)
        AgeBy(dir.path() / name, 120);
    // Named like a new version but not aged, so only its recent time keeps it. The next file is
    // old enough, and only its different name keeps it.
    WriteFile(dir.path() / ".photo.jpg.0123456789ab.tmp", "being written");
    WriteFile(dir.path() / ".notes.tmp", "someone else's");
    AgeBy(dir.path() / ".notes.tmp", 120);

    // The next save there, in a new run of the program.
    EXPECT_EQ(orquil::test::RunInChild([&] {
                  SafeFileWriter writer;
                  return writer.Open(U(target)) && writer.WriteAll("new", 3) && writer.Commit() ? 0 : 1;
              }),
              0);
    EXPECT_EQ(ReadFile(target), "new");
    std::set<std::string> expected;
    // Everything seen before except the killed writer's file must remain. Both inputs have to be
    // sorted for this call, which std::set guarantees.
    std::set_difference(withLive.begin(), withLive.end(), killed.begin(), killed.end(),
                        std::inserter(expected, expected.end()));
    expected.insert(".photo.jpg.0123456789ab.tmp");
    expected.insert(".notes.tmp");
    EXPECT_EQ(HiddenVersions(dir.path()), expected);
    // The live writer can still finish, which shows that its file was not removed from under it.
    ASSERT_TRUE(live.WriteAll("queued", 6));
    EXPECT_TRUE(live.Commit());
    EXPECT_EQ(ReadFile(dir.path() / "queue.xml"), "queued");
}

} // namespace
