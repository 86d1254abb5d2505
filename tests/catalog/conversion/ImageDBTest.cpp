// The reader of the oldest catalogues' image database, fed files made with our own block store:
// the tree, paths and items of a sound file, and damaged files that must end in a failure while
// the file stays as it was.

#include "tests/catalog/conversion/ImageDBFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace imagedb;
using namespace imagedbfixture;

namespace {

// Root 0 -> Local 1 -> volume 2 "C:" -> folders 3 "Photos" and 4 "Photos" (same name, own lists).
std::vector<TestEntry> SoundTree()
{
    return {
        {3, -1, 1, -1, -1, "Root", kRoot},
        {3, -1, 2, -1, 0, "Local", kLocal},
        {3, -1, 3, -1, 1, "C:", kLocalVolume, "SYSTEM"},
        {1, 1, -1, 4, 2, "Photos"},
        {1, 2, -1, -1, 2, "Photos"},
    };
}

class ImageDBTest : public ::testing::Test {
protected:
    orquil::test::ScopedTempDir temp;
    fs::path Path() const { return temp.path() / "ImageDB.ddf"; }
};

TEST_F(ImageDBTest, ASoundDatabaseGivesItsTreeItemsAndPathsAndIsNeverWritten)
{
    MakeDatabase(Path(), {{kIndexBlockType, IndexBlock(SoundTree(), 0)},
                          {kItemListBlockType, ItemList({Record("Beach.JPG", "At the sea", 0x07, 1234),
                                                         Record("short.jpg", "", 0x3E, 5)})},
                          {kItemListBlockType, ItemList({Record("other.jpg", "", 0, 9)})}});
    // A record whose trailer flags promise more than it holds: the missing values read as 0.
    const std::string before = orquil::test::ReadFile(Path());
    {
        ImageDB db;
        ASSERT_EQ(0, db.Open(temp.path() / "ImageDB.old"));
        // The missing "Remote" and "Removable" groups are made in memory.
        EXPECT_EQ(1, db.GetGroup(kLocal));
        ASSERT_GE(db.GetGroup(kRemovable), 0);
        EXPECT_EQ("Removable", db.EntryAt(db.GetGroup(kRemovable))->name);
        EXPECT_EQ(-1, db.FindDisc("holiday"));
        EXPECT_EQ((std::vector<std::int32_t>{3, 4}), db.Children(2));
        EXPECT_EQ("Local\\C:\\Photos", db.GetEntryPath(3));
        const Folder* photos = db.GetFolder(3);
        ASSERT_NE(nullptr, photos);
        EXPECT_EQ(2u, photos->Count());
        const Item beach = photos->LookupItem("beach.jpg");
        EXPECT_EQ("Beach.JPG", beach.name);
        EXPECT_EQ("At the sea", beach.caption);
        EXPECT_EQ("Ann", beach.author);
        EXPECT_EQ("sea sun", beach.keywords);
        EXPECT_EQ(1234, beach.size);
        EXPECT_EQ(320, beach.width);
        EXPECT_EQ(240, beach.height);
        EXPECT_EQ(0x21, beach.attributes);
        EXPECT_EQ(7, beach.sortValue);
        EXPECT_EQ(0x10, beach.folderAttributes);
        EXPECT_TRUE(beach.HasCatalogDate());
        const Item cut = photos->LookupItem("SHORT.JPG");
        EXPECT_EQ(0x21, cut.attributes);
        EXPECT_EQ(0, cut.dataWidth);
        const Item missing = photos->LookupItem("none.jpg");
        EXPECT_EQ("none.jpg", missing.name);
        EXPECT_EQ(0u, missing.catalogDate);
        // Same-named siblings keep their own lists.
        const Folder* second = db.GetFolder(4);
        ASSERT_NE(nullptr, second);
        EXPECT_EQ(1u, second->Count());
        EXPECT_EQ(9, second->LookupItem("other.jpg").size);
        EXPECT_EQ(0, photos->LookupItem("other.jpg").size);
    }
    EXPECT_EQ(before, orquil::test::ReadFile(Path()));
}

TEST_F(ImageDBTest, DamagedDatabasesFailWithoutHangingOrWriting)
{
    const std::string good = Record("a.jpg", "", 0, 1);
    std::string tooShort = good;
    tooShort.resize(75);
    Put32(tooShort, 0, 75);
    std::string pastEnd = good;
    Put32(pastEnd, 60, 5000); // the name runs past the record
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::string>> blocks;
        int open;               // the result of Open
        bool folderLoads;       // whether entry 3 gives items
    };
    auto tree = SoundTree();
    auto looping = tree;
    looping[3].nextSibling = 4;
    looping[4].nextSibling = 3; // a sibling chain that comes back
    auto cycle = tree;
    cycle[2].parent = 3; // an ancestor chain that comes back
    const Case cases[] = {
        {"RecordOf75Bytes", {{1, IndexBlock(tree, 0)}, {2, ItemList({tooShort})}, {2, ItemList({})}}, 0, false},
        {"StringPastRecord", {{1, IndexBlock(tree, 0)}, {2, ItemList({pastEnd})}, {2, ItemList({})}}, 0, false},
        {"CountOverBlock", {{1, IndexBlock(tree, 0)}, {2, ItemList({good}, 1000000)}, {2, ItemList({})}}, 0, false},
        {"NegativeCount", {{1, IndexBlock(tree, 0)}, {2, ItemList({good}, -1)}, {2, ItemList({})}}, 0, false},
        {"ShortList", {{1, IndexBlock(tree, 0)}, {2, std::string(5, '\0')}, {2, ItemList({})}}, 0, false},
        {"ListOfWrongType", {{1, IndexBlock(tree, 0)}, {1, ItemList({good})}, {2, ItemList({})}}, 0, false},
        {"LoopingSiblings", {{1, IndexBlock(looping, 0)}, {2, ItemList({good})}, {2, ItemList({})}}, 0, true},
        {"LoopingParents", {{1, IndexBlock(cycle, 0)}, {2, ItemList({good})}, {2, ItemList({})}}, 0, true},
        {"IndexOfWrongType", {{2, IndexBlock(tree, 0)}}, -3, false},
        {"CountOverCapacity", {{1, [&] { std::string b = IndexBlock(tree, 0); Put32(b, 0, 400); return b; }()}}, -3, false},
        {"IndexTooShort", {{1, std::string(8, '\0')}}, -3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Path());
        MakeDatabase(Path(), c.blocks);
        const std::string before = orquil::test::ReadFile(Path());
        {
            ImageDB db;
            ASSERT_EQ(c.open, db.Open(Path()));
            if (c.open == 0) {
                EXPECT_EQ(c.folderLoads, db.GetFolder(3) != nullptr);
                EXPECT_LE(db.Children(2).size(), 2u);
                EXPECT_LE(db.GetEntryPath(3).size(), 100u);
                EXPECT_NE(nullptr, db.GetFolder(4)); // a damaged sibling list drops nothing after it
            }
        }
        EXPECT_EQ(before, orquil::test::ReadFile(Path()));
    }
    // A file that is no image database at all.
    orquil::test::WriteFile(Path(), std::string(600, 'x'));
    ImageDB db;
    EXPECT_EQ(-2, db.Open(Path()));
    EXPECT_EQ(-1, db.Open(temp.path() / "missing.ddf"));
}

} // namespace
