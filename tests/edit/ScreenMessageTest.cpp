/*
 * Checks the message overlays shown above a window and the pane that names the current tool. One
 * overlay exists at a time: showing a new one replaces it, and it goes either at once or through a
 * fader, on request or when its display timer fires. The pane uses a fader as well, first fading
 * the old content out and then the new content in. Time comes from a test clock, and the tests
 * call the fader's OnTimer after moving it.
 */
#include "edit/CScreenMessageThingee.h"
#include "edit/CViewToolInfo.h"

#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace orquil::edit;

namespace {

class ScreenMessage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    void SetUp() override
    {
        parent = std::make_unique<QWidget>();
        parent->resize(1000, 800);
        parent->show();
    }
    // The current overlay is shared state, so it is removed here while its parent window still
    // exists; -1 matches whichever id is shown.
    void TearDown() override { DismissScreenMessage(-1, true, false); }
    std::unique_ptr<QWidget> parent;
    orquil::test::TestClock clock;
};

} // namespace

TEST_F(ScreenMessage, ANewOverlayRemovesTheOldOneAtOnce)
{
    ShowScreenMessage(1, parent.get(), QStringLiteral("first"), 0, false);
    // A QPointer turns null when its object is destroyed, so the check below proves the old
    // overlay was deleted and not merely hidden.
    QPointer<CScreenMessageThingee> first = CurrentScreenMessage();
    ASSERT_TRUE(first);
    ShowScreenMessage(2, parent.get(), QStringLiteral("second"), 0, false);
    EXPECT_FALSE(first);
    EXPECT_FALSE(IsScreenMessageShown(1));
    EXPECT_TRUE(IsScreenMessageShown(2));
    EXPECT_TRUE(IsScreenMessageShown(-1));
    DismissScreenMessage(1, true, false); // not its id: nothing happens
    EXPECT_TRUE(IsScreenMessageShown(2));
    DismissScreenMessage(-1, true, false);
    EXPECT_FALSE(IsScreenMessageShown(-1));
}

TEST_F(ScreenMessage, ATextOverlayIsCentredLowOnItsWindow)
{
    ShowScreenMessage(5, parent.get(), QStringLiteral("Saving..."), 0, true);
    CScreenMessageThingee* overlay = CurrentScreenMessage();
    ASSERT_NE(overlay, nullptr);
    EXPECT_NEAR(overlay->geometry().center().x(), 500, 1);
    // 720 is nine tenths of the window's height of 800, while the bitmap below is centred at half,
    // 400.
    EXPECT_NEAR(overlay->geometry().center().y(), 720, 1);
    EXPECT_EQ(overlay->GetAlpha(), 255);
    ShowScreenBitmap(6, parent.get(), QImage(100, 40, QImage::Format_ARGB32), 0, true);
    // The pointer must be fetched again, since showing the bitmap destroyed the text overlay.
    overlay = CurrentScreenMessage();
    ASSERT_NE(overlay, nullptr);
    // The overlay is 32 pixels wider than its 100-pixel image.
    EXPECT_EQ(overlay->width(), 132);
    EXPECT_NEAR(overlay->geometry().center().y(), 400, 1);
}

TEST_F(ScreenMessage, TheQuickFadeStaysVisibleThenGoesInOneStep)
{
    ShowScreenMessage(7, parent.get(), QStringLiteral("quick"), 0, true);
    QPointer<CScreenMessageThingee> overlay = CurrentScreenMessage();
    DismissScreenMessage(7, false, true);
    ASSERT_TRUE(overlay);
    // Dismissing with the quick fade leaves the overlay fully opaque until the fade's single tick.
    EXPECT_EQ(overlay->GetAlpha(), 255);
    EXPECT_TRUE(overlay->GetFader().IsRunning());
    clock.AdvanceMs(250); // the one tick of the quick fade comes at its end
    overlay->GetFader().OnTimer();
    EXPECT_EQ(overlay->GetAlpha(), 0);
    EXPECT_FALSE(IsScreenMessageShown(7));
}

TEST_F(ScreenMessage, TheDisplayTimeStartsTheFadeOut)
{
    ShowScreenMessage(8, parent.get(), QStringLiteral("timed"), 2.0, true);
    CScreenMessageThingee* overlay = CurrentScreenMessage();
    ASSERT_NE(overlay, nullptr);
    // The display time is given in seconds and the timer runs in milliseconds.
    EXPECT_EQ(overlay->GetDisplayTimer().interval(), 2000);
    ASSERT_TRUE(clock.Fire(overlay->GetDisplayTimer()));
    EXPECT_TRUE(overlay->GetFader().IsRunning());
}

// A change of tool takes two fades of 250 ms. Title and tip are swapped between them, while the
// pane is faded out.
TEST_F(ScreenMessage, TheToolInfoFadesToTheNewTool)
{
    CViewToolInfo pane(parent.get());
    pane.resize(120, 18);
    pane.SetToolInfo(QPixmap(), QStringLiteral("Levels"), QStringLiteral("Sets the black and white points"));
    EXPECT_TRUE(pane.GetFader().IsRunning());
    clock.AdvanceMs(250);
    pane.GetFader().OnTimer(); // the fade-out ends: the new content fades in
    EXPECT_EQ(pane.GetShownTitle(), QStringLiteral("Levels"));
    EXPECT_EQ(pane.GetTipText(), QStringLiteral("Sets the black and white points"));
    clock.AdvanceMs(250);
    pane.GetFader().OnTimer();
    EXPECT_EQ(pane.GetAlpha(), 255);

    // The same tool with another description changes nothing, not even the tip.
    pane.SetToolInfo(QPixmap(), QStringLiteral("Levels"), QStringLiteral("other"));
    // The title alone decides whether the tool is new, so a different description by itself starts
    // no fade.
    EXPECT_FALSE(pane.GetFader().IsRunning());
    EXPECT_EQ(pane.GetTipText(), QStringLiteral("Sets the black and white points"));

    // A name wider than the pane is cut, and the tip shows name and description.
    const QString longName = QStringLiteral("A tool with a name far too long for the pane");
    pane.SetToolInfo(QPixmap(), longName, QStringLiteral("what it does"));
    clock.AdvanceMs(250);
    // One tick is enough here, because the new title is already in place when the fade-out ends.
    pane.GetFader().OnTimer();
    EXPECT_NE(pane.GetShownTitle(), longName);
    // U+2026 is the ellipsis that replaces the cut end of the name.
    EXPECT_TRUE(pane.GetShownTitle().endsWith(QChar(0x2026)));
    EXPECT_EQ(pane.GetTipText(), longName + QStringLiteral("\r\nwhat it does"));
}
