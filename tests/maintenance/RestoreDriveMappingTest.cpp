// The restore's drive mapping over a scripted restored catalogue and drive list: roots on their
// own drive pass without a question, the others are asked (with a guess), written as chosen, and
// a cancel stops the restore. Special folders that moved since the backup are rebound. A unit
// folder on media that can be taken out is found on whichever removable drive holds it now. The
// thumbnail tables come across in blocks, an incomplete set of them not at all.
#include "BackupTestFakes.h"
#include "MaintenanceTestSupport.h"
#include "tests/maintenance/BackupTestFakes.h"

#include "maintenance/BackupInfoFile.h"
#include "maintenance/CBackup.h"
#include "maintenance/CRestore.h"
#include "core/Volumes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace orquil::test {
namespace {

using namespace orquil::backup;
using backupfakes::PutFile;

CDBFolderRootRec LocalRoot(std::int64_t id, const std::u16string& path, const std::u16string& disc)
{
    CDBFolderRootRec root;
    root.FOLD_RT_ID = id;
    root.NAME = path;
    root.SYS_PATH = path;
    root.DISC_ID = disc;
    root.ROOT_TYPE = u"Local";
    return root;
}

class RestoredRoots : public IRestoreCatalogue {
public:
    std::vector<CDBFolderRootRec> roots;
    std::vector<CDBFolderRootRec> written;
    int TryOpen(const std::u16string&) override { return 513; }
    int GetRestoreAssets(const std::u16string&, const CBackupInfo&, std::vector<CBackupAsset>&) override
    {
        return 513;
    }
    int Swap(const std::u16string&) override { return 513; }
    int GetLocalRoots(const std::u16string&, std::vector<CDBFolderRootRec>& out) override
    {
        out = roots;
        return 513;
    }
    int EditRoot(const std::u16string&, const CDBFolderRootRec& root) override
    {
        written.push_back(root);
        return 513;
    }
    std::vector<std::vector<std::u16string>> rebound; // folder, old place, new place
    int RebindSpecialFolder(const std::u16string& folder, const std::u16string& oldPath,
                            const std::u16string& newPath) override
    {
        rebound.push_back({folder, oldPath, newPath});
        return 1017; // a failure changes nothing for the restore
    }
};

class MappingPage : public IRestoreProgress {
public:
    using Answer = std::function<bool(const std::vector<CDBFolderRootRec>&, const std::vector<CDBFolderRootRec>&,
                                      std::map<std::u16string, std::int64_t>&)>;
    Answer answer;
    int asked = 0;
    void SetRange(int, int) override {}
    bool SetPos(int) override { return true; }
    void ShowMessage(int) override {}
    bool MapDrives(const std::vector<CDBFolderRootRec>& roots, const std::vector<CDBFolderRootRec>& drives,
                   std::map<std::u16string, std::int64_t>& map) override
    {
        ++asked;
        return answer ? answer(roots, drives, map) : true;
    }
};

VolumeInfo Volume(const std::u16string& root, DWORD serial, bool removable = false)
{
    VolumeInfo info = MountedVolume(root, serial, removable);
    info.label = u"Data";
    info.fsType = "ext4";
    return info;
}

class RestoreDriveMappingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        restore.Setup(u"/catalogs/Default/", &catalogue);
        restore.SetVolumeProvider(volumes);
        volumes->volumes = {Volume(u"/data", 0xABCD), Volume(u"/usb", 0x1234, true)};
    }
    RestoredRoots catalogue;
    std::shared_ptr<ListedVolumes> volumes = std::make_shared<ListedVolumes>();
    MappingPage page;
    CRestore restore;
};

TEST_F(RestoreDriveMappingTest, RootsOnTheirOwnDrivesPassWithoutAQuestion)
{
    catalogue.roots = {LocalRoot(1, u"/data", u"0000ABCD")};
    EXPECT_TRUE(restore.RemapDrives(u"/restore/", &page));
    EXPECT_EQ(0, page.asked);
    EXPECT_TRUE(catalogue.written.empty());
}

TEST_F(RestoreDriveMappingTest, TheOthersAreAskedWithAGuessAndWrittenAsChosen)
{
    catalogue.roots = {LocalRoot(1, u"/data", u"0000FFFF"), LocalRoot(2, u"/gone", u"00000042")};
    std::map<std::u16string, std::int64_t> guessed;
    page.answer = [&](const std::vector<CDBFolderRootRec>& roots, const std::vector<CDBFolderRootRec>& drives,
                      std::map<std::u16string, std::int64_t>& map) {
        EXPECT_EQ(2u, roots.size());
        EXPECT_EQ(1u, drives.size()); // the removable drive is not offered
        EXPECT_EQ(u"0000ABCD", drives.at(0).DISC_ID);
        guessed = map;
        return true;
    };
    ASSERT_TRUE(restore.RemapDrives(u"/restore/", &page));
    EXPECT_EQ(1, page.asked);
    // The drive mounted where the first root was is its guess; the second has none.
    EXPECT_EQ((std::map<std::u16string, std::int64_t>{{u"LOCAL\\0000FFFF", 1000}, {u"LOCAL\\00000042", 0}}), guessed);
    ASSERT_EQ(1u, catalogue.written.size());
    EXPECT_EQ(1, catalogue.written[0].FOLD_RT_ID);
    EXPECT_EQ(u"0000ABCD", catalogue.written[0].DISC_ID);
    EXPECT_EQ(u"/data", catalogue.written[0].SYS_PATH);
    EXPECT_EQ(u"Data", catalogue.written[0].VOL_NAME);

    // Cancelled: the restore stops, nothing is written.
    catalogue.written.clear();
    page.answer = [](const auto&, const auto&, auto&) { return false; };
    EXPECT_FALSE(restore.RemapDrives(u"/restore/", &page));
    EXPECT_TRUE(catalogue.written.empty());
}

TEST(RestoreRemovableUnitTest, TheUnitIsFoundOnTheRemovableDriveThatHoldsThisVeryUnit)
{
    namespace fs = std::filesystem;
    using backupfakes::U;
    ScopedTempDir dir;
    CBackupInfo unit;
    unit.Name = u"Family";
    unit.RootID = 3;
    unit.UnitID = 9;
    unit.Date.dwLowDateTime = 77;
    unit.RootFlags = kRemovableMedia;
    unit.BackupPath = u"/media/old/STICK/OrquilBK/OrquilBK_2026-01-01(1)";
    // A copy of the unit's folder below a mount point; another unit's where the marker says so.
    const auto putUnit = [&](const fs::path& root, std::int64_t unitId) {
        const fs::path folder = root / "OrquilBK" / "OrquilBK_2026-01-01(1)";
        fs::create_directories(folder);
        CBackupInfo written = unit;
        written.UnitID = unitId;
        ASSERT_TRUE(WriteBackupInfoFile(U(folder / "Orquil.bkup"), written));
        PutFile(folder / "OrquilDB.zip", "zip");
    };
    putUnit(dir.path() / "fixed", 9);
    putUnit(dir.path() / "foreign", 10);
    putUnit(dir.path() / "nostamp", 9);
    putUnit(dir.path() / "stick", 9);
    auto volumes = std::make_shared<ListedVolumes>(std::vector<VolumeInfo>{
        MountedVolume(U(dir.path() / "stick"), 0x4444, true),
        MountedVolume(U(dir.path() / "fixed"), 0x1111),
        MountedVolume(U(dir.path() / "foreign"), 0x2222, true),
        MountedVolume(U(dir.path() / "nostamp"), 0, true),
    });
    RestoredRoots catalogue;
    CRestore restore;
    restore.Setup(U(dir.path() / "catalogs" / "Default"), &catalogue);
    restore.SetVolumeProvider(volumes);

    // Where the unit lies: a listed unit says so itself, a browsed one by its drive.
    restore.SetBackup(unit);
    EXPECT_TRUE(restore.IsOnRemovableMedia(false));
    unit.RootFlags = 0;
    unit.BackupPath = U(dir.path() / "stick" / "OrquilBK" / "OrquilBK_2026-01-01(1)");
    restore.SetBackup(unit);
    EXPECT_FALSE(restore.IsOnRemovableMedia(false));
    EXPECT_TRUE(restore.IsOnRemovableMedia(true));
    unit.BackupPath = U(dir.path() / "fixed" / "OrquilBK" / "OrquilBK_2026-01-01(1)");
    restore.SetBackup(unit);
    EXPECT_FALSE(restore.IsOnRemovableMedia(true));

    // Not on the fixed drive, not another unit, not a drive without a serial number.
    unit.BackupPath = u"/media/old/STICK/OrquilBK/OrquilBK_2026-01-01(1)";
    restore.SetBackup(unit);
    ASSERT_TRUE(restore.FindSetOnRemovableDrives());
    EXPECT_EQ(restore.Backup().BackupPath, U(dir.path() / "stick" / "OrquilBK" / "OrquilBK_2026-01-01(1)"));
    EXPECT_EQ(restore.UnitDriveRoot(), U(dir.path() / "stick") + u"/");

    // The stick taken out: nothing is found and the recorded place stays.
    volumes->volumes.erase(volumes->volumes.begin());
    restore.SetBackup(unit);
    EXPECT_FALSE(restore.FindSetOnRemovableDrives());
    EXPECT_EQ(restore.Backup().BackupPath, unit.BackupPath);
}

TEST(RestoreSpecialFoldersTest, FoldersThatMovedSinceTheBackupAreReboundToThisMachinesPlaces)
{
    using backupfakes::U;
    ScopedTempDir dir;
    RestoredRoots catalogue;
    CRestore restore;
    restore.Setup(u"/catalogs/Default/", &catalogue);
    restore.SetSpecialFolders({u"/home/me/Desktop", u"/home/me/Documents", u"/home/me/Pictures", u"", u"/home/me/Music"});
    // Moved, the same but for case, moved, unknown here, not recorded.
    CBackupInfo unit;
    unit.Desktop = u"/home/old/Desktop";
    unit.MyDocuments = u"/HOME/ME/DOCUMENTS";
    unit.MyPictures = u"/home/old/Pictures";
    unit.MyVideo = u"/home/old/Videos";
    restore.SetBackup(unit);
    restore.RebindSpecialFolders(u"/catalogs/Restore/");
    EXPECT_EQ(catalogue.rebound, (std::vector<std::vector<std::u16string>>{
                                     {u"/catalogs/Restore/", u"/home/old/Desktop", u"/home/me/Desktop"},
                                     {u"/catalogs/Restore/", u"/home/old/Pictures", u"/home/me/Pictures"}}));

    // A record without its desktop: the unit's own file gives all five.
    CBackupInfo file;
    file.UnitID = 4;
    file.Desktop = u"/home/file/Desktop";
    file.MyDocuments = u"/home/file/Documents";
    file.MyMusic = u"/home/file/Music";
    ASSERT_TRUE(WriteBackupInfoFile(U(dir.path() / "Orquil.bkup"), file));
    unit = {};
    unit.MyPictures = u"/home/old/Pictures";
    unit.BackupPath = U(dir.path());
    restore.SetBackup(unit);
    catalogue.rebound.clear();
    restore.RebindSpecialFolders(u"/catalogs/Restore/");
    EXPECT_EQ(catalogue.rebound, (std::vector<std::vector<std::u16string>>{
                                     {u"/catalogs/Restore/", u"/home/file/Desktop", u"/home/me/Desktop"},
                                     {u"/catalogs/Restore/", u"/home/file/Documents", u"/home/me/Documents"},
                                     {u"/catalogs/Restore/", u"/home/file/Music", u"/home/me/Music"}}));
}

/// A catalogue archive that unpacks nothing, and a page that records the positions shown while
/// the thumbnail row runs, answering a cancel once a position reaches cancelAt.
class NothingToUnpack : public IRestoreArchive {
public:
    Result Extract(const std::u16string&, const std::u16string&, const std::function<bool(int, int)>&) override
    {
        return Ok;
    }
};

class ThumbnailPage : public IRestoreProgress {
public:
    std::vector<int> positions;
    int cancelAt = -1;
    bool thumbnails = false;
    void SetRange(int, int) override {}
    bool SetPos(int position) override
    {
        if (thumbnails)
            positions.push_back(position);
        return !(thumbnails && cancelAt >= 0 && position >= cancelAt);
    }
    void SetStep(int row, StepState state) override
    {
        if (row == 2)
            thumbnails = state == Running;
    }
    void ShowMessage(int) override {}
};

// The thumbnail tables of a unit are copied in blocks: the share done shows each time its whole
// percentage grows, a cancel is heard within a table, and an incomplete set of tables (not a
// multiple of three) is left out and logged.
TEST(RestoreThumbnailsTest, TablesCopyInBlocksWithTheirShareShownAndAnIncompleteSetIsLogged)
{
    namespace fs = std::filesystem;
    using backupfakes::U;
    ScopedTempDir dir;
    const fs::path unit = dir.path() / "unit";
    fs::create_directories(unit);
    fs::create_directories(dir.path() / "catalogs" / "Default");
    const std::string big(200 * 1024, 'T');
    PutFile(unit / "Thumb1.dbf", big);
    PutFile(unit / "Thumb1.cdx", "index");
    PutFile(unit / "thumb1.FPT", "memo");
    PutFile(unit / "ThumbDefn.dbf", "definition"); // the catalogue's own table, not a thumbnail
    RestoredRoots catalogue;
    const auto run = [&](ThumbnailPage& page) {
        CRestore restore;
        restore.Setup(U(dir.path() / "catalogs" / "Default"), &catalogue);
        restore.SetArchive(std::make_unique<NothingToUnpack>());
        restore.SetSpecialFolders({});
        restore.SetLogFolder(U(dir.path()));
        CBackupInfo backup;
        backup.RootFlags = kCatalogueOnly;
        backup.BackupPath = U(unit);
        restore.SetBackup(backup);
        const bool done = restore.Run(&page);
        return std::pair{done, restore.HasErrors()};
    };
    const fs::path restored = dir.path() / "catalogs" / "Restore";

    ThumbnailPage page;
    const auto [done, errors] = run(page);
    ASSERT_TRUE(done);
    EXPECT_FALSE(errors);
    EXPECT_EQ(backupfakes::FileBytes(restored / "Thumb1.dbf"), big);
    EXPECT_EQ(backupfakes::FileBytes(restored / "thumb1.FPT"), "memo");
    EXPECT_FALSE(fs::exists(restored / "ThumbDefn.dbf"));
    ASSERT_GT(page.positions.size(), 50u) << "the big table's blocks show their share";
    EXPECT_TRUE(std::is_sorted(page.positions.begin(), page.positions.end() - 1));
    EXPECT_EQ(std::adjacent_find(page.positions.begin(), page.positions.end() - 1), page.positions.end() - 1)
        << "a percentage shows once";
    EXPECT_EQ(page.positions.back(), 100);
    fs::remove_all(restored);

    // Cancelled within the big table: the run stops and leaves no restore folder behind.
    ThumbnailPage cancelling;
    cancelling.cancelAt = 40;
    EXPECT_FALSE(run(cancelling).first);
    ASSERT_FALSE(cancelling.positions.empty());
    EXPECT_EQ(cancelling.positions.back(), 40);
    EXPECT_FALSE(fs::exists(restored));

    // Five tables: none is restored, and the run logs that the thumbnails could not be.
    PutFile(unit / "Thumb2.dbf", "second");
    PutFile(unit / "Thumb2.cdx", "second index");
    ThumbnailPage incomplete;
    const auto [restoredAnyway, logged] = run(incomplete);
    EXPECT_TRUE(restoredAnyway);
    EXPECT_TRUE(logged);
    EXPECT_FALSE(fs::exists(restored / "Thumb1.dbf"));
    EXPECT_FALSE(fs::exists(restored / "Thumb2.dbf"));
}

} // namespace
} // namespace orquil::test
