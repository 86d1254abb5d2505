/*
 * Checks the bytes of the SWF writer, from single records up to whole movies saved to disk. Small
 * records are compared with literal bytes, while bit-packed ones are decoded again with BitReader,
 * which follows the format's own field order. Movies are built by handing tags to an FTagList,
 * which writes them to a stream or a file. Shapes written on their own draw from the same
 * character numbering as movies, so those tests call ResetCharacterIds afterwards.
 */
#include "output/presentations/SwfWriter.h"

#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace swf_writer_test {

using namespace orquil::presentations::swf;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

// Sizes are in twips, 20 to a pixel, so the default stage is 400 by 300 pixels.
std::vector<std::uint8_t> Movie(FTagList& tags, int width = 8000, int height = 6000, int fps = 12)
{
    FOutStream out;
    tags.WriteMovie(out, width, height, fps);
    return out.Bytes();
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // Reads the lowest byte first. The top byte is widened to unsigned before the shift, because a
    // value of 0x80 or more shifted by 24 would not fit a signed int. The caller makes sure that
    // four bytes are there.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

/// Reads bits most significant first, as the movie stores them.
class BitReader {
public:
    // The reader keeps a reference, so the byte vector must outlive it. The start is given in
    // bytes and kept in bits.
    BitReader(const std::vector<std::uint8_t>& bytes, std::size_t at) : m_bytes(bytes), m_bit(at * 8) {}
    std::uint32_t Bits(int count)
    {
        // Bit 0 of the stream is the top bit of byte 0, hence the shift by 7 minus the position.
        // Reading past the end throws through at() instead of returning stray bits.
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++m_bit)
            value = (value << 1) | ((m_bytes.at(m_bit / 8) >> (7 - m_bit % 8)) & 1u);
        return value;
    }
    std::int32_t Signed(int count)
    {
        const std::uint32_t value = Bits(count);
        // If the top bit read is set, all higher bits are filled with ones: the three bits 101 are
        // 5 and become -3. A count of 0 gives 0, and count must stay below 32 for the shift to be
        // defined.
        return count && (value >> (count - 1)) ? static_cast<std::int32_t>(value | ~((1u << count) - 1u))
                                               : static_cast<std::int32_t>(value);
    }
    // Moves up to the next byte boundary, from bit 29 to 32, and stays put when already on one.
    void Align() { m_bit = (m_bit + 7) / 8 * 8; }
    std::size_t Byte() const { return m_bit / 8; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_bit;
};

TEST(SwfWriter, AnEmptyMovieIsItsHeaderAndTheEndTag)
{
    FTagList tags;
    const std::vector<std::uint8_t> movie = Movie(tags, 400 * 20, 300 * 20, 30);
    // 8 bytes of signature, version and length, 17 for the stage (5 + 4 * 31 = 129 bits, rounded
    // up), 2 for the frame rate, 2 for the frame count and 2 for the end tag.
    ASSERT_EQ(movie.size(), 31u);
    EXPECT_EQ(std::string(movie.begin(), movie.begin() + 3), "FWS");
    EXPECT_EQ(movie[3], 4);
    EXPECT_EQ(U32(movie, 4), 31u);
    BitReader stage(movie, 8);
    EXPECT_EQ(stage.Bits(5), 31u);
    // The stage is stored as left, right, top, bottom, so the width comes before the second zero.
    EXPECT_EQ(stage.Bits(31), 0u);
    EXPECT_EQ(stage.Bits(31), 8000u);
    EXPECT_EQ(stage.Bits(31), 0u);
    EXPECT_EQ(stage.Bits(31), 6000u);
    // The frame rate is an 8.8 fixed-point number with the low byte first: fraction 0, then 30
    // whole frames.
    EXPECT_EQ(movie[25], 0);
    EXPECT_EQ(movie[26], 30);
    EXPECT_EQ(movie[27] | movie[28] << 8, 0);
    EXPECT_EQ(movie[29], 0);
    EXPECT_EQ(movie[30], 0);
}

TEST(SwfWriter, TagHeadersAreShortBelow63Bytes)
{
    struct Case {
        std::size_t labelLength;
        std::vector<std::uint8_t> header;
    };
    // The label's closing zero counts too, so 61 letters make a body of 62 bytes, which fits the
    // six length bits. With 62 letters the body is 63, the value that marks the long form, and the
    // real length follows in four bytes.
    const Case cases[] = {
        {61, {static_cast<std::uint8_t>((43 * 64 + 62) & 0xFF), static_cast<std::uint8_t>((43 * 64 + 62) >> 8)}},
        {62, {static_cast<std::uint8_t>((43 * 64 + 63) & 0xFF), static_cast<std::uint8_t>((43 * 64 + 63) >> 8), 63, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labelLength);
        FOutStream out;
        FCTFrameLabel label(std::string(c.labelLength, 'a'));
        label.WriteToStream(out);
        ASSERT_EQ(out.Bytes().size(), c.header.size() + c.labelLength + 1);
        EXPECT_EQ(std::vector<std::uint8_t>(out.Bytes().begin(), out.Bytes().begin() + static_cast<long>(c.header.size())),
                  c.header);
    }
}

TEST(SwfWriter, RecordsPackTheirBits)
{
    struct Case {
        const char* what;
        std::function<void(FOutStream&)> write;
        std::vector<std::uint8_t> bytes;
    };
    // Zero values still take one bit each in the translate case: two clear flags, the width 00001
    // and two zero bits give 0x02 0x00. The push length of 4 covers a type byte, two letters and
    // the closing zero, and frame 258 is 0x0102, stored as 2, 1.
    const Case cases[] = {
        {"identity", [](FOutStream& o) { FTransform().WriteToStream(o); }, {0x00}},
        {"translate 0, 0", [](FOutStream& o) { FTransform(false, 0, 0, false, 0, 0, 0, 0).WriteToStream(o); }, {0x02, 0x00}},
        {"empty colour transform", [](FOutStream& o) { FCXFormWAlpha(false, false, 0, 0, 0, 0, 0, 0, 0, 0).WriteToStream(o); }, {0x04}},
        {"bounds", [](FOutStream& o) { FBounds(0, 0, 1, 1).WriteToStream(o); }, {0x10, 0x88}}, // nbits 2: 00010, then 00 01 00 01
        {"push", [](FOutStream& o) { FActionPush("ab").WriteToStream(o); }, {0x96, 4, 0, 0, 'a', 'b', 0}},
        {"goto", [](FOutStream& o) { FActionGotoFrame(258).WriteToStream(o); }, {0x81, 2, 0, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FOutStream out;
        c.write(out);
        EXPECT_EQ(out.Bytes(), c.bytes);
    }
}

TEST(SwfWriter, ManyFillStylesTakeTheEscapedCount)
{
    FDTDefineShape shape(std::make_unique<FBounds>(0, 0, 20, 20));
    // 300 does not fit the single count byte, whose value 0xFF announces a 16-bit count behind it.
    for (int i = 0; i < 300; ++i)
        shape.AddSolidFillStyle(std::make_unique<FColorRec>(1, 2, 3));
    shape.FinishStyles();
    shape.AddShapeRecord(std::make_unique<FShapeRecEnd>());
    FOutStream out;
    shape.WriteToStream(out);
    const std::vector<std::uint8_t>& b = out.Bytes();
    // Long tag header (6), identifier (2), bounds of 20 twips (nbits 6: 5 + 24 bits = 4 bytes).
    EXPECT_EQ(b[6 + 2 + 4], 0xFF);
    EXPECT_EQ(b[6 + 2 + 4 + 1] | b[6 + 2 + 4 + 2] << 8, 300);
    ResetCharacterIds();
}

TEST(SwfWriter, LongEdgesAreSplitIntoRecordsTheFormatCanHold)
{
    struct Case {
        std::int64_t dx, dy;
        int records;
    };
    // A record holds at most 17 signed bits per direction, and pieces are kept to 65535 either
    // way. So 200000 needs 4 records, 140000 needs 3, and -131072 needs 3 because two pieces reach
    // just -131070. With two directions the longer one decides.
    const Case cases[] = {{1000, 0, 1}, {0, -65535, 1}, {200000, 0, 4}, {70000, 140000, 3}, {-131072, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        FDTDefineShape shape(std::make_unique<FBounds>(0, 0, 20, 20));
        shape.FinishStyles();
        shape.AddStraightEdge(c.dx, c.dy);
        shape.AddShapeRecord(std::make_unique<FShapeRecEnd>());
        FOutStream out;
        shape.WriteToStream(out);
        // Done before the checks, so a fatal failure below cannot leave the numbering advanced for
        // later tests.
        ResetCharacterIds();
        const std::vector<std::uint8_t>& b = out.Bytes();
        // Six set length bits mark a long tag header of 6 bytes instead of 2; the shape's two-byte
        // identifier follows either one.
        const std::size_t header = (b[0] & 0x3F) == 0x3F ? 6 : 2;
        BitReader reader(b, header + 2);
        reader.Bits(5 + 4 * 6); // bounds of nbits 6
        reader.Align();
        EXPECT_EQ(reader.Bits(8), 0u); // no fill styles
        EXPECT_EQ(reader.Bits(8), 0u); // no line styles
        // With no styles, the widths of the fill and line indices are both zero.
        EXPECT_EQ(reader.Bits(4), 0u);
        EXPECT_EQ(reader.Bits(4), 0u);
        std::int64_t x = 0, y = 0;
        int records = 0;
        // A leading 1 marks an edge; a 0 starts the end record, whose five remaining bits are read
        // after the loop.
        while (reader.Bits(1) == 1) {
            ASSERT_EQ(reader.Bits(1), 1u) << "straight";
            // The stored width is two less than the real one, so four bits reach up to 17.
            const int bits = static_cast<int>(reader.Bits(4)) + 2;
            // The first flag means both directions follow. Otherwise one more flag tells a
            // vertical edge, with y alone, from a horizontal one.
            if (reader.Bits(1)) {
                x += reader.Signed(bits);
                y += reader.Signed(bits);
            } else if (reader.Bits(1)) {
                y += reader.Signed(bits);
            } else {
                x += reader.Signed(bits);
            }
            ++records;
        }
        EXPECT_EQ(reader.Bits(5), 0u) << "the end record";
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(x, c.dx);
        EXPECT_EQ(y, c.dy);
    }
}

class SwfMovie : public ::testing::Test {
protected:
    ScopedTempDir m_dir;
};

TEST_F(SwfMovie, JpegsAreCopiedInWhenTheMovieIsSaved)
{
    const fs::path jpeg = m_dir.path() / "a.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(jpeg, 40, 30, 1));
    const auto size = static_cast<std::uint32_t>(fs::file_size(jpeg));
    // The second round shows that numbering starts afresh after a saved movie and that an existing
    // file is replaced.
    for (int round = 0; round < 2; ++round) {
        FTagList tags;
        tags.Add(std::make_unique<FCTSetBackgroundColor>(std::make_unique<FColorRec>(10, 20, 30)));
        // The size is recorded now, but the file itself is read when the movie is saved.
        auto bits = std::make_unique<FDTDefineBitsJPEG4>(jpeg.string(), size);
        EXPECT_EQ(bits->GetID(), 1) << "identifiers start at 1 in every movie";
        tags.Add(std::move(bits));
        tags.Add(std::make_unique<FCTShowFrame>());
        const fs::path path = m_dir.path() / "movie.swf";
        ASSERT_TRUE(tags.SaveMovie(path.u16string(), 800, 600, 12));
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<std::uint8_t> movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(U32(movie, 4), movie.size()) << "the length counts the JPEG bytes";
        EXPECT_EQ(movie[27], 1) << "one frame";
        // The JPEG tag: long header, identifier, FF D9 FF D8, the file, FF D9.
        const std::size_t tag = 29 + 2 + 3;
        EXPECT_EQ(movie[tag] | movie[tag + 1] << 8, 21 * 64 + 63);
        // The 8 extra bytes are the identifier (2), the four marker bytes before the file and the
        // two after it.
        EXPECT_EQ(U32(movie, tag + 2), size + 8);
        EXPECT_EQ(movie[tag + 8], 0xFF);
        EXPECT_EQ(movie[tag + 9], 0xD9);
        std::ifstream source(jpeg, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), movie.begin() + static_cast<long>(tag + 12)));
    }
}

TEST_F(SwfMovie, AMissingOrShortJpegFailsWithNoOutputLeft)
{
    const fs::path jpeg = m_dir.path() / "a.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(jpeg, 40, 30, 1));
    const auto size = static_cast<std::uint32_t>(fs::file_size(jpeg));
    struct Case {
        const char* what;
        std::string path;
        std::uint32_t size;
        std::string target;
    };
    // In the second case the tag promises ten bytes more than the file can deliver, so saving has
    // to fail after the JPEG was found.
    const Case cases[] = {
        {"missing", (m_dir.path() / "gone.jpg").string(), 100, "movie.swf"},
        {"shorter than recorded", jpeg.string(), size + 10, "movie.swf"},
        {"no folder", jpeg.string(), size, "no/such/movie.swf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FTagList tags;
        tags.Add(std::make_unique<FDTDefineBitsJPEG4>(c.path, c.size));
        tags.Add(std::make_unique<FCTShowFrame>());
        const fs::path path = m_dir.path() / c.target;
        EXPECT_FALSE(tags.SaveMovie(path.u16string(), 800, 600, 12));
        EXPECT_FALSE(fs::exists(path));
    }
}

} // namespace swf_writer_test
