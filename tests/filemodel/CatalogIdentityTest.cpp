// The catalogue identity file: its 20-byte record, the codes a stored file gives, its creation
// beside an empty or missing catalogue folder, and the naming of fresh default catalogues.

#include "FakeEntryServices.h"
#include "filemodel/data/CatalogIdentity.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace orquil::test {
namespace {

// Seven characters, so Record leaves the eighth tag byte zero; the cases with a blank in front or
// behind fill that byte instead.
const std::u16string kTag = u"ORQVTAG";

// Builds the expected bytes by hand, so the tests do not rely on the writer they check. The tag
// takes bytes 0 to 7, major 8 to 11 and minor 12 to 15; the pair (1, 12) gives 01 00 00 00 0C 00
// 00 00.
std::string Record(const std::string& tag, std::int32_t major, std::int32_t minor)
{
    // The zero fill supplies both the padding of a short tag and the reserved word in bytes 16 to
    // 19.
    std::string bytes(20, '\0');
    // The limit of 8 keeps a longer tag from running into the major number.
    std::memcpy(bytes.data(), tag.data(), std::min<std::size_t>(tag.size(), 8));
    for (int i = 0; i < 4; ++i) {
        // The lowest byte goes first whatever the host's byte order; the unsigned cast keeps sign
        // bits out of the shift.
        bytes[8 + i] = static_cast<char>(static_cast<std::uint32_t>(major) >> (8 * i));
        bytes[12 + i] = static_cast<char>(static_cast<std::uint32_t>(minor) >> (8 * i));
    }
    return bytes;
}

std::string ReadAll(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CatalogIdentityTest : public ::testing::Test {
protected:
    // A catalogue is named by its folder path without extension; its identity file is the same
    // path with ".dbin" added.
    std::u16string Catalog(const char* name) { return U16(m_dir.path() / name); }
    ScopedTempDir m_dir;
};

TEST_F(CatalogIdentityTest, ANewIdentityFileIsTheTwentyByteRecord)
{
    // With false as the third argument a missing file may be made; with true it has to be there
    // already.
    ASSERT_EQ(VerifyCatalogIdentityFile(Catalog("Fresh"), kTag, false), kIdentityOk);
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.path() / "Fresh"));
    EXPECT_EQ(ReadAll(m_dir.path() / "Fresh.dbin"), Record("ORQVTAG", 1, 12));
    // Read back, it is this program's catalogue.
    EXPECT_EQ(VerifyCatalogIdentityFile(Catalog("Fresh"), kTag, true), kIdentityOk);
}

TEST_F(CatalogIdentityTest, StoredTagsAndVersionsGiveTheirCodes)
{
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    // Sixteen bytes, the tag and both numbers, are enough and fifteen are not. A tag of zero bytes
    // is unknown, while eight blanks count as another program's tag.
    const Case cases[] = {
        {"this program, current", Record("ORQVTAG", 1, 12), kIdentityOk},
        {"trailing blank and other case", Record("orqvtag ", 1, 12), kIdentityOk},
        {"leading blank", Record(" orqvtag", 1, 12), kIdentityOk},
        {"older version (1, 11)", Record("ORQVTAG", 1, 11), kIdentityOlder},
        {"oldest version (0, 5)", Record("ORQVTAG", 0, 5), kIdentityOlder},
        {"unknown pair (1, 1)", Record("ORQVTAG", 1, 1), kIdentityUnknown},
        {"unknown pair (7, 0)", Record("ORQVTAG", 7, 0), kIdentityUnknown},
        {"empty tag", Record("", 1, 12), kIdentityUnknown},
        {"another program", Record("OTHERPRG", 1, 12), kIdentityForeign},
        {"without the reserved word", Record("ORQVTAG", 1, 12).substr(0, 16), kIdentityOk},
        {"shorter than tag and numbers", Record("ORQVTAG", 1, 12).substr(0, 15), kIdentityUnknown},
        {"a tag of blanks only", Record("        ", 1, 12), kIdentityForeign},
        {"empty file", std::string(), kIdentityUnknown},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "cat" + std::to_string(n++);
        WriteFile(m_dir.path() / (name + ".dbin"), c.bytes);
        EXPECT_EQ(VerifyCatalogIdentityFile(Catalog(name.c_str()), kTag, false), c.code) << c.what;
        // A file that is there is never rewritten.
        EXPECT_EQ(ReadAll(m_dir.path() / (name + ".dbin")), c.bytes) << c.what;
    }
}

TEST_F(CatalogIdentityTest, AVersionAboveTheAcceptedOneIsNewer)
{
    WriteFile(m_dir.path() / "Later.dbin", Record("ORQVTAG", 1, 12));
    // The last argument is the highest version code accepted: the pair (1, 12) lies above 20 but
    // not above 22.
    EXPECT_EQ(VerifyCatalogIdentityFile(Catalog("Later"), kTag, false, 20), kIdentityNewer);
    EXPECT_EQ(VerifyCatalogIdentityFile(Catalog("Later"), kTag, false, 22), kIdentityOk);
}

TEST_F(CatalogIdentityTest, AMissingFileIsMadeOnlyBesideAnEmptyOrMissingFolder)
{
    std::filesystem::create_directories(m_dir.path() / "Empty");
    EXPECT_EQ(VerifyCatalogIdentityFile(Catalog("Empty"), kTag, false), kIdentityOk);

    std::filesystem::create_directories(m_dir.path() / "Used");
    // One file inside is enough for the folder to count as used, and then no identity file may
    // appear beside it.
    WriteFile(m_dir.path() / "Used" / "table.dat", "x");
    EXPECT_EQ(VerifyCatalogIdentityFile(Catalog("Used"), kTag, false), kIdentityFolderNotEmpty);
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "Used.dbin"));

    EXPECT_EQ(VerifyCatalogIdentityFile(Catalog("Absent"), kTag, true), kIdentityMissing);
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "Absent"));

    // Trailing blanks of the path are not part of the name; missing parents are made.
    EXPECT_EQ(VerifyCatalogIdentityFile(U16(m_dir.path() / "deep" / "er" / "Cat") + u"  ", kTag, false), kIdentityOk);
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "deep" / "er" / "Cat.dbin"));

    // A folder that cannot be made: its parent is a file.
    WriteFile(m_dir.path() / "plain", "x");
    EXPECT_EQ(VerifyCatalogIdentityFile(U16(m_dir.path() / "plain" / "Cat"), kTag, false), kIdentityFolderNotMade);
}

TEST_F(CatalogIdentityTest, AFreshDefaultCatalogSkipsEveryNumberInUse)
{
    EXPECT_EQ(NextDefaultCatalogName(U16(m_dir.path())), U16(m_dir.path() / "Default.dbin"));
    WriteFile(m_dir.path() / "Default.dbin", "x");
    // Either half of a catalogue reserves its number: Default1 is taken by a folder alone,
    // Default2 by a file alone, so 3 is the first free one. The slash at the end of the path must
    // not be doubled.
    std::filesystem::create_directories(m_dir.path() / "Default1");
    WriteFile(m_dir.path() / "Default2.dbin", "x");
    EXPECT_EQ(NextDefaultCatalogName(U16(m_dir.path()) + u"/"), U16(m_dir.path() / "Default3.dbin"));
}

} // namespace
} // namespace orquil::test
