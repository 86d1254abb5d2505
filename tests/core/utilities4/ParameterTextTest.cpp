/*
 * Checks how CParameterText finds entries by their full opening tag, converts the text after the
 * tag, and edits its stored text in place. Most cases work on the text held by the object, while
 * the FromText calls search a string passed in and leave the held text alone. The last test reads
 * a curve file from a folder laid out on disk as the loader expects it.
 */
#include "core/CParameterText.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr char16_t kSettings[] = u"<parameters>\n"
                                 u"\t\t<int id=\"CroppedRotatedWidth\">1024</int>\n"
                                 u"\t\t<string id=\"Name\">Warm</string>\n"
                                 u"</parameters>\n";
constexpr char16_t kWidthTag[] = u"<int id=\"CroppedRotatedWidth\">";
constexpr char16_t kHeightTag[] = u"<int id=\"CroppedRotatedHeight\">";

TEST(ParameterText, ReadsEntries)
{
    CParameterText text(kSettings);
    EXPECT_EQ(text.GetInt(kWidthTag), 1024);
    // A tag that isn't in the text reads as 0, so GetInt alone can't tell a missing entry from a
    // stored zero.
    EXPECT_EQ(text.GetInt(kHeightTag), 0);
    std::u16string name = u"unchanged";
    EXPECT_TRUE(text.GetString(u"<string id=\"Name\">", name));
    EXPECT_EQ(name, u"Warm");
    // A failed lookup must leave the output string as it was, so the earlier "Warm" has to
    // survive.
    EXPECT_FALSE(text.GetString(u"<string id=\"Other\">", name));
    EXPECT_EQ(name, u"Warm");
    int width = -1, height = -1;
    // The width is present and the height is not: the call fails, yet the width it found has
    // already been written.
    EXPECT_FALSE(text.GetCroppedRotatedSize(width, height));
    EXPECT_EQ(width, 1024);
    // A tag at position 0 or 1 is not an entry.
    EXPECT_EQ(CParameterText(u"<int id=\"CroppedRotatedWidth\">5</int>").GetInt(kWidthTag), 0);
    // The two dots put the tag at position 2, the first that counts as an entry. Parsing skips the
    // blanks, takes the sign and stops at the x.
    EXPECT_EQ(text.GetIntFromText(u"..<int id=\"CroppedRotatedWidth\">  -12x</int>", kWidthTag), -12);
    EXPECT_EQ(text.Text(), kSettings);
}

TEST(ParameterText, SetCroppedRotatedSizeInsertsThenReplaces)
{
    CParameterText text(u"<parameters>\n</parameters>\n");
    text.SetCroppedRotatedSize(640, 480);
    EXPECT_EQ(text.Text(), u"<parameters>\n"
                           u"\t\t<int id=\"CroppedRotatedWidth\">640</int>\n"
                           u"\t\t<int id=\"CroppedRotatedHeight\">480</int>\n"
                           u"</parameters>\n");
    // The second call finds both tags and must change the numbers without adding a second pair of
    // entries.
    text.SetCroppedRotatedSize(3000, 2000);
    EXPECT_EQ(text.Text(), u"<parameters>\n"
                           u"\t\t<int id=\"CroppedRotatedWidth\">3000</int>\n"
                           u"\t\t<int id=\"CroppedRotatedHeight\">2000</int>\n"
                           u"</parameters>\n");
    int width = 0, height = 0;
    EXPECT_TRUE(text.GetCroppedRotatedSize(width, height));
    EXPECT_EQ(width, 3000);
    EXPECT_EQ(height, 2000);

    // With no closing parameters tag there is no place to insert an entry, so both calls fail and
    // the text stays untouched.
    CParameterText open(u"<parameters>\n");
    EXPECT_FALSE(open.AddInt(kWidthTag, 1));
    EXPECT_FALSE(open.SetInt(kWidthTag, 1));
    EXPECT_EQ(open.Text(), u"<parameters>\n");
}

TEST(ParameterText, GetStringFromTextRespectsTheBufferCapacity)
{
    CParameterText text;
    char16_t buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
    EXPECT_TRUE(text.GetStringFromText(kSettings, u"<string id=\"Name\">", buffer, 5));
    EXPECT_EQ(std::u16string(buffer), u"Warm");
    // "Warm" needs five units with its final zero. Four are refused outright and not filled with a
    // cut string, as the first unit shows.
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_FALSE(text.GetStringFromText(kSettings, u"<string id=\"Name\">", small, 4));
    EXPECT_EQ(small[0], u'x');
    EXPECT_FALSE(text.GetStringFromText(kSettings, u"<string id=\"Name\">", buffer, 0));
}

TEST(ParameterText, LoadDefaultCurveText)
{
    orquil::test::ScopedTempDir folder;
    CParameterText text;
    EXPECT_TRUE(text.LoadDefaultCurveText(folder.path().u16string()).empty());

    std::filesystem::create_directory(folder.path() / "RAW Defaults");
    std::ofstream file(folder.path() / "RAW Defaults" / "BrightnessContrastDefaultCurve.xml", std::ios::binary);
    const char bytes[] = "\xFF\xFE<\0p\0>\0"; // BOM, "<p>"
    // Two BOM bytes and three two-byte characters make 8. The length is given by hand because the
    // text holds zeros, and the literal's own final zero stays out.
    file.write(bytes, 8);
    file.close();
    EXPECT_EQ(text.LoadDefaultCurveText(folder.path().u16string()), u"<p>");
}

} // namespace
