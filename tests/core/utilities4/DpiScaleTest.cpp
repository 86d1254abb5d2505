/*
 * Checks the conversion between 96-dpi units and the pixels of a given or detected resolution.
 */
#include "core/ui/CDpiScale.h"

#include <gtest/gtest.h>

namespace {

TEST(DpiScale, ConversionsRoundHalfAwayFromZero)
{
    struct Case {
        int dpi;
        int n;
        int scaled;
    };
    // At 144 dpi, 1 becomes 1.5 and rounds to 2, and -1 rounds to -2; at 120 dpi, 3 becomes 3.75
    // and rounds to 4.
    const Case cases[] = {{96, 110, 110}, {96, -7, -7}, {144, 110, 165}, {144, 1, 2}, {144, -1, -2}, {120, 3, 4}};
    for (const Case& c : cases) {
        CDpiScale scale(c.dpi, c.dpi);
        EXPECT_EQ(scale.ScaleX(c.n), c.scaled) << c.dpi << " " << c.n;
        EXPECT_EQ(scale.ScaleY(c.n), c.scaled);
    }
    CDpiScale at144(144, 144);
    EXPECT_EQ(at144.UnscaleX(165), 110);
    CDpiScale zero(0, 0);
    // Unscaling divides by the dpi, so a dpi of 0 gives -1 instead of a quotient.
    EXPECT_EQ(zero.UnscaleX(5), -1);
}

TEST(DpiScale, WithoutAScreenStays96)
{
    // No application object in this program: nothing to read, 96 is kept.
    CDpiScale scale;
    EXPECT_EQ(scale.GetDpiX(), 96);
    EXPECT_EQ(scale.ScaleX(110), 110);
    EXPECT_EQ(GetScreenDpiX(), 96);
    EXPECT_EQ(ScaleDpiX(16), 16);
}

} // namespace
