// ID_DCRaw and IE_DNG: a DNG written from a synthetic sensor mosaic develops to the colours it
// was made of, linear DNGs give their pictures back, the camera files give their embedded
// previews (or a clear error), and damaged files fail cleanly.

#include "qxm/ID_DCRaw/RawDecoder.h"
#include "qxm/IE_DNG/DngEncoder.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orquil::qxm {
namespace {

using test::ReadBytes;
using test::RunProgram;

// Four patches in linear light (red, green, blue, mid grey), one per quadrant.
constexpr double kPatches[4][3] = {{0.50, 0.08, 0.04}, {0.06, 0.40, 0.10}, {0.05, 0.09, 0.45}, {0.18, 0.18, 0.18}};
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kBlack = 64;
constexpr int kWhite = 4095;

int PatchAt(int x, int y)
{
    return (y < kHeight / 2 ? 0 : 2) + (x < kWidth / 2 ? 0 : 1);
}

// An RGGB mosaic of the patches in sensor values.
DibBuffer MakeMosaic()
{
    DibBuffer dib;
    EXPECT_TRUE(dib.Create(kWidth, kHeight, 16, BI_GREY16));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            const double linear = kPatches[PatchAt(x, y)][channel];
            const auto value = static_cast<std::uint16_t>(std::lround(kBlack + linear * (kWhite - kBlack)));
            dib.Row(y)[2 * x] = static_cast<std::uint8_t>(value);
            dib.Row(y)[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    return dib;
}

double Srgb(double linear)
{
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

std::vector<std::uint8_t> WriteDng(const std::filesystem::path& file, const DibBuffer& page, DngEncodeParams params)
{
    DngEncoder encoder(params);
    EXPECT_EQ(encoder.Start(file), kCodecOk);
    EXPECT_EQ(encoder.AddPage({page.Header(), nullptr, page.Bits(), nullptr}, EncodeOptions{}), kCodecOk);
    EXPECT_EQ(encoder.Finish(), kCodecOk);
    return ReadBytes(file);
}

TEST(RawDngTest, MosaicDevelopsToTheExpectedColours)
{
    orquil::test::ScopedTempDir dir;
    const DibBuffer mosaic = MakeMosaic();
    DngEncodeParams params = DefaultDngParams();
    params.cfaLayout = static_cast<std::int32_t>(CfaLayout::Rggb);
    params.whiteLevel = kWhite;
    params.blackLevel = kBlack;
    const auto bytes = WriteDng(dir.path() / "bayer.dng", mosaic, params);
    RawDecoder decoder;
    ASSERT_EQ(decoder.Open(bytes), kCodecOk);
    EXPECT_TRUE(decoder.IsDng());
    PageInfo info;
    ASSERT_EQ(decoder.GetPageInfo(0, info), kCodecOk);
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    DibBuffer developed;
    ASSERT_EQ(decoder.DecodePage(0, 0, 0, developed), kCodecOk);
    ASSERT_EQ(developed.BitCount(), 64);
    ASSERT_EQ(developed.Width(), kWidth);
    const test::Rgba16Image image = test::ToRgba16(developed);
    // The centre of every patch, away from the demosaicing of the edges.
    for (int patch = 0; patch < 4; ++patch) {
        SCOPED_TRACE(patch);
        const int x = (patch % 2) * kWidth / 2 + kWidth / 4;
        const int y = (patch / 2) * kHeight / 2 + kHeight / 4;
        const std::uint16_t* p = &image.pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c] / 65535.0, Srgb(kPatches[patch][c]), 0.02) << "channel " << c;
    }
    const RawDecodeInfo* raw = decoder.LastRawInfo();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->flags & (RAW_INFO_MULTIPLIERS | RAW_INFO_RENDER_HEAD | RAW_INFO_CAMERA),
              RAW_INFO_MULTIPLIERS | RAW_INFO_RENDER_HEAD | RAW_INFO_CAMERA);
    EXPECT_FLOAT_EQ(raw->multipliers[0], 1.0f);
    EXPECT_FLOAT_EQ(raw->multipliers[1], 1.0f);
    EXPECT_EQ(raw->renderHead[2], 3);
    EXPECT_EQ(raw->renderHead[3], 65535);
    EXPECT_EQ(raw->cameraValues[0], kBlack);
    EXPECT_EQ(raw->cameraValues[1], kWidth);
    EXPECT_NE(raw->cameraValues[4], 0); // the DNG version
    // A preview decode describes no sensor data.
    DibBuffer small;
    EXPECT_EQ(decoder.DecodePreview(8, 8, small), kCodecUnsupported);

    if (test::HaveProgram("/usr/bin/exiftool")) {
        const std::string tags = RunProgram({"/usr/bin/exiftool", "-s", "-s", "-s", "-DNGVersion", "-CFAPattern2",
                                             "-WhiteLevel", "-BlackLevel", (dir.path() / "bayer.dng").string()});
        EXPECT_EQ(tags, "1.4.0.0\n0 1 1 2\n4095\n64\n");
    }
}

TEST(RawDngTest, LinearDngGivesThePictureBack)
{
    orquil::test::ScopedTempDir dir;
    const test::Rgba16Image picture = test::MakeTestPicture(40, 30, false);
    DibBuffer page;
    ASSERT_TRUE(page.Create(40, 30, 24));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                page.Row(y)[3 * x + c] = static_cast<std::uint8_t>(picture.pixels[(y * 40 + x) * 4 + 2 - c] >> 8);
    const auto bytes = WriteDng(dir.path() / "linear.dng", page, DefaultDngParams());
    RawDecoder decoder;
    ASSERT_EQ(decoder.Open(bytes), kCodecOk);
    DibBuffer developed;
    ASSERT_EQ(decoder.DecodePage(0, 0, 0, developed), kCodecOk);
    // Linear light in 16 bits and back: within one 8-bit step.
    EXPECT_EQ(test::FirstDifference(test::ToRgba16(developed), test::ToRgba16(page), 257), "");
}

TEST(RawDngTest, OrientationMapsLikeTheSensorDecode)
{
    // A 3 x 2 source: 0 1 2 / 3 4 5. Each row of a case is the turned picture read row by row.
    struct Case {
        int flip;
        std::int32_t width, height;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {0, 3, 2, {0, 1, 2, 3, 4, 5}},
        {3, 3, 2, {5, 4, 3, 2, 1, 0}},
        {6, 2, 3, {3, 0, 4, 1, 5, 2}}, // a quarter turn clockwise
        {5, 2, 3, {2, 5, 1, 4, 0, 3}}, // a quarter turn anticlockwise
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> order;
        for (std::int32_t row = 0; row < c.height; ++row)
            for (std::int32_t col = 0; col < c.width; ++col)
                order.push_back(RawDecoder::SourceIndex(c.flip, 3, 2, row, col));
        EXPECT_EQ(order, c.order) << c.flip;
    }
}

TEST(RawFixtureTest, CameraFilesGiveTheirPreviewsOrAClearError)
{
    const auto fixtures = orquil::test::FixturesDir() / "camera-metadata";
    if (!std::filesystem::exists(fixtures / "DNG.dng") || !test::HaveProgram("/usr/bin/exiftool") ||
        !test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "fixtures, exiftool or ImageMagick missing";
    orquil::test::ScopedTempDir dir;
    for (const char* name : {"CanonRaw.cr2", "CanonRaw.crw", "Nikon.nef", "Panasonic.rw2", "FujiFilm.raf", "DNG.dng"}) {
        SCOPED_TRACE(name);
        const auto bytes = ReadBytes(fixtures / name);
        RawDecoder decoder;
        const std::int32_t opened = decoder.Open(bytes);
        if (opened != kCodecOk) {
            EXPECT_TRUE(opened == kCodecNotThisFormat || opened == kCodecCorrupt) << opened;
            continue;
        }
        // The embedded JPEGs as exiftool finds them, decoded by ImageMagick.
        std::vector<test::Rgba16Image> embedded;
        for (const char* tag : {"-PreviewImage", "-ThumbnailImage", "-JpgFromRaw"}) {
            const auto jpeg = dir.path() / (std::string(name) + tag + ".jpg");
            orquil::test::WriteFile(jpeg, RunProgram({"/usr/bin/exiftool", "-b", tag, (fixtures / name).string()}));
            embedded.push_back(test::ReadWithImageMagick(jpeg));
        }
        DibBuffer preview;
        const std::int32_t result = decoder.DecodePage(0, 32, 24, preview);
        if (result != kCodecOk) {
            // The sensor data of these files is cut away: a damaged-file error, nothing else.
            EXPECT_EQ(result, kCodecCorrupt);
            continue;
        }
        EXPECT_GE(preview.Width(), 32);
        EXPECT_GE(preview.Height(), 24);
        // At its own size the preview is the embedded JPEG itself.
        ASSERT_EQ(decoder.DecodePreview(0, 0, preview), kCodecOk);
        const test::Rgba16Image got = test::ToRgba16(preview);
        bool matched = false;
        for (const test::Rgba16Image& e : embedded)
            matched = matched || (e.width == got.width && test::FirstDifference(got, e, 257).empty());
        EXPECT_TRUE(matched) << got.width << "x" << got.height;
        // A full-size decode of cut-off sensor data is an error, never a crash.
        DibBuffer full;
        EXPECT_EQ(decoder.DecodePage(0, 0, 0, full), kCodecCorrupt);
    }
}

TEST(RawFixtureTest, MetadataBlocksMatchExiftool)
{
    const auto fixtures = orquil::test::FixturesDir() / "camera-metadata";
    if (!std::filesystem::exists(fixtures / "DNG.dng") || !test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "fixtures or exiftool missing";
    for (const char* name : {"Nikon.nef", "Panasonic.rw2", "FujiFilm.raf", "DNG.dng"}) {
        SCOPED_TRACE(name);
        const auto bytes = ReadBytes(fixtures / name);
        RawDecoder decoder;
        ASSERT_EQ(decoder.Open(bytes), kCodecOk);
        MetadataBlocks blocks;
        ASSERT_EQ(decoder.GetMetadata(0, blocks), kCodecOk);
        const std::string groups = RunProgram({"/usr/bin/exiftool", "-G0", "-s", "-XMP:all", "-EXIF:Make",
                                               "-ICC_Profile:all", (fixtures / name).string()});
        EXPECT_EQ(!blocks.xmp.empty(), groups.find("[XMP]") != std::string::npos) << groups;
        EXPECT_EQ(!blocks.exif.empty() || blocks.exifIsFileItself, groups.find("[EXIF]") != std::string::npos)
            << groups;
        EXPECT_EQ(!blocks.icc.empty(), groups.find("[ICC_Profile]") != std::string::npos) << groups;
    }
}

TEST(RawDamagedTest, CutAndCorruptedFilesFailCleanly)
{
    orquil::test::ScopedTempDir dir;
    DngEncodeParams params = DefaultDngParams();
    params.cfaLayout = static_cast<std::int32_t>(CfaLayout::Grbg);
    params.whiteLevel = kWhite;
    const auto file = WriteDng(dir.path() / "d.dng", MakeMosaic(), params);
    auto exercise = [](const std::vector<std::uint8_t>& bytes) {
        RawDecoder decoder;
        if (decoder.Open(bytes) != kCodecOk)
            return;
        MetadataBlocks blocks;
        decoder.GetMetadata(0, blocks);
        DibBuffer dib;
        decoder.DecodePage(0, 16, 12, dib);
        decoder.DecodePage(0, 0, 0, dib);
    };
    for (std::size_t cut = 0; cut < file.size(); cut += 1 + cut / 4)
        exercise(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
    // The header and directories are where a flipped byte does harm.
    for (std::size_t at = 0; at < 400 && at < file.size(); at += 3) {
        std::vector<std::uint8_t> broken = file;
        broken[at] ^= 0x5A;
        exercise(broken);
    }
    RawDecoder none;
    EXPECT_EQ(none.Open(std::vector<std::uint8_t>(100, 0)), kCodecNotThisFormat);
}

TEST(RawDamagedTest, FailedEncodeLeavesTheOldFileWhole)
{
    orquil::test::ScopedTempDir dir;
    const auto file = dir.path() / "keep.dng";
    orquil::test::WriteFile(file, "old contents");
    DngEncodeParams params = DefaultDngParams();
    params.blackLevel = 70000; // above the white level: refused
    DngEncoder encoder(params);
    ASSERT_EQ(encoder.Start(file), kCodecOk);
    const DibBuffer mosaic = MakeMosaic();
    EXPECT_EQ(encoder.AddPage({mosaic.Header(), nullptr, mosaic.Bits(), nullptr}, EncodeOptions{}), kCodecBadArgument);
    EXPECT_NE(encoder.Finish(), kCodecOk);
    EXPECT_EQ(orquil::test::ReadFile(file), "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

} // namespace
} // namespace orquil::qxm
