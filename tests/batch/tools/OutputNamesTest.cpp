// The output-name template engine and the free-name helpers.

#include "batch/tools/BatchOutputNames.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class BatchOutputNamesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
};

std::u16string Build(const std::u16string& source, const std::u16string& pattern, std::int64_t number,
                     bool digits = true, int caseMode = NAME_CASE_NONE)
{
    std::u16string output;
    BuildOutputFileName(nullptr, source, pattern, number, caseMode, output, digits);
    return output;
}

TEST_F(BatchOutputNamesTest, TemplatesBuildNames)
{
    struct Case {
        const char16_t* source;
        const char16_t* pattern;
        std::int64_t number;
        bool digits;
        int caseMode;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"photo.jpg", u"IMG_###", 7, true, 0, u"IMG_007.jpg"},
        {u"photo.jpg", u"IMG_###", 7, false, 0, u"IMG_AAH.jpg"},
        {u"photo.jpg", u"##", 123, true, 0, u"123.jpg"},
        {u"beach.jpg", u"*_small", 1, true, 0, u"beach_small.jpg"},
        {u"beach.jpg", u"*.png", 1, true, 0, u"beach.png"},
        {u"a.jpg", u"\\#*", 1, true, 0, u"#a.jpg"},
        {u"a.jpg", u"copy.", 1, true, 0, u"copy"},
        {u"a.jpg", u"tail\\", 1, true, 0, u"tail.jpg"},
        {u"Photo.jpg", u"*", 1, true, NAME_CASE_EXTENSION_UPPER, u"Photo.JPG"},
        {u"Photo.jpg", u"*", 1, true, NAME_CASE_BASE_UPPER, u"PHOTO.jpg"},
        {u"Photo.jpg", u"*", 1, true, NAME_CASE_ALL_LOWER, u"photo.jpg"},
        {u"100%.jpg", u"*", 1, true, 0, u"100%.jpg"},
        {u"50%off.jpg", u"*_##", 3, true, 0, u"50%off_03.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::filesystem::path(std::u16string(c.pattern)).string());
        EXPECT_EQ(Build(c.source, c.pattern, c.number, c.digits, c.caseMode), c.expected);
    }
}

TEST_F(BatchOutputNamesTest, SearchAndReplaceAndTokens)
{
    std::u16string output;
    BuildOutputFileName(nullptr, u"img_IMG.jpg", u"*", 1, 0, output, true, true, u"IMG", u"pic", false);
    EXPECT_EQ(output, u"pic_pic.jpg");
    output.clear();
    BuildOutputFileName(nullptr, u"img_IMG.jpg", u"*", 1, 0, output, true, true, u"IMG", u"pic", true);
    EXPECT_EQ(output, u"img_pic.jpg");
    // A token value holding a colon or a slash shows "-" in its place.
    OutputNameContext context;
    context.expandTokens = [](const std::u16string& name, const DirEntryRefCountPtr&) {
        std::u16string expanded = name;
        const std::size_t at = expanded.find(u"<Time>");
        if (at != std::u16string::npos)
            expanded.replace(at, 6, u"12:30/1");
        return expanded;
    };
    output.clear();
    BuildOutputFileName(&context, u"a.jpg", u"at <Time>", 1, 0, output, true);
    EXPECT_EQ(output, u"at 12-30-1.jpg");
}

TEST_F(BatchOutputNamesTest, LetterNumbersRoundTrip)
{
    EXPECT_EQ(FormatLetterNumber(1, 0), u"A");
    EXPECT_EQ(FormatLetterNumber(1, 25), u"Z");
    EXPECT_EQ(FormatLetterNumber(1, 26), u"BA");
    EXPECT_EQ(FormatLetterNumber(3, 0), u"AAA");
    for (std::int64_t n : {0LL, 1LL, 25LL, 26LL, 675LL, 676LL, 123456789LL})
        EXPECT_EQ(ParseLetterNumber(FormatLetterNumber(1, n)), n);
    EXPECT_EQ(LetterDigitsNeeded(0), 0);
    EXPECT_EQ(LetterDigitsNeeded(25), 1);
    EXPECT_EQ(LetterDigitsNeeded(26), 2);
    EXPECT_EQ(InsertNumberSuffix(u"a.b.jpg", 2), u"a.b_2.jpg");
    EXPECT_EQ(InsertNumberSuffix(u"readme", 2), u"readme_2");
}

TEST_F(BatchOutputNamesTest, FreeNumberedNamesSkipTakenOnes)
{
    const auto folder = orquil::test::TestHome() / "free-names";
    std::filesystem::create_directories(folder);
    const std::u16string path = (folder / "a.jpg").u16string();
    EXPECT_EQ(FindFreeNumberedName(path), path);
    std::ofstream(folder / "a.jpg") << "x";
    std::ofstream(folder / "a_2.jpg") << "x";
    EXPECT_EQ(FindFreeNumberedName(path), (folder / "a_3.jpg").u16string());
}

TEST_F(BatchOutputNamesTest, NumberedNamesKeepThePicturesNameAndShortenOnlyToFitOneName)
{
    // A folder path far over 259 characters, as Linux allows.
    auto folder = orquil::test::TestHome() / "numbered-long";
    for (int i = 0; i < 4; ++i)
        folder /= std::string(100, 'd');
    std::filesystem::create_directories(folder);
    const std::u16string n249(249, u'n'), n247(247, u'n');
    struct Case {
        const char* what;
        std::u16string taken;
        std::u16string expected; // empty: no name fits
    };
    const Case cases[] = {
        {"a short name keeps its whole name", u"photo.jpg", u"photo_2.jpg"},
        {"a name of 255 bytes loses a two-byte letter", n249 + u"\u00e9.jpg", n249 + u"_2.jpg"},
        {"a surrogate pair goes as one character", n247 + u"\U0001F600.jpg", n247 + u"_2.jpg"},
        {"never an empty name", u"a." + std::u16string(253, u'e'), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path taken = folder / std::filesystem::path(c.taken);
        std::ofstream(taken) << "x";
        ASSERT_TRUE(std::filesystem::exists(taken));
        const std::u16string expected =
            c.expected.empty() ? u"" : (folder / std::filesystem::path(c.expected)).u16string();
        EXPECT_EQ(FindFreeNumberedName(taken.u16string()), expected);
    }
}

} // namespace
