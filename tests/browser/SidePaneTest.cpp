// The sliding side pane: grip drags bounded by the content window, the width floor, a click on a
// collapsed auto-hide grip, docked and auto-hide resizing, the scheme's gradients and the grip's dots.

#include "BrowserTestSupport.h"
#include "browser/CBasePane.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"

#include <QTest>

namespace orquil::test {
namespace {

class SizeRecordingWnd final : public CWnd {
public:
    ~SizeRecordingWnd() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SIZE)
            sizes.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<LPARAM> sizes;
};

class TestPane final : public CBasePane {
public:
    TestPane(IBrowser* owner, CWnd* content, int leftOffset) : CBasePane(owner, content), m_leftOffset(leftOffset) {}
    ~TestPane() override { DestroyHandle(); }
    int GetLeftOffset() override { return m_leftOffset; }
    BOOL OnPaneMoved(const RECT& rect) override
    {
        moved.push_back(rect);
        return TRUE;
    }
    std::vector<RECT> moved;

private:
    int m_leftOffset;
};

LPARAM PanePoint(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

class SidePaneTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        m_frameWnd.Create({}, RECT{0, 0, 900, 600}, nullptr, 1);
        m_content.Create({}, RECT{100, 0, 700, 600}, &m_frameWnd, 2);
        m_browser.SetFrameWindow(m_frameWnd.GetSafeHwnd());
    }
    std::unique_ptr<TestPane> MakePane(int leftOffset = 0)
    {
        auto pane = std::make_unique<TestPane>(&m_browser, &m_content, leftOffset);
        pane->Create({}, RECT{leftOffset, 0, leftOffset + 200, 600}, &m_content, 3);
        pane->SetWidth(200);
        pane->SetGripRect(RECT{193, 0, 200, 600});
        m_content.sizes.clear();
        return pane;
    }
    void Drag(TestPane& pane, int fromX, int toX)
    {
        SendMessageW(pane.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, PanePoint(fromX, 300));
        const int step = toX < fromX ? -1 : 1;
        for (int x = fromX; x != toX; x += step)
            SendMessageW(pane.GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, PanePoint(x + step, 300));
    }

    CWnd m_frameWnd;
    SizeRecordingWnd m_content;
    FakeBrowserFrame m_browser;
};

TEST_F(SidePaneTest, GripDragsStopAtTheContentBounds)
{
    struct Case {
        int leftOffset;
        int toX;
        int barLeftInFrame;
    };
    // The bar (grip at x 193..200 of the pane) moves with the pointer while the pointer stays in
    // [left offset + 7, content width + 7) of the content window.
    const Case cases[] = {
        {0, -400, 100 + 7 - 3},
        {40, -400, 100 + 40 + 7 - 3},
        {0, 2000, 100 + 606 - 3},
        {0, 300, 100 + 300 - 3},
    };
    for (const Case& c : cases) {
        auto pane = MakePane(c.leftOffset);
        const int grabX = 196;
        Drag(*pane, grabX, c.toX - c.leftOffset);
        ASSERT_TRUE(pane->IsDragging());
        EXPECT_EQ(pane->GetDragBarRect().left, c.barLeftInFrame) << c.leftOffset << " " << c.toX;
        ASSERT_TRUE(pane->GetDragBarOverlay());
        EXPECT_TRUE(pane->GetDragBarOverlay()->IsBarShown());
        SendMessageW(pane->GetSafeHwnd(), WM_LBUTTONUP, 0, PanePoint(0, 300));
        EXPECT_FALSE(pane->IsDragging());
        EXPECT_FALSE(pane->GetDragBarOverlay()->IsBarShown());
        EXPECT_EQ(pane->GetWidth(), pane->GetGripRect().right);
    }
}

TEST_F(SidePaneTest, WidthNeverBelowTheGrip)
{
    auto pane = MakePane();
    struct Case {
        int asked;
        int stored;
    };
    const Case cases[] = {{3, 7}, {-20, 7}, {7, 7}, {8, 8}, {260, 260}};
    for (const Case& c : cases) {
        EXPECT_EQ(pane->SetWidth(c.asked), 7);
        EXPECT_EQ(pane->GetWidth(), c.stored);
    }
    EXPECT_EQ(pane->GetMinWidth(), 7);
}

TEST_F(SidePaneTest, AClickOnACollapsedAutoHideGripExpandsAtOnce)
{
    auto pane = MakePane();
    pane->SetAutoHide(1);
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kCollapseTimer));
    ASSERT_TRUE(pane->IsCollapsed());
    SendMessageW(pane->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, PanePoint(196, 300));
    EXPECT_FALSE(pane->IsDragging());
    EXPECT_TRUE(pane->IsExpanding());
    EXPECT_FALSE(pane->IsCollapsed());
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kExpandTimer));
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kHoverTimer));

    auto docked = MakePane();
    SendMessageW(docked->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, PanePoint(196, 300));
    EXPECT_TRUE(docked->IsDragging());
    EXPECT_FALSE(docked->IsExpanding());
    // A click outside the grip starts nothing.
    auto other = MakePane();
    SendMessageW(other->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, PanePoint(50, 300));
    EXPECT_FALSE(other->IsDragging());
}

TEST_F(SidePaneTest, HoverOnACollapsedGripArmsTheTimerOnce)
{
    auto pane = MakePane();
    pane->SetAutoHide(1);
    SendMessageW(pane->GetSafeHwnd(), WM_MOUSEMOVE, 0, PanePoint(196, 300));
    EXPECT_TRUE(pane->IsHoverArmed());
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kHoverTimer));
}

TEST_F(SidePaneTest, DockedResizeRelaysOutTheWrapperAutoHideMovesOnlyThePane)
{
    auto docked = MakePane();
    Drag(*docked, 196, 246);
    SendMessageW(docked->GetSafeHwnd(), WM_LBUTTONUP, 0, PanePoint(246, 300));
    EXPECT_EQ(docked->GetWidth(), 250);
    ASSERT_EQ(m_content.sizes.size(), 1u);
    EXPECT_EQ(m_content.sizes.front(), PanePoint(600, 600));
    EXPECT_EQ(docked->width(), 200);
}

TEST_F(SidePaneTest, AutoHideResizeMovesThePaneOverTheList)
{
    auto pane = MakePane();
    pane->SetAutoHide(1);
    m_content.sizes.clear();
    pane->SetWidth(260);
    pane->FinishResize();
    EXPECT_TRUE(m_content.sizes.empty());
    EXPECT_EQ(pane->width(), 260);
    ASSERT_EQ(pane->moved.size(), 1u);
    EXPECT_EQ(pane->moved.front().right - pane->moved.front().left, 260);
    EXPECT_EQ(pane->GetRelayoutAfterCollapse(), TRUE);
}

TEST_F(SidePaneTest, SchemeChangeRepaintsTheGradients)
{
    auto pane = MakePane();
    const int scheme = GetColorScheme();
    const int other = GetSchemeColorOf(0, 165) != GetSchemeColorOf(1, 165) ? (scheme == 0 ? 1 : 0) : 2;
    ASSERT_NE(GetSchemeColorOf(scheme, 165), GetSchemeColorOf(other, 165));
    const auto colourAt = [&](int x, int y) { return pane->grab().toImage().pixelColor(x, y); };
    const auto near165 = [](const QColor& colour) {
        const COLORREF value = GetSchemeColor(165);
        return std::abs(colour.red() - GetRValue(value)) <= 1 && std::abs(colour.green() - GetGValue(value)) <= 1 &&
               std::abs(colour.blue() - GetBValue(value)) <= 1;
    };
    EXPECT_TRUE(near165(colourAt(50, 1)));
    SetColorScheme(other);
    EXPECT_TRUE(near165(colourAt(50, 1)));
    const COLORREF grip = GetSchemeColor(167);
    EXPECT_EQ(colourAt(193, 300), QColor(GetRValue(grip), GetGValue(grip), GetBValue(grip)));
    SetColorScheme(scheme);
}

TEST_F(SidePaneTest, TheGripShowsItsDotsAtItsMiddle)
{
    // The 3 by 35 dot strip stands at the grip's middle, one pixel left of its centre line and 17
    // above it; its magenta background lets the gradient through.
    auto pane = MakePane();
    const QImage shot = pane->grab().toImage();
    const int left = (193 + 200) / 2 - 1;
    const int top = 600 / 2 - 17;
    const COLORREF grip = GetSchemeColor(167);
    const struct {
        const char* name;
        int x, y;
        QColor expected;
    } cases[] = {
        {"a dot", left, top + 2, QColor(96, 96, 96)},
        {"its lower right corner", left + 1, top + 3, QColor(96, 96, 96)},
        {"its highlight", left + 2, top + 4, QColor(255, 255, 255)},
        {"the last dot", left, top + 30, QColor(96, 96, 96)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shot.pixelColor(c.x, c.y), c.expected);
    }
    // Between the dots the grip's own colours show, never the mask colour.
    const QColor between = shot.pixelColor(left, top);
    EXPECT_NE(between, QColor(255, 0, 255));
    EXPECT_NE(between, QColor(96, 96, 96));
    EXPECT_EQ(shot.pixelColor(193, top), QColor(GetRValue(grip), GetGValue(grip), GetBValue(grip)));
}

} // namespace
} // namespace orquil::test
