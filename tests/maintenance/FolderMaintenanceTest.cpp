// The folder maintenance dialog over a real catalogue: the tree its worker fills (groups, roots,
// folders with thumbnails or gone from disk), the commands on it and what they leave in the
// catalogue, the statistics, the rebind dialog and a close while the fill runs.
#include "MaintenanceTestSupport.h"

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/interface/CLocalDatabase.h"
#include "maintenance/CDBFolderMaintenance.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/Volumes.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"
#include "tests/catalog/CatalogRows.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace orquil::test::folder_maintenance {
namespace {

namespace fs = std::filesystem;
using namespace orquil::maintenance;

// Takes the path's bytes as UTF-8. FakeEntries::Find converts back the same way, so a string made
// here can serve both as a key in its containers and as a path to test on disk.
std::u16string U(const fs::path& path)
{
    return text::Utf8ToUtf16(path.string());
}

// Entries for what exists on disk, plus the remote places the test names; a held fill waits in
// Find until released.
class FakeEntries : public IFolderMaintenanceEntries {
public:
    // Looked up before the disk, so a place named here is found although no such path exists. The
    // whole Entry is handed out, flags included.
    std::map<std::u16string, Entry> places;
    // Paths in the form U() gives. Membership only sets the archive flag, and the path must still
    // exist on disk to be found.
    std::set<std::u16string> archives;
    // The answer for whatever path is asked about. The rebind test sets it to 0 for a place that
    // belongs to no root.
    std::int64_t rootId = 7;
    // Set before Open(), while no worker runs yet. Once one may be waiting, clear it through
    // Release(), which takes the lock and wakes the waiter.
    bool hold = false;

    bool Find(const std::u16string& path, Entry& entry) override
    {
        {
            std::unique_lock lock(m_lock);
            // The call is counted and announced before it waits, so WaitForFind() returns while
            // the worker is still held in here. The wait gives up the mutex, which lets Release()
            // take it.
            ++m_finds;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !hold; });
        }
        // Read outside the lock, so tests fill the containers before Open() starts the worker.
        if (const auto it = places.find(path); it != places.end()) {
            entry = it->second;
            return true;
        }
        // A false return leaves the entry untouched.
        if (!fs::exists(text::Utf16ToUtf8(path)))
            return false;
        // One display name for every path on disk. In the tree it shows up only on the mounted
        // root; the folders below keep their catalogue names.
        entry.displayName = u"Photos drive";
        entry.archive = archives.count(path) != 0;
        return true;
    }
    std::int64_t FolderRootIdOf(const std::u16string&) override { return rootId; }

    void Release()
    {
        std::lock_guard lock(m_lock);
        hold = false;
        m_changed.notify_all();
    }
    bool WaitForFind()
    {
        // The count is never reset, so a Find that came before this call satisfies it at once. The
        // time limit turns a worker that never asks into a failed test instead of a hang.
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_finds > 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_finds = 0;
};

class FolderMaintenanceTest : public MaintenanceFixture {
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        pool.Start(0, false);
        ASSERT_EQ(513, manager.CreateCatalog(&db));
        // Only these two folders exist on disk. Any other folder the tests catalogue under this
        // root counts as missing unless the test creates it.
        volume = dir.path() / "volume";
        fs::create_directories(volume / "2024");
        fs::create_directories(volume / "kept");
        VolumeInfo info;
        info.root = U(volume);
        // The same value as the disc id text "1A2B3C4D" in MakeLocalRoot(), which is how that root
        // comes to be mounted. No listed volume has DEADBEEF, so roots with that id are unmounted.
        info.serial = 0x1A2B3C4D;
        info.hasSerial = true;
        // The provider is process-wide, so the old one is kept for TearDown() to put back.
        previousVolumes = GetVolumeProvider();
        SetVolumeProvider(std::make_shared<ListedVolumes>(std::vector<VolumeInfo>{info}));
        entries = std::make_shared<FakeEntries>();
        window::SetPromptService(&prompts);
    }
    void TearDown() override
    {
        // The dialog goes first, while the prompts, the volume list, the pool and the language
        // bundle it may use are still in place.
        dialog.reset();
        window::SetPromptService(nullptr);
        SetVolumeProvider(previousVolumes);
        // Both hooks are static and outlive a test. The functions the tests install capture locals
        // by reference, so they must not stay behind.
        CDBFolderMaintenance::SetRebindRunner({});
        CDBFolderRebindDlg::SetFolderChooser({});
        pool.Stop();
        MaintenanceFixture::TearDown();
    }

    // The name doubles as the system path, so for a local root it has to be the real directory.
    // The label goes only into VOL_NAME. The id returned is the one AddFolderRoot writes into the
    // record.
    std::int64_t AddRoot(const std::u16string& type, const std::u16string& name, const std::u16string& disc,
                         const std::u16string& label = {})
    {
        CDBFolderRootRec root;
        root.NAME = name;
        root.DISC_ID = disc;
        root.ROOT_TYPE = type;
        root.SYS_PATH = name;
        root.VOL_NAME = label;
        EXPECT_EQ(513, manager.AddFolderRoot(&db, &root));
        return root.FOLD_RT_ID;
    }
    // First-level folders hang under the root's "/" folder, not under the root record itself. That
    // folder gets no item of its own in the tree: "2024" appears directly below "Photos drive".
    std::int64_t Top(std::int64_t root)
    {
        std::int64_t top = 0;
        EXPECT_EQ(513, manager.GetFolderID(&db, root, u"/", &top));
        return top;
    }
    std::int64_t AddFolder(std::int64_t parent, const std::u16string& name)
    {
        return orquil::test::AddCatalogFolder(&db, parent, name);
    }
    std::int64_t AddAsset(std::int64_t folder, const std::u16string& name, bool thumbnail)
    {
        CDBAssetRec asset;
        asset.FOLDER_ID = folder;
        asset.FILE_TP_ID = 2;
        asset.NAME = name;
        EXPECT_EQ(513, manager.AddAsset(&db, &asset));
        // The thumbnail refers to the picture by the id AddAsset has just written into the record,
        // so the picture has to be added first.
        if (thumbnail) {
            CDBThumbnailRec thumb;
            thumb.THM_DEF_ID = 1;
            thumb.ASSET_ID = asset.ASSET_ID;
            thumb.WIDTH = 160;
            thumb.HEIGHT = 120;
            thumb.THUMBNAIL = {0xFF, 0xD8, 0x00, 0x01, 0xFF, 0xD9};
            EXPECT_EQ(513, manager.AddThumbnail(&db, &thumb));
        }
        return asset.ASSET_ID;
    }
    // Reads the catalogue, not the tree, so a test can check what a command really stored. The
    // names are sorted to make the comparison independent of the order they come in. A failed call
    // gives an empty list, just like a folder without children.
    std::vector<std::u16string> ChildNames(std::int64_t folder)
    {
        CDBFolderRec* children = nullptr;
        int count = 0;
        std::vector<std::u16string> names;
        if (manager.GetChildList(&db, folder, &children, &count) == 513)
            for (int i = 0; i < count; ++i)
                names.push_back(children[i].NAME);
        // The array belongs to the caller. The delete is outside the condition because deleting a
        // null pointer does nothing.
        delete[] children;
        std::sort(names.begin(), names.end());
        return names;
    }
    int RootCount()
    {
        CDBFolderRootRec* roots = nullptr;
        int count = 0;
        manager.GetFolderRootList(&db, &roots, &count);
        delete[] roots;
        return count;
    }

    // The mounted local root: 2024 (on disk, thumbnails), gone (not on disk, thumbnails) with
    // gone/sub (not on disk), old (not on disk), kept (on disk).
    void MakeLocalRoot()
    {
        // The root's path is the temporary volume, so the catalogued folder names below it lead to
        // real places on disk or to none.
        local = AddRoot(u"Local", U(volume), u"1A2B3C4D");
        const std::int64_t top = Top(local);
        y2024 = AddFolder(top, u"2024");
        AddAsset(y2024, u"a.jpg", true);
        gone = AddFolder(top, u"gone");
        AddAsset(gone, u"g.jpg", true);
        AddFolder(gone, u"sub");
        AddFolder(top, u"old");
        AddFolder(top, u"kept");
    }

    // Create() starts the fill on a worker, so whatever the tree should show has to be in the
    // catalogue before this call, and Filled() has to succeed before the tree is read. The dialog
    // gets the same catalogue path and protocols as db, which is why the test can check its
    // commands through db.
    void Open(bool online = false)
    {
        CDBFolderMaintenance::Setup setup;
        setup.catalogPath = U(dir.path() / "catalog");
        setup.programKey = u"Software\\Orquil Tests\\FolderMaintenance";
        setup.protocols = &protocols;
        setup.entries = entries;
        setup.onlineRoots = online;
        dialog = std::make_unique<CDBFolderMaintenance>(std::move(setup));
        Watch(dialog.get());
        ASSERT_TRUE(dialog->Create(nullptr));
    }
    void Watch(CDBFolderMaintenance* d)
    {
        QObject::connect(d, &QDialog::finished, [this](int) { finished = true; });
    }
    // Waiting for the worker alone would not do: the tests go on to use the catalogue item, so it
    // has to exist too. Events are served meanwhile, and the call can be repeated after a refill.
    bool Filled()
    {
        return ServeEventsUntil([&] { return !dialog->IsBusy() && dialog->CatalogItem() != nullptr; });
    }
    // Walks down from the catalogue item by the text of column 0; an empty path gives the
    // catalogue item itself. An unmatched name makes the position null, the remaining names then
    // find nothing, and the result is null: {"Local drives", "nope", "x"} is lost at "nope". Among
    // siblings with equal text the last one wins.
    CFolderTreeItem* Item(std::initializer_list<const char*> path)
    {
        QTreeWidgetItem* at = dialog->CatalogItem();
        for (const char* name : path) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; at && i < at->childCount(); ++i)
                if (at->child(i)->text(0) == QString::fromUtf8(name))
                    next = at->child(i);
            at = next;
        }
        return static_cast<CFolderTreeItem*>(at);
    }
    // Keeps the order of the tree, so comparing with a list checks the sorting as well. A null
    // item gives an empty list.
    static QStringList Children(QTreeWidgetItem* item)
    {
        QStringList names;
        for (int i = 0; item && i < item->childCount(); ++i)
            names << item->child(i)->text(0);
        return names;
    }
    // Controls are found by an object name built from their id: 6375 becomes "c6375". The id must
    // belong to a control of the dialog, as the result is used without a check.
    bool Enabled(int id) { return dialog->findChild<QWidget*>(QStringLiteral("c%1").arg(id))->isEnabled(); }

    // The order of these members matters. db is built from dir and protocols, and protocols from
    // pool, so each has to be declared after what it needs; destruction then runs the other way
    // round.
    ScopedTempDir dir;
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    CLocalDatabase db{U(dir.path() / "catalog"), &protocols};
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    fs::path volume;
    std::shared_ptr<VolumeProvider> previousVolumes;
    std::shared_ptr<FakeEntries> entries;
    window::CScriptedPromptService prompts;
    std::unique_ptr<CDBFolderMaintenance> dialog;
    bool finished = false;
    // Filled by MakeLocalRoot() and 0 in tests that don't call it.
    std::int64_t local = 0, y2024 = 0, gone = 0;
};

TEST_F(FolderMaintenanceTest, TheFillGroupsRootsByKindAndMarksThumbnailsAndMissingFolders)
{
    MakeLocalRoot();
    // The blanks around the label are deliberate: the tree is expected to show "Backup
    // (Unmounted)" without them.
    const std::int64_t unmounted = AddRoot(u"Local", u"/media/backup", u"DEADBEEF", u" Backup ");
    AddFolder(Top(unmounted), u"trip");
    AddFolder(Top(AddRoot(u"Vaultrine", u"Offline 1", u"")), u"disc folder");
    AddRoot(u"Remote", u"//server/share", u"");
    AddRoot(u"Remote", u"//online/me", u"");
    AddRoot(u"CD/DVD", u"/media/cdrom", u"0000ABCD", u"HOLIDAY");
    // A root of this type appears in none of the expected groups.
    AddRoot(u"Unknown", u"/elsewhere", u"");
    // The two remote places differ in their last flag. The one that has it set is left out of the
    // tree, because Open() leaves onlineRoots false by default.
    entries->places[u"//server/share"] = {u"share", false, false};
    entries->places[u"//online/me"] = {u"me", false, true};
    Open();
    ASSERT_TRUE(Filled());

    EXPECT_EQ(QString("Catalogue"), dialog->CatalogItem()->text(0));
    EXPECT_EQ(QStringList({"Local drives", "CD and DVD drives", "Network places", "Offline discs"}),
              Children(dialog->CatalogItem()))
        << "one group per kind shown, the online storage's root left out";
    EXPECT_EQ(QStringList({"Photos drive", "Backup (Unmounted)"}), Children(Item({"Local drives"})));
    // A disc root shows its volume label, without the "(Unmounted)" that a local drive gets,
    // although its serial is not listed either.
    EXPECT_EQ(QStringList({"HOLIDAY"}), Children(Item({"CD and DVD drives"})));
    // A network root keeps its catalogued name; the display name "share" from the entry is not
    // used.
    EXPECT_EQ(QStringList({"//server/share"}), Children(Item({"Network places"})));
    // Sorted by name: "old" was added before "kept" but comes after it.
    EXPECT_EQ(QStringList({"2024", "gone", "kept", "old"}), Children(Item({"Local drives", "Photos drive"})));

    struct Row {
        // The strings' arrays live as long as the rows only because Row is an aggregate
        // initialised in place. With a constructor, or with a Row copied somewhere that outlives
        // the table, the list would point at arrays that are gone.
        std::initializer_list<const char*> path;
        int image;
    };
    // Two facts combine in a folder's image: whether it is on disk and whether its pictures have
    // thumbnails. "gone" has thumbnails but no directory and gets the image for both, while
    // "gone/sub" has neither. Groups and roots keep the image of their kind.
    const Row rows[] = {
        {{"Local drives"}, kImageLocalGroup},
        {{"Local drives", "Photos drive"}, kImageLocalRoot},
        {{"Local drives", "Photos drive", "2024"}, kImageFolderThumbnails},
        {{"Local drives", "Photos drive", "gone"}, kImageFolderMissingThumbnails},
        {{"Local drives", "Photos drive", "gone", "sub"}, kImageFolderMissing},
        {{"Local drives", "Photos drive", "old"}, kImageFolderMissing},
        {{"Local drives", "Photos drive", "kept"}, kImageFolder},
        // An unmounted drive's folders are never missing.
        {{"Local drives", "Backup (Unmounted)", "trip"}, kImageFolder},
        {{"Offline discs", "Offline 1"}, kImageVaultrineRoot},
        {{"Offline discs", "Offline 1", "disc folder"}, kImageFolder},
        {{"CD and DVD drives", "HOLIDAY"}, kImageDiscRoot},
    };
    for (const Row& row : rows) {
        CFolderTreeItem* item = Item(row.path);
        ASSERT_NE(item, nullptr) << *row.path.begin();
        EXPECT_EQ(row.image, item->Image()) << item->text(0).toStdString();
    }

    const CDBFolderMaintenance::Statistics stats = dialog->GetStatistics();
    // 4 groups, 5 roots (Photos drive, Backup, HOLIDAY, //server/share, Offline 1) and 7 folders
    // (2024, gone, sub, kept, old, trip, disc folder) make 16. The catalogue item and the two
    // roots left out are not counted.
    EXPECT_EQ(16, stats.items) << "groups, roots and folders under the catalogue item";
    // One for a.jpg and one for g.jpg; the thumbnail of a folder gone from disk still counts.
    EXPECT_EQ(2, stats.thumbnails);
    EXPECT_GT(stats.totalBytes, 0);
    EXPECT_EQ(stats.totalBytes, stats.thumbnailBytes + stats.otherBytes);
    EXPECT_EQ(QString("16"), dialog->findChild<QLabel*>("c6384")->text());
    EXPECT_FALSE(dialog->findChild<QLabel*>("c6392")->isVisible()) << "the status line goes when the fill is done";
}

TEST_F(FolderMaintenanceTest, ButtonsFollowTheSelectedItem)
{
    MakeLocalRoot();
    const std::int64_t unmounted = AddRoot(u"Local", u"/media/backup", u"DEADBEEF", u"Backup");
    AddFolder(Top(unmounted), u"trip");
    AddFolder(Top(AddRoot(u"Vaultrine", u"Offline 1", u"")), u"disc folder");
    Open();
    ASSERT_TRUE(Filled());
    struct Row {
        std::initializer_list<const char*> path;
        bool removeMissing, rebind;
    };
    // Removing missing folders needs a mounted drive, since only there can the disk be asked; a
    // folder that exists is enough to offer it. Rebinding needs a folder that is missing or lies
    // on an unmounted local drive, so roots, "kept" and folders of offline discs don't offer it.
    const Row rows[] = {
        {{}, false, false},
        {{"Local drives", "Photos drive"}, true, false},
        {{"Local drives", "Photos drive", "kept"}, true, false},
        {{"Local drives", "Photos drive", "old"}, true, true},
        {{"Local drives", "Backup (Unmounted)", "trip"}, false, true},
        {{"Offline discs", "Offline 1", "disc folder"}, false, false},
    };
    for (const Row& row : rows) {
        // The first row's path is empty and stands for the catalogue item, so the messages here
        // use the item's text and not the first name of the path.
        CFolderTreeItem* item = Item(row.path);
        ASSERT_NE(item, nullptr);
        dialog->SelectItem(item);
        const std::string name = item->text(0).toStdString();
        EXPECT_TRUE(Enabled(IDC_FM_REMOVE)) << name;
        EXPECT_TRUE(Enabled(IDC_FM_DELETE_THUMBNAILS)) << name;
        EXPECT_EQ(row.removeMissing, Enabled(IDC_FM_REMOVE_MISSING)) << name;
        EXPECT_EQ(row.rebind, Enabled(IDC_FM_REBIND)) << name;
    }
}

TEST_F(FolderMaintenanceTest, DeletingThumbnailsTurnsTheImagesBackWithoutANewFill)
{
    MakeLocalRoot();
    Open();
    ASSERT_TRUE(Filled());
    // These pointers are held across the command on purpose. They stay valid only because deleting
    // thumbnails changes the items in place; a new fill would replace them.
    CFolderTreeItem* root = Item({"Local drives", "Photos drive"});
    CFolderTreeItem* missing = Item({"Local drives", "Photos drive", "gone"});
    CFolderTreeItem* present = Item({"Local drives", "Photos drive", "2024"});
    dialog->SelectItem(root);
    // The answer has to be queued before the click, which asks the question and runs the command
    // before it returns.
    prompts.QueueAnswer(IDNO);
    dialog->findChild<QAbstractButton*>("c6375")->click();
    EXPECT_EQ(kImageFolderThumbnails, present->Image()) << "No deletes nothing";
    EXPECT_FALSE(dialog->ThumbnailsDeleted());

    prompts.QueueAnswer(IDYES);
    dialog->findChild<QAbstractButton*>("c6375")->click();
    // Only the thumbnail half of the image goes: "2024" becomes a plain folder, while "gone" stays
    // marked as missing.
    EXPECT_EQ(kImageFolder, present->Image());
    EXPECT_EQ(kImageFolderMissing, missing->Image());
    // Starts at -1 so that a call that writes nothing can't pass for a count of 0.
    std::int64_t count = -1;
    ASSERT_EQ(513, manager.GetThumbnailCount(&db, &count, 0));
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, dialog->GetStatistics().thumbnails);
    EXPECT_TRUE(dialog->ThumbnailsDeleted());
    // Deleted thumbnails are reported by a flag of their own and don't count as a change of the
    // catalogue.
    EXPECT_FALSE(dialog->CatalogChanged());
    EXPECT_EQ(root, static_cast<CFolderTreeItem*>(dialog->Tree()->currentItem()));
    ASSERT_EQ(2u, prompts.Questions().size());
    EXPECT_EQ(u"Delete Thumbnails", prompts.Questions()[0].caption);
}

TEST_F(FolderMaintenanceTest, RemovingMissingFoldersKeepsThoseOnDisk)
{
    MakeLocalRoot();
    Open();
    ASSERT_TRUE(Filled());
    // With the root selected the command covers everything below it: "gone" with its "sub" and
    // "old" go. The result is checked twice, in the catalogue and in the tree.
    dialog->SelectItem(Item({"Local drives", "Photos drive"}));
    dialog->RunCommand(kCmdRemoveMissing);
    EXPECT_EQ((std::vector<std::u16string>{u"2024", u"kept"}), ChildNames(Top(local)));
    EXPECT_EQ(QStringList({"2024", "kept"}), Children(Item({"Local drives", "Photos drive"})));
    EXPECT_TRUE(dialog->CatalogChanged());
    std::int64_t asset = 0;
    EXPECT_NE(513, manager.GetAssetID(&db, gone, u"g.jpg", &asset)) << "the gone folder's pictures went with it";
}

TEST_F(FolderMaintenanceTest, RemovingFromTheCatalogue)
{
    MakeLocalRoot();
    // An archive is catalogued as a folder and as a picture of its parent.
    const std::int64_t zip = AddFolder(y2024, u"trip.zip");
    AddFolder(zip, u"inside");
    std::int64_t pseudo = 0;
    // The test adds no picture by this name itself. The lookup proves that adding the folder
    // brought one along, without which the later check that it is gone would mean nothing.
    ASSERT_EQ(513, manager.GetAssetID(&db, y2024, u"trip.zip", &pseudo));
    AddFolder(Top(AddRoot(u"Vaultrine", u"Offline 1", u"")), u"disc folder");
    Open();
    ASSERT_TRUE(Filled());

    // A folder: its subtree and the same-named picture in its parent go; the selection moves to
    // the previous sibling.
    CFolderTreeItem* archive = Item({"Local drives", "Photos drive", "2024", "trip.zip"});
    // trip.zip is not on disk, so the entries never report it as an archive and it is shown like
    // other missing folders.
    ASSERT_NE(archive, nullptr) << "an archive folder on a mounted drive that is not one on disk shows";
    dialog->SelectItem(archive);
    dialog->RunCommand(kCmdRemove);
    EXPECT_TRUE(ChildNames(y2024).empty());
    std::int64_t asset = 0;
    EXPECT_NE(513, manager.GetAssetID(&db, y2024, u"trip.zip", &asset));
    std::int64_t still = 0;
    EXPECT_EQ(513, manager.GetAssetID(&db, y2024, u"a.jpg", &still));
    // trip.zip was the only child of "2024", so there is no sibling to select and the selection
    // falls to the parent.
    EXPECT_EQ(Item({"Local drives", "Photos drive", "2024"}),
              static_cast<CFolderTreeItem*>(dialog->Tree()->currentItem()));

    // The catalogue item: every root goes, the item stays and is selected.
    dialog->SelectItem(dialog->CatalogItem());
    dialog->RunCommand(kCmdRemove);
    EXPECT_EQ(0, RootCount());
    ASSERT_NE(dialog->CatalogItem(), nullptr);
    EXPECT_EQ(0, dialog->CatalogItem()->childCount());
    EXPECT_EQ(dialog->CatalogItem(), static_cast<CFolderTreeItem*>(dialog->Tree()->currentItem()));
    EXPECT_EQ(0, dialog->GetStatistics().items);
    EXPECT_TRUE(dialog->CatalogChanged());
}

TEST_F(FolderMaintenanceTest, AnArchiveOnAMountedDriveIsLeftOutOfTheTree)
{
    MakeLocalRoot();
    // A directory is enough here: Find only needs the path to exist and takes the archive flag
    // from the set. The string inserted has to equal the path the dialog puts together from the
    // root's path and the folder names.
    fs::create_directories(volume / "2024" / "pack.zip");
    entries->archives.insert(U(volume / "2024" / "pack.zip"));
    AddFolder(y2024, u"pack.zip");
    Open();
    ASSERT_TRUE(Filled());
    EXPECT_TRUE(Children(Item({"Local drives", "Photos drive", "2024"})).isEmpty());
}

TEST_F(FolderMaintenanceTest, AnEmptyCatalogueShowsOnlyItsItem)
{
    Open();
    ASSERT_TRUE(Filled());
    EXPECT_EQ(1, dialog->Tree()->topLevelItemCount());
    EXPECT_EQ(0, dialog->CatalogItem()->childCount());
    EXPECT_EQ(0, dialog->GetStatistics().items);
    EXPECT_FALSE(dialog->findChild<QLabel*>("c6388")->text().isEmpty()) << "the sizes still show";
}

TEST_F(FolderMaintenanceTest, ACloseWhileTheFillRunsEndsOnlyAfterTheWorker)
{
    MakeLocalRoot();
    // Must be set before Open(), or the fill could be over before the close is tried.
    entries->hold = true;
    Open();
    // From here the worker is known to be inside Find, so the reject below surely meets a running
    // fill.
    ASSERT_TRUE(entries->WaitForFind());
    dialog->reject();
    // Gives the dialog the chance to finish too early; without it the check that it has not would
    // prove little.
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(dialog->IsBusy());
    entries->Release();
    EXPECT_TRUE(ServeEventsUntil([&] { return finished; }));
    EXPECT_FALSE(dialog->IsBusy());
}

TEST_F(FolderMaintenanceTest, RebindingAFolderAndItsFailures)
{
    MakeLocalRoot();
    const std::int64_t unmounted = AddRoot(u"Local", u"/media/backup", u"DEADBEEF", u"Backup");
    const std::int64_t trip = AddFolder(Top(unmounted), u"trip");
    CDBFolderRec record;
    ASSERT_EQ(513, manager.GetFolderInfo(&db, trip, &record));

    struct Row {
        const char* name;
        std::u16string chosen; // empty: cancelled
        std::int64_t rootId;
        int result;
        // The id of the expected message as digits, or empty when no question may be asked. It is
        // turned into a number and loaded from the language bundle below, so the wording is not
        // repeated here.
        std::u16string message;
    };
    // The row that succeeds has to stay last. It moves the folder in the catalogue, while the
    // record used for each dialog was read once before the loop.
    const Row rows[] = {
        {"cancelled", u"", 7, 0, u""},
        {"no root for the place", U(volume / "2024" / "trip"), 0, 0, u"6319"},
        {"parent not catalogued", U(volume / "nowhere" / "trip"), 7, 0, u"6319"},
        {"moved", U(volume / "2024" / "trip"), 7, 1, u"6240"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The prompt service keeps its questions over the whole loop, so each row compares with
        // the count at its own start.
        const std::size_t asked = prompts.Questions().size();
        entries->rootId = row.rootId;
        std::u16string title;
        // Captures this pass's locals by reference, so it has to be set anew in each pass before
        // the button is clicked. TearDown() removes the last one.
        CDBFolderRebindDlg::SetFolderChooser([&](QWidget*, const std::u16string& t, const std::u16string&) {
            title = t;
            return row.chosen;
        });
        CDBFolderRebindDlg rebind(&db, record, entries.get());
        ASSERT_TRUE(rebind.Create(nullptr));
        EXPECT_EQ(QString("trip"), rebind.findChild<QLabel*>("c6396")->text());
        EXPECT_EQ(QString("Backup"), rebind.findChild<QLabel*>("c6398")->text());
        EXPECT_EQ(QString("DEADBEEF"), rebind.findChild<QLabel*>("c6399")->text());
        // A flag of its own, because the fixture's "finished" belongs to the maintenance dialog.
        bool ended = false;
        QObject::connect(&rebind, &QDialog::finished, [&](int) { ended = true; });
        rebind.findChild<QAbstractButton*>("c6395")->click();
        // Only a cancelled picker leaves the dialog open; a chosen place ends it with its result.
        EXPECT_EQ(!row.chosen.empty(), ended);
        if (ended)
            EXPECT_EQ(row.result, rebind.result());
        EXPECT_EQ(u"Choose where the folder is now", title);
        const auto questions = prompts.Questions();
        if (row.message.empty()) {
            EXPECT_EQ(asked, questions.size());
        } else {
            ASSERT_EQ(asked + 1, questions.size());
            EXPECT_EQ(lang::LoadString(static_cast<UINT>(std::stoi(text::Utf16ToUtf8(row.message)))),
                      questions.back().text);
        }
    }
    CDBFolderRec moved;
    ASSERT_EQ(513, manager.GetFolderInfo(&db, trip, &moved));
    // The folder chosen was 2024/trip, so the record now hangs under "2024" on the other root.
    EXPECT_EQ(y2024, moved.PRNT_ID);
}

TEST_F(FolderMaintenanceTest, ARebindRefillsTheTree)
{
    const std::int64_t unmounted = AddRoot(u"Local", u"/media/backup", u"DEADBEEF", u"Backup");
    AddFolder(Top(unmounted), u"trip");
    int runs = 0;
    // Replaces the rebind dialog and returns 1, the result a successful move gives in the test
    // above. It changes nothing in the catalogue, so the folder must be in its old place after the
    // refill.
    CDBFolderMaintenance::SetRebindRunner([&](CAssetDatabase*, const CDBFolderRec& folder, IFolderMaintenanceEntries*,
                                              QWidget*) -> INT_PTR {
        ++runs;
        EXPECT_EQ(u"trip", folder.NAME);
        return 1;
    });
    Open();
    ASSERT_TRUE(Filled());
    dialog->SelectItem(Item({"Local drives", "Backup (Unmounted)", "trip"}));
    dialog->findChild<QAbstractButton*>("c6380")->click();
    EXPECT_EQ(1, runs);
    EXPECT_TRUE(dialog->CatalogChanged());
    // The click starts a new fill, so the test waits again and looks the item up afresh instead of
    // keeping a pointer from the first tree.
    EXPECT_TRUE(Filled());
    EXPECT_NE(Item({"Local drives", "Backup (Unmounted)", "trip"}), nullptr);
}

TEST(FolderMaintenanceChart, TheSliceBoundaryWalksTheRectangleCounterClockwise)
{
    const QRectF rect(0, 0, 80, 40);
    struct Row {
        double share;
        QPointF point;
    };
    // The walk starts at the middle of the left side and goes down first, as y grows downwards.
    // Each side takes a quarter of the whole whatever its length, so the corners lie at 0.125,
    // 0.375, 0.625 and 0.875, and movement along a side is even: 0.0625 is half of the way to the
    // first corner, so y is 20 + 10 = 30. Shares outside 0 to 1 give the starting point, as 0 and
    // 1 do.
    const Row rows[] = {
        {0.0, {0, 20}},    {0.0625, {0, 30}}, {0.125, {0, 40}}, {0.25, {40, 40}}, {0.375, {80, 40}},
        {0.5, {80, 20}},   {0.625, {80, 0}},  {0.75, {40, 0}},  {0.875, {0, 0}},  {1.0, {0, 20}},
        {-1.0, {0, 20}},   {2.0, {0, 20}},
    };
    for (const Row& row : rows) {
        const QPointF p = ChartBoundaryPoint(rect, row.share);
        EXPECT_NEAR(row.point.x(), p.x(), 1e-9) << row.share;
        EXPECT_NEAR(row.point.y(), p.y(), 1e-9) << row.share;
    }
}

} // namespace
} // namespace orquil::test::folder_maintenance
