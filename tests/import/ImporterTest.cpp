/*
 * Runs CImporter on the test's own thread over real files and compares what ends up in the
 * destination, the backup, the source, the session and the recording host. A test writes its
 * source files, lets Session build and check the list, sets the options on the session and calls
 * Run. The order matters, because Session checks the rows and copies the destination path at once.
 * Where a single copy has to fail, a wrapper around the real list takes its place.
 */
#include "ImportTestSupport.h"

#include "import/CImportFileList.h"
#include "import/CImporter.h"
#include "import/ImportFileCopy.h"

#include "platform/base/TimeConv.h"

#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <ctime>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using orquil::test::RecordingHost;
using orquil::test::FilesBelow;
using orquil::test::HasError;
using orquil::test::ScratchFolder;
using orquil::test::U16Path;
using orquil::test::WriteBytes;

namespace {

class ImportRun : public ::testing::Test {
protected:
    void SetUp() override { orquil::test::LoadImportStrings(); }

    /// A session over the source folder with every file checked.
    ImportSessionPtr Session(bool checkAll = true)
    {
        // Reads the fixture's destination now, so a test that reassigns destination has to do so
        // before this call.
        auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceRemovable);
        session->SetFileList(std::make_unique<CImportFileList>(session.get()));
        session->destinationFolder = U16Path(destination);
        if (checkAll)
            List(*session).CheckAll(true);
        return session;
    }
    // The cast is unchecked and holds only for sessions that carry a CImportFileList, as those
    // from Session() do; a session with a RefusingFileList must not come here.
    static CImportFileList& List(CImportSession& session)
    {
        return *static_cast<CImportFileList*>(session.GetFileList());
    }
    // Returns when the import is over, so tests can check the results directly. The recorder is
    // attached for this time only and is detached before the caller's local goes away.
    void Run(const ImportSessionPtr& session, orquil::test::HintRecorder* recorder = nullptr)
    {
        if (recorder)
            session->AddObserver(recorder);
        CImporter importer(session, &host);
        importer.Run();
        if (recorder)
            session->RemoveObserver(recorder);
    }

    ScratchFolder scratch{"run"};
    // These three are only paths: the source appears with the first WriteBytes, and the other two
    // are left for the import to create. They are built from scratch, which therefore has to be
    // declared first.
    fs::path source = scratch.Path() / "card";
    fs::path destination = scratch.Path() / "Pictures";
    fs::path backup = scratch.Path() / "Backup";
    RecordingHost host;
};

TEST_F(ImportRun, PairsShareTheirNumberVideosKeepTheirNamesAndBackupsAreReadOnly)
{
    WriteBytes(source / "a.CR2", 1000);
    WriteBytes(source / "a.JPG", 300);
    WriteBytes(source / "b.CR2", 1100);
    WriteBytes(source / "b.JPG", 310);
    WriteBytes(source / "clip.MOV", 2000);
    // 4710 bytes in the source. Each file is written to the destination and to the backup, so the
    // session's total is expected to be twice that, 9420.
    const std::uint64_t bytes = 1000 + 300 + 1100 + 310 + 2000;
    auto session = Session();
    session->renameTemplate = u"Trip_###";
    session->keepMediaNames = true;
    session->backupFolder = U16Path(backup);
    orquil::test::HintRecorder recorder;
    Run(session, &recorder);

    // The raw file and the JPEG of one stem count as a single item: both a files take 001 and both
    // b files 002. The three # give three digits, and keepMediaNames leaves clip.MOV out of the
    // numbering.
    const std::set<std::string> expected = {"Trip_001.CR2", "Trip_001.JPG", "Trip_002.CR2", "Trip_002.JPG",
                                            "clip.MOV"};
    EXPECT_EQ(FilesBelow(destination), expected);
    EXPECT_EQ(FilesBelow(backup), expected);
    for (const std::string& name : expected) {
        EXPECT_TRUE(orquil::import::IsReadOnly(U16Path(backup / name))) << name;
        EXPECT_FALSE(orquil::import::IsReadOnly(U16Path(destination / name))) << name;
    }
    // 1100 bytes is the size of b.CR2, so number 002 really went to the b pair and not to a.
    EXPECT_EQ(fs::file_size(destination / "Trip_002.CR2"), 1100u);
    EXPECT_TRUE(session->GetErrors().empty());
    EXPECT_EQ(session->GetBytesTotal(), 2 * bytes);
    EXPECT_EQ(session->GetBytesDone(), 2 * bytes);
    const auto hints = recorder.Hints();
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back().code, ImportComplete);
    EXPECT_EQ(recorder.Count(ImportComplete), 1);
    EXPECT_EQ(recorder.Count(ImportItemStarted), 5);
    std::uint64_t last = 0;
    // Progress may repeat a value but must not fall back or pass the total, also where one file
    // ends and the next begins.
    for (const ImportHint& hint : hints)
        if (hint.code == ImportProgress) {
            EXPECT_GE(hint.done, last);
            EXPECT_LE(hint.done, hint.total);
            last = hint.done;
        }
    // The backup folder is announced to the host once as excluded, and only the five imported
    // files are catalogued, not the ten written.
    EXPECT_EQ(host.excluded, (std::vector<std::u16string>{U16Path(backup)}));
    EXPECT_EQ(host.catalogued.size(), 5u);
    EXPECT_EQ(session->GetImportedEntries().size(), 5u);
    EXPECT_EQ(session->GetImportedFolders(), (std::vector<std::u16string>{U16Path(destination)}));
    // Sources stay without the delete option.
    EXPECT_EQ(FilesBelow(source).size(), 5u);
}

TEST_F(ImportRun, CompanionsReachTheDestinationAndTheBackupUnderTheNewNamesAndLeaveWithTheirFile)
{
    WriteBytes(source / "a.CR2", 1000);
    WriteBytes(source / "a.xmp", 40);
    WriteBytes(source / "clip.MOV", 2000);
    WriteBytes(source / "clip.THM", 30);
    auto session = Session();
    session->renameTemplate = u"Trip_###";
    session->backupFolder = U16Path(backup);
    session->deleteSources = true;
    Run(session);

    // The xmp and THM files follow the file with their stem, so a.xmp becomes Trip_001.xmp.
    // Without keepMediaNames the video is numbered too. The THM extension comes out in lower case,
    // while CR2 and MOV keep theirs.
    const std::set<std::string> expected = {"Trip_001.CR2", "Trip_001.xmp", "Trip_002.MOV", "Trip_002.thm"};
    EXPECT_EQ(FilesBelow(destination), expected);
    EXPECT_EQ(FilesBelow(backup), expected);
    for (const std::string& name : expected)
        EXPECT_TRUE(orquil::import::IsReadOnly(U16Path(backup / name))) << name;
    EXPECT_EQ(fs::file_size(backup / "Trip_001.xmp"), 40u);
    EXPECT_TRUE(session->GetErrors().empty());
    EXPECT_EQ(host.catalogued.size(), 2u); // the companions are no files of their own
    // The companions are deleted along with their main files, so nothing is left on the source
    // side.
    EXPECT_TRUE(FilesBelow(source).empty());
}

TEST_F(ImportRun, TakenAndEmptyNamesAreMadeFree)
{
    WriteBytes(source / "a.jpg", 10);
    WriteBytes(source / "b.jpg", 10);
    WriteBytes(destination / "Same.jpg", 1);
    auto session = Session();
    // The template has no counter, so both files ask for Same.jpg, which is already taken: a.jpg
    // moves on to Same_2 and b.jpg to Same_3.
    session->renameTemplate = u"Same";
    Run(session);
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"Same.jpg", "Same_2.jpg", "Same_3.jpg"}));
    // The old file still has its single byte, so it was not overwritten.
    EXPECT_EQ(fs::file_size(destination / "Same.jpg"), 1u);

    ScratchFolder other("empty-names");
    destination = other.Path() / "out";
    auto blank = Session();
    // Spaces alone leave no usable name, and the files are then called by a number in brackets.
    blank->renameTemplate = u"  ";
    Run(blank);
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"(1).jpg", "(2).jpg"}));
}

TEST_F(ImportRun, NothingToCopyEndsAtOnceWithItsMessage)
{
    WriteBytes(source / "empty.jpg", 0);
    WriteBytes(source / "unchecked.jpg", 10);
    auto session = Session(false);
    // Row 0 is empty.jpg. The only checked file thus has 0 bytes, and the 10 bytes next to it are
    // unchecked, which leaves nothing to copy.
    List(*session).SetItemChecked(0, true);
    orquil::test::HintRecorder recorder;
    Run(session, &recorder);
    EXPECT_TRUE(session->IsCancelled());
    EXPECT_TRUE(HasError(*session, u"nothing to import"));
    // Even a run that starts no file sends its one ImportComplete, so an observer waiting for the
    // end is not left hanging.
    EXPECT_EQ(recorder.Count(ImportComplete), 1);
    EXPECT_EQ(recorder.Count(ImportItemStarted), 0);
    EXPECT_TRUE(FilesBelow(destination).empty());
}

TEST_F(ImportRun, FoldersThatCannotBeMadeEndTheRunAndFilesThatCannotBeCopiedAreListed)
{
    WriteBytes(source / "a.jpg", 10);
    // A regular file in place of a folder makes folder creation below it fail whatever rights the
    // test process has.
    WriteBytes(scratch.Path() / "blocker", 1);
    // A destination below a file cannot exist.
    destination = scratch.Path() / "blocker" / "Pictures";
    auto session = Session();
    Run(session);
    EXPECT_TRUE(HasError(*session, u"destination folder"));
    EXPECT_TRUE(session->IsComplete());
    EXPECT_TRUE(session->GetImportedEntries().empty());

    destination = scratch.Path() / "Pictures";
    auto noBackup = Session();
    // The destination can be made this time and only the backup folder fails. That must stop the
    // run before the first copy, and the source has to stay although deleteSources is set.
    noBackup->backupFolder = U16Path(scratch.Path() / "blocker" / "Backup");
    noBackup->deleteSources = true;
    Run(noBackup);
    EXPECT_TRUE(HasError(*noBackup, u"backup folder"));
    EXPECT_TRUE(FilesBelow(destination).empty());
    EXPECT_TRUE(fs::exists(source / "a.jpg"));

    // A subfolder name that cards refuse cancels the run before it copies.
    auto refused = Session();
    refused->useSubfolder = true;
    refused->subfolderMode = 0;
    // A colon is legal in a POSIX file name, so the refusal comes from the import's own check and
    // not from the file system.
    refused->subfolderText = u"a:b";
    Run(refused);
    EXPECT_TRUE(refused->IsCancelled());
    EXPECT_TRUE(HasError(*refused, u"destination folder"));
    EXPECT_TRUE(FilesBelow(destination).empty());
}

using orquil::test::FileSizeLimit;

TEST_F(ImportRun, AFullDiskLeavesNoPartialFileAndKeepsTheSources)
{
    WriteBytes(source / "big.jpg", 3000);
    WriteBytes(source / "small.jpg", 100);
    auto session = Session();
    session->deleteSources = true;
    {
        // big.jpg with 3000 bytes is over the limit and fails part of the way, small.jpg with 100
        // fits. The limit covers this block only, so the checks below run without it.
        FileSizeLimit limit(1000);
        Run(session);
    }
    // The run goes on after the failed file, and the piece of big.jpg already written must be
    // gone.
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"small.jpg"}));
    EXPECT_TRUE(fs::exists(source / "big.jpg"));
    EXPECT_FALSE(fs::exists(source / "small.jpg"));
    EXPECT_TRUE(HasError(*session, u"big.jpg could not be imported"));
    // The failed file's bytes count as done as well; otherwise the progress would stop short of
    // its total.
    EXPECT_EQ(session->GetBytesDone(), session->GetBytesTotal());
}

TEST_F(ImportRun, SourcesGoOnlyAfterACompleteCopy)
{
    WriteBytes(source / "a.jpg", 100);
    WriteBytes(source / "b.jpg", 100);
    WriteBytes(source / "c.jpg", 100);
    // POSIX lets a read-only file be removed from a writable folder, so the test pins the import's
    // own behaviour: c.jpg is copied, stays in the source and is reported.
    fs::permissions(source / "c.jpg", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    auto session = Session();
    session->deleteSources = true;
    Run(session);
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_FALSE(fs::exists(source / "a.jpg"));
    EXPECT_FALSE(fs::exists(source / "b.jpg"));
    EXPECT_TRUE(fs::exists(source / "c.jpg"));
    EXPECT_TRUE(HasError(*session, u"c.jpg could not be deleted"));
}

TEST_F(ImportRun, CompanionsGoToTheirSubfolderAlsoFromTheCheckedOnlyView)
{
    WriteBytes(source / "a.CR2", 50);
    WriteBytes(source / "a.JPG", 20);
    WriteBytes(source / "m.JPG", 20);
    WriteBytes(source / "z.CR2", 50);
    WriteBytes(source / "z.JPG", 20);
    auto session = Session(false);
    auto& list = List(*session);
    list.SetItemsChecked({2, 3, 4}, true); // m.JPG, z.CR2, z.JPG
    // With both a files gone from the view, the rows no longer match the numbers used above. z.JPG
    // must still be found as the partner of z.CR2.
    list.ShowCheckedOnly();
    session->rawJpegMode = 1;
    session->companionSubfolder = u"JPEG";
    Run(session);
    // Only z.JPG goes to the JPEG folder, because its raw file is imported with it. m.JPG has no
    // raw partner and stays at the top.
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"m.JPG", "z.CR2", "JPEG/z.JPG"}));
    // The companion's folder is not offered as a result folder of its own.
    EXPECT_EQ(session->GetImportedFolders(), (std::vector<std::u16string>{U16Path(destination)}));
}

TEST_F(ImportRun, SubfoldersByDateAndBySourceFolder)
{
    WriteBytes(source / "DCIM/100ABCDE/IMG_0001.JPG", 10);
    auto session = Session();
    // The folders below this root are rebuilt in the destination, so DCIM/100ABCDE is kept while
    // the card folder itself is not.
    session->sourceRoot = U16Path(source);
    session->useSubfolder = true;
    session->subfolderMode = 5;
    Run(session);
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"DCIM/100ABCDE/IMG_0001.JPG"}));

    ScratchFolder dated("dated");
    destination = dated.Path();
    // 400 days back is far from both today and the 40 days that WriteBytes sets, so a folder named
    // after the wrong time cannot match.
    const auto time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(source / "DCIM/100ABCDE/IMG_0001.JPG", time);
    auto byDate = Session();
    byDate->useSubfolder = true;
    byDate->subfolderMode = 3;
    byDate->subfolderText = u"YYYY-mm-dd";
    Run(byDate);
    const std::set<std::string> files = FilesBelow(destination);
    ASSERT_EQ(files.size(), 1u);
    const std::string folder = fs::path(*files.begin()).parent_path().string();
    // Months, not minutes, in the middle: yyyy-MM-dd.
    ASSERT_EQ(folder.size(), 10u) << folder;
    struct stat info {};
    ASSERT_EQ(::stat((source / "DCIM/100ABCDE/IMG_0001.JPG").c_str(), &info), 0);
    // The expected name comes from the time stored with the file, converted to local time, so the
    // test holds in any time zone.
    const std::time_t seconds = info.st_mtime;
    std::tm local{};
    localtime_r(&seconds, &local);
    // Ten characters and the terminating zero fit into 16.
    char expected[16];
    std::strftime(expected, sizeof expected, "%Y-%m-%d", &local);
    EXPECT_EQ(folder, expected);
}

TEST_F(ImportRun, OnlyTurnedPicturesAreTurnedAndRawNever)
{
    WriteBytes(source / "a.CR2", 10);
    WriteBytes(source / "b.JPG", 10);
    WriteBytes(source / "c.JPG", 10);
    WriteBytes(source / "d.MOV", 10);
    WriteBytes(source / "e.JPG", 10);
    // a.CR2 and d.MOV carry the same 6 as b.JPG, so their absence from the result is due to their
    // type. Among the JPEGs 6 gives 90 degrees, 3 gives 180, and c.JPG with 1 is left alone.
    host.orientations = {{u"a.CR2", 6}, {u"b.JPG", 6}, {u"c.JPG", 1}, {u"d.MOV", 6}, {u"e.JPG", 3}};
    host.exifRotate = false;
    auto session = Session();
    session->autoRotate = true;
    Run(session);
    EXPECT_EQ(host.rotated, (std::vector<std::pair<std::u16string, int>>{{u"b.JPG", 90}, {u"e.JPG", 180}}));
}

TEST_F(ImportRun, MetadataAndDatesReachTheHostInTheirOrder)
{
    WriteBytes(source / "a.jpg", 10);
    WriteBytes(source / "b.jpg", 10);
    auto session = Session();
    // Row 1 is b.jpg. Only this file has a value, so the host gets metadata for one file but a
    // date for both.
    List(*session).GetItemMetadata(1)->SetValue(5, u"Caption of b");
    session->dateMode = 2;
    // The third field is the day of the week, left at 0, so the date reads 14 July 2026, 9:30.
    session->fixedDate = SYSTEMTIME{2026, 7, 0, 14, 9, 30, 0, 0};
    Run(session);
    EXPECT_EQ(host.fileMetadata, (std::vector<std::pair<std::u16string, std::u16string>>{{u"b.jpg", u"Caption of b"}}));
    EXPECT_EQ(host.catalogueMetadata.size(), 1u);
    ASSERT_EQ(host.dated.size(), 2u);
    EXPECT_FALSE(host.dated[0].second); // the fixed date is already local time
    FILETIME expected{};
    SystemTimeToFileTime(&session->fixedDate, &expected);
    // The fixed date has to reach the host exactly as SystemTimeToFileTime converts it, with no
    // time zone shift.
    EXPECT_EQ(host.dates[0], expected);
}

/// A folder's list whose copy of one file fails (a destination that refuses it), the rest as usual.
class RefusingFileList : public IImportItems {
public:
    RefusingFileList(CImportSession* session, std::u16string refused) : m_list(session), m_refused(std::move(refused))
    {
        // Checked here because the fixture's List helper cannot reach the wrapped list.
        m_list.CheckAll(true);
    }
    int GetItemCount() override { return m_list.GetItemCount(); }
    bool IsItemChecked(int row) override { return m_list.IsItemChecked(row); }
    std::u16string GetItemPath(int row) override { return m_list.GetItemPath(row); }
    std::u16string GetItemFileName(int row) override { return m_list.GetItemFileName(row); }
    std::uint64_t GetItemSize(int row) override { return m_list.GetItemSize(row); }
    bool IsItemRaw(int row) override { return m_list.IsItemRaw(row); }
    bool IsItemJpeg(int row) override { return m_list.IsItemJpeg(row); }
    bool IsItemMedia(int row) override { return m_list.IsItemMedia(row); }
    bool IsItemImage(int row) override { return m_list.IsItemImage(row); }
    bool GetItemModificationTime(int row, FILETIME& time) override { return m_list.GetItemModificationTime(row, time); }
    void SetItemModificationTime(int row, const FILETIME& time) override { m_list.SetItemModificationTime(row, time); }
    bool GetItemTargetName(int row, const std::u16string& text, int sequence, std::u16string& name) override
    {
        return m_list.GetItemTargetName(row, text, sequence, name);
    }
    bool CopyItemTo(int row, std::u16string& target, const ImportCopyProgress& progress) override
    {
        // The name is compared first, so for the refused file the real copy is never called and
        // nothing is written. The caller just sees a false, as with any failed copy.
        return GetItemFileName(row) != m_refused && m_list.CopyItemTo(row, target, progress);
    }
    bool DeleteItems(const std::vector<int>& rows) override { return m_list.DeleteItems(rows); }
    CImportFileMetadata* GetItemMetadata(int row) override { return m_list.GetItemMetadata(row); }

private:
    CImportFileList m_list;
    std::u16string m_refused;
};

TEST_F(ImportRun, AFileThatIsNotImportedLeavesNoBackup)
{
    struct Case {
        const char* name;
        bool refuseB;               // b.jpg's import copy fails
        bool cancelAtFirstProgress; // the run is cancelled while a.jpg is copied
        std::set<std::string> imported;
        std::set<std::string> backedUp;
        std::set<std::string> keptSources;
    };
    // In the first case b.jpg gets neither import nor backup and keeps its source, while a and c
    // go through. In the second a.jpg is still imported in full but not backed up, so its source
    // stays although deleteSources is set.
    const Case cases[] = {
        {"a refused import copy", true, false, {"a.jpg", "c.jpg"}, {"a.jpg", "c.jpg"}, {"b.jpg"}},
        {"a cancel during the first copy", false, true, {"a.jpg"}, {}, {"a.jpg", "b.jpg", "c.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty tree; WriteBytes creates the source folder again.
        fs::remove_all(scratch.Path());
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            WriteBytes(source / name, 4000);
        auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceRemovable);
        session->SetFileList(std::make_unique<RefusingFileList>(session.get(), c.refuseB ? u"b.jpg" : u""));
        session->destinationFolder = U16Path(destination);
        session->backupFolder = U16Path(backup);
        session->deleteSources = true;
        orquil::test::HintRecorder recorder;
        if (c.cancelAtFirstProgress)
            recorder.onHint = [&session](const ImportHint& hint) {
                // A hint with done at 0 is passed over, so the cancel falls into the copy of a.jpg
                // and not before it.
                if (hint.code == ImportProgress && hint.done > 0)
                    session->Cancel();
            };
        Run(session, &recorder);
        EXPECT_EQ(FilesBelow(destination), c.imported);
        EXPECT_EQ(FilesBelow(backup), c.backedUp);
        EXPECT_EQ(FilesBelow(source), c.keptSources);
        EXPECT_EQ(HasError(*session, u"b.jpg could not be imported"), c.refuseB);
    }
}

// A backup kept in the destination folder itself, named as it is or another way (through a link,
// with a dot), is a second file beside the imported one, named free of it, as when the backup is
// made after the import copy.
TEST_F(ImportRun, ABackupIntoTheDestinationGetsAFreeNameOfItsOwnHoweverTheFolderIsNamed)
{
    // The folder has to exist before the import, since the link below points to it.
    fs::create_directories(destination);
    fs::create_directory_symlink(destination, scratch.Path() / "alias");
    // Four ways to write one folder: plain, through the link, with a dot, and by way of card/..
    // and back. The last one resolves only while card exists, which the WriteBytes calls in the
    // loop see to.
    const std::string spellings[] = {destination.string(), (scratch.Path() / "alias").string(),
                                     (destination / ".").string(),
                                     (scratch.Path() / "card" / ".." / "Pictures").string()};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        fs::remove_all(source);
        // Empties the folder but leaves it in place for the link. The backups of the previous
        // round are read-only, so their write bit is restored first.
        for (const fs::directory_entry& item : fs::directory_iterator(destination)) {
            fs::permissions(item.path(), fs::perms::owner_write, fs::perm_options::add);
            fs::remove(item.path());
        }
        for (const char* name : {"a.jpg", "b.jpg"})
            WriteBytes(source / name, 4000);
        auto session = Session();
        session->backupFolder = U16Path(fs::path(spelling));
        session->deleteSources = true;
        Run(session);
        EXPECT_TRUE(session->GetErrors().empty());
        const std::set<std::string> names = FilesBelow(destination);
        // Two imports and two backups lie side by side. The imports keep a.jpg and b.jpg, the
        // backups take whatever names are free, and 4000 bytes in each file show that no copy was
        // cut short.
        EXPECT_EQ(names.size(), 4u);
        EXPECT_TRUE(names.count("a.jpg") && names.count("b.jpg"));
        for (const std::string& name : names)
            EXPECT_EQ(fs::file_size(destination / name), 4000u) << name;
        EXPECT_TRUE(FilesBelow(source).empty());
    }
}

TEST_F(ImportRun, CancelDuringARunKeepsWhatIsDone)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        WriteBytes(source / name, 10);
    auto session = Session();
    session->deleteSources = true;
    // Cancels when the host is asked to catalogue the first file, after its copy. a.jpg is still
    // completed, including the removal of its source, while b.jpg and c.jpg are never begun.
    host.onCatalogue = [&session](const std::u16string&) { session->Cancel(); };
    orquil::test::HintRecorder recorder;
    Run(session, &recorder);
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"a.jpg"}));
    EXPECT_EQ(FilesBelow(source), (std::set<std::string>{"b.jpg", "c.jpg"}));
    EXPECT_EQ(recorder.Count(ImportComplete), 1);
}

} // namespace
