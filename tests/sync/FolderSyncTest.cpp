// Runs of a folder synchronisation over temporary folders: what reaches the destination, what is
// kept there, the settings file as the Manage window writes it, and the program itself.

#include "sync/FolderSync.h"
#include "core/FileCopy.h"
#include "core/IniFile.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace orquil::sync;
using orquil::test::ScopedTempDir;

// A file that is missing or cannot be opened gives an empty string instead of an error, so
// comparing the result with non-empty text also shows that the file exists.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts a file in place whose time lies ageSeconds in the past, making missing parent folders on
// the way. A larger number means an older file: 5000 is older than 1000. The tests keep the ages
// they compare far apart, so the moments that pass between two calls cannot change which file is
// newer.
void Write(const fs::path& path, const std::string& bytes, int ageSeconds)
{
    fs::create_directories(path.parent_path());
    orquil::test::WriteFile(path, bytes);
    // Has to come after the write, which would itself set the time to now.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
}

// Holds one synchronisation from "from" to "to" under a temporary root. Each test gets a fresh
// object, so changes to settings and hooks do not reach the next test; within a test they stay
// until set again, which matters to the tests that loop over cases.
class FolderSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders have to exist before a run, since a missing one is reported as a failure
        // and nothing is copied.
        fs::create_directories(source());
        fs::create_directories(destination());
        settings.source = source();
        settings.destination = destination();
        settings.name = u"holiday";
    }

    fs::path source() const { return m_root.path() / "from"; }
    fs::path destination() const { return m_root.path() / "to"; }

    // Reads settings and hooks as they stand at the call, so a test can change them between two
    // runs.
    FolderSyncReport Sync() { return RunFolderSync(settings, hooks); }

    ScopedTempDir m_root;
    FolderSyncSettings settings;
    FolderSyncHooks hooks;
};

TEST_F(FolderSyncTest, NewFilesAndFoldersAreCopiedWithTheirTimesAndNothingOfTheDestinationGoes)
{
    Write(source() / "a.jpg", "aaa", 3600);
    Write(source() / "day two" / "b.jpg", "bb", 7200);
    // The byte E9 followed by a dot is not valid UTF-8, so a copy that converts names through text
    // would lose or change this one. The escape ends at the dot because a dot is no hexadecimal
    // digit.
    Write(source() / "caf\xe9.jpg", "name that is not UTF-8", 60);
    Write(destination() / "mine.txt", "the user's own", 10);

    const FolderSyncReport report = Sync();

    EXPECT_EQ(report.failure, SyncFailure::None);
    EXPECT_EQ(report.copied, 3);
    EXPECT_EQ(report.errors, 0);
    EXPECT_EQ(Read(destination() / "a.jpg"), "aaa");
    EXPECT_EQ(Read(destination() / "day two" / "b.jpg"), "bb");
    EXPECT_EQ(Read(destination() / "caf\xe9.jpg"), "name that is not UTF-8");
    EXPECT_EQ(Read(destination() / "mine.txt"), "the user's own");
    using std::chrono::seconds;
    // The source's time was set an hour back, so a copy that kept the time of copying would be
    // about 3600 seconds off; whole seconds are enough to tell the two apart.
    EXPECT_EQ(std::chrono::duration_cast<seconds>(fs::last_write_time(destination() / "a.jpg").time_since_epoch()),
              std::chrono::duration_cast<seconds>(fs::last_write_time(source() / "a.jpg").time_since_epoch()));

    // The count of 3 leaves out mine.txt, which exists in the destination alone.
    const FolderSyncReport again = Sync();
    EXPECT_EQ(again.copied, 0);
    EXPECT_EQ(again.unchanged, 3) << "a second run finds every file in place";
}

// Each row sets the age of the destination's file against a source file of 1000 s, then gives the
// settings and the contents expected in both places afterwards.
TEST_F(FolderSyncTest, WhatHappensToAFileThatIsAlreadyThere)
{
    struct Case {
        const char* name;
        int destinationAge; // seconds; the source's file is 1000 s old
        ConflictChoice conflict;
        bool replaceOlder;
        // What the hook returns if it is called. Rows that expect no question hold the answer that
        // would spoil their result: the first says No, so a needless question would leave "old"
        // where "source" is expected.
        ReplaceAnswer answer;
        const char* destinationAfter;
        const char* besideAfter; // "a (2).jpg", empty when it must not exist
    };
    const Case cases[] = {
        {"older, replaced without asking", 5000, ConflictChoice::KeepNewer, true, ReplaceAnswer::No, "source", ""},
        {"older, the user says yes", 5000, ConflictChoice::KeepNewer, false, ReplaceAnswer::Yes, "source", ""},
        {"older, the user says no", 5000, ConflictChoice::KeepNewer, false, ReplaceAnswer::No, "old", ""},
        {"newer, keep the newer", 10, ConflictChoice::KeepNewer, true, ReplaceAnswer::Yes, "old", ""},
        {"newer, keep the source's", 10, ConflictChoice::KeepSource, false, ReplaceAnswer::No, "source", ""},
        {"newer, keep both", 10, ConflictChoice::KeepBoth, false, ReplaceAnswer::No, "old", "source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the row before left, above all "a (2).jpg". The destination folder goes too,
        // and the second Write below makes it again.
        fs::remove_all(destination());
        Write(source() / "a.jpg", "source", 1000);
        Write(destination() / "a.jpg", "old", c.destinationAge);
        settings.conflict = c.conflict;
        settings.replaceOlderFiles = c.replaceOlder;
        int asked = 0;
        // Captures this round's counter and row by reference, so it has to be set anew before each
        // run. The path handed over is relative to the synchronised folders, not absolute.
        hooks.askReplace = [&](const fs::path& relative) {
            ++asked;
            EXPECT_EQ(relative, fs::path("a.jpg"));
            return c.answer;
        };

        const FolderSyncReport report = Sync();

        EXPECT_EQ(report.errors, 0);
        EXPECT_EQ(Read(destination() / "a.jpg"), c.destinationAfter);
        if (*c.besideAfter)
            EXPECT_EQ(Read(destination() / "a (2).jpg"), c.besideAfter);
        else
            EXPECT_FALSE(fs::exists(destination() / "a (2).jpg"));
        // A question is due when the destination's file is the older one and replacing without
        // asking is off. Row two (5000 > 1000, off) gives one question; row four (age 10) gives
        // none, as a newer file is settled by the conflict choice.
        const bool asks = c.destinationAge > 1000 && !c.replaceOlder;
        EXPECT_EQ(asked, asks ? 1 : 0);
    }
}

// The destination's a.jpg is the newer one (10 s against 1000 s), so the conflict choice applies.
// With "a (2).jpg" already taken, the number has to move on to 3.
TEST_F(FolderSyncTest, KeepingBothNeverOverwritesAnEarlierKeptCopy)
{
    Write(source() / "a.jpg", "third", 1000);
    Write(destination() / "a.jpg", "first", 10);
    Write(destination() / "a (2).jpg", "second", 10);
    settings.conflict = ConflictChoice::KeepBoth;

    const FolderSyncReport report = Sync();

    EXPECT_EQ(report.keptBoth, 1);
    EXPECT_EQ(Read(destination() / "a.jpg"), "first");
    EXPECT_EQ(Read(destination() / "a (2).jpg"), "second");
    EXPECT_EQ(Read(destination() / "a (3).jpg"), "third");
}

// With three older files, the first answer has to serve for the other two, so one question is
// expected in each run. The second round also shows that the answer ends with its run: had
// YesToAll been carried over, NoToAll would not have been asked for at all.
TEST_F(FolderSyncTest, YesToAllIsAskedOnceAndNoToAllKeepsEveryOlderFile)
{
    for (const ReplaceAnswer answer : {ReplaceAnswer::YesToAll, ReplaceAnswer::NoToAll}) {
        fs::remove_all(destination());
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            Write(source() / name, "new", 100);
            Write(destination() / name, "old", 5000);
        }
        int asked = 0;
        hooks.askReplace = [&](const fs::path&) {
            ++asked;
            return answer;
        };
        const FolderSyncReport report = Sync();
        EXPECT_EQ(asked, 1);
        const bool yes = answer == ReplaceAnswer::YesToAll;
        EXPECT_EQ(report.replaced, yes ? 3 : 0);
        EXPECT_EQ(report.kept, yes ? 0 : 3);
        EXPECT_EQ(Read(destination() / "c.jpg"), yes ? "new" : "old");
    }
}

TEST_F(FolderSyncTest, FoldersThatCannotBeSynchronisedCopyNothing)
{
    Write(source() / "a.jpg", "a", 100);
    struct Case {
        const char* name;
        fs::path source;
        fs::path destination;
        std::uint32_t signature;
        SyncFailure failure;
    };
    // The first four rows carry signature 0 and expect their own failure, although the hook below
    // reports 99 for every path. The fourth uses the temporary root itself as destination, which
    // holds "from".
    const Case cases[] = {
        {"no source", m_root.path() / "gone", destination(), 0, SyncFailure::SourceMissing},
        {"no destination", source(), m_root.path() / "gone", 0, SyncFailure::DestinationMissing},
        {"destination inside the source", source(), source() / "copy", 0, SyncFailure::Nested},
        {"source inside the destination", source(), m_root.path(), 0, SyncFailure::Nested},
        {"another drive", source(), destination(), 1234, SyncFailure::WrongVolume},
    };
    // Without this folder the third row would name a destination that does not exist, and could be
    // reported as missing instead of nested.
    fs::create_directories(source() / "copy");
    // Stands in for the real volume number, so 1234 is wrong and 99 is right on whatever disk the
    // test runs.
    hooks.volumeSerial = [](const fs::path&) -> std::optional<std::uint32_t> { return 99; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.source = c.source;
        settings.destination = c.destination;
        settings.destinationSignature = c.signature;
        const FolderSyncReport report = Sync();
        EXPECT_EQ(report.failure, c.failure);
        EXPECT_EQ(report.copied, 0);
    }
    EXPECT_FALSE(fs::exists(destination() / "a.jpg"));

    // The same folders with the matching number now copy, so it was the number that stopped the
    // last row. The empty folder "copy" is in the source too, but the count takes in a.jpg alone.
    settings.source = source();
    settings.destination = destination();
    settings.destinationSignature = 99;
    EXPECT_EQ(Sync().copied, 1) << "the drive it was made for";
}

TEST_F(FolderSyncTest, ALinkOfTheSameNameIsReportedAndNothingItLeadsToIsWritten)
{
    // Lies under the temporary root but in neither synchronised folder, so a change to it could
    // come about only through the link.
    const fs::path outside = m_root.path() / "elsewhere" / "a.jpg";
    struct Case {
        const char* name;
        int outsideAge; // seconds; the source's file is 1000 s old; 0 for a link that leads nowhere
        ConflictChoice conflict;
    };
    const Case cases[] = {
        {"to an older file", 5000, ConflictChoice::KeepNewer},
        {"to a newer file, keep the source's", 10, ConflictChoice::KeepSource},
        {"to a newer file, keep both", 10, ConflictChoice::KeepBoth},
        {"leading nowhere", 0, ConflictChoice::KeepSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes the link itself and does not follow it, so the target's folder is
        // cleared separately; otherwise the last row's link would still lead to a file. The
        // destination is made again by hand because create_symlink makes no parent folders.
        fs::remove_all(destination());
        fs::remove_all(outside.parent_path());
        fs::create_directories(destination());
        Write(source() / "a.jpg", "source", 1000);
        if (c.outsideAge != 0)
            Write(outside, "outside", c.outsideAge);
        fs::create_symlink(outside, destination() / "a.jpg");
        settings.conflict = c.conflict;
        // Lets an ordinary older file be replaced without a question, so in the first row it is
        // the link alone that holds the run back.
        settings.replaceOlderFiles = true;

        const FolderSyncReport report = Sync();

        EXPECT_EQ(report.errors, 1);
        EXPECT_EQ(report.replaced + report.copied + report.keptBoth, 0);
        // Looks at the link and not at its target, so it fails if the link was replaced by a
        // regular file, even one with the right contents.
        EXPECT_TRUE(fs::is_symlink(destination() / "a.jpg"));
        EXPECT_EQ(fs::exists(outside), c.outsideAge != 0);
        if (c.outsideAge != 0) {
            EXPECT_EQ(Read(outside), "outside");
        }
        // The link is the one entry allowed: neither a numbered second copy nor a temporary file
        // may lie beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(destination()), fs::directory_iterator()), 1);
    }
}

// A link put in place of the file while the user is asked is the user's as one found in the walk
// is: reported, and neither it nor what it leads to is written.
TEST_F(FolderSyncTest, ALinkPutInPlaceWhileTheUserIsAskedIsReportedAndKept)
{
    const fs::path outside = m_root.path() / "elsewhere" / "a.jpg";
    Write(source() / "a.jpg", "source", 1000);
    Write(destination() / "a.jpg", "old", 5000);
    Write(outside, "outside", 5000);
    // Runs after the older a.jpg has been judged an ordinary file and before it is replaced, which
    // is the moment the swap has to hit. If no question were asked, no link would be made and the
    // is_symlink check below would fail.
    hooks.askReplace = [&](const fs::path&) {
        fs::remove(destination() / "a.jpg");
        fs::create_symlink(outside, destination() / "a.jpg");
        return ReplaceAnswer::Yes;
    };

    const FolderSyncReport report = Sync();

    EXPECT_EQ(report.errors, 1);
    EXPECT_EQ(report.replaced, 0);
    EXPECT_TRUE(fs::is_symlink(destination() / "a.jpg"));
    EXPECT_EQ(Read(outside), "outside");
    EXPECT_EQ(std::distance(fs::directory_iterator(destination()), fs::directory_iterator()), 1);
}

// Makes each write report a full disk, whatever number it is handed.
int FailEveryWrite(std::uint64_t)
{
    return ENOSPC;
}

TEST_F(FolderSyncTest, AFailedCopyLeavesTheOldFileWholeAndStopsTheRunOnlyWhenAsked)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop on errors" : "go on");
        fs::remove_all(destination());
        Write(source() / "a.jpg", "new a", 100);
        Write(source() / "b.jpg", "new b", 100);
        Write(destination() / "a.jpg", "old a", 5000);
        Write(destination() / "b.jpg", "old b", 5000);
        settings.replaceOlderFiles = true;
        settings.stopOnErrors = stop;
        // The hook is set outside settings and hooks and outlives the fixture, so it is taken away
        // right after the run; left in place, it would make copies in later tests fail.
        orquil::detail::SetFileCopyWriteHook(&FailEveryWrite);
        const FolderSyncReport report = Sync();
        orquil::detail::SetFileCopyWriteHook(nullptr);

        EXPECT_EQ(Read(destination() / "a.jpg"), "old a");
        EXPECT_EQ(Read(destination() / "b.jpg"), "old b");
        // Both files fail to copy: going on reaches the second and counts 2, stopping ends the run
        // at the first with 1.
        EXPECT_EQ(report.errors, stop ? 1 : 2);
        EXPECT_EQ(report.stopped, stop);
        int leftovers = 0;
        for (const auto& entry : fs::directory_iterator(destination()))
            leftovers += entry.path().filename() != "a.jpg" && entry.path().filename() != "b.jpg";
        EXPECT_EQ(leftovers, 0) << "no half-written file stays behind";
    }
}

TEST_F(FolderSyncTest, AStopMidCopyLeavesNoHalfWrittenFile)
{
    // Larger than one copy chunk, so the stop lands between two of them.
    const std::string bytes(5u << 20, 'x');
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older file replaced" : "a new file");
        fs::remove_all(destination());
        fs::remove_all(source());
        Write(source() / "big.jpg", bytes, 100);
        Write(source() / "next.jpg", bytes, 100);
        if (older)
            Write(destination() / "big.jpg", "old", 5000);
        // Needed in the round without an older file, where nothing has made the destination folder
        // again after it was removed.
        fs::create_directories(destination());
        settings.replaceOlderFiles = true;
        // Asked once before the first file, then after each chunk copied.
        int asked = 0;
        // The first call gives false (1 > 1) and lets the copy begin; the second gives true (2 >
        // 1) and breaks it off.
        hooks.stopRequested = [&] { return ++asked > 1; };
        const FolderSyncReport report = Sync();

        EXPECT_TRUE(report.stopped);
        EXPECT_EQ(report.errors, 0);
        EXPECT_EQ(report.copied + report.replaced, 0);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(destination()))
            left.push_back(entry.path().filename().string() + "=" + std::to_string(entry.file_size()));
        // The size 3 is that of "old", so the earlier file is whole. The list is the same
        // whichever of the two source files is taken first, since neither may be finished.
        EXPECT_EQ(left, older ? std::vector<std::string>{"big.jpg=3"} : std::vector<std::string>{});
    }
}

TEST(FolderSyncSettingsTest, TheSettingsFileAsTheManageWindowWritesIt)
{
    ScopedTempDir folder;
    const fs::path file = folder.path() / "my sync.ini";
    ASSERT_TRUE(orquil::ini::WriteSection(u"Settings",
                                          {u"ConflictResult=2", u"srcpath=/photos/in", u"dstpath=/backup/out",
                                           u"LogFilePath=/backup/sync.log", u"StopOnErrors=1",
                                           u"AutoReplaceOldFiles=0", u"LogFileDetails=1", u"ShowCompletionDiag=1",
                                           u"DestDriveSignature=3735928559", u"syncname=my sync"},
                                          orquil::text::Utf8ToUtf16(file.string())));
    const std::optional<FolderSyncSettings> settings = ReadFolderSyncSettings(file);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->conflict, ConflictChoice::KeepBoth);
    EXPECT_EQ(settings->source, fs::path("/photos/in"));
    EXPECT_EQ(settings->destination, fs::path("/backup/out"));
    EXPECT_EQ(settings->logFile, fs::path("/backup/sync.log"));
    EXPECT_TRUE(settings->stopOnErrors);
    EXPECT_FALSE(settings->replaceOlderFiles);
    EXPECT_TRUE(settings->detailedLog);
    EXPECT_TRUE(settings->showSummary);
    // Above 2147483647, the largest signed 32-bit value, so it has to be read as unsigned.
    EXPECT_EQ(settings->destinationSignature, 3735928559u);
    EXPECT_EQ(settings->name, u"my sync");

    struct Case {
        const char* name;
        std::vector<std::u16string> lines;
        // When false, no settings come back at all, and the row's conflict and signature are not
        // compared.
        bool readable;
        ConflictChoice conflict;
        std::uint32_t signature;
    };
    // An unknown choice falls back to KeepNewer and an unusable signature to 0, while the file
    // stays readable. The limits are 32-bit: 4294967296 is one too large and -2147483649 one too
    // small, but -1582119980 is taken as its unsigned equal, 4294967296 - 1582119980 = 2712847316,
    // which is 0xA1B2C3D4.
    const Case cases[] = {
        {"no destination", {u"srcpath=/a"}, false, ConflictChoice::KeepNewer, 0},
        {"empty source", {u"srcpath=", u"dstpath=/b"}, false, ConflictChoice::KeepNewer, 0},
        {"unknown choice and signature",
         {u"srcpath=/a", u"dstpath=/b", u"ConflictResult=7", u"DestDriveSignature=x12"},
         true,
         ConflictChoice::KeepNewer,
         0},
        {"signature too large", {u"srcpath=/a", u"dstpath=/b", u"DestDriveSignature=4294967296"}, true,
         ConflictChoice::KeepNewer, 0},
        {"signature written signed", {u"srcpath=/a", u"dstpath=/b", u"DestDriveSignature=-1582119980"}, true,
         ConflictChoice::KeepNewer, 0xA1B2C3D4u},
        {"signature below the signed range", {u"srcpath=/a", u"dstpath=/b", u"DestDriveSignature=-2147483649"}, true,
         ConflictChoice::KeepNewer, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path other = folder.path() / "other.ini";
        // Keeps keys of the row before from showing up in this one. In the first round there is no
        // file yet, which remove accepts.
        fs::remove(other);
        ASSERT_TRUE(orquil::ini::WriteSection(u"Settings", c.lines, orquil::text::Utf8ToUtf16(other.string())));
        const std::optional<FolderSyncSettings> read = ReadFolderSyncSettings(other);
        ASSERT_EQ(read.has_value(), c.readable);
        if (read) {
            EXPECT_EQ(read->conflict, c.conflict);
            EXPECT_EQ(read->destinationSignature, c.signature);
        }
    }
    EXPECT_FALSE(ReadFolderSyncSettings(folder.path() / "missing.ini"));
}

TEST(FolderSyncProgramTest, TheProgramRunsASynchronisationAndWritesItsLog)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(fs::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc"));
    ScopedTempDir folder;
    Write(folder.path() / "from" / "a.jpg", "a", 100);
    fs::create_directories(folder.path() / "to");
    const fs::path file = folder.path() / "trip.ini";
    // AutoReplaceOldFiles=1 and ShowCompletionDiag=0 leave the run with neither a question to ask
    // nor a summary to show.
    ASSERT_TRUE(orquil::ini::WriteSection(
        u"Settings",
        {u"ConflictResult=0", u"srcpath=" + orquil::text::Utf8ToUtf16((folder.path() / "from").string()),
         u"dstpath=" + orquil::text::Utf8ToUtf16((folder.path() / "to").string()),
         u"LogFilePath=" + orquil::text::Utf8ToUtf16((folder.path() / "sync.log").string()), u"StopOnErrors=0",
         u"AutoReplaceOldFiles=1", u"LogFileDetails=1", u"ShowCompletionDiag=0", u"DestDriveSignature=0",
         u"syncname=trip"},
        orquil::text::Utf8ToUtf16(file.string())));
    // No desktop: the program must never wait on a window here.
    orquil::test::ScopedEnv noQt("QT_QPA_PLATFORM", std::nullopt);
    orquil::test::ScopedEnv noX("DISPLAY", std::nullopt);
    orquil::test::ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);

    int status = -1;
    // The arguments are a command word and the settings file, passed without a shell, so the path
    // needs no quoting.
    const std::string out = orquil::test::RunProgram({ORQUIL_SYNC_PROGRAM, "hchtde", file.string()}, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(Read(folder.path() / "to" / "a.jpg"), "a");
    const std::string summary = orquil::text::Utf16ToUtf8(orquil::lang::LoadString(29998));
    ASSERT_FALSE(summary.empty());
    const std::string log = Read(folder.path() / "sync.log");
    EXPECT_NE(log.find(" trip: 1 copied, 0 replaced"), std::string::npos) << log;
    EXPECT_NE(log.find("    Copied: a.jpg\n"), std::string::npos) << log;

    // The settings file is the one that has just worked, so status 2 comes from the word; the next
    // call turns this round, with the right word and a file that does not exist.
    orquil::test::RunProgram({ORQUIL_SYNC_PROGRAM, "run", file.string()}, &status);
    EXPECT_EQ(status, 2) << "an unknown word runs nothing";
    orquil::test::RunProgram({ORQUIL_SYNC_PROGRAM, "hchtde", (folder.path() / "none.ini").string()}, &status);
    EXPECT_EQ(status, 2) << "a missing settings file";
    orquil::lang::UnloadBundle();
}

} // namespace
