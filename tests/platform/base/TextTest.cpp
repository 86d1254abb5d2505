#include "platform/base/Text.h"

#include <gtest/gtest.h>

using namespace orquil::text;

TEST(Text, RoundTripsOutsideTheBasicPlane)
{
    // "G-clef, CJK ext. B, emoji, combining mark" exercise surrogate pairs and 4-byte UTF-8.
    const std::u16string samples[] = {
        u"",
        u"plain ascii",
        u"Gr\u00FC\u00DFe \u00E9t\u00E9",
        u"\U0001D11E clef",
        u"\U00020B9F\U0001F600e\u0301",
        u"\U0010FFFF end",
    };
    for (const auto& sample : samples) {
        std::string utf8 = Utf16ToUtf8(sample);
        EXPECT_EQ(Utf8ToUtf16(utf8), sample);
    }
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Text, IllFormedInputBecomesReplacementCharacters)
{
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F"), u"\uFFFD");
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(Utf16ToUtf8(lone), "x\xEF\xBF\xBDy");
}

TEST(Text, FileNamesThatAreNotUtf8ComeBackByteForByte)
{
    const std::string names[] = {
        std::string("caf\xE9.jpg"),
        std::string("\xFF\xFE\xC3"),
        std::string("\xED\xB2\x80 encoded surrogate"),
        std::string("\xF0\x9F half emoji"),
        std::string("fine \xC3\xA9t\xC3\xA9"),
    };
    for (const std::string& name : names)
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16Lossless(name)), name);
    EXPECT_EQ(Utf8ToUtf16Lossless("a\xFF" "b"), u"a\xDCFF" "b");
    // Valid text is decoded as usual.
    EXPECT_EQ(Utf8ToUtf16Lossless("\xC3\xA9"), u"\u00E9");
}

TEST(Text, CaseInsensitiveComparison)
{
    struct Case {
        std::u16string a, b;
        int expected;
    } cases[] = {
        {u"Software", u"SOFTWARE", 0},
        {u"\u00C4pfel", u"\u00E4PFEL", 0},     // non-ASCII letters fold
        {u"stra\u00DFe", u"STRASSE", 0},       // full folding: sharp s is "ss"
        {u"\u0391\u0392", u"\u03B1\u03B2", 0}, // Greek
        {u"abc", u"abd", -1},
        {u"b", u"A", 1},
        {u"ab", u"a", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected) << Utf16ToUtf8(c.a) << " vs " << Utf16ToUtf8(c.b);
}

TEST(Text, UpperAndLower)
{
    EXPECT_EQ(ToUpper(u"stra\u00DFe \U00010428"), u"STRASSE \U00010400");
    EXPECT_EQ(ToLower(u"\u00C9T\u00C9"), u"\u00E9t\u00E9");
    EXPECT_EQ(Length(nullptr), 0u);
    EXPECT_EQ(Length(u"\U0001F600"), 2u);
}
