// The grouped list through a small subclass with groups: layout per view mode, scrolling, the
// selection model under mouse and keys, group buttons, the contents pop-up and painting.

#include "ui/CGroupingListCtrl.h"

#include "ControlsTestApp.h"
#include "platform/gdi/CDC.h"

#include "ui/CGroupingButton.h"
#include "ui/CGroupingListHeaderCtrl.h"
#include "ui/CTOCWnd.h"
#include "ui/ColorSchemes.h"
#include "tests/support/GroupedListRows.h"
#include "tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Groups of the given sizes, titled "Group n", recording what the control posts to itself.
class TestGroupedList : public CGroupingListCtrl {
public:
    // Builds the row table the way the control expects it: one header row before the items of each
    // group. Sizes {5, 3, 4} give 12 items and 15 rows with headers at 0, 6 and 10, the row
    // numbers used throughout these tests. The counts and rows must be complete before
    // FinishFilling.
    void Fill(const std::vector<int>& groupSizes, bool expanded = true)
    {
        DeleteAllItems();
        m_grouped = 1;
        m_groupCount = static_cast<int>(groupSizes.size());
        m_itemCount = 0;
        for (int size : groupSizes)
            m_itemCount += size;
        m_rowCount = m_itemCount + m_groupCount;
        m_rows = orquil::test::GroupedListRows(groupSizes, expanded);
        FinishFilling();
    }

    BOOL GetGroupName(int group, std::u16string& name) override
    {
        // One digit is used, so titles repeat after ten groups: group 12 is also "Group 2".
        name = u"Group " + std::u16string(1, static_cast<char16_t>(u'0' + group % 10));
        return TRUE;
    }

    // Notes the messages of interest and then passes each one on, so the control behaves as it
    // would without the recording.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == GLM_SELCHANGED)
            selChanged.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
        if (message == GLM_BEGINDRAG) {
            ++dragsBegun;
            // The image is taken while the message is being handled, when the pressed row and the
            // cursor position of the drag are current.
            dragImage = MakeDragImage(&dragHotSpot);
        }
        if (message == GLM_VISIBLERANGECHANGED)
            ++rangeChanges;
        if (message == GLM_VISIBLERANGEPOSTED)
            ++rangeNotices;
        if (message == WM_DRAWITEM) {
            // The structure belongs to the sender and is valid during this call, so its rectangle
            // is copied out.
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            headerRemainders.push_back(item->rcItem);
            EXPECT_EQ(item->CtlType, ODT_GROUPINGHEADER);
        }
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    }

    // Records the row before the normal drawing, in drawing order and with repeats, so tests can
    // tell both which rows were painted and how often.
    void DrawItem(CDC* dc, const RECT& rect, int row) override
    {
        drawnRows.push_back(row);
        CGroupingListCtrl::DrawItem(dc, rect, row);
    }

    /// What the list paints into an image of its own, as a drag image does.
    QImage PaintIntoImage()
    {
        // Same size as the window, so a pixel here can be compared with the same pixel of a window
        // shot.
        QImage image(size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        CDC dc(&image);
        OnPaint(&dc);
        return image;
    }

    /// One run of items without groups.
    void FillFlat(int items)
    {
        // Without headers the row number and the item index are the same, and both counts are
        // equal. Assigning fresh Item_Tag values also clears any selection or focus left in old
        // rows.
        DeleteAllItems();
        m_grouped = 0;
        m_groupCount = 0;
        m_itemCount = m_rowCount = items;
        m_rows.assign(static_cast<std::size_t>(items), Item_Tag{});
        for (int i = 0; i < items; ++i) {
            m_rows[static_cast<std::size_t>(i)].type = GLC_ITEM;
            m_rows[static_cast<std::size_t>(i)].visible = 1;
            m_rows[static_cast<std::size_t>(i)].itemIndex = i;
        }
        FinishFilling();
    }

    // Row and new state from each GLM_SELCHANGED, with state 0 for a row that was deselected.
    std::vector<std::pair<int, int>> selChanged;
    std::vector<RECT> headerRemainders;
    std::vector<int> drawnRows;
    QImage dragImage;
    QPoint dragHotSpot;
    int dragsBegun = 0;
    // Counts the message sent at once for each change of the visible range, while `rangeNotices`
    // counts the posted one, which several scrolls can share.
    int rangeChanges = 0;
    int rangeNotices = 0;
};

// A shown and filled list with settled layout. Animation is off, so toggling a group finishes at
// once unless a test turns it on. The default height of 2000 shows all rows without a scroll bar.
struct ListScene {
    explicit ListScene(int width = 340, int height = 2000, std::vector<int> groups = {5, 3, 4})
    {
        // Qt needs the application object before the first widget is built.
        orquil::test::ControlsApp();
        list = std::make_unique<TestGroupedList>();
        list->Create(RECT{0, 0, width, height}, nullptr, 1);
        list->EnableAnimation(false);
        list->show();
        list->Fill(groups);
        // Handles what creation, showing and filling left in the queue, so a test starts from a
        // quiet list.
        orquil::test::DrainPostedMessages();
    }
    std::unique_ptr<TestGroupedList> list;
};

// Copies the control's own set type into a std::set, which tests can compare with a literal.
std::set<int> SelectedRowsOf(const CGroupingListCtrl& list)
{
    return {list.GetSelectedSet().begin(), list.GetSelectedSet().end()};
}

// The invariants every selection change keeps.
void ExpectConsistent(const CGroupingListCtrl& list)
{
    // The selection is stored three times: as a bit in each row, as the set of selected rows and
    // as a count in each group's header. All three are worked out again from the row bits and must
    // agree. Headers are never selected, and at most one row has the focus and one is hot.
    std::set<int> selectedBits;
    int focused = 0;
    int hot = 0;
    for (int r = 0; r < list.GetRowCount(); ++r) {
        const Item_Tag& t = list.GetRow(r);
        if (t.state & GLC_STATE_SELECTED) {
            selectedBits.insert(r);
            EXPECT_EQ(t.type, GLC_ITEM) << "row " << r;
        }
        focused += (t.state & GLC_STATE_FOCUSED) ? 1 : 0;
        hot += (t.state & GLC_STATE_HOT) ? 1 : 0;
        if (t.type == GLC_HEADER) {
            int count = 0;
            // A group's items follow its header directly: header 6 with groupSize 3 owns rows 7 to
            // 9.
            for (int i = r + 1; i <= r + t.groupSize; ++i)
                count += (list.GetRow(i).state & GLC_STATE_SELECTED) ? 1 : 0;
            EXPECT_EQ(t.groupSelected, count) << "header " << r;
        }
    }
    EXPECT_EQ(selectedBits, SelectedRowsOf(list));
    EXPECT_LE(focused, 1);
    EXPECT_LE(hot, 1);
}

QPoint CentreOf(const CGroupingListCtrl& list, int row)
{
    RECT r;
    // TRUE asks for the rectangle as it lies in the window after scrolling, which is what a mouse
    // position needs. The layout test passes FALSE for the position in the content.
    list.GetItemRect(row, &r, TRUE);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The expected rectangles follow from 75-pixel cells and 30-pixel headers. At width 340 four cells
// fit, so row 5 wraps to a second line and the next header starts at 30 + 2 * 75 = 180. At 160 two
// fit, which wraps row 3, and at 60 the count is held at one. Headers take a cell like any row in
// mode 5 and a line like any row in mode 2.
TEST(GroupingListTest, RowsAreLaidOutPerViewModeAndWidth)
{
    struct Case {
        int mode;
        int width;
        int row;
        RECT expected;
    } cases[] = {
        {0, 340, 0, {0, 0, 340, 30}},                                     // header across the client
        {0, 340, 1, {0, 30, 75, 105}},                                    // first cell
        {0, 340, 4, {225, 30, 300, 105}},                                 // fourth column
        {0, 340, 5, {0, 105, 75, 180}},                                   // second line
        {0, 340, 6, {0, 180, 340, 210}},                                  // next header after two lines
        {0, 160, 3, {0, 105, 75, 180}},                                   // two columns
        {0, 60, 2, {0, 105, 75, 180}},                                    // at least one column
        {6, 340, 1, {0, 30, 340, 90}},                                    // one line per row, client wide
        {6, 100, 1, {0, 30, 150, 90}},                                    // at least 150 wide
        {1, 340, 0, {0, 20, 340, 50}},                                    // below the column header
        {1, 340, 1, {0, 50, 75, 125}},    {5, 340, 2, {150, 0, 225, 75}}, // one strip, headers included
        {2, 340, 1, {0, 18, 53, 36}},                                     // columns of 18-pixel rows
    };
    for (const auto& c : cases) {
        // Tall enough that no vertical bar takes width away from the cells.
        ListScene scene(c.width, 2000);
        scene.list->SetViewMode(c.mode);
        scene.list->resize(c.width, 2000);
        orquil::test::DrainPostedMessages();
        RECT r;
        ASSERT_TRUE(scene.list->GetItemRect(c.row, &r, FALSE));
        EXPECT_EQ(r, c.expected) << "mode " << c.mode << " width " << c.width << " row " << c.row << ": " << r.left
                                 << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// Refused requests report it and leave the old value. An unknown mode gives -1, and item sizes
// need both sides above zero. Mode 2 refuses a new item size altogether, even a positive one.
TEST(GroupingListTest, ViewModeAndSizeRequestsOutsideTheRulesChangeNothing)
{
    ListScene scene;
    EXPECT_EQ(scene.list->SetViewMode(7), -1);
    EXPECT_EQ(scene.list->GetViewMode(), 0);
    EXPECT_EQ(scene.list->SetViewMode(0), 0);
    EXPECT_FALSE(scene.list->SetItemSize(0, 40));
    EXPECT_FALSE(scene.list->SetItemSize(40, 0));
    EXPECT_FALSE(scene.list->SetItemSize(-5, 40));
    EXPECT_TRUE(scene.list->SetItemSize(100, 50));
    RECT r;
    scene.list->GetItemRect(1, &r, FALSE);
    EXPECT_EQ(r.right - r.left, 100);
    scene.list->SetViewMode(2);
    EXPECT_FALSE(scene.list->SetItemSize(10, 10));
    const int margin = scene.list->GetItemMargin();
    scene.list->SetViewMode(0);
    // Neither 0 nor 1000 is accepted as a margin, so it still reads 10 afterwards.
    scene.list->SetItemMargin(0);
    scene.list->SetItemMargin(1000);
    EXPECT_EQ(scene.list->GetItemMargin(), 10);
    (void)margin;
}

TEST(GroupingListTest, TheScrollBarShowsWhenTheContentIsAsTallAsTheClient)
{
    // Mode 6: three 30-pixel headers and twelve 60-pixel rows, 810 pixels whatever the width.
    ListScene scene(300, 900);
    scene.list->SetViewMode(6);
    scene.list->resize(300, 810);
    orquil::test::DrainPostedMessages();
    // The bar appears at equality and not just when the content is taller. At a client height of
    // 810 maximum and page are both 810, which leaves nothing to scroll; one pixel more hides the
    // bar and sets the range back to 0.
    EXPECT_EQ(scene.list->GetContentExtent(), 810);
    EXPECT_TRUE(scene.list->IsVertScrollBarVisible());
    EXPECT_EQ(scene.list->GetVertMaximum(), 810);
    EXPECT_EQ(scene.list->GetVertPage(), 810);
    scene.list->resize(300, 811);
    orquil::test::DrainPostedMessages();
    EXPECT_FALSE(scene.list->IsVertScrollBarVisible());
    EXPECT_EQ(scene.list->GetVertMaximum(), 0);
}

// A distance of 7 is jumped in one frame, while 8 is already divided. Over 300 the steps grow and
// shrink again: 19, 48, 83, 83, 49, 18. Scrolling back uses the same offsets downwards, 400 - 19 =
// 381 and 400 - 67 = 333. The last frame is the target itself, even when the one before had
// reached it.
TEST(GroupingListTest, SmoothScrollingAcceleratesDeceleratesAndEndsOnTarget)
{
    struct Case {
        int from;
        int to;
        std::vector<int> positions;
    } cases[] = {
        {0, 7, {7}},
        {0, 8, {4, 8, 8}},
        {0, 300, {19, 67, 150, 233, 282, 300}},
        {400, 100, {381, 333, 250, 167, 118, 100}},
    };
    for (const auto& c : cases) {
        ListScene scene(300, 200);
        scene.list->SetViewMode(6);
        scene.list->resize(300, 200);
        // Moves to the start before the hook is set, so these frames are not recorded.
        scene.list->SmoothScrollTo(c.from);
        std::vector<int> seen;
        scene.list->scrollFrameHook = [&](int p) { seen.push_back(p); };
        // The scroll has run to its end when the call returns, so the frames can be compared
        // straight away.
        scene.list->SmoothScrollTo(c.to);
        EXPECT_EQ(seen, c.positions) << c.from << " -> " << c.to;
        EXPECT_EQ(scene.list->GetVertPosition(), c.to);
    }
}

// The steps act on one list and each starts from the selection, focus and anchor the last one
// left, so their order matters. Focus is checked with the selection because the two part company:
// a click on a header selects its group but leaves the focus on the item that had it.
TEST(GroupingListTest, MouseKeysAndWheelKeepTheSelectionConsistent)
{
    ListScene scene(340, 2000);
    TestGroupedList& list = *scene.list;
    using Mods = Qt::KeyboardModifiers;
    enum Kind { Click, Press, Release, Move, Key, Wheel, Marquee };
    // `selected` and `focus` are the state after the step. `row` is used by mouse steps and `key`
    // by key steps.
    struct Step {
        const char* name;
        Kind kind;
        int row; // row to act on (-1: empty space)
        Mods mods;
        int key;
        std::set<int> selected;
        // The ctrl-click on row 2 removes it but leaves the anchor there, so the shift-click on 7
        // takes 2 to 7 without header 6. Pressing the selected row 4 must keep the selection,
        // since a drag may follow; the release without a drag narrows it. From row 4 in the fourth
        // column, Down finds just row 5 on the next line and takes it.
        int focus;
    } steps[] = {
        {"click an item", Click, 2, Qt::NoModifier, 0, {2}, 2},
        {"ctrl-click adds", Click, 4, Qt::ControlModifier, 0, {2, 4}, 4},
        {"ctrl-click removes", Click, 2, Qt::ControlModifier, 0, {4}, 2},
        {"shift-click extends from the anchor", Click, 7, Qt::ShiftModifier, 0, {2, 3, 4, 5, 7}, 2},
        {"press a selected item keeps the selection", Press, 4, Qt::NoModifier, 0, {2, 3, 4, 5, 7}, 4},
        {"release narrows to the pending row", Release, 4, Qt::NoModifier, 0, {4}, 4},
        {"header click selects its group", Click, 6, Qt::NoModifier, 0, {7, 8, 9}, 4},
        {"header click again clears", Click, 6, Qt::NoModifier, 0, {}, 4},
        {"down to a shorter line takes its last item", Key, -1, Qt::NoModifier, Qt::Key_Down, {5}, 5},
        {"right skips the next group's header", Key, -1, Qt::NoModifier, Qt::Key_Right, {7}, 7},
        {"shift+left extends from the anchor", Key, -1, Qt::ShiftModifier, Qt::Key_Left, {5, 7}, 5},
        {"home goes to the first item", Key, -1, Qt::NoModifier, Qt::Key_Home, {1}, 1},
        {"end goes to the last row", Key, -1, Qt::NoModifier, Qt::Key_End, {14}, 14},
        {"ctrl+space toggles the focus row", Key, -1, Qt::ControlModifier, Qt::Key_Space, {}, 14},
        {"space adds the focus row", Key, -1, Qt::NoModifier, Qt::Key_Space, {14}, 14},
        {"shift+wheel does nothing", Wheel, -1, Qt::ShiftModifier, 0, {14}, 14},
        {"a 2x2 marquee changes nothing", Marquee, 2, Qt::NoModifier, 0, {14}, 14},
        {"a plain click on empty space clears", Click, -1, Qt::NoModifier, 0, {}, 14},
    };
    // Right of the fourth column, which ends at 300, and below the header, which ends at 30, so no
    // row is hit.
    const QPoint emptySpace(320, 40);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const QPoint at = s.row >= 0 ? CentreOf(list, s.row) : emptySpace;
        switch (s.kind) {
        case Click: QTest::mouseClick(&list, Qt::LeftButton, s.mods, at); break;
        case Press: QTest::mousePress(&list, Qt::LeftButton, s.mods, at); break;
        case Release: QTest::mouseRelease(&list, Qt::LeftButton, s.mods, at); break;
        case Move: QTest::mouseMove(&list, at); break;
        case Key: QTest::keyClick(&list, static_cast<Qt::Key>(s.key), s.mods); break;
        case Wheel: {
            // One wheel notch down, built by hand to carry the modifier.
            QWheelEvent wheel(QPointF(at), QPointF(list.mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              s.mods, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&list, &wheel);
            break;
        }
        case Marquee: {
            const QPoint start(320, 300);
            QTest::mousePress(&list, Qt::LeftButton, s.mods, start);
            // Built by hand so that the move carries the left button as held, which marks it as a
            // drag. Two pixels each way are too few to count as a marquee.
            QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(2, 2)), QPointF(list.mapToGlobal(start)),
                             Qt::NoButton, Qt::LeftButton, s.mods);
            QApplication::sendEvent(&list, &move);
            QTest::mouseRelease(&list, Qt::LeftButton, s.mods, start + QPoint(2, 2));
            break;
        }
        }
        // Posted messages must have been handled before the selection is compared.
        orquil::test::DrainPostedMessages();
        EXPECT_EQ(SelectedRowsOf(list), s.selected);
        EXPECT_EQ(list.GetFocusRow(), s.focus);
        ExpectConsistent(list);
    }
}

TEST(GroupingListTest, CtrlClickOnASelectedItemReportsTheDeselectedRow)
{
    ListScene scene;
    TestGroupedList& list = *scene.list;
    QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, CentreOf(list, 3));
    orquil::test::DrainPostedMessages();
    // Drops the notices of the first click, so the last one recorded can only come from the
    // ctrl-click.
    list.selChanged.clear();
    QTest::mouseClick(&list, Qt::LeftButton, Qt::ControlModifier, CentreOf(list, 3));
    orquil::test::DrainPostedMessages();
    ASSERT_FALSE(list.selChanged.empty());
    // The row comes with state 0, which tells the owner that it was taken out of the selection.
    EXPECT_EQ(list.selChanged.back(), std::make_pair(3, 0));
}

TEST(GroupingListTest, MovingAPressedSelectionMoreThanFivePixelsStartsADrag)
{
    ListScene scene;
    TestGroupedList& list = *scene.list;
    // The pressed row must already be selected: the press then keeps all three rows, ready to be
    // dragged together.
    list.SelectRange(1, 3, TRUE, TRUE);
    const QPoint at = CentreOf(list, 2);
    QTest::mousePress(&list, Qt::LeftButton, Qt::NoModifier, at);
    // Moves of 3 and 5 pixels don't start a drag and 6 does, so the limit is more than five. The
    // count also shows that the drag begins once.
    for (int dx : {3, 5, 6}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(dx, 0)), QPointF(list.mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &move);
        EXPECT_EQ(list.dragsBegun, dx > 5 ? 1 : 0) << dx;
    }
    // The drag image shows the pressed row on a clear ground, held where the cursor held the row.
    RECT row;
    list.GetItemRect(2, &row, TRUE);
    // The hot spot is measured from the row's corner to the cursor where the drag began, not where
    // the button went down. Row 2 spans (75, 30) to (150, 105) with its centre at (112, 67), so
    // the result is (118 - 75, 67 - 30) = (43, 37).
    EXPECT_EQ(list.dragHotSpot, at + QPoint(6, 0) - QPoint(row.left, row.top));
    ASSERT_FALSE(list.dragImage.isNull());
    EXPECT_EQ(qAlpha(list.dragImage.pixel(0, 0)), 0);
    const int margin = list.GetItemMargin();
    EXPECT_EQ(list.dragImage.pixel(margin, margin), qRgb(0, 0, 0)) << "the row's frame";
    // After a drag the release must not narrow the selection to the pressed row, as it does after
    // a plain press.
    QTest::mouseRelease(&list, Qt::LeftButton, Qt::NoModifier, at + QPoint(6, 0));
    orquil::test::DrainPostedMessages();
    EXPECT_EQ(SelectedRowsOf(list), (std::set<int>{1, 2, 3}));
    ExpectConsistent(list);
}

// Meeting an item is enough; it need not lie wholly inside. The marquee runs from (320, 40) back
// to the centre of row 3 at (187, 67), which cuts row 3 (150 to 225) and crosses row 4 (225 to
// 300). Rows 1 and 2 end left of it.
TEST(GroupingListTest, AMarqueeSelectsTheItemsItMeets)
{
    ListScene scene;
    TestGroupedList& list = *scene.list;
    const QPoint start(320, 40);
    QTest::mousePress(&list, Qt::LeftButton, Qt::NoModifier, start);
    const QPoint end = CentreOf(list, 3);
    QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(list.mapToGlobal(end)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&list, &move);
    QTest::mouseRelease(&list, Qt::LeftButton, Qt::NoModifier, end);
    orquil::test::DrainPostedMessages();
    EXPECT_EQ(SelectedRowsOf(list), (std::set<int>{3, 4}));
    ExpectConsistent(list);
}

TEST(GroupingListTest, TheSelectedRowsWalkAndSearchAsAnOrderedSetOfRows)
{
    // Rows on both sides of word edges, the first and the last of a word, and a long gap.
    CSelectedRows rows;
    // A std::set goes through the same changes and gives the expected answer to each question.
    std::set<int> reference;
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.begin(), rows.end());
    EXPECT_EQ(rows.rbegin(), rows.rend());
    EXPECT_FALSE(rows.insert(-1));
    // Inserted out of order on purpose, since walking must still give ascending rows. A negative
    // row was refused above, and a second insert of the same row reports false.
    for (int row : {0, 63, 64, 65, 127, 128, 5000, 191, 1}) {
        EXPECT_TRUE(rows.insert(row));
        reference.insert(row);
    }
    EXPECT_FALSE(rows.insert(64)) << "a row already there";
    EXPECT_EQ(rows.erase(65), 1u);
    EXPECT_EQ(rows.erase(66), 0u);
    // A row far beyond anything stored must be treated as absent, not looked up.
    EXPECT_EQ(rows.erase(100000), 0u);
    reference.erase(65);
    // Compares size, both walking directions, membership and both searches with the reference. The
    // probes include rows held, their neighbours, a negative row and rows past the last one.
    const auto check = [&] {
        EXPECT_EQ(rows.size(), reference.size());
        EXPECT_EQ(std::vector<int>(rows.begin(), rows.end()), std::vector<int>(reference.begin(), reference.end()));
        EXPECT_EQ(std::vector<int>(rows.rbegin(), rows.rend()), std::vector<int>(reference.rbegin(), reference.rend()));
        for (int row : {-5, 0, 1, 2, 62, 63, 64, 65, 126, 127, 128, 129, 191, 192, 4999, 5000, 5001, 9000}) {
            EXPECT_EQ(rows.count(row), reference.count(row)) << row;
            const auto lower = reference.lower_bound(row);
            const auto upper = reference.upper_bound(row);
            // Iterators of two different containers can't be compared, so each is reduced to its
            // row, or to -1 at the end.
            EXPECT_EQ(rows.lower_bound(row) == rows.end() ? -1 : *rows.lower_bound(row),
                      lower == reference.end() ? -1 : *lower)
                << row;
            EXPECT_EQ(rows.upper_bound(row) == rows.end() ? -1 : *rows.upper_bound(row),
                      upper == reference.end() ? -1 : *upper)
                << row;
        }
    };
    check();
    // Stepping back from the end must find the last row and then cross the empty stretch between
    // 5000 and 191 in one step.
    auto last = rows.end();
    EXPECT_EQ(*--last, 5000);
    EXPECT_EQ(*--last, 191);
    // Taking out the smallest row makes begin() look for the next one, here row 1.
    rows.erase(0);
    reference.erase(0);
    check();
    rows.clear();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.count(63), 0u);
    EXPECT_EQ(rows.begin(), rows.end());
}

// Twelve is the number of items; the three headers are not counted. Inverting a full selection
// therefore leaves nothing, and a search from -1, before the first row, finds nothing.
TEST(GroupingListTest, SelectAllOfAGroupedList)
{
    ListScene scene;
    scene.list->SelectAll();
    EXPECT_EQ(scene.list->GetSelectedCount(), 12);
    ExpectConsistent(*scene.list);
    scene.list->InvertSelection();
    EXPECT_EQ(scene.list->GetSelectedCount(), 0);
    ExpectConsistent(*scene.list);
    EXPECT_EQ(scene.list->GetNextSelectedItem(-1), -1);
}

TEST(GroupingListTest, RowsOutsideTheTableInMessagesDoNothing)
{
    ListScene scene(300, 200);
    scene.list->SetViewMode(6);
    const int position = scene.list->GetVertPosition();
    // The values are -1 turned into a huge unsigned number, 15 as the first row past the table's
    // last row 14, and one far beyond. Each must be refused before it is used as an index.
    for (WPARAM row : {static_cast<WPARAM>(-1), static_cast<WPARAM>(15), static_cast<WPARAM>(100000)}) {
        SendMessageW(scene.list->GetSafeHwnd(), GLM_REDRAWITEM, row, 0);
        SendMessageW(scene.list->GetSafeHwnd(), GLM_SCROLLTOITEM, row, 0);
    }
    EXPECT_EQ(scene.list->GetVertPosition(), position);
    SendMessageW(scene.list->GetSafeHwnd(), GLM_SCROLLTOITEM, 6, 0);
    // A row inside the table does scroll. Header 6 follows a header of 30 and five rows of 60, so
    // its top is at 330, within the scroll range of 810 - 200 = 610.
    EXPECT_EQ(scene.list->GetVertPosition(), 6 * 0 + scene.list->GetRow(6).rc.top);
}

// The content is 810 pixels in a view of 200, so both ends can be reached. The previous button is
// off at the top, and the next button goes off at the bottom although the last header is not the
// top row there.
TEST(GroupingListTest, GroupButtonsAreDisabledAtTheEnds)
{
    ListScene scene(300, 200);
    TestGroupedList& list = *scene.list;
    list.SetViewMode(6);
    list.resize(300, 200);
    orquil::test::DrainPostedMessages();
    CGroupingButton* previous = list.GetGroupButton(1);
    CGroupingButton* next = list.GetGroupButton(3);
    ASSERT_TRUE(previous && next);
    EXPECT_TRUE(previous->isVisible());
    EXPECT_FALSE(previous->IsEnabled());
    EXPECT_TRUE(next->IsEnabled());
    SendMessageW(list.GetSafeHwnd(), GLM_NEXTGROUP, 0, 0);
    EXPECT_EQ(list.GetFirstVisibleRow(), 6);
    EXPECT_TRUE(previous->IsEnabled());
    // Row 14 can't reach the top of the view; the scroll stops at the end of the range, where no
    // further group can be brought up.
    list.ScrollItemToTop(list.GetRowCount() - 1, FALSE, FALSE);
    EXPECT_FALSE(next->IsEnabled());
    // From the middle of group 2 the previous-group button goes to its header, then to group 1's.
    list.ScrollItemToTop(11, FALSE, FALSE);
    SendMessageW(list.GetSafeHwnd(), GLM_PREVGROUP, 0, 0);
    EXPECT_EQ(list.GetFirstVisibleRow(), 10);
    SendMessageW(list.GetSafeHwnd(), GLM_PREVGROUP, 0, 0);
    EXPECT_EQ(list.GetFirstVisibleRow(), 6);
    const struct {
        int kind;
        int tool;
    } tips[] = {{1, 1}, {2, 2}, {3, 3}};
    // The tool number equals the button's kind, and the hit is tested in the list's own
    // coordinates. A point over the rows gives -1.
    for (const auto& t : tips) {
        const QRect g = list.GetGroupButton(t.kind)->geometry();
        EXPECT_EQ(list.OnToolHitTest(POINT{g.center().x(), g.center().y()}, nullptr), t.tool);
    }
    EXPECT_EQ(list.OnToolHitTest(POINT{5, 5}, nullptr), -1);
    // Content that fits shows neither the bar nor the buttons, and no tips.
    const QPoint where = next->geometry().center();
    list.resize(300, 2000);
    orquil::test::DrainPostedMessages();
    EXPECT_FALSE(previous->isVisible());
    EXPECT_EQ(list.OnToolHitTest(POINT{where.x(), where.y()}, nullptr), -1);
}

TEST(GroupingListTest, ScrollsBeforeTheNoticeIsTakenPostOneNoticeOfTheVisibleRange)
{
    ListScene scene(300, 200);
    TestGroupedList& list = *scene.list;
    list.SetViewMode(6);
    list.resize(300, 200);
    orquil::test::DrainPostedMessages();
    // Counting starts after the queue is empty, so the notices from creating and resizing the list
    // don't count.
    list.rangeNotices = 0;
    const int changes = list.rangeChanges;
    // Each scroll tells its owner at once; the posted notice reads the range when it comes.
    for (int row : {list.GetRowCount() - 1, 11, 6})
        list.ScrollItemToTop(row, FALSE, FALSE);
    // The three scrolls are told three times, but they leave one notice in the queue, which stands
    // for the range after the last of them.
    EXPECT_EQ(list.rangeChanges - changes, 3);
    orquil::test::DrainPostedMessages();
    EXPECT_EQ(list.rangeNotices, 1);
    // Once taken, the next scroll posts again.
    list.ScrollItemToTop(11, FALSE, FALSE);
    orquil::test::DrainPostedMessages();
    EXPECT_EQ(list.rangeNotices, 2);
}

// With five groups the window is as tall as it needs to be. With thirty it stops at 800 and shows
// the two scroll buttons, while the list still holds every group.
TEST(GroupingListTest, TheContentsPopupGrowsWithItsGroups)
{
    struct Case {
        int groups;
        int height;
        bool scrollButtons;
    } cases[] = {{5, 300, false}, {30, 800, true}};
    // A large pretend screen keeps the real or offscreen display's size from limiting the popup's
    // height.
    orquil::widgets::SetVirtualScreenRectForTest(QRect(-2000, -2000, 6000, 6000));
    for (const auto& c : cases) {
        ListScene scene(300, 200, std::vector<int>(static_cast<std::size_t>(c.groups), 1));
        SendMessageW(scene.list->GetSafeHwnd(), GLM_SHOWCONTENTS, 0, 0);
        CTOCWnd* popup = scene.list->GetContentsPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->height(), c.height);
        EXPECT_EQ(popup->width(), 200);
        EXPECT_EQ(popup->GetList()->count(), c.groups);
        EXPECT_EQ(popup->GetUpButton()->isVisible(), c.scrollButtons);
        EXPECT_EQ(popup->GetDownButton()->isVisible(), c.scrollButtons);
        SendMessageW(scene.list->GetSafeHwnd(), GLM_HIDECONTENTS, 0, 0);
        EXPECT_FALSE(popup->isVisible());
    }
    // The setting is global, so it is cleared for the tests that follow.
    orquil::widgets::SetVirtualScreenRectForTest(QRect());
}

TEST(GroupingListTest, PaintingInTheDarkScheme)
{
    // Chosen before the list is built, so that the list starts out in this scheme.
    SetColorScheme(2);
    ListScene scene(340, 400);
    TestGroupedList& list = *scene.list;
    const COLORREF background = GetSchemeColor(87);
    const COLORREF highlight = GetSchemeColor(89);
    list.SetColors(background, GetSchemeColor(88), highlight, highlight);
    QImage shot = list.grab().toImage();
    EXPECT_EQ(shot.pixel(100, 2), qRgb(200, 200, 200)) << "header row";
    // This point is right of the fourth column, so it shows the plain background.
    EXPECT_EQ(shot.pixel(320, 350), qRgb(GetRValue(background), GetGValue(background), GetBValue(background)));
    // The title on the light header is dark, whatever the scheme's (light) text colour.
    int darkest = 255;
    // The darkest pixel of the title's area stands for the text: the fill is a grey of 200, so a
    // value below 64 must come from the letters.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 150; ++x)
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    EXPECT_LT(darkest, 64) << "header title readable on its fill";

    const QPoint start(300, 250);
    QTest::mousePress(&list, Qt::LeftButton, Qt::NoModifier, start);
    const QPoint end(330, 290);
    QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(list.mapToGlobal(end)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&list, &move);
    shot = list.grab().toImage();
    // Alpha 50 of 255 for the highlight and the remaining 205 for the background. Both products
    // are divided and cut off separately, as in the painting: a highlight of 255 over 0 gives
    // exactly 50.
    auto blend = [](int h, int b) { return h * 50 / 255 + b * 205 / 255; };
    EXPECT_EQ(shot.pixel(315, 270), qRgb(blend(GetRValue(highlight), GetRValue(background)),
                                         blend(GetGValue(highlight), GetGValue(background)),
                                         blend(GetBValue(highlight), GetBValue(background))))
        << "marquee at alpha 50";
    // The marquee's left edge is at x = 300, where the frame covers the fill with the full
    // highlight colour.
    EXPECT_EQ(shot.pixel(300, 270), qRgb(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)))
        << "marquee frame";
    QTest::mouseRelease(&list, Qt::LeftButton, Qt::NoModifier, end);

    // FALSE draws the bar and TRUE, further down, takes it away. It stands at the right edge of
    // row 2, and as the rectangle's right is exclusive, this is the first pixel past the row.
    list.DrawInsertionBar(2, FALSE, TRUE);
    RECT r;
    list.GetItemRect(2, &r, TRUE);
    shot = list.grab().toImage();
    EXPECT_EQ(shot.pixel(r.right, (r.top + r.bottom) / 2), qRgb(255, 0, 0));
    list.DrawInsertionBar(2, TRUE, TRUE);
    shot = list.grab().toImage();
    EXPECT_NE(shot.pixel(r.right, (r.top + r.bottom) / 2), qRgb(255, 0, 0));
}

// The list paints straight onto its window's painter, which starts from the window's pen, brush
// and font: the rows and the marquee must come out as the very pixels of a paint into an image.
TEST(GroupingListTest, TheWindowsPaintMatchesAPaintIntoAnImage)
{
    ListScene scene(340, 400);
    TestGroupedList& list = *scene.list;
    for (int mode : {0, 1, 2, 6}) {
        SCOPED_TRACE(mode);
        list.SetViewMode(mode);
        QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        // Both images must have the same pixel format before they are compared.
        const QImage shown = list.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // (-1, -1) means that no pixel differs. Child windows such as the scroll bar and the
        // buttons are left out because the paint into an image draws the list alone.
        EXPECT_EQ(orquil::test::FirstDifferenceOutsideChildren(list, shown, list.PaintIntoImage()), QPoint(-1, -1));
    }
    list.SetViewMode(0);
    const QPoint start(330, 390);
    QTest::mousePress(&list, Qt::LeftButton, Qt::NoModifier, start);
    const QPoint end(120, 200);
    QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(list.mapToGlobal(end)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&list, &move);
    // Without an active marquee the comparison below would pass without testing it.
    ASSERT_TRUE(list.IsMarqueeActive());
    const QImage shown = list.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(orquil::test::FirstDifferenceOutsideChildren(list, shown, list.PaintIntoImage()), QPoint(-1, -1));
    QTest::mouseRelease(&list, Qt::LeftButton, Qt::NoModifier, end);
}

TEST(GroupingListTest, ARepaintOfSomeRowsDrawsOnlyTheRowsItMeets)
{
    ListScene scene(340, 400);
    TestGroupedList& list = *scene.list;
    list.SetViewMode(0);
    // repaint paints before it returns, so the recorded rows are complete on the next line.
    list.repaint();
    std::set<int> all(list.drawnRows.begin(), list.drawnRows.end());
    ASSERT_GT(all.size(), 4u);

    RECT rc;
    list.GetItemRect(2, &rc, TRUE);
    const QRect changed(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    // The expected rows are worked out from the rectangles alone, without help from the painting
    // code.
    std::set<int> meeting;
    for (int row : all) {
        list.GetItemRect(row, &rc, TRUE);
        if (QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top).intersects(changed))
            meeting.insert(row);
    }
    // Makes sure the changed area leaves some rows out; otherwise a full repaint would pass too.
    ASSERT_LT(meeting.size(), all.size());
    list.drawnRows.clear();
    list.repaint(changed);
    EXPECT_EQ(std::set<int>(list.drawnRows.begin(), list.drawnRows.end()), meeting);
    // The set above hides repeats, so the plain count shows that no row was drawn twice.
    EXPECT_EQ(list.drawnRows.size(), meeting.size()) << "each row once";

    // Two rows far apart: not the rows between them.
    const int far = *all.rbegin();
    list.GetItemRect(1, &rc, TRUE);
    // Small patches well inside their rows, so that neither touches a neighbour.
    const QRect first(rc.left + 20, rc.top + 20, 4, 4);
    list.GetItemRect(far, &rc, TRUE);
    const QRect second(rc.left + 20, rc.top + 20, 4, 4);
    list.drawnRows.clear();
    // The region consists of two separate pieces. Painting by its bounding rectangle would also
    // draw the rows in between, which the check rules out.
    list.repaint(QRegion(first).united(second));
    EXPECT_EQ(std::set<int>(list.drawnRows.begin(), list.drawnRows.end()), (std::set<int>{1, far}));

    // The insertion bar redraws the rows around it, each time it moves.
    for (BOOL erase : {FALSE, TRUE}) {
        list.drawnRows.clear();
        list.DrawInsertionBar(2, erase, TRUE);
        std::set<int> drawn(list.drawnRows.begin(), list.drawnRows.end());
        EXPECT_TRUE(drawn.count(2)) << erase;
        EXPECT_FALSE(drawn.count(far)) << erase;
    }
}

// Painting the header sends the list a WM_DRAWITEM for the part right of the last column. Without
// columns this is the whole width from 0; with sections of 80 and 50 it starts at 130 and ends at
// the header's right edge.
TEST(GroupingListTest, TheHeaderAsksTheListToDrawPastItsLastColumn)
{
    ListScene scene(340, 400);
    TestGroupedList& list = *scene.list;
    list.SetViewMode(1);
    list.GetHeader()->grab();
    ASSERT_FALSE(list.headerRemainders.empty());
    EXPECT_EQ(list.headerRemainders.back().left, 0) << "no columns: from the client left";
    auto* model = list.GetHeader()->model();
    model->insertColumns(0, 2);
    list.GetHeader()->resizeSection(0, 80);
    list.GetHeader()->resizeSection(1, 50);
    // Resizing the sections may have painted already, so the record is emptied before the grab
    // that counts.
    list.headerRemainders.clear();
    list.GetHeader()->grab();
    ASSERT_FALSE(list.headerRemainders.empty());
    EXPECT_EQ(list.headerRemainders.back().left, 130);
    EXPECT_EQ(list.headerRemainders.back().right, list.GetHeader()->viewport()->width());
}

TEST(GroupingListTest, ATogglesOffsetsRunBetweenZeroAndTheGroupHeight)
{
    // High enough for the whole content, so the animation is not cut off by the view.
    ListScene scene(340, 600);
    TestGroupedList& list = *scene.list;
    list.EnableAnimation(true);
    ASSERT_TRUE(list.HasAnimationSurfaces());
    std::vector<int> offsets;
    list.animationFrameHook = [&](int offset) { offsets.push_back(offset); };
    // From the header's bottom at 30 to the bottom of row 5 at 180, which is 150.
    const int groupHeight = list.GetRow(5).rc.bottom - list.GetRow(0).rc.bottom; // two lines of 75
    // Closing runs the offset down to 0, and the toggle returns when the last frame is done.
    // Sorted from the back means that it never grows on the way. The next header then sits
    // directly under the first, at 30.
    list.ToggleGroup(0);
    ASSERT_FALSE(offsets.empty());
    EXPECT_EQ(offsets.back(), 0);
    EXPECT_TRUE(std::is_sorted(offsets.rbegin(), offsets.rend()));
    EXPECT_FALSE(list.GetRow(0).expanded);
    EXPECT_EQ(list.GetRow(6).rc.top, 30);
    offsets.clear();
    // Opening the same group runs the other way and must end at the full height.
    list.ToggleGroup(0);
    ASSERT_FALSE(offsets.empty());
    EXPECT_EQ(offsets.back(), groupHeight);
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    // Without surfaces a group opens and closes at once.
    CGroupingListCtrl::ReleaseAnimationSurfacesForAll();
    offsets.clear();
    list.ToggleGroup(0);
    EXPECT_TRUE(offsets.empty());
    // The surfaces were released for all lists, so they are made again for the tests that follow.
    CGroupingListCtrl::RecreateAnimationSurfacesForAll();
}

// When a group is taller than the space below its header, the animation covers just the part that
// can be seen. Twenty items at four cells a line need 5 * 75 = 375 pixels, more than the 300-pixel
// window has room for.
TEST(GroupingListTest, AGroupTallerThanTheWindowOpensAndClosesAsFarAsTheWindowShowsIt)
{
    ListScene scene(340, 300, {20, 3});
    TestGroupedList& list = *scene.list;
    const int groupHeight = list.GetRow(20).rc.bottom - list.GetRow(0).rc.bottom;
    RECT header;
    list.GetItemRect(0, &header, TRUE);
    const int shown = list.ClientHeight() - header.bottom;
    ASSERT_GT(groupHeight, shown);
    // Closed while animation is still off, so the first recorded run is the opening.
    list.ToggleGroup(0);
    ASSERT_FALSE(list.GetRow(0).expanded);
    list.EnableAnimation(true);
    std::vector<int> offsets;
    list.animationFrameHook = [&](int offset) { offsets.push_back(offset); };

    list.ToggleGroup(0);
    ASSERT_FALSE(offsets.empty());
    // The opening stops at the visible height; the rest of the group lies below the window's edge.
    EXPECT_EQ(offsets.back(), shown);
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    // Frames clipped to the window's edge would repeat the same offset and show as a pause in the
    // movement.
    EXPECT_EQ(std::adjacent_find(offsets.begin(), offsets.end()), offsets.end()) << "no frame repeats the last";

    offsets.clear();
    list.ToggleGroup(0);
    ASSERT_FALSE(offsets.empty());
    // The closing must move in its first frame. Counting down from the full height would leave the
    // picture still until the offset came below the visible part.
    EXPECT_LT(offsets.front(), shown);
    EXPECT_EQ(offsets.back(), 0);
    EXPECT_TRUE(std::is_sorted(offsets.rbegin(), offsets.rend()));
}

TEST(GroupingListTest, ClosingTheLastGroupOfAScrolledListScrollsUpWhileTheRowsSlide)
{
    // Mode 6: headers of 30 and rows of 60; the last group (header 10) spans 540 to 810.
    ListScene scene(300, 200);
    TestGroupedList& list = *scene.list;
    list.SetViewMode(6);
    list.resize(300, 200);
    orquil::test::DrainPostedMessages();
    // The top of row 14 is at 750, but the range ends at 810 - 200 = 610.
    list.ScrollItemToTop(14, FALSE, FALSE);
    ASSERT_EQ(list.GetVertPosition(), 610);
    list.EnableAnimation(true);
    std::vector<int> positions;
    std::vector<int> offsets;
    list.scrollFrameHook = [&](int position) { positions.push_back(position); };
    list.animationFrameHook = [&](int offset) { offsets.push_back(offset); };
    list.ToggleGroup(10);
    // Nothing lies below the view, so the group's 200 visible pixels close by scrolling up.
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.rbegin(), positions.rend()));
    EXPECT_LT(positions.front(), 610);
    // The view from 610 to 810 shows 200 pixels of the group's 240, and 610 - 200 = 410. The 40
    // left over are the part above the view.
    EXPECT_EQ(positions.back(), 410);
    EXPECT_EQ(offsets.back(), 40) << "the part of the group above the view is left to the relayout";
    // Without the group's 240 pixels the content is 570 high, so the last possible position is 570
    // - 200 = 370.
    EXPECT_EQ(list.GetVertPosition(), 370) << "the end of the shorter content";

    // At the top of the list the rows below fill the gap: no scrolling.
    ListScene top(300, 200);
    top.list->SetViewMode(6);
    top.list->resize(300, 200);
    orquil::test::DrainPostedMessages();
    top.list->EnableAnimation(true);
    positions.clear();
    top.list->scrollFrameHook = [&](int position) { positions.push_back(position); };
    top.list->ToggleGroup(0);
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(top.list->GetVertPosition(), 0);
}

// The rows a scan of every row finds meeting the view: closed groups' items keep old rectangles
// and take no part.
std::pair<int, int> RowsMeetingTheView(const CGroupingListCtrl& list)
{
    // Row rectangles are in content coordinates, so the view is moved by the scroll position.
    // Edges are exclusive: a row that ends exactly at the top of the view is not in it. The result
    // is {-1, -1} if no row meets the view.
    const int top = list.GetVertPosition();
    const int bottom = top + list.ClientHeight();
    int first = -1, last = -1;
    for (int r = 0; r < list.GetRowCount(); ++r) {
        const Item_Tag& t = list.GetRow(r);
        if (t.visible && t.rc.top < bottom && top < t.rc.bottom && t.rc.left < list.width() && 0 < t.rc.right) {
            first = first < 0 ? r : first;
            last = r;
        }
    }
    return {first, last};
}

TEST(GroupingListTest, ScrollingFindsTheRowsInViewPastClosedGroupsAndTellsTheOwnerOnce)
{
    // Headers are at rows 0, 10, 16, 29, 33, 42 and 53, so rows 10 and 33 are the headers of
    // groups 1 and 4.
    ListScene scene(300, 200, {9, 5, 12, 3, 8, 10, 7});
    TestGroupedList& list = *scene.list;
    // Groups 1 and 4 closed: their items keep the rectangles they had, inside the rows that follow.
    list.ToggleGroup(10);
    list.ToggleGroup(33);
    ASSERT_FALSE(list.GetRow(10).expanded);
    ASSERT_FALSE(list.GetRow(11).visible);
    orquil::test::DrainPostedMessages();
    // Goes through hidden rows of closed groups too. Whatever the request does, the owner hears of
    // it once if the position moved and not at all if it stayed, and the remembered first and last
    // rows must match the full scan.
    for (int row = 0; row < list.GetRowCount(); ++row) {
        const int before = list.GetVertPosition();
        list.rangeChanges = 0;
        list.ScrollItemToTop(row, FALSE, FALSE);
        EXPECT_EQ(list.rangeChanges, list.GetVertPosition() != before ? 1 : 0) << "row " << row;
        EXPECT_EQ(std::make_pair(list.GetFirstVisibleRow(), list.GetLastVisibleRow()), RowsMeetingTheView(list))
            << "scrolled to row " << row;
    }
    // Dragging the thumb down and back up in steps that end inside rows.
    std::vector<int> positions;
    for (int p = 0; p <= list.GetVertMaximum() - list.GetVertPage(); p += 37)
        positions.push_back(p);
    // The same stops in reverse, so the search for the visible rows is tested in both directions.
    // The lowest stop comes twice in a row, which is a move that changes nothing.
    for (int i = static_cast<int>(positions.size()) - 1; i >= 0; --i)
        positions.push_back(positions[static_cast<std::size_t>(i)]);
    for (int p : positions) {
        // The thumb position travels in the upper 16 bits of the message's parameter.
        SendMessageW(list.GetSafeHwnd(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, p), 0);
        ASSERT_EQ(list.GetVertPosition(), p);
        EXPECT_EQ(std::make_pair(list.GetFirstVisibleRow(), list.GetLastVisibleRow()), RowsMeetingTheView(list))
            << "thumb at " << p;
    }
    orquil::test::DrainPostedMessages();
}

TEST(GroupingListTest, PagesInAVerticalLayoutKeepTheirColumn)
{
    // Mode 6 in a view of 200: header 0 (0-30), rows 1-5 (30-330), header 6, rows 7-9 (360-540),
    // header 10, rows 11-14 (570-810).
    struct Case {
        int from;
        bool down;
        int target;
        int position;
    } cases[] = {
        {1, true, 4, 30},     // row 4 is cut by the view's bottom: the page ends on it
        {4, true, 7, 210},    //
        {14, true, 14, 610},  // the last page: the last row
        {7, false, 4, 220},   // row 4 is cut by the view's top: the page ends on it
        {2, false, 1, 0},     // the first page: the list's first item, below its header
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.down ? " down" : " up"));
        // A new list for each case, so that each page starts from scroll position 0.
        ListScene scene(300, 200);
        scene.list->SetViewMode(6);
        scene.list->resize(300, 200);
        orquil::test::DrainPostedMessages();
        EXPECT_EQ(scene.list->PageItem(c.from, c.down), c.target);
        EXPECT_EQ(scene.list->GetVertPosition(), c.position);
    }
}

TEST(GroupingListTest, PagesPastTheEndsOfAStripKeepTheRowsPlaceInItsColumn)
{
    // Mode 2: columns of 18-pixel rows, one column in view; fifteen rows.
    ListScene scene(120, 100);
    TestGroupedList& list = *scene.list;
    list.SetViewMode(2);
    list.resize(120, 100);
    orquil::test::DrainPostedMessages();
    // Worked out from the client height, because the horizontal bar takes some of the window's 100
    // pixels.
    const int perColumn = list.ClientHeight() / 18;
    ASSERT_GT(perColumn, 1);
    const int last = list.GetRowCount() - 1;
    for (int row = 0; row <= last; ++row) {
        SCOPED_TRACE(row);
        // A page moves by a column; where the next column has no row at that place, the row stays.
        EXPECT_EQ(list.PageItem(row, TRUE), row + perColumn <= last ? row + perColumn : row);
        EXPECT_EQ(list.PageItem(row, FALSE), row - perColumn >= 0 ? row - perColumn : row);
    }
}

TEST(GroupingListTest, ArrowKeysAlongAStripScrollItOneCellAtTheRightEdge)
{
    // Mode 5: one strip of 75-pixel cells, four of them in a 300-pixel view; ten items.
    ListScene scene(300, 120);
    TestGroupedList& list = *scene.list;
    list.SetViewMode(5);
    // Without groups no cell is taken by a header, so row n starts at 75 * n.
    list.FillFlat(10);
    orquil::test::DrainPostedMessages();
    ASSERT_EQ(list.GetRow(1).rc.left, 75);
    ASSERT_EQ(list.GetHorzPage(), 300);
    // Ten cells are 750 pixels wide, and less the 300 in view the last position is 450.
    const int limit = list.GetHorzMaximum() - list.GetHorzPage();
    ASSERT_EQ(limit, 450);
    const struct {
        Qt::Key key;
        int focus;
        int position; // the horizontal scroll position after the key
    } steps[] = {
        {Qt::Key_Right, 1, 0},   {Qt::Key_Right, 2, 0},   {Qt::Key_Right, 3, 75}, // reaches the edge: one cell
        {Qt::Key_Right, 4, 150}, {Qt::Key_Right, 5, 225}, {Qt::Key_Left, 4, 225},
        {Qt::Key_Left, 3, 225},  {Qt::Key_Left, 2, 150},  // the left edge: the row comes into view
        {Qt::Key_End, 9, 450},   // the last row: the range's end
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "to " << s.focus);
        QTest::keyClick(&list, s.key);
        orquil::test::DrainPostedMessages();
        EXPECT_EQ(list.GetFocusRow(), s.focus);
        EXPECT_EQ(list.GetHorzPosition(), s.position);
        EXPECT_TRUE(list.IsItemFullyVisible(s.focus));
    }
}

TEST(GroupingListTest, TheWindowsOwnHorizontalBarShowsWhileTheContentIsWider)
{
    ListScene scene(120, 100);
    TestGroupedList& list = *scene.list;
    QScrollBar* bar = list.GetHorzScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible()) << "mode 0 has no horizontal range";
    list.SetViewMode(2);
    list.resize(120, 100);
    orquil::test::DrainPostedMessages();
    ASSERT_GT(list.GetHorzMaximum(), list.GetHorzPage());
    EXPECT_TRUE(list.IsHorzScrollBarVisible());
    EXPECT_TRUE(bar->isVisible());
    // A Qt scroll bar's maximum is the last position, whereas the list's maximum is the full
    // content width, so the page is subtracted.
    EXPECT_EQ(bar->maximum(), list.GetHorzMaximum() - list.GetHorzPage());
    // The bar lies inside the window, so the rows have that much less height, and its last pixel
    // row is 99 in a window of 100.
    EXPECT_EQ(list.ClientHeight(), 100 - bar->height());
    EXPECT_EQ(bar->geometry().bottom(), 99);
    for (int r = 0; r < list.GetRowCount(); ++r)
        EXPECT_LE(list.GetRow(r).rc.bottom, list.ClientHeight()) << "no row under the bar, row " << r;

    // Acts on the bar as a user would. The list must follow, and the bar must then show the
    // position the list really took.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    orquil::test::DrainPostedMessages();
    EXPECT_GT(list.GetHorzPosition(), 0);
    EXPECT_EQ(bar->value(), list.GetHorzPosition());
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    orquil::test::DrainPostedMessages();
    EXPECT_EQ(list.GetHorzPosition(), 0);
    EXPECT_EQ(bar->value(), 0);

    // With the width for all columns the bar goes, and its height must be given back to the rows.
    list.resize(2000, 100);
    orquil::test::DrainPostedMessages();
    EXPECT_FALSE(list.IsHorzScrollBarVisible());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(list.ClientHeight(), 100);
}

// ListScene is not used here because it shows the window before filling it. This list is filled
// while hidden, and its buttons must already be in their final places.
TEST(GroupingListTest, GroupButtonsFilledBeforeTheWindowShowsSitUnderTheBar)
{
    orquil::test::ControlsApp();
    TestGroupedList list;
    list.Create(RECT{0, 0, 300, 200}, nullptr, 1);
    list.Fill({5, 3, 4});
    ASSERT_TRUE(list.IsVertScrollBarVisible());
    const QRect next = list.GetGroupButton(3)->geometry();
    // Places are counted from the bottom of the client, which is 200 high: the next button starts
    // at 181, flush with the right edge, and the previous one 40 pixels higher at 141.
    EXPECT_EQ(next.top(), list.ClientHeight() - 19);
    EXPECT_EQ(next.left(), 300 - next.width());
    EXPECT_EQ(list.GetGroupButton(1)->geometry().top(), list.ClientHeight() - 59);
}

} // namespace
