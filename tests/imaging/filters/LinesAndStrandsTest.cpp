// Angled scan lines and strands, and the effects that walk them: shift, blinds, furry edges.

#include "FailingAllocation.h"
#include "ImagingTestSupport.h"

#include "imaging/filters/blur/AngledLineSet.h"
#include "imaging/filters/blur/PointList.h"
#include "imaging/filters/blur/CBlinds.h"
#include "imaging/filters/blur/CFurryEdges.h"
#include "imaging/filters/blur/CShift.h"
#include "imaging/filters/blur/KernelConvolution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;
using orquil::test::ScopedFailingAllocation;

namespace {

// Gives each channel of every pixel the same value, so the picture has no edges and a test can
// compare raw bytes without caring about channel order. The memset covers the whole stride, row
// padding included.
CDIBPtr FlatLines24(int w, int h, BYTE value)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        std::memset(dib->GetScanLine(y), value, dib->GetStride());
    return dib;
}

// Builds a new filter for each call, so nothing one run keeps inside the filter can reach the
// next. Two equal results therefore show that the output depends on the picture and the parameters
// alone. Tests about state kept between runs must hold their own filter object.
template <class Filter, class Params> CDIBPtr RunLineFilter(const CDIBPtr& input, Params params)
{
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

// Compares width * 3 bytes per row and leaves out the padding, whose content is not part of the
// picture. A missing picture counts as different, so two failed runs never pass as equal. The size
// is taken from a alone: callers must pass 24-bit pictures of the same size.
bool SameLinePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a || !b)
        return false;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), static_cast<std::size_t>(a->GetWidth()) * 3) != 0)
            return false;
    return true;
}

// A Sobel-like stand-in for the convolution: the absolute vertical difference, so edges show.
CDIBPtr EdgeConvolve(const CDIBPtr& image, const ConvolutionKernel&, ImagingProgress, void*)
{
    const int w = image->GetWidth(), h = image->GetHeight();
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * 3; ++i) {
            // The neighbour rows are clamped to the picture, so the first and last rows compare
            // themselves with their one neighbour, and a picture one row high gives 0 everywhere.
            const int above = image->GetScanLine(std::min(h - 1, y + 1))[i];
            const int below = image->GetScanLine(std::max(0, y - 1))[i];
            // Doubling makes weak edges visible and the cap keeps the sum inside a byte. For the
            // 0/250 band used below, rows 9, 10, 19 and 20 each see a difference of 250, which
            // doubles to 500 and is stored as 255.
            out->GetScanLine(y)[i] = static_cast<BYTE>(std::min(255, std::abs(above - below) * 2));
        }
    return out;
}

// Stands for a convolution that cannot deliver: the empty pointer must travel through the filter
// as a failed run.
CDIBPtr FailingConvolve(const CDIBPtr&, const ConvolutionKernel&, ImagingProgress, void*)
{
    return CDIBPtr();
}

} // namespace

TEST_F(ImagingTest, AngledLinesCoverThePicture)
{
    CDIBPtr noisy = Factory().GetDIB(13, 9, 24);
    FillRandom(noisy, 2);
    // Takes angles on and between the multiples of 45 degrees, plus one below 0 and one above 359,
    // which must still build but are not held to full coverage.
    for (int angle : {0, 45, 90, 130, 180, 200, 250, 300, 359, -20, 400}) {
        AngledLineSet lines;
        lines.Init(nullptr, nullptr, 1.0);
        ASSERT_EQ(lines.Build(13, 9, angle, noisy->GetHeader(), noisy->GetBits()), 1) << angle;
        std::set<std::pair<int, int>> covered;
        for (int i = 0; i < lines.GetLineCount(); ++i) {
            const AngledLine& line = *lines.GetLine(i);
            // First and Last are both inclusive. HasPoints is tested in the loop condition so that
            // a line that misses the picture is skipped without reading a point.
            for (int k = line.First; line.HasPoints() && k <= line.Last; ++k) {
                const LinePoint& p = line.Point(k);
                ASSERT_TRUE(p.x >= 0 && p.x < 13 && p.y >= 0 && p.y < 9);
                // Comparing the stored blue with the byte at row p.y ties the point's y to memory
                // rows as well as checking the sample.
                ASSERT_EQ(p.blue, noisy->GetScanLine(p.y)[p.x * 3]);
                // Lines may share pixels, as line -1 and row 0 do at 0 degrees, so a set is
                // needed: its size counts distinct pixels, and 117 of them means no gap.
                covered.insert({p.x, p.y});
            }
        }
        // Angles outside 0..359 take the first or last band's lines, which leave part of the picture.
        if (angle >= 0 && angle < 360) {
            EXPECT_EQ(covered.size(), 13u * 9u) << "every pixel lies on a line at " << angle;
        }
        EXPECT_EQ(lines.GetLine(lines.GetLineCount()), nullptr);
        EXPECT_EQ(lines.GetLine(-1), nullptr);
    }
    // At 0 the lines are memory rows: line j (index j - Start) is row j, line -1 is row 0 too, and
    // the lines below -1 miss the picture.
    AngledLineSet rows;
    rows.Init(nullptr, nullptr, 1.0);
    ASSERT_EQ(rows.Build(13, 9, 0, noisy->GetHeader(), noisy->GetBits()), 1);
    // 13 / sin(45 degrees) is 18.38, cut to 18, so start is -18 and the set holds 9 + 18 = 27
    // lines. Row 3 is then index 21, line -1 is index 17 and the empty line -2 is index 16.
    const int start = -static_cast<int>(13 / std::sin(0.7853981625));
    EXPECT_EQ(rows.GetLineCount(), 9 - start);
    EXPECT_EQ(rows.GetLine(3 - start)->Point(5).y, 3);
    EXPECT_EQ(rows.GetLine(-1 - start)->Point(0).y, 0);
    EXPECT_FALSE(rows.GetLine(-2 - start)->HasPoints());
    AngledLineSet columns;
    columns.Init(nullptr, nullptr, 1.0);
    ASSERT_EQ(columns.Build(13, 9, 90, noisy->GetHeader(), noisy->GetBits()), 1);
    // At 90 degrees the height takes the place of the width: 9 / sin(45 degrees) is 12.73, so
    // columnStart is -12 and column 4 is found at index 16.
    const int columnStart = -static_cast<int>(9 / std::sin(0.7853981625));
    EXPECT_EQ(columns.GetLine(4 - columnStart)->Point(7).x, 4);

    AngledLineSet stopped;
    stopped.Init([](void*, int, int) { return 0; }, nullptr, 1.0);
    EXPECT_EQ(stopped.Build(13, 9, 30, noisy->GetHeader(), noisy->GetBits()), 0);
    ASSERT_GT(stopped.GetLineCount(), 1);
    EXPECT_TRUE(stopped.GetLine(0)) << "the line built before the stop stays";
    int unbuilt = 0;
    for (int i = 1; i < stopped.GetLineCount(); ++i)
        unbuilt += stopped.GetLine(i) == nullptr;
    EXPECT_EQ(unbuilt, stopped.GetLineCount() - 1) << "lines never built are none, not empty lines";
    stopped.Free();
    {
        // 13 x 9: each line's array holds trunc(15.81 + 0.5) = 16 points.
        ScopedFailingAllocation failing(16 * sizeof(LinePoint));
        AngledLineSet starved;
        starved.Init(nullptr, nullptr, 1.0);
        EXPECT_EQ(starved.Build(13, 9, 0, noisy->GetHeader(), noisy->GetBits()), 0);
        // Proves that the failure came from the point arrays: without a counted refusal, a size
        // that no longer matches the allocation would go unnoticed here.
        EXPECT_GE(failing.Failures(), 1);
        int missing = 0;
        for (int i = 0; i < starved.GetLineCount(); ++i)
            missing += starved.GetLine(i) == nullptr;
        EXPECT_EQ(missing, starved.GetLineCount()) << "a line without its points is none";
        starved.Free();
    }
    CDIBPtr grey = Factory().GetDIB(4, 4, 8);
    EXPECT_EQ(stopped.Build(4, 4, 0, grey->GetHeader(), grey->GetBits()), 0) << "24-bit sources only";

    PointList strand;
    // The capacity is fixed by Init. With room for two points the third Add returns 0 and the list
    // stays as it was, so Contains does not find (1, 1).
    ASSERT_EQ(strand.Init(2), 1);
    EXPECT_EQ(strand.Add(3, 0), 1);
    EXPECT_EQ(strand.Add(-3, 0), 1);
    EXPECT_EQ(strand.Add(1, 1), 0) << "full";
    EXPECT_EQ(strand.Contains(-3, 0), 1);
    EXPECT_EQ(strand.Contains(1, 1), 0);
    strand.Rotate(90);
    EXPECT_EQ(std::make_pair(strand[0].x, strand[0].y), std::make_pair(0, 3));
    PointList back;
    back.Init(1);
    back.Add(-3, 0);
    // Even a turn by 0 degrees goes through the rounding, so it is not an identity for negative
    // coordinates: adding 0.5 and cutting toward zero keeps 3 at 3 but moves -3 to -2.
    back.Rotate(0);
    EXPECT_EQ(std::make_pair(back[0].x, back[0].y), std::make_pair(-2, 0)) << "-3 + 0.5 truncates to -2";
    EXPECT_EQ(back.Init(-1), 0);
}

TEST_F(ImagingTest, ShiftSlidesBandsAlongTheirLines)
{
    const ShiftGeometry g = GetShiftGeometry(1000, 750, CShiftParams{});
    EXPECT_EQ(std::make_pair(g.range, g.band), std::make_pair(56, 30));
    CShiftParams huge;
    huge.ShiftAmount = 1 << 30;
    EXPECT_EQ(GetShiftGeometry(64, 64, huge).range, 32767) << "the range is capped where 32767 / A stays 1";

    // Rows of one value each: at 0 degrees lines slide sideways and every row keeps its value or the
    // fill; at 90 the columns slide and every column keeps its own.
    CDIBPtr striped = Factory().GetDIB(40, 30, 24);
    // Rows hold 100 to 129, so the fill value 7 cannot be mistaken for a picture value, and a
    // pixel taken from a wrong row shows at once.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            std::memset(striped->GetScanLine(y) + x * 3, 100 + y, 3);
    CShiftParams across;
    across.Angle = 0;
    across.ShiftAmount = 400;
    across.BandWidth = 100;
    across.FillColor = RGB(7, 7, 7);
    const CDIBPtr slid = RunLineFilter<CShift>(striped, across);
    ASSERT_TRUE(slid);
    // Without this flag a filter that moved nothing would pass the check on each pixel; at least
    // one filled pixel shows that a band really slid.
    bool filled = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const BYTE v = slid->GetScanLine(y)[x * 3];
            ASSERT_TRUE(v == 100 + y || v == 7) << x << "," << y;
            filled = filled || v == 7;
        }
    EXPECT_TRUE(filled);
    across.FillFromSource = 1;
    const CDIBPtr fromSource = RunLineFilter<CShift>(striped, across);
    ASSERT_TRUE(fromSource);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_NE(fromSource->GetScanLine(y)[x * 3], 7) << "FillFromSource never shows the fill";

    CDIBPtr columns = Factory().GetDIB(40, 30, 24);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            std::memset(columns->GetScanLine(y) + x * 3, 50 + x, 3);
    // Copied after FillFromSource was set to 1, and it has to be: with the fill colour, the ends
    // of slid columns would show 7 and the comparison with the source would fail.
    CShiftParams down = across;
    down.Angle = 90;
    const CDIBPtr moved = RunLineFilter<CShift>(columns, down);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(SameLinePixels(moved, columns)) << "columns slid up and down keep their values";
    EXPECT_TRUE(SameLinePixels(moved, RunLineFilter<CShift>(columns, down)));

    CShiftParams tiny;
    // Negative amounts and the capped range of 32767 are tried on pictures far smaller than a band
    // or a shift; a valid result is all that is asked.
    tiny.ShiftAmount = -5;
    tiny.BandWidth = -5;
    EXPECT_TRUE(RunLineFilter<CShift>(FlatLines24(1, 1, 9), tiny));
    EXPECT_TRUE(RunLineFilter<CShift>(FlatLines24(2, 17, 9), huge));
}

TEST_F(ImagingTest, BlindsFadeTowardTheSlatColour)
{
    // 60 x 80: diagonal 100, SlatWidth 50 gives L = 5, slats of 6 rows (0 degrees, rows from 0,
    // after the lines that miss the picture).
    CBlindsParams params;
    params.SlatWidth = 50;
    // Black slats reduce the blend to 200 * (1 - a), so the weight a can be read straight from one
    // byte of the result.
    params.SlatColor = RGB(0, 0, 0);
    ASSERT_EQ(GetBlindsSlatLines(60, 80, params), 5);
    AngledLineSet lines;
    CDIBPtr white = FlatLines24(60, 80, 200);
    lines.Init(nullptr, nullptr, 1.0);
    ASSERT_TRUE(lines.Build(60, 80, 0, white->GetHeader(), white->GetBits()));
    int firstRow = 0;
    while (!lines.GetLine(firstRow)->HasPoints())
        ++firstRow;
    // Line index i is row i + Start (Start = -84 here); the slat counter of line i is i mod 6.
    const int start = -static_cast<int>(60 / std::sin(0.7853981625));
    ASSERT_EQ(firstRow, -1 - start) << "line -1 reaches row 0 too";
    struct Case {
        int opacity;
        int solidFrom;  ///< first slat line whose weight reaches 1 (6: none)
        int sourceUpTo; ///< last slat line that keeps the source (-1: none)
    };
    // With m = (opacity - 50) / 100 the weight of slat line u is u / 5 + m, held to 0..1. At 50 it
    // runs from 0 at u = 0 to 1 at u = 5; at 99, u = 0 starts at 0.49 and u = 3 gives 1.09,
    // already solid; at 1, u = 2 gives -0.09 and keeps the source. -40 acts as 1 and 500 as 99.
    const Case cases[] = {{50, 5, 0}, {99, 3, -1}, {1, 6, 2}, {-40, 6, 2}, {500, 3, -1}};
    for (const Case& c : cases) {
        params.Opacity = c.opacity;
        const CDIBPtr result = RunLineFilter<CBlinds>(white, params);
        ASSERT_TRUE(result);
        const double m = (std::clamp(c.opacity, 1, 99) - 50) * 0.01;
        // Twelve rows are two full slats. Start is -84, a multiple of 6, so row 0 begins a slat
        // with u = 0 and row 6 begins the next.
        for (int row = 0; row < 12; ++row) {
            const int u = (row - start) % 6;
            const double a = std::clamp(u / 5.0 + m, 0.0, 1.0);
            const int value = result->GetScanLine(row)[31];
            EXPECT_EQ(value, static_cast<int>(200 * (1.0 - a))) << c.opacity << " row " << row;
            if (u >= c.solidFrom)
                EXPECT_EQ(value, 0) << c.opacity << " row " << row;
            else if (u <= c.sourceUpTo)
                EXPECT_EQ(value, 200) << c.opacity << " row " << row;
            else
                EXPECT_TRUE(value > 0 && value < 200) << c.opacity << " row " << row;
        }
    }
}

TEST_F(ImagingTest, FurryEdgesGrowHairsOnEdges)
{
    const FurryEdgesGeometry g = GetFurryEdgesGeometry(64, 48, CFurryEdgesParams{});
    EXPECT_EQ(g.hairThreshold, 26213) << "about one edge pixel in five";
    EXPECT_EQ(g.strandLength, 5);
    CFurryEdgesParams every;
    every.Frequency = 1000;
    EXPECT_EQ(GetFurryEdgesGeometry(64, 48, every).hairThreshold, 0);

    // The convolver is set outside the filter objects and stays in force for later runs until it
    // is set again. The test passes null before its last part, which also leaves the program's own
    // convolution in place for the tests that follow.
    SetKernelConvolver(EdgeConvolve);
    CFurryEdgesParams params;
    // Drops the source from the background. The checks for white here and the count of dark bytes
    // further down both depend on it.
    params.UseOriginalBGColor = 0;
    params.FurLength = 1000;
    // A flat picture has no edges: no hair, only the background colour.
    const CDIBPtr flat = RunLineFilter<CFurryEdges>(FlatLines24(40, 30, 90), params);
    ASSERT_TRUE(flat);
    for (int y = 0; y < 30; ++y)
        for (int i = 0; i < 120; ++i)
            ASSERT_EQ(flat->GetScanLine(y)[i], 255);
    // A bright band grows dark-rooted hairs (the root colour is black) that fade into white.
    CDIBPtr band = FlatLines24(40, 30, 0);
    for (int y = 10; y < 20; ++y)
        std::memset(band->GetScanLine(y), 250, 120);
    params.Frequency = 1000;
    const CDIBPtr hairy = RunLineFilter<CFurryEdges>(band, params);
    ASSERT_TRUE(hairy);
    // The band picture has black rows of its own, but they are not drawn into the result, so dark
    // bytes can only be hairs. Bytes are counted, not pixels: a black pixel adds three, and more
    // than 10 needs at least four pixels.
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int i = 0; i < 120; ++i)
            dark += hairy->GetScanLine(y)[i] < 128;
    EXPECT_GT(dark, 10);
    EXPECT_TRUE(SameLinePixels(hairy, RunLineFilter<CFurryEdges>(band, params))) << "the same seed, the same hairs";
    params.RandomSeed = 2;
    EXPECT_FALSE(SameLinePixels(hairy, RunLineFilter<CFurryEdges>(band, params)));

    // Out-of-range fields are clamped; tiny pictures work; no edge map fails.
    CFurryEdgesParams wild;
    wild.Frequency = -9;
    wild.FurLength = 1 << 30;
    wild.Variance = 0;
    wild.RandomSeed = 1 << 30;
    EXPECT_TRUE(RunLineFilter<CFurryEdges>(FlatLines24(1, 1, 3), wild));
    EXPECT_TRUE(RunLineFilter<CFurryEdges>(band, wild));
    // RunLineFilter starts with a new filter, so no edge map from an earlier run can take the
    // place of the failed one.
    SetKernelConvolver(FailingConvolve);
    EXPECT_FALSE(RunLineFilter<CFurryEdges>(band, params)) << "no edge map, no picture";

    // The program's own edge map (CConvolve with the block's kernel) grows hairs on the band only.
    SetKernelConvolver(nullptr);
    const CDIBPtr real = RunLineFilter<CFurryEdges>(band, params);
    ASSERT_TRUE(real);
    int realDark = 0;
    for (int y = 0; y < 30; ++y)
        for (int i = 0; i < 120; ++i)
            realDark += real->GetScanLine(y)[i] < 128;
    EXPECT_GT(realDark, 10);
    // Lower than the 1000 used for the band, but the outcome must not change: where the edge map
    // is empty, no frequency should start a hair.
    params.Frequency = 350;
    const CDIBPtr plain = RunLineFilter<CFurryEdges>(FlatLines24(40, 30, 90), params);
    ASSERT_TRUE(plain);
    for (int y = 0; y < 30; ++y)
        for (int i = 0; i < 120; ++i)
            ASSERT_EQ(plain->GetScanLine(y)[i], 255) << "a flat picture has no edges under CConvolve either";
}

TEST_F(ImagingTest, FurryEdgesTakeEachPictureItsOwnEdgeMap)
{
    // One filter over two pictures: the edge map of the first must not stand for the second.
    CFurryEdgesParams params;
    params.UseOriginalBGColor = 0;
    params.Frequency = 1000;
    // Both pictures are 40 x 30 and use the same parameters, so neither size nor settings tell
    // them apart; only the pixels differ.
    CDIBPtr band = FlatLines24(40, 30, 0);
    for (int y = 10; y < 20; ++y)
        std::memset(band->GetScanLine(y), 250, 120);
    CFurryEdges filter;
    CDIBPtr output;
    ASSERT_TRUE(filter.Apply(output, band, params));
    // Runs with the same filter and the same output handle as the band. An edge map kept from the
    // first run would put dark hairs on the flat picture and break the check for white.
    const CDIBPtr flat = filter.Apply(output, FlatLines24(40, 30, 90), params);
    ASSERT_TRUE(flat);
    for (int y = 0; y < 30; ++y)
        for (int i = 0; i < 120; ++i)
            ASSERT_EQ(flat->GetScanLine(y)[i], 255) << y << "," << i;
}
