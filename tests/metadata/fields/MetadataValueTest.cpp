#include "metadata/MetadataValue.h"

#include "FakeMetadataCatalog.h"
#include "core/LocaleFormat.h"
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using orquil::lang::LoadString;

class MetadataValueTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    void TearDown() override { orquil::lang::UnloadBundle(); }

    /// A field of the tag with the type, as the catalogue binding leaves it.
    MetadataField& Field(int tag, int type)
    {
        fields.push_back(std::make_unique<MetadataField>(tag, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        fields.back()->SetType(type);
        return *fields.back();
    }

    std::u16string Text(MetadataValue& value)
    {
        std::u16string text = u"stale";
        lastResult = value.GetDisplayText(text);
        return text;
    }

    std::u16string RationalText(int tag, std::int32_t n, std::int32_t d)
    {
        MetadataValue value;
        value.SetRational(&Field(tag, kFieldTypeRational), Rational(n, d));
        return Text(value);
    }

    std::vector<std::unique_ptr<MetadataField>> fields;
    bool lastResult = false;
};

TEST_F(MetadataValueTest, RationalsFormatByTag)
{
    struct Case {
        int tag;
        std::int32_t n, d;
        std::u16string text;
    };
    const std::u16string undefined = LoadString(35407);
    const std::u16string unknown = LoadString(35174);
    const Case cases[] = {
        {70, 10, 1250, u"1/125 s"}, {70, 1, 60, u"1/60 s"},   {70, 2, 1, u"2 s"},      {70, 3, 2, u"1.5 s"},
        {70, 0, 1, u"0 s"},         {70, 1, 0, undefined},    {71, 28, 10, u"f/2.8"},  {71, 8, 1, u"f/8"},
        {88, 4, 1, u"f/4"},         {88, 5, 1, u"f/5.7"},     {87, 7, 1, u"1/128 s"},  {87, -1, 1, u"2.000000 s"},
        {90, -1, 3, u"-0.33 eV"},   {58, 300, 1, u"300/1"},   {58, 720, 10, u"72/1"},  {58, 299, 2, u"299/2"},
        {92, -1, 1, undefined},     {92, 0, 1, unknown},      {92, 35, 10, u"3.5 m"},  {96, 50, 1, u"50 mm"},
        {89, -1, 1, unknown},       {146, 1, 2, u"1/2 m"},    {33, 5, 0, undefined},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RationalText(c.tag, c.n, c.d), c.text) << c.tag << ": " << c.n << "/" << c.d;
        EXPECT_TRUE(lastResult);
    }
    EXPECT_EQ(RationalText(70, 0, 0), u"");
    EXPECT_FALSE(lastResult);
}

TEST_F(MetadataValueTest, MostNegativeRationalOverMinusOneDoesNotTrap)
{
    // -2^31 / -1 does not fit 32 bits; every rational tag must still give a text.
    for (int tag : {58, 70, 71, 87, 88, 89, 90, 92, 96, 146, 33}) {
        const std::u16string text = RationalText(tag, INT32_MIN, -1);
        EXPECT_TRUE(lastResult) << tag;
        EXPECT_FALSE(text.empty()) << tag;
    }
    EXPECT_EQ(RationalText(58, INT32_MIN, -1), u"2147483648/1");
    EXPECT_EQ(RationalText(70, -1, INT32_MIN), u"1/2147483648 s");
}

TEST_F(MetadataValueTest, IntegersAndBooleansFormatByTag)
{
    struct Case {
        int tag, type;
        std::int32_t value;
        bool result;
        std::u16string text;
    };
    const Case cases[] = {
        {21, kFieldTypeInteger, 0, false, u""},
        {21, kFieldTypeInteger, 3, true, u"3"},
        {74, kFieldTypeInteger, 0, false, u""},
        {74, kFieldTypeInteger, 200, true, u"ISO 200"},
        {125, kFieldTypeInteger, 28, true, u"28 mm"},
        {85, kFieldTypeInteger, 0x00030201, true, u"YCbCr"},
        {85, kFieldTypeInteger, 0x00060504, true, u"RGB"},
        {186, kFieldTypeInteger, 185, true, u"3:05"},
        {187, kFieldTypeInteger, 1, true, LoadString(35293)},
        {187, kFieldTypeInteger, 4, false, u""},
        {40, kFieldTypeInteger, -5, true, u"-5"},
        {24, kFieldTypeBoolean, 1, true, LoadString(17230)},
        {13, kFieldTypeBoolean, 0, true, LoadString(17163)},
        {13, kFieldTypeBoolean, 2, true, u""},
    };
    for (const Case& c : cases) {
        MetadataValue value;
        ASSERT_TRUE(value.SetInt(&Field(c.tag, c.type), c.value));
        EXPECT_EQ(Text(value), c.text) << c.tag << " " << c.value;
        EXPECT_EQ(lastResult, c.result) << c.tag << " " << c.value;
    }
}

TEST_F(MetadataValueTest, LocaleDecidesGroupingAndDates)
{
    orquil::locale::SetUserLocale(orquil::locale::LocaleDataFor("de_DE"));
    MetadataValue size;
    size.SetDouble(&Field(8, kFieldTypeDouble), 1234567.0);
    EXPECT_EQ(Text(size), u"1.234.567");

    MetadataValue date;
    const std::int64_t march15 = 129446725200000000; // 2011-03-15 14:22:00
    date.SetInt64(&Field(83, kFieldTypeDateTime), march15);
    EXPECT_EQ(Text(date), u"15.03.11 14:22:00");

    orquil::locale::SetUserLocale(orquil::locale::LocaleDataFor("en_US"));
    EXPECT_EQ(Text(size), u"1,234,567");

    MetadataValue none;
    none.SetInt64(&Field(83, kFieldTypeDateTime), 0);
    EXPECT_EQ(Text(none), u"");
    EXPECT_TRUE(lastResult);
}

TEST_F(MetadataValueTest, KeywordsShowTheirNamesSortedCaseSensitively)
{
    FakeMetadataCatalog catalog;
    catalog.keywords = {{1, u"b"}, {2, u"A"}, {3, u"a"}};
    MetadataField& keywords = Field(22, kFieldTypeString);
    MetadataValue value;
    ASSERT_TRUE(value.SetKeywords(&keywords, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, &catalog));
    EXPECT_EQ(Text(value), u"A, a, b");
    EXPECT_FALSE(value.SetString(&keywords, u"x"));
    EXPECT_FALSE(value.SetCategories(&keywords, {}, &catalog));

    MetadataValue copy(value);
    MetadataValue reordered;
    reordered.SetKeywords(&keywords, {{4, 1}, {3, 0}, {2, 0}, {1, 0}}, &catalog);
    EXPECT_TRUE(copy.IsEqual(reordered));
}

TEST_F(MetadataValueTest, ListsShowValuesOrKeysAndCompareByItems)
{
    MetadataField& multi = Field(488, kFieldTypeMultiLookupList);
    multi.SetLookupListID(8);
    multi.AddLookupItem({1, 8, "sea", u"Sea"});
    multi.AddLookupItem({2, 8, "beach", u"Beach"});
    MetadataValue a(&multi, MetadataValue::LookupItemList{{1, 8, "sea", u"Sea"}, {2, 8, "beach", u"Beach"}});
    MetadataValue b(&multi, MetadataValue::LookupItemList{{2, 8, "beach", u"Beach"}, {1, 8, "sea", u"Sea"}});
    EXPECT_EQ(Text(a), u"Beach, Sea");
    EXPECT_TRUE(a.IsEqual(b));

    MetadataValue loose(&multi, MetadataValue::LookupItemList{{5, 0, "z\xC3\xA9", u""}, {6, 0, "m", u""}});
    EXPECT_EQ(Text(loose), u"m, zé");

    MetadataField& single = Field(44, kFieldTypeSingleLookupList);
    MetadataValue two(&single, MetadataValue::LookupItemList{{1, 0, "1", u""}, {2, 0, "2", u""}});
    MetadataValue twoAgain(two);
    EXPECT_FALSE(two.IsEqual(twoAgain));

    MetadataValue fromText;
    EXPECT_TRUE(fromText.SetListFromText(&multi, u"beach"));
    EXPECT_TRUE(fromText.IsSet());
    EXPECT_EQ(Text(fromText), u"Beach");
    MetadataValue missing;
    EXPECT_TRUE(missing.SetListFromText(&multi, u"forest"));
    EXPECT_FALSE(missing.HasData());
    EXPECT_EQ(Text(missing), u"");
    EXPECT_FALSE(lastResult);
}

TEST_F(MetadataValueTest, GettersRefuseOtherTypesAndLeaveOutputsAlone)
{
    MetadataField& text = Field(19, kFieldTypeString);
    MetadataValue value;
    ASSERT_TRUE(value.SetString(&text, u"Sunset"));
    std::int32_t integer = 7;
    double real = 7;
    std::int64_t wide = 7;
    EXPECT_FALSE(value.GetInt(integer));
    EXPECT_FALSE(value.GetDouble(real));
    EXPECT_FALSE(value.GetInt64(wide));
    EXPECT_EQ(integer, 7);
    EXPECT_FALSE(value.SetInt(&text, 3));
    EXPECT_EQ(Text(value), u"Sunset");

    MetadataValue blob;
    ASSERT_TRUE(blob.SetBlob(&Field(98, kFieldTypeBinaryMemo), {1, 2, 3}));
    const std::uint8_t* bytes = nullptr;
    std::int32_t length = 0;
    ASSERT_TRUE(blob.GetBlob(bytes, length));
    EXPECT_EQ(length, 3);
    MetadataValue blobCopy(blob);
    EXPECT_TRUE(blob.IsEqual(blobCopy));
    EXPECT_EQ(Text(blob), u"");
    EXPECT_FALSE(lastResult);

    MetadataValue rational;
    rational.SetRational(&Field(70, kFieldTypeRational), Rational(1, 4));
    ASSERT_TRUE(rational.GetDouble(real));
    EXPECT_EQ(real, 0.25);
    MetadataValue rationalSame;
    rationalSame.SetRational(rational.GetField(), Rational(2, 8));
    EXPECT_TRUE(rational.IsEqual(rationalSame));
}

} // namespace
