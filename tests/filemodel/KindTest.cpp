// The kind tests of assets, as one table over names, and the special rules of roots.

#include "FakeEntryServices.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

// Each row puts the same one-byte content on disk, so the differing answers can only come from the
// name. Just the part after the last dot counts, in either case: "photo.lnk.jpg" is an image and
// no shortcut, "PHOTO.LNK" is a shortcut, ".lnk" is one with nothing before the dot, and "cr2"
// without a dot has no kind.
TEST(AssetKinds, ByName)
{
    ScopedTempDir dir;
    FakeDataManager manager;
    DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    struct Case {
        const char* name;
        bool shortcut, image, raw, video, encodable, archive;
    };
    // The columns are not exclusive: IMG_1.CR2 is raw and image, clip.mp4 is video and image.
    const Case cases[] = {
        // name             shortcut image  raw    video  encode archive
        {"PHOTO.LNK", true, false, false, false, false, false},
        {"photo.lnk.jpg", false, true, false, false, true, false},
        {"site.URL", true, false, false, false, false, false},
        {"IMG_1.CR2", false, true, true, false, false, false},
        {"clip.mp4", false, true, false, true, false, false},
        {"photos.zip", false, false, false, false, false, true},
        {"README", false, false, false, false, false, false},
        {"cr2", false, false, false, false, false, false},
        {".lnk", true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        WriteFile(dir.path() / c.name, "x");
        DirEntryRefCountPtr entry = manager.Child(folder, orquil::text::Utf8ToUtf16(c.name));
        // The checks below do not print the name, so the trace ties a failure to its row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entry->IsShortcut(), c.shortcut);
        EXPECT_EQ(entry->IsImage(), c.image);
        EXPECT_EQ(entry->IsRAW(), c.raw);
        EXPECT_EQ(entry->IsVideo(), c.video);
        EXPECT_EQ(entry->HasEncoderPlugIn(), c.encodable);
        EXPECT_EQ(entry->IsArchive(), c.archive);
        EXPECT_TRUE(entry->IsFile());
        EXPECT_FALSE(entry->IsShellLibrary());
    }
}

TEST(AssetKinds, FoldersRootsAndUnmountedRoots)
{
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    FakeDataManager manager;
    // Neither a parent nor an owner entry is given, so the path alone decides the answer.
    auto root = [&](const std::u16string& path) {
        return std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), &manager, false, false);
    };
    // The root name is matched exactly: a capital letter or a trailing space makes it an ordinary
    // path.
    EXPECT_TRUE(root(u"zel root")->IsFolder(false));
    EXPECT_FALSE(root(u"Zel Root")->IsFolder(false));
    EXPECT_FALSE(root(u"zel root ")->IsFolder(false));

    auto absolute = [&](const std::u16string& path) {
        return std::make_shared<CAsset>(CAsset::AbsolutePath{}, path, DirEntryRefCountPtr(), &manager, false);
    };
    EXPECT_TRUE(absolute(u"<Unmounted [42]>")->IsUnmountedRoot());
    // The leading "<" alone decides; no closing bracket is needed, and an empty path is simply no.
    EXPECT_TRUE(absolute(u"<")->IsUnmountedRoot());
    EXPECT_FALSE(absolute(u"/media/disk")->IsUnmountedRoot());
    EXPECT_FALSE(absolute(u"")->IsUnmountedRoot());
    EXPECT_TRUE(absolute(u"/")->IsRootPath());
    EXPECT_FALSE(absolute(u"/media")->IsRootPath());

    // A listed child is a folder when its parent's folder says so.
    DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    EXPECT_TRUE(manager.Child(folder, u"sub")->IsFolder(0));
    EXPECT_TRUE(folder->IsFolder(0));
}

TEST(AssetKinds, AnAssetWhoseOwnerHasNoParentStaysUnknown)
{
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    FakeDataManager manager;
    DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    // An asset with a parent but an owner entry without one cannot ask anyone.
    auto asset = std::make_shared<CAsset>(U16(dir.path() / "sub"), folder, DirEntryRefCountPtr(), &manager, false,
                                          false);
    // The directory exists on disk, yet the first answer is no because the owner entry has no
    // parent to ask. The question has to come before SetParent; asked only afterwards, the test
    // could not tell a remembered no from a fresh one.
    DirEntryRefCountPtr owner = MakeDirEntry(asset, {}, &manager);
    EXPECT_FALSE(asset->IsFolder(false));
    owner->SetParent(folder);
    EXPECT_TRUE(asset->IsFolder(false)) << "the answer was not cached while unknown";
}

// The return value says whether an answer was established, and the first argument receives it. A
// JPEG asked about audio therefore returns true and sets 0.
TEST(AssetKinds, MetadataKindsFollowTheImageType)
{
    ScopedTempDir dir;
    WriteFile(dir.path() / "a.jpg", "x");
    WriteFile(dir.path() / "b.png", "x");
    FakeDataManager manager;
    DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    DirEntryRefCountPtr jpeg = manager.Child(folder, u"a.jpg");
    DirEntryRefCountPtr png = manager.Child(folder, u"b.png");
    // Shared by the calls below, so a 0 following a 1 shows that the call really wrote its answer.
    int yes = 0;
    // This call may read the file and goes first; the two record-only questions after it use the
    // same entry.
    EXPECT_TRUE(jpeg->SupportsExifMetadata(yes, kReadFileOnly));
    EXPECT_EQ(yes, 1);
    EXPECT_TRUE(jpeg->SupportsIptcMetadata(yes, kReadRecordOnly));
    EXPECT_EQ(yes, 1);
    EXPECT_TRUE(jpeg->SupportsAudioMetadata(yes, kReadRecordOnly));
    EXPECT_EQ(yes, 0);
    EXPECT_TRUE(png->SupportsExifMetadata(yes, kReadFileOnly));
    EXPECT_EQ(yes, 0);
    // Mode 3 reads nothing: an unknown answer counts as established and is no.
    DirEntryRefCountPtr fresh = manager.Child(folder, u"a.jpg");
    // Taken after the entry is made, so that only reads caused by the next call would change the
    // count.
    const int reads = manager.formatHost.imageReads;
    EXPECT_TRUE(fresh->SupportsCommentMetadata(yes, kReadRecordOnly));
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(manager.formatHost.imageReads, reads);
}

} // namespace
} // namespace orquil::test
