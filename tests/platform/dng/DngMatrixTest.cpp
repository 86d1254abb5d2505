// The matrix and warp values copy and compare by what they hold.

#include "platform/dng/dng_matrix.h"

#include <gtest/gtest.h>

#include <functional>

TEST(DngMatrix, SizesCopiesAndComparison)
{
    struct Case {
        const char* name;
        std::uint32_t rows, cols, expectRows, expectCols;
    };
    // Four rows are still accepted, five are not. A size outside the limits gives an empty 0 x 0
    // matrix, not one cut down to fit.
    const Case cases[] = {{"3 x 3", 3, 3, 3, 3}, {"4 x 1", 4, 1, 4, 1}, {"too large", 5, 3, 0, 0}, {"no rows", 0, 3, 0, 0}};
    for (const Case& c : cases) {
        const dng_matrix m(c.rows, c.cols);
        EXPECT_EQ(m.Rows(), c.expectRows) << c.name;
        EXPECT_EQ(m.Cols(), c.expectCols) << c.name;
        EXPECT_EQ(m.IsEmpty(), c.expectRows == 0) << c.name;
    }
    dng_matrix a(3, 3);
    a(1, 2) = 0.25;
    dng_matrix copy = a;
    EXPECT_TRUE(copy == a);
    // Changing the copy must leave the original alone, so the two may not share their elements.
    copy(1, 2) = 0.5;
    EXPECT_FALSE(copy == a);
    // Matrices of different shape are unequal whatever they contain.
    EXPECT_FALSE(dng_matrix(3, 3) == dng_matrix(3, 2));
    // 9 x 9 is too large and becomes empty, which equals a default matrix.
    EXPECT_TRUE(dng_matrix() == dng_matrix(9, 9));
}

// Equality and IsNOP answer different questions. Moving the centre makes the parameters unequal
// but still bends nothing, because there is no distortion around it. The same holds for a
// different plane count. Terms stored for a plane beyond the count in use affect neither answer.
TEST(DngWarpParamsRectilinear, ComparisonAndIdentity)
{
    struct Case {
        const char* name;
        std::function<void(dng_warp_params_rectilinear&)> change;
        bool equal, nop;
    };
    const Case cases[] = {
        {"defaults", [](dng_warp_params_rectilinear&) {}, true, true},
        {"a radial term", [](dng_warp_params_rectilinear& w) { w.radial[0][1] = 0.01; }, false, false},
        {"a tangential term", [](dng_warp_params_rectilinear& w) { w.tangential[0][0] = 0.01; }, false, false},
        {"the centre", [](dng_warp_params_rectilinear& w) { w.centerX = 0.4; }, false, true},
        {"a plane not in use", [](dng_warp_params_rectilinear& w) { w.radial[3][1] = 0.5; }, true, true},
        {"three planes", [](dng_warp_params_rectilinear& w) { w.planes = 3; }, false, true},
    };
    for (const Case& c : cases) {
        // Each case starts from the defaults, so only its own change can cause the result.
        dng_warp_params_rectilinear w;
        c.change(w);
        EXPECT_EQ(w == dng_warp_params_rectilinear{}, c.equal) << c.name;
        EXPECT_EQ(w.IsNOP(), c.nop) << c.name;
    }
}
