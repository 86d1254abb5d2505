// The Manage frame's sort, grouping and view-filter commands and the rating and colour-label
// commands on the selection, run as a menu or a key runs them (ExecuteCommand).
#include "BrowserFrameTestSupport.h"

#include "browser/CFileListController.h"
#include "browser/CGenericProgressDlg.h"
#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/assign/LabelPresets.h"
#include "core/CFeatureTable.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "options/FileListOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using orquil::test::BrowserFrameFixture;
using orquil::test::FakeShellDataManager;
using orquil::test::ProcessEvents;

namespace {

constexpr UINT kSortForward = 2401;
constexpr UINT kSortBackward = 2402;
// The arrange ids are positional, not tied to a field: 2621 stands for the first column of the
// list options, 2622 for the second. The names hold because ResetState puts field 9 (size) first
// and field 4 (name) second; with other columns the same ids sort by other fields.
constexpr UINT kArrangeBySize = 2621;
constexpr UINT kArrangeByName = 2622;
// Position 50 counted from 2621, far past the two columns ResetState sets, so no field belongs to
// it.
constexpr UINT kArrangeBeyondColumns = 2671;
constexpr UINT kCustomSort = 2182;
constexpr UINT kGroupDateByMonth = 12156;
constexpr UINT kGroupByRating = 12152;
constexpr UINT kGroupNone = 12170;
constexpr UINT kViewThreeStars = 12083;
constexpr UINT kViewLabelled = 22335;
constexpr UINT kRateThree = 2117;
constexpr UINT kLabelTwo = 22325;

// Widens char by char without decoding, which is right for ASCII paths. A name with other
// characters would come out as its separate bytes, so keep the names in these tests plain.
std::u16string U16(const fs::path& path)
{
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

/// What the update handler says of a command now.
struct SortCommandState {
    bool enabled = false;
    int check = 0;
    bool radio = false;
};

SortCommandState SortStateOf(CBrowser& browser, UINT id)
{
    CCmdUI state;
    state.m_nID = id;
    state.DoUpdate(&browser, TRUE);
    // A command that is a radio item but not the chosen one reports radio false, since the check
    // must be 1 as well. The cases can therefore test for "this is the current choice" with one
    // flag.
    return {state.m_bEnabled != FALSE, state.m_nCheck, state.m_bRadio != FALSE && state.m_nCheck == 1};
}

// Runs the change while the guard is held and lets go on return, so the options are free again
// before a command runs. It serves for reading too. When Lock yields null the change is skipped
// without a failure, and a reader keeps the defaults of its own variables.
template <class Change> void ChangeListOptions(CBrowser& browser, Change change)
{
    auto group = browser.GetOptions()->GetFileListOptions();
    auto guard = group.GetGuard();
    if (CFileListOptions* options = guard.Lock())
        change(*options);
}

// Gives each test a browser frame over a real CDataManager in a temporary folder, with known
// options and scope. The frame outlives the single cases of a table, so tests that loop call
// ResetState before each round.
class SortCommandsTest : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_manager = std::make_unique<CDataManager>(U16(m_dir.path() / "Catalog"), u"ORQVTAG", 0);
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        // Builds the metadata fields just once; a handler that is already built is left alone.
        if (CMetadataHandler* fields = m_manager->GetMetadataHandler(); fields && !fields->IsBuilt())
            fields->Build();
        fs::create_directories(m_dir.path() / "photos");
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
        // The shell's data manager gets a plain pointer while m_manager keeps the ownership, so
        // m_manager has to outlive the frame and the base fixture's teardown. The cast is
        // unchecked and relies on the base fixture having installed a FakeShellDataManager.
        static_cast<FakeShellDataManager*>(host.GetCurrentDataManager())->dataSide = m_manager.get();
        // The option set is the program's own, kept between tests: each starts from the same state.
        ResetState();
    }
    void TearDown() override
    {
        // The hook may hold references to locals of a test body that has already returned, so it
        // goes first, before closing the frame could show a progress dialog.
        CGenericProgressDlg::SetShowHook({});
        CloseFrame(m_browser);
        m_browser = nullptr;
        BrowserFrameFixture::TearDown();
        // Released after the frame and the base fixture are down, because the shell side still
        // held the raw pointer given in SetUp.
        m_manager.reset();
        // The feature table is one shared instance, and a case below switches features off in it;
        // a fresh table keeps that from reaching the next test.
        CFeatureTable::Instance() = CFeatureTable();
        orquil::lang::UnloadBundle();
    }

    /// A picture of the given size.
    DirEntryRefCountPtr Picture(const std::string& name, std::size_t size)
    {
        const fs::path path = m_dir.path() / "photos" / name;
        // The content is filler and no real image; these tests need just the name and the byte
        // count. The temporary stream closes at the end of the statement, so the file has its full
        // size before the manager looks it up.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return m_manager->GetDirEntryFromPath(U16(path), {});
    }

    /// Shows the entries in the frame's list, as the end of a listing does.
    void Show(const CDirRefTable& entries)
    {
        CFileListController* list = m_browser->GetFileListController();
        // The frame is reused from case to case, so the last case's entries have to go or they
        // would be listed along with the new ones.
        list->GetGroups().RemoveAllGroups();
        list->GetGroups().AddEntriesQuick(entries);
        // A case may have changed the options since ResetState applied them, so they are applied
        // again before the listing is finished.
        m_browser->ApplyListOptionsToScope();
        list->OnBrowseFinished(false, false, {}, {});
        ProcessEvents();
    }

    /// The names of the entries in the list, in list order.
    std::string Listed()
    {
        // Joins the file names with commas and no spaces, as in "c.jpg,b.jpg,a.jpg", so one string
        // comparison covers both content and order. An empty list gives an empty string.
        CDirRefTable all;
        m_browser->GetFileListController()->GetEntries(all, true, false);
        std::string names;
        for (int i = 0; i < all.GetCount(); ++i)
            names += (i ? "," : "") + fs::path(all.GetAt(i)->GetPath()).filename().string();
        return names;
    }

    /// Every case starts from the same options and a one-folder scope without a user order.
    void ResetState()
    {
        ChangeListOptions(*m_browser, [](CFileListOptions& o) {
            // The first number of each pair is the field tag. The order matters: it makes 2621 the
            // size and 2622 the name, and column index 1 in OnColumnClick the name.
            o.SetColumns({{9, 1}, {4, 1}});
            o.SetSortFieldTag(4);
            o.SortReverse = 0;
            o.SetNoColumnSort(false);
            // Here and in the two view filters below, -1 means none; 0 would not do for the rating
            // filter, where it selects the unrated.
            o.SetGroupingFieldTag(-1);
            o.GroupByID = 0;
            o.GroupReverse = 0;
            o.ViewByRating = -1;
            o.ViewByCategory = -1;
            o.FLStyle = 0;
            o.FilmstripMode = 0;
        });
        CViewFilter* scope = m_browser->GetViewFilter();
        CDirRefTable folder;
        folder.Add(m_manager->GetDirEntryFromPath(U16(m_dir.path() / "photos"), {}));
        scope->SetFolders(folder);
        scope->SetKind(kScopeFolders);
        // Starts without the user order, so a case that needs it has to switch the capability on
        // itself.
        scope->SetUserSortCapability(false);
        // Comes last, so that the options set above meet the folder scope they are meant for.
        m_browser->ApplyListOptionsToScope();
    }

    // Declared before m_manager and so destroyed after it: the catalog path and the pictures lie
    // inside this folder.
    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    CBrowser* m_browser = nullptr;
};

/// The options a case looks at after its commands ran.
struct SeenOptions {
    // The values are copied out under the options guard so that a check runs without holding it,
    // since the checks ask the frame for command states. The getters carry the names used by
    // CFileListOptions, which lets a check read like code on the options themselves.
    DWORD SortReverse = 0;
    std::int32_t sortTag = -1;
    bool userOrder = false;
    std::int32_t groupTag = -1;
    DWORD GroupByID = 0;
    std::int32_t ViewByRating = -1;
    std::int32_t ViewByCategory = -1;
    std::int32_t GetSortFieldTag() const { return sortTag; }
    bool GetNoColumnSort() const { return userOrder; }
    std::int32_t GetGroupingFieldTag() const { return groupTag; }
};

// One row of the table: before adjusts options and scope ahead of the listing and may be empty,
// commands run in the given order, and check gets the options as they stand afterwards together
// with the listed names.
struct SortCase {
    const char* name;
    std::function<void(CFileListOptions&, CViewFilter&)> before;
    std::vector<UINT> commands;
    std::function<void(CBrowser&, const SeenOptions&, const std::string& listed)> check;
};

} // namespace

TEST_F(SortCommandsTest, SortGroupAndFilterCommandsFollowTheirRules)
{
    // The sizes run against the names on purpose: by name the order is a, b, c, by size it is b
    // (100), c (200), a (300). Sorting by the wrong field therefore shows in the list, in either
    // direction.
    const CDirRefTable pictures = [this] {
        CDirRefTable made;
        made.Add(Picture("a.jpg", 300));
        made.Add(Picture("b.jpg", 100));
        made.Add(Picture("c.jpg", 200));
        return made;
    }();
    const std::vector<SortCase> cases{
        {"the active column keeps its direction",
         [](CFileListOptions& o, CViewFilter&) {
             // The list is already sorted by field 4, descending. Choosing that field again from
             // the menu keeps SortReverse at 1, unlike a click on the column header, which turns
             // the order round.
             o.SetSortFieldTag(4);
             o.SortReverse = 1;
         },
         {kArrangeByName},
         [](CBrowser& browser, const SeenOptions& o, const std::string& listed) {
             EXPECT_EQ(o.SortReverse, 1u);
             EXPECT_EQ(o.GetSortFieldTag(), 4);
             EXPECT_EQ(listed, "c.jpg,b.jpg,a.jpg");
             EXPECT_TRUE(SortStateOf(browser, kArrangeByName).radio);
             EXPECT_FALSE(SortStateOf(browser, kArrangeBySize).radio);
             EXPECT_EQ(SortStateOf(browser, kSortBackward).check, 1);
         }},
        {"another column starts ascending",
         [](CFileListOptions& o, CViewFilter&) {
             // Sorted by size, descending, before the command picks the name: the field goes from
             // 9 to 4 and SortReverse drops from 1 to 0, so the old column's direction is not
             // carried over.
             o.SetSortFieldTag(9);
             o.SortReverse = 1;
         },
         {kArrangeByName},
         [](CBrowser&, const SeenOptions& o, const std::string& listed) {
             EXPECT_EQ(o.SortReverse, 0u);
             EXPECT_EQ(o.GetSortFieldTag(), 4);
             EXPECT_EQ(listed, "a.jpg,b.jpg,c.jpg");
         }},
        {"descending turns the order round",
         nullptr,
         {kSortBackward},
         [](CBrowser& browser, const SeenOptions& o, const std::string& listed) {
             EXPECT_EQ(o.SortReverse, 1u);
             EXPECT_EQ(listed, "c.jpg,b.jpg,a.jpg");
             EXPECT_EQ(SortStateOf(browser, kSortForward).check, 0);
         }},
        {"an item beyond the columns sorts by no field",
         nullptr,
         {kArrangeBeyondColumns},
         [](CBrowser& browser, const SeenOptions& o, const std::string&) {
             // The command still runs, but with no column at its position the sort field becomes
             // -1, and the name column loses its radio mark.
             EXPECT_EQ(o.GetSortFieldTag(), -1);
             EXPECT_FALSE(SortStateOf(browser, kArrangeByName).radio);
         }},
        {"the direction commands are off in the user order",
         [](CFileListOptions&, CViewFilter& scope) { scope.SetUserSortCapability(true); },
         {kCustomSort, kSortBackward},
         [](CBrowser& browser, const SeenOptions& o, const std::string&) {
             EXPECT_TRUE(o.GetNoColumnSort());
             // The first command has switched to the user order, which disables the second before
             // it runs. SortReverse keeps the 0 from ResetState, which shows that ExecuteCommand
             // respects the disabled state.
             EXPECT_EQ(o.SortReverse, 0u) << "a disabled command does not run";
             EXPECT_FALSE(SortStateOf(browser, kSortForward).enabled);
             EXPECT_FALSE(SortStateOf(browser, kSortBackward).enabled);
             EXPECT_TRUE(SortStateOf(browser, kCustomSort).radio);
             EXPECT_FALSE(SortStateOf(browser, kArrangeByName).radio);
         }},
        {"choosing a column leaves the user order",
         [](CFileListOptions& o, CViewFilter& scope) {
             // The user order takes both parts: the scope must be able to keep one, and the
             // options must have it chosen. Picking a column clears the choice, and the direction
             // commands come back.
             scope.SetUserSortCapability(true);
             o.SetNoColumnSort(true);
         },
         {kArrangeByName},
         [](CBrowser& browser, const SeenOptions& o, const std::string& listed) {
             EXPECT_FALSE(o.GetNoColumnSort());
             EXPECT_TRUE(SortStateOf(browser, kSortForward).enabled);
             EXPECT_EQ(listed, "a.jpg,b.jpg,c.jpg");
         }},
        {"the custom order needs a folder that keeps one",
         nullptr,
         {kCustomSort},
         [](CBrowser& browser, const SeenOptions& o, const std::string&) {
             // ResetState left the capability off, so the command is disabled and the option stays
             // false.
             EXPECT_FALSE(o.GetNoColumnSort());
             EXPECT_FALSE(SortStateOf(browser, kCustomSort).enabled);
         }},
        {"another month grouping of the date taken regroups",
         [](CFileListOptions& o, CViewFilter&) {
             o.SetGroupingFieldTag(83);
             o.GroupByID = 1;
         },
         {kGroupDateByMonth},
         [](CBrowser& browser, const SeenOptions& o, const std::string&) {
             EXPECT_EQ(o.GetGroupingFieldTag(), 83);
             EXPECT_EQ(o.GroupByID, 2u);
             // The option alone is not enough: the scope holds its own copy of the date mode, and
             // the command has to bring both from 1 to 2.
             EXPECT_EQ(browser.GetViewFilter()->GetGroupDateMode(), 2);
             EXPECT_TRUE(SortStateOf(browser, kGroupDateByMonth).radio);
             EXPECT_FALSE(SortStateOf(browser, 12155).radio);
         }},
        {"grouping is off in the list view",
         [](CFileListOptions& o, CViewFilter&) { o.FLStyle = 2; },
         {kGroupByRating},
         [](CBrowser& browser, const SeenOptions& o, const std::string&) {
             EXPECT_EQ(o.GetGroupingFieldTag(), -1);
             EXPECT_FALSE(SortStateOf(browser, kGroupByRating).enabled);
             // Removing the grouping stays available where adding one is refused, and it shows as
             // the current choice because the field is still -1.
             EXPECT_TRUE(SortStateOf(browser, kGroupNone).enabled);
             EXPECT_TRUE(SortStateOf(browser, kGroupNone).radio);
         }},
        {"grouping by the developed state needs the develop features",
         [](CFileListOptions&, CViewFilter&) {
             CFeatureTable::Instance().SetFeature(2, FALSE);
             CFeatureTable::Instance().SetFeature(3, FALSE);
         },
         {12163},
         [](CBrowser& browser, const SeenOptions& o, const std::string&) {
             EXPECT_EQ(o.GetGroupingFieldTag(), -1);
             EXPECT_FALSE(SortStateOf(browser, 12163).enabled);
             // Puts the default features back, which shows that the state follows the table at
             // once. It also protects the following cases, as ResetState does not touch the
             // feature table.
             CFeatureTable::Instance() = CFeatureTable();
             EXPECT_TRUE(SortStateOf(browser, 12163).enabled);
         }},
        {"a view filter clears the category filter",
         [](CFileListOptions& o, CViewFilter&) {
             // Both filters are set beforehand, so the case shows one being replaced (10 becomes
             // 3) and the other cleared (3 becomes -1).
             o.ViewByRating = 10;
             o.ViewByCategory = 3;
         },
         {kViewThreeStars},
         [](CBrowser& browser, const SeenOptions& o, const std::string&) {
             EXPECT_EQ(o.ViewByRating, 3);
             EXPECT_EQ(o.ViewByCategory, -1);
             EXPECT_TRUE(SortStateOf(browser, kViewThreeStars).radio);
             EXPECT_FALSE(SortStateOf(browser, 12077).radio);
         }},
        {"a filter id without a filter of its own shows the unrated",
         nullptr,
         {12079},
         [](CBrowser& browser, const SeenOptions& o, const std::string&) {
             EXPECT_EQ(o.ViewByRating, 0);
             // The mark follows the stored filter value and not the command last run: 12079 stores
             // 0, and the item that stands for 0 is 12086.
             EXPECT_FALSE(SortStateOf(browser, 12079).radio);
             EXPECT_TRUE(SortStateOf(browser, 12086).radio);
         }},
    };
    for (const SortCase& test : cases) {
        SCOPED_TRACE(test.name);
        ResetState();
        // Rows with nullptr hold an empty std::function, and calling one would throw. The change
        // runs before Show, so the listing already sees the new options and scope.
        if (test.before)
            ChangeListOptions(*m_browser, [&](CFileListOptions& o) { test.before(o, *m_browser->GetViewFilter()); });
        Show(pictures);
        for (UINT command : test.commands)
            m_browser->ExecuteCommand(command);
        ProcessEvents();
        SeenOptions seen;
        // Taken after the events have been processed and before the check, so the check sees the
        // settled result of all the commands.
        ChangeListOptions(*m_browser, [&seen](CFileListOptions& o) {
            seen.SortReverse = o.SortReverse;
            seen.sortTag = o.GetSortFieldTag();
            seen.userOrder = o.GetNoColumnSort();
            seen.groupTag = o.GetGroupingFieldTag();
            seen.GroupByID = o.GroupByID;
            seen.ViewByRating = o.ViewByRating;
            seen.ViewByCategory = o.ViewByCategory;
        });
        test.check(*m_browser, seen, Listed());
    }
}

TEST_F(SortCommandsTest, FilteringASearchResultKeepsWhatPassesWithoutListingAgain)
{
    CDirRefTable pictures;
    for (int i = 0; i < 4; ++i)
        pictures.Add(Picture("p" + std::to_string(i) + ".jpg", 10));
    // p0 gets the same rating as p1 although the search did not find it. If the filter listed the
    // folder again, three stars would give "p0.jpg,p1.jpg" instead of "p1.jpg".
    pictures.GetAt(0)->GetAsset()->SetRating(3, kUpdateRecordOnly, true);
    pictures.GetAt(1)->GetAsset()->SetRating(3, kUpdateRecordOnly, true);
    GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    pictures.GetAt(2)->GetAsset()->SetLabel(u"Yellow", kUpdateRecordOnly, true);
    // The search found all but p0, which its folder holds too: a new listing would bring it in.
    CDirRefTable found;
    for (int i = 1; i < 4; ++i)
        found.Add(pictures.GetAt(i));

    struct Step {
        UINT command;
        const char* listed;
    };
    // The steps build on one another. p1 has the rating, p2 the label and p3 neither, so the list
    // goes from p1 to p2 and then to all three; p2 can return just because the filter works from
    // the full result.
    const std::vector<Step> steps{
        {kViewThreeStars, "p1.jpg"},
        // What the last filter held back comes back when another filter lets it pass.
        {kViewLabelled, "p2.jpg"},
        {12077, "p1.jpg,p2.jpg,p3.jpg"},
    };
    // A result reaches the frame in two ways: as a listing under a search scope, or as a
    // notification while the scope is still the folder. The same steps must hold for both.
    for (const bool searchPane : {true, false}) {
        SCOPED_TRACE(searchPane ? "the search pane's result" : "the quick search's result");
        ResetState();
        if (searchPane) {
            m_browser->GetViewFilter()->SetKind(kScopeSearch);
            Show(found);
        } else {
            SearchResultsUT done(UpdateCode::SearchResultsFinal, found);
            m_browser->GetNotificationHub().NotifyObservers(&done);
            ProcessEvents();
        }
        ASSERT_EQ(Listed(), "p1.jpg,p2.jpg,p3.jpg");
        for (const Step& step : steps) {
            SCOPED_TRACE(step.command);
            // Read again before each command, so that the comparison below demands exactly one
            // finished browse per filter.
            const int finished = m_browser->Calls().browsesFinished;
            m_browser->ExecuteCommand(step.command);
            ProcessEvents();
            EXPECT_EQ(Listed(), step.listed);
            EXPECT_EQ(m_browser->Calls().browsesFinished, finished + 1) << "the filtered result ends as a browse";
        }
    }
}

TEST_F(SortCommandsTest, AHandMadeOrderNeedsOnePlainFolderWithoutGroupsAndThenShows)
{
    CViewFilter* scope = m_browser->GetViewFilter();
    struct Case {
        const char* name;
        std::function<void()> set;
        bool allowed;
    };
    // The first row meets all the conditions and each later one breaks a single condition, so a
    // wrong answer points at the condition concerned.
    const Case cases[] = {
        {"one folder, no groups", [] {}, true},
        {"grouped", [this] { ChangeListOptions(*m_browser, [](CFileListOptions& o) { o.SetGroupingFieldTag(21); }); },
         false},
        {"categories", [scope] { scope->SetKind(kScopeCategories); }, false},
        {"two folders",
         [this, scope] {
             fs::create_directories(m_dir.path() / "more");
             // Starts from the scope's present folder, so that the scope ends up with two.
             CDirRefTable two = scope->GetFolders();
             two.Add(m_manager->GetDirEntryFromPath(U16(m_dir.path() / "more"), {}));
             scope->SetFolders(two);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetState();
        c.set();
        EXPECT_EQ(m_browser->CanUseUserSortOrder(), c.allowed);
        // Holds for the allowed row too: being able to use the order does not switch it on.
        EXPECT_FALSE(m_browser->IsUserSortOrderActive());
    }

    // Dropping rows in a new place (or Custom Order) switches the folder to its user order.
    ResetState();
    Show([this] {
        CDirRefTable made;
        for (const char* name : {"a.jpg", "b.jpg"})
            made.Add(Picture(name, 10));
        return made;
    }());
    m_browser->UseUserSortOrder();
    // ResetState had turned the capability off. UseUserSortOrder grants it itself, while the
    // Custom Order command stays disabled without it.
    EXPECT_TRUE(scope->HasUserSortCapability());
    bool userOrder = false;
    ChangeListOptions(*m_browser, [&userOrder](CFileListOptions& o) { userOrder = o.GetNoColumnSort(); });
    EXPECT_TRUE(userOrder);
    EXPECT_TRUE(m_browser->IsUserSortOrderActive());

    // The scope's folders go to whoever asks, unless the scope is not one of folders.
    CDirRefTable folders;
    m_browser->GetScopeFolders(folders, 0);
    EXPECT_EQ(folders.GetCount(), 1);
    scope->SetKind(kScopeCategories);
    folders.RemoveAll();
    m_browser->GetScopeFolders(folders, 0);
    EXPECT_EQ(folders.GetCount(), 0);
    // With 1 the folders are handed out whatever the kind of the scope. The scope still has its
    // folder after the change to categories; with 0 it is merely held back.
    m_browser->GetScopeFolders(folders, 1);
    EXPECT_EQ(folders.GetCount(), 1);
}

TEST_F(SortCommandsTest, AClickOnAColumnHeaderSortsTheListAndTheMapSelectsInIt)
{
    CDirRefTable pictures;
    for (const auto& [name, size] : {std::pair{"a.jpg", 30}, std::pair{"b.jpg", 10}, std::pair{"c.jpg", 20}})
        pictures.Add(Picture(name, static_cast<std::size_t>(size)));
    Show(pictures);
    ASSERT_EQ(Listed(), "a.jpg,b.jpg,c.jpg");
    CFileListController* list = m_browser->GetFileListController();
    // Column 1 is the name the list is sorted by: a click turns the order round, a second one
    // turns it back.
    list->OnColumnClick(1);
    EXPECT_EQ(Listed(), "c.jpg,b.jpg,a.jpg");
    list->OnColumnClick(1);
    EXPECT_EQ(Listed(), "a.jpg,b.jpg,c.jpg");

    // Entries chosen elsewhere (the map's pins, the comparator's kept pictures) become the
    // list's selection, the first of them focused.
    CDirRefTable chosen;
    // c.jpg is added before b.jpg, against the list order, so the focus check below can tell the
    // first chosen entry from the first listed one.
    chosen.Add(pictures.GetAt(2));
    chosen.Add(pictures.GetAt(1));
    m_browser->SelectEntries(chosen);
    ProcessEvents();
    CDirRefTable selected;
    m_browser->GetEntries(kSourceFileList, selected, 1);
    std::vector<std::string> names;
    for (int i = 0; i < selected.GetCount(); ++i)
        names.push_back(fs::path(selected.GetAt(i)->GetPath()).filename().string());
    // Which entries are selected matters here, not their order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.jpg", "c.jpg"}));
    EXPECT_EQ(list->GetFocusedEntry(), pictures.GetAt(2));
}

TEST_F(SortCommandsTest, AFieldThatIsAColumnIsRefusedAsTheUserSortField)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope{&prompts};
    // The answer has to wait in the queue before the command runs, because the question is asked
    // and answered inside ExecuteCommand.
    prompts.QueueAnswer(IDOK);
    // Name (4) is the second column.
    CBrowser::SetSortFieldPickerRunner([](QWidget*, const std::vector<std::pair<int, std::u16string>>&, int& tag) {
        tag = 4;
        return true;
    });
    // Sorting by size first makes a wrong switch to the picked field 4 visible.
    ChangeListOptions(*m_browser, [](CFileListOptions& o) { o.SetSortFieldTag(9); });
    m_browser->ExecuteCommand(2422);
    // The runner is static and would stay in place for later tests.
    CBrowser::SetSortFieldPickerRunner({});
    const auto asked = prompts.Questions();
    // Fatal on purpose, since the next lines read the first question.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, orquil::lang::LoadString(1052));
    EXPECT_EQ(asked[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    ChangeListOptions(*m_browser, [](CFileListOptions& o) {
        std::int32_t user = -1;
        EXPECT_FALSE(o.GetUserSortFieldTag(user)) << "no user sort field was taken";
        EXPECT_EQ(o.GetSortFieldTag(), 9) << "the sort stays as it was";
    });
    EXPECT_FALSE(SortStateOf(*m_browser, 2423).enabled);
}

TEST_F(SortCommandsTest, RatingAndLabelGoToTheSelectionWithProgressPastFifty)
{
    int progressShown = 0;
    CGenericProgressDlg::SetShowHook([&](CGenericProgressDlg&) { ++progressShown; });
    CFileListController* list = m_browser->GetFileListController();
    EXPECT_FALSE(SortStateOf(*m_browser, kRateThree).enabled) << "nothing is selected";

    // The two sides of the limit: 50 pictures are rated without a progress dialog, 51 show it
    // once.
    for (const int count : {50, 51}) {
        SCOPED_TRACE(count);
        CDirRefTable pictures;
        // The count is part of the name, so the second round gets new, unrated files. With reused
        // names the rating could be left over from the first round and the check would prove
        // nothing.
        for (int i = 0; i < count; ++i)
            pictures.Add(Picture("n" + std::to_string(count) + "_" + std::to_string(i) + ".jpg", 10));
        Show(pictures);
        // Rated before the list's selection timer reports the change, as a key right after the
        // click that selected is.
        list->SelectAll();
        ProcessEvents();
        ASSERT_EQ(list->GetSelectedCount(), count);
        EXPECT_TRUE(SortStateOf(*m_browser, kRateThree).enabled);
        const int before = progressShown;
        m_browser->ExecuteCommand(kRateThree);
        // The counter runs on through both rounds, so the difference is compared and not the
        // total.
        EXPECT_EQ(progressShown - before, count > 50 ? 1 : 0);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(pictures.GetAt(i)->GetAsset()->GetRating(1), 3) << i;
    }

    GetColorLabelMapper().LoadNames({u"Red", u"Sun", u"Green", u"Blue", u"Purple"});
    // Uses CCmdUI directly because SortStateOf does not hand back the text.
    CCmdUI label;
    label.m_nID = kLabelTwo;
    label.DoUpdate(m_browser, TRUE);
    EXPECT_EQ(label.m_text, u"Sun\t7") << "the user's name of the label, with its key";
    // Acts on the 51 pictures still selected from the last round.
    m_browser->ExecuteCommand(kLabelTwo);
    CDirRefTable selected;
    list->GetSelectedEntries(selected);
    ASSERT_GT(selected.GetCount(), 0);
    std::u16string name;
    selected.GetAt(0)->GetAsset()->GetLabel(name, 1);
    EXPECT_EQ(name, u"Sun");
    m_browser->ExecuteCommand(22323);
    selected.GetAt(0)->GetAsset()->GetLabel(name, 1);
    EXPECT_EQ(name, u"") << "no label";
}

TEST_F(SortCommandsTest, TheLabelPresetEditorOpensFromItsCommandAndTheNamesAreReadAgain)
{
    GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    // Another window saved a preset meanwhile; the editor is closed as soon as it shows.
    ASSERT_TRUE(SaveLabelPreset(u"Travel", {u"Sea", u"Sand", u"Sun", u"Sky", u"Stone"}));
    CCmdUI editor;
    editor.m_nID = 22357;
    editor.DoUpdate(m_browser, TRUE);
    // m_bEnableChanged shows that a handler really set the state, which m_bEnabled by itself would
    // not tell.
    EXPECT_TRUE(editor.m_bEnableChanged && editor.m_bEnabled);
    bool shown = false;
    // ExecuteCommand blocks while the modal dialog is open, so the closing call is queued
    // beforehand and runs inside the dialog's own event loop. The captured flag is still alive
    // then.
    QMetaObject::invokeMethod(
        qApp,
        [&shown] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // The name decides the result, but a dialog with another name is closed as well,
                // so that the test fails instead of hanging.
                shown = dialog->objectName() == QStringLiteral("CColorLabelsEditPresetDlg");
                dialog->reject();
            }
        },
        Qt::QueuedConnection);
    m_browser->ExecuteCommand(22357);
    EXPECT_TRUE(shown);
    // The dialog was rejected, yet the preset saved meanwhile is now the current one: the names
    // are read again however the editor closes.
    EXPECT_EQ(GetColorLabelMapper().GetPresetName(), u"Travel");
    // Labels count from 1, so 3 is "Sun" after "Sea" and "Sand".
    EXPECT_EQ(GetColorLabelMapper().GetLabelName(3), u"Sun");
    // The mapper is shared, so the preset's names are dropped here before another test reads them.
    GetColorLabelMapper().Clear();
}

TEST_F(SortCommandsTest, TheSortMenuListsTheColumnsAndTheUserFieldOnce)
{
    // Builds a new popup on each call, as the frame fills it when it is about to show: the columns
    // take the place of the placeholder. Ids and texts are copied because the menu and its actions
    // are gone on return.
    const auto menuTexts = [this] {
        QMenu popup;
        popup.addAction(QStringLiteral("placeholder"))->setProperty("commandId", 2141);
        m_browser->OnShowPopupMenu(&popup);
        std::vector<std::pair<int, QString>> items;
        for (QAction* action : popup.actions())
            if (!action->isSeparator())
                items.emplace_back(action->property("commandId").toInt(), action->text());
        return items;
    };
    auto items = menuTexts();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0], std::make_pair(2621, QStringLiteral("Size")));
    EXPECT_EQ(items[1], std::make_pair(2622, QStringLiteral("Name")));
    for (const auto& item : items)
        EXPECT_NE(item.first, 2423) << "no user sort field yet";

    // A field picked as the user's own sort field follows the columns, but never twice.
    CBrowser::SetSortFieldPickerRunner([](QWidget*, const std::vector<std::pair<int, std::u16string>>& fields, int& tag) {
        // Confirms the choice just when field 83 is among those offered, so a picker list without
        // it makes the test fail further down.
        tag = 83;
        return std::any_of(fields.begin(), fields.end(), [](const auto& field) { return field.first == 83; });
    });
    m_browser->ExecuteCommand(2422);
    CBrowser::SetSortFieldPickerRunner({});
    items = menuTexts();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[2], std::make_pair(2423, QStringLiteral("Date Taken")));
    EXPECT_TRUE(SortStateOf(*m_browser, 2423).check);
    // Field 83 is now a column as well as the user's sort field. The entries are counted by text,
    // since the id depends on whether the item comes from the column or from the user field.
    ChangeListOptions(*m_browser, [](CFileListOptions& o) { o.SetColumns({{4, 1}, {83, 1}}); });
    items = menuTexts();
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const auto& item) { return item.second == QStringLiteral("Date Taken"); }),
              1);
}

