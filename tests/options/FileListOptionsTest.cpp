#include "options/FileListOptions.h"
#include "options/COptions.h"

#include "tests/options/OptionRowCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace file_list_options_test {

using options_test::DwordRow;
using options_test::kProgramKey;
using options_test::ReadStored;
using options_test::WriteStoredDword;

const std::u16string kColumnsKey = std::u16string(kProgramKey) + u"\\Columns";
const std::u16string kTPColumnsKey = std::u16string(kProgramKey) + u"\\TPColumns";

const DwordRow kFileListRows[] = {
    {u"HighlightSortColumn", 1, 1},
    {u"SortReverse", 0, {}},
    {u"ShowInfoTips", 1, 1},
    {u"ShowPopupsWithShift", 0, 0},
    {u"AutoHideInfoTips", 0, 0},
    {u"ShowTextInfoTips", 0, 0},
    {u"ShowTipThumbs", 1, 1},
    {u"ShowGrid", 0, 0},
    {u"FullRowSelect", 1, 1},
    {u"FilmstripMode", 0, {}},
    {u"GroupArchives", 0, 0},
    {u"AutoSelectNewFiles", 1, 1},
    {u"AutoRefresh", 1, 0},
    {u"FLStyle", 0, {}},
    {u"UseAnimations", 1, 1},
    {u"ClickToRename", 1, 1},
    {u"UseEmbeddedThumbnails", 1, 1},
    {u"GenerateHighQualityThumb", 1, 1},
    {u"UseSmartCompare", 1, 1},
    {u"ShowFilelistToolbar", 1, {}},
    {u"ShowFilelistBottomToolbar", 1, {}},
    {u"HighlightStyle", 2, 2},
    {u"RememberFolderSort", 1, 1},
    {u"ViewByRating", -1, {}},
    {u"ViewByCategory", -1, {}},
    {u"ViewByCategoryID", -1, {}},
    {u"ColumnAutoWidth", 0, 0},
    {u"ShowAllFiles", 1, 1},
    {u"ShowImageFiles", 1, 1},
    {u"ShowMediaFiles", 1, 1},
    {u"ShowArchiveFiles", 1, 1},
    {u"ShowFolders", 1, 1},
    {u"ShowHiddenFiles", 0, 0},
    {u"ShowThmFiles", 0, 0},
    {u"ShowXmpFiles", 0, 0},
    {u"GroupByID", 0, {}},
    {u"GroupReverse", 0, {}},
    {u"GroupingFieldTag", -1, {}},
    {u"ImportExifMetadata", 1, 1},
    {u"DBDateMode", 1, 1},
    {u"AlwaysExcludeRemovableDrives", 1, 1},
    {u"AlwaysExcludeCDDrives", 1, 1},
    {u"EmbedPendingForTagged", 0, 0},
};

std::u16string Numbered(const char* pattern, int n)
{
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return std::u16string(name, name + std::strlen(name));
}

void PlantColumn(int n, std::int32_t tag, std::int32_t group, std::int32_t sort, std::int32_t width)
{
    ASSERT_TRUE(WriteStoredDword(kColumnsKey, Numbered("Column%02dTag", n), DWORD(tag)));
    ASSERT_TRUE(WriteStoredDword(kColumnsKey, Numbered("Column%02dGroup", n), DWORD(group)));
    ASSERT_TRUE(WriteStoredDword(kColumnsKey, Numbered("Sort%02d", n), DWORD(sort)));
    ASSERT_TRUE(WriteStoredDword(kColumnsKey, Numbered("Column%02dWidth", n), DWORD(width)));
}

TEST(FileListGroup, FreshStoreGivesTheLoadDefaults)
{
    options_test::ExpectFreshStoreGivesLoadDefaults<CFileListOptions>(kProgramKey, kFileListRows);
    EXPECT_EQ(ReadStored(kProgramKey, u"TilesModeItemCount")->Dword(), 0u);
    EXPECT_EQ(ReadStored(kProgramKey, u"ThumbsModeItemCount")->Dword(), 0u);
    EXPECT_EQ(std::int32_t(ReadStored(kProgramKey, u"InfoTipsModeItemCount")->Dword()), -1);
}

TEST(FileListGroup, StoredValuesComeBackAndSetDefaultsPutsItsColumn)
{
    options_test::ExpectPlantedValuesKeptThenDefaults<CFileListOptions>(kProgramKey, kFileListRows);
}

TEST(FileListGroup, FilmstripModeIsOneValueWhateverItsCase)
{
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"FilmstripMode", 1));
    {
        CFileListOptions group{std::u16string(kProgramKey)};
        EXPECT_EQ(group.FilmstripMode, 1u);
        group.FilmstripMode = 2;
    }
    EXPECT_EQ(ReadStored(kProgramKey, u"FilmstripMode")->Dword(), 2u);
    EXPECT_EQ(ReadStored(kProgramKey, u"FilmStripMode")->Dword(), 2u);
}

TEST(FileListGroup, WithoutColumnsWidthsAreDefaultAndAnEmptyListIsWritten)
{
    {
        CFileListOptions group{std::u16string(kProgramKey)};
        EXPECT_EQ(group.GetColumnCount(), 0);
        EXPECT_EQ(group.GetColumnWidth(0), 100);
        EXPECT_EQ(group.GetTPColumnWidth(3), 100);
        METADATA_TAG tag = 0;
        EXPECT_FALSE(group.GetUserSortFieldTag(tag));
        int index = 0;
        EXPECT_FALSE(group.GetSortColumnIndex(index));
        // Loading alone does not create the column keys.
        EXPECT_FALSE(ReadStored(kColumnsKey, u"ColCount").has_value());
    }
    EXPECT_EQ(ReadStored(kColumnsKey, u"ColCount")->Dword(), 0u);
    EXPECT_EQ(std::int32_t(ReadStored(kColumnsKey, u"SortFieldTag")->Dword()), -1);
    EXPECT_FALSE(ReadStored(kColumnsKey, u"UserSortFieldTag").has_value());
    EXPECT_FALSE(ReadStored(kColumnsKey, u"Column00Tag").has_value());
}

TEST(FileListGroup, ColumnsRoundTripWithTheirSortAndWidths)
{
    ASSERT_TRUE(WriteStoredDword(kColumnsKey, u"ColCount", 3));
    ASSERT_TRUE(WriteStoredDword(kColumnsKey, u"SortFieldTag", 18));
    ASSERT_TRUE(WriteStoredDword(kColumnsKey, u"UserSortFieldTag", 83));
    PlantColumn(0, 4, 1, 2, 150);
    PlantColumn(1, 18, 2, 0, 80);
    PlantColumn(2, 83, 8, 1, 120);
    ASSERT_TRUE(WriteStoredDword(kTPColumnsKey, u"Column00Width", 31));
    ASSERT_TRUE(WriteStoredDword(kTPColumnsKey, u"Column01Width", 32));
    {
        CFileListOptions group{std::u16string(kProgramKey)};
        ASSERT_EQ(group.GetColumnCount(), 3);
        EXPECT_EQ(group.GetColumn(2), (FileListColumnInfo{83, 8}));
        EXPECT_FALSE(group.GetColumn(3).has_value());
        EXPECT_EQ(group.GetSortPositions(), (std::vector<std::int32_t>{2, 0, 1}));
        EXPECT_EQ(group.GetColumnWidth(0), 150);
        EXPECT_EQ(group.GetTPColumnWidth(1), 32);
        EXPECT_EQ(group.GetTPColumnWidth(2), 0);
        METADATA_TAG user = 0;
        ASSERT_TRUE(group.GetUserSortFieldTag(user));
        EXPECT_EQ(user, 83);
        int index = -1;
        ASSERT_TRUE(group.GetSortColumnIndex(index));
        EXPECT_EQ(index, 1);
        group.SetNoColumnSort(true);
        EXPECT_FALSE(group.GetSortColumnIndex(index));
        group.SetNoColumnSort(false);
        group.SetSortFieldTag(500);
        EXPECT_FALSE(group.GetSortColumnIndex(index));
        group.SetColumns({{500, 2}, {4, 1}});
        ASSERT_TRUE(group.GetSortColumnIndex(index));
        EXPECT_EQ(index, 0);
        group.SetColumnWidth(1, 77);
        group.SetColumnWidth(2, 99); // past the end: ignored
    }
    EXPECT_EQ(ReadStored(kColumnsKey, u"ColCount")->Dword(), 2u);
    EXPECT_EQ(ReadStored(kColumnsKey, u"SortFieldTag")->Dword(), 500u);
    EXPECT_EQ(ReadStored(kColumnsKey, u"UserSortFieldTag")->Dword(), 83u);
    EXPECT_EQ(ReadStored(kColumnsKey, u"Column00Tag")->Dword(), 500u);
    EXPECT_EQ(ReadStored(kColumnsKey, u"Sort01")->Dword(), 1u);
    EXPECT_EQ(ReadStored(kColumnsKey, u"Column01Width")->Dword(), 77u);
    EXPECT_EQ(ReadStored(kTPColumnsKey, u"Column01Width")->Dword(), 100u);
}

struct ColumnCountCase {
    const char* what;
    DWORD storedCount;
    int planted; // columns 0..planted-1 are stored
    std::vector<std::int32_t> sorts;
    int loaded;
    std::vector<std::int32_t> order;
};

TEST(FileListGroup, HandEditedColumnCountsAndOrdersStayInBounds)
{
    const ColumnCountCase cases[] = {
        {"count as stored", 3, 3, {1, 2, 0}, 3, {1, 2, 0}},
        {"huge count stops at the last item", 0x7FFFFFFF, 2, {1, 0}, 2, {1, 0}},
        {"negative count loads nothing", DWORD(-4), 2, {1, 0}, 0, {}},
        {"a gap ends the list", 5, 2, {0, 1}, 2, {0, 1}},
        {"repeated positions", 3, 3, {0, 0, 1}, 3, {0, 1, 2}},
        {"position out of range", 2, 2, {0, 7}, 2, {0, 1}},
        {"negative position", 2, 2, {-1, 0}, 2, {0, 1}},
        {"cap at 256 items", 300, 260, {}, 256, {}},
    };
    for (const ColumnCountCase& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeW(HKEY_CURRENT_USER, kColumnsKey.c_str());
        ASSERT_TRUE(WriteStoredDword(kColumnsKey, u"ColCount", c.storedCount));
        for (int n = 0; n < c.planted; ++n)
            PlantColumn(n, 100 + n, 1, n < int(c.sorts.size()) ? c.sorts[std::size_t(n)] : n, 50);
        if (c.planted == 2 && c.storedCount == 5) {
            PlantColumn(3, 9, 1, 3, 50); // past the gap at 2
        }
        CFileListOptions group{std::u16string(kProgramKey)};
        EXPECT_EQ(group.GetColumnCount(), c.loaded);
        if (!c.order.empty()) {
            EXPECT_EQ(group.GetSortPositions(), c.order);
        }
        EXPECT_EQ(int(group.GetSortPositions().size()), c.loaded);
    }
}

TEST(FileListGroup, FieldListsCountStopAndSum)
{
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"ThumbsModeItemCount", 1000000));
    const std::int32_t counts[] = {2, 3};
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(WriteStoredDword(kProgramKey, Numbered("Thumbs%02dTag", n), DWORD(83 + n)));
        ASSERT_TRUE(WriteStoredDword(kProgramKey, Numbered("Thumbs%02dGroup", n), 8));
        ASSERT_TRUE(WriteStoredDword(kProgramKey, Numbered("Thumbs%02dCount", n), DWORD(counts[n])));
    }
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"Thumbs03Tag", 9)); // past the gap
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"TilesModeItemCount", 1));
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"Tiles00Tag", 10)); // group and count take 0 and 1
    {
        CFileListOptions group{std::u16string(kProgramKey)};
        EXPECT_EQ(group.GetFieldCount(CFileListOptions::kThumbsList), 2);
        EXPECT_EQ(group.GetFieldCountSum(CFileListOptions::kThumbsList), 5);
        EXPECT_EQ(group.GetField(CFileListOptions::kThumbsList, 1), (CTilesInfo{84, 8, 3}));
        EXPECT_FALSE(group.GetField(CFileListOptions::kThumbsList, 2).has_value());
        EXPECT_EQ(group.GetField(CFileListOptions::kTilesList, 0), (CTilesInfo{10, 0, 1}));
        EXPECT_EQ(group.GetFieldCount(CFileListOptions::kInfoTipsList), -1);
        EXPECT_EQ(group.GetFieldCountSum(CFileListOptions::kInfoTipsList), 0);
        group.SetFields(CFileListOptions::kInfoTipsList, {{18, 2, 4}, {83, 8, 0x7FFFFFFF}});
        EXPECT_EQ(group.GetFieldCountSum(CFileListOptions::kInfoTipsList), 0x7FFFFFFF);
    }
    EXPECT_EQ(ReadStored(kProgramKey, u"ThumbsModeItemCount")->Dword(), 2u);
    EXPECT_EQ(ReadStored(kProgramKey, u"InfoTipsModeItemCount")->Dword(), 2u);
    EXPECT_EQ(ReadStored(kProgramKey, u"InfoTips00Count")->Dword(), 4u);
    EXPECT_EQ(ReadStored(kProgramKey, u"InfoTips01Group")->Dword(), 8u);
}

TEST(FileListGroup, RawProcessInstanceLivesInItsSubKey)
{
    const std::u16string rawKey = std::u16string(kProgramKey) + u"\\RawProcess";
    ASSERT_TRUE(WriteStoredDword(rawKey, u"FLStyle", 4));
    ASSERT_TRUE(WriteStoredDword(rawKey + u"\\Columns", u"ColCount", 1));
    ASSERT_TRUE(WriteStoredDword(rawKey + u"\\Columns", u"Column00Tag", 18));
    {
        COptions set(kProgramKey);
        auto raw = set.GetRawProcessFileListOptions();
        auto guard = raw.GetGuard();
        EXPECT_EQ(guard.Lock()->FLStyle, 4u);
        EXPECT_EQ(guard.Lock()->GetColumnCount(), 1);
        auto main = set.GetFileListOptions();
        EXPECT_EQ(main.GetGuard().Lock()->FLStyle, 0u);
    }
    EXPECT_EQ(ReadStored(rawKey + u"\\TPColumns", u"Column00Width")->Dword(), 0u);
    EXPECT_EQ(ReadStored(kProgramKey, u"FLStyle")->Dword(), 0u);
}

} // namespace file_list_options_test
