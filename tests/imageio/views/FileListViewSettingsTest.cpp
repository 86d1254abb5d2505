// The view settings record: its starting values and a copy that owns its own records.

#include "imageio/FileListViewSettings.h"

#include <gtest/gtest.h>

#include <memory>

TEST(FileListViewSettings, StartsEmptyWithTheRequestDefaults)
{
    FileListViewSettings settings;
    EXPECT_EQ(settings.viewValues, (std::array<std::int32_t, 10>{}));
    // Filling with zeros is not enough for these: entries 2 and 7 start at -1.
    EXPECT_EQ(settings.requestValues, (std::array<std::int32_t, 9>{0, 0, -1, 0, 0, 0, 0, -1, 0}));
    EXPECT_EQ(settings.columns.GetCount(), 0);
    EXPECT_EQ(settings.tags.GetCount(), 0);
    for (const CTilesInfoTable& lines : settings.tiles)
        EXPECT_EQ(lines.GetCount(), 0);
}

TEST(FileListViewSettings, ACopyOutlivesItsSource)
{
    auto source = std::make_unique<FileListViewSettings>();
    source->viewValues[3] = 7;
    source->requestValues[2] = 5;
    // The records are not deleted here: a table owns what it is given and frees it with the
    // settings object.
    source->columns.Add(new ColumnInfo{53, 120, 1});
    source->tiles[2].Add(new TilesLineInfo{98, 1});
    source->tags.Add(new METADATA_TAG(482));

    FileListViewSettings copy;
    copy.columns.Add(new ColumnInfo{1, 2, 3}); // replaced, and freed, by the copy
    copy.CopyFrom(*source);
    FileListViewSettings constructed(*source);
    source.reset(); // frees the source's records

    // Both ways of copying are checked, CopyFrom onto a filled object and the copy constructor.
    // Had they copied just the pointers, these reads would touch freed records. The column count
    // of 1 also shows that the old column was replaced and not added to.
    for (const FileListViewSettings* settings : {&copy, &constructed}) {
        EXPECT_EQ(settings->viewValues[3], 7);
        EXPECT_EQ(settings->requestValues[2], 5);
        ASSERT_EQ(settings->columns.GetCount(), 1);
        EXPECT_EQ(settings->columns.GetAt(0)->field, 53);
        EXPECT_EQ(settings->columns.GetAt(0)->width, 120);
        ASSERT_EQ(settings->tiles[2].GetCount(), 1);
        EXPECT_EQ(settings->tiles[2].GetAt(0)->field, 98);
        ASSERT_EQ(settings->tags.GetCount(), 1);
        EXPECT_EQ(*settings->tags.GetAt(0), 482);
    }
    // A CopyFrom that emptied its target before reading the source would lose the column here.
    copy.CopyFrom(copy); // copying onto itself keeps everything
    EXPECT_EQ(copy.columns.GetCount(), 1);
}
