// The filter settings document: every value kind written byte for byte as the stored texts have
// it and read back, and readers that keep their destination whatever the text holds.

#include "imaging/CEITCCXMLParser.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::u16string Golden(const char* name)
{
    std::ifstream file(std::string(ORQUIL_TEST_DATA_DIR) + "/params/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return std::u16string(bytes.begin(), bytes.end());
}

std::u16string Document(const std::u16string& parameters)
{
    return u"<command><parameters>" + parameters + u"</parameters></command>";
}

} // namespace

TEST(FilterSettingsKinds, EveryKindRoundTripsByteForByte)
{
    const std::u16string golden = Golden("every-kind.xml");
    ASSERT_FALSE(golden.empty());

    CEITCCXMLParser doc;
    doc.CreateCommand(u"Sample");
    doc.WriteInt(u"Strength", -40);
    doc.WriteDword(u"Mask", 4294967295u);
    doc.WriteFloat(u"Strength", 0.5);
    doc.AddStringParam(u"Caption", u"a & <b>");
    doc.AddStringParam(u"Empty", u"");
    const std::int32_t levels[] = {0, -4, 2147483647};
    doc.WriteIntArray(u"Levels", levels, 3);
    const double curve[] = {0.5, 2};
    doc.WriteFloatArray(u"Curve", curve, 2);
    const std::uint8_t table[] = {0, 127, 255};
    doc.WriteByteArray(u"Table", table, 3);
    std::u16string text;
    doc.Write(text);
    EXPECT_EQ(text, golden);

    CEITCCXMLParser back;
    ASSERT_TRUE(back.Parse(golden));
    std::int32_t strength = 0, mask = 0;
    double half = 0;
    EXPECT_EQ(back.ReadInt(u"Strength", strength), 1);
    EXPECT_EQ(strength, -40);
    EXPECT_EQ(back.ReadDword(u"Mask", mask), 1);
    EXPECT_EQ(static_cast<std::uint32_t>(mask), 4294967295u);
    EXPECT_EQ(back.ReadFloat(u"Strength", half), 1);
    EXPECT_EQ(half, 0.5);
    EXPECT_EQ(back.ReadStringCopy(u"Caption"), std::optional<std::u16string>(u"a & <b>"));
    EXPECT_EQ(back.ReadStringCopy(u"Empty"), std::nullopt) << "an empty string comes back without text";
    std::u16string kept = u"kept";
    EXPECT_EQ(back.ReadString(u"Empty", kept, 260), 1);
    EXPECT_EQ(kept, u"kept");
    std::array<std::int32_t, 3> readLevels{};
    std::int32_t count = 0;
    EXPECT_EQ(back.ReadIntArray(u"Levels", readLevels.data(), readLevels.size(), count), 1);
    EXPECT_EQ(readLevels, (std::array<std::int32_t, 3>{0, -4, 2147483647}));
    std::array<std::uint8_t, 3> readTable{};
    EXPECT_EQ(back.ReadByteArrayCount(u"Table", count), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(back.ReadByteArray(u"Table", readTable.data(), readTable.size(), count), 1);
    EXPECT_EQ(readTable, (std::array<std::uint8_t, 3>{0, 127, 255}));
}

TEST(FilterSettingsKinds, ByteArraysKeepToTheirBuffer)
{
    struct Case {
        const char* name;
        std::u16string text;
        bool nullBuffer;
        int result;
        std::int32_t count;                ///< after the call (99 = untouched)
        std::array<std::uint8_t, 8> bytes; ///< after the call (7 = untouched)
    };
    const Case cases[] = {
        {"fits, each number cut to 8 bits", u"3 256 -1 7 ", false, 1, 3, {0, 255, 7, 7, 7, 7, 7, 7}},
        {"count 10 into 8", u"10 1 2 3 4 5 6 7 8 9 10 ", false, 0, 99, {7, 7, 7, 7, 7, 7, 7, 7}},
        {"a count past the text", u"2147483647 1 ", false, 0, 99, {7, 7, 7, 7, 7, 7, 7, 7}},
        {"a negative count", u"-3 1 2 3 ", false, 0, 99, {7, 7, 7, 7, 7, 7, 7, 7}},
        {"a number short", u"3 1 2", false, 0, 3, {1, 2, 7, 7, 7, 7, 7, 7}},
        {"no buffer", u"2 1 2 ", true, 0, 99, {7, 7, 7, 7, 7, 7, 7, 7}},
        {"no text", u"", false, 1, 0, {7, 7, 7, 7, 7, 7, 7, 7}},
        {"not a number", u"many", false, 1, 0, {7, 7, 7, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEITCCXMLParser doc;
        ASSERT_TRUE(doc.Parse(Document(u"<byte-array id=\"b\">" + c.text + u"</byte-array>")));
        std::array<std::uint8_t, 8> bytes;
        bytes.fill(7);
        std::int32_t count = 99;
        EXPECT_EQ(doc.ReadByteArray(u"b", c.nullBuffer ? nullptr : bytes.data(), bytes.size(), count), c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(FilterSettingsKinds, MissingWrongAndHostileParameters)
{
    CEITCCXMLParser doc;
    ASSERT_TRUE(doc.Parse(Document(u"<int id=\"i\">5</int><byte-array id=\"n\">-9 1</byte-array>"
                                   u"<string id=\"long\">" +
                                   std::u16string(1 << 20, u'x') + u"</string>")));
    std::int32_t value = 11;
    double real = 1.5;
    EXPECT_EQ(doc.ReadFloat(u"i", real), 0) << "an int is no float";
    EXPECT_EQ(real, 1.5);
    EXPECT_EQ(doc.ReadDword(u"i", value), 0) << "nor a dword";
    EXPECT_EQ(doc.ReadInt(u"I", value), 0) << "ids are case-sensitive";
    EXPECT_EQ(value, 11);
    EXPECT_EQ(doc.ReadByteArrayCount(u"n", value), 1);
    EXPECT_EQ(value, 0) << "a negative count sizes no buffer";
    value = 11;
    EXPECT_EQ(doc.ReadByteArrayCount(u"absent", value), 0);
    EXPECT_EQ(value, 11);
    EXPECT_EQ(doc.ReadStringCopy(u"absent"), std::nullopt);
    std::u16string capped;
    EXPECT_EQ(doc.ReadString(u"long", capped, 16), 1);
    EXPECT_EQ(capped.size(), 15u);
    EXPECT_EQ(doc.ReadStringCopy(u"long")->size(), std::size_t(1) << 20);

    // Without a parameters element nothing can be written, and the writers say so.
    CEITCCXMLParser bare;
    ASSERT_TRUE(bare.Parse(u"<command><name>X</name></command>"));
    const std::uint8_t byte = 1;
    EXPECT_EQ(bare.WriteInt(u"a", 1), 0);
    EXPECT_EQ(bare.WriteDword(u"a", 1), 0);
    EXPECT_EQ(bare.WriteByteArray(u"a", &byte, 1), 0);
    EXPECT_EQ(bare.AddStringParam(u"a", u"x"), 0);
    EXPECT_EQ(bare.ReadInt(u"a", value), 0);
}
