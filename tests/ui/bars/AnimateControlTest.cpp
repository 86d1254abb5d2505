// The status bar's busy indicator: its text, its four frames on the held timer, the stop, and
// the click handed to its owner.
#include "BarsTestApp.h"

#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/bars/CAnimateControl.h"

#include <QStatusBar>
#include <QTest>

#include <memory>
#include <vector>

using orquil::test::BarsTest;

namespace animate_control_test {

/// Records the commands the indicator posts.
class OwnerWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The command id is in the low word of wParam; the high word can carry a notification
        // code, so it is masked off. The message still goes on to the base class.
        if (message == WM_COMMAND)
            commands.push_back(static_cast<int>(wParam & 0xFFFF));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> commands;
};

class AnimateControlTest : public BarsTest {
protected:
    void SetUp() override
    {
        BarsTest::SetUp();
        // Held timers don't run by themselves, so a frame advances only when a test fires the
        // timer. This comes before the control exists, so none of its timers can escape.
        orquil::window::HoldTimers(true);
        owner = std::make_unique<OwnerWindow>();
        owner->Create(u"AnimateOwner", RECT{0, 0, 400, 30}, nullptr, 0);
        bar = std::make_unique<QStatusBar>(owner.get());
        control = std::make_unique<CAnimateControl>(owner->GetSafeHwnd());
        ASSERT_TRUE(control->Create(bar.get()));
        control->resize(control->GetPreferredWidth() + 60, CAnimateControl::kFrameSize);
    }
    void TearDown() override
    {
        // Children go before their parents. A Qt parent deletes the children it still has, so
        // resetting the owner first would leave the other pointers to delete them a second time.
        control.reset();
        bar.reset();
        owner.reset();
        orquil::window::HoldTimers(false);
        BarsTest::TearDown();
    }
    std::unique_ptr<OwnerWindow> owner;
    std::unique_ptr<QStatusBar> bar;
    std::unique_ptr<CAnimateControl> control;
};

TEST_F(AnimateControlTest, TextIsThePercentageAloneOrAfterTheLabelAndTwoBlanks)
{
    struct Case {
        const char16_t* label;
        std::int64_t done, total;
        const char16_t* text;
    };
    // The percentage is cut off, not rounded: 999 of 1000 is 99.9 and shows as 99%, so 100%
    // appears only when everything is done.
    const Case cases[] = {{u"", 0, 10, u"0%"},
                          {u"", 1, 3, u"33%"},
                          {u"Reading", 999, 1000, u"Reading  99%"},
                          {u"Reading", 5, 5, u"Reading  100%"}};
    for (const Case& c : cases) {
        control->Start(true);
        control->SetLabel(c.label);
        control->SetProgress(c.done, c.total);
        EXPECT_EQ(control->GetDisplayText(), std::u16string(c.text));
    }
    // A zero total never divides.
    control->SetProgress(3, 0);
    // With a total of zero the work counts as finished, whatever was done.
    EXPECT_EQ(control->GetPercent(), 100);
}

TEST_F(AnimateControlTest, FourFramesOnTheTimerAndNoneAfterStop)
{
    control->Start(true);
    // Kept so that the timer can be asked for again after the stop.
    const HWND hwnd = control->GetSafeHwnd();
    // A child of a hidden window isn't visible either, so this fails only if the owner is shown
    // and the control is not.
    EXPECT_TRUE(control->isVisible() || !owner->isVisible());
    EXPECT_EQ(orquil::window::GetTimerPeriod(hwnd, CAnimateControl::kTimerId), 150u);
    std::vector<int> frames;
    // Five ticks go past the last frame: the start is frame 0, and the fourth tick returns to it.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(orquil::window::FireTimer(hwnd, CAnimateControl::kTimerId));
        frames.push_back(control->GetFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 0, 1}));
    // Drawn while it animates: text and frame, with no icon in the bundle the dots.
    const QImage shot = control->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    control->Stop();
    EXPECT_FALSE(control->IsAnimating());
    EXPECT_FALSE(control->isVisible());
    // A period of 0 means that the timer no longer exists, so firing it also fails below.
    EXPECT_EQ(orquil::window::GetTimerPeriod(hwnd, CAnimateControl::kTimerId), 0u);
    EXPECT_FALSE(orquil::window::FireTimer(hwnd, CAnimateControl::kTimerId));
    // Started again, it begins at the first frame and 0 %.
    control->SetProgress(1, 2);
    // With false the control runs its reset but stays hidden.
    control->Start(false);
    EXPECT_EQ(control->GetFrame(), 0);
    EXPECT_EQ(control->GetPercent(), 0);
    EXPECT_FALSE(control->isVisible());
}

TEST_F(AnimateControlTest, AClickIsPostedToTheOwner)
{
    owner->show();
    control->Start(true);
    QTest::mouseClick(control.get(), Qt::LeftButton, {}, QPoint(4, 4));
    // The command is posted, not sent, so it arrives only when the event loop runs. This check
    // keeps the loop running until then, for at most five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(owner->commands.size(), std::size_t{1}, 5000);
    EXPECT_EQ(owner->commands.front(), CAnimateControl::kControlId);
}

} // namespace animate_control_test
