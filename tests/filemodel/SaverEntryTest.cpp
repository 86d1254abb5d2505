// Entries seen by the savers: paths, parents, kind answers and the record fields the savers set.

#include "FakeEntryServices.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "platform/base/FileAttributes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

namespace orquil::test {
namespace {

// Checks what a saver's view of an entry answers about paths, parents and kinds, and what its
// setters leave in the catalogue and on the disk. The first test wraps a catalogued raw file and
// reads the saver's writes back from the catalogue row itself. The second shows that the mode
// argument decides whether a hidden mark reaches the disk.
TEST(SaverEntry, AnswersFromTheEntryAndStoresItsRecord)
{
    ScopedTempDir dir;
    WriteFile(dir.path() / "IMG_1.CR2", "x");
    FakeDataManager manager;
    DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    DirEntryRefCountPtr raw = manager.Child(folder, u"IMG_1.CR2");
    ASSERT_GT(raw->GetAssetID(2), 0);
    SaverEntryPtr saver = MakeSaverEntry(raw, nullptr);
    // An empty entry gives no wrapper at all, so a caller has to test the pointer.
    EXPECT_EQ(MakeSaverEntry({}, nullptr), nullptr);

    EXPECT_EQ(saver->GetPath(), U16(dir.path() / "IMG_1.CR2"));
    EXPECT_EQ(saver->GetName(), u"IMG_1.CR2");
    ASSERT_NE(saver->GetParent(), nullptr);
    EXPECT_EQ(saver->GetParent()->GetPath(), U16(dir.path()));
    EXPECT_TRUE(saver->GetParent()->IsFolder());
    EXPECT_TRUE(saver->GetParent()->IsFileSystemFolder());
    EXPECT_TRUE(saver->Exists());
    EXPECT_TRUE(saver->IsRawFile());
    EXPECT_FALSE(saver->CanEncode());
    EXPECT_FALSE(saver->IsFolder());
    EXPECT_TRUE(saver->IsCatalogued());
    EXPECT_FALSE(saver->IsShortcut());

    EXPECT_TRUE(saver->GetDevelopSettings().empty());
    EXPECT_EQ(saver->SetDevelopSettings(u"Exposure.Value=0.5", nullptr, 0), 1);
    EXPECT_EQ(saver->GetDevelopSettings(), u"Exposure.Value=0.5");
    saver->SetHasDevelopedVersion(true);
    EXPECT_TRUE(saver->GetHasDevelopedVersion());
    // Reading the row directly shows that the setters reached the catalogue, not just the saver's
    // own state.
    const AssetRecord* row = manager.catalog.Row(raw->GetAssetID(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->RPP, u"Exposure.Value=0.5");
    EXPECT_EQ(row->RPPUSED, kTriYes);
    EXPECT_EQ(row->DEVELOPED, kTriYes);

    bool existed = true;
    SaverEntryPtr parent = saver->GetParent();
    EXPECT_EQ(parent->CreateFolder(U16(dir.path() / "[Developed]"), existed), 1);
    EXPECT_FALSE(existed);
    // A result of 0 does not say why nothing was made; existed tells a folder that was already
    // there from a refusal.
    EXPECT_EQ(parent->CreateFolder(U16(dir.path() / "[Developed]"), existed), 0);
    EXPECT_TRUE(existed);
    EXPECT_EQ(saver->CreateFolder(U16(dir.path() / "[Other]"), existed), 0) << "a file holds no folders";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "[Other]"));

    EXPECT_FALSE(parent->IsExcludedFolder());
    parent->SetExcludedFolder();
    EXPECT_TRUE(parent->IsExcludedFolder());
}

TEST(SaverEntry, HiddenAttributeChangesTheDiskOnlyInModeZero)
{
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "[Originals]");
    // Whether attributes are kept depends on the file system under the temporary directory, so the
    // probe goes onto the tested folder itself.
    if (::setxattr((dir.path() / "[Originals]").c_str(), "user.orquil.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the file system keeps no user attributes";
    FakeDataManager manager;
    DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    SaverEntryPtr originals = MakeSaverEntry(manager.Child(folder, u"[Originals]"), nullptr);
    // Mode 1 has to come first: after mode 0 the mark would already be on the disk.
    originals->SetHiddenAttribute(true, 1);
    EXPECT_FALSE(HasHiddenMark(originals->GetPath()));
    originals->SetHiddenAttribute(true, 0);
    EXPECT_TRUE(HasHiddenMark(originals->GetPath()));
}

} // namespace
} // namespace orquil::test
