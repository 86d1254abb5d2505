/*
 * Checks SelectionMask by drawing small shapes on masks of known size and comparing pixel counts,
 * single samples, traced runs and bounds with values worked out by hand. A shape, polygon,
 * inversion, shift or magic wand changes the 8-bit mask, and the row and column runs and the
 * bounds are then expected to agree with those pixels. Coordinates count from the top left, and
 * right and bottom edges are exclusive. The later tests build masks from images, copy them, and
 * draw the outline step by step into a QImage. Masks are held by a smart pointer whose deleter
 * calls Free() before the delete.
 */
#include "edit/canvas/SelectionMask.h"

#include "CanvasTestSupport.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <memory>

using canvas_test::Factory;
using canvas_test::MaskAt;
using canvas_test::SelectedCount;

namespace {

// Free() has to come before the delete, because it is called on the living object. As the deleter
// of a unique_ptr it also runs when a failed ASSERT leaves a test early.
struct MaskDeleter {
    void operator()(SelectionMask* mask) const
    {
        mask->Free();
        delete mask;
    }
};
using MaskHolder = std::unique_ptr<SelectionMask, MaskDeleter>;

// The result of Factory() is dropped; the call stands first so that what it sets up exists before
// the SelectionMask constructor runs.
MaskHolder NewMask(int width, int height)
{
    Factory();
    return MaskHolder(new SelectionMask(width, height));
}

// Every run lies inside the mask and covers only selected pixels.
void ExpectRunsInside(const SelectionMask& mask)
{
    // A row run is a rectangle without height: top names the row and x goes from left up to, but
    // not including, right. An ASSERT that fails here leaves only this helper, and the calling
    // test goes on.
    for (const RECT& r : mask.rowRuns) {
        ASSERT_GE(r.left, 0);
        ASSERT_LE(r.right, mask.GetWidth());
        for (int x = r.left; x < r.right; ++x)
            EXPECT_NE(MaskAt(mask.mask, x, r.top), 0) << x << "," << r.top;
    }
    // Column runs are the same turned by 90 degrees: left names the column, and top to bottom is
    // the half-open range.
    for (const RECT& r : mask.columnRuns) {
        ASSERT_GE(r.top, 0);
        ASSERT_LE(r.bottom, mask.GetHeight());
    }
}

} // namespace

TEST(SelectionMask, ANewMaskIsEmptyAndTheFirstAddReplaces)
{
    MaskHolder mask = NewMask(50, 40);
    ASSERT_TRUE(mask->GetMask().IsValid());
    EXPECT_EQ(mask->GetMask()->GetBitCount(), 8);
    EXPECT_EQ(mask->GetMask()->GetName(), u"Selection Mask");
    EXPECT_TRUE(mask->IsEmpty());
    EXPECT_EQ(mask->GetBounds(), (RECT{0, 0, 0, 0}));
    // Each pass takes a mask of its own, since the first shape ends the empty state under test.
    // Columns 5 to 9 by rows 5 to 9 give 5 x 5 = 25 pixels, for Subtract as well.
    for (int combine : {SelectionMask::Add, SelectionMask::Subtract}) {
        MaskHolder m = NewMask(50, 40);
        m->AddShape(RECT{5, 5, 10, 10}, combine, SelectionMask::Rectangle);
        EXPECT_EQ(SelectedCount(*m), 25) << "combine " << combine << " on an empty outline replaces";
        EXPECT_EQ(m->GetBounds(), (RECT{5, 5, 10, 10}));
    }
}

TEST(SelectionMask, ARectangleGivesItsRunsAndBounds)
{
    MaskHolder mask = NewMask(100, 100);
    // The corners are put in order before drawing, so this covers columns and rows 10 to 19: 10 x
    // 10 = 100 pixels.
    mask->AddShape(RECT{20, 20, 10, 10}, SelectionMask::Replace, SelectionMask::Rectangle); // given reversed
    EXPECT_EQ(SelectedCount(*mask), 100);
    EXPECT_EQ(MaskAt(mask->mask, 10, 10), 255);
    EXPECT_EQ(MaskAt(mask->mask, 19, 19), 255);
    EXPECT_EQ(MaskAt(mask->mask, 20, 19), 0) << "the right edge is left out";
    ASSERT_EQ(mask->rowRuns.size(), 10u);
    ASSERT_EQ(mask->columnRuns.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // One run per selected row and one per selected column, in ascending order. For i = 3 the
        // row run is {10, 13, 20, 13} and the column run {13, 10, 13, 20}.
        EXPECT_EQ(mask->rowRuns[static_cast<std::size_t>(i)], (RECT{10, 10 + i, 20, 10 + i}));
        EXPECT_EQ(mask->columnRuns[static_cast<std::size_t>(i)], (RECT{10 + i, 10, 10 + i, 20}));
    }
    EXPECT_EQ(mask->GetBounds(), (RECT{10, 10, 20, 20}));
    EXPECT_TRUE(mask->Contains(POINT{15, 15}));
    EXPECT_FALSE(mask->Contains(POINT{25, 15}));
    // Column -1 and row 100 lie outside the 100 x 100 mask, so Contains() has to answer false
    // without a pixel to look at.
    EXPECT_FALSE(mask->Contains(POINT{-1, 15}));
    EXPECT_FALSE(mask->Contains(POINT{15, 100}));

    // Subtracting the same rectangle empties the outline; the bounds stay until the next replace.
    mask->AddShape(RECT{10, 10, 20, 20}, SelectionMask::Subtract, SelectionMask::Rectangle);
    EXPECT_TRUE(mask->IsEmpty());
    EXPECT_EQ(SelectedCount(*mask), 0);
    // This reads the bounds field itself, not GetBounds().
    EXPECT_EQ(mask->bounds, (RECT{10, 10, 20, 20}));
}

TEST(SelectionMask, ShapesCombine)
{
    // Each case starts from the same 10 x 10 square of 100 pixels. The overlapping rectangle also
    // has 100, of which columns 15 to 19 are shared, so 100 + 100 - 50 = 150. Subtracting columns
    // 10 to 14 takes away 5 x 10 = 50.
    struct Case {
        const char* name;
        int combine;
        int shape;
        RECT second;
        int expected;
    } cases[] = {
        {"add a disjoint rectangle", SelectionMask::Add, SelectionMask::Rectangle, {30, 30, 35, 35}, 100 + 25},
        {"add an overlapping rectangle", SelectionMask::Add, SelectionMask::Rectangle, {15, 10, 25, 20}, 150},
        {"subtract a part", SelectionMask::Subtract, SelectionMask::Rectangle, {10, 10, 15, 20}, 50},
        {"replace", SelectionMask::Replace, SelectionMask::Rectangle, {0, 0, 3, 3}, 9},
    };
    for (const Case& c : cases) {
        MaskHolder mask = NewMask(100, 100);
        mask->AddShape(RECT{10, 10, 20, 20}, SelectionMask::Replace, SelectionMask::Rectangle);
        mask->AddShape(c.second, c.combine, c.shape);
        EXPECT_EQ(SelectedCount(*mask), c.expected) << c.name;
        ExpectRunsInside(*mask);
    }
}

TEST(SelectionMask, AnEllipsePastTheLeftEdgeStartsAtColumnOne)
{
    MaskHolder mask = NewMask(100, 100);
    // The box runs from -5 to 40, so the centre is at (17.5, 40) with radii 22.5 and 20. Column 0
    // lies within that ellipse by geometry, yet the first selected column is 1.
    mask->AddShape(RECT{-5, 20, 40, 60}, SelectionMask::Replace, SelectionMask::Ellipse);
    // Starting one past the last column makes a mask with nothing selected fail the check too.
    int firstColumn = 100;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (MaskAt(mask->mask, x, y))
                firstColumn = std::min(firstColumn, x);
    EXPECT_EQ(firstColumn, 1);
    // Inside the ellipse's middle, outside its corners.
    EXPECT_EQ(MaskAt(mask->mask, 20, 40), 255);
    // (2, 21) is in the box but not in the ellipse: (15.5 / 22.5)² + (19 / 20)² is about 0.47 +
    // 0.90, more than 1.
    EXPECT_EQ(MaskAt(mask->mask, 2, 21), 0);
    EXPECT_EQ(MaskAt(mask->mask, 38, 58), 0);
    ExpectRunsInside(*mask);
}

TEST(SelectionMask, InvertClearAndOffset)
{
    MaskHolder mask = NewMask(30, 20);
    // All 30 x 20 = 600 pixels become selected, and each of the 20 rows is one unbroken run.
    mask->Invert();
    EXPECT_EQ(SelectedCount(*mask), 600) << "inverting nothing selects all";
    EXPECT_EQ(mask->rowRuns.size(), 20u);
    EXPECT_EQ(mask->GetBounds(), (RECT{0, 0, 30, 20}));
    mask->Clear();
    EXPECT_TRUE(mask->IsEmpty());
    EXPECT_EQ(SelectedCount(*mask), 0);

    MaskHolder moved = NewMask(30, 20);
    moved->AddShape(RECT{20, 5, 30, 10}, SelectionMask::Replace, SelectionMask::Rectangle);
    // Of the 10 x 5 = 50 pixels in columns 20 to 29, the shift would take half to columns 30 to
    // 34. Those are dropped rather than wrapped round, leaving 5 x 5 = 25.
    moved->Offset(5, 0);
    EXPECT_EQ(SelectedCount(*moved), 25) << "what passes the right edge is lost";
    EXPECT_EQ(MaskAt(moved->mask, 25, 5), 255);
    EXPECT_EQ(MaskAt(moved->mask, 24, 5), 0);
    EXPECT_EQ(moved->GetBounds(), (RECT{25, 5, 30, 10}));
    ExpectRunsInside(*moved); // the runs were traced again: none reaches past the edge
    for (const RECT& r : moved->rowRuns)
        EXPECT_EQ(r.left, 25);

    MaskHolder left = NewMask(30, 20);
    left->AddShape(RECT{0, 0, 10, 10}, SelectionMask::Replace, SelectionMask::Rectangle);
    // Nothing passes an edge here, so all 100 pixels survive. The columns left behind, 0 to 4,
    // must be cleared, or the square would be smeared instead of moved.
    left->Offset(5, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(MaskAt(left->mask, x, y), 0);
    EXPECT_EQ(SelectedCount(*left), 100);
}

TEST(SelectionMask, APolygonFillsByTheAlternateRule)
{
    MaskHolder mask = NewMask(40, 40);
    // A polygon is made in a fixed order: BeginPolygon() with the combine mode, the points one by
    // one, then ClosePolygon(). The mask is read only after the last step.
    mask->BeginPolygon(SelectionMask::Replace);
    for (POINT p : {POINT{5, 5}, POINT{30, 5}, POINT{30, 30}, POINT{5, 30}})
        mask->AddPolygonPoint(p);
    mask->ClosePolygon();
    EXPECT_EQ(MaskAt(mask->mask, 17, 17), 255);
    EXPECT_EQ(MaskAt(mask->mask, 5, 5), 255) << "the outline is drawn too";
    EXPECT_EQ(MaskAt(mask->mask, 4, 17), 0);
    EXPECT_EQ(MaskAt(mask->mask, 31, 17), 0);

    // A five-pointed star drawn in one stroke: its centre is crossed twice and stays out.
    MaskHolder star = NewMask(100, 100);
    star->BeginPolygon(SelectionMask::Replace);
    // By the alternate rule a pixel is inside when a ray from it crosses the outline an odd number
    // of times. From (50, 50) to the right the strokes are met near x = 65 and x = 75, an even
    // count. (50, 20) lies in the upper tip, where only one stroke is met.
    for (POINT p : {POINT{50, 5}, POINT{78, 90}, POINT{5, 35}, POINT{95, 35}, POINT{22, 90}})
        star->AddPolygonPoint(p);
    star->ClosePolygon();
    EXPECT_EQ(MaskAt(star->mask, 50, 50), 0);
    EXPECT_EQ(MaskAt(star->mask, 50, 20), 255);
    ExpectRunsInside(*star);

    // Points far outside the mask are clipped, and a polygon without points draws nothing.
    MaskHolder wild = NewMask(20, 20);
    wild->BeginPolygon(SelectionMask::Replace);
    for (POINT p : {POINT{-100000, -100000}, POINT{100000, -100000}, POINT{100000, 100000}, POINT{-100000, 100000}})
        wild->AddPolygonPoint(p);
    wild->ClosePolygon();
    // The square surrounds the whole mask, so clipping leaves all 20 x 20 = 400 pixels selected.
    EXPECT_EQ(SelectedCount(*wild), 400);
    MaskHolder none = NewMask(20, 20);
    none->BeginPolygon(SelectionMask::Replace);
    none->ClosePolygon();
    EXPECT_TRUE(none->IsEmpty());
}

TEST(SelectionMask, FromAMaskImageChecksTheDepthAndTracesLowValues)
{
    Factory();
    // Values between 1 and 50 fall under the first threshold; the second trace counts them.
    CDIBPtr faint = Factory()->GetGreyDIB(10, 10);
    std::memset(faint->GetBits(), 0, faint->GetImageSize());
    faint->GetScanLine(9 - 2)[3] = 30;
    faint->GetScanLine(9 - 2)[4] = 30;
    MaskHolder traced(new SelectionMask(faint));
    EXPECT_FALSE(traced->IsEmpty());
    EXPECT_EQ(traced->rowRuns.size(), 1u);
    EXPECT_EQ(traced->rowRuns[0], (RECT{3, 2, 5, 2}));

    struct Case {
        const char* name;
        CDIBPtr image;
    } refused[] = {
        {"no image", CDIBPtr()},
        {"24 bits", Factory()->GetDIB(10, 10, 24)},
        {"16 bits", Factory()->GetDIB(10, 10, 16)},
    };
    for (const Case& c : refused) {
        // A refused image still yields an object, with width 0. Callers may go on using it: shapes
        // leave it unselected, Contains() is false and CopyMask() returns an invalid pointer.
        MaskHolder mask(new SelectionMask(c.image));
        EXPECT_EQ(mask->GetWidth(), 0) << c.name;
        EXPECT_TRUE(mask->IsEmpty()) << c.name;
        mask->AddShape(RECT{0, 0, 5, 5}, SelectionMask::Replace, SelectionMask::Rectangle); // does nothing
        EXPECT_FALSE(mask->Contains(POINT{1, 1})) << c.name;
        EXPECT_FALSE(mask->CopyMask(TRUE).IsValid()) << c.name;
    }
}

TEST(SelectionMask, AMaskImageOfAnotherSizeThanThePictureSelectsNothing)
{
    Factory();
    CDIBPtr image = Factory()->GetGreyDIB(12, 10);
    std::memset(image->GetBits(), 255, image->GetImageSize());
    MaskHolder fits(new SelectionMask(image, 12, 10));
    EXPECT_EQ(canvas_test::SelectedCount(*fits), 120);
    // The mask takes the picture's size, not the image's, and the image is neither scaled nor
    // cropped to fit. One column more or one row fewer is enough to leave it empty.
    for (SIZE picture : {SIZE{13, 10}, SIZE{12, 9}, SIZE{100, 100}}) {
        MaskHolder other(new SelectionMask(image, picture.cx, picture.cy));
        EXPECT_EQ(other->GetWidth(), picture.cx);
        EXPECT_EQ(other->GetHeight(), picture.cy);
        EXPECT_TRUE(other->IsEmpty());
        EXPECT_EQ(canvas_test::SelectedCount(*other), 0);
    }
}

TEST(SelectionMask, TheMagicWandSelectsMatchingPixelsAndCombines)
{
    // Left half dark, right half light, and a light island inside the dark half.
    const auto colour = [](int x, int y) {
        // The light half has 20 x 20 = 400 pixels and the island 4 x 4 = 16. That leaves 800 - 416
        // = 384 dark ones.
        return (x >= 20 || (x >= 4 && x < 8 && y >= 4 && y < 8)) ? RGB(230, 230, 230) : RGB(20, 20, 20);
    };
    CDIBPtr picture = canvas_test::MakePicture(40, 20, colour);
    const BYTE light[3] = {230, 230, 230};
    MaskHolder flood = NewMask(40, 20);
    flood->MagicWand(picture, 30, 10, light, 10, SelectionMask::Replace, 2, 1);
    EXPECT_EQ(SelectedCount(*flood), 400) << "contiguous: the island stays out";
    MaskHolder everywhere = NewMask(40, 20);
    // The last argument decides the reach: 1 takes only pixels connected to the seed, 0 takes
    // matches anywhere, so the island's 16 are added to the 400.
    everywhere->MagicWand(picture, 30, 10, light, 10, SelectionMask::Replace, 2, 0);
    EXPECT_EQ(SelectedCount(*everywhere), 416);
    const BYTE dark[3] = {20, 20, 20};
    everywhere->MagicWand(picture, 0, 0, dark, 10, SelectionMask::Subtract, 2, 1);
    EXPECT_EQ(SelectedCount(*everywhere), 416) << "subtracting the dark area leaves the light one";
    // The dark area has 384 pixels and none of them is selected yet, so adding it to 416 fills the
    // mask.
    everywhere->MagicWand(picture, 0, 0, dark, 10, SelectionMask::Add, 2, 1);
    EXPECT_EQ(SelectedCount(*everywhere), 800);
    const int before = SelectedCount(*everywhere);
    // Column 40 is one past the last. Even with Replace, the earlier selection has to survive a
    // seed that hits nothing.
    everywhere->MagicWand(picture, 40, 0, dark, 10, SelectionMask::Replace, 2, 1); // seed outside
    EXPECT_EQ(SelectedCount(*everywhere), before);
}

TEST(SelectionMask, CopiesKeepTheOutlineAndTopDownReversesRows)
{
    MaskHolder mask = NewMask(10, 6);
    mask->AddShape(RECT{0, 0, 10, 1}, SelectionMask::Replace, SelectionMask::Rectangle); // the top row
    MaskHolder copy(new SelectionMask(*mask));
    EXPECT_EQ(copy->rowRuns.size(), mask->rowRuns.size());
    EXPECT_EQ(copy->GetBounds(), mask->GetBounds());
    EXPECT_NE(copy->GetMask(), mask->GetMask()) << "a copy has its own pixels";
    const CDIBPtr bottomUp = mask->CopyMask(FALSE), topDown = mask->CopyMask(TRUE);
    EXPECT_EQ(bottomUp->GetScanLine(5)[0], 255);
    EXPECT_EQ(topDown->GetScanLine(0)[0], 255);
    EXPECT_EQ(topDown->GetScanLine(5)[0], 0);
}

TEST(SelectionMask, TheAntsDrawTheBoundaryInDashesThatShiftEachCycle)
{
    // num and den give the zoom as a fraction. A mask pixel is 4 target pixels long at 4:1, and at
    // 1:2, where it would be half a pixel, the stroke is still one pixel long.
    struct Case {
        int num, den;
        int strokeLength;
    } cases[] = {{4, 1, 4}, {1, 1, 1}, {1, 2, 1}};
    for (const Case& c : cases) {
        MaskHolder mask = NewMask(40, 40);
        mask->AddShape(RECT{8, 8, 16, 16}, SelectionMask::Replace, SelectionMask::Rectangle);
        QImage target(200, 200, QImage::Format_RGB32);
        // The ants are black or white, so any pixel that is no longer this green has been drawn
        // on.
        target.fill(qRgb(10, 200, 10));
        mask->DrawOutlineStep(target, target.rect(), c.num, c.den, 0, 0);
        // The left end of the first row run: a vertical stroke of the zoomed pixel's length.
        const int x = 8 * c.num / c.den, y = 8 * c.num / c.den;
        for (int k = 0; k < c.strokeLength; ++k)
            EXPECT_NE(target.pixel(x, y + k), qRgb(10, 200, 10)) << c.num << ":" << c.den << " k " << k;
        EXPECT_EQ(target.pixel(x - 1, y), qRgb(10, 200, 10));
        // Colours by (x + y + phase) & 4.
        const QRgb expected = ((x + y + 0) & 4) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        EXPECT_EQ(target.pixel(x, y), expected);
    }

    // A cycle completes after 26 calls with both lists drawn, and the phase moves on by one.
    MaskHolder mask = NewMask(40, 40);
    mask->AddShape(RECT{8, 8, 16, 16}, SelectionMask::Replace, SelectionMask::Rectangle);
    QImage target(40, 40, QImage::Format_RGB32);
    int calls = 0;
    // The limit of 100 turns a cycle that never completes into a failed count instead of an
    // endless loop.
    do {
        mask->DrawOutlineStep(target, target.rect(), 1, 1, 0, 0);
        ++calls;
    } while (!mask->cycleComplete && calls < 100);
    EXPECT_EQ(calls, 26);
    EXPECT_EQ(mask->phase, 1u);
    // Outside the clip nothing is drawn.
    QImage clipped(40, 40, QImage::Format_RGB32);
    clipped.fill(qRgb(1, 2, 3));
    MaskHolder other = NewMask(40, 40);
    other->AddShape(RECT{8, 8, 16, 16}, SelectionMask::Replace, SelectionMask::Rectangle);
    // The outline begins at (8, 8), beyond the 4 x 4 clip, so the pixel there keeps its fill
    // colour.
    other->DrawOutlineStep(clipped, QRect(0, 0, 4, 4), 1, 1, 0, 0);
    EXPECT_EQ(clipped.pixel(8, 8), qRgb(1, 2, 3));
}
