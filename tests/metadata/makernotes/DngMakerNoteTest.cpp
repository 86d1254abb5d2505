// Maker notes kept in a DNG's private data: the three known layouts, the stored value's head,
// and blocks whose counts run past the bytes present.

#include "metadata/DngMakerNote.h"
#include "core/RegistrySettings.h" // shares the one StringTable with the maker-note entry
#include "core/StringTable.h"
#include "metadata/ExifMetadata.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/metadata/makernotes/NoteBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace orquil::test;

namespace {

ExifMetadataItem* Element(std::uint16_t tag, std::uint16_t type, const std::string& bytes)
{
    auto* item = static_cast<ExifMetadataItem*>(std::malloc(sizeof(ExifMetadataItem)));
    Exif::InitFromBytes(*item, tag, type, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return item;
}

std::string BigEndian32(std::uint32_t value)
{
    // The casts keep the low eight bits of each shifted value, so 106 becomes 00 00 00 6A.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

/// "Adobe\0MakN", the count, the byte order, the original offset and the note.
std::string MakN(std::uint32_t count, const std::string& order, std::uint32_t offset, const std::string& note)
{
    // The explicit length of 10 keeps the NUL inside the literal, where a plain C string would end
    // after "Adobe". The count covers what follows it: 2 bytes of order, 4 of offset and the note.
    return std::string("Adobe\0MakN", 10) + BigEndian32(count) + order + BigEndian32(offset) + note;
}

struct Result {
    BOOL decoded = FALSE;
    std::string blob;
};

// The default make and model suit the Casio note, so most tests vary only the private data.
Result Decode(const std::string& privateData, const char* make = "CASIO COMPUTER CO.,LTD", const char* model = "EX-Z3")
{
    ExifMetadata exif;
    exif.InsertSorted(Element(0x010F, EXIF_ASCII, make));
    exif.InsertSorted(Element(0x0110, EXIF_ASCII, model));
    exif.InsertSorted(Element(EXIF_TAG_DNG_PRIVATE_DATA, EXIF_BYTE, privateData));
    StringTable names, values;
    std::int32_t maker = -1;
    std::uint8_t* blob = nullptr;
    std::uint32_t length = 0;
    Result result;
    result.decoded = DecodeDngPrivateMakerNote(&exif, &names, &values, nullptr, &maker, &blob, &length);
    // The blob arrives as an array the caller must release with delete[], so it is copied first.
    // The pointer starts as null, which keeps both steps harmless when nothing was found.
    if (blob != nullptr)
        result.blob.assign(reinterpret_cast<const char*>(blob), length);
    delete[] blob;
    return result;
}

class DngMakerNote : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TEST_BUNDLE)); }
    void TearDown() override { orquil::lang::UnloadBundle(); }

    /// A Casio note of exactly 100 bytes.
    static std::string Note()
    {
        std::string note = NoteBuilder(false).Shorts(0x0002, {2}).Build();
        // Padding to a fixed size lets the tests write their counts as plain numbers.
        note.resize(100, '\0');
        return note;
    }
};

TEST_F(DngMakerNote, AdobeMakNBlockGivesByteOrderOffsetAndNote)
{
    // 106 is the exact count: 2 for the order, 4 for the offset and 100 for the note.
    const Result result = Decode(MakN(106, "II", 0x1234, Note()));
    ASSERT_TRUE(result.decoded);
    // Two 4-byte words come before the 100 note bytes. The first is 1 for "II", the second is the
    // original offset, so 0x1234 appears as 34 12 00 00.
    ASSERT_EQ(result.blob.size(), 108u);
    EXPECT_EQ(result.blob.substr(0, 8), std::string("\x01\0\0\0\x34\x12\0\0", 8)) << "both words little-endian";
    EXPECT_EQ(result.blob.substr(8), Note());
}

TEST_F(DngMakerNote, CountsPastTheTagFindNothing)
{
    // With a 100-byte note 106 is the largest count that fits, so 107 asks for one byte too many,
    // and 6 leaves nothing for the note. In the oversized Pano entry, 0x20000001 values of 8 bytes
    // make 0x100000008, which 32 bits would cut down to 8. The SAMSUNG row fails on the default
    // model, not on its bytes.
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"one byte past the tag", MakN(107, "II", 0, Note())},
        {"count that wraps", MakN(0xFFFFFFFF, "II", 0, Note())},
        {"count of the header alone", MakN(6, "II", 0, Note())},
        {"too short", std::string("Adobe\0MakN", 10) + BigEndian32(106)},
        {"unknown block", std::string("Adobe\0XXXX", 10) + std::string(40, 'x')},
        {"Pano count not matching", std::string("Adobe\0Pano", 10) + BigEndian32(500) + std::string(30, '\0')},
        // One entry whose value count times its size passes 4 GiB.
        {"Pano entry too large",
         std::string("Adobe\0Pano", 10) + BigEndian32(26) + std::string("\0\0\0\x01", 4) + std::string("\0\x2e\0\x0c", 4) +
             BigEndian32(0x20000001) + std::string(10, '\0')},
        {"PENTAX too short", std::string("PENTAX \0MM", 10)},
        {"SAMSUNG of another model", std::string("SAMSUNG\0", 8) + Note()},
    };
    for (const Case& c : cases) {
        // Names the row in every failure below, since the checks themselves are the same for all.
        SCOPED_TRACE(c.name);
        const Result result = Decode(c.data);
        EXPECT_FALSE(result.decoded);
        EXPECT_TRUE(result.blob.empty());
    }
}

TEST_F(DngMakerNote, PentaxLayoutIsPrefixed)
{
    DngPrivateNote note;
    // The 8-byte "PENTAX \0" head is replaced by the 4-byte "AOC\0" while the order mark and the
    // rest stay, so 13 bytes become 9. An empty model is enough for this layout.
    ASSERT_TRUE(FindDngPrivateNote({reinterpret_cast<const std::uint8_t*>("PENTAX \0MM\0\x01\x02"), 13}, u"", note));
    EXPECT_EQ(std::string(note.bytes.begin(), note.bytes.end()), std::string("AOC\0MM\0\x01\x02", 9));
    EXPECT_FALSE(note.littleEndian);
    EXPECT_EQ(note.secondWord, 4u);
    // Unlike the PENTAX layout this one is given a matching model. The note object is reused, so
    // littleEndian has to change from false to true.
    ASSERT_TRUE(FindDngPrivateNote({reinterpret_cast<const std::uint8_t*>("SAMSUNG\0II\0\x01\x02"), 13},
                                   u"Samsung GX-10", note));
    EXPECT_TRUE(note.littleEndian);
}

} // namespace
