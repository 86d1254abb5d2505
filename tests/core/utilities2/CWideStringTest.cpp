/*
 * Pins down how the UTF-16 string class is built, edited, searched, compared and converted. Most
 * checks build a temporary from a literal and compare its View, so they test code units and length
 * together. Operations that return a new string are kept apart from those that change the object
 * in place. Empty and null input runs through the tests as the recurring edge case.
 */
#include "core/CWideString.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(CWideString, ConstructsFromEveryForm)
{
    // A null pointer gives an empty string, and GetText still points to a terminator, so callers
    // can read it without a null check.
    EXPECT_EQ(CWideString(static_cast<const char16_t*>(nullptr)).GetLength(), 0u);
    EXPECT_EQ(*CWideString(static_cast<const char16_t*>(nullptr)).GetText(), u'\0');
    EXPECT_EQ(CWideString(u'x').View(), u"x");
    // A zero unit makes an empty string, not a string of length one.
    EXPECT_EQ(CWideString(u'\0').GetLength(), 0u);
    EXPECT_EQ(CWideString(u"abcdef", 3).View(), u"abc");
    EXPECT_EQ(CWideString(nullptr, 3).GetLength(), 0u);

    const char16_t units[] = {u'h', u'i'};
    const auto* bytes = reinterpret_cast<const std::byte*>(units);
    // Bytes are taken in pairs: 4 bytes make two units, while 3 make one.
    EXPECT_EQ(CWideString(std::span<const std::byte>(bytes, 4)).View(), u"hi");
    EXPECT_EQ(CWideString(std::span<const std::byte>(bytes, 3)).View(), u"h") << "an odd byte is dropped";
    EXPECT_EQ(CWideString(CByteBuffer(u"tuple")).View(), u"tuple");

    CWideString s;
    // Narrow text is read as UTF-8. These 6 bytes become 4 UTF-16 units, hence the 8 bytes below.
    s.Assign("gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(s.View(), u"grüß");
    EXPECT_EQ(s.GetByteLength(), 8u);
    // Assigning a string to itself must not release the text before it is copied.
    s.Assign(s);
    EXPECT_EQ(s.View(), u"grüß");
}

TEST(CWideString, BuildsNewStringsAndLeavesOperands)
{
    const CWideString a(u"ab");
    EXPECT_EQ(a.Concat(u"cd").View(), u"abcd");
    EXPECT_EQ(a.Concat(u'!').View(), u"ab!");
    EXPECT_EQ(ConcatToString(u"x", a).View(), u"xab");
    EXPECT_EQ(ConcatToString(u'y', a).View(), u"yab");
    EXPECT_EQ(a.View(), u"ab");
    // Append changes the string itself, unlike Concat above, which leaves its operand alone.
    CWideString b(u"ab");
    b.Append(u"c");
    b.Append(u'd');
    EXPECT_EQ(b.View(), u"abcd");
}

TEST(CWideString, TrimCollapseAndLower)
{
    struct Case {
        std::u16string_view in;
        std::u16string_view collapsed;
    };
    // Runs shrink to one separator and those at either end go, so a string of separators alone
    // becomes empty.
    const Case cases[] = {{u",,a,,b,", u"a,b"}, {u",,,", u""}, {u"abc", u"abc"}, {u"", u""}, {u"a,b", u"a,b"}};
    for (const Case& c : cases)
        EXPECT_EQ(CWideString(c.in).CollapseSeparators(u',').View(), c.collapsed);

    EXPECT_EQ(CWideString(u"  a b  ").TrimChar(u' ').View(), u"a b");
    // The argument is a set of characters, not a sequence: commas and spaces come off both ends in
    // whatever order they stand.
    EXPECT_EQ(CWideString(u", a ,").TrimChars(CWideString(u" ,")).View(), u"a");
    EXPECT_EQ(CWideString(u"   ").TrimChar(u' ').View(), u"");
    EXPECT_EQ(CWideString(u"").TrimChar(u' ').View(), u"");
    EXPECT_EQ(CWideString(u"ABC Ä").ToLower().View(), u"abc Ä") << "only A to Z change";
}

TEST(CWideString, ReplaceFindAndContain)
{
    CWideString s(u"abab");
    EXPECT_EQ(s.Replace(CWideString(u"ab"), CWideString(u"x")), 2);
    EXPECT_EQ(s.View(), u"xx");
    CWideString t(u"ba");
    EXPECT_EQ(t.Replace(CWideString(u"ab"), CWideString(u"x")), 0);
    EXPECT_EQ(t.View(), u"ba");
    // An empty search text replaces nothing; it would otherwise match at every position.
    EXPECT_EQ(t.Replace(CWideString(), CWideString(u"x")), 0);
    // The search goes on after the replaced part. The match at 0 uses up two units and the single
    // "a" left over cannot match.
    CWideString u(u"aaa");
    EXPECT_EQ(u.Replace(CWideString(u"aa"), CWideString(u"b")), 1) << "no overlapping matches";
    EXPECT_EQ(u.View(), u"ba");

    // The result needs care: -1 means a match at the very start, a positive number is the index of
    // a later match, and 0 means no match.
    EXPECT_EQ(CWideString(u"abc").Find(CWideString(u"a")), -1);
    EXPECT_EQ(CWideString(u"bca").Find(CWideString(u"a")), 2);
    EXPECT_EQ(CWideString(u"xyz").Find(CWideString(u"a")), 0);
    EXPECT_TRUE(ContainsNoCase(CWideString(u"ABC"), CWideString(u"bc")));
    EXPECT_FALSE(ContainsNoCase(CWideString(u"ABC"), CWideString(u"cd")));
    // Here "ß" equals "SS", so the comparison can match strings of different length, whereas
    // ToLower changes ASCII letters only.
    EXPECT_TRUE(CWideString(u"Straße").EqualsNoCase(CWideString(u"STRASSE")));
    EXPECT_FALSE(CWideString(u"a").Equals(CWideString(u"A")));
}

TEST(CWideString, ComparesByCodeUnits)
{
    EXPECT_LT(CWideString(u"ab"), CWideString(u"abc"));
    EXPECT_GT(CWideString(u"ab"), CWideString(u"aa"));
    EXPECT_LT(CWideString(u"z"), CWideString(u"\u00e9")) << "unsigned 16-bit order";
    EXPECT_TRUE(CWideString(u"ab") == CWideString(u"ab"));
}

TEST(CWideString, ToNarrowChecksTheRoom)
{
    const CWideString s(u"añ");
    std::array<char, 8> buffer{};
    EXPECT_FALSE(s.ToNarrow(nullptr, 8));
    EXPECT_FALSE(s.ToNarrow(buffer.data(), 0));
    EXPECT_FALSE(s.ToNarrow(buffer.data(), 2));
    // "a" takes one byte, "ñ" two and the terminator one. With less room the call fails, so a true
    // result means the whole text is there.
    EXPECT_FALSE(s.ToNarrow(buffer.data(), 3)) << "the UTF-8 form needs four bytes";
    ASSERT_TRUE(s.ToNarrow(buffer.data(), buffer.size()));
    EXPECT_STREQ(buffer.data(), "a\xc3\xb1");
}

} // namespace
