/*
 * Drives slide shows by hand on a test clock and checks which slide they stand on, how far a
 * change has gone and what picture they hold. Most tests build a show of solid coloured slides
 * through the fixture, begin it, then alternately advance the time and pump, so timed changes are
 * looked at only after the pump that follows them. The colours tell the slides apart when a pixel
 * is read back. Tests of the end screen, the control bar and the pointer call CreateFullScreen
 * after the slides are added and before play begins. A few tests go straight to the transition and
 * volume functions, and one runs the full engine.
 */
#include "output/slideshow/CD3DSlideShow.h"
#include "output/slideshow/COldSlideShow.h"
#include "output/slideshow/CPlayControlBar.h"
#include "ui/controls/OwnerDrawnButtons.h"
#include "output/slideshow/CpuTransitions.h"
#include "output/slideshow/SleepWatch.h"

#include "tests/output/slideshow/SlideShowTestSupport.h"
#include "tests/support/TestClock.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace slideshow_engine_test {

using orquil::slideshow::CD3DSlideShow;
using orquil::slideshow::COldSlideShow;
using orquil::slideshow::CSlideShowEngine;
using orquil::slideshow::TransitionFrameProgress;
using orquil::slideshow::VolumePercentToAttenuation;
using slideshow_test::LoadTexts;
using slideshow_test::SolidSlide;
using slideshow_test::WaitFor;

constexpr int kFade = 2; // the CPU table's fade

/// A CPU show of solid slides in a child window, started and playing on the test clock.
class CpuShow : public ::testing::Test {
protected:
    void SetUp() override { LoadTexts(); }

    // Replaces the show of an earlier call, so one test can go through several shows in turn. A
    // failed ASSERT in here returns from Make alone and the calling test goes on. By default a
    // slide rests for 2000 ms and its change takes 1000 ms, so slide 1 arrives 3000 ms after the
    // start.
    void Make(int slides, bool repeat, std::vector<int> transitions = {kFade}, int displayMs = 2000)
    {
        show = std::make_unique<COldSlideShow>();
        const QColor colours[] = {Qt::red, Qt::blue, Qt::green, Qt::yellow, Qt::cyan};
        // The colour follows from the index: slide 0 is red, 1 blue, 2 green. Tests that read a
        // pixel depend on this order, and a sixth slide would be red again.
        for (int i = 0; i < slides; ++i)
            ASSERT_TRUE(show->AddItem(SolidSlide(colours[i % 5], transitions)));
        show->SetDisplayTime(displayMs);
        show->SetTransitionTime(1000);
        show->SetRepeat(repeat ? 1 : 0);
        // At 80 by 60 the middle of the picture is (40, 30), the point where the windowed tests
        // read their colour.
        ASSERT_TRUE(show->CreateWindowed(nullptr, QRect(0, 0, 80, 60), 320, 0));
    }
    // The show has to accept the start before it is told to play, so a test of a refused start
    // calls Start itself instead of this helper.
    void Begin()
    {
        ASSERT_TRUE(show->Start());
        show->Play(1);
    }
    // Moves the clock first and then pumps once, however long the step. The tests therefore take a
    // rest and the change after it as two steps: Run(2000) reaches the start of the change and
    // Run(1000) its end.
    void Run(int ms)
    {
        clock.AdvanceMs(ms);
        show->Pump();
    }

    // Declared before the show because members are destroyed in reverse order: the clock must
    // still be there while the show is taken down.
    orquil::test::TestClock clock;
    std::unique_ptr<COldSlideShow> show;
};

TEST_F(CpuShow, CacheSizeIsHeldBetweenThreeAndFifty)
{
    Make(2, true);
    // A size out of range is moved to the nearer limit and still reported as accepted: 0 and -4
    // become 3, 100 becomes 50, and SetCacheSize returns 1 for each of them.
    const std::pair<int, int> cases[] = {{0, 3}, {3, 3}, {10, 10}, {50, 50}, {100, 50}, {-4, 3}};
    for (auto [given, kept] : cases) {
        EXPECT_EQ(show->SetCacheSize(given), 1);
        EXPECT_EQ(show->FrameCount(), kept) << given;
    }
    EXPECT_EQ(show->GetMaxCacheSize(), 50);
}

TEST(CpuTransitions, FramesRunStrictlyBetweenThePictures)
{
    LoadTexts();
    // Ten frames divide the change into eleven steps, at 1/11, 2/11 and so on up to 10/11.
    // Progress 0 and 1 are left out, since those are the two slides themselves. Asking for no
    // frames gives an empty list.
    const std::vector<double> progress = TransitionFrameProgress(10);
    ASSERT_EQ(progress.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(progress[static_cast<std::size_t>(i)], (i + 1) / 11.0, 1e-6);
    EXPECT_TRUE(TransitionFrameProgress(0).empty());
    // Every transition leaves A at 0 and arrives at B at 1.
    const QImage a = slideshow_test::Solid(Qt::red);
    const QImage b = slideshow_test::Solid(Qt::blue);
    // The table's thirteen and the two PDF page transitions after them.
    for (int number = 0; number < 15; ++number) {
        EXPECT_EQ(orquil::slideshow::RenderCpuTransition(number, a, b, 0.0).pixelColor(32, 24), QColor(Qt::red))
            << number;
        EXPECT_EQ(orquil::slideshow::RenderCpuTransition(number, a, b, 1.0).pixelColor(32, 24), QColor(Qt::blue))
            << number;
    }
    // Half of 255 is 127.5, so either channel may round up or down; the tolerance of 2 allows for
    // that.
    const QColor half = orquil::slideshow::RenderCpuTransition(kFade, a, b, 0.5).pixelColor(32, 24);
    EXPECT_NEAR(half.red(), 128, 2);
    EXPECT_NEAR(half.blue(), 127, 2);
    // Box inward half way: the edges are B, the centre still A.
    const QImage box = orquil::slideshow::RenderCpuTransition(13, a, b, 0.5);
    // Number 13 is the first after the table's 0 to 12. The middle pixel is covered last, while
    // pixels close to two opposite corners have already changed.
    EXPECT_EQ(box.pixelColor(32, 24), QColor(Qt::red));
    EXPECT_EQ(box.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(box.pixelColor(62, 46), QColor(Qt::blue));
    // Dissolve half way shows blocks of both, each block whole.
    const QImage dissolve = orquil::slideshow::RenderCpuTransition(14, a, b, 0.5);
    bool red = false, blue = false;
    // Steps from block to block, 8 pixels at a time, and compares the first pixel of each with the
    // one diagonally opposite, 7 further on both ways. This needs picture sides that are multiples
    // of 8, or x + 7 and y + 7 would fall outside the picture in the last blocks.
    for (int y = 0; y < dissolve.height(); y += 8)
        for (int x = 0; x < dissolve.width(); x += 8) {
            const QColor corner = dissolve.pixelColor(x, y);
            EXPECT_EQ(dissolve.pixelColor(x + 7, y + 7), corner) << x << "," << y;
            red = red || corner == QColor(Qt::red);
            blue = blue || corner == QColor(Qt::blue);
        }
    // One colour alone would mean that the change had not begun or was already over at half way.
    EXPECT_TRUE(red && blue);
}

TEST_F(CpuShow, WorkerPreparesTheNextChangesFrames)
{
    Make(2, true);
    show->SetCacheSize(10);
    Begin();
    // The frames are prepared by a worker that the test clock does not drive, so the test has to
    // wait for them before it reads the list. Advancing the clock here instead would start the
    // change.
    ASSERT_TRUE(WaitFor([&] { return show->FramesReady(); }));
    const std::vector<double> progress = show->PreparedProgress();
    ASSERT_EQ(progress.size(), 10u);
    EXPECT_NEAR(progress.front(), 1 / 11.0, 1e-6);
    EXPECT_NEAR(progress.back(), 10 / 11.0, 1e-6);
    // Half way through the change shows the prepared frame nearest below, a red and blue mix.
    Run(2000);
    ASSERT_TRUE(show->InTransition());
    // 500 of 1000 ms is progress 0.5. The prepared frames around it are 5/11 (0.4545) and 6/11
    // (0.5455), and the lower one is shown. A fade there has about 139 red and 116 blue, well
    // above the limit of 60 that a pure slide would miss in one channel.
    Run(500);
    const QColor mid = show->CurrentImage().pixelColor(40, 30);
    EXPECT_GT(mid.red(), 60);
    EXPECT_GT(mid.blue(), 60);
}

TEST_F(CpuShow, ShortDisplayTimesHoldTheShortestWait)
{
    // The display time of 200 ms is raised to 500 ms: nothing moves at 499 and the change starts
    // at 500. The transition keeps its full 1000 ms.
    Make(3, true, {kFade}, 200);
    Begin();
    Run(499);
    EXPECT_FALSE(show->InTransition());
    Run(1);
    EXPECT_TRUE(show->InTransition());
    // CurrentSlide names the slide being left for as long as the change runs, and moves on only
    // when it ends.
    EXPECT_EQ(show->CurrentSlide(), 0);
    Run(1000);
    EXPECT_FALSE(show->InTransition());
    EXPECT_EQ(show->CurrentSlide(), 1);
}

TEST_F(CpuShow, NextDuringAChangeCompletesItAndStartsTheFollowingOne)
{
    Make(3, true);
    Begin();
    Run(2000);
    ASSERT_TRUE(show->InTransition());
    Run(300);
    // The change from 0 to 1 is 300 ms old here. Next completes it on the spot, so slide 1 becomes
    // current without another pump, and a change to slide 2 begins. That one starts from progress
    // 0 and does not take over the 0.3 already reached.
    EXPECT_EQ(show->Next(), 1);
    EXPECT_EQ(show->CurrentSlide(), 1);
    EXPECT_TRUE(show->InTransition());
    EXPECT_EQ(show->FrameState().to, 2);
    EXPECT_NEAR(show->FrameState().progress, 0.0, 1e-9);
}

TEST_F(CpuShow, PreviousGoToAndTheirLimits)
{
    struct Case {
        bool repeat;
        const char* step;
        int argument;
        // The slide expected after the step, starting from slide 0 of four. Going back wraps to 3
        // with repeat and stays at 0 without it. A GoTo outside the list leads to the first slide,
        // for 9 as well as for -3, so it is not held to the nearest end.
        int arrived;
    } cases[] = {
        {true, "previous", 0, 3},  {false, "previous", 0, 0}, {true, "goto", 9, 0},
        {true, "goto", -3, 0},     {true, "goto", 2, 2},      {false, "next", 0, 1},
    };
    for (const Case& c : cases) {
        // Every case gets a show of its own, so neither the position nor the repeat setting of one
        // carries over to the next.
        Make(4, c.repeat);
        Begin();
        const std::string step = c.step;
        if (step == "previous")
            EXPECT_EQ(show->Previous(), 1);
        else if (step == "goto")
            EXPECT_EQ(show->GoTo(c.argument), 1);
        else
            EXPECT_EQ(show->Next(), 1);
        // Gives a change that the step has started its whole transition time, so that CurrentSlide
        // names the slide arrived at.
        Run(1000);
        EXPECT_EQ(show->CurrentSlide(), c.arrived) << c.step << " " << c.argument << " repeat " << c.repeat;
        EXPECT_FALSE(show->IsClosing());
    }
}

TEST_F(CpuShow, PauseInsideAChangeResumesWithTheTimeLeft)
{
    Make(2, true);
    Begin();
    Run(2000);
    Run(400);
    ASSERT_TRUE(show->InTransition());
    show->Pause(1);
    // A minute passes, many times the length of the change, and the progress must still be the 0.4
    // reached at 400 of 1000 ms.
    Run(60'000);
    EXPECT_TRUE(show->InTransition());
    EXPECT_NEAR(show->FrameState().progress, 0.4, 1e-9);
    show->Play(1);
    // Of the 1000 ms, 600 are left after the pause: at 599 the change still runs and one more
    // millisecond ends it. Counting the paused minute would end it at once, and starting again
    // would need 1000.
    Run(599);
    EXPECT_TRUE(show->InTransition());
    Run(1);
    EXPECT_FALSE(show->InTransition());
    EXPECT_EQ(show->CurrentSlide(), 1);
}

TEST_F(CpuShow, AChangeAskedForWhilePausedRunsToItsEndAndTheShowStaysPaused)
{
    Make(3, true);
    Begin();
    show->Pause(1);
    EXPECT_EQ(show->Next(), 1);
    // Pausing stops the slides from moving on by themselves, not a change that is asked for, which
    // keeps its usual 1000 ms.
    Run(999);
    EXPECT_TRUE(show->InTransition());
    Run(1);
    EXPECT_FALSE(show->InTransition());
    EXPECT_EQ(show->CurrentSlide(), 1);
    Run(60'000);
    EXPECT_EQ(show->CurrentSlide(), 1);
    // PlayState is 0 while the show plays, 1 when it is paused and 2 when it is stopped.
    EXPECT_EQ(show->PlayState(), 1);
}

TEST_F(CpuShow, DirectionsOrderThePlay)
{
    Make(5, true);
    show->SetDirection(1);
    Begin();
    // Direction 1 plays backwards, so with five slides the show opens on slide 4 instead of slide
    // 0.
    EXPECT_EQ(show->PlayOrder(), (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(show->CurrentSlide(), 4);
    Make(5, true);
    show->SetDirection(2);
    Begin();
    std::vector<int> order = show->PlayOrder();
    // Direction 2 promises no particular order. Sorting a copy and comparing it with 0 to 4 shows
    // that each slide comes exactly once.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    std::vector<std::u16string> paths;
    EXPECT_EQ(show->GetPlayList(paths), 1);
    EXPECT_EQ(paths.size(), 5u);
}

TEST_F(CpuShow, WithoutRepeatAPreviewFadesOutAndCloses)
{
    // The whole run takes 6000 ms: slide 0 until 2000, the change until 3000, slide 1 until 5000,
    // then the fade to the background, after which the show closes itself. Once closed, Next and
    // GoTo return 0 where they otherwise return 1.
    Make(2, false);
    Begin();
    Run(2000); // first change
    Run(1000);
    EXPECT_EQ(show->CurrentSlide(), 1);
    Run(2000); // the last slide's time: the fade to the background
    ASSERT_TRUE(show->InTransition());
    EXPECT_TRUE(show->FrameState().toBackground);
    Run(1000);
    EXPECT_TRUE(show->IsClosing());
    // Nothing moves after the close.
    EXPECT_EQ(show->Next(), 0);
    EXPECT_EQ(show->GoTo(0), 0);
}

TEST_F(CpuShow, FullScreenShowsTheEndScreenWhenTheLastSlideHasHadItsTime)
{
    Make(2, false);
    ASSERT_TRUE(show->CreateFullScreen(nullptr));
    show->resize(400, 300);
    Begin();
    Run(2000); // first change
    Run(1000);
    ASSERT_EQ(show->CurrentSlide(), 1);
    // The last slide arrived at 3000 ms and keeps its full 2000 ms: 1999 is still too early and
    // the next millisecond brings the end screen.
    Run(1999);
    EXPECT_FALSE(show->EndScreenShown());
    Run(1);
    // No fade to the background comes first: the end screen replaces the last slide.
    EXPECT_FALSE(show->InTransition());
    ASSERT_TRUE(show->EndScreenShown());
    EXPECT_FALSE(show->IsClosing());
    // Unlike the windowed preview, which closes by itself, the end screen stays up however much
    // time passes.
    Run(5000);
    EXPECT_TRUE(show->EndScreenShown());
    EXPECT_FALSE(show->IsClosing());
    // Back to the last slide, which ends on the end screen again.
    show->Previous();
    // Previous takes away the end screen and nothing more: it leads to slide 1, the last one, not
    // to slide 0. Next then returns to the end screen without waiting for the slide's time.
    EXPECT_FALSE(show->EndScreenShown());
    EXPECT_EQ(show->CurrentSlide(), 1);
    show->Next();
    EXPECT_TRUE(show->EndScreenShown());
    EXPECT_FALSE(show->InTransition());
}

TEST_F(CpuShow, AScreenThatGoesAwayTakesTheShowToTheOneThatRemains)
{
    // No screen is really lost: the test emits the application's signal itself. The show falls
    // back to the primary screen, here the very screen reported as removed, so its geometry and
    // GetMonitor are compared with that one.
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    Make(3, true);
    show->SetMonitor(primary);
    ASSERT_TRUE(show->CreateFullScreen(nullptr));
    Begin();
    Run(2000);
    show->setGeometry(5000, 5000, 300, 200); // where the screen that goes away was
    // Another screen going away leaves the show where it is.
    Q_EMIT qApp->screenRemoved(nullptr);
    // The null screen is not the one the show was given, so the window must keep its place.
    EXPECT_EQ(show->geometry(), QRect(5000, 5000, 300, 200));
    Q_EMIT qApp->screenRemoved(primary);
    EXPECT_EQ(show->geometry(), primary->geometry());
    EXPECT_EQ(show->GetMonitor(), primary);
    // The show goes on at its new size.
    EXPECT_FALSE(show->IsClosing());
    // The move came while the change to slide 1 was running. This step ends that change, and Next
    // with another 1000 ms reaches slide 2, drawn at the size of the screen.
    Run(1000);
    show->Next();
    Run(1000);
    EXPECT_EQ(show->CurrentImage().size(), primary->geometry().size());
    EXPECT_EQ(show->CurrentSlide(), 2);
}

TEST_F(CpuShow, AMachineGoingToSleepClosesAFullScreenShow)
{
    Make(2, true);
    EXPECT_EQ(show->SleepWatch(), nullptr) << "a show in a window of another leaves sleep alone";
    ASSERT_TRUE(show->CreateFullScreen(nullptr));
    Begin();
    // The watch exists only once the show is full screen; the windowed show above has none. Its
    // handler is called directly, false for waking and true for going to sleep, and only true
    // closes the show.
    orquil::slideshow::CSleepWatch* watch = show->SleepWatch();
    ASSERT_NE(watch, nullptr);
    watch->OnPrepareForSleep(false); // waking up
    EXPECT_FALSE(show->IsClosing());
    watch->OnPrepareForSleep(true);
    EXPECT_TRUE(show->IsClosing());
    EXPECT_FALSE(show->isVisible());
}

TEST_F(CpuShow, FullScreenEndsOnTheEndScreenWithItsLinks)
{
    Make(2, false);
    ASSERT_TRUE(show->CreateFullScreen(nullptr));
    show->resize(400, 300);
    Begin();
    show->Next();
    Run(1000);
    // Goes past slide 1, the last, where a show with repeat would have gone on to slide 0.
    show->Next(); // past the last slide without repeat
    Run(1000);
    ASSERT_TRUE(show->EndScreenShown());
    const QImage end = show->CurrentImage();
    EXPECT_EQ(end.size(), QSize(400, 300));
    const QRect restart = show->RestartLinkBox();
    const QRect close = show->CloseLinkBox();
    ASSERT_FALSE(restart.isEmpty());
    EXPECT_GT(close.top(), restart.bottom());
    // The window is 300 high, so 150 is its middle: both links lie in the lower half, with close
    // below restart.
    EXPECT_GT(restart.top(), 150);
    // Restart plays again from the first slide.
    auto click = [&](QPoint point) {
        // A click is sent as a press and a release at the same point. sendEvent delivers each
        // before it returns, so the result can be checked straight after the click.
        QMouseEvent press(QEvent::MouseButtonPress, point, show->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(show.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, show->mapToGlobal(point), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(show.get(), &release);
    };
    click(restart.center());
    EXPECT_FALSE(show->EndScreenShown());
    Run(1000);
    EXPECT_EQ(show->CurrentSlide(), 0);
    EXPECT_EQ(show->PlayState(), 0);
    show->Next();
    Run(1000);
    show->Next();
    Run(1000);
    ASSERT_TRUE(show->EndScreenShown());
    click(show->CloseLinkBox().center());
    EXPECT_TRUE(show->IsClosing());
}

TEST_F(CpuShow, ScreensaverModeClosesOnTheSecondMousePosition)
{
    Make(2, true);
    // From here on input ends the show, but the first mouse position is only remembered. A second
    // event at (10, 10) is no movement and changes nothing; being one pixel off at (11, 10) closes
    // the show. A move event sent without the mouse having moved therefore does no harm.
    show->SetExitOnInput(1);
    Begin();
    auto move = [&](QPoint point) {
        QMouseEvent event(QEvent::MouseMove, point, show->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(show.get(), &event);
    };
    move({10, 10});
    EXPECT_FALSE(show->IsClosing());
    move({10, 10});
    EXPECT_FALSE(show->IsClosing());
    move({11, 10});
    EXPECT_TRUE(show->IsClosing());
}

// Stopped on the second slide, the show plays again from the first: the change to it begins as
// soon as play is pressed.
TEST_F(CpuShow, PlayAfterStopChangesToTheFirstSlideAtOnce)
{
    Make(3, true);
    Begin();
    Run(2000);
    Run(1000);
    ASSERT_EQ(show->CurrentSlide(), 1);
    show->Stop(0);
    // 5000 ms is more than twice the display time, so a show that was still counting would have
    // left slide 1 by now.
    Run(5000);
    EXPECT_EQ(show->CurrentSlide(), 1);
    EXPECT_FALSE(show->InTransition());
    show->Play(1);
    // Checked without a pump in between: Play itself begins the change, and slide 1 does not get
    // another 2000 ms first.
    EXPECT_TRUE(show->InTransition());
    Run(1000);
    EXPECT_FALSE(show->InTransition());
    EXPECT_EQ(show->CurrentSlide(), 0);
    EXPECT_EQ(show->CurrentImage().pixelColor(40, 30), QColor(Qt::red));
    // From there the show goes on in its order.
    Run(2000);
    Run(1000);
    EXPECT_EQ(show->CurrentSlide(), 1);
}

// A slide without a transition changes by a cut: when its time is up, and at once on Next.
TEST_F(CpuShow, AChangeWithoutATransitionIsACut)
{
    // The empty list leaves the slides without a transition, while the transition time is still
    // set to 1000 ms.
    Make(3, true, {});
    Begin();
    Run(1990);
    EXPECT_EQ(show->CurrentSlide(), 0);
    Run(10);
    EXPECT_FALSE(show->InTransition());
    EXPECT_EQ(show->CurrentSlide(), 1);
    EXPECT_EQ(show->CurrentImage().pixelColor(40, 30), QColor(Qt::blue));
    show->Next();
    // 10 ms is far less than the 1000 ms of a transition, so standing on slide 2 by now means that
    // no time was spent on a change.
    Run(10);
    EXPECT_FALSE(show->InTransition());
    EXPECT_EQ(show->CurrentSlide(), 2);
    EXPECT_EQ(show->CurrentImage().pixelColor(40, 30), QColor(Qt::green));
}

// The full engine holds the last picture for the transition time when the show moves on by
// itself, cuts at once on Next in the single-picture scene, and lets the scenes of several
// pictures run their own change.
TEST(GpuShow, AChangeWithoutATransition)
{
    LoadTexts();
    struct Case {
        int sceneMode;
        bool cutOnNext;
    };
    // Scene mode 0 cuts on Next and mode 2 runs a change. Up to slide 1 both behave alike: in
    // transition at 2000 ms with slide 0 still current, and done at 3000.
    for (const Case c : {Case{0, true}, Case{2, false}}) {
        SCOPED_TRACE(c.sceneMode);
        orquil::test::TestClock clock;
        CD3DSlideShow show;
        const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
        for (const QColor& colour : colours)
            ASSERT_TRUE(show.AddItem(SolidSlide(colour, {})));
        show.SetDisplayTime(2000);
        show.SetTransitionTime(1000);
        show.SetSceneMode(c.sceneMode);
        ASSERT_TRUE(show.Start());
        show.Play(1);
        clock.AdvanceMs(2000);
        show.Pump();
        EXPECT_TRUE(show.InTransition());
        EXPECT_EQ(show.CurrentSlide(), 0);
        clock.AdvanceMs(1000);
        show.Pump();
        EXPECT_FALSE(show.InTransition());
        EXPECT_EQ(show.CurrentSlide(), 1);
        show.Next();
        clock.AdvanceMs(10);
        show.Pump();
        // 10 ms after Next, mode 0 already stands on slide 2, while mode 2 is still in its change
        // and reports slide 1.
        EXPECT_EQ(show.InTransition(), !c.cutOnNext);
        EXPECT_EQ(show.CurrentSlide(), c.cutOnNext ? 2 : 1);
        show.Close();
    }
}

TEST_F(CpuShow, ATransitionThatCannotBeMadeChangesOnTimeWithoutWaiting)
{
    // The drawing test above covers the numbers 0 to 14, and 99 is none of them. The change must
    // still take its 1000 ms and end on slide 1, and must not hold the show up for frames that
    // never come.
    Make(2, true, {99});
    show->SetCacheSize(5);
    Begin();
    Run(2000);
    ASSERT_TRUE(show->InTransition());
    Run(1000);
    EXPECT_FALSE(show->InTransition());
    EXPECT_EQ(show->CurrentSlide(), 1);
    EXPECT_EQ(show->CurrentImage().pixelColor(40, 30), QColor(Qt::blue));
}

TEST_F(CpuShow, OneSlideNeverStarts)
{
    Make(1, true);
    // A single slide has nothing to change to: Start returns 0 and the show closes.
    EXPECT_EQ(show->Start(), 0);
    EXPECT_TRUE(show->IsClosing());
}

TEST_F(CpuShow, PlayBarButtonsAndBalance)
{
    Make(3, true);
    ASSERT_TRUE(show->CreateFullScreen(nullptr));
    Begin();
    orquil::slideshow::CPlayControlBar* bar = show->ControlBar();
    bar->PlayAction(false);
    // The button offers what a press would do next, so it shows pause while the show plays and
    // play once it is paused or stopped.
    EXPECT_FALSE(bar->IsPlayShown());
    EXPECT_TRUE(bar->IsStopEnabled());
    bar->PauseAction(false);
    EXPECT_TRUE(bar->IsPlayShown());
    EXPECT_EQ(show->PlayState(), 1);
    // The balance is taken from the volume of the linked audio: 30 leaves 70 of 100.
    bar->OnBalance(30);
    EXPECT_EQ(show->Balance(), 30);
    EXPECT_EQ(show->LinkedAudioVolume(), 70);
    bar->StopAction(false);
    EXPECT_FALSE(bar->IsStopEnabled());
    EXPECT_EQ(show->PlayState(), 2);
    // Small tremors of the mouse neither show the bar nor restart its hide timer.
    bar->HideTimer().stop();
    // The timer was stopped by hand just before, so finding it armed means that this movement
    // started it again. The first position counts as a movement. (103, 97) is 3 pixels off both
    // ways and is ignored; (107, 97) counts, being 7 pixels across from the first point and 4 from
    // the second.
    bar->OnParentMouseMove({100, 100});
    EXPECT_TRUE(bar->IsHideArmed());
    bar->HideTimer().stop();
    bar->OnParentMouseMove({103, 97});
    EXPECT_FALSE(bar->IsHideArmed());
    bar->OnParentMouseMove({107, 97});
    EXPECT_TRUE(bar->IsHideArmed());
}

TEST_F(CpuShow, TheBarFollowsTheShowFromItsFirstShowingToItsEnd)
{
    Make(2, false);
    show->SetControlBarOption(1);
    show->SetVolume(30);
    ASSERT_TRUE(show->CreateFullScreen(nullptr));
    show->SetAutoHideDelay(500);
    show->show(); // the first showing starts the show through the bar
    orquil::slideshow::CPlayControlBar* bar = show->ControlBar();
    ASSERT_EQ(show->PlayState(), 0);
    EXPECT_FALSE(bar->IsPlayShown()) << "a playing show offers pause";
    EXPECT_TRUE(bar->IsStopEnabled());
    EXPECT_EQ(bar->Slider()->value(), 30) << "the slider shows the balance";
    // Had placing the slider at 30 gone through OnBalance, the volume would now be 70. It must
    // stay at the 50 it had.
    EXPECT_EQ(show->LinkedAudioVolume(), 50) << "setting the slider changes no volume";
    // The bar hides once the pointer is off it, and a movement over the show brings it back.
    ASSERT_TRUE(bar->IsHideArmed());
    // The pointer has to be off the bar before the timer's handler runs, or the bar would stay.
    // The handler is called directly instead of waiting for the delay of 500 ms.
    QCursor::setPos(show->mapToGlobal(QPoint(show->width() / 2, show->height() / 2)));
    bar->OnHideTimer();
    ASSERT_TRUE(bar->isHidden());
    // Two positions far apart, because small movements are ignored: whichever one the bar compares
    // with, one of them is a real movement.
    for (const QPoint at : {QPoint(show->width() / 2, show->height() / 2), QPoint(show->width() / 3, 200)}) {
        QCursor::setPos(show->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(show->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(show.get(), &move);
    }
    EXPECT_FALSE(bar->isHidden()) << "moving the mouse shows the bar again";
    EXPECT_TRUE(bar->IsHideArmed());
    // The end of the show leaves the bar looking stopped, and its play restarts the show.
    Run(2000);
    Run(1000);
    Run(2000);
    ASSERT_TRUE(show->EndScreenShown());
    EXPECT_TRUE(bar->IsPlayShown());
    EXPECT_FALSE(bar->IsStopEnabled());
    // Back to the last slide the show plays on, and the bar says so; then it runs out again.
    show->Previous();
    EXPECT_EQ(show->PlayState(), 0);
    EXPECT_FALSE(bar->IsPlayShown());
    EXPECT_TRUE(bar->IsStopEnabled());
    show->Next();
    ASSERT_TRUE(show->EndScreenShown());
    EXPECT_TRUE(bar->IsPlayShown());
    bar->PlayAction(false);
    EXPECT_FALSE(show->EndScreenShown());
    EXPECT_FALSE(bar->IsPlayShown());
    show->Close();
    // A disabled bar stays hidden, though the show plays.
    Make(2, true);
    // Must come before the window is shown, since that first showing starts the show and would
    // bring up the bar.
    show->SetShowControls(0);
    ASSERT_TRUE(show->CreateFullScreen(nullptr));
    show->show();
    EXPECT_EQ(show->PlayState(), 0);
    EXPECT_TRUE(show->ControlBar()->isHidden());
}

TEST_F(CpuShow, ThePlayBarsButtonsShowTheBundlesIcons)
{
    Make(2, true);
    // Each pair holds the text number of a button's tooltip and the number of its icon file.
    const std::pair<int, int> icons[] = {{32118, 32142}, {32120, 32143}, {32119, 32144},
                                         {32122, 32141}, {32123, 32102}, {32121, 32145}};
    const QList<QToolButton*> buttons = show->ControlBar()->findChildren<QToolButton*>();
    for (auto [tip, icon] : icons) {
        const QString tipText = QString::fromStdU16String(orquil::lang::LoadString(tip));
        // The buttons are found by their tooltips, so their order in the bar does not matter. A
        // tooltip that no button has stops the test before the iterator is used.
        const auto button = std::find_if(buttons.begin(), buttons.end(),
                                         [&](const QToolButton* b) { return b->toolTip() == tipText; });
        ASSERT_NE(button, buttons.end()) << tip;
        const QImage expected(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.png").arg(icon)));
        // An image that failed to load is empty and fails here, before it can be compared. Both
        // sides are then converted to one format, since equal pictures in different formats can
        // compare as unequal.
        ASSERT_EQ(expected.size(), QSize(24, 24)) << icon;
        EXPECT_EQ((*button)->icon().pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  expected.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << icon;
    }
}

TEST_F(CpuShow, ThePlayBarsCloseButtonIsTheWindowsCloseButtonAtTheRightEnd)
{
    Make(2, false);
    show->SetControlBarOption(1);
    ASSERT_TRUE(show->CreateFullScreen(nullptr));
    show->show();
    orquil::slideshow::CPlayControlBar* bar = show->ControlBar();
    // Lets the pending layout work run, so that the positions read below are the final ones.
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    CTitleBarButton* close = bar->CloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetDlgCtrlID(), 32137);
    EXPECT_EQ(close->toolTip(), QString::fromStdU16String(orquil::lang::LoadString(32125)));
    // QRect's right is the last column inside the button, so it is measured from the bar's last
    // column, width - 1. The gap is 17 less half the button's height: a button 20 high would leave
    // 7 pixels.
    EXPECT_EQ(close->geometry().right(), bar->width() - 1 - (17 - close->height() / 2));
    EXPECT_FALSE(show->IsClosing());
    close->click();
    EXPECT_TRUE(show->IsClosing()) << "the button closes the show";
}

TEST_F(CpuShow, ThePauseKeyAndTheMiddleButtonGoThroughTheBar)
{
    Make(3, true);
    ASSERT_TRUE(show->CreateFullScreen(nullptr));
    Begin();
    orquil::slideshow::CPlayControlBar* bar = show->ControlBar();
    auto key = [&](int code) {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(show.get(), &event);
    };
    // P, Pause and the middle button each switch between playing and paused. The bar is checked
    // after each, because a switch that went past it would leave the wrong button showing.
    key(Qt::Key_P);
    EXPECT_EQ(show->PlayState(), 1);
    EXPECT_TRUE(bar->IsPlayShown());
    key(Qt::Key_Pause);
    EXPECT_EQ(show->PlayState(), 0);
    EXPECT_FALSE(bar->IsPlayShown()) << "the bar shows pause while the show plays";
    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(40, 40), QPointF(40, 40), Qt::MiddleButton, Qt::MiddleButton,
                       Qt::NoModifier);
    QApplication::sendEvent(show.get(), &middle);
    EXPECT_EQ(show->PlayState(), 1);
    EXPECT_TRUE(bar->IsPlayShown());
}

TEST_F(CpuShow, APlayingFullScreenShowHidesThePointerAtRestButNotOverTheBar)
{
    Make(3, true);
    ASSERT_TRUE(show->CreateFullScreen(nullptr));
    Begin();
    const QPoint picture(show->width() / 2, show->height() / 2);
    // The pointer rests on the picture, away from the bar, in a playing full-screen show: all
    // three must hold for it to be hidden. OnPointerRest is called directly instead of waiting for
    // the pointer to rest.
    QCursor::setPos(show->mapToGlobal(picture));
    show->OnPointerRest();
    EXPECT_EQ(show->cursor().shape(), Qt::BlankCursor);
    // Moving brings it back.
    QMouseEvent move(QEvent::MouseMove, QPointF(picture), QPointF(show->mapToGlobal(picture)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(show.get(), &move);
    EXPECT_EQ(show->cursor().shape(), Qt::ArrowCursor);
    // Over the bar, or while paused, it stays.
    show->ControlBar()->show();
    // (10, 10) lies on the bar, which was shown first so that there is something to be over.
    QCursor::setPos(show->mapToGlobal(QPoint(10, 10)));
    show->OnPointerRest();
    EXPECT_EQ(show->cursor().shape(), Qt::ArrowCursor);
    QCursor::setPos(show->mapToGlobal(picture));
    show->Pause(1);
    show->OnPointerRest();
    EXPECT_EQ(show->cursor().shape(), Qt::ArrowCursor);
    // The pointer has not moved since the paused check, so resuming play is all that makes the
    // difference here.
    show->Play(1);
    show->OnPointerRest();
    EXPECT_EQ(show->cursor().shape(), Qt::BlankCursor);
    show->Close();
    // A preview in a window never hides it.
    Make(2, true);
    Begin();
    QCursor::setPos(show->mapToGlobal(QPoint(40, 30)));
    show->OnPointerRest();
    EXPECT_EQ(show->cursor().shape(), Qt::ArrowCursor);
}

TEST(SlideShowVolume, PercentToAttenuation)
{
    // Attenuation is counted in hundredths of a decibel, so the gain is 10 to the power of a /
    // 2000, and -601 gives about 0.5006. Percentages outside 0 to 100 are held to the ends. 0
    // percent gives -9999, one step above -10000, where the gain is exactly 0.
    const std::pair<int, int> cases[] = {{100, 0}, {50, -601}, {0, -9999}, {150, 0}, {-5, -9999}};
    for (auto [percent, attenuation] : cases)
        EXPECT_EQ(VolumePercentToAttenuation(percent), attenuation) << percent;
    EXPECT_NEAR(orquil::slideshow::AttenuationToGain(-601), std::pow(10.0, -601 / 2000.0), 1e-12);
    EXPECT_EQ(orquil::slideshow::AttenuationToGain(-10000), 0.0);
}

} // namespace slideshow_engine_test
