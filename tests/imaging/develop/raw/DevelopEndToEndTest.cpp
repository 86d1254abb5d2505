// The develop processor with its bound stages from end to end: a CFA DNG written by our DNG
// writer from a real photo, handed over as the camera's mosaic, demosaiced and tuned back close to
// the photo; and a rendered photo cropped and straightened through the one-call develop.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopedSize.h"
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

namespace develop_end_to_end {

using namespace orquil::qxm;
namespace fs = std::filesystem;

constexpr int kBlack = 256;
constexpr int kWhite = 16383;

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
    // An RGGB mosaic of the photo's linear values, above a black level.
    DibBuffer page;
    ASSERT_TRUE(page.Create(width, height, 16, BI_GREY16));
    const int colours[4] = {2, 1, 1, 0}; // byte of red, green, green, blue in a BGR pixel
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double linear = Linear(At(x, y)[colours[(y % 2) * 2 + x % 2]] / 255.0);
            const auto value = static_cast<std::uint16_t>(std::lround(kBlack + linear * (kWhite - kBlack)));
            page.Row(y)[2 * x] = static_cast<std::uint8_t>(value);
            page.Row(y)[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    orquil::test::ScopedTempDir dir;
    DngEncodeParams params = DefaultDngParams();
    params.cfaLayout = static_cast<std::int32_t>(CfaLayout::Rggb);
    params.whiteLevel = kWhite;
    params.blackLevel = kBlack;
    DngEncoder encoder(params);
    ASSERT_EQ(encoder.Start(dir.path() / "photo.dng"), kCodecOk);
    ASSERT_EQ(encoder.AddPage({page.Header(), nullptr, page.Bits(), nullptr}, EncodeOptions{}), kCodecOk);
    ASSERT_EQ(encoder.Finish(), kCodecOk);

    // The decoder reads from the bytes while it lives.
    const std::vector<std::uint8_t> bytes = ReadFile(dir.path() / "photo.dng");
    RawDecoder raw;
    ASSERT_EQ(raw.Open(bytes), kCodecOk);
    DibBuffer mosaic;
    ASSERT_EQ(raw.DecodeMosaic(mosaic), kCodecOk);
    const RawDecodeInfo& info = *raw.LastRawInfo();
    CDIBPtr source = CDIBFactory::Acquire()->GetDIB(mosaic.Width(), mosaic.Height(), 64);
    for (int m = 0; m < mosaic.Height(); ++m)
        std::memcpy(source->GetScanLine(m), mosaic.Row(mosaic.Height() - 1 - m),
                    static_cast<std::size_t>(mosaic.Width()) * 8);

    auto develop = [&](bool withMatrix, double& figure) {
        DevelopRequest request;
        request.mode = 0;
        request.isRaw = 1;
        request.demosaicInput = 1;
        request.rawSettings.mosaic = info.renderHead[4];
        request.rawSettings.colorCount = info.renderHead[2];
        request.rawSettings.whiteLevel = info.renderHead[3];
        request.rawSettings.cameraValues[0] = info.cameraValues[0];
        for (std::size_t k = 0; k < 4; ++k)
            request.channelMultipliers[k] = request.rawSettings.multipliers[k] = info.wideMultipliers[k];
        if (withMatrix) {
            // The writer's colour matrix: the camera's channels are linear sRGB.
            ASSERT_TRUE(info.flags & RAW_INFO_COLOR_MATRICES);
            dng_matrix matrix(3, 3);
            for (std::uint32_t k = 0; k < 9; ++k)
                matrix(k / 3, k % 3) = info.colorMatrix1[k];
            request.rawSettings.renderParams.CameraProfile.SetColorMatrix1(matrix);
            request.rawSettings.renderParams.CameraProfile.SetCalibrationIlluminant1(
                static_cast<std::uint32_t>(info.colorIlluminant1));
        }
        CDevelopProcessor processor;
        processor.SetRequest(request);
        // Neutral settings: no default contrast or brightness of a RAW rendering.
        CDevelopParams settings(0);
        CDIBPtr output;
        const CDIBPtr developed = processor.Apply(output, source, settings);
        ASSERT_TRUE(developed.IsValid());
        ASSERT_EQ(developed->GetWidth(), width);
        ASSERT_EQ(developed->GetHeight(), height);
        ASSERT_TRUE(developed->GetFlags() & 32u); // demosaiced

        Psnr psnr;
        for (int y = 0; y < height; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(developed->GetScanLine(height - 1 - y));
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int value = developed->GetBitCount() == 64
                                          ? static_cast<int>(std::lround(
                                                reinterpret_cast<const std::uint16_t*>(row)[4 * x + c] / 257.0))
                                          : row[3 * x + c];
                    psnr.Add(value, At(x, y)[2 - c]); // words red, green, blue; bytes blue, green, red
                }
        }
        figure = psnr.Value();
        EXPECT_EQ(developed->GetBitCount(), 64);
    };
    double identity = 0, camera = 0;
    develop(false, identity);
    develop(true, camera);
    RecordProperty("psnr", std::to_string(camera));
    std::printf("PSNR of the developed mosaic against the photo: %.2f dB (%.2f dB without the camera matrix)\n",
                camera, identity);
    // Without the camera's matrix its channels pass for the wide working space: colours come out
    // too strong. Through the matrix the photo comes back.
    EXPECT_GT(camera, identity + 3.0);
    EXPECT_GT(camera, 27.0); // the demosaic's loss of fine detail stays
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
