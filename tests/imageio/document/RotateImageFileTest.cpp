// Turning image files in place: a JPEG by the standard plug-in's lossless transform (checked
// against jpegtran and exiftool), other files page by page through their decoder and encoder, and
// every failure leaving the original and its folder as they were.
#include "tests/imageio/document/DocumentTestSupport.h"

#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/RotateImageFileInPlace.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/RotateDIB.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace orquil::test;

namespace {

// Builds a 24-bit picture whose three bytes vary with the column, the row and both together, so a
// mirrored or wrongly turned result differs from the right one. With seed 11, the pixel at x = 2,
// y = 1 holds 25, 16 and 20. Different seeds tell pages apart.
CDIBPtr Picture(int width, int height, int seed)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<BYTE>((x * 7 + seed) % 256);
            row[3 * x + 1] = static_cast<BYTE>((y * 5 + seed) % 256);
            row[3 * x + 2] = static_cast<BYTE>(((x ^ y) * 3 + seed) % 256);
        }
    }
    return dib;
}

// Reads the whole file in binary mode; a file that can't be opened gives an empty string.
std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before tests compare the
    // list. Any leftover temporary file would show up as an extra name.
    std::sort(names.begin(), names.end());
    return names;
}

// Returns all pages or none: one page that fails to decode discards those already read, so a
// caller's check on the number of pages also catches a partly readable file.
std::vector<CDIBPtr> DecodePages(const std::filesystem::path& path)
{
    std::vector<CDIBPtr> pages;
    Image image(U16(path).c_str(), 0);
    if (image.ReadAllPageInfo() != 0)
        return pages;
    // A reported page count of 0 still leads to one attempt at page 0.
    for (int page = 0; page < std::max(image.GetPageCount(), 1); ++page) {
        ImageDecodeRequest request = WholePageRequest();
        // Asking for 24 bits on each page gives pictures from different files the same layout,
        // which SamePixels requires.
        request.bitsPerPixel = 24;
        if (image.SetCurrentPage(page) != 0 || !image.Decode(request))
            return {};
        pages.push_back(CDIBFactory::Acquire()->CopyDIB(image.GetPageDIB(page)));
    }
    return pages;
}

bool SamePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    // An invalid picture equals nothing, not even another invalid one, so two failed decodes can't
    // pass as a match.
    if (!a.IsValid() || !b.IsValid() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    // Only the bytes that hold pixels are compared, 30 * 24 / 8 = 90 for a row of 30 pixels;
    // whatever pads the row after them is ignored.
    const std::size_t rowBytes = static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

/// The JPEG from its first table on: what a lossless transform writes, without the APP segments
/// that carry the metadata.
std::string CodedPart(const std::string& jpeg)
{
    // Skips the two-byte start-of-image marker, which has no length field.
    std::size_t at = 2;
    // Four bytes must remain, because the marker and its length are read from at to at + 3.
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        // 0xE0 to 0xEF are the APP segments and 0xFE is a comment; the first other marker begins
        // the part to compare.
        if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE))
            return jpeg.substr(at);
        // The length is big-endian and counts its own two bytes but not the marker's, hence the
        // extra 2 in the step. A segment at 2 with length 16 puts the next one at 20.
        const std::size_t length =
            (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        at += 2 + length;
    }
    return {};
}

/// The bytes after the TIFF header scrambled, so that its directory no longer reads.
std::string Damaged(std::string bytes)
{
    // The first 8 bytes stay, so the file still begins as a TIFF. XOR with a nonzero value changes
    // each byte it touches, up to offset 399.
    for (std::size_t i = 8; i < bytes.size() && i < 400; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    return bytes;
}

class RotateFile : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (!HasStandardDecoder())
            GTEST_SKIP() << "the standard decoder IDE_ZELStd.qxm is not built";
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        std::filesystem::create_directories(DataFolder());
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp skipped the test, so this also runs when SetUp
        // returned before loading the bundle.
        orquil::lang::UnloadBundle();
        DocumentTest::TearDown();
    }

    std::filesystem::path MakeJpeg(const std::string& name, int width, int height)
    {
        const auto path = DataFolder() / name;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used
        // in a function that returns a path.
        EXPECT_EQ(EncodeDIBToFile(Picture(width, height, 11), MakeFormatId("JPG"), nullptr, U16(path).c_str(), nullptr,
                                  nullptr),
                  0);
        return path;
    }

    // Each page has its own size and seed: 30 x 14 with 0, 38 x 15 with 29, 46 x 16 with 58. Pages
    // that are swapped, repeated or lost therefore can't go unnoticed.
    std::filesystem::path MakeTiff(const std::string& name, int pages)
    {
        const auto path = DataFolder() / name;
        ImageEncoder encoder;
        EXPECT_EQ(encoder.Start(MakeFormatId("TIFF"), U16(path).c_str(), ImageEncoder::ExistingPages::Replace), 0);
        for (int page = 0; page < pages; ++page) {
            const CDIBPtr dib = Picture(30 + page * 8, 14 + page, page * 29);
            // The record only points at the picture's header and bits, so dib has to live until
            // EncodePage returns.
            EncodeImageRecord record{};
            record.header = dib->GetHeader();
            record.bits = dib->GetBits();
            record.pixelFormat = static_cast<std::uint32_t>(dib->GetPixelFormat());
            EXPECT_EQ(encoder.EncodePage(page, 1, &record, nullptr, nullptr, nullptr), 0);
        }
        EXPECT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);
        return path;
    }
};

} // namespace

TEST(RotateTransformCode, AnglesMapToTheQuarterTurnCodes)
{
    // Angles count modulo 360, so 450 gives the code of 90 and 360 that of no turn. Anything but a
    // quarter turn gives -1, as 45 and 91 show.
    const struct {
        std::uint32_t angle;
        std::int32_t code;
    } cases[] = {{0, 0}, {90, 5}, {180, 6}, {270, 7}, {360, 0}, {450, 5}, {45, -1}, {91, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(LosslessTransformCode(c.angle), c.code) << c.angle;
    // The index is the EXIF orientation. 1 is already upright and gives 0; 0 and 9 lie outside the
    // range 1 to 8 and give -1. Orientations 6, 3 and 8 give 5, 6 and 7, the same codes as turns
    // by 90, 180 and 270.
    const std::int32_t upright[] = {-1, 0, 1, 6, 2, 3, 5, 4, 7, -1};
    for (int orientation = 0; orientation <= 9; ++orientation)
        EXPECT_EQ(UprightTransformCode(orientation), upright[orientation]) << orientation;
}

TEST_F(RotateFile, AnAlignedJpegTurnsLosslesslyAsJpegtranDoes)
{
    if (!HaveProgram("/usr/bin/exiftool") || !HaveProgram("/usr/bin/jpegtran"))
        GTEST_SKIP() << "exiftool or jpegtran is not installed";
    const struct {
        std::uint32_t angle;
        const char* jpegtranAngle;
    } cases[] = {{90, "90"}, {180, "180"}, {270, "270"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // Both sides are multiples of 16, so the picture has no partial blocks at its edges and
        // jpegtran's -perfect, which refuses such blocks, can succeed.
        const auto path = MakeJpeg("photo.jpg", 64, 48);
        // Plants metadata that the turn has to update: an orientation that isn't upright, the
        // unturned size and another program's name. With -n the orientation is given as a number.
        RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", "-ExifImageWidth=64",
                    "-ExifImageHeight=48", "-Software=Camera", path.string()});
        // The reference lies outside the data folder, so the later listing of that folder shows
        // only what the turn left there.
        const auto reference = DataFolder().parent_path() / "reference.jpg";
        // This has to run before the turn, which replaces the very file jpegtran reads here.
        RunProgram({"/usr/bin/jpegtran", "-rotate", c.jpegtranAngle, "-perfect", "-copy", "all", "-outfile",
                    reference.string(), path.string()});
        ASSERT_TRUE(std::filesystem::exists(reference));
        // A fixed, recognisable creation time shows whether the file that takes the original's
        // place carries it over.
        const FILETIME created{0x12345678, 0x01D00000};
        ASSERT_TRUE(SetFileCreationTime(U16(path), created));

        const RotateImageFileResult result = RotateImageFileInPlace(U16(path), c.angle);

        ASSERT_TRUE(result.done);
        EXPECT_EQ(result.road, RotateRoad::Lossless) << "a JPEG is never decoded";
        // Whole files would differ, since jpegtran copies the metadata as it is while the turn
        // rewrites it; only the part after the metadata segments is compared.
        EXPECT_EQ(CodedPart(Bytes(path)), CodedPart(Bytes(reference))) << "the coded picture is jpegtran's";
        // The # suffix asks exiftool for the number instead of its description. The expected value
        // is 1 for each angle, although the file started with 6.
        EXPECT_EQ(ExiftoolValue(path, "Orientation#"), "1");
        // A quarter turn swaps the stored size from 64 x 48 to 48 x 64; a half turn keeps it.
        const bool quarter = c.angle != 180;
        EXPECT_EQ(ExiftoolValue(path, "ExifImageWidth"), quarter ? "48" : "64");
        EXPECT_EQ(ExiftoolValue(path, "ExifImageHeight"), quarter ? "64" : "48");
        EXPECT_EQ(ExiftoolValue(path, "Software"), "Orquil Vantor 7");
        EXPECT_EQ(ExiftoolValue(path, "ModifyDate"), orquil::text::Utf16ToUtf8(result.dateTime));
        EXPECT_EQ(ExiftoolValue(path, "SubSecTime"), orquil::text::Utf16ToUtf8(result.subSecTime));
        // An EXIF date such as 2001:02:03 04:05:06 has 19 characters.
        EXPECT_EQ(result.dateTime.size(), 19u);
        const std::optional<FILETIME> kept = GetFileCreationTime(U16(path));
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->dwLowDateTime, created.dwLowDateTime);
        EXPECT_EQ(kept->dwHighDateTime, created.dwHighDateTime);
        EXPECT_EQ(Names(DataFolder()), std::vector<std::string>{"photo.jpg"}) << "no temporary file is left";
        std::filesystem::remove(path);
        std::filesystem::remove(reference);
    }
}

TEST_F(RotateFile, AJpegTurnsUprightByItsOrientationAsJpegtranDoes)
{
    if (!HaveProgram("/usr/bin/exiftool") || !HaveProgram("/usr/bin/jpegtran"))
        GTEST_SKIP() << "exiftool or jpegtran is not installed";
    // Pairs each orientation with the jpegtran switches that undo it. Orientation 1 is absent
    // because it needs no turn.
    const struct {
        int orientation;
        std::vector<std::string> jpegtran;
    } cases[] = {
        {2, {"-flip", "horizontal"}}, {3, {"-rotate", "180"}}, {4, {"-flip", "vertical"}}, {5, {"-transpose"}},
        {6, {"-rotate", "90"}},       {7, {"-transverse"}},    {8, {"-rotate", "270"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const auto path = MakeJpeg("photo.jpg", 64, 48);
        RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-n",
                    "-Orientation=" + std::to_string(c.orientation), path.string()});
        const auto reference = DataFolder().parent_path() / "reference.jpg";
        std::vector<std::string> argv{"/usr/bin/jpegtran"};
        // The transform takes one word or two, so the command line is assembled in parts around
        // it.
        argv.insert(argv.end(), c.jpegtran.begin(), c.jpegtran.end());
        argv.insert(argv.end(), {"-perfect", "-outfile", reference.string(), path.string()});
        RunProgram(argv);
        ASSERT_TRUE(std::filesystem::exists(reference));

        // The orientation comes from the caller as an argument; here it equals the one just
        // written into the file.
        const RotateImageFileResult result = TurnJpegUprightInPlace(U16(path), c.orientation);

        ASSERT_TRUE(result.done);
        EXPECT_EQ(result.road, RotateRoad::Lossless);
        EXPECT_EQ(CodedPart(Bytes(path)), CodedPart(Bytes(reference)));
        EXPECT_EQ(ExiftoolValue(path, "Orientation#"), "1");
        std::filesystem::remove(path);
        std::filesystem::remove(reference);
    }
    // Orientation 6 would be a valid turn for a JPEG, so the refusal here comes from the file's
    // format, and the file must keep its bytes.
    const auto tiff = MakeTiff("scan.tif", 1);
    const std::string before = Bytes(tiff);
    EXPECT_FALSE(TurnJpegUprightInPlace(U16(tiff), 6).done) << "only a JPEG takes the lossless road";
    EXPECT_EQ(Bytes(tiff), before);
}

TEST_F(RotateFile, AJpegWithPartialEdgeBlocksTurnsWholeThroughThePlugIn)
{
    // 61 x 45 leaves partial blocks on the right and bottom edges, which no turn can move whole:
    // the plug-in encodes the turned picture again rather than fail or cut an edge.
    const struct {
        std::uint32_t angle;
    } cases[] = {{90}, {180}, {270}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const auto path = MakeJpeg("ragged.jpg", 61, 45);
        const RotateImageFileResult result = RotateImageFileInPlace(U16(path), c.angle);
        ASSERT_TRUE(result.done);
        // Lossless names the road through the plug-in, and it's expected even here, where the
        // picture gets encoded again.
        EXPECT_EQ(result.road, RotateRoad::Lossless) << "the plug-in's road, not the host's decode";
        // Encoding again rules out a byte comparison with jpegtran, so the test decodes the result
        // and checks its size, which a cut edge would change.
        const std::vector<CDIBPtr> after = DecodePages(path);
        ASSERT_EQ(after.size(), 1u);
        const SIZE expected = GetRotatedSize(61, 45, c.angle);
        EXPECT_EQ(after[0]->GetWidth(), expected.cx);
        EXPECT_EQ(after[0]->GetHeight(), expected.cy);
        EXPECT_EQ(Names(DataFolder()), std::vector<std::string>{"ragged.jpg"});
        std::filesystem::remove(path);
    }
}

// The turn's new file is named without making a file first: the name has the shape of the other
// rewrites' names and nothing stands there.
TEST_F(RotateFile, TheNewFilesNameIsFoundWithoutMakingAFile)
{
    const auto path = MakeJpeg("photo.jpg", 32, 32);
    const std::string name = orquil::imageio::UnusedNameBeside(path.string());
    const std::filesystem::path named(name);
    EXPECT_EQ(named.parent_path(), path.parent_path());
    EXPECT_EQ(named.extension(), ".jpg");
    EXPECT_TRUE(named.stem().string().starts_with("zel"));
    // Nine characters: the prefix zel and six more.
    EXPECT_EQ(named.stem().string().size(), 9u);
    // symlink_status doesn't follow links, so even a link that points nowhere would count as a
    // taken name.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(named)));
    EXPECT_EQ(Names(DataFolder()), std::vector<std::string>{"photo.jpg"});
}

TEST_F(RotateFile, AReadOnlyFileStaysReadOnly)
{
    const struct {
        const char* name;
        RotateRoad road;
    } cases[] = {{"photo.jpg", RotateRoad::Lossless}, {"scan.tif", RotateRoad::Decoded}};
    // The extension picks the maker, so that one case runs through each road.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = std::string(c.name).ends_with(".jpg") ? MakeJpeg(c.name, 32, 32) : MakeTiff(c.name, 1);
        // Write permission goes only after the file is made. Replacing or deleting a file needs
        // write permission on its folder, not on the file, so the turn and the later remove can
        // still work.
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        const RotateImageFileResult result = RotateImageFileInPlace(U16(path), 90);
        EXPECT_TRUE(result.done);
        EXPECT_EQ(result.road, c.road);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask strips the file type bits from st_mode and leaves the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0444u);
        std::filesystem::remove(path);
    }
}

TEST_F(RotateFile, EveryPageOfATiffIsTurnedInOrder)
{
    const auto path = MakeTiff("three.tif", 3);
    // The pages are decoded before the turn, because the turn overwrites their only copy.
    const std::vector<CDIBPtr> before = DecodePages(path);
    ASSERT_EQ(before.size(), 3u);

    const RotateImageFileResult result = RotateImageFileInPlace(U16(path), 270);

    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.road, RotateRoad::Decoded);
    const std::vector<CDIBPtr> after = DecodePages(path);
    ASSERT_EQ(after.size(), 3u);
    // Each page is checked against the same page turned in memory, so both the pixels and the page
    // order must hold. The exact comparison relies on the TIFF giving back the pixels it was
    // given.
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(SamePixels(after[i], RotateDIB90(before[i], 270, nullptr, nullptr, 0.0, 1.0))) << "page " << i;
    EXPECT_EQ(Names(DataFolder()), std::vector<std::string>{"three.tif"});
}

TEST_F(RotateFile, AFreeAngleTurnsThroughDecodingIntoTheTurnedBoundingBox)
{
    const struct {
        const char* name;
        // 370 is a full turn plus 10 degrees, so it remains a free angle and even a JPEG has to be
        // decoded.
        std::uint32_t angle;
    } cases[] = {{"tilted.jpg", 45}, {"slight.tif", 10}, {"past-a-turn.jpg", 370}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool jpeg = std::string(c.name).ends_with(".jpg");
        const auto path = jpeg ? MakeJpeg(c.name, 64, 32) : MakeTiff(c.name, 1);
        const std::vector<CDIBPtr> before = DecodePages(path);
        ASSERT_EQ(before.size(), 1u);
        const RotateImageFileResult result = RotateImageFileInPlace(U16(path), c.angle);
        ASSERT_TRUE(result.done);
        EXPECT_EQ(result.road, RotateRoad::Decoded);
        const std::vector<CDIBPtr> after = DecodePages(path);
        ASSERT_EQ(after.size(), 1u);
        // The angle is reduced to below 360 first, so 370 is expected to give the same box as 10.
        // The sizes come from the decoded original, not from the numbers passed to the makers.
        const SIZE expected = GetRotatedSize(before[0]->GetWidth(), before[0]->GetHeight(), c.angle % 360);
        EXPECT_EQ(after[0]->GetWidth(), expected.cx);
        EXPECT_EQ(after[0]->GetHeight(), expected.cy);
        EXPECT_EQ(Names(DataFolder()), std::vector<std::string>{c.name});
        std::filesystem::remove(path);
    }
}

TEST_F(RotateFile, ABlockedReplaceLeavesTheOriginalByteForByte)
{
    // Takes the place of the rename call and fails each time with a permission error, as the
    // system call would. The unary plus turns the lambda into a plain function pointer, which
    // works only while it captures nothing.
    const auto blocked = +[](const char*, const char*) {
        errno = EACCES;
        return -1;
    };
    RotateImageFileOptions options;
    options.rename = blocked;
    // Runs once with a JPEG and once with a two-page TIFF, so the failing replace is met on both
    // roads.
    for (const bool jpeg : {true, false}) {
        const auto path = jpeg ? MakeJpeg("photo.jpg", 32, 16) : MakeTiff("scan.tif", 2);
        SCOPED_TRACE(path.filename().string());
        const std::string before = Bytes(path);
        EXPECT_FALSE(RotateImageFileInPlace(U16(path), 90, options).done);
        EXPECT_EQ(Bytes(path), before);
        // By the time of the rename the turned file has been written, so a single name in the
        // folder shows it was removed again.
        EXPECT_EQ(Names(DataFolder()), std::vector<std::string>{path.filename().string()});
        std::filesystem::remove(path);
    }
}

TEST_F(RotateFile, DamagedFilesFailWithTheOriginalUntouched)
{
    // The good files are kept only as bytes and deleted at once, so each case below finds the
    // folder empty.
    const std::string jpeg = Bytes(MakeJpeg("good.jpg", 64, 48));
    const std::string tiff = Bytes(MakeTiff("good.tif", 2));
    std::filesystem::remove(DataFolder() / "good.jpg");
    std::filesystem::remove(DataFolder() / "good.tif");
    std::string scrambled = jpeg;
    // Puts 0xFF, the byte that introduces a marker, at each seventh position from the middle on.
    // The headers in the first half and the final two bytes stay, so the damage lies inside the
    // coded data.
    for (std::size_t i = scrambled.size() / 2; i < scrambled.size() - 2; i += 7)
        scrambled[i] = static_cast<char>(0xFF);
    const struct {
        const char* name;
        std::string bytes;
        std::uint32_t angle;
    } cases[] = {
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), 90},
        {"header-only.jpg", jpeg.substr(0, 300), 180},
        {"scrambled.jpg", scrambled, 270},
        {"empty.jpg", std::string(), 90},
        {"cut.tif", tiff.substr(0, tiff.size() / 2), 90},
        {"damaged.tif", Damaged(tiff), 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = DataFolder() / c.name;
        // The temporary stream closes at the end of this statement, so all bytes are on file
        // before the turn opens it.
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_FALSE(RotateImageFileInPlace(U16(path), c.angle).done);
        // Compares with the damaged bytes themselves: a failed turn must neither repair nor
        // shorten the file.
        EXPECT_EQ(Bytes(path), c.bytes);
        EXPECT_EQ(Names(DataFolder()), std::vector<std::string>{c.name});
        std::filesystem::remove(path);
    }
    // A path with no file behind it has to come back as not done, like the damaged files.
    EXPECT_FALSE(RotateImageFileInPlace(U16(DataFolder() / "missing.jpg"), 90).done);
}
