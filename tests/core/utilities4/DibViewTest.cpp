/*
 * Drives the bitmap window both through its window messages and through its methods, and checks
 * where it places itself and what it paints. A bitmap is set first; centring then derives the
 * window's size and position from the bitmap's size and the rectangle. Painting is checked by
 * grabbing the widget into an image and comparing single pixels.
 */
#include "core/ui/DibView.h"

#include "platform/window/WindowFunctions.h"

#include "tests/core/utilities4/AppSupport.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class DibViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureWidgetApp();
    }
};

std::vector<BYTE> Info(int width, int height, int bits)
{
    // Leaves room for a full table of 256 colours behind the header, so one helper serves 8 and 24
    // bits. The vector starts zeroed, which leaves the compression and colour count fields at 0.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    return info;
}

TEST_F(DibViewTest, CentresWithinTheRectangle)
{
    QWidget parent;
    auto* view = new DibView(&parent);
    RECT rect{0, 0, 100, 80};
    EXPECT_EQ(SendMessageW(view->GetSafeHwnd(), DVM_CENTERINRECT, 0, reinterpret_cast<LPARAM>(&rect)), 0);
    struct Case {
        int width, height;
        QRect expected;
    };
    // Each side is cut to the rectangle on its own, without keeping the proportions, and then
    // grows by 4 for the 2-pixel edges. 640 x 480 becomes 100 x 80 and so 104 x 84 at (100 - 104)
    // / 2 = -2; 50 x 30 becomes 54 x 34 at (100 - 54) / 2 = 23 and (80 - 34) / 2 = 23.
    for (const Case& c : {Case{640, 480, QRect(-2, -2, 104, 84)}, Case{50, 30, QRect(23, 23, 54, 34)}}) {
        std::vector<BYTE> info = Info(c.width, c.height, 24);
        std::vector<BYTE> bits(DibStride(c.width, 24) * c.height);
        EXPECT_EQ(SendMessageW(view->GetSafeHwnd(), DVM_SETDIB, reinterpret_cast<WPARAM>(info.data()),
                               reinterpret_cast<LPARAM>(bits.data())),
                  1);
        EXPECT_EQ(SendMessageW(view->GetSafeHwnd(), DVM_CENTERINRECT, 0, reinterpret_cast<LPARAM>(&rect)), 1);
        EXPECT_EQ(view->geometry(), c.expected);
    }
    EXPECT_EQ(SendMessageW(view->GetSafeHwnd(), DVM_CENTERINRECT, 0, 0), 0);
}

TEST_F(DibViewTest, ShowInRectFitsTheBitmapAndANullBitmapEmptiesTheWindow)
{
    QWidget parent;
    parent.resize(200, 200);
    auto* view = new DibView(&parent);
    parent.show();
    std::vector<BYTE> info = Info(50, 30, 24);
    std::vector<BYTE> bits(DibStride(50, 24) * 30);
    view->ShowInRect(reinterpret_cast<BITMAPINFO*>(info.data()), bits.data(), RECT{10, 20, 110, 100});
    // The view hands back the very pointers it was given, so header and bits must stay alive while
    // it shows them.
    EXPECT_EQ(view->GetInfo(), reinterpret_cast<BITMAPINFO*>(info.data()));
    EXPECT_EQ(view->GetBits(), bits.data());
    EXPECT_EQ(view->geometry(), QRect(33, 43, 54, 34));
    EXPECT_TRUE(view->isVisible());

    view->ShowInRect(nullptr, nullptr, RECT{0, 0, 10, 10});
    EXPECT_EQ(view->GetInfo(), nullptr);
    EXPECT_EQ(view->GetBits(), nullptr);
    EXPECT_EQ(view->geometry(), QRect(33, 43, 54, 34));
}

TEST_F(DibViewTest, WithTheClientEdgeAFittedWindowShowsTheBitmapAtItsOwnSize)
{
    // A red 2 x 1 bitmap fitted into a box: the window is 6 x 5, the bitmap fills its 2 x 1 client
    // area inside the 2-pixel edge and is not stretched over the edge.
    QWidget parent;
    parent.resize(100, 100);
    auto* view = new DibView(&parent);
    view->SetClientEdge(true);
    std::vector<BYTE> info = Info(2, 1, 24);
    // Two pixels in blue, green, red order take 6 bytes; the last two bytes pad the row to a
    // multiple of four.
    const BYTE red[8] = {0, 0, 255, 0, 0, 255, 0, 0};
    view->ShowInRect(reinterpret_cast<BITMAPINFO*>(info.data()), red, RECT{0, 0, 100, 100});
    ASSERT_EQ(view->size(), QSize(6, 5));
    const QImage shown = view->grab().toImage();
    const QColor bitmap(255, 0, 0);
    for (const QPoint inside : {QPoint(2, 2), QPoint(3, 2)})
        EXPECT_EQ(shown.pixelColor(inside), bitmap) << inside.x() << "," << inside.y();
    // These points lie right beside the bitmap or in the window's corners, so a bitmap stretched
    // over the edge would turn them red.
    for (const QPoint edge : {QPoint(0, 0), QPoint(1, 2), QPoint(4, 2), QPoint(2, 1), QPoint(2, 3), QPoint(5, 4)})
        EXPECT_NE(shown.pixelColor(edge), bitmap) << edge.x() << "," << edge.y();
}

TEST_F(DibViewTest, PackedBitsFollowTheColourTableAndPaint)
{
    DibView view;
    view.resize(4, 2);
    for (const auto& [bits, offset] : std::vector<std::pair<int, int>>{{8, 40 + 1024}, {24, 40}}) {
        // With 8 bits the colour table puts 1024 bytes between header and bits, so the bits start
        // at 1064; with 24 bits they follow the header at 40.
        const std::size_t size = 40 + (bits == 8 ? 1024 : 0) + DibStride(2, bits) * 1;
        HGLOBAL block = GlobalAlloc(GHND, size);
        auto* bytes = static_cast<BYTE*>(GlobalLock(block));
        std::vector<BYTE> info = Info(2, 1, bits);
        std::memcpy(bytes, info.data(), 40);
        GlobalUnlock(block);
        EXPECT_EQ(SendMessageW(view.GetSafeHwnd(), DVM_SETPACKEDDIB, 0, reinterpret_cast<LPARAM>(block)), 1);
        EXPECT_EQ(static_cast<const BYTE*>(view.GetBits()) - reinterpret_cast<const BYTE*>(view.GetInfo()), offset);
        GlobalUnlock(block);
        GlobalFree(block);
    }

    // Painted: a red 2 x 1 bitmap stretched over 4 x 2; without a bitmap the button face.
    std::vector<BYTE> info = Info(2, 1, 24);
    const BYTE red[8] = {0, 0, 255, 0, 0, 255, 0, 0};
    // The packed blocks are freed by now, so the view needs a live bitmap before grab makes it
    // paint.
    view.SetDib(reinterpret_cast<BITMAPINFO*>(info.data()), red);
    QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(3, 1), QColor(255, 0, 0));
    view.SetDib(nullptr, nullptr);
    shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), view.palette().color(QPalette::Button));
}

} // namespace
