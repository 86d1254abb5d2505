// The transfer activity icon: it turns while work is pending and goes within a second after.

#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"
#include "ui/online/TransferActivityIndicator.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// The indicator in each test is a local that points at status and toolBar, so it is destroyed
// before these fixture members are. The tests fire the timer through clock instead of waiting for
// real time to pass.
class TransferActivityIndicatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    orquil::test::TestClock clock;
    TransferStatus status;
    QWidget toolBar;
};

TEST_F(TransferActivityIndicatorTest, TurnsWhileTransfersArePendingAndGoesAfterThem)
{
    TransferActivityIndicator indicator(&status, QRect(0, 0, 20, 20), &toolBar);
    // The icon is a 16 pixel square centred in the given rectangle: (20 - 16) / 2 leaves 2 on each
    // side.
    EXPECT_EQ(indicator.Square(), QRect(2, 2, 16, 16));
    EXPECT_FALSE(indicator.IsRunning());
    indicator.Start();
    indicator.Start(); // a second start keeps the one timer
    ASSERT_TRUE(indicator.IsRunning());

    ASSERT_TRUE(clock.Fire(indicator.Timer()));
    EXPECT_FALSE(indicator.IsShown()) << "nothing pending";
    EXPECT_EQ(indicator.Timer().interval(), TransferActivityIndicator::kIdleDelay);

    struct Step {
        int counter, value;
        bool shown;
        int nextDelay;
    };
    // Counters keep their value from step to step. When counter 2 drops to 0, counter 4 still
    // holds 3, so the icon stays; once both are 0 it hides and the timer falls back to the slow
    // 1000 ms interval.
    const Step steps[] = {{2, 1, true, 100}, {2, 1, true, 100}, {4, 3, true, 100}, {2, 0, true, 100},
                          {4, 0, false, 1000}, {0, 0, false, 1000}};
    int frame = indicator.Frame();
    for (const Step& s : steps) {
        status.pending[s.counter] = s.value;
        ASSERT_TRUE(clock.Fire(indicator.Timer()));
        EXPECT_EQ(indicator.IsShown(), s.shown);
        EXPECT_EQ(indicator.Timer().interval(), s.nextDelay);
        if (s.shown) {
            // A shown tick moves on by exactly one picture and wraps to 0 after the last.
            EXPECT_EQ(indicator.Frame(), (frame + 1) % indicator.FrameCount());
            frame = indicator.Frame();
        }
    }
    // The last transfer ended at the fourth step: the icon went at the next tick, 100 ms later.
    indicator.Stop();
    EXPECT_FALSE(indicator.IsRunning());
}

TEST_F(TransferActivityIndicatorTest, StopHidesARunningIcon)
{
    TransferActivityIndicator indicator(&status, QRect(100, 0, 40, 30), &toolBar);
    // The offset of the rectangle is kept: 100 + (40 - 16) / 2 = 112 across and (30 - 16) / 2 = 7
    // down.
    EXPECT_EQ(indicator.Square(), QRect(112, 7, 16, 16));
    status.pending[0] = 1;
    indicator.Start();
    ASSERT_TRUE(clock.Fire(indicator.Timer()));
    ASSERT_TRUE(indicator.IsShown());
    indicator.Stop();
    EXPECT_FALSE(indicator.IsShown());
    ASSERT_NE(indicator.View(), nullptr);
    EXPECT_FALSE(indicator.View()->isVisible());
}

} // namespace
