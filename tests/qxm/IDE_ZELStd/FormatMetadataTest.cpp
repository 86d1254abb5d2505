// Replacing the metadata of PNG, GIF, WebP and TIFF files without touching their image data: the
// decoder gives back the new blocks, the pixels and the image data bytes stay, unchanged blocks
// leave the file as it is, outside readers find the new values, damaged files are refused.

#include "qxm/IDE_ZELStd/StdFormats.h"
#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/TiffReader.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>
#include <zlib.h>

namespace orquil::qxm {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Ascii;
using test::IptcCaption;
using test::Xmp;

// Reads without a bounds check: at + 3 must lie inside the file. The bytes are widened to 32 bits
// before the shift, so a first byte of 0x80 or more does not run into a sign bit. The bytes 00 00
// 01 2C give 300.
std::uint32_t Big32(const Bytes& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// The same precondition as Big32, with the lowest byte first: 2C 01 00 00 gives 300.
std::uint32_t Little32(const Bytes& b, std::size_t at)
{
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

// PNG chunks as (type, whole chunk); stops at the end of the file or a damaged length.
std::vector<std::pair<std::string, Bytes>> PngChunks(const Bytes& file)
{
    std::vector<std::pair<std::string, Bytes>> chunks;
    // Chunks start after the 8-byte signature. Twelve is the size of a chunk without data: length,
    // type and CRC.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = Big32(file, at);
        // Written as a subtraction so that a huge length cannot wrap the sum; the loop condition
        // guarantees that the right side is not negative.
        if (length > file.size() - at - 12)
            break;
        // The length and CRC fields are part of the copy, so comparing two chunks compares those
        // as well.
        chunks.emplace_back(std::string(file.begin() + at + 4, file.begin() + at + 8),
                            Bytes(file.begin() + at, file.begin() + at + 12 + length));
        at += 12 + length;
    }
    return chunks;
}

// WebP chunks as (fourcc, whole chunk with padding).
std::vector<std::pair<std::string, Bytes>> WebpChunks(const Bytes& file)
{
    std::vector<std::pair<std::string, Bytes>> chunks;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::size_t size = Little32(file, at + 4);
        // An odd chunk is followed by one padding byte that its size does not count: 301 data
        // bytes take 8 + 301 + 1 = 310. A last chunk that claims too much is cut at the end of the
        // file.
        const std::size_t end = std::min(file.size(), at + 8 + size + (size & 1));
        chunks.emplace_back(std::string(file.begin() + at, file.begin() + at + 4),
                            Bytes(file.begin() + at, file.begin() + end));
        at = end;
    }
    return chunks;
}

// GIF records after the screen: (label: 0x2C image, 0x3B trailer, else the extension label, then
// for application extensions its identifier), whole record.
std::vector<std::pair<std::string, Bytes>> GifRecords(const Bytes& file)
{
    std::vector<std::pair<std::string, Bytes>> records;
    // Bit 7 says whether a colour table follows, and the low three bits give its size: 7 means 2
    // << 7 = 256 colours, 768 bytes.
    auto table = [](std::uint8_t packed) { return (packed & 0x80) ? 3 * (std::size_t{2} << (packed & 7)) : 0; };
    // Expects the position of a first length byte, steps over length and data until the zero
    // length, and returns the position after it, limited to the end of the file.
    auto subBlocks = [&](std::size_t at) {
        while (at < file.size() && file[at] != 0)
            at += 1 + file[at];
        return std::min(file.size(), at + 1);
    };
    // Thirteen bytes are the 6-byte signature and the 7-byte screen descriptor, whose flags sit at
    // byte 10. The global colour table comes next.
    std::size_t at = 13 + table(file[10]);
    while (at < file.size()) {
        std::size_t end = file.size();
        std::string label;
        if (file[at] == 0x2C) {
            label = "image";
            // An image record is a 10-byte descriptor with its flags in the last byte, an optional
            // colour table, one byte of code size and then the sub-blocks.
            end = subBlocks(at + 10 + table(file[at + 9]) + 1);
        } else if (file[at] == 0x21 && at + 2 < file.size()) {
            // The label is written in decimal, so a comment (0xFE) becomes "254" and an
            // application extension (0xFF) "255".
            label = std::to_string(file[at + 1]);
            // Bytes 3 to 13 of the record are the 11-character identifier, which gives names such
            // as "255XMP DataXMP".
            if (file[at + 1] == 0xFF && at + 14 <= file.size())
                label += std::string(file.begin() + at + 3, file.begin() + at + 14);
            end = subBlocks(at + 2);
        } else {
            // The trailer, like an unknown byte, takes all that remains of the file, because end
            // still has its first value. That also ends the loop.
            label = "rest";
        }
        records.emplace_back(label, Bytes(file.begin() + at, file.begin() + end));
        at = end;
    }
    return records;
}

// The TIFF's first-directory strip (or tile) bytes, in order.
Bytes TiffStripBytes(const Bytes& file)
{
    // Follows the file's own byte order, so one function can compare files of either kind. Offsets
    // are used as they stand: the input must be a whole TIFF with a valid first directory.
    const bool big = file[0] == 'M';
    auto u16 = [&](std::size_t at) { return big ? (file[at] << 8) | file[at + 1] : file[at] | (file[at + 1] << 8); };
    auto u32 = [&](std::size_t at) -> std::uint32_t { return big ? Big32(file, at) : Little32(file, at); };
    const std::uint32_t ifd = u32(4);
    std::vector<std::uint32_t> offsets, counts;
    for (int i = 0, n = u16(ifd); i < n; ++i) {
        // A directory is a 2-byte entry count followed by entries of 12 bytes: tag, type, count,
        // then a value or its offset.
        const std::size_t e = ifd + 2 + 12 * i;
        const int tag = u16(e), type = u16(e + 2);
        const std::uint32_t count = u32(e + 4);
        // The strip and the tile variants of each tag go into the same list, as a file uses one of
        // the two layouts.
        std::vector<std::uint32_t>* target = (tag == 273 || tag == 324)   ? &offsets
                                             : (tag == 279 || tag == 325) ? &counts
                                                                          : nullptr;
        if (target == nullptr)
            continue;
        const std::size_t unit = type == 3 ? 2 : 4;
        // Values that fit into four bytes stand in the entry itself; longer ones are pointed to.
        // One 4-byte offset is read at e + 8, while three of them (12 bytes) are read where the
        // entry points.
        const std::size_t values = count * unit <= 4 ? e + 8 : u32(e + 8);
        for (std::uint32_t v = 0; v < count; ++v)
            target->push_back(unit == 2 ? u16(values + 2 * v) : u32(values + 4 * v));
    }
    Bytes bytes;
    // Offsets and counts pair up by position, so the bytes come out in strip order wherever the
    // strips lie in the file.
    for (std::size_t i = 0; i < offsets.size() && i < counts.size(); ++i)
        bytes.insert(bytes.end(), file.begin() + offsets[i], file.begin() + offsets[i] + counts[i]);
    return bytes;
}

// Everything that is not metadata: for PNG and WebP the other chunks in order (the WebP header
// is checked on its own), for GIF the other records, for TIFF the strips.
Bytes ImageData(std::uint32_t format, const Bytes& file)
{
    // Two files with equal results differ at most in what this function leaves out, so a kind of
    // metadata that a rewriter may replace has to be skipped here by its name.
    Bytes kept;
    auto keep = [&](const Bytes& b) { kept.insert(kept.end(), b.begin(), b.end()); };
    // sRGB is skipped along with the profile chunk, because a new profile takes its place.
    if (format == kPngFormat) {
        for (const auto& [type, chunk] : PngChunks(file))
            if (type != "eXIf" && type != "iCCP" && type != "sRGB" && type != "tEXt" && type != "zTXt" &&
                type != "iTXt")
                keep(chunk);
    } else if (format == kWebpFormat) {
        for (const auto& [fourcc, chunk] : WebpChunks(file))
            if (fourcc != "VP8X" && fourcc != "ICCP" && fourcc != "EXIF" && fourcc != "XMP ")
                keep(chunk);
    } else if (format == kGifFormat) {
        // Starts after the signature, since adding extensions may turn a GIF87a file into a GIF89a
        // one without touching its picture.
        keep(Bytes(file.begin() + 6, file.begin() + 13));
        for (const auto& [label, record] : GifRecords(file))
            if (label != "254" && label != "255XMP DataXMP" && label != "255ICCRGBG1012")
                keep(record);
    } else if (format == kTiffFormat) {
        keep(TiffStripBytes(file));
    }
    return kept;
}

// EXIF with Make and Model in the first directory, a date in the EXIF directory and a GPS
// version in the GPS directory.
Bytes ExifWithMake(const std::string& make)
{
    // Ascii takes the rest of the chain as its last argument, so the calls nest from the end:
    // make, model, date.
    ExifMetadataItem* chain = Ascii(0x010F, make, Ascii(0x0110, "Model 1", Ascii(0x9003, "2024:05:06 07:08:09")));
    auto* gps = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    // In this chain the GPS version travels under the number 0xB000. Its four bytes fit into the
    // item, so nothing is allocated for them, and calloc has already cleared the link.
    gps->tag = 0xB000;
    gps->type = 1;
    gps->count = 4;
    const std::uint8_t version[4] = {2, 3, 0, 0};
    std::memcpy(gps->value.inlineBytes, version, 4);
    // Hooks the item behind the date, the third and last in the chain, so that one FreeExifFields
    // call releases it with the others.
    chain->next->next->next = gps;
    Bytes block = ExifChainToBlock(chain);
    FreeExifFields(chain);
    return block;
}

// A display profile that PNG writers accept: a whole RGB header, one description tag naming it,
// then a pattern.
Bytes Profile(std::size_t size, const std::string& name)
{
    // The size must have room for the 144 bytes of header and tag table plus the description. A
    // nine-letter name such as "Profile 8" needs 144 + 100 = 244 bytes, which the smallest profile
    // used here, 301, still covers.
    Bytes icc(size);
    for (std::size_t i = 0; i < size; ++i)
        icc[i] = static_cast<std::uint8_t>(i * 7 + name.size());
    // Clears the 128-byte header, the tag count and the one 12-byte table entry, so that fields
    // not set below are zero and do not hold the pattern.
    std::fill(icc.begin(), icc.begin() + 144, 0);
    // Profile numbers are stored with the highest byte first.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            icc[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    // Has to equal the true length, as readers check the declared size against the data.
    put(0, static_cast<std::uint32_t>(size));
    put(8, 0x02100000);
    std::memcpy(&icc[12], "mntrRGB XYZ ", 12);
    std::memcpy(&icc[36], "acsp", 4);
    put(68, 0x0000F6D6); // the D50 illuminant
    // Fixed point with 16 fraction bits: 0x00010000 is 1.0, the Y of the illuminant.
    put(72, 0x00010000);
    put(76, 0x0000D32D);
    // The tag table: one 'desc' tag at 144 (signature, reserved, ASCII count and text, then the
    // empty Unicode and ScriptCode parts).
    const std::size_t descSize = 12 + name.size() + 1 + 8 + 3 + 67;
    put(128, 1);
    std::memcpy(&icc[132], "desc", 4);
    // The entry's offset and size must match where the description is written below: right after
    // the table, at 144.
    put(136, 144);
    put(140, static_cast<std::uint32_t>(descSize));
    std::fill(icc.begin() + 144, icc.begin() + 144 + static_cast<std::ptrdiff_t>(descSize), 0);
    std::memcpy(&icc[144], "desc", 4);
    // The count includes the closing zero, which the fill above has already put there.
    put(152, static_cast<std::uint32_t>(name.size() + 1));
    std::memcpy(&icc[156], name.data(), name.size());
    return icc;
}

bool Takes(std::uint32_t format, const GUID& kind)
{
    const auto kinds = SupportedKinds(format);
    return std::any_of(kinds.begin(), kinds.end(), [&](const GUID& k) { return k == kind; });
}

// The blocks of every kind the format takes.
MetadataBlocks Full(std::uint32_t format, const std::string& tag)
{
    // A kind the format cannot hold stays empty, so the same blocks serve as input and as the
    // expected result of reading back. The profile is left out; tests that want one add it.
    MetadataBlocks blocks;
    if (Takes(format, MetadataKind::Exif))
        blocks.exif = ExifWithMake("Make " + tag);
    if (Takes(format, MetadataKind::Iptc))
        blocks.iptc = IptcCaption("Caption " + tag);
    if (Takes(format, MetadataKind::XmpPacket))
        blocks.xmp = Xmp("Format " + tag);
    if (Takes(format, MetadataKind::PageText))
        blocks.comment = "Comment " + tag;
    return blocks;
}

// One parameter of the suites. Two cases may share a format and differ in the encoder options
// alone.
struct FormatCase {
    const char* name;
    std::uint32_t format;
    const char* extension;
    EncodeOptions options;
};

// googletest finds this by overload when it prints a parameter; otherwise a failure would show the
// raw bytes of the struct.
void PrintTo(const FormatCase& format, std::ostream* out)
{
    *out << format.name;
}

EncodeOptions Lossless()
{
    EncodeOptions options;
    options.lossless = true;
    return options;
}

// The placement suites below pick their format by index: 0 is PNG, 1 GIF and 3 lossless WebP. A
// row inserted in between would give them another format.
const FormatCase kFormats[] = {
    {"PNG", kPngFormat, "png", EncodeOptions{}},
    {"GIF", kGifFormat, "gif", EncodeOptions{}},
    {"WebP lossy", kWebpFormat, "webp", EncodeOptions{}},
    {"WebP lossless", kWebpFormat, "webp", Lossless()},
};

class FormatMetadataTest : public ::testing::TestWithParam<FormatCase> {
protected:
    std::uint32_t Format() const { return GetParam().format; }

    // A file written by our encoder with the given blocks; 40 colours, so GIF keeps them exactly.
    Bytes Encode(const MetadataBlocks& blocks)
    {
        // The three bytes of a pixel take 2, 4 and 5 different values: the parity of x + y, y / 6
        // for 24 rows and x / 8 for 40 columns. Together they make the 40 colours, well within a
        // GIF palette.
        DibBuffer dib;
        EXPECT_TRUE(dib.Create(40, 24, 24));
        for (std::int32_t y = 0; y < 24; ++y)
            for (std::int32_t x = 0; x < 40; ++x) {
                std::uint8_t* p = dib.Row(y) + 3 * x;
                p[0] = static_cast<std::uint8_t>(((x + y) & 1) * 200);
                p[1] = static_cast<std::uint8_t>((y / 6) * 60);
                p[2] = static_cast<std::uint8_t>((x / 8) * 50);
            }
        const auto path = m_dir.path() / (std::string("encoded.") + GetParam().extension);
        std::unique_ptr<ImageEncoder> encoder = CreateEncoderFor(Format());
        EncodePage page;
        page.header = dib.Header();
        page.bits = dib.Bits();
        // Only the address is handed over, so the blocks have to live until AddPage is done.
        page.metadata = &blocks;
        EXPECT_EQ(encoder->Start(path), kCodecOk);
        EXPECT_EQ(encoder->AddPage(page, GetParam().options), kCodecOk);
        EXPECT_EQ(encoder->Finish(), kCodecOk);
        return test::ReadBytes(path);
    }

    // Lets the factory pick a decoder from the bytes, as a reader without the file name must. A
    // helper that returns a value cannot use ASSERT, so it records the failure and returns empty
    // blocks.
    static MetadataBlocks Read(const Bytes& file)
    {
        std::unique_ptr<ImageDecoder> decoder = CreateDecoderFor(file, nullptr);
        MetadataBlocks blocks;
        EXPECT_NE(decoder, nullptr);
        if (decoder == nullptr)
            return blocks;
        EXPECT_EQ(decoder->Open(file), kCodecOk);
        EXPECT_EQ(decoder->GetMetadata(0, blocks), kCodecOk);
        return blocks;
    }

    // Both sides of a comparison are converted to one 16-bit RGBA form, so the layout the decoder
    // chose for its bitmap does not matter.
    static test::Rgba16Image Pixels(const Bytes& file)
    {
        std::unique_ptr<ImageDecoder> decoder = CreateDecoderFor(file, nullptr);
        DibBuffer dib;
        EXPECT_NE(decoder, nullptr);
        if (decoder == nullptr || decoder->Open(file) != kCodecOk)
            return {};
        EXPECT_EQ(decoder->DecodePage(0, 0, 0, dib), kCodecOk);
        return test::ToRgba16(dib);
    }

    // Compares byte for byte, including the kinds expected to be empty, so a block that should
    // have been removed fails just as a wrong one does. TIFF needs ExpectTiffBlocks, because its
    // EXIF is the file itself.
    void ExpectBlocks(const Bytes& file, const MetadataBlocks& expected)
    {
        const MetadataBlocks read = Read(file);
        EXPECT_EQ(read.exif, expected.exif);
        EXPECT_EQ(read.iptc, expected.iptc);
        EXPECT_EQ(read.xmp, expected.xmp);
        EXPECT_EQ(read.comment, expected.comment);
        EXPECT_EQ(read.icc, expected.icc);
    }

    // Callers check HaveProgram first. The file gets the case's own extension and a name apart
    // from the encoder's.
    std::string Exiftool(const Bytes& file)
    {
        const auto path = m_dir.path() / (std::string("exiftool.") + GetParam().extension);
        orquil::test::WriteFile(path, std::string(file.begin(), file.end()));
        return test::RunProgram({"/usr/bin/exiftool", "-s", "-Make", "-Format", "-Comment", "-Caption-Abstract",
                                 "-ProfileDescription", path.string()});
    }

    orquil::test::ScopedTempDir m_dir;
};

// The new blocks are longer than the old ones, so they cannot be written in place and what follows
// them has to move. The profile grows from 3000 to 70000 bytes, more than a 16-bit length can
// express.
TEST_P(FormatMetadataTest, ReplacesEveryKindAndKeepsTheImageData)
{
    MetadataBlocks old = Full(Format(), "old");
    old.icc = Profile(3000, "Profile 1");
    const Bytes file = Encode(old);
    ExpectBlocks(file, old);
    MetadataBlocks fresh = Full(Format(), "new, and longer than before");
    fresh.icc = Profile(70000, "Profile 2");
    Bytes out;
    // An ASSERT, because the checks that follow would otherwise decode an output that was not
    // produced.
    ASSERT_EQ(RewriteMetadataFor(Format(), file, fresh, out), kCodecOk);
    ExpectBlocks(out, fresh);
    EXPECT_EQ(ImageData(Format(), out), ImageData(Format(), file));
    EXPECT_EQ(Pixels(out), Pixels(file));
    // A second round starts from the rewritten file and finds its own blocks unchanged.
    Bytes again;
    ASSERT_EQ(RewriteMetadataFor(Format(), out, fresh, again), kCodecOk);
    EXPECT_EQ(again, out);
}

TEST_P(FormatMetadataTest, AddsMetadataToAFileWithout)
{
    const Bytes file = Encode(MetadataBlocks{});
    MetadataBlocks fresh = Full(Format(), "added");
    fresh.icc = Profile(600, "Profile 3");
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(Format(), file, fresh, out), kCodecOk);
    ExpectBlocks(out, fresh);
    EXPECT_EQ(ImageData(Format(), out), ImageData(Format(), file));
    EXPECT_EQ(Pixels(out), Pixels(file));
    if (Format() == kWebpFormat) {
        // The simple file became an extended one: its canvas is the picture, its flags say what
        // follows, the RIFF size counts every chunk.
        const auto chunks = WebpChunks(out);
        ASSERT_EQ(chunks.front().first, "VP8X");
        const Bytes& header = chunks.front().second;
        // The indexes count from the chunk's start, so byte 8, behind the fourcc and the size, is
        // the flag byte. 0x2C is 0x20 for the profile, 0x08 for EXIF and 0x04 for XMP.
        EXPECT_EQ(header[8] & 0x2C, 0x2C); // ICC, EXIF, XMP
        // Canvas sizes are 24-bit numbers, low byte first, holding the size less one: 39 for the
        // width of 40 and 23 for the height of 24.
        EXPECT_EQ(header[12] | (header[13] << 8) | (header[14] << 16), 40 - 1);
        EXPECT_EQ(header[15] | (header[16] << 8) | (header[17] << 16), 24 - 1);
        // The RIFF size does not count its own 8-byte header.
        EXPECT_EQ(Little32(out, 4), out.size() - 8);
    }
}

// An empty block means two different things: for EXIF, IPTC, XMP and the comment it means remove,
// for the profile it means keep. A profile shapes how the pixels are shown, so a caller that
// passes none must not lose it.
TEST_P(FormatMetadataTest, EmptyBlocksRemoveTheirKindsButNeverTheProfile)
{
    MetadataBlocks old = Full(Format(), "old");
    old.icc = Profile(500, "Profile 4");
    const Bytes file = Encode(old);
    Bytes out;
    // Passes no blocks at all, yet the expected result still has the old profile.
    ASSERT_EQ(RewriteMetadataFor(Format(), file, MetadataBlocks{}, out), kCodecOk);
    MetadataBlocks expected;
    expected.icc = old.icc;
    ExpectBlocks(out, expected);
    EXPECT_EQ(ImageData(Format(), out), ImageData(Format(), file));
    EXPECT_EQ(Pixels(out), Pixels(file));
}

TEST_P(FormatMetadataTest, UnchangedBlocksLeaveTheFileAsItIs)
{
    MetadataBlocks same = Full(Format(), "same");
    same.icc = Profile(400, "Profile 5");
    const Bytes file = Encode(same);
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(Format(), file, same, out), kCodecOk);
    // Compares whole files and not just blocks, so even a rewrite with the same content in another
    // order or packing would fail.
    EXPECT_EQ(out, file);
    // No profile given: the file's own stays, so nothing changes either.
    same.icc.clear();
    ASSERT_EQ(RewriteMetadataFor(Format(), file, same, out), kCodecOk);
    EXPECT_EQ(out, file);
}

TEST_P(FormatMetadataTest, OneChangedKindLeavesTheOthersByteForByte)
{
    const MetadataBlocks old = Full(Format(), "old");
    const Bytes file = Encode(old);
    MetadataBlocks fresh = old;
    fresh.xmp = Xmp("Format new"); // as long as before: no size or padding moves
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(Format(), file, fresh, out), kCodecOk);
    ExpectBlocks(out, fresh);
    ASSERT_EQ(out.size(), file.size());
    // The bytes that differ are those of the packet, and for PNG the chunk's CRC right after it.
    const std::size_t at = std::string_view(reinterpret_cast<const char*>(file.data()), file.size()).find(old.xmp);
    ASSERT_NE(at, std::string_view::npos);
    // In a PNG the packet ends its chunk, so the four CRC bytes follow at once and have to change
    // with it. The other formats have no checksum there.
    const std::size_t end = at + old.xmp.size() + (Format() == kPngFormat ? 4 : 0);
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (i < at || i >= end) {
            ASSERT_EQ(out[i], file[i]) << "at " << i;
        }
    }
}

// The decoder and the rewriter could share a misunderstanding of the format, so a separate program
// reads the result.
TEST_P(FormatMetadataTest, OutsideReaderFindsTheNewValues)
{
    if (!test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool missing";
    const Bytes file = Encode(Full(Format(), "old"));
    MetadataBlocks fresh = Full(Format(), "fresh");
    fresh.icc = Profile(800, "Profile 6");
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(Format(), file, fresh, out), kCodecOk);
    const std::string text = Exiftool(out);
    // Each old value contains "old", so one search shows that no earlier copy was left where the
    // reader would find it.
    EXPECT_EQ(text.find("old"), std::string::npos) << text;
    EXPECT_NE(text.find("Profile 6"), std::string::npos) << text;
    const std::pair<bool, const char*> expected[] = {{!fresh.exif.empty(), "Make fresh"},
                                                     {!fresh.iptc.empty(), "Caption fresh"},
                                                     {!fresh.xmp.empty(), "Format fresh"},
                                                     {!fresh.comment.empty(), "Comment fresh"}};
    // Kinds that the format does not take were left empty by Full and are not looked for.
    for (const auto& [written, value] : expected) {
        if (written) {
            EXPECT_NE(text.find(value), std::string::npos) << value << " in\n" << text;
        }
    }
}

TEST_P(FormatMetadataTest, TruncatedAndDamagedFilesAreRefused)
{
    const Bytes file = Encode(Full(Format(), "x"));
    const MetadataBlocks fresh = Full(Format(), "y");
    Bytes out = {1, 2, 3};
    EXPECT_EQ(RewriteMetadataFor(Format(), Bytes{}, fresh, out), kCodecCorrupt);
    // Cuts the file inside its content, whereas the 20 bytes below end within or just behind the
    // first structures.
    EXPECT_EQ(RewriteMetadataFor(Format(), std::span(file).first(file.size() / 2), fresh, out), kCodecCorrupt);
    EXPECT_EQ(RewriteMetadataFor(Format(), std::span(file).first(20), fresh, out), kCodecCorrupt);
    // A length field that claims more than the file holds, on the first chunk or record after the
    // header (for GIF: a colour table flag that makes the table run past the end).
    Bytes badLength = file;
    // Byte 33 follows the 8-byte signature and the 25-byte IHDR, so it is the top byte of the
    // second chunk's length. Byte 19 is the top byte of the first WebP chunk's size, stored low
    // byte first. The GIF is cut to 13 bytes, with flags 0x87 promising a table of 768 bytes that
    // are not there.
    if (Format() == kPngFormat)
        badLength[33] = 0x7F;
    else if (Format() == kWebpFormat)
        badLength[19] = 0x7F;
    else
        badLength = Bytes(file.begin(), file.begin() + 13), badLength[10] = 0x87;
    EXPECT_EQ(RewriteMetadataFor(Format(), badLength, fresh, out), kCodecCorrupt);
    // Every truncation is refused or rewritten, never read past its end.
    for (std::size_t size = 0; size < file.size(); size += 5)
        RewriteMetadataFor(Format(), std::span(file).first(size), fresh, out);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatMetadataTest, ::testing::ValuesIn(kFormats), [](const auto& info) {
    // Test names may not contain spaces, so "WebP lossy" becomes "WebP_lossy".
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// The length counts the data alone, while the CRC covers type and data. An sRGB chunk with one
// data byte is 13 bytes long, declares length 1 and has its CRC taken over 5 bytes.
Bytes PngChunk(const char* type, const Bytes& data)
{
    Bytes chunk(12 + data.size());
    for (int i = 0; i < 4; ++i)
        chunk[i] = static_cast<std::uint8_t>(data.size() >> (24 - 8 * i));
    std::memcpy(&chunk[4], type, 4);
    std::copy(data.begin(), data.end(), chunk.begin() + 8);
    const uLong crc = crc32(0, &chunk[4], static_cast<uInt>(4 + data.size()));
    for (int i = 0; i < 4; ++i)
        chunk[8 + data.size() + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return chunk;
}

std::vector<std::string> Types(const std::vector<std::pair<std::string, Bytes>>& chunks)
{
    std::vector<std::string> types;
    for (const auto& c : chunks)
        types.push_back(c.first);
    return types;
}

// Adds nothing to the base; a suite of its own lets it be instantiated for PNG alone.
class PngPlacementTest : public FormatMetadataTest {};

TEST_P(PngPlacementTest, ProfileReplacesSrgbAndMetadataPrecedesTheImageData)
{
    Bytes file = Encode(MetadataBlocks{});
    // sRGB after IHDR, a description after the image data: both are replaced.
    const Bytes srgb = PngChunk("sRGB", {0});
    const Bytes textAfter = PngChunk("tEXt", {'D', 'e', 's', 'c', 'r', 'i', 'p', 't', 'i', 'o', 'n', 0, 'o', 'l', 'd'});
    // Offset 33 is the first byte behind IHDR: 8 bytes of signature and 25 of the chunk.
    file.insert(file.begin() + 33, srgb.begin(), srgb.end());
    // The last 12 bytes are the empty IEND chunk, so the text lands between the image data and the
    // end.
    file.insert(file.end() - 12, textAfter.begin(), textAfter.end());
    // Makes sure that the reader sees a text placed after the image data; otherwise its
    // replacement below would prove nothing.
    ASSERT_EQ(Read(file).comment, "old");
    MetadataBlocks fresh = Full(kPngFormat, "new");
    fresh.icc = Profile(900, "Profile 7");
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(kPngFormat, file, fresh, out), kCodecOk);
    ExpectBlocks(out, fresh);
    const auto chunks = PngChunks(out);
    const std::vector<std::string> expected = {"IHDR", "iCCP", "eXIf", "iTXt", "zTXt", "tEXt", "IDAT", "IEND"};
    EXPECT_EQ(Types(chunks), expected);
    for (const auto& [type, chunk] : chunks) {
        // Takes the data out of each chunk and builds the chunk anew, so one comparison checks the
        // length and the CRC together.
        const Bytes body(chunk.begin() + 8, chunk.end() - 4);
        EXPECT_EQ(PngChunk(type.c_str(), body), chunk) << type << " has a wrong length or CRC";
    }
    EXPECT_EQ(ImageData(kPngFormat, out), ImageData(kPngFormat, file));
    // The file's own sRGB stays while no profile is given.
    ASSERT_EQ(RewriteMetadataFor(kPngFormat, file, Full(kPngFormat, "new"), out), kCodecOk);
    // Entry 1 is the chunk right behind IHDR, so the sRGB chunk has kept its place too.
    EXPECT_EQ(Types(PngChunks(out))[1], "sRGB");
}

INSTANTIATE_TEST_SUITE_P(Png, PngPlacementTest, ::testing::Values(kFormats[0]),
                         [](const auto&) { return std::string("PNG"); });

// Instantiated with the lossless case, which is why the image chunk is expected as "VP8L".
class WebpPlacementTest : public FormatMetadataTest {};

TEST_P(WebpPlacementTest, ChunksKeepTheContainerOrderAndFlags)
{
    MetadataBlocks old;
    old.xmp = Xmp("old");
    const Bytes file = Encode(old);
    ASSERT_EQ(Types(WebpChunks(file)).front(), "VP8X");
    MetadataBlocks fresh = old;
    fresh.exif = ExifWithMake("Make added");
    fresh.icc = Profile(301, "Profile 8"); // odd: the chunk is padded
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(kWebpFormat, file, fresh, out), kCodecOk);
    ExpectBlocks(out, fresh);
    const std::vector<std::string> expected = {"VP8X", "ICCP", "VP8L", "EXIF", "XMP "};
    EXPECT_EQ(Types(WebpChunks(out)), expected);
    // The three metadata flags are set, and the bits in 0x12, alpha and animation, are carried
    // over from the old header because they describe the picture.
    EXPECT_EQ(WebpChunks(out)[0].second[8], 0x2C | (WebpChunks(file)[0].second[8] & 0x12));
    EXPECT_EQ(Little32(out, 4), out.size() - 8);
    // Removing everything but the profile clears the flags of what went.
    const Bytes full = out;
    ASSERT_EQ(RewriteMetadataFor(kWebpFormat, full, MetadataBlocks{}, out), kCodecOk);
    EXPECT_EQ(Types(WebpChunks(out)), (std::vector<std::string>{"VP8X", "ICCP", "VP8L"}));
    // What is left is 0x20, the profile flag, as the profile stays when no blocks are given.
    EXPECT_EQ(WebpChunks(out)[0].second[8] & 0x2C, 0x20);
    EXPECT_EQ(Pixels(out), Pixels(file));
}

INSTANTIATE_TEST_SUITE_P(Webp, WebpPlacementTest, ::testing::Values(kFormats[3]),
                         [](const auto&) { return std::string("WebP"); });

// Instantiated for GIF alone, since the records and the version it checks exist in no other
// format.
class GifPlacementTest : public FormatMetadataTest {};

TEST_P(GifPlacementTest, ExtensionsGoBeforeTheFirstFrameAndMakeTheFileVersion89a)
{
    Bytes file = Encode(MetadataBlocks{});
    std::memcpy(&file[3], "87a", 3); // a single frame without extensions is a valid 87a file
    MetadataBlocks fresh = Full(kGifFormat, "new");
    // A sub-block holds at most 255 bytes, so 600 characters split into 255 + 255 + 90.
    fresh.comment = std::string(600, 'c'); // three sub-blocks
    fresh.icc = Profile(700, "Profile 9");
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(kGifFormat, file, fresh, out), kCodecOk);
    // Extensions belong to the 89a version, so adding them has to raise the version in the
    // signature.
    EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "GIF89a");
    ExpectBlocks(out, fresh);
    std::vector<std::string> labels;
    for (const auto& [label, record] : GifRecords(out))
        labels.push_back(label);
    const std::vector<std::string> expected = {"254", "255XMP DataXMP", "255ICCRGBG1012", "image", "rest"};
    EXPECT_EQ(labels, expected);
    // ImageData leaves out the signature, so the changed version does not count as a difference
    // here.
    EXPECT_EQ(ImageData(kGifFormat, out), ImageData(kGifFormat, file));
    // An unchanged 87a file stays 87a.
    ASSERT_EQ(RewriteMetadataFor(kGifFormat, file, MetadataBlocks{}, out), kCodecOk);
    EXPECT_EQ(out, file);
}

INSTANTIATE_TEST_SUITE_P(Gif, GifPlacementTest, ::testing::Values(kFormats[1]),
                         [](const auto&) { return std::string("GIF"); });

// Through the plug-in entry, for a PNG file: the list is the page's whole metadata, the file is
// replaced whole and keeps its mode.
class PngEntryTest : public FormatMetadataTest {};

TEST_P(PngEntryTest, WritesTheListIntoTheFile)
{
    // Loads the built plug-in and looks its entry up by name, so the export itself is tested along
    // with the code behind it.
    void* library = dlopen(ZELSTD_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto write = reinterpret_cast<IEP_SetMetadataListWEntry>(dlsym(library, "IEP_SetMetadataListW"));
    ASSERT_NE(write, nullptr);
    const auto path = m_dir.path() / "photo.png";
    const Bytes before = Encode(Full(kPngFormat, "old"));
    // Encode left its file in the directory. It has to go, or the count of one file at the end
    // would not hold.
    std::filesystem::remove(m_dir.path() / "encoded.png");
    orquil::test::WriteFile(path, std::string(before.begin(), before.end()));
    ::chmod(path.c_str(), 0640);
    auto* list = new test::TestMetadataList();
    auto* text = new test::TextItem("New caption");
    list->AddItem(text);
    // The list keeps its own reference to the item, so the test gives up the one it got from new;
    // releasing the list later lets go of the rest.
    text->Release();
    const std::string narrow = path.string();
    // The path is widened character by character, which is right for plain ASCII paths such as the
    // temporary directory's.
    EXPECT_EQ(write(std::u16string(narrow.begin(), narrow.end()).c_str(), 0, list, nullptr), 0);
    list->Release();
    dlclose(library);

    const Bytes after = test::ReadBytes(path);
    // The old file had more kinds than a comment. The list names just the caption, so the others
    // are expected to be gone.
    MetadataBlocks expected;
    expected.comment = "New caption";
    ExpectBlocks(after, expected);
    EXPECT_EQ(ImageData(kPngFormat, after), ImageData(kPngFormat, before));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The file is replaced and not edited in place, so its mode has to be carried over; a newly
    // made file would take its mode from the defaults.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // One entry left means that no temporary file stayed behind next to the photo.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Png, PngEntryTest, ::testing::Values(kFormats[0]),
                         [](const auto&) { return std::string("PNG"); });

// TIFF keeps EXIF in the file's own first directory: the EXIF reading of the file is compared
// with the fields that were written, the description standing beside them.
class TiffMetadataTest : public FormatMetadataTest {
protected:
    // A TIFF of our encoder: the first page with the blocks, a second page without.
    Bytes EncodeTiff(const MetadataBlocks& blocks, std::int32_t compression = 1)
    {
        // The pages are 36 and 37 pixels wide and have shifted patterns, so a rewrite that mixed
        // up or lost a page would show in the pixels.
        const auto path = m_dir.path() / "encoded.tif";
        std::unique_ptr<ImageEncoder> encoder = CreateEncoderFor(kTiffFormat);
        EncodeOptions options;
        options.compression = compression;
        EXPECT_EQ(encoder->Start(path), kCodecOk);
        for (int pageNumber = 0; pageNumber < 2; ++pageNumber) {
            DibBuffer dib;
            EXPECT_TRUE(dib.Create(36 + pageNumber, 20, 24));
            for (std::int32_t y = 0; y < dib.Height(); ++y)
                for (std::int32_t x = 0; x < dib.Width() * 3; ++x)
                    dib.Row(y)[x] = static_cast<std::uint8_t>(x * 7 + y * 3 + pageNumber * 50);
            EncodePage page;
            page.header = dib.Header();
            page.bits = dib.Bits();
            // The second page is written without metadata, which lets the tests see that the
            // rewrite reaches the first page and leaves the other alone.
            page.metadata = pageNumber == 0 ? &blocks : nullptr;
            EXPECT_EQ(encoder->AddPage(page, options), kCodecOk);
        }
        EXPECT_EQ(encoder->Finish(), kCodecOk);
        return test::ReadBytes(path);
    }

    // The blocks a host hands back after reading the file into items and the items into blocks.
    static MetadataBlocks HostBlocks(const Bytes& file)
    {
        MetadataBlocks blocks = Read(file);
        // For a TIFF the decoder reports that the EXIF is the file itself. The flag is cleared
        // once a block of its own is filled in, as the blocks no longer refer to the file.
        EXPECT_TRUE(blocks.exifIsFileItself);
        blocks.exifIsFileItself = false;
        blocks.exif = FileExif(file);
        // The trip through items and back gives the IPTC the form a host would return, which may
        // differ in its bytes from the stored block.
        IptcMetadataItem* iptc = IptcBlockToChain(blocks.iptc);
        blocks.iptc = IptcChainToBlock(iptc);
        FreeIptcFields(iptc);
        return blocks;
    }

    static Bytes FileExif(const Bytes& file)
    {
        // The whole file is parsed as if it were an EXIF block, since both have the same directory
        // structure, and then packed into a separate block that can be compared.
        ExifMetadataItem* chain = ExifBlockToChain(file, true);
        Bytes block = ExifChainToBlock(chain);
        FreeExifFields(chain);
        return block;
    }

    // The block's fields with the description set (empty: removed).
    static Bytes WithDescription(const Bytes& exif, const std::string& description)
    {
        ExifMetadataItem* chain = ExifBlockToChain(exif);
        // Walks with a pointer to the link itself, so the first item is unlinked like any other.
        // After a removal the link already points at the next item and is not advanced.
        for (ExifMetadataItem** link = &chain; *link != nullptr;) {
            if ((*link)->tag == 270) {
                ExifMetadataItem* gone = *link;
                *link = gone->next;
                // FreeExifFields releases a whole chain, so the item is cut off first; otherwise
                // the fields behind it would go too.
                gone->next = nullptr;
                FreeExifFields(gone);
            } else {
                link = &(*link)->next;
            }
        }
        if (!description.empty())
            chain = Ascii(270, description, chain);
        Bytes block = ExifChainToBlock(chain);
        FreeExifFields(chain);
        return block;
    }

    static test::Rgba16Image PagePixels(const Bytes& file, std::int32_t page)
    {
        std::unique_ptr<ImageDecoder> decoder = CreateDecoderFor(file, nullptr);
        DibBuffer dib;
        // A file that does not open or has lost a page gives an empty image. ExpectSameImage
        // checks that the first image is not empty, so two failures cannot pass as equal.
        if (decoder == nullptr || decoder->Open(file) != kCodecOk || decoder->PageCount() != 2)
            return {};
        EXPECT_EQ(decoder->DecodePage(page, 0, 0, dib), kCodecOk);
        return test::ToRgba16(dib);
    }

    void ExpectTiffBlocks(const Bytes& file, const MetadataBlocks& expected)
    {
        const MetadataBlocks read = Read(file);
        // Tag 270 holds the comment and is also one of the file's EXIF fields. The expected EXIF
        // therefore gets the expected comment as its description, or loses the field when the
        // comment is empty.
        EXPECT_EQ(FileExif(file), WithDescription(expected.exif, expected.comment));
        EXPECT_EQ(read.iptc, expected.iptc);
        EXPECT_EQ(read.xmp, expected.xmp);
        EXPECT_EQ(read.comment, expected.comment);
        EXPECT_EQ(read.icc, expected.icc);
    }

    void ExpectSameImage(const Bytes& out, const Bytes& file)
    {
        EXPECT_EQ(TiffStripBytes(out), TiffStripBytes(file));
        // Guards the comparison above, which two files without readable strips would pass.
        EXPECT_FALSE(TiffStripBytes(out).empty());
        for (std::int32_t page = 0; page < 2; ++page) {
            const test::Rgba16Image before = PagePixels(file, page);
            EXPECT_FALSE(before.pixels.empty());
            EXPECT_EQ(PagePixels(out, page), before) << "page " << page;
        }
    }
};

TEST_P(TiffMetadataTest, ReplacesEveryKindAndKeepsTheStripsAndPages)
{
    // Run for several compression settings, because the strips have to be carried over as stored
    // bytes whatever their coding.
    for (const std::int32_t compression : {0, 1, 4}) {
        MetadataBlocks old = Full(kTiffFormat, "old");
        old.icc = Profile(3000, "Profile 1");
        const Bytes file = EncodeTiff(old, compression);
        MetadataBlocks fresh = Full(kTiffFormat, "new, and longer than before");
        fresh.icc = Profile(70000, "Profile 2");
        Bytes out;
        ASSERT_EQ(RewriteMetadataFor(kTiffFormat, file, fresh, out), kCodecOk);
        ExpectTiffBlocks(out, fresh);
        ExpectSameImage(out, file);
        // Read back as a host reads it, nothing is left to change.
        Bytes again;
        // Uses the blocks as a host would hand them back and not fresh: the file's EXIF now
        // includes the description, which fresh.exif does not have.
        ASSERT_EQ(RewriteMetadataFor(kTiffFormat, out, HostBlocks(out), again), kCodecOk);
        EXPECT_EQ(again, out);
    }
}

// Where the maker note's bytes lie (0: nowhere) in a little-endian file's EXIF directory.
std::uint32_t MakerNoteOffset(const Bytes& file)
{
    const TiffReader reader{file, false};
    // Gives the position of a directory's entry for a tag, or 0 when it has none. Zero cannot be a
    // real entry, as the file header stands there.
    auto entry = [&](std::uint32_t directory, std::uint16_t tag) -> std::size_t {
        for (std::uint32_t i = 0; reader.Has(directory, 2) && i < reader.U16(directory); ++i)
            if (reader.Has(directory + 2 + i * 12, 12) && reader.U16(directory + 2 + i * 12) == tag)
                return directory + 2 + i * 12;
        return 0;
    };
    // Follows two steps: the first directory's 0x8769 entry points to the EXIF directory, and the
    // maker note's entry in that one points to the bytes. The value field is 8 bytes into an
    // entry.
    const std::size_t pointer = entry(reader.U32(4), 0x8769);
    const std::size_t note = pointer != 0 ? entry(reader.U32(pointer + 8), 0x927C) : 0;
    return note != 0 ? reader.U32(note + 8) : 0;
}

// Maker notes may hold offsets counted from the start of the file, so moving the bytes can break
// them even when they are copied exactly. The test therefore checks the position as well as the
// content.
TEST_P(TiffMetadataTest, EditedExifLeavesAnUnchangedMakerNoteWhereItWas)
{
    // A file whose EXIF holds a maker note, as a camera writes one.
    const Bytes plain = EncodeTiff(MetadataBlocks{});
    auto* note = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    note->tag = 0x927C;
    note->type = 7;
    // Forty bytes do not fit into an entry, so the note is stored elsewhere and has an offset that
    // can be compared.
    note->count = 40;
    note->value.bytes = static_cast<std::uint8_t*>(std::malloc(40));
    for (std::uint8_t i = 0; i < 40; ++i)
        note->value.bytes[i] = static_cast<std::uint8_t>(i * 3 + 1);
    auto withMake = [&](const std::string& make) {
        MetadataBlocks blocks = HostBlocks(plain);
        // The same note hangs behind a new Make item on each call. It is cut off again before the
        // chain is freed, so it survives both calls and is released once, at line end of the
        // second rewrite.
        ExifMetadataItem* chain = Ascii(0x010F, make, note);
        blocks.exif = ExifChainToBlock(chain);
        chain->next = nullptr;
        FreeExifFields(chain);
        return blocks;
    };
    Bytes withNote;
    ASSERT_EQ(RewriteMetadataFor(kTiffFormat, plain, withMake("First maker"), withNote), kCodecOk);
    const std::uint32_t at = MakerNoteOffset(withNote);
    ASSERT_NE(at, 0u);
    Bytes edited;
    // The longer maker name cannot take the place of the old one, so the directory really has to
    // be written anew.
    ASSERT_EQ(RewriteMetadataFor(kTiffFormat, withNote, withMake("Second maker, longer"), edited), kCodecOk);
    FreeExifFields(note);
    EXPECT_EQ(MakerNoteOffset(edited), at);
    ASSERT_LE(at + 40u, edited.size());
    // The last byte of the pattern, 39 * 3 + 1 = 118, shows that the note is whole at its old
    // place.
    EXPECT_EQ(edited[at + 39], static_cast<std::uint8_t>(39 * 3 + 1));
    // One copy of it in the file: the new directory points at the old bytes.
    const Bytes pattern(edited.begin() + at, edited.begin() + at + 40);
    std::size_t copies = 0;
    // The search starts again one byte after each hit, so overlapping copies would be counted too.
    for (auto it = edited.begin(); (it = std::search(it, edited.end(), pattern.begin(), pattern.end())) != edited.end();
         ++it)
        ++copies;
    EXPECT_EQ(copies, 1u);
}

TEST_P(TiffMetadataTest, EmptyBlocksRemoveTheirKindsButNeverTheProfileOrTheStructure)
{
    MetadataBlocks old = Full(kTiffFormat, "old");
    old.icc = Profile(500, "Profile 4");
    const Bytes file = EncodeTiff(old);
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(kTiffFormat, file, MetadataBlocks{}, out), kCodecOk);
    MetadataBlocks expected;
    expected.icc = old.icc;
    ExpectTiffBlocks(out, expected);
    // The directory also holds the tags that describe the picture. Removing the metadata must
    // leave those, or the pages could no longer be decoded as before.
    ExpectSameImage(out, file);
}

TEST_P(TiffMetadataTest, UnchangedBlocksLeaveTheFileAsItIs)
{
    MetadataBlocks old = Full(kTiffFormat, "same");
    old.icc = Profile(400, "Profile 5");
    const Bytes file = EncodeTiff(old);
    Bytes out;
    // The host's blocks have been parsed and packed again, so the rewriter has to recognise them
    // as unchanged by their content.
    ASSERT_EQ(RewriteMetadataFor(kTiffFormat, file, HostBlocks(file), out), kCodecOk);
    EXPECT_EQ(out, file);
}

// The description arrives twice, as the comment and as field 270 of the EXIF block. The one that
// differs from the file wins; here each of the two is changed in turn while the other still has
// the old text.
TEST_P(TiffMetadataTest, DescriptionFollowsWhicheverOfCommentAndExifChanged)
{
    const Bytes file = EncodeTiff(Full(kTiffFormat, "old"));
    // The comment changes, the EXIF fields (with the old description) do not.
    MetadataBlocks blocks = HostBlocks(file);
    blocks.comment = "New comment";
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(kTiffFormat, file, blocks, out), kCodecOk);
    EXPECT_EQ(Read(out).comment, "New comment");
    // Only the EXIF fields carry a new description.
    blocks = HostBlocks(file);
    ExifMetadataItem* chain = ExifBlockToChain(blocks.exif);
    // Overwrites the text in place and leaves the count as it was. "Edited" with its zero is 7
    // bytes, and the copied zero ends the text early within the old "Comment old". Values longer
    // than 4 bytes sit behind a pointer, shorter ones in the item.
    for (ExifMetadataItem* f = chain; f != nullptr; f = f->next)
        if (f->tag == 270)
            std::memcpy(f->count > 4 ? f->value.bytes : f->value.inlineBytes, "Edited",
                        std::min<std::size_t>(7, f->count));
    blocks.exif = ExifChainToBlock(chain);
    FreeExifFields(chain);
    ASSERT_EQ(RewriteMetadataFor(kTiffFormat, file, blocks, out), kCodecOk);
    EXPECT_EQ(Read(out).comment, "Edited");
    ExpectSameImage(out, file);
}

TEST_P(TiffMetadataTest, BigEndianFileKeepsItsByteOrder)
{
    if (!test::HaveProgram("/usr/bin/tiffcp"))
        GTEST_SKIP() << "tiffcp missing";
    const Bytes little = EncodeTiff(Full(kTiffFormat, "old"));
    const auto in = m_dir.path() / "little.tif";
    const auto big = m_dir.path() / "big.tif";
    orquil::test::WriteFile(in, std::string(little.begin(), little.end()));
    // The encoder's file is little-endian, so tiffcp with -B makes the big-endian copy; the check
    // of its first byte confirms it.
    test::RunProgram({"/usr/bin/tiffcp", "-B", in.string(), big.string()});
    const Bytes file = test::ReadBytes(big);
    ASSERT_EQ(file.at(0), 'M');
    MetadataBlocks fresh = Full(kTiffFormat, "new");
    fresh.icc = Profile(1000, "Profile 3");
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(kTiffFormat, file, fresh, out), kCodecOk);
    EXPECT_EQ(out[0], 'M');
    // Reads the blocks back through the same helpers as for a little-endian file, so values
    // written in the wrong byte order would show as different fields.
    ExpectTiffBlocks(out, fresh);
    ExpectSameImage(out, file);
}

TEST_P(TiffMetadataTest, OutsideReaderFindsTheNewValues)
{
    if (!test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool missing";
    const Bytes file = EncodeTiff(Full(kTiffFormat, "old"));
    MetadataBlocks fresh = Full(kTiffFormat, "fresh");
    fresh.icc = Profile(800, "Profile 6");
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(kTiffFormat, file, fresh, out), kCodecOk);
    const auto path = m_dir.path() / "exiftool.tif";
    orquil::test::WriteFile(path, std::string(out.begin(), out.end()));
    const std::string text =
        test::RunProgram({"/usr/bin/exiftool", "-s", "-Make", "-Format", "-ImageDescription", "-Caption-Abstract",
                          "-ProfileDescription", "-DateTimeOriginal", "-GPSVersionID", "-Warning", path.string()});
    // The date and the GPS version come from directories below the first one, so finding them
    // shows that the pointers to those directories were written correctly.
    for (const char* value : {"Make fresh", "Format fresh", "Comment fresh", "Caption fresh", "Profile 6",
                              "2024:05:06 07:08:09", "2.3.0.0"})
        EXPECT_NE(text.find(value), std::string::npos) << value << " in\n" << text;
    EXPECT_EQ(text.find("old"), std::string::npos) << text;
    // The reader warns about structural faults such as bad offsets, even where it can still show
    // the values.
    EXPECT_EQ(text.find("Warning"), std::string::npos) << text;
}

TEST_P(TiffMetadataTest, DamagedFilesAreRefused)
{
    const Bytes file = EncodeTiff(Full(kTiffFormat, "x"));
    const MetadataBlocks fresh = Full(kTiffFormat, "y");
    // Patches the offset at bytes 4 to 7, low byte first, which fits because the encoder's file is
    // little-endian.
    auto withFirstDirectoryAt = [&](std::uint32_t offset) {
        Bytes b = file;
        for (int i = 0; i < 4; ++i)
            b[4 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
        return b;
    };
    Bytes noEntries = file;
    const std::uint32_t first = Little32(file, 4);
    noEntries[first] = noEntries[first + 1] = 0;
    // A count of 65535 entries would need 786420 bytes, far more than this small file has.
    Bytes tooManyEntries = file;
    tooManyEntries[first] = tooManyEntries[first + 1] = 0xFF;
    Bytes bigTiff = {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    // The directory six bytes before the end has room for its count but not for one whole entry,
    // so the check has to cover the entries too. BigTIFF is a valid format that is not handled,
    // hence a code other than corrupt.
    const struct {
        const char* what;
        Bytes bytes;
        std::int32_t result;
    } cases[] = {
        {"empty", Bytes{}, kCodecCorrupt},
        {"header only", Bytes(file.begin(), file.begin() + 8), kCodecCorrupt},
        {"directory past the end", withFirstDirectoryAt(static_cast<std::uint32_t>(file.size())), kCodecCorrupt},
        {"directory across the end", withFirstDirectoryAt(static_cast<std::uint32_t>(file.size() - 6)), kCodecCorrupt},
        {"no entries", noEntries, kCodecCorrupt},
        {"more entries than the file holds", tooManyEntries, kCodecCorrupt},
        {"BigTIFF", bigTiff, kCodecUnsupported},
    };
    for (const auto& c : cases) {
        Bytes out = {1, 2, 3};
        EXPECT_EQ(RewriteMetadataFor(kTiffFormat, c.bytes, fresh, out), c.result) << c.what;
    }
    // The results are ignored, because a cut behind the last needed byte may still be rewritten.
    // The loop is there for reads past the end, which a sanitizer build reports.
    for (std::size_t size = 0; size < file.size(); size += 11) {
        Bytes out;
        RewriteMetadataFor(kTiffFormat, std::span(file).first(size), fresh, out);
    }
}

TEST_P(TiffMetadataTest, BigEndianCameraFileKeepsWhatOnlyTheCommentLeaves)
{
    // The sample is optional: without the fixtures directory or the file, the test is skipped and
    // does not fail.
    const std::filesystem::path sample = orquil::test::FixturesDir() / "camera-metadata" / "ExifTool.tif";
    if (orquil::test::FixturesDir().empty() || !std::filesystem::exists(sample))
        GTEST_SKIP() << "sample files missing";
    const Bytes file = test::ReadBytes(sample);
    ASSERT_EQ(file[0], 'M');
    const MetadataBlocks stored = Read(file);
    // Its IPTC is stored as big-endian 32-bit words and still reads as datasets.
    ASSERT_GE(stored.iptc.size(), 2u);
    // 0x1C starts an IPTC dataset. Had the 32-bit words been taken in the wrong byte order,
    // another byte of the word would stand here.
    EXPECT_EQ(stored.iptc[0], 0x1C);
    MetadataBlocks blocks = HostBlocks(file);
    blocks.comment = "A new caption";
    Bytes out;
    ASSERT_EQ(RewriteMetadataFor(kTiffFormat, file, blocks, out), kCodecOk);
    const MetadataBlocks read = Read(out);
    EXPECT_EQ(read.comment, "A new caption");
    EXPECT_EQ(read.iptc, stored.iptc);
    EXPECT_EQ(read.xmp, stored.xmp);
    EXPECT_EQ(read.icc, stored.icc);
    // The description is taken out on both sides, as it is the one field that the new comment is
    // meant to change.
    EXPECT_EQ(WithDescription(FileExif(out), ""), WithDescription(FileExif(file), ""));
    EXPECT_EQ(TiffStripBytes(out), TiffStripBytes(file));
    EXPECT_EQ(Pixels(out), Pixels(file));
    // The blocks were compared above without the tool, so a missing exiftool drops this last part
    // and does not skip the whole test.
    if (test::HaveProgram("/usr/bin/exiftool")) {
        const auto path = m_dir.path() / "camera.tif";
        orquil::test::WriteFile(path, std::string(out.begin(), out.end()));
        const std::string text = test::RunProgram({"/usr/bin/exiftool", "-s", "-Caption-Abstract", "-Keywords",
                                                   "-ImageDescription", "-Warning", path.string()});
        EXPECT_NE(text.find("The picture caption"), std::string::npos) << text;
        EXPECT_NE(text.find("exiftool, test, picture"), std::string::npos) << text;
        EXPECT_NE(text.find("A new caption"), std::string::npos) << text;
        EXPECT_EQ(text.find("Warning"), std::string::npos) << text;
    }
}

// TIFF has its own case and is not in kFormats, because the general tests compare the EXIF block
// directly, which does not suit a file that is its own EXIF.
INSTANTIATE_TEST_SUITE_P(Tiff, TiffMetadataTest, ::testing::Values(FormatCase{"TIFF", kTiffFormat, "tif", {}}),
                         [](const auto&) { return std::string("TIFF"); });

} // namespace
} // namespace orquil::qxm
