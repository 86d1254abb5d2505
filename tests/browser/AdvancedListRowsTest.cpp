// The browser's list window builds its rows from the controller's groups, keeps collapsed groups
// across a refill, selects every row of an entry shown in several groups, reports what is in view
// and places its busy indicator.

#include "AdvancedListTestSupport.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

namespace orquil::test {
namespace {

// Checks the row table that the list builds from the fake controller's groups, and what selection,
// scrolling, keys and messages do to it. Fill creates the rows; the tests then ask about them by
// row number, which counts headers, or by flat index, which counts items only. Input goes in as Qt
// events or window messages, and Pump lets posted work finish before its results are read. What
// the list passes back is collected in the controller's fields.
class AdvancedListRowsTest : public AdvancedListTest {};

TEST_F(AdvancedListRowsTest, GroupsOfThreeAndTwoGiveAHeaderBeforeEachRun)
{
    Fill({{u"First", {Item(u"a", 1), Item(u"b", 2), Item(u"c", 3)}}, {u"Second", {Item(u"d", 4), Item(u"e", 5)}}},
         true);
    ASSERT_EQ(list->GetRowCount(), 7);
    struct Case {
        int row, kind, group, item, flat;
    };
    // The flat index is the row less the headers up to it: row 5 has two headers above it, so it
    // is item 5 - 2 = 3. Headers have none and give -1.
    const Case cases[] = {{0, GLC_HEADER, 0, -1, -1}, {1, GLC_ITEM, 0, 0, 0},     {2, GLC_ITEM, 0, 1, 1},
                          {3, GLC_ITEM, 0, 2, 2},     {4, GLC_HEADER, 1, -1, -1}, {5, GLC_ITEM, 1, 0, 3},
                          {6, GLC_ITEM, 1, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(list->GetRow(c.row).type, c.kind);
        EXPECT_EQ(list->FlatItemIndex(c.row), c.flat);
        int group = -1, item = -1;
        // A header answers FALSE, so the group and item numbers are looked at only for item rows.
        EXPECT_EQ(list->GetItemGroupAndIndex(c.row, group, item), c.kind == GLC_ITEM ? TRUE : FALSE);
        if (c.kind == GLC_ITEM) {
            EXPECT_EQ(group, c.group);
            EXPECT_EQ(item, c.item);
        }
    }
    EXPECT_EQ(list->GetRow(0).groupSize, 3);
    EXPECT_EQ(list->GetRow(4).groupSize, 2);
    EXPECT_EQ(list->GetRow(4).groupOrdinal, 1);
    // After a fill the focus rests on row 0, even though that row is a header here.
    EXPECT_EQ(list->GetFocusRow(), 0);
    EXPECT_TRUE(list->IsSelectionChangePending());

    // Ungrouped: one item row per item; rows outside the table answer nothing.
    Fill({{u"", {Item(u"a", 1), Item(u"b", 2)}}}, false);
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(list->GetRow(0).type, GLC_ITEM);
    EXPECT_EQ(list->FlatItemIndex(1), 1);
    int group = -1, item = -1;
    // Row 2 is the first one past the end and -1 the usual mark for no row; both must be refused.
    EXPECT_FALSE(list->GetItemGroupAndIndex(2, group, item));
    EXPECT_FALSE(list->GetItemGroupAndIndex(-1, group, item));

    // No items at all: no rows.
    Fill({{u"Empty", {}}}, true);
    // A group without items does not get a header either, even with grouping on.
    EXPECT_EQ(list->GetRowCount(), 0);
}

TEST_F(AdvancedListRowsTest, ACollapsedGroupStaysCollapsedAcrossARefill)
{
    // With animation off the collapse is complete when ToggleGroup returns, and the row states can
    // be read on the next line.
    list->EnableAnimation(FALSE);
    const std::vector<FakeListGroup> groups{{u"First", {Item(u"a", 1), Item(u"b", 2)}},
                                            {u"Second", {Item(u"c", 3), Item(u"d", 4)}}};
    Fill(groups, true);
    // Row 3 is the header of the second group, after header 0 and items 1 and 2.
    list->ToggleGroup(3);
    ASSERT_EQ(list->GetRow(3).expanded, 0);
    EXPECT_EQ(list->GetRow(4).visible, 0);

    list->SaveCollapsedGroups();
    // Groups are remembered by caption and not by position, which is what lets them be found again
    // after a refill.
    EXPECT_EQ(list->GetSavedCollapsedCaptions(), std::vector<std::u16string>{u"Second"});
    Fill(groups, true);
    EXPECT_EQ(list->GetRow(0).expanded, 1);
    EXPECT_EQ(list->GetRow(3).expanded, 0);
    EXPECT_EQ(list->GetRow(4).visible, 0);
    EXPECT_EQ(list->GetRow(5).visible, 0);
    EXPECT_TRUE(list->GetSavedCollapsedCaptions().empty());

    // The saved captions serve one load only; a renamed group opens expanded.
    list->SaveCollapsedGroups();
    // The first group now has one item, which moves the second header to row 2. The saved caption
    // Second matches neither group, so nothing is collapsed.
    Fill({{u"First", {Item(u"a", 1)}}, {u"Renamed", {Item(u"c", 3)}}}, true);
    EXPECT_EQ(list->GetRow(2).expanded, 1);
}

TEST_F(AdvancedListRowsTest, AnEntryInTwoGroupsIsSelectedAndDeselectedInBothRows)
{
    Fill({{u"Holiday", {Item(u"x", 7), Item(u"y", 8), Item(u"z", 9)}}, {u"Family", {Item(u"x", 7), Item(u"w", 10)}}},
         true);
    // Entry 7 takes rows 1 and 5: header 0, items 1 to 3, header 4, items 5 and 6.
    ASSERT_EQ(list->GetRowCount(), 7);
    RECT rc;
    ASSERT_TRUE(list->GetItemRect(1, &rc, TRUE));
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
    Pump();
    EXPECT_TRUE(list->IsItemSelected(1));
    EXPECT_TRUE(list->IsItemSelected(5));
    EXPECT_FALSE(list->IsItemSelected(2));
    // One click selects both rows of the entry, and each header counts the one in its own group.
    EXPECT_EQ(list->GetRow(0).groupSelected, 1);
    EXPECT_EQ(list->GetRow(4).groupSelected, 1);

    ASSERT_TRUE(list->GetItemRect(5, &rc, TRUE));
    // The Ctrl click goes to the other copy, which shows that toggling works from either row and
    // clears both.
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier,
                      QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
    Pump();
    EXPECT_FALSE(list->IsItemSelected(5));
    EXPECT_FALSE(list->IsItemSelected(1));

    // The pending selection change reaches the controller at the next idle step, once.
    list->ProcessTypeAhead();
    list->ProcessTypeAhead();
    // Two clicks changed the selection and two idle steps ran, yet the controller hears of it a
    // single time.
    EXPECT_EQ(controller->selectionChanges, 1);
}

TEST_F(AdvancedListRowsTest, AThumbnailArrivalRepaintsEveryShownRowOfItsEntryOnly)
{
    controller->viewMode = 1;
    std::vector<FakeListItem> many;
    for (int i = 0; i < 60; ++i)
        many.push_back(Item(u"item " + QString::number(i).toStdU16String(), 100 + i));
    std::vector<FakeListItem> second{Item(u"x", 100), Item(u"y", 500)};
    Fill({{u"All", many}, {u"Picked", second}}, true);
    list->ApplyViewMode();
    Pump();
    // Entry 100 is row 1 (in view) and row 62 (below the view).
    ASSERT_LT(list->GetLastVisibleRow(), 62);
    EXPECT_EQ(list->RepaintEntryRows(100), std::vector<int>{1});
    // Brings row 62 into view and takes row 1 out of it, so the same entry must now give the other
    // row.
    list->ScrollItemToTop(60, TRUE, FALSE);
    Pump();
    ASSERT_FALSE(list->IsInVisibleRange(1));
    EXPECT_EQ(list->RepaintEntryRows(100), std::vector<int>{62});
    // An id that no row has gives an empty answer.
    EXPECT_TRUE(list->RepaintEntryRows(12345).empty());
    // The controller's post reaches the same handler.
    PostMessageW(list->GetSafeHwnd(), WM_FILELIST_REPAINT_ROW, 0, 100);
    Pump();
}

TEST_F(AdvancedListRowsTest, VisibleRunsFromTheMiddleOfOneGroupToTheMiddleOfTheNext)
{
    controller->viewMode = 1;
    std::vector<FakeListGroup> groups;
    for (int g = 0; g < 4; ++g) {
        std::vector<FakeListItem> items;
        for (int i = 0; i < 30; ++i)
            items.push_back(Item(u"i", g * 100 + i));
        groups.push_back(FakeListGroup{u"Group " + QString::number(g).toStdU16String(), items});
    }
    Fill(groups, true);
    list->ApplyViewMode();
    Pump();
    // Rows: header of group 1 at 31, of group 2 at 62. Start at item 25 of group 1.
    list->ScrollItemToTop(31 + 1 + 25, TRUE, FALSE);
    Pump();
    const int first = list->GetFirstVisibleRow();
    const int last = list->GetLastVisibleRow();
    // The four limits make sure that the view starts among the items of group 1 and ends among
    // those of group 2; the expected values below rest on that.
    ASSERT_GT(first, 31);
    ASSERT_LT(first, 62);
    ASSERT_GT(last, 62);
    ASSERT_LT(last, 93);
    // Items of group 1 start at row 32 and those of group 2 at row 63. With first 57 and last 70
    // this gives items 25 to 29 of group 1 and 0 to 7 of group 2.
    const std::vector<IntTriple> expected{{1, first - 32, 29}, {2, 0, last - 63}};
    EXPECT_EQ(list->VisibleTriples(), expected);

    CVisibleRangeArray ranges;
    // Flat indices: group 1 starts at 30, group 2 at 60.
    ASSERT_TRUE(list->GetVisibleRanges(ranges));
    // The same stretch counted without headers: with first 57 and last 70 it is 55 to 59 and 60 to
    // 67.
    const CVisibleRangeArray flat{{30 + first - 32, 59}, {60, 60 + last - 63}};
    EXPECT_EQ(ranges, flat);
    // Asked again with nothing moved in between, the list reports that there is no change.
    EXPECT_FALSE(list->GetVisibleRanges(ranges));

    // A header that is the last visible row ends the walk; a collapsed group gives no run.
    list->EnableAnimation(FALSE);
    list->ToggleGroup(62);
    Pump();
    for (const IntTriple& t : list->VisibleTriples())
        EXPECT_NE(t.group, 2);
}

TEST_F(AdvancedListRowsTest, RelativeSelectionMovesBetweenItemRowsOnly)
{
    Fill({{u"First", {Item(u"a", 1), Item(u"b", 2)}}, {u"Second", {Item(u"c", 3)}}}, true);
    struct Case {
        int kind;
        int expected;
    };
    // From the first item: next skips the second header, previous stops at the first item.
    const Case cases[] = {{0, 1}, {1, 2}, {1, 4}, {1, 4}, {2, 2}, {2, 1}, {2, 1}, {7, 1}};
    // Each case starts from the focus the previous one left: 1, 2, then 4 past the header at row
    // 3, 4 again at the end, back to 2 and 1, and 1 again at the start. Kind 7 moves nothing.
    for (const Case& c : cases) {
        list->SelectItemRelative(c.kind);
        EXPECT_EQ(list->GetFocusRow(), c.expected) << c.kind;
        // Moving replaces the selection, so the row left behind must not stay selected.
        EXPECT_EQ(list->GetSelectedCount(), 1);
        EXPECT_TRUE(list->IsItemSelected(c.expected));
    }
}

TEST_F(AdvancedListRowsTest, KeysWheelAndInputStateReachTheController)
{
    Fill({{u"", {Item(u"a", 1)}}}, false);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(controller->activations, 1);

    const QPoint centre(50, 50);
    // An angle of 120 is one notch of the wheel away from the user, which together with Ctrl asks
    // for a larger view.
    QWheelEvent up(centre, list->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &up);
    EXPECT_EQ(controller->zooms, std::vector<BOOL>{TRUE});

    list->EnableInput(FALSE);
    // The same event is sent again while input is off; the number of zooms must stay at one.
    QApplication::sendEvent(list, &up);
    EXPECT_EQ(controller->zooms.size(), 1u);
    list->EnableInput(TRUE);
    EXPECT_EQ(controller->sizeControlStates, (std::vector<BOOL>{FALSE, TRUE}));

    std::u16string many, one;
    // The two message parameters carry the addresses of the strings to fill. SendMessageW returns
    // only after the message is handled, so pointing at locals works here.
    SendMessageW(list->GetSafeHwnd(), GLM_GETCOUNTFORMATS, reinterpret_cast<WPARAM>(&many),
                 reinterpret_cast<LPARAM>(&one));
    EXPECT_EQ(many, orquil::lang::LoadString(189));
    EXPECT_EQ(one, orquil::lang::LoadString(190));
    std::u16string caption;
    SendMessageW(list->GetSafeHwnd(), GLM_GETEMPTYCONTENTSTEXT, reinterpret_cast<WPARAM>(&caption), 0);
    EXPECT_EQ(caption, orquil::lang::LoadString(203));

    list->ResetContents();
    EXPECT_EQ(list->GetRowCount(), 0);
    // Emptying the list also asks the controller for new contents, and does so once.
    EXPECT_EQ(controller->refills, 1);
}

TEST_F(AdvancedListRowsTest, TheBusyIndicatorSitsThirtyPixelsBelowTheHeader)
{
    Fill({{u"", {Item(u"a", 1)}}}, false);
    struct Case {
        int viewMode;
        int top;
    };
    // In the details view the offset starts below the column header; the thumbnail view has none,
    // so 30 pixels remain.
    const Case cases[] = {{1, CGroupingListCtrl::HeaderHeight + 30}, {0, 30}};
    for (const Case& c : cases) {
        controller->viewMode = c.viewMode;
        list->ApplyViewMode();
        list->ShowBusyIndicator(TRUE);
        CEZSnakeCtrl* busy = list->GetBusyIndicator();
        ASSERT_NE(busy, nullptr);
        // The indicator is 100 pixels wide and centred: in a list 640 wide it would start at (640
        // - 100) / 2 = 270.
        EXPECT_EQ(busy->geometry(), QRect((list->width() - 100) / 2, c.top, 100, 10)) << c.viewMode;
        EXPECT_TRUE(busy->isVisible());
        EXPECT_EQ(busy->GetDlgCtrlID(), CAdvancedFileListCtrl::BusyIndicatorId);
        EXPECT_EQ(busy->GetPos(), 0);
    }
    list->ShowBusyIndicator(FALSE);
    // Hiding keeps the control, so it can still be asked for its state afterwards.
    EXPECT_FALSE(list->GetBusyIndicator()->isVisible());
}

TEST_F(AdvancedListRowsTest, ViewModesChooseTheGroupedListLayout)
{
    Fill({{u"", {Item(u"a", 1)}}}, false);
    struct Case {
        int viewMode;
        BOOL filmstrip;
        int layout;
        int margin;
    };
    // View mode and layout are numbered differently: mode 5 is layout 4, while layout 5 is mode 0
    // shown as a filmstrip. Mode 4 shares layout 0 with the thumbnails.
    const Case cases[] = {{0, FALSE, 0, 4}, {0, TRUE, 5, 4},  {4, FALSE, 0, 4}, {1, FALSE, 1, 0},
                          {2, FALSE, 2, 0}, {3, FALSE, 3, 5}, {5, FALSE, 4, 0}};
    for (const Case& c : cases) {
        controller->viewMode = c.viewMode;
        controller->filmstrip = c.filmstrip;
        list->ApplyViewMode();
        EXPECT_EQ(list->GetViewMode(), c.layout) << c.viewMode;
        EXPECT_EQ(list->GetCellMargin(), c.margin) << c.viewMode;
    }

    // Thumbnail cells: the painter's cell (with its label band) grown by the spacing on every side.
    controller->viewMode = 0;
    controller->filmstrip = FALSE;
    // Changed before ApplyViewMode, which works the cell size and margin out anew from it.
    controller->spacing = SIZE{6, 6};
    list->ApplyViewMode();
    SIZE box{};
    controller->GetThumbnailSize(box);
    const RECT cell = list->GetPainter().GetCellRect(box, CThumbnail::kThumbnailMode);
    const RECT label = list->GetPainter().GetLabelRect(box, CThumbnail::kThumbnailMode);
    int cx = 0, cy = 0;
    list->GetItemSize(&cx, &cy);
    // The spacing of 6 counts on both sides, hence 12.
    EXPECT_EQ(cx, cell.right - cell.left + 12);
    // The label band can reach below the cell, so the lower of the two bottoms decides the height.
    EXPECT_EQ(cy, std::max(cell.bottom, label.bottom) - cell.top + 12);
    EXPECT_EQ(list->GetCellMargin(), 6);
}

TEST_F(AdvancedListRowsTest, ColumnWidthsAndOrderGoBackToTheController)
{
    controller->columnOrder = {1, 0, 2};
    // The order has to be in place before the columns are created, so the list is built anew, and
    // the fixture's pointer goes on with the new one.
    delete list;
    list = new CAdvancedFileListCtrl(controller.get());
    ASSERT_TRUE(list->Create(RECT{0, 0, 640, 480}, nullptr));
    list->show();
    controller->viewMode = 1;
    Fill({{u"", {Item(u"a", 1)}}}, false);
    list->ApplyViewMode();
    QHeaderView* header = list->GetHeader();
    // logicalIndex takes a position on screen and gives the column shown there: column 1 now comes
    // first.
    EXPECT_EQ(header->logicalIndex(0), 1);
    EXPECT_EQ(header->logicalIndex(1), 0);

    // Drops the widths reported while the list was set up, so what is found below comes from the
    // resize.
    controller->widthsSet.clear();
    header->resizeSection(2, 95);
    Pump();
    ASSERT_FALSE(controller->widthsSet.empty());
    EXPECT_EQ(controller->widthsSet.back(), std::make_pair(2, 95));

    // Column 2 goes from the end to the front of 1, 0, 2, which gives 2, 1, 0.
    header->moveSection(header->visualIndex(2), 0);
    Pump();
    EXPECT_EQ(controller->columnOrder, (std::vector<std::int32_t>{2, 1, 0}));
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST_F(AdvancedListRowsTest, TheRenameEditSitsOverTheNameInEveryView)
{
    Fill({{u"", {Item(u"name.jpg", 1), Item(u"other.jpg", 2)}}}, false);
    const int icon = 16;
    for (int view = 0; view < 6; ++view) {
        SCOPED_TRACE(view);
        controller->viewMode = view;
        list->ApplyViewMode();
        RECT cell, edit;
        ASSERT_TRUE(list->GetItemRect(1, &cell, TRUE));
        ASSERT_TRUE(list->GetLabelEditRect(edit, u"name.jpg", 1));
        EXPECT_LT(edit.left, edit.right);
        EXPECT_LT(edit.top, edit.bottom);
        switch (view) {
        // The column's position counts here and not the cell's left edge, with 4 pixels and the
        // icon before the name.
        case 1: EXPECT_EQ(edit.left, list->GetHeader()->sectionPosition(0) + 4 + icon); break;
        case 2:
            EXPECT_EQ(edit.left, cell.left + icon);
            EXPECT_EQ(edit.right, cell.right + 10);
            break;
        // In this view the name is found by its distance from the cell's top, so the vertical
        // position is the one checked.
        case 3: EXPECT_EQ(edit.top, cell.top + 38); break;
        default:
            // Thumbnail views: the label band lies inside the row's cell, below its top.
            EXPECT_GE(edit.top, cell.top);
            EXPECT_LE(edit.bottom, cell.bottom + 1);
            break;
        }
    }
    RECT none;
    // Only rows 0 and 1 exist, so row 5 has no place for an edit.
    EXPECT_FALSE(list->GetLabelEditRect(none, u"x", 5));
}

TEST_F(AdvancedListRowsTest, HitTestsFindRowsPartsAndTheCollapseButton)
{
    controller->viewMode = 1;
    controller->clickToRename = TRUE;
    Fill({{u"First", {Item(u"a", 1), Item(u"b", 2)}}}, true);
    list->ApplyViewMode();
    // The label part is expected on a selected row, so row 1 is selected before the hit tests.
    list->SelectItem(1, FALSE, FALSE);
    RECT header, item;
    ASSERT_TRUE(list->GetItemRect(0, &header, TRUE));
    ASSERT_TRUE(list->GetItemRect(1, &item, TRUE));
    // The right edge of the name column: points just inside it hit the label, and points beyond it
    // count only with full-row selection.
    const int nameRight = list->GetHeader()->sectionSize(0);
    const int midItem = (item.top + item.bottom) / 2;
    struct Case {
        POINT point;
        BOOL fullRow;
        int row, kind, part;
    };
    const Case cases[] = {
        {{header.left + 10, header.top + 8}, FALSE, 0, GLC_HEADER, 1},  // collapse button
        {{header.left + 100, header.top + 8}, FALSE, 0, GLC_HEADER, 0}, // caption
        {{nameRight - 10, midItem}, FALSE, 1, GLC_ITEM, 3},             // selected row's label
        {{2, midItem}, FALSE, -1, -1, -1},                              // the dead strip
        {{nameRight + 30, midItem}, FALSE, -1, -1, -1},                 // beside the name column
        {{nameRight + 30, midItem}, TRUE, 1, GLC_ITEM, 0},              // full-row select
    };
    for (const Case& c : cases) {
        controller->fullRowSelect = c.fullRow;
        POINT p = c.point;
        // The value 99 is no valid answer, so an output that HitTest leaves untouched shows up in
        // the comparison.
        int row = 99, kind = 99, part = 99;
        list->HitTest(p, &row, &kind, &part, 0);
        EXPECT_EQ(row, c.row) << c.point.x;
        // For a miss only the row is compared; kind and part mean something only when a row was
        // hit.
        if (c.row >= 0) {
            EXPECT_EQ(kind, c.kind) << c.point.x;
            EXPECT_EQ(part, c.part) << c.point.x;
        }
    }
    // Without click-to-rename an item has no parts.
    controller->clickToRename = FALSE;
    // This is the very point that gave part 3 above while click-to-rename was on.
    EXPECT_EQ(list->HitTestItem(POINT{nameRight - 10, midItem}, 1), -1);
}

} // namespace
} // namespace orquil::test
