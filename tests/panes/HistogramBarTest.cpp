// The histogram pane offscreen: ramp codes from the checked boxes, the strip's indent, the options
// the boxes write, help on F1 and the wheel handed to the owner.

#include "panes/CHistogramBar.h"

#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "platform/window/WindowMessages.h"
#include "tests/support/TestApplication.h"
#include "ui/sliders/HistogramDisplay.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMainWindow>
#include <QTest>

namespace orquil::test {
namespace {

void EnsureHistogramStrings()
{
    // The check makes repeated calls harmless: the first test to run loads the bundle and later
    // ones find it loaded.
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
}

TEST(HistogramRampCode, OneColourAloneGivesItsRampEverythingElseTheNeutralOne)
{
    // The codes do not follow the order of the boxes: red alone gives 0, blue alone 1 and green
    // alone 2. Two or more boxes, grey alone or no box at all give 3, so red with grey is 3
    // although red is the only colour.
    struct Case {
        bool red, green, blue, grey;
        int code;
    } cases[] = {
        {true, false, false, false, 0}, {false, false, true, false, 1},  {false, true, false, false, 2},
        {true, true, false, false, 3},  {true, true, true, false, 3},    {true, false, false, true, 3},
        {false, false, false, true, 3}, {false, false, false, false, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistogramRampCode(c.red, c.green, c.blue, c.grey), c.code) << c.red << c.green << c.blue << c.grey;
}

// The order in SetUp matters. The application must exist before any widget, and the options are
// attached before Create because creation builds the boxes and checks them from those options.
class HistogramBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        EnsureHistogramStrings();
        m_options = std::make_unique<COptions>(u"Software\\ZEL Systems\\HistogramBarTest");
        m_frame = std::make_unique<QMainWindow>();
        m_bar = new CHistogramBar(1, QStringLiteral("Histogram"), m_frame.get());
        m_bar->AttachOptions(m_options->GetViewerOptions());
        m_bar->Create(m_frame.get());
        m_frame->resize(600, 400);
        m_frame->show();
    }
    void TearDown() override
    {
        // The opener is static and outlives the fixture. The F1 test installs a lambda that refers
        // to a local vector, so it has to be removed before another pane could call it.
        CHistogramBar::SetHelpOpenerForTest({});
        // The frame goes before the options because the pane inside it was attached to them.
        m_frame.reset();
        m_options.reset();
    }
    // If the lock yields null, the callback does not run and the caller's variables keep their
    // starting values. Tests therefore start them at something other than the expected value, so a
    // skipped read fails instead of passing.
    template <class Use> void Options(Use&& use)
    {
        auto guard = m_options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock())
            use(*viewer);
    }

    std::unique_ptr<COptions> m_options;
    std::unique_ptr<QMainWindow> m_frame;
    // Not owned here: the pane is created with the frame as its parent and goes away with it.
    CHistogramBar* m_bar = nullptr;
};

TEST_F(HistogramBarTest, ContentsComeAtCreationWithTheBoxesCheckedFromTheOptions)
{
    ASSERT_NE(m_bar->GetDisplay(), nullptr) << "create at once builds the contents in WM_CREATE";
    CHistogramSettingsWnd* strip = m_bar->GetStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->height(), kHistogramStripHeight);
    const bool expected[] = {true, true, true, false};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(strip->Box(i), nullptr);
        EXPECT_EQ(strip->Box(i)->isChecked(), expected[i]) << i;
        EXPECT_EQ(strip->Box(i)->property("controlId").toInt(), 1000 + i);
    }
    EXPECT_EQ(strip->Box(0)->text(), QStringLiteral("R"));
    EXPECT_EQ(strip->Box(3)->text(), QStringLiteral("Luminance"));
    // Calling it again builds nothing twice.
    HistogramDisplay* display = m_bar->GetDisplay();
    m_bar->EnsureContents();
    EXPECT_EQ(m_bar->GetDisplay(), display);
}

TEST_F(HistogramBarTest, AClickStoresTheClickedBoxInItsOption)
{
    CHistogramSettingsWnd* strip = m_bar->GetStrip();
    ASSERT_NE(strip, nullptr);
    // The click is placed near the left edge because a QCheckBox reacts only inside its hit area,
    // which need not include the middle of the widget. Green starts checked, so this click clears
    // it, while the next one sets grey.
    QTest::mouseClick(strip->Box(1), Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseClick(strip->Box(3), Qt::LeftButton, {}, QPoint(5, 8));
    DWORD red = 0, green = 1, grey = 0;
    Options([&](CViewerOptions& viewer) {
        red = viewer.HistRed;
        green = viewer.HistGreen;
        grey = viewer.HistGrey;
    });
    EXPECT_EQ(red, 1u);
    EXPECT_EQ(green, 0u);
    EXPECT_EQ(grey, 1u);
}

TEST_F(HistogramBarTest, TheStripIndentsItsBoxesByWidthLessThe160ItNeeds)
{
    // The indent is the width less 160, held between 0 and 16: 170 gives 10, 176 gives 16 and 400
    // still gives 16, while 150 gives 0 rather than -10.
    struct Case {
        int width, indent;
    } cases[] = {{100, 0}, {150, 0}, {160, 0}, {170, 10}, {176, 16}, {180, 16}, {400, 16}};
    CHistogramSettingsWnd* strip = m_bar->GetStrip();
    ASSERT_NE(strip, nullptr);
    for (const Case& c : cases) {
        EXPECT_EQ(HistogramStripIndent(c.width), c.indent) << c.width;
        strip->resize(c.width, kHistogramStripHeight);
        EXPECT_EQ(strip->Box(0)->x(), c.indent) << c.width;
        // The boxes stand 40 apart whatever the indent is, and four of them make up the 160.
        EXPECT_EQ(strip->Box(1)->x(), c.indent + 40) << c.width;
        EXPECT_EQ(strip->Box(3)->x(), c.indent + 120) << c.width;
        EXPECT_EQ(strip->Box(0)->height(), kHistogramStripHeight);
    }
}

TEST_F(HistogramBarTest, F1OpensItsHelpContextAndOtherKeysNothing)
{
    std::vector<int> opened;
    CHistogramBar::SetHelpOpenerForTest([&](int context) { opened.push_back(context); });
    // The message goes straight to WindowProc, so the test needs no keyboard focus. Another key is
    // released first to show that a key release alone does not open help.
    m_bar->WindowProc(WM_KEYUP, 'A', 0);
    EXPECT_TRUE(opened.empty());
    m_bar->WindowProc(WM_KEYUP, VK_F1, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], kHistogramHelpContext);
}

TEST_F(HistogramBarTest, TheDisplayFillsThePaneAboveTheStrip)
{
    // Qt sends a resize event at once only to a visible widget, so the pane is shown before its
    // client is resized.
    m_bar->show();
    QWidget* client = m_bar->GetClient();
    ASSERT_NE(client, nullptr);
    client->resize(240, 200);
    EXPECT_EQ(m_bar->GetDisplay()->geometry(), QRect(0, 0, 240, 200 - kHistogramStripHeight));
    EXPECT_EQ(m_bar->GetStrip()->geometry(), QRect(0, 200 - kHistogramStripHeight, 240, kHistogramStripHeight));
}

TEST_F(HistogramBarTest, ClicksSetTheRampOfTheCheckedBoxesAndShowingTheNeutralOne)
{
    CHistogramSettingsWnd* strip = m_bar->GetStrip();
    HistogramDisplay* display = m_bar->GetDisplay();
    ASSERT_NE(strip, nullptr);
    // From red, green and blue: take green and red away, then grey on and off again.
    struct Step {
        int box;
        int code;
    } steps[] = {{1, 3}, {0, 1}, {3, 3}, {3, 1}, {2, 3}, {1, 2}};
    // The boxes carry over from step to step. Clearing green leaves red and blue, still 3, and
    // clearing red leaves blue alone, 1. Grey makes it 3 and then 1 again, clearing blue leaves
    // nothing, 3, and setting green gives 2.
    for (const Step& step : steps) {
        strip->Box(step.box)->click();
        EXPECT_EQ(display->GetBandChannel(), step.code) << "after box " << step.box;
    }
    // Only green is checked now; hidden and shown again, the ramp is neutral until the next click.
    m_bar->show();
    m_bar->hide();
    m_bar->show();
    EXPECT_EQ(display->GetBandChannel(), 3);
    // Two clicks leave red as it was but make the pane work out the ramp again: red with green
    // gives 3, then green alone gives 2.
    strip->Box(0)->click();
    strip->Box(0)->click();
    EXPECT_EQ(display->GetBandChannel(), 2);
}

// An owner that records the show and hide notices and answers the wheel with 77, a value that
// shows the pane returned its owner's answer and not one of its own.
class WheelOwner : public CWnd {
public:
    std::vector<WPARAM> shown;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MOUSEWHEEL)
            return 77;
        if (message == WM_HISTOGRAM_BAR_SHOWN) {
            shown.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(HistogramBarTest, TheOwnerHearsShowsAndHidesAndAnswersTheWheel)
{
    WheelOwner owner;
    owner.Create({}, RECT{0, 0, 10, 10}, nullptr, 0);
    m_bar->SetOwner(&owner);
    // The high word of wParam holds the wheel delta, here 120, one notch.
    EXPECT_EQ(m_bar->WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 77);
    m_bar->hide();
    m_bar->show();
    m_bar->hide();
    // Only the last two notices are compared, because the first hide adds one only if the pane was
    // visible before it.
    ASSERT_GE(owner.shown.size(), 2u);
    EXPECT_EQ(owner.shown[owner.shown.size() - 2], 1u);
    EXPECT_EQ(owner.shown.back(), 0u);
    // The owner is a local that dies before TearDown destroys the pane, so it is detached while
    // both still exist.
    m_bar->SetOwner(nullptr);
}

} // namespace
} // namespace orquil::test
