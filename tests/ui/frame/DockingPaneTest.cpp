// Docking panes: the floating window's fade with the cursor outside, inside and on another monitor,
// switching the fade off, the client border, colour changes reaching descendants and the pane
// extension bar's hosted window.

#include "FrameTestApp.h"

#include "platform/widgets/CWnd.h"
#include "ui/frame/COrquilDockingControlBar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>

#include <memory>
#include <vector>

namespace {

// A main window with one docked pane, whose surroundings are under the test's control. The cursor
// position and the monitor of a window come from replaceable static functions, and time passes
// when Ticks sends the timer message. The opacities are therefore the same in each run, whatever
// the real pointer and clock do.
class DockingPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::FrameStyle(SchemeDark);
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(400, 300);
        m_window->setCentralWidget(new QLabel(QStringLiteral("centre")));
        m_pane = new COrquilDockingControlBar(QStringLiteral("Pane"), m_window.get());
        m_pane->setWidget(new QLabel(QStringLiteral("content")));
        ASSERT_TRUE(m_pane->Create(m_window.get()));
        m_window->show();
        // Each window reports monitor 0, so the pane and its frame share one until a test says
        // otherwise.
        COrquilDockingControlBar::SetMonitorSourceForTest([](const QWidget*) { return 0; });
        // Far outside the windows used here, so a fading pane starts with the cursor elsewhere.
        CursorAt(QPoint(-10000, -10000));
    }

    void TearDown() override
    {
        // Both sources are static and outlive the fixture. The cursor lambda holds the fixture's
        // address, and one test's monitor lambda does too, so they are taken out before the
        // fixture goes.
        COrquilDockingControlBar::SetCursorSourceForTest({});
        COrquilDockingControlBar::SetMonitorSourceForTest({});
        m_window.reset();
    }

    void CursorAt(QPoint point)
    {
        m_cursor = point;
        // The lambda reads m_cursor when it is called, not when it is installed, so the pane sees
        // the point set last.
        COrquilDockingControlBar::SetCursorSourceForTest([this] { return m_cursor; });
    }

    // A floating pane with fading switched on while hidden, then shown: it starts from 0.
    void FloatWithFading()
    {
        // Hiding comes first because the starting opacity depends on it: a pane that is already
        // visible and floating when fading is switched on starts at 255 instead of 0.
        m_pane->hide();
        m_pane->setFloating(true);
        m_pane->setGeometry(500, 100, 200, 150);
        m_pane->SetFading(TRUE);
        m_pane->show();
    }

    // Sends the fade timer's message `count` times and notes the opacity after each. SendMessageW
    // returns when the message has been handled, so no waiting is needed and each entry is the
    // result of exactly one step.
    std::vector<int> Ticks(int count)
    {
        std::vector<int> values;
        for (int i = 0; i < count; ++i) {
            SendMessageW(m_pane->GetSafeHwnd(), WM_TIMER, kFadeTimerId, 0);
            values.push_back(m_pane->GetOpacity());
        }
        return values;
    }

    std::unique_ptr<QMainWindow> m_window;
    COrquilDockingControlBar* m_pane = nullptr;
    QPoint m_cursor;
};

TEST_F(DockingPaneTest, ShownWithTheCursorElsewhereRisesToTheMinimumAndCutsItsFrame)
{
    FloatWithFading();
    EXPECT_EQ(m_pane->GetOpacity(), 0);
    EXPECT_EQ(m_pane->GetFadeTimerPeriod(), 30u);
    // The steps get smaller on the way up: 11, 10, 9, 8 and so on. The eighth tick lands on 65,
    // one past the resting value, and the ninth settles on 64, where the pane stays.
    EXPECT_EQ(Ticks(10), (std::vector<int>{11, 21, 30, 38, 46, 53, 59, 65, 64, 64}));
    EXPECT_TRUE(m_pane->IsClientOnlyRegion());
    // The mask is the area of the hosted widget, so caption and frame are cut away while the pane
    // rests.
    EXPECT_EQ(m_pane->mask(), QRegion(m_pane->widget()->geometry()));
    EXPECT_EQ(m_pane->GetFadeTimerPeriod(), 100u);
    // 64 / 255 is about 0.251; the tolerance leaves room for rounding in the stored window
    // opacity.
    EXPECT_NEAR(m_pane->windowOpacity(), 64 / 255.0, 0.01);
}

TEST_F(DockingPaneTest, TheCursorOverTheWindowRestoresItsFrameAndRaisesItToFull)
{
    FloatWithFading();
    // Ten ticks bring the pane to its resting 64 with the frame cut off, the state from which the
    // rise below is counted.
    Ticks(10);
    CursorAt(m_pane->frameGeometry().center());
    // The first tick is taken alone, so that frame and period can be checked while the pane is
    // still rising. The other nine are added to the list afterwards.
    const std::vector<int> values = Ticks(1);
    EXPECT_FALSE(m_pane->IsClientOnlyRegion());
    EXPECT_TRUE(m_pane->mask().isEmpty());
    EXPECT_EQ(m_pane->GetFadeTimerPeriod(), 30u);
    std::vector<int> all = values;
    for (int v : Ticks(9))
        all.push_back(v);
    // From 64 the first step is 53, to 117, then 40 and 30. The last step, from 254 to 255, is cut
    // to what is left.
    EXPECT_EQ(all, (std::vector<int>{117, 157, 187, 209, 226, 238, 247, 254, 255, 255}));
    // At full opacity under the cursor the timer keeps its quick period.
    EXPECT_EQ(m_pane->GetFadeTimerPeriod(), 30u);
}

TEST_F(DockingPaneTest, OnAnotherMonitorThanItsFrameThePaneFadesUpRegardless)
{
    // The pane reports monitor 1 and other windows 0. The cursor is still far away, so on a shared
    // monitor this pane would stop at 64.
    COrquilDockingControlBar::SetMonitorSourceForTest(
        [this](const QWidget* window) { return window == m_pane ? 1 : 0; });
    FloatWithFading();
    // More ticks than the rise needs, since the checks ask for the end value and a rise without a
    // step back, not for the values between.
    const std::vector<int> values = Ticks(40);
    EXPECT_EQ(values.back(), 255);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_FALSE(m_pane->IsClientOnlyRegion());
    // Here the period is slow again at 255, unlike the pane under the cursor, which keeps 30.
    EXPECT_EQ(m_pane->GetFadeTimerPeriod(), 100u);
}

TEST_F(DockingPaneTest, SwitchingFadingOffClearsTheRegionAndTheTimer)
{
    FloatWithFading();
    Ticks(10);
    // The region must be there before fading is switched off, or the checks after it would prove
    // nothing.
    ASSERT_TRUE(m_pane->IsClientOnlyRegion());
    EXPECT_EQ(m_pane->SetFading(FALSE), TRUE);
    EXPECT_FALSE(m_pane->IsClientOnlyRegion());
    EXPECT_TRUE(m_pane->mask().isEmpty());
    // A period of 0 stands for no running timer.
    EXPECT_EQ(m_pane->GetFadeTimerPeriod(), 0u);
    // The timer message does nothing for a docked pane.
    m_pane->setFloating(false);
    const int before = m_pane->GetOpacity();
    // The timer message is sent by hand although no timer runs, which shows that the handler
    // itself leaves a docked pane alone.
    Ticks(3);
    EXPECT_EQ(m_pane->GetOpacity(), before);
}

TEST_F(DockingPaneTest, EnablingOnAVisibleFloatingPaneStartsAtFull)
{
    m_pane->setFloating(true);
    m_pane->show();
    // Shown first and switched on afterwards, the reverse of FloatWithFading. The pane is already
    // in view, so it starts at 255 with the slow period rather than coming up from 0.
    m_pane->SetFading(TRUE);
    EXPECT_EQ(m_pane->GetOpacity(), 255);
    EXPECT_EQ(m_pane->GetFadeTimerPeriod(), 100u);
    // Docking again restarts at full opacity.
    m_pane->setFloating(false);
    EXPECT_EQ(m_pane->GetOpacity(), 255);
}

TEST_F(DockingPaneTest, ShownInFrameAndTheClientBorder)
{
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pane->IsShownInFrame(), TRUE);
    // The margins are left, top, right and bottom: one pixel for the border on three sides and
    // none at the top, where the caption is.
    EXPECT_EQ(m_pane->contentsMargins(), QMargins(1, 0, 1, 1));
    m_pane->setFloating(true);
    EXPECT_EQ(m_pane->IsShownInFrame(), FALSE);
    EXPECT_EQ(m_pane->contentsMargins(), QMargins());
    m_pane->setFloating(false);
    m_pane->hide();
    // Docked again, but hidden: being docked alone doesn't count as shown in the frame.
    EXPECT_EQ(m_pane->IsShownInFrame(), FALSE);
    EXPECT_EQ(m_pane->minimumSizeHint(), QSize(100, 100));
}

// The leftmost column of the caption holding text in the inactive caption text colour; -1 for none.
int FirstCaptionTextColumn(COrquilDockingControlBar* pane)
{
    const QImage image = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x) {
        // The first 14 rows are enough for the caption and keep the content below out of the
        // search. The exact colour can be found because the test font is drawn without
        // antialiasing, so the strokes aren't blended with the background.
        for (int y = 0; y < 14; ++y) {
            if (orquil::test::PixelAt(image, x, y) == GetSchemeColor(83))
                return x;
        }
    }
    return -1;
}

TEST_F(DockingPaneTest, CentredCaptionMovesTheTitleToTheMiddle)
{
    QCoreApplication::processEvents();
    const int left = FirstCaptionTextColumn(m_pane);
    ASSERT_GE(left, 0);
    EXPECT_LT(left, 10);
    m_pane->SetCaptionCentred(TRUE);
    const int centred = FirstCaptionTextColumn(m_pane);
    // The centred title is compared with the measured left position, so the check holds for
    // whatever width the pane was given.
    EXPECT_GT(centred, left + 10);
}

// Counts how often the one-time hook runs. WaitingPane builds on it, so both kinds of pane are
// measured in the same way.
class CountingPane : public COrquilDockingControlBar {
public:
    using COrquilDockingControlBar::COrquilDockingControlBar;
    int firstShows = 0;

protected:
    void OnFirstShow() override { ++firstShows; }
};

TEST_F(DockingPaneTest, TheOneTimeHookRunsAtTheFirstShowOnly)
{
    auto* pane = new CountingPane(QStringLiteral("Counting"), m_window.get());
    ASSERT_TRUE(pane->Create(m_window.get(), Qt::BottomDockWidgetArea));
    // Create alone doesn't run the hook, although the main window is already visible; the first
    // show() does, and hiding and showing again leaves the count at 1.
    EXPECT_EQ(pane->firstShows, 0);
    pane->show();
    pane->hide();
    pane->show();
    EXPECT_EQ(pane->firstShows, 1);
    // A pane that has been created refuses a second Create with FALSE.
    EXPECT_EQ(pane->Create(m_window.get()), FALSE);
}

// Asks for its first-show hook to wait until its tab is in front; the counting is inherited.
class WaitingPane : public CountingPane {
public:
    using CountingPane::CountingPane;

protected:
    bool FirstShowWaitsForItsTab() const override { return true; }
};

TEST_F(DockingPaneTest, APaneThatWaitsForItsTabMakesItsContentsWhenTheTabComesUp)
{
    // As a frame starts: the group is made while the window is hidden, then the window shows.
    m_window->hide();
    auto* waiting = new WaitingPane(QStringLiteral("Waiting"), m_window.get());
    auto* eager = new CountingPane(QStringLiteral("Eager"), m_window.get());
    // The casts give both list entries one type, which the braced list of a range-based for needs.
    for (COrquilDockingControlBar* pane : {static_cast<COrquilDockingControlBar*>(waiting),
                                           static_cast<COrquilDockingControlBar*>(eager)}) {
        ASSERT_TRUE(pane->Create(m_window.get()));
        m_window->tabifyDockWidget(m_pane, pane);
    }
    // The pane in front is chosen while the window is still hidden, so the two others are behind
    // it from the first show on.
    m_pane->raise();
    m_window->show();
    QCoreApplication::processEvents();
    // A pane behind another tab still answers true to isVisible(), so visibility alone can't tell
    // whether its tab is in front.
    ASSERT_TRUE(waiting->isVisible());
    EXPECT_EQ(eager->firstShows, 1) << "a pane that does not wait runs at its first show, seen or not";
    EXPECT_EQ(waiting->firstShows, 0) << "behind another tab";
    // Hidden and shown again with the window, still behind the tab.
    m_window->hide();
    m_window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(waiting->firstShows, 0);

    // Raising the tab is what lets the hook run, and the second raise below must not run it again.
    waiting->raise();
    QCoreApplication::processEvents();
    EXPECT_EQ(waiting->firstShows, 1);
    m_pane->raise();
    QCoreApplication::processEvents();
    waiting->raise();
    QCoreApplication::processEvents();
    EXPECT_EQ(waiting->firstShows, 1) << "once";

    // On its own, or floating, it is seen at once.
    auto* alone = new WaitingPane(QStringLiteral("Alone"), m_window.get());
    ASSERT_TRUE(alone->Create(m_window.get(), Qt::BottomDockWidgetArea));
    alone->show();
    EXPECT_EQ(alone->firstShows, 1);
    auto* floating = new WaitingPane(QStringLiteral("Floating"), m_window.get());
    ASSERT_TRUE(floating->Create(m_window.get()));
    floating->setFloating(true);
    // The pane spans -300 to -100 across and -200 to -50 down, wholly at negative coordinates. A
    // position like that must not be taken for the sign of a covered tab when the pane floats.
    floating->setGeometry(-300, -200, 200, 150);
    floating->show();
    EXPECT_EQ(floating->firstShows, 1) << "a floating pane left of the screen is no hidden tab";
}

// A control inside the pane that counts colour changes.
class ColourListener : public CWnd {
public:
    int changes = 0;
    // Each message still goes on to CWnd, so counting doesn't change how the window handles it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SYSCOLORCHANGE)
            ++changes;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(DockingPaneTest, ColourChangesReachEveryDescendant)
{
    // The outer widget is a plain QWidget without a WindowProc, and one listener sits inside the
    // other. The message therefore has to get past a widget that can't take it and down a further
    // level.
    auto* outer = new QWidget;
    auto* child = new ColourListener;
    auto* grandChild = new ColourListener;
    child->Create(u"", RECT{0, 0, 50, 50}, outer, 10);
    grandChild->Create(u"", RECT{0, 0, 20, 20}, child, 11);
    m_pane->setWidget(outer);
    // The scheme changes before the message is sent, since the handling of the message is where
    // the style takes up the new colours.
    SetColorScheme(SchemeLight);
    SendMessageW(m_pane->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    // Exactly one each: a listener told by more than one of its ancestors would count 2.
    EXPECT_EQ(child->changes, 1);
    EXPECT_EQ(grandChild->changes, 1);
    // The style has taken the new scheme's colours.
    EXPECT_EQ(COrquilVisualStyle::GetBarTextColor(), GetSchemeColorOf(SchemeLight, 143));
    // Scheme and style are shared by the whole process, so the dark scheme is put back for the
    // tests that follow.
    orquil::test::FrameStyle(SchemeDark);
}

TEST_F(DockingPaneTest, PaneExtensionBarHostsAWindowItDoesNotOwn)
{
    auto* bar = new COrquilPaneExtBar(m_window.get(), QStringLiteral("Extension"));
    ASSERT_TRUE(bar->Create(m_window.get(), Qt::LeftDockWidgetArea));
    // Hosting nothing is allowed, and the bar then answers null.
    bar->SetHostedWindow(nullptr);
    EXPECT_EQ(bar->GetHostedWindow(), nullptr);
    // The test keeps ownership of the hosted widget; the bar merely shows it.
    auto hosted = std::make_unique<QWidget>();
    bar->SetHostedWindow(hosted.get());
    bar->resize(240, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(hosted->geometry(), QRect(QPoint(0, 0), bar->widget()->size()));
    EXPECT_EQ(bar->GetBrowserFrame(), m_window.get());
    // The bar goes first, and it has to let go of the widget on its way. A QWidget deletes its
    // children, so a widget still parented there would be deleted now and again by the unique_ptr.
    delete bar;
    EXPECT_EQ(hosted->parentWidget(), nullptr);
}

} // namespace
