/*
 * Checks a device context that collects drawing in a buffer and copies it to its target when it is
 * destroyed. The image tests build a target over an image or a painter, open the context in an
 * inner block, draw, and read the final pixels only after that block has ended. A PDF writer takes
 * the other path: there is no buffer, and the drawing goes straight to its painter.
 */
#include "ui/taskpane/CMemDC2.h"

#include "platform/gdi/GdiPaint.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ControlsTestApp.h"

#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace {

// Carries full alpha because QImage::pixel reports 0xFF there for an RGB32 image, so the two
// compare equal.
constexpr QRgb kStale = 0xFF102030;

QImage StaleImage()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(kStale);
    return image;
}

TEST(MemDC2, StartsInTheBackgroundOrTheTargetsPixelsAndCopiesOnlyTheArea)
{
    orquil::test::ControlsApp();
    struct Case {
        BOOL copyBackground;
        QRgb undrawn;
    };
    const Case cases[] = {{FALSE, 0xFFFFFFFF}, {TRUE, kStale}};
    for (const Case& c : cases) {
        QImage image = StaleImage();
        CDC target(&image);
        const RECT area{10, 5, 30, 25};
        {
            CMemDC2 dc(&target, &area, c.copyBackground);
            ASSERT_EQ(dc.IsOffScreen(), 1);
            // Fills only the left half of the area, so (12, 6) ends up red while (25, 20) shows
            // what the buffer started with.
            FillSolidRect(dc, RECT{10, 5, 20, 25}, RGB(255, 0, 0));
            // Drawing outside the area never reaches the target.
            FillSolidRect(dc, RECT{0, 0, 10, 5}, RGB(0, 255, 0));
            // Nothing reaches the target before the context goes away.
            EXPECT_EQ(image.pixel(12, 6), kStale);
        }
        EXPECT_EQ(image.pixel(12, 6), 0xFFFF0000u);
        EXPECT_EQ(image.pixel(25, 20), c.undrawn) << c.copyBackground;
        // (2, 2) lies in the green rectangle but outside the area, so it keeps the stale colour.
        EXPECT_EQ(image.pixel(2, 2), kStale);
        EXPECT_EQ(image.pixel(35, 28), kStale);
    }
}

TEST(MemDC2, WithoutAnAreaCoversTheWholeTarget)
{
    orquil::test::ControlsApp();
    QImage image = StaleImage();
    CDC target(&image);
    {
        CMemDC2 dc(&target, nullptr, FALSE, RGB(0, 0, 255));
        EXPECT_EQ(dc.GetArea().right, 40);
        EXPECT_EQ(dc.GetArea().bottom, 30);
    }
    EXPECT_EQ(image.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(39, 29), 0xFF0000FFu);
}

TEST(MemDC2, AScaledTargetReceivesTheSameLogicalArea)
{
    orquil::test::ControlsApp();
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(kStale);
    QPainter painter(&image);
    painter.scale(2, 2);
    CDC target(&painter);
    const RECT area{5, 5, 15, 10};
    {
        CMemDC2 dc(&target, &area, TRUE);
        FillSolidRect(dc, area, RGB(0, 255, 0));
    }
    // The context draws its copy through this painter, so the painter may end only after the inner
    // block.
    painter.end();
    // Logical (5, 5)-(15, 10) is device (10, 10)-(30, 20).
    EXPECT_EQ(image.pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(29, 19), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(9, 10), kStale);
    EXPECT_EQ(image.pixel(30, 19), kStale);
    EXPECT_EQ(image.pixel(29, 20), kStale);
}

TEST(MemDC2, DrawsStraightIntoAPrinterAndLeavesItsPainterAlive)
{
    orquil::test::ControlsApp();
    // Declared before the writer and so destroyed after it, once nothing writes into the directory
    // any more.
    orquil::test::ScopedTempDir dir;
    QPdfWriter writer(QString::fromStdString((dir.path() / "page.pdf").string()));
    QPainter painter(&writer);
    ASSERT_TRUE(painter.isActive());
    CDC target(&painter);
    {
        const RECT area{0, 0, 100, 100};
        CMemDC2 dc(&target, &area, TRUE);
        EXPECT_EQ(dc.IsOffScreen(), 0);
        EXPECT_EQ(dc.GetBuffer(), nullptr);
        EXPECT_EQ(dc->GetPainter(), &painter);
        FillSolidRect(dc, RECT{0, 0, 50, 50}, RGB(255, 0, 0));
    }
    EXPECT_TRUE(painter.isActive());
    EXPECT_EQ(target.GetPainter(), &painter);
    EXPECT_TRUE(painter.end());
}

} // namespace
