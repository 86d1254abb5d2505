// The repair tab's render: the cached view image, and the rectangle under a stroke being painted.

#include "ImagingTestSupport.h"
#include "RecordingDevelopStages.h"

#include "imaging/develop/CDevelopProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using orquil::test::RecordingDevelopStages;

namespace {

class RepairChainTest : public orquil::test::ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        processor = std::make_unique<CDevelopProcessor>();
        // The processor keeps using this pointer, so stages is declared before processor and is
        // destroyed after it.
        processor->SetStageOperations(&stages);
        view = Factory().GetDIB(40, 30, 24);
        orquil::test::FillRandom(view, 4);
    }
    void TearDown() override
    {
        // The processor and the view give up their images before the base fixture takes down its
        // own set-up.
        processor.reset();
        view = CDIBPtr();
        ImagingTest::TearDown();
    }
    DevelopRequest Request(int final = 0)
    {
        DevelopRequest r;
        r.mode = 4;
        r.final = final;
        // View and full picture are the same image, so a position in one is the same position in
        // the other.
        r.viewSource = view;
        r.fullSource = view;
        return r;
    }
    // Settings come by value, so what a render changes in them doesn't reach the caller's object.
    CDIBPtr Render(const DevelopRequest& request, CDevelopParams settings)
    {
        processor->SetRequest(request);
        CDIBPtr out;
        return processor->Run(out, view, settings);
    }
    CDevelopParams Painting(RECT rect, POINT source, POINT target)
    {
        CDevelopParams s(0);
        s.CloneHeal.Active = 1;
        // The mask has the size of the view, so the stroke's rectangle and points are in view
        // pixels.
        s.CloneHeal.strokeMask = Factory().GetDIB(40, 30, 8);
        s.CloneHeal.strokeRect = rect;
        s.CloneHeal.strokeSourcePoint = source;
        s.CloneHeal.strokeTargetPoint = target;
        return s;
    }
    // Counts over the whole test, not per render: a number that stays the same after a render
    // means the cached picture was used.
    int Tunes() const
    {
        const auto names = stages.Stages();
        return static_cast<int>(std::count(names.begin(), names.end(), "Tune"));
    }

    RecordingDevelopStages stages;
    std::unique_ptr<CDevelopProcessor> processor;
    CDIBPtr view;
};

} // namespace

TEST_F(RepairChainTest, TheViewIsCachedAndNeverHandedOut)
{
    const CDIBPtr out = Render(Request(), CDevelopParams(0));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetWidth(), 40);
    EXPECT_EQ(processor->GetStatus(), 1);
    const CDIBPtr cache = processor->Cache(DevelopCache::Repair);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->GetName(), u"DevelopMode.RepairCache");
    // Compares handles, not pixels: the caller gets a separate image and can't alter the cache
    // through it.
    EXPECT_FALSE(out == cache);
    EXPECT_EQ(Tunes(), 1);

    // A final render uses the cache it finds.
    ASSERT_TRUE(Render(Request(1), CDevelopParams(0)));
    EXPECT_EQ(Tunes(), 1);
}

TEST_F(RepairChainTest, AStrokeRendersOnlyItsRectangle)
{
    // The live stroke is no part of the settings the caches are checked against.
    CDevelopParams committed(0);
    // Matches what Painting sets, so the two renders differ in the live stroke's fields alone.
    committed.CloneHeal.Active = 1;
    ASSERT_TRUE(Render(Request(), committed));
    const CDIBPtr cache = processor->Cache(DevelopCache::Repair);

    // Source 10 pixels left of the target, partly off the picture: clipped, not refused.
    const CDIBPtr stroke = Render(Request(), Painting(RECT{5, 5, 15, 12}, POINT{0, 5}, POINT{10, 5}));
    ASSERT_TRUE(stroke);
    // The result has the stroke rectangle's size, 15 - 5 by 12 - 5, although the source area runs
    // from x -5 to 5 and half of it is off the picture.
    EXPECT_EQ(stroke->GetWidth(), 10);
    EXPECT_EQ(stroke->GetHeight(), 7);
    EXPECT_TRUE(processor->Cache(DevelopCache::Repair) == cache);
    EXPECT_EQ(Tunes(), 1);

    // A source wholly outside the picture gives no image and leaves the cache.
    EXPECT_FALSE(Render(Request(), Painting(RECT{5, 5, 15, 12}, POINT{0, 5}, POINT{30, 5})));
    // The offset of 30 put the source at x -25 to -15, with nothing left after clipping.
    EXPECT_TRUE(processor->Cache(DevelopCache::Repair) == cache);
    // A rectangle from x 5 to 5 has no width and gives no image either.
    EXPECT_FALSE(Render(Request(), Painting(RECT{5, 5, 5, 12}, POINT{0, 5}, POINT{1, 5})));
}

TEST_F(RepairChainTest, ACloneOverTuningBrushesHandsOnItsOffsetInMaskPixels)
{
    struct Case {
        const char* name;
        bool brush;
        POINT source, target;
        // Target minus source, scaled from the stroke mask to the brush mask: (14 - 4) * 20 / 40 =
        // 5 and (12 - 6) * 15 / 30 = 3.
        POINT expected;
        bool hiddenBefore = false;
    };
    // The brush mask has half the stroke mask's resolution; without a brush the offset is not used.
    const Case cases[] = {
        {"a brush: the offset at the masks' resolution", true, POINT{4, 6}, POINT{14, 12}, POINT{5, 3}},
        {"a brush, the other way", true, POINT{20, 16}, POINT{10, 10}, POINT{-5, -3}},
        {"no brush", false, POINT{4, 6}, POINT{14, 12}, POINT{0, 0}},
        // The tone pass skips a hidden brush, so its full-size mask must not set the scale.
        {"a hidden brush before it", true, POINT{4, 6}, POINT{14, 12}, POINT{5, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source areas, {4, 6, 14, 14} and {24, 18, 34, 26}, lie wholly inside the 40 x 30
        // picture, so clipping plays no part here.
        CDevelopParams settings = Painting(RECT{14, 12, 24, 20}, c.source, c.target);
        // Strokes stored while the group is off force the re-render also without a brush.
        settings.CloneHeal.Active = 0;
        settings.CloneHeal.strokes = {u"1, 0.5,0.5, 0.05, 0.5, 1, 0.2,0.2, 0.5,0.5"};
        if (c.brush) {
            settings.TuningBrushes.Active = 1;
            AdjustmentLayer& entry = settings.TuningBrushes.entries[0];
            entry.Active = entry.Enabled = 1;
            entry.Exposure = 0.5;
            entry.mask = Factory().GetDIB(20, 15, 8);
            if (c.hiddenBefore) {
                // Since entry refers to slot 0, the visible brush has to be copied to slot 1
                // before slot 0 is hidden and given the larger mask. Taking the scale from the
                // hidden mask would give 10 and 6 instead of 5 and 3.
                settings.TuningBrushes.entries[1] = entry;
                entry.Active = 0;
                entry.mask = Factory().GetDIB(40, 30, 8);
            }
        }
        // A value no case expects, so a render that runs no tuning pass fails even where the
        // expected offset is zero.
        stages.passShift = POINT{99, 99};
        ASSERT_TRUE(Render(Request(), settings));
        EXPECT_EQ(stages.passShift.x, c.expected.x);
        EXPECT_EQ(stages.passShift.y, c.expected.y);
    }
}

TEST(RepairTonePass, TheCloneOffsetMovesTheTuningMasksUnderTheSource)
{
    // There is no fixture here to create the factory that the Acquire calls below rely on.
    CDIBFactory::CreateInstance();
    constexpr int kWidth = 48, kHeight = 16;
    // An even grey, so differences between the results can come only from the brush and not from
    // the picture.
    const CDIBPtr flat = CDIBFactory::Acquire()->GetDIB(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y)
        std::memset(flat->GetScanLine(y), 90, 3 * kWidth);
    // An exposure brush over the right half of the picture only.
    CDevelopParams settings(0);
    settings.TuningBrushes.Active = 1;
    AdjustmentLayer& entry = settings.TuningBrushes.entries[0];
    entry.Active = entry.Enabled = 1;
    entry.Exposure = 1.0;
    entry.mask = CDIBFactory::Acquire()->GetDIB(kWidth, kHeight, 8, 256, nullptr, nullptr, true);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            entry.mask->GetScanLine(y)[x] = x >= kWidth / 2 ? 255 : 0;

    // No recording stages are set here: the test looks at real pixels, which the recorder's tuning
    // would leave untouched.
    CDevelopProcessor processor;
    processor.SetRequest(DevelopRequest{});
    auto tune = [&](RECT region, int shiftX) {
        DevelopTonePass pass;
        pass.finishing = 1;
        pass.passFlagA = shiftX;
        // Each run gets a fresh copy, so one pass can't influence the next through the settings.
        CDevelopParams copy = settings;
        CDIBPtr out;
        return processor.Tune(out, flat, region, copy, pass, 1, kWidth, kHeight);
    };
    const CDIBPtr left = tune(RECT{2, 4, 12, 10}, 0);
    const CDIBPtr brushed = tune(RECT{30, 4, 40, 10}, 0);
    // Same region as the first run, but the shift of 28 reads the mask at x 30 to 40, the columns
    // the second run covers. The mask starts at x 24, so the first run sees none of it.
    const CDIBPtr moved = tune(RECT{2, 4, 12, 10}, 28);
    ASSERT_TRUE(left && brushed && moved);
    // Byte 4 of a 24-bit row is the middle channel of the pixel at x 1.
    EXPECT_EQ(left->GetScanLine(2)[4], 90) << "no brush on the left";
    EXPECT_GT(brushed->GetScanLine(2)[4], 100) << "the brush brightens the right";
    // Compares the 6 rows of 10 pixels, 3 bytes each, and leaves out any padding at the row ends.
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(std::memcmp(moved->GetScanLine(y), brushed->GetScanLine(y), 3 * 10), 0) << y;
}
