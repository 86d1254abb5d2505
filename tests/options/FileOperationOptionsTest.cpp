#include "options/FileOperationOptions.h"

#include "tests/options/OptionRowCheck.h"

#include <gtest/gtest.h>

namespace file_operation_options_test {

using options_test::DwordRow;
using options_test::kProgramKey;
using options_test::ReadStored;

const DwordRow kFileOperationRows[] = {
    {u"ShowOpenPreview", 1, 1},
    {u"OpenDefFilter", 0, 0},
    {u"ConfirmDelete", 1, 1},
    {u"UseRecycleBin", 1, 1},
    {u"ConfirmDirectoryDelete", 1, 1},
    {u"ConfirmReadOnly", 1, 1},
    {u"RenameSeparator", 95, 95},
    {u"SaveClipFormatID", 0, 0},
    {u"SASEmbedColorProfile", 1, 1},
    {u"ShowMoveToPrivateFolderWarning", 1, 1},
    {u"SaveAsPreserveDBInfo", 1, 1},
    {u"CopyPreserveDBInfo", 1, 1},
    {u"SaveAsPreserveMetadata", 1, 1},
    {u"SaveOriginals", 1, 1},
    {u"SaveAsPreserveDevelopSettings", 0, 0},
};

const DwordRow kMoveCopyRows[] = {
    {u"MoveCopyShowImages", 1, {}},
    {u"MoveCopyScrollUnison", 1, {}},
    {u"MoveCopyCollideAction", 0, {}},
    {u"MoveCopyTab", 0, {}},
};

const DwordRow kFolderTreeRows[] = {
    {u"ShowFolderTreeEasySelect", 1, 1}, {u"EnableFolderTreeEasySelectTooltip", 1, 1}, {u"FolderTreeMode", 0, 0},
    {u"FolderTreeConfirmMove", 0, 1},    {u"FolderTreeShowExcludedOverlay", 1, 1},
};

const DwordRow kSearchRows[] = {
    {u"SearchQuickFlags", 0x5D, {}}, {u"SearchBasicFlags", 3, {}},         {u"SearchPaneFlags", 7, {}},
    {u"SearchType", 0, {}},          {u"SearchUseBrowserSettings", 1, {}}, {u"SearchFastDBSearch", 1, {}},
};

TEST(FileOperationGroups, FreshStoreGivesTheLoadDefaults)
{
    options_test::ExpectFreshStoreGivesLoadDefaults<CFileOperationOptions>(kProgramKey, kFileOperationRows);
    options_test::ExpectFreshStoreGivesLoadDefaults<CMoveCopyOptions>(kProgramKey, kMoveCopyRows);
    options_test::ExpectFreshStoreGivesLoadDefaults<CFolderTreeOptions>(kProgramKey, kFolderTreeRows);
    options_test::ExpectFreshStoreGivesLoadDefaults<CSearchOptions>(kProgramKey, kSearchRows);

    CFileOperationOptions group{std::u16string(kProgramKey)};
    EXPECT_EQ(group.GetRenameSeparator(), u'_');
    EXPECT_EQ(ReadStored(kProgramKey, u"OpenFolder")->type, DWORD(REG_SZ));
    EXPECT_EQ(ReadStored(kProgramKey, u"OpenFolder")->Text(), u"");
}

TEST(FileOperationGroups, StoredValuesComeBackAndSetDefaultsPutsItsColumn)
{
    options_test::ExpectPlantedValuesKeptThenDefaults<CFileOperationOptions>(kProgramKey, kFileOperationRows);
    options_test::ExpectPlantedValuesKeptThenDefaults<CMoveCopyOptions>(kProgramKey, kMoveCopyRows);
    options_test::ExpectPlantedValuesKeptThenDefaults<CFolderTreeOptions>(kProgramKey, kFolderTreeRows);
    options_test::ExpectPlantedValuesKeptThenDefaults<CSearchOptions>(kProgramKey, kSearchRows);
}

TEST(FileOperationGroups, OpenFolderAndSeparatorRoundTripAndReset)
{
    ASSERT_TRUE(options_test::WriteStoredText(kProgramKey, u"OpenFolder", u"/home/u/Pictures/Été"));
    // Only the low 16 bits name the character.
    ASSERT_TRUE(options_test::WriteStoredDword(kProgramKey, u"RenameSeparator", 0x1002D));
    {
        CFileOperationOptions group{std::u16string(kProgramKey)};
        EXPECT_EQ(group.OpenFolder, u"/home/u/Pictures/Été");
        EXPECT_EQ(group.RenameSeparator, u'-');
        group.RenameSeparator = u'·';
    }
    EXPECT_EQ(ReadStored(kProgramKey, u"RenameSeparator")->Dword(), DWORD(u'·'));
    EXPECT_EQ(ReadStored(kProgramKey, u"OpenFolder")->Text(), u"/home/u/Pictures/Été");

    CFileOperationOptions group{std::u16string(kProgramKey)};
    group.SetDefaults();
    EXPECT_EQ(group.OpenFolder, u"");
    EXPECT_EQ(group.RenameSeparator, u'_');
}

} // namespace file_operation_options_test
