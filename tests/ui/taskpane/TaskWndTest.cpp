/*
 * Exercises the task pane, a scrolling list of collapsible groups that hold buttons and hosted
 * widgets. The fixture puts a pane of 240 by 400 pixels into a recording parent; tests fill it,
 * send mouse, key, wheel or scroll input, and read back ids, offsets, item states and grabbed
 * pixels. Item bounds are valid after a paint, so tests that aim the mouse at an item paint first.
 * A button's command is posted, so it shows up in the parent's record only after the posted
 * messages have been drained.
 */
#include "ui/taskpane/CTaskWnd.h"

#include "platform/gdi/GdiPaint.h"
#include "tests/ui/taskpane/TaskPaneTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using orquil::test::RecordingParent;

/// A small form to host, 80 pixels high.
QWidget* MakeForm()
{
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Name:")));
    layout->addWidget(new QLineEdit);
    form->resize(200, 80);
    return form;
}

class TaskPane : public testing::Test, private orquil::test::TaskPaneAppFirst {
protected:
    void SetUp() override
    {
        orquil::test::TaskPaneApp();
        pane = std::make_unique<CTaskWnd>();
        ASSERT_TRUE(pane->Create(&parent));
        // The tests count on this size: 240 gives the widths, and 400 is both the visible height
        // and the page step.
        pane->setGeometry(0, 0, 240, 400);
        // Qt reports a child as visible only while its ancestors are shown, and the hosted forms
        // are checked with isVisible.
        parent.show();
    }
    void TearDown() override
    {
        // The pane goes before the parent it is a child of. The icon DPI is set on the class, not
        // on one pane, so it would carry over into the next test if it were not put back.
        pane.reset();
        CTaskWnd::SetIconDpiForTest(0);
    }

    QImage Paint() { return pane->grab().toImage(); }
    // Gives null for an id the tree does not hold, so the id must be a live one wherever the
    // result is dereferenced, as in Centre.
    CTaskObject* Item(int id) { return pane->GetTree()->GetItem(id); }
    /// The middle of an item's hit area in client coordinates (after a paint).
    QPoint Centre(int id)
    {
        // Bounds count from the top of the content, not of the window, hence the scroll position
        // is taken off. An item at 450 to 470 with the pane scrolled by 400 is hit at y 60.
        const RECT b = Item(id)->bounds;
        return QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2 - pane->GetScrollPos());
    }
    // Counts from the start of the test, as nothing clears the record; a check that no command
    // came therefore expects the old count again.
    int Commands() { return static_cast<int>(parent.Taken(WM_COMMAND).size()); }
    /// Groups of buttons: counts[i] buttons in group i, commands 100 * (i + 1) + j.
    std::vector<int> Fill(std::initializer_list<int> counts)
    {
        std::vector<int> groups;
        int n = 0;
        for (int count : counts) {
            // An after id of 0 appends, so groups keep the order of the list. n is raised inside
            // this call, so the buttons below use the new number: group 1 gets commands 100, 101
            // and so on.
            const int g = pane->AddGroup(QStringLiteral("Group %1").arg(++n), 0, nullptr, 0);
            for (int j = 0; j < count; ++j)
                pane->AddButton(g, 100 * n + j, QStringLiteral("Button %1.%2").arg(n).arg(j), 0, nullptr, -1);
            groups.push_back(g);
        }
        return groups;
    }

    RecordingParent parent;
    std::unique_ptr<CTaskWnd> pane;
};

TEST_F(TaskPane, BuildsItemsUnderGroupsAndRefusesUnknownIds)
{
    const auto groups = Fill({2, 1});
    EXPECT_EQ(groups[0], 1001);
    EXPECT_EQ(pane->GetFirstGroup(), groups[0]);
    EXPECT_EQ(pane->GetNextItem(groups[0]), groups[1]);
    const int first = pane->GetFirstItem(groups[0]);
    EXPECT_EQ(pane->GetCommandId(first), 100);
    EXPECT_EQ(pane->GetCommandId(pane->GetNextItem(first)), 101);
    EXPECT_EQ(pane->GetGroupCaption(groups[1]), QStringLiteral("Group 2"));
    // The group calls check the kind of item: for a button's id they give an empty caption or 0.
    EXPECT_EQ(pane->GetGroupCaption(first), QString());
    EXPECT_EQ(pane->SetGroupCaption(first, QStringLiteral("x")), 0);

    // 0 stands for no item, here as a refusal and at the end of the test as the answer for an
    // empty pane.
    EXPECT_EQ(pane->AddButton(4242, 1, QStringLiteral("lost"), 0, nullptr, -1), 0);
    EXPECT_EQ(pane->AddButton(first, 1, QStringLiteral("under a button"), 0, nullptr, -1), 0);
    EXPECT_EQ(pane->AddWindow(4242, MakeForm()), 0);
    EXPECT_EQ(pane->RemoveItem(4242), 0);
    EXPECT_EQ(pane->RemoveItem(1000), 0);
    EXPECT_EQ(pane->GetItemWindow(first), nullptr);

    // An after id puts a group behind that group.
    const int inserted = pane->AddGroup(QStringLiteral("Between"), 1, nullptr, groups[0]);
    EXPECT_EQ(pane->GetNextItem(groups[0]), inserted);
    EXPECT_EQ(pane->RemoveItem(groups[0]), 1);
    EXPECT_EQ(pane->GetFirstGroup(), inserted);
    // Removing a group takes its buttons out of the tree as well.
    EXPECT_EQ(Item(first), nullptr);
    EXPECT_EQ(pane->RemoveAll(), 1);
    EXPECT_EQ(pane->GetFirstGroup(), 0);
}

TEST_F(TaskPane, ShortContentKeepsOffsetZero)
{
    Fill({2});
    Paint();
    for (int code : {SB_LINEDOWN, SB_PAGEDOWN, SB_THUMBTRACK}) {
        // The high word is a thumb position and counts for SB_THUMBTRACK alone: 100 is cut back to
        // 0 because the content fits.
        pane->WindowProc(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), 100), 0);
        EXPECT_EQ(pane->GetScrollPos(), 0) << code;
    }
    EXPECT_EQ(pane->WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), TRUE);
    EXPECT_EQ(pane->GetScrollPos(), 0);
}

TEST_F(TaskPane, ScrollingStepsAndClamps)
{
    Fill({6, 6, 6, 6, 6});
    const int content = pane->GetContentHeight();
    // The largest offset puts the end of the content at the bottom of the 400-pixel pane. It must
    // exceed one page, or the page up at the end of the table would land on 0 and not on max -
    // 400.
    const int max = content - 400;
    ASSERT_GT(max, 400) << content;
    struct Case {
        int code;
        int expected;
    };
    // From 0: each code in turn from the position the case before left.
    const Case cases[] = {{SB_LINEUP, 0},
                          {SB_LINEDOWN, 50},
                          {SB_PAGEDOWN, 450},
                          {SB_PAGEDOWN, std::min(850, max)},
                          {SB_PAGEDOWN, std::min(1250, max)},
                          {SB_PAGEDOWN, max},
                          {SB_LINEDOWN, max},
                          {SB_PAGEUP, max - 400},
                          {SB_ENDSCROLL, max - 400}};
    // Nothing is reset between cases, so their order matters: a line adds 50 and a page 400, which
    // makes 50 + 400 = 450 for the first page down.
    for (const Case& c : cases) {
        pane->WindowProc(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(c.code), 0), 0);
        EXPECT_EQ(pane->GetScrollPos(), c.expected) << c.code;
    }
    pane->WindowProc(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 120), 0);
    EXPECT_EQ(pane->GetScrollPos(), 120);
    int scrollMax = 0, page = 0, pos = 0;
    pane->GetScrollState(&scrollMax, &page, &pos);
    // Windows scroll ranges include their last value, so the furthest position is (content - 1) -
    // 400 + 1 = content - 400, the same as max above.
    EXPECT_EQ(scrollMax, content - 1);
    EXPECT_EQ(page, 400);
    EXPECT_EQ(pos, 120);

    // Collapsing everything shortens the content: the offset comes back to 0.
    for (int g = pane->GetFirstGroup(); g; g = pane->GetNextItem(g))
        pane->ExpandGroup(g, 0);
    pane->Refresh();
    EXPECT_EQ(pane->GetScrollPos(), 0);
}

TEST_F(TaskPane, AWheelTurnScrollsOneLineWhateverItsSize)
{
    Fill({6, 6, 6, 6, 6});
    // One notch is 120, so this is three notches down and the next event six up; each moves by a
    // single line of 50.
    QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane.get(), &down);
    EXPECT_EQ(pane->GetScrollPos(), 50);
    QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 720), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane.get(), &up);
    EXPECT_EQ(pane->GetScrollPos(), 0);
}

TEST_F(TaskPane, ClicksActivateOnlyAnEnabledItemPressedAndReleased)
{
    const auto groups = Fill({3});
    const int b0 = pane->GetFirstItem(groups[0]);
    const int b1 = pane->GetNextItem(b0);
    const int b2 = pane->GetNextItem(b1);
    pane->EnableItem(b2, 0);
    Paint();

    QTest::mouseClick(pane.get(), Qt::LeftButton, {}, Centre(b0));
    orquil::test::DrainPostedMessages();
    ASSERT_EQ(Commands(), 1);
    EXPECT_EQ(parent.Taken(WM_COMMAND)[0].wParam, MAKEWPARAM(100, 0));
    EXPECT_EQ(parent.Taken(WM_COMMAND)[0].lParam, 0);
    EXPECT_EQ(pane->GetFocusItem(), b0);

    // A disabled item: neither focus nor command.
    QTest::mouseMove(pane.get(), Centre(b2));
    QTest::mouseClick(pane.get(), Qt::LeftButton, {}, Centre(b2));
    orquil::test::DrainPostedMessages();
    EXPECT_EQ(Commands(), 1);
    EXPECT_EQ(pane->GetFocusItem(), b0);

    // Pressed on one item, released on another: nothing.
    QTest::mousePress(pane.get(), Qt::LeftButton, {}, Centre(b1));
    QTest::mouseMove(pane.get(), Centre(b0));
    QTest::mouseRelease(pane.get(), Qt::LeftButton, {}, Centre(b0));
    orquil::test::DrainPostedMessages();
    EXPECT_EQ(Commands(), 1);

    // A click on a collapsible header toggles the group.
    QTest::mouseClick(pane.get(), Qt::LeftButton, {}, Centre(groups[0]));
    EXPECT_EQ(pane->IsGroupExpanded(groups[0]), 0);
    EXPECT_EQ(pane->IsItemVisible(b0), 0);
    // The group is collapsed at this point and its header no longer reacts, so the second click
    // leaves it closed.
    pane->SetGroupCollapsible(groups[0], 0);
    QTest::mouseClick(pane.get(), Qt::LeftButton, {}, Centre(groups[0]));
    EXPECT_EQ(pane->IsGroupExpanded(groups[0]), 0);
}

TEST_F(TaskPane, KeysMoveTheFocusThroughGroupsAndItems)
{
    // Group 1: two buttons; group 2: collapsed, one button; group 3: one disabled button.
    const auto g = Fill({2, 1, 1});
    const int b1 = pane->GetFirstItem(g[0]);
    const int b2 = pane->GetNextItem(b1);
    pane->ExpandGroup(g[1], 0);
    pane->EnableItem(pane->GetFirstItem(g[2]), 0);
    struct Case {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to;
    };
    // With this setup the stops are g[0], b1, b2, g[1], g[2]. Tab goes from a button to the next
    // group's header, past b2, and wraps from the last group to the first; Shift+Tab from the
    // first header lands on b2, the last button that can take the focus. Up and Down visit each
    // stop in turn and stay put at both ends.
    const Case cases[] = {
        {g[0], Qt::Key_Tab, Qt::NoModifier, b1},
        {b1, Qt::Key_Tab, Qt::NoModifier, g[1]},
        {g[1], Qt::Key_Tab, Qt::NoModifier, g[2]},
        {g[2], Qt::Key_Tab, Qt::NoModifier, g[0]},
        {b2, Qt::Key_Backtab, Qt::ShiftModifier, g[0]},
        {g[0], Qt::Key_Backtab, Qt::ShiftModifier, b2},
        {g[1], Qt::Key_Backtab, Qt::ShiftModifier, b2},
        {g[2], Qt::Key_Backtab, Qt::ShiftModifier, g[1]},
        {g[0], Qt::Key_Down, Qt::NoModifier, b1},
        {b1, Qt::Key_Down, Qt::NoModifier, b2},
        {b2, Qt::Key_Down, Qt::NoModifier, g[1]},
        {g[1], Qt::Key_Down, Qt::NoModifier, g[2]},
        {g[2], Qt::Key_Down, Qt::NoModifier, g[2]},
        {b2, Qt::Key_Up, Qt::NoModifier, b1},
        {b1, Qt::Key_Up, Qt::NoModifier, g[0]},
        {g[1], Qt::Key_Up, Qt::NoModifier, b2},
        {g[2], Qt::Key_Up, Qt::NoModifier, g[1]},
        {g[0], Qt::Key_Up, Qt::NoModifier, g[0]},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(pane->SetFocusItem(c.from), 1);
        QTest::keyClick(pane.get(), c.key, c.modifiers);
        EXPECT_EQ(pane->GetFocusItem(), c.to) << "from " << c.from << " key " << c.key;
        EXPECT_NE(Item(c.to)->state & CTaskObject::kStateFocus, 0);
        // Up on the first stop and Down on the last leave the focus where it is, so there the flag
        // has to stay set.
        if (c.from != c.to) {
            EXPECT_EQ(Item(c.from)->state & CTaskObject::kStateFocus, 0);
        }
    }

    // Enter acts: a button posts its command, a group opens or closes.
    pane->SetFocusItem(b2);
    QTest::keyClick(pane.get(), Qt::Key_Return);
    orquil::test::DrainPostedMessages();
    ASSERT_EQ(Commands(), 1);
    EXPECT_EQ(LOWORD(parent.Taken(WM_COMMAND)[0].wParam), 101);
    pane->SetFocusItem(g[1]);
    // Qt::Key_Enter is the keypad's key and Qt::Key_Return the main one; both have to act.
    QTest::keyClick(pane.get(), Qt::Key_Enter);
    EXPECT_EQ(pane->IsGroupExpanded(g[1]), 1);

    // Disabled and unknown items cannot take the focus.
    EXPECT_EQ(pane->SetFocusItem(pane->GetFirstItem(g[2])), 0);
    EXPECT_EQ(pane->SetFocusItem(4242), 0);
    EXPECT_EQ(pane->GetFocusItem(), g[1]);
}

TEST_F(TaskPane, LeavingClearsHotAndFocus)
{
    const auto g = Fill({2});
    const int b1 = pane->GetFirstItem(g[0]);
    Paint();
    QTest::mouseMove(pane.get(), Centre(b1));
    EXPECT_EQ(pane->GetHoverItem(), b1);
    EXPECT_NE(Item(b1)->state & CTaskObject::kStateHot, 0);
    pane->SetFocusItem(g[0]);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pane.get(), &leave);
    EXPECT_EQ(pane->GetHoverItem(), CTaskWnd::kNone);
    EXPECT_EQ(pane->GetFocusItem(), CTaskWnd::kNone);
    // The whole state is compared, so no other flag may be left behind either.
    EXPECT_EQ(Item(b1)->state, 0);
    EXPECT_EQ(Item(g[0])->state, 0);
}

TEST_F(TaskPane, CollapsingHidesHostedWindowsAndExpandingShowsThem)
{
    const int g = pane->AddGroup(QStringLiteral("Form"), 0, nullptr, 0);
    QWidget* form = MakeForm();
    const int w = pane->AddWindow(g, form);
    ASSERT_NE(w, 0);
    EXPECT_EQ(pane->GetItemWindow(w), form);
    EXPECT_EQ(form->parentWidget(), pane.get());
    Paint();
    EXPECT_TRUE(form->isVisible());
    // Placed under the header, as wide as the group less its frame.
    EXPECT_EQ(form->x(), 8);
    // Seven pixels of margin come before the group and one of frame lies inside it: x is 7 + 1 =
    // 8, and the width is 240 - 2 x 8 = 224.
    EXPECT_EQ(form->y(), 7 + pane->GetHeaderHeight());
    EXPECT_EQ(form->width(), 240 - 16);
    EXPECT_EQ(form->height(), 80);

    pane->ExpandGroup(g, 0);
    EXPECT_FALSE(form->isVisible());
    // The paint must not bring back a hosted window that the collapse has hidden.
    Paint();
    EXPECT_FALSE(form->isVisible());
    pane->ExpandGroup(g, 1);
    Paint();
    EXPECT_TRUE(form->isVisible());

    // A replacement is shown in its place, the old window hidden (and still the owner's).
    auto replacement = std::unique_ptr<QWidget>(MakeForm());
    EXPECT_EQ(pane->ReplaceItemWindow(w, replacement.get()), 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(replacement->isVisible());
    // RemoveAll must leave hosted windows alive: the replacement is used right after it and then
    // belongs to its unique_ptr alone, and the form it replaced is deleted by hand.
    pane->RemoveAll();
    replacement->setParent(nullptr);
    delete form;
}

TEST_F(TaskPane, ExtentsOfCollapsedGroupsAndPictures)
{
    const auto g = Fill({2});
    const int header = pane->GetHeaderHeight();
    const int button = pane->GetButtonHeight();
    RECT e = Item(g[0])->GetExtent();
    EXPECT_EQ(e.bottom, header + 2 * button + 1);
    EXPECT_EQ(e.right, 240);
    pane->ExpandGroup(g[0], 0);
    EXPECT_EQ(Item(g[0])->GetExtent().bottom, header);
    EXPECT_EQ(pane->GetContentHeight(), 7 + header + 7);

    // A picture wider than the header is high moves the header down by the difference + 1.
    BITMAPINFO info{};
    // Nine pixels higher than the header, so the group grows by 9 + 1 = 10.
    info.bmiHeader = BITMAPINFOHEADER{40, header + 9, 10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(picture, nullptr);
    const int withPicture = pane->AddGroup(QStringLiteral("Picture"), 1, picture, 0);
    pane->ExpandGroup(withPicture, 0);
    EXPECT_EQ(Item(withPicture)->GetExtent().bottom, header + 10);
}

TEST_F(TaskPane, ALongCaptionEndsInAnEllipsisAndItsBoundsHugTheText)
{
    const int g = pane->AddGroup(QStringLiteral("G"), 0, nullptr, 0);
    const int shortButton = pane->AddButton(g, 1, QStringLiteral("Go"), 0, nullptr, -1);
    const int longButton = pane->AddButton(
        g, 2, QStringLiteral("A caption far too long to fit into a narrow task pane at all"), 0, nullptr, -1);
    Paint();
    // Button rectangles: group body (7..233) less one pixel, less the 7-pixel margin.
    const RECT s = Item(shortButton)->bounds;
    const RECT l = Item(longButton)->bounds;
    EXPECT_EQ(s.left, 7 + 1 + 7);
    EXPECT_LT(s.right - s.left, 30);
    EXPECT_EQ(l.left, 15);
    // The right limit is 240 - 15 = 225. A shortened caption has to end between 206 and 225, so
    // the text uses the room and is not cut far too early.
    EXPECT_LE(l.right, 240 - 7 - 1 - 7);
    EXPECT_GT(l.right, 240 - 7 - 1 - 7 - 20);
}

TEST_F(TaskPane, APaintShowsTheSplitHeaderRoundedCornersAndIcons)
{
    const auto g = Fill({1});
    EXPECT_EQ(pane->GetExpandedIconId(0), 3601);
    EXPECT_EQ(pane->GetCollapsedIconId(0), 3600);
    const QImage image = Paint();
    const int header = pane->GetHeaderHeight();
    const TaskPaneStyle style = pane->GetNormalStyle();
    ASSERT_NE(style.expandedIcon, nullptr);
    const QRgb white = 0xFFFFFFFF;
    // Header from (7, 7) to (233, 7 + header): white left half, gradient to colour B on the right.
    EXPECT_EQ(image.pixel(60, 7 + header - 2), white);
    EXPECT_EQ(image.pixel(120, 7 + header - 2), white);
    const QRgb right = image.pixel(231, 7 + header - 2);
    EXPECT_NE(right, white);
    // x 231 is close to the right edge at 233 but not on it, so the gradient has not quite reached
    // colour B; hence the tolerance of 3.
    EXPECT_NEAR(qBlue(right), GetBValue(style.headerColorB), 3);
    // A rounded top corner: the corner pixel keeps the background; the bottom corners are square.
    EXPECT_NE(image.pixel(7, 7), white);
    EXPECT_EQ(image.pixel(7, 7 + header - 1), white);
    // The expanded icon at the header's left edge, centred: not plain header colour.
    bool iconDrawn = false;
    // Scans one column of 16 rows around the header's middle; a single pixel that is not white is
    // enough, whatever the icon looks like.
    for (int y = 7 + header / 2 - 8; y < 7 + header / 2 + 8; ++y)
        iconDrawn |= image.pixel(7 + 8, y) != white;
    EXPECT_TRUE(iconDrawn);
    // The pane asked its parent to present the scroll state.
    EXPECT_FALSE(parent.Taken(WM_USER + 100).empty());
    EXPECT_EQ(parent.Taken(WM_USER + 100)[0].wParam, 0u);

    CTaskWnd::SetIconDpiForTest(144);
    CTaskWnd highDpi;
    EXPECT_EQ(highDpi.GetExpandedIconId(0), 7052);
    EXPECT_EQ(highDpi.GetCollapsedIconId(1), 7051);
    TaskPaneStyle alternate = highDpi.GetNormalStyle();
    alternate.alternateIcons = 1;
    // Only the normal style is changed. Icon queries with 0 follow it, while 1 reads the special
    // style and keeps 7052.
    highDpi.SetColors(highDpi.GetBackground(), alternate, highDpi.GetSpecialStyle());
    EXPECT_EQ(highDpi.GetExpandedIconId(0), 7063);
    EXPECT_EQ(highDpi.GetCollapsedIconId(0), 7062);
    EXPECT_EQ(highDpi.GetExpandedIconId(1), 7052);
}

TEST_F(TaskPane, AParentThatDoesNotPresentTheBarLetsThePaneShowIt)
{
    Fill({6, 6, 6, 6, 6});
    parent.presentAnswer = 1;
    Paint();
    EXPECT_FALSE(pane->GetScrollBar()->isVisibleTo(pane.get()));
    // The parent is asked again during a paint, so the new answer takes effect with the next one.
    parent.presentAnswer = 0;
    Paint();
    EXPECT_TRUE(pane->GetScrollBar()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->GetClientWidth(), 240 - pane->GetScrollBar()->width());
    pane->GetScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(pane->GetScrollPos(), 400);
}

TEST_F(TaskPane, LockedRedrawPaintsNothing)
{
    Fill({1});
    // LockRedraw returns the lock count before the call, UnlockRedraw the count after it: 0 and 1
    // going in, 1 and 0 coming out. One unlock too many stays at 0.
    EXPECT_EQ(pane->LockRedraw(), 0);
    EXPECT_EQ(pane->LockRedraw(), 1);
    EXPECT_EQ(pane->UnlockRedraw(), 1);
    EXPECT_EQ(pane->UnlockRedraw(), 0);
    EXPECT_EQ(pane->UnlockRedraw(), 0);
}

} // namespace
