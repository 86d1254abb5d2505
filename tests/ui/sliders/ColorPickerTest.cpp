/*
 * Drives a colour picker and its pop-up palette by handing window messages straight to WindowProc,
 * then checks the stored colour, the messages a recording parent collected and single painted
 * pixels. Change reports leave the picker at paint, so a test renders before it reads them. The
 * colour dialog is replaced by a callable held outside the picker, which the fixture takes away
 * after each test. A closed palette goes away through the event loop, so events are drained before
 * its pointer is expected to be null.
 */
#include "ui/sliders/ColorPicker.h"

#include "SliderToolsTestSupport.h"

#include "platform/gdi/GdiPaint.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using orquil::test::DrainSliderToolEvents;
using orquil::test::SliderToolsParent;
using orquil::test::ToolPoint;

struct PickerFixture : public ::testing::Test {
    PickerFixture()
    {
        RegisterColorPickerClasses(nullptr);
        picker = new ColorPicker(&parent);
        picker->Create(u"ColorPicker", RECT{20, 20, 80, 42}, &parent, 300);
        parent.show();
    }
    // The chooser is set through a free function, and tests install lambdas that capture their
    // locals by reference; one left in place would refer to a finished test's stack.
    ~PickerFixture() override { SetColorPickerChooser({}); }
    void Click(int x)
    {
        picker->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(x, 10));
        picker->WindowProc(WM_LBUTTONUP, 0, ToolPoint(x, 10));
    }
    COLORREF Color() { return static_cast<COLORREF>(picker->WindowProc(CPM_GETCOLOR, 0, 0)); }
    std::vector<COLORREF> Reports() const
    {
        std::vector<COLORREF> out;
        for (const auto& m : parent.Of(CPN_COLORCHANGED))
            out.push_back(static_cast<COLORREF>(m.lParam));
        return out;
    }

    SliderToolsParent parent;
    ColorPicker* picker = nullptr;
};

TEST_F(PickerFixture, OnlyAChangeMarkedForReportIsReportedAtPaint)
{
    picker->WindowProc(CPM_SETCOLOR, 0, RGB(1, 2, 3));
    picker->Render();
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Color(), RGB(1, 2, 3));
    picker->WindowProc(CPM_SETCOLOR, 1, RGB(9, 8, 7));
    picker->Render();
    picker->Render();
    // Repeats at every paint until the owner takes the colour.
    EXPECT_EQ(Reports(), (std::vector<COLORREF>{RGB(9, 8, 7), RGB(9, 8, 7)}));
    // Storing the colour with wParam 0 withdraws the pending report, so the third paint adds
    // nothing to the two already there.
    picker->WindowProc(CPM_SETCOLOR, 0, RGB(9, 8, 7));
    picker->Render();
    EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(PickerFixture, SwatchClickRunsTheColourDialog)
{
    // Starts at 1, not at RGB(5, 5, 5), so the check below can pass only if the chooser ran.
    COLORREF offered = 1;
    SetColorPickerChooser([&](COLORREF initial, QWidget*, COLORREF* chosen) {
        offered = initial;
        *chosen = RGB(50, 60, 70);
        return TRUE;
    });
    picker->WindowProc(CPM_SETCOLOR, 0, RGB(5, 5, 5));
    Click(10);
    EXPECT_EQ(offered, RGB(5, 5, 5));
    EXPECT_EQ(Color(), RGB(50, 60, 70));
    picker->Render();
    EXPECT_EQ(Reports(), (std::vector<COLORREF>{RGB(50, 60, 70)}));
    // Cancelled: nothing changes.
    SetColorPickerChooser([](COLORREF, QWidget*, COLORREF*) { return FALSE; });
    picker->WindowProc(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Color(), RGB(50, 60, 70));
}

TEST_F(PickerFixture, PalettePreviewsAndRestores)
{
    picker->WindowProc(CPM_SETCOLOR, 0, RGB(5, 5, 5));
    Click(55); // the arrow: x > width - 12
    ColorPalette* palette = picker->OpenPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->size(), QSize(256, 64));
    palette->WindowProc(WM_MOUSEMOVE, 0, ToolPoint(128, 0));
    EXPECT_EQ(Color(), ColorPalette::ColorAt(128, 0, 256, 64));
    picker->Render();
    EXPECT_EQ(Reports().back(), ColorPalette::ColorAt(128, 0, 256, 64));
    palette->WindowProc(WM_MOUSEMOVE, 0, ToolPoint(-3, 10)); // outside (unsigned)
    EXPECT_EQ(Color(), RGB(5, 5, 5));
    picker->Render();
    EXPECT_EQ(Reports().back(), RGB(5, 5, 5));
    Click(55); // closes it
    // Lets the closed palette go before the loop, whose first click on the arrow must open a new
    // one.
    DrainSliderToolEvents();

    // Escape and the right button restore the colour of before; the left button keeps the preview.
    struct Case {
        const char* name;
        int ending; // 0 Escape, 1 right button, 2 left button
        bool keeps;
    };
    const Case cases[] = {{"escape", 0, false}, {"right", 1, false}, {"left", 2, true}};
    for (const auto& c : cases) {
        picker->WindowProc(CPM_SETCOLOR, 0, RGB(5, 5, 5));
        Click(55);
        ColorPalette* open = picker->OpenPalette();
        ASSERT_NE(open, nullptr) << c.name;
        open->WindowProc(WM_MOUSEMOVE, 0, ToolPoint(200, 40));
        if (c.ending == 0)
            QTest::keyClick(open, Qt::Key_Escape);
        else
            open->WindowProc(c.ending == 1 ? WM_RBUTTONUP : WM_LBUTTONUP, 0, ToolPoint(200, 40));
        DrainSliderToolEvents();
        EXPECT_EQ(picker->OpenPalette(), nullptr) << c.name;
        EXPECT_EQ(Color(), c.keeps ? ColorPalette::ColorAt(200, 40, 256, 64) : RGB(5, 5, 5)) << c.name;
    }
}

TEST_F(PickerFixture, ASecondClickClosesThePalette)
{
    Click(55);
    ASSERT_NE(picker->OpenPalette(), nullptr);
    Click(55);
    DrainSliderToolEvents();
    EXPECT_EQ(picker->OpenPalette(), nullptr);
}

TEST_F(PickerFixture, DisabledPickerShowsNoSwatchAndIgnoresClicks)
{
    bool asked = false;
    SetColorPickerChooser([&](COLORREF, QWidget*, COLORREF*) { return asked = true; });
    // wParam 1 marks the colour for reporting, and a marked colour is reported at each paint. This
    // gives the empty list below its meaning: once the messages are cleared, only the disabled
    // state keeps the next paint silent.
    picker->WindowProc(CPM_SETCOLOR, 1, RGB(0, 200, 0));
    const QImage enabled = picker->Render();
    EXPECT_EQ(QColor(enabled.pixel(20, 10)), QColor(0, 200, 0));
    picker->WindowProc(CPM_ENABLE, 0, 0);
    parent.messages.clear();
    const QImage disabled = picker->Render();
    EXPECT_NE(QColor(disabled.pixel(20, 10)), QColor(0, 200, 0));
    EXPECT_TRUE(Reports().empty());
    // The picker is 60 by 22, so this is pixel (54, 12) on the arrow, six from the right edge and
    // one below the middle.
    EXPECT_EQ(QColor(disabled.pixel(60 - 6, 11 + 1)), orquil::sliders::ToQColor(GetSysColor(COLOR_GRAYTEXT)));
    EXPECT_EQ(QColor(enabled.pixel(60 - 6, 11 + 1)), orquil::sliders::ToQColor(GetSysColor(COLOR_WINDOWTEXT)));
    Click(10);
    Click(55);
    EXPECT_FALSE(asked);
    EXPECT_EQ(picker->OpenPalette(), nullptr);
}

TEST(ColorPalettePlacement, ShiftsLeftAtTheScreenEdge)
{
    struct Case {
        QRect picker;
        QPoint expected;
    };
    const QRect screen(0, 0, 1920, 1080);
    // The palette is 256 wide and hangs under the picker. 1800 + 256 passes 1920, so x becomes
    // 1920 - 256 = 1664. The third case pulls x from -30 to 0, while y stays 1070 + 22 = 1092,
    // past the screen's end.
    const Case cases[] = {
        {QRect(100, 200, 60, 22), QPoint(100, 222)},
        {QRect(1800, 200, 60, 22), QPoint(1664, 222)},
        {QRect(-30, 1070, 60, 22), QPoint(0, 1092)}, // never above the bottom edge's own rule
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorPicker::PalettePlacement(c.picker, screen), c.expected);
}

TEST(ColorPalettePixels, HueDownLightnessAcross)
{
    // At x = 0 the lightness is 0, so the row does not matter. 128 of 256 is lightness 0.5, which
    // at the top row's hue 0 gives pure red. A zero size must give 0 and not divide by it.
    EXPECT_EQ(ColorPalette::ColorAt(0, 10, 256, 64), RGB(0, 0, 0));
    EXPECT_EQ(ColorPalette::ColorAt(128, 0, 256, 64), RGB(255, 0, 0));
    EXPECT_EQ(ColorPalette::ColorAt(5, 5, 0, 0), 0u);
}

} // namespace
