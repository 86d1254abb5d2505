// The survey window offscreen: each window keeps the picture it was given, a newer source wins
// over a running reduction, the frame follows the view, and dragging scrolls the view only when
// asked to.

#include "imageview/SurveyWindow.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/window/WindowFunctions.h"
#include "tests/imageview/ImageViewTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstring>
#include <memory>

namespace orquil::test {
namespace {

// Feeds solid pictures, sizes and scroll positions to survey windows by message and checks the
// reduced picture and the frame they arrive at. Reductions run in the background, so the tests
// pump events until a result shows; the blue value tells which source a result came from. For
// scrolling, a FakeView answers the survey's messages and records the positions it is sent. The
// fixture's parent widget owns the survey windows, so the tests hold plain pointers to them.
CDIBPtr SolidPicture(int width, int height, BYTE blue, BYTE green, BYTE red)
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    return dib;
}

// Gives -1 while there is no picture, a value no byte can have, so the waiting conditions can call
// it before the first reduction is done.
int BlueOf(const CDIBPtr& dib)
{
    return dib.IsValid() ? dib->GetScanLine(0)[0] : -1;
}

// Stands in for the image view: its size gives the frame, and it records where it was scrolled.
class FakeView : public CWnd {
public:
    std::vector<POINT> scrolledTo;
    POINT scroll{0, 0};
    // A scroll request is stored as well as recorded, so a later query gets the position last set.
    // The query is answered by writing into the caller's POINT, and other messages go on to CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SURVEY_SCROLL_TO) {
            scroll = *reinterpret_cast<const POINT*>(lParam);
            scrolledTo.push_back(scroll);
            return 0;
        }
        if (message == WM_SURVEY_GET_SCROLL) {
            *reinterpret_cast<POINT*>(lParam) = scroll;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SurveyWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureViewApplication();
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(400, 400);
        m_parent->show();
        m_view = std::make_unique<FakeView>();
        // The client size of 100 x 50 matters: the survey takes the extent of its frame from this
        // window.
        m_view->Create({}, RECT{0, 0, 100, 50}, nullptr, 0);
    }
    // The 100 x 100 size makes one pixel of the survey one hundredth of the page in either
    // direction, which the frame checks rely on.
    SurveyWindow* Make()
    {
        SurveyWindow* survey = CreateSurveyWindow(nullptr, m_parent.get(), true);
        survey->resize(100, 100);
        return survey;
    }
    // The address of the smart pointer is sent, not the picture's. Callers pass temporaries that
    // die with the statement, so the window has to keep a reference of its own for a reduction
    // that runs longer.
    static void Send(SurveyWindow* survey, const CDIBPtr& source)
    {
        SendMessage(survey->GetSafeHwnd(), WM_SURVEY_SOURCE, 0, reinterpret_cast<LPARAM>(&source));
    }

    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<FakeView> m_view;
};

TEST_F(SurveyWindowTest, TwoWindowsKeepTheirOwnPictures)
{
    SurveyWindow* first = Make();
    SurveyWindow* second = Make();
    Send(first, SolidPicture(800, 600, 10, 0, 0));
    Send(second, SolidPicture(800, 600, 200, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return first->GetDisplay().IsValid() && second->GetDisplay().IsValid(); }));
    EXPECT_EQ(BlueOf(first->GetDisplay()), 10);
    EXPECT_EQ(BlueOf(second->GetDisplay()), 200);
    EXPECT_EQ(first->GetDisplay()->GetWidth(), 100) << "reduced to the window";
    // A later picture of one window leaves the other's alone.
    Send(first, SolidPicture(800, 600, 90, 0, 0));
    // Waits for the value and not just for a valid picture, because the earlier result may still
    // be on display while the new one is being made.
    ASSERT_TRUE(PumpUntil([&] { return BlueOf(first->GetDisplay()) == 90; }));
    EXPECT_EQ(BlueOf(second->GetDisplay()), 200);
}

TEST_F(SurveyWindowTest, ANewSourceReplacesTheRunningReductionWhoseResultNeverShows)
{
    SurveyWindow* survey = Make();
    // Six million pixels against the 60,000 of the next source, so this reduction is likely to be
    // still running when the second one arrives.
    Send(survey, SolidPicture(3000, 2000, 10, 0, 0));
    Send(survey, SolidPicture(300, 200, 250, 0, 0));
    EXPECT_EQ(survey->GetReductionCount(), 2);
    ASSERT_TRUE(PumpUntil([&] { return survey->GetDisplay().IsValid() && !survey->IsReducing(); }));
    // Even with the new picture on display, a late result of the first could still be queued.
    // Waiting for the worker and pumping once more lets it arrive, so that the check below would
    // catch it.
    survey->WaitForReduction();
    Pump();
    EXPECT_EQ(BlueOf(survey->GetDisplay()), 250);
    // Zero is allowed as well: the first reduction may have finished before the second source
    // came.
    EXPECT_LE(survey->GetAbortedCount(), 1);
    // A null source clears the picture and leaves the gradient.
    SendMessage(survey->GetSafeHwnd(), WM_SURVEY_SOURCE, 0, 0);
    EXPECT_FALSE(survey->GetDisplay().IsValid());
    EXPECT_FALSE(survey->GetSource().IsValid());
}

TEST_F(SurveyWindowTest, AKeyGivesTheFocusBackToTheWindowThatHoldsIt)
{
    SurveyWindow* survey = Make();
    survey->show();
    m_parent->setFocusPolicy(Qt::StrongFocus);
    survey->setFocusPolicy(Qt::StrongFocus);
    survey->setFocus();
    // The survey must really hold the focus before the key is sent; otherwise losing it would
    // prove nothing.
    ASSERT_TRUE(PumpUntil([&] { return survey->hasFocus(); }));
    SendMessage(survey->GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_TRUE(PumpUntil([&] { return m_parent->hasFocus(); }));
    EXPECT_FALSE(survey->hasFocus());
}

TEST_F(SurveyWindowTest, TheFrameFollowsTheViewAndADragScrollsItOnlyWhenAsked)
{
    SurveyWindow* survey = Make();
    const HWND window = survey->GetSafeHwnd();
    const SIZE size{200, 100};
    // With a 200 x 100 page, a 100 x 50 view and the scroll (50, 25), the frame runs from 50 / 200
    // to 150 / 200 across and from 25 / 100 to 75 / 100 down.
    SendMessage(window, WM_SURVEY_IMAGE_SIZE, 0, reinterpret_cast<LPARAM>(&size));
    SendMessage(window, WM_SURVEY_VIEW, 0, reinterpret_cast<LPARAM>(m_view->GetSafeHwnd()));
    const POINT max{100, 50};
    const POINT scroll{50, 25};
    SendMessage(window, WM_SURVEY_MAX_SCROLL, 0, reinterpret_cast<LPARAM>(&max));
    SendMessage(window, WM_SURVEY_SCROLL, 0, reinterpret_cast<LPARAM>(&scroll));
    SurveyWindow::Frame frame = survey->GetFrame();
    EXPECT_DOUBLE_EQ(frame.left, 0.25);
    EXPECT_DOUBLE_EQ(frame.right, 0.75);
    EXPECT_DOUBLE_EQ(frame.top, 0.25);
    EXPECT_DOUBLE_EQ(frame.bottom, 0.75);
    // The page is stretched over the whole survey, so 0.25 and 0.75 fall on pixels 25 and 75 in
    // both directions.
    EXPECT_EQ(survey->FrameRect(), QRect(QPoint(25, 25), QPoint(75, 75)));

    // With scrolling off the frame moves but the view is not told.
    SendMessage(window, WM_SURVEY_SCROLL_VIEW, 0, 0);
    QTest::mousePress(survey, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseRelease(survey, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(m_view->scrolledTo.empty());
    EXPECT_DOUBLE_EQ(survey->GetFrame().left, 0.05) << "centred on the point: x 5 of 100 is 10 of the 200";

    SendMessage(window, WM_SURVEY_SCROLL_VIEW, 0, 1);
    // The frame is 50 pixels wide, so centring it on 75 puts its left edge at 50. That is half the
    // page, (100, 50), exactly the largest scroll. Press and release on the same point send one
    // request, not two.
    QTest::mousePress(survey, Qt::LeftButton, {}, QPoint(75, 75));
    QTest::mouseRelease(survey, Qt::LeftButton, {}, QPoint(75, 75));
    ASSERT_EQ(m_view->scrolledTo.size(), 1u);
    EXPECT_EQ(m_view->scrolledTo[0].x, 100) << "x 50 of 100 is half of the view's 200";
    EXPECT_EQ(m_view->scrolledTo[0].y, 50);
}

} // namespace
} // namespace orquil::test
