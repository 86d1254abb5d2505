// Replacing a JPEG file's metadata without touching its image data: what is replaced, what is
// kept byte for byte, where new segments go, and refusals of damaged files and oversized blocks.

#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/ImageKit/MetadataChains.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::qxm {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Ascii;
using test::IptcCaption;
using test::Xmp;

// One marker segment as it stands in the file. The bytes keep the 0xFF, the marker and the two
// length bytes, so a payload starts at index 4, and adding up the sizes of consecutive segments
// from offset 2 gives file offsets.
struct Segment {
    std::uint8_t marker;
    Bytes bytes; // marker to the end of the payload
};

// The segments before the first scan, and the rest from the scan's marker on.
std::vector<Segment> Segments(const Bytes& file, Bytes* rest = nullptr)
{
    // The walk expects a well-formed file. The tests pass it intact or rewritten files and hand
    // damaged ones straight to the codec.
    std::vector<Segment> segments;
    // Skips the two-byte start of image marker, which has no length field.
    std::size_t at = 2;
    // The walk ends at the start of scan marker (0xDA), because the coded data behind it carries
    // no lengths to step by. It also ends where a marker does not begin with 0xFF or fewer than
    // four bytes are left.
    while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
        // The length is big-endian and counts its own two bytes but not the marker. A stored 00 10
        // means 16, so the segment takes 18 bytes in the file and the next one begins 18 bytes
        // further on.
        const std::size_t length = (file[at + 2] << 8) | file[at + 3];
        segments.push_back({file[at + 1], Bytes(file.begin() + at, file.begin() + at + 2 + length)});
        at += 2 + length;
    }
    // Copied from where the walk stopped, so the scan's own marker and the end of image are part
    // of it.
    if (rest != nullptr)
        rest->assign(file.begin() + at, file.end());
    return segments;
}

// Tells metadata by marker and identifier together, since application markers are shared between
// uses. An 0xE2 segment without the profile identifier, for example, counts as image data and has
// to survive a rewrite unchanged.
bool IsMetadataSegment(const Segment& s)
{
    // The size is tested before the comparison, so a short segment is not read past its end. Index
    // 4 steps over the marker and the length.
    auto begins = [&](const char* id, std::size_t size) {
        return s.bytes.size() >= 4 + size && std::memcmp(s.bytes.data() + 4, id, size) == 0;
    };
    // The sizes take in the closing zero bytes of the identifiers: "Exif" and two zeros make 6,
    // "ICC_PROFILE" and one zero makes 12. Comments (0xFE) have no identifier, so the marker alone
    // decides.
    return (s.marker == 0xE1 && (begins("Exif\0", 6) || begins("http://ns.adobe.com/xap/1.0/", 29))) ||
           (s.marker == 0xE2 && begins("ICC_PROFILE", 12)) || (s.marker == 0xED && begins("Photoshop 3.0", 14)) ||
           s.marker == 0xFE;
}

// Everything that is not metadata: the other segments in order and the scans.
Bytes ImageData(const Bytes& file)
{
    // Joins what is left into one byte string, so two files compare equal here when their tables,
    // other segments and scans agree in content and order, wherever the metadata sits between
    // them.
    Bytes rest, kept;
    for (const Segment& s : Segments(file, &rest))
        if (!IsMetadataSegment(s))
            kept.insert(kept.end(), s.bytes.begin(), s.bytes.end());
    kept.insert(kept.end(), rest.begin(), rest.end());
    return kept;
}

// Builds a small EXIF block with two fields. The model is fixed, so two such blocks differ through
// the make alone.
Bytes ExifWithMake(const std::string& make)
{
    // The last argument is the rest of the chain: the make is the head and the model follows it.
    // The block is serialised before the chain is freed.
    ExifMetadataItem* chain = Ascii(0x010F, make, Ascii(0x0110, "Model 1"));
    Bytes block = ExifChainToBlock(chain);
    FreeExifFields(chain);
    return block;
}

Bytes Profile(std::size_t size)
{
    Bytes icc(size);
    for (std::size_t i = 0; i < size; ++i)
        icc[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return icc;
}

// Common ground for the tests: Encode makes the input file, the code under test rewrites it, and
// Read takes the blocks back out through the decoder. Temporary files go into one folder per test.
class JpegMetadataTest : public ::testing::Test {
protected:
    // A JPEG written by our encoder with the given blocks.
    Bytes Encode(const MetadataBlocks& blocks)
    {
        // A 24-bit row of 48 pixels is 144 bytes, already a multiple of four, so the loop below
        // fills whole rows.
        DibBuffer dib;
        EXPECT_TRUE(dib.Create(48, 32, 24));
        for (std::int32_t y = 0; y < 32; ++y)
            for (std::int32_t x = 0; x < 48 * 3; ++x)
                dib.Row(y)[x] = static_cast<std::uint8_t>(x * 5 + y * 3);
        // The same name is used on each call, so the file stays in the test's folder afterwards.
        // Tests that count folder entries have to remove it first.
        const auto path = m_dir.path() / "encoded.jpg";
        JpegEncoder encoder;
        EncodePage page;
        page.header = dib.Header();
        page.bits = dib.Bits();
        // The page points at the caller's blocks, which therefore have to live until the encoder
        // has finished. Being a reference parameter, they do.
        page.metadata = &blocks;
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. The same holds for Read.
        EXPECT_EQ(encoder.Start(path), kCodecOk);
        EXPECT_EQ(encoder.AddPage(page, EncodeOptions{}), kCodecOk);
        EXPECT_EQ(encoder.Finish(), kCodecOk);
        return test::ReadBytes(path);
    }

    // Opens a fresh decoder over the bytes, so nothing is remembered from an earlier file. A
    // failure is recorded and the blocks read so far are still returned.
    static MetadataBlocks Read(const Bytes& file)
    {
        JpegDecoder decoder;
        MetadataBlocks blocks;
        EXPECT_EQ(decoder.Open(file), kCodecOk);
        EXPECT_EQ(decoder.GetMetadata(0, blocks), kCodecOk);
        return blocks;
    }

    // Fills four kinds and leaves the profile empty; tests that need one set it themselves.
    // Different tags change all four blocks, while the same tag gives equal bytes again, on which
    // the unchanged-file test relies.
    static MetadataBlocks Full(const std::string& tag)
    {
        MetadataBlocks blocks;
        blocks.exif = ExifWithMake("Make " + tag);
        blocks.iptc = IptcCaption("Caption " + tag);
        blocks.xmp = Xmp(tag);
        blocks.comment = "Comment " + tag;
        return blocks;
    }

    orquil::test::ScopedTempDir m_dir;
};

TEST_F(JpegMetadataTest, ReplacesEveryKindAndKeepsTheImageData)
{
    MetadataBlocks old = Full("old");
    old.icc = Profile(3000);
    // The old profile of 3000 bytes fits one segment, so the rewrite has to change the number of
    // profile segments as well as their contents.
    const Bytes file = Encode(old);
    MetadataBlocks fresh = Full("new, and longer than before");
    // A segment's length field is 16 bits and counts itself, so a payload ends at 65533 bytes. The
    // 100000 bytes cannot fit one segment, and the reader has to join the parts again.
    fresh.icc = Profile(100000); // spans two segments
    Bytes out;
    // ASSERT ends the test here, since the comparisons below mean nothing without a written file.
    ASSERT_EQ(RewriteJpegMetadata(file, fresh, out), kCodecOk);
    const MetadataBlocks read = Read(out);
    EXPECT_EQ(read.exif, fresh.exif);
    EXPECT_EQ(read.iptc, fresh.iptc);
    EXPECT_EQ(read.xmp, fresh.xmp);
    EXPECT_EQ(read.comment, fresh.comment);
    EXPECT_EQ(read.icc, fresh.icc);
    // The profile segments are left out of this comparison, so their changed number does not
    // matter. All other segments and the scan must match byte for byte.
    EXPECT_EQ(ImageData(out), ImageData(file));
}

// An empty block is a request to delete for EXIF, IPTC, XMP and the comment. For the profile it
// means no change, because without it the same pixel values would be shown as different colours.
TEST_F(JpegMetadataTest, EmptyBlocksRemoveTheirKindsButNeverTheProfile)
{
    MetadataBlocks old = Full("old");
    old.icc = Profile(500);
    const Bytes file = Encode(old);
    Bytes out;
    ASSERT_EQ(RewriteJpegMetadata(file, MetadataBlocks{}, out), kCodecOk);
    const MetadataBlocks read = Read(out);
    EXPECT_TRUE(read.exif.empty());
    EXPECT_TRUE(read.iptc.empty());
    EXPECT_TRUE(read.xmp.empty());
    EXPECT_TRUE(read.comment.empty());
    // Compared with the old blocks, not the ones passed in, whose profile is empty.
    EXPECT_EQ(read.icc, old.icc);
    EXPECT_EQ(ImageData(out), ImageData(file));
}

// Asks for more than equal metadata: the whole output has to be identical. Segments written in
// another order or encoded differently would fail here although a reader saw the same values.
TEST_F(JpegMetadataTest, UnchangedBlocksLeaveTheFileAsItIs)
{
    const Bytes file = Encode(Full("same"));
    Bytes out;
    // The blocks are built a second time, so it is their contents that match and not the objects.
    ASSERT_EQ(RewriteJpegMetadata(file, Full("same"), out), kCodecOk);
    EXPECT_EQ(out, file);
}

TEST_F(JpegMetadataTest, NewSegmentsFollowTheJfifHeaderInReadersOrder)
{
    const Bytes file = Encode(MetadataBlocks{});
    // The starting file must open with the 0xE0 segment, or the positions checked below would say
    // nothing about where new segments go.
    ASSERT_EQ(Segments(file).front().marker, 0xE0);
    Bytes out;
    ASSERT_EQ(RewriteJpegMetadata(file, Full("added"), out), kCodecOk);
    const std::vector<Segment> segments = Segments(out);
    // One header and four new segments make five. The encoder's tables may follow, so this is a
    // lower bound.
    ASSERT_GE(segments.size(), 5u);
    EXPECT_EQ(segments[0].marker, 0xE0);
    EXPECT_EQ(segments[1].marker, 0xE1); // EXIF
    // EXIF and XMP share the marker 0xE1, so the identifier is what shows that EXIF comes first.
    EXPECT_EQ(std::memcmp(segments[1].bytes.data() + 4, "Exif", 4), 0);
    EXPECT_EQ(segments[2].marker, 0xE1); // XMP
    // The IPTC datasets travel inside a Photoshop segment, 0xED, and the comment, 0xFE, comes
    // after it.
    EXPECT_EQ(segments[3].marker, 0xED);
    EXPECT_EQ(segments[4].marker, 0xFE);
    EXPECT_EQ(ImageData(out), ImageData(file));
}

TEST_F(JpegMetadataTest, OtherPhotoshopResourcesStayAndTheStaleDigestGoes)
{
    Bytes file = Encode(MetadataBlocks{});
    // A Photoshop segment with a resolution resource, the IPTC datasets and their digest.
    auto resource = [](std::uint16_t id, const Bytes& data) {
        // A resource is the signature, a big-endian id, an empty name padded to two bytes and a
        // four-byte size. The size's upper two bytes are fixed at zero, so the data has to stay
        // below 65536 bytes.
        Bytes r = {
            '8', 'B', 'I', 'M', static_cast<std::uint8_t>(id >> 8),          static_cast<std::uint8_t>(id),
            0,   0,   0,   0,   static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())};
        r.insert(r.end(), data.begin(), data.end());
        // Resources are padded to an even length, and the padding is not counted in the size: five
        // bytes of data are stored with size 5 and take six bytes.
        if (data.size() & 1)
            r.push_back(0);
        return r;
    };
    // Kept as a whole, header included, so that the search further down can prove it was carried
    // over byte for byte.
    const Bytes resolution = resource(0x03ED, Bytes(16, 0x11));
    Bytes payload = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
    payload.insert(payload.end(), resolution.begin(), resolution.end());
    // The datasets sit between the kept resource and the digest, so the rewrite has to replace one
    // in the middle and drop the last.
    for (const Bytes& r : {resource(0x0404, IptcCaption("old")), resource(0x0425, Bytes(16, 0x22))})
        payload.insert(payload.end(), r.begin(), r.end());
    // The segment length counts its own two bytes, hence the 2 added to the payload size in both
    // halves.
    Bytes segment = {0xFF, 0xED, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                     static_cast<std::uint8_t>(payload.size() + 2)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    // Offset 2 is right behind the start of image marker, so this segment precedes the file's own
    // header.
    file.insert(file.begin() + 2, segment.begin(), segment.end());

    MetadataBlocks fresh;
    fresh.iptc = IptcCaption("new caption");
    Bytes out;
    ASSERT_EQ(RewriteJpegMetadata(file, fresh, out), kCodecOk);
    EXPECT_EQ(Read(out).iptc, fresh.iptc);
    Bytes photoshop;
    // Picks out the Photoshop segment of the result. It stays empty if there is none, which the
    // next check reports.
    for (const Segment& s : Segments(out))
        if (s.marker == 0xED)
            photoshop = s.bytes;
    ASSERT_FALSE(photoshop.empty());
    EXPECT_NE(std::search(photoshop.begin(), photoshop.end(), resolution.begin(), resolution.end()), photoshop.end());
    // Signature and id 0x0425 together, since the two id bytes alone could turn up by chance in
    // other data. The digest was made for the old datasets and would not match the new caption.
    const Bytes digestId = {'8', 'B', 'I', 'M', 0x04, 0x25};
    EXPECT_EQ(std::search(photoshop.begin(), photoshop.end(), digestId.begin(), digestId.end()), photoshop.end());
}

namespace {

// Writes a dataset in the standard form: the 0x1C mark, record, dataset number and a two-byte
// big-endian length. Record 2, dataset 120 with "Summit" becomes 1C 02 78 00 06 and six letters.
// The form holds up to 32767 bytes, because a set top bit in the length means the extended form.
Bytes IptcDataset(std::uint8_t record, std::uint8_t dataset, const Bytes& value)
{
    Bytes out = {0x1C, record, dataset, static_cast<std::uint8_t>(value.size() >> 8),
                 static_cast<std::uint8_t>(value.size())};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace

// The record versions are two-byte numbers (version 4 is 00 04): they survive the text chain, and
// record 1 goes before record 2 whatever order the chain had.
TEST_F(JpegMetadataTest, IptcRecordVersionsAndRecordOrderSurvive)
{
    const Bytes envelopeVersion = IptcDataset(1, 0, {0, 4});
    // Escape, percent sign and G: the ISO 2022 sequence that announces UTF-8. It starts with a
    // control byte, so it also tests that the text chain does not drop one.
    const Bytes characterSet = IptcDataset(1, 90, {0x1B, '%', 'G'});
    const Bytes applicationVersion = IptcDataset(2, 0, {0, 4});
    // Two datasets with the same number are two values of one field. Both must survive, and in
    // this order.
    const Bytes keywords = Joined({IptcDataset(2, 25, Text("alps")), IptcDataset(2, 25, Text("snow"))});
    const Bytes caption = IptcDataset(2, 120, Text("Summit"));
    // The one result expected from all the arrangements below: ordered by record, and within a
    // record by dataset number.
    const Bytes inOrder = Joined({envelopeVersion, characterSet, applicationVersion, keywords, caption});
    struct Case {
        const char* what;
        Bytes stored;
    };
    // The second arrangement swaps the records but keeps the order inside them; the third mixes
    // datasets of both records.
    const Case cases[] = {
        {"in IIM order", inOrder},
        {"record 2 first", Joined({applicationVersion, keywords, caption, envelopeVersion, characterSet})},
        {"datasets shuffled", Joined({caption, characterSet, keywords, applicationVersion, envelopeVersion})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IptcMetadataItem* chain = IptcBlockToChain(c.stored);
        ASSERT_NE(chain, nullptr);
        const IptcMetadataItem* version = chain;
        // A key holds the dataset number above bit 16 and the record below it. Record 2, dataset 0
        // is therefore plain 2, the application record's version.
        while (version != nullptr && version->key != 2)
            version = version->next;
        ASSERT_NE(version, nullptr);
        // In the chain the two bytes 00 04 appear as the text "4", and writing the block has to
        // turn that back into two bytes.
        EXPECT_STREQ(static_cast<const char*>(version->values), "4");
        // The chain is still needed here and is freed afterwards; FreeIptcFields takes all of it
        // from its head.
        EXPECT_EQ(IptcChainToBlock(chain), inOrder);
        FreeIptcFields(chain);
    }

    // Through a written file, as an outside reader sees it.
    MetadataBlocks blocks;
    // Starts from the arrangement with record 2 first, so the file also shows that the reordered
    // block is one an outside program can read.
    IptcMetadataItem* chain = IptcBlockToChain(cases[1].stored);
    blocks.iptc = IptcChainToBlock(chain);
    FreeIptcFields(chain);
    const Bytes file = Encode(blocks);
    const auto path = m_dir.path() / "versions.jpg";
    orquil::test::WriteFile(path, std::string(file.begin(), file.end()));
    const std::string report = test::RunProgram(
        {"/usr/bin/exiftool", "-s", "-EnvelopeRecordVersion", "-ApplicationRecordVersion", "-Keywords", path.string()});
    // The spaces are part of the expected text: the reader pads tag names to a fixed column in
    // this output form.
    EXPECT_NE(report.find("EnvelopeRecordVersion           : 4"), std::string::npos) << report;
    EXPECT_NE(report.find("ApplicationRecordVersion        : 4"), std::string::npos) << report;
    EXPECT_NE(report.find("Keywords                        : alps, snow"), std::string::npos) << report;
}

// Binary datasets (the preview's format numbers, its data, a rasterised caption, an object data
// subfile past 32767 bytes) hold zero bytes: they survive the text chain whole.
TEST_F(JpegMetadataTest, BinaryIptcDatasetsKeepTheirZeroBytes)
{
    const Bytes caption = IptcDataset(2, 120, Text("Summit"));
    // Zeros in the middle and at the end. Treated as a C string, the value would shrink from five
    // bytes to one.
    const Bytes rasterised = IptcDataset(2, 125, {0xFF, 0, 0, 0x7F, 0});
    const Bytes previewFormat = IptcDataset(2, 200, {0, 11});
    const Bytes previewVersion = IptcDataset(2, 201, {0, 1});
    const Bytes preview = IptcDataset(2, 202, {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1});
    // The length field 80 04 has its top bit set and says that four length bytes follow: 00 00 9C
    // 40, which is 40000.
    Bytes subfile = {0x1C, 8, 10, 0x80, 4, 0, 0, 0x9C, 0x40}; // 40000 bytes, extended length
    // Puts a zero at every seventh position, so the subfile too would be cut short by code that
    // stops at zeros.
    for (int i = 0; i < 40000; ++i)
        subfile.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i));
    // Already in record and dataset order, so the round trip has to give back exactly these bytes.
    const Bytes stored = Joined({caption, rasterised, previewFormat, previewVersion, preview, subfile});
    IptcMetadataItem* chain = IptcBlockToChain(stored);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(IptcChainToBlock(chain), stored);
    // The key 200 << 16 | 2 is record 2, dataset 200. Its bytes 00 0B are a number and have to be
    // shown as "11", unlike the truly binary data around it.
    for (const IptcMetadataItem* item = chain; item != nullptr; item = item->next)
        if (item->key == (200 << 16 | 2))
            EXPECT_STREQ(static_cast<const char*>(item->values), "11");
    MetadataBlocks blocks;
    blocks.iptc = IptcChainToBlock(chain);
    FreeIptcFields(chain);

    // Through a written file, as an outside reader sees it.
    if (!test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    const Bytes file = Encode(blocks);
    const auto path = m_dir.path() / "binary.jpg";
    orquil::test::WriteFile(path, std::string(file.begin(), file.end()));
    // The options print the bare value as a number, without a tag name or a translated
    // description, and end it with a line feed.
    EXPECT_EQ(test::RunProgram({"/usr/bin/exiftool", "-s3", "-n", "-ObjectPreviewFileFormat", path.string()}), "11\n");
    const std::string previewRead = test::RunProgram({"/usr/bin/exiftool", "-b", "-ObjectPreviewData", path.string()});
    // The first five bytes of the preview are the dataset's own header, which the outside reader
    // does not return as data.
    EXPECT_EQ(Bytes(previewRead.begin(), previewRead.end()), Bytes(preview.begin() + 5, preview.end()));
}

TEST_F(JpegMetadataTest, RefusesDamagedFilesAndBlocksThatDoNotFit)
{
    const Bytes file = Encode(Full("x"));
    std::vector<Segment> segments = Segments(file);
    struct Case {
        const char* what;
        Bytes bytes;
        MetadataBlocks blocks;
        std::int32_t result;
    };
    // Offsets 0 and 1 are the start of image, 2 and 3 the first segment's marker, so 4 and 5 are
    // its length. It now reads 65535.
    Bytes badLength = file;
    badLength[4] = 0xFF; // first segment claims more than the file has
    badLength[5] = 0xFF;
    // Start of image, one sound segment and end of image: every length is right, and the file is
    // refused because no scan ever comes.
    Bytes endBeforeScan = {0xFF, 0xD8};
    endBeforeScan.insert(endBeforeScan.end(), segments[0].bytes.begin(), segments[0].bytes.end());
    endBeforeScan.insert(endBeforeScan.end(), {0xFF, 0xD9});
    MetadataBlocks hugeXmp;
    hugeXmp.xmp = std::string(70000, 'x');
    MetadataBlocks hugeComment;
    // One byte too many. The largest length value is 65535 and includes its own two bytes, which
    // leaves 65533 for the text.
    hugeComment.comment = std::string(65534, 'c');
    // Damaged input is paired with empty blocks and the oversized blocks with a sound file, so
    // each case has one reason to be refused. In the case without a marker, the first segment has
    // length 4 and ends at offset 8, where 0x12 stands in place of 0xFF.
    const Case cases[] = {
        {"not a JPEG", Bytes{'G', 'I', 'F', '8', '9', 'a'}, {}, kCodecCorrupt},
        {"empty", Bytes{}, {}, kCodecCorrupt},
        {"header only", Bytes{0xFF, 0xD8, 0xFF}, {}, kCodecCorrupt},
        {"segment longer than the file", badLength, {}, kCodecCorrupt},
        {"end of image before any scan", endBeforeScan, {}, kCodecCorrupt},
        {"no marker where one belongs", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0x12, 0x34}, {}, kCodecCorrupt},
        {"XMP over one segment", file, hugeXmp, kCodecMetadataTooLarge},
        {"comment over one segment", file, hugeComment, kCodecMetadataTooLarge},
    };
    for (const Case& c : cases) {
        Bytes out = {1, 2, 3};
        EXPECT_EQ(RewriteJpegMetadata(c.bytes, c.blocks, out), c.result) << c.what;
    }
    // Every truncation of a real file is refused or rewritten, never read past its end.
    for (std::size_t size = 0; size < file.size(); size += 7) {
        Bytes out;
        // The status is not compared, since either answer is allowed: a cut among the tables loses
        // the scan, while a cut inside the scan leaves all segments before it whole.
        RewriteJpegMetadata(std::span(file).first(size), Full("y"), out);
    }
}

TEST_F(JpegMetadataTest, DamagedImageTablesLeaveTheMetadataReadable)
{
    MetadataBlocks stored = Full("t");
    stored.icc = Profile(70000); // two chunks
    const Bytes file = Encode(stored);
    // What the decoder gives for the undamaged file is the measure for the damaged ones.
    const MetadataBlocks intact = Read(file);
    // One byte of a table segment, counted from its marker.
    struct Case {
        const char* what;
        std::uint8_t marker;
        // Index 4 is the first payload byte. In a quantisation table it holds precision and table
        // number, where 0x0F asks for table 15 and JPEG has 0 to 3. In a Huffman table 0x70 is
        // class 7, where 0 and 1 exist. In the frame, the height is at 5 and 6, behind the sample
        // precision.
        std::size_t at;
        std::uint8_t value;
        // A damaged table leaves the frame header readable, so the width of 48 is still known.
        // With the frame itself refused, it is reported as 0.
        std::int32_t width; // what the page information still tells
    } cases[] = {
        {"quantisation table 15", 0xDB, 4, 0x0F, 48},
        {"Huffman table class 7", 0xC4, 4, 0x70, 48},
        {"frame of height 0", 0xC0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = file;
        std::size_t offset = 2;
        // Adds up segment sizes until the first one with the wanted marker, which leaves the
        // offset on that segment's 0xFF.
        for (const Segment& s : Segments(file)) {
            if (s.marker == c.marker)
                break;
            offset += s.bytes.size();
        }
        ASSERT_LT(offset + c.at + 1, damaged.size());
        damaged[offset + c.at] = c.value;
        // The height is a two-byte number, so both bytes are cleared.
        if (c.marker == 0xC0)
            damaged[offset + c.at + 1] = c.value;
        JpegDecoder decoder;
        // Opening succeeds because there is metadata to offer. The damage is reported later, when
        // DecodePage is asked for the pixels.
        ASSERT_EQ(decoder.Open(damaged), kCodecOk);
        MetadataBlocks blocks;
        ASSERT_EQ(decoder.GetMetadata(0, blocks), kCodecOk);
        EXPECT_EQ(blocks.exif, intact.exif);
        EXPECT_EQ(blocks.iptc, intact.iptc);
        EXPECT_EQ(blocks.xmp, intact.xmp);
        EXPECT_EQ(blocks.icc, stored.icc);
        EXPECT_EQ(blocks.comment, intact.comment);
        PageInfo info;
        ASSERT_EQ(decoder.GetPageInfo(0, info), kCodecOk);
        EXPECT_EQ(info.width, c.width);
        DibBuffer dib;
        EXPECT_EQ(decoder.DecodePage(0, 0, 0, dib), kCodecCorrupt);
    }
    // Without metadata a damaged file is refused as before.
    Bytes bare = Encode(MetadataBlocks{});
    std::size_t offset = 2;
    for (const Segment& s : Segments(bare)) {
        if (s.marker == 0xDB)
            break;
        offset += s.bytes.size();
    }
    // The same change as in the first case above. With no metadata to give, the refusal comes
    // already from Open.
    bare[offset + 4] = 0x0F;
    JpegDecoder decoder;
    EXPECT_EQ(decoder.Open(bare), kCodecCorrupt);
}

TEST_F(JpegMetadataTest, CameraFileKeepsItsExifBytesAndItsThumbnail)
{
    const std::filesystem::path camera = orquil::test::FixturesDir() / "camera-metadata" / "Nikon.jpg";
    if (orquil::test::FixturesDir().empty() || !std::filesystem::exists(camera))
        GTEST_SKIP() << "sample files missing";
    const Bytes file = test::ReadBytes(camera);
    MetadataBlocks stored = Read(file);
    ASSERT_FALSE(stored.exif.empty());
    // What a host hands back after a round through its items: the EXIF fields re-serialised.
    MetadataBlocks fromItems = stored;
    ExifMetadataItem* chain = ExifBlockToChain(stored.exif);
    // The serialised chain need not equal the camera's block byte for byte, but it holds the same
    // field values. The rewrite has to notice that and keep the block in the file.
    fromItems.exif = ExifChainToBlock(chain);
    FreeExifFields(chain);
    // A real change in another block, so the file does get rewritten and the EXIF bytes are kept
    // during an actual write.
    fromItems.comment = "A caption";
    Bytes out;
    ASSERT_EQ(RewriteJpegMetadata(file, fromItems, out), kCodecOk);
    EXPECT_EQ(Read(out).exif, stored.exif); // thumbnail and maker notes untouched
    EXPECT_EQ(Read(out).comment, "A caption");
    EXPECT_EQ(ImageData(out), ImageData(file));

    if (!test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    // Changed fields: an outside reader finds them and the camera's thumbnail.
    ExifMetadataItem* edited = ExifBlockToChain(stored.exif);
    // Overwrites one letter of the model in place and leaves its length alone. EXIF keeps values
    // of up to four bytes inside the entry, so a longer one is required before writing through the
    // pointer.
    for (ExifMetadataItem* f = edited; f != nullptr; f = f->next)
        if (f->tag == 0x0110 && f->count > 4)
            f->value.bytes[0] = 'X';
    fromItems.exif = ExifChainToBlock(edited);
    FreeExifFields(edited);
    ASSERT_EQ(RewriteJpegMetadata(file, fromItems, out), kCodecOk);
    const auto written = m_dir.path() / "edited.jpg";
    orquil::test::WriteFile(written, std::string(out.begin(), out.end()));
    auto tool = [](const std::filesystem::path& path, const char* tag) {
        return test::RunProgram({"/usr/bin/exiftool", "-m", "-b", std::string("-") + tag, path.string()});
    };
    EXPECT_EQ(tool(written, "Model").substr(0, 1), "X");
    // Checked first, because two missing thumbnails would compare equal below.
    EXPECT_FALSE(tool(camera, "ThumbnailImage").empty());
    EXPECT_EQ(tool(written, "ThumbnailImage"), tool(camera, "ThumbnailImage"));
}

// A big-endian EXIF block: Make "Old" in the first directory, a JPEG thumbnail in the second.
Bytes ExifWithThumbnail(const Bytes& thumbnail)
{
    // "MM" marks big-endian order, 42 is the fixed TIFF number, and the first directory starts at
    // 8, right behind this header.
    Bytes b = {'M', 'M', 0, 42, 0, 0, 0, 8};
    // First directory at 8: one entry, then the next directory's offset (26).
    b.insert(b.end(), {0, 1, 0x01, 0x0F, 0, 2, 0, 0, 0, 4, 'O', 'l', 'd', 0, 0, 0, 0, 26});
    // Second directory at 26: offset and length of the thumbnail, which follows at 56.
    const auto size = static_cast<std::uint8_t>(thumbnail.size());
    // Two entries, 0x0201 for the offset and 0x0202 for the length: 26 + 2 + 24 + 4 = 56. The
    // length is written into one byte, so the thumbnail has to be shorter than 256 bytes. The
    // closing zero link says that no directory follows.
    b.insert(b.end(), {0,    2, 0x02, 0x01, 0, 4, 0, 0, 0, 1, 0,    0, 0, 56, 0x02,
                       0x02, 0, 4,    0,    0, 0, 1, 0, 0, 0, size, 0, 0, 0,  0});
    b.insert(b.end(), thumbnail.begin(), thumbnail.end());
    return b;
}

TEST_F(JpegMetadataTest, EditedExifKeepsTheFilesThumbnail)
{
    // Eleven bytes with a JPEG start and end marker. It need not decode, as the test compares
    // bytes.
    const Bytes thumbnail = {0xFF, 0xD8, 0xFF, 0xDB, 1, 2, 3, 4, 5, 0xFF, 0xD9};
    MetadataBlocks old;
    old.exif = ExifWithThumbnail(thumbnail);
    const Bytes file = Encode(old);
    MetadataBlocks fresh;
    // This block has a make and a model and no second directory, so a thumbnail in the result can
    // only come from the file.
    fresh.exif = ExifWithMake("New");
    Bytes out;
    ASSERT_EQ(RewriteJpegMetadata(file, fresh, out), kCodecOk);
    const Bytes exif = Read(out).exif;
    // The edited fields, and the thumbnail where the second directory says it is.
    ExifMetadataItem* chain = ExifBlockToChain(exif);
    // Going through the chain compares the fields alone, since the whole block now also holds the
    // thumbnail.
    EXPECT_EQ(ExifChainToBlock(chain), fresh.exif);
    FreeExifFields(chain);
    // Reads little-endian, although the block first stored in the file was big-endian: the written
    // block follows the byte order of the new one.
    auto u32 = [&](std::size_t at) {
        return std::size_t{exif[at]} | std::size_t{exif[at + 1]} << 8 | std::size_t{exif[at + 2]} << 16 |
               std::size_t{exif[at + 3]} << 24;
    };
    auto u16 = [&](std::size_t at) { return std::size_t{exif[at]} | std::size_t{exif[at + 1]} << 8; };
    const std::size_t first = u32(4);
    // The link to the second directory stands behind the entries of the first. With two entries
    // and a start at 8, it is at 8 + 2 + 24 = 34. A zero there would mean no second directory.
    const std::size_t second = u32(first + 2 + u16(first) * 12);
    ASSERT_GT(second, 0u);
    ASSERT_LT(second, exif.size());
    std::size_t at = 0, length = 0;
    // An entry is twelve bytes: tag, type, count, and from byte 8 the value, here an offset or a
    // length.
    for (std::size_t i = 0; i < u16(second); ++i) {
        const std::size_t entry = second + 2 + i * 12;
        if (u16(entry) == 0x0201)
            at = u32(entry + 8);
        if (u16(entry) == 0x0202)
            length = u32(entry + 8);
    }
    ASSERT_EQ(length, thumbnail.size());
    // Has to hold before the range below is formed, or the iterators would run past the block.
    ASSERT_LE(at + length, exif.size());
    EXPECT_EQ(Bytes(exif.begin() + at, exif.begin() + at + length), thumbnail);
    EXPECT_EQ(ImageData(out), ImageData(file));
}

TEST_F(JpegMetadataTest, EditedExifKeepsACameraMakerNoteReadable)
{
    const std::filesystem::path camera = orquil::test::FixturesDir() / "camera-metadata" / "Canon.jpg";
    if (orquil::test::FixturesDir().empty() || !std::filesystem::exists(camera))
        GTEST_SKIP() << "sample files missing";
    if (!test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    const Bytes file = test::ReadBytes(camera);
    MetadataBlocks blocks = Read(file);
    // A new artist: the maker note's inner offsets count from the EXIF block's start.
    ExifMetadataItem* chain = Ascii(0x013B, "Someone Else", ExifBlockToChain(blocks.exif));
    blocks.exif = ExifChainToBlock(chain);
    FreeExifFields(chain);
    Bytes out;
    ASSERT_EQ(RewriteJpegMetadata(file, blocks, out), kCodecOk);
    const auto written = m_dir.path() / "edited.jpg";
    orquil::test::WriteFile(written, std::string(out.begin(), out.end()));
    auto makerNote = [](const std::filesystem::path& path) {
        return test::RunProgram({"/usr/bin/exiftool", "-s", "-s", "-MakerNotes:all", path.string()});
    };
    const std::string before = makerNote(camera);
    // Makes sure that the outside reader understood the camera's note to begin with; two empty
    // reports would also be equal.
    ASSERT_NE(before.find("CanonModelID"), std::string::npos);
    // A note placed at another offset without adjustment would give wrong values for those that
    // are reached through its inner offsets.
    EXPECT_EQ(makerNote(written), before);
    EXPECT_EQ(test::RunProgram({"/usr/bin/exiftool", "-s3", "-Artist", written.string()}), "Someone Else\n");

    // Fields that no longer fit before the maker note's place: it moves, the block stays whole.
    const std::string longText(3000, 'a');
    // Read again from the camera file, because the blocks still hold the short artist from the
    // first half.
    blocks = Read(file);
    chain = Ascii(0x013B, longText, ExifBlockToChain(blocks.exif));
    blocks.exif = ExifChainToBlock(chain);
    FreeExifFields(chain);
    ASSERT_EQ(RewriteJpegMetadata(file, blocks, out), kCodecOk);
    orquil::test::WriteFile(written, std::string(out.begin(), out.end()));
    // The whole text of 3000 letters has to come back. The note is not compared here, since it may
    // have moved.
    EXPECT_EQ(test::RunProgram({"/usr/bin/exiftool", "-s3", "-Artist", written.string()}), longText + "\n");
}

// Through the plug-in entry: the file is replaced whole or not at all, and keeps its mode.
class JpegMetadataEntryTest : public JpegMetadataTest {
protected:
    // Loads the built plug-in and prepares one picture and one list. A failed ASSERT ends SetUp
    // early, and GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override
    {
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test.
        // RTLD_LOCAL keeps the plug-in's symbols from being used to resolve those of libraries
        // loaded later.
        m_library = dlopen(ZELSTD_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        m_write = reinterpret_cast<IEP_SetMetadataListWEntry>(dlsym(m_library, "IEP_SetMetadataListW"));
        ASSERT_NE(m_write, nullptr);
        m_path = m_dir.path() / "photo.jpg";
        const Bytes file = Encode(Full("old"));
        // Encode leaves its file behind. Without it the folder holds just the picture, on which
        // the tests that count entries depend.
        std::filesystem::remove(m_dir.path() / "encoded.jpg");
        orquil::test::WriteFile(m_path, std::string(file.begin(), file.end()));
        m_list = new test::TestMetadataList();
        auto* text = new test::TextItem("New caption");
        m_list->AddItem(text);
        // Gives up the reference from creation. The list is used after this, so it has to hold one
        // of its own.
        text->Release();
    }
    // Both checks are needed because SetUp may have stopped before either was set. The list is
    // released while the library is still loaded.
    void TearDown() override
    {
        if (m_list != nullptr)
            m_list->Release();
        if (m_library != nullptr)
            dlclose(m_library);
    }
    // Calls the entry for the picture with no flags, so the plug-in replaces the file itself. The
    // path is widened one char at a time, which is right for ASCII paths.
    std::int32_t Write(const ProgressPair* progress = nullptr)
    {
        const std::string narrow = m_path.string();
        const std::u16string wide(narrow.begin(), narrow.end());
        return m_write(wide.c_str(), 0, m_list, progress);
    }

    // The new version as the host-file route writes it into a fresh hostFile (empty on failure).
    Bytes WriteToHostFile(const std::filesystem::path& hostFile)
    {
        // The file has to exist beforehand on this route, and starting it empty removes what an
        // earlier call left.
        orquil::test::WriteFile(hostFile, "");
        const std::string narrow = m_path.string();
        std::u16string paths(narrow.begin(), narrow.end());
        // Both paths travel in one string, the picture first, then a zero, then the host's file.
        // c_str supplies the zero that ends the second one.
        paths.push_back(u'\0');
        const std::string hostNarrow = hostFile.string();
        paths.append(hostNarrow.begin(), hostNarrow.end());
        if (m_write(paths.c_str(), SET_METADATA_TO_HOST_FILE, m_list, nullptr) != 0)
            return {};
        return test::ReadBytes(hostFile);
    }

    void* m_library = nullptr;
    IEP_SetMetadataListWEntry m_write = nullptr;
    // The picture that Write and WriteToHostFile work on. One test points it at another file for a
    // while and then back.
    std::filesystem::path m_path;
    // Owned by the fixture through its creation reference, which TearDown releases.
    test::TestMetadataList* m_list = nullptr;
};

TEST_F(JpegMetadataEntryTest, WritesTheListAndKeepsTheFileMode)
{
    ::chmod(m_path.c_str(), 0640);
    const Bytes before = test::ReadBytes(m_path);
    ASSERT_EQ(Write(), 0);
    const Bytes after = test::ReadBytes(m_path);
    EXPECT_EQ(Read(after).comment, "New caption");
    EXPECT_TRUE(Read(after).exif.empty()); // the list is the whole metadata
    EXPECT_EQ(ImageData(after), ImageData(before));
    struct stat info {};
    ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

TEST_F(JpegMetadataEntryTest, AFileReachedThroughALinkIsWrittenWhereItLies)
{
    const std::filesystem::path link = m_dir.path() / "link.jpg";
    // The link's target is a bare file name, which is resolved in the link's own folder.
    std::filesystem::create_symlink(m_path.filename(), link);
    const Bytes before = test::ReadBytes(m_path);
    const std::string narrow = link.string();
    // The temporary string lives until the end of the full expression, so the pointer holds for
    // the whole call.
    ASSERT_EQ(m_write(std::u16string(narrow.begin(), narrow.end()).c_str(), 0, m_list, nullptr), 0);
    // A replacement renamed onto the link's path would have turned the link into a plain file and
    // left the picture behind it unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Read(test::ReadBytes(m_path)).comment, "New caption");
    EXPECT_EQ(ImageData(test::ReadBytes(m_path)), ImageData(before));
}

// Asked to, the plug-in writes the new version into the file the host made and leaves the rest
// (the flush, the rename, the folder) to the host, which does them for many files at once.
TEST_F(JpegMetadataEntryTest, WithTheHostFileFlagTheNewVersionGoesIntoTheHostsFileAlone)
{
    ::chmod(m_path.c_str(), 0640);
    const Bytes before = test::ReadBytes(m_path);
    const std::filesystem::path hostFile = m_dir.path() / ".photo.jpg.new";
    orquil::test::WriteFile(hostFile, "");
    auto wide = [](const std::filesystem::path& path) {
        const std::string narrow = path.string();
        return std::u16string(narrow.begin(), narrow.end());
    };
    auto paths = [&](const std::filesystem::path& second) {
        std::u16string both = wide(m_path);
        both.push_back(u'\0');
        both += wide(second);
        return both;
    };
    ASSERT_EQ(m_write(paths(hostFile).c_str(), SET_METADATA_TO_HOST_FILE, m_list, nullptr), 0);
    // On this route the picture is only read; putting the new version in its place is the host's
    // job.
    EXPECT_EQ(test::ReadBytes(m_path), before);
    const Bytes written = test::ReadBytes(hostFile);
    EXPECT_EQ(Read(written).comment, "New caption");
    EXPECT_EQ(ImageData(written), ImageData(before));
    struct stat info {};
    ASSERT_EQ(::stat(hostFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The two entries are the picture and the host's file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 2) << "a file of its own left";
    // The very bytes the plug-in's own write puts in place.
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(test::ReadBytes(m_path), written);
    // Undoes the direct write, so the file and its mode are as they were at the start.
    orquil::test::WriteFile(m_path, std::string(before.begin(), before.end()));
    ::chmod(m_path.c_str(), 0640);

    // Nothing to change: the host's file stays empty and the picture as it is.
    orquil::test::WriteFile(m_path, std::string(written.begin(), written.end()));
    orquil::test::WriteFile(hostFile, "");
    ASSERT_EQ(m_write(paths(hostFile).c_str(), SET_METADATA_TO_HOST_FILE, m_list, nullptr), 0);
    // The call returns 0 here too, so the empty file is how the host learns that there is nothing
    // to put in place.
    EXPECT_EQ(std::filesystem::file_size(hostFile), 0u);
    EXPECT_EQ(test::ReadBytes(m_path), written);

    // The flag without the second path, and a cancel, write nothing anywhere.
    std::u16string lone = wide(m_path);
    // One zero follows the path and c_str adds another, so the second path is there but empty.
    lone.push_back(u'\0');
    EXPECT_EQ(m_write(lone.c_str(), SET_METADATA_TO_HOST_FILE, m_list, nullptr), kCodecBadArgument);
    orquil::test::WriteFile(m_path, std::string(before.begin(), before.end()));
    // A progress function that returns 0 asks to stop. The picture was set back to its old
    // metadata just before, so there would have been something to write.
    ProgressPair cancel{[](void*, int, int) { return 0; }, nullptr};
    EXPECT_EQ(m_write(paths(hostFile).c_str(), SET_METADATA_TO_HOST_FILE, m_list, &cancel), kCodecCancelled);
    EXPECT_EQ(std::filesystem::file_size(hostFile), 0u);
    EXPECT_EQ(test::ReadBytes(m_path), before);
}

// Through the descriptors the host holds: the same bytes as the host-file route, read and written
// by position, and neither descriptor closed or moved.
TEST_F(JpegMetadataEntryTest, ThroughTheHostsDescriptorsTheNewVersionIsTheSameAndNoFileIsReopened)
{
    auto opened = reinterpret_cast<IEP_SetMetadataListOpenedEntry>(dlsym(m_library, "IEP_SetMetadataListOpened"));
    ASSERT_NE(opened, nullptr);
    ::chmod(m_path.c_str(), 0640);
    const Bytes before = test::ReadBytes(m_path);
    const std::filesystem::path hostFile = m_dir.path() / ".photo.jpg.new";
    const Bytes expected = WriteToHostFile(hostFile);
    ASSERT_FALSE(expected.empty());

    // Closes the descriptors however the test is left, including a failed ASSERT. A negative
    // number stands for no descriptor.
    struct Files {
        int source;
        int host;
        ~Files()
        {
            if (source >= 0)
                ::close(source);
            if (host >= 0)
                ::close(host);
        }
    };
    // Both descriptors open and placed away from the start, and the host's file holding a longer
    // stale tail, which must not outlive the new version.
    Files files{::open(m_path.c_str(), O_RDWR | O_CLOEXEC), ::open(hostFile.c_str(), O_WRONLY | O_CLOEXEC)};
    ASSERT_GE(files.source, 0);
    ASSERT_GE(files.host, 0);
    const std::string stale(expected.size() + 100, 'x');
    // Away from 0, so that a read through the shared file position would both miss the start and
    // move this value.
    ASSERT_EQ(::lseek(files.source, 7, SEEK_SET), 7);
    // The members not listed are zero: no flags, no size and no bytes.
    const SetMetadataOpenedRecord record{sizeof(SetMetadataOpenedRecord), files.source, files.host};
    // A host of the record's first form, without the flags, gets the same: the flags are not read.
    const SetMetadataOpenedRecord firstForm{SET_METADATA_OPENED_FIRST_SIZE, files.source, files.host,
                                            SET_METADATA_OPENED_NEW_HOST_FILE | SET_METADATA_OPENED_SOURCE_SIZE, 1};
    // Both forms have to give the same result. The first form carries flags and a source size of 1
    // behind its declared size; had they been read, the size would not match the picture's and the
    // call would fail.
    for (const SetMetadataOpenedRecord* form : {&record, &firstForm}) {
        ASSERT_EQ(::pwrite(files.host, stale.data(), stale.size(), 0), static_cast<ssize_t>(stale.size()));
        // Set back for each form, so that the 0640 found afterwards was put there by this very
        // call.
        ASSERT_EQ(::fchmod(files.host, 0600), 0);
        ASSERT_EQ(opened(form, m_list, nullptr), 0) << form->size;
        EXPECT_EQ(test::ReadBytes(hostFile), expected) << form->size;
        EXPECT_EQ(test::ReadBytes(m_path), before);
        struct stat info {};
        ASSERT_EQ(::stat(hostFile.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << "the picture's mode, " << form->size;
        // Moving by 0 from the current place changes nothing and returns the position.
        EXPECT_EQ(::lseek(files.source, 0, SEEK_CUR), 7) << "read by position";
        // F_GETFD fails with -1 on a closed descriptor, so another result shows that it is still
        // open.
        EXPECT_NE(::fcntl(files.host, F_GETFD), -1) << "left open for the host";
    }

    // Nothing to change: the host's file is left empty.
    orquil::test::WriteFile(m_path, std::string(expected.begin(), expected.end()));
    ASSERT_EQ(::ftruncate(files.host, 0), 0);
    ASSERT_EQ(opened(&record, m_list, nullptr), 0);
    EXPECT_EQ(std::filesystem::file_size(hostFile), 0u);

    // Refusals and a cancel write nothing: bad records, a source that cannot be read (open for
    // writing alone, or a folder), and a host descriptor that cannot be written.
    orquil::test::WriteFile(m_path, std::string(before.begin(), before.end()));
    // The struct is used here just to hold and close two descriptors: source is the picture opened
    // for writing alone, and host is the folder. Access is fixed when a descriptor is opened, so
    // these cases hold for root as well.
    Files writeOnly{::open(m_path.c_str(), O_WRONLY | O_CLOEXEC), ::open(m_dir.path().c_str(), O_RDONLY | O_CLOEXEC)};
    Files readOnlyHost{-1, ::open(hostFile.c_str(), O_RDONLY | O_CLOEXEC)};
    ProgressPair cancel{[](void*, int, int) { return 0; }, nullptr};
    struct Case {
        const char* what;
        SetMetadataOpenedRecord record;
        const ProgressPair* progress;
        std::int32_t result;
    };
    // Each case changes one thing against a good call. Problems with the record itself give a bad
    // argument, while descriptors that fail in use give a read or write error.
    const Case cases[] = {
        {"short record", {4, files.source, files.host}, nullptr, kCodecBadArgument},
        {"no source", {sizeof record, -1, files.host}, nullptr, kCodecBadArgument},
        {"no host file", {sizeof record, files.source, -1}, nullptr, kCodecBadArgument},
        {"source open for writing alone", {sizeof record, writeOnly.source, files.host}, nullptr, kCodecReadFailed},
        {"a folder", {sizeof record, writeOnly.host, files.host}, nullptr, kCodecReadFailed},
        {"host file not writable", {sizeof record, files.source, readOnlyHost.host}, nullptr, kCodecWriteFailed},
        {"cancelled", record, &cancel, kCodecCancelled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(opened(&c.record, m_list, c.progress), c.result) << c.what;
        // The file was emptied above, so any byte written before a refusal would show here.
        EXPECT_EQ(std::filesystem::file_size(hostFile), 0u) << c.what;
        EXPECT_EQ(test::ReadBytes(m_path), before) << c.what;
    }
    EXPECT_EQ(opened(nullptr, m_list, nullptr), kCodecBadArgument);
    EXPECT_EQ(opened(&record, nullptr, nullptr), kCodecBadArgument);
}

// A host that has just made its file and read the picture's size says so: the plug-in takes the
// status of neither file, leaves the new file's mode to the host, and refuses a picture whose size
// is no longer the one the host read rather than rewrite part of it.
TEST_F(JpegMetadataEntryTest, WithTheHostsNewFileAndSizeTheSameVersionIsWrittenAndAChangedSizeRefused)
{
    auto opened = reinterpret_cast<IEP_SetMetadataListOpenedEntry>(dlsym(m_library, "IEP_SetMetadataListOpened"));
    ASSERT_NE(opened, nullptr);
    ::chmod(m_path.c_str(), 0640);
    const Bytes before = test::ReadBytes(m_path);
    const std::filesystem::path hostFile = m_dir.path() / ".photo.jpg.new";
    const Bytes expected = WriteToHostFile(hostFile);
    ASSERT_FALSE(expected.empty());

    const int source = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    const int host = ::open(hostFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(source, 0);
    ASSERT_GE(host, 0);
    // Different from the picture's 0640, so a mode copied from the picture would be noticed.
    ASSERT_EQ(::fchmod(host, 0600), 0);
    const auto size = static_cast<std::int64_t>(before.size());
    struct Case {
        const char* what;
        std::int64_t sourceSize;
        std::int32_t result;
    };
    // The file does not change between the cases; the size the host claims does. One byte less
    // stands for a picture that grew, one more for a picture that shrank. A size of 0 given with
    // its flag is refused too and does not fall back to asking the file.
    const Case cases[] = {
        {"the size the host read", size, 0},
        {"the picture grew since", size - 1, kCodecReadFailed},
        {"the picture shrank since", size + 1, kCodecReadFailed},
        {"no size", 0, kCodecReadFailed},
    };
    for (const Case& c : cases) {
        // The flag tells the plug-in that the file is new, so it has to be empty again before each
        // call.
        ASSERT_EQ(::ftruncate(host, 0), 0);
        const SetMetadataOpenedRecord record{sizeof(SetMetadataOpenedRecord), source, host,
                                             SET_METADATA_OPENED_NEW_HOST_FILE | SET_METADATA_OPENED_SOURCE_SIZE,
                                             c.sourceSize};
        EXPECT_EQ(opened(&record, m_list, nullptr), c.result) << c.what;
        EXPECT_EQ(test::ReadBytes(hostFile), c.result == 0 ? expected : Bytes{}) << c.what;
        EXPECT_EQ(test::ReadBytes(m_path), before) << c.what;
        struct stat info {};
        ASSERT_EQ(::stat(hostFile.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << "the host's to set, " << c.what;
    }
    ::close(source);
    ::close(host);
}

// A host that has just read the picture hands its bytes on: the plug-in rewrites them rather than
// the file. A record of the earlier forms, or one without both flags, has the file read as before,
// and nothing past a record's size is looked at.
TEST_F(JpegMetadataEntryTest, HandedBytesAreRewrittenAndOlderRecordsReadTheFile)
{
    auto opened = reinterpret_cast<IEP_SetMetadataListOpenedEntry>(dlsym(m_library, "IEP_SetMetadataListOpened"));
    ASSERT_NE(opened, nullptr);
    const Bytes before = test::ReadBytes(m_path);
    const std::filesystem::path hostFile = m_dir.path() / ".photo.jpg.new";
    const Bytes expected = WriteToHostFile(hostFile);
    ASSERT_FALSE(expected.empty());
    // Other bytes (one changed in the scan, before its end, making no marker), and what the
    // plug-in makes of them read from a file of their own.
    Bytes other = before;
    // Starts before the end of image marker and steps back to a byte below 0xFE whose predecessor
    // is not 0xFF. Flipping the lowest bit then gives at most 0xFD (from 0xFC), so no 0xFF
    // appears, and no byte that belongs to a marker or to a stuffed 0xFF is touched.
    std::size_t at = other.size() - 4;
    while (other[at] >= 0xFE || other[at - 1] == 0xFF)
        --at;
    other[at] ^= 0x01;
    const std::filesystem::path picture = m_path;
    // WriteToHostFile takes its source from this member, so it is switched for one call and
    // restored before the ASSERT can leave the test.
    m_path = m_dir.path() / "other.jpg";
    orquil::test::WriteFile(m_path, std::string(other.begin(), other.end()));
    const Bytes expectedOther = WriteToHostFile(hostFile);
    m_path = picture;
    ASSERT_FALSE(expectedOther.empty());
    // If both versions were equal, the cases below could not tell whether the handed bytes or the
    // file had been used.
    ASSERT_NE(expectedOther, expected);
    const auto otherSize = static_cast<std::int64_t>(other.size());
    // A plug-in that read past the record would find these bytes, cut or padded to the file's size.
    other.resize(std::max(other.size(), before.size()));

    const int source = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    const int host = ::open(hostFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(source, 0);
    ASSERT_GE(host, 0);
    const auto size = static_cast<std::int64_t>(before.size());
    constexpr std::uint32_t kAll =
        SET_METADATA_OPENED_NEW_HOST_FILE | SET_METADATA_OPENED_SOURCE_SIZE | SET_METADATA_OPENED_SOURCE_BYTES;
    // The expected content of the host's file after a refusal.
    const Bytes none;
    struct Case {
        const char* what;
        SetMetadataOpenedRecord record;
        const Bytes* written;
        std::int32_t result = 0;
    };
    // The source descriptor is the unchanged picture throughout, while the pointer leads to the
    // other bytes. The written result therefore shows which of the two was used: the other version
    // for the first case alone, the picture's version for the rest, and nothing where the size is
    // off by one.
    const Case cases[] = {
        {"handed bytes", {sizeof(SetMetadataOpenedRecord), source, host, kAll, otherSize, other.data()}, &expectedOther},
        {"a record of the second form", {SET_METADATA_OPENED_SECOND_SIZE, source, host, kAll, size, other.data()},
         &expected},
        {"a record of the second form, the picture grown since",
         {SET_METADATA_OPENED_SECOND_SIZE, source, host, kAll, size - 1, other.data()}, &none, kCodecReadFailed},
        {"no bytes", {sizeof(SetMetadataOpenedRecord), source, host, kAll, size, nullptr}, &expected},
        {"bytes without a size",
         {sizeof(SetMetadataOpenedRecord), source, host,
          SET_METADATA_OPENED_NEW_HOST_FILE | SET_METADATA_OPENED_SOURCE_BYTES, otherSize, other.data()},
         &expected},
        {"the flag not given",
         {sizeof(SetMetadataOpenedRecord), source, host,
          SET_METADATA_OPENED_NEW_HOST_FILE | SET_METADATA_OPENED_SOURCE_SIZE, size, other.data()},
         &expected},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::ftruncate(host, 0), 0);
        EXPECT_EQ(opened(&c.record, m_list, nullptr), c.result) << c.what;
        EXPECT_EQ(test::ReadBytes(hostFile), *c.written) << c.what;
        EXPECT_EQ(test::ReadBytes(m_path), before) << c.what;
    }
    ::close(source);
    ::close(host);
}

TEST_F(JpegMetadataEntryTest, CancelAndRefusalsLeaveTheFileAlone)
{
    const Bytes before = test::ReadBytes(m_path);
    ProgressPair cancel{[](void*, int, int) { return 0; }, nullptr};
    EXPECT_EQ(Write(&cancel), kCodecCancelled);
    EXPECT_EQ(m_write(nullptr, 0, m_list, nullptr), kCodecBadArgument);
    const std::string missing = (m_dir.path() / "missing.jpg").string();
    // Any error will do for a missing file; the exact code is not part of this test.
    EXPECT_NE(m_write(std::u16string(missing.begin(), missing.end()).c_str(), 0, m_list, nullptr), 0);
    EXPECT_EQ(test::ReadBytes(m_path), before);
    // Neither the cancelled nor the refused calls may leave a temporary file beside the picture.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

TEST_F(JpegMetadataEntryTest, ReadOnlyFileIsNotWritable)
{
    const Bytes before = test::ReadBytes(m_path);
    // The folder is writable: only the file's own mode may stop the write.
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0777), 0);
    // No one may write the file, not even its owner. A replacement by rename would still be
    // possible in this folder, so the plug-in has to look at the file's own mode.
    ASSERT_EQ(::chmod(m_path.c_str(), 0444), 0);
    // Runs in a child process so that giving up root does not affect the tests that follow. Root
    // ignores the mode bits, so the privileges have to go before the write. The child answers 0
    // for the expected refusal, 1 for anything else and 77 when it could not give up root.
    const int status = orquil::test::RunInChild([&] {
        if (!orquil::test::DropPrivileges())
            return 77;
        return Write() == kCodecNotWritable ? 0 : 1;
    });
    if (status == 77)
        GTEST_SKIP() << "cannot give up root";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::ReadBytes(m_path), before);
}

} // namespace
} // namespace orquil::qxm
