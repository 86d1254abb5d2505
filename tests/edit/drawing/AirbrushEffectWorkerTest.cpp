// The airbrush's effect worker: whole and region blurs against a direct blur, the clone shift, and
// stopping. Threads are waited for through the worker's own joins, never by sleeping.

#include "DrawingFakes.h"
#include "edit/drawing/AirbrushEffectWorker.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/filters/effects/CVibrance.h"
#include "imaging/filters/effects/ToneCurvePresets.h"

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

using namespace drawing_test;

namespace {

// Runs the airbrush worker on small generated pictures and compares its image with one the tests
// work out themselves: a direct blur, a shifted source pixel, a tone curve or a direct vibrance
// filter. Kind makes the settings, and GetResult either computes at once or waits for what Start
// began. A worker that holds a result hands it back whatever is asked next, so cases use a fresh
// worker or drop the result first. Pattern's seed changes blue and green only; red depends on the
// position alone.
CDIBPtr Pattern(int width, int height, int seed)
{
    CDIBPtr image = MakeImage(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(image, x, y, static_cast<BYTE>((x * 37 + y * 11 + seed) & 0xFF),
                     static_cast<BYTE>((x * y + seed) & 0xFF), static_cast<BYTE>(((x ^ y) * 5) & 0xFF));
    return image;
}

// The reference for the worker's blur: the same filter run over the whole image in the calling
// thread. The radius has to come from BlurMargin, because the worker is given a slider amount and
// not a radius.
CDIBPtr DirectBlur(const CDIBPtr& image, float radius)
{
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = radius;
    CDIBPtr out;
    return blur.Apply(out, image, params);
}

AirbrushEffectSettings Kind(int kind, int amount = 0)
{
    AirbrushEffectSettings settings;
    settings.BrushEffect = kind;
    settings.EffectAmount = amount;
    return settings;
}

// The right and bottom edges are excluded, and three bytes of each pixel are compared. An empty
// rectangle gives true without looking at a pixel, so a caller must pass one that has an area.
bool SameInside(const CDIBPtr& a, const CDIBPtr& b, const RECT& r)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (std::memcmp(Pixel(a, x, y), Pixel(b, x, y), 3) != 0)
                return false;
    return true;
}

TEST(AirbrushEffectWorker, BlurMarginIsEvenAndAtLeastTwo)
{
    struct Case {
        int width, height, amount, margin;
    };
    // The expected margins fit diagonal times amount: 1000 by 0 at 100 gives 100000 and margin 20,
    // while 3000 by 4000, with diagonal 5000, at 10 gives 50000 and margin 10. Amounts of zero and
    // below end at the minimum of 2.
    for (const Case c : {Case{64, 64, 0, 2}, Case{1000, 0, 100, 20}, Case{3000, 4000, 10, 10}, Case{64, 64, -50, 2}})
        EXPECT_EQ(AirbrushEffectWorker::BlurMargin(c.width, c.height, c.amount), c.margin)
            << c.width << " x " << c.height << " at " << c.amount;
}

TEST(AirbrushEffectWorker, WholeImageBlurEqualsADirectBlur)
{
    const CDIBPtr source = Pattern(64, 64, 1);
    AirbrushEffectWorker worker;
    float radius = 0;
    AirbrushEffectWorker::BlurMargin(64, 64, 400, &radius);
    // An empty previous image and an empty rectangle ask for the whole picture.
    const CDIBPtr result = worker.GetResult(source, CDIBPtr(), RECT{}, Kind(5, 400), POINT{}, POINT{}, false);
    ASSERT_TRUE(result.IsValid());
    EXPECT_TRUE(SameBytes(result, DirectBlur(source, radius)));
    EXPECT_EQ(result->GetName(), u"Filtered DIB");
    EXPECT_TRUE(SameBytes(source, Pattern(64, 64, 1))) << "the source is only read";
}

TEST(AirbrushEffectWorker, RegionRecomputeEqualsTheWholeBlurInsideTheStroke)
{
    const CDIBPtr source = Pattern(128, 128, 2);
    // Another seed gives the old image other colours, so pixels that were kept can be told from
    // pixels that were blurred.
    const CDIBPtr stale = Pattern(128, 128, 99);
    const CDIBPtr staleCopy = Pattern(128, 128, 99);
    float radius = 0;
    const int m = AirbrushEffectWorker::BlurMargin(128, 128, 200, &radius);
    // The rectangle is 40 pixels from the left edge, 50 from the top, 58 from the right and 48
    // from the bottom. The margin must fit in there, or the worker would take the whole-image
    // path.
    const RECT region{40, 50, 70, 80};
    AirbrushEffectWorker worker;
    worker.Start(source, stale, region, Kind(5, 200), POINT{}, POINT{}, false);
    // Kind 12 with no source gives no image by itself, so a valid result can only be the one Start
    // began; GetResult waits for it.
    const CDIBPtr result = worker.GetResult(CDIBPtr(), CDIBPtr(), RECT{}, Kind(12), POINT{}, POINT{}, false);
    ASSERT_TRUE(result.IsValid());
    const CDIBPtr whole = DirectBlur(source, radius);
    // Equality up to the edge of the rectangle needs the blur to read the margin around it.
    // Blurring the bare rectangle would change its outer pixels.
    EXPECT_TRUE(SameInside(result, whole, region));
    EXPECT_TRUE(SameInside(result, stale, RECT{0, 0, 128, region.top - m}));
    EXPECT_TRUE(SameBytes(stale, staleCopy)) << "the previous effect image is pasted into a copy";

    // At the border the margin would leave the picture: the whole image is blurred.
    AirbrushEffectWorker border;
    // The left edge is 0, so a margin of 2 or more would start at a negative column. Nothing of
    // the old image may remain, which is why all bytes are compared.
    const CDIBPtr full =
        border.GetResult(source, stale, RECT{0, 10, 20, 30}, Kind(5, 200), POINT{}, POINT{}, false);
    ASSERT_TRUE(full.IsValid());
    EXPECT_TRUE(SameBytes(full, whole));
}

TEST(AirbrushEffectWorker, CloneShiftsByTheSourceOffset)
{
    const CDIBPtr source = Pattern(64, 64, 3);
    struct Case {
        POINT anchor, cloneSource;
        bool ready;
    };
    // The offset is the clone source minus the anchor, here (0,0), (3,-2), (-5,4) and (200,0). At
    // 200 each read falls outside the 64 columns, so the result is the source itself.
    for (const Case c : {Case{{10, 10}, {10, 10}, true}, Case{{10, 10}, {13, 8}, true}, Case{{0, 0}, {-5, 4}, true},
                         Case{{0, 0}, {200, 0}, true}, Case{{0, 0}, {3, 3}, false}}) {
        AirbrushEffectWorker worker;
        const CDIBPtr result = worker.GetResult(source, CDIBPtr(), RECT{}, Kind(8), c.anchor, c.cloneSource, c.ready);
        if (!c.ready) {
            EXPECT_FALSE(result.IsValid());
            continue;
        }
        ASSERT_TRUE(result.IsValid());
        const int dx = c.cloneSource.x - c.anchor.x;
        const int dy = c.cloneSource.y - c.anchor.y;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // With offset (3,-2) pixel (10,10) takes its colour from (13,8), while (62,10)
                // would read column 65 and so keeps its own colour.
                const bool inside = x + dx >= 0 && x + dx < 64 && y + dy >= 0 && y + dy < 64;
                const BYTE* expected = inside ? Pixel(source, x + dx, y + dy) : Pixel(source, x, y);
                ASSERT_EQ(std::memcmp(Pixel(result, x, y), expected, 3), 0) << dx << "," << dy << " at " << x << ","
                                                                            << y;
            }
    }
}

// A grey picture whose level is its column: the tone kinds show their curve along a row.
CDIBPtr GreyRamp(int width, int height)
{
    CDIBPtr image = MakeImage(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // At width 256 the level equals the column, so a row holds each level from 0 to 255
            // once. A width of 1 would divide by zero.
            const BYTE v = static_cast<BYTE>(x * 255 / (width - 1));
            SetPixel(image, x, y, v, v, v);
        }
    return image;
}

TEST(AirbrushEffectWorker, ToneKindsFollowTheirCurveAndDarkenNegates)
{
    const CDIBPtr source = GreyRamp(256, 4);
    struct Case {
        int kind, curve, amount, range;
    };
    // Both kinds run over the shadow (0), highlight (2) and midtone (1) curves. The midtone
    // builder takes no range, so its cases pass 0.
    for (const Case c : {Case{1, 0, 30, 100}, Case{2, 0, 30, 100}, Case{1, 2, 25, 40}, Case{2, 2, 25, 40},
                         Case{1, 1, 20, 0}, Case{2, 1, 20, 0}}) {
        AirbrushEffectSettings settings = Kind(c.kind, c.amount);
        settings.EffectCurve = c.curve;
        settings.EffectParam = c.range;
        std::array<int, 256> curve{};
        const int signedAmount = c.kind == 2 ? -c.amount : c.amount;
        if (c.curve == 0)
            BuildShadowCurve(curve.data(), signedAmount, c.range);
        else if (c.curve == 2)
            BuildHighlightCurve(curve.data(), signedAmount, c.range);
        else
            BuildMidtoneCurve(curve.data(), signedAmount);
        AirbrushEffectWorker worker;
        const CDIBPtr result = worker.GetResult(source, CDIBPtr(), RECT{}, settings, POINT{}, POINT{}, false);
        ASSERT_TRUE(result.IsValid()) << c.kind << "/" << c.curve;
        bool moved = false;
        for (int x = 0; x < 256; ++x) {
            const int level = Pixel(source, x, 2)[0];
            // The stored channel is a byte, so a curve entry beyond 0 to 255 has to be clamped
            // before the two are compared.
            const int expected = std::clamp(curve[static_cast<std::size_t>(level)], 0, 255);
            ASSERT_EQ(Pixel(result, x, 2)[1], expected) << "kind " << c.kind << " curve " << c.curve << " at " << x;
            // Levels that come out unchanged say nothing about the direction.
            if (expected != level) {
                moved = true;
                EXPECT_EQ(expected > level, c.kind == 1) << "kind 1 lightens, kind 2 darkens, at " << x;
            }
        }
        // A curve that returned each level unchanged would pass the checks above.
        EXPECT_TRUE(moved) << "kind " << c.kind << " curve " << c.curve << " changed nothing";
    }
}

TEST(AirbrushEffectWorker, VibranceKindsFillTheFirstTableOrTheGlobalAmount)
{
    const CDIBPtr source = Pattern(32, 32, 6);
    // Flag 0 puts the amount into all 256 entries of the saturation table and leaves the global
    // amount at its default. Flag 1 sets the global amount and leaves the table at zero.
    for (const int flag : {0, 1}) {
        AirbrushEffectSettings settings = Kind(3, 40);
        settings.EffectFlag = flag;
        std::array<std::int32_t, 256> first{}, zero{};
        CVibranceParams params;
        if (flag)
            params.amount = 40;
        else
            first.fill(40);
        params.saturationTable = first.data();
        params.hueTable = zero.data();
        params.lightnessTable = zero.data();
        CVibrance direct;
        CDIBPtr out;
        const CDIBPtr expected = direct.Apply(out, source, params);
        AirbrushEffectWorker worker;
        const CDIBPtr result = worker.GetResult(source, CDIBPtr(), RECT{}, settings, POINT{}, POINT{}, false);
        ASSERT_TRUE(result.IsValid() && expected.IsValid()) << flag;
        EXPECT_TRUE(SameBytes(result, expected)) << "flag " << flag;
        // If neither run did anything the two images would still match, so the result must also
        // differ from the source.
        EXPECT_FALSE(SameBytes(result, source)) << "flag " << flag;
    }
}

TEST(AirbrushEffectWorker, ToneRegionRecomputeKeepsThePreviousOutsideTheStroke)
{
    const CDIBPtr source = Pattern(96, 96, 7);
    const CDIBPtr stale = Pattern(96, 96, 50);
    AirbrushEffectSettings settings = Kind(1, 30);
    settings.EffectCurve = 1;
    AirbrushEffectWorker whole;
    const CDIBPtr full = whole.GetResult(source, CDIBPtr(), RECT{}, settings, POINT{}, POINT{}, false);
    const RECT region{20, 30, 50, 60};
    AirbrushEffectWorker worker;
    const CDIBPtr result = worker.GetResult(source, stale, region, settings, POINT{}, POINT{}, false);
    ASSERT_TRUE(full.IsValid() && result.IsValid());
    EXPECT_TRUE(SameInside(result, full, region));
    // Unlike the blur, old pixels must survive right up to the rectangle: a tone curve reads one
    // pixel at a time and needs no margin.
    EXPECT_TRUE(SameInside(result, stale, RECT{0, 0, 96, region.top}));
    EXPECT_TRUE(SameInside(result, stale, RECT{region.right, 0, 96, 96}));
}

TEST(AirbrushEffectWorker, KindsWithoutAnEffectImageGiveNone)
{
    const CDIBPtr source = Pattern(32, 32, 4);
    // The ready flag is true, so a missing image is due to the kind and not to an unset clone
    // source.
    for (int kind : {0, 7, 10, 11, 12, -3}) {
        AirbrushEffectWorker worker;
        EXPECT_FALSE(worker.GetResult(source, CDIBPtr(), RECT{}, Kind(kind), POINT{}, POINT{}, true).IsValid())
            << kind;
    }
    AirbrushEffectWorker none;
    none.Start(CDIBPtr(), CDIBPtr(), RECT{}, Kind(5), POINT{}, POINT{}, false);
    EXPECT_FALSE(none.IsRunning());
}

TEST(AirbrushEffectWorker, StopDropsTheResultAndTheNextRequestComputesAfresh)
{
    const CDIBPtr source = Pattern(600, 600, 5);
    AirbrushEffectWorker worker;
    // Repeated rounds let Stop land at different moments of a blur. The thread must be finished
    // when Stop returns, so IsRunning is read at once.
    for (int round = 0; round < 20; ++round) {
        worker.Start(source, CDIBPtr(), RECT{}, Kind(5, 300), POINT{}, POINT{}, false);
        worker.Stop();
        EXPECT_FALSE(worker.IsRunning());
    }
    // A result kept from a stopped round, or a stop request still in force, would show here as a
    // wrong or missing image.
    const CDIBPtr result = worker.GetResult(source, CDIBPtr(), RECT{}, Kind(5, 300), POINT{}, POINT{}, false);
    ASSERT_TRUE(result.IsValid());
    float radius = 0;
    AirbrushEffectWorker::BlurMargin(600, 600, 300, &radius);
    EXPECT_TRUE(SameBytes(result, DirectBlur(source, radius)));
    worker.StopAndDropResult();
    // A result already there is returned whatever is asked; after dropping it a new one is made.
    const CDIBPtr clone = worker.GetResult(source, CDIBPtr(), RECT{}, Kind(8), POINT{0, 0}, POINT{0, 0}, true);
    ASSERT_TRUE(clone.IsValid());
    // Anchor and source coincide, so the shift is zero and the clone equals its source.
    EXPECT_TRUE(SameBytes(clone, source));
    // A blur with no source is asked for, yet the clone comes back.
    EXPECT_TRUE(worker.GetResult(CDIBPtr(), CDIBPtr(), RECT{}, Kind(5), POINT{}, POINT{}, false) == clone);
}

} // namespace
