// The sensor's levels at the mosaic hand-over: every site of a flat scene comes out the same after
// its own black level (common, per colour, a repeat pattern, a DNG's per-row and per-column
// deltas) is taken off and its white level scaled to full; levels no picture can be made of, a
// colour pattern without a colour and tags that contradict each other give a clear error and no
// picture, and leave the file as it was.

#include "qxm/ID_DCRaw/RawDecoder.h"

#include "tests/support/SensorDng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace orquil::qxm {
namespace {

using orquil::test::SensorDngLayout;

/// A flat scene of one linear value in every colour, above the layout's black levels.
SensorDngLayout FlatScene(double linear, std::uint32_t white, int blackRows, int blackColumns, std::vector<double> black,
                        std::vector<double> deltaH = {}, std::vector<double> deltaV = {})
{
    SensorDngLayout s;
    s.width = 32; // LibRaw reads no sensor of fewer than 22 sites a side
    s.height = 24;
    s.white = white;
    s.blackRows = blackRows;
    s.blackColumns = blackColumns;
    s.black = black;
    s.deltaH = deltaH;
    s.deltaV = deltaV;
    s.samples.resize(static_cast<std::size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            double b = black[static_cast<std::size_t>((y % blackRows) * blackColumns + x % blackColumns)];
            if (!deltaH.empty())
                b += deltaH[static_cast<std::size_t>(x)];
            if (!deltaV.empty())
                b += deltaV[static_cast<std::size_t>(y)];
            s.samples[static_cast<std::size_t>(y) * s.width + x] =
                static_cast<std::uint16_t>(std::lround(b + linear * (white - b)));
        }
    return s;
}

std::vector<double> Alternating(int count, double a, double b)
{
    std::vector<double> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        v[static_cast<std::size_t>(i)] = i % 2 ? b : a;
    return v;
}

TEST(SensorLevelsTest, EverySiteOfAFlatSceneComesOutTheSame)
{
    struct Case {
        const char* name;
        SensorDngLayout layout;
    };
    const Case cases[] = {
        {"common black, 12 bits", FlatScene(0.5, 4095, 1, 1, {256})},
        {"common black, 14 bits", FlatScene(0.5, 16383, 1, 1, {1024})},
        {"black per colour site", FlatScene(0.5, 16383, 2, 2, {1000, 1200, 1100, 1300})},
        {"black repeating over four rows",
         FlatScene(0.5, 16383, 4, 2, {1000, 1040, 1080, 1020, 1060, 1000, 1030, 1070})},
        {"black deltas per column and row",
         FlatScene(0.5, 16383, 1, 1, {1000}, Alternating(32, 0, 120), Alternating(24, -60, 90))},
    };
    const auto expected = static_cast<int>(std::lround(0.5 * 65535));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = orquil::test::WriteSensorDng(c.layout);
        RawDecoder raw;
        ASSERT_EQ(raw.Open(bytes), kCodecOk);
        DibBuffer mosaic;
        ASSERT_EQ(raw.DecodeMosaic(mosaic), kCodecOk);
        ASSERT_NE(raw.LastRawInfo(), nullptr);
        EXPECT_EQ(raw.LastRawInfo()->renderHead[3], 65535);
        EXPECT_EQ(raw.LastRawInfo()->cameraValues[0], 0);
        for (int y = 0; y < mosaic.Height(); ++y) {
            const auto* words = reinterpret_cast<const std::uint16_t*>(mosaic.Row(y));
            for (int x = 0; x < mosaic.Width(); ++x) {
                const int site = words[4 * x] + words[4 * x + 1] + words[4 * x + 2];
                // A written sample is rounded to a whole sensor value: up to half of one, scaled.
                ASSERT_NEAR(site, expected, 32768.0 / (c.layout.white - 1300) + 1) << "row " << y << " column " << x;
            }
        }
    }
}

TEST(SensorLevelsTest, UnusableLevelsAndPatternsGiveAClearErrorAndNoPicture)
{
    struct Case {
        const char* name;
        std::function<void(SensorDngLayout&)> change;
        std::int32_t mosaic; ///< DecodeMosaic's answer
        std::int32_t page;   ///< DecodePage's answer at full size (LibRaw's own development)
    };
    const Case cases[] = {
        {"black level at the white level", [](SensorDngLayout& s) { s.black = {4095}; }, kCodecBadSensorLevels,
         kCodecBadSensorLevels},
        {"black level above the white level", [](SensorDngLayout& s) { s.black = {5000}; }, kCodecBadSensorLevels,
         kCodecBadSensorLevels},
        {"black levels per site wildly apart",
         [](SensorDngLayout& s) {
             s.blackRows = s.blackColumns = 2;
             s.black = {256, 256, 3000, 256};
         },
         kCodecBadSensorLevels, kCodecBadSensorLevels},
        {"a pattern without blue",
         [](SensorDngLayout& s) {
             s.cfa = {0, 1, 1, 0};
         },
         kCodecUnknownMosaic, kCodecUnknownMosaic},
        {"black repeat larger than the values given",
         [](SensorDngLayout& s) {
             s.blackRows = s.blackColumns = 2;
             s.black = {256};
         },
         kCodecBadSensorLevels, kCodecBadSensorLevels},
        {"black deltas for fewer columns than the sensor has",
         [](SensorDngLayout& s) {
             s.deltaH = {10, 20, 30};
         },
         kCodecBadSensorLevels, kCodecBadSensorLevels},
        {"black deltas for more rows than the sensor has",
         [](SensorDngLayout& s) { s.deltaV = std::vector<double>(40, 5.0); }, kCodecBadSensorLevels,
         kCodecBadSensorLevels},
        {"a white level per sample for one sample",
         [](SensorDngLayout& s) {
             s.replaced[50717] = orquil::test::Longs({4095, 4095, 4095});
         },
         kCodecBadSensorLevels, kCodecBadSensorLevels},
        {"colour pattern of a 2 x 2 repeat with three colours given",
         [](SensorDngLayout& s) {
             s.replaced[33422] = orquil::test::Bytes({0, 1, 2});
         },
         kCodecBadSensorLevels, kCodecBadSensorLevels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SensorDngLayout layout = FlatScene(0.5, 4095, 1, 1, {256});
        c.change(layout);
        const std::vector<std::uint8_t> bytes = orquil::test::WriteSensorDng(layout);
        const std::vector<std::uint8_t> original = bytes;
        RawDecoder raw;
        ASSERT_EQ(raw.Open(bytes), kCodecOk);
        DibBuffer out;
        EXPECT_EQ(raw.DecodeMosaic(out), c.mosaic);
        EXPECT_EQ(out.Bits(), nullptr);
        EXPECT_EQ(raw.LastRawInfo(), nullptr);
        RawDecoder developer;
        ASSERT_EQ(developer.Open(bytes), kCodecOk);
        EXPECT_EQ(developer.DecodePage(0, 0, 0, out), c.page);
        EXPECT_EQ(out.Bits(), nullptr);
        ASSERT_NE(CodecErrorText(c.mosaic), nullptr);
        EXPECT_EQ(bytes, original);
    }
}

TEST(SensorLevelsTest, APatternTheDemosaicDoesNotKnowIsDevelopedWholeInstead)
{
    // Red and blue side by side over two greens: every colour is there, but not as the demosaic
    // takes them. The same decoder then develops the file whole, as the plug-in does.
    orquil::test::SensorDngLayout layout = FlatScene(0.5, 4095, 1, 1, {256});
    layout.cfa = {0, 2, 1, 1};
    const std::vector<std::uint8_t> bytes = orquil::test::WriteSensorDng(layout);
    RawDecoder raw;
    ASSERT_EQ(raw.Open(bytes), kCodecOk);
    DibBuffer out;
    EXPECT_EQ(raw.DecodeMosaic(out), kCodecUnsupported);
    ASSERT_EQ(raw.DecodePage(0, 0, 0, out), kCodecOk);
    EXPECT_EQ(out.Width(), layout.width);
    ASSERT_NE(raw.LastRawInfo(), nullptr);
    EXPECT_EQ(raw.LastRawInfo()->renderHead[4], 0); // developed: no mosaic
}

} // namespace
} // namespace orquil::qxm
