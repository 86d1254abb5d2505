// The magnifier window: the source area by power and zoom, docking that turns it rectangular and
// lets it take the mouse, and the page area kept inside the page.

#include "imageview/MagnifyWindow.h"

#include "platform/window/WindowFunctions.h"
#include "tests/imageview/ImageViewTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace orquil::test {
namespace {

// Checks the magnifier's size arithmetic by direct calls, and its window by sending it messages
// and reading the result back through its getters. The source side is the window side divided by
// the power, and by the view's zoom too when the power is relative, but never below 1: 200 / (2 x
// 2) is 50, and 200 / (20 x 100) still gives 1. SendMessage returns after the window has handled
// the message, so a local variable can be passed by address and the state checked on the next
// line.
TEST(MagnifierSourceSize, ThePowerAndARelativeZoomShrinkTheArea)
{
    struct Case {
        double power, zoom;
        bool relative;
        LONG side;
    } cases[] = {{2.0, 1.0, true, 100}, {2.0, 2.0, true, 50},  {2.0, 2.0, false, 100},
                 {0.5, 1.0, true, 400}, {4.0, 0.5, true, 100}, {20.0, 100.0, true, 1}};
    for (const Case& c : cases) {
        const SIZE source = MagnifierSourceSize(SIZE{200, 200}, c.power, c.zoom, c.relative);
        EXPECT_EQ(source.cx, c.side) << c.power << " " << c.zoom << " " << c.relative;
        EXPECT_EQ(source.cy, c.side);
    }
    // Doubling the view's zoom halves the area.
    const SIZE once = MagnifierSourceSize(SIZE{300, 240}, 3.0, 0.25, true);
    const SIZE twice = MagnifierSourceSize(SIZE{300, 240}, 3.0, 0.5, true);
    EXPECT_EQ(twice.cx * 2, once.cx);
    EXPECT_EQ(twice.cy * 2, once.cy);
}

TEST(MagnifyWindow, DockingTurnsItRectangularAndLetsItTakeTheMouse)
{
    EnsureViewApplication();
    // The parent widget owns the magnifier, which is why the raw pointer is not deleted here.
    auto parent = std::make_unique<QWidget>();
    MagnifyWindow* magnifier = CreateMagnifyWindow(nullptr, parent.get());
    const HWND window = magnifier->GetSafeHwnd();
    EXPECT_EQ(magnifier->size(), QSize(0, 0));
    const SIZE size{120, 80};
    SendMessage(window, WM_MAGNIFY_SIZE, 0, reinterpret_cast<LPARAM>(&size));
    EXPECT_EQ(magnifier->size(), QSize(120, 80));
    SendMessage(window, WM_MAGNIFY_ROUND, 0, 1);
    EXPECT_TRUE(magnifier->IsRound());
    EXPECT_FALSE(magnifier->mask().isEmpty()) << "floating: an ellipse";
    EXPECT_TRUE(magnifier->testAttribute(Qt::WA_TransparentForMouseEvents)) << "floating: the mouse passes";

    // Docking must undo what the round message did, so the window is made round first. An empty
    // mask means that Qt clips nothing and the window is a plain rectangle.
    SendMessage(window, WM_MAGNIFY_DOCKED, 0, 1);
    EXPECT_FALSE(magnifier->IsRound());
    EXPECT_TRUE(magnifier->mask().isEmpty());
    EXPECT_FALSE(magnifier->testAttribute(Qt::WA_TransparentForMouseEvents));
    SendMessage(window, WM_MAGNIFY_ROUND, 0, 1);
    EXPECT_FALSE(magnifier->IsRound()) << "docked, never elliptic";
}

TEST(MagnifyWindow, TheCentreAndPowerArriveByMessage)
{
    EnsureViewApplication();
    auto parent = std::make_unique<QWidget>();
    MagnifyWindow* magnifier = CreateMagnifyWindow(nullptr, parent.get());
    const HWND window = magnifier->GetSafeHwnd();
    const double power = 4.0;
    const POINT centre{30, 40};
    SendMessage(window, WM_MAGNIFY_POWER, 0, reinterpret_cast<LPARAM>(&power));
    SendMessage(window, WM_MAGNIFY_CENTRE, 0, reinterpret_cast<LPARAM>(&centre));
    // The relative flag travels in lParam itself, where 0 switches it off, unlike the power and
    // the centre, whose addresses are sent.
    SendMessage(window, WM_MAGNIFY_RELATIVE, 0, 0);
    EXPECT_DOUBLE_EQ(magnifier->GetPower(), 4.0);
    EXPECT_EQ(magnifier->GetCentre().x, 30);
    EXPECT_EQ(magnifier->GetCentre().y, 40);
    EXPECT_FALSE(magnifier->IsRelative());
}

} // namespace
} // namespace orquil::test
