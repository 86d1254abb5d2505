#include "platform/base/Text.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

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
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Text, IllFormedInputBecomesReplacementCharacters)
{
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
            EXPECT_EQ(utf16, Utf8ToUtf16(c.utf8));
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
    std::u16string all;
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        samples.push_back(std::u16string(1, unit));
        all += unit;
    }
    samples.push_back(all);
    for (const std::u16string& sample : samples) {
        std::u16string expected(sample.size() * 3 + 8, u'\0');
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(expected.data(), static_cast<int32_t>(expected.size()), sample.data(),
                                             static_cast<int32_t>(sample.size()), U_FOLD_CASE_DEFAULT, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        expected.resize(static_cast<std::size_t>(length));
        EXPECT_EQ(FoldCase(sample), expected) << Utf16ToUtf8(sample);
    }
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

TEST(Text, NamesThatAreNotUtf8ShowTheirBytesInTheLegacyCodePage)
{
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
        const std::u16string name = Utf8ToUtf16Lossless(c.bytes);
        EXPECT_EQ(NameForDisplay(name, c.charset), c.shown);
        // The name itself still gives the file's bytes.
        EXPECT_EQ(Utf16ToUtf8(name), c.bytes);
    }
}

TEST(Text, TheLegacyCodePageFollowsTheLocale)
{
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
        orquil::test::ScopedEnv encoding("G_FILENAME_ENCODING", c.filenameEncoding);
        orquil::test::ScopedEnv all("LC_ALL", c.all);
        orquil::test::ScopedEnv ctype("LC_CTYPE", c.ctype);
        orquil::test::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(LegacyCharset(), c.charset);
    }
    orquil::test::ScopedEnv all("LC_ALL", "ru_RU.UTF-8");
    EXPECT_EQ(NameForDisplay(Utf8ToUtf16Lossless("\xCF.jpg")), u"\u041F.jpg");
    EXPECT_EQ(NameForDisplay(u"plain.jpg"), u"plain.jpg");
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
    EXPECT_EQ(Length(nullptr), 0u);
    EXPECT_EQ(Length(u"\U0001F600"), 2u);
}
