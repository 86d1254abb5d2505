/*
 * Pins down the byte layout CByteWriter produces and checks that CByteReader takes it back. The
 * stream holds no type tags, so reads must come in the order of the writes. Strings end in a zero
 * character and lists in an extra empty string; a read that finds no such end fails and leaves the
 * offset where it was.
 */
#include "core/ByteReaderWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string Bytes(const CByteWriter& writer)
{
    return std::string(reinterpret_cast<const char*>(writer.GetData()), writer.GetSize());
}

TEST(CByteWriter, GrowsByTheDocumentedSteps)
{
    CByteWriter writer(0);
    EXPECT_EQ(writer.GetCapacity(), 1u);
    const char bytes[16] = "abcdefghijklmno";
    struct Step {
        std::uint32_t write, capacity;
    };
    // Each growth here adds the larger of the old capacity and the write: 1 + 3 = 4, 4 + 10 = 14,
    // then 14 + 14 = 28. The third write fills the buffer to exactly 14 and must not grow it.
    const Step steps[] = {{3, 4}, {10, 14}, {1, 14}, {2, 28}};
    std::uint32_t total = 0;
    for (const Step& step : steps) {
        ASSERT_TRUE(writer.Write(bytes, step.write));
        total += step.write;
        EXPECT_EQ(writer.GetCapacity(), step.capacity);
        EXPECT_EQ(writer.GetSize(), total);
    }
    EXPECT_EQ(Bytes(writer), "abcabcdefghijaab");
}

TEST(CByteWriter, StringsAndListsCarryTheirTerminators)
{
    CByteWriter writer(256);
    const std::vector<std::string> narrow = {"a", "bc"};
    ASSERT_TRUE(writer.WriteMultiString(narrow));
    // The length is given because the literal contains zeros, at which a plain conversion to
    // std::string would stop.
    EXPECT_EQ(Bytes(writer), std::string("a\0bc\0\0", 6));

    CByteWriter empty(16);
    ASSERT_TRUE(empty.WriteMultiString({}));
    EXPECT_EQ(Bytes(empty), std::string("\0", 1));

    CByteWriter wide(16);
    const std::vector<std::u16string> list = {u"a", u"bc"};
    ASSERT_TRUE(wide.WriteWideMultiString(list));
    // Six 16-bit units: two for "a", three for "bc" and one closing the list.
    EXPECT_EQ(wide.GetSize(), 12u);

    CByteWriter text(4);
    ASSERT_TRUE(text.WriteWideString(u"hi"));
    ASSERT_TRUE(text.WriteString(std::string_view("x\0y", 3)));
    EXPECT_EQ(Bytes(text), std::string("h\0i\0\0\0x\0", 8)) << "text stops at an embedded 0";
}

TEST(CByteReader, ReadsWhatTheWriterWrote)
{
    CByteWriter writer(8);
    const std::uint32_t number = 0x01020304;
    writer.WriteValue(number);
    writer.WriteString("name");
    writer.WriteWideString(u"wide");
    const std::vector<std::string> list = {"a", "bc"};
    writer.WriteMultiString(list);
    const std::vector<std::u16string> wideList = {u"x", u"yz"};
    writer.WriteWideMultiString(wideList);
    writer.WriteMultiString({});

    CByteReader reader(writer.GetBytes());
    std::uint32_t read = 0;
    ASSERT_TRUE(reader.ReadValue(read));
    EXPECT_EQ(read, number);
    EXPECT_EQ(reader.ReadString(), "name");
    EXPECT_EQ(reader.ReadWideString(), u"wide");
    EXPECT_EQ(reader.ReadMultiString(), list);
    EXPECT_EQ(reader.ReadWideMultiString(), wideList);
    // An empty list is a successful read of no strings, distinct from the empty optional of a
    // failed one. Its lone terminator must be consumed too, or a byte would remain.
    EXPECT_EQ(reader.ReadMultiString(), std::vector<std::string>{});
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(CByteReader, RefusesReadsPastTheEndWithoutMoving)
{
    const char bytes[] = {'a', 'b', 'c'};
    CByteReader reader(bytes, 3);
    char out[4];
    EXPECT_FALSE(reader.Read(out, 4));
    EXPECT_EQ(reader.GetOffset(), 0u);
    EXPECT_FALSE(reader.ReadString()) << "no terminator";
    EXPECT_FALSE(reader.ReadMultiString());
    EXPECT_FALSE(reader.ReadWideString());
    EXPECT_EQ(reader.GetOffset(), 0u);
    EXPECT_FALSE(reader.Skip(4));
    EXPECT_TRUE(reader.Skip(3));
    // Reading nothing succeeds even at the very end.
    EXPECT_TRUE(reader.Read(out, 0));

    // A list whose closing empty string is missing is not a list.
    const char unterminated[] = {'a', 0, 'b', 0};
    CByteReader listReader(unterminated, 4);
    EXPECT_FALSE(listReader.ReadMultiString());
    EXPECT_EQ(listReader.GetOffset(), 0u);

    // A wide string cut in the middle of its last character.
    const char odd[] = {'a', 0, 0};
    CByteReader oddReader(odd, 3);
    EXPECT_FALSE(oddReader.ReadWideString());
}

} // namespace
