/*
 * Drives two progress controls by hand and compares positions, colours and pixels. The snake
 * advances through StepIt: its head runs to one end, its tail follows, and it then turns round
 * with its colours exchanged. The bar keeps a target and a shown position apart, and timer
 * messages sent straight to WindowProc move the shown one, so no test waits for real time. In
 * marquee mode the same bar runs a segment across instead and takes no positions from outside.
 */
#include "ui/taskpane/CEZSnakeCtrl.h"
#include "ui/taskpane/CZELProgress.h"

#include "platform/gdi/GdiPaint.h"
#include "tests/ui/taskpane/TaskPaneTestSupport.h"

#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

void Steps(CEZSnakeCtrl& snake, int n)
{
    for (int i = 0; i < n; ++i)
        snake.StepIt();
}

TEST(SnakeProgress, TheTailFollowsOnceTheSnakeHasItsSize)
{
    orquil::test::TaskPaneApp();
    CEZSnakeCtrl snake;
    // The snake is 40 long and steps by 1 up to 100 by default, so after 39 steps the tail still
    // rests. From 40 on it is 39 behind the head: 50 - 39 = 11.
    Steps(snake, 39);
    EXPECT_EQ(snake.GetPos(), 39);
    EXPECT_EQ(snake.GetTailPos(), 0);
    EXPECT_EQ(snake.StepIt(), 40);
    EXPECT_EQ(snake.GetTailPos(), 1);
    Steps(snake, 10);
    EXPECT_EQ(snake.GetPos(), 50);
    EXPECT_EQ(snake.GetTailPos(), 11);
}

TEST(SnakeProgress, TurnsAtTheEndWithItsColoursSwapped)
{
    orquil::test::TaskPaneApp();
    CEZSnakeCtrl snake;
    snake.SetGradientColors(RGB(0, 0, 0), RGB(200, 100, 50));
    Steps(snake, 100);
    EXPECT_EQ(snake.GetPos(), 100);
    EXPECT_EQ(snake.GetTailPos(), 61);
    // The first step at the end only sets the flag.
    snake.StepIt();
    EXPECT_EQ(snake.IsAtEnd(), 1);
    EXPECT_EQ(snake.GetTailPos(), 61);
    // Then the tail catches up, and the step that finds it at the end turns round.
    Steps(snake, 39);
    EXPECT_EQ(snake.GetTailPos(), 100);
    EXPECT_EQ(snake.IsReverse(), 0);
    EXPECT_EQ(snake.StepIt(), 99);
    EXPECT_EQ(snake.IsReverse(), 1);
    EXPECT_EQ(snake.IsAtEnd(), 0);
    EXPECT_EQ(snake.GetLeftColor(), RGB(200, 100, 50));
    EXPECT_EQ(snake.GetRightColor(), RGB(0, 0, 0));
    // In reverse the tail waits for the snake's length again: 100 - head below 40.
    Steps(snake, 38);
    EXPECT_EQ(snake.GetPos(), 61);
    EXPECT_EQ(snake.GetTailPos(), 100);
    snake.StepIt();
    EXPECT_EQ(snake.GetPos(), 60);
    EXPECT_EQ(snake.GetTailPos(), 99);
    // ... and turns forward again at 0.
    Steps(snake, 60 + 1 + 39);
    // The 100 steps are 60 that bring the head from 60 to 0, one that sets the flag, and 39 that
    // bring the tail from 39 to 0.
    EXPECT_EQ(snake.GetPos(), 0);
    EXPECT_EQ(snake.GetTailPos(), 0);
    EXPECT_EQ(snake.StepIt(), 1);
    EXPECT_EQ(snake.IsReverse(), 0);
    // The second turn exchanges the colours again, which restores the first order.
    EXPECT_EQ(snake.GetLeftColor(), RGB(0, 0, 0));
}

TEST(SnakeProgress, StepsNeverPassTheEndsAndShortRangesWaitForTheEnd)
{
    orquil::test::TaskPaneApp();
    CEZSnakeCtrl snake;
    // The tail moves by a whole step too, once the head has reached 40: the head goes 30, 60, 90,
    // 100 and the tail 0, 30, 60, 90. The last head step is cut to 10.
    snake.SetStep(30);
    Steps(snake, 3);
    EXPECT_EQ(snake.GetPos(), 90);
    EXPECT_EQ(snake.GetTailPos(), 60);
    EXPECT_EQ(snake.StepIt(), 100);
    EXPECT_EQ(snake.GetTailPos(), 90);

    // A maximum below the snake size: the tail moves only once the head is at the end.
    CEZSnakeCtrl shortRange;
    shortRange.SetMax(20);
    Steps(shortRange, 20);
    EXPECT_EQ(shortRange.GetPos(), 20);
    EXPECT_EQ(shortRange.GetTailPos(), 0);
    shortRange.StepIt();
    EXPECT_EQ(shortRange.IsAtEnd(), 1);
    shortRange.StepIt();
    EXPECT_EQ(shortRange.GetTailPos(), 1);

    // Reset puts both positions back to 0 and leaves the end flag as it was.
    shortRange.Reset();
    EXPECT_EQ(shortRange.GetPos(), 0);
    EXPECT_EQ(shortRange.GetTailPos(), 0);
    EXPECT_EQ(shortRange.IsAtEnd(), 1);
}

TEST(SnakeProgress, PaintsTheBandAsAGradientBetweenTheBackground)
{
    orquil::test::TaskPaneApp();
    CEZSnakeCtrl snake;
    snake.SetBkColor(RGB(192, 192, 192));
    snake.SetGradientColors(RGB(0, 0, 0), RGB(100, 0, 0));
    Steps(snake, 60);
    QImage image(200, 10, QImage::Format_RGB32);
    CDC dc(&image);
    snake.Paint(&dc, RECT{0, 0, 200, 10});
    // Head 60 and tail 21 of 100: the band spans x 42..120, dark at the tail, red at the head.
    EXPECT_EQ(image.pixel(41, 5), qRgb(192, 192, 192));
    // A hundred steps of 0.78 pixels: the first is empty, each pixel shows the step that ends in it.
    EXPECT_EQ(image.pixel(42, 5), qRgb(1, 0, 0));
    // Step 5 ends at 42 + 5 x 0.78 = 45.9, inside pixel 45, and the red value equals the step
    // number because red runs to 100 in a hundred steps. Step 99 ends at 119.2, hence 99 below.
    EXPECT_EQ(image.pixel(45, 5), qRgb(5, 0, 0));
    EXPECT_EQ(qRed(image.pixel(119, 5)), 99);
    EXPECT_EQ(image.pixel(120, 5), qRgb(192, 192, 192));
}

TEST(SnakeProgress, AZeroMaximumDrawsOnlyTheBackground)
{
    orquil::test::TaskPaneApp();
    for (int max : {0, -5}) {
        CEZSnakeCtrl snake;
        snake.SetBkColor(RGB(10, 20, 30));
        snake.SetMax(max);
        Steps(snake, 7);
        QImage image(50, 4, QImage::Format_RGB32);
        // White differs from the control's background, so a pixel that Paint leaves out fails the
        // comparison.
        image.fill(Qt::white);
        CDC dc(&image);
        snake.Paint(&dc, RECT{0, 0, 50, 4});
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(image.pixel(x, 2), qRgb(10, 20, 30)) << max << " " << x;
        snake.resize(50, 4);
        EXPECT_FALSE(snake.grab().isNull());
    }
}

class ProgressBar : public testing::Test, private orquil::test::TaskPaneAppFirst {
protected:
    void SetUp() override
    {
        orquil::test::TaskPaneApp();
        ASSERT_TRUE(bar.Create(RECT{0, 0, 200, 20}, &parent, 5));
    }
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            bar.WindowProc(WM_TIMER, CZELProgress::kGlideTimer, 0);
    }

    // Declared before the bar, so the bar is destroyed while its parent still exists.
    orquil::test::RecordingParent parent;
    CZELProgress bar;
};

TEST_F(ProgressBar, GlidesAFifthOfTheRangePerTickAndMovesBackAtOnce)
{
    // Only the target moves here; the shown position follows by 100 / 5 = 20 a tick and stops at
    // 60 without overshooting.
    bar.SetPos(60, FALSE);
    EXPECT_EQ(bar.GetShownPos(), 0);
    const int expected[] = {20, 40, 60, 60};
    for (int shown : expected) {
        Tick();
        EXPECT_EQ(bar.GetShownPos(), shown);
    }
    bar.SetPos(30, FALSE);
    EXPECT_EQ(bar.GetShownPos(), 30);
    bar.SetPos(500, TRUE);
    EXPECT_EQ(bar.GetShownPos(), 100);
    bar.SetPos(-4, FALSE);
    EXPECT_EQ(bar.GetShownPos(), 0);
    // Lowering the range pulls the target and the bar down with it.
    bar.SetPos(90, FALSE);
    bar.SetRange(0, 50);
    EXPECT_EQ(bar.GetTargetPos(), 50);
    // A maximum below the minimum is refused, and the old maximum of 50 stays.
    bar.SetRange(10, 5);
    EXPECT_EQ(bar.GetMax(), 50);
}

TEST_F(ProgressBar, ASmallRangeMovesOnlyWhenSetImmediatelyOrBack)
{
    bar.SetRange(0, 3);
    bar.SetPos(2, FALSE);
    // A fifth of 3 is 0 in whole numbers, so ticks cannot move the bar however many arrive.
    Tick(5);
    EXPECT_EQ(bar.GetShownPos(), 0);
    bar.SetPos(2, TRUE);
    EXPECT_EQ(bar.GetShownPos(), 2);
    bar.SetPos(1, FALSE);
    EXPECT_EQ(bar.GetShownPos(), 1);
}

TEST_F(ProgressBar, TheBarLengthIsPositionOverMaximumEvenAboveAMinimum)
{
    bar.SetRange(50, 100);
    bar.SetPos(50, TRUE);
    int start = 0, end = 0;
    // 200 x 50 / 100 = 100: the minimum of 50 is not subtracted, which would give an empty bar.
    bar.GetBarSpan(200, &start, &end);
    EXPECT_EQ(end, 100);
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixel(95, 10), qRgb(255, 102, 0));
    EXPECT_EQ(image.pixel(105, 10), qRgb(255, 255, 255));
    // Outside the rounded ends: the parent's brush, black without one.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(ProgressBarFace, OutsideTheRoundedEndsIsWhatTheParentAnswersOrItsOwnBackground)
{
    orquil::test::TaskPaneApp();
    // A plain Qt parent (a dialog's own window) cannot answer the colour question: its background.
    QWidget plain;
    QPalette palette = plain.palette();
    palette.setColor(QPalette::Window, QColor(200, 210, 220));
    plain.setPalette(palette);
    orquil::test::RecordingParent silent;
    struct Case {
        const char* name;
        QWidget* parent;
        QRgb corner;
    };
    for (const Case& c : {Case{"a program window that gives no brush", &silent, qRgb(0, 0, 0)},
                          Case{"a plain Qt parent", &plain, qRgb(200, 210, 220)}}) {
        SCOPED_TRACE(c.name);
        // Built inside the loop, so it is gone before either parent.
        CZELProgress bar;
        ASSERT_TRUE(bar.Create(RECT{0, 0, 200, 20}, c.parent, 5));
        bar.SetPos(50, TRUE);
        const QImage image = bar.grab().toImage();
        EXPECT_EQ(image.pixel(0, 0), c.corner);
        EXPECT_EQ(image.pixel(199, 19), c.corner);
        EXPECT_EQ(image.pixel(50, 10), qRgb(255, 102, 0)) << "the bar itself";
    }
}

TEST_F(ProgressBar, MarqueeRunsASegmentAndIgnoresPositions)
{
    bar.SetPos(40, TRUE);
    bar.StartMarquee();
    EXPECT_EQ(bar.IsMarquee(), 1);
    EXPECT_EQ(bar.GetShownPos(), 0);
    EXPECT_EQ(bar.GetMax(), 30);
    bar.SetPos(10, TRUE);
    bar.SetRange(0, 100);
    EXPECT_EQ(bar.GetShownPos(), 0);
    EXPECT_EQ(bar.GetMax(), 30);
    for (int i = 0; i < 15; ++i)
        bar.WindowProc(WM_TIMER, CZELProgress::kMarqueeTimer, 0);
    int start = 0, end = 0;
    bar.GetBarSpan(210, &start, &end);
    // (210 + 70) x 15 / 30 = 140; the segment is a third of the width.
    EXPECT_EQ(end, 140);
    EXPECT_EQ(start, 70);
    // The grabbed bar is 200 wide, not 210: the segment is 66 and ends at 266 x 15 / 30 = 133, so
    // it covers about 67 to 133.
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixel(60, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(100, 10), qRgb(255, 102, 0));
    for (int i = 0; i < 16; ++i)
        bar.WindowProc(WM_TIMER, CZELProgress::kMarqueeTimer, 0);
    // 15 + 16 = 31 ticks: positions run from 0 to 30, and the tick after 30 starts again at 0.
    EXPECT_EQ(bar.GetShownPos(), 0);
    // The glide timer does nothing in marquee mode.
    Tick();
    EXPECT_EQ(bar.GetShownPos(), 0);

    bar.StopMarquee();
    EXPECT_EQ(bar.IsMarquee(), 0);
    EXPECT_EQ(bar.GetMax(), 30);
    // Stopping leaves the marquee's maximum of 30 in place, so a normal range has to be set again
    // before positions up to 100 work.
    bar.SetRange(0, 100);
    bar.SetPos(100, TRUE);
    EXPECT_EQ(bar.GetShownPos(), 100);
}

} // namespace
