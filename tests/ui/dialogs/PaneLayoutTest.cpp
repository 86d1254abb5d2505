// The dialog pane layout: anchors across a resize, panes split off in pixels and thousandths,
// clipping, and the panes and controls it refuses.

#include "DialogTestSupport.h"

#include "ui/dialogs/CDlgPaneLayout.h"

#include "core/ui/DialogTemplates.h"

#include <gtest/gtest.h>

#include <map>

using namespace orquil::test;

namespace {

class PaneLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DialogsApp();
        dialog.resize(400, 300);
    }

    QWidget* Control(int id, QRect geometry)
    {
        auto* control = new QWidget(&dialog);
        control->setProperty(orquil::ui::kControlIdProperty, id);
        control->setGeometry(geometry);
        return control;
    }

    bool appReady = (DialogsApp(), true);
    QWidget dialog;
};

TEST_F(PaneLayoutTest, AnchorsKeepTheirEdgesAcrossAResize)
{
    struct Case {
        int id;
        int pane; // 0 the dialog, 1 the bottom strip
        int anchors;
        QRect before;
        QRect after; // at 500 x 400
    };
    const Case cases[] = {
        {101, 0, 15, {10, 10, 380, 100}, {10, 10, 480, 200}},  {102, 1, 58, {300, 270, 90, 24}, {400, 370, 90, 24}},
        {103, 1, 57, {10, 270, 80, 24}, {10, 370, 80, 24}},    {104, 0, 42, {200, 220, 100, 20}, {250, 320, 150, 20}},
        {105, 0, 43, {20, 230, 360, 20}, {20, 330, 460, 20}},  {106, 0, 37, {20, 120, 100, 20}, {20, 120, 130, 20}},
        {107, 0, 39, {20, 150, 360, 20}, {20, 150, 460, 20}},  {108, 0, 54, {300, 180, 80, 20}, {400, 180, 80, 20}},
        {109, 0, 1, {40, 60, 100, 20}, {40, 82, 135, 28}},     {110, 0, 3, {40, 90, 100, 20}, {40, 124, 200, 28}},
    };
    CDlgPaneLayout layout;
    layout.Init(&dialog, 400, 300);
    ASSERT_EQ(layout.AddPane(0, 40, CDlgPaneLayout::kBottom), 1);
    std::map<int, QWidget*> controls;
    for (const Case& c : cases) {
        controls[c.id] = Control(c.id, c.before);
        ASSERT_TRUE(layout.AddControl(c.id, c.pane, c.anchors)) << c.id;
    }
    layout.Resize(500, 400);
    EXPECT_EQ(layout.GetPaneRect(0), (RECT{0, 0, 500, 360}));
    EXPECT_EQ(layout.GetPaneRect(1), (RECT{0, 361, 500, 400}));
    for (const Case& c : cases)
        EXPECT_EQ(controls[c.id]->geometry(), c.after) << c.id << " anchors " << c.anchors;

    // Back to the recorded size, every anchored control is where it started (proportional edges
    // may lose a pixel to the thousandths).
    layout.Resize(400, 300);
    for (const Case& c : cases) {
        if (c.anchors & 0x30) {
            EXPECT_EQ(controls[c.id]->geometry(), c.before) << c.id;
        }
    }

    // Below the recorded size the controls are cut to their pane, never placed outside it.
    layout.Resize(60, 100);
    EXPECT_EQ(controls[102]->geometry(), QRect(0, 70, 50, 24));
    for (const Case& c : cases) {
        const RECT pane = layout.GetPaneRect(c.pane);
        const QRect g = controls[c.id]->geometry();
        EXPECT_GE(g.left(), pane.left) << c.id;
        EXPECT_GE(g.top(), pane.top) << c.id;
        EXPECT_LE(g.x() + g.width(), pane.right) << c.id;
        EXPECT_LE(g.y() + g.height(), pane.bottom) << c.id;
    }
}

TEST_F(PaneLayoutTest, PanesInThousandthsAndTheOnesRefused)
{
    CDlgPaneLayout layout;
    layout.Init(&dialog, 400, 300);
    EXPECT_EQ(layout.AddPane(7, 10, CDlgPaneLayout::kTop), 0); // no such parent
    ASSERT_EQ(layout.AddPane(0, 40, CDlgPaneLayout::kBottom), 1);
    EXPECT_EQ(layout.AddPane(0, 20, CDlgPaneLayout::kTop), 0); // the root already has its child
    EXPECT_EQ(layout.GetPaneRect(0), (RECT{0, 0, 400, 260}));
    ASSERT_EQ(layout.AddPane(1, 100, CDlgPaneLayout::kRight | CDlgPaneLayout::kThousandths), 2);
    EXPECT_EQ(layout.GetPaneRect(2), (RECT{301, 261, 400, 300}));
    layout.Resize(500, 400);
    EXPECT_EQ(layout.GetPaneRect(1), (RECT{0, 361, 375, 400}));
    EXPECT_EQ(layout.GetPaneRect(2), (RECT{376, 361, 500, 400}));

    // The size given to the parent's remaining part instead.
    CDlgPaneLayout remainder;
    remainder.Init(&dialog, 400, 300);
    ASSERT_EQ(remainder.AddPane(0, 100, CDlgPaneLayout::kLeft | CDlgPaneLayout::kSizeOfRemainder), 1);
    EXPECT_EQ(remainder.GetPaneRect(0), (RECT{300, 0, 400, 300}));
    EXPECT_EQ(remainder.GetPaneRect(1), (RECT{0, 0, 299, 300}));

    Control(120, {10, 10, 20, 20});
    EXPECT_FALSE(layout.AddControl(121, 0, 15)); // no such control
    EXPECT_FALSE(layout.AddControl(120, 9, 15)); // no such pane

    CDlgPaneLayout empty;
    empty.Init(&dialog, 0, 0);
    EXPECT_FALSE(empty.AddControl(120, 0, 15));
    EXPECT_EQ(empty.AddPane(0, 100, CDlgPaneLayout::kTop | CDlgPaneLayout::kThousandths), 0);
    EXPECT_EQ(empty.AddPane(0, 10, CDlgPaneLayout::kTop), 1); // pixels need no extent
    empty.Resize(0, 0);
}

} // namespace

