// The develop processor with its bound stages from end to end: sensor DNGs decoded by the RAW
// decoder, taken in through the develop page's record and request, and developed with neutral
// settings; a rendered photo cropped and straightened through the one-call develop.

#include "develop/page/DevelopRawSource.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopedSize.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/ID_DCRaw/RawDecoder.h"
#include "tests/support/SensorDng.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace develop_end_to_end {

using namespace orquil::qxm;
namespace fs = std::filesystem;

// A 12-bit camera's levels: black at one sixteenth of full scale.
constexpr int kBlack = 256;
constexpr int kWhite = 4095;

std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Linear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

struct Psnr {
    double squares = 0;
    std::size_t count = 0;
    void Add(int a, int b)
    {
        squares += static_cast<double>(a - b) * (a - b);
        ++count;
    }
    double Value() const { return squares == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * count / squares); }
};

/// A sensor file developed as Develop mode's Done does it, with neutral settings: the decoder's
/// code and, when it gave a mosaic, the developed picture (64 bits, rows bottom-up).
struct Developed {
    std::int32_t code = kCodecFailed;
    CDIBPtr picture;
};

Developed DevelopSensorFile(const std::vector<std::uint8_t>& bytes, bool withMatrix = true)
{
    Developed result;
    RawDecoder raw;
    if ((result.code = raw.Open(bytes)) != kCodecOk)
        return result;
    DibBuffer mosaic;
    if ((result.code = raw.DecodeMosaic(mosaic)) != kCodecOk)
        return result;
    DevelopRawSource source;
    EXPECT_TRUE(ReadRawDecodeRecord(raw.LastRawInfo(), sizeof(RawDecodeInfo), source));
    source.mosaic = CDIBFactory::Acquire()->GetDIB(mosaic.Width(), mosaic.Height(), 64);
    for (int m = 0; m < mosaic.Height(); ++m)
        std::memcpy(source.mosaic->GetScanLine(m), mosaic.Row(mosaic.Height() - 1 - m),
                    static_cast<std::size_t>(mosaic.Width()) * 8);
    EXPECT_TRUE(source.IsUsable());
    DevelopRequest request = MakeRawRequestTemplate(source);
    request.mode = 0;
    request.demosaicInput = 1;
    if (!withMatrix)
        request.rawSettings.renderParams.CameraProfile = dng_camera_profile();
    CDevelopProcessor processor;
    processor.SetRequest(request);
    // Neutral settings: no default contrast or brightness of a RAW rendering.
    CDevelopParams settings(0);
    CDIBPtr output;
    result.picture = processor.Apply(output, source.mosaic, settings);
    return result;
}

/// The developed picture's 8-bit red, green or blue at (x, y), y from the top.
int Sample(const CDIBPtr& picture, int x, int y, int channel)
{
    const auto* row = static_cast<const std::uint8_t*>(picture->GetScanLine(picture->GetHeight() - 1 - y));
    if (picture->GetBitCount() == 64)
        return static_cast<int>(std::lround(reinterpret_cast<const std::uint16_t*>(row)[4 * x + channel] / 257.0));
    return row[3 * x + 2 - channel];
}

/// A mosaic of a picture given as linear red, green, blue (0..1) per site, above the black levels.
orquil::test::SensorDngSpec SensorFileOf(int width, int height, const std::function<std::array<double, 3>(int, int)>& linear,
                                         std::array<std::uint8_t, 4> cfa, int white, std::vector<double> black)
{
    orquil::test::SensorDngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.cfa = cfa;
    spec.white = static_cast<std::uint32_t>(white);
    spec.blackRows = black.size() == 4 ? 2 : 1;
    spec.blackColumns = black.size() == 4 ? 2 : 1;
    spec.black = black;
    spec.samples.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int cell = (y % 2) * 2 + x % 2;
            const double b = black.size() == 4 ? black[static_cast<std::size_t>(cell)] : black[0];
            const double v = linear(x, y)[cfa[static_cast<std::size_t>(cell)]];
            spec.samples[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint16_t>(std::lround(b + std::clamp(v, 0.0, 1.0) * (white - b)));
        }
    return spec;
}

TEST(DevelopLevelsTest, FlatScenesDevelopToTheirSrgbValuesAboveAnyBlackLevel)
{
    CDIBFactory::CreateInstance();
    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> cfa;
        int white;
        std::vector<double> black;
        double linear;
        int lo, hi;
    };
    const std::array<std::uint8_t, 4> rggb{0, 1, 1, 2}, grbg{1, 0, 2, 1};
    const Case cases[] = {
        {"18 % grey, RGGB, 12 bits, black 256", rggb, 4095, {256}, 0.18, 117, 119},
        {"black scene, RGGB, 12 bits, black 256", rggb, 4095, {256}, 0.0, 0, 1},
        {"18 % grey, GRBG, 14 bits, black 1024", grbg, 16383, {1024}, 0.18, 117, 119},
        {"black scene, GRBG, 14 bits, black 1024", grbg, 16383, {1024}, 0.0, 0, 1},
        {"18 % grey, black per site", rggb, 16383, {1020, 1026, 1030, 1017}, 0.18, 117, 119},
        {"black scene, black per site", rggb, 16383, {1020, 1026, 1030, 1017}, 0.0, 0, 1},
        {"white scene, 12 bits", rggb, 4095, {256}, 1.0, 254, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto spec = SensorFileOf(
            64, 64, [&](int, int) { return std::array<double, 3>{c.linear, c.linear, c.linear}; }, c.cfa, c.white,
            c.black);
        const Developed developed = DevelopSensorFile(orquil::test::WriteSensorDng(spec));
        ASSERT_EQ(developed.code, kCodecOk);
        ASSERT_TRUE(developed.picture.IsValid());
        for (int y = 8; y < 56; y += 7)
            for (int x = 8; x < 56; x += 5)
                for (int channel = 0; channel < 3; ++channel) {
                    const int v = Sample(developed.picture, x, y, channel);
                    ASSERT_GE(v, c.lo) << x << "," << y << " channel " << channel;
                    ASSERT_LE(v, c.hi) << x << "," << y << " channel " << channel;
                }
    }
}

class DevelopEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDIBFactory::CreateInstance();
        const fs::path photo = orquil::test::FixturesDir() / "outside-decoders" / "testorig.jpg";
        if (!fs::exists(photo))
            GTEST_SKIP() << "no photo fixture";
        const std::vector<std::uint8_t> jpeg = ReadFile(photo);
        JpegDecoder decoder;
        ASSERT_EQ(decoder.Open(jpeg), kCodecOk);
        ASSERT_EQ(decoder.DecodePage(0, 0, 0, picture), kCodecOk);
        ASSERT_EQ(picture.BitCount(), 24);
        width = picture.Width() & ~1;
        height = picture.Height() & ~1;
    }

    /// Blue, green, red of the photo at (x, y), y from the top.
    const std::uint8_t* At(int x, int y) const { return picture.Row(y) + 3 * x; }

    /// The photo as a bottom-up 24-bit buffer.
    CDIBPtr PhotoDIB() const
    {
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
        for (int y = 0; y < height; ++y)
            std::memcpy(dib->GetScanLine(height - 1 - y), picture.Row(y), static_cast<std::size_t>(width) * 3);
        return dib;
    }

    DibBuffer picture;
    int width = 0;
    int height = 0;
};

TEST_F(DevelopEndToEndTest, CameraMosaicIsDemosaicedAndTunedByTheProcessor)
{
    // An RGGB mosaic of the photo's linear values, above a camera's black level.
    const auto spec = SensorFileOf(
        width, height,
        [&](int x, int y) {
            const std::uint8_t* p = At(x, y);
            return std::array<double, 3>{Linear(p[2] / 255.0), Linear(p[1] / 255.0), Linear(p[0] / 255.0)};
        },
        {0, 1, 1, 2}, kWhite, {kBlack});
    const std::vector<std::uint8_t> bytes = orquil::test::WriteSensorDng(spec);

    auto develop = [&](bool withMatrix, double& figure) {
        const Developed developed = DevelopSensorFile(bytes, withMatrix);
        ASSERT_EQ(developed.code, kCodecOk);
        ASSERT_TRUE(developed.picture.IsValid());
        ASSERT_EQ(developed.picture->GetWidth(), width);
        ASSERT_EQ(developed.picture->GetHeight(), height);
        ASSERT_TRUE(developed.picture->GetFlags() & 32u); // demosaiced
        EXPECT_EQ(developed.picture->GetBitCount(), 64);
        Psnr psnr;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    psnr.Add(Sample(developed.picture, x, y, c), At(x, y)[2 - c]);
        figure = psnr.Value();
    };
    double identity = 0, camera = 0;
    develop(false, identity);
    develop(true, camera);
    RecordProperty("psnr", std::to_string(camera));
    std::printf("PSNR of the developed mosaic against the photo: %.2f dB (%.2f dB without the camera matrix)\n",
                camera, identity);
    // Without the camera's matrix its channels pass for the wide working space: colours come out
    // too strong. Through the matrix the photo comes back, blacks and contrast with it.
    EXPECT_GT(camera, identity + 3.0);
    EXPECT_GT(camera, 33.0);
}

TEST_F(DevelopEndToEndTest, RenderedPhotoIsCroppedAndStraightened)
{
    CDevelopParams params(0);
    params.Crop.Active = 1;
    params.Crop.Left = 0.1;
    params.Crop.Top = 0.1;
    params.Crop.Right = 0.9;
    params.Crop.Bottom = 0.9;
    params.Rotation.Active = 1;
    params.Rotation.StraightenAngle = 5.0;
    DevelopGroupMask groups;
    groups.Crop = 1;
    groups.Rotation = 1;
    std::u16string text;
    WriteDevelopSettings(params, groups, text);

    const CDIBPtr source = PhotoDIB();
    DevelopRenderArguments arguments;
    arguments.settingsText = text.c_str();
    const CDIBPtr developed = ApplyDevelopProcessing(source, arguments);
    ASSERT_TRUE(developed.IsValid());
    EXPECT_FALSE(developed == source);

    CDevelopParams read(0);
    ParseDevelopSettings(text, read);
    const SIZE expected = GetDevelopedSize(SIZE{width, height}, 0, read, DevelopRequest{});
    EXPECT_EQ(developed->GetWidth(), expected.cx);
    EXPECT_EQ(developed->GetHeight(), expected.cy);
    EXPECT_LT(developed->GetWidth(), width * 9 / 10);

    // A symmetric crop about a turn round the centre keeps the centre where it was.
    const auto* centre = static_cast<const std::uint8_t*>(developed->GetScanLine(developed->GetHeight() / 2)) +
                         3 * (developed->GetWidth() / 2);
    const std::uint8_t* original = At(width / 2, height - 1 - height / 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(centre[c], original[c], 24) << c;
    // The source is untouched.
    EXPECT_EQ(source->GetWidth(), width);
}

TEST_F(DevelopEndToEndTest, MalformedSettingsKeepTheSourceUntouched)
{
    const CDIBPtr source = PhotoDIB();
    const std::u16string text = u"<Crop.Left>nonsense</Crop.Left><Rotation.StraightenAngle>1e999";
    DevelopRenderArguments arguments;
    arguments.settingsText = text.c_str();
    const CDIBPtr developed = ApplyDevelopProcessing(source, arguments);
    EXPECT_EQ(source->GetWidth(), width);
    if (developed.IsValid()) {
        EXPECT_GT(developed->GetWidth(), 0);
        EXPECT_GT(developed->GetHeight(), 0);
    }
}

} // namespace develop_end_to_end
