/*
 * Checks which companion files a copy or move takes along with the selected images, and how the
 * operation tells created paths from replaced ones. Each test gets a fresh fixture with its own
 * picture folder under a temporary directory, fills it with small files and feeds entries from the
 * manager to an operation. Most expectations stop after PrepareCompanions, which leaves the files
 * where they are; a single test goes on to Execute and looks at the disk afterwards.
 */
#include "imageio/CDevelopedController.h"
#include "imageio/CFileOperation.h"
#include "imageio/COriginalsController.h"
#include "tests/imageio/saving/SavingTestSupport.h"

#include <gtest/gtest.h>

#include "platform/base/Text.h"

#include <algorithm>
#include <set>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The result is not checked here, so a test that depends on encoding has to ask for itself
        // and skip.
        StartStandardPlugIns();
        fs::create_directories(folder() / "[Originals]");
        fs::create_directories(folder() / "[Developed]");
    }
    fs::path folder() const { return m_dir.path() / "pictures"; }
    // The file's content is its own relative name, not picture data, so these tests can rest on
    // names and places but not on decoding.
    fs::path Make(const std::string& relative)
    {
        const fs::path path = folder() / relative;
        fs::create_directories(path.parent_path());
        WriteFile(path, relative);
        return path;
    }
    // Gathers the companions of all groups into one set of names relative to the picture folder.
    // Order is lost, and a companion listed in two groups would show up once.
    std::set<std::string> CompanionsOf(const std::vector<std::string>& selected, FileOperationKind kind)
    {
        CFileOperation operation(&m_manager);
        operation.kind = kind;
        for (const std::string& name : selected)
            operation.AddEntry(m_manager.GetDirEntryFromPath(U16(folder() / name)));
        operation.PrepareCompanions();
        std::set<std::string> names;
        for (int i = 0; i < operation.GetGroupCount(); ++i) {
            for (const SaverEntryPtr& companion : operation.GetGroup(i)->companions)
                names.insert(fs::path(orquil::text::Utf16ToUtf8(companion->GetPath())).lexically_relative(folder()));
        }
        return names;
    }

    // Declared before the manager, so it is destroyed after it.
    ScopedTempDir m_dir;
    CFileSystemDataManager m_manager;
};

TEST_F(FileOperationTest, CompanionsFollowTheRulesOfTheirImage)
{
    // Some of these exist to be passed over: IMG_1.CR2.xmp, photo.xmp and note.xmp.xmp appear in
    // no expected set below.
    for (const char* name :
         {"IMG_1.CR2", "IMG_1.xmp", "IMG_1.CR2.xmp", "[Originals]/IMG_1.CR2", "[Originals]/IMG_1.xmp",
          "[Developed]/IMG_1.CR2.jpg", "photo.jpg", "photo.jpg.xmp", "photo.xmp", "[Originals]/photo.jpg",
          "[Originals]/photo.jpg.xmp", "clip.mov", "clip.thm", "MVI_0001.MOV", "MVI_0001.THM", "note.xmp", "note.xmp.xmp"})
        Make(name);
    struct Case {
        std::string selected;
        std::set<std::string> companions;
    };
    const Case cases[] = {
        // The RAW sidecar is the base name's; the developed version carries the full name.
        {"IMG_1.CR2", {"IMG_1.xmp", "[Originals]/IMG_1.CR2", "[Originals]/IMG_1.xmp", "[Developed]/IMG_1.CR2.jpg"}},
        {"photo.jpg", {"photo.jpg.xmp", "[Originals]/photo.jpg", "[Originals]/photo.jpg.xmp"}},
        {"clip.mov", {"clip.thm"}},
        // A camera's clip: its thumbnail file is found as the camera wrote it.
        {"MVI_0001.MOV", {"MVI_0001.THM"}},
        {"note.xmp", {}},
    };
    // Nothing is executed, so the files stay in place and one set serves each case in turn.
    for (const Case& c : cases)
        EXPECT_EQ(CompanionsOf({c.selected}, CFileOperation::Move), c.companions) << c.selected;
}

TEST_F(FileOperationTest, SelectedFilesAndFoldersAreNotAddedTwice)
{
    Make("photo.jpg");
    Make("photo.jpg.xmp");
    Make("[Originals]/photo.jpg");
    // The sidecar is selected itself, so only the copy in the originals folder is left to report.
    EXPECT_EQ(CompanionsOf({"photo.jpg", "photo.jpg.xmp"}, CFileOperation::Move),
              (std::set<std::string>{"[Originals]/photo.jpg"}));
    // The originals folder moves as a whole: its files are no companions of their own.
    EXPECT_EQ(CompanionsOf({"photo.jpg", "[Originals]"}, CFileOperation::Move),
              (std::set<std::string>{"photo.jpg.xmp"}));
}

TEST_F(FileOperationTest, ExpandingTwiceDoesNothingUntilTheGroupsChange)
{
    Make("clip.mov");
    CFileOperation operation(&m_manager);
    operation.kind = CFileOperation::Move;
    operation.AddEntry(m_manager.GetDirEntryFromPath(U16(folder() / "clip.mov")));
    operation.PrepareCompanions();
    EXPECT_TRUE(operation.GetGroup(0)->companions.empty());
    // The thumbnail arrives after the first expansion, and the repeated call must not pick it up.
    Make("clip.thm");
    operation.PrepareCompanions();
    EXPECT_TRUE(operation.GetGroup(0)->companions.empty());
    // Adding an entry, even one for the same clip, makes the next expansion look at the disk
    // again, and the first group then gains clip.thm.
    operation.AddEntries({m_manager.GetDirEntryFromPath(U16(folder() / "clip.mov"))});
    operation.PrepareCompanions();
    EXPECT_EQ(operation.GetGroup(0)->companions.size(), 1u);
    // An index past the last group gives null.
    EXPECT_EQ(operation.GetGroup(5), nullptr);
}

TEST_F(FileOperationTest, CopyOfEncodableFilesTakesCompanionsOnlyWhenAsked)
{
    Make("photo.jpg");
    Make("photo.jpg.xmp");
    if (!CanEncodeFile(U16(folder() / "photo.jpg")))
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    // The helper leaves companionsForEncodable at its default, which brings the sidecar along; the
    // operation below sets it to 0 and gets none.
    EXPECT_EQ(CompanionsOf({"photo.jpg"}, CFileOperation::Copy), (std::set<std::string>{"photo.jpg.xmp"}));
    CFileOperation operation(&m_manager);
    operation.kind = CFileOperation::Copy;
    operation.companionsForEncodable = 0;
    operation.AddEntry(m_manager.GetDirEntryFromPath(U16(folder() / "photo.jpg")));
    operation.PrepareCompanions();
    EXPECT_TRUE(operation.GetGroup(0)->companions.empty());
}

TEST_F(FileOperationTest, MovedImageTakesItsCompanionsAlong)
{
    for (const char* name :
         {"IMG_1.CR2", "IMG_1.xmp", "[Developed]/IMG_1.CR2.jpg", "photo.jpg", "photo.jpg.xmp", "[Originals]/photo.jpg"})
        Make(name);
    const fs::path target = m_dir.path() / "moved";
    fs::create_directories(target);
    CFileOperation operation(&m_manager);
    operation.kind = CFileOperation::Move;
    operation.destination = U16(target);
    // Two files are selected; the other four must arrive as companions, although PrepareCompanions
    // is not called here.
    operation.AddEntries({m_manager.GetDirEntryFromPath(U16(folder() / "IMG_1.CR2")),
                          m_manager.GetDirEntryFromPath(U16(folder() / "photo.jpg"))});
    ASSERT_EQ(operation.Execute(), 0);
    for (const char* name : {"IMG_1.CR2", "IMG_1.xmp", "[Developed]/IMG_1.CR2.jpg", "photo.jpg", "photo.jpg.xmp",
                             "[Originals]/photo.jpg"}) {
        EXPECT_TRUE(fs::exists(target / name)) << name;
        // Checking the source as well tells a move from a copy.
        EXPECT_FALSE(fs::exists(folder() / name)) << name;
    }
    // The moved photo still finds its sidecar and original in the new place, while the sidecar has
    // no companions of its own.
    EXPECT_TRUE(HasCompanionFiles({m_manager.GetDirEntryFromPath(U16(target / "photo.jpg"))}));
    EXPECT_FALSE(HasCompanionFiles({m_manager.GetDirEntryFromPath(U16(target / "photo.jpg.xmp"))}));
}

TEST_F(FileOperationTest, PathBookkeepingTellsNewFromChangedPaths)
{
    CFileOperation operation(&m_manager);
    // A path pending beforehand counts as replaced once recorded as created, and one not known
    // before counts as new. The test makes no files for these paths.
    operation.AddPendingPath(u"/a/old.jpg");
    EXPECT_TRUE(operation.IsPathTracked(u"/a/old.jpg"));
    operation.RecordCreated(u"/a/new.jpg", nullptr);
    operation.RecordCreated(u"/a/old.jpg", nullptr);
    EXPECT_EQ(operation.CreatedPaths(), std::vector<std::u16string>{u"/a/new.jpg"});
    EXPECT_EQ(operation.ReplacedPaths(), std::vector<std::u16string>{u"/a/old.jpg"});
    operation.RecordRemoved(m_manager.GetDirEntryFromPath(u"/a/old.jpg"));
    EXPECT_TRUE(operation.ReplacedPaths().empty());
    // The removed entry is now the tracker's.
    EXPECT_TRUE(operation.IsPathTracked(u"/a/old.jpg"));
    EXPECT_EQ(operation.Tracker().GetCount(), 1);
}

} // namespace
