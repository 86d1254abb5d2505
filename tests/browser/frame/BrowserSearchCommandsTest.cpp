// The Manage frame's selective-browsing, selection and quick search commands, run as the menus and
// keys run them (ExecuteCommand asks the update handler first).
#include "BrowserFrameTestSupport.h"
#include "FrameTestEntries.h"

#include "app/options/ui/CFiltersDlg.h"
#include "browser/CFileListController.h"
#include "browser/CViewFilter.h"
#include "browser/frame/CFramePaneBar.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>

#include <set>
#include <string>
#include <tuple>

using orquil::test::BrowserFrameFixture;
using orquil::test::MakeNamedEntry;
using orquil::test::NamesOf;
using orquil::test::ProcessEvents;

namespace {

// Every test here runs on a frame of its own, opened in SetUp. ShowInList puts entries straight
// into the list's group table, so a test needs no files and no scan, and Listed reads them back by
// name. ShowOnly decides which scope panes are visible before a command runs.
class BrowserSearchCommands : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        browser = OpenFrame();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so List() can dereference
        // the controller without asking again.
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(browser->GetFileListController(), nullptr);
    }

    CFileListController& List() { return *browser->GetFileListController(); }

    /// The list as a finished listing leaves it.
    void ShowInList(const CDirRefTable& entries)
    {
        CGroupTable& groups = List().GetGroups();
        // The table is emptied first, so the list holds just the given entries and none from an
        // earlier call.
        groups.RemoveAllGroups();
        groups.AddEntriesQuick(entries);
        // No browse runs here, so its end is reported by hand; the events it queues are then run
        // before the test looks at the list.
        List().OnBrowseFinished(false, false, {}, {});
        ProcessEvents();
    }

    // The names come back as a set: comparisons ignore the order of the list, and two entries of
    // one name count once.
    std::set<std::string> Listed()
    {
        CDirRefTable all;
        List().GetEntries(all, true, true);
        std::set<std::string> names;
        for (int i = 0; i < all.GetCount(); ++i)
            names.insert(orquil::test::NameOf(all.GetAt(i)));
        return names;
    }

    // Each of the three panes is set to shown or hidden, so nothing carries over from an earlier
    // case; an empty set hides them all. A failed assert leaves only this helper, and the calling
    // test goes on.
    void ShowOnly(std::set<UINT> shown)
    {
        for (UINT id : {VIEW_FOLDERTREE, VIEW_CATEGORYTREE, VIEW_CALENDAR}) {
            QDockWidget* pane = browser->GetPane(id);
            ASSERT_NE(pane, nullptr);
            pane->setVisible(shown.count(id) != 0);
        }
        ProcessEvents();
    }

    CBrowser* browser = nullptr;
};

// One command both enters and leaves the mode, so each case runs it twice. The cases fix the order
// of preference: folders win over the calendar, categories win over the calendar, the calendar
// counts when it stands alone, and with no pane visible the mode falls back to folders.
TEST_F(BrowserSearchCommands, LeavingSelectiveBrowsingTakesTheModeOfTheFirstVisibleScopePane)
{
    struct Case {
        const char* name;
        std::set<UINT> shown;
        std::uint32_t mode;
    };
    for (const Case& c : {Case{"folders and calendar", {VIEW_FOLDERTREE, VIEW_CALENDAR}, kScopeFolders},
                          Case{"categories and calendar", {VIEW_CATEGORYTREE, VIEW_CALENDAR}, kScopeCategories},
                          Case{"only the calendar", {VIEW_CALENDAR}, kScopeDates}, Case{"none", {}, kScopeFolders}}) {
        SCOPED_TRACE(c.name);
        ShowOnly(c.shown);
        // Each pass starts from the folder kind, whatever the pass before left in the filter.
        browser->GetViewFilter()->SetKind(kScopeFolders);
        browser->ExecuteCommand(CBrowser::SELECTIVE_BROWSING);
        // Only the one bit is tested, since the mode carries other parts beside it. After leaving,
        // the whole value is compared, so a selective-browsing bit left behind would fail the
        // case.
        ASSERT_TRUE(browser->GetScopeMode() & kScopeSelectiveBrowsing);
        ProcessEvents();
        // The pane is looked up once and the same pointer is asked again after the second command,
        // so leaving the mode has to hide the pane and not delete it.
        QWidget* pane = browser->findChild<QWidget*>(QStringLiteral("SelectiveBrowsingPane"));
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible()) << "the selective-browsing pane shows beside the list";
        browser->ExecuteCommand(CBrowser::SELECTIVE_BROWSING);
        EXPECT_EQ(browser->GetScopeMode(), c.mode);
        ProcessEvents();
        EXPECT_FALSE(pane->isVisible());
        EXPECT_TRUE(browser->GetPreviousScopeMode() & kScopeSelectiveBrowsing) << "the selective mode is kept";
    }
}

// The test walks one step forward and one back: a folder scope, the switch to selective browsing,
// then the back command. It checks the mode, the length of the history and the folder in the
// scope.
TEST_F(BrowserSearchCommands, TheFirstSwitchTurnsOnEveryPartAndIsAStepBack)
{
    const DirEntryRefCountPtr folder = MakeNamedEntry("first");
    CDirRefTable scope;
    scope.Add(folder);
    browser->BrowseEntries(scope);
    // Only the scope and the history matter here, so the jobs that the browse started are dropped
    // before the counting begins.
    browser->GetBrowseAndScanManager()->CancelAllJobs();
    // The count is taken after the browse, so a step that the browse itself adds is not mistaken
    // for one of the switch.
    const std::size_t steps = browser->GetBackHistoryCount();
    browser->ExecuteCommand(CBrowser::SELECTIVE_BROWSING);
    // 23 is 16 + 4 + 2 + 1: four bits set, one for each of the four parts in the message.
    EXPECT_EQ(browser->GetScopeMode(), 23u) << "folders, organize, calendar and selective browsing";
    EXPECT_EQ(browser->GetBackHistoryCount(), steps + 1);
    // Back leaves selective browsing for the folder scope before it.
    browser->ExecuteCommand(CBrowser::MENU_BACK);
    EXPECT_EQ(browser->GetScopeMode(), kScopeFolders);
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    EXPECT_EQ(browser->GetScope().GetAt(0), folder);
    // The mode that the back command left is now the previous one, so the two modes have changed
    // places.
    EXPECT_EQ(browser->GetPreviousScopeMode(), 23u);
}

// The table of clears drives the test: each row has a command id and the kind of item it works on.
// The counter must stay put for an item of another kind and rise by one for the matching kind.
TEST_F(BrowserSearchCommands, SelectiveBrowsingPaneClearsActOnlyOnTheirKindOfItem)
{
    int selectedKind = 20;
    const DirEntryRefCountPtr kept = MakeNamedEntry("kept");
    const DirEntryRefCountPtr cleared = MakeNamedEntry("cleared");
    CDirRefTable scope;
    scope.Add(kept);
    scope.Add(cleared);
    browser->BrowseEntries(scope);
    browser->GetBrowseAndScanManager()->CancelAllJobs();
    // The frame asks this function for the selected item. It reads selectedKind at the time of the
    // call, so the loop changes the selection by setting the variable, without registering the
    // function again.
    browser->SetSelectiveBrowsingItem([&] {
        CBrowser::SelectiveBrowsingSelection item;
        item.kind = selectedKind;
        item.folder = cleared;
        return item;
    });
    for (const CBrowser::SelectiveBrowsingClear& clear : CBrowser::SelectiveBrowsingClears()) {
        SCOPED_TRACE(clear.id);
        const int before = browser->GetSelectiveBrowsingClears();
        // Two wrong kinds are tried for each row: 20, and a kind that belongs near the row's own.
        // A row of kind 3 is tried with 20 and 4, any other row with 20 and 3, so the second value
        // differs from the row's kind in every case.
        for (int kind : {20, clear.kind == 3 ? 4 : 3}) {
            selectedKind = kind;
            browser->ExecuteCommand(clear.id);
            EXPECT_EQ(browser->GetSelectiveBrowsingClears(), before) << "a mismatch does nothing (kind " << kind << ")";
        }
        selectedKind = clear.kind;
        browser->ExecuteCommand(clear.id);
        EXPECT_EQ(browser->GetSelectiveBrowsingClears(), before + 1);
    }
    // Every item in the loop carries the folder "cleared", whatever its kind. The other folder has
    // to survive all the clears.
    EXPECT_EQ(NamesOf(browser->GetScope()), "kept") << "the folder item took its folder out of the scope";

    // A folder item without its folder is no selection.
    browser->SetSelectiveBrowsingItem([] {
        CBrowser::SelectiveBrowsingSelection item;
        // Kind 3 matches the folder command, so the check of the kind lets it through and only the
        // absent folder can stop it.
        item.kind = 3;
        return item;
    });
    const int before = browser->GetSelectiveBrowsingClears();
    browser->ExecuteCommand(CBrowser::SBPANE_FOLDER_CLEAR);
    EXPECT_EQ(browser->GetSelectiveBrowsingClears(), before);
    EXPECT_EQ(NamesOf(browser->GetScope()), "kept");
}

// The three commands are all, all, any, and the counter goes +1, +1, +2. The first rise also shows
// that a new frame does not start with match-all, as a repeated setting applies nothing.
TEST_F(BrowserSearchCommands, MatchAllAppliesTheTreeOnlyWhenItChanges)
{
    const int applies = browser->GetCategoryTreeApplies();
    browser->ExecuteCommand(CBrowser::SBPANE_CATEGORY_MATCHALL);
    EXPECT_EQ(browser->GetCategoryTreeApplies(), applies + 1);
    browser->ExecuteCommand(CBrowser::SBPANE_CATEGORY_MATCHALL);
    EXPECT_EQ(browser->GetCategoryTreeApplies(), applies + 1) << "already match-all: no re-browse";
    browser->ExecuteCommand(CBrowser::SBPANE_CATEGORY_MATCHANY);
    EXPECT_EQ(browser->GetCategoryTreeApplies(), applies + 2);
    auto group = browser->GetFrameOptions()->GetCategoryTreeOptions();
    // The group and its guard are kept in named variables, so both are still alive when the value
    // is read through the pointer that Lock returns.
    auto guard = group.GetGuard();
    EXPECT_EQ(guard.Lock()->CategoryTreeMatchAll, 0u);
}

// The same three commands are run with the keyboard focus in two places. Both the basket and the
// list hold two entries, so a command that reached the wrong one would show up in its selection
// count.
TEST_F(BrowserSearchCommands, SelectionCommandsActOnTheImageBasketWhenItHasTheFocus)
{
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
    // From here the focus makes the basket the target of the selection commands, until FocusList
    // moves it back near the end.
    basket->widget()->setFocus(Qt::OtherFocusReason);
    ProcessEvents();

    browser->ExecuteCommand(CBrowser::EDIT_SELECTALL);
    EXPECT_EQ(basket->Selection().GetSelectedCount(), 2u);
    EXPECT_EQ(List().GetSelectedCount(), 0) << "the file list's selection is left alone";

    // One entry is taken out first, so the selection is uneven: first off, second on. After
    // inverting it is first on, second off, which neither a select-all nor a select-none could
    // produce.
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
    EXPECT_EQ(basket->Selection().GetSelectedCount(), 0u);
}

// The text is trimmed before use: three blanks amount to no search, while "  beach " is searched
// for as a word.
TEST_F(BrowserSearchCommands, QuickSearchMakesTheScopeASearchOfTheCatalogue)
{
    CDirRefTable listed;
    // The first name contains the text searched for later. A plain filter over the list would
    // leave Beach_0001.jpg standing, so the empty list tells a new search from a filter.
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
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(browser->GetScope().GetCount() == 0) << "a search lists no folder";
}

TEST_F(BrowserSearchCommands, CheckedSavedSearchesOfTheTreeBecomeASearchOfTheScope)
{
    CDirRefTable listed;
    // One entry is listed beforehand, so an empty list afterwards shows that the request replaced
    // the content.
    listed.Add(MakeNamedEntry("sunset.jpg"));
    ShowInList(listed);
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);

    // The tree's checked category makes a request of its own beside the saved search (which is
    // gone): the scope is the search's, the list waits for its result.
    browser->RunTreeSearches({u"Gone"}, {CCategory(u"Trips", 1, 5, 0)}, {}, {}, {}, 0);
    ProcessEvents();
    EXPECT_EQ(scope->GetKind(), kScopeSearch);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(browser->GetScope().GetCount(), 0) << "a search lists no folder";
}

// The whole path of a user is taken: click into the box, type, press Return, and find the focus in
// the list afterwards.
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
    // Qt gives the keyboard focus only within the active window, so the frame is made active
    // before the box is clicked.
    QApplication::setActiveWindow(browser);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(edit, QStringLiteral("BEACH"));
    QTest::keyClick(edit, Qt::Key_Return);
    ProcessEvents();
    ASSERT_NE(browser->GetViewFilter(), nullptr);
    EXPECT_EQ(browser->GetViewFilter()->GetKind(), kScopeSearch);
    // The focus moves to the list on a timer, not on the Return key itself. The timer handler is
    // called directly, so the test does not wait for the timer to run out.
    browser->OnTimer(kQuickSearchFocusTimer);
    ProcessEvents();
    QWidget* list = List().GetListWidget();
    ASSERT_NE(list, nullptr);
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit on the list widget or on a child inside it, so both are accepted; a null
    // focus widget fails.
    EXPECT_TRUE(focus && (focus == list || list->isAncestorOf(focus))) << "the keyboard stays in the box";
}

} // namespace

namespace {

// Three parts follow each other on one frame: the events view, where a step changes nothing, the
// four views with periods, and the date sources, which are stored as a pair of group and tag.
TEST_F(BrowserSearchCommands, CalendarStepsOnlyInAViewWithPeriodsAndDateSourcesAreStored)
{
    ASSERT_NE(browser->GetPane(VIEW_CALENDAR), nullptr);
    // The options are read afresh on each call, and the tuple holds copies made while the guard is
    // locked. Its order is view mode, group, tag, which the std::get indexes below rely on.
    const auto calendar = [&] {
        auto group = browser->GetFrameOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        const CCalendarViewOptions* values = guard.Lock();
        return std::tuple{values->CalendarViewMode, values->CalendarGroupName, values->CalendarTagName};
    };
    browser->ExecuteCommand(CBrowser::CALENDAR_EVENTS_VIEW);
    EXPECT_EQ(std::get<0>(calendar()), 0u);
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
        // The counter is a net position, not a number of commands: two steps forward and one back
        // give 2 - 1 = 1, where counting commands would give 3.
        EXPECT_EQ(browser->GetCalendarSteps(), before + 1);
    }

    struct Source {
        UINT command;
        DWORD group;
        DWORD tag;
    };
    // Both halves of the pair are compared, since one alone does not tell the sources apart: the
    // FIELD10 and FIELD11 commands share group 1 and differ only in tag 10 or 11.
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

// The command runs once with Cancel and once with OK. Both must block the accelerators while the
// dialog is up and free them afterwards; only OK adds a rescan.
TEST_F(BrowserSearchCommands, FileTypesBlockTheKeysWhileTheyRunAndListTheScopeAgainOnlyOnOk)
{
    for (const INT_PTR answer : {static_cast<INT_PTR>(IDCANCEL), static_cast<INT_PTR>(IDOK)}) {
        SCOPED_TRACE(answer);
        // The flag starts as false on each pass, so the result of the Cancel pass cannot stand in
        // for that of the OK pass.
        bool blockedInside = false;
        // This runs in place of the modal dialog, inside the command, which is the only moment at
        // which the block can be seen. Its return value is taken as the user's answer.
        CBrowser::SetFiltersDialogRunner([&](orquil::options::CFiltersDlg&) {
            blockedInside = browser->IsAcceleratorBlocked();
            return answer;
        });
        const int before = browser->GetFilterRescans();
        browser->ExecuteCommand(CBrowser::VIEW_EDITFILTERS);
        EXPECT_TRUE(blockedInside);
        EXPECT_FALSE(browser->IsAcceleratorBlocked()) << "the keys work again after the dialog";
        EXPECT_EQ(browser->GetFilterRescans(), before + (answer == IDOK ? 1 : 0));
    }
    // The runner belongs to the class and not to one frame, and it refers to locals of the loop,
    // so it is emptied before the test ends. The checks in the loop do not abort, so a failed one
    // still reaches this line.
    CBrowser::SetFiltersDialogRunner({});
}

} // namespace
