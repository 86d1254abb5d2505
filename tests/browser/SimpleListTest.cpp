// The plain file list over a test controller: grid keys, Shift ranges, type-ahead, rename, view
// switches, the divider, the empty text, the sort-column shade, requests, the shared image lists
// and the view state of a history step.

#include "AdvancedListTestSupport.h"
#include "browser/CFileListCtrl.h"
#include "browser/FileListImageLists.h"
#include "browser/FileListViewState.h"
#include "tests/support/TestClock.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

#include <cstdio>
#include <memory>

namespace orquil::test {
namespace {

/// The test controller plus paths, renames and the rename permissions the plain list asks for.
class SimpleListController : public FakeFileListController {
public:
    using FakeFileListController::FakeFileListController;
    // Indexed by item. Make fills it with "/pictures/<name>.jpg", so the path carries an extension
    // that the shown name lacks, which the rename test relies on.
    std::vector<std::u16string> paths;
    std::vector<std::pair<int, std::u16string>> renames;
    BOOL renameSucceeds = TRUE;
    std::vector<std::pair<int, int>> cacheHints;

    // Counts how often the list asks for a column title, so a test can tell columns that were
    // never built from columns built and then hidden.
    int titleAsks = 0;

    BOOL GetColumnTitle(int column, std::u16string& text) override
    {
        ++titleAsks;
        return FakeFileListController::GetColumnTitle(column, text);
    }
    BOOL GetItemPath(int item, std::u16string& text) override
    {
        // Both bounds are tested while the index is still signed; -1 would turn into a huge value
        // after the cast below. A refused index leaves text untouched.
        if (item < 0 || item >= static_cast<int>(paths.size()))
            return FALSE;
        text = paths[static_cast<size_t>(item)];
        return TRUE;
    }
    BOOL CanRenameItem(int) override { return TRUE; }
    BOOL CanEditItemName(int) override { return TRUE; }
    BOOL RenameItem(int item, const std::u16string& name) override
    {
        // Recorded before the outcome is returned, so a rename that is set to fail still counts as
        // an attempt.
        renames.emplace_back(item, name);
        return renameSucceeds;
    }
    void OnCacheHint(int from, int to, int, int) override { cacheHints.emplace_back(from, to); }
};

/// The list with the refusal box replaced by a record.
class SimpleListQuietList : public CFileListCtrl {
public:
    std::vector<std::u16string> refused;

protected:
    // Names pile up over a whole test and are not cleared between table rows, so expected counts
    // in a table are running totals.
    void ReportInvalidName(const std::u16string& name) override { refused.push_back(name); }
};

// SetUp makes the controller, a test adjusts it and calls Make, and from then on the list works on
// that controller. Settings that the first fill or first paint has to see, such as the sort
// column, go onto the controller before Make.
class SimpleListFixture : public BrowserUiTest {
protected:
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown,
        // which then finds list null and deletes nothing.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        controller = std::make_unique<SimpleListController>(frame);
        controller->thumbnailSize = SIZE{60, 45};
    }
    void TearDown() override
    {
        // The list was given the controller as a raw pointer in Create, so it has to go while the
        // controller still exists. The language bundle is unloaded last, after both users are
        // gone.
        delete list;
        list = nullptr;
        controller.reset();
        orquil::lang::UnloadBundle();
    }
    /// count items named "item NN", or the given names.
    void Make(int count, std::vector<std::u16string> names = {}, int viewMode = 0)
    {
        std::vector<FakeListItem> items;
        // Names win over count. With neither, as in Make(0, {}, 0), the loop runs zero times and
        // the list is made empty.
        if (names.empty())
            for (int i = 0; i < count; ++i) {
                // Starting at 100 keeps the number three digits wide for up to 900 items, so text
                // order and index order agree: item 0 is "item 100", item 59 is "item 159".
                const std::string n = "item " + std::to_string(100 + i);
                names.emplace_back(n.begin(), n.end());
            }
        for (size_t i = 0; i < names.size(); ++i) {
            items.push_back(Item(names[i], static_cast<std::int32_t>(i + 1)));
            controller->paths.push_back(u"/pictures/" + names[i] + u".jpg");
        }
        // Groups and view mode are in place before Create, so the new list finds its items and its
        // view without a reload.
        controller->SetGroups({{u"", items}}, false);
        controller->viewMode = viewMode;
        // An earlier list is not freed here, so a test calls Make at most once; the one that needs
        // several lists deletes and creates them itself.
        list = new SimpleListQuietList();
        ASSERT_TRUE(list->Create(nullptr, 1, controller.get(), FALSE, RECT{0, 0, 600, 400}));
        list->show();
        Pump();
    }
    /// Sizes the list so that its page holds perRow x rows thumbnail cells.
    void FitGrid(int perRow, int rows)
    {
        const SIZE pitch = list->GetIconSpacing();
        ASSERT_GT(pitch.cx, 0);
        // The frame and scroll bars take up room that can change once the list has a new size, for
        // instance when a scroll bar appears. Each pass therefore measures that room again after
        // the previous resize has settled.
        for (int pass = 0; pass < 3; ++pass) {
            const int chromeW = list->width() - list->GetViewport()->width();
            const int chromeH = list->height() - list->GetViewport()->height();
            // The extra half cell keeps the whole-cell count steady against small errors. With a
            // pitch of 100 and perRow 5 the page is 550 wide, which holds five cells with 50 to
            // spare on one side and 50 short of a sixth.
            list->resize(perRow * pitch.cx + pitch.cx / 2 + chromeW, rows * pitch.cy + pitch.cy / 2 + chromeH);
            Pump();
        }
        // The key tests work out their targets from these two numbers, so a page of another shape
        // has to stop here and not show up as wrong key handling.
        ASSERT_EQ(list->GetItemsPerRow(), perRow);
        ASSERT_EQ(list->GetRowsPerPage(), rows);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Sent to the active view and not to the list itself, since the inner view is the widget
        // that takes the keys.
        QTest::keyClick(list->GetActiveView(), static_cast<Qt::Key>(key), mods);
        Pump();
    }
    static void Pump()
    {
        // Handling one event can post others, such as a layout followed by a repaint, so a single
        // pass could leave work pending.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    // Replaces the selection, then sets the focus on its own; the focused item need not be among
    // the selected ones. The Shift anchor is not set explicitly, so tests that need a certain
    // anchor call SetShiftAnchor afterwards.
    void Select(std::initializer_list<int> items, int focus)
    {
        list->DeselectAll();
        // The last argument is the mask of bits to change and the middle one their new values, so
        // the focus bit is left alone here.
        for (int i : items)
            list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        list->SetItemState(focus, LVIS_FOCUSED, LVIS_FOCUSED);
    }

    /// Runs the list's window timer as its period's end would; false when it is not set.
    bool Fire(UINT_PTR id) { return clock.Fire(list->GetSafeHwnd(), id); }

    // Timers are ended by hand through Fire, so no test has to wait for a real period to pass.
    TestClock clock;
    // Declared ahead of the controller, which is built on it: members are destroyed in reverse
    // order, so the frame outlives the controller.
    FakeBrowserFrame frame;
    std::unique_ptr<SimpleListController> controller;
    // Owned by the fixture and deleted in TearDown. It has to be either null or a live list at
    // that point.
    SimpleListQuietList* list = nullptr;
};

// With 60 items in rows of 5 and 3 rows to a page, a page step is 15: 7 goes to 22. Page keys
// clamp, so 50 + 15 = 65 becomes 59 and 10 - 15 becomes 0. Arrow keys do not clamp but stay: 57 is
// in the last row, 62 does not exist, and the focus remains on 57 instead of jumping to 59.
TEST_F(SimpleListFixture, GridKeysMoveByRowsPagesAndEnds)
{
    Make(60);
    FitGrid(5, 3);
    struct Case {
        const char* name;
        BOOL filmstrip;
        int from;
        int key;
        int target;
    };
    const Case cases[] = {
        {"page down: one page of 5 x 3", FALSE, 7, Qt::Key_PageDown, 22},
        {"page down past the end: last", FALSE, 50, Qt::Key_PageDown, 59},
        {"page up: one page back", FALSE, 22, Qt::Key_PageUp, 7},
        {"page up before the start: first", FALSE, 10, Qt::Key_PageUp, 0},
        {"down: one row", FALSE, 7, Qt::Key_Down, 12},
        {"down on the last row stays", FALSE, 57, Qt::Key_Down, 57},
        {"up: one row", FALSE, 7, Qt::Key_Up, 2},
        {"left at 0 stays", FALSE, 0, Qt::Key_Left, 0},
        {"right at the end stays", FALSE, 59, Qt::Key_Right, 59},
        {"home", FALSE, 33, Qt::Key_Home, 0},
        {"end", FALSE, 3, Qt::Key_End, 59},
        {"filmstrip page down: last", TRUE, 7, Qt::Key_PageDown, 59},
        {"filmstrip page up: first", TRUE, 30, Qt::Key_PageUp, 0},
        {"filmstrip down does not move", TRUE, 7, Qt::Key_Down, 7},
        {"filmstrip up does not move", TRUE, 7, Qt::Key_Up, 7},
        {"filmstrip right moves", TRUE, 7, Qt::Key_Right, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed on the controller alone, with no call to the list, so these cases hold only if
        // the list looks the flag up when the key arrives.
        controller->filmstrip = c.filmstrip;
        Select({c.from}, c.from);
        Key(c.key);
        EXPECT_EQ(list->GetFocusedItem(), c.target);
        // An unmodified key leaves exactly the target selected, also where the focus cannot move.
        EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{c.target});
    }
}

// A Shift range runs from the anchor to the new focus, not from the old focus. Anchor and focus
// are set apart on purpose: a list that started at the focus would give 4-5 instead of 2-5.
TEST_F(SimpleListFixture, ShiftArrowsSelectFromTheAnchorAndCtrlKeepsTheRest)
{
    Make(20);
    FitGrid(5, 3);
    // Shift+Right from 4 with the anchor at 2: 2-5 alone.
    Select({4, 9}, 4);
    // Comes after Select, so that nothing done while selecting can replace the anchor the case
    // depends on.
    list->SetShiftAnchor(2);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(list->GetFocusedItem(), 5);

    // With Ctrl as well, item 9 stays selected.
    Select({4, 9}, 4);
    list->SetShiftAnchor(2);
    Key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<int>{2, 3, 4, 5, 9}));

    // A plain arrow moves the anchor with the selection; Shift+Left then selects back to it.
    Select({4}, 4);
    Key(Qt::Key_Right);
    // Right took the focus from 4 to 5 and the anchor went along. The two Shift+Left that follow
    // move only the focus, to 4 and then 3, which leaves the range 3-5.
    EXPECT_EQ(list->GetShiftAnchor(), 5);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<int>{3, 4, 5}));

    // In the details view the list's own keys run: the anchor is not used for Down.
    EXPECT_EQ(list->ExtendSelectionTo(-1), FALSE);
}

// The search ignores case and starts behind the focus: from Dog (1), "D" passes cat and lands on
// duck (3); from door (4) it passes emu, wraps and finds Dog (1). A longer text first tests the
// current match. For "doo" from apple, "d" and "do" both give Dog, which "doo" no longer fits, so
// the search goes on to door (4).
TEST_F(SimpleListFixture, TypeAheadFindsThePrefixAfterTheFocusAndWraps)
{
    Make(0, {u"apple", u"Dog", u"cat", u"duck", u"door", u"emu"});
    struct Case {
        const char* name;
        int focus;
        const char* typed;
        int expected;
    };
    const Case cases[] = {
        {"capital D after the focus", 1, "D", 3},
        {"one letter wraps to the top", 4, "D", 1},
        {"a longer text keeps a match that still fits", 0, "do", 1},
        {"a longer text moves on when the match no longer fits", 0, "doo", 4},
        {"no match leaves the selection", 2, "z", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case typed, which would otherwise be the start of this case's
        // prefix. The result is ignored because before the first case no timer is set and Fire
        // returns false.
        Fire(CFileListCtrl::kTypeAheadTimerId);
        EXPECT_TRUE(list->GetTypeAheadBuffer().empty());
        Select({c.focus}, c.focus);
        Pump();
        for (const char* p = c.typed; *p; ++p) {
            const bool upper = *p >= 'A' && *p <= 'Z';
            // Qt has one key code per letter, whatever its case, so both 'd' and 'D' become Key_A
            // + 3 and the Shift modifier alone carries the capital.
            const int key = Qt::Key_A + ((upper ? *p - 'A' : *p - 'a'));
            QTest::keyClick(list->GetActiveView(), static_cast<Qt::Key>(key),
                            upper ? Qt::ShiftModifier : Qt::NoModifier);
            Pump(); // the idle step runs between keys, as it does for a typist
        }
        Pump();
        EXPECT_EQ(list->GetFocusedItem(), c.expected);
        EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{c.expected});
    }
    // The buffer empties 600 ms after the last key, not before.
    EXPECT_FALSE(list->GetTypeAheadBuffer().empty());
    // The last case typed "z", which matched nothing, yet the buffer still holds it and its timer
    // is set: a failed search counts as typing too.
    EXPECT_EQ(TestClock::Period(list->GetSafeHwnd(), CFileListCtrl::kTypeAheadTimerId),
              UINT(CFileListCtrl::kTypeAheadResetMs));
    ASSERT_TRUE(Fire(CFileListCtrl::kTypeAheadTimerId));
    EXPECT_TRUE(list->GetTypeAheadBuffer().empty());
}

TEST_F(SimpleListFixture, RenameKeepsTheHiddenExtensionAndReopensOnAnUnchangedName)
{
    Make(0, {u"a", u"folder"});
    // Replaces the paths from Make, which gave both items ".jpg". Item 1 needs a path without an
    // extension to stand for a folder.
    controller->paths = {u"/pictures/a.jpg", u"/pictures/folder"};
    // a.jpg shown as "a" renamed to b: b.jpg.
    ASSERT_TRUE(list->BeginLabelEdit(0));
    ASSERT_NE(list->GetLabelEditor(), nullptr);
    EXPECT_EQ(list->GetLabelEditor()->text(), QStringLiteral("a"));
    list->GetLabelEditor()->setText(QStringLiteral("b"));
    QTest::keyClick(list->GetLabelEditor(), Qt::Key_Return);
    Pump();
    ASSERT_EQ(controller->renames.size(), 1u);
    EXPECT_EQ(controller->renames[0].first, 0);
    // The editor held only "a" and "b"; the ".jpg" was taken from the item's path and put back
    // before the controller was asked.
    EXPECT_EQ(controller->renames[0].second, u"b.jpg");
    EXPECT_FALSE(list->IsLabelEditOpen());

    // Enter on an unchanged name opens the edit again on the focused item; nothing is renamed.
    list->SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    // The test controller records renames without changing its items, so the editor opens with "a"
    // again and Return finds the name unchanged.
    ASSERT_TRUE(list->BeginLabelEdit(0));
    QTest::keyClick(list->GetLabelEditor(), Qt::Key_Return);
    // The reopening is put off to a timer: right after Return the edit is closed and the timer
    // runs, and only firing it brings the editor back.
    EXPECT_TRUE(list->IsRenameTimerRunning());
    EXPECT_FALSE(list->IsLabelEditOpen()) << "not before its timer";
    ASSERT_TRUE(Fire(CFileListCtrl::kRenameTimerId));
    EXPECT_TRUE(list->IsLabelEditOpen());
    EXPECT_EQ(controller->renames.size(), 1u);

    // Escape cancels and stays closed.
    QTest::keyClick(list->GetLabelEditor(), Qt::Key_Escape);
    Pump();
    EXPECT_FALSE(list->IsLabelEditOpen());
    // After Escape no timer may be left, or the edit would open again by itself.
    EXPECT_FALSE(list->IsRenameTimerRunning());
    EXPECT_EQ(controller->renames.size(), 1u);

    // A refused rename reopens; a name with a separator is never passed on.
    struct Case {
        const char* name;
        std::u16string typed;
        BOOL succeeds;
        // Running totals that start from the one rename to b.jpg above. The failing rename raises
        // the count to 2. The other names leave it there although the controller would accept
        // them, so they were turned down before reaching it.
        size_t renamesAfter;
        size_t refusedAfter;
    };
    const Case cases[] = {{"rename fails", u"c", FALSE, 2u, 0u},
                          {"separator refused", u"x/y", TRUE, 2u, 1u},
                          {"dot-dot refused", u"..", TRUE, 2u, 2u},
                          {"blanks only refused", u"  ", TRUE, 2u, 3u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->renameSucceeds = c.succeeds;
        // The previous case ends with the edit reopened. A null name cancels it, adding neither a
        // rename nor a refusal to the totals.
        if (list->IsLabelEditOpen())
            list->EndLabelEdit(nullptr);
        ASSERT_TRUE(list->BeginLabelEdit(0));
        // The result is 0 for a failed rename and for a refused name alike; the two are told apart
        // by the totals below.
        EXPECT_EQ(list->EndLabelEdit(&c.typed), 0);
        EXPECT_EQ(controller->renames.size(), c.renamesAfter);
        EXPECT_EQ(list->refused.size(), c.refusedAfter);
        // Both kinds of failure take the same way back as an unchanged name, through the rename
        // timer.
        ASSERT_TRUE(Fire(CFileListCtrl::kRenameTimerId));
        EXPECT_TRUE(list->IsLabelEditOpen());
    }
    list->EndLabelEdit(nullptr);

    // A folder's name is selected whole; a file's up to the last dot.
    ASSERT_TRUE(list->BeginLabelEdit(1));
    EXPECT_EQ(list->GetLabelEditor()->selectedText(), QStringLiteral("folder"));
    list->EndLabelEdit(nullptr);
}

TEST_F(SimpleListFixture, AViewSwitchKeepsTheSelectionAndTheFocus)
{
    Make(12, {}, 1);
    Select({2, 3, 7}, 3);
    // Starts from mode 1 and returns to it by way of the other five. The step from 3 to 4 matters
    // because both modes have style 0, so the view mode changes while the style does not.
    const int modes[] = {0, 5, 2, 3, 4, 1};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        // ApplyViewMode takes no argument and gets the mode from the controller, so the controller
        // has to be changed first.
        controller->viewMode = mode;
        list->ApplyViewMode();
        Pump();
        EXPECT_EQ(list->GetViewStyle(), list->GetImageLists()->FindByViewMode(mode)->style);
        EXPECT_EQ(list->GetSelectedItems(), (std::vector<int>{2, 3, 7}));
        EXPECT_EQ(list->GetFocusedItem(), 3);
    }
}

// The titles are the catalogue's field names: a list made hidden, as the frame's panes are, asks
// for none until it shows in a view with columns, and then has them all in the stored order.
TEST_F(SimpleListFixture, AHiddenListBuildsItsColumnsWhenItShowsInAViewWithColumns)
{
    struct Case {
        int mode;
        bool columnsShown;
    };
    const Case cases[] = {{1, true}, {5, true}, {0, false}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Has to come before the next line, whose assignment destroys the controller the old list
        // still points to. In the first round list is null and nothing happens.
        delete list;
        controller = std::make_unique<SimpleListController>(frame);
        controller->viewMode = c.mode;
        controller->columnOrder = {2, 0, 1};
        // Make is not used because it shows the list at once, and this test needs the time between
        // Create and show.
        controller->SetGroups({{u"", {Item(u"a", 1), Item(u"b", 2)}}}, false);
        list = new SimpleListQuietList();
        ASSERT_TRUE(list->Create(nullptr, 1, controller.get(), FALSE, RECT{0, 0, 600, 400}));
        Pump();
        // Zero asks together with zero columns shows that the work was put off, not done and
        // thrown away.
        EXPECT_EQ(controller->titleAsks, 0);
        EXPECT_EQ(list->GetColumnCount(), 0);

        list->show();
        Pump();
        if (!c.columnsShown) {
            EXPECT_EQ(controller->titleAsks, 0);
            // Switched to details, the columns come at once.
            controller->viewMode = 1;
            list->ApplyViewMode();
        }
        ASSERT_EQ(list->GetColumnCount(), 3);
        QAbstractItemModel* model = list->GetHeader()->model();
        // The header model keeps the controller's column numbers: section 0 is "Name" even though
        // the stored order 2, 0, 1 displays column 2 first. The order is applied to the display,
        // not to the model.
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Date"));
        EXPECT_EQ(list->GetColumnOrder(), (std::vector<int>{2, 0, 1}));
        EXPECT_EQ(list->GetItemCount(), 2);

        // Hidden again, an options change waits for the next show as well.
        const int asked = controller->titleAsks;
        list->hide();
        controller->columnTitles[0] = u"File";
        // Called while hidden, this must not fetch titles; the new "File" title reaches the header
        // only through the show below.
        list->UpdateColumns(TRUE);
        EXPECT_EQ(controller->titleAsks, asked);
        list->show();
        Pump();
        EXPECT_EQ(list->GetHeader()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("File"));
    }
}

TEST_F(SimpleListFixture, DividerDoubleClickInThumbnailDetailsFitsTheBox)
{
    Make(0, {u"a", u"b"}, 5);
    // Made too narrow first, so that the fit has to widen the column and an untouched width cannot
    // pass.
    list->SetColumnWidth(0, 20);
    SIZE box{};
    list->GetThumbnailBoxSize(box);
    ASSERT_GT(box.cx, 0);
    // Emitting the header's own signal takes the place of a mouse double-click on the divider,
    // with no need to hit its exact pixel.
    Q_EMIT list->GetHeader()->sectionHandleDoubleClicked(0);
    // The column must hold the thumbnail box plus 25 more: a box 60 wide asks for at least 85.
    EXPECT_GE(list->GetColumnWidth(0), box.cx + 25);
    ASSERT_FALSE(controller->widthsSet.empty());
    // The controller must hear of the fitted width as well. The third entry from the end is read
    // as column 0's, the list having three columns reported in order.
    EXPECT_GE(controller->widthsSet[controller->widthsSet.size() - 3].second, box.cx + 25);

    // In details view the same double-click fits the texts only.
    controller->viewMode = 1;
    list->ApplyViewMode();
    // Narrowed again because the width fitted to the box is still in force. The result must then
    // lie between the two bounds: wider than 25, yet below the box width plus 25, which shows that
    // the box no longer counts.
    list->SetColumnWidth(0, 5);
    Q_EMIT list->GetHeader()->sectionHandleDoubleClicked(0);
    EXPECT_GT(list->GetColumnWidth(0), 25);
    EXPECT_LT(list->GetColumnWidth(0), box.cx + 25);
}

TEST_F(SimpleListFixture, AnEmptyListShowsItsTextCentred)
{
    Make(0, {}, 0);
    ASSERT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetEmptyText(), orquil::lang::LoadString(1319));
    // The comparison above would also hold if both sides were empty, so the text is checked for
    // content too.
    EXPECT_FALSE(list->GetEmptyText().empty());
    // A strong red lets the drawn text be found by colour. The search wants red above 120 with
    // green below 100, which no grey, white or black pixel can meet because their channels are
    // equal.
    controller->textColour = RGB(200, 0, 0);
    list->GetViewport()->update();
    const QImage image = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The extremes start crossed over, and maxX stays at -1 when no red pixel is found; the
    // assertion after the loop catches that before the two are averaged.
    int minX = image.width(), maxX = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qRed(image.pixel(x, y)) > 120 && qGreen(image.pixel(x, y)) < 100) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GE(maxX, 0) << "no text drawn";
    // The middle of the text's outermost pixels may be off by up to 6, since glyph edges and the
    // list's frame shift it slightly.
    EXPECT_NEAR((minX + maxX) / 2, image.width() / 2, 6);

    // The owner's own string.
    list->SetEmptyTextId(1109);
    EXPECT_EQ(list->GetEmptyText(), orquil::lang::LoadString(1109));
}

TEST_F(SimpleListFixture, TheSortColumnIsShadedTowardGrey)
{
    // Set before Make, so the first paint already knows the sort column and the white background.
    controller->highlightSort = TRUE;
    controller->sortColumn = 1;
    controller->background = RGB(255, 255, 255);
    Make(0, {u"a", u"b", u"c"}, 1);
    struct Case {
        int column;
        COLORREF expected;
    };
    // Column 1 is the sort column: each channel of white drops by 8, from 255 to 247, while its
    // neighbours keep the plain background.
    const Case cases[] = {{0, RGB(255, 255, 255)}, {1, RGB(247, 247, 247)}, {2, RGB(255, 255, 255)}};
    for (const Case& c : cases)
        EXPECT_EQ(list->GetCellBackColor(1, c.column), c.expected) << c.column;

    // On screen: the middle of an unselected sort-column cell has the shade.
    list->DeselectAll();
    // The viewport is grabbed, not the whole list, so the pixel coordinates match those of the
    // item rectangle and the header section.
    const QImage image = list->GetViewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const RECT item = list->GetItemRect(1);
    // sectionViewportPosition gives the column's left edge as currently scrolled and ordered;
    // adding the width less 4 lands just inside its right edge.
    const int x = list->GetHeader()->sectionViewportPosition(1) + list->GetColumnWidth(1) - 4;
    const QRgb p = image.pixel(x, (item.top + item.bottom) / 2);
    EXPECT_EQ(RGB(qRed(p), qGreen(p), qBlue(p)), RGB(247, 247, 247));

    // No refresh follows, so the colour has to be worked out from the controller's present setting
    // on each call.
    controller->highlightSort = FALSE;
    EXPECT_EQ(list->GetCellBackColor(1, 1), RGB(255, 255, 255));
}

TEST_F(SimpleListFixture, ReturnAndDoubleClickActivate)
{
    Make(4);
    Select({1}, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(controller->activations, 1);
    list->HandleItemDoubleClick(2, POINT{0, 0});
    EXPECT_EQ(controller->activations, 2);
}

TEST_F(SimpleListFixture, ReloadMessageRefillsAndKeepsTheFocusInRange)
{
    Make(6);
    const int before = controller->refills;
    list->SetItemState(5, LVIS_FOCUSED, LVIS_FOCUSED);
    // Handed straight to WindowProc, so the refill is done when the call returns and no Pump is
    // needed. The focus goes from 5 to 0.
    list->WindowProc(0x401, 0, 0);
    EXPECT_EQ(controller->refills, before + 1);
    EXPECT_EQ(list->GetItemCount(), 6);
    EXPECT_EQ(list->GetFocusedItem(), 0);
    // A focus index beyond the end is clamped: with 6 items, 40 becomes 5.
    list->ReloadItems(40);
    EXPECT_EQ(list->GetFocusedItem(), 5);
}

TEST_F(SimpleListFixture, CtrlWheelZoomsAndStillScrolls)
{
    Make(300);
    // Small enough for 300 items to need a long scroll range, so that position 100 has room on
    // both sides.
    list->resize(300, 200);
    Pump();
    QWidget* viewport = list->GetViewport();
    QScrollBar* bar = list->GetActiveView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    struct Case {
        const char* name;
        Qt::KeyboardModifiers mods;
        int delta;
        std::vector<BOOL> zooms;
    };
    const Case cases[] = {{"ctrl up: larger", Qt::ControlModifier, 120, {TRUE}},
                          {"ctrl down: smaller", Qt::ControlModifier, -120, {FALSE}},
                          {"plain: no zoom", Qt::NoModifier, 120, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->zooms.clear();
        // Each case starts from the same inner position, where a notch in either direction changes
        // the value.
        bar->setValue(100);
        // An angle delta of 120 is one notch of a usual wheel, positive for up. The pixel delta is
        // left null, as with a plain mouse.
        QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, c.delta),
                          Qt::NoButton, c.mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        Pump();
        EXPECT_EQ(controller->zooms, c.zooms);
        // Holds for the Ctrl cases too: zooming does not use up the wheel event, and the view
        // scrolls as well.
        EXPECT_NE(bar->value(), 100);
    }
}

// Requests ---------------------------------------------------------------------------------------------------

/// The GUID as its registry text, from the fields in order.
std::string SimpleListGuidText(const GUID& g)
{
    // The text takes 36 characters, 32 hex digits and 4 hyphens, plus the terminating null, so 40
    // is enough.
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<unsigned>(g.Data1),
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

// The first three fields are compared as numbers and the last eight as single bytes, so a changed
// digit or swapped bytes in a kind fails here.
TEST(SimpleListRequests, KindsAreTheirExactGuids)
{
    struct Case {
        const GUID* kind;
        const char* text;
    };
    const Case cases[] = {{&REQUEST_METADATA_TAG_LIST, "2cba8902-1e0c-491a-a889-1ad05f4bcab6"},
                          {&REQUEST_HOST_ENTRIES, "ea00716e-cfb2-4d24-a3eb-38ef44bff021"},
                          {&REQUEST_CURRENT_ENTRY, "fbb6d064-c5d7-4f2a-8659-bfb84eb3f88a"},
                          {&REQUEST_SELECTED_ENTRIES, "06457e5f-5753-4d24-948a-c041b4ddb3ef"}};
    for (const Case& c : cases)
        EXPECT_EQ(SimpleListGuidText(*c.kind), c.text);
}

TEST_F(SimpleListFixture, RequestsAnswerTheFocusAndTheSelection)
{
    Make(5);
    list->DeselectAll();
    // A zero value under the focus mask clears that bit. DeselectAll is not relied on for this, as
    // focus and selection are separate states.
    list->SetItemState(list->GetFocusedItem(), 0, LVIS_FOCUSED);
    ASSERT_EQ(list->GetFocusedItem(), -1);

    // No focus: an object with an empty payload.
    std::unique_ptr<RequestObjectBase> current(list->HandleRequest(REQUEST_CURRENT_ENTRY, 0, 0));
    ASSERT_NE(current, nullptr);
    // HandleRequest returns the base type, so the cast checks that the kind was answered with the
    // matching object. The caller owns the result, hence the unique_ptr.
    auto* entry = dynamic_cast<RequestObjectIDirEntry*>(current.get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_version, 1);
    EXPECT_TRUE(entry->m_entry.IsNull());

    // No selection: null.
    EXPECT_EQ(list->HandleRequest(REQUEST_SELECTED_ENTRIES, 0, 0), nullptr);

    // A selection: a table object (without a data manager nothing is converted).
    list->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    std::unique_ptr<RequestObjectBase> selected(list->HandleRequest(REQUEST_SELECTED_ENTRIES, 0, 0));
    ASSERT_NE(selected, nullptr);
    auto* table = dynamic_cast<RequestObjectIDirRefTable*>(selected.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_version, 1);
    EXPECT_EQ(table->m_table, nullptr);

    // Kinds the list does not answer.
    for (const GUID* other : {&REQUEST_METADATA_TAG_LIST, &REQUEST_HOST_ENTRIES})
        EXPECT_EQ(list->HandleRequest(*other, 0, 0), nullptr);
}

// Image lists ------------------------------------------------------------------------------------------------

TEST(SimpleListImageLists, DescriptorsGiveStylesAndTheSharedListsOutliveOneControl)
{
    auto first = std::make_unique<FileListImageLists>();
    struct Case {
        int mode;
        int style;
    };
    // Several modes share a style: 0, 3 and 4 all use 0, and 1 and 5 both use 1. A style therefore
    // does not identify the mode.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 0}, {4, 0}, {5, 1}};
    for (const Case& c : cases) {
        const FileListViewDescriptor* d = first->FindByViewMode(c.mode);
        ASSERT_NE(d, nullptr) << c.mode;
        EXPECT_EQ(d->style, c.style) << c.mode;
    }
    // Modes run from 0 to 5; a number on either side gives null, which callers must test before
    // using the descriptor.
    EXPECT_EQ(first->FindByViewMode(6), nullptr);
    EXPECT_EQ(first->FindByViewMode(-1), nullptr);
    EXPECT_NE(FileListImageLists::GetList(*first->FindByViewMode(1), TRUE).system,
              FileListImageLists::GetList(*first->FindByViewMode(1), FALSE).system);

    auto own = std::make_shared<FileListCellImages>();
    first->SetOwnList(own);
    EXPECT_EQ(FileListImageLists::GetList(*first->FindByViewMode(0), TRUE).cells, own);

    auto details = std::make_shared<FileListCellImages>();
    details->imageSize = SIZE{90, 70};
    first->SetThumbDetailsList(details);
    auto tiles = std::make_shared<FileListCellImages>();
    first->SetTilesList(tiles);
    // Watches the list without keeping it alive. Once the local pointers are reset, its lifetime
    // depends on the controls alone.
    std::weak_ptr<FileListCellImages> watchDetails = details;
    details.reset();
    tiles.reset();

    // A second control shares both lists; destroying the first leaves them usable.
    auto second = std::make_unique<FileListImageLists>();
    // The second control was given no list of its own, yet it finds the very object that was set
    // through the first.
    EXPECT_EQ(FileListImageLists::GetList(*second->FindByViewMode(5), TRUE).cells.get(), watchDetails.lock().get());
    first.reset();
    ASSERT_FALSE(watchDetails.expired());
    EXPECT_EQ(FileListImageLists::GetList(*second->FindByViewMode(5), FALSE).cells->imageSize.cx, 90);
    EXPECT_NE(FileListImageLists::GetList(*second->FindByViewMode(4), TRUE).cells, nullptr);

    // The last user frees the thumbnail-details list; the tiles list stays for the next control.
    second.reset();
    EXPECT_TRUE(watchDetails.expired());
    // The two shared lists live differently: this one is still held after both controls are gone,
    // so it also carries over into later tests of the same process.
    EXPECT_NE(FileListImageLists::SharedTilesList(), nullptr);
}

TEST_F(SimpleListFixture, ClosingOneListLeavesTheOtherDrawingItsThumbnailDetails)
{
    Make(0, {u"a", u"b"}, 5);
    auto otherController = std::make_unique<SimpleListController>(frame);
    otherController->SetGroups({{u"", {Item(u"c", 9)}}}, false);
    otherController->viewMode = 5;
    auto* other = new CFileListCtrl();
    ASSERT_TRUE(other->Create(nullptr, 2, otherController.get(), FALSE, RECT{0, 0, 300, 200}));
    const FileListCellImagesPtr shared = FileListImageLists::SharedThumbDetailsList();
    ASSERT_NE(shared, nullptr);
    const std::weak_ptr<FileListCellImages> held =
        FileListImageLists::GetList(*list->GetImageLists()->FindByViewMode(5), TRUE).cells;
    // Deleted before its controller, in the same order as in TearDown, while the fixture's list
    // stays open in the same view.
    delete other;
    otherController.reset();
    EXPECT_FALSE(held.expired());
    EXPECT_NE(FileListImageLists::GetList(*list->GetImageLists()->FindByViewMode(5), TRUE).cells, nullptr);
}

// View state -------------------------------------------------------------------------------------------------

class SimpleListStateHost : public IFileListViewStateHost {
public:
    SelectionSnapshot listSelection;
    SelectionSnapshot saved;
    SelectionSnapshot pending;
    // Index 0 is the selective browsing pane and index 1 the contents pane, as the captured fields
    // show.
    int autoHide[2] = {1, 0};
    // Takes the calls that change something, in order. SaveSelection and GetPaneAutoHide only read
    // and leave no entry.
    std::vector<std::string> calls;

    void SaveSelection(SelectionSnapshot& into) override { into = listSelection; }
    void ClearSavedSelection() override
    {
        saved.Clear();
        calls.push_back("clear saved");
    }
    void SelectByIDs(const std::map<int, int>& ids, int focus) override
    {
        listSelection.ids = ids;
        listSelection.focus = focus;
        calls.push_back("select");
    }
    void SetPendingSelection(const SelectionSnapshot& snapshot) override
    {
        pending = snapshot;
        calls.push_back("pending");
    }
    int GetPaneAutoHide(int pane) override { return autoHide[pane]; }
    void SetPaneAutoHide(int pane, int value) override
    {
        autoHide[pane] = value;
        calls.push_back("pane " + std::to_string(pane));
    }
    void RefreshTOCInfo() override { calls.push_back("toc info"); }
};

TEST(SimpleListViewState, AppliesNowOrAfterTheNextBrowse)
{
    FileListViewState state;
    // A fresh state is both not valid and empty. The two flags are separate, as Reset(TRUE) shows
    // at the end with a state that is valid yet empty.
    EXPECT_EQ(state.m_valid, 0);
    EXPECT_EQ(state.m_empty, 1);

    SimpleListStateHost host;
    host.listSelection.focus = 7;
    host.listSelection.ids = {{7, 7}, {9, 9}};
    host.listSelection.valid = true;
    // Copies the selection and both pane settings out of the host, so the state can later be
    // applied to other hosts.
    state.Capture(host);
    EXPECT_EQ(state.m_valid, 1);
    EXPECT_EQ(state.m_empty, 0);
    EXPECT_EQ(state.m_selectiveBrowsingAutoHide, 1);
    EXPECT_EQ(state.m_tocAutoHide, 0);

    struct Case {
        BOOL now;
        std::vector<std::string> calls;
    };
    // Applied now, the saved selection is cleared before the new one is made; applied later, the
    // snapshot is handed over as pending and the current selection is left alone. The panes and
    // the contents refresh follow at once in both cases.
    const Case cases[] = {{TRUE, {"clear saved", "select", "pane 0", "pane 1", "toc info"}},
                          {FALSE, {"pending", "pane 0", "pane 1", "toc info"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        SimpleListStateHost target;
        // Both panes start at the opposite of the captured 1 and 0, so a restore that did nothing
        // would fail.
        target.autoHide[0] = 0;
        target.autoHide[1] = 1;
        target.saved.focus = 3;
        state.Apply(target, c.now);
        EXPECT_EQ(target.calls, c.calls);
        const SelectionSnapshot& applied = c.now ? target.listSelection : target.pending;
        EXPECT_EQ(applied.focus, 7);
        EXPECT_EQ(applied.ids, (std::map<int, int>{{7, 7}, {9, 9}}));
        EXPECT_EQ(target.autoHide[0], 1);
        EXPECT_EQ(target.autoHide[1], 0);
    }

    // The argument becomes the valid flag, while the selection is emptied and its focus set to -1
    // for no item.
    state.Reset(TRUE);
    EXPECT_EQ(state.m_valid, 1);
    EXPECT_EQ(state.m_empty, 1);
    EXPECT_EQ(state.m_selection.focus, -1);
    EXPECT_TRUE(state.m_selection.ids.empty());
    state.Reset(FALSE);
    EXPECT_EQ(state.m_valid, 0);
}

} // namespace
} // namespace orquil::test
