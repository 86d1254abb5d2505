#include "core/ui/CurvePointDrawing.h"

#include "platform/gdi/CDC.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(CurvePointDrawing, OutlinesInTheStateColour)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    CDC dc(&image);
    CurvePointList list;
    AddCurvePoint(list, POINT{4, 4});
    AddCurvePoint(list, POINT{14, 4});
    list[0].endPoint = 1;
    list[1].dragging = 1;
    HGDIOBJ before = dc.SelectObject(GetStockObject(WHITE_PEN));
    dc.SelectObject(before);
    DrawCurvePoints(list, &dc);
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0xFFFF00u); // yellow corner of the end point's box
    EXPECT_EQ(image.pixel(7, 7) & 0xFFFFFF, 0xFFFF00u); // every edge is closed
    EXPECT_EQ(image.pixel(4, 4) & 0xFFFFFF, 0u);        // inside stays
    EXPECT_EQ(image.pixel(11, 1) & 0xFFFFFF, 0x0000FFu);
    CurvePoint plain;
    plain.SetPosition(POINT{9, 4});
    plain.Draw(&dc);
    EXPECT_EQ(image.pixel(6, 4) & 0xFFFFFF, 0xFFFFFFu);
    // The context's pen is put back.
    EXPECT_EQ(dc.SelectObject(GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
}

} // namespace
