// Display names and paths, renames, catalogue membership and reachability of entries.

#include "FakeEntryServices.h"
#include "filemodel/CExtensionTable.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

// Each test puts real files into a temporary folder, wraps them in entries through a fake data
// manager and checks what the entries answer about names, paths, catalogue membership and
// ancestry. SetUp makes the folder entry, and File writes a file below it and asks the manager for
// the child entry. Tests that change the fake's public switches then make a new folder entry and
// child, and check those. The extension table is not part of the fixture and outlives a test, so
// its setting has to be put back afterwards.
class EntryDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = m_manager.Folder(U16(m_dir.path())); }
    // Runs after a failed test too, so a setting switched off there cannot change the names the
    // next test sees.
    void TearDown() override { TheExtensionTable().SetShowExtensions(true); }

    DirEntryRefCountPtr File(const std::string& name)
    {
        WriteFile(m_dir.path() / name, "x");
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }

    // The order of these three members matters: they are destroyed in reverse, so the folder
    // handle is released while the manager that hears of releases still exists, and the directory
    // goes last.
    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
};

TEST_F(EntryDisplayTest, DisplayNamesHideRegisteredExtensionsOnlyWhenAsked)
{
    DirEntryRefCountPtr photo = File("harbour.png");
    DirEntryRefCountPtr plain = File("notes");
    // This first request fills the cache, which the check after the switch depends on.
    EXPECT_EQ(photo->GetDisplayNameCached(), u"harbour.png");
    TheExtensionTable().SetShowExtensions(false);
    EXPECT_EQ(photo->GetDisplayNameCached(), u"harbour.png") << "the name is cached";
    // This entry is first asked for its name after the switch, so nothing cached hides the new
    // setting.
    EXPECT_EQ(File("boat.png")->GetDisplayNameCached(), u"boat");
    // The setting is the same as for boat.png, yet the extension stays: hiding goes by extension.
    EXPECT_EQ(File("setup.exe")->GetDisplayNameCached(), u"setup.exe");
    EXPECT_EQ(plain->GetDisplayNameCached(), u"notes");
    EXPECT_EQ(m_folder->GetDisplayNameCached(), U16(m_dir.path().filename()));
    EXPECT_EQ(m_folder->GetDisplayPath(), U16(m_dir.path()));
}

TEST_F(EntryDisplayTest, NamesThatAreNotUtf8ShowReadablyAndKeepTheirBytes)
{
    ScopedEnv locale("LC_ALL", "en_US.UTF-8");
    // Bytes that form no valid UTF-8 are expected as their Windows-1252 characters, while valid
    // sequences beside them stay as they are. So in "mixed" C3 A9 and the lone E9 both show as é.
    // E2 82 is a three-byte sequence cut short, so each byte stands alone and 82 becomes U+201A;
    // 81 has no character there and becomes U+FFFD.
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string shown;
    } cases[] = {
        {"valid UTF-8", "caf\xC3\xA9 terrace.jpg", u"caf\u00E9 terrace.jpg"},
        {"Latin-1", "caf\xE9 terrace.jpg", u"caf\u00E9 terrace.jpg"},
        {"mixed", "\xC3\xA9t\xE9.jpg", u"\u00E9t\u00E9.jpg"},
        {"invalid sequences", "\xC0\xAF\xE2\x82.jpg", u"\u00C0\u00AF\u00E2\u201A.jpg"},
        {"undefined byte", "a\x81.jpg", u"a\uFFFD.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(m_dir.path() / c.bytes, "x");
        // The lossless form can be turned back into the same bytes, which the shown text cannot:
        // "Latin-1" and "valid UTF-8" show alike but name different files.
        const std::u16string name = orquil::text::Utf8ToUtf16Lossless(c.bytes);
        DirEntryRefCountPtr entry = m_manager.Child(m_folder, name);
        EXPECT_EQ(entry->GetDisplayNameCached(), c.shown);
        // What opens, renames and deletes the file still names its bytes.
        EXPECT_EQ(entry->GetName(), name);
        EXPECT_EQ(orquil::text::Utf16ToUtf8(entry->GetPath()), (m_dir.path() / c.bytes).string());
        std::u16string inFolder;
        EXPECT_TRUE(entry->GetDisplayName(0, inFolder));
        // Unlike the cached display name, the name within the folder still converts back to the
        // bytes on disk.
        EXPECT_EQ(orquil::text::Utf16ToUtf8(inFolder), c.bytes);
    }
}

TEST_F(EntryDisplayTest, NamesInTheFolderAndCacheInvalidation)
{
    DirEntryRefCountPtr photo = File("a.jpg");
    std::u16string name;
    EXPECT_TRUE(photo->GetDisplayName(0, name));
    EXPECT_EQ(name, u"a.jpg");
    EXPECT_TRUE(m_folder->GetDisplayName(0, name));
    EXPECT_EQ(name, U16(m_dir.path())) << "without a parent, the path";
    photo->InvalidateFolderCache();
    ASSERT_EQ(m_manager.invalidated.size(), 1u);
    // The fake records one text per call; here nothing stands before the bar and the full path
    // follows it.
    EXPECT_EQ(m_manager.invalidated[0], u"|" + U16(m_dir.path() / "a.jpg"));
}

TEST_F(EntryDisplayTest, RenamingForgetsTheDisplayName)
{
    DirEntryRefCountPtr photo = File("a.jpg");
    EXPECT_EQ(photo->GetDisplayNameCached(), u"a.jpg");
    // The test renames the file on disk itself; SetPath then gives the entry the new path.
    std::filesystem::rename(m_dir.path() / "a.jpg", m_dir.path() / "b.jpg");
    photo->SetPath(U16(m_dir.path() / "b.jpg"));
    // The cache was filled with a.jpg above, so this fails if SetPath leaves the cached name in
    // place.
    EXPECT_EQ(photo->GetDisplayNameCached(), u"b.jpg");
    EXPECT_EQ(photo->GetPath(), U16(m_dir.path() / "b.jpg"));
    photo->SetDisplayNameCached(u"Shown");
    EXPECT_EQ(photo->GetDisplayNameCached(), u"Shown");
    photo->UpdatePath(u"", U16(m_dir.path() / "b.jpg"), nullptr);
    EXPECT_TRUE(photo->GetPIDL().HasList()) << "computed again after an update without a list";
}

TEST_F(EntryDisplayTest, CatalogueMembershipFollowsTheFolder)
{
    DirEntryRefCountPtr photo = File("a.jpg");
    EXPECT_FALSE(photo->IsOutsideCatalog(0, true));
    EXPECT_FALSE(photo->IsCatalogueCandidate()) << "no catalogue setting and no offline folder";
    EXPECT_TRUE(photo->IsRegularItem());
    EXPECT_TRUE(photo->IsReachable());
    EXPECT_GT(photo->GetFolderID(), 0);

    // Set before the new folder and child are made, since the checks below are on those and not on
    // the earlier photo.
    m_manager.foldersOutsideCatalog = true;
    DirEntryRefCountPtr outsideFolder = m_manager.Folder(U16(m_dir.path()));
    DirEntryRefCountPtr outside = m_manager.Child(outsideFolder, u"a.jpg");
    EXPECT_TRUE(outside->IsOutsideCatalog(0, true));
    EXPECT_FALSE(outside->IsCatalogueCandidate());
    EXPECT_EQ(outside->GetAssetID(2), 0);
    // The save reports 1 although it writes nothing, so the return value alone does not show that
    // a record exists; the update count does.
    EXPECT_EQ(outside->SaveRecord(true, false), 1);
    EXPECT_EQ(m_manager.catalog.updateCalls, 0) << "nothing is written for an item outside the catalogue";

    // Switched back so that the offline kind is the only difference from the first photo, which
    // was no candidate.
    m_manager.foldersOutsideCatalog = false;
    m_manager.folderKind = kFolderOffline;
    DirEntryRefCountPtr offlineFolder = m_manager.Folder(U16(m_dir.path()));
    DirEntryRefCountPtr offline = m_manager.Child(offlineFolder, u"a.jpg");
    EXPECT_TRUE(offline->IsInOfflineFolder());
    EXPECT_TRUE(offline->IsCatalogueCandidate());
}

TEST_F(EntryDisplayTest, FolderRecordAndSortSettingsOnlyForCataloguedFolders)
{
    std::filesystem::create_directory(m_dir.path() / "sub");
    DirEntryRefCountPtr sub = m_manager.Child(m_folder, u"sub");
    DirEntryRefCountPtr file = File("a.jpg");
    // Neither 5 is an expected answer, so the checks show that a folder without settings
    // overwrites both values, with -1 and 0, while returning 0.
    int key = 5, order = 5;
    EXPECT_EQ(sub->GetFolderSortSettings(key, order), 0);
    EXPECT_EQ(key, -1);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(sub->SetFolderSortSettings(7, 1), 1);
    EXPECT_EQ(sub->GetFolderSortSettings(key, order), 1);
    EXPECT_EQ(key, 7);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(file->SetFolderSortSettings(7, 1), 0) << "a file keeps no folder settings";
    EXPECT_EQ(sub->SetFolderRecordFlag(true), 1);
    EXPECT_EQ(sub->GetFolderRecordFlag(), 1);
    EXPECT_TRUE(sub->SupportsFileWrites());
    EXPECT_FALSE(file->SupportsFileWrites());
    EXPECT_EQ(file->GetDriveType(), 0);

    // Once the folder stays out of the catalogue, it keeps nothing there.
    EXPECT_TRUE(sub->SetOutsideCatalog(false)) << "already in: nothing to do";
    EXPECT_TRUE(sub->SetOutsideCatalog(true));
    EXPECT_TRUE(sub->IsOutsideCatalog(0, true));
    // The flag of 1 and the sort settings 7 and 1 stored above are no longer reported once the
    // folder is outside the catalogue.
    EXPECT_EQ(sub->GetFolderRecordFlag(), 0);
    EXPECT_EQ(sub->GetFolderSortSettings(key, order), 0);
}

TEST_F(EntryDisplayTest, RootKindsAndTheirAncestors)
{
    auto asset = [&](const char16_t* path) {
        return std::make_shared<CAsset>(CAsset::AbsolutePath{}, path, DirEntryRefCountPtr(), &m_manager, false);
    };
    // The three entries form a chain, desktop over computer over below, and each parent must exist
    // before its child is made.
    DirEntryRefCountPtr desktop = MakeDirEntry(asset(u"/home/user/Desktop"), {}, &m_manager, kEntryDesktop);
    DirEntryRefCountPtr computer = MakeDirEntry(asset(u"/"), desktop, &m_manager, kEntryComputer);
    DirEntryRefCountPtr below = MakeDirEntry(asset(u"/home"), computer, &m_manager);
    EXPECT_TRUE(desktop->IsSpecialRoot());
    EXPECT_TRUE(desktop->IsRootKind1());
    // The parent, desktop, does answer yes to IsRootKind1, so the answer does not simply follow
    // the chain upwards; the entry below gets the same no.
    EXPECT_FALSE(computer->IsUnderRootKind1()) << "the Computer root answers no itself";
    EXPECT_TRUE(below->IsUnderComputerRoot());
    EXPECT_FALSE(below->IsUnderRootKind1());
    EXPECT_FALSE(below->IsUnderNetworkRoot());
    EXPECT_FALSE(computer->IsHidden());
    EXPECT_FALSE(computer->IsOutsideCatalog(0, true));
    EXPECT_EQ(below->GetRootTag(), 0);
    EXPECT_FALSE(computer->CanAddItems());
    int key = 0, order = 0;
    EXPECT_EQ(computer->SetFolderSortSettings(3, 1), 0);
    EXPECT_EQ(computer->GetFolderSortSettings(key, order), 0);
    EXPECT_FALSE(computer->IsOnFixedDrive());
    DirEntryRefCountPtr libraries = MakeDirEntry(asset(u"/libraries"), desktop, &m_manager, kEntryLibraries);
    EXPECT_EQ(libraries->GetDriveType(), 1);
    EXPECT_FALSE(libraries->TestWritable());
}

} // namespace
} // namespace orquil::test
