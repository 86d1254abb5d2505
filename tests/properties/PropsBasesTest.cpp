// The scrolling page stacks the applicable tab dialogs, fills the page with a fill dialog,
// restores a scroll position within the content, and wheels in fixed steps; the splitter keeps to
// its limits; the group font falls back to the default for a description without a size.
#include "properties/CPropertyDialog.h"
#include "platform/widgets/CWnd.h"
#include "properties/CPropsScrollingWnd.h"

#include "tests/properties/PropsUiTestSupport.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

namespace {

class FakeTab : public CPropertyDialog {
public:
    FakeTab(int height, bool applicable, QWidget* parent) : CPropertyDialog(nullptr, parent), m_applicable(applicable)
    {
        resize(100, height);
        // Called while the widget still has the height given by the test. During construction the
        // call reaches the base version even for a FillTab, whose override is not yet in force.
        GetPreferredHeight();
    }
    void RefreshContent() override {}
    // The selection is ignored; the test decides at construction whether the tab applies.
    BOOL IsApplicable(const CDirRefTable&) override { return m_applicable; }
    bool m_applicable;
};

class FillTab : public FakeTab {
public:
    using FakeTab::FakeTab;
    // -1 asks for the whole page instead of a height of its own.
    int GetPreferredHeight() override { return -1; }
};

class PropsBasesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The numbers in the tests follow from this size: tabs become 200 wide, and content above
        // 300 has to scroll.
        m_page.resize(200, 300);
        m_page.show();
    }
    orquil::test::PropsAppFirst m_app;
    CPropsScrollingWnd m_page{nullptr};
};

TEST_F(PropsBasesTest, ATabThatDoesNotApplyClosesUp)
{
    FakeTab first(100, true, &m_page);
    FakeTab skipped(50, false, &m_page);
    FakeTab last(80, true, &m_page);
    for (FakeTab* tab : {&first, &skipped, &last})
        m_page.AddDialog(tab);
    m_page.AddDialog(&first); // a dialog is stacked once
    m_page.LayoutDialogs(0);
    EXPECT_EQ(m_page.GetDialogs().size(), 3u);
    EXPECT_EQ(first.geometry(), QRect(0, 0, 200, 100));
    EXPECT_TRUE(skipped.isHidden());
    // The last tab starts at 100, directly below the first; the 50 of the skipped tab leave no
    // gap.
    EXPECT_EQ(last.geometry(), QRect(0, 100, 200, 80));
    // 100 + 80 fits into the page height of 300, hence no scroll bar.
    EXPECT_EQ(m_page.GetContentHeight(), 180);
    EXPECT_FALSE(m_page.HasVerticalScroll());
}

TEST_F(PropsBasesTest, AFillTabTakesThePageWithoutAScrollBar)
{
    FillTab fill(10, true, &m_page);
    m_page.AddDialog(&fill);
    m_page.LayoutDialogs(0);
    // The tab gets the page height of 300 less 5, and its own height of 10 plays no part.
    EXPECT_EQ(fill.geometry(), QRect(0, 0, 200, 295));
    // The -1 of the fill tab stands as the content height too, so there is nothing to scroll.
    EXPECT_EQ(m_page.GetContentHeight(), -1);
    EXPECT_FALSE(m_page.HasVerticalScroll());
}

TEST_F(PropsBasesTest, RestoredPositionsStayWithinTheContent)
{
    FakeTab tall(1000, true, &m_page);
    struct Case {
        int restore, position;
    };
    // Page 300 over content 1000: the farthest position is 1000 - 300.
    const Case cases[] = {{200, 200}, {5000, 700}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restore);
        // Emptying the page makes the next layout see a new total, and only then does the restore
        // position count. The later layout without this step ignores its 400.
        m_page.ClearDialogs();
        m_page.AddDialog(&tall);
        m_page.LayoutDialogs(c.restore);
        EXPECT_EQ(m_page.GetScrollPos(), c.position);
        EXPECT_EQ(tall.y(), -c.position) << "the dialog moves with the content";
    }
    // An unchanged total keeps the position and ignores the restore position.
    m_page.SetScrollPos(120);
    m_page.LayoutDialogs(400);
    EXPECT_EQ(m_page.GetScrollPos(), 120);

    // Content that fits: the restore position gives 0.
    FakeTab small(100, true, &m_page);
    // Replacing the tall tab changes the total from 1000 to 100, so the 200 is considered and then
    // cut to 0.
    m_page.ClearDialogs();
    m_page.AddDialog(&small);
    m_page.LayoutDialogs(200);
    EXPECT_EQ(m_page.GetScrollPos(), 0);
}

TEST_F(PropsBasesTest, WheelAndScrollCodesMoveByTheirSteps)
{
    FakeTab tall(1000, true, &m_page);
    m_page.AddDialog(&tall);
    m_page.LayoutDialogs(0);
    struct Case {
        const char* name;
        std::function<void()> act;
        int position;
    };
    // Each case starts where the one before ended. A wheel turn moves 35 whether the delta is 120
    // or 240, so only its sign matters. A line moves 12 (35 to 47) and a page 300 (47 to 347).
    // From 10, the first line up would give -2 and stops at 0.
    const Case cases[] = {
        {"wheel -240", [&] { m_page.OnWheel(-240); }, 35},
        {"wheel -120", [&] { m_page.OnWheel(-120); }, 70},
        {"wheel +240", [&] { m_page.OnWheel(240); }, 35},
        {"wheel 0", [&] { m_page.OnWheel(0); }, 35},
        {"line down", [&] { m_page.OnVScroll(SB_LINEDOWN); }, 47},
        {"page down", [&] { m_page.OnVScroll(SB_PAGEDOWN); }, 347},
        {"bottom", [&] { m_page.OnVScroll(SB_BOTTOM); }, 701},
        {"thumb track", [&] { m_page.OnVScroll(SB_THUMBTRACK, 10); }, 10},
        {"line up past the top", [&] { m_page.OnVScroll(SB_LINEUP); m_page.OnVScroll(SB_LINEUP); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(m_page.GetScrollPos(), c.position);
        EXPECT_EQ(tall.y(), -c.position);
    }
}

TEST_F(PropsBasesTest, SplitterKeepsToItsLimits)
{
    QWidget parent;
    parent.resize(300, 200);
    CSplitterControl splitter;
    // At 4 wide and 200 high the bar is taller than wide and counts as vertical, so MoveTo is
    // judged by x.
    ASSERT_TRUE(splitter.Create(QRect(100, 0, 4, 200), &parent));
    ASSERT_TRUE(splitter.IsVertical());
    std::vector<int> notices;
    // The notices are collected to show that one is sent for a change of position and not for each
    // call.
    splitter.onMoved = [&](int position) { notices.push_back(position); };
    splitter.minimumPosition = 20;
    splitter.farMargin = 30;
    struct Case {
        int to, position;
    };
    // The parent is 300 wide and the far margin 30, so 500 stops at 270; 5 is raised to the
    // minimum of 20. The second 150 changes nothing and sends no notice.
    const Case cases[] = {{500, 270}, {5, 20}, {150, 150}, {150, 150}};
    for (const Case& c : cases) {
        splitter.MoveTo(QPoint(c.to, 0));
        EXPECT_EQ(splitter.GetPosition(), c.position) << c.to;
    }
    EXPECT_EQ(notices, (std::vector<int>{270, 20, 150})) << "no notice without a move";
    // With a maximum set, the nearer limit wins: 260 would pass the margin's 270 but stops at 200.
    splitter.maximumPosition = 200;
    splitter.MoveTo(QPoint(260, 0));
    EXPECT_EQ(splitter.GetPosition(), 200);

    // At its home position with no maximum, a double-click leaves it there without a notice.
    splitter.maximumPosition = -1;
    splitter.SetHomePosition(200);
    notices.clear();
    QTest::mouseDClick(&splitter, Qt::LeftButton);
    EXPECT_EQ(splitter.GetPosition(), 200);
    EXPECT_TRUE(notices.empty());
    // Now home differs from the current 200, so the same double-click moves the splitter.
    splitter.SetHomePosition(40);
    QTest::mouseDClick(&splitter, Qt::LeftButton);
    EXPECT_EQ(splitter.GetPosition(), 40);
}

TEST_F(PropsBasesTest, GroupFontFromItsDescription)
{
    struct Case {
        std::u16string text;
        QString family;
        int points; // -1 for the default font
    };
    // A space after the comma is accepted. A missing size, one that is no number and a size of 0
    // each give the default font, and the family name is then dropped too.
    const Case cases[] = {
        {u"DejaVu Sans,9", QStringLiteral("DejaVu Sans"), 9},
        {u"DejaVu Serif, 12", QStringLiteral("DejaVu Serif"), 12},
        {u"No size", QString(), -1},
        {u"Bad,x", QString(), -1},
        {u"Zero,0", QString(), -1},
        {u"", QString(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        const QFont font = CPropsGroup::FontFromDescription(c.text);
        if (c.points < 0) {
            EXPECT_EQ(font, QFont());
        } else {
            EXPECT_EQ(font.family(), c.family);
            EXPECT_EQ(font.pointSize(), c.points);
        }
    }
}

} // namespace
