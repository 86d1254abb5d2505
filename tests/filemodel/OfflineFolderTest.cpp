// Offline discs listed from the catalogue with the disc absent, bound to the drive that holds
// the disc when a file is needed, the "Offline Media" node and the tree's top node.

#include "FakeFolderServices.h"
#include "filemodel/folders/COfflineFolders.h"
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
    bool GetVaultrineRoots(std::vector<VaultrineRoot>& roots) override
    {
        roots = this->roots;
        return !failing;
    }
    bool GetFolderID(std::int64_t rootId, const std::u16string& location, std::int64_t& folderId) override
    {
        auto it = folders.find({rootId, location});
        folderId = it == folders.end() ? 0 : it->second;
        return !failing;
    }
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

    std::vector<VaultrineRoot> roots{{11, u"Holiday", u"00AB-12CD", u"HOLIDAY"}, {12, u"Work", u"0000-0001", u"WORK"}};
    std::map<std::pair<std::int64_t, std::u16string>, std::int64_t> folders{
        {{11, u"/"}, 100}, {{11, u"/DCIM"}, 101}, {{11, u"/DCIM/100"}, 102}, {{12, u"/"}, 200}};
    std::map<std::int64_t, std::vector<std::u16string>> children{{100, {u"DCIM"}}, {101, {u"100"}}};
    std::map<std::int64_t, std::vector<VaultrineAsset>> assets{
        {100, {{u"readme.txt", 10, 0}}},
        {102, {{u"IMG1.JPG", 1000, 0}, {u"IMG2.JPG", 2000, 0}}},
    };
    bool failing = false;
};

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
    OfflineFolderTest() : m_root(U16(m_dir.path())), m_manager(m_root)
    {
        for (const char* name : {"Desktop", "Favourites", "Offline Media", "Private Folder", "Offline Media/Holiday"})
            fs::create_directories(m_dir.path() / name);
    }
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
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{}));
    const std::u16string offline = m_root + u"/Offline Media";
    CVaultrine top(true, &m_manager, &m_catalog, offline);
    std::map<std::u16string, DirEntryRefCountPtr> entries;
    EXPECT_EQ(Names(top, m_manager.Entry(u"Offline Media/Holiday"), &entries),
              (std::vector<std::u16string>{u"DCIM", u"readme.txt"}));
    EXPECT_TRUE(top.IsContainerItem(nullptr, nullptr, offline + u"/Holiday/DCIM"));
    EXPECT_TRUE(top.IsContainerItem(nullptr, nullptr, offline + u"/Holiday"));
    EXPECT_FALSE(top.IsContainerItem(nullptr, nullptr, offline + u"/Holiday/readme.txt"));
    EXPECT_FALSE(top.IsContainerItem(nullptr, nullptr, offline + u"/holiday/DCIM")); // names compare as stored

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
    VolumeInfo usb = disc;
    usb.root = u"/media/usb";
    usb.optical = false;
    usb.removable = true;
    VolumeScope present(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{usb, disc}));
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
    VolumeInfo disc = usb;
    disc.root = u"/media/sr0";
    disc.removable = false;
    disc.optical = true;
    disc.serial = 0x12345678;
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{usb, disc}));
    const std::u16string id = u"00AB-12CD", label = u"HOLIDAY";
    std::u16string root;
    SetVaultrineIdMode(1);
    EXPECT_FALSE(FindVaultrineDiscDrive(&id, &label, &root)); // only the removable drive has that serial
    SetVaultrineIdMode(0);
    EXPECT_TRUE(FindVaultrineDiscDrive(&id, &label, &root));
    EXPECT_EQ(root, u"/media/sr0");
    SetVaultrineIdMode(1);

    VaultrineRoot match;
    const std::u16string work = u"0000-0001";
    EXPECT_TRUE(MatchVaultrineRoot(m_catalog, &work, nullptr, &match));
    EXPECT_EQ(match.name, u"Work");
    EXPECT_TRUE(MatchVaultrineRoot(m_catalog, &id, nullptr, nullptr));
    const std::u16string none = u"FFFF-FFFF";
    EXPECT_FALSE(MatchVaultrineRoot(m_catalog, &none, &label, nullptr));

    std::u16string keyId, keyLabel;
    EXPECT_FALSE(GetVaultrineDiscKeys(m_catalog, u"holiday", keyId, keyLabel)); // the name as stored
    ASSERT_TRUE(GetVaultrineDiscKeys(m_catalog, u"Holiday", keyId, keyLabel));
    EXPECT_EQ(keyId, id);
    EXPECT_EQ(keyLabel, label);
    EXPECT_TRUE(IsVaultrineRootName(m_catalog, u"holiday/DCIM"));
    EXPECT_FALSE(IsVaultrineRootName(m_catalog, u"Holidays/DCIM"));
    std::u16string name = u"stale";
    EXPECT_TRUE(FindVaultrineNameForDrive(m_catalog, u"/media/usb", name)); // any drive, whatever the mode
    EXPECT_EQ(name, u"Holiday");
    EXPECT_FALSE(FindVaultrineNameForDrive(m_catalog, u"/media/sr0", name));
    EXPECT_EQ(name, u"");
}

TEST_F(OfflineFolderTest, TheTopNodeAndOfflineMediaListTheirRoots)
{
    SpecialRoots roots(m_manager);
    CRootFolder top(&m_manager, &roots);
    EXPECT_EQ(Names(top, {}),
              (std::vector<std::u16string>{u"Desktop", u"Favourites", u"Offline Media", u"Private Folder"}));
    EXPECT_FALSE(top.IsBrowsable());

    COfflineFolder offline(&m_manager, &m_catalog);
    const DirEntryRefCountPtr node = m_manager.Entry(u"Offline Media");
    EXPECT_EQ(Names(offline, node), (std::vector<std::u16string>{u"Holiday", u"Work"}));
    EXPECT_TRUE(offline.HasSubfolders(node, false, false, false));
    m_catalog.roots.clear();
    EXPECT_TRUE(Names(offline, node).empty());
    EXPECT_FALSE(offline.HasSubfolders(node, false, false, false));
}

} // namespace
} // namespace orquil::test
