// The selective-adjustment masks painted from recorded strokes without a window: brush paint and
// erase, the inverting step, linear and radial gradients, sizes other than the painted one, texts
// that do not read, and which entries the whole-settings painting leaves alone.

#include "edit/develop/DevelopMaskPainter.h"
#include "edit/drawing/CAirBrushTool.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "imaging/repair/DrawingInstructions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// CreateInstance() comes before Acquire(), which hands out the factory. The samples are zeroed
// here explicitly, so the tests do not depend on what a new image contains.
CDIBPtr Black(int width, int height)
{
    CDIBFactory::CreateInstance();
    CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(width, height);
    std::memset(mask->GetBits(), 0, mask->GetImageSize());
    return mask;
}

/// The mask's value at fractions of its width and height, counted from the top.
int At(const CDIBPtr& mask, double fx, double fy)
{
    // The upper limit keeps a fraction of 1.0 on the last pixel instead of one past it.
    const int x = std::min(mask->GetWidth() - 1, static_cast<int>(fx * mask->GetWidth()));
    const int y = std::min(mask->GetHeight() - 1, static_cast<int>(fy * mask->GetHeight()));
    return mask->GetScanLine(mask->GetHeight() - 1 - y)[x];
}

/// A brush stroke along the row at fy from fx0 to fx1, dabs 1 % of the width apart.
std::u16string Stroke(double fx0, double fx1, double fy, bool erase = false, float size = 0.04f)
{
    // White paints and black erases, both in mode 7. With softness 0 the dabs have no feather,
    // which lets the probes ask for exactly 255 or 0.
    CAirbrushInstructions stroke;
    stroke.mode = 7;
    stroke.colour = erase ? 0 : 0xFFFFFF;
    stroke.opacity = 100;
    stroke.size = size;
    stroke.softness = 0.0f;
    // Adding 0.01 over and over drifts a little; the margin of 1e-9 keeps the dab at fx1 from
    // being lost to rounding.
    for (double x = fx0; x <= fx1 + 1e-9; x += 0.01)
        stroke.points.push_back({static_cast<float>(x), static_cast<float>(fy)});
    return stroke.ToText();
}

// An entry that carries no points of its own, only the invert flag. Its place in the list matters:
// it turns over what the entries before it have painted and leaves later ones alone.
std::u16string Inverting()
{
    CAirbrushInstructions invert;
    invert.invert = 1;
    return invert.ToText();
}

// All points are fractions of the picture. A linear gradient falls from full at point 0 to nothing
// at point 1. For a radial one the callers pass the left, right, top and bottom of the circle, and
// invert swaps the inside with the outside.
std::u16string Gradient(bool radial, float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                        int invert = 0)
{
    CGradientInstructions g(radial);
    g.x0 = x0, g.y0 = y0, g.x1 = x1, g.y1 = y1, g.x2 = x2, g.y2 = y2, g.x3 = x3, g.y3 = y3;
    g.invert = invert;
    g.softness = 0;
    return g.ToText();
}

// A range rather than one value, because a gradient's samples depend on rounding and on the mask's
// size. Hard strokes use the same number twice.
struct Probe {
    double fx, fy;
    int low, high; ///< the value lies within
};

// kind goes straight to Replay(): in these tests 2 stands with brush strokes, 3 with linear
// gradients and 4 with radial ones. The strokes are replayed in list order.
struct PaintCase {
    const char* name;
    int kind;
    std::vector<std::u16string> strokes;
    std::vector<Probe> probes;
};

} // namespace

TEST(DevelopMaskPainter, StrokesAndGradientsPaintWhereTheyWereDrawnAtAnySize)
{
    // In the erase case the stroke covers 0.2 to 0.8 and the erase 0.5 to 0.9, so 0.3 stays at 255
    // and 0.7 returns to 0. The linear gradient runs from x = 0.25 to 0.75: 0.1 lies before its
    // start and is full, 0.9 lies past its end and is empty.
    const PaintCase cases[] = {
        {"a brush stroke", 2, {Stroke(0.2, 0.8, 0.5)}, {{0.5, 0.5, 255, 255}, {0.5, 0.1, 0, 0}, {0.05, 0.5, 0, 0}}},
        {"an erase over its right half",
         2,
         {Stroke(0.2, 0.8, 0.5), Stroke(0.5, 0.9, 0.5, true)},
         {{0.3, 0.5, 255, 255}, {0.7, 0.5, 0, 0}}},
        {"a stroke turned over", 2, {Stroke(0.2, 0.8, 0.5), Inverting()}, {{0.5, 0.5, 0, 0}, {0.5, 0.1, 255, 255}}},
        {"a linear gradient, full at its start",
         3,
         {Gradient(false, 0.25f, 0.5f, 0.75f, 0.5f, 0.5f, 0.25f, 0.5f, 0.75f)},
         {{0.1, 0.5, 250, 255}, {0.5, 0.2, 1, 254}, {0.9, 0.5, 0, 2}}},
        {"a radial gradient adjusts around its circle",
         4,
         {Gradient(true, 0.3f, 0.5f, 0.7f, 0.5f, 0.5f, 0.3f, 0.5f, 0.7f)},
         {{0.5, 0.5, 0, 5}, {0.02, 0.02, 250, 255}}},
        {"an inverted radial gradient adjusts its circle",
         4,
         {Gradient(true, 0.3f, 0.5f, 0.7f, 0.5f, 0.5f, 0.3f, 0.5f, 0.7f, 1)},
         {{0.5, 0.5, 250, 255}, {0.02, 0.02, 0, 5}}},
    };
    // One painter serves all cases and both sizes, so anything it wrongly carried over from one
    // replay could show in the next.
    CDevelopStrokePainter painter;
    for (const PaintCase& c : cases) {
        // Both sizes have sides of 2:1, and strokes and probes are fractions, so the same
        // expectations hold for each.
        for (const SIZE size : {SIZE{200, 100}, SIZE{500, 250}}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.cx));
            const CDIBPtr mask = painter.Replay(c.kind, c.strokes, Black(size.cx, size.cy));
            ASSERT_TRUE(mask.IsValid());
            EXPECT_EQ(mask->GetWidth(), size.cx);
            EXPECT_EQ(mask->GetHeight(), size.cy);
            EXPECT_EQ(mask->GetBitCount(), 8);
            for (const Probe& p : c.probes) {
                const int v = At(mask, p.fx, p.fy);
                EXPECT_GE(v, p.low) << p.fx << "," << p.fy;
                EXPECT_LE(v, p.high) << p.fx << "," << p.fy;
            }
        }
    }
}

TEST(DevelopMaskPainter, StrokesGoOnOverTheGivenMaskAndLeaveItAsItIs)
{
    // A given mask with a lit square in its top-left corner, where none of the strokes reaches.
    const int width = 200, height = 100;
    const auto start = [&] {
        CDIBPtr mask = Black(width, height);
        for (int y = 0; y < 10; ++y)
            std::memset(mask->GetScanLine(height - 1 - y), 200, 10);
        return mask;
    };
    const std::u16string linear = Gradient(false, 0.25f, 0.5f, 0.75f, 0.5f, 0.5f, 0.25f, 0.5f, 0.75f);
    // The same axis with its ends swapped, so it is full where the other gradient is empty.
    const std::u16string otherLinear = Gradient(false, 0.75f, 0.5f, 0.25f, 0.5f, 0.5f, 0.25f, 0.5f, 0.75f);
    const std::u16string radial = Gradient(true, 0.3f, 0.5f, 0.7f, 0.5f, 0.5f, 0.3f, 0.5f, 0.7f, 1);
    struct Case {
        const char* name;
        int kind;
        std::vector<std::u16string> strokes;
    };
    const Case cases[] = {
        {"a brush stroke", 2, {Stroke(0.3, 0.8, 0.6)}},
        {"a linear gradient", 3, {linear}},
        {"two linear gradients", 3, {linear, otherLinear}},
        {"an inverted radial gradient", 4, {radial}},
    };
    CDevelopStrokePainter painter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDIBPtr given = start();
        const CDIBPtr over = painter.Replay(c.kind, c.strokes, given);
        // The same strokes over black show what they contribute by themselves.
        const CDIBPtr alone = painter.Replay(c.kind, c.strokes, Black(width, height));
        ASSERT_TRUE(over.IsValid());
        ASSERT_TRUE(alone.IsValid());
        // The result must be an image of its own; painting into the given one would change the
        // caller's mask.
        ASSERT_NE(over.Get(), given.Get());
        // Each sample is the lighter of the given mask's and the strokes' own.
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x) {
                // For the brush stroke, the corner square has 0 from the stroke and 200 from the
                // given mask, so 200 stays. On the stroke itself 255 beats 0. Values are never
                // added up.
                const int expected = std::max(alone->GetScanLine(row)[x], start()->GetScanLine(row)[x]);
                ASSERT_EQ(over->GetScanLine(row)[x], expected) << x << "," << row;
            }
        for (int row = 0; row < height; ++row)
            ASSERT_EQ(0, std::memcmp(given->GetScanLine(row), start()->GetScanLine(row), width)) << "row " << row;
    }

    // Two gradients over black: each sample the lighter of the two alone.
    const CDIBPtr both = painter.Replay(3, {linear, otherLinear}, Black(width, height));
    const CDIBPtr first = painter.Replay(3, {linear}, Black(width, height));
    const CDIBPtr second = painter.Replay(3, {otherLinear}, Black(width, height));
    ASSERT_TRUE(both.IsValid() && first.IsValid() && second.IsValid());
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(both->GetScanLine(row)[x], std::max(first->GetScanLine(row)[x], second->GetScanLine(row)[x]))
                << x << "," << row;
    // No strokes: a black mask of the size.
    const CDIBPtr none = painter.Replay(4, {}, Black(width, height));
    ASSERT_TRUE(none.IsValid());
    EXPECT_EQ(none->GetWidth(), width);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(none->GetScanLine(row)[x], 0);
}

TEST(DevelopMaskPainter, TheNibFollowsThePicturesSidesWithinItsSmallerSide)
{
    struct Case {
        float size, softness;
        int width, height;
        int nib, feather;
    };
    // The expected nibs fit size x (width + height): 0.04 x 300 = 12 and 0.04 x 600 = 24. The
    // feather is softness x nib, so 0.5 x 12 = 6. In the last case 10 x 300 = 3000 is held at the
    // smaller side, 100, and the feather of 2 x 100 is held there as well.
    const Case cases[] = {
        {0.04f, 0.5f, 200, 100, 12, 6},
        {0.04f, 0.5f, 400, 200, 24, 12},
        {0.0f, 0.0f, 200, 100, 1, 0},      // never below one pixel
        {10.0f, 2.0f, 200, 100, 100, 100}, // never past the smaller side
    };
    for (const Case& c : cases) {
        const MaskDabSize dab = MaskDabSizeOf(c.size, c.softness, c.width, c.height);
        EXPECT_EQ(dab.nib, c.nib) << c.size << " at " << c.width;
        EXPECT_EQ(dab.feather, c.feather) << c.size << " at " << c.width;
    }
}

TEST(DevelopMaskPainter, TextsThatDoNotReadFailTheirEntryAlone)
{
    CDevelopStrokePainter painter;
    // Each kind has to refuse the text by itself, because brush strokes and gradients are read
    // into different instruction types.
    for (const int kind : {2, 3, 4})
        EXPECT_FALSE(painter.Replay(kind, {u"not, a, stroke"}, Black(50, 50)).IsValid()) << kind;
    // A degenerate gradient (its two ends on one point) has no direction.
    EXPECT_FALSE(
        painter.Replay(3, {Gradient(false, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f)}, Black(50, 50)).IsValid());
    // The stroke text is a good one, so only the unknown kind 5 can be the cause of the failure.
    EXPECT_FALSE(painter.Replay(5, {Stroke(0.2, 0.8, 0.5)}, Black(50, 50)).IsValid());

    CDevelopParams settings(0);
    // An entry is painted only if its list is active and the entry itself is switched on, so both
    // levels are set here.
    settings.TuningBrushes.Active = 1;
    settings.DetailGradients.Active = 1;
    // Switches an entry on with both of its flags and gives it a single stroke text.
    auto use = [](AdjustmentLayer& entry, std::u16string stroke) {
        entry.Enabled = entry.Active = 1;
        entry.strokes = {std::move(stroke)};
    };
    use(settings.TuningBrushes.entries[0], Stroke(0.2, 0.8, 0.5));
    use(settings.TuningBrushes.entries[1], u"broken");
    use(settings.DetailGradients.entries[2], Gradient(false, 0.1f, 0.5f, 0.9f, 0.5f, 0.5f, 0.1f, 0.5f, 0.9f));
    // Entries that cannot change the picture are not painted.
    use(settings.TuningBrushes.entries[3], Stroke(0.2, 0.8, 0.5));
    // This has to follow use(), which has just set the flag to 1.
    settings.TuningBrushes.entries[3].Active = 0;
    use(settings.TuningRadialGradients.entries[0], Gradient(true, 0.3f, 0.5f, 0.7f, 0.5f, 0.5f, 0.3f, 0.5f, 0.7f));

    // The result is 1 although entry 1 cannot be read, so it does not say that every entry was
    // painted. A caller has to look at each entry's mask.
    EXPECT_EQ(RenderAllDevelopMasks(settings, 80, 60), 1);
    EXPECT_TRUE(settings.TuningBrushes.entries[0].mask.IsValid());
    EXPECT_EQ(settings.TuningBrushes.entries[0].mask->GetWidth(), 80);
    EXPECT_FALSE(settings.TuningBrushes.entries[1].mask.IsValid());
    EXPECT_TRUE(settings.DetailGradients.entries[2].mask.IsValid());
    EXPECT_FALSE(settings.TuningBrushes.entries[3].mask.IsValid());
    EXPECT_FALSE(settings.TuningRadialGradients.entries[0].mask.IsValid()); // its list is off
}

TEST(DevelopMaskPainter, BrushedEntriesPaintedTogetherMatchEachPaintedAlone)
{
    // Large enough for the brushed entries to be painted side by side; an erasing, an inverting
    // and a broken entry among them, and gradients after.
    const int width = 400, height = 300;
    CDevelopParams settings(0);
    settings.TuningBrushes.Active = settings.DetailBrushes.Active = settings.TuningGradients.Active = 1;
    auto use = [](AdjustmentLayer& entry, std::vector<std::u16string> strokes) {
        entry.Enabled = entry.Active = 1;
        entry.strokes = std::move(strokes);
    };
    // Fourteen brushed entries, seven in each list. For i = 3 the tuning stroke lies at y = 0.4
    // and is erased from 0.45 to 0.6; at i = 6 the erase has shrunk to the single dab at 0.6.
    // Different rows and lengths make a mask that ends up in the wrong entry differ from its
    // reference.
    for (int i = 0; i < 7; ++i) {
        const double y = 0.1 + 0.1 * i;
        use(settings.TuningBrushes.entries[static_cast<std::size_t>(i)],
            {Stroke(0.1, 0.9, y), Stroke(0.3 + 0.05 * i, 0.6, y, true)});
        // The detail strokes lie at 1 - y with a wider nib, so the two lists do not share their
        // masks either.
        use(settings.DetailBrushes.entries[static_cast<std::size_t>(i)], {Stroke(0.2, 0.5 + 0.05 * i, 1 - y, false, 0.1f)});
    }
    // These two replace strokes that the loop has just set, so they must come after it. Entry 3
    // now ends with an inversion and entry 5 cannot be read.
    use(settings.DetailBrushes.entries[3], {Stroke(0.1, 0.5, 0.5), Inverting()});
    use(settings.DetailBrushes.entries[5], {u"broken"});
    use(settings.TuningGradients.entries[0], {Gradient(false, 0.1f, 0.5f, 0.9f, 0.5f, 0.5f, 0.1f, 0.5f, 0.9f)});

    EXPECT_EQ(RenderAllDevelopMasks(settings, width, height), 1);
    CDevelopStrokePainter painter;
    for (AdjustmentLayers* list : {&settings.TuningBrushes, &settings.DetailBrushes})
        for (std::size_t i = 0; i < 7; ++i) {
            const AdjustmentLayer& entry = list->entries[i];
            // The reference is painted one entry after another by a single painter, so no other
            // entry's work can mix with it.
            const CDIBPtr alone = painter.Replay(2, entry.strokes, Black(width, height));
            // Both sides are turned into a bool first, so that two failures count as agreement.
            // The unreadable detail entry 5 takes this way and has no rows to compare.
            ASSERT_EQ(entry.mask.IsValid() != nullptr, alone.IsValid() != nullptr) << i;
            if (!alone.IsValid())
                continue;
            // Exactly width bytes of each row are compared, so padding at the end of a row plays
            // no part.
            for (int row = 0; row < height; ++row)
                ASSERT_EQ(std::memcmp(entry.mask->GetScanLine(row), alone->GetScanLine(row), width), 0)
                    << i << " row " << row;
        }
    // The gradient comes after the brushed entries and must still be painted, although one of them
    // failed.
    EXPECT_TRUE(settings.TuningGradients.entries[0].mask.IsValid());
}

TEST(DevelopMaskPainter, APaintingOnBlackMatchesTheReplayOverABlackMask)
{
    struct Case {
        int kind;
        std::vector<std::u16string> strokes;
    };
    // The brush case mixes paint, erase and inversion, since the inversion also has to turn over
    // the untouched black ground. The second gradient runs from top to bottom, across the first.
    // The last case cannot be read and must fail both ways.
    const Case cases[] = {
        {2, {Stroke(0.1, 0.8, 0.4), Stroke(0.3, 0.5, 0.4, true), Inverting()}},
        {3, {Gradient(false, 0.1f, 0.5f, 0.9f, 0.5f, 0.5f, 0.1f, 0.5f, 0.9f),
             Gradient(false, 0.5f, 0.1f, 0.5f, 0.9f, 0.1f, 0.5f, 0.9f, 0.5f)}},
        {4, {Gradient(true, 0.3f, 0.5f, 0.7f, 0.5f, 0.5f, 0.3f, 0.5f, 0.7f)}},
        {3, {u"broken"}},
    };
    CDevelopStrokePainter painter;
    for (const Case& c : cases) {
        const CDIBPtr over = painter.Replay(c.kind, c.strokes, Black(90, 70));
        // ReplayOnBlack() takes a size instead of a mask; apart from that it has to give the same
        // samples and the same failures as Replay() over zeros.
        const CDIBPtr onBlack = painter.ReplayOnBlack(c.kind, c.strokes, SIZE{90, 70});
        ASSERT_EQ(over.IsValid() != nullptr, onBlack.IsValid() != nullptr) << c.kind;
        if (!over.IsValid())
            continue;
        ASSERT_EQ(onBlack->GetBitCount(), 8);
        for (int row = 0; row < 70; ++row)
            ASSERT_EQ(std::memcmp(over->GetScanLine(row), onBlack->GetScanLine(row), 90), 0) << c.kind << " " << row;
    }
    // A side of 0 leaves nothing to paint on and is refused, as is an unknown kind.
    EXPECT_FALSE(painter.ReplayOnBlack(2, {Stroke(0.1, 0.8, 0.4)}, SIZE{0, 70}).IsValid());
    EXPECT_FALSE(painter.ReplayOnBlack(5, {Stroke(0.1, 0.8, 0.4)}, SIZE{90, 70}).IsValid());
}

TEST(DevelopMaskPainter, StrokesPaintedOverAnEarlierMaskGiveTheWholeReplay)
{
    const std::vector<std::u16string> first = {Stroke(0.1, 0.6, 0.3), Stroke(0.2, 0.9, 0.5, true)};
    // The inversion sits in the second part on purpose: it must also turn over what the first part
    // painted. That works only if the earlier mask carries everything the later strokes depend on.
    const std::vector<std::u16string> more = {Stroke(0.3, 0.7, 0.5), Inverting(), Stroke(0.1, 0.4, 0.8, true)};
    std::vector<std::u16string> all = first;
    all.insert(all.end(), more.begin(), more.end());
    CDevelopStrokePainter painter;
    const CDIBPtr whole = painter.Replay(2, all, Black(160, 90));
    const CDIBPtr earlier = painter.Replay(2, first, Black(160, 90));
    ASSERT_TRUE(whole.IsValid());
    ASSERT_TRUE(earlier.IsValid());
    // A byte copy taken before the painting goes on. A second pointer to the same image would
    // change along with it and prove nothing.
    std::vector<BYTE> kept(static_cast<std::size_t>(earlier->GetImageSize()));
    std::memcpy(kept.data(), earlier->GetBits(), kept.size());
    // The result of the first two strokes is the ground for the other three. Painting in two parts
    // must give the same bytes as all five in one go.
    const CDIBPtr onward = painter.Replay(2, more, earlier);
    ASSERT_TRUE(onward.IsValid());
    // The earlier mask is left as it was.
    EXPECT_EQ(std::memcmp(kept.data(), earlier->GetBits(), kept.size()), 0);
    for (int y = 0; y < 90; ++y)
        ASSERT_EQ(std::memcmp(whole->GetScanLine(y), onward->GetScanLine(y), 160), 0) << "row " << y;
}

TEST(DevelopMaskPainter, AMaskDabNeedsNoWorkingPicture)
{
    AirbrushDabSettings dab;
    dab.nib = 9;
    dab.feather = 4;
    // With effect 7 the dab is painted into the mask, the last image given to Reset().
    dab.effect = 7;
    const CDIBPtr alone = Black(40, 30);
    AirbrushDabPainter maskOnly;
    maskOnly.Reset(CDIBPtr(), CDIBPtr(), CDIBPtr(), CDIBPtr(), alone);
    const CDIBPtr withPicture = Black(40, 30);
    AirbrushDabPainter measured;
    // The same dabs with a 24-bit picture present as well. The masks and the reported rectangles
    // must not depend on it.
    measured.Reset(CDIBFactory::Acquire()->GetDIB(40, 30, 24), CDIBPtr(), CDIBPtr(), CDIBPtr(), withPicture);
    // The second point lies two rows from the top and one column from the right edge, so a nib of
    // 9 reaches past both sides of the 40 x 30 mask.
    for (const POINT p : {POINT{10, 12}, POINT{38, 2}, POINT{25, 20}}) {
        RECT a{}, b{};
        ASSERT_TRUE(maskOnly.Dab(p, dab, &a));
        ASSERT_TRUE(measured.Dab(p, dab, &b));
        EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom);
    }
    // The fractions lead back to the first point: 0.25 x 40 = 10 and 0.4 x 30 = 12, counted from
    // the top as the dab's own position is.
    EXPECT_GT(At(alone, 0.25, 0.4), 250) << "the first dab's centre";
    for (int y = 0; y < 30; ++y)
        ASSERT_EQ(std::memcmp(alone->GetScanLine(y), withPicture->GetScanLine(y), 40), 0) << "row " << y;
    // Any other dab still needs the picture it paints.
    dab.effect = 0;
    EXPECT_FALSE(maskOnly.Dab(POINT{10, 12}, dab, nullptr));
}

TEST(DevelopMaskPainter, AMaskDabOnAGreyMaskMovesEachSampleAsOnEveryColourChannel)
{
    // The same soft dabs (paint, erase, a mid grey) over the same uneven levels on an 8-bit mask
    // and on a 24-bit one: each grey sample as each colour sample of its pixel.
    const int width = 61, height = 47;
    CDIBFactory::CreateInstance();
    const CDIBPtr grey = Black(width, height);
    const CDIBPtr colour = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    ASSERT_TRUE(colour.IsValid());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Neighbours in a row differ by 37 and in a column by 101, modulo 256, so the dabs
            // meet dark and light samples side by side. An even ground could hide a difference in
            // rounding.
            const BYTE level = static_cast<BYTE>((x * 37 + y * 101) % 256);
            grey->GetScanLine(y)[x] = level;
            // All three channels get the grey level, so each one starts from the same value as the
            // 8-bit sample.
            std::memset(colour->GetScanLine(y) + 3 * x, level, 3);
        }
    AirbrushDabPainter onGrey, onColour;
    onGrey.Reset(CDIBPtr(), CDIBPtr(), CDIBPtr(), CDIBPtr(), grey);
    onColour.Reset(CDIBPtr(), CDIBPtr(), CDIBPtr(), CDIBPtr(), colour);
    AirbrushDabSettings dab;
    dab.nib = 15;
    dab.feather = 7;
    dab.effect = 7;
    // Each colour has three equal channels, which is what makes a comparison with one grey sample
    // possible. The last two points lie near the bottom left and top right corners, where a nib of
    // 15 passes the edges of the 61 x 47 mask.
    const struct {
        POINT at;
        COLORREF colour;
    } dabs[] = {{{20, 15}, 0xFFFFFF}, {{30, 22}, 0x000000}, {{2, 44}, 0x808080}, {{58, 3}, 0xFFFFFF}};
    for (const auto& d : dabs) {
        dab.colour = d.colour;
        RECT a{}, b{};
        ASSERT_TRUE(onGrey.Dab(d.at, dab, &a));
        ASSERT_TRUE(onColour.Dab(d.at, dab, &b));
        // The reported rectangles are in pixels, so they must match although a pixel takes one
        // byte in one mask and three in the other.
        EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(grey->GetScanLine(y)[x], colour->GetScanLine(y)[3 * x + c]) << x << "," << y;
    EXPECT_GT(grey->GetScanLine(height - 1 - 3)[58], 250) << "the last dab's centre";
}
