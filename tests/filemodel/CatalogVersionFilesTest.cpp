// Catalogue version files: the number table both ways, ver.bin checked against its length,
// the tagged file's tag cut to 8 bytes, overwrite refused unless asked.

#include "filemodel/catalog/CatalogVersionFiles.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orquil::test {
namespace {

std::u16string U16Path(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// Writes each value as four bytes, lowest first, so {1, 12} becomes 01 00 00 00 0C 00 00 00.
// Negative values go through unsigned and become their two's complement bytes.
std::string Le32s(std::initializer_list<std::int32_t> values)
{
    std::string bytes;
    for (std::int32_t value : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i)));
    return bytes;
}

TEST(CatalogVersionTest, VerBinReadsThroughTheTable)
{
    struct Case {
        std::string bytes;
        std::int32_t code;
    };
    // Code 0 stands for no version. Eight bytes suffice and a third number is accepted, but 4 or 7
    // bytes give nothing, and neither do pairs next to known ones such as (1, 13) or (1, -1).
    const Case cases[] = {
        {Le32s({1, 11, 0}), 20}, {Le32s({1, 12}), 22},  {Le32s({0, 7}), 3},   {Le32s({1, 1}), 0},
        {Le32s({2, 0}), 0},      {Le32s({1, 0}), 4},    {Le32s({1, -1}), 0},  {Le32s({1, 13}), 0},
        {Le32s({1}), 0},         {Le32s({1, 12}).substr(0, 7), 0},            {"", 0},
    };
    for (const Case& c : cases) {
        ScopedTempDir dir;
        WriteFile(dir.path() / "ver.bin", c.bytes);
        // Starting at -1 shows whether the reader sets the code on failure too: it must write 0,
        // not leave the variable alone.
        std::int32_t code = -1;
        EXPECT_EQ(ReadVerBinFormatCode(U16Path(dir.path()), code), c.code != 0) << c.bytes.size();
        EXPECT_EQ(code, c.code) << c.bytes.size();
    }
    ScopedTempDir empty;
    std::int32_t code = -1;
    EXPECT_FALSE(ReadVerBinFormatCode(U16Path(empty.path()), code));
    EXPECT_EQ(code, 0);
}

TEST(CatalogVersionTest, EveryCodeIsWrittenAsItsOwnOrItsNeighbourNumbers)
{
    // Runs past both ends of the table, whose codes go from 3 to 22; outside it both numbers must
    // be 0.
    for (std::int32_t code = -1; code <= 24; ++code) {
        std::int32_t major = -1;
        std::int32_t minor = -1;
        VersionNumbersFromCode(code, major, minor);
        std::int32_t back = -1;
        VersionCodeFromNumbers(major, minor, back);
        if (code < 3 || code > 22) {
            EXPECT_EQ(major, 0) << code;
            EXPECT_EQ(minor, 0) << code;
            continue;
        }
        // Codes that are not stored themselves read back as a neighbour.
        EXPECT_TRUE(back == code || back == code + 1 || back == code - 1) << code << " read back as " << back;
    }
    std::int32_t major = 0;
    std::int32_t minor = 0;
    // Code 21 shares the numbers of 22, so writing 21 and reading it back gives 22.
    VersionNumbersFromCode(21, major, minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 12);
}

TEST(CatalogVersionTest, TaggedFileKeepsEightTagBytesAndRefusesToOverwrite)
{
    ScopedTempDir dir;
    const std::u16string path = U16Path(dir.path() / "cat.dbin");
    ASSERT_TRUE(WriteCatalogIdFile(path, "VANTOR-CATALOGUE", 22, false));
    // Eight tag bytes, two numbers and a zero word make 20 bytes; code 22 was turned into the pair
    // (1, 12).
    EXPECT_EQ(ReadFile(dir.path() / "cat.dbin"), std::string("VANTOR-C") + Le32s({1, 12, 0}));
    std::string tag;
    std::int32_t code = 0;
    ASSERT_TRUE(ReadTaggedVersionFile(path, tag, code));
    EXPECT_EQ(tag, "VANTOR-C");
    EXPECT_EQ(code, 22);

    // A refused write must leave the old file whole, so the code read next is still 22 and not 20.
    EXPECT_FALSE(WriteCatalogIdFile(path, "OTHER", 20, false));
    ASSERT_TRUE(ReadTaggedVersionFile(path, tag, code));
    EXPECT_EQ(code, 22);
    ASSERT_TRUE(WriteCatalogIdFile(path, "ab", 20, true));
    ASSERT_TRUE(ReadTaggedVersionFile(path, tag, code));
    // A short tag is padded with zeros in the file and comes back without them.
    EXPECT_EQ(tag, "ab");
    EXPECT_EQ(code, 20);

    // Cut short, or of no known generation: no version.
    WriteFile(dir.path() / "short.dbin", std::string("ab\0\0\0\0\0\0", 8) + Le32s({1}));
    // Twelve bytes hold the tag and the major number but no minor. The code, still 20 from the
    // last read, must be reset to 0.
    EXPECT_FALSE(ReadTaggedVersionFile(U16Path(dir.path() / "short.dbin"), tag, code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(ReadTaggedVersionFile(U16Path(dir.path() / "missing.dbin"), tag, code));
}

TEST(CatalogVersionTest, DeleteFolderFilesKeepsSubfolders)
{
    ScopedTempDir dir;
    const auto conv = dir.path() / "ConvDB";
    std::filesystem::create_directories(conv / "sub");
    WriteFile(conv / "a.dbf", "x");
    WriteFile(conv / "b.cdx", "x");
    DeleteFolderFiles(U16Path(conv));
    // The folder stays while it holds a subfolder; once "sub" is gone, the next call removes the
    // folder itself.
    EXPECT_TRUE(std::filesystem::exists(conv / "sub"));
    EXPECT_FALSE(std::filesystem::exists(conv / "a.dbf"));
    std::filesystem::remove(conv / "sub");
    DeleteFolderFiles(U16Path(conv));
    EXPECT_FALSE(std::filesystem::exists(conv));
    DeleteFolderFiles(U16Path(conv)); // gone already: nothing happens
}

TEST(CatalogVersionTest, MultiStringBecomesACommaList)
{
    std::u16string text = u"kept";
    // A list whose first string is empty has no items, and the text keeps what it held.
    AnsiMultiStringToCommaList("\0", text);
    EXPECT_EQ(text, u"kept");
    // The zero written after "jpe" and the one the literal adds itself form the double zero that
    // ends the list.
    AnsiMultiStringToCommaList("jpg\0jpeg\0jpe\0", text);
    EXPECT_EQ(text, u"jpg,jpeg,jpe");
}

} // namespace
} // namespace orquil::test
