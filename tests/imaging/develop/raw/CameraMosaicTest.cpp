// The RAW decoder's mosaic hand-over demosaiced: a CFA DNG written by our DNG writer from a real
// photo comes back close to the photo (beside LibRaw's own development of the same file), every
// colour layout and an odd height keep their pattern, and the camera files demosaic where their
// sensor data is present.

#include "MosaicTestSupport.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/raw/CDemosaik.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/ID_DCRaw/RawDecoder.h"
#include "qxm/IE_DNG/DngEncoder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace orquil::qxm;
namespace fs = std::filesystem;

// Sample range of the written files: linear 0 becomes 256 and linear 1 becomes 16383, the largest
// 14-bit value. The same two numbers go into the DNG parameters, so the decoder can scale them out
// again.
constexpr int kBlack = 256;
constexpr int kWhite = 16383;

class CameraMosaicTest : public ::testing::Test {
protected:
    void SetUp() override { CDIBFactory::CreateInstance(); }
};

// Gives an empty vector when the file cannot be opened; the camera file test relies on that to
// pass over absent fixtures.
std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// sRGB decoding of a value from 0 to 1. Mosaic samples are linear light while the photo is
// encoded, so MosaicPage needs this; Encoded() is the way back.
double Linear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double Encoded(double v)
{
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

/// Channel 0 red, 1 green, 2 blue of each layout's top-left 2 x 2 cells, row by row.
std::array<int, 4> LayoutColours(CfaLayout layout)
{
    switch (layout) {
    case CfaLayout::Rggb: return {0, 1, 1, 2};
    case CfaLayout::Bggr: return {2, 1, 1, 0};
    case CfaLayout::Grbg: return {1, 0, 2, 1};
    default: return {1, 2, 0, 1};
    }
}

/// A 16-bit grey mosaic page of a picture given as 8-bit sRGB (blue, green, red per pixel, rows from the top).
DibBuffer MosaicPage(const std::vector<std::array<int, 3>>& rgb, int width, int height, CfaLayout layout)
{
    // EXPECT is used in the helpers that return a value, because gtest's ASSERT macros only work
    // in functions returning void.
    DibBuffer page;
    EXPECT_TRUE(page.Create(width, height, 16, BI_GREY16));
    const std::array<int, 4> colours = LayoutColours(layout);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Position in the 2 x 2 cell: y = 1, x = 0 gives index 2, which is green for Rggb and
            // red for Gbrg.
            const int channel = colours[static_cast<std::size_t>((y % 2) * 2 + x % 2)];
            const double linear =
                Linear(rgb[static_cast<std::size_t>(y) * width + x][static_cast<std::size_t>(channel)] / 255.0);
            // Linear 0.5 gives 256 + 0.5 * 16127 = 8319.5, rounded to 8320.
            const auto value = static_cast<std::uint16_t>(std::lround(kBlack + linear * (kWhite - kBlack)));
            // Low byte first, as the layout test later reads these rows as 16-bit words on a
            // little-endian machine.
            page.Row(y)[2 * x] = static_cast<std::uint8_t>(value);
            page.Row(y)[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    return page;
}

// Writes a one-page CFA file and returns its bytes. The file is read only after Finish, and since
// callers work on the returned copy, the same path can be written again.
std::vector<std::uint8_t> WriteDng(const fs::path& file, const DibBuffer& page, CfaLayout layout)
{
    DngEncodeParams params = DefaultDngParams();
    params.cfaLayout = static_cast<std::int32_t>(layout);
    params.whiteLevel = kWhite;
    params.blackLevel = kBlack;
    DngEncoder encoder(params);
    EXPECT_EQ(encoder.Start(file), kCodecOk);
    EXPECT_EQ(encoder.AddPage({page.Header(), nullptr, page.Bits(), nullptr}, EncodeOptions{}), kCodecOk);
    EXPECT_EQ(encoder.Finish(), kCodecOk);
    return ReadFile(file);
}

/// The hand-over as the develop pipeline's buffer: the same memory rows.
CDIBPtr ToDIB(const DibBuffer& mosaic)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(mosaic.Width(), mosaic.Height(), 64);
    for (int m = 0; m < mosaic.Height(); ++m)
        std::memcpy(dib->GetScanLine(m), mosaic.Row(mosaic.Height() - 1 - m),
                    static_cast<std::size_t>(mosaic.Width()) * 8);
    return dib;
}

// Takes pattern, colour count and multipliers from the decoder's report, so the hand-over values
// are tested together with the pixels. The filter may work in place: treat the mosaic in dib as
// used up afterwards.
CDIBPtr Demosaic(const CDIBPtr& dib, const RawDecodeInfo& info)
{
    CDemosaikParams block;
    block.formatSwitch = 0;
    block.Pattern = static_cast<std::uint32_t>(info.renderHead[4]);
    block.ColorCount = info.renderHead[2];
    for (int k = 0; k < 4; ++k)
        block.Multipliers[static_cast<std::size_t>(k)] = info.wideMultipliers[k];
    block.firstRow = 0;
    block.endRow = dib->GetHeight();
    CDemosaik filter;
    CDIBPtr out;
    return filter.Apply(out, dib, block);
}

/// PSNR in dB of 8-bit values over all pixels and channels.
struct Psnr {
    // Sum of squared differences, gathered sample by sample. A mean square of 1 gives 10 *
    // log10(65025), about 48.1 dB.
    double squares = 0;
    std::size_t count = 0;
    void Add(int a, int b)
    {
        squares += static_cast<double>(a - b) * (a - b);
        ++count;
    }
    // Equal pictures would divide by zero, so they count as 99 dB.
    double Value() const { return squares == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * count / squares); }
};

TEST_F(CameraMosaicTest, DngFromARealPhotoDemosaicsBackToIt)
{
    const fs::path photo = orquil::test::FixturesDir() / "outside-decoders" / "testorig.jpg";
    if (!fs::exists(photo))
        GTEST_SKIP() << "no photo fixture";
    const std::vector<std::uint8_t> jpeg = ReadFile(photo);
    JpegDecoder decoder;
    ASSERT_EQ(decoder.Open(jpeg), kCodecOk);
    DibBuffer picture;
    ASSERT_EQ(decoder.DecodePage(0, 0, 0, picture), kCodecOk);
    ASSERT_EQ(picture.BitCount(), 24);
    // Cut to even sizes so that the page consists of whole 2 x 2 cells: 227 columns become 226.
    const int width = picture.Width() & ~1;
    const int height = picture.Height() & ~1;
    std::vector<std::array<int, 3>> rgb(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The 24-bit page stores blue first. The triple is turned round so that index 0 is
            // red, matching the channel numbers of LayoutColours.
            const std::uint8_t* p = picture.Row(y) + 3 * x;
            rgb[static_cast<std::size_t>(y) * width + x] = {p[2], p[1], p[0]};
        }

    orquil::test::ScopedTempDir dir;
    const auto bytes =
        WriteDng(dir.path() / "photo.dng", MosaicPage(rgb, width, height, CfaLayout::Rggb), CfaLayout::Rggb);
    RawDecoder raw;
    ASSERT_EQ(raw.Open(bytes), kCodecOk);
    DibBuffer mosaic;
    ASSERT_EQ(raw.DecodeMosaic(mosaic), kCodecOk);
    const RawDecodeInfo* info = raw.LastRawInfo();
    ASSERT_NE(info, nullptr);
    // Handed over with the black level off and the white level at full scale.
    EXPECT_EQ(info->renderHead[3], 65535);
    EXPECT_EQ(info->cameraValues[0], 0);
    EXPECT_EQ(info->renderHead[5], 2);
    const CDIBPtr dib = ToDIB(mosaic);
    const CDIBPtr developed = Demosaic(dib, *info);
    ASSERT_TRUE(developed.IsValid());

    // A second decoder opens the same bytes, so that LibRaw's development does not disturb the
    // state and info of the first.
    RawDecoder libraw;
    ASSERT_EQ(libraw.Open(bytes), kCodecOk);
    DibBuffer reference;
    ASSERT_EQ(libraw.DecodeSensor(false, reference), kCodecOk);
    ASSERT_EQ(reference.Width(), width);

    Psnr ours, theirs;
    for (int y = 0; y < height; ++y) {
        // Picture row y lies at scan line height - 1 - y in the developed DIB, but at Row(y) in
        // the reference, which is a DibBuffer.
        const auto* row = reinterpret_cast<const std::uint16_t*>(developed->GetScanLine(height - 1 - y));
        const auto* ref = reinterpret_cast<const std::uint16_t*>(reference.Row(y));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int original = rgb[static_cast<std::size_t>(y) * width + x][static_cast<std::size_t>(c)];
                // The demosaiced values are still linear and must be encoded before they can be
                // compared with the photo.
                const double linear = row[4 * x + c] / 65535.0;
                ours.Add(static_cast<int>(std::lround(Encoded(linear) * 255)), original);
                // LibRaw's values are compared as already encoded, so they are only brought to 8
                // bits: 65535 / 257 = 255.
                theirs.Add(static_cast<int>(std::lround(ref[4 * x + c] / 257.0)), original);
            }
    }
    RecordProperty("psnr_ours", std::to_string(ours.Value()));
    RecordProperty("psnr_libraw", std::to_string(theirs.Value()));
    std::printf("PSNR against the photo: demosaic %.2f dB, LibRaw's development %.2f dB\n", ours.Value(),
                theirs.Value());
    // The processor passes are not LibRaw's AHD: within 3 dB of it, and above 34 dB (36.6 here).
    EXPECT_GT(ours.Value(), 34.0);
    EXPECT_GT(ours.Value(), theirs.Value() - 3.0);
}

TEST_F(CameraMosaicTest, EveryLayoutAndOddHeightKeepsItsPattern)
{
    orquil::test::ScopedTempDir dir;
    for (CfaLayout layout : {CfaLayout::Rggb, CfaLayout::Bggr, CfaLayout::Grbg, CfaLayout::Gbrg})
        for (int height : {24, 25}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(layout) << " height " << height);
            const int width = 32;
            std::vector<std::array<int, 3>> rgb(static_cast<std::size_t>(width) * height);
            // Three ramps of different length, with values from 21 to 239. None reaches 0, so
            // every written sample lies above the black level and a sample in the wrong channel
            // cannot pass for an empty one.
            for (std::size_t i = 0; i < rgb.size(); ++i)
                rgb[i] = {static_cast<int>(40 + i % 200), static_cast<int>(90 + i % 150),
                          static_cast<int>(200 - i % 180)};
            const DibBuffer page = MosaicPage(rgb, width, height, layout);
            const auto bytes = WriteDng(dir.path() / "layout.dng", page, layout);
            RawDecoder raw;
            ASSERT_EQ(raw.Open(bytes), kCodecOk);
            DibBuffer mosaic;
            ASSERT_EQ(raw.DecodeMosaic(mosaic), kCodecOk);
            ASSERT_EQ(mosaic.Height(), height);
            const std::uint32_t pattern = static_cast<std::uint32_t>(raw.LastRawInfo()->renderHead[4]);
            const std::array<int, 4> colours = LayoutColours(layout);
            for (int m = 0; m < height; ++m) {
                const int y = height - 1 - m; // picture row of memory row m
                const auto* words = reinterpret_cast<const std::uint16_t*>(mosaic.Row(y));
                const auto* written = reinterpret_cast<const std::uint16_t*>(page.Row(y));
                for (int x = 0; x < width; ++x) {
                    // The decoder's pattern is asked with the memory row m, the written layout
                    // with the picture row y; both must name the same colour.
                    const int channel = RawDecoder::MosaicColor(pattern, m, x);
                    ASSERT_EQ(channel, colours[static_cast<std::size_t>((y % 2) * 2 + x % 2)]) << m << "," << x;
                    // Undoes the black level and stretches to 16 bits: 256 becomes 0 and 16383
                    // becomes 65535.
                    const auto expected =
                        static_cast<int>(std::lround((written[x] - kBlack) * 65535.0 / (kWhite - kBlack)));
                    // A mosaic pixel carries its sample in one channel; the other three must be
                    // zero.
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(words[4 * x + c], c == channel ? expected : 0) << m << "," << x << "," << c;
                }
            }
        }
}

// A 24-bit page with the default parameters gives a file without a colour pattern. DecodeMosaic
// must refuse it, and the same decoder must still deliver the page through DecodePage afterwards.
TEST_F(CameraMosaicTest, LinearFilesKeepTheDevelopedRoad)
{
    orquil::test::ScopedTempDir dir;
    DibBuffer page;
    ASSERT_TRUE(page.Create(64, 48, 24));
    // The fill covers whole strides, so any padding bytes at the row ends are set as well.
    std::memset(page.Bits(), 0x70, page.Stride() * 48);
    DngEncoder encoder(DefaultDngParams());
    ASSERT_EQ(encoder.Start(dir.path() / "linear.dng"), kCodecOk);
    ASSERT_EQ(encoder.AddPage({page.Header(), nullptr, page.Bits(), nullptr}, EncodeOptions{}), kCodecOk);
    ASSERT_EQ(encoder.Finish(), kCodecOk);
    const auto bytes = ReadFile(dir.path() / "linear.dng");
    RawDecoder raw;
    ASSERT_EQ(raw.Open(bytes), kCodecOk);
    DibBuffer out;
    EXPECT_EQ(raw.DecodeMosaic(out), kCodecUnsupported);
    EXPECT_EQ(raw.DecodePage(0, 0, 0, out), kCodecOk);
    EXPECT_EQ(raw.LastRawInfo()->renderHead[4], 0); // developed pixels: no mosaic
}

// Goes as far with each file as its content allows: one that is absent, does not open or gives no
// mosaic is passed over, and only the rest must demosaic.
TEST_F(CameraMosaicTest, CameraFilesDemosaicWhereTheirSensorDataIsPresent)
{
    const fs::path folder = orquil::test::FixturesDir() / "camera-metadata";
    if (!fs::exists(folder))
        GTEST_SKIP() << "no camera fixtures";
    int demosaiced = 0;
    for (const char* name : {"CanonRaw.cr2", "CanonRaw.crw", "DNG.dng", "FujiFilm.raf", "Nikon.nef", "Panasonic.rw2"}) {
        SCOPED_TRACE(name);
        const auto bytes = ReadFile(folder / name);
        if (bytes.empty())
            continue;
        RawDecoder raw;
        if (raw.Open(bytes) != kCodecOk)
            continue;
        DibBuffer mosaic;
        if (raw.DecodeMosaic(mosaic) != kCodecOk)
            continue; // the metadata fixtures carry no sensor data, or a sensor without a 2 x 2 pattern
        const CDIBPtr developed = Demosaic(ToDIB(mosaic), *raw.LastRawInfo());
        EXPECT_TRUE(developed.IsValid());
        ++demosaiced;
    }
    // Reported as skipped, so a run in which no file reached the demosaic does not look like a
    // passed check.
    if (demosaiced == 0)
        GTEST_SKIP() << "no camera fixture holds sensor data";
}

} // namespace
