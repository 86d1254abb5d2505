// Frame drawing of the window layer: edges, push-button and caption faces, the focus frame and a
// child's share of its parent's background.

#include "platform/gdi/FrameControls.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/widgets/CWnd.h"
#include "tests/ui/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include <memory>

namespace {

using orquil::test::PixelAt;

// Expected colours are read from the application's palette at run time, so the tests hold for any
// palette the style sets up.
COLORREF PaletteColor(QPalette::ColorRole role)
{
    const QColor c = QApplication::palette().color(role);
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

// White marks untouched pixels: a test that still finds it knows that nothing was drawn there.
QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The tests draw through a CDC straight onto a small QImage and compare its pixels with palette
// colours or with an earlier copy. Only the last test needs real windows, a parent and its child.
class FrameControlsTest : public ::testing::Test {
protected:
    void SetUp() override { orquil::test::StandardControlsApp(); }
};

TEST_F(FrameControlsTest, EdgesDrawTheirLinesInThePaletteColours)
{
    // An edge is two lines thick. The outer pair of colours belongs to the border's first line and
    // the inner pair to the line next to it.
    struct Case {
        UINT edge;
        QPalette::ColorRole outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    };
    const Case cases[] = {
        {EDGE_SUNKEN, QPalette::Dark, QPalette::Light, QPalette::Shadow, QPalette::Midlight},
        {EDGE_RAISED, QPalette::Midlight, QPalette::Shadow, QPalette::Light, QPalette::Dark},
        {EDGE_ETCHED, QPalette::Dark, QPalette::Light, QPalette::Light, QPalette::Dark},
    };
    for (const Case& c : cases) {
        QImage image = WhiteImage(10, 10);
        CDC dc(&image);
        // Set up again for every edge, since BF_ADJUST shrinks it. With two lines on each side,
        // {0, 0, 10, 10} becomes {2, 2, 8, 8}; the outer lines lie at 0 and 9, the inner ones at 1
        // and 8.
        RECT box{0, 0, 10, 10};
        ASSERT_EQ(DrawEdge(&dc, &box, c.edge, BF_RECT | BF_ADJUST), TRUE);
        EXPECT_EQ(PixelAt(image, 0, 5), PaletteColor(c.outerTopLeft)) << c.edge;
        EXPECT_EQ(PixelAt(image, 5, 0), PaletteColor(c.outerTopLeft)) << c.edge;
        EXPECT_EQ(PixelAt(image, 9, 5), PaletteColor(c.outerBottomRight)) << c.edge;
        EXPECT_EQ(PixelAt(image, 5, 1), PaletteColor(c.innerTopLeft)) << c.edge;
        EXPECT_EQ(PixelAt(image, 5, 8), PaletteColor(c.innerBottomRight)) << c.edge;
        // Without BF_MIDDLE the inside is not filled and stays white.
        EXPECT_EQ(PixelAt(image, 5, 5), RGB(255, 255, 255)) << c.edge;
        EXPECT_EQ(box, (RECT{2, 2, 8, 8})) << c.edge;
    }
}

TEST_F(FrameControlsTest, EdgeSidesMiddleAndBadArguments)
{
    QImage image = WhiteImage(10, 10);
    CDC dc(&image);
    RECT box{0, 0, 10, 10};
    // Only the left side gets a line, and only the outer one. The middle then fills everything
    // else up to the other three borders, so even the corner (9, 9) has the button colour.
    ASSERT_EQ(DrawEdge(&dc, &box, BDR_SUNKENOUTER, BF_LEFT | BF_MIDDLE), TRUE);
    EXPECT_EQ(PixelAt(image, 0, 5), PaletteColor(QPalette::Dark));
    EXPECT_EQ(PixelAt(image, 5, 0), PaletteColor(QPalette::Button)); // no top line: the middle reaches it
    EXPECT_EQ(PixelAt(image, 9, 9), PaletteColor(QPalette::Button));
    EXPECT_EQ(box, (RECT{0, 0, 10, 10})); // not adjusted unless asked

    // A missing device context and an edge without any border flags are both refused.
    EXPECT_EQ(DrawEdge(nullptr, &box, EDGE_SUNKEN, BF_RECT), FALSE);
    EXPECT_EQ(DrawEdge(&dc, &box, 0, BF_RECT), FALSE);
}

TEST_F(FrameControlsTest, PushButtonFacesShowThePressedState)
{
    QImage up = WhiteImage(40, 20);
    QImage down = WhiteImage(40, 20);
    CDC upDc(&up);
    CDC downDc(&down);
    RECT box{0, 0, 40, 20};
    ASSERT_EQ(DrawFrameControl(&upDc, &box, DFC_BUTTON, DFCS_BUTTONPUSH), TRUE);
    // Only this call may change the box, so it comes second; both faces are thus drawn over the
    // same 40 x 20 area and can be compared. Afterwards the box is 2 pixels smaller on each side.
    ASSERT_EQ(DrawFrameControl(&downDc, &box, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_ADJUSTRECT), TRUE);
    EXPECT_NE(up, down);
    EXPECT_NE(PixelAt(up, 20, 10), RGB(255, 255, 255));
    EXPECT_EQ(box, (RECT{2, 2, 38, 18}));

    // The rectangle has a height of 4 but no width, which is enough to count as empty.
    RECT empty{5, 5, 5, 9};
    EXPECT_EQ(DrawFrameControl(&upDc, &empty, DFC_BUTTON, DFCS_BUTTONPUSH), FALSE);
    RECT some{0, 0, 10, 10};
    EXPECT_EQ(DrawFrameControl(&upDc, &some, 2, 0), FALSE);
    EXPECT_EQ(DrawFrameControl(nullptr, &some, DFC_BUTTON, DFCS_BUTTONPUSH), FALSE);
}

TEST_F(FrameControlsTest, TransparentCloseGlyphLeavesTheBackground)
{
    QImage image = WhiteImage(20, 20);
    CDC dc(&image);
    RECT box{0, 0, 20, 20};
    // With DFCS_TRANSPARENT no face is drawn under the glyph, so the corner and the right border
    // keep the white of the image.
    ASSERT_EQ(DrawFrameControl(&dc, &box, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_TRANSPARENT), TRUE);
    EXPECT_EQ(PixelAt(image, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(image, 19, 10), RGB(255, 255, 255));
    EXPECT_LT(GetRValue(PixelAt(image, 10, 10)), 128); // the crossing of the glyph
}

TEST_F(FrameControlsTest, FocusFrameDrawnTwiceLeavesThePixels)
{
    // Neighbouring pixels differ by 20 in red or green, so a pixel that is not restored exactly,
    // or is restored from its neighbour, shows up in the comparison.
    QImage image(12, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 20, 100));
    // QImage shares its pixels until one side is written to, so this copy keeps the old ones when
    // the frame is drawn.
    const QImage original = image;
    CDC dc(&image);
    const RECT box{1, 1, 11, 11};
    ASSERT_EQ(DrawFocusRect(&dc, &box), TRUE);
    EXPECT_NE(image, original);
    EXPECT_EQ(image.pixel(5, 5), original.pixel(5, 5)); // inside untouched
    EXPECT_NE(image.pixel(1, 1), original.pixel(1, 1));
    EXPECT_EQ(image.pixel(2, 1), original.pixel(2, 1)); // dotted
    // Drawing the same frame again is how it is removed. This works only if the drawing inverts
    // the pixels; a frame in a fixed colour would stay visible.
    ASSERT_EQ(DrawFocusRect(&dc, &box), TRUE);
    EXPECT_EQ(image, original);
}

// Fills its whole client area with one colour that appears nowhere else in the test, so finding it
// in the image proves that the parent painted.
class SolidWnd : public CWnd {
protected:
    void OnPaint(CDC* dc) override { FillSolidRect(dc, GetClientRect(), RGB(200, 30, 40)); }
};

TEST_F(FrameControlsTest, ParentBackgroundIsWhatTheParentPaintsBehindTheChild)
{
    auto parent = std::make_unique<SolidWnd>();
    parent->Create(u"", RECT{0, 0, 100, 60}, nullptr, 1);
    auto* child = new CWnd(parent.get());
    child->Create(u"", RECT{20, 10, 60, 40}, parent.get(), 2);
    parent->show();

    // The image has the child's size, 40 x 30. Checking the first and the last pixel shows that
    // the parent's painting covers the child's area from corner to corner.
    QImage image = WhiteImage(40, 30);
    CDC dc(&image);
    EXPECT_EQ(DrawThemeParentBackground(child->GetSafeHwnd(), &dc, nullptr), S_OK);
    EXPECT_EQ(PixelAt(image, 0, 0), RGB(200, 30, 40));
    EXPECT_EQ(PixelAt(image, 39, 29), RGB(200, 30, 40));

    // A top-level window has nothing behind it to paint, so the call fails, as it does for a null
    // window.
    EXPECT_EQ(DrawThemeParentBackground(parent->GetSafeHwnd(), &dc, nullptr), E_FAIL); // no parent
    EXPECT_EQ(DrawThemeParentBackground(nullptr, &dc, nullptr), E_FAIL);
}

} // namespace
