// Combo-box histories: the stored list layout and what bad values read as.

#include "batch/tools/BatchHistory.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Lays UTF-16 units out as the raw bytes they have in memory, two per unit, for comparison with
// what FormatHistory returns. No terminator is added: u"/a" gives four bytes, so a caller that
// wants zeros puts them in the string.
std::vector<unsigned char> Bytes(const std::u16string& units)
{
    std::vector<unsigned char> bytes(units.size() * 2);
    std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

TEST(BatchHistoryTest, ListsAreZeroTerminatedTextsEndedByAnEmptyOne)
{
    const std::vector<unsigned char> bytes = FormatHistory({u"/a", u"/bc"}, kFolderHistoryCount);
    // The length 8 keeps the zeros inside the literal: "/a" with its zero takes 3 units, "/bc"
    // with its zero 4, the closing empty text 1. Without it the string would stop at the first
    // zero.
    EXPECT_EQ(bytes, Bytes(std::u16string(u"/a\0/bc\0\0", 8)));
    EXPECT_EQ(ParseHistory(bytes.data(), bytes.size()), (std::vector<std::u16string>{u"/a", u"/bc"}));
    EXPECT_EQ(FormatHistory({}, kFolderHistoryCount), Bytes(std::u16string(u"\0", 1)));
}

TEST(BatchHistoryTest, CountAndByteBoundsCutTheList)
{
    std::vector<std::u16string> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(u"/folder" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    const auto twelve = FormatHistory(many, kFolderHistoryCount);
    EXPECT_EQ(ParseHistory(twelve.data(), twelve.size()).size(), 12u);
    // A text of 300 characters takes 602 bytes with its zero. The cut falls between whole texts,
    // so what remains still parses.
    const std::vector<std::u16string> long_(3, std::u16string(300, u'x'));
    const auto bounded = FormatHistory(long_, kTemplateHistoryCount);
    EXPECT_LE(bounded.size(), kHistoryBytes);
    EXPECT_EQ(ParseHistory(bounded.data(), bounded.size()).size(), 1u);
}

TEST(BatchHistoryTest, BadValuesReadAsAnEmptyHistory)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const std::vector<unsigned char> good = FormatHistory({u"/a"}, 12);
    std::vector<unsigned char> odd = good;
    // The good list is 8 bytes, this one 9, which is no whole number of UTF-16 units. Its readable
    // beginning is not salvaged.
    odd.push_back(0);
    const std::vector<unsigned char> unended = Bytes(u"/a");
    const Case cases[] = {{"odd size", odd}, {"no end", unended}, {"empty", {}}};
    for (const Case& c : cases)
        EXPECT_TRUE(ParseHistory(c.bytes.data(), c.bytes.size()).empty()) << c.what;
}

TEST(BatchHistoryTest, PushingPutsTheNewestFirstOnce)
{
    std::vector<std::u16string> texts{u"/a", u"/b", u"/c"};
    PushHistory(texts, u"/b", 12);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"/b", u"/a", u"/c"}));
    // With room for three, the new text pushes out the last one, /c.
    PushHistory(texts, u"/d", 3);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"/d", u"/b", u"/a"}));
}

TEST(BatchHistoryTest, RegistryRoundTripAndAWrongTypedValue)
{
    const std::u16string key = u"Software\\ZEL Systems\\Orquil Test\\History";
    ASSERT_TRUE(WriteHistory(key, u"ConvertHistDstFolders", {u"/x", u"/y"}, kFolderHistoryCount));
    EXPECT_EQ(ReadHistory(key, u"ConvertHistDstFolders"), (std::vector<std::u16string>{u"/x", u"/y"}));
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, key.c_str());
    settings.WriteInt(u"Odd", 7); // four bytes of a DWORD: "\a\0" and no end
    EXPECT_TRUE(ReadHistory(key, u"Odd").empty());
}

} // namespace
