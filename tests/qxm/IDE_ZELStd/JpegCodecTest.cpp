// JPEG decoding against libjpeg-turbo's own djpeg at every DCT scale, CMYK, and the encoder's
// quality at 90.

#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/IDE_ZELStd/JpegTransform.h"

#include "QxmTestSupport.h"
#include "qxm/ImageKit/MetadataChains.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace orquil::qxm {
namespace {

using test::ReadBytes;
using test::RunProgram;

// djpeg's PPM/PGM output as RGBA 16-bit.
test::Rgba16Image ReadPnm(const std::string& bytes)
{
    test::Rgba16Image image;
    char magic[3] = {};
    int maxval = 0, consumed = 0;
    if (std::sscanf(bytes.c_str(), "%2s %d %d %d%n", magic, &image.width, &image.height, &maxval, &consumed) != 4)
        return {};
    const bool grey = std::string(magic) == "P5";
    const std::size_t channels = grey ? 1 : 3;
    const std::size_t start = static_cast<std::size_t>(consumed) + 1;
    if (bytes.size() < start + channels * image.width * image.height)
        return {};
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * image.height; ++i)
        for (std::size_t c = 0; c < 4; ++c)
            image.pixels[i * 4 + c] =
                c == 3 ? 65535 : static_cast<std::uint8_t>(bytes[start + i * channels + (grey ? 0 : c)]) * 257;
    return image;
}

class JpegDecodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::HaveProgram("/usr/bin/cjpeg") || !test::HaveProgram("/usr/bin/djpeg") ||
            !test::HaveProgram("/usr/bin/convert"))
            GTEST_SKIP() << "libjpeg-turbo tools or ImageMagick missing";
    }
    orquil::test::ScopedTempDir m_dir;

    // A JPEG made by cjpeg from a synthetic picture.
    std::filesystem::path MakeJpeg(const std::string& name, std::int32_t width, std::int32_t height,
                                   const std::vector<std::string>& options)
    {
        const auto pam = m_dir.path() / (name + ".pam");
        const auto ppm = m_dir.path() / (name + ".ppm");
        const auto jpg = m_dir.path() / (name + ".jpg");
        test::WritePam(pam, test::MakeTestPicture(width, height, false), false);
        RunProgram({"/usr/bin/convert", pam.string(), "-depth", "8", ppm.string()});
        std::vector<std::string> argv = {"/usr/bin/cjpeg"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-outfile", jpg.string(), ppm.string()});
        RunProgram(argv);
        return jpg;
    }
};

TEST_F(JpegDecodeTest, MatchesDjpegAtEveryScale)
{
    struct Case {
        const char* name;
        std::int32_t width, height;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"baseline420", 333, 217, {"-quality", "85"}},
        {"progressive", 256, 190, {"-progressive", "-quality", "75"}},
        {"grey", 161, 97, {"-grayscale"}},
        {"h2v1", 128, 65, {"-sample", "2x1"}},
        {"restart", 200, 120, {"-restart", "2", "-optimize"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto jpg = MakeJpeg(c.name, c.width, c.height, c.options);
        const std::vector<std::uint8_t> bytes = ReadBytes(jpg);
        ASSERT_FALSE(bytes.empty());
        JpegDecoder decoder;
        ASSERT_EQ(decoder.Open(bytes), kCodecOk);
        for (int denominator : {1, 2, 4, 8}) {
            SCOPED_TRACE(denominator);
            const std::int32_t wantedWidth = (c.width + denominator - 1) / denominator;
            const std::int32_t wantedHeight = (c.height + denominator - 1) / denominator;
            EXPECT_EQ(JpegDecoder::ScaleDenominatorFor(c.width, c.height, wantedWidth, wantedHeight), denominator);
            DibBuffer dib;
            ASSERT_EQ(
                decoder.DecodePage(0, denominator == 1 ? 0 : wantedWidth, denominator == 1 ? 0 : wantedHeight, dib),
                kCodecOk);
            const std::string reference =
                RunProgram({"/usr/bin/djpeg", "-scale", "1/" + std::to_string(denominator), jpg.string()});
            const test::Rgba16Image expected = ReadPnm(reference);
            ASSERT_GT(expected.width, 0);
            EXPECT_EQ(test::FirstDifference(test::ToRgba16(dib), expected), "");
            EXPECT_EQ(dib.BitCount(), std::string(c.name) == "grey" ? 8 : 24);
        }
    }
}

TEST_F(JpegDecodeTest, ScaleNeverGoesBelowTheWantedSize)
{
    EXPECT_EQ(JpegDecoder::ScaleDenominatorFor(4000, 3000, 0, 0), 1);
    EXPECT_EQ(JpegDecoder::ScaleDenominatorFor(4000, 3000, 500, 375), 8);
    EXPECT_EQ(JpegDecoder::ScaleDenominatorFor(4000, 3000, 501, 375), 4);
    EXPECT_EQ(JpegDecoder::ScaleDenominatorFor(4000, 3000, 1001, 10), 2);
    EXPECT_EQ(JpegDecoder::ScaleDenominatorFor(4000, 3000, 2001, 10), 1);
    EXPECT_EQ(JpegDecoder::ScaleDenominatorFor(4000, 3000, 200, 0), 1);
}

TEST_F(JpegDecodeTest, ThumbnailRequestsGetTheSmallestScaleThatCoversThem)
{
    // Camera sizes and the boxes the image document asks for (the picture fitted into the box).
    struct Case {
        std::int32_t width, height, wantedWidth, wantedHeight, denominator;
    };
    const Case cases[] = {
        {6000, 4000, 160, 107, 8},   {4000, 6000, 107, 160, 8},
        {6000, 4000, 750, 500, 8},   {6000, 4000, 751, 500, 4},
        {6000, 4000, 1500, 1000, 4}, {6000, 4000, 1920, 1280, 2},
        {6000, 4000, 3001, 2001, 1}, {6001, 4001, 751, 501, 8},
        {6001, 4001, 752, 501, 4},   {5184, 3456, 256, 171, 8},
        {4032, 3024, 1024, 768, 2},  {100, 60, 13, 8, 8},
        {100, 60, 14, 8, 4},         {7, 5, 1, 1, 8},
        {4000, 3000, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JpegDecoder::ScaleDenominatorFor(c.width, c.height, c.wantedWidth, c.wantedHeight), c.denominator)
            << c.width << "x" << c.height << " for " << c.wantedWidth << "x" << c.wantedHeight;
    // And the decode delivers exactly that scale's size, which covers the wanted one.
    const std::vector<std::uint8_t> bytes = ReadBytes(MakeJpeg("scaled", 601, 403, {"-quality", "80"}));
    JpegDecoder decoder;
    ASSERT_EQ(decoder.Open(bytes), kCodecOk);
    const std::int32_t sizes[][4] = {{76, 51, 76, 51}, {77, 51, 151, 101}, {160, 107, 301, 202}};
    for (const auto& size : sizes) {
        DibBuffer dib;
        ASSERT_EQ(decoder.DecodePage(0, size[0], size[1], dib), kCodecOk);
        EXPECT_EQ(dib.Width(), size[2]) << size[0];
        EXPECT_EQ(dib.Height(), size[3]) << size[0];
    }
}

// A solid-colour JPEG from the encoder: 24-bit blue, green, red, or 8-bit grey when grey is set.
std::vector<std::uint8_t> SolidJpeg(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                                    std::array<std::uint8_t, 3> bgr, bool grey = false)
{
    DibBuffer dib;
    EXPECT_TRUE(dib.Create(width, height, grey ? 8 : 24, BI_RGB, grey ? 256 : 0));
    if (grey)
        dib.SetGreyPalette();
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            if (grey)
                dib.Row(y)[x] = bgr[1];
            else
                std::copy(bgr.begin(), bgr.end(), dib.Row(y) + 3 * x);
        }
    JpegEncoder encoder;
    EncodeOptions options;
    EXPECT_EQ(encoder.Start(path), kCodecOk);
    EXPECT_EQ(encoder.AddPage({dib.Header(), grey ? dib.Colors() : nullptr, dib.Bits(), nullptr}, options), kCodecOk);
    EXPECT_EQ(encoder.Finish(), kCodecOk);
    return ReadBytes(path);
}

TEST_F(JpegDecodeTest, AnEmbeddedThumbnailStandsInOnlyWhenItShowsTheWholePageLargeEnough)
{
    const auto folder = m_dir.path();
    const std::vector<std::uint8_t> page = SolidJpeg(folder / "page.jpg", 96, 64, {0, 0, 250});
    const std::vector<std::uint8_t> blue = SolidJpeg(folder / "blue.jpg", 48, 32, {250, 0, 0});
    const std::vector<std::uint8_t> barred = SolidJpeg(folder / "barred.jpg", 48, 36, {250, 0, 0});
    const std::vector<std::uint8_t> grey = SolidJpeg(folder / "grey.jpg", 48, 32, {0, 128, 0}, true);
    std::vector<std::uint8_t> cut(blue.begin(), blue.begin() + static_cast<std::ptrdiff_t>(blue.size() / 3));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> thumbnail;
        std::int32_t wantedWidth, wantedHeight;
        bool used;
    };
    const Case cases[] = {
        {"exact size", blue, 48, 32, true},
        {"larger than wanted", blue, 40, 27, true},
        {"a pixel too small", blue, 49, 33, false},
        {"bars above and below", barred, 40, 27, false},
        {"grey for a colour page", grey, 40, 27, false},
        {"cut short", cut, 24, 16, false},
        {"not a JPEG", {1, 2, 3, 4, 5, 6}, 24, 16, false},
        {"native size asked", blue, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> file =
            orquil::test::JpegWithExif(page, orquil::test::ExifWithJpegThumbnail(c.thumbnail));
        JpegDecoder decoder;
        ASSERT_EQ(decoder.Open(file), kCodecOk);
        DibBuffer dib;
        const std::int32_t result = decoder.DecodeEmbeddedThumbnail(0, c.wantedWidth, c.wantedHeight, dib);
        ASSERT_EQ(result, c.used ? kCodecOk : kCodecUnsupported);
        if (c.used) {
            EXPECT_EQ(dib.Width(), 48);
            EXPECT_EQ(dib.Height(), 32);
            EXPECT_GT(dib.Row(10)[30], 200); // blue: the thumbnail, not the red page
        } else {
            EXPECT_TRUE(dib.IsEmpty());
        }
        // The page itself still decodes as before.
        ASSERT_EQ(decoder.DecodePage(0, 48, 32, dib), kCodecOk);
        EXPECT_GT(dib.Row(10)[32], 200);
    }
    JpegDecoder plain;
    ASSERT_EQ(plain.Open(page), kCodecOk);
    DibBuffer dib;
    EXPECT_EQ(plain.DecodeEmbeddedThumbnail(0, 10, 7, dib), kCodecUnsupported);
}

TEST(ExifThumbnail, FoundOnlyInsideTheBlock)
{
    const std::vector<std::uint8_t> thumbnail = {0xFF, 0xD8, 0xFF, 0xD9};
    const std::vector<std::uint8_t> block = orquil::test::ExifWithJpegThumbnail(thumbnail);
    const std::span<const std::uint8_t> found = ExifJpegThumbnail(block);
    EXPECT_EQ(std::vector<std::uint8_t>(found.begin(), found.end()), thumbnail);
    // Cut at every length: whatever is found lies inside what is there.
    for (std::size_t size = 0; size < block.size(); ++size) {
        const std::span<const std::uint8_t> part(block.data(), size);
        const std::span<const std::uint8_t> inside = ExifJpegThumbnail(part);
        EXPECT_TRUE(inside.empty()) << size;
    }
    std::vector<std::uint8_t> farAway = block;
    farAway[63] = 0xFF; // the length's high byte: far past the block
    EXPECT_TRUE(ExifJpegThumbnail(farAway).empty());
    EXPECT_TRUE(ExifJpegThumbnail({}).empty());
}

TEST_F(JpegDecodeTest, CmykFilesBecomeRgb)
{
    // Solid patches: ImageMagick writes Adobe-style inverted CMYK.
    const auto jpg = m_dir.path() / "cmyk.jpg";
    RunProgram({"/usr/bin/convert", "-size", "32x16", "xc:rgb(255,0,0)", "-size", "32x16", "xc:rgb(0,0,255)", "-append",
                "-colorspace", "CMYK", "-quality", "100", jpg.string()});
    const std::vector<std::uint8_t> bytes = ReadBytes(jpg);
    JpegDecoder decoder;
    ASSERT_EQ(decoder.Open(bytes), kCodecOk);
    DibBuffer dib;
    ASSERT_EQ(decoder.DecodePage(0, 0, 0, dib), kCodecOk);
    ASSERT_EQ(dib.BitCount(), 24);
    const std::uint8_t* top = dib.Row(4) + 3 * 10;
    const std::uint8_t* bottom = dib.Row(28) + 3 * 10;
    EXPECT_NEAR(top[2], 255, 3);
    EXPECT_NEAR(top[1], 0, 3);
    EXPECT_NEAR(top[0], 0, 3);
    EXPECT_NEAR(bottom[0], 255, 3);
    EXPECT_NEAR(bottom[2], 0, 3);
}

TEST(JpegEncodeTest, QualityNinetyKeepsPsnrAboveThirtyEight)
{
    orquil::test::ScopedTempDir dir;
    // Smooth shading with some texture, like a photograph rather than a test chart.
    DibBuffer source;
    ASSERT_TRUE(source.Create(320, 240, 24));
    for (std::int32_t y = 0; y < 240; ++y)
        for (std::int32_t x = 0; x < 320; ++x) {
            std::uint8_t* p = source.Row(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 23.0) * std::cos(y / 31.0));
            p[1] = static_cast<std::uint8_t>(x * 255 / 319);
            p[2] = static_cast<std::uint8_t>(120 + 60 * std::sin((x + y) / 9.0) + ((x * 7 + y * 13) % 17));
        }
    JpegEncoder encoder;
    const auto file = dir.path() / "q90.jpg";
    ASSERT_EQ(encoder.Start(file), kCodecOk);
    EncodeOptions options;
    options.quality = 90;
    ASSERT_EQ(encoder.AddPage({source.Header(), nullptr, source.Bits(), nullptr}, options), kCodecOk);
    ASSERT_EQ(encoder.Finish(), kCodecOk);
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    JpegDecoder decoder;
    ASSERT_EQ(decoder.Open(bytes), kCodecOk);
    DibBuffer decoded;
    ASSERT_EQ(decoder.DecodePage(0, 0, 0, decoded), kCodecOk);
    EXPECT_GE(test::Psnr(test::ToRgba16(source), test::ToRgba16(decoded)), 38.0);
}

// The host hands the encoder a temporary file it made and moves afterwards: the encoder writes
// into that file itself, with no second temporary beside it.
TEST(JpegEncodeTest, WritesIntoTheHostsTemporaryFileInPlace)
{
    orquil::test::ScopedTempDir dir;
    const auto file = dir.path() / "ZELhost.tmp";
    { std::ofstream(file) << ""; }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    DibBuffer source;
    ASSERT_TRUE(source.Create(16, 8, 24));
    JpegEncoder encoder;
    encoder.SetHostTemporary(true);
    ASSERT_EQ(encoder.Start(file), kCodecOk);
    ASSERT_EQ(encoder.AddPage({source.Header(), nullptr, source.Bits(), nullptr}, EncodeOptions{}), kCodecOk);
    ASSERT_EQ(encoder.Finish(), kCodecOk);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_GT(after.st_size, 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"ZELhost.tmp"});

    // A link in the temporary file's place is refused rather than written through.
    const auto link = dir.path() / "ZELlink.tmp";
    std::filesystem::create_symlink(file, link);
    JpegEncoder refused;
    refused.SetHostTemporary(true);
    EXPECT_NE(refused.Start(link), kCodecOk);
    EXPECT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(after.st_size));
}

// The host's fresh, empty file is written as it stands: a truncate of it, though it cuts nothing,
// makes the file system write the file out at its close instead of at the host's sync of the batch.
// A host file that already holds bytes is still cut, so no old tail follows shorter new bytes. Seen
// through the file's change events: a truncate is reported as a change before anything is written.
TEST(HostTemporaryWriteTest, AFreshFileIsNotTruncatedAndAFullOneIsCutToTheNewBytes)
{
    struct Case {
        const char* name;
        std::string before;
        bool changedByOpen;
    };
    const Case cases[] = {
        {"the host's fresh empty file", "", false},
        {"a file left holding a longer old version", "old bytes, longer than the new ones", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orquil::test::ScopedTempDir dir;
        const auto file = dir.path() / "ZELhost.tmp";
        { std::ofstream(file, std::ios::binary) << c.before; }
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(events, 0);
        ASSERT_GE(::inotify_add_watch(events, file.c_str(), IN_MODIFY), 0);

        SafeFileWriter writer;
        writer.SetHostTemporary(true);
        ASSERT_TRUE(writer.Open(file));
        alignas(inotify_event) char buffer[4096];
        const bool changed = ::read(events, buffer, sizeof buffer) > 0;
        ::close(events);
        EXPECT_EQ(changed, c.changedByOpen);

        const std::string fresh = "new";
        ASSERT_TRUE(writer.Write(fresh.data(), fresh.size()));
        ASSERT_TRUE(writer.Commit());
        const std::vector<std::uint8_t> bytes = ReadBytes(file);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), fresh);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

// A replacement made beside the file and renamed over it keeps the old file's user attributes (the
// hidden mark, the kept creation time, what other programs set); a new file's own value stands.
TEST(SafeFileWriterTest, AReplacementKeepsTheOldFilesUserAttributes)
{
    orquil::test::ScopedTempDir dir;
    const auto file = dir.path() / "photo.jpg";
    { std::ofstream(file, std::ios::binary) << "old"; }
    if (::setxattr(file.c_str(), "user.hidden", "1", 1, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_EQ(::setxattr(file.c_str(), "user.other", "kept", 4, 0), 0);

    SafeFileWriter writer;
    ASSERT_TRUE(writer.Open(file));
    ASSERT_EQ(::fsetxattr(writer.Descriptor(), "user.other", "new", 3, 0), 0);
    const std::string fresh = "new bytes";
    ASSERT_TRUE(writer.Write(fresh.data(), fresh.size()));
    ASSERT_TRUE(writer.Commit());

    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), fresh);
    char value[16] = {};
    ASSERT_EQ(::getxattr(file.c_str(), "user.hidden", value, sizeof value), 1);
    EXPECT_EQ(value[0], '1');
    ASSERT_EQ(::getxattr(file.c_str(), "user.other", value, sizeof value), 3);
    EXPECT_EQ(std::string(value, 3), "new");
}

// A lossless turn turns the EXIF thumbnail with the picture: every transform, the thumbnail's
// size and pixels as the same transform gives them on their own.
TEST(JpegTransformTest, TheExifThumbnailIsTurnedWithThePicture)
{
    orquil::test::ScopedTempDir dir;
    const auto encode = [&](const char* name, std::int32_t width, std::int32_t height) {
        DibBuffer dib;
        EXPECT_TRUE(dib.Create(width, height, 24));
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                // A bright corner block: where it lands tells the turn apart.
                const bool corner = x < width / 4 && y < height / 4;
                dib.Row(y)[3 * x] = static_cast<std::uint8_t>(corner ? 250 : 20);
                dib.Row(y)[3 * x + 1] = static_cast<std::uint8_t>(x * 4);
                dib.Row(y)[3 * x + 2] = static_cast<std::uint8_t>(y * 4);
            }
        JpegEncoder encoder;
        EXPECT_EQ(encoder.Start(dir.path() / name), kCodecOk);
        EXPECT_EQ(encoder.AddPage({dib.Header(), nullptr, dib.Bits(), nullptr}, EncodeOptions{}), kCodecOk);
        EXPECT_EQ(encoder.Finish(), kCodecOk);
        return ReadBytes(dir.path() / name);
    };
    const std::vector<std::uint8_t> thumbnail = encode("thumbnail.jpg", 48, 32);
    const std::vector<std::uint8_t> file =
        orquil::test::JpegWithExif(encode("page.jpg", 96, 64), orquil::test::ExifWithJpegThumbnail(thumbnail));
    const auto pixels = [](std::span<const std::uint8_t> jpeg) {
        JpegDecoder decoder;
        DibBuffer dib;
        EXPECT_EQ(decoder.Open(jpeg), kCodecOk);
        EXPECT_EQ(decoder.DecodePage(0, 0, 0, dib), kCodecOk);
        return dib;
    };
    for (std::int32_t code = 1; code <= kJpegTransformLast; ++code) {
        SCOPED_TRACE(code);
        std::vector<std::uint8_t> turned;
        ASSERT_EQ(TransformJpeg(file, code, turned), kCodecOk);
        JpegDecoder decoder;
        ASSERT_EQ(decoder.Open(turned), kCodecOk);
        MetadataBlocks blocks;
        ASSERT_EQ(decoder.GetMetadata(0, blocks), kCodecOk);
        const std::span<const std::uint8_t> carried = ExifJpegThumbnail(blocks.exif);
        ASSERT_FALSE(carried.empty());
        std::vector<std::uint8_t> alone;
        ASSERT_EQ(TransformJpeg(thumbnail, code, alone), kCodecOk);
        const DibBuffer got = pixels(carried), expected = pixels(alone);
        const bool swapped = code >= 3 && code != 6;
        EXPECT_EQ(got.Width(), swapped ? 32 : 48);
        ASSERT_EQ(got.Width(), expected.Width());
        ASSERT_EQ(got.Height(), expected.Height());
        for (std::int32_t y = 0; y < got.Height(); ++y)
            ASSERT_EQ(std::memcmp(got.Row(y), expected.Row(y), 3 * static_cast<std::size_t>(got.Width())), 0)
                << "row " << y;
        // The picture itself is turned as before.
        const DibBuffer page = pixels(turned);
        EXPECT_EQ(page.Width(), swapped ? 64 : 96);
    }
}

// Every transform of a JPEG of any size succeeds and keeps the whole picture: sizes of whole
// blocks are rearranged losslessly; a partial edge block (a side that is no multiple of the block,
// as with most camera pictures) is kept by encoding the picture again at the file's quality, with
// its EXIF data and thumbnail turned along.
TEST(JpegTransformTest, EveryTransformOfAnySizeKeepsTheWholePicture)
{
    orquil::test::ScopedTempDir dir;
    const auto encode = [&](std::int32_t width, std::int32_t height, std::int32_t quality) {
        DibBuffer dib;
        EXPECT_TRUE(dib.Create(width, height, 24));
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                // Smooth ramps, each channel its own way, and a bright corner to tell turns apart.
                const bool corner = x < width / 3 && y < height / 3;
                dib.Row(y)[3 * x] = static_cast<std::uint8_t>(corner ? 230 : 40);
                dib.Row(y)[3 * x + 1] = static_cast<std::uint8_t>(20 + 200 * x / width);
                dib.Row(y)[3 * x + 2] = static_cast<std::uint8_t>(20 + 200 * y / height);
            }
        EncodeOptions options;
        options.quality = quality;
        const auto path = dir.path() / "source.jpg";
        JpegEncoder encoder;
        EXPECT_EQ(encoder.Start(path), kCodecOk);
        EXPECT_EQ(encoder.AddPage({dib.Header(), nullptr, dib.Bits(), nullptr}, options), kCodecOk);
        EXPECT_EQ(encoder.Finish(), kCodecOk);
        return ReadBytes(path);
    };
    const auto decode = [](std::span<const std::uint8_t> jpeg) {
        JpegDecoder decoder;
        DibBuffer dib;
        EXPECT_EQ(decoder.Open(jpeg), kCodecOk);
        EXPECT_EQ(decoder.DecodePage(0, 0, 0, dib), kCodecOk);
        return dib;
    };
    // The sum of the luminance table: the quality the file was coded at, whichever way it is turned.
    const auto luminanceSum = [](std::span<const std::uint8_t> jpeg) {
        for (const JpegSegment& s : JpegHeaderSegments(jpeg))
            if (s.marker == 0xDB && s.payload.size() >= 65 && (s.payload[0] & 0x0F) == 0) {
                int sum = 0;
                for (std::size_t i = 1; i <= 64; ++i)
                    sum += s.payload[i];
                return sum;
            }
        return -1;
    };
    const std::vector<std::uint8_t> thumbnail = encode(24, 16, 80);

    struct Size {
        std::int32_t width, height, quality; // quality 80 codes 4:2:0 (16 by 16 blocks), 95 4:4:4 (8 by 8)
    };
    const Size sizes[] = {{32, 24, 80}, {48, 32, 80}, {37, 21, 80}, {16, 40, 80},
                          {32, 24, 95}, {40, 16, 95}, {21, 13, 95}, {9, 30, 95}};
    // Each transform as a transpose (or none) followed by mirrors of the result.
    struct Transform {
        std::int32_t code;
        bool transpose, mirrorX, mirrorY;
    };
    const Transform transforms[] = {{1, false, true, false}, {2, false, false, true}, {3, true, false, false},
                                    {4, true, true, true},   {5, true, true, false},  {6, false, true, true},
                                    {7, true, false, true}};
    for (const Size& size : sizes) {
        const std::vector<std::uint8_t> file = orquil::test::JpegWithExif(
            encode(size.width, size.height, size.quality), orquil::test::ExifWithJpegThumbnail(thumbnail));
        const DibBuffer original = decode(file);
        for (const Transform& t : transforms) {
            SCOPED_TRACE(testing::Message()
                         << size.width << " x " << size.height << " at " << size.quality << ", code " << t.code);
            std::vector<std::uint8_t> turned;
            ASSERT_EQ(TransformJpeg(file, t.code, turned), kCodecOk);
            const DibBuffer got = decode(turned);
            const std::int32_t width = t.transpose ? size.height : size.width;
            const std::int32_t height = t.transpose ? size.width : size.height;
            ASSERT_EQ(got.Width(), width);
            ASSERT_EQ(std::abs(got.Height()), height);
            long total = 0;
            int worst = 0;
            for (std::int32_t y = 0; y < height; ++y)
                for (std::int32_t x = 0; x < width; ++x) {
                    const std::int32_t u = t.mirrorX ? width - 1 - x : x;
                    const std::int32_t v = t.mirrorY ? height - 1 - y : y;
                    const std::int32_t sx = t.transpose ? v : u;
                    const std::int32_t sy = t.transpose ? u : v;
                    for (int c = 0; c < 3; ++c) {
                        const int d = std::abs(got.Row(y)[3 * x + c] - original.Row(sy)[3 * sx + c]);
                        total += d;
                        worst = std::max(worst, d);
                    }
                }
            EXPECT_LE(static_cast<double>(total) / (3.0 * width * height), 4.0);
            EXPECT_LE(worst, 64);
            EXPECT_EQ(luminanceSum(turned), luminanceSum(file));
            // The metadata goes along, its thumbnail turned with the picture.
            JpegDecoder decoder;
            ASSERT_EQ(decoder.Open(turned), kCodecOk);
            MetadataBlocks blocks;
            ASSERT_EQ(decoder.GetMetadata(0, blocks), kCodecOk);
            const std::span<const std::uint8_t> carried = ExifJpegThumbnail(blocks.exif);
            ASSERT_FALSE(carried.empty());
            EXPECT_EQ(decode(carried).Width(), t.transpose ? 16 : 24);
        }
    }
}

// The lossless transform writes a fresh destination (the host's temporary name) directly, with no
// temporary of its own beside it; an existing file is replaced whole; a refused turn writes nothing.
TEST(JpegTransformTest, WritesFreshNamesDirectlyAndReplacesExistingFilesWhole)
{
    orquil::test::ScopedTempDir dir;
    DibBuffer source;
    ASSERT_TRUE(source.Create(32, 16, 24));
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 32; ++x)
            source.Row(y)[3 * x + 1] = static_cast<std::uint8_t>(x * 8);
    const auto whole = dir.path() / "whole.jpg";
    JpegEncoder encoder;
    ASSERT_EQ(encoder.Start(whole), kCodecOk);
    ASSERT_EQ(encoder.AddPage({source.Header(), nullptr, source.Bits(), nullptr}, EncodeOptions{}), kCodecOk);
    ASSERT_EQ(encoder.Finish(), kCodecOk);
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };

    const auto fresh = dir.path() / "zelfresh.jpg";
    ASSERT_EQ(TransformJpegFile(whole, fresh, 5), kCodecOk);
    JpegDecoder turned;
    const auto freshBytes = ReadBytes(fresh);
    ASSERT_EQ(turned.Open(freshBytes), kCodecOk);
    DibBuffer decoded;
    ASSERT_EQ(turned.DecodePage(0, 0, 0, decoded), kCodecOk);
    EXPECT_EQ(decoded.Width(), 16);
    EXPECT_EQ(std::abs(decoded.Height()), 32);
    EXPECT_EQ(names(), (std::vector<std::string>{"whole.jpg", "zelfresh.jpg"}));

    // An existing file takes the turn whole, through a new file: a reader holding the old one
    // keeps what it had.
    struct stat before {};
    ASSERT_EQ(::stat(fresh.c_str(), &before), 0);
    ASSERT_EQ(TransformJpegFile(whole, fresh, 6), kCodecOk);
    struct stat after {};
    ASSERT_EQ(::stat(fresh.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(names(), (std::vector<std::string>{"whole.jpg", "zelfresh.jpg"}));

    // A picture cut inside its scan is refused, and nothing is written.
    const std::vector<std::uint8_t> wholeBytes = ReadBytes(whole);
    const auto cut = dir.path() / "cut.jpg";
    {
        std::ofstream out(cut, std::ios::binary);
        out.write(reinterpret_cast<const char*>(wholeBytes.data()),
                  static_cast<std::streamsize>(wholeBytes.size() * 3 / 4));
    }
    EXPECT_NE(TransformJpegFile(cut, dir.path() / "zelrefused.jpg", 5), kCodecOk);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "zelrefused.jpg"));

    // A dangling link is no fresh name: nothing is created where it points.
    const auto link = dir.path() / "zellink.jpg";
    std::filesystem::create_symlink(dir.path() / "elsewhere.jpg", link);
    TransformJpegFile(whole, link, 5);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere.jpg"));
}

} // namespace
} // namespace orquil::qxm
