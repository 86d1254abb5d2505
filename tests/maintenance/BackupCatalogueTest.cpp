// A backup of a real catalogue through the request manager, zipped by the zip plug-in of the
// build: the unit folder's contents, the zip's members, the rows of the copied files and the
// update that writes only the changed file.
#include "MaintenanceTestSupport.h"

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBBackupRecords.h"
#include "catalog/interface/CDBEntityRecords.h"
#include "catalog/interface/CLocalDatabase.h"
#include "maintenance/BackupInfoFile.h"
#include "maintenance/CBackup.h"
#include "maintenance/CBackupCatalogueGateway.h"
#include "maintenance/CRestore.h"
#include "maintenance/CMapImportedDrivesDlg.h"
#include "maintenance/CRestoreWizard.h"
#include "ui/dialogs/HyperLinkWnd.h"
#include "core/Volumes.h"
#include "core/ui/DialogTemplates.h"
#include "platform/window/PromptService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDBTimestamp.h"
#include "catalog/interface/CDBIDVector.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "tests/catalog/CatalogRows.h"
#include "tests/filemodel/ArchiveFolderTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>
#include <filesystem>
#include <chrono>
#include <set>
#include <thread>
#include <sstream>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using namespace orquil::backup;

// The program's interfaces take UTF-16 text while std::filesystem holds narrow paths on this
// platform, so the tests pass paths through here.
std::u16string U(const fs::path& path)
{
    return text::Utf8ToUtf16(path.string());
}

/// A picture's catalogue row in the folder, with its name and size.
CDBAssetRec PictureRow(std::int64_t folderId, const std::u16string& name, std::int64_t size)
{
    CDBAssetRec asset;
    asset.FOLDER_ID = folderId;
    asset.FILE_TP_ID = 2;
    asset.NAME = name;
    asset.SIZE = size;
    asset.SetBit(assetbits::SIZE);
    return asset;
}

// Collects the messages of a restore and can cancel it. A negative cancelAt never cancels and does
// not count calls. Otherwise the call with that number returns false: with 1 the very first call
// stops the run, with 3 two calls pass and the third stops it.
class QuietRestorePage : public IRestoreProgress {
public:
    std::vector<int> messages;
    int cancelAt = -1;
    int calls = 0;
    void SetRange(int, int) override {}
    bool SetPos(int) override { return cancelAt < 0 || ++calls < cancelAt; }
    void ShowMessage(int textId) override { messages.push_back(textId); }
};

// Lets a backup run to its end, since SetPos never asks it to stop, and keeps only the ids of the
// messages, in their order.
class QuietPage : public IBackupProgress {
public:
    std::vector<int> messages;
    bool SetPos(int) override { return true; }
    void SetStatusText(const std::u16string&) override {}
    void ShowMessage(int textId, const std::u16string&) override { messages.push_back(textId); }
};

// A fixed local time, 9:00 on the given day of December 2026. The unit folders are named after it:
// Day(15) leads to OrquilBK_2026-12-15.
SYSTEMTIME Day(int day)
{
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 12;
    time.wDay = static_cast<WORD>(day);
    time.wHour = 9;
    return time;
}

/// The member names of a zip as unzip lists them.
std::set<std::string> ZipMembers(const fs::path& zip)
{
    // Starts at a failure value. If unzip cannot run or rejects the file, the set comes back
    // empty, just as for a zip without members, so callers check first that the program exists.
    int status = -1;
    const std::string listing = RunProgram({"/usr/bin/unzip", "-Z1", zip.string()}, &status);
    std::set<std::string> names;
    if (status != 0)
        return names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            names.insert(line);
    return names;
}

// Each test works on a catalogue and a small picture tree of its own inside a temporary folder,
// but through the process-wide request manager. What the manager is given for a test must
// therefore be undone in TearDown.
class BackupCatalogueTest : public MaintenanceFixture {
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        pool.Start(0, false);
        // The catalogue copy runs as an asynchronous request.
        if (!manager.GetAsync().IsStarted()) {
            // The asynchronous part belongs to the shared manager and may already be running.
            // ownAsync records that this test started it, so that TearDown stops it in that case
            // alone.
            ASSERT_EQ(1, manager.GetAsync().Start(7));
            ownAsync = true;
        }
        ASSERT_EQ(513, manager.CreateCatalog(&db));
        volume = dir.path() / "volume";
        fs::create_directories(volume / "2024" / "[Originals]");
        // Every file has its own length and fill letter, so the content read back later tells
        // which file a copy came from. The sidecar and the file in [Originals] get no catalogue
        // row; they belong to a.jpg by name and place.
        WriteFile(volume / "2024" / "a.jpg", std::string(3000, 'a'));
        WriteFile(volume / "2024" / "a.xmp", "<x:xmpmeta/>");
        WriteFile(volume / "2024" / "[Originals]" / "a.jpg", std::string(2000, 'o'));
        WriteFile(volume / "2024" / "b.jpg", std::string(1000, 'b'));
        WriteFile(volume / "2024" / "c.jpg", std::string(500, 'c'));

        CDBFolderRootRec root;
        root.NAME = U(volume);
        root.DISC_ID = u"1A2B3C4D";
        root.ROOT_TYPE = u"Local";
        root.SYS_PATH = U(volume);
        ASSERT_EQ(513, manager.AddFolderRoot(&db, &root));
        std::int64_t top = 0;
        // The root's own folder has an empty path; "2024" is added below it, in step with the tree
        // on the disk.
        ASSERT_EQ(513, manager.GetFolderID(&db, root.FOLD_RT_ID, u"", &top));
        CDBFolderRec folder;
        folder.PRNT_ID = top;
        folder.NAME = u"2024";
        ASSERT_EQ(513, manager.AddFolder(&db, &folder));
        // The order fixes what the tests index: ids[0] is a.jpg, ids[1] is b.jpg and ids[2] is
        // c.jpg. Each row records 1000 bytes, whatever the size on the disk.
        for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"}) {
            CDBAssetRec asset = PictureRow(folder.FOLDER_ID, name, 1000);
            ASSERT_EQ(513, manager.AddAsset(&db, &asset));
            ids.push_back(asset.ASSET_ID);
        }
    }
    // The asynchronous requests are stopped before the pool of connections, and both before the
    // base class tears down its part.
    void TearDown() override
    {
        if (ownAsync) {
            manager.StopAsync();
            manager.ShutdownAsync();
        }
        pool.Stop();
        MaintenanceFixture::TearDown();
    }

    void Configure(CBackup& backup, int day)
    {
        // The backup is handed the address of the fixture's gateway, which outlives the backups
        // that the tests make on their stack.
        backup.Setup(U(dir.path() / "catalog"), u"Software\\Orquil Tests\\BackupCatalogue", &gateway);
        backup.SetSpecialFolders({});
        // The day is captured by value because the clock is asked long after Configure has
        // returned.
        backup.SetLocalClock([day] { return Day(day); });
    }

    /// Until the catalogue's clock has gone on to the next whole second, so the next unit is
    /// stamped later than the one before.
    static void WaitForTheCataloguesNextSecond()
    {
        // The time counts units of 100 nanoseconds, so dividing by 10,000,000 gives whole seconds.
        // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by
        // 32 is undefined.
        const auto second = [] {
            const FILETIME now = CDBTimestamp::Now().ToFileTime();
            return ((std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10'000'000;
        };
        const std::uint64_t start = second();
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return second() > start; }));
    }

    /// The asset counts as modified after every unit (units are stamped with the real time).
    void MarkModifiedAfterEveryUnit(std::int64_t id)
    {
        CDBAssetRec changed;
        changed.ASSET_ID = id;
        std::uint32_t flags = 0;
        ASSERT_EQ(513, manager.GetAssetInfo(&db, &changed, &flags, nullptr));
        // The row was read in full, but only the field marked below is to be written. Clearing the
        // marks first keeps the other fields out of the edit.
        changed.m_setMask = 0;
        // Units carry the real time and not the test's clock, so a date in December 2026 might one
        // day lie before them; the year 2099 keeps the change later than the units.
        SYSTEMTIME later = Day(20);
        later.wYear = 2099;
        SystemTimeToFileTime(&later, &changed.FTMODIFIED);
        changed.SetBit(assetbits::FTMODIFIED);
        ASSERT_EQ(513, manager.EditAsset(&db, &changed));
    }

    /// A new set in the test's backup folder, sized and prepared, ready to run.
    void PrepareSet(CBackup& backup, int day, std::uint32_t contents = kImageFiles,
                    std::uint32_t scope = kScopeLocalRoots)
    {
        // The steps have to run in this order: the set is chosen, then its location, then the
        // sizes are counted, and the last call checks the space with them. A failed assertion only
        // leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        Configure(backup, day);
        backup.PrepareNewSet(kNoThumbnails, contents, scope, {});
        ASSERT_EQ(backup.ApplyLocation(U(dir.path() / "OrquilBK")), 0);
        backup.GetSizes();
        ASSERT_EQ(backup.CheckSpaceAndPrepare(), 0);
    }

    /// The whole backup of the unit restored into the catalogue, with no error logged.
    void RestoreWithoutErrors(const fs::path& unit)
    {
        // Declared before the restore that gets its address, so it is destroyed after it.
        CRestoreCatalogueGateway restoreGateway(db);
        CRestore restore;
        restore.Setup(U(dir.path() / "catalog"), &restoreGateway);
        ASSERT_TRUE(restore.AcceptBackupFile(U(unit / "Orquil.bkup")));
        QuietRestorePage restorePage;
        ASSERT_TRUE(restore.Run(&restorePage));
        EXPECT_FALSE(restore.HasErrors());
    }

    // Stays the first member: the database path below is built from it during construction, and
    // being destroyed last it outlives the objects that work inside the folder.
    ScopedTempDir dir;
    fs::path volume;
    ConnectionManager pool;
    // The protocols point to the pool, the database to the protocols and the gateway to the
    // database, so these four must keep their order of declaration.
    CLocalProtocols protocols{&pool};
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CLocalDatabase db{text::Utf8ToUtf16((dir.path() / "catalog").string()), &protocols};
    CBackupCatalogueGateway gateway{db};
    BuiltArchivePlugIns plugIns{{AM_ZIP_PATH}};
    std::vector<std::int64_t> ids;
    bool ownAsync = false;
};

TEST_F(BackupCatalogueTest, WritesAUnitAndThenOnlyTheChangedFile)
{
    CBackup backup;
    Configure(backup, 15);
    backup.LoadBackupList();
    EXPECT_TRUE(backup.GetBackupList().empty());
    backup.PrepareNewSet(kNoThumbnails, kImageFiles, kScopeLocalRoots, {});
    ASSERT_EQ(backup.ApplyLocation(U(dir.path() / "OrquilBK")), 0);
    ASSERT_TRUE(backup.GetSizes());
    EXPECT_GT(backup.CatalogueBytes(), 0.0);
    // Comes from the rows and not from the disk: three assets of 1000 recorded bytes make 3000,
    // although a.jpg alone has 3000 bytes on the disk.
    EXPECT_EQ(backup.FileBytes(), 3000.0);
    ASSERT_EQ(backup.CheckSpaceAndPrepare(), 0);
    QuietPage page;
    ASSERT_TRUE(backup.Run(&page));
    EXPECT_TRUE(page.messages.empty());

    const fs::path unit = dir.path() / "OrquilBK" / "OrquilBK_2026-12-15";
    // Without its leading slash the volume's path can be appended to the unit folder:
    // /tmp/t/volume is copied to tmp/t/volume below the unit. The file checks of the other tests
    // use the same rule.
    const std::string relative = volume.relative_path().string();
    // Three rows lead to five files: a.jpg brings its sidecar and its copy in [Originals] along.
    for (const char* name : {"a.jpg", "a.xmp", "[Originals]/a.jpg", "b.jpg", "c.jpg"})
        EXPECT_TRUE(fs::exists(unit / relative / "2024" / name)) << name;
    EXPECT_EQ(ReadFile(unit / relative / "2024" / "[Originals]" / "a.jpg"), std::string(2000, 'o'));
    EXPECT_TRUE(fs::exists(unit / "Orquil.bkup"));

    const std::set<std::string> members = ZipMembers(unit / "OrquilDB.zip");
    // The members are looked at only where unzip is installed; without it the set is empty and
    // would say nothing.
    if (HaveProgram("/usr/bin/unzip")) {
        EXPECT_TRUE(members.count("Asset.dbf")) << members.size();
        EXPECT_TRUE(members.count("ver.bin"));
        // The tables must lie flat in the zip, because an archive with a member in a sub-folder is
        // refused on restore. The set was made without thumbnails, so no thumb table may appear
        // except the one whose name starts with thumbdefn.
        for (const std::string& member : members) {
            EXPECT_EQ(member.find('/'), std::string::npos) << member;
            std::string lower = member;
            // The parameter is an unsigned char because tolower is undefined for negative values,
            // which a plain char can give for bytes above 127.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_FALSE(lower.starts_with("thumb") && !lower.starts_with("thumbdefn")) << member;
        }
    }
    // The catalogue's own files went into the zip and left the unit folder.
    EXPECT_FALSE(fs::exists(unit / "Asset.dbf"));

    // Restore rows: each copied asset at its copy below the unit folder.
    CDBIDVector wanted;
    for (const std::int64_t id : ids)
        wanted.Add(id);
    std::vector<CDBRestoreAssetRec> restore;
    ASSERT_EQ(513, manager.GetRestoreAssets(&db, &wanted, &restore));
    ASSERT_EQ(restore.size(), 3u);
    for (const CDBRestoreAssetRec& row : restore)
        EXPECT_TRUE(fs::exists(fs::path(text::Utf16ToUtf8(row.SOURCE_LOC)))) << text::Utf16ToUtf8(row.SOURCE_LOC);

    // An update after b.jpg changed: a unit numbered 2 beside the first, holding only b.jpg.
    ASSERT_NO_FATAL_FAILURE(MarkModifiedAfterEveryUnit(ids[1]));

    // A new object, so that the set is found again through the stored list and not through what
    // the first run left in memory.
    CBackup update;
    Configure(update, 15);
    update.LoadBackupList();
    ASSERT_EQ(update.GetBackupList().size(), 1u);
    ASSERT_EQ(update.PrepareUpdate(update.GetBackupList().front()), 0);
    // The first unit of a set counts as 1, so its first update is number 2. The folder suffix is
    // one behind: both runs use day 15, and the second folder ends in "(1)".
    EXPECT_EQ(update.Current().UpdateNo, 2);
    ASSERT_TRUE(update.GetSizes());
    ASSERT_EQ(update.CheckSpaceAndPrepare(), 0);
    QuietPage second;
    ASSERT_TRUE(update.Run(&second));
    const fs::path next = dir.path() / "OrquilBK" / "OrquilBK_2026-12-15(1)";
    EXPECT_TRUE(fs::exists(next / relative / "2024" / "b.jpg"));
    // a.jpg and c.jpg have not changed since the first unit, so the update leaves them to it.
    EXPECT_FALSE(fs::exists(next / relative / "2024" / "a.jpg"));
    EXPECT_FALSE(fs::exists(next / relative / "2024" / "c.jpg"));
    CBackupInfo written;
    ASSERT_TRUE(ReadBackupInfoFile(U(next / "Orquil.bkup"), written));
    EXPECT_EQ(written.UpdateNo, 2);
    // The shared root id ties the update to its set; the restore tests select sets by it as well.
    EXPECT_EQ(written.RootID, update.GetBackupList().front().RootID);
}

TEST_F(BackupCatalogueTest, AFileThatLeftTheScopeIsRecordedWithoutACopyAndComesBackWhenItReturns)
{
    CBackup first;
    ASSERT_NO_FATAL_FAILURE(PrepareSet(first, 15));
    QuietPage page;
    ASSERT_TRUE(first.Run(&page));

    // c.jpg moves to a network root, which the set's scope of local roots leaves out.
    const std::int64_t shareTop =
        TopFolderOf(&db, AddCatalogRoot(&db, U(dir.path() / "share"), u"5E5E5E5E", u"Remote"));
    CDBAssetRec moved;
    moved.ASSET_ID = ids[2];
    std::uint32_t flags = 0;
    ASSERT_EQ(513, manager.GetAssetInfo(&db, &moved, &flags, nullptr));
    // Remembered so that the row can be put back where it was later in the test.
    const std::int64_t homeFolder = moved.FOLDER_ID;
    // Moves only the catalogue row. The file stays in its place on the disk, so it is there to be
    // copied again once the row is back. The row is read anew on each call, and the folder is the
    // single field marked for writing.
    auto moveTo = [&](std::int64_t folder) {
        CDBAssetRec edit;
        edit.ASSET_ID = ids[2];
        std::uint32_t read = 0;
        ASSERT_EQ(513, manager.GetAssetInfo(&db, &edit, &read, nullptr));
        edit.m_setMask = 0;
        edit.FOLDER_ID = folder;
        edit.SetBit(assetbits::FOLDER_ID);
        ASSERT_EQ(513, manager.EditAsset(&db, &edit));
    };
    ASSERT_NO_FATAL_FAILURE(moveTo(shareTop));

    // One full update of the set. The list is expected to hold one entry on the second call too,
    // when the set already has two units, so it shows sets and not single units.
    auto update = [&] {
        CBackup next;
        Configure(next, 15);
        next.LoadBackupList();
        ASSERT_EQ(next.GetBackupList().size(), 1u);
        ASSERT_EQ(next.PrepareUpdate(next.GetBackupList().front()), 0);
        ASSERT_TRUE(next.GetSizes());
        ASSERT_EQ(next.CheckSpaceAndPrepare(), 0);
        QuietPage quiet;
        ASSERT_TRUE(next.Run(&quiet));
    };
    ASSERT_NO_FATAL_FAILURE(update());

    // The update records c.jpg without a copy, so a restore of it does not bring c.jpg back.
    CDBIDVector wanted;
    for (const std::int64_t id : ids)
        wanted.Add(id);
    std::vector<CDBRestoreAssetRec> restore;
    ASSERT_EQ(513, manager.GetRestoreAssets(&db, &wanted, &restore));
    std::set<std::int64_t> restored;
    // Compared as a set of ids, so the order in which the rows come back does not matter.
    for (const CDBRestoreAssetRec& row : restore)
        restored.insert(row.ASSET_ID);
    EXPECT_EQ(restored, (std::set<std::int64_t>{ids[0], ids[1]}));

    // Back in the scope, unchanged, it is copied again by the next update.
    ASSERT_NO_FATAL_FAILURE(moveTo(homeFolder));
    // The row's modification time was never touched. c.jpg is due again only because the last unit
    // recorded it without a copy.
    ASSERT_NO_FATAL_FAILURE(update());
    const std::string relative = volume.relative_path().string();
    // The third unit of the same day, hence "(2)"; the suffix counts the folders made after the
    // first.
    const fs::path third = dir.path() / "OrquilBK" / "OrquilBK_2026-12-15(2)";
    EXPECT_TRUE(fs::exists(third / relative / "2024" / "c.jpg"));
    // Shows that this is still an update and not a new full copy: an unchanged file that stayed in
    // the scope is left out.
    EXPECT_FALSE(fs::exists(third / relative / "2024" / "a.jpg"));
    restore.clear();
    ASSERT_EQ(513, manager.GetRestoreAssets(&db, &wanted, &restore));
    EXPECT_EQ(restore.size(), 3u);
}

TEST_F(BackupCatalogueTest, AStoppedCatalogueCopyEndsAtOnceAndLeavesNoHalfFile)
{
    const fs::path target = dir.path() / "copy";
    fs::create_directories(target);
    // Read afresh at each call, so the same helper serves the complete copy and the stopped one.
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(target))
            names.insert(entry.path().filename().string());
        return names;
    };
    CBackupInfo record;
    // The whole copy first: how many files the catalogue has.
    std::vector<int> heard;
    // The callback's result means stop, the reverse of the progress pages, where true means go on.
    // Here it always returns false, so the copy runs to 100.
    ASSERT_EQ(kCatalogueOk, gateway.CopyCatalogue(record, U(target), [&](int percent) {
        heard.push_back(percent);
        return false;
    }));
    const std::size_t whole = listing().size();
    // With at least three files, a copy stopped after the first is clearly smaller than the whole.
    ASSERT_GE(whole, 3u);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_EQ(heard.back(), 100);
    // The folder is emptied so that files of the complete copy cannot be taken for files of the
    // stopped one.
    fs::remove_all(target);
    fs::create_directories(target);

    // Stopped once the first file is copied: nothing more is written, then or later.
    int asked = 0;
    // The counter stands left of the && and so goes up on every call. The first call never stops
    // the copy; a later one does as soon as some progress is reported.
    EXPECT_EQ(kCatalogueStopped, gateway.CopyCatalogue(record, U(target), [&](int percent) { return ++asked > 1 && percent > 0; }));
    const std::set<std::string> left = listing();
    EXPECT_LT(left.size(), whole);
    // The copy reports last once it has let go of the folder, so what stands now is the end.
    for (const std::string& name : left)
        EXPECT_FALSE(name.ends_with(".part")) << name;
}

TEST_F(BackupCatalogueTest, AFailedRunLeavesNoUnitRecord)
{
    CBackup backup;
    ASSERT_NO_FATAL_FAILURE(PrepareSet(backup, 16));
    // No zip plug-in: the run fails after the catalogue copy.
    SetArchivePlugInHost(nullptr);
    QuietPage page;
    EXPECT_FALSE(backup.Run(&page));
    // The host is shared by the whole process, so it is put back before the checks; a failing one
    // must not leave later code without it.
    SetArchivePlugInHost(&plugIns);
    // Two messages in this order: first the missing plug-in as the cause, then the failed zip as
    // its effect.
    EXPECT_EQ(page.messages, (std::vector<int>{IDS_BACKUP_NO_ZIP_PLUGIN, IDS_BACKUP_ZIP_FAILED}));
    // Neither a record in the catalogue nor a folder on the disk may remain, or a later update
    // could build on a unit that has no content.
    std::vector<CDBBackupUnitRec> units;
    ASSERT_EQ(513, manager.GetBackupList(&db, &units));
    EXPECT_TRUE(units.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "OrquilBK" / "OrquilBK_2026-12-16"));
}

/// Reads a UTF-16LE file without a signature.
std::u16string ReadUtf16(const fs::path& path)
{
    const std::string bytes = ReadFile(path);
    std::u16string text;
    // The low byte comes first, so the bytes 41 00 give U+0041. The casts to unsigned char keep
    // bytes above 127 from being widened as negative numbers. A single byte left at the end is
    // ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

TEST_F(BackupCatalogueTest, RestoresTheCatalogueAndItsFilesBesideTheCurrentOne)
{
    CBackup backup;
    ASSERT_NO_FATAL_FAILURE(PrepareSet(backup, 15));
    QuietPage page;
    ASSERT_TRUE(backup.Run(&page));
    const fs::path unit = fs::path(text::Utf16ToUtf8(backup.Current().BackupPath));
    const std::string relative = volume.relative_path().string();

    // After the backup: a.jpg is lost, b.jpg is overwritten, c.jpg's copy vanished from the unit,
    // and the catalogue gains an asset the backup does not know.
    fs::remove(volume / "2024" / "a.jpg");
    fs::remove(volume / "2024" / "[Originals]" / "a.jpg");
    WriteFile(volume / "2024" / "b.jpg", "changed");
    fs::remove(unit / relative / "2024" / "c.jpg");
    // Added after the backup, so the row must be missing from the restored catalogue; that is how
    // the test tells the two catalogues apart.
    CDBAssetRec late;
    late.FOLDER_ID = 0;
    {
        CDBAssetRec first;
        first.ASSET_ID = ids[0];
        std::uint32_t flags = 0;
        ASSERT_EQ(513, manager.GetAssetInfo(&db, &first, &flags, nullptr));
        // Placed in the same folder as a.jpg, a folder that the restored catalogue also has, so
        // that the later lookup fails for the name and not for the folder.
        late.FOLDER_ID = first.FOLDER_ID;
    }
    late.FILE_TP_ID = 2;
    late.NAME = u"late.jpg";
    ASSERT_EQ(513, manager.AddAsset(&db, &late));
    // Earlier restores left their folders: this one goes beside them.
    fs::create_directories(dir.path() / "Restore");
    fs::create_directories(dir.path() / "Restore1");

    CRestoreCatalogueGateway gateway(db);
    CRestore restore;
    restore.Setup(U(dir.path() / "catalog"), &gateway);
    // The log goes to the temporary folder, where another user planted a link of its name to a
    // file of this user's.
    const fs::path logs = dir.path() / "logs";
    fs::create_directories(logs);
    // Set before the restore exists, so that its log ends up in this test's own folder. The old
    // value comes back at the end of the scope.
    orquil::test::ScopedEnv temporary("TMPDIR", logs.string());
    WriteFile(dir.path() / "victim.txt", "mine");
    fs::create_symlink(dir.path() / "victim.txt", logs / "RestoreErrorLog.txt");
    ASSERT_TRUE(restore.AcceptBackupFile(U(unit / "Orquil.bkup")));
    EXPECT_EQ(restore.CheckBackupFolder(restore.Backup().BackupPath), 0);
    // Restore and Restore1 are taken, so the next free name is Restore2.
    EXPECT_EQ(restore.MakeRestoreFolderPath(), U(dir.path() / "Restore2"));
    QuietRestorePage restorePage;
    ASSERT_TRUE(restore.Run(&restorePage));
    EXPECT_TRUE(restorePage.messages.empty());

    EXPECT_EQ(ReadFile(volume / "2024" / "a.jpg"), std::string(3000, 'a'));
    EXPECT_EQ(ReadFile(volume / "2024" / "[Originals]" / "a.jpg"), std::string(2000, 'o'));
    EXPECT_EQ(ReadFile(volume / "2024" / "b.jpg"), std::string(1000, 'b'));
    // The working folder is used up by a successful restore, while the older ones beside it are
    // left alone.
    EXPECT_FALSE(fs::exists(dir.path() / "Restore2"));
    EXPECT_TRUE(fs::exists(dir.path() / "Restore1"));
    // The catalogue is the backed-up one: the late asset is gone.
    std::int64_t found = 0;
    EXPECT_EQ(1017, manager.GetAssetID(&db, late.FOLDER_ID, u"late.jpg", &found));
    // One log entry, for the copy that vanished.
    ASSERT_TRUE(restore.HasErrors());
    const fs::path logPath(text::Utf16ToUtf8(restore.LogPath()));
    EXPECT_EQ(logPath.filename(), "RestoreErrorLog.txt");
    // The log lies one folder deeper than the temporary folder, in a folder open only to its
    // owner. The link planted under the log's plain name is therefore never on the path that is
    // written.
    EXPECT_EQ(logPath.parent_path().parent_path(), logs);
    EXPECT_EQ(fs::status(logPath.parent_path()).permissions(), fs::perms::owner_all);
    const std::u16string log = ReadUtf16(logPath);
    // The whole text is compared, so it also proves that a.jpg and b.jpg caused no entry.
    EXPECT_EQ(log, u"These items could not be restored:\nNot restored: " + U(volume / "2024" / "c.jpg") + u"\n");
    EXPECT_EQ(ReadFile(dir.path() / "victim.txt"), "mine");
    EXPECT_TRUE(fs::is_symlink(logs / "RestoreErrorLog.txt"));
}

TEST_F(BackupCatalogueTest, ARestoreBringsBackNamesThatDifferOnlyInCaseAndWritesThroughLinks)
{
    // A.jpg beside a.jpg: one copy would do for both on a disk that ignores case. b.jpg is a link
    // to a picture kept elsewhere.
    WriteFile(volume / "2024" / "A.jpg", "upper");
    // Needs a file system that tells upper and lower case apart; otherwise this would overwrite
    // a.xmp and the two pictures would be one file.
    WriteFile(volume / "2024" / "A.xmp", "upper sidecar");
    const fs::path kept = dir.path() / "elsewhere" / "b.jpg";
    fs::create_directories(kept.parent_path());
    // The picture is moved away first and the link then takes its name, so the catalogue's path to
    // b.jpg stays valid while the bytes lie elsewhere.
    fs::rename(volume / "2024" / "b.jpg", kept);
    fs::create_symlink(kept, volume / "2024" / "b.jpg");
    CDBAssetRec first;
    first.ASSET_ID = ids[0];
    std::uint32_t flags = 0;
    ASSERT_EQ(513, manager.GetAssetInfo(&db, &first, &flags, nullptr));
    // The row records 5 bytes, the length of "upper".
    CDBAssetRec upper = PictureRow(first.FOLDER_ID, u"A.jpg", 5);
    ASSERT_EQ(513, manager.AddAsset(&db, &upper));

    CBackup backup;
    ASSERT_NO_FATAL_FAILURE(PrepareSet(backup, 15));
    QuietPage page;
    ASSERT_TRUE(backup.Run(&page));
    EXPECT_TRUE(page.messages.empty());
    // Every path in the unit is folded to one case and inserted. A second path that folds to the
    // same text makes the insertion fail, so all names in the unit must differ by more than case.
    std::set<std::u16string> folded;
    for (const auto& item : fs::recursive_directory_iterator(fs::path(text::Utf16ToUtf8(backup.Current().BackupPath))))
        EXPECT_TRUE(folded.insert(text::FoldCase(U(item.path()))).second) << item.path();

    // All four are overwritten, so that old content found afterwards can only have come from the
    // unit.
    for (const char* name : {"a.jpg", "a.xmp", "A.jpg", "A.xmp"})
        WriteFile(volume / "2024" / name, "changed since");
    WriteFile(kept, "changed since");

    CRestoreCatalogueGateway restoreGateway(db);
    CRestore restore;
    restore.Setup(U(dir.path() / "catalog"), &restoreGateway);
    ASSERT_TRUE(restore.AcceptBackupFile(U(fs::path(text::Utf16ToUtf8(backup.Current().BackupPath)) / "Orquil.bkup")));
    EXPECT_EQ(restore.CheckBackupFolder(restore.Backup().BackupPath), 0);
    QuietRestorePage restorePage;
    ASSERT_TRUE(restore.Run(&restorePage));
    EXPECT_FALSE(restore.HasErrors());

    EXPECT_EQ(ReadFile(volume / "2024" / "a.jpg"), std::string(3000, 'a'));
    EXPECT_EQ(ReadFile(volume / "2024" / "a.xmp"), "<x:xmpmeta/>");
    EXPECT_EQ(ReadFile(volume / "2024" / "A.jpg"), "upper");
    EXPECT_EQ(ReadFile(volume / "2024" / "A.xmp"), "upper sidecar");
    // The link stays and the picture it leads to is the one backed up.
    EXPECT_TRUE(fs::is_symlink(volume / "2024" / "b.jpg"));
    // Read at the real place and not through the link, which proves that the restore wrote through
    // it.
    EXPECT_EQ(ReadFile(kept), std::string(1000, 'b'));
    // A copy may bear another name inside the unit to avoid the clash, but that name must not come
    // back to the volume.
    EXPECT_FALSE(fs::exists(volume / "2024" / "A(1).jpg"));
}

TEST_F(BackupCatalogueTest, TheFinishPageOffersWhatWasNotRestoredAsTheProgramsLink)
{
    CBackup backup;
    ASSERT_NO_FATAL_FAILURE(PrepareSet(backup, 15));
    QuietPage page;
    ASSERT_TRUE(backup.Run(&page));
    // A copy that vanished from the unit is the one item the restore cannot bring back.
    const fs::path unit = fs::path(text::Utf16ToUtf8(backup.Current().BackupPath));
    fs::remove(unit / volume.relative_path() / "2024" / "c.jpg");
    CRestoreCatalogueGateway gateway(db);
    CRestore restore;
    restore.Setup(U(dir.path() / "catalog"), &gateway);
    // Sends the log to the test's folder. The link on the finish page later hands over its path.
    restore.SetLogFolder(U(dir.path()));
    ASSERT_TRUE(restore.AcceptBackupFile(U(unit / "Orquil.bkup")));
    QuietRestorePage restorePage;
    ASSERT_TRUE(restore.Run(&restorePage));
    ASSERT_TRUE(restore.HasErrors());
    ASSERT_FALSE(restore.LogPath().empty());

    std::vector<std::u16string> opened;
    RestoreWizardServices services;
    // Records the path instead of opening a viewer. The vector is a local, declared above the
    // wizard so that it outlives it.
    services.openLog = [&](const std::u16string& path) { opened.push_back(path); };
    CRestoreWizard wizard(restore, {}, services, nullptr);
    wizard.show();
    // Goes straight to the finish page, index 3. The restore has already run above, so the page
    // only has to show its result.
    ASSERT_TRUE(wizard.SetActivePage(3));
    // Lets the pending layout and show events run; the visibility and height checked below depend
    // on them.
    QCoreApplication::processEvents();
    auto* link = dynamic_cast<CHyperLinkWnd*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_RESTORE_LOG_LINK));
    ASSERT_NE(link, nullptr) << "the program's link window, not a button";
    EXPECT_TRUE(link->isVisible()) << "shown when something was not restored";
    EXPECT_GT(link->height(), 0) << "the page's layout gives the link its line";
    EXPECT_EQ(link->GetWindowText(), u"View the list of items that were not restored");
    link->repaint(); // drawn, as the user sees it before clicking
    // Aims at the middle of the text, as the rectangle gives it after drawing: edges at 10 and 110
    // would give 60.
    const RECT text = link->GetTextRect();
    const LPARAM onText = MAKELPARAM((text.left + text.right) / 2, (text.top + text.bottom) / 2);
    // A click as the link receives it: the pointer moves onto the text, then the button goes down
    // and up at the same point.
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP})
        link->WindowProc(message, 0, onText);
    // Exactly one entry, so the three messages together open the log once.
    EXPECT_EQ(opened, (std::vector<std::u16string>{restore.LogPath()}));
}

TEST_F(BackupCatalogueTest, ARestoreTakesEachFileFromTheChosenBackupsOwnSet)
{
    // Set A, then set B somewhere else, then an update of set A holding only b.jpg: a.jpg's
    // newest copy lies in set B, whose media are gone when set A's update is restored.
    CBackup first;
    ASSERT_NO_FATAL_FAILURE(PrepareSet(first, 15));
    QuietPage page;
    ASSERT_TRUE(first.Run(&page));
    const fs::path firstUnit = fs::path(text::Utf16ToUtf8(first.Current().BackupPath));
    // Units are stamped with the real time, in whole seconds of the catalogue's clock.
    WaitForTheCataloguesNextSecond();

    CBackup other;
    // Written out instead of using PrepareSet, because that helper always puts the set into the
    // first location and this one has to lie elsewhere.
    Configure(other, 16);
    other.PrepareNewSet(kNoThumbnails, kImageFiles, kScopeLocalRoots, {});
    ASSERT_EQ(other.ApplyLocation(U(dir.path() / "OtherBK")), 0);
    other.GetSizes();
    ASSERT_EQ(other.CheckSpaceAndPrepare(), 0);
    ASSERT_TRUE(other.Run(&page));
    const fs::path otherUnit = fs::path(text::Utf16ToUtf8(other.Current().BackupPath));
    WaitForTheCataloguesNextSecond();

    // Same length but another letter, so the restored b.jpg shows whether it came from the update
    // or from an older unit.
    WriteFile(volume / "2024" / "b.jpg", std::string(1000, 'B'));
    ASSERT_NO_FATAL_FAILURE(MarkModifiedAfterEveryUnit(ids[1]));
    CBackup update;
    Configure(update, 17);
    update.LoadBackupList();
    // Two sets are listed by now. The right one is found by its root id, so the order of the list
    // plays no part.
    const auto setA = std::find_if(update.GetBackupList().begin(), update.GetBackupList().end(),
                                   [&](const CBackupInfo& unit) { return unit.RootID == first.Current().RootID; });
    ASSERT_NE(setA, update.GetBackupList().end());
    ASSERT_EQ(update.PrepareUpdate(*setA), 0);
    ASSERT_TRUE(update.GetSizes());
    ASSERT_EQ(update.CheckSpaceAndPrepare(), 0);
    ASSERT_TRUE(update.Run(&page));
    const fs::path updateUnit = fs::path(text::Utf16ToUtf8(update.Current().BackupPath));
    const std::string relative = volume.relative_path().string();
    // The precondition of the test: the chosen unit does not hold a.jpg itself, so the restore has
    // to look further for it.
    ASSERT_FALSE(fs::exists(updateUnit / relative / "2024" / "a.jpg"));

    // Removes set B, which holds the newest copy of a.jpg. A restore that simply took the newest
    // copy would now fail to find it.
    fs::remove_all(otherUnit);
    fs::remove(volume / "2024" / "a.jpg");
    fs::remove(volume / "2024" / "b.jpg");
    CRestoreCatalogueGateway catalogues(db);
    CRestore restore;
    restore.Setup(U(dir.path() / "catalog"), &catalogues);
    restore.SetLogFolder(U(dir.path()));
    ASSERT_TRUE(restore.AcceptBackupFile(U(updateUnit / "Orquil.bkup")));
    QuietRestorePage restorePage;
    ASSERT_TRUE(restore.Run(&restorePage));
    EXPECT_TRUE(restorePage.messages.empty());
    EXPECT_FALSE(restore.HasErrors()) << "nothing is missing from set A";
    EXPECT_EQ(ReadFile(volume / "2024" / "a.jpg"), std::string(3000, 'a')) << "from set A's first unit";
    EXPECT_EQ(ReadFile(volume / "2024" / "b.jpg"), std::string(1000, 'B')) << "from set A's update";
    // The older unit of set A is only read; its copy is still there after the restore.
    EXPECT_TRUE(fs::exists(firstUnit / relative / "2024" / "a.jpg"));
}

TEST_F(BackupCatalogueTest, ARestoredCatalogueThatDoesNotRecordTheChosenBackupRestoresNoFile)
{
    CBackup backup;
    ASSERT_NO_FATAL_FAILURE(PrepareSet(backup, 15));
    QuietPage page;
    ASSERT_TRUE(backup.Run(&page));
    const fs::path unit = fs::path(text::Utf16ToUtf8(backup.Current().BackupPath));
    // Taken away so that any file restored despite the refusal would show up again.
    fs::remove(volume / "2024" / "a.jpg");
    CRestoreCatalogueGateway catalogues(db);
    CRestore restore;
    restore.Setup(U(dir.path() / "catalog"), &catalogues);
    ASSERT_TRUE(restore.AcceptBackupFile(U(unit / "Orquil.bkup")));
    // The information file names a unit the zipped catalogue never recorded.
    CBackupInfo stranger = restore.Backup();
    // The catalogue has recorded a single unit, so an id 1000 higher belongs to none. The altered
    // record replaces the one that AcceptBackupFile had read.
    stranger.UnitID += 1000;
    restore.SetBackup(stranger);
    QuietRestorePage restorePage;
    EXPECT_FALSE(restore.Run(&restorePage));
    // One message and a stop before the files: a.jpg stays missing and the catalogue's folder
    // still stands.
    EXPECT_EQ(restorePage.messages, std::vector<int>{IDS_RESTORE_UNIT_NOT_RECORDED});
    EXPECT_FALSE(fs::exists(volume / "2024" / "a.jpg"));
    EXPECT_TRUE(fs::exists(dir.path() / "catalog"));
}

TEST_F(BackupCatalogueTest, AFailedRestoreLeavesTheCatalogueAsItWas)
{
    CBackup backup;
    // Only the catalogue is backed up, since every case below fails before any picture would be
    // restored.
    ASSERT_NO_FATAL_FAILURE(PrepareSet(backup, 17, kCatalogueOnly, 0));
    QuietPage page;
    ASSERT_TRUE(backup.Run(&page));
    const fs::path unit = fs::path(text::Utf16ToUtf8(backup.Current().BackupPath));

    // Each case prepares one failure and names the messages it leads to. A cancelled run shows
    // none, because the user asked for it.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<int> messages;
        int cancelAt;
    };
    const fs::path zip = unit / "OrquilDB.zip";
    const std::string zipBytes = ReadFile(zip);
    const Case cases[] = {
        {"damaged archive", [&] { WriteFile(zip, "PK not really"); }, {IDS_RESTORE_ZIP_UNREADABLE}, -1},
        {"no zip plug-in", [&] { SetArchivePlugInHost(nullptr); }, {IDS_RESTORE_NO_ZIP_PLUGIN}, -1},
        {"cancelled while unpacking", [] {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the good archive back before each case, so the damage done by the first does not
        // reach the next ones.
        WriteFile(zip, zipBytes);
        c.arrange();
        CRestoreCatalogueGateway gateway(db);
        CRestore restore;
        restore.Setup(U(dir.path() / "catalog"), &gateway);
        ASSERT_TRUE(restore.AcceptBackupFile(U(unit / "Orquil.bkup")));
        QuietRestorePage restorePage;
        // With 1 the first progress report already stops the run; with -1 the page never stops it.
        restorePage.cancelAt = c.cancelAt;
        EXPECT_FALSE(restore.Run(&restorePage));
        // Done after every case, although just one takes the host away, so that no case has to
        // clean up for itself.
        SetArchivePlugInHost(&plugIns);
        EXPECT_EQ(restorePage.messages, c.messages);
        // The failed run must remove its working folder. This also keeps the name free for the
        // next case.
        EXPECT_FALSE(fs::exists(dir.path() / "Restore"));
        // The current catalogue still answers with its assets.
        CDBAssetRec asset;
        asset.ASSET_ID = ids[0];
        std::uint32_t flags = 0;
        EXPECT_EQ(513, manager.GetAssetInfo(&db, &asset, &flags, nullptr));
    }

    // A backup information file of another unit is refused at the check.
    CRestore other;
    CBackupInfo foreign = backup.Current();
    // One higher than the id in the unit's own information file, so the folder exists but does not
    // match the chosen backup. A folder that does not exist gets a different message.
    foreign.UnitID += 1;
    other.SetBackup(foreign);
    EXPECT_EQ(other.CheckBackupFolder(U(unit)), IDS_RESTORE_INFO_WRONG);
    EXPECT_EQ(other.CheckBackupFolder(U(dir.path() / "nowhere")), IDS_RESTORE_NO_FOLDER);
}

TEST_F(BackupCatalogueTest, TheRestoreWizardRestoresAListedBackup)
{
    CBackup backup;
    ASSERT_NO_FATAL_FAILURE(PrepareSet(backup, 18));
    QuietPage page;
    ASSERT_TRUE(backup.Run(&page));
    fs::remove(volume / "2024" / "b.jpg");

    window::CScriptedPromptService prompts;
    window::CScopedPromptService scoped(&prompts);
    // A single answer is queued, and the count at the end confirms that the wizard put a single
    // question.
    prompts.QueueAnswer(IDYES);
    std::vector<CBackupInfo> units;
    ASSERT_EQ(513, gateway.GetBackupList(units));
    CRestoreCatalogueGateway catalogues(db);
    CRestore restore;
    restore.Setup(U(dir.path() / "catalog"), &catalogues);
    restore.SetLogFolder(U(dir.path()));
    // The backed-up drive is on no present drive: the mapping is asked, and left as it is.
    restore.SetVolumeProvider(
        std::make_shared<ListedVolumes>(std::vector<VolumeInfo>{MountedVolume(u"/mnt/other", 0x5555AAAA)}));
    int mappings = 0;
    // Answers the drive mapping without changing a row. The counter proves that the wizard asked
    // once and did not pass over the unknown drive.
    maintenance::SetDriveMappingRunner([&](maintenance::CMapImportedDrivesDlg& dialog) {
        ++mappings;
        EXPECT_EQ(dialog.RowText(0, 1).toStdString(), "(no drive)");
        return true;
    });
    // Plays the user: it presses the wizard's buttons and checks each page on the way. Its result
    // is what RunRestoreWizard returns, so the 1 expected below means that Finish was accepted.
    SetRestoreWizardRunner([&](CRestoreWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        ShotWindow(wizard, "restore-welcome", "ORQUIL_MAINTENANCE_SHOTS");
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_EQ(wizard.GetActiveIndex(), 1);
        ShotWindow(wizard, "restore-options", "ORQUIL_MAINTENANCE_SHOTS");
        // The catalogue's own backup is chosen at once.
        EXPECT_EQ(wizard.GetWizardButtons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        auto* location = qobject_cast<QLabel*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_RESTORE_LOCATION));
        EXPECT_EQ(location->text().toStdU16String(), backup.Current().BackupPath);
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        // Next starts the restore and the finish page comes later, so events have to be served
        // until the index is 3.
        EXPECT_TRUE(orquil::test::ServeEventsUntil([&] { return wizard.GetActiveIndex() == 3; }));
        auto* title = qobject_cast<QLabel*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_RESTORE_FINISH_TITLE));
        EXPECT_EQ(title->text().toStdString(), "The catalogue was restored");
        // There is nothing left to cancel once the catalogue has been replaced.
        EXPECT_FALSE(wizard.CancelButton()->isEnabled());
        ShotWindow(wizard, "restore-finish", "ORQUIL_MAINTENANCE_SHOTS");
        return wizard.PressButton(ui::PSBTN_FINISH) ? 1 : 0;
    });
    EXPECT_EQ(RunRestoreWizard(restore, units, nullptr), 1);
    // Both runners capture locals of this test and are kept outside it, so they are removed before
    // it ends.
    SetRestoreWizardRunner({});
    maintenance::SetDriveMappingRunner({});
    EXPECT_EQ(mappings, 1);
    EXPECT_EQ(ReadFile(volume / "2024" / "b.jpg"), std::string(1000, 'b'));
    ASSERT_EQ(prompts.Questions().size(), 1u);
}

TEST_F(BackupCatalogueTest, AnArchiveWithAMemberOutsideItsFolderIsRefusedWhole)
{
    if (!HaveProgram("/usr/bin/7z"))
        GTEST_SKIP() << "7z is not installed";
    const fs::path source = dir.path() / "members";
    fs::create_directories(source / "sub");
    WriteFile(source / "Asset.dbf", "table");
    WriteFile(source / "sub" / "x.dbf", "elsewhere");
    const fs::path zip = dir.path() / "OrquilDB.zip";
    // A zip whose second member lies in a sub-folder, as a foreign or damaged backup could hold.
    const int made = RunInChild([&] {
        // The folder is changed in the child process only, so the test's own working directory
        // stays as it is. It has to be the source folder, because the relative names passed to 7z
        // become the member names in the zip.
        if (chdir(source.c_str()) != 0)
            return 1;
        const std::string out = zip.string();
        const char* argv[] = {"/usr/bin/7z", "a", "-tzip", "-bd", "-bso0", out.c_str(), "Asset.dbf", "sub/x.dbf", nullptr};
        // execv returns only if it fails, so the return below it reports that the program could
        // not be started.
        execv(argv[0], const_cast<char* const*>(argv));
        return 127;
    });
    ASSERT_EQ(made, 0);
    const fs::path target = dir.path() / "Restore";
    fs::create_directories(target);
    const auto archive = MakePlugInRestoreArchive();
    EXPECT_EQ(archive->Extract(U(zip), U(target), {}), IRestoreArchive::Unreadable);
    // Asset.dbf itself is harmless and comes first, yet it may not be unpacked either: the names
    // are judged before anything is left in the folder.
    EXPECT_TRUE(fs::is_empty(target));

    // Without the nested member the same archive unpacks.
    fs::remove(zip);
    const auto archiver = MakePlugInArchiver();
    ASSERT_EQ(archiver->Zip(U(zip), {{U(source / "Asset.dbf"), u"Asset.dbf"}}, [](std::int64_t, std::int64_t) { return true; }),
              IBackupArchiver::Ok);
    // The same archive object is used after its refusal, so a refused zip leaves nothing behind in
    // it that spoils the next one.
    EXPECT_EQ(archive->Extract(U(zip), U(target), {}), IRestoreArchive::Ok);
    EXPECT_EQ(ReadFile(target / "Asset.dbf"), "table");
}

TEST_F(BackupCatalogueTest, TheUnpackedTablesNotTheirZipMustFitTheFreeSpace)
{
    // 100 000 blanks pack into a few hundred bytes: the zip's own size says nothing of the need.
    const fs::path source = dir.path() / "members";
    fs::create_directories(source);
    WriteFile(source / "Asset.dbf", std::string(100'000, ' '));
    const fs::path zip = dir.path() / "OrquilDB.zip";
    ASSERT_EQ(MakePlugInArchiver()->Zip(U(zip), {{U(source / "Asset.dbf"), u"Asset.dbf"}},
                                        [](std::int64_t, std::int64_t) { return true; }),
              IBackupArchiver::Ok);
    // Fixes the premise of the cases: at less than 5,000 bytes the zip would fit into 50,000 many
    // times over, while the table of 100,000 would not.
    ASSERT_LT(fs::file_size(zip), 5'000u);
    struct Case {
        const char* name;
        // An empty value stands for a volume that cannot report its free space. The cases expect
        // this to be treated as too little.
        std::optional<std::uint64_t> free;
        IRestoreArchive::Result expected;
    } cases[] = {
        {"room for the zip twice over, not for the table", 50'000, IRestoreArchive::NoRoom},
        {"a volume that cannot tell", std::nullopt, IRestoreArchive::NoRoom},
        {"exactly the table", 100'000, IRestoreArchive::Ok},
    };
    for (const Case& c : cases) {
        // The loop variable is a reference into the array, so subtracting the array's start gives
        // the index: Restore-0, Restore-1 and Restore-2. With a copy the subtraction would be
        // meaningless.
        const fs::path target = dir.path() / ("Restore-" + std::to_string(&c - cases));
        fs::create_directories(target);
        std::u16string asked;
        const auto archive = MakePlugInRestoreArchive([&](const std::u16string& folder) {
            asked = folder;
            return c.free;
        });
        EXPECT_EQ(archive->Extract(U(zip), U(target), {}), c.expected) << c.name;
        // Also proves that the callback was called at all, since the text starts out empty.
        EXPECT_EQ(asked, U(target)) << c.name << ": the restore folder's volume is asked";
        // A refusal comes before the first byte is written, so the folder has content only in the
        // case that succeeds.
        EXPECT_EQ(fs::is_empty(target), c.expected != IRestoreArchive::Ok) << c.name;
    }

    // The run shows the no-room message and leaves no restore folder behind.
    const fs::path unit = dir.path() / "unit";
    fs::create_directories(unit);
    fs::copy_file(zip, unit / "OrquilDB.zip");
    CBackupInfo backup;
    backup.BackupPath = U(unit);
    backup.RootFlags = 1 | 8;
    // Lies one level deeper, so the restore folder made beside it would be place/Restore, apart
    // from the folders that the cases above have created.
    const fs::path catalogue = dir.path() / "place" / "Catalogue";
    fs::create_directories(catalogue);
    CRestoreCatalogueGateway gateway(db);
    CRestore restore;
    restore.Setup(U(catalogue), &gateway);
    restore.SetBackup(backup);
    // Reports the same 50,000 bytes as the first case, this time through a whole run instead of a
    // direct call.
    restore.SetArchive(MakePlugInRestoreArchive([](const std::u16string&) { return std::uint64_t{50'000}; }));
    QuietRestorePage page;
    EXPECT_FALSE(restore.Run(&page));
    EXPECT_EQ(page.messages, std::vector<int>{IDS_RESTORE_NO_ROOM});
    EXPECT_FALSE(fs::exists(dir.path() / "place" / "Restore"));
    EXPECT_TRUE(fs::exists(catalogue));
}

// A picture whose path is too long for the backup is copied under its ID name; its sidecar and
// originals copy must lie where the restore looks beside that name, or a restore loses them.
TEST_F(BackupCatalogueTest, ARestoreBringsBackTheSidecarAndOriginalsOfAPictureBackedUpUnderItsIdName)
{
    // 200 characters are allowed for one folder name, but together with the unit's path they make
    // the copy's path longer than the backup accepts.
    const std::u16string deepName(200, u'd');
    const fs::path deep = volume / "2024" / text::Utf16ToUtf8(deepName);
    fs::create_directories(deep / "[Originals]");
    WriteFile(deep / "x.jpg", "deep picture");
    WriteFile(deep / "x.xmp", "deep sidecar");
    WriteFile(deep / "[Originals]" / "x.jpg", "deep original");
    WriteFile(deep / "[Originals]" / "x.jpg.xmp", "deep original sidecar");
    // An extension too long to keep on an ID name, with a sidecar named after the whole name.
    WriteFile(deep / "y.verylongext", "long picture");
    WriteFile(deep / "y.verylongext.xmp", "long sidecar");
    CDBAssetRec first;
    first.ASSET_ID = ids[0];
    std::uint32_t flags = 0;
    ASSERT_EQ(513, manager.GetAssetInfo(&db, &first, &flags, nullptr));
    CDBFolderRec folder;
    folder.PRNT_ID = first.FOLDER_ID;
    folder.NAME = deepName;
    ASSERT_EQ(513, manager.AddFolder(&db, &folder));
    // The 12 recorded bytes are the length of "deep picture"; "long picture" has the same length,
    // so the copied row below fits as well.
    CDBAssetRec picture = PictureRow(folder.FOLDER_ID, u"x.jpg", 12);
    ASSERT_EQ(513, manager.AddAsset(&db, &picture));
    CDBAssetRec longPicture = picture;
    // Adding the first picture filled in its id, and the copy carries it along. It is cleared so
    // that the second picture becomes a row of its own.
    longPicture.ASSET_ID = 0;
    longPicture.NAME = u"y.verylongext";
    ASSERT_EQ(513, manager.AddAsset(&db, &longPicture));

    CBackup backup;
    ASSERT_NO_FATAL_FAILURE(PrepareSet(backup, 15));
    QuietPage page;
    ASSERT_TRUE(backup.Run(&page));
    EXPECT_TRUE(page.messages.empty());
    const fs::path unit = fs::path(text::Utf16ToUtf8(backup.Current().BackupPath));
    const std::string id = std::to_string(picture.ASSET_ID);
    // Confirms that the long path really led to an ID name, as in 57.jpg for the asset 57,
    // directly in the unit folder. Without this the rest of the test would prove nothing about
    // such names.
    ASSERT_EQ(ReadFile(unit / (id + ".jpg")), "deep picture");

    for (const char* name :
         {"x.jpg", "x.xmp", "[Originals]/x.jpg", "[Originals]/x.jpg.xmp", "y.verylongext", "y.verylongext.xmp"})
        WriteFile(deep / name, "changed since");

    ASSERT_NO_FATAL_FAILURE(RestoreWithoutErrors(unit));
    EXPECT_EQ(ReadFile(deep / "x.jpg"), "deep picture");
    EXPECT_EQ(ReadFile(deep / "x.xmp"), "deep sidecar");
    EXPECT_EQ(ReadFile(deep / "[Originals]" / "x.jpg"), "deep original");
    EXPECT_EQ(ReadFile(deep / "[Originals]" / "x.jpg.xmp"), "deep original sidecar");
    EXPECT_EQ(ReadFile(deep / "y.verylongext"), "long picture");
    EXPECT_EQ(ReadFile(deep / "y.verylongext.xmp"), "long sidecar");
    // The sidecar belongs to the whole name, so it returns as y.verylongext.xmp. A y.xmp would
    // mean that the extension had been cut off on the way back.
    EXPECT_FALSE(fs::exists(deep / "y.xmp"));
}

// Each restored file gets the read-only state and hidden mark its row records, whatever the file
// found at its place had.
TEST_F(BackupCatalogueTest, ARestoredFileKeepsTheReadOnlyAndHiddenStateItsRowRecords)
{
    const std::u16string probe = U(volume / "2024" / "c.jpg");
    // Tries the mark on a file that the test does not otherwise use; where the file system cannot
    // keep it, the test is skipped instead of failing.
    if (!SetHiddenMark(probe, true))
        GTEST_SKIP() << "the file system keeps no extended attributes";
    ASSERT_TRUE(SetHiddenMark(probe, false));
    // a.jpg is recorded read-only and hidden, b.jpg as neither.
    CDBAssetRec marked;
    marked.ASSET_ID = ids[0];
    std::uint32_t flags = 0;
    ASSERT_EQ(513, manager.GetAssetInfo(&db, &marked, &flags, nullptr));
    // Clears the marks left from reading, so the edit writes the two states set here and nothing
    // else.
    marked.m_setMask = 0;
    marked.ISREADONLY = 1;
    marked.ISHIDDEN = 1;
    marked.SetBit(assetbits::ISREADONLY);
    marked.SetBit(assetbits::ISHIDDEN);
    ASSERT_EQ(513, manager.EditAsset(&db, &marked));
    CBackup backup;
    ASSERT_NO_FATAL_FAILURE(PrepareSet(backup, 15));
    QuietPage page;
    ASSERT_TRUE(backup.Run(&page));
    const fs::path unit = fs::path(text::Utf16ToUtf8(backup.Current().BackupPath));

    // Since then a.jpg was made writable and unmarked, b.jpg read-only and marked hidden.
    const fs::path a = volume / "2024" / "a.jpg";
    const fs::path b = volume / "2024" / "b.jpg";
    // Looks at the owner's write permission alone, the one that the steps below add and remove.
    const auto writable = [](const fs::path& file) {
        return (fs::status(file).permissions() & fs::perms::owner_write) != fs::perms::none;
    };
    fs::permissions(a, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(SetHiddenMark(U(a), false));
    // All three write permissions are taken away, so b.jpg is read-only for everyone and the
    // restore has to replace a file in that state.
    fs::permissions(b, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_TRUE(SetHiddenMark(U(b), true));

    ASSERT_NO_FATAL_FAILURE(RestoreWithoutErrors(unit));
    EXPECT_EQ(ReadFile(a), std::string(3000, 'a'));
    EXPECT_EQ(ReadFile(b), std::string(1000, 'b'));
    // Both files end up opposite to how they were found: a.jpg read-only and hidden again, b.jpg
    // writable and unmarked, as their rows had it at the backup.
    EXPECT_FALSE(writable(a));
    EXPECT_TRUE(HasHiddenMark(U(a)));
    EXPECT_TRUE(writable(b));
    EXPECT_FALSE(HasHiddenMark(U(b)));
    fs::permissions(a, fs::perms::owner_write, fs::perm_options::add);
}

} // namespace
} // namespace orquil::test
