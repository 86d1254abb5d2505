// The local adjustment groups of a develop block: which masks a tuning or detail stage picks,
// when a group has an effect, and the helpers that drop, invalidate and list the masks.

#include "ImagingTestSupport.h"

#include "imaging/develop/LocalAdjustments.h"

#include <gtest/gtest.h>

#include <functional>

using orquil::test::ImagingTest;

namespace {

/// Entry i of the group ready to apply: active, enabled, its mask present and flagged valid.
void MakeReady(AdjustmentLayers& group, std::size_t i, const CDIBPtr& mask)
{
    // MakeReady also switches on the whole group, so a case that needs the group off must clear
    // Active after calling it.
    group.Active = 1;
    AdjustmentLayer& e = group.entries[i];
    e.Active = e.Enabled = e.maskValid = 1;
    e.mask = mask;
}

} // namespace

// Each case fills a fresh block and names the mask that PickTuningMask must return. Between groups
// the later one wins, within a group the lowest ready entry wins, and the three flags let a caller
// leave out whole kinds of group.
TEST_F(ImagingTest, PickingTheMaskOfAStage)
{
    // Both masks have the same size and depth, so a case learns which entry was picked by
    // comparing the result with first or second.
    const CDIBPtr first = Factory().GetDIB(2, 2, 8), second = Factory().GetDIB(2, 2, 8);
    struct Case {
        const char* name;
        std::function<void(CDevelopParams&)> set;
        bool brushes, gradients, radial;
        const CDIBPtr* tuning; ///< null: no mask
    };
    const Case cases[] = {
        {"nothing set", [](CDevelopParams&) {}, true, true, true, nullptr},
        {"brushes", [&](CDevelopParams& p) { MakeReady(p.TuningBrushes, 3, first); }, true, true, true, &first},
        {"brushes not taken", [&](CDevelopParams& p) { MakeReady(p.TuningBrushes, 3, first); }, false, true, true,
         nullptr},
        {"a later group replaces an earlier one",
         [&](CDevelopParams& p) {
             MakeReady(p.TuningBrushes, 0, first);
             // The brushes' entry 0 has the lower index, yet second is expected: the order of the
             // groups decides, not the entry number.
             MakeReady(p.TuningRadialGradients, 6, second);
         },
         true, true, true, &second},
        {"the first ready entry of a group",
         [&](CDevelopParams& p) {
             MakeReady(p.TuningGradients, 2, first);
             // Entries 2 and 5 are both ready and entry 2 is expected, the reverse of the rule
             // between groups.
             MakeReady(p.TuningGradients, 5, second);
         },
         true, true, true, &first},
        {"an inactive group",
         [&](CDevelopParams& p) {
             MakeReady(p.TuningBrushes, 0, first);
             p.TuningBrushes.Active = 0;
         },
         true, true, true, nullptr},
        {"a mask not flagged valid",
         [&](CDevelopParams& p) {
             MakeReady(p.TuningBrushes, 0, first);
             p.TuningBrushes.entries[0].maskValid = 0;
         },
         true, true, true, nullptr},
        {"a disabled entry",
         [&](CDevelopParams& p) {
             MakeReady(p.TuningBrushes, 0, first);
             p.TuningBrushes.entries[0].Enabled = 0;
         },
         true, true, true, nullptr},
        {"detail groups are not tuning groups", [&](CDevelopParams& p) { MakeReady(p.DetailBrushes, 0, first); }, true,
         true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams p(0);
        c.set(p);
        const CDIBPtr picked = PickTuningMask(p, c.brushes, c.gradients, c.radial);
        // A null pointer stands for "no mask expected", so it has to be tested before it is
        // dereferenced.
        if (c.tuning)
            EXPECT_TRUE(picked == *c.tuning);
        else
            EXPECT_FALSE(picked.IsValid());
    }

    // The detail stage picks from its own groups; the colour always comes from the tuning brushes.
    CDevelopParams p(0);
    // No tuning group is made ready in this block, so the PickTuningMask call further down must
    // come back empty although a detail mask exists.
    MakeReady(p.DetailGradients, 1, second);
    p.TuningBrushes.overlayColor = 0x00332211; // red 0x11, green 0x22, blue 0x33
    // White would show up as 0xFF in the result, so the checks below fail if the detail brushes'
    // colour is used.
    p.DetailBrushes.overlayColor = 0x00FFFFFF;
    MaskOverlayColour colour;
    EXPECT_TRUE(PickDetailMask(p, true, true, true, &colour) == second);
    // The bytes run blue, green, red, the reverse of the low-byte-first order in overlayColor:
    // 0x00332211 gives 0x33, 0x22, 0x11.
    EXPECT_EQ(colour.bytes, (std::array<std::uint8_t, 3>{0x33, 0x22, 0x11}));
    // The wide form runs red first, with each byte moved to the upper half of its word (0x11
    // becomes 0x1100) and a zero fourth channel.
    EXPECT_EQ(colour.wide, (std::array<std::uint16_t, 4>{0x1100, 0x2200, 0x3300, 0}));
    MaskOverlayColour untouched;
    untouched.bytes = {1, 2, 3};
    EXPECT_FALSE(PickTuningMask(p, true, true, true, &untouched).IsValid());
    EXPECT_EQ(untouched.bytes, (std::array<std::uint8_t, 3>{1, 2, 3})) << "no mask, no colour";
}

// An active group counts when an active entry has a mask and either that mask is flagged valid or
// the entry adjusts something. The cases take these conditions away one at a time.
TEST_F(ImagingTest, WhenAGroupHasAnEffect)
{
    const CDIBPtr mask = Factory().GetDIB(2, 2, 8);
    struct Case {
        const char* name;
        std::function<void(AdjustmentLayers&)> set;
        bool effect;
    };
    const Case cases[] = {
        {"a ready entry that adjusts",
         [&](AdjustmentLayers& g) {
             MakeReady(g, 0, mask);
             g.entries[0].Exposure = 0.5;
         },
         true},
        {"a ready entry that adjusts nothing but is flagged valid", [&](AdjustmentLayers& g) { MakeReady(g, 0, mask); },
         true},
        {"an unadjusting entry whose mask is stale",
         [&](AdjustmentLayers& g) {
             MakeReady(g, 0, mask);
             // With neither a valid flag nor an adjustment left, the mask alone is not enough.
             g.entries[0].maskValid = 0;
         },
         false},
        {"another active entry with a mask adjusts",
         [&](AdjustmentLayers& g) {
             MakeReady(g, 0, mask);
             g.entries[0].maskValid = 0;
             // Entry 4 is set by hand instead of through MakeReady, so this case never flags its
             // mask valid. The effect must come from the Sharpness value, and a negative one
             // counts too.
             g.entries[4].Active = 1;
             g.entries[4].mask = mask;
             g.entries[4].Sharpness = -20;
         },
         true},
        {"the group switched off",
         [&](AdjustmentLayers& g) {
             MakeReady(g, 0, mask);
             g.entries[0].Contrast = 10;
             g.Active = 0;
         },
         false},
        {"an adjusting entry without a mask",
         [](AdjustmentLayers& g) {
             g.Active = 1;
             // The entry is switched on and adjusts, but without a mask there is no area to apply
             // it to.
             g.entries[0].Active = g.entries[0].Enabled = 1;
             g.entries[0].Clarity = 5;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams p(0);
        c.set(p.TuningGradients);
        EXPECT_EQ(p.TuningGradients.HasEffect(), c.effect);
        // HasTuningMask asks for more than HasEffect: a layer flagged valid must also be found,
        // and a negative index means there is none. An adjusting entry with a stale mask therefore
        // has an effect but yields no mask.
        EXPECT_EQ(HasTuningMask(p), c.effect && p.TuningGradients.FindFlaggedLayer() >= 0);
        EXPECT_FALSE(HasDetailMask(p));
    }
}

TEST_F(ImagingTest, MaskHelpersStrokesAndTheNoiseDefaults)
{
    const CDIBPtr mask = Factory().GetDIB(2, 2, 8);
    CDevelopParams p(0);
    MakeReady(p.TuningBrushes, 0, mask);
    MakeReady(p.DetailRadialGradients, 6, mask);
    p.DetailGradients.entries[2].maskValid = 1; // an inactive group keeps its flags

    std::vector<AdjustmentLayers*> groups;
    CollectLocalAdjustmentGroups(p, groups);
    // The list holds pointers into p, tuning groups before detail groups, so it must not outlive
    // p.
    EXPECT_EQ(groups, (std::vector<AdjustmentLayers*>{&p.TuningBrushes, &p.TuningGradients, &p.TuningRadialGradients,
                                                      &p.DetailBrushes, &p.DetailGradients, &p.DetailRadialGradients}));
    EXPECT_TRUE(HasActiveDetailAdjustment(p));
    // Invalidation clears the flags of active groups but keeps the masks, which the reference
    // count below relies on.
    InvalidateLocalAdjustmentMasks(p);
    EXPECT_EQ(p.TuningBrushes.entries[0].maskValid, 0);
    EXPECT_EQ(p.DetailRadialGradients.entries[6].maskValid, 0);
    EXPECT_EQ(p.DetailGradients.entries[2].maskValid, 1);
    // Two entries still hold the mask besides the local pointer, so dropping must release exactly
    // two references.
    const int held = mask.GetRefCount();
    DropLocalAdjustmentMasks(p);
    EXPECT_EQ(mask.GetRefCount(), held - 2);
    EXPECT_FALSE(p.TuningBrushes.entries[0].mask.IsValid());
    p.DetailRadialGradients.Active = 0;
    EXPECT_FALSE(HasActiveDetailAdjustment(p));

    AdjustmentLayers& g = p.TuningBrushes;
    g.AddStroke(1, u"one");
    g.AddStroke(1, u"two");
    // An index past the entries is ignored: reading it back gives an empty text and the entry
    // array keeps its size.
    g.AddStroke(7, u"past the entries");
    EXPECT_EQ(g.GetStroke(1, 1), u"two");
    EXPECT_EQ(g.GetStroke(1, 2), u"");
    EXPECT_EQ(g.GetStroke(7, 0), u"");
    EXPECT_EQ(g.entries.size(), AdjustmentLayers::kEntries);

    // The noise group carries the pyramid denoiser's defaults.
    const CPyramidNoiseRemovalParams pyramid;
    // The levels are compared with a default-built parameter block, so changing the defaults in
    // only one of the two places fails here.
    EXPECT_EQ(p.NoiseReduction.pyramidFourth, 0.5);
    EXPECT_TRUE(p.NoiseReduction.pyramidFirstLevels == pyramid.FirstLevels);
    EXPECT_TRUE(p.NoiseReduction.pyramidSecondLevels == pyramid.SecondLevels);
}
