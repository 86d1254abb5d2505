// The exposure runner's tone curves and their cached tables.

#include "batch/runners/CBatchFilterExposure.h"
#include "batch/settings/CBatchExposure.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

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
    BatchCubicCurve curve;
    // A curve at full output everywhere: y = 0 in the control.
    ASSERT_TRUE(curve.Compute(100, 100, 256, {POINT{0, 0}, POINT{100, 0}}));
    const std::int32_t* table = curve.GetTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(*std::max_element(table, table + 256), 255) << "full output gives the top level, not 256";
    ASSERT_TRUE(curve.Compute(100, 100, 65536, {POINT{0, 100}, POINT{100, 0}}));
    EXPECT_EQ(curve.GetTable()[65535], 65535);
    EXPECT_EQ(curve.GetTable()[0], 0);
    EXPECT_FALSE(curve.Compute(0, 100, 256, {POINT{0, 0}}));
    EXPECT_EQ(curve.GetTable(), nullptr);
}

TEST(BatchExposureRunnerTest, TablesAreKeptUntilTheirInputsChange)
{
    BatchCubicCurve curve;
    const std::vector<POINT> points{POINT{0, 100}, POINT{50, 30}, POINT{100, 0}};
    curve.Compute(100, 100, 256, points);
    curve.Compute(100, 100, 256, points);
    EXPECT_EQ(curve.GetBuildCount(), 1);
    curve.Compute(100, 100, 65536, points);
    EXPECT_EQ(curve.GetBuildCount(), 2);
    EXPECT_EQ(curve.GetLength(), 65536);
}

TEST(BatchExposureRunnerTest, ChannelsWithoutPointsAreTheIdentity)
{
    CBatchExposure settings;
    settings.CurrentTab = CBatchExposure::TAB_CURVE;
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
    settings.SetCurvePoints(CBatchExposure::CURVE_RGB,
                            {POINT{0, settings.ControlHeight}, POINT{settings.ControlWidth / 2, settings.ControlHeight / 4},
                             POINT{settings.ControlWidth, 0}});
    CDIBPtr brighter;
    ASSERT_EQ(runner.Apply(input, brighter, context, &settings), 1);
    brighter->GetPixel(bgr, 1, 1);
    EXPECT_GT(bgr[0], 120);
}

TEST(BatchExposureRunnerTest, ToolsOtherThanCurvesGiveNothingYet)
{
    CBatchExposure settings;
    settings.CurrentTab = CBatchExposure::TAB_BRIGHTNESS;
    CBatchFilterExposure runner;
    CDIBPtr output;
    EXPECT_EQ(runner.Apply(Grey(10), output, BatchApplyContext{}, &settings), 0);
    EXPECT_TRUE(output.IsNull());
}

} // namespace
