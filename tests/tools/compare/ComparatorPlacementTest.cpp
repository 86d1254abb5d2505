// Where the comparison window opens: a stored rectangle wholly on the screens, else a centred
// 700 by 525 window that opens maximised.

#include "tools/compare/ComparatorPlacement.h"

#include <gtest/gtest.h>

namespace orquil::compare {
namespace {

// Runs a table of stored rectangles through ChoosePlacement and compares all four edges and the
// maximised flag. A kept rectangle keeps its stored flag; a rejected one gives the default,
// maximised although its stored flag is false.
TEST(ComparatorPlacement, StoredRectangleOrTheCentredDefault)
{
    const RECT screens{0, 0, 1920, 1080};
    const RECT monitor{0, 0, 1920, 1040};
    // Centred on the monitor, not on the taller screens: (1920 - 700) / 2 = 610, and (1040 - 525)
    // / 2 = 257.5, expected as 258, so bottom is 258 + 525 = 783.
    const RECT centred{610, 258, 1310, 783};
    struct Case {
        RECT stored;
        bool maximized;
        RECT rect;
        bool expectMaximized;
    };
    const Case cases[] = {
        {{100, 100, 900, 700}, false, {100, 100, 900, 700}, false},
        {{100, 100, 900, 700}, true, {100, 100, 900, 700}, true},
        {{0, 0, 0, 0}, false, centred, true},
        {{1500, 100, 2500, 700}, false, centred, true},
        {{-10, 100, 500, 700}, false, centred, true},
        {{100, 700, 900, 100}, false, centred, true},
    };
    for (const Case& c : cases) {
        const Placement placement = ChoosePlacement(c.stored, c.maximized, screens, monitor);
        EXPECT_EQ(placement.rect.left, c.rect.left);
        EXPECT_EQ(placement.rect.top, c.rect.top);
        EXPECT_EQ(placement.rect.right, c.rect.right);
        EXPECT_EQ(placement.rect.bottom, c.rect.bottom);
        EXPECT_EQ(placement.maximized, c.expectMaximized);
    }
}

} // namespace
} // namespace orquil::compare
