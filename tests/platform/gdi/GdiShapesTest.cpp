// Clipping to a polygon and a picture drawn onto a parallelogram.

#include "platform/gdi/GdiShapes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(GdiShapesTest, PolygonClipsWhatIsDrawnAfterIt)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The slanted side is the line x + y = 40: (30, 5) lies inside it and turns black, (25,
        // 25) lies beyond and stays white.
        const POINT triangle[] = {{0, 0}, {40, 0}, {0, 40}};
        ClipToPolygon(painter, triangle);
        painter.fillRect(0, 0, 40, 40, Qt::black);
    }
    const struct {
        int x, y;
        QColor colour;
    } cases[] = {{5, 5, Qt::black}, {30, 5, Qt::black}, {35, 35, Qt::white}, {25, 25, Qt::white}};
    for (const auto& c : cases)
        EXPECT_EQ(image.pixelColor(c.x, c.y), c.colour) << c.x << "," << c.y;

    QImage none(10, 10, QImage::Format_RGB32);
    none.fill(Qt::white);
    {
        QPainter painter(&none);
        // Two points enclose no area, so the clip is empty and the fill leaves no mark; it doesn't
        // mean drawing without a clip.
        const POINT line[] = {{0, 0}, {9, 9}};
        ClipToPolygon(painter, line);
        painter.fillRect(0, 0, 10, 10, Qt::black);
    }
    EXPECT_EQ(none.pixelColor(5, 5), QColor(Qt::white));
}

TEST(GdiShapesTest, APictureLeansOntoItsParallelogram)
{
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The top edge runs down to the right by 8 pixels over 30; the left edge stays upright.
        EXPECT_TRUE(DrawImageOnParallelogram(painter, picture, POINT{10, 10}, POINT{40, 18}, POINT{10, 40}, true));
        EXPECT_FALSE(DrawImageOnParallelogram(painter, QImage(), POINT{0, 0}, POINT{5, 0}, POINT{0, 5}, true));
        // The three corners lie on one line, so there is no area to draw onto; the empty picture
        // above is refused as well.
        EXPECT_FALSE(DrawImageOnParallelogram(painter, picture, POINT{0, 0}, POINT{5, 5}, POINT{10, 10}, true));
    }
    // At x 38 the picture spans roughly y 17.5 to 47.5, so 14 is above it and 46 inside. At x 12
    // it ends near 40.5, so 46 is outside.
    const struct {
        int x, y;
        bool blue;
    } cases[] = {{12, 12, true}, {38, 22, true}, {38, 14, false}, {38, 46, true}, {12, 46, false}, {50, 30, false}};
    for (const auto& c : cases)
        EXPECT_EQ(image.pixelColor(c.x, c.y) == QColor(Qt::blue), c.blue) << c.x << "," << c.y;
}

} // namespace
