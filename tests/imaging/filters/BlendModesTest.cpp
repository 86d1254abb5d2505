/*
 * Checks pixel blending by comparing single pixels with hand-worked values, first at 8 bits and
 * then at 16. A table drives the plain modes, and separate loops handle the mode that takes a
 * parameter and the one that picks whole pixels at random. The 16-bit part also pins down what
 * happens to the fourth word. The blend calls write into their first argument, so each check
 * starts from a fresh base.
 */
#include "imaging/BlendModes.h"

#include <gtest/gtest.h>

#include <array>

TEST(BlendModeTable, ModesAndDepths)
{
    struct Case {
        const char* name;
        int mode;
        int opacity;
        int base, layer;
        int expected;
    };
    // The expected values carry the integer rounding. White times white is 254, as 255 x 255 / 256
    // truncates, and half opacity gives 127 both ways, since 127.5 is rounded down from either
    // side.
    const Case cases[] = {
        {"multiply white on white", BlendMultiply, 255, 255, 255, 254},
        {"multiply over black", BlendMultiply, 255, 0, 200, 0},
        {"screen of black", BlendScreen, 255, 90, 0, 90},
        {"screen of white", BlendScreen, 255, 90, 255, 255},
        {"overlay 128 on 128", BlendOverlay, 255, 128, 128, 129},
        {"overlay 255 on 127", BlendOverlay, 255, 127, 255, 252},
        {"overlay on white", BlendOverlay, 255, 255, 3, 255},
        {"dodge of black base", BlendDodge, 255, 0, 255, 0},
        {"opacity 128 up", BlendNormal, 128, 0, 255, 127},
        {"opacity 128 down", BlendNormal, 128, 255, 0, 127},
        {"opacity 0 normal", BlendNormal, 0, 40, 200, 40},
        {"opacity 0 difference", BlendDifference, 0, 40, 200, 40},
        {"opacity 0 luminosity", BlendLuminosity, 0, 40, 200, 40},
    };
    for (const Case& c : cases) {
        // Base and layer are greys, so looking at the first channel is enough.
        std::array<BYTE, 3> base{static_cast<BYTE>(c.base), static_cast<BYTE>(c.base), static_cast<BYTE>(c.base)};
        const std::array<BYTE, 3> layer{static_cast<BYTE>(c.layer), static_cast<BYTE>(c.layer),
                                        static_cast<BYTE>(c.layer)};
        BlendPixelByMode(base.data(), layer.data(), c.opacity, c.mode);
        EXPECT_EQ(base[0], c.expected) << c.name;
        // The same rule at 16 bits, where the value is given scaled.
        std::array<WORD, 4> base16{static_cast<WORD>(c.base * 257), static_cast<WORD>(c.base * 257),
                                   static_cast<WORD>(c.base * 257), 11};
        // Multiplying by 257 maps 0..255 exactly onto 0..65535 (255 x 257 = 65535). The fourth
        // words, 11 and 22, are only filler here.
        const std::array<WORD, 4> layer16{static_cast<WORD>(c.layer * 257), static_cast<WORD>(c.layer * 257),
                                          static_cast<WORD>(c.layer * 257), 22};
        BlendPixelByMode16(base16.data(), layer16.data(), c.opacity * 257, c.mode);
        // Rounding differs between the depths, so only opacity 0 has an exact 16-bit answer: the
        // untouched base.
        if (c.opacity == 0) {
            EXPECT_EQ(base16[0], c.base * 257) << c.name;
        }
    }

    // Mode 17: a null parameter is mode 0, 0 gives overlay and 255 screen.
    const std::array<BYTE, 3> layer{200, 30, 128};
    // The value -1 stands for passing no parameter at all.
    for (int value : {-1, 0, 255}) {
        std::array<BYTE, 3> mixed{100, 140, 128}, expected = mixed;
        BlendPixelByMode(mixed.data(), layer.data(), 255, BlendOverlayScreen, value < 0 ? nullptr : &value);
        BlendPixelByMode(expected.data(), layer.data(), 255,
                         value < 0 ? BlendNormal : value == 0 ? BlendOverlay : BlendScreen);
        EXPECT_EQ(mixed, expected) << value;
    }

    // Dissolve takes whole pixels: always at 255, never at 2, about one in a hundred at 3.
    for (int opacity : {255, 2, 3}) {
        // Seeding with the same arguments before each opacity gives the three counts the same
        // starting point.
        SeedDissolveRow(BlendDissolve, 0);
        int taken = 0;
        for (int i = 0; i < 10000; ++i) {
            std::array<BYTE, 3> base{1, 2, 3};
            const std::array<BYTE, 3> top{9, 9, 9};
            BlendPixelByMode(base.data(), top.data(), opacity, BlendDissolve);
            ASSERT_TRUE(base == top || base == (std::array<BYTE, 3>{1, 2, 3}));
            taken += base == top;
        }
        // With opacity 3 the count is random, so anything from 60 to 140 of 10000 passes.
        if (opacity == 255)
            EXPECT_EQ(taken, 10000);
        else if (opacity == 2)
            EXPECT_EQ(taken, 0);
        else
            EXPECT_NEAR(taken, 100, 40);
    }

    // 16 bits at full opacity: normal copies the fourth word, screen keeps the base's.
    std::array<WORD, 4> normal{1, 2, 3, 4}, screen{1, 2, 3, 4};
    const std::array<WORD, 4> top{100, 200, 300, 400};
    BlendPixelByMode16(normal.data(), top.data(), 65535, BlendNormal);
    BlendPixelByMode16(screen.data(), top.data(), 65535, BlendScreen);
    EXPECT_EQ(normal[3], 400);
    EXPECT_EQ(screen[3], 4);
    std::array<WORD, 4> parallel{1, 2, 3, 4};
    BlendPixel64ByMode(parallel.data(), top.data(), 65535, BlendScreen);
    EXPECT_EQ(parallel[3], 400) << "the parallel routines take the whole top pixel";
}
