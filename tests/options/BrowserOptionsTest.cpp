#include "options/BrowserOptions.h"
#include "core/RegistrySettings.h"

#include "tests/options/OptionRowCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace browser_options_test {

using options_test::DwordRow;
using options_test::kProgramKey;
using options_test::ReadStored;
using options_test::WriteStored;
using options_test::WriteStoredDword;
using options_test::WriteStoredText;

const DwordRow kBrowserRows[] = {
    {u"ShowNoStartFolderWarning", 1, 1},
    {u"ClearHistoryOnExit", 0, 0},
    {u"ShowArchivesInTree", 0, 0},
    {u"StartInLastDir", 0, 0},
    {u"ShowFullPathInTitle", 0, 0},
    {u"ShowDBFileInTitle", 0, 0},
    {u"PreviewMode", 4, 4},
    {u"PreviewMCI", 0, 0},
    {u"PreviewDelay", 10, 10},
    {u"ShowOpenDialogPreview", 1, {}},
    {u"GetOpenDialogDefaultFilter", 0, {}},
    {u"ShowPreviewPlaceHolder", 1, 1},
    {u"PreviewInfoPosition", 1, 1},
    {u"PreviewHistRed", 1, 1},
    {u"PreviewHistGreen", 1, 1},
    {u"PreviewHistBlue", 1, 1},
    {u"PreviewHistGrey", 0, 0},
    {u"HotTracking", 1, 1},
    {u"InformAboutVaultrines", 1, {}},
    {u"InformAboutRemoveableDrives", 1, {}},
    {u"InformAboutFolderExclusion", 1, {}},
    {u"ImageBasketDeleteFromFileSystem", 0, {}},
    {u"StatusbarDateType", 0, {}},
    {u"OutputCustomFormatSelected", 1, 1},
    {u"ShowSimpleSearch", 1, 1},
    {u"SimpleSearch", 13, 13},
    {u"DontShowEmbedZELInfo", 1, 1},
    {u"IncludeNetworkFiles", 1, 1},
    {u"WriteSidecarFiles", 1, 1},
    {u"PreviewShowInfoImage", 6, {}},
};

std::vector<BYTE> Bytes(std::initializer_list<int> values)
{
    std::vector<BYTE> bytes;
    for (int v : values)
        bytes.push_back(BYTE(v));
    return bytes;
}

TEST(BrowserGroup, FreshStoreGivesTheLoadDefaults)
{
    options_test::ExpectFreshStoreGivesLoadDefaults<CBrowserOptions>(kProgramKey, kBrowserRows);
    EXPECT_EQ(ReadStored(kProgramKey, u"PreviewPhotoInfo")->bytes, Bytes({1, 0, 0, 0, 83, 0, 0, 0}));
    EXPECT_EQ(ReadStored(kProgramKey, u"PreviewPhotoInfo")->type, DWORD(REG_BINARY));
    EXPECT_EQ(ReadStored(kProgramKey, u"DefaultFolderPIDL")->bytes, Bytes({0}));
    EXPECT_EQ(ReadStored(kProgramKey, u"OutputCustomDateFormat")->Text(), u"yyyy/MM/dd");
    EXPECT_EQ(ReadStored(kProgramKey, u"OutputCustomTimeFormat")->Text(), u"HH:mm:ss");
    EXPECT_EQ(ReadStored(kProgramKey, u"DefaultUploader")->type, DWORD(REG_SZ));
    // An empty history is an empty double-NUL list.
    EXPECT_EQ(ReadStored(kProgramKey, u"SimpleSearchHistory")->bytes, Bytes({0, 0}));
    EXPECT_FALSE(ReadStored(kProgramKey, u"AutoOpenPX").has_value());
}

TEST(BrowserGroup, StoredValuesComeBackAndSetDefaultsPutsItsColumn)
{
    options_test::ExpectPlantedValuesKeptThenDefaults<CBrowserOptions>(kProgramKey, kBrowserRows);
}

TEST(BrowserGroup, AutoOpenIsReadAndResetButNeverWritten)
{
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"AutoOpenPX", 1));
    CBrowserOptions group{std::u16string(kProgramKey)};
    EXPECT_EQ(group.AutoOpenPX, 1u);
    group.AutoOpenPX = 0;
    group.Save();
    EXPECT_EQ(ReadStored(kProgramKey, u"AutoOpenPX")->Dword(), 1u);
    group.AutoOpenPX = 1;
    group.SetDefaults();
    EXPECT_EQ(group.AutoOpenPX, 0u);
}

struct FormatCase {
    const char* what;
    std::optional<std::u16string> stored;
    std::u16string loaded;
    std::u16string written;
};

TEST(BrowserGroup, OutputFormatsKeepAnEmptyFormatAsNone)
{
    const FormatCase cases[] = {
        {"absent", std::nullopt, u"yyyy/MM/dd", u"yyyy/MM/dd"},
        {"empty", u"", u"yyyy/MM/dd", u"yyyy/MM/dd"},
        {"none", u"none", u"", u"none"},
        {"own", u"dd.MM.yyyy", u"dd.MM.yyyy", u"dd.MM.yyyy"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CRegistrySettings settings;
            settings.Open(HKEY_CURRENT_USER, kProgramKey);
            settings.DeleteValue(u"OutputCustomDateFormat");
        }
        if (c.stored) {
            ASSERT_TRUE(WriteStoredText(kProgramKey, u"OutputCustomDateFormat", *c.stored));
        }
        {
            CBrowserOptions group{std::u16string(kProgramKey)};
            EXPECT_EQ(group.OutputCustomDateFormat, c.loaded);
        }
        EXPECT_EQ(ReadStored(kProgramKey, u"OutputCustomDateFormat")->Text(), c.written);
    }
}

TEST(BrowserGroup, PhotoInfoBlockByteExactAndBounded)
{
    struct PhotoInfoCase {
        const char* what;
        std::vector<BYTE> stored;
        std::vector<METADATA_TAG> loaded;
    };
    const PhotoInfoCase cases[] = {
        {"one tag", Bytes({1, 0, 0, 0, 83, 0, 0, 0}), {83}},
        {"no tags", Bytes({0, 0, 0, 0}), {}},
        {"count past the bytes", Bytes({3, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0}), {10}},
        {"one stray byte", Bytes({5}), {}},
        {"empty value", {}, {}},
        {"large tag", Bytes({1, 0, 0, 0, 0x08, 0x02, 0, 0}), {520}},
    };
    for (const PhotoInfoCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteStored(kProgramKey, u"PreviewPhotoInfo", REG_BINARY, c.stored));
        CBrowserOptions group{std::u16string(kProgramKey)};
        std::vector<METADATA_TAG> tags{1, 2};
        group.GetPreviewPhotoInfo(tags);
        EXPECT_EQ(tags, c.loaded);
    }

    // 300 tags: the count byte would wrap to 44; only 255 are written, all of which come back.
    std::vector<METADATA_TAG> many(300);
    std::iota(many.begin(), many.end(), 1);
    {
        CBrowserOptions group{std::u16string(kProgramKey)};
        group.SetPreviewPhotoInfo(many);
    }
    const auto stored = ReadStored(kProgramKey, u"PreviewPhotoInfo");
    ASSERT_EQ(stored->bytes.size(), 4u + 4u * 255u);
    EXPECT_EQ(stored->bytes[0], 255);
    CBrowserOptions group{std::u16string(kProgramKey)};
    EXPECT_EQ(group.PreviewPhotoInfo, std::vector<METADATA_TAG>(many.begin(), many.begin() + 255));
    group.SetDefaults();
    EXPECT_EQ(group.PreviewPhotoInfo, std::vector<METADATA_TAG>{83});
}

TEST(BrowserGroup, DefaultFolderRoundTripsAndBrokenBlocksAreDropped)
{
    const UniquePidl folder = PathToPidl(u"/", nullptr);
    ASSERT_NE(folder, nullptr);
    // "/tmp" as a one-item list: size 5, "tmp", terminator.
    const std::vector<BYTE> tmpList = Bytes({5, 0, 't', 'm', 'p', 0, 0});
    ASSERT_TRUE(WriteStored(kProgramKey, u"DefaultFolderPIDL", REG_BINARY, tmpList));
    {
        CBrowserOptions group{std::u16string(kProgramKey)};
        ASSERT_NE(group.DefaultFolderPIDL, nullptr);
        EXPECT_EQ(GetPidlSize(group.DefaultFolderPIDL.get()), 7u);
    }
    EXPECT_EQ(ReadStored(kProgramKey, u"DefaultFolderPIDL")->bytes, tmpList);

    const std::vector<BYTE> broken[] = {Bytes({9, 0, 't', 'm', 'p', 0, 0}), Bytes({5, 0, 't', 'm', 'p'}), Bytes({0}),
                                        Bytes({0xFF, 0xFF, 0xFF})};
    for (const std::vector<BYTE>& block : broken) {
        ASSERT_TRUE(WriteStored(kProgramKey, u"DefaultFolderPIDL", REG_BINARY, block));
        CBrowserOptions group{std::u16string(kProgramKey)};
        EXPECT_EQ(group.DefaultFolderPIDL, nullptr);
        // A list set before a reload of a broken block is kept.
        group.SetDefaultFolderPidl(folder.get());
        group.Load();
        EXPECT_NE(group.DefaultFolderPIDL, nullptr);
        group.SetDefaultFolderPidl(nullptr);
    }
}

TEST(BrowserGroup, SearchHistoryIsADoubleNulList)
{
    const std::vector<std::u16string> history{u"beach", u"Ölberg", u"x"};
    {
        CBrowserOptions group{std::u16string(kProgramKey)};
        group.SetSearchHistory(history);
    }
    const auto stored = ReadStored(kProgramKey, u"SimpleSearchHistory");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, DWORD(REG_BINARY));
    std::u16string expected = u"beach";
    expected += u'\0';
    expected += u"Ölberg";
    expected += u'\0';
    expected += u"x";
    expected += u'\0';
    expected += u'\0';
    ASSERT_EQ(stored->bytes.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(stored->bytes.data(), expected.data(), stored->bytes.size()), 0);
    CBrowserOptions group{std::u16string(kProgramKey)};
    EXPECT_EQ(group.SimpleSearchHistory, history);

    // An odd-length list from a hand edit reads as empty, not past its end.
    ASSERT_TRUE(WriteStored(kProgramKey, u"SimpleSearchHistory", REG_BINARY, Bytes({'a', 0, 'b'})));
    group.Load();
    EXPECT_TRUE(group.SimpleSearchHistory.empty());
}

TEST(BrowserGroup, OddLengthOrUnterminatedTextsStayInsideTheirValue)
{
    // A hand-made REG_SZ of three bytes: two characters, the second half missing, no terminator.
    ASSERT_TRUE(WriteStored(kProgramKey, u"DefaultUploader", REG_SZ, Bytes({'a', 0, 'b'})));
    ASSERT_TRUE(WriteStored(kProgramKey, u"OutputCustomTimeFormat", REG_SZ, Bytes({'H', 0, 'H'})));
    // The right type but without a terminator.
    ASSERT_TRUE(WriteStored(kProgramKey, u"OutputCustomDateFormat", REG_SZ, Bytes({'d', 0, 'd', 0})));
    // A number where text belongs.
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"SimpleSearchHistory", 0x41));
    CBrowserOptions group{std::u16string(kProgramKey)};
    EXPECT_EQ(group.DefaultUploader, u"ab");
    EXPECT_EQ(group.OutputCustomTimeFormat, u"HH");
    EXPECT_EQ(group.OutputCustomDateFormat, u"dd");
    EXPECT_EQ(group.SimpleSearchHistory, std::vector<std::u16string>{u"A"});
}

} // namespace browser_options_test
