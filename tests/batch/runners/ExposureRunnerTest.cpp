// The exposure runner's tone curves and their cached tables.

#include "batch/runners/CBatchFilterExposure.h"
#include "batch/runners/CBatchFilterLCE.h"
#include "batch/settings/CBatchExposure.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The level is cast to BYTE, so it has to lie in 0 to 255. Twelve bytes per row are four pixels of
// three equal channels, filled row by row through GetScanLine.
CDIBPtr Grey(int level)
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(4, 4, 24);
    for (int y = 0; y < 4; ++y)
        std::fill_n(dib->GetScanLine(y), 12, static_cast<BYTE>(level));
    return dib;
}

TEST(BatchExposureRunnerTest, CurveTablesStayInsideTheirRange)
{
    // The control's y runs downwards: y = 0 is full output and y equal to the control height is
    // none. Compute takes the control's width and height, the table length and the points.
    BatchCubicCurve curve;
    // A curve at full output everywhere: y = 0 in the control.
    ASSERT_TRUE(curve.Compute(100, 100, 256, {POINT{0, 0}, POINT{100, 0}}));
    const std::int32_t* table = curve.GetTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(*std::max_element(table, table + 256), 255) << "full output gives the top level, not 256";
    // The straight line from bottom left to top right maps each end to itself, so entry 0 is 0 and
    // entry 65535 is 65535. The top entry must still fit 16 bits.
    ASSERT_TRUE(curve.Compute(100, 100, 65536, {POINT{0, 100}, POINT{100, 0}}));
    EXPECT_EQ(curve.GetTable()[65535], 65535);
    EXPECT_EQ(curve.GetTable()[0], 0);
    // A control of zero width is refused. The successful Compute before it must not leave its
    // table readable, so GetTable gives null after the failure.
    EXPECT_FALSE(curve.Compute(0, 100, 256, {POINT{0, 0}}));
    EXPECT_EQ(curve.GetTable(), nullptr);
}

TEST(BatchExposureRunnerTest, TablesAreKeptUntilTheirInputsChange)
{
    BatchCubicCurve curve;
    const std::vector<POINT> points{POINT{0, 100}, POINT{50, 30}, POINT{100, 0}};
    curve.Compute(100, 100, 256, points);
    // Same sizes and same points: this call has to reuse the table, which leaves the build count
    // at 1.
    curve.Compute(100, 100, 256, points);
    EXPECT_EQ(curve.GetBuildCount(), 1);
    // Only the length differs here, yet a table of 256 entries cannot serve 65536 levels, so a
    // second build is due.
    curve.Compute(100, 100, 65536, points);
    EXPECT_EQ(curve.GetBuildCount(), 2);
    EXPECT_EQ(curve.GetLength(), 65536);
}

TEST(BatchExposureRunnerTest, ChannelsWithoutPointsAreTheIdentity)
{
    CBatchExposure settings;
    settings.CurrentTab = CBatchExposure::TAB_CURVE;
    // Emptying all four channels makes sure no default points take part. Level 100 then has to
    // come back as 100, give or take one for rounding.
    for (int channel = 0; channel < 4; ++channel)
        settings.SetCurvePoints(channel, {});
    CBatchFilterExposure runner;
    BatchApplyContext context;
    const CDIBPtr input = Grey(100);
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(input, output, context, &settings), 1);
    BYTE bgr[3] = {};
    output->GetPixel(bgr, 1, 1);
    EXPECT_NEAR(bgr[0], 100, 1);

    // Brightening the master curve lifts the grey.
    settings.SetCurvePoints(CBatchExposure::CURVE_RGB, {POINT{0, settings.ControlHeight},
                                                        POINT{settings.ControlWidth / 2, settings.ControlHeight / 4},
                                                        POINT{settings.ControlWidth, 0}});
    // The middle point sits at a quarter of the height from the top, which is three quarters
    // output. Straight lines through the points would take 100 to about 150, so 120 leaves room
    // for the curve's shape. The runner is the one used above, so a table kept from the empty
    // channels would return 100 and fail.
    CDIBPtr brighter;
    ASSERT_EQ(runner.Apply(input, brighter, context, &settings), 1);
    brighter->GetPixel(bgr, 1, 1);
    EXPECT_GT(bgr[0], 120);
}

// A 16-bit grey picture is curved as 16 bits a channel, with tables of its own levels.
TEST(BatchExposureRunnerTest, SixteenBitGreyPicturesAreCurvedToo)
{
    CBatchExposure settings;
    settings.CurrentTab = CBatchExposure::TAB_CURVE;
    for (int channel = 0; channel < 4; ++channel)
        settings.SetCurvePoints(channel, {});
    settings.SetCurvePoints(CBatchExposure::CURVE_RGB, {POINT{0, settings.ControlHeight},
                                                        POINT{settings.ControlWidth / 2, settings.ControlHeight / 4},
                                                        POINT{settings.ControlWidth, 0}});
    const CDIBPtr input = ConvertDIBPixelFormat(Grey(100), 80, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(input.IsValid());
    ASSERT_EQ(input->GetPixelFormat(), 80);
    CBatchFilterExposure runner;
    BatchApplyContext context;
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(input, output, context, &settings), 1);
    ASSERT_TRUE(output.IsValid());
    EXPECT_EQ(output->GetPixelFormat(), 80);
    // The level is read from the converted input, so the check does not depend on how 100 was
    // scaled to 16 bits. The margin of 20 * 256 = 5120 is twenty 8-bit steps. Pixel 1 of row 1 is
    // compared on both sides.
    const auto before = reinterpret_cast<const std::uint16_t*>(input->GetScanLine(1))[1];
    EXPECT_GT(reinterpret_cast<const std::uint16_t*>(output->GetScanLine(1))[1], before + 20 * 256);
}

/// A 24-bit picture of two columns of levels: left per channel (b, g, r), right another grey.
CDIBPtr TwoLevels(int left, int right)
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(4, 4, 24);
    for (int y = 0; y < 4; ++y) {
        BYTE* row = dib->GetScanLine(y);
        // Columns 0 and 1 get the left level, columns 2 and 3 the right one, so both levels cover
        // eight pixels each.
        for (int x = 0; x < 4; ++x)
            std::fill_n(row + 3 * x, 3, static_cast<BYTE>(x < 2 ? left : right));
    }
    return dib;
}

// Reads from row 1; the channel index follows the byte order blue 0, green 1, red 2.
int LevelAt(const CDIBPtr& dib, int x, int channel)
{
    BYTE bgr[3] = {};
    dib->GetPixel(bgr, x, 1);
    return bgr[channel];
}

TEST(BatchExposureRunnerTest, BrightnessLevelsAndAutomaticContrastRun)
{
    // The settings and the runner are shared by all the steps below, so values set for one tab are
    // still there when CurrentTab moves to the next.
    CBatchExposure settings;
    CBatchFilterExposure runner;
    CDIBPtr output;

    // Brightness at its defaults keeps the picture; one stop more lifts it.
    settings.CurrentTab = CBatchExposure::TAB_BRIGHTNESS;
    ASSERT_EQ(runner.Apply(Grey(100), output, BatchApplyContext{}, &settings), 1);
    EXPECT_NEAR(LevelAt(output, 1, 0), 100, 1);
    settings.Exposure = 100;
    ASSERT_EQ(runner.Apply(Grey(100), output, BatchApplyContext{}, &settings), 1);
    EXPECT_GT(LevelAt(output, 1, 0), 150);

    // Luminance levels stretch 50 .. 200 over the whole range.
    settings.CurrentTab = CBatchExposure::TAB_LEVEL;
    settings.LevelChannelCode = 3;
    // Code 3 makes the runner use slot 0. Its low level 50 goes to 0 and its high level 200 to
    // 255, which are exactly the two halves of the picture.
    settings.Levels[0] = CBatchExposure::LevelChannel{50, 1.0, 200};
    ASSERT_EQ(runner.Apply(TwoLevels(50, 200), output, BatchApplyContext{}, &settings), 1);
    EXPECT_NEAR(LevelAt(output, 0, 0), 0, 1);
    EXPECT_NEAR(LevelAt(output, 3, 0), 255, 1);

    // A colour channel chosen applies the red, green and blue levels together.
    settings.LevelChannelCode = 5;
    // Red starts at 100, so a grey of 100 falls to 0 in red, while the full range 0 to 255 leaves
    // green at 100. Slot 0 still holds 50 to 200; if it were applied as well, green would come out
    // at (100 - 50) * 255 / 150 = 85.
    settings.Levels[1] = CBatchExposure::LevelChannel{100, 1.0, 255}; // red
    settings.Levels[2] = CBatchExposure::LevelChannel{0, 1.0, 255};
    settings.Levels[3] = CBatchExposure::LevelChannel{0, 1.0, 255};
    ASSERT_EQ(runner.Apply(Grey(100), output, BatchApplyContext{}, &settings), 1);
    EXPECT_NEAR(LevelAt(output, 1, 2), 0, 1) << "red";
    EXPECT_NEAR(LevelAt(output, 1, 1), 100, 1) << "green";

    // Automatic contrast takes the picture's own darkest and lightest levels to the ends.
    settings.CurrentTab = CBatchExposure::TAB_AUTO_EXPOSURE;
    settings.AutoOption = 0;
    settings.AutoStrengthReal = 0.0;
    ASSERT_EQ(runner.Apply(TwoLevels(60, 180), output, BatchApplyContext{}, &settings), 1);
    EXPECT_LT(LevelAt(output, 0, 0), 10);
    EXPECT_GT(LevelAt(output, 3, 0), 245);
    settings.AutoOption = 1;
    ASSERT_EQ(runner.Apply(TwoLevels(60, 180), output, BatchApplyContext{}, &settings), 1);
    EXPECT_LT(LevelAt(output, 0, 1), 10);
    // A picture of one level has nothing to stretch and stays.
    ASSERT_EQ(runner.Apply(Grey(90), output, BatchApplyContext{}, &settings), 1);
    // Darkest and lightest level are both 90, so the span to stretch is zero. Apply still reports
    // 1 and the level is kept.
    EXPECT_NEAR(LevelAt(output, 1, 0), 90, 1);
}

// Levels turn an 8-bit picture's indices into grey levels: a picture of sixteen colours comes out
// with the whole grey ramp, each pixel showing its own level.
TEST(BatchExposureRunnerTest, LevelsOfASixteenColourPictureShowItsGreys)
{
    CDIBFactory::CreateInstance();
    RGBQUAD palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = RGBQUAD{static_cast<BYTE>(i * 17), static_cast<BYTE>(i * 17), static_cast<BYTE>(i * 17), 0};
    CDIBPtr input = CDIBFactory::Acquire()->GetDIB(4, 4, 8, 16, palette);
    ASSERT_TRUE(input.IsValid());
    // Each pixel gets an index of its own, 0 to 15, so all the palette entries are tested.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            input->GetScanLine(y)[x] = static_cast<BYTE>(4 * y + x);
    CBatchExposure settings;
    CBatchFilterExposure runner;
    settings.CurrentTab = CBatchExposure::TAB_BRIGHTNESS;
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(input, output, BatchApplyContext{}, &settings), 1);
    ASSERT_TRUE(output.IsValid());
    ASSERT_EQ(output->GetBitCount(), 8);
    // Once indices are levels they run up to 255, so the palette has to grow from 16 entries to
    // 256.
    ASSERT_EQ(output->GetNumColors(), 256);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The level is looked up through the output's palette, because the index itself may
            // change. Pixel x = 3, y = 2 has index 11 on input and must show 11 * 17 = 187.
            const BYTE index = output->GetScanLine(y)[x];
            EXPECT_EQ(output->GetPalette()[index].rgbGreen, (4 * y + x) * 17) << x << "," << y;
        }
}

TEST(BatchLocalContrastRunnerTest, AutomaticValuesAreWrittenBackWhenAsked)
{
    CBatchLCE settings;
    // With this switch on, Apply writes into the settings it is given. The values below differ
    // from the expected automatic ones, so a missing write-back shows: 5 must become 67 and 150
    // must become 100.
    settings.UseAutoSettings = 1;
    settings.BrighteningCompression = 1;
    settings.DarkeningCompression = 1;
    settings.ColorBoost = 5;
    settings.BrighteningLevel = 150;
    CBatchFilterLCE runner;
    CDIBPtr output;
    const CDIBPtr input = TwoLevels(30, 220);
    ASSERT_EQ(runner.Apply(input, output, BatchApplyContext{}, &settings), 1);
    ASSERT_TRUE(output.IsValid());
    EXPECT_EQ(output->GetWidth(), 4);
    EXPECT_EQ(runner.GetLastRadius(), 2);
    const CBatchLCE& automatic = runner.GetAutoSettings();
    // The two compressions are compared with what the runner itself worked out, not with fixed
    // numbers.
    EXPECT_EQ(settings.BrighteningCompression, automatic.BrighteningCompression);
    EXPECT_EQ(settings.DarkeningCompression, automatic.DarkeningCompression);
    EXPECT_EQ(settings.BrighteningLevel, 100);
    EXPECT_EQ(settings.DarkeningLevel, 100);
    EXPECT_EQ(settings.ColorBoost, 67);

    // Without the switch the settings keep their own values.
    settings.UseAutoSettings = 0;
    // The first run left 67 here, so the value is set again before checking that it survives.
    settings.ColorBoost = 5;
    // The input is the same picture as before; clearing the cache keeps the second run from
    // leaning on results of the first.
    runner.ClearCache();
    ASSERT_EQ(runner.Apply(input, output, BatchApplyContext{}, &settings), 1);
    EXPECT_EQ(settings.ColorBoost, 5);
}

TEST(BatchLocalContrastRunnerTest, AOnePixelPictureHasRadiusZero)
{
    CDIBFactory::CreateInstance();
    CDIBPtr dot = CDIBFactory::Acquire()->GetDIB(1, 1, 24);
    std::fill_n(dot->GetScanLine(0), 3, BYTE{128});
    CBatchLCE settings;
    CBatchFilterLCE runner;
    CDIBPtr output;
    // The return value is left unchecked, as only the radius matters here: 0 for one pixel,
    // against 2 for the four-pixel picture above.
    runner.Apply(dot, output, BatchApplyContext{}, &settings);
    EXPECT_EQ(runner.GetLastRadius(), 0);
    // An empty picture pointer is reported as 0 and must not crash the runner.
    EXPECT_EQ(runner.Apply(CDIBPtr(), output, BatchApplyContext{}, &settings), 0);
}

} // namespace
