/*
 * Checks small numeric routines against values worked out by hand, apart from the processor test,
 * which compares HasCpuFeature with the compiler's own CPU query. The tests share no state and can
 * run in any order. Routines that work in place get a local buffer, which is inspected after the
 * call, while the slider test also reads the debug text the call emits.
 */
#include "imaging/NumericHelpers.h"
#include "platform/base/DebugOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(NumericHelpers, ProcessorFeaturesMatchTheCompilersView)
{
    // Fills the CPU data that __builtin_cpu_supports reads, so it comes before the table is built.
    __builtin_cpu_init();
    struct Case {
        int index;
        bool expected;
    };
    const Case cases[] = {
        {0, true}, // every x64 processor
        {1, true},
        {2, true},
        {12, true},
        {3, __builtin_cpu_supports("sse3") != 0},
        {4, __builtin_cpu_supports("ssse3") != 0},
        {5, __builtin_cpu_supports("sse4.1") != 0},
        {6, __builtin_cpu_supports("sse4.2") != 0},
        {10, __builtin_cpu_supports("fma") != 0},
        {13, false},
        {-1, false},
        {1000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasCpuFeature(c.index) != FALSE, c.expected) << "index " << c.index;
}

TEST(NumericHelpers, GaussianTable)
{
    float table[5] = {-1, -1, -1, -1, -1};
    // The peak sits at index 2 with width 1, so one step away gives exp(-1/2) = 0.6065 and two
    // steps give exp(-2).
    FillGaussianTable(2, 0, 1, 1, table, 5);
    EXPECT_FLOAT_EQ(table[2], 1.0f);
    EXPECT_NEAR(table[1], 0.6065, 1e-4);
    EXPECT_NEAR(table[3], 0.6065, 1e-4);
    EXPECT_NEAR(table[0], std::exp(-2.0), 1e-5);

    // At the centre the value is offset plus height, 10 + 2 = 12.
    FillGaussianTable(0, 10, 2, 3, table, 1);
    EXPECT_FLOAT_EQ(table[0], 12.0f);
    FillGaussianTable(0, 10, 2, 3, table, 0); // nothing for a count below 1
    EXPECT_FLOAT_EQ(table[0], 12.0f);
}

TEST(NumericHelpers, TintClippedPixel)
{
    struct Case {
        int in[3];
        int target, low, high;
        int out[3];
    };
    // Each clipped channel adds a third to the pull: 90 becomes 90 + 165 / 3 = 145 and 150 becomes
    // 150 * 2 / 3 = 100. With two channels clipped only a third of the last one is left, so 30000
    // gives 10000.
    const Case cases[] = {
        {{255, 255, 255}, 255, 5, 250, {255, 0, 0}},     // all clipped high: k just above 1
        {{0, 90, 150}, 255, 5, 250, {0, 145, 100}},      // one low: second moves a third toward T
        {{100, 120, 140}, 255, 5, 250, {100, 120, 140}}, // nothing clipped
        {{255, 0, 120}, 255, 5, 250, {255, 0, 80}},      // high wins over low
        {{65535, 65535, 30000}, 65535, 50, 65000, {65535, 21845, 10000}},
    };
    for (const Case& c : cases) {
        int a = c.in[0], b = c.in[1], d = c.in[2];
        TintClippedPixel(a, b, d, c.target, c.low, c.high);
        EXPECT_EQ(a, c.out[0]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_EQ(b, c.out[1]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_EQ(d, c.out[2]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
}

TEST(NumericHelpers, ScaledSliderParamFollowsTheSplineAndReportsIt)
{
    // Must exist before the calls below, since it collects the text they write.
    orquil::debug::CaptureSink capture;
    EXPECT_EQ(ScaledSliderParam(0.0, 200), 0); // below the first control point
    EXPECT_EQ(ScaledSliderParam(1.0, 200), 200);
    EXPECT_EQ(ScaledSliderParam(1.5, 200), 200);
    EXPECT_EQ(ScaledSliderParam(0.25, 200), 50);
    EXPECT_EQ(ScaledSliderParam(0.01, 200), 1);
    const int middle = ScaledSliderParam(0.6, 1000);
    EXPECT_GT(middle, 100);
    EXPECT_LT(middle, 1000);
    EXPECT_EQ(ScaledSliderParam(std::nan(""), 200), 0);
    EXPECT_NE(capture.Text().find("Scaled Param = 200\n"), std::string::npos) << capture.Text();
}

TEST(NumericHelpers, ScaledRadiusAndLookupComposition)
{
    EXPECT_EQ(ScaledRadius(0, 0, 5), 1);
    // The diagonal is 5000, times 0.01 gives 50. Below, 5 * 0.5 = 2.5 is cut to 2, and results
    // under 1 are raised to 1.
    EXPECT_EQ(ScaledRadius(3000, 4000, 0.01), 50);
    EXPECT_EQ(ScaledRadius(3, 4, 0.5), 2);
    EXPECT_EQ(ScaledRadius(3000, 4000, -1), 1);

    std::vector<int> table = {5, 4, 3, 2, 1};
    const std::vector<int> index = {4, -3, 9, 2, 0};
    // The last entry looks up index 0 and must get the old 5, although entry 0 itself becomes 1.
    // The lookup therefore has to read the values from before the call.
    ComposeLookupTables(table.data(), index.data(), 5);
    // Indexes clamp to 0..4; values clamp to 0..5 (the upper bound is the count).
    EXPECT_EQ(table, (std::vector<int>{1, 5, 1, 3, 5}));

    std::vector<int> wide = {-7, 99};
    const std::vector<int> same = {0, 1};
    ComposeLookupTables(wide.data(), same.data(), 2);
    EXPECT_EQ(wide, (std::vector<int>{0, 2}));
}
