// ID_DCRaw and IE_DNG: a DNG written from a synthetic sensor mosaic develops to the colours it
// was made of, linear DNGs give their pictures back, the camera files give their embedded
// previews (or a clear error), and damaged files fail cleanly.

#include "qxm/ID_DCRaw/RawDecoder.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/ID_DCRaw/RawContainers.h"
#include "qxm/IE_DNG/DngEncoder.h"
#include "qxm/ImageKit/MetadataChains.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestTiff.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <span>
#include <sstream>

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
    // The writer's colour matrix (XYZ to linear sRGB, D65) travels with the record.
    ASSERT_TRUE(raw->flags & RAW_INFO_COLOR_MATRICES);
    EXPECT_EQ(raw->colorIlluminant1, 21);
    EXPECT_NEAR(raw->colorMatrix1[0], 3.2404542, 1e-5);
    EXPECT_NEAR(raw->colorMatrix1[7], -0.2040259, 1e-5);
    // A preview decode describes no sensor data.
    DibBuffer small;
    EXPECT_EQ(decoder.DecodePreview(8, 8, small), kCodecUnsupported);

    if (test::HaveProgram("/usr/bin/exiftool")) {
        const std::string tags = RunProgram({"/usr/bin/exiftool", "-s", "-s", "-s", "-DNGVersion", "-CFAPattern2",
                                             "-WhiteLevel", "-BlackLevel", (dir.path() / "bayer.dng").string()});
        EXPECT_EQ(tags, "1.4.0.0\n0 1 1 2\n4095\n64\n");
    }
}

// A DNG whose sensor rows are stored plain (as this program writes them) is read where its rows
// lie in the file; its mosaic and record must be those LibRaw's copy of the rows gives, in strips
// of several rows, with every colour pattern's phase and full-range noise.
TEST(RawDngTest, APlainDngReadInPlaceGivesTheMosaicOfLibRawsCopy)
{
    orquil::test::ScopedTempDir dir;
    struct Case {
        int width, height;
        CfaLayout layout;
    };
    const Case cases[] = {{kWidth, kHeight, CfaLayout::Rggb}, {302, 200, CfaLayout::Grbg}, {128, 510, CfaLayout::Bggr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        DibBuffer page;
        ASSERT_TRUE(page.Create(c.width, c.height, 16, BI_GREY16));
        std::uint32_t noise = 2463534242u;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
                const auto value = static_cast<std::uint16_t>(noise % 4200); // some past the white level
                page.Row(y)[2 * x] = static_cast<std::uint8_t>(value);
                page.Row(y)[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
            }
        DngEncodeParams params = DefaultDngParams();
        params.cfaLayout = static_cast<std::int32_t>(c.layout);
        params.whiteLevel = kWhite;
        params.blackLevel = kBlack;
        const auto bytes = WriteDng(dir.path() / "plain.dng", page, params);
        DibBuffer mosaics[2];
        RawDecodeInfo records[2];
        for (int road = 0; road < 2; ++road) {
            RawDecoder::ReadPlainDngRowsInPlace(road == 0);
            RawDecoder decoder;
            ASSERT_EQ(decoder.Open(bytes), kCodecOk);
            ASSERT_EQ(decoder.DecodeMosaic(mosaics[road]), kCodecOk);
            ASSERT_NE(decoder.LastRawInfo(), nullptr);
            records[road] = *decoder.LastRawInfo();
        }
        RawDecoder::ReadPlainDngRowsInPlace(true);
        ASSERT_EQ(mosaics[0].Width(), c.width);
        ASSERT_EQ(mosaics[0].Height(), mosaics[1].Height());
        ASSERT_EQ(mosaics[0].Stride(), mosaics[1].Stride());
        EXPECT_EQ(std::memcmp(mosaics[0].Bits(), mosaics[1].Bits(), mosaics[0].Stride() * mosaics[0].Height()), 0);
        EXPECT_EQ(std::memcmp(&records[0], &records[1], sizeof(RawDecodeInfo)), 0);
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

TEST(RawTiffTest, OnlyCameraRawTiffsAreRawFiles)
{
    if (!test::HaveProgram("/usr/bin/convert") || !test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "ImageMagick or exiftool missing";
    orquil::test::ScopedTempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> convert; // ImageMagick's options making the picture
        const char* make;                 // the camera named in the file (LibRaw takes such files)
    };
    const Case plain[] = {
        {"grey 16 bits", {"-size", "64x48", "xc:#1d1d1d", "-depth", "16", "-colorspace", "Gray"}, "Canon"},
        {"grey 16 bits, big-endian",
         {"-size", "64x48", "gradient:", "-depth", "16", "-colorspace", "Gray", "-endian", "MSB"},
         "NIKON"},
        {"RGB 16 bits", {"-size", "64x48", "plasma:", "-depth", "16"}, "Canon"},
        {"RGB 8 bits with a second page", {"-size", "64x48", "plasma:", "plasma:", "-depth", "8"}, "NIKON"},
    };
    for (const Case& c : plain) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / "plain.tif";
        std::vector<std::string> argv = {"/usr/bin/convert"};
        argv.insert(argv.end(), c.convert.begin(), c.convert.end());
        argv.push_back("TIFF:" + file.string());
        RunProgram(argv);
        RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", std::string("-Make=") + c.make, "-Model=D70",
                    file.string()});
        const auto bytes = ReadBytes(file);
        ASSERT_GT(bytes.size(), 64u);
        EXPECT_TRUE(IsPlainTiff(bytes));
        RawDecoder decoder;
        EXPECT_EQ(decoder.Open(bytes), kCodecNotThisFormat);
    }
    // Sensor data in TIFF form: a mosaic (CFA) and a linear DNG stay RAW files.
    for (const std::int32_t layout : {static_cast<std::int32_t>(CfaLayout::Rggb), 0}) {
        SCOPED_TRACE(layout);
        DngEncodeParams params = DefaultDngParams();
        params.cfaLayout = layout;
        params.whiteLevel = kWhite;
        params.blackLevel = kBlack;
        const auto bytes = WriteDng(dir.path() / "sensor.dng", MakeMosaic(), params);
        EXPECT_FALSE(IsPlainTiff(bytes));
        RawDecoder decoder;
        EXPECT_EQ(decoder.Open(bytes), kCodecOk);
    }
    const auto fixtures = orquil::test::FixturesDir() / "camera-metadata";
    if (!std::filesystem::exists(fixtures / "Nikon.nef"))
        return;
    struct FixtureCase {
        const char* name;
        bool plainTiff;
    };
    for (const FixtureCase& c :
         {FixtureCase{"ExifTool.tif", true}, FixtureCase{"Nikon.nef", false}, FixtureCase{"CanonRaw.cr2", false},
          FixtureCase{"DNG.dng", false}, FixtureCase{"Panasonic.rw2", false}}) {
        SCOPED_TRACE(c.name);
        const auto bytes = ReadBytes(fixtures / c.name);
        EXPECT_EQ(IsPlainTiff(bytes), c.plainTiff);
        RawDecoder decoder;
        if (c.plainTiff)
            EXPECT_EQ(decoder.Open(bytes), kCodecNotThisFormat);
        else
            EXPECT_NE(decoder.Open(bytes), kCodecNotThisFormat);
    }
}

// A directory chain that loops back, or one longer than the walk reads, holds no sign of sensor
// data: the file is a plain TIFF and left to the standard decoder.
TEST(RawTiffTest, ChainsThatLoopBackOrRunLongArePlainTiffs)
{
    struct Case {
        const char* name;
        int pages;
        int loopTo;
    };
    const Case cases[] = {{"one page pointing at itself", 1, 0},
                          {"the second page pointing at the first", 2, 0},
                          {"the third page pointing at the second", 3, 1},
                          {"a long chain", 200, -1},
                          {"a long chain looping back", 200, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = orquil::test::GreyTiffChain(c.pages, c.loopTo);
        EXPECT_TRUE(IsPlainTiff(bytes));
        EXPECT_FALSE(IsRawContainer(bytes));
        RawDecoder decoder;
        EXPECT_EQ(decoder.Open(bytes), kCodecNotThisFormat);
    }
}

TEST(RawFixtureTest, CameraFilesCarryTheirColourMatrices)
{
    const auto fixtures = orquil::test::FixturesDir() / "camera-metadata";
    if (!std::filesystem::exists(fixtures / "DNG.dng"))
        GTEST_SKIP() << "fixtures missing";
    // The sample DNG's ColorMatrix1 (standard light A) and ColorMatrix2 (D65), as exiftool lists them.
    RawDecoder dng;
    ASSERT_EQ(dng.Open(ReadBytes(fixtures / "DNG.dng")), kCodecOk);
    RawDecodeInfo info{};
    dng.FillColorMatrices(info);
    ASSERT_TRUE(info.flags & RAW_INFO_COLOR_MATRICES);
    EXPECT_EQ(info.colorIlluminant1, 17);
    EXPECT_EQ(info.colorIlluminant2, 21);
    const double first[9] = {0.6159, -0.0945, -0.0745, -0.6846, 1.3563, 0.3684, -0.0802, 0.1086, 0.7555};
    const double second[9] = {0.6018, -0.0617, -0.0965, -0.8645, 1.5881, 0.2975, -0.153, 0.1719, 0.7642};
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(info.colorMatrix1[k], first[k], 1e-4) << k;
        EXPECT_NEAR(info.colorMatrix2[k], second[k], 1e-4) << k;
    }
    // Other cameras get LibRaw's table for them, measured under D65.
    for (const char* name : {"Nikon.nef", "CanonRaw.cr2", "Panasonic.rw2"}) {
        SCOPED_TRACE(name);
        RawDecoder decoder;
        if (decoder.Open(ReadBytes(fixtures / name)) != kCodecOk || decoder.IsMetadataOnly())
            continue;
        RawDecodeInfo camera{};
        decoder.FillColorMatrices(camera);
        ASSERT_TRUE(camera.flags & RAW_INFO_COLOR_MATRICES);
        EXPECT_EQ(camera.colorIlluminant1, 21);
        EXPECT_EQ(camera.colorIlluminant2, 0);
    }
    // A decoder with no file fills nothing.
    RawDecoder closed;
    RawDecodeInfo none{};
    closed.FillColorMatrices(none);
    EXPECT_EQ(none.flags, 0u);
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

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, bool little)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (little ? 8 * i : 24 - 8 * i));
}

// A Phase One container: the block after a TIFF header (base 8) with its main directory, the
// pixel data, and the sensor calibration block at the end (or the main directory last).
struct PhaseOneLayout {
    bool little = true;
    bool directoryFirst = true;
    bool calibration = true;             // the main directory names the calibration block
    std::uint32_t mainCount = 7;         // entries the main directory claims
    std::uint32_t calibrationLength = 8; // length of the calibration block's one value
};

std::vector<std::uint8_t> MakePhaseOne(const PhaseOneLayout& layout)
{
    const bool le = layout.little;
    constexpr std::size_t kBase = 8;
    constexpr std::size_t kDirectorySize = 8 + 7 * 16;
    constexpr std::size_t kPixelBytes = 64 * 48 * 2;
    std::vector<std::uint8_t> file(kBase + 12, 0);
    std::memcpy(file.data(), le ? "II*\0" : "MM\0*", 4);
    std::memcpy(&file[kBase], le ? "IIII\0waR" : "MMMMRaw\0", 8);
    const std::size_t directory = layout.directoryFirst ? file.size() : file.size() + kPixelBytes + 40;
    const std::size_t pixels = layout.directoryFirst ? directory + kDirectorySize : file.size();
    const std::size_t block = pixels + kPixelBytes;
    file.resize(block + 40 + (layout.directoryFirst ? 0 : kDirectorySize), 0);
    // Calibration block: byte order, six spare bytes, its directory's offset; one entry.
    std::memcpy(&file[block], le ? "II" : "MM", 2);
    const std::uint32_t calibrationWords[] = {12, 1, 0, 0x0400, layout.calibrationLength, 32};
    for (std::size_t i = 0; i < std::size(calibrationWords); ++i)
        PutU32(file, block + 8 + 4 * i, calibrationWords[i], le);
    const auto relative = [&](std::size_t at) { return static_cast<std::uint32_t>(at - kBase); };
    PutU32(file, kBase + 8, relative(directory), le);
    const std::uint32_t entries[][4] = {
        {0x0108, 1, 4, 64},
        {0x0109, 1, 4, 48},
        {0x010c, 1, 4, 64},
        {0x010d, 1, 4, 48},
        {0x010e, 1, 4, 1},
        {0x010f, 1, 4, relative(pixels)},
        {layout.calibration ? 0x0110u : 0x0111u, 1, 40, relative(block)},
    };
    PutU32(file, directory, layout.mainCount, le);
    std::size_t at = directory + 8;
    for (const auto& entry : entries)
        for (const std::uint32_t word : entry) {
            PutU32(file, at, word, le);
            at += 4;
        }
    return file;
}

std::vector<std::uint8_t> Cut(const std::vector<std::uint8_t>& bytes, std::size_t percent)
{
    return std::vector<std::uint8_t>(bytes.begin(),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * percent / 100));
}

TEST(RawDamagedTest, PhaseOneStructureIsCheckedAgainstTheFileSize)
{
    struct Case {
        const char* name;
        PhaseOneLayout layout;
        std::size_t percent;
        bool fits;
    };
    // Cut to 50-70%, the main directory is whole but points at the lost calibration block, whose
    // entry count LibRaw then reads past the end as 2^32 - 1 and walks entry by entry.
    const Case cases[] = {
        {"whole, little-endian", {}, 100, true},
        {"whole, big-endian", {false}, 100, true},
        {"whole, directory last", {true, false}, 100, true},
        {"cut to 50%", {}, 50, false},
        {"cut to 60%", {false}, 60, false},
        {"cut to 70%", {}, 70, false},
        {"cut inside the main directory", {true, false}, 99, false},
        {"more entries than the file holds", {true, true, true, 1000}, 100, false},
        {"calibration value past the end", {true, true, true, 7, 0x7FFFFFF0}, 100, false},
        // Without the tag LibRaw reads the calibration block at the file's start, where the
        // TIFF header's "IIII" makes an offset far past the end.
        {"no calibration block", {true, true, false}, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Cut(MakePhaseOne(c.layout), c.percent);
        EXPECT_EQ(PhaseOneStructureFits(file), c.fits);
        RawDecoder decoder;
        const std::int32_t opened = decoder.Open(file);
        if (c.fits)
            EXPECT_EQ(opened, kCodecOk);
        else
            EXPECT_EQ(opened, kCodecCorrupt);
    }
    // Other files are not Phase One's, whatever their bytes, nor is a mark without "Raw".
    EXPECT_TRUE(PhaseOneStructureFits(std::vector<std::uint8_t>(100, 0)));
    std::vector<std::uint8_t> notRaw = MakePhaseOne({});
    notRaw[15] = 'X';
    EXPECT_TRUE(PhaseOneStructureFits(Cut(notRaw, 50)));
}

// The camera maker as the EXIF of a file's metadata blocks gives it; empty when there is none.
std::string MakeInBlocks(const MetadataBlocks& blocks, std::span<const std::uint8_t> file)
{
    ExifMetadataItem* chain =
        blocks.exifIsFileItself ? ExifBlockToChain(file, true) : ExifBlockToChain(blocks.exif, false);
    std::string make;
    for (const ExifMetadataItem* item = chain; item != nullptr; item = item->next)
        if (item->tag == 0x010F && make.empty()) {
            const auto* text = item->count <= 4 ? item->value.inlineBytes : item->value.bytes;
            make.assign(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), item->count));
        }
    FreeExifFields(chain);
    return make;
}

TEST(RawDamagedTest, DamagedContainersKeepTheMetadataThatStillReads)
{
    // A Phase One file whose first directory names the camera, cut where LibRaw cannot go on.
    std::vector<std::uint8_t> phaseOne = MakePhaseOne({});
    constexpr std::size_t kDirectory = 160; // in the sensor data, which the cut keeps
    PutU32(phaseOne, 4, kDirectory, true);
    const std::uint8_t entry[] = {0x0F, 0x01, 2, 0, 10, 0, 0, 0, 0xC0, 0, 0, 0};
    phaseOne[kDirectory] = 1;
    std::memcpy(&phaseOne[kDirectory + 2], entry, sizeof entry);
    std::memcpy(&phaseOne[0xC0], "Phase One", 10);
    const auto cut = Cut(phaseOne, 50);
    ASSERT_FALSE(PhaseOneStructureFits(cut));
    RawDecoder decoder;
    ASSERT_EQ(decoder.Open(cut), kCodecOk);
    EXPECT_TRUE(decoder.IsMetadataOnly());
    PageInfo info;
    ASSERT_EQ(decoder.GetPageInfo(0, info), kCodecOk);
    EXPECT_EQ(info.width, 0);
    MetadataBlocks blocks;
    ASSERT_EQ(decoder.GetMetadata(0, blocks), kCodecOk);
    EXPECT_EQ(MakeInBlocks(blocks, cut), "Phase One");
    DibBuffer dib;
    EXPECT_EQ(decoder.DecodePage(0, 0, 0, dib), kCodecCorrupt);
    EXPECT_EQ(decoder.DecodePage(0, 16, 12, dib), kCodecCorrupt);
    // Without anything readable the damage is answered as before.
    RawDecoder bare;
    EXPECT_EQ(bare.Open(Cut(MakePhaseOne({}), 50)), kCodecCorrupt);

    // Camera files cut short or with bytes flipped: whatever maker exiftool still reads is read.
    const auto fixtures = orquil::test::FixturesDir() / "camera-metadata";
    if (!std::filesystem::exists(fixtures / "DNG.dng") || !test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "fixtures or exiftool missing";
    orquil::test::ScopedTempDir dir;
    struct Damaged {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Damaged> damaged;
    for (const char* name : {"CanonRaw.cr2", "CanonRaw.crw", "Nikon.nef", "Panasonic.rw2", "FujiFilm.raf", "DNG.dng"}) {
        const auto whole = ReadBytes(fixtures / name);
        for (const std::size_t percent : {20, 40, 60, 80, 95})
            damaged.push_back({std::string(name) + " cut to " + std::to_string(percent) + "%", Cut(whole, percent)});
        for (const std::size_t eighth : {1, 3, 5, 7}) {
            std::vector<std::uint8_t> flipped = whole;
            for (std::size_t i = whole.size() * eighth / 8; i < std::min(whole.size(), whole.size() * eighth / 8 + 48);
                 ++i)
                flipped[i] ^= 0xFF;
            damaged.push_back({std::string(name) + " flipped at " + std::to_string(eighth) + "/8", flipped});
        }
    }
    std::vector<std::string> argv = {"/usr/bin/exiftool", "-T", "-f", "-EXIF:Make"};
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const auto file = dir.path() / ("damaged-" + std::to_string(i));
        orquil::test::WriteFile(file, std::string(damaged[i].bytes.begin(), damaged[i].bytes.end()));
        argv.push_back(file.string());
    }
    std::istringstream makes(RunProgram(argv));
    int read = 0;
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.name);
        std::string expected;
        ASSERT_TRUE(std::getline(makes, expected));
        if (expected == "-")
            continue; // exiftool finds no maker either
        ++read;
        RawDecoder camera;
        ASSERT_EQ(camera.Open(d.bytes), kCodecOk);
        MetadataBlocks found;
        ASSERT_EQ(camera.GetMetadata(0, found), kCodecOk);
        // Files whose EXIF LibRaw rebuilds from its preview spell the maker its own way.
        std::string make = MakeInBlocks(found, d.bytes);
        std::transform(make.begin(), make.end(), make.begin(), [](unsigned char c) { return std::toupper(c); });
        std::transform(expected.begin(), expected.end(), expected.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        EXPECT_EQ(make, expected);
    }
    EXPECT_GT(read, 0);
}

TEST(RawDamagedTest, CutCameraFilesFailCleanly)
{
    const auto fixtures = orquil::test::FixturesDir() / "camera-metadata";
    if (!std::filesystem::exists(fixtures / "DNG.dng"))
        GTEST_SKIP() << "fixtures missing";
    for (const char* name : {"CanonRaw.cr2", "CanonRaw.crw", "Nikon.nef", "Panasonic.rw2", "FujiFilm.raf", "DNG.dng"}) {
        for (const std::size_t percent : {50, 60, 70}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(percent) + "%");
            const auto bytes = Cut(ReadBytes(fixtures / name), percent);
            RawDecoder decoder;
            const std::int32_t opened = decoder.Open(bytes);
            if (opened != kCodecOk) {
                EXPECT_TRUE(opened == kCodecNotThisFormat || opened == kCodecCorrupt) << opened;
                continue;
            }
            MetadataBlocks blocks;
            EXPECT_EQ(decoder.GetMetadata(0, blocks), kCodecOk);
            DibBuffer dib;
            decoder.DecodePage(0, 16, 12, dib);
            EXPECT_NE(decoder.DecodePage(0, 0, 0, dib), kCodecOk);
        }
    }
}

TEST(RawDamagedTest, StreamBudgetStopsLibRaw)
{
    orquil::test::ScopedTempDir dir;
    DngEncodeParams params = DefaultDngParams();
    params.cfaLayout = static_cast<std::int32_t>(CfaLayout::Rggb);
    const auto file = WriteDng(dir.path() / "b.dng", MakeMosaic(), params);
    // The budget is what stops a parser that loops on a damaged count: with too small a budget
    // LibRaw's call comes back instead of throwing and a sound file is taken for a damaged one,
    // whose pixels are refused.
    RawDecoder starved(20);
    ASSERT_EQ(starved.Open(file), kCodecOk); // what still reads without LibRaw: the metadata
    EXPECT_TRUE(starved.IsMetadataOnly());
    DibBuffer none;
    EXPECT_EQ(starved.DecodePage(0, 0, 0, none), kCodecCorrupt);
    RawDecoder decoder;
    ASSERT_EQ(decoder.Open(file), kCodecOk);
    DibBuffer developed;
    EXPECT_EQ(decoder.DecodePage(0, 0, 0, developed), kCodecOk);
}

// A Minolta MRW container: the PRD part with the sensor size, the TTW part with the TIFF block,
// white balance, then 12-bit samples in 16-bit words.
std::vector<std::uint8_t> MakeMrw(std::span<const std::uint8_t> tiff, std::uint32_t ttwLength)
{
    constexpr std::uint16_t kMrwWidth = 64;
    constexpr std::uint16_t kMrwHeight = 48;
    std::vector<std::uint8_t> prd(24, 0);
    std::memcpy(prd.data(), "21810002", 8);
    for (const std::size_t at : {8, 12}) {
        prd[at] = 0, prd[at + 1] = kMrwHeight;
        prd[at + 2] = 0, prd[at + 3] = kMrwWidth;
    }
    prd[16] = 12;   // bits of data
    prd[17] = 12;   // bits per sample
    prd[18] = 0x52; // not packed
    prd[23] = 1;    // RGGB
    std::vector<std::uint8_t> blocks;
    auto add = [&](const char* name, std::span<const std::uint8_t> data, std::uint32_t length) {
        const std::size_t at = blocks.size();
        blocks.insert(blocks.end(), name, name + 4);
        PutU32(blocks, at + 4, length, false);
        blocks.insert(blocks.end(), data.begin(), data.end());
    };
    add(std::string("\0PRD", 4).c_str(), prd, static_cast<std::uint32_t>(prd.size()));
    add(std::string("\0TTW", 4).c_str(), tiff, ttwLength);
    const std::vector<std::uint8_t> balance = {0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    add(std::string("\0WBG", 4).c_str(), balance, static_cast<std::uint32_t>(balance.size()));
    std::vector<std::uint8_t> file = {0, 'M', 'R', 'M'};
    PutU32(file, 4, static_cast<std::uint32_t>(blocks.size()), false);
    file.insert(file.end(), blocks.begin(), blocks.end());
    file.resize(file.size() + std::size_t{kMrwWidth} * kMrwHeight * 2, 0x08);
    return file;
}

TEST(RawFixtureTest, MrwGivesTheTiffBlockOfItsTtwPart)
{
    const auto jpegFile = orquil::test::FixturesDir() / "camera-metadata" / "Minolta.jpg";
    if (!std::filesystem::exists(jpegFile))
        GTEST_SKIP() << "fixtures missing";
    // The camera's EXIF block (with its maker note), as an MRW of the same camera stores it.
    const auto jpegBytes = ReadBytes(jpegFile);
    JpegDecoder jpeg;
    MetadataBlocks fromJpeg;
    ASSERT_EQ(jpeg.Open(jpegBytes), kCodecOk);
    ASSERT_EQ(jpeg.GetMetadata(0, fromJpeg), kCodecOk);
    ASSERT_FALSE(fromJpeg.exif.empty());
    const std::vector<std::uint8_t>& tiff = fromJpeg.exif;

    const auto mrw = MakeMrw(tiff, static_cast<std::uint32_t>(tiff.size()));
    EXPECT_TRUE(std::ranges::equal(MrwTiffBlock(mrw), tiff));
    RawDecoder decoder;
    ASSERT_EQ(decoder.Open(mrw), kCodecOk);
    MetadataBlocks blocks;
    ASSERT_EQ(decoder.GetMetadata(0, blocks), kCodecOk);
    EXPECT_EQ(blocks.exif, tiff);
    ExifMetadataItem* chain = ExifBlockToChain(blocks.exif);
    bool make = false;
    bool makerNote = false;
    for (const ExifMetadataItem* item = chain; item != nullptr; item = item->next) {
        make = make || item->tag == 0x010F;
        makerNote = makerNote || item->tag == 0x927C;
    }
    FreeExifFields(chain);
    EXPECT_TRUE(make);
    EXPECT_TRUE(makerNote);

    // A TTW part longer than the header, or cut off by the end of the file, gives nothing.
    EXPECT_TRUE(MrwTiffBlock(MakeMrw(tiff, static_cast<std::uint32_t>(tiff.size()) + 100000)).empty());
    EXPECT_TRUE(MrwTiffBlock(Cut(mrw, 30)).empty());
    std::vector<std::uint8_t> noTiff = mrw;
    noTiff[8 + 8 + 24 + 8] = 'X';
    EXPECT_TRUE(MrwTiffBlock(noTiff).empty());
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
