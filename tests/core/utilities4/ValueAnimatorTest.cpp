/*
 * Drives CValueAnimator through a replaced clock, so that elapsed time is exact and ticks are made
 * by calling OnTimer directly. Values are seen through GetValue, through the callback and through
 * a window message. The last test puts the real clock back and lets the Qt event loop deliver the
 * ticks.
 */
#include "core/CValueAnimator.h"

#include "platform/kernel/Timing.h"
#include "platform/window/CWindowBase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Fake time in nanoseconds. It is a global because the clock hook is a lambda without captures.
LONGLONG g_now = 0;

class ValueAnimator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv); // lives until the process ends
        g_now = 1'000'000'000;
        orquil::SetClockHook([] { return g_now; });
    }
    // The hook is process-wide; left in place, it would freeze time for later tests.
    void TearDown() override { orquil::SetClockHook(nullptr); }
    static void Advance(double seconds) { g_now += static_cast<LONGLONG>(seconds * 1e9); }
};

TEST_F(ValueAnimator, FadesDownAndEndsOnTheEndValue)
{
    std::vector<double> reports;
    CValueAnimator animator;
    animator.SetCallback([](void* user, double value) { static_cast<std::vector<double>*>(user)->push_back(value); },
                         &reports);
    ASSERT_TRUE(animator.Start(0.25, 1.0 / 60, 255, 0));
    EXPECT_EQ(animator.GetValue(), 255);
    // Each step is cut to 16,666,666 ns, so 15 steps make 249,999,990 ns, just short of the
    // quarter second, and the 16th passes it.
    while (animator.IsRunning()) {
        Advance(1.0 / 60);
        animator.OnTimer();
    }
    ASSERT_GE(reports.size(), 15u);
    // Sorted when read backwards means that the reports never rise.
    EXPECT_TRUE(std::is_sorted(reports.rbegin(), reports.rend()));
    EXPECT_EQ(reports.back(), 0);
    EXPECT_EQ(animator.GetValue(), 0);

    // Halfway through 1 to 255 over half a second; a restart begins again.
    ASSERT_TRUE(animator.Start(0.5, 1.0 / 60, 1, 255));
    Advance(0.25);
    // 1 + 254 * 0.5 = 128.
    EXPECT_NEAR(animator.GetValue(), 128, 0.01);
    ASSERT_TRUE(animator.Start(0.5, 1.0 / 60, 10, 20));
    EXPECT_EQ(animator.GetValue(), 10);
    EXPECT_TRUE(animator.Stop());
    EXPECT_FALSE(animator.Stop());

    reports.clear();
    // Equal end values or a zero duration start nothing: no timer runs and the callback isn't
    // called.
    EXPECT_FALSE(animator.Start(0.5, 1.0 / 60, 7, 7));
    EXPECT_FALSE(animator.Start(0, 1.0 / 60, 0, 7));
    EXPECT_FALSE(animator.IsRunning());
    EXPECT_TRUE(reports.empty());
}

TEST_F(ValueAnimator, TargetWindowGetsTheTruncatedValue)
{
    struct Target : CWindowBase {
        std::vector<LPARAM> values;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == 0x0400 + 9 && wParam == 3)
                values.push_back(lParam);
            return 0;
        }
    } target;
    target.CreateHandle();
    CValueAnimator animator;
    ASSERT_TRUE(animator.Start(1.0, 0.1, 0, 255.8, target.GetSafeHwnd(), 0x0400 + 9, 3));
    Advance(0.5); // 127.9
    animator.OnTimer();
    ASSERT_EQ(target.values.size(), 1u);
    // 127.9 is cut to 127; rounding would give 128.
    EXPECT_EQ(target.values[0], 127);
    target.DestroyHandle();
}

TEST_F(ValueAnimator, TicksArriveFromTheEventLoop)
{
    orquil::SetClockHook(nullptr);
    int ticks = 0;
    CValueAnimator animator;
    animator.SetCallback([](void* user, double) { ++*static_cast<int*>(user); }, &ticks);
    ASSERT_TRUE(animator.Start(0.1, 0.01, 0, 1));
    // The loop gives up after 2000 rounds of at least 2 ms each, so a timer that never ends fails
    // the test and doesn't hang it.
    for (int i = 0; i < 2000 && animator.IsRunning(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(animator.IsRunning());
    EXPECT_GE(ticks, 2);
}

} // namespace
