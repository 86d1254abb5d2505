/*
 * Checks conversion between UTF-8 and UTF-16, case mapping and comparison, and the display of file
 * names that are not valid UTF-8. Utf8ToUtf16 replaces bad bytes with U+FFFD, while
 * Utf8ToUtf16Lossless turns each into a lone unit from 0xDC80 to 0xDCFF. Utf16ToUtf8 turns such a
 * unit back into its byte, so a name can go to UTF-16 and return unchanged. NameForDisplay takes
 * that lossless form and reads the escaped bytes in a legacy code page. Simple reference
 * converters defined here and ICU's own folding supply the expected results for the broad sweeps.
 */
#include "platform/base/Text.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <vector>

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
    // A round trip alone would also pass if both directions shared a mistake, so one encoding is
    // pinned down byte by byte.
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Text, IllFormedInputBecomesReplacementCharacters)
{
    // The literal is split because a hex escape would take the following "b" as another digit. A
    // sequence cut short, such as F0 9F, gives one replacement character, not one for each byte.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F"), u"\uFFFD");
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(Utf16ToUtf8(lone), "x\xEF\xBF\xBDy");
}

TEST(Text, Utf8OfMixedTextKeepsEveryUnitWhereverTheAsciiRunsEnd)
{
    struct Case {
        std::u16string text;
        std::string utf8;
    };
    // A lone unit from 0xDC80 to 0xDCFF stands for a raw byte: 0xDCE9 becomes E9. Other lone
    // surrogates, such as 0xDE00, become the three bytes of U+FFFD. The long run of 300 letters
    // puts the first non-ASCII unit far from the start.
    const Case cases[] = {
        {u"", ""},
        {u"\u007F\u0080", "\x7F\xC2\x80"},
        {u"\u00E9", "\xC3\xA9"},
        {u"ab\u00E9", "ab\xC3\xA9"},
        {u"\u00E9ab", "\xC3\xA9" "ab"},
        {u"a\u20ACb\u20AC", "a\xE2\x82\xAC" "b\xE2\x82\xAC"},
        {u"IMG_\U0001F600.jpg", "IMG_\xF0\x9F\x98\x80.jpg"},
        {std::u16string(u"x") + char16_t(0xD83D), "x\xEF\xBF\xBD"}, // a lead unit at the end
        {char16_t(0xDE00) + std::u16string(u"y"), "\xEF\xBF\xBDy"}, // a trail unit alone
        {u"raw " + std::u16string(1, char16_t(0xDCE9)) + u".jpg", "raw \xE9.jpg"},
        {u"/photos/2025/" + std::u16string(1, char16_t(0xDC80)) + std::u16string(1, char16_t(0xDCFF)),
         "/photos/2025/\x80\xFF"},
        {std::u16string(300, u'p') + u"\u00FC" + std::u16string(5, u'q'), std::string(300, 'p') + "\xC3\xBC" + "qqqqq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8);
    }
    // Written over the last case's text, twice round so that short follows long: nothing of it stays.
    std::string utf8 = "left over";
    std::u16string utf16 = u"left over";
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.utf8);
            Utf16ToUtf8(c.text, utf8);
            EXPECT_EQ(utf8, c.utf8);
            Utf8ToUtf16(c.utf8, utf16);
            // Compared with the returning form and not with c.text, because decoding does not undo
            // every case: a lone 0xD83D was written as U+FFFD and comes back as that.
            EXPECT_EQ(utf16, Utf8ToUtf16(c.utf8));
        }
    }
}

namespace {

// Unit-by-unit conversions, the plain reading of the rules that the fast ones must match.
std::string PlainUtf8(std::u16string_view text)
{
    std::string out;
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(text.data(), i, length, c);
        // An escaped byte: 0xDCE9 - 0xDC00 = 0xE9. After a lead unit the same value is half of a
        // pair and does not get here; 0xD800 0xDCE9 is U+100E9 and is written as four bytes.
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out.push_back(static_cast<char>(c - 0xDC00));
            continue;
        }
        if (U_IS_SURROGATE(c))
            c = 0xFFFD;
        // Four bytes are enough for any code point. The unsafe macro checks nothing, so surrogates
        // must have been replaced above.
        uint8_t buffer[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buffer, n, c);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    return out;
}

// Reference for both decoders: escapeBytes chooses between the lossless form and replacement
// characters.
std::u16string PlainUtf16(std::string_view utf8, bool escapeBytes)
{
    std::u16string out;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        // Sets c below zero for an ill-formed sequence and moves i past the part it rejects, which
        // may be more than one byte.
        U8_NEXT(s, i, length, c);
        if (c < 0 && escapeBytes) {
            out.push_back(static_cast<char16_t>(0xDC00 + s[start]));
            // Goes back to just after the first bad byte, so that each byte gets its own unit. F0
            // 9F becomes 0xDCF0 0xDC9F here, but a single U+FFFD without escaping.
            i = start + 1;
            continue;
        }
        if (c < 0)
            c = 0xFFFD;
        if (U_IS_BMP(c)) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Beyond the basic plane a code point needs two units: U+1F600 gives 0xD83D 0xDE00.
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

} // namespace

// Code that handles ASCII in blocks tends to fail where a block ends, so each awkward piece is
// moved through all positions. The units sit on both sides of the UTF-8 length steps, such as
// U+007F and U+0080 or U+07FF and U+0800, and of the escape range, with 0xDC7F and 0xDD00 just
// outside it.
TEST(Text, ConversionsGiveTheUnitByUnitResultAtEveryLengthAndPlace)
{
    // ASCII runs of every length around the vector widths, every ASCII value (NUL too) among them,
    // with each awkward unit or sequence put at every place in them.
    const std::u16string units[] = {
        u"",
        std::u16string(1, u'\0'),
        u"\u007F",
        u"\u0080",
        u"\u00E9",
        u"\u00FF",
        u"\u0100",
        u"\u07FF",
        u"\u0800",
        u"\u20AC",
        u"\uFF80",
        u"\uFFFF",
        u"\U0001F600",
        u"\U0010FFFF",
        std::u16string(1, char16_t(0xD83D)),
        std::u16string(1, char16_t(0xDE00)),
        std::u16string(1, char16_t(0xDC80)),
        std::u16string(1, char16_t(0xDCFF)),
        std::u16string(1, char16_t(0xDCE9)),
        std::u16string(1, char16_t(0xDC7F)),
        std::u16string(1, char16_t(0xDD00)),
        std::u16string{char16_t(0xD800), char16_t(0xDCE9)},
        std::u16string{char16_t(0xDCE9), char16_t(0xD800)},
    };
    // Valid sequences at the limits stand beside ill-formed ones: C0 AF is an overlong slash, F4
    // 90 80 80 lies one past U+10FFFF and C3 C3 A9 has a good character right after a stray lead
    // byte. ED B3 A9 would decode to 0xDCE9, the unit that stands for byte E9, so it must be
    // rejected and escaped byte by byte.
    const std::string bytes[] = {
        "",
        std::string(1, '\0'),
        "\x7F",
        "\x80",
        "\xBF",
        "\xC0\xAF",
        "\xC2\x80",
        "\xC3\xA9",
        "\xC3",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xE2\x82\xAC",
        "\xE2\x82",
        "\xED\xA0\x80",
        "\xED\xB3\xA9",
        "\xEF\xBF\xBF",
        "\xF0\x9F\x98\x80",
        "\xF0\x9F",
        "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "\xFE",
        "\xFF",
        "\xC3\xC3\xA9",
    };
    // Kept across all cases, so each call writes over text of another length or content and must
    // leave nothing of it.
    std::u16string reused16 = u"written over";
    std::string reused8 = "written over";
    for (std::size_t length = 0; length <= 40; ++length) {
        // Four starting values, 0, 32, 64 and 96, with runs of up to 40 cover all 128 ASCII
        // values; the last run wraps from 127 to 0.
        for (std::size_t offset = 0; offset < 128; offset += 32) {
            std::u16string ascii16;
            std::string ascii8;
            for (std::size_t k = 0; k < length; ++k) {
                ascii16.push_back(static_cast<char16_t>((k + offset) % 128));
                ascii8.push_back(static_cast<char>((k + offset) % 128));
            }
            // Includes at == length, which puts the piece after the run; substr(at) is then empty,
            // not out of range.
            for (std::size_t at = 0; at <= length; ++at) {
                for (const std::u16string& unit : units) {
                    const std::u16string text = ascii16.substr(0, at) + unit + ascii16.substr(at);
                    SCOPED_TRACE(testing::Message() << "length " << length << " at " << at << " unit "
                                                    << (unit.empty() ? 0 : int(unit[0])));
                    const std::string expected = PlainUtf8(text);
                    // ASSERT stops at the first mismatch. There are 3444 places with 23 units
                    // each, so one mistake could otherwise fill the log.
                    ASSERT_EQ(Utf16ToUtf8(text), expected);
                    Utf16ToUtf8(text, reused8);
                    ASSERT_EQ(reused8, expected);
                }
                for (const std::string& sequence : bytes) {
                    const std::string text = ascii8.substr(0, at) + sequence + ascii8.substr(at);
                    SCOPED_TRACE(testing::Message() << "length " << length << " at " << at << " byte "
                                                    << (sequence.empty() ? 0 : int(uint8_t(sequence[0]))));
                    const std::u16string expected = PlainUtf16(text, false);
                    ASSERT_EQ(Utf8ToUtf16(text), expected);
                    Utf8ToUtf16(text, reused16);
                    ASSERT_EQ(reused16, expected);
                    const std::u16string lossless = Utf8ToUtf16Lossless(text);
                    ASSERT_EQ(lossless, PlainUtf16(text, true));
                    // The lossless form must give back the input exactly, whatever it was. An
                    // escaped byte cannot be mistaken for the second half of a pair, since decoded
                    // text holds only whole pairs and never a lead unit on its own.
                    ASSERT_EQ(Utf16ToUtf8(lossless), text);
                }
            }
        }
    }
}

TEST(Text, FoldingGivesWhatTheUnicodeFoldingOfEveryUnitGives)
{
    // Every ASCII unit alone and in runs, and names beyond ASCII, where folding changes lengths,
    // maps dotted I, takes a final sigma like any other or meets a lone surrogate.
    std::vector<std::u16string> samples = {u"",
                                           u"Photo.JPG",
                                           u"IMG_100000.jpg",
                                           u"Straße/Sub",
                                           u"İstanbul",
                                           u"ΣΊΣΥΦΟΣ",
                                           u"ﬃ/X/y",
                                           std::u16string(u"A\0B", 3),
                                           std::u16string(1, u'\xD800') + u"AB",
                                           u"mixed ASCII then É"};
    // Collects the 128 ASCII units into one string, while the loop also adds each as a sample of
    // its own, NUL included.
    std::u16string all;
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        samples.push_back(std::u16string(1, unit));
        all += unit;
    }
    samples.push_back(all);
    for (const std::u16string& sample : samples) {
        // Folding makes a unit at most three units long, as the ffi ligature shows, so three times
        // the size is enough and ICU never reports an overflow.
        std::u16string expected(sample.size() * 3 + 8, u'\0');
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(expected.data(), static_cast<int32_t>(expected.size()), sample.data(),
                                             static_cast<int32_t>(sample.size()), U_FOLD_CASE_DEFAULT, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        // Cuts the unused zeros, which would otherwise count as part of the expected text.
        expected.resize(static_cast<std::size_t>(length));
        EXPECT_EQ(FoldCase(sample), expected) << Utf16ToUtf8(sample);
    }
}

TEST(Text, FileNamesThatAreNotUtf8ComeBackByteForByte)
{
    // The first four are ill-formed in different ways and the last is valid, so both paths must
    // lead back to the same bytes. ED B2 80 spells a surrogate, which UTF-8 does not allow, and
    // must be kept as three separate bytes.
    const std::string names[] = {
        std::string("caf\xE9.jpg"),
        std::string("\xFF\xFE\xC3"),
        std::string("\xED\xB2\x80 encoded surrogate"),
        std::string("\xF0\x9F half emoji"),
        std::string("fine \xC3\xA9t\xC3\xA9"),
    };
    for (const std::string& name : names)
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16Lossless(name)), name);
    // The escaped unit is 0xDC00 plus the byte, here 0xDCFF, with its neighbours untouched.
    EXPECT_EQ(Utf8ToUtf16Lossless("a\xFF" "b"), u"a\xDCFF" "b");
    // Valid text is decoded as usual.
    EXPECT_EQ(Utf8ToUtf16Lossless("\xC3\xA9"), u"\u00E9");
}

TEST(Text, NamesThatAreNotUtf8ShowTheirBytesInTheLegacyCodePage)
{
    // The character set is passed in, so these cases do not depend on the locale. Only escaped
    // bytes go through it: in "\xC3\xA9t\xE9" the valid pair stays one letter instead of becoming
    // two. In CP932 a character may end in an ASCII byte, so the "{" after 0x96 has to be taken
    // together with the escaped byte before it. Undefined or incomplete bytes, and an unknown
    // character set, show U+FFFD.
    struct Case {
        const char* what;
        std::string bytes;
        const char* charset;
        std::u16string shown;
    } cases[] = {
        {"valid UTF-8 stays", "caf\xC3\xA9 terrace.jpg", "WINDOWS-1252", u"caf\u00E9 terrace.jpg"},
        {"Latin-1 e-acute", "caf\xE9 terrace.jpg", "WINDOWS-1252", u"caf\u00E9 terrace.jpg"},
        {"Latin-1 at both ends", "\xC9t\xE9", "WINDOWS-1252", u"\u00C9t\u00E9"},
        {"a run of Latin-1 bytes", "\xFC\xDF\xE9.jpg", "WINDOWS-1252", u"\u00FC\u00DF\u00E9.jpg"},
        {"code page 1252 beyond Latin-1", "\x80 \x93quoted\x94", "WINDOWS-1252", u"\u20AC \u201Cquoted\u201D"},
        {"mixed UTF-8 and Latin-1", "\xC3\xA9t\xE9", "WINDOWS-1252", u"\u00E9t\u00E9"},
        {"a byte the code page leaves undefined", "a\x81" "b", "WINDOWS-1252", u"a\uFFFDb"},
        {"lone continuation byte", "\x80x", "ISO-8859-1", u"\u0080x"},
        {"overlong slash", "\xC0\xAF", "WINDOWS-1252", u"\u00C0\u00AF"},
        {"encoded surrogate", "\xED\xB2\x80", "WINDOWS-1252", u"\u00ED\u00B2\u20AC"},
        {"UTF-8 cut short", "\xE2\x82", "WINDOWS-1252", u"\u00E2\u201A"},
        {"Cyrillic code page", "\xCF\xF0\xE8\xE2\xE5\xF2.jpg", "WINDOWS-1251",
         u"\u041F\u0440\u0438\u0432\u0435\u0442.jpg"},
        {"double-byte code page", "\x93\xFA\x8C\xEA", "CP932", u"\u65E5\u8A9E"},
        {"double-byte forms with an ASCII second byte", "\x93\xFA\x96{.jpg", "CP932", u"\u65E5\u672C.jpg"},
        {"double-byte form cut short", "\x93", "CP932", u"\uFFFD"},
        {"a character set iconv lacks", "caf\xE9", "NO-SUCH-SET", u"caf\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lossless form is needed here: the plain one would already have lost the bytes that
        // the code page has to read.
        const std::u16string name = Utf8ToUtf16Lossless(c.bytes);
        EXPECT_EQ(NameForDisplay(name, c.charset), c.shown);
        // The name itself still gives the file's bytes.
        EXPECT_EQ(Utf16ToUtf8(name), c.bytes);
    }
}

TEST(Text, TheLegacyCodePageFollowsTheLocale)
{
    // An empty optional means the variable is unset. The first entry of G_FILENAME_ENCODING
    // decides unless it is "@locale" or "UTF-8"; after it come LC_ALL, LC_CTYPE and LANG, in that
    // order. With el_GR, ru_RU and en_US in those three, Greek wins and gives WINDOWS-1253.
    struct Case {
        std::optional<std::string> filenameEncoding, all, ctype, lang;
        std::string charset;
    } cases[] = {
        {{}, {}, {}, {}, "WINDOWS-1252"},
        {{}, {}, {}, "C.UTF-8", "WINDOWS-1252"},
        {{}, {}, {}, "fr_FR.UTF-8", "WINDOWS-1252"},
        {{}, {}, {}, "ru_RU.UTF-8", "WINDOWS-1251"},
        {{}, {}, "pl_PL.UTF-8", "en_US.UTF-8", "WINDOWS-1250"},
        {{}, "el_GR.UTF-8", "ru_RU.UTF-8", "en_US.UTF-8", "WINDOWS-1253"},
        {{}, {}, {}, "zh_TW.UTF-8", "BIG5"},
        {{}, {}, {}, "zh_CN.UTF-8", "GBK"},
        {{}, {}, {}, "ja_JP.UTF-8", "CP932"},
        {"ISO-8859-15,UTF-8", {}, {}, "ru_RU.UTF-8", "ISO-8859-15"},
        {"@locale", {}, {}, "ru_RU.UTF-8", "WINDOWS-1251"},
        {"UTF-8", {}, {}, "tr_TR.UTF-8", "WINDOWS-1254"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        // All four are set or cleared for every case, so neither the user's environment nor the
        // case before can decide the result.
        orquil::test::ScopedEnv encoding("G_FILENAME_ENCODING", c.filenameEncoding);
        orquil::test::ScopedEnv all("LC_ALL", c.all);
        orquil::test::ScopedEnv ctype("LC_CTYPE", c.ctype);
        orquil::test::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(LegacyCharset(), c.charset);
    }
    orquil::test::ScopedEnv all("LC_ALL", "ru_RU.UTF-8");
    // Without a character set argument the locale's is used: byte CF is U+041F in WINDOWS-1251. A
    // name with no escaped units is shown as it is.
    EXPECT_EQ(NameForDisplay(Utf8ToUtf16Lossless("\xCF.jpg")), u"\u041F.jpg");
    EXPECT_EQ(NameForDisplay(u"plain.jpg"), u"plain.jpg");
}

TEST(Text, CaseInsensitiveComparison)
{
    // The result is exactly -1, 0 or 1. Equal texts may differ in length, as with the sharp s: 6
    // units against 7, so unequal lengths must not be taken for unequal texts.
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
    // ASCII alone maps without the full tables; the neighbours of the letters stay as they are.
    struct Case {
        std::u16string text, upper, lower;
    };
    const Case cases[] = {
        {u"", u"", u""},
        {u"Holiday word42 place7", u"HOLIDAY WORD42 PLACE7", u"holiday word42 place7"},
        {u"@AZ[`az{~\u007F", u"@AZ[`AZ{~\u007F", u"@az[`az{~\u007F"},
        {u"stra\u00DFe \U00010428", u"STRASSE \U00010400", u"stra\u00DFe \U00010428"},
        {u"\u00C9T\u00C9", u"\u00C9T\u00C9", u"\u00E9t\u00E9"},
        {u"Istanbul \u0130", u"ISTANBUL \u0130", u"istanbul i\u0307"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUpper(c.text), c.upper) << Utf16ToUtf8(c.text);
        EXPECT_EQ(ToLower(c.text), c.lower) << Utf16ToUtf8(c.text);
    }
    // Null counts as empty text. The length is in UTF-16 units, so one emoji counts as 2.
    EXPECT_EQ(Length(nullptr), 0u);
    EXPECT_EQ(Length(u"\U0001F600"), 2u);
}
