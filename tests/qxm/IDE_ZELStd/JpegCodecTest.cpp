// JPEG decoding against libjpeg-turbo's own djpeg at every DCT scale, CMYK, and the encoder's
// quality at 90.

#include "qxm/IDE_ZELStd/JpegCodec.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cmath>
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

} // namespace
} // namespace orquil::qxm
