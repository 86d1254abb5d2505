#include "core/ColorSchemeIndex.h"
#include "options/GeneralOptions.h"
#include "tests/options/GroupRowChecks.h"

#include <gtest/gtest.h>

namespace generic_properties_group_test {

using namespace options_test;

// "ColorScheme" and "PropertyPaneInfoCount" are mapped on load; they have their own tests.
const DwordCase kGenericValues[] = {
    {u"LockContext", 1, std::nullopt},   {u"StretchWallpaper", 1, 1},        {u"ShowShellContextAsDefault", 0, 0},
    {u"AutoRotateBrowserWarning", 1, 1}, {u"AutoRotateViewerWarning", 1, 1}, {u"PropertyPaneHeaderRow1", 1, 1},
    {u"PropertyPaneHeaderRow2", 1, 1},
};

const DwordCase kPropertiesValues[] = {
    {u"DefaultPropertyTab", 0, 2},
    {u"ExifLabelWidth", 0, 0},
    {u"IptcLabelWidth", 0, 0},
    {u"CustomLabelWidth", 0, 0},
    {u"ExifSummaryLabelWidth", 0, 0},
    {u"IptcConflictKeywordsAction", 0, 0},
    {u"IptcConflictSuppCatsAction", 0, 0},
    {u"IptcConflictKeywordsDontAskAgain", 0, 0},
    {u"IptcConflictSuppCatsDontAskAgain", 0, 0},
    {u"IptcConflictApplyToAll", 1, 1},
    {u"IptcConflictKeywordsReplaceChar", 95, 95},
    {u"IptcConflictSuppCatsReplaceChar", 95, 95},
};

class GenericPropertiesGroup : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadOptionsBundle()); }
    // No registration of the bundle outlives the test.
    void TearDown() override
    {
        SetCurrentColorSchemeIndex(2);
        orquil::lang::UnloadBundle();
    }
};

TEST_F(GenericPropertiesGroup, EveryValueWithItsDefaultsAndResets)
{
    CheckFreshDefaults<CGenericOptions>(kOptionKey, kGenericValues);
    ExpectStoredDword(kOptionKey, u"ColorScheme", 2);
    CheckSetDefaults<CGenericOptions>(kOptionKey, kGenericValues);
    CheckFreshDefaults<CPropertiesOptions>(kOptionKey, kPropertiesValues);
    CheckSetDefaults<CPropertiesOptions>(kOptionKey, kPropertiesValues);
}

TEST_F(GenericPropertiesGroup, NoStoredRowsGiveTheThirtyBuiltInRows)
{
    {
        CGenericOptions generic(kOptionKey);
        std::vector<CCustomPropertyData> rows;
        generic.GetRows(rows);
        ASSERT_EQ(rows.size(), 30u);
        EXPECT_EQ(generic.PropertyPaneInfoCount, 30);
        EXPECT_EQ(generic.PropertyPaneTitle, u"Custom Properties");
        const int titles[] = {0, 4, 12, 23};
        const char16_t* titleTexts[] = {u"File", u"Image", u"Camera", u"Description"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(rows[titles[i]].IsTitle);
            EXPECT_EQ(rows[titles[i]].Title, titleTexts[i]);
        }
        EXPECT_EQ(rows[1].Tag, 19);
        EXPECT_EQ(rows[1].Group, 2);
        EXPECT_EQ(rows[22].Tag, 123);
        EXPECT_EQ(rows[22].Group, 8);
        EXPECT_EQ(rows[29].Tag, 494);
        EXPECT_EQ(rows[29].Group, 24);
        EXPECT_FALSE(rows[29].IsTitle);
        EXPECT_FALSE(rows[29].IsCollapsed);
    }
    ExpectStoredDword(kOptionKey, u"PropertyPaneInfoCount", 30);
    ExpectStoredDword(kOptionKey, u"Property00IsTitle", 1);
    ExpectStoredText(kOptionKey, u"Property00Title", u"File");
    ExpectStoredDword(kOptionKey, u"Property29Tag", 494);
    ExpectStoredDword(kOptionKey, u"Property29Group", 24);
    ExpectStoredText(kOptionKey, u"PropertyPaneTitle", u"Custom Properties");
    EXPECT_FALSE(ReadStored(kOptionKey, u"Property30Tag"));
}

TEST_F(GenericPropertiesGroup, StoredRowsRoundTripAndCountsStopAtTheFirstMissingRow)
{
    std::vector<CCustomPropertyData> rows(3);
    rows[0].IsTitle = true;
    rows[0].Title = u"Mine";
    rows[1].Tag = 83;
    rows[1].Group = 8;
    rows[2].IsCollapsed = true;
    rows[2].Tag = 488;
    rows[2].Group = 24;
    {
        CGenericOptions generic(kOptionKey);
        generic.SetRows(rows);
        generic.PropertyPaneTitle = u"My list";
    }
    {
        CGenericOptions generic(kOptionKey);
        std::vector<CCustomPropertyData> loaded;
        generic.GetRows(loaded);
        EXPECT_EQ(loaded, rows);
        EXPECT_EQ(generic.PropertyPaneTitle, u"My list");
    }

    // A hand-edited count larger than the rows present: the list ends at the first missing row.
    struct Case {
        std::int32_t count;
        std::size_t rows;
    };
    const Case cases[] = {{3, 3}, {2, 2}, {500000, 3}, {-1, 30}, {0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ASSERT_TRUE(WriteStoredDword(kOptionKey, u"PropertyPaneInfoCount", DWORD(c.count)));
        CGenericOptions generic(kOptionKey);
        std::vector<CCustomPropertyData> loaded;
        generic.GetRows(loaded);
        EXPECT_EQ(loaded.size(), c.rows);
        EXPECT_EQ(generic.PropertyPaneInfoCount, static_cast<std::int32_t>(c.rows));
        // Leave the three stored rows as they were for the next case.
        generic.SetRows(rows);
    }
}

// A fresh group's save writes its values under these names, in this order (the enumeration
// order of the key), with the built-in rows' values.
TEST_F(GenericPropertiesGroup, AFreshSaveStoresEveryValueInItsOrder)
{
    constexpr char16_t kFreshKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\GenericOrder";
    { CGenericOptions generic(kFreshKey); }
    std::vector<std::u16string> expected = {u"LockContext",
                                            u"StretchWallpaper",
                                            u"ShowShellContextAsDefault",
                                            u"AutoRotateBrowserWarning",
                                            u"AutoRotateViewerWarning",
                                            u"ColorScheme",
                                            u"PropertyPaneHeaderRow1",
                                            u"PropertyPaneHeaderRow2",
                                            u"PropertyPaneInfoCount",
                                            u"PropertyPaneTitle"};
    for (int n = 0; n < 30; ++n) {
        const std::u16string base = std::u16string(u"Property") + char16_t(u'0' + n / 10) + char16_t(u'0' + n % 10);
        for (const char16_t* tail : {u"IsTitle", u"Title", u"IsCollapsed", u"Tag", u"Group"})
            expected.push_back(base + tail);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kFreshKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        char16_t name[128];
        DWORD size = 128;
        if (RegEnumValueW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    EXPECT_EQ(names, expected);
    ExpectStoredDword(kFreshKey, u"LockContext", 1);
    ExpectStoredText(kFreshKey, u"PropertyPaneTitle", u"Custom Properties");
    ExpectStoredText(kFreshKey, u"Property04Title", u"Image");
    ExpectStoredDword(kFreshKey, u"Property05Tag", 4);
    ExpectStoredDword(kFreshKey, u"Property29Group", 24);
}

TEST_F(GenericPropertiesGroup, ColorSchemeOutsideZeroToTwoIsUsedAndWrittenAsTwo)
{
    struct Case {
        std::int32_t stored;
        int used;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(WriteStoredDword(kOptionKey, u"ColorScheme", DWORD(c.stored)));
        {
            CGenericOptions generic(kOptionKey);
            EXPECT_EQ(CGenericOptions::SchemeInUse(generic.ColorScheme), c.used);
            // As a new frame does with the stored value.
            SetCurrentColorSchemeIndex(static_cast<int>(generic.ColorScheme));
        }
        ExpectStoredDword(kOptionKey, u"ColorScheme", c.used);
    }
    // Save writes the scheme the program uses, not the loaded member.
    SetCurrentColorSchemeIndex(1);
    {
        CGenericOptions generic(kOptionKey);
        generic.ColorScheme = 0;
    }
    ExpectStoredDword(kOptionKey, u"ColorScheme", 1);
}

TEST_F(GenericPropertiesGroup, GroupStateBlocksAreByteExact)
{
    {
        CPropertiesOptions properties(kOptionKey);
        EXPECT_EQ(properties.DefaultPropertyTab, 0u);
        properties.SetDefaults();
        EXPECT_EQ(properties.DefaultPropertyTab, 2u);
    }
    const std::optional<RawValue> exif = ReadStored(kOptionKey, u"ExifGroupPropertyStates");
    const std::optional<RawValue> iptc = ReadStored(kOptionKey, u"IptcGroupPropertyStates");
    ASSERT_TRUE(exif && iptc);
    EXPECT_EQ(exif->type, DWORD(REG_BINARY));
    ASSERT_EQ(exif->bytes.size(), 144u);
    ASSERT_EQ(iptc->bytes.size(), 48u);
    for (int i = 0; i < 18; ++i) {
        const std::vector<BYTE> entry(exif->bytes.begin() + i * 8, exif->bytes.begin() + i * 8 + 8);
        EXPECT_EQ(entry, (std::vector<BYTE>{BYTE(6 + i), 0, 0, 0, 0, 0, 0, 0})) << i;
    }
    for (int i = 0; i < 6; ++i) {
        const std::vector<BYTE> entry(iptc->bytes.begin() + i * 8, iptc->bytes.begin() + i * 8 + 8);
        EXPECT_EQ(entry, (std::vector<BYTE>{BYTE(i), 0, 0, 0, 0, 0, 0, 0})) << i;
    }

    // A block of another size keeps the defaults; one of the right size is taken as it is.
    std::vector<BYTE> shortBlock(40, 0xFF);
    ASSERT_TRUE(WriteStored(kOptionKey, u"IptcGroupPropertyStates", REG_BINARY, shortBlock));
    std::vector<BYTE> exifBlock = exif->bytes;
    exifBlock[4] = 1; // first entry collapsed
    ASSERT_TRUE(WriteStored(kOptionKey, u"ExifGroupPropertyStates", REG_BINARY, exifBlock));
    CPropertiesOptions properties(kOptionKey);
    std::vector<PropertyGroupState> states;
    properties.GetGroupStates(CPropertiesOptions::kIptcKind, states);
    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states[5].GroupId, 5);
    EXPECT_EQ(states[5].State, 0);
    properties.GetGroupStates(CPropertiesOptions::kExifKind, states);
    ASSERT_EQ(states.size(), 18u);
    EXPECT_EQ(states[0].GroupId, 6);
    EXPECT_EQ(states[0].State, 1);
    properties.GetGroupStates(7, states);
    EXPECT_TRUE(states.empty());

    // A table shorter than the block changes nothing.
    properties.SetGroupStates(CPropertiesOptions::kExifKind, std::vector<PropertyGroupState>(3, {99, 99}));
    properties.GetGroupStates(CPropertiesOptions::kExifKind, states);
    EXPECT_EQ(states[0].GroupId, 6);
}

TEST_F(GenericPropertiesGroup, AccessorsByFieldAndByTab)
{
    CPropertiesOptions properties(kOptionKey);
    properties.SetReplaceChar(CPropertiesOptions::kBothFields, u'+');
    EXPECT_EQ(properties.GetReplaceChar(CPropertiesOptions::kKeywordsField), u'+');
    EXPECT_EQ(properties.GetReplaceChar(CPropertiesOptions::kSupplementalCategoriesField), u'+');
    EXPECT_EQ(properties.GetReplaceChar(500), u'_');
    properties.SetReplaceChar(500, u'#');
    EXPECT_EQ(properties.GetReplaceChar(CPropertiesOptions::kKeywordsField), u'+');

    properties.SetConflictAction(CPropertiesOptions::kKeywordsField, 2);
    EXPECT_EQ(properties.GetConflictAction(CPropertiesOptions::kKeywordsField), 2u);
    EXPECT_EQ(properties.GetConflictAction(CPropertiesOptions::kSupplementalCategoriesField), 0u);
    EXPECT_EQ(properties.GetConflictAction(500), 0u);
    properties.SetDontAskAgain(CPropertiesOptions::kSupplementalCategoriesField, 1);
    EXPECT_EQ(properties.GetDontAskAgain(CPropertiesOptions::kSupplementalCategoriesField), 1u);
    EXPECT_EQ(properties.GetDontAskAgain(CPropertiesOptions::kKeywordsField), 0u);

    struct Case {
        int kind;
        DWORD CPropertiesOptions::*width;
    };
    const Case cases[] = {{CPropertiesOptions::kExifKind, &CPropertiesOptions::ExifLabelWidth},
                          {CPropertiesOptions::kIptcKind, &CPropertiesOptions::IptcLabelWidth},
                          {CPropertiesOptions::kCustomKind, &CPropertiesOptions::CustomLabelWidth}};
    for (const Case& c : cases) {
        properties.SetLabelWidth(c.kind, 120);
        EXPECT_EQ(properties.*c.width, 120u);
        EXPECT_EQ(properties.GetLabelWidth(c.kind), 120u);
    }
    EXPECT_EQ(properties.GetLabelWidth(5), 0u);
    properties.SetSummaryLabelWidth(CPropertiesOptions::kIptcKind, 80);
    EXPECT_EQ(properties.ExifSummaryLabelWidth, 0u);
    properties.SetSummaryLabelWidth(CPropertiesOptions::kExifKind, 80);
    EXPECT_EQ(properties.GetSummaryLabelWidth(CPropertiesOptions::kExifKind), 80u);
    EXPECT_EQ(properties.GetSummaryLabelWidth(CPropertiesOptions::kIptcKind), 0u);
}

} // namespace generic_properties_group_test
