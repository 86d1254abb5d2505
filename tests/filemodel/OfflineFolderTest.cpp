// Offline discs listed from the catalogue with the disc absent, bound to the drive that holds
// the disc when a file is needed, the "Offline Media" node and the tree's top node.

#include "FakeFolderServices.h"
#include "filemodel/folders/CImportDescriptionDlgStandIn.h"
#include "filemodel/folders/COfflineFolders.h"
#include "filemodel/folders/VaultrineCataloguing.h"
#include "imageio/CFileOperation.h"
#include "platform/window/PromptService.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

/// Two catalogued discs: Holiday (folders "/", "/DCIM", "/DCIM/100") and Work (empty).
class FakeVaultrineCatalog final : public IVaultrineCatalog {
public:
    // The parameter hides the member of the same name, hence the explicit this. The list is filled
    // even when the call reports failure.
    bool GetVaultrineRoots(std::vector<VaultrineRoot>& roots) override
    {
        roots = this->roots;
        return !failing;
    }
    // A location that is not catalogued is no failure: the call succeeds with folder id 0, and
    // false is kept for a failing catalogue.
    bool GetFolderID(std::int64_t rootId, const std::u16string& location, std::int64_t& folderId) override
    {
        auto it = folders.find({rootId, location});
        folderId = it == folders.end() ? 0 : it->second;
        return !failing;
    }
    // Indexing the map gives an unknown id an empty list, so the top of Work (200) needs no row of
    // its own. GetFolderAssets does the same.
    bool GetChildFolders(std::int64_t folderId, std::vector<std::u16string>& names) override
    {
        names = children[folderId];
        return !failing;
    }
    bool GetFolderAssets(std::int64_t folderId, std::vector<VaultrineAsset>& list) override
    {
        list = assets[folderId];
        return !failing;
    }
    // The refused id leaves the roots as they are, which lets a test stop a deletion halfway. An
    // id that is not in the list still counts as deleted.
    bool DeleteFolderRoot(std::int64_t rootId) override
    {
        if (failing || rootId == undeletable)
            return false;
        std::erase_if(roots, [&](const VaultrineRoot& root) { return root.rootId == rootId; });
        return true;
    }
    // Names are compared exactly, and an unknown old name gives false.
    bool RebindVaultrineRoot(const std::u16string& oldName, const std::u16string& newName) override
    {
        for (VaultrineRoot& root : roots)
            if (root.name == oldName) {
                root.name = newName;
                return !failing;
            }
        return false;
    }

    // Each root holds its id, name, disc id and label. The disc id is the volume serial as text:
    // "00AB-12CD" is the 0x00AB12CD that the tests give their drives.
    std::vector<VaultrineRoot> roots{{11, u"Holiday", u"00AB-12CD", u"HOLIDAY"}, {12, u"Work", u"0000-0001", u"WORK"}};
    // The key pairs the root id with the location, since both discs have a "/": 100 for Holiday,
    // 200 for Work.
    std::map<std::pair<std::int64_t, std::u16string>, std::int64_t> folders{
        {{11, u"/"}, 100}, {{11, u"/DCIM"}, 101}, {{11, u"/DCIM/100"}, 102}, {{12, u"/"}, 200}};
    std::map<std::int64_t, std::vector<std::u16string>> children{{100, {u"DCIM"}}, {101, {u"100"}}};
    std::map<std::int64_t, std::vector<VaultrineAsset>> assets{
        {100, {{u"readme.txt", 10, 0}}},
        {102, {{u"IMG1.JPG", 1000, 0}, {u"IMG2.JPG", 2000, 0}}},
    };
    bool failing = false;
    // No catalogued root has id 0, so by default nothing is refused.
    std::int64_t undeletable = 0;
};

// Turns each notice into one line of text, so that a single comparison checks which notices came,
// for which path and in what order.
class RecordedNotices final : public IVaultrineEntryNotices {
public:
    bool OnEntryChanged(const std::u16string& path, bool removed) override
    {
        changes.push_back(path + (removed ? u" removed" : u" changed"));
        return true;
    }
    bool RenameEntry(const std::u16string& oldPath, const std::u16string& newName, bool notify) override
    {
        changes.push_back(oldPath + u" -> " + newName + (notify ? u" notified" : u""));
        return true;
    }
    std::vector<std::u16string> changes;
};

// Stands in for the fixed nodes of the tree by giving out entries of the folders the fixture
// creates.
class SpecialRoots final : public ISpecialRoots {
public:
    explicit SpecialRoots(FakeFolderDataManager& manager) : m_manager(manager) {}
    DirEntryRefCountPtr GetSpecialRoot(Root root) override
    {
        switch (root) {
        case kDesktop: return m_manager.Entry(u"Desktop");
        case kFavourites: return m_manager.Entry(u"Favourites");
        case kOfflineMedia: return m_manager.Entry(u"Offline Media");
        case kPrivateFolder: return m_manager.Entry(u"Private Folder");
        }
        return {};
    }

private:
    FakeFolderDataManager& m_manager;
};

class OfflineFolderTest : public ::testing::Test {
protected:
    // The member order matters: the root path is taken from the temporary folder, and the manager
    // is built from that path. The Holiday folder exists on disk but stays empty, so whatever is
    // listed for it must come from the catalogue.
    OfflineFolderTest() : m_root(U16(m_dir.path())), m_manager(m_root)
    {
        for (const char* name : {"Desktop", "Favourites", "Offline Media", "Private Folder", "Offline Media/Holiday"})
            fs::create_directories(m_dir.path() / name);
    }
    // Returns the names in listing order. With a map given, it also hands out the listed entries,
    // which lets a test go down into a child just as it was listed.
    std::vector<std::u16string> Names(CVirtualFolder& folder, const DirEntryRefCountPtr& entry,
                                      std::map<std::u16string, DirEntryRefCountPtr>* entries = nullptr)
    {
        CDirRefTable table;
        EXPECT_TRUE(folder.ListContents(entry, table, {}, nullptr));
        std::vector<std::u16string> names;
        for (const DirEntryRefCountPtr& item : table) {
            names.push_back(item->GetName());
            if (entries != nullptr)
                (*entries)[item->GetName()] = item;
        }
        return names;
    }

    ScopedTempDir m_dir;
    std::u16string m_root;
    FakeFolderDataManager m_manager;
    FakeVaultrineCatalog m_catalog;
};

TEST_F(OfflineFolderTest, AVaultrineListsFromTheCatalogueWithItsDiscAbsent)
{
    // With no drive at all, the listings below can rest on nothing but the catalogue.
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{}));
    const std::u16string offline = m_root + u"/Offline Media";
    // The first argument is true for the object that lists a disc's top and false for the one used
    // on the folders beneath it.
    CVaultrine top(true, &m_manager, &m_catalog, offline);
    std::map<std::u16string, DirEntryRefCountPtr> entries;
    EXPECT_EQ(Names(top, m_manager.Entry(u"Offline Media/Holiday"), &entries),
              (std::vector<std::u16string>{u"DCIM", u"readme.txt"}));
    // Folders and the disc itself are containers, a file is not.
    EXPECT_TRUE(top.IsContainerItem(nullptr, nullptr, offline + u"/Holiday/DCIM"));
    EXPECT_TRUE(top.IsContainerItem(nullptr, nullptr, offline + u"/Holiday"));
    EXPECT_FALSE(top.IsContainerItem(nullptr, nullptr, offline + u"/Holiday/readme.txt"));
    EXPECT_FALSE(top.IsContainerItem(nullptr, nullptr, offline + u"/holiday/DCIM")); // names compare as stored

    // Walks down the catalogue: DCIM is folder 101 with the single child "100", and that is folder
    // 102 with two images and no children. HasSubfolders has to agree at both levels.
    CVaultrine below(false, &m_manager, &m_catalog, offline);
    std::map<std::u16string, DirEntryRefCountPtr> inner;
    EXPECT_EQ(Names(below, entries.at(u"DCIM"), &inner), std::vector<std::u16string>{u"100"});
    EXPECT_TRUE(below.HasSubfolders(entries.at(u"DCIM"), false, false, false));
    EXPECT_EQ(Names(below, inner.at(u"100")), (std::vector<std::u16string>{u"IMG1.JPG", u"IMG2.JPG"}));
    EXPECT_FALSE(below.HasSubfolders(inner.at(u"100"), false, false, false));

    // The file itself needs the disc: absent, nothing; in a drive, the file below its mount point.
    std::u16string local;
    EXPECT_FALSE(below.GetCatalogPath(offline + u"/Holiday/DCIM/100/IMG1.JPG", local));
    VolumeInfo disc;
    disc.root = u"/media/sr0";
    disc.optical = true;
    disc.hasSerial = true;
    disc.serial = 0x00AB12CD;
    disc.label = u"HOLIDAY";
    // The USB drive carries the same serial and label and stands first in the list, so finding
    // /media/sr0 shows that an optical drive is required and that the first match is not simply
    // taken.
    VolumeInfo usb = disc;
    usb.root = u"/media/usb";
    usb.optical = false;
    usb.removable = true;
    VolumeScope present(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{usb, disc}));
    // The part up to the Vaultrine's name is replaced by the drive's root:
    // "/Holiday/DCIM/100/IMG1.JPG" becomes "/DCIM/100/IMG1.JPG" below "/media/sr0".
    ASSERT_TRUE(below.GetCatalogPath(offline + u"/Holiday/DCIM/100/IMG1.JPG", local));
    EXPECT_EQ(local, u"/media/sr0/DCIM/100/IMG1.JPG");
}

TEST_F(OfflineFolderTest, DiscsAreFoundInOpticalDrivesAndRootsMatchedByMode)
{
    VolumeInfo usb;
    usb.root = u"/media/usb";
    usb.removable = true;
    usb.hasSerial = true;
    usb.serial = 0x00AB12CD;
    usb.label = u"HOLIDAY";
    // The optical disc shares the label but gets another serial, so matching by serial and
    // matching by label give different answers.
    VolumeInfo disc = usb;
    disc.root = u"/media/sr0";
    disc.removable = false;
    disc.optical = true;
    disc.serial = 0x12345678;
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{usb, disc}));
    const std::u16string id = u"00AB-12CD", label = u"HOLIDAY";
    std::u16string root;
    // In mode 1 the serial has to match, and the one optical disc has 0x12345678. Mode 0 accepts
    // it by its label.
    SetVaultrineIdMode(1);
    EXPECT_FALSE(FindVaultrineDiscDrive(&id, &label, &root)); // only the removable drive has that serial
    SetVaultrineIdMode(0);
    EXPECT_TRUE(FindVaultrineDiscDrive(&id, &label, &root));
    EXPECT_EQ(root, u"/media/sr0");
    // The mode is set by a free function and outlives this test, so it is put back to 1 for the
    // checks and tests that follow.
    SetVaultrineIdMode(1);

    VaultrineRoot match;
    const std::u16string work = u"0000-0001";
    // The label and the result may be null: the id alone is enough for a match, and a caller may
    // ask only whether there is one.
    EXPECT_TRUE(MatchVaultrineRoot(m_catalog, &work, nullptr, &match));
    EXPECT_EQ(match.name, u"Work");
    EXPECT_TRUE(MatchVaultrineRoot(m_catalog, &id, nullptr, nullptr));
    const std::u16string none = u"FFFF-FFFF";
    // In mode 1 a label that fits does not make up for an unknown id.
    EXPECT_FALSE(MatchVaultrineRoot(m_catalog, &none, &label, nullptr));

    std::u16string keyId, keyLabel;
    EXPECT_FALSE(GetVaultrineDiscKeys(m_catalog, u"holiday", keyId, keyLabel)); // the name as stored
    ASSERT_TRUE(GetVaultrineDiscKeys(m_catalog, u"Holiday", keyId, keyLabel));
    EXPECT_EQ(keyId, id);
    EXPECT_EQ(keyLabel, label);
    // Unlike the key lookup above, this one ignores case. It compares the whole first part of the
    // path, so "Holidays" is not taken for "Holiday".
    EXPECT_TRUE(IsVaultrineRootName(m_catalog, u"holiday/DCIM"));
    EXPECT_FALSE(IsVaultrineRootName(m_catalog, u"Holidays/DCIM"));
    std::u16string name = u"stale";
    EXPECT_TRUE(FindVaultrineNameForDrive(m_catalog, u"/media/usb", name)); // any drive, whatever the mode
    EXPECT_EQ(name, u"Holiday");
    // The optical disc's serial is not catalogued, and its label does not help. A failed search
    // empties the name, so no earlier result is left in it.
    EXPECT_FALSE(FindVaultrineNameForDrive(m_catalog, u"/media/sr0", name));
    EXPECT_EQ(name, u"");
}

TEST_F(OfflineFolderTest, TheTopNodeAndOfflineMediaListTheirRoots)
{
    SpecialRoots roots(m_manager);
    CRootFolder top(&m_manager, &roots);
    // The top node has no entry of its own and is listed with a null one.
    EXPECT_EQ(Names(top, {}),
              (std::vector<std::u16string>{u"Desktop", u"Favourites", u"Offline Media", u"Private Folder"}));
    EXPECT_FALSE(top.IsBrowsable());

    COfflineFolder offline(&m_manager, &m_catalog);
    const DirEntryRefCountPtr node = m_manager.Entry(u"Offline Media");
    // No Work folder was created on disk, so its name shows that the list is the catalogue's.
    EXPECT_EQ(Names(offline, node), (std::vector<std::u16string>{u"Holiday", u"Work"}));
    EXPECT_TRUE(offline.HasSubfolders(node, false, false, false));
    // The Holiday folder is still on disk; with the catalogue emptied, the node must nevertheless
    // list nothing and report no subfolders.
    m_catalog.roots.clear();
    EXPECT_TRUE(Names(offline, node).empty());
    EXPECT_FALSE(offline.HasSubfolders(node, false, false, false));
}

// The name is trimmed in place, and the result is 0 or the number of the problem. Trimming holds
// even for a refused name. The limit is 78 characters: 79 between two spaces are trimmed and then
// refused with the same number as an empty name, while a forbidden character has its own.
TEST(VaultrineNames, TypedNamesAreTrimmedAndChecked)
{
    struct Case {
        std::u16string typed;
        UINT problem;
        std::u16string kept;
    };
    const Case cases[] = {
        {u"  Holiday 2003 ", 0, u"Holiday 2003"},
        {u"", 17109, u""},
        {u"   ", 17109, u""},
        {std::u16string(78, u'n'), 0, std::u16string(78, u'n')},
        {u" " + std::u16string(79, u'n') + u" ", 17109, std::u16string(79, u'n')},
        {u"a:b", 17114, u"a:b"},
        {u"a/b", 17114, u"a/b"},
        {u"what?", 17114, u"what?"},
    };
    for (const Case& c : cases) {
        std::u16string name = c.typed;
        EXPECT_EQ(CheckVaultrineName(name), c.problem) << c.typed.size();
        EXPECT_EQ(name, c.kept);
    }
}

TEST(VaultrineFolders, LocationsAndRemovedFoldersFollowTheParentChain)
{
    // 0 the disc's top, 1 DCIM, 2 DCIM/100, 3 DCIM/100/raw, 4 Docs; 5 points at itself.
    std::vector<ImageFolder> folders(6);
    const std::pair<const char16_t*, std::int32_t> layout[] = {{u"/media/sr0", -1}, {u"DCIM", 0}, {u"100", 1},
                                                               {u"raw", 2},         {u"Docs", 0}, {u"loop", 5}};
    for (std::size_t i = 0; i < folders.size(); ++i) {
        folders[i].name = layout[i].first;
        folders[i].parentIndex = layout[i].second;
    }
    // The path is built by climbing the parents and leaves out the top's own name: 3 leads to 2, 1
    // and 0, giving "DCIM/100/raw". A folder that is its own parent and an index past the end both
    // give an empty path.
    const std::pair<std::size_t, std::u16string> paths[] = {
        {0, u""}, {1, u"DCIM"}, {3, u"DCIM/100/raw"}, {4, u"Docs"}, {5, u""}, {9, u""}};
    for (const auto& [index, path] : paths)
        EXPECT_EQ(BuildVaultrineFolderPath(folders, index), path) << index;

    // Catalogued before: the top and DCIM. Deselecting 100 and raw notes 100 once; Docs itself.
    folders[0].present = folders[1].present = 1;
    std::vector<std::uint32_t> removed;
    // Folder 3 climbs to 2, the highest one not yet catalogued, since its parent DCIM is present.
    // Folder 2 then adds nothing new. Folder 4 sits directly below the top and is noted itself, 5
    // ends at its own loop, and 40 is out of range and ignored.
    for (std::size_t index : {3u, 2u, 4u, 5u, 40u})
        CollectRemovedFolder(folders, index, removed);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{2, 4, 5}));

    // Descriptions are imported from the selected folders with images only, and only when there are any.
    CImportDescriptionDlg::ClearRecordedCalls();
    EXPECT_TRUE(ImportVaultrineDescriptions(nullptr, nullptr, folders, u"Holiday", nullptr));
    EXPECT_TRUE(CImportDescriptionDlg::RecordedCalls().empty());
    // Both marks are needed: folder 4 has images but is not selected, and folder 3 is selected but
    // has no images. That leaves 0 and 2, written as "/" and "/DCIM/100".
    folders[0].hasImages = folders[0].selected = 1;
    folders[2].hasImages = folders[2].selected = 1;
    folders[4].hasImages = 1;
    folders[3].selected = 1;
    CImportDescriptionDlg::SetAnswer(false); // cancelled
    EXPECT_FALSE(ImportVaultrineDescriptions(nullptr, nullptr, folders, u"Holiday", nullptr));
    const auto calls = CImportDescriptionDlg::RecordedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].folders, (std::vector<std::u16string>{u"/", u"/DCIM/100"}));
    EXPECT_EQ(calls[0].discName, u"Holiday");
    // The first folder's name is the one stored for the disc's top, here its mount point.
    EXPECT_EQ(calls[0].firstFolderName, u"/media/sr0");
    CImportDescriptionDlg::ClearRecordedCalls();

    // The application's import runs them, given where the disc is read and catalogued; its
    // answer (a cancel) is the run's.
    std::vector<CImportDescriptionDlg::Call> ran;
    // The runner refers to a local vector, so it has to be removed before the test ends.
    CImportDescriptionDlg::SetRunner([&](const CImportDescriptionDlg::Call& call) {
        ran.push_back(call);
        return false;
    });
    EXPECT_FALSE(ImportVaultrineDescriptions(nullptr, nullptr, folders, u"Holiday", nullptr, u"/media/sr0",
                                             u"Offline/Holiday"));
    // Removed before the next ASSERT, which could otherwise leave the test with a runner pointing
    // at a vector that is gone.
    CImportDescriptionDlg::SetRunner({});
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].folders, (std::vector<std::u16string>{u"/", u"/DCIM/100"}));
    EXPECT_EQ(ran[0].sourceRoot, u"/media/sr0");
    EXPECT_EQ(ran[0].destinationRoot, u"Offline/Holiday");
    // A call is recorded even when a runner handles it; the list was emptied above, so this is the
    // one.
    EXPECT_EQ(CImportDescriptionDlg::RecordedCalls().size(), 1u);
    CImportDescriptionDlg::ClearRecordedCalls();
}

TEST(VaultrineItems, ImagesLandBelowTheVaultrineName)
{
    struct Case {
        std::u16string stored;
        std::int32_t kind;
        std::optional<std::u16string> location, entryPath, fileName;
    };
    // The mount point or drive letter is dropped and the rest is split:
    // "/media/sr0/DCIM/100/IMG1.JPG" gives location "/DCIM/100" and file "IMG1.JPG". A file at the
    // top has the location "/". The picture CD row is already relative to the disc. A path with
    // ".." and the bare mount point give no result.
    const Case cases[] = {
        {u"/media/sr0/DCIM/100/IMG1.JPG", kDiscGeneric, u"/DCIM/100", u"Holiday/DCIM/100/IMG1.JPG", u"IMG1.JPG"},
        {u"E:\\DCIM\\IMG2.JPG", kDiscGeneric, u"/DCIM", u"Holiday/DCIM/IMG2.JPG", u"IMG2.JPG"},
        {u"/media/sr0/top.jpg", kDiscGeneric, u"/", u"Holiday/top.jpg", u"top.jpg"},
        {u"PICTURES/0001.JPG", kDiscPictureCD, u"/PICTURES", u"Holiday/PICTURES/0001.JPG", u"0001.JPG"},
        {u"/media/sr0/../etc/passwd", kDiscGeneric, std::nullopt, std::nullopt, std::nullopt},
        {u"/media/sr0", kDiscGeneric, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto paths = GetVaultrineItemPaths(c.stored, c.kind, u"Holiday", u"/media/sr0");
        // Fatal on purpose: the lines below dereference the result, which a mismatch would leave
        // empty.
        ASSERT_EQ(paths.has_value(), c.location.has_value()) << orquil::text::Utf16ToUtf8(c.stored);
        if (!paths)
            continue;
        EXPECT_EQ(paths->location, *c.location);
        EXPECT_EQ(paths->entryPath, *c.entryPath);
        EXPECT_EQ(paths->fileName, *c.fileName);
    }
}

TEST(VaultrineDiscCatalogues, TheNewestCatalogueOnTheDiscIsTaken)
{
    struct Case {
        std::vector<const char*> folders;
        const char* found;
    };
    // A larger number does not win by itself: 90 is taken over 150. Without subfolders the Catalog
    // folder itself is the answer, and "catalog" in lower case is not recognised.
    const Case cases[] = {
        {{"Catalog/90", "Catalog/150"}, "Catalog/90"},
        {{"Catalog/160", "Catalog/70Vantor"}, "Catalog/160"},
        {{"Catalog"}, "Catalog"},
        {{"catalog/70"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        ScopedTempDir disc;
        for (const char* folder : c.folders)
            fs::create_directories(disc.path() / folder);
        const std::u16string root = U16(disc.path());
        // An empty expectation means that no catalogue is found, and then the root must not be
        // returned either.
        const std::u16string expected = *c.found == 0 ? u"" : root + u"/" + U16(c.found);
        EXPECT_EQ(FindDiscCatalogFolder(root), expected) << c.found;
    }
}

TEST_F(OfflineFolderTest, OfflineMediaDeletesVaultrinesAfterOneQuestion)
{
    // A third disc is needed so that one still follows when the second is refused.
    m_catalog.roots.push_back({13, u"Party", u"0000-0002", u"PARTY"});
    const std::u16string offline = m_root + u"/Offline Media/";
    const std::vector<std::u16string> three = {offline + u"Holiday", offline + u"Work", offline + u"Party"};
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    RecordedNotices notices;
    COfflineFolder folder(&m_manager, &m_catalog);
    folder.SetEntryNotices(&notices);

    // Answers are queued before the call that asks. A no gives -7 and leaves both the catalogue
    // and the notices untouched.
    prompts.QueueAnswer(IDNO);
    EXPECT_EQ(folder.DeleteVaultrines(three, nullptr), -7);
    EXPECT_EQ(m_catalog.roots.size(), 3u);
    EXPECT_TRUE(notices.changes.empty());

    // The second cannot be removed: the first stays removed, the third is not tried.
    m_catalog.undeletable = 12;
    prompts.QueueAnswer(IDYES);
    EXPECT_EQ(folder.DeleteVaultrines(three, nullptr), -1);
    ASSERT_EQ(m_catalog.roots.size(), 2u);
    EXPECT_EQ(m_catalog.roots[0].name, u"Work");

    // Lifts the refusal, so the two remaining discs can now go.
    m_catalog.undeletable = 0;
    prompts.QueueAnswer(IDYES);
    EXPECT_EQ(folder.DeleteVaultrines({offline + u"Work", offline + u"Party"}, nullptr), 0);
    EXPECT_TRUE(m_catalog.roots.empty());
    // Three calls, three questions: the number of discs in a call does not matter.
    EXPECT_EQ(prompts.Questions().size(), 3u);
    // The low four bits of a message box type hold its buttons, the higher ones its icon and other
    // flags.
    EXPECT_EQ(prompts.Questions()[0].type & 0xF, MB_YESNO);
    // Notices follow the actual removals, so the refused attempt on Work left none and its name
    // appears once.
    EXPECT_EQ(notices.changes, (std::vector<std::u16string>{offline + u"Holiday removed", offline + u"Work removed",
                                                            offline + u"Party removed"}));

    CFileOperation copy;
    EXPECT_EQ(folder.PerformFileOperation(copy, {}, {}), kFolderNotSupported);
}

TEST_F(OfflineFolderTest, AVaultrineIsRenamedOnlyToAFreeName)
{
    const std::u16string offline = m_root + u"/Offline Media/";
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    RecordedNotices notices;
    COfflineFolder folder(&m_manager, &m_catalog);
    folder.SetEntryNotices(&notices);
    struct Case {
        std::u16string newName;
        int result;
        std::size_t warnings;
    };
    // A name that is taken, contains a slash or is empty is refused with -11 and one warning. "
    // Office " is trimmed first and then accepted without any.
    const Case cases[] = {
        {u"holiday", -11, 1}, // taken, whatever the case
        {u"Old/Work", -11, 1},
        {u"", -11, 1},
        {u" Office ", 0, 0},
    };
    // The rows share one catalogue and run in order. The refused names leave "Work" in place for
    // the next row, so the accepted one has to stay last.
    for (const Case& c : cases) {
        // The prompt service keeps adding up its questions, so each row counts from where the one
        // before it stopped.
        const std::size_t before = prompts.Questions().size();
        EXPECT_EQ(folder.RenameItem(offline + u"Work", c.newName), c.result) << orquil::text::Utf16ToUtf8(c.newName);
        EXPECT_EQ(prompts.Questions().size() - before, c.warnings);
    }
    EXPECT_EQ(m_catalog.roots[1].name, u"Office");
    // One entry in total shows that the refused names sent no notice.
    EXPECT_EQ(notices.changes, std::vector<std::u16string>{offline + u"Work -> Office notified"});
    // A change of case only is the Vaultrine's own name.
    EXPECT_EQ(folder.RenameItem(offline + u"Office", u"OFFICE"), 0);
    EXPECT_EQ(m_catalog.roots[1].name, u"OFFICE");
}

/// Answers the insert-disc question from a script; "insert" puts the disc into a drive first.
class ScriptedInsertDisc final : public IInsertDiscPrompt {
public:
    // Installs itself as the prompt in use and keeps the earlier one, which the destructor puts
    // back. The volumes are held by reference and have to outlive this object.
    ScriptedInsertDisc(FixedVolumes& volumes, VolumeInfo disc) : m_volumes(volumes), m_disc(std::move(disc))
    {
        m_previous = SetInsertDiscPrompt(this);
    }
    ~ScriptedInsertDisc() override { SetInsertDiscPrompt(m_previous); }
    // Notes the question, then plays the next step of the script. An empty script cancels, so a
    // caller that keeps asking still comes to an end. "ok" confirms without a disc, while "insert"
    // announces the disc first and then confirms as well.
    int AskForDisc(const std::u16string& name, const std::u16string& discId, const std::u16string& label) override
    {
        asked.push_back(name + u" " + discId + u" " + label);
        if (script.empty())
            return IDCANCEL;
        const std::string step = script.front();
        script.erase(script.begin());
        if (step == "insert")
            m_volumes.Announce(m_disc);
        return step == "cancel" ? IDCANCEL : IDOK;
    }
    std::vector<std::string> script;
    std::vector<std::u16string> asked;

private:
    FixedVolumes& m_volumes;
    VolumeInfo m_disc;
    IInsertDiscPrompt* m_previous = nullptr;
};

TEST_F(OfflineFolderTest, AnAbsentDiscIsAskedForUnlessTheCallerSaysNot)
{
    auto volumes = std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{});
    VolumeScope scope(volumes);
    VolumeInfo disc;
    disc.root = u"/media/sr0";
    disc.optical = true;
    disc.hasSerial = true;
    disc.serial = 0x00AB12CD;
    disc.label = u"HOLIDAY";
    // Declared after the volumes it refers to, and therefore destroyed before them.
    ScriptedInsertDisc prompt(*volumes, disc);
    const std::u16string offline = m_root + u"/Offline Media";
    CVaultrine folder(false, &m_manager, &m_catalog, offline);
    const std::u16string image = offline + u"/Holiday/DCIM/100/IMG1.JPG";
    struct Case {
        const char* what;
        int flags;
        std::vector<std::string> script;
        bool found;
        std::size_t questions;
    };
    // The order matters: the inserted disc stays in the drive, so that row has to be the last, or
    // later ones would find the disc without asking. In it the first OK finds no drive, the
    // question comes again, and the second answer brings the disc.
    const Case cases[] = {
        {"no prompt", kVaultrineNoPrompt, {"insert"}, false, 0},
        {"cancelled", 0, {"cancel"}, false, 1},
        {"OK without the disc asks again", 0, {"ok", "cancel"}, false, 2},
        {"inserted", 0, {"ok", "insert"}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.script = c.script;
        // The prompt is shared by the rows, so its record starts afresh for each.
        prompt.asked.clear();
        std::u16string local;
        EXPECT_EQ(folder.GetCatalogPath(image, local, c.flags), c.found);
        EXPECT_EQ(prompt.asked.size(), c.questions);
        if (c.found) {
            EXPECT_EQ(local, u"/media/sr0/DCIM/100/IMG1.JPG");
        }
    }
    // The question carries the catalogued name, disc id and label, which tell the user which disc
    // to insert.
    EXPECT_EQ(prompt.asked.back(), u"Holiday 00AB-12CD HOLIDAY");
    // In the drive now: nothing is asked, and the folder's own override never asks.
    prompt.asked.clear();
    std::u16string local;
    EXPECT_TRUE(folder.GetCatalogPath(image, local, 0));
    // The disc has to leave the drive first; were it still found, the missing question would prove
    // nothing.
    volumes->Withdraw(u"/media/sr0");
    EXPECT_FALSE(folder.GetCatalogPath(image, local));
    EXPECT_TRUE(prompt.asked.empty());
}

} // namespace
} // namespace orquil::test
