/*
 * Checks when the layers of an adjustment list count as having an effect and when two lists
 * compare as equal. Settings go in through SetLayer with a slot, a mask and two flags, and the
 * list itself must be active as well. HasEffectOfKind asks about one kind of adjustment and
 * accepts a disabled layer, while HasEffect needs an enabled one.
 */
#include "ImagingTestSupport.h"

#include "imaging/CDevelopParams.h"

#include <gtest/gtest.h>

using orquil::test::ImagingTest;

TEST_F(ImagingTest, AdjustmentLayersEffectsAndComparison)
{
    AdjustmentLayers fresh;
    EXPECT_EQ(fresh.entries.size(), 7u);
    EXPECT_EQ(fresh.entries[0].Feathering, 30);
    EXPECT_FALSE(fresh.HasEffect());
    for (int kind = 0; kind <= 10; ++kind)
        EXPECT_FALSE(fresh.HasEffectOfKind(kind)) << kind;
    EXPECT_EQ(fresh.FindFlaggedLayer(), -1);
    // Slot 7 is one past the last, and asking for its stroke gives an empty string.
    EXPECT_TRUE(fresh.GetStroke(7, 0).empty());

    const CDIBPtr mask = Factory().GetGreyDIB(4, 4);
    AdjustmentLayers set;
    set.Active = 1;
    AdjustmentLayer settings;
    settings.Exposure = 0.5;
    set.SetLayer(2, CDIBPtr(), settings, 1, 1);
    EXPECT_FALSE(set.HasEffectOfKind(1)) << "no mask: the layer takes no part";
    set.SetLayer(2, mask, settings, 0, 1);
    EXPECT_TRUE(set.HasEffectOfKind(1));
    EXPECT_FALSE(set.HasEffectOfKind(2));
    EXPECT_FALSE(set.HasEffect()) << "no enabled layer takes part";
    set.SetLayer(2, mask, settings, 1, 1);
    EXPECT_TRUE(set.HasEffect());
    set.SetLayer(9, mask, settings, 1, 1); // past the last layer: nothing
    EXPECT_EQ(set.entries.size(), 7u);

    // A flag on any enabled layer that takes part counts, not only on the first such layer.
    AdjustmentLayers flagged;
    flagged.Active = 1;
    AdjustmentLayer plain;
    flagged.SetLayer(0, mask, plain, 1, 1);
    EXPECT_FALSE(flagged.HasEffect());
    plain.maskValid = 1;
    flagged.SetLayer(3, mask, plain, 1, 1);
    EXPECT_TRUE(flagged.HasEffect());
    EXPECT_EQ(flagged.FindFlaggedLayer(), 3);

    struct Kind {
        int sharpness;
        int kind;
        bool met;
    };
    // The sign of the sharpness picks the kind: -1 meets kind 8 but not 7, and 1 meets 7 but not
    // 8.
    const Kind kinds[] = {{-1, 8, true}, {1, 8, false}, {1, 7, true}, {-1, 7, false}, {-1, 6, true}, {1, 0, true}};
    for (const Kind& k : kinds) {
        AdjustmentLayers s;
        s.Active = 1;
        AdjustmentLayer l;
        l.Sharpness = k.sharpness;
        s.SetLayer(0, mask, l, 0, 1);
        EXPECT_EQ(s.HasEffectOfKind(k.kind), k.met) << k.sharpness << " kind " << k.kind;
    }

    AdjustmentLayer a, b;
    a.Exposure = 0.1;
    // A gap of 0.000009 still counts as equal, while the 0.00002 tried next does not.
    b.Exposure = 0.100009;
    EXPECT_FALSE(a.Differs(b));
    b.Exposure = 0.10002;
    EXPECT_TRUE(a.Differs(b));
    AdjustmentLayers x, y;
    EXPECT_TRUE(x.IsEqual(y));
    y.entries[1].Feathering = 80;
    y.entries[1].mask = mask;
    EXPECT_TRUE(x.IsEqual(y)) << "feathering and masks are not compared";
    // Strokes do take part in the comparison, unlike the mask and feathering set above.
    y.AddStroke(1, u"M 1 2");
    EXPECT_FALSE(x.IsEqual(y));
    EXPECT_EQ(y.GetStroke(1, 0), u"M 1 2");
}
