/*
 * Checks printf-style formatting into CString and std::u16string: conversions, widths, precisions,
 * argument sizes and the refusal of malformed formats. Most tests build a table in which F formats
 * the arguments through FormatV, then hand it to Check, which compares each result with the
 * expected text. %s takes UTF-16 and %S takes UTF-8. A failed call must leave the target string as
 * it was.
 */
#include "platform/base/TextFormat.h"
#include "platform/base/CString.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdint>

namespace {

// Truly variadic, so arguments arrive with the usual C promotions: a char16_t or char comes
// through as int and a float as double. A failed format is reported here, with the format itself,
// before Check sees the result.
CString F(const char16_t* format, ...)
{
    CString out;
    va_list args;
    va_start(args, format);
    const bool ok = out.FormatV(format, args);
    va_end(args);
    EXPECT_TRUE(ok) << CString(format).ToUtf8();
    return out;
}

struct Case {
    CString actual;
    const char16_t* expected;
};

// The F calls run while the list is being built, so all formatting is over when the comparison
// starts.
void Check(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << "got \"" << c.actual.ToUtf8() << "\" for \"" << CString(c.expected).ToUtf8()
                                        << "\"";
}

} // namespace

TEST(TextFormat, Strings)
{
    const char16_t* nullWide = nullptr;
    const char* nullNarrow = nullptr;
    // No terminator on purpose: a precision of 3 must stop the reading after u'c'.
    const char16_t unterminated[3] = {u'a', u'b', u'c'};
    // One letter and one surrogate pair, 3 units in all. A precision of 2 would cut the pair and
    // prints only the letter; 3 lets the pair through whole.
    const char16_t pair[] = {u'x', 0xD83D, 0xDE00, 0};
    // A null string prints as "(null)" and is still subject to the precision, so %.3s gives "(nu".
    // A negative width from * means left alignment. For %S the precision counts UTF-8 bytes: 2
    // bytes of "a\xC3\xA4" would split the second character, so only "a" is printed, while 5 bytes
    // hold the four-byte emoji and the "!".
    Check({
        {F(u"%s|%S", u"\U0001F600 w\u00E9de", "\xF0\x9F\x98\x80 n\xC3\xA4rrow"),
         u"\U0001F600 w\u00E9de|\U0001F600 n\u00E4rrow"},
        {F(u"%ls %ws %hs %hS", u"l", u"w", "h", "H"), u"l w h H"},
        {F(u"[%s][%S]", nullWide, nullNarrow), u"[(null)][(null)]"},
        {F(u"[%.3s]", nullWide), u"[(nu]"},
        {F(u"[%6s][%-6s]", u"ab", u"ab"), u"[    ab][ab    ]"},
        {F(u"[%*s][%-*s]", 4, u"a", 4, u"b"), u"[   a][b   ]"},
        {F(u"[%*s]", -4, u"a"), u"[a   ]"},
        {F(u"[%.2s]", u"abc"), u"[ab]"},
        {F(u"[%.*s]", 3, unterminated), u"[abc]"}, // never reads past the precision
        {F(u"[%.2s]", pair), u"[x]"},              // half a surrogate pair is not printed
        {F(u"[%.3s]", pair), u"[x\U0001F600]"},
        {F(u"[%.2S]", "a\xC3\xA4"), u"[a]"}, // precision counts bytes, whole characters only
        {F(u"[%.5S]", "\xF0\x9F\x98\x80!"), u"[\U0001F600!]"},
        {F(u"[%.*s]", -1, u"abc"), u"[abc]"}, // negative precision: none
        {F(u"%c%c%lc%C%hc", u'a', u'\u00E9', u'z', 'n', 'h'), u"a\u00E9znh"},
        {F(u"%c", 0x1F600), u"\U0001F600"},
        {F(u"[%3c][%-3c]", u'x', u'y'), u"[  x][y  ]"},
        {F(u"100%%"), u"100%"},
        {F(u""), u""},
    });
}

TEST(TextFormat, Integers)
{
    // The h and hh sizes keep only the low bits of the int that was passed: 70000 - 65536 = 4464
    // for 16 bits, and 300 - 256 = 44 for 8. With both width and precision, as in %8.3d of -7, the
    // digits are first filled to "-007" and then padded with blanks.
    Check({
        {F(u"%d %i %u", -42, 7, 3000000000u), u"-42 7 3000000000"},
        {F(u"%x %X %o %#x %#o", 255, 255, 8, 255, 8), u"ff FF 10 0xff 010"},
        {F(u"%ld %lu", static_cast<LONG>(-5), static_cast<DWORD>(4000000000u)), u"-5 4000000000"},
        {F(u"%lld %I64d %I64u", -9000000000LL, static_cast<long long>(INT64_MIN), UINT64_MAX),
         u"-9000000000 -9223372036854775808 18446744073709551615"},
        {F(u"%I32d %Id %zu", -1, static_cast<std::intptr_t>(-2), static_cast<size_t>(3)), u"-1 -2 3"},
        {F(u"%hd %hu %hhd %hhu", 70000, 70000, 300, 300), u"4464 4464 44 44"},
        {F(u"[%5d][%-5d][%05d][%+d][% d]", 42, 42, 42, 42, 42), u"[   42][42   ][00042][+42][ 42]"},
        {F(u"[%.3d][%8.3d][%-+6d]", 7, -7, 7), u"[007][    -007][+7    ]"},
        {F(u"[%*d][%.*d]", 4, 1, 3, 2), u"[   1][002]"},
        {F(u"%d", INT_MIN), u"-2147483648"},
    });
}

TEST(TextFormat, FloatingPointAndPointers)
{
    // 2.005 prints as 2.00 because the nearest double lies just below it, and 2.25 is an exact tie
    // that goes to the even digit, 2.2. %Lf is given a plain double here and must read it as one.
    // Pointers print as 16 uppercase hex digits without a prefix, null included.
    Check({
        {F(u"%f %.2f %8.3f %-8.1f|", 3.14159, 2.005, -1.5, 2.25), u"3.141590 2.00   -1.500 2.2     |"},
        {F(u"%e %.2E", 12345.678, 0.000123), u"1.234568e+04 1.23E-04"},
        {F(u"%g %g %G %#g", 0.0001, 1e20, 1e-10, 1.0), u"0.0001 1e+20 1E-10 1.00000"},
        {F(u"%+.1f %08.2f %lf %Lf", 1.0, -3.5, 0.5, 0.25), u"+1.0 -0003.50 0.500000 0.250000"},
        {F(u"%.*f", 1, 9.96), u"10.0"},
        {F(u"%p", reinterpret_cast<void*>(0xABCDEF)), u"0000000000ABCDEF"},
        {F(u"[%20p]", static_cast<void*>(nullptr)), u"[    0000000000000000]"},
    });
}

TEST(TextFormat, NumbersIgnoreTheUserLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, since the text setlocale returns may be overwritten by the next call.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no German locale installed";
    const CString text = F(u"%.2f", 1.5);
    // Put back before the check, so that a failure does not leave later tests with a decimal
    // comma. In the German locale a plain printf would give "1,50".
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, u"1.50");
}

TEST(TextFormat, MalformedFormatsFailAndLeaveTheStringAlone)
{
    // Passed as the first argument to every format below, so a %n that was carried out would
    // change it from 0.
    int written = 0;
    const char16_t* formats[] = {
        u"%n",    // never writes through an argument
        u"abc %", // dangling
        u"%q",    // unknown conversion
        u"%1$d",  // positional
        u"%99999999999d",
        u"%2000000d",  // absurd width
        u"%.2000000f", // absurd precision
        u"%Ld",        // size that does not fit the conversion
        u"%hf",
        u"%I64s",
    };
    for (const char16_t* format : formats) {
        CString s(u"keep");
        // Output is not kept in part: "abc %" has good text before the fault, yet the string must
        // still read "keep".
        EXPECT_FALSE(s.Format(format, &written, u"x", u"y")) << CString(format).ToUtf8();
        EXPECT_EQ(s, u"keep");
        EXPECT_FALSE(s.AppendFormat(format, &written, u"x", u"y")) << CString(format).ToUtf8();
        EXPECT_EQ(s, u"keep");
    }
    EXPECT_EQ(written, 0);
    CString s(u"keep");
    EXPECT_FALSE(s.Format(nullptr));
    EXPECT_EQ(s, u"keep");
}

TEST(TextFormat, StringObjectsPassAsTheirText)
{
    // Passing a string object where %s expects a pointer is the class library's idiom.
    const CString name(u"\U0001F600 name");
    const std::u16string wide = u"w\u00E9";
    const std::string narrow = "n\xC3\xA4";
    // UTF-16 objects go with %s and the UTF-8 std::string with %S, the same pairing as for
    // pointers.
    CString s;
    ASSERT_TRUE(s.Format(u"%s|%s|%S|%s|%d", name, wide, narrow, std::u16string_view(u"view"), 7));
    EXPECT_EQ(s, u"\U0001F600 name|w\u00E9|n\u00E4|view|7");
    ASSERT_TRUE(s.AppendFormat(u"+%s", name));
    EXPECT_EQ(s, u"\U0001F600 name|w\u00E9|n\u00E4|view|7+\U0001F600 name");
}

TEST(TextFormat, AppendsAndFormatsFromItsOwnText)
{
    CString s(u"n=");
    EXPECT_TRUE(s.AppendFormat(u"%d, %s", 5, u"\U0001F600"));
    EXPECT_EQ(s, u"n=5, \U0001F600");
    // The new text has to be complete before the old one is given up, or %s would read a buffer
    // that is being overwritten.
    EXPECT_TRUE(s.Format(u"[%s]", s)); // the argument is the string being replaced
    EXPECT_EQ(s, u"[n=5, \U0001F600]");

    std::u16string out = u"x";
    // Reaches AppendFormatV directly, without CString in between; the result is added after the
    // "x" already in out.
    auto format = [&out](const char16_t* f, ...) {
        va_list args;
        va_start(args, f);
        const bool ok = orquil::text::AppendFormatV(out, f, args);
        va_end(args);
        return ok;
    };
    EXPECT_TRUE(format(u"%S", "\xE2\x82\xAC"));
    EXPECT_EQ(out, u"x\u20AC");
}
