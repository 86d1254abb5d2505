// The stored history of a path combo box: its records byte for byte, damaged values and
// records of other kinds.

#include "core/StringOrPidlRecords.h"

#include <gtest/gtest.h>

namespace {

// Takes plain ints so that numbers and characters can be mixed in one list; each is cut to its low
// byte.
std::vector<std::byte> Bytes(std::initializer_list<int> values)
{
    std::vector<std::byte> bytes;
    for (int value : values)
        bytes.push_back(static_cast<std::byte>(value));
    return bytes;
}

// Builds the expected bytes by hand, so that a change made alike in encoder and decoder still
// shows. A record is a kind byte, a four-byte length with the low byte first, the content and two
// zero bytes. Kind 1 counts UTF-16 units, so the 16-character path takes 32 bytes; kind 2 counts
// the bytes of the list.
TEST(StringOrPidlRecordsTest, RecordsRoundTripByteForByte)
{
    std::vector<StringOrPIDL> items(3);
    items[0].text = u"/home/u/Pictures";
    items[1].list = PathToPidl(u"/tmp", nullptr);
    ASSERT_TRUE(items[1].list);
    items[1].listSize = GetPidlSize(items[1].list.get());
    items[2].text = u"\u00e9";

    const std::vector<std::byte> bytes = EncodeStringOrPidlRecords(items);
    const std::vector<std::byte> listBytes(PidlBytes(items[1].list.get()).begin(),
                                           PidlBytes(items[1].list.get()).end());
    std::vector<std::byte> expected = Bytes({1, 16, 0, 0, 0});
    for (char16_t c : std::u16string(u"/home/u/Pictures")) {
        expected.push_back(static_cast<std::byte>(c & 0xFF));
        expected.push_back(static_cast<std::byte>(c >> 8));
    }
    expected.insert(expected.end(), {std::byte{0}, std::byte{0}, std::byte{2}});
    const auto size = static_cast<std::uint32_t>(listBytes.size());
    for (int shift = 0; shift < 32; shift += 8)
        expected.push_back(static_cast<std::byte>((size >> shift) & 0xFF));
    expected.insert(expected.end(), listBytes.begin(), listBytes.end());
    // The first two zeros close the list record. Then follows a text of one unit, E9 00, with its
    // own two zeros, and the last pair ends the history.
    const std::vector<std::byte> tail = Bytes({0, 0, 1, 1, 0, 0, 0, 0xE9, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(bytes, expected);

    std::vector<StringOrPIDL> decoded;
    ASSERT_TRUE(DecodeStringOrPidlRecords(bytes, decoded));
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0].text, u"/home/u/Pictures");
    EXPECT_TRUE(IsSamePidl(decoded[1].list.get(), items[1].list.get()));
    EXPECT_EQ(decoded[1].listSize, items[1].listSize);
    EXPECT_EQ(decoded[2].text, u"\u00e9");
    EXPECT_EQ(EncodeStringOrPidlRecords(decoded), bytes);

    // An empty history is the two end bytes.
    EXPECT_EQ(EncodeStringOrPidlRecords({}), Bytes({0, 0}));
}

TEST(StringOrPidlRecordsTest, DamagedValuesAreRefusedAndOtherKindsEndTheList)
{
    // Kind 7 is neither text nor list. Decoding succeeds with the "a" before it, and the "b"
    // inside that record is not taken as an item.
    const std::vector<std::byte> stopped = Bytes({1, 1, 0, 0, 0, 'a', 0, 0, 0, 7, 1, 0, 0, 0, 'b', 0, 0, 0, 0, 0});
    std::vector<StringOrPIDL> items;
    ASSERT_TRUE(DecodeStringOrPidlRecords(stopped, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, u"a");

    const std::vector<std::byte> damaged[] = {
        Bytes({1, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), // count past the bytes
        Bytes({1, 2, 0, 0, 0, 'a', 0}),             // text cut short
        Bytes({1, 1, 0}),                           // header cut short
        Bytes({1, 1, 0, 0, 0, 'a', 0, 9, 9}),       // no zero after the text
        Bytes({2, 4, 0, 0, 0, 9, 0, 0, 0, 0, 0}),   // an item running past the list
        Bytes({2, 0, 0, 0, 0, 0, 0}),               // an empty list
    };
    // The output starts with an item of its own, because a refused value must leave the caller's
    // list as it was, without the records read before the damage.
    for (const auto& value : damaged) {
        std::vector<StringOrPIDL> untouched(1);
        untouched[0].text = u"kept";
        EXPECT_FALSE(DecodeStringOrPidlRecords(value, untouched));
        ASSERT_EQ(untouched.size(), 1u);
        EXPECT_EQ(untouched[0].text, u"kept");
    }
}

} // namespace
