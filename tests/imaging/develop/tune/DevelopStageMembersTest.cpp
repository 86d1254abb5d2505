// The small members of the develop stages: parameter blocks that clone, the drawing instruction
// base and the demosaic stage's region copy.

#include "imaging/develop/tune/CopyRawRegionRows.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "imaging/params/DevelopStageParams.h"

#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

TEST_F(ImagingTest, ClonedPerspectiveParamsShareTheirImage)
{
    CPerspectiveCorrectionParams p;
    EXPECT_EQ(p.interpolation, 2);
    EXPECT_EQ(p.corners, nullptr);
    p.outputDIB = Factory().GetDIB(4, 4, 24);
    const POINT quad[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Only the pointer is stored, and the clone is checked to hold the same address, so the array
    // must outlive both blocks.
    p.corners = quad;
    p.keepOutside = 1;
    const int before = p.outputDIB.GetRefCount();
    const std::unique_ptr<CFilterParams> copy = p.Clone();
    // One more reference means the clone shares the image instead of copying its pixels.
    EXPECT_EQ(p.outputDIB.GetRefCount(), before + 1);
    EXPECT_TRUE(copy->IsEqual(p));
    auto* typed = dynamic_cast<CPerspectiveCorrectionParams*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->corners, quad);
    EXPECT_EQ(typed->keepOutside, 1);
    CEdgeDetectParams e;
    e.progressUser = &e;
    EXPECT_TRUE(e.Clone()->IsEqual(e));
}

TEST(DrawingInstruction, TheBaseWritesNothingAndReadsNothing)
{
    DrawingInstruction d;
    EXPECT_TRUE(d.ToText().empty());
    EXPECT_FALSE(d.FromText(u"Airbrush 1 2 3"));
    EXPECT_FALSE(d.FromText(u""));
    EXPECT_EQ(d.GetName(), u"unknown tool name");
    EXPECT_EQ(d.GetDisplayName(), u"unknown tool name");
}

TEST_F(ImagingTest, RegionRowsCopyBottomUp)
{
    const int W = 9, H = 7;
    CDIBPtr source = Factory().GetDIB(W, H, 64);
    FillRandom(source, 4);
    // Right and bottom are exclusive: 7 - 2 = 5 columns and 5 - 1 = 4 rows, the size of the
    // destination.
    const RECT region{2, 1, 7, 5}; // rows 1..4 from the top
    CDIBPtr out = Factory().GetDIB(5, 4, 64);
    std::atomic<int> cancel{0};
    ASSERT_TRUE(CopyRawRegionRows(source, out, region, cancel, nullptr, nullptr, 0.0));
    for (int i = 0; i < 4; ++i) {
        // Destination memory row i holds image row top + (h - 1 - i).
        const int fromTop = 1 + (4 - 1 - i);
        const BYTE* expected = source->GetScanLine(H - 1 - fromTop) + 2 * 8;
        EXPECT_EQ(std::memcmp(out->GetScanLine(i), expected, 5 * 8), 0) << i;
    }
    struct Case {
        RECT r;
    };
    // In turn: a negative left edge, a right edge past 9, a bottom edge past 7 and a region of no
    // width.
    for (const Case& t : {Case{{-1, 0, 3, 3}}, Case{{0, 0, 10, 3}}, Case{{0, 5, 3, 8}}, Case{{3, 3, 3, 4}}})
        EXPECT_FALSE(CopyRawRegionRows(source, out, t.r, cancel, nullptr, nullptr, 0.0));
    int calls = 0;
    // The start fraction 0.25 makes 25 a reported percentage, and the callback answers it with 0.
    // That sets the cancel flag, yet the call still returns true, so callers have to look at the
    // flag to notice a cancelled copy.
    ASSERT_TRUE(CopyRawRegionRows(
        source, out, region, cancel,
        [](void* user, int percent, int) {
            ++*static_cast<int*>(user);
            return percent == 25 ? 0 : 1;
        },
        &calls, 0.25));
    EXPECT_EQ(cancel.load(), 1);
    EXPECT_GE(calls, 1);
}
