/*
 * Checks the picture list file at byte level and through a write and read, and then the functions
 * that use the list. A file holds a 32-bit format word, then for each record three 32-bit lengths
 * (path, header, footer) followed by the three texts in UTF-8, with the numbers stored low byte
 * first. The tests go from exact bytes to damaged input, to a failed write, to merging a stored
 * list with new pictures. The last test covers the screensaver setting, which is shared state
 * outside the temporary folders, so its cases set it before they look at it.
 */
#include "output/presentations/GallivoData.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace gallivo_data_test {

using namespace orquil::presentations;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path)
{
    // Binary mode keeps line ends untranslated, so the result can be compared byte for byte.
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    // Characters above 0x7F may be negative as char; the conversion to uint8_t keeps their bit
    // pattern, so 0xFF stays 0xFF.
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(GallivoData, TheFileHasItsGoldenBytesAndReadsBack)
{
    ScopedTempDir dir;
    const std::vector<GallivoRecord> records = {{u"/p/a.jpg", u"Top é", u""}, {u"/p/b.jpg", u"", u"Foot"}};
    // Nothing here creates the folder "sub", so the write has to make it.
    const fs::path path = dir.path() / "sub" / "gallivo.data";
    ASSERT_TRUE(WriteGallivoData(path, records));
    // The explicit sizes 4 and 12 are needed because the literals hold zero bytes, which would
    // otherwise end the string. Lengths count UTF-8 bytes: "Top é" is five characters but is
    // stored as 6, since é takes the two bytes C3 A9. An empty text has length 0 and adds no
    // bytes.
    const std::string golden = std::string("\x64\0\0\0", 4) +
                               std::string("\x08\0\0\0\x06\0\0\0\0\0\0\0", 12) + "/p/a.jpg" + "Top \xC3\xA9" +
                               std::string("\x08\0\0\0\0\0\0\0\x04\0\0\0", 12) + "/p/b.jpg" + "Foot";
    EXPECT_EQ(ReadBytes(path), golden);
    const std::vector<GallivoRecord> back = ReadGallivoData(path);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].header, u"Top é");
    EXPECT_EQ(back[1].footer, u"Foot");
    // The default location is checked by its last two parts only.
    EXPECT_EQ(GallivoDataPath().filename(), "gallivo.data");
    EXPECT_EQ(GallivoDataPath().parent_path().filename(), "ZEL Systems");
}

// Parsing stops at the first record that does not fit and keeps the whole ones before it; a wrong
// format word gives no records at all.
TEST(GallivoData, DamagedFilesGiveWhatFitsAndNoMore)
{
    // This list takes 34 bytes: 4 for the format word, 12 + 4 for the first record and 12 + 2 for
    // the second. The cuts below are measured from these sizes, so a change to the texts here
    // moves them.
    const std::string good = GallivoDataBytes({{u"/a", u"h", u"f"}, {u"/b", u"", u""}});
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t records;
    };
    // The path length is 0xFFFFFFFF and the other two are 1. Added in 32 bits they would wrap to 1
    // and seem to fit the two bytes "xy", so the sum has to be made in a wider type or checked
    // length by length.
    std::string huge = good.substr(0, 4) + std::string("\xFF\xFF\xFF\xFF\x01\0\0\0\x01\0\0\0", 12) + "xy";
    // Here two lengths are 0xFFFFFFF0 and the third is 0x20000020, together 0x220000000, which 32
    // bits cannot hold.
    std::string overflow = good.substr(0, 4) + std::string("\xF0\xFF\xFF\xFF\xF0\xFF\xFF\xFF\x20\0\0\x20", 12) + "xy";
    const Case cases[] = {
        {"whole", good, 2},
        {"format 99", std::string("\x63\0\0\0", 4) + good.substr(4), 0},
        {"empty", "", 0},
        {"header only", good.substr(0, 4), 0},
        {"cut inside the second record", good.substr(0, good.size() - 1), 1},
        {"cut inside the lengths", good.substr(0, 4 + 12 + 4 + 6), 1},
        {"a length beyond the file", huge, 0},
        {"lengths that add up past 4 GiB", overflow, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes = Bytes(c.bytes);
        EXPECT_EQ(ParseGallivoData(bytes.data(), bytes.size()).size(), c.records);
    }
    ScopedTempDir dir;
    // A file that does not exist reads as an empty list, not as an error.
    EXPECT_TRUE(ReadGallivoData(dir.path() / "absent").empty());
}

TEST(GallivoData, AFailedWriteKeepsTheOldList)
{
    ScopedTempDir dir;
    const fs::path path = dir.path() / "gallivo.data";
    ASSERT_TRUE(WriteGallivoData(path, {{u"/a.jpg", u"", u""}}));
    const std::string before = ReadBytes(path);
    // A plain file stands where the target path needs a folder, so this write cannot succeed,
    // whatever rights the user has.
    const fs::path blocked = dir.path() / "file";
    std::ofstream(blocked) << "x";
    EXPECT_FALSE(WriteGallivoData(blocked / "gallivo.data", {{u"/b.jpg", u"", u""}}));
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(GallivoData, DeletedPicturesAreSkippedAndNoneIsListedTwice)
{
    ScopedTempDir dir;
    const fs::path a = dir.path() / "a.jpg", b = dir.path() / "b.jpg", c = dir.path() / "c.jpg";
    for (const fs::path& p : {a, b, c})
        std::ofstream(p) << "x";
    const fs::path data = dir.path() / "gallivo.data";
    ASSERT_TRUE(WriteGallivoData(data, {{a.u16string(), u"", u""}, {b.u16string(), u"", u""}, {c.u16string(), u"", u""}}));
    fs::remove(b);
    // The new pictures come first, then the stored ones that still exist and are not in the list
    // yet: c is new, a is kept, b is gone from the disk, and the stored c is dropped as a repeat.
    const std::vector<std::u16string> list = MergeGallivoPictures({c.u16string()}, ReadGallivoData(data));
    EXPECT_EQ(list, (std::vector<std::u16string>{c.u16string(), a.u16string()}));
}

TEST(GallivoData, TheScreensaverSettingIsClearedOnlyWhenItIsOurs)
{
    struct Case {
        const char* what;
        std::u16string installed;
        bool setAsDefault;
        std::u16string after;
    };
    const std::u16string ours = OurScreensaverPath();
    // Only the letters a to z are raised, which gives the same path in other letters; the setting
    // must still be recognised as ours.
    std::u16string oursOtherCase = ours;
    for (char16_t& ch : oursOtherCase)
        if (ch >= u'a' && ch <= u'z')
            ch = static_cast<char16_t>(ch - u'a' + u'A');
    const Case cases[] = {
        {"another program's stays", u"/opt/another-saver/saver", false, u"/opt/another-saver/saver"},
        {"ours is emptied", ours, false, u""},
        {"ours in other letters is emptied", oursOtherCase, false, u""},
        {"set as default replaces another", u"/opt/another-saver/saver", true, ours},
        {"nothing installed stays empty", u"", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting lasts from case to case, so each one installs its own starting value first.
        ASSERT_TRUE(InstallScreensaver(c.installed));
        ApplyScreensaverChoice(c.setAsDefault);
        EXPECT_EQ(CurrentScreensaver(), c.after);
    }
}

} // namespace gallivo_data_test
