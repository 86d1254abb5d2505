// The Manage frame's selective-browsing, selection and quick search commands, run as the menus and
// keys run them (ExecuteCommand asks the update handler first).
#include "BrowserFrameTestSupport.h"
#include "FrameTestEntries.h"

#include "shell/options/CFiltersDlg.h"
#include "browser/CFileListController.h"
#include "browser/CSelectiveBrowsingPane.h"
#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "filemodel/CAsset.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/MenuResource.h"
#include "manage/CFramePaneBar.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <tuple>

using orquil::test::BrowserFrameFixture;
using orquil::test::MakeNamedEntry;
using orquil::test::NamesOf;
using orquil::test::ProcessEvents;

namespace {

// Each test gets a freshly opened frame, drives it through ExecuteCommand or through calls its
// panes make, and reads the result back from the view filter, the file list or the frame's
// counters. ShowInList fills the list directly, so no folder has to be listed from disk. Counters
// are compared with a value read just before the command. Static hooks such as SetMenuRunner and
// SetFiltersDialogRunner stand in for modal windows; they outlast the test object and capture its
// locals, so a test that sets one clears it again.
class BrowserSearchCommands : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        browser = OpenFrame();
        // A fatal failure in SetUp keeps the test body from running, so the tests use browser and
        // List() without checking them again.
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(browser->GetFileListController(), nullptr);
    }

    CFileListController& List() { return *browser->GetFileListController(); }

    /// The list as a finished listing leaves it.
    void ShowInList(const CDirRefTable& entries)
    {
        CGroupTable& groups = List().GetGroups();
        // Clearing first makes a second call replace the list. The hidden-files test relies on
        // that to bring back entries that were filtered out.
        groups.RemoveAllGroups();
        groups.AddEntriesQuick(entries);
        List().OnBrowseFinished(false, false, {}, {});
        ProcessEvents();
    }

    // The names come back as a set: sorted, with equal names merged. Comparisons therefore say
    // nothing about the order of the list.
    std::set<std::string> Listed()
    {
        CDirRefTable all;
        List().GetEntries(all, true, true);
        std::set<std::string> names;
        for (int i = 0; i < all.GetCount(); ++i)
            names.insert(orquil::test::NameOf(all.GetAt(i)));
        return names;
    }

    void ShowOnly(std::set<UINT> shown)
    {
        // Each of the three scope panes is set explicitly, shown or hidden, so nothing carries
        // over from the case before. An empty set hides all three.
        for (UINT id : {VIEW_FOLDERTREE, VIEW_CATEGORYTREE, VIEW_CALENDAR}) {
            QDockWidget* pane = browser->GetPane(id);
            ASSERT_NE(pane, nullptr);
            pane->setVisible(shown.count(id) != 0);
        }
        ProcessEvents();
    }

    CBrowser* browser = nullptr;
};

TEST_F(BrowserSearchCommands, LeavingSelectiveBrowsingTakesTheModeOfTheFirstVisibleScopePane)
{
    struct Case {
        const char* name;
        std::set<UINT> shown;
        std::uint32_t mode;
    };
    // The order of preference is folders, categories, calendar. With categories and calendar
    // visible the mode becomes categories; with no pane visible it falls back to folders.
    for (const Case& c : {Case{"folders and calendar", {VIEW_FOLDERTREE, VIEW_CALENDAR}, kScopeFolders},
                          Case{"categories and calendar", {VIEW_CATEGORYTREE, VIEW_CALENDAR}, kScopeCategories},
                          Case{"only the calendar", {VIEW_CALENDAR}, kScopeDates}, Case{"none", {}, kScopeFolders}}) {
        SCOPED_TRACE(c.name);
        ShowOnly(c.shown);
        // Each round ends in the mode its case expects, for example dates after the calendar case,
        // so the next one is put back to folders before it starts.
        browser->GetViewFilter()->SetKind(kScopeFolders);
        browser->ExecuteCommand(CBrowser::SELECTIVE_BROWSING);
        ASSERT_TRUE(browser->GetScopeMode() & kScopeSelectiveBrowsing);
        ProcessEvents();
        QWidget* pane = browser->findChild<QWidget*>(QStringLiteral("SelectiveBrowsingPane"));
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible()) << "the selective-browsing pane shows beside the list";
        // The same command switches back, because the frame is now in selective browsing. Which
        // panes are visible at this point decides the mode it returns to.
        browser->ExecuteCommand(CBrowser::SELECTIVE_BROWSING);
        EXPECT_EQ(browser->GetScopeMode(), c.mode);
        ProcessEvents();
        EXPECT_FALSE(pane->isVisible());
        EXPECT_TRUE(browser->GetPreviousScopeMode() & kScopeSelectiveBrowsing) << "the selective mode is kept";
    }
}

TEST_F(BrowserSearchCommands, TheFirstSwitchTurnsOnEveryPartAndIsAStepBack)
{
    const DirEntryRefCountPtr folder = MakeNamedEntry("first");
    CDirRefTable scope;
    scope.Add(folder);
    browser->BrowseEntries(scope);
    browser->GetBrowseAndScanManager()->CancelAllJobs();
    // Counted after BrowseEntries, so a step that call may have added is not taken for the one the
    // switch adds.
    const std::size_t steps = browser->GetBackHistoryCount();
    browser->ExecuteCommand(CBrowser::SELECTIVE_BROWSING);
    // 23 is 16 + 4 + 2 + 1, four bits for the four parts. The scope before it held only a folder,
    // so the first switch adds the other parts by itself.
    EXPECT_EQ(browser->GetScopeMode(), 23u) << "folders, organize, calendar and selective browsing";
    EXPECT_EQ(browser->GetBackHistoryCount(), steps + 1);
    // Back leaves selective browsing for the folder scope before it.
    browser->ExecuteCommand(CBrowser::MENU_BACK);
    EXPECT_EQ(browser->GetScopeMode(), kScopeFolders);
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    EXPECT_EQ(browser->GetScope().GetAt(0), folder);
    // Going back does not lose the selective mode: it stays behind as the previous mode with all
    // four bits.
    EXPECT_EQ(browser->GetPreviousScopeMode(), 23u);
}

TEST_F(BrowserSearchCommands, SelectiveBrowsingPaneClearsActOnlyOnTheirKindOfItem)
{
    // The callback below reads this variable on every request, so assigning to it changes what the
    // pane seems to have selected without installing a new callback.
    int selectedKind = 20;
    const DirEntryRefCountPtr kept = MakeNamedEntry("kept");
    const DirEntryRefCountPtr cleared = MakeNamedEntry("cleared");
    CDirRefTable scope;
    scope.Add(kept);
    scope.Add(cleared);
    browser->BrowseEntries(scope);
    browser->GetBrowseAndScanManager()->CancelAllJobs();
    // Captures locals by reference. The later calls replace it with lambdas that capture nothing,
    // so no callback that refers to this test's variables is left at the end.
    browser->SetSelectiveBrowsingItem([&] {
        CBrowser::SelectiveBrowsingSelection item;
        item.kind = selectedKind;
        item.folder = cleared;
        return item;
    });
    for (const CBrowser::SelectiveBrowsingClear& clear : CBrowser::SelectiveBrowsingClears()) {
        SCOPED_TRACE(clear.id);
        const int before = browser->GetSelectiveBrowsingClears();
        // Two mismatches for every command: 20, the kind the pane reports when no item is picked,
        // and the kind of some other item. That is 3, or 4 when the command itself works on kind
        // 3.
        for (int kind : {20, clear.kind == 3 ? 4 : 3}) {
            selectedKind = kind;
            browser->ExecuteCommand(clear.id);
            EXPECT_EQ(browser->GetSelectiveBrowsingClears(), before) << "a mismatch does nothing (kind " << kind << ")";
        }
        selectedKind = clear.kind;
        browser->ExecuteCommand(clear.id);
        EXPECT_EQ(browser->GetSelectiveBrowsingClears(), before + 1);
    }
    // The counter only tells that a clear ran; the scope shows its effect. It began with "kept"
    // and "cleared", and the callback always offered the second.
    EXPECT_EQ(NamesOf(browser->GetScope()), "kept") << "the folder item took its folder out of the scope";

    // A calendar item goes to the calendar views and the events list as the range that left.
    struct RangeRecorder : Observer {
        std::vector<FILETIME> starts;
        bool Update(Observable*, void* hint) override
        {
            const auto* update = static_cast<const UpdateType*>(hint);
            // The code is checked before the cast below, because the hint arrives as an untyped
            // pointer and only this code goes with a CalendarSelDateRangesUpdatedUT. A null hint
            // is passed over.
            if (!update || update->GetCode() != UpdateCode::SelectedDateRangesChanged)
                return false;
            FILETIME start{};
            static_cast<const CalendarSelDateRangesUpdatedUT*>(update)->GetRange().GetStart(start);
            starts.push_back(start);
            return true;
        }
    } recorder;
    // Added only now, so the calendar clear in the loop above is not recorded, and removed right
    // after the command, because the hub would otherwise keep a pointer to a local object.
    browser->GetNotificationHub().AddObserver(&recorder);
    browser->SetSelectiveBrowsingItem([] {
        CBrowser::SelectiveBrowsingSelection item;
        item.kind = 13;
        // The two halves differ, low 1234 and high 5, so a range that arrived with them swapped or
        // cut short would be noticed.
        item.range.SetStart(FILETIME{1234, 5});
        return item;
    });
    browser->ExecuteCommand(CBrowser::SBPANE_CALENDAR_CLEAR);
    browser->GetNotificationHub().RemoveObserver(&recorder);
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].dwLowDateTime, 1234u);
    EXPECT_EQ(recorder.starts[0].dwHighDateTime, 5u);

    // A folder item without its folder is no selection.
    browser->SetSelectiveBrowsingItem([] {
        CBrowser::SelectiveBrowsingSelection item;
        item.kind = 3;
        return item;
    });
    const int before = browser->GetSelectiveBrowsingClears();
    browser->ExecuteCommand(CBrowser::SBPANE_FOLDER_CLEAR);
    // The kind matches the command this time, so the counter stays put only because the folder is
    // missing.
    EXPECT_EQ(browser->GetSelectiveBrowsingClears(), before);
    EXPECT_EQ(NamesOf(browser->GetScope()), "kept");
}

/// The pane's item of the first row of that kind.
QTreeWidgetItem* SelectiveRow(CSelectiveBrowsingPane& pane, int kind)
{
    // Walks the tree with a stack of its own instead of recursion. The last item pushed is looked
    // at first, so the search starts at the bottom section; the tests ask for kinds of which their
    // scope holds a single row. Items without a row are passed over but their children are still
    // searched. Returns null when there is no tree or no match.
    QTreeWidget* tree = pane.GetTree();
    std::vector<QTreeWidgetItem*> open;
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        open.push_back(tree->topLevelItem(i));
    while (!open.empty()) {
        QTreeWidgetItem* item = open.back();
        open.pop_back();
        if (const orquil::scope::SelectiveBrowsingRow* row = pane.RowOf(item); row && row->kind == kind)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            open.push_back(item->child(i));
    }
    return nullptr;
}

TEST_F(BrowserSearchCommands, ClearAllOfTheOrganizeAndCalendarPartsTakesEveryCriterionOfTheirKind)
{
    namespace scope = orquil::scope;
    CViewFilter* filter = browser->GetViewFilter();
    ASSERT_NE(filter, nullptr);
    // Two answers in one: the return value says that the frame knows the command, which is
    // expected every time, and the flag says whether the command is enabled now.
    auto enabled = [&](UINT id) {
        bool on = false;
        EXPECT_TRUE(browser->UpdateCommandState(static_cast<int>(id), on));
        return on;
    };
    CCalendarDateRange july;
    // Only the high halves are set. One step there is 2^32 units of 100 ns, about 429 seconds, and
    // the ends lie 0x1000 steps apart, so the range covers about 20 days.
    july.SetStart(FILETIME{0, 0x01DAD000});
    july.SetEnd(FILETIME{0, 0x01DAE000});
    // The fill function adds the organize part to a selection that already has a folder and a date
    // range; the flag tells whether there is then something for the organize clear to take.
    struct Case {
        const char* name;
        std::function<void(scope::ScopeSelection&)> fill;
        bool organize;
    };
    // Each case holds a single kind of criterion, so a command that overlooked one kind would fail
    // under its name. Categories count without a flag, keywords, ratings and labels come with
    // theirs, and the tagged item is nothing but a flag.
    const Case cases[] = {
        {"nothing of the organize part", [](scope::ScopeSelection&) {}, false},
        {"categories", [](scope::ScopeSelection& s) { s.categories = {CCategory(u"Trips", 1, 5, 0)}; }, true},
        {"keywords only",
         [](scope::ScopeSelection& s) {
             s.organizeFlags = scope::kOrganizeKeywords;
             s.keywords = {CKeyword(u"sea", 7, 0)};
         },
         true},
        {"ratings only",
         [](scope::ScopeSelection& s) {
             s.organizeFlags = scope::kOrganizeRatings;
             s.ratings = {4};
         },
         true},
        {"labels only",
         [](scope::ScopeSelection& s) {
             s.organizeFlags = scope::kOrganizeLabels;
             s.labels = {u"Red"};
         },
         true},
        {"the tagged item", [](scope::ScopeSelection& s) { s.organizeFlags = scope::kOrganizeTagged; }, true},
    };
    const DirEntryRefCountPtr album = MakeNamedEntry("album");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for every case, so no criterion of the case before is left in it. The folder
        // and the range are in each one, which is why the calendar command must be enabled even
        // where the organize command is not.
        scope::ScopeSelection selection;
        selection.mode = kScopeSelectiveBrowsing | kScopeFolders | kScopeCategories | kScopeDates;
        selection.folders.Add(album);
        selection.dateRanges = {july};
        c.fill(selection);
        filter->ApplySelection(selection);
        EXPECT_EQ(enabled(CBrowser::SBPANE_ORGANIZE_CLEARALL), c.organize);
        EXPECT_TRUE(enabled(CBrowser::SBPANE_CALENDAR_CLEARALL)) << "the scope holds a date range";
        if (!c.organize)
            continue;
        browser->ExecuteCommand(CBrowser::SBPANE_ORGANIZE_CLEARALL);
        ProcessEvents();
        const scope::ScopeSelection after = filter->GetSelection();
        // The count has to drop to zero and the lists have to be empty too: a clear that only
        // reset the flags would leave the values behind.
        EXPECT_EQ(after.GetOrganizeCount(), 0);
        EXPECT_TRUE(after.keywords.empty());
        EXPECT_TRUE(after.ratings.empty());
        EXPECT_TRUE(after.labels.empty());
        EXPECT_EQ(NamesOf(after.folders), "album") << "the folder part stays";
        EXPECT_FALSE(enabled(CBrowser::SBPANE_ORGANIZE_CLEARALL));
    }
    // The cases above always held a range, so a scope without one is needed to see the calendar
    // command disabled.
    scope::ScopeSelection folders;
    folders.mode = kScopeFolders;
    folders.folders.Add(album);
    filter->ApplySelection(folders);
    EXPECT_FALSE(enabled(CBrowser::SBPANE_CALENDAR_CLEARALL)) << "no date range to clear";
}

TEST_F(BrowserSearchCommands, SelectiveBrowsingRowsSelectTheirPicturesAndTheirMenusTakeThemOutOfTheScope)
{
    // The rows' menus and tips come from the language bundle.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    const DirEntryRefCountPtr a = MakeNamedEntry("a");
    const DirEntryRefCountPtr b = MakeNamedEntry("b");
    const DirEntryRefCountPtr c = MakeNamedEntry("c");
    // Only a and c get the rating, so a click on the row for rating 3 has to select exactly these
    // two and leave b out.
    for (const DirEntryRefCountPtr& rated : {a, c})
        ASSERT_TRUE(rated->GetAsset()->SetRating(3, kUpdateRecordOnly, true));
    CDirRefTable all;
    for (const DirEntryRefCountPtr& entry : {a, b, c})
        all.Add(entry);
    ShowInList(all);
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    orquil::scope::ScopeSelection selection;
    selection.mode = kScopeSelectiveBrowsing | kScopeCategories;
    selection.organizeFlags = orquil::scope::kOrganizeRatings | orquil::scope::kOrganizeTagged;
    selection.ratings = {3};
    selection.categories = {CCategory(u"Trips", 1, 5, 0)};
    selection.folders.Add(MakeNamedEntry("album"));
    scope->ApplySelection(selection);
    CSelectiveBrowsingPane* pane = List().GetSelectiveBrowsingPane();
    ASSERT_NE(pane, nullptr);
    // The rows are made from the scope, so the tree is refreshed after the selection has been
    // applied and before any row is looked up.
    pane->RefreshTree();

    // Pictures are written only when the environment variable names a folder. Without it the pane
    // keeps its size and the test runs the same checks.
    if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS")) {
        pane->resize(260, 420);
        pane->show();
        pane->GetTree()->setGeometry(0, 75, 250, 345);
        ProcessEvents();
        pane->grab().save(QString::fromUtf8(folder) + QStringLiteral("/selective-browsing-tree.png"));
    }
    // A click selects the matching pictures in the list and leaves the scope as it was.
    QTreeWidgetItem* rating = SelectiveRow(*pane, orquil::scope::kSbRating);
    ASSERT_NE(rating, nullptr);
    EXPECT_TRUE(rating->toolTip(0).endsWith(QString::fromStdU16String(orquil::lang::LoadString(21))))
        << rating->toolTip(0).toStdString();
    // Organize rows show their icons as the category tree options say; folder rows always do.
    EXPECT_FALSE(rating->icon(0).isNull());
    {
        // The inner block releases the options before the observers are told, so they are not held
        // while the pane reads the changed value.
        auto group = browser->GetFrameOptions()->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        guard.Lock()->CategoryShowIcons = 0;
    }
    OptionsUpdatedUT changed(4, browser->GetFrameOptions());
    browser->GetObservable()->NotifyObservers(&changed);
    EXPECT_TRUE(SelectiveRow(*pane, orquil::scope::kSbRating)->icon(0).isNull());
    EXPECT_FALSE(SelectiveRow(*pane, orquil::scope::kSbFolder)->icon(0).isNull());
    // Looked up again because the options update may have rebuilt the tree, and the pointer from
    // before would then refer to a deleted item.
    rating = SelectiveRow(*pane, orquil::scope::kSbRating);
    pane->ClickRow(rating);
    CDirRefTable selected;
    List().GetSelectedEntries(selected);
    EXPECT_EQ(NamesOf(selected), "a,c");
    EXPECT_EQ(pane->GetContextItem().kind, orquil::scope::kSbRating);
    EXPECT_EQ(scope->GetCategories().size(), 1u);
    // A group row only opens and closes: the list's selection goes.
    pane->ClickRow(SelectiveRow(*pane, orquil::scope::kSbRatingsGroup));
    EXPECT_EQ(List().GetSelectedCount(), 0);
    EXPECT_EQ(pane->GetContextItem().kind, 20);

    // The category row's menu: its one command takes the category out, the rest stays.
    std::vector<int> offered;
    // Stands in for the modal menu: it notes the commands the user could choose and returns the
    // first as the choice, or 0 for none. Actions without a command, such as separators, have the
    // id 0 and are left out.
    CSelectiveBrowsingPane::SetMenuRunner([&](QMenu& menu, const QPoint&) -> UINT {
        offered.clear();
        // Only what the user could choose.
        for (QAction* action : menu.actions())
            if (const int id = orquil::ui::GetActionCommand(action); id && action->isEnabled())
                offered.push_back(id);
        return offered.empty() ? 0 : static_cast<UINT>(offered.front());
    });
    pane->ShowRowMenu(SelectiveRow(*pane, orquil::scope::kSbCategory), QPoint());
    EXPECT_EQ(offered, std::vector<int>{static_cast<int>(CBrowser::SBPANE_CATEGORY_CLEAR)});
    EXPECT_TRUE(scope->GetCategories().empty());
    // Rating and category were both in the organize part, so this shows that the row's command
    // removes its own criterion and not the whole part.
    EXPECT_EQ(scope->GetRatings(), std::vector<std::int32_t>{3});
    EXPECT_TRUE(scope->GetKind() & kScopeSelectiveBrowsing);

    // The tagged row's clear drops its flag only.
    pane->RefreshTree();
    pane->ShowRowMenu(SelectiveRow(*pane, orquil::scope::kSbTagged), QPoint());
    EXPECT_EQ(offered, std::vector<int>{static_cast<int>(CBrowser::SBPANE_SPECIAL_CLEAR)});
    // The flags began as ratings and tagged together. Taking out the tagged row leaves the ratings
    // flag, and with it the rating criterion.
    EXPECT_EQ(scope->GetOrganizeFlags(), orquil::scope::kOrganizeRatings);

    // A head opens its section's menu on a click and selects nothing.
    pane->RefreshTree();
    offered.clear();
    bool organizeTicked = false;
    // This runner lists disabled commands too, so the menu is checked in full and in order. It
    // returns 0, meaning nothing was chosen, so the scope stays as it is.
    CSelectiveBrowsingPane::SetMenuRunner([&](QMenu& menu, const QPoint&) -> UINT {
        for (QAction* action : menu.actions())
            if (const int id = orquil::ui::GetActionCommand(action)) {
                offered.push_back(id);
                if (id == static_cast<int>(CBrowser::SBPANE_ORGANIZE_INSCOPE))
                    organizeTicked = action->isChecked();
            }
        return 0;
    });
    // The second top-level row is the head of the organize section; the third, used in the next
    // test, belongs to the calendar.
    pane->ClickRow(pane->GetTree()->topLevelItem(1));
    EXPECT_TRUE(organizeTicked) << "the organize part is in the scope";
    EXPECT_EQ(offered, (std::vector<int>{static_cast<int>(CBrowser::SBPANE_ORGANIZE_INSCOPE),
                                         static_cast<int>(CBrowser::SBPANE_ORGANIZE_CLEARALL),
                                         static_cast<int>(CBrowser::SBPANE_SHOWORGANIZEPANE)}));
    EXPECT_EQ(pane->GetContextItem().kind, 20);
    // The runner is static and refers to locals of this test, so it has to go before they do.
    CSelectiveBrowsingPane::SetMenuRunner({});
    orquil::lang::UnloadBundle();
}

TEST_F(BrowserSearchCommands, ARowThatSelectsHandsTheKeyboardToTheListAndDateRowsAlwaysShowTheirPicture)
{
    const DirEntryRefCountPtr a = MakeNamedEntry("a");
    const DirEntryRefCountPtr b = MakeNamedEntry("b");
    ASSERT_TRUE(a->GetAsset()->SetRating(2, kUpdateRecordOnly, true));
    CDirRefTable all;
    for (const DirEntryRefCountPtr& entry : {a, b})
        all.Add(entry);
    ShowInList(all);
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    orquil::scope::ScopeSelection selection;
    selection.mode = kScopeSelectiveBrowsing | kScopeCategories | kScopeDates;
    selection.organizeFlags = orquil::scope::kOrganizeRatings;
    selection.ratings = {2};
    SYSTEMTIME first{};
    first.wYear = 2014;
    first.wMonth = 3;
    first.wDay = 1;
    // Starts as a copy of the first day, so the year is shared. The range runs from 1 March 2014
    // at midnight to 31 May at 23:59:59, both days included.
    SYSTEMTIME last = first;
    last.wMonth = 5;
    last.wDay = 31;
    last.wHour = 23;
    last.wMinute = 59;
    last.wSecond = 59;
    FILETIME start{};
    FILETIME end{};
    ASSERT_TRUE(SystemTimeToFileTime(&first, &start));
    ASSERT_TRUE(SystemTimeToFileTime(&last, &end));
    CCalendarDateRange range;
    range.SetStart(start);
    range.SetEnd(end);
    selection.dateRanges = {range};
    scope->ApplySelection(selection);
    {
        auto group = browser->GetFrameOptions()->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        // Switched off before the rows are refreshed, so they are built with the new value and no
        // update has to be sent as in the test above.
        guard.Lock()->CategoryShowIcons = 0;
    }
    CSelectiveBrowsingPane* pane = List().GetSelectiveBrowsingPane();
    ASSERT_NE(pane, nullptr);
    pane->RefreshTree();
    if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS")) {
        pane->resize(260, 420);
        pane->show();
        pane->GetTree()->setGeometry(0, 75, 250, 345);
        ProcessEvents();
        pane->grab().save(QString::fromUtf8(folder) + QStringLiteral("/selective-browsing-dates.png"));
    }
    // The organize option hides the rating pictures only: date rows draw theirs like folders.
    QTreeWidgetItem* date = SelectiveRow(*pane, orquil::scope::kSbDateRange);
    ASSERT_NE(date, nullptr);
    EXPECT_FALSE(date->icon(0).isNull());
    // An icon can be non-null and still draw nothing, so one is rendered at 16 by 16 to see that
    // there is a picture.
    EXPECT_FALSE(date->icon(0).pixmap(16, 16).toImage().isNull());
    EXPECT_TRUE(SelectiveRow(*pane, orquil::scope::kSbRating)->icon(0).isNull());

    const HWND frame = browser->GetFrameWindow();
    ASSERT_NE(frame, nullptr);
    // With the timers held, the focus timer runs only when FireTimer is called, and the test can
    // look at it in between. The kill that follows removes one left from earlier, so a period of 0
    // after the click means that the click set none.
    orquil::window::HoldTimers(true);
    KillTimer(frame, CSelectiveBrowsingPane::kFileListFocusTimer);
    // A group row selects nothing, so the keyboard stays where it is.
    pane->ClickRow(SelectiveRow(*pane, orquil::scope::kSbRatingsGroup));
    EXPECT_EQ(orquil::window::GetTimerPeriod(frame, CSelectiveBrowsingPane::kFileListFocusTimer), 0u);
    // A rating row selects its pictures; a moment later the list has the keyboard, once.
    QApplication::setActiveWindow(browser);
    pane->GetTree()->setFocus(Qt::MouseFocusReason);
    pane->ClickRow(SelectiveRow(*pane, orquil::scope::kSbRating));
    EXPECT_EQ(List().GetSelectedCount(), 1);
    // The click only sets the timer, with a period of 100 ms; the focus moves when it fires. A
    // period of 0 afterwards shows that the timer stopped itself, so the focus is handed over a
    // single time.
    EXPECT_EQ(orquil::window::GetTimerPeriod(frame, CSelectiveBrowsingPane::kFileListFocusTimer), 100u);
    EXPECT_TRUE(orquil::window::FireTimer(frame, CSelectiveBrowsingPane::kFileListFocusTimer));
    ProcessEvents();
    EXPECT_EQ(orquil::window::GetTimerPeriod(frame, CSelectiveBrowsingPane::kFileListFocusTimer), 0u);
    orquil::window::HoldTimers(false);
    QWidget* list = List().GetListWidget();
    ASSERT_NE(list, nullptr);
    QWidget* focus = QApplication::focusWidget();
    // The focus may be on the list widget itself or on a child inside it, so both count.
    EXPECT_TRUE(focus && (focus == list || list->isAncestorOf(focus))) << "the keyboard stays in the tree";

    // A head opens its menu from its band only; its empty first row lets go of the list's pick.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // The clicks and moves below work with pixel positions, so pane and tree get fixed sizes and a
    // fresh layout before any rectangle is read.
    pane->resize(260, 420);
    pane->show();
    pane->GetTree()->setGeometry(0, 75, 250, 345);
    pane->RefreshTree();
    ProcessEvents();
    int menus = 0;
    CSelectiveBrowsingPane::SetMenuRunner([&](QMenu&, const QPoint&) -> UINT {
        ++menus;
        return 0;
    });
    QTreeWidgetItem* calendar = pane->GetTree()->topLevelItem(2);
    ASSERT_NE(calendar, nullptr);
    // The rectangle is in the coordinates of the tree's viewport, the widget that receives the
    // mouse events below.
    const QRect band = pane->HeadOptionsArea(calendar);
    ASSERT_FALSE(band.isEmpty());
    QWidget* viewport = pane->GetTree()->viewport();
    // Gives the list a selection to lose. Without it, a count of 0 after the click on the empty
    // row would prove nothing.
    pane->ClickRow(SelectiveRow(*pane, orquil::scope::kSbRating));
    ASSERT_EQ(List().GetSelectedCount(), 1);
    // Twelve pixels above the band is still inside the head, on its empty first row: no menu opens
    // and the list's selection is dropped.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(band.center().x(), band.top() - 12));
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(List().GetSelectedCount(), 0);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, band.center());
    EXPECT_EQ(menus, 1);
    CSelectiveBrowsingPane::SetMenuRunner({});
    EXPECT_FALSE(calendar->isSelected()) << "a head is never drawn as the tree's pick";
    QTreeWidgetItem* group = SelectiveRow(*pane, orquil::scope::kSbRatingsGroup);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pane->GetTree()->visualItemRect(group).center());
    EXPECT_FALSE(group->isSelected());
    // The head lights up while the mouse is over its band only, and goes dark when it leaves.
    const QRect ratingRow = pane->GetTree()->visualItemRect(SelectiveRow(*pane, orquil::scope::kSbRating));
    ASSERT_FALSE(ratingRow.isEmpty());
    struct HoverCase {
        const char* what;
        QPoint at;
        QTreeWidgetItem* hot;
    };
    // The positions alternate between the band and places off it, so every move has to change the
    // hot head. The last one is on the band again, so that the leave event below has something to
    // clear.
    const HoverCase hovers[] = {
        {"on the band", band.center(), calendar},
        {"on the head's empty first row", QPoint(band.center().x(), band.top() - 12), nullptr},
        {"back on the band", QPoint(band.left() + 4, band.bottom() - 1), calendar},
        {"on a rating row", ratingRow.center(), nullptr},
        {"on the band again", band.center(), calendar},
    };
    for (const HoverCase& c : hovers) {
        // The move is built by hand and sent straight to the viewport. sendEvent returns only
        // after the event has been handled, so the hot head can be read at once.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.at), viewport->mapToGlobal(QPointF(c.at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        EXPECT_EQ(pane->GetHotHead(), c.hot) << c.what;
    }
    if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS")) {
        ProcessEvents();
        pane->grab().save(QString::fromUtf8(folder) + QStringLiteral("/selective-browsing-hot-head.png"));
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(pane->GetHotHead(), nullptr) << "the mouse left the tree";
    orquil::lang::UnloadBundle();
}

TEST_F(BrowserSearchCommands, AnEntryTurnedHiddenLeavesTheListOnceWhileHiddenFilesAreNotShown)
{
    const DirEntryRefCountPtr a = MakeNamedEntry("a");
    const DirEntryRefCountPtr b = MakeNamedEntry("b");
    const DirEntryRefCountPtr c = MakeNamedEntry("c");
    CDirRefTable all;
    for (const DirEntryRefCountPtr& entry : {a, b, c})
        all.Add(entry);
    ShowInList(all);
    CDirRefTable changed;
    // The table grows during the test: first a alone, then b and c as well. The second update
    // therefore also names an entry that is not hidden, and that one has to stay.
    changed.Add(a);
    // A change that hides nothing leaves the list alone.
    browser->OnDirEntriesUpdated(changed);
    EXPECT_EQ(Listed(), (std::set<std::string>{"a", "b", "c"}));

    // Two entries turn hidden: one filtering takes both out.
    ASSERT_TRUE(b->GetAsset()->SetHidden(true, kUpdateRecordOnly));
    ASSERT_TRUE(c->GetAsset()->SetHidden(true, kUpdateRecordOnly));
    changed.Add(b);
    changed.Add(c);
    browser->OnDirEntriesUpdated(changed);
    EXPECT_EQ(Listed(), std::set<std::string>{"a"});

    // With hidden files shown nothing leaves.
    ShowInList(all);
    {
        auto group = browser->GetFrameOptions()->GetFileListOptions();
        auto guard = group.GetGuard();
        guard.Lock()->ShowHiddenFiles = 1;
    }
    browser->OnDirEntriesUpdated(changed);
    EXPECT_EQ(Listed(), (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(BrowserSearchCommands, PanesChangeTheScopeOnlyOnceTheFrameStartedBrowsing)
{
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->IsEnabled()) << "the application starts every frame it opens";
    // Puts the frame back to the state before its start. The three calls that follow are the ways
    // in for the organize tree, the calendar and the folder tree, and each has to be ignored.
    scope->SetEnabled(false);
    scope->OnOrganizeSelection({CCategory(u"Trips", 1, 5, 0)}, {}, 0, {}, {});
    scope->OnDateRanges({CCalendarDateRange()});
    CDirRefTable folders;
    folders.Add(MakeNamedEntry("early"));
    browser->BrowseFolders(folders, 0, 0);
    EXPECT_EQ(browser->GetScope().GetCount(), 0) << "a folder pane's choice waits as well";
    EXPECT_TRUE(scope->GetCategories().empty());
    EXPECT_FALSE(scope->HasDateRanges());
    EXPECT_FALSE(scope->GetKind() & (kScopeCategories | kScopeDates));
    ASSERT_TRUE(browser->StartBrowsing({}, false));
    EXPECT_TRUE(scope->IsEnabled());
    // The same choice that was ignored above. It is taken now, so the refusal came from the
    // disabled filter and not from the values passed.
    scope->OnOrganizeSelection({CCategory(u"Trips", 1, 5, 0)}, {}, 0, {}, {});
    EXPECT_EQ(scope->GetCategories().size(), 1u);
}

TEST_F(BrowserSearchCommands, MatchAllAppliesTheTreeOnlyWhenItChanges)
{
    // Opening the frame may already have applied the tree, so only the difference counts: one more
    // after match-all, no change when it is repeated, two more after match-any.
    const int applies = browser->GetCategoryTreeApplies();
    browser->ExecuteCommand(CBrowser::SBPANE_CATEGORY_MATCHALL);
    EXPECT_EQ(browser->GetCategoryTreeApplies(), applies + 1);
    browser->ExecuteCommand(CBrowser::SBPANE_CATEGORY_MATCHALL);
    EXPECT_EQ(browser->GetCategoryTreeApplies(), applies + 1) << "already match-all: no re-browse";
    browser->ExecuteCommand(CBrowser::SBPANE_CATEGORY_MATCHANY);
    EXPECT_EQ(browser->GetCategoryTreeApplies(), applies + 2);
    auto group = browser->GetFrameOptions()->GetCategoryTreeOptions();
    auto guard = group.GetGuard();
    EXPECT_EQ(guard.Lock()->CategoryTreeMatchAll, 0u);
}

TEST_F(BrowserSearchCommands, SelectionCommandsActOnTheImageBasketWhenItHasTheFocus)
{
    // List and basket hold two entries each, so a count of 2 alone would not tell which one was
    // selected. The checks therefore always look at both sides where they could be mixed up.
    CDirRefTable listed;
    listed.Add(MakeNamedEntry("list1.jpg"));
    listed.Add(MakeNamedEntry("list2.jpg"));
    ShowInList(listed);
    CImageBasketBar* basket = static_cast<CImageBasketBar*>(browser->GetPane(VIEW_IMAGEBASKETBAR));
    ASSERT_NE(basket, nullptr);
    const DirEntryRefCountPtr first = MakeNamedEntry("basket1.jpg");
    const DirEntryRefCountPtr second = MakeNamedEntry("basket2.jpg");
    basket->Add(first);
    basket->Add(second);
    basket->show();
    ProcessEvents();
    ASSERT_NE(basket->widget(), nullptr);
    basket->widget()->setFocusPolicy(Qt::StrongFocus);
    // The focus is what the selection commands go by, and the events are processed so that the
    // change has arrived before the first command.
    basket->widget()->setFocus(Qt::OtherFocusReason);
    ProcessEvents();

    browser->ExecuteCommand(CBrowser::EDIT_SELECTALL);
    EXPECT_EQ(basket->Selection().GetSelectedCount(), 2u);
    EXPECT_EQ(List().GetSelectedCount(), 0) << "the file list's selection is left alone";

    // Leaves only the second entry selected, so that inverting has to swap the two. From a full
    // selection, an invert could not be told apart from a clear.
    basket->Selection().SetSelected(first, false);
    browser->ExecuteCommand(CBrowser::EDIT_INVERT_SELECTION);
    EXPECT_TRUE(basket->Selection().IsSelected(first));
    EXPECT_FALSE(basket->Selection().IsSelected(second));

    browser->ExecuteCommand(CBrowser::EDIT_SELECTNONE);
    EXPECT_EQ(basket->Selection().GetSelectedCount(), 0u);

    // Back in the file list the same command selects its items.
    List().FocusList();
    ProcessEvents();
    browser->ExecuteCommand(CBrowser::EDIT_SELECTALL);
    ProcessEvents();
    EXPECT_EQ(List().GetSelectedCount(), 2);
    // Selecting all in the list must not reach back into the basket, which was emptied by the
    // command before.
    EXPECT_EQ(basket->Selection().GetSelectedCount(), 0u);
}

TEST_F(BrowserSearchCommands, QuickSearchMakesTheScopeASearchOfTheCatalogue)
{
    CDirRefTable listed;
    for (const char* name : {"Beach_0001.jpg", "sunset.jpg"})
        listed.Add(MakeNamedEntry(name));
    ShowInList(listed);
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);

    // Nothing to search for leaves the scope and the list as they are.
    browser->RunSimpleSearch(u"   ");
    ProcessEvents();
    EXPECT_NE(scope->GetKind(), kScopeSearch);
    EXPECT_EQ(Listed(), (std::set<std::string>{"Beach_0001.jpg", "sunset.jpg"}));

    // A text makes the scope the search's: the list no longer filters what it held, it waits for
    // what the catalogue finds.
    browser->RunSimpleSearch(u"  beach ");
    ProcessEvents();
    EXPECT_EQ(scope->GetKind(), kScopeSearch);
    // Beach_0001.jpg would match the text, so an empty list shows that the old contents were not
    // simply filtered. The blanks around the word do not stop the search.
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(browser->GetScope().GetCount() == 0) << "a search lists no folder";
}

TEST_F(BrowserSearchCommands, CheckedSavedSearchesOfTheTreeBecomeASearchOfTheScope)
{
    CDirRefTable listed;
    listed.Add(MakeNamedEntry("sunset.jpg"));
    ShowInList(listed);
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);

    // A saved search that cannot be read makes no request: nothing runs, and the tree is told to
    // set its ordinary scope.
    EXPECT_FALSE(browser->RunTreeSearches({u"Gone"}, {}, {}, {3}, {}, {}, 0));
    ProcessEvents();
    EXPECT_NE(scope->GetKind(), kScopeSearch);
    EXPECT_EQ(Listed(), (std::set<std::string>{"sunset.jpg"}));

    // The tree's checked category makes a request of its own beside the saved search (which is
    // gone): the scope is the search's, the list waits for its result.
    EXPECT_TRUE(browser->RunTreeSearches({u"Gone"}, {CCategory(u"Trips", 1, 5, 0)}, {}, {}, {}, {}, 0));
    ProcessEvents();
    EXPECT_EQ(scope->GetKind(), kScopeSearch);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(browser->GetScope().GetCount(), 0) << "a search lists no folder";
}

TEST_F(BrowserSearchCommands, TheQuickSearchBoxSearchesAndHandsTheKeyboardToTheList)
{
    CDirRefTable listed;
    for (const char* name : {"Beach_0001.jpg", "sunset.jpg"})
        listed.Add(MakeNamedEntry(name));
    ShowInList(listed);
    QWidget* box = browser->findChild<QWidget*>(QStringLiteral("QuickSearch"));
    ASSERT_NE(box, nullptr);
    QLineEdit* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Needed for the focus checks: without an active window Qt reports no focus widget, and
    // neither the box nor the list would appear to have the keyboard.
    QApplication::setActiveWindow(browser);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(edit, QStringLiteral("BEACH"));
    QTest::keyClick(edit, Qt::Key_Return);
    ProcessEvents();
    ASSERT_NE(browser->GetViewFilter(), nullptr);
    EXPECT_EQ(browser->GetViewFilter()->GetKind(), kScopeSearch);
    // The handler is called directly instead of waiting for the timer. It is the step that moves
    // the keyboard from the box to the list once the search has been started.
    browser->OnTimer(kQuickSearchFocusTimer);
    ProcessEvents();
    QWidget* list = List().GetListWidget();
    ASSERT_NE(list, nullptr);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && (focus == list || list->isAncestorOf(focus))) << "the keyboard stays in the box";
}

} // namespace

namespace {

TEST_F(BrowserSearchCommands, CalendarStepsOnlyInAViewWithPeriodsAndDateSourcesAreStored)
{
    ASSERT_NE(browser->GetPane(VIEW_CALENDAR), nullptr);
    // Copies the three values into a tuple, so the options are released again before the next
    // command changes them.
    const auto calendar = [&] {
        auto group = browser->GetFrameOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        const CCalendarViewOptions* values = guard.Lock();
        return std::tuple{values->CalendarViewMode, values->CalendarGroupName, values->CalendarTagName};
    };
    browser->ExecuteCommand(CBrowser::CALENDAR_EVENTS_VIEW);
    EXPECT_EQ(std::get<0>(calendar()), 0u);
    // Read after the switch to the events view, so the comparison covers the step command alone.
    const int steps = browser->GetCalendarSteps();
    browser->ExecuteCommand(CBrowser::CAL_MOVETO_NEXT_DATE);
    EXPECT_EQ(browser->GetCalendarSteps(), steps) << "the events view has no periods";

    struct View {
        UINT command;
        DWORD view;
    };
    for (const View& v : {View{CBrowser::CALENDAR_YEAR_VIEW, 1}, View{CBrowser::CALENDAR_MONTH_VIEW, 2},
                          View{CBrowser::CALENDAR_DAY_VIEW, 3}, View{CBrowser::CALENDAR_MONTHEXPANDED_VIEW, 4}}) {
        SCOPED_TRACE(v.command);
        browser->ExecuteCommand(v.command);
        EXPECT_EQ(std::get<0>(calendar()), v.view);
        const int before = browser->GetCalendarSteps();
        browser->ExecuteCommand(CBrowser::CAL_MOVETO_NEXT_DATE);
        browser->ExecuteCommand(CBrowser::CAL_MOVETO_NEXT_DATE);
        browser->ExecuteCommand(CBrowser::CAL_MOVETO_PREV_DATE);
        // Steps are counted with their direction: two forward and one back give before + 2 - 1, so
        // a counter of mere calls would show 3 and fail.
        EXPECT_EQ(browser->GetCalendarSteps(), before + 1);
    }

    struct Source {
        UINT command;
        DWORD group;
        DWORD tag;
    };
    // Each command has to store both values of its row. The rows differ in the tag, and two share
    // the group, so a command that wrote only the group would be caught.
    for (const Source& s :
         {Source{CBrowser::CALENDAR_DATE_DATABASE, 2, 18}, Source{CBrowser::CALENDAR_DATE_FIELD10, 1, 10},
          Source{CBrowser::CALENDAR_DATE_FIELD11, 1, 11}, Source{CBrowser::CALENDAR_DATE_TAKEN, 8, 83}}) {
        SCOPED_TRACE(s.command);
        browser->ExecuteCommand(s.command);
        EXPECT_EQ(std::get<1>(calendar()), s.group);
        EXPECT_EQ(std::get<2>(calendar()), s.tag);
    }
}

} // namespace

namespace {

TEST_F(BrowserSearchCommands, FileTypesBlockTheKeysWhileTheyRunAndListTheScopeAgainOnlyOnOk)
{
    // Cancel runs before OK, so the round that must not list the scope again is not influenced by
    // one that did.
    for (const INT_PTR answer : {static_cast<INT_PTR>(IDCANCEL), static_cast<INT_PTR>(IDOK)}) {
        SCOPED_TRACE(answer);
        bool blockedInside = false;
        // Called in place of the modal dialog, this is the only moment at which the block can be
        // seen. The flag is declared inside the loop, so every round starts from false and has to
        // set it itself.
        CBrowser::SetFiltersDialogRunner([&](orquil::options::CFiltersDlg&) {
            blockedInside = browser->IsAcceleratorBlocked();
            return answer;
        });
        const int before = browser->GetFilterRescans();
        browser->ExecuteCommand(CBrowser::VIEW_EDITFILTERS);
        EXPECT_TRUE(blockedInside);
        EXPECT_FALSE(browser->IsAcceleratorBlocked()) << "the keys work again after the dialog";
        // The counter must stand still on Cancel and rise by exactly one on OK.
        EXPECT_EQ(browser->GetFilterRescans(), before + (answer == IDOK ? 1 : 0));
    }
    // The runner is static and refers to locals of this test, so it is taken out before they go.
    CBrowser::SetFiltersDialogRunner({});
}

} // namespace
