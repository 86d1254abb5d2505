/*
 * Checks the stored options of the acquire and compare groups: defaults, rename templates and
 * metadata field lists. An options object loads from the registry and writes back when it goes out
 * of scope, so the tests put it into a block and read the store after it, or build a second object
 * to see what was kept. Some defaults come from the language bundle, which the fixture loads
 * before a test and unloads after it.
 */
#include "core/RegistrySettings.h"
#include "options/AcquireOptions.h"
#include "options/CompareOptions.h"
#include "options/OptionValueTable.h"
#include "tests/options/GroupRowChecks.h"

#include <gtest/gtest.h>

namespace acquire_compare_groups_test {

using namespace options_test;

// Each template is stored in a sub-key of this one, named by a number.
const std::u16string kTemplatesKey = std::u16string(kOptionKey) + u"\\ImpRenameTemplates";

// The number values of the acquire group with the default a fresh store must give. The group's
// text values are not in this table; the first test checks them by name.
const DwordCase kAcquireValues[] = {
    {u"AcquireDeviceType", 0, std::nullopt},      {u"AcquireMSDDrive", -1, std::nullopt},
    {u"AcquireThumbSizeWidth", 80, std::nullopt}, {u"AcquireThumbSizeHeight", 60, std::nullopt},
    {u"AcquireRenameFiles", 0, std::nullopt},     {u"AcquireAutoRotate", 1, std::nullopt},
    {u"AcquireDeleteFiles", 0, std::nullopt},     {u"AcquireImageEncodeFormatID", 0, std::nullopt},
    {u"AcquireBrowseImages", 1, std::nullopt},
};

// The same for the compare group. The image, thumbnail and property panel sets have the same seven
// switches; only the thumbnail set starts with most of them off, keeping just the file name and
// the metadata.
const DwordCase kCompareValues[] = {
    {u"CompareUEWarning", 0, std::nullopt},
    {u"CompareOEWarning", 0, std::nullopt},
    {u"CompareUEThreshold", 0, std::nullopt},
    {u"CompareOEThreshold", 255, std::nullopt},
    {u"CompareHistogram", 0, std::nullopt},
    {u"CompareHistRed", 0, std::nullopt},
    {u"CompareHistGreen", 0, std::nullopt},
    {u"CompareHistBlue", 0, std::nullopt},
    {u"CompareHistGrey", 1, std::nullopt},
    {u"CompareText", 0, std::nullopt},
    {u"PrevNextButtons", 1, std::nullopt},
    {u"CompareZoomMode", 3, std::nullopt},
    {u"CompareZoomLock", 1, std::nullopt},
    {u"ComparePanLock", 1, std::nullopt},
    {u"CompareMaximized", 1, std::nullopt},
    {u"MagnifyingGlassPower", 4, std::nullopt},
    {u"MagnifyingGlassSmoothing", 1, std::nullopt},
    {u"PropertiesPanel", 0, std::nullopt},
    {u"ImageShowFileName", 1, std::nullopt},
    {u"ImageShowFileSize", 1, std::nullopt},
    {u"ImageShowDims", 1, std::nullopt},
    {u"ImageShowType", 1, std::nullopt},
    {u"ImageShowDate", 1, std::nullopt},
    {u"ImageFieldNames", 1, std::nullopt},
    {u"ImageShowMetaData", 1, std::nullopt},
    {u"ThumbShowFileName", 1, std::nullopt},
    {u"ThumbShowFileSize", 0, std::nullopt},
    {u"ThumbShowDims", 0, std::nullopt},
    {u"ThumbShowType", 0, std::nullopt},
    {u"ThumbShowDate", 0, std::nullopt},
    {u"ThumbFieldNames", 0, std::nullopt},
    {u"ThumbShowMetaData", 1, std::nullopt},
    {u"PropPanelShowFileName", 1, std::nullopt},
    {u"PropPanelShowFileSize", 1, std::nullopt},
    {u"PropPanelShowDims", 1, std::nullopt},
    {u"PropPanelShowType", 1, std::nullopt},
    {u"PropPanelShowDate", 1, std::nullopt},
    {u"PropPanelFieldNames", 1, std::nullopt},
    {u"PropPanelShowMetaData", 1, std::nullopt},
    {u"IC_WindowLeft", 0, std::nullopt},
    {u"IC_WindowTop", 0, std::nullopt},
    {u"IC_WindowRight", 0, std::nullopt},
    {u"IC_WindowBottom", 0, std::nullopt},
};

class AcquireCompareGroups : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on with defaults that
    // lack the bundle's texts.
    void SetUp() override { ASSERT_TRUE(LoadOptionsBundle()); }
    // No registration of the bundle outlives the test.
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

TEST_F(AcquireCompareGroups, EveryValueWithItsDefaultsAndSetDefaultsKeepsThem)
{
    CheckFreshDefaults<CAcquireOptions>(kOptionKey, kAcquireValues);
    CheckSetDefaults<CAcquireOptions>(kOptionKey, kAcquireValues);
    // These are text values, expected to be stored as empty texts and not left out.
    for (const char16_t* text :
         {u"AcquireWIADeviceID", u"AcquireTWAINSource", u"AcquireDCName", u"AcquireNameTemplate"})
        ExpectStoredText(kOptionKey, text, u"");
    CheckFreshDefaults<CCompareOptions>(kOptionKey, kCompareValues);
    CheckSetDefaults<CCompareOptions>(kOptionKey, kCompareValues);
}

// Needs neither the fixture nor the store, as the parser works on the given text alone.
TEST(RenameTemplateText, TokensPairUpAndEmptyOnesDoNotCount)
{
    struct Case {
        const char16_t* text;
        std::vector<std::pair<std::u16string, std::u16string>> templates;
    };
    // Empty tokens are dropped before the pairing, so ";;a;;1;;;b;2;" reads as a, 1, b, 2. A last
    // token without a partner, such as the c in the first case, is left out, and when a name comes
    // twice the later pattern wins.
    const Case cases[] = {
        {u"a;1;b;2;c", {{u"a", u"1"}, {u"b", u"2"}}},
        {u";;a;;1;;;b;2;", {{u"a", u"1"}, {u"b", u"2"}}},
        {u"", {}},
        {u"lonely", {}},
        {u"same;1;same;2", {{u"same", u"2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const RenameTemplateMap parsed = CAcquireOptions::ParseDefaultRenameTemplates(c.text);
        ASSERT_EQ(parsed.size(), c.templates.size());
        for (const auto& [name, pattern] : c.templates) {
            ASSERT_TRUE(parsed.count(name));
            // The text gives only name and pattern; version 1 and the skipping of videos are
            // filled in by the parser.
            EXPECT_EQ(parsed.at(name), (TRenameTemplate{1, name, pattern, 1}));
        }
    }
}

TEST_F(AcquireCompareGroups, FreshStoreHasTheBuiltInTemplatesAndSavesThemAsNumberedKeys)
{
    RenameTemplateMap builtIn;
    {
        // The object must be gone before the keys are read, since it is its end that saves the
        // templates.
        CAcquireOptions acquire(kOptionKey);
        RenameTemplateMap stored;
        acquire.GetRenameTemplates(stored);
        acquire.GetDefaultRenameTemplates(builtIn);
        ASSERT_EQ(builtIn.size(), 4u);
        EXPECT_EQ(stored, builtIn);
        EXPECT_EQ(builtIn.at(u"Original name").Template, u"*");
    }
    // The four built-in templates take the keys 0 to 3 without a gap. Which name gets which number
    // is left open, so only the presence of a name is checked.
    for (std::size_t n = 0; n < builtIn.size(); ++n) {
        const std::u16string key = kTemplatesKey + u"\\" + orquil::options::DecimalText(n);
        ExpectStoredDword(key, u"Version", 1);
        ExpectStoredDword(key, u"SkipVideo", 1);
        ASSERT_TRUE(ReadStored(key, u"Name"));
    }
    // The first number past the end must be free, or a load would find a template too many.
    EXPECT_FALSE(ReadStored(kTemplatesKey + u"\\4", u"Name"));
}

TEST_F(AcquireCompareGroups, AUsersEditOfABuiltInIsKeptAndRemovedBuiltInsComeBack)
{
    {
        CAcquireOptions acquire(kOptionKey);
        RenameTemplateMap mine;
        // Differs from the built-in of the same name in both pattern and video flag, so the next
        // load shows which of the two was kept.
        mine[u"Original name"] = TRenameTemplate{1, u"Original name", u"IMG_*", 0};
        mine[u"Mine"] = TRenameTemplate{1, u"Mine", u"trip_###", 1};
        acquire.SetRenameTemplates(mine);
    }
    {
        CAcquireOptions acquire(kOptionKey);
        RenameTemplateMap stored;
        acquire.GetRenameTemplates(stored);
        // Four built-ins and "Mine" make five: the user's "Original name" takes the place of the
        // built-in and does not add to it.
        EXPECT_EQ(stored.size(), 5u);
        EXPECT_EQ(stored.at(u"Original name").Template, u"IMG_*");
        EXPECT_EQ(stored.at(u"Original name").SkipVideo, 0);
        EXPECT_EQ(stored.at(u"Mine").Template, u"trip_###");
        EXPECT_TRUE(stored.count(u"Date taken"));
        // An empty set saved: the next load has the built-ins again.
        acquire.SetRenameTemplates({});
    }
    CAcquireOptions acquire(kOptionKey);
    RenameTemplateMap stored, builtIn;
    acquire.GetRenameTemplates(stored);
    acquire.GetDefaultRenameTemplates(builtIn);
    EXPECT_EQ(stored, builtIn);
}

TEST_F(AcquireCompareGroups, OddStoredTemplatesLoadWithoutHarm)
{
    // Three odd entries: a version other than 1, a key that is no number and has no version, and a
    // key nested one level deeper.
    ASSERT_TRUE(WriteStoredDword(kTemplatesKey + u"\\7", u"Version", 2));
    ASSERT_TRUE(WriteStoredText(kTemplatesKey + u"\\7", u"Name", u"From the future"));
    ASSERT_TRUE(WriteStoredText(kTemplatesKey + u"\\x", u"Name", u"No version"));
    ASSERT_TRUE(WriteStoredText(kTemplatesKey + u"\\x\\deeper", u"Name", u"Nested"));
    {
        CAcquireOptions acquire(kOptionKey);
        RenameTemplateMap stored;
        acquire.GetRenameTemplates(stored);
        // Of the entry with version 2 only the version is taken. Its stored name is not read, so
        // it lands in the map under the empty name.
        ASSERT_TRUE(stored.count(u""));
        EXPECT_EQ(stored.at(u"").Version, 2);
        EXPECT_EQ(stored.at(u"").Template, u"");
        ASSERT_TRUE(stored.count(u"No version"));
        // A missing value falls back to its default, here the skipping of videos, and the entry is
        // still loaded.
        EXPECT_EQ(stored.at(u"No version").SkipVideo, 1);
        stored.erase(u"");
        acquire.SetRenameTemplates(stored);
    }
    // Save replaced every old sub-key, nested ones included.
    EXPECT_FALSE(ReadStored(kTemplatesKey + u"\\7", u"Version"));
    EXPECT_FALSE(ReadStored(kTemplatesKey + u"\\x\\deeper", u"Name"));
    CAcquireOptions acquire(kOptionKey);
    RenameTemplateMap stored;
    acquire.GetRenameTemplates(stored);
    // The four built-ins and "No version"; the entry with the empty name was erased before the
    // save and does not return.
    EXPECT_EQ(stored.size(), 5u);
    EXPECT_FALSE(stored.count(u""));
}

TEST_F(AcquireCompareGroups, FieldListsDefaultFromTheBundleAndAStoredEmptyListStaysEmpty)
{
    const std::u16string defaults = u"<EXIF:Exposure Bias><EXIF:Exposure Time><EXIF:F-Number><EXIF:ISO Speed>";
    EXPECT_EQ(CCompareOptions::BuildDefaultFieldList(), defaults);
    // A value stored as empty differs from a value that is absent: the thumbnail list stays empty,
    // while the image list, which is not written here, gets the default.
    ASSERT_TRUE(WriteStoredText(kOptionKey, u"ThumbMetaDataFields", u""));
    ASSERT_TRUE(WriteStoredText(kOptionKey, u"PropPanelMetaDataFields", u"<IPTC:Keywords>"));
    {
        CCompareOptions compare(kOptionKey);
        EXPECT_EQ(compare.Image.MetaDataFields, defaults);
        EXPECT_EQ(compare.Thumb.MetaDataFields, u"");
        EXPECT_EQ(compare.PropPanel.MetaDataFields, u"<IPTC:Keywords>");
        compare.SetWindowRect({10, 20, 810, 620});
    }
    // The default that was filled in on loading is saved as well, so from now on the store holds
    // it as a value of its own.
    ExpectStoredText(kOptionKey, u"ImageMetaDataFields", defaults);
    ExpectStoredText(kOptionKey, u"ThumbMetaDataFields", u"");
    // A second object reads the rectangle back from the store, so the check covers saving and
    // loading and not just the setter.
    CCompareOptions compare(kOptionKey);
    RECT rect{};
    compare.GetWindowRect(rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 810);
    EXPECT_EQ(rect.bottom, 620);
}

} // namespace acquire_compare_groups_test
