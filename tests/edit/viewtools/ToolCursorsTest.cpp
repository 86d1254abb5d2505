// The view tools' own cursors come from the language bundle with their hot spots.
#include "edit/viewtools/ToolCursors.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/BundleCursors.h"
#include "tests/support/TestApplication.h"

#include <QPixmap>

#include <gtest/gtest.h>

TEST(ToolCursors, BundleHoldsEachToolCursorWithItsHotSpot)
{
    orquil::test::EnsureApplication();
    // The bundle may have been loaded earlier in the same process. The second look after loading
    // tells whether it is there at all; if not, the test is skipped and does not fail.
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    if (!orquil::lang::IsBundleLoaded())
        GTEST_SKIP() << "the language bundle is not built";
    struct Case {
        int id;
        QPoint hotSpot;
    } cases[] = {{26100, {5, 25}},  {26101, {5, 25}},  {26104, {5, 25}},  {26131, {16, 16}}, {26132, {16, 16}},
                 {26162, {16, 16}}, {27193, {9, 9}},   {27217, {16, 16}}, {27218, {16, 16}}, {27219, {16, 16}},
                 {27220, {16, 16}}, {27221, {16, 16}}, {27222, {16, 16}}, {27223, {16, 16}}, {27224, {16, 16}}};
    for (const Case& c : cases) {
        const std::optional<QCursor> cursor = orquil::widgets::LoadBundleCursor(c.id);
        // Fatal, since the lines after it dereference the optional; the id in the message names
        // the cursor concerned.
        ASSERT_TRUE(cursor.has_value()) << c.id;
        EXPECT_EQ(cursor->hotSpot(), c.hotSpot) << c.id;
        EXPECT_FALSE(cursor->pixmap().isNull()) << c.id;
    }
    // Id 1 has no cursor in the bundle, so the given shape must come back.
    EXPECT_EQ(viewtools::BundleCursorOr(1, Qt::CrossCursor).shape(), Qt::CrossCursor) << "a missing id falls back";
}
