// Keyword sets in the registry: the stored bytes, damaged values and the fields' checks.
#include "browser/categories/assign/KeywordSets.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bytes come out low byte first and no terminator is added, so a test that needs one puts u'\0' in
// the text itself: u"Dog" gives the six bytes 44 00 6F 00 67 00.
std::vector<std::uint8_t> Utf16(const std::u16string& text)
{
    std::vector<std::uint8_t> out;
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

TEST(KeywordSetsTest, ASetWithTwoOfNineFieldsStoresNineTextsAndReadsBackTheSame)
{
    KeywordSetFields fields;
    fields[0] = u"Places|Beach";
    fields[4] = u"Dog";
    // With 12 and 3 characters the sum is 2 + 26 + 8 + 14 = 50 bytes.
    const std::vector<std::uint8_t> bytes = EncodeKeywordSet(fields);
    // 2 + the nine fields' (2 x characters + 2).
    EXPECT_EQ(bytes.size(), 2u + (2u * 12 + 2) + (2u * 3 + 2) + 7u * 2);
    std::u16string expected = u"Places|Beach";
    expected += u'\0';
    // Fields 1 to 3 are empty but still store their terminators; without them "Dog" would read
    // back as field 1 instead of field 4.
    expected += std::u16string(3, u'\0');
    expected += u"Dog";
    expected += std::u16string(5, u'\0'); // its end and the four empty fields after it
    // One more zero closes the whole set, which makes 12 + 1 + 3 + 3 + 5 + 1 = 25 characters, the
    // 50 bytes counted above.
    expected += u'\0';
    EXPECT_EQ(bytes, Utf16(expected));

    ASSERT_TRUE(SaveKeywordSet(u"Holiday", fields));
    KeywordSetFields back;
    ASSERT_TRUE(ReadKeywordSet(u"Holiday", back));
    EXPECT_EQ(back, fields);
    EXPECT_TRUE(KeywordSetExists(u"HOLIDAY"));
    // The comparison is exact, so it needs a registry that holds no other set at this point.
    EXPECT_EQ(EnumKeywordSetNames(), std::vector<std::u16string>{u"Holiday"});
    DeleteKeywordSet(u"Holiday");
    EXPECT_FALSE(KeywordSetExists(u"Holiday"));
    EXPECT_FALSE(ReadKeywordSet(u"Holiday", back));
}

TEST(KeywordSetsTest, DamagedValuesReadAsFarAsWholeTextsGo)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        KeywordSetFields fields;
    };
    std::u16string ten;
    for (int i = 0; i < 10; ++i) {
        ten += static_cast<char16_t>(u'a' + i);
        ten += u'\0';
    }
    // The explicit length keeps the zero inside the literal. The extra byte makes 11: "ab" with
    // its end, then "cd" with no end and half a character.
    std::vector<std::uint8_t> odd = Utf16(std::u16string(u"ab\0cd", 5));
    odd.push_back('x');
    // A text counts once its terminator is found, so "Dog" without one gives nothing and an
    // unfinished "Ca" is dropped while the text before it stays.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one text, no end", Utf16(u"Dog"), {}},
        {"two texts, the second cut", Utf16(std::u16string(u"Dog\0Ca", 6)), {u"Dog"}},
        {"an odd last byte", odd, {u"ab"}},
        {"ten texts: the tenth unused", Utf16(ten), {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeKeywordSet(c.bytes.data(), c.bytes.size()), c.fields) << c.name;
    EXPECT_EQ(DecodeKeywordSet(nullptr, 20), KeywordSetFields{});

    // A stored value that is no set at all reads as empty fields.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKeywordSetsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // One whole character without an end, then half of another: the value exists, so the read
    // succeeds, yet no field is filled.
    const std::uint8_t junk[3] = {0x41, 0x00, 0x42};
    RegSetValueExW(key, u"Junk", 0, REG_BINARY, junk, 3);
    RegCloseKey(key);
    KeywordSetFields read;
    ASSERT_TRUE(ReadKeywordSet(u"Junk", read));
    EXPECT_EQ(read, KeywordSetFields{});
}

TEST(KeywordSetsTest, FieldsWithRefusedCharactersOrLongLevelsAreNamed)
{
    // A complaint of 0 accepts the field. The limit of 125 characters holds for a level between
    // bars, after its outer blanks are trimmed: the third case is 128 characters up to the bar but
    // 125 without blanks.
    struct Case {
        const char* name;
        std::u16string field;
        unsigned complaint;
    } cases[] = {
        {"a path", u"Places|Beach", 0},
        {"125 characters", std::u16string(125, u'k'), 0},
        {"125 characters with blanks", u"  " + std::u16string(125, u'k') + u" |x", 0},
        {"126 characters", u"x|" + std::u16string(126, u'k'), 108},
        {"a slash", u"Places/Beach", 1372},
        {"a quote", u"Dog \"Rex\"", 1372},
        {"empty", u"", 0},
    };
    for (const Case& c : cases) {
        KeywordSetFields fields;
        fields[7] = c.field;
        EXPECT_EQ(CheckKeywordSetFields(fields), c.complaint) << c.name;
    }
    // Field 0 alone would give 1372 and field 1 alone 108, so the answer shows which one is met
    // first.
    KeywordSetFields both;
    both[0] = u"a/b";
    both[1] = std::u16string(126, u'k');
    EXPECT_EQ(CheckKeywordSetFields(both), 1372u) << "the first bad field is named";
}

TEST(KeywordSetsTest, TheSetsInterfaceLoadsSavesAndNamesTheCurrentSet)
{
    CKeywordSets sets;
    // Sets stay in the registry after a test, as "Junk" does above, and the exact list of names
    // below would include them.
    for (const std::u16string& name : sets.GetNames())
        DeleteKeywordSet(name);
    KeywordSetFields beach;
    beach[0] = u"Places|Beach";
    beach[8] = u"Dog";
    ASSERT_EQ(sets.Save(u"Summer", beach), 0);
    KeywordSetFields bad = beach;
    bad[3] = u"a/b";
    EXPECT_EQ(sets.Save(u"Winter", bad), 1372);
    EXPECT_FALSE(KeywordSetExists(u"Winter"));

    KeywordSetFields read;
    // An empty name stands for the current set, and saving "Summer" has not made it current.
    EXPECT_FALSE(sets.Load({}, read)); // no current set yet
    ASSERT_TRUE(sets.SetCurrent(u"Summer"));
    EXPECT_EQ(sets.GetCurrent(), u"Summer");
    ASSERT_TRUE(sets.Load({}, read));
    EXPECT_EQ(read, beach);
    EXPECT_EQ(sets.GetNames(), std::vector<std::u16string>{u"Summer"});

    EXPECT_FALSE(sets.IsModified(u"Summer", beach));
    KeywordSetFields changed = beach;
    // Only the case of one letter differs, and that already counts as a change, although set names
    // are found without regard to case.
    changed[0] = u"Places|beach";
    EXPECT_TRUE(sets.IsModified(u"Summer", changed));
    EXPECT_FALSE(sets.IsModified(u"Absent", changed));
    // The fields held the "Summer" texts until here, so the next check shows that a failed load
    // empties them.
    EXPECT_FALSE(sets.Load(u"Absent", read));
    EXPECT_EQ(read, KeywordSetFields{});
}

} // namespace
