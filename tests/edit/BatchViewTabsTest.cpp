/*
 * Drives a tab manager through its public calls and through simulated clicks and keys, and reads
 * the results back from the tab strip, the views and the zoom. Each test makes its own manager at
 * a fixed size, so geometry and fit percentages can be worked out by hand. The strip, the current
 * view and the zoom mode are linked: choosing a tab changes the view, and the zoom or its mode is
 * carried over to it. Previous and next leave the manager as messages posted to the parent, which
 * a recording window collects once events are processed.
 */
#include "edit/CBatchViewTabManager.h"
#include "edit/CEditDIBView.h"
#include "imageview/SurveyWindow.h"

#include "EditTestSupport.h"
#include "tests/support/TestApplication.h"
#include "ui/ColorSchemes.h"
#include "ui/frame/COrquilVisualStyle.h"

#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

/// A parent window that records what is posted to it.
class RecordingWindow : public CWnd {
public:
    // Notes the two messages of interest in the order they arrive and still passes everything on,
    // so the window otherwise behaves like a normal one.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CBatchViewTabManager::WM_BATCH_PREVIOUS || message == CBatchViewTabManager::WM_BATCH_NEXT)
            messages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> messages;
};

/// A manager with the zoom bar whose views are 505 x 305 pixels.
std::unique_ptr<CBatchViewTabManager> MakeManager(QWidget* parent = nullptr, bool extras = true)
{
    // Qt needs an application object before the first widget is made, so this comes ahead of the
    // manager.
    orquil::test::EnsureApplication();
    auto manager = std::make_unique<CBatchViewTabManager>(parent);
    manager->Initialize(extras);
    // At 535 x 385 the views get 535 - 2 * 15 = 505 pixels across, and 385 less 40 above and 40
    // below makes 305 down. The expected rectangles and fit percentages depend on this size.
    manager->resize(535, 385);
    manager->show();
    // Lets the pending show and layout events run, so that a test reads settled geometry.
    QCoreApplication::processEvents();
    return manager;
}

QStringList Captions(const QTabBar* tabs)
{
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    return captions;
}

} // namespace

TEST(BatchViewTabs, TabCaptionsTakeTheTextAfterTheirLabelOrInPlaceOfIt)
{
    auto manager = MakeManager();
    QTabBar* tabs = manager->GetTabs();
    EXPECT_EQ(Captions(tabs), (QStringList{"Original", "Result", "Preview"}));
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(manager->GetCurrentView(), manager->GetView(2));
    EXPECT_EQ(manager->GetView(0)->geometry(), QRect(15, 40, 505, 305));
    manager->ShowTabStrip(false); // the views take the header's room
    // Without the strip the top moves from 40 up to 10 and the height grows by the same 30, from
    // 305 to 335, so the lower edge stays at 345.
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_EQ(manager->GetView(2)->geometry(), QRect(15, 10, 505, 335));
    manager->ShowTabStrip(true);
    EXPECT_EQ(manager->GetView(2)->geometry(), QRect(15, 40, 505, 305));

    struct Case {
        QString text;
        bool replace;
        QString first;
        QString second;
    };
    // Replacing drops the label but keeps the space before the text. An empty text brings back the
    // bare label, with or without replace, so a tab is never left blank.
    const Case cases[] = {
        {"a.jpg", false, "Original a.jpg", "Result a.jpg"},
        {"a.jpg", true, " a.jpg", " a.jpg"},
        {"", true, "Original", "Result"},
        {"", false, "Original", "Result"},
    };
    // All cases run on one manager, so each call has to build the caption afresh; text added to
    // the previous caption would fail from the second case on.
    for (const Case& c : cases) {
        manager->SetFirstTabText(c.text, c.replace);
        manager->SetSecondTabText(c.text, c.replace);
        EXPECT_EQ(tabs->tabText(0), c.first) << c.text.toStdString() << c.replace;
        EXPECT_EQ(tabs->tabText(1), c.second) << c.text.toStdString() << c.replace;
    }
    EXPECT_EQ(tabs->currentIndex(), 2);
}

TEST(BatchViewTabs, OneAndTwoTabModesRebuildTheStrip)
{
    auto manager = MakeManager();
    QTabBar* tabs = manager->GetTabs();
    // The third tab is the current one at the start, so hiding it also has to move the view to a
    // tab that remains.
    manager->ShowThirdTab(false);
    EXPECT_EQ(Captions(tabs), (QStringList{"Original", "Result"}));
    EXPECT_EQ(manager->GetCurrentView(), manager->GetView(0)); // the third view left with its tab
    manager->SelectViewTab(1, false);
    manager->UseTwoTabs(); // two tabs already: nothing changes
    EXPECT_EQ(tabs->currentIndex(), 1);
    manager->SetFirstTabText("kept", false);
    manager->UseOneTab();
    // The added text is gone after the rebuild: the strip starts again from its plain labels.
    EXPECT_EQ(Captions(tabs), (QStringList{"Original"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(manager->GetCurrentView(), manager->GetView(0));
    manager->UseTwoTabs();
    EXPECT_EQ(Captions(tabs), (QStringList{"Original", "Result"}));
    // Going from one tab to two ends on the second tab, not on the one shown before.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(manager->GetCurrentView(), manager->GetView(1));
    EXPECT_EQ(BatchViewTabIndices::first, 0);
    EXPECT_EQ(BatchViewTabIndices::second, 1);
    EXPECT_EQ(BatchViewTabIndices::third, 2);

    // With the third tab shown the one-tab mode keeps it after the first, and the tabs still name
    // their own views.
    manager->ShowThirdTab(true);
    manager->UseOneTab();
    EXPECT_EQ(Captions(tabs), (QStringList{"Original", "Preview"}));
    // Position 1 in this strip belongs to the third view, as the second tab is missing. A tab's
    // position and the index for GetView() are therefore not the same thing here.
    manager->SelectViewTab(1, false);
    EXPECT_EQ(manager->GetCurrentView(), manager->GetView(2));
    manager->UseTwoTabs();
    EXPECT_EQ(Captions(tabs), (QStringList{"Original", "Result", "Preview"}));
}

// Without a zoom mode, the next tab takes over the zoom and scroll position; in fit or 100 % mode
// it takes over the mode. Stray zooms are set on hidden views so that a leftover value cannot pass
// for a carried one.
TEST(BatchViewTabs, SwitchingTabsKeepsTheZoomAndTheShownPartOrTheZoomMode)
{
    auto manager = MakeManager();
    manager->SetFirstImage(edit_test::MakeImage(2000, 1000, 10));
    manager->SetSecondImage(edit_test::MakeImage(2000, 1000, 200));
    CEditDIBView* first = manager->GetView(0);
    CEditDIBView* second = manager->GetView(1);
    manager->SelectViewTab(0, false);
    first->SetZoom(1, 1);
    first->ScrollBy(300, 120);
    const POINT scroll = first->GetScrollPosition();
    // Makes sure the view really scrolled; otherwise the comparisons below could match with both
    // positions at zero.
    ASSERT_GT(scroll.x, 0);
    manager->SelectViewTab(1, false);
    EXPECT_EQ(manager->GetCurrentView(), second);
    EXPECT_EQ(manager->GetZoomPercent(), 100);
    EXPECT_EQ(second->GetScrollPosition().x, scroll.x);
    EXPECT_EQ(second->GetScrollPosition().y, scroll.y);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());

    // The tab shown again without force changes nothing.
    second->SetZoom(1, 4);
    // The tab is already current and the second argument does not force it, so the 25 % just set
    // on the view must survive.
    manager->SelectViewTab(1, false);
    EXPECT_EQ(manager->GetZoomPercent(), 25);

    // Fit and 100 % hold for the next tab too; the zoom text follows.
    QTest::mouseClick(manager->GetButton(CBatchViewTabManager::IDC_FIT), Qt::LeftButton);
    // The mode is 1 for fit, 2 for actual size and 0 for a free zoom.
    EXPECT_EQ(manager->GetZoomMode(), 1);
    EXPECT_EQ(manager->GetZoomPercent(), 25); // 500 / 2000 and 300 / 1000
    EXPECT_EQ(manager->GetZoomText()->text(), QStringLiteral("25%"));
    first->SetZoom(3, 1);
    // The hidden view was left at 300 %, so 25 here shows that the fit was applied again on the
    // switch.
    manager->SelectViewTab(0, false);
    EXPECT_EQ(manager->GetZoomPercent(), 25);
    QTest::mouseClick(manager->GetButton(CBatchViewTabManager::IDC_ACTUAL), Qt::LeftButton);
    EXPECT_EQ(manager->GetZoomMode(), 2);
    second->SetZoom(1, 2);
    manager->SelectViewTab(1, false);
    EXPECT_EQ(manager->GetZoomPercent(), 100);
    EXPECT_EQ(manager->GetZoomText()->text(), QStringLiteral("100%"));
    // A slider move is a free zoom again.
    manager->OnSliderZoom(50);
    EXPECT_EQ(manager->GetZoomMode(), 0);
    EXPECT_EQ(manager->GetZoomPercent(), 50);
}

TEST(BatchViewTabs, FitZoomForAPictureSize)
{
    auto manager = MakeManager();
    struct Case {
        int width, height, percent;
    };
    // The smaller of 500 / width and 300 / height wins, cut to a whole percent: 3000 x 7 gives
    // 16.67, so 16. The 250 x 150 case pins down the room: 505 / 250 would give 202, but 200 is
    // expected.
    const Case cases[] = {
        {1000, 500, 50},  // 500 / 1000 against 300 / 500
        {500, 1000, 30},  // the height limits
        {250, 150, 200},  // a small picture is enlarged
        {3000, 7, 16},    // truncated, never rounded up
        {-1, 500, 100},   // a negative size
        {1000, -5, 100},
        {0, 0, 100},      // no size: nothing to divide by
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->FitZoomFor(c.width, c.height), c.percent) << c.width << " x " << c.height;
    manager->SetFirstImage(edit_test::MakeImage(1000, 500, 0));
    manager->ZoomToFit();
    EXPECT_EQ(manager->GetZoomPercent(), 100); // the third tab's view is shown: it is not zoomed
    // The fit mode was kept although the shown view was not zoomed, so switching to the picture
    // applies it: 500 / 1000 is 50.
    manager->SelectViewTab(0, false);
    EXPECT_EQ(manager->GetZoomPercent(), 50);

    // Made without the extras, the manager has no zoom buttons and gives 100 where the same size
    // gave 50 above.
    auto plain = MakeManager(nullptr, false);
    EXPECT_EQ(plain->FitZoomFor(1000, 500), 100); // no zoom bar
    EXPECT_EQ(plain->GetButton(CBatchViewTabManager::IDC_FIT), nullptr);
}

// The switch lasts as long as the mouse button is down, so press and release are sent separately
// and the tab is checked after each.
TEST(BatchViewTabs, TheCompareButtonShowsTheOtherTabWhileItIsDown)
{
    auto manager = MakeManager();
    QWidget* compare = manager->GetButton(CBatchViewTabManager::IDC_COMPARE);
    manager->SelectViewTab(1, false);
    QTest::mousePress(compare, Qt::LeftButton);
    EXPECT_EQ(manager->GetTabs()->currentIndex(), 0);
    EXPECT_EQ(manager->GetCurrentView(), manager->GetView(0));
    QTest::mouseRelease(compare, Qt::LeftButton);
    EXPECT_EQ(manager->GetTabs()->currentIndex(), 1);
    EXPECT_EQ(manager->GetCurrentView(), manager->GetView(1));
    manager->EnableCompare(false);
    // A disabled widget takes no mouse presses in Qt, so the tab stays where it was.
    QTest::mousePress(compare, Qt::LeftButton);
    EXPECT_EQ(manager->GetTabs()->currentIndex(), 1);
}

TEST(BatchViewTabs, ArrowKeysMoveOneTabAndStopAtTheEnds)
{
    auto manager = MakeManager();
    QTabBar* tabs = manager->GetTabs();
    manager->SelectViewTab(0, false);
    QTest::keyClick(tabs, Qt::Key_Left);
    EXPECT_EQ(tabs->currentIndex(), 0);
    QTest::keyClick(tabs, Qt::Key_Right);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(manager->GetCurrentView(), manager->GetView(1));
    // The first key reaches the last tab and the second has nowhere to go; the selection must stay
    // at 2 and not wrap round to 0.
    QTest::keyClick(tabs, Qt::Key_Right);
    QTest::keyClick(tabs, Qt::Key_Right);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(manager->GetCurrentView(), manager->GetView(2));
}

TEST(BatchViewTabs, PreviousAndNextPostToTheParent)
{
    orquil::test::EnsureApplication();
    // Declared before the manager, so the manager is destroyed first. The other way round, the
    // parent would delete its child and the unique_ptr would delete it again.
    RecordingWindow parent;
    parent.Create(u"", RECT{0, 0, 600, 450}, nullptr, 0);
    auto manager = MakeManager(&parent);
    QPushButton* previous = manager->GetButton(CBatchViewTabManager::IDC_PREVIOUS);
    QPushButton* next = manager->GetButton(CBatchViewTabManager::IDC_NEXT);
    EXPECT_FALSE(previous->isEnabled()); // made disabled
    QTest::mouseClick(next, Qt::LeftButton);
    manager->EnablePrevious(true);
    QTest::mouseClick(previous, Qt::LeftButton);
    manager->EnableNext(false);
    QTest::mouseClick(next, Qt::LeftButton);
    // The messages are posted, not sent, so they reach the parent only when events are processed.
    QCoreApplication::processEvents();
    // Next was clicked first and previous second, and the order is kept. The last click hit a
    // disabled button and adds no third entry.
    EXPECT_EQ(parent.messages, (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
}

TEST(BatchViewTabs, TooltipsByControl)
{
    orquil::test::EnsureApplication();
    struct Case {
        int id;
        const char* tip;
    };
    // The ids are plain numbers here, so a changed constant shows up as a failure. An id without a
    // tip gives an empty text.
    const Case cases[] = {
        {1244, "Hold down to see the picture without the change"},
        {26200, "Survey"},
        {26203, "Actual size"},
        {26204, "Fit to window"},
        {27088, "Next picture"},
        {27089, "Previous picture"},
        {26510, ""},
        {0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBatchViewTabManager::TipText(c.id), QString::fromUtf8(c.tip)) << c.id;
    auto manager = MakeManager();
    EXPECT_EQ(manager->GetButton(CBatchViewTabManager::IDC_NEXT)->toolTip(), QStringLiteral("Next picture"));
}

TEST(BatchViewTabs, TheNavigatorIsUpWhileItsButtonIsHeld)
{
    auto manager = MakeManager();
    QWidget* navigator = manager->GetButton(CBatchViewTabManager::IDC_NAVIGATOR);
    QTest::mousePress(navigator, Qt::LeftButton);
    EXPECT_EQ(manager->GetSurveyWindow(), nullptr); // the shown view has no picture
    QTest::mouseRelease(navigator, Qt::LeftButton);
    manager->SetFirstImage(edit_test::MakeImage(2000, 1000, 10));
    manager->SelectViewTab(0, false);
    // At 100 % the 2000 x 1000 picture is larger than its view, so there are parts out of sight to
    // navigate to.
    manager->SetViewsZoom(100, 100);
    QTest::mousePress(navigator, Qt::LeftButton);
    ASSERT_NE(manager->GetSurveyWindow(), nullptr);
    EXPECT_TRUE(manager->GetSurveyWindow()->isVisible());
    QTest::mouseRelease(navigator, Qt::LeftButton);
    // After the release the getter gives null again, so a pointer to the window must not be kept
    // past that moment.
    EXPECT_EQ(manager->GetSurveyWindow(), nullptr);
}

TEST(BatchViewTabs, ScreenshotOfTheStrip)
{
    // The variable acts as switch and target at once: its value is the folder the picture is saved
    // in, and without it the test is skipped.
    if (!qEnvironmentVariableIsSet("ORQUIL_EDIT_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only on request";
    orquil::test::EnsureApplication();
    EnsureSchemeTables();
    if (!COrquilVisualStyle::Active())
        COrquilVisualStyle::Install();
    auto manager = MakeManager();
    manager->resize(640, 480);
    manager->SetFirstImage(edit_test::MakeImage(1200, 800, 90));
    manager->SetSecondImage(edit_test::MakeImage(1200, 800, 200));
    manager->SetFirstTabText("a.jpg", false);
    manager->SelectViewTab(1, false);
    manager->ZoomToFit();
    QCoreApplication::processEvents();
    manager->grab().save(QString::fromLocal8Bit(qgetenv("ORQUIL_EDIT_SCREENSHOTS")) + "/batch-strip.png");
}
