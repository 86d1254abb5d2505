// Browsing a category of the Manage frame's category pane over a real catalogue: the list shows the
// pictures assigned to it, and a refresh asks the catalogue again. ORQUIL_FRAME_SCREENSHOTS names a
// folder for a picture of the frame.

#include "BrowserFrameTestSupport.h"
#include "browser/CFileListController.h"
#include "browser/CPathBox.h"
#include "browser/CViewFilter.h"
#include "browser/CViewFilterCtrl.h"
#include "browser/OverlaySlots.h"
#include "browser/UpdateTypes.h"
#include "browser/calendar/CalendarRange.h"
#include "browser/ViewFilterCallbacks.h"
#include "browser/categories/CAutoCategoryManager.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CCategoryTreeItems.h"
#include "browser/CFolderTreeCtrl.h"
#include "manage/CTaskPaneBar.h"
#include "browser/geotag/GeoTagMapWindow.h"
#include "manage/CFramePaneBar.h"
#include "manage/ModeHandOverState.h"
#include "manage/search/SavedSearch.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CGroupTable.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "options/COptions.h"
#include "options/GlobalOptions.h"
#include "options/TreeOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "shell/options/OptionsPageServices.h"
#include "platform/widgets/CWnd.h"
#include "core/Observable.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <any>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

namespace orquil::test {
namespace {

// Runs the Qt event loop in short slices on the test's own thread until the condition holds, so
// posted browse results get delivered while the test waits. The condition is tried first: if it
// already holds, the call returns true without handling a single event. A caller that needs a
// fresh result therefore has to pick a condition the old list does not meet.
bool PumpUntilBrowsed(const std::function<bool()>& done)
{
    // Only ends a hang: the browse reports its end by a posted message.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition comes before the clock, so a result that arrives in the last slice still
    // counts, even if the 30 seconds ran out during that slice.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // The slice ends after 5 ms or as soon as no event is waiting, whichever comes first. The
        // 1 ms sleep below keeps an idle wait from spinning and leaves time to the threads that do
        // the browsing.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Collects the names over all groups of the file list, so grouping does not matter, and leaves
// null entries out, so size() counts real entries. The result is sorted by UTF-16 code unit and
// expected lists must be written in that order: ".hidden.jpg" comes before "a.jpg", and
// "june-1.jpg" before "may-4.jpg".
std::vector<std::u16string> CategoryListNames(CBrowser& browser)
{
    CDirRefTable shown;
    browser.GetFileListController()->GetGroups().CollectAllEntries(shown);
    std::vector<std::u16string> names;
    for (int i = 0; i < shown.GetCount(); ++i)
        if (!shown.GetAt(i).IsNull())
            names.push_back(shown.GetAt(i)->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

/// Jobs that tell no window anything, as the frame fixtures' jobs do.
orquil::browse::BrowseJobWindowMessages QuietJobMessages()
{
    // Each handler set here gets an empty body rather than staying unset, so a job that ends late
    // still has something to call.
    orquil::browse::BrowseJobWindowMessages table;
    table.OnBrowseFinished = [](HWND, int, orquil::browse::CBrowseJobRef) {};
    table.OnJobProgress = [](HWND, int, int) {};
    // The handlers with a unique_ptr parameter take it by value: they own the result they are
    // handed and free it on return, although nobody looks at it.
    table.OnScanFinished = [](HWND, std::unique_ptr<CDirRefTable>) {};
    table.OnSearchResults = [](HWND, std::unique_ptr<CDirRefTable>) {};
    table.OnSearchResultsFinal = [](HWND, std::unique_ptr<CDirRefTable>) {};
    table.OnBrowseFinishedQuiet = [](HWND) {};
    table.OnEntryUpdated = [](HWND, std::int32_t) {};
    table.OnEntryObjectUpdated = [](HWND, std::unique_ptr<DirEntryRefCountPtr>) {};
    table.OnRefineCount = [](HWND, int) {};
    return table;
}

// Puts a real catalogue in a temporary folder under the frame fixture. SetUp routes browse results
// to the frame and points the host's managers at the catalogue; a test then adds pictures, opens
// the frame and waits with PumpUntilBrowsed. TearDown undoes this, the frame side first and the
// catalogue after it.
class BrowserCategoryBrowse : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the steps below replace the message table it leaves in
        // place and use its host.
        BrowserFrameFixture::SetUp();
        // The end of a browse reaches the frame as the program's jobs post it.
        m_previousMessages = orquil::browse::BrowseJobWindowMessages::GetTable();
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, then
        // with m_catalog and m_data null.
        ASSERT_TRUE(orquil::browse::BrowseJobWindowMessages::SetTable(orquil::browse::PostingBrowseJobWindowMessages()));
        SetBrowseResultCallbacks(&GetViewFilterCallbacks());
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        std::filesystem::create_directories(Pictures());
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
        m_data = &m_catalog->Manager();
        // Asks the host for its manager of the base path before the loop, so that one is there to
        // be redirected. A frame opened later then works on the test's catalogue;
        // ACategoryWithoutPicturesEmptiesTheList checks this through the frame's browse manager.
        host.GetOrCreateDataManager(host.basePath, 0, 0);
        for (auto& [path, manager] : host.managers) {
            // Both sides get the same raw pointer. The managers do not own it, so the catalogue
            // has to outlive their use of it.
            manager->dataSide = m_data;
            manager->browseSide = m_data;
        }
    }
    void TearDown() override
    {
        // Taken down before the catalogue, since the host's managers still point into it through
        // m_data.
        BrowserFrameFixture::TearDown();
        SetBrowseResultCallbacks(nullptr);
        // SetTable reports whether it accepted the table. If it turns the saved one down, the
        // quiet table is put in, so that the posting table does not stay behind for the next
        // fixture.
        if (!orquil::browse::BrowseJobWindowMessages::SetTable(m_previousMessages))
            orquil::browse::BrowseJobWindowMessages::SetTable(QuietJobMessages());
        // Ends the life of the data manager too: m_data dangles from here on and must not be used
        // again.
        m_catalog.reset();
        orquil::lang::UnloadBundle();
    }

    std::filesystem::path Pictures() const { return m_dir.path() / "volume" / "pics"; }

    /// A catalogued picture.
    std::int64_t Picture(const std::string& name)
    {
        // The content is a single letter, not a decodable picture. The tests here depend on names,
        // catalogue records and file types, not on image data.
        WriteFile(Pictures() / name, "x");
        DirEntryRefCountPtr folder = m_data->GetDirEntryFromPath(Pictures().u16string(), {});
        std::int64_t folderId = 0;
        // The asset is filed under its folder's catalogue ID, so that ID has to exist first.
        // EXPECT is used here because ASSERT cannot return from a function that has a result; a
        // failure is recorded and the helper goes on.
        EXPECT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
        std::int64_t id = 0;
        EXPECT_TRUE(m_data->GetCatalogGateway()->AddAsset(orquil::text::Utf8ToUtf16(name), folderId, id, 2));
        return id;
    }

    /// A catalogued picture taken at that time.
    std::int64_t DatedPicture(const std::string& name, const CalendarDateTime& taken)
    {
        // Adds the picture undated, then reads its record back and changes the dates in it, so the
        // other fields go into the update as the catalogue holds them.
        const std::int64_t id = Picture(name);
        AssetRecord record;
        record.ASSET_ID = id;
        EXPECT_TRUE(m_data->GetCatalogGateway()->GetAssetInfo(record, ~0ull, {}));
        // The catalogue date and the date taken, as a scan of the picture leaves them.
        record.ZELDATE = ToCatalogTime(taken);
        // Both dates get the same moment, so a browse by day finds the picture whichever of the
        // two it compares.
        record.EXIFDATE = record.ZELDATE;
        // Both fields are flagged as changed before the record is handed to UpdateAssets; a new
        // field set here needs its own flag.
        record.MarkChanged(kFieldZelDate | kFieldExifDate);
        EXPECT_TRUE(m_data->GetCatalogGateway()->UpdateAssets(record, false, false));
        return id;
    }

    /// The frame's category pane over the test's catalogue.
    CCategoryTreeCtrl* ShowCategoryPane(CBrowser& browser)
    {
        // Gives null when the frame has no category pane, so callers check the result. The tree is
        // asked for after ShowCategoryTree, because the pane has no tree to offer before that
        // call.
        CCategoryTreeBar* pane = browser.GetCategoryTreeBar();
        if (!pane)
            return nullptr;
        pane->ShowCategoryTree(&browser, m_data);
        return pane->GetCategoryTreeCtrl();
    }

    // Declared before m_catalog and so destroyed after it: the folder outlives the catalogue kept
    // inside it.
    ScopedTempDir m_dir;
    std::unique_ptr<TestCatalogVolume> m_catalog;
    // Not owned: it points at the manager inside m_catalog and is valid from SetUp until TearDown
    // resets that.
    CDataManager* m_data = nullptr;
    // The table found in place at SetUp, kept so that TearDown can put it back.
    orquil::browse::BrowseJobWindowMessages m_previousMessages;
};

TEST_F(BrowserCategoryBrowse, TheListShowsThePicturesOfTheChosenCategory)
{
    CCatalogAccess* gateway = m_data->GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    const std::int64_t sea = Picture("sea.jpg");
    const std::int64_t hills = Picture("hills.jpg");
    // Catalogued but put in no category. It would turn up below if the list showed the whole
    // catalogue instead of the category.
    Picture("desk.jpg");
    std::int64_t root = 0;
    std::int64_t trips = 0;
    // The call fills two IDs: the root and the category itself. Pictures are assigned to the
    // category's ID, here trips; a subcategory needs both, as in AddCategory(root, trips, ...).
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Trips", 0, true, root, trips));
    ASSERT_TRUE(gateway->AddAssetsToCategory(trips, {sea, hills}, false));

    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CCategoryTreeBar* pane = browser->GetCategoryTreeBar();
    ASSERT_NE(pane, nullptr);
    pane->ShowCategoryTree(browser, m_data);
    CCategoryTreeCtrl* tree = pane->GetCategoryTreeCtrl();
    ASSERT_NE(tree, nullptr);
    HTREEITEM row = nullptr;
    for (HTREEITEM r = tree->GetChildItem(tree->GetHeadRow(kCatStyleCategories)); r; r = tree->GetNextSiblingItem(r))
        if (tree->GetItemText(r) == u"Trips")
            row = r;
    ASSERT_NE(row, nullptr);
    // The list showed something else before.
    ShowFolderItems(*browser, *m_data, Pictures(), {"desk.jpg"});
    ASSERT_EQ(CategoryListNames(*browser), std::vector<std::u16string>{u"desk.jpg"});

    // A row chosen by keyboard is browsed from a timer. The test calls the timer's handler itself,
    // so it does not depend on how long the delay is.
    tree->Select(row, TVGN_CARET, TVC_BYKEYBOARD);
    tree->OnKeyboardBrowseTimer();
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->GetKind(), kScopeCategories);
    // The folder listed above has left the scope: a category browse replaces it rather than
    // narrowing it.
    EXPECT_EQ(browser->GetScope().GetCount(), 0);
    // The end of the browse and the filled list are waited for separately. The ASSERT stops the
    // test if the browse never ends, and the list may still need further events after that.
    ASSERT_TRUE(PumpUntilBrowsed([&] { return !scope->IsBrowsePending(); }));
    // Waits for the count alone and compares the names afterwards, so wrong pictures are reported
    // by name and not merely as a timeout.
    EXPECT_TRUE(PumpUntilBrowsed([&] { return CategoryListNames(*browser).size() == 2; }));
    EXPECT_EQ(CategoryListNames(*browser), (std::vector<std::u16string>{u"hills.jpg", u"sea.jpg"}));
    EXPECT_TRUE(scope->IsCategoryOrder());
    EXPECT_EQ(scope->GetEmptyTextId(), 1330u);
    // The path box names the category.
    ASSERT_NE(scope->GetFilterCtrl(), nullptr);
    EXPECT_NE(scope->GetFilterCtrl()->GetPathBox()->GetScopeText().find(u"Trips"), std::u16string::npos);

    // A refresh asks the catalogue again, which now holds one more picture of the category.
    const std::int64_t dunes = Picture("dunes.jpg");
    ASSERT_TRUE(gateway->AddAssetsToCategory(trips, {dunes}, false));
    browser->Refresh();
    EXPECT_TRUE(PumpUntilBrowsed([&] { return CategoryListNames(*browser).size() == 3; }));
    EXPECT_EQ(scope->GetKind(), kScopeCategories);

    // Runs only when the variable is set and checks nothing, so the test's result is the same
    // without it. Events are processed before the grab so that the new size and the shown pane are
    // laid out.
    if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS")) {
        browser->resize(1100, 700);
        pane->show();
        ProcessEvents();
        browser->grab().save(QString::fromUtf8(folder) + QStringLiteral("/category-browse.png"));
    }
    CloseFrame(browser);
}

/// Counts the scope notifications of the calendar (27) the frame's hub sends.
class DateScopeCounter final : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        // The hint arrives as a bare pointer, so this cast relies on the hub passing UpdateType
        // objects. The code is compared before the second cast below, which is valid only for the
        // notice with that code.
        const auto* update = static_cast<const UpdateType*>(hint);
        if (update && update->GetCode() == UpdateCode::ScopeDateRangesSet) {
            ++count;
            ranges = static_cast<const CalendarSelDateRangesUpdatedUT*>(update)->GetRanges().GetCount();
        }
        return true;
    }
    int count = 0;
    // Holds the number of ranges in the latest notice; each notice overwrites it, while count adds
    // up.
    int ranges = 0;
};

TEST_F(BrowserCategoryBrowse, TheFramesCategoryCommandsReachTheCategoryPane)
{
    CCatalogAccess* gateway = m_data->GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    const std::int64_t sea = Picture("sea.jpg");
    const std::int64_t hills = Picture("hills.jpg");
    std::int64_t root = 0;
    std::int64_t trips = 0;
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Trips", 0, true, root, trips));
    ASSERT_TRUE(gateway->AddAssetsToCategory(trips, {sea, hills}, false));

    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    // Tells apart a command that is off from one the frame does not answer for: the latter makes
    // UpdateCommandState return false and fails the EXPECT, which names the command.
    const auto enabled = [browser](UINT command) {
        bool on = false;
        EXPECT_TRUE(browser->UpdateCommandState(static_cast<int>(command), on)) << command;
        return on;
    };
    // Without the pane's tree the tree's own commands are off.
    EXPECT_FALSE(enabled(2083));
    EXPECT_FALSE(enabled(2086));
    CCategoryTreeBar* pane = browser->GetCategoryTreeBar();
    ASSERT_NE(pane, nullptr);
    pane->ShowCategoryTree(browser, m_data);
    ASSERT_NE(pane->GetCategoryTreeCtrl(), nullptr);
    EXPECT_TRUE(enabled(9501));
    EXPECT_TRUE(enabled(9502));

    // Remove All Categories takes the selected picture out of every category and leaves the other.
    ShowFolderItems(*browser, *m_data, Pictures(), {"hills.jpg", "sea.jpg"});
    CFileListController* list = browser->GetFileListController();
    CDirRefTable all;
    // Selection goes by unique ID, so the list's entries are fetched first and the ID is looked up
    // by name.
    list->GetEntries(all, true, false);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < all.GetCount(); ++i)
        if (all.GetAt(i)->GetName() == u"sea.jpg")
            ids.push_back(all.GetAt(i)->GetUniqueID());
    // Exactly one match is required, since the command below acts on whatever is selected.
    ASSERT_EQ(ids.size(), 1u);
    list->SelectItemsByID(ids);
    browser->OnCmdMsg(9501, CN_COMMAND, nullptr, nullptr);
    std::vector<std::int64_t> members;
    // Read from the catalogue and not from the list: the command has to change the stored
    // assignments. Trips held sea and hills, sea was selected, so hills alone remains.
    ASSERT_TRUE(gateway->GetCategoryAssetJoinList(trips, members));
    EXPECT_EQ(members, std::vector<std::int64_t>{hills});
}

TEST_F(BrowserCategoryBrowse, TheCalendarsSelectedDaysBecomeTheScopeAndTheListShowsTheirPictures)
{
    // Two pictures at different hours of one day, 9:30 and 21:00, show that a day is taken whole;
    // the pictures of 4 May and 1 June show that it ends there.
    DatedPicture("may-3-morning.jpg", {2013, 5, 3, 9, 30, 0});
    DatedPicture("may-3-evening.jpg", {2013, 5, 3, 21, 0, 0});
    DatedPicture("may-4.jpg", {2013, 5, 4, 12, 0, 0});
    DatedPicture("june-1.jpg", {2013, 6, 1, 8, 0, 0});
    // Gets no date from the test, and no case below expects it.
    Picture("undated.jpg");
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    ShowFolderItems(*browser, *m_data, Pictures(), {"may-3-morning.jpg", "may-3-evening.jpg", "may-4.jpg",
                                                    "june-1.jpg", "undated.jpg"});
    // The folder is the scope at first, so the count of 0 checked in the loop shows a real change.
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    {
        // The files are no decodable pictures: the list's own file types decide, not the
        // calendar's pictures-only rule.
        auto group = browser->GetOptions()->GetCalendarViewOptions();
        // The braces let go of the options guard before the frame browses and needs the options
        // itself.
        auto guard = group.GetGuard();
        guard.Lock()->CalendarUseFileListFilters = 1;
    }
    DateScopeCounter heard;
    // The observer is a local object, so it has to be taken off the hub again before the test
    // returns.
    browser->GetNotificationHub().AddObserver(&heard);

    struct Case {
        const char* what;
        CalendarRangeSet days;
        std::vector<std::u16string> shown;
    };
    // The cases run one after another in the same frame, so each has to replace the list of the
    // one before. For the first, 21:00 on 3 May lies between 00:00:00 and 23:59:59 and noon on 4
    // May does not. The last expects an empty list after one with two pictures, so leftovers would
    // show.
    const Case cases[] = {
        {"one day, both ends of it", {{{2013, 5, 3, 0, 0, 0}, {2013, 5, 3, 23, 59, 59}}},
         {u"may-3-evening.jpg", u"may-3-morning.jpg"}},
        {"two days apart", {{{2013, 5, 4, 0, 0, 0}, {2013, 5, 4, 23, 59, 59}}, {{2013, 6, 1, 0, 0, 0}, {2013, 6, 1, 23, 59, 59}}},
         {u"june-1.jpg", u"may-4.jpg"}},
        {"a day without pictures", {{{2014, 1, 1, 0, 0, 0}, {2014, 1, 1, 23, 59, 59}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int heardBefore = heard.count;
        // The converted ranges are a temporary that lives until the end of this statement, which
        // covers the call.
        browser->BrowseCalendarDates(*ToScopeRanges(c.days));
        // The kind, the ranges and the notice are checked before any event is processed: the scope
        // changes within the call, and only the list arrives later.
        EXPECT_EQ(scope->GetKind(), kScopeDates);
        EXPECT_EQ(scope->GetDateRanges().size(), c.days.size());
        // The folder is no longer the scope: the list shows the catalogue's pictures of the days.
        EXPECT_EQ(browser->GetScope().GetCount(), 0);
        EXPECT_EQ(scope->GetFolderCount(), 0);
        // One browse sends exactly one notice, even for two ranges. Comparing with the count taken
        // before the call keeps the cases independent of each other.
        EXPECT_EQ(heard.count, heardBefore + 1);
        EXPECT_EQ(heard.ranges, static_cast<int>(c.days.size()));
        ASSERT_TRUE(PumpUntilBrowsed([&] { return !scope->IsBrowsePending(); }));
        EXPECT_TRUE(PumpUntilBrowsed([&] { return CategoryListNames(*browser) == c.shown; }))
            << CategoryListNames(*browser).size();
    }

    // Browsing the folder again leaves the dates.
    ShowFolderItems(*browser, *m_data, Pictures(), {"may-3-morning.jpg", "may-3-evening.jpg", "may-4.jpg",
                                                    "june-1.jpg", "undated.jpg"});
    EXPECT_FALSE(scope->HasDateRanges());
    browser->GetNotificationHub().RemoveObserver(&heard);
    CloseFrame(browser);
}

TEST_F(BrowserCategoryBrowse, TheSameDaysHandedOnAgainKeepThePicturesSelectedInTheList)
{
    // The calendar hands its days on again when pictures are catalogued meanwhile; the list is
    // read again, and a command given meanwhile, or the list once read, still has the user's pictures.
    DatedPicture("may-3-morning.jpg", {2013, 5, 3, 9, 30, 0});
    DatedPicture("may-3-evening.jpg", {2013, 5, 3, 21, 0, 0});
    DatedPicture("may-3-noon.jpg", {2013, 5, 3, 12, 0, 0});
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    ShowFolderItems(*browser, *m_data, Pictures(), {"may-3-morning.jpg", "may-3-evening.jpg", "may-3-noon.jpg"});
    {
        auto group = browser->GetOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        guard.Lock()->CalendarUseFileListFilters = 1;
    }
    const CalendarRangeSet day{{{2013, 5, 3, 0, 0, 0}, {2013, 5, 3, 23, 59, 59}}};
    browser->BrowseCalendarDates(*ToScopeRanges(day));
    // The count alone would prove nothing, as the folder listed above already shows the same three
    // pictures. The scope must also have finished its browse.
    ASSERT_TRUE(PumpUntilBrowsed([&] { return !scope->IsBrowsePending() && CategoryListNames(*browser).size() == 3; }));

    CFileListController* list = browser->GetFileListController();
    std::vector<std::int32_t> chosen;
    // The IDs come from the data manager by path, not from the list. This works because the list's
    // entries carry the same unique IDs, which the ASSERT on the selection below confirms.
    for (const char* name : {"may-3-morning.jpg", "may-3-noon.jpg"})
        chosen.push_back(m_data->GetDirEntryFromPath((Pictures() / name).u16string(), {})->GetUniqueID());
    list->SelectItemsByID(chosen);
    // Asks the frame, not the list, for the selected entries, the way a command gets them. The
    // source says which view to ask, so the same helper checks the list and the active view.
    const auto selectedNames = [&](int source) {
        CDirRefTable selected;
        browser->GetEntries(source, selected, 1);
        std::vector<std::u16string> names;
        for (int i = 0; i < selected.GetCount(); ++i)
            names.push_back(std::filesystem::path(selected.GetAt(i)->GetPath()).filename().u16string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::u16string> expected{u"may-3-morning.jpg", u"may-3-noon.jpg"};
    ASSERT_EQ(selectedNames(kSourceFileList), expected);

    // No events are processed between this call and the checks that follow, so they see the frame
    // while the new result is still outstanding.
    browser->BrowseCalendarDates(*ToScopeRanges(day));
    // The menus' commands take the active view: the list, while it is read again, too.
    for (const int source : {kSourceFileList, kSourceActiveView, kSourceActiveViewNoTree})
        EXPECT_EQ(selectedNames(source), expected) << "source " << source << " while the days are read again";
    int count = 0;
    browser->GetSelectedCount(kSourceActiveView, count, 0);
    EXPECT_EQ(count, 2) << "the active view's count while the days are read again";
    ASSERT_TRUE(PumpUntilBrowsed([&] { return !scope->IsBrowsePending() && CategoryListNames(*browser).size() == 3; }));
    // The selection is waited for on its own, because it may return later than the pictures do.
    EXPECT_TRUE(PumpUntilBrowsed([&] { return selectedNames(kSourceFileList) == expected; }))
        << "once the days are read again";

    // Other days are a new list: nothing is selected there.
    browser->BrowseCalendarDates(*ToScopeRanges({{{2013, 5, 4, 0, 0, 0}, {2013, 5, 4, 23, 59, 59}}}));
    // The counterpart of the case above: the selection is carried over for an unchanged range and
    // dropped at once for another, without waiting for the browse.
    EXPECT_TRUE(selectedNames(kSourceFileList).empty());
    CloseFrame(browser);
}

TEST_F(BrowserCategoryBrowse, AFolderListedAgainShowsTheStarsTheCatalogueKeepsForItsPictures)
{
    // Ratings given in an earlier run are in the catalogue only: the files were not written yet.
    const std::int64_t rated = Picture("rated.jpg");
    Picture("plain.jpg");
    AssetRecord record;
    record.ASSET_ID = rated;
    // The whole record is read before the rating is set, so the update starts from what the
    // catalogue holds for the other fields.
    ASSERT_TRUE(m_data->GetCatalogGateway()->GetAssetInfo(record, ~0ull, {}));
    record.RATING = 4;
    record.MarkChanged(kFieldRating);
    ASSERT_TRUE(m_data->GetCatalogGateway()->UpdateAssets(record, false, false));

    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    DirEntryRefCountPtr folder = m_data->GetDirEntryFromPath(Pictures().u16string(), {});
    ASSERT_FALSE(folder.IsNull());
    CDirRefTable folders;
    folders.Add(folder);
    // Lists the folder through the frame's own browse instead of ShowFolderItems, so the entries
    // and their ratings take the route they take in the program.
    browser->BrowseEntries(folders, true);
    ASSERT_TRUE(PumpUntilBrowsed([&] { return CategoryListNames(*browser).size() == 2; }));
    CDirRefTable shown;
    // Gives -1 for a name that is not in the list, which keeps "not listed" apart from 0, "listed
    // without stars". The table is shared between calls and emptied first, so each poll reads the
    // current list.
    const auto stars = [&](const std::u16string& name) {
        shown.RemoveAll();
        browser->GetFileListController()->GetGroups().CollectAllEntries(shown);
        for (int i = 0; i < shown.GetCount(); ++i)
            if (!shown.GetAt(i).IsNull() && shown.GetAt(i)->GetName() == name)
                return ReadOverlayFacts(shown.GetAt(i), 0).rating;
        return -1;
    };
    // Polled rather than read once: the names can be in the list before the catalogue's rating has
    // reached the entry.
    EXPECT_TRUE(PumpUntilBrowsed([&] { return stars(u"rated.jpg") == 4; })) << stars(u"rated.jpg");
    EXPECT_EQ(stars(u"plain.jpg"), 0);
    CloseFrame(browser);
}

TEST_F(BrowserCategoryBrowse, TheCategoryPaneHasItsStripMetadataRowsAndTheFramesMenu)
{
    CCatalogAccess* gateway = m_data->GetCatalogGateway();
    std::int64_t root = 0;
    std::int64_t trips = 0;
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Trips", 0, true, root, trips));
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CCategoryTreeBar* pane = browser->GetCategoryTreeBar();
    pane->ShowCategoryTree(browser, m_data);
    CCategoryTreeCtrl* tree = pane->GetCategoryTreeCtrl();
    ASSERT_NE(tree, nullptr);

    // The strip stands at the tree's left and follows its option; the pane's bars scroll the tree.
    ASSERT_NE(pane->GetSelectorStrip(), nullptr);
    // These checks compare pointers: the strip must serve this very tree, and the tree's view must
    // use the pane's own scroll bars and not bars of its own.
    EXPECT_EQ(pane->GetSelectorStrip()->GetTree(), tree);
    EXPECT_FALSE(pane->GetSelectorStrip()->isHidden());
    EXPECT_EQ(tree->GetView()->verticalScrollBar(), pane->GetVerticalScrollBar());
    EXPECT_EQ(tree->GetView()->horizontalScrollBar(), pane->GetHorizontalScrollBar());
    // The options notice of the category tree group hides and shows it at once.
    for (DWORD shown : {0u, 1u}) {
        {
            auto group = browser->GetOptions()->GetCategoryTreeOptions();
            auto guard = group.GetGuard();
            guard.Lock()->ShowCategoryTreeEasySelect = shown;
        }
        // Sent after the options guard has gone out of scope. The strip follows this notice, so
        // changing the option without it is not enough. With 0 first and 1 second, both directions
        // are checked and the strip ends up visible.
        OptionsUpdatedUT changed(4, browser->GetOptions());
        browser->GetObservable()->NotifyObservers(&changed);
        EXPECT_EQ(pane->GetSelectorStrip()->isHidden(), shown == 0);
    }

    // The metadata rows come from the frame's own field model.
    CAutoCategoryManager* fields = browser->GetMetadataFieldModel();
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(tree->GetMetadataFieldModel(), fields);
    HTREEITEM common = tree->GetMetadataGroupRow(1);
    ASSERT_NE(common, nullptr);
    int rows = 0;
    for (HTREEITEM row = tree->GetChildItem(common); row; row = tree->GetNextSiblingItem(row))
        ++rows;
    // One row for each common field. The number is taken from the field model, so adding a field
    // there does not break the test.
    EXPECT_EQ(rows, static_cast<int>(fields->GetCommonFields().size()));

    // The frame's category menu numbers the pane's categories from 8000.
    browser->RebuildCategoryCommandMap();
    EXPECT_EQ(browser->GetCategoryOfCommand(8000), std::optional<std::int64_t>(trips));
    CloseFrame(browser);
}

// A click browses one rating; Ctrl+click adds the next rating to it, and both browse together.
TEST_F(BrowserCategoryBrowse, CtrlClickCombinesRatingRows)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CCategoryTreeBar* pane = browser->GetCategoryTreeBar();
    pane->ShowCategoryTree(browser, m_data);
    CCategoryTreeCtrl* tree = pane->GetCategoryTreeCtrl();
    ASSERT_NE(tree, nullptr);
    std::map<int, HTREEITEM> ratings;
    // Files the rating rows by their rating value. Rows of another type fail the cast and are left
    // out.
    for (HTREEITEM r = tree->GetChildItem(tree->GetHeadRow(kCatStyleRatings)); r; r = tree->GetNextSiblingItem(r))
        if (const auto* rating = dynamic_cast<CCategoryTreeRatingItem*>(tree->GetPlainItem(r)))
            ratings[rating->GetRating()] = r;
    // Makes sure the rows exist before they are used: indexing the map with a missing rating would
    // insert a null row.
    ASSERT_TRUE(ratings.count(3) && ratings.count(4) && ratings.count(0));
    bool control = false;
    // Replaces the keyboard for the widgets. The high bit, 0x8000, means "key is down", as in
    // GetKeyState. The lambda refers to the local flag, so changing the flag changes what the next
    // click sees.
    orquil::widgets::SetKeyStateProvider(
        [&control](int key) -> SHORT { return key == VK_CONTROL && control ? static_cast<SHORT>(0x8000) : 0; });
    // Reads the ratings from the scope the tree builds out of its selection, which is what a
    // browse would be given, and sorts them so that the order of the clicks does not matter.
    const auto selected = [&] {
        CategoryTreeScope scope;
        tree->GetSelectedScope(scope);
        std::vector<std::int32_t> values = scope.ratings;
        std::sort(values.begin(), values.end());
        return values;
    };
    struct Step {
        int rating;
        bool control;
        std::vector<std::int32_t> browsed;
    } steps[] = {
        {3, false, {3}},
        {4, true, {3, 4}},
        {3, true, {4}},  // Ctrl+click on a chosen row takes it away again
        {3, false, {3}}, // a plain click starts afresh
    };
    // The steps build on each other and cannot be reordered: 3 gives {3}, Ctrl+4 adds to it,
    // Ctrl+3 removes 3 and leaves {4}, and a plain 3 drops the 4.
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "rating " << step.rating << (step.control ? " with Ctrl" : ""));
        control = step.control;
        ASSERT_TRUE(tree->SelectItem(ratings[step.rating], FALSE));
        ProcessEvents();
        EXPECT_EQ(selected(), step.browsed);
    }
    // Removes the provider before the local flag it refers to goes out of scope.
    orquil::widgets::SetKeyStateProvider({});
    CloseFrame(browser);
}

TEST_F(BrowserCategoryBrowse, TheMatchAndSubcategoryCommandsBrowseTheSelectedCategoriesAgain)
{
    CCatalogAccess* gateway = m_data->GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    const std::int64_t sea = Picture("sea.jpg");
    const std::int64_t hills = Picture("hills.jpg");
    const std::int64_t dunes = Picture("dunes.jpg");
    std::int64_t tripsRoot = 0;
    std::int64_t trips = 0;
    std::int64_t familyRoot = 0;
    std::int64_t family = 0;
    std::int64_t beach = 0;
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Trips", 0, true, tripsRoot, trips));
    ASSERT_TRUE(gateway->AddCategory(tripsRoot, trips, u"Beach", beach));
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Family", 0, true, familyRoot, family));
    // Sea is in Trips and in Family, hills in Trips alone and dunes in the subcategory Beach
    // alone. Each way of matching therefore gives a different list: all gives sea, any gives hills
    // and sea, and with subcategories dunes joins them.
    ASSERT_TRUE(gateway->AddAssetsToCategory(trips, {sea, hills}, false));
    ASSERT_TRUE(gateway->AddAssetsToCategory(beach, {dunes}, false));
    ASSERT_TRUE(gateway->AddAssetsToCategory(family, {sea}, false));

    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CCategoryTreeCtrl* tree = ShowCategoryPane(*browser);
    ASSERT_NE(tree, nullptr);
    const auto row = [tree](const std::u16string& name) {
        return tree->FindChildByText(tree->GetHeadRow(kCatStyleCategories), name);
    };
    const auto enabled = [browser](UINT command) {
        bool on = false;
        EXPECT_TRUE(browser->UpdateCommandState(static_cast<int>(command), on)) << command;
        return on;
    };
    EXPECT_FALSE(enabled(2099)) << "no category is selected yet";
    // A folder listed meanwhile stays: with nothing selected there is no selection to browse.
    Picture("desk.jpg");
    ShowFolderItems(*browser, *m_data, Pictures(), {"desk.jpg"});
    for (UINT command : {2990u, 2991u}) {
        browser->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        ProcessEvents();
        EXPECT_EQ(CategoryListNames(*browser), std::vector<std::u16string>{u"desk.jpg"}) << command;
        // Tests the category bit alone, since the kind is a set of flags and others may be on.
        EXPECT_EQ(browser->GetViewFilter()->GetKind() & kScopeCategories, 0u) << command;
    }
    bool control = false;
    orquil::widgets::SetKeyStateProvider(
        [&control](int key) -> SHORT { return key == VK_CONTROL && control ? static_cast<SHORT>(0x8000) : 0; });
    ASSERT_TRUE(tree->SelectItem(row(u"Trips"), FALSE));
    // Ctrl is down for the second click only, so Family is added to Trips instead of replacing it.
    control = true;
    ASSERT_TRUE(tree->SelectItem(row(u"Family"), FALSE));
    orquil::widgets::SetKeyStateProvider({});
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    // The list held one picture before, so two can only be the result of browsing both categories.
    // It also shows that any match is what applies before the first command.
    ASSERT_TRUE(PumpUntilBrowsed([&] { return CategoryListNames(*browser).size() == 2; }));

    // The settings carry over from step to step. 2099 is a switch: the first use brings dunes.jpg
    // in and the second takes it out again, so the last two steps run without subcategories.
    const struct {
        UINT command;
        std::vector<std::u16string> listed;
    } steps[] = {
        {2990, {u"sea.jpg"}},                            // Match All Categories
        {2991, {u"hills.jpg", u"sea.jpg"}},              // Match Any Category
        {2099, {u"dunes.jpg", u"hills.jpg", u"sea.jpg"}}, // Include Subcategories
        {2099, {u"hills.jpg", u"sea.jpg"}},
        // The selective-browsing pane's match items.
        {CBrowser::SBPANE_CATEGORY_MATCHALL, {u"sea.jpg"}},
        {CBrowser::SBPANE_CATEGORY_MATCHANY, {u"hills.jpg", u"sea.jpg"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "command " << step.command);
        ASSERT_TRUE(enabled(step.command));
        browser->OnCmdMsg(step.command, CN_COMMAND, nullptr, nullptr);
        // Waits for the browse to end as well as for the names, so a list left over from the step
        // before is not taken for the answer.
        EXPECT_TRUE(PumpUntilBrowsed([&] { return !scope->IsBrowsePending() && CategoryListNames(*browser) == step.listed; }));
        EXPECT_EQ(CategoryListNames(*browser), step.listed);
    }
    CloseFrame(browser);
}

TEST_F(BrowserCategoryBrowse, TheCategoryPaneListsTheSavedSearches)
{
    // The program's options name the folder, under the test's home.
    CGlobalOptions global(u"Software\\ZEL Systems\\Orquil Vantor\\70\\SavedSearchPane");
    global.Load();
    LockedSharedRef<CGlobalOptions> globalRef;
    globalRef.Reset(&global);
    // The source hands out a reference held by a local variable, so it has to be withdrawn before
    // that variable goes.
    orquil::options::SetOptionsGlobalOptionsSource([&globalRef] { return globalRef; });
    // Undoes the options source on every way out, including a failed ASSERT. It is declared last
    // and so destroyed first: the source is cleared, then the reference is released, and both
    // happen while the options object still exists.
    struct SourceReset {
        LockedSharedRef<CGlobalOptions>& ref;
        ~SourceReset()
        {
            orquil::options::SetOptionsGlobalOptionsSource({});
            ref.Release();
        }
    } reset{globalRef};
    const std::filesystem::path folder(GetSavedSearchFolder());
    // The test is about to write a file into this folder, so it stops if the options lead to the
    // root of the file system.
    ASSERT_NE(folder, std::filesystem::path("/"));
    WriteFile(folder / "Harbour at night.search", "x");
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CCategoryTreeCtrl* tree = ShowCategoryPane(*browser);
    ASSERT_NE(tree, nullptr);
    std::vector<std::u16string> rows;
    for (HTREEITEM r = tree->GetChildItem(tree->GetHeadRow(kCatStyleSavedSearches)); r; r = tree->GetNextSiblingItem(r))
        rows.push_back(tree->GetItemText(r));
    // The row shows the file's name without its extension. The comparison is exact, so another
    // search left in the folder would fail it.
    EXPECT_EQ(rows, std::vector<std::u16string>{u"Harbour at night"});
    CloseFrame(browser);
    // The file lies in the folder the options name and not in m_dir, so the test removes it
    // itself.
    std::filesystem::remove(folder / "Harbour at night.search");
}

TEST_F(BrowserCategoryBrowse, TheCategoryPaneKeepsItsOpenAndSelectedRowsForTheWayBack)
{
    CCatalogAccess* gateway = m_data->GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    std::int64_t root = 0;
    std::int64_t trips = 0;
    std::int64_t beach = 0;
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Trips", 0, true, root, trips));
    ASSERT_TRUE(gateway->AddCategory(root, trips, u"Beach", beach));
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CCategoryTreeCtrl* tree = ShowCategoryPane(*browser);
    ASSERT_NE(tree, nullptr);
    HTREEITEM tripsRow = tree->FindChildByText(tree->GetHeadRow(kCatStyleCategories), u"Trips");
    ASSERT_NE(tripsRow, nullptr);
    // Trips is opened before its child row is looked up, and its open state is one of the things
    // to be restored.
    tree->ExpandRow(tripsRow, TVE_EXPAND);
    HTREEITEM beachRow = tree->FindChildByText(tripsRow, u"Beach");
    ASSERT_NE(beachRow, nullptr);
    // Being selected and holding the caret are separate states of a row. Both are set here, and
    // both are checked after the restore.
    tree->AddToSelection(beachRow);
    tree->Select(beachRow, TVGN_CARET);
    // The state is opaque to the test: it is captured, kept and handed back without being looked
    // into.
    std::any state;
    ASSERT_TRUE(browser->GetBrowseStateHost().CaptureCategoryTree(state));

    // Meanwhile the pane was closed and emptied.
    tree->ClearSelection();
    tree->ExpandRow(tripsRow, TVE_COLLAPSE);
    // Confirms that the selection is really gone; otherwise the checks after the restore would
    // pass without one.
    ASSERT_FALSE(tree->IsItemSelected(beachRow));
    browser->GetBrowseStateHost().ApplyCategoryTree(state);
    EXPECT_TRUE(tree->GetItemState(tripsRow, TVIS_EXPANDED));
    EXPECT_TRUE(tree->IsItemSelected(beachRow));
    EXPECT_EQ(tree->GetSelectedItem(), beachRow);
    CloseFrame(browser);
}

TEST_F(BrowserCategoryBrowse, ACategoryWithoutPicturesEmptiesTheList)
{
    CCatalogAccess* gateway = m_data->GetCatalogGateway();
    Picture("desk.jpg");
    std::int64_t root = 0;
    std::int64_t empty = 0;
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Empty", 0, true, root, empty));
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    // Confirms that the frame browses through the test's own data manager. The cast is needed
    // because the frame returns the interface, whose address within the object may differ.
    ASSERT_EQ(browser->GetBrowseAndScanManager()->GetDataManager(),
              static_cast<orquil::browse::IBrowseDataManager*>(m_data));
    ShowFolderItems(*browser, *m_data, Pictures(), {"desk.jpg"});
    CViewFilter* scope = browser->GetViewFilter();
    CategoryRecord record;
    ASSERT_TRUE(gateway->GetCategoryInfo(empty, record));
    // Sets the scope directly, without the pane or its tree, with the category as the catalogue
    // describes it.
    scope->OnOrganizeSelection({CCategory(record)}, {}, 0, {}, {});
    ASSERT_TRUE(PumpUntilBrowsed([&] { return !scope->IsBrowsePending(); }));
    // The list held desk.jpg, so it becomes empty only when the result without pictures is really
    // applied.
    EXPECT_TRUE(PumpUntilBrowsed([&] { return CategoryListNames(*browser).empty(); }));
    CloseFrame(browser);
}

TEST_F(BrowserCategoryBrowse, AFolderListsWhatTheFileTypeOptionsShow)
{
    // The files are written to disk and not added to the catalogue, so the listing has to come
    // from the folder itself.
    for (const char* name : {"a.jpg", "a.xmp", "b.THM", ".hidden.jpg"})
        WriteFile(Pictures() / name, "x");
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    DirEntryRefCountPtr folder = m_data->GetDirEntryFromPath(Pictures().u16string(), {});
    ASSERT_FALSE(folder.IsNull());
    CViewFilter* scope = browser->GetViewFilter();
    struct Case {
        const char* what;
        DWORD showXmp;
        DWORD showHidden;
        std::vector<std::u16string> shown;
    };
    // b.THM is in neither list, because the option for such files is set to 0 in both rounds. The
    // other two options are written each time too, so no round depends on what the one before
    // left.
    const Case cases[] = {
        {"the defaults leave sidecars and hidden files out", 0, 0, {u"a.jpg"}},
        {"sidecars and hidden files shown", 1, 1, {u".hidden.jpg", u"a.jpg", u"a.xmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto group = browser->GetOptions()->GetFileListOptions();
            auto guard = group.GetGuard();
            guard.Lock()->ShowXmpFiles = c.showXmp;
            guard.Lock()->ShowHiddenFiles = c.showHidden;
            guard.Lock()->ShowThmFiles = 0;
        }
        CDirRefTable folders;
        folders.Add(folder);
        // The same folder is browsed again in the second round, and it has to be listed anew with
        // the changed options even though the scope stays the same.
        browser->BrowseEntries(folders, true);
        ASSERT_TRUE(PumpUntilBrowsed([&] { return CategoryListNames(*browser) == c.shown; }))
            << CategoryListNames(*browser).size();
    }
    (void)scope;
    CloseFrame(browser);
}

TEST_F(BrowserCategoryBrowse, ARenamedCategoryKeepsItsNewNameInTheScope)
{
    CCatalogAccess* gateway = m_data->GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    std::int64_t root = 0;
    std::int64_t trips = 0;
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Trips", 0, true, root, trips));
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    // The scope is given a category built by hand and keeps its own copy of the name, which is why
    // a rename in the catalogue has to be passed on to it.
    scope->OnOrganizeSelection({CCategory(u"Trips", root, trips, 0)}, {}, 0, {}, {});
    ASSERT_EQ(scope->GetCategories().size(), 1u);

    CategoryRecord record;
    ASSERT_TRUE(gateway->GetCategoryInfo(trips, record));
    record.NAME = u"Journeys";
    ASSERT_TRUE(gateway->EditCategory(record, false));
    // EditCategory changes the catalogue alone. This notice makes the scope read its names again,
    // and the caption is then built from the new one.
    browser->NotifyCategoriesRefresh(0);
    EXPECT_EQ(scope->GetCategories()[0].name, u"Journeys");
    EXPECT_NE(scope->GetCaption(browser).find(u"Journeys"), std::u16string::npos);
    // A category the catalogue no longer has keeps its last name.
    ASSERT_TRUE(gateway->DeleteCategory(trips, 0));
    // The category can no longer be looked up, so there is no new name to take: the call returns
    // false here and the scope stays as it was.
    EXPECT_FALSE(scope->RefreshCriteriaNames());
    EXPECT_EQ(scope->GetCategories()[0].name, u"Journeys");
    CloseFrame(browser);
}

/// Records the merge notices (45 and 46) the frame's hub sends.
class MergeListener final : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        // The casts pick out the two merge notices by type; any other notice, or a null hint,
        // matches neither and is passed over.
        if (const auto* merged = dynamic_cast<const CategoriesMergedUT*>(update))
            heard.push_back({45, merged->GetMerged(), merged->GetInto()});
        else if (const auto* keywords = dynamic_cast<const KeywordsMergedUT*>(update))
            heard.push_back({46, keywords->GetMerged(), keywords->GetInto()});
        return true;
    }
    std::vector<std::array<std::int64_t, 3>> heard;
};

TEST_F(BrowserCategoryBrowse, ACategoryTheCatalogueLetGoOfLeavesTheScopeAndTheList)
{
    CCatalogAccess* gateway = m_data->GetCatalogGateway();
    const std::int64_t sea = Picture("sea.jpg");
    const std::int64_t desk = Picture("desk.jpg");
    std::int64_t root = 0;
    std::int64_t trips = 0;
    std::int64_t home = 0;
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Trips", 0, true, root, trips));
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Home", 0, true, root, home));
    ASSERT_TRUE(gateway->AddAssetsToCategory(trips, {sea}, false));
    ASSERT_TRUE(gateway->AddAssetsToCategory(home, {desk}, false));
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CViewFilter* scope = browser->GetViewFilter();
    // Both records are read while the categories still exist. The one of Trips is needed again
    // after the deletion, to tell the frame what to take out.
    CategoryRecord tripsRecord;
    CategoryRecord homeRecord;
    ASSERT_TRUE(gateway->GetCategoryInfo(trips, tripsRecord));
    ASSERT_TRUE(gateway->GetCategoryInfo(home, homeRecord));
    scope->OnOrganizeSelection({CCategory(tripsRecord), CCategory(homeRecord)}, {}, 0, {}, {});
    ASSERT_TRUE(PumpUntilBrowsed([&] { return CategoryListNames(*browser).size() == 2; }));
    // Taken once the scope with both categories is in place, to be compared after the removal.
    const int stepsBack = scope->GetHistory().GetBackStack().GetCount();

    ASSERT_TRUE(gateway->DeleteCategory(trips, 0));
    // Deleting in the catalogue does not by itself change the scope; the frame is told which
    // category is gone. The scope then keeps Home, and the list goes from two pictures to
    // desk.jpg.
    browser->RemoveFromScope({CCategory(tripsRecord)}, {}, {});
    ASSERT_EQ(scope->GetCategories().size(), 1u);
    EXPECT_EQ(scope->GetCategories()[0].id, home);
    EXPECT_TRUE(PumpUntilBrowsed([&] {
        return CategoryListNames(*browser) == std::vector<std::u16string>{u"desk.jpg"};
    }));
    EXPECT_EQ(scope->GetCaption(browser).find(u"Trips"), std::u16string::npos);
    // The scope that held it is no step to go back to.
    EXPECT_EQ(scope->GetHistory().GetBackStack().GetCount(), stepsBack);

    // Merges reach the frame's panes.
    MergeListener merges;
    browser->GetObservable()->AddObserver(&merges);
    // Nothing is merged in the catalogue here: Trips is already deleted and the keyword numbers
    // are made up. What is tested is that the IDs arrive unchanged, the merged one first and the
    // one it went into second.
    browser->NotifyCategoriesMerged(trips, home);
    browser->NotifyKeywordsMerged(9, 4);
    browser->GetObservable()->RemoveObserver(&merges);
    EXPECT_EQ(merges.heard, (std::vector<std::array<std::int64_t, 3>>{{45, trips, home}, {46, 9, 4}}));
    CloseFrame(browser);
}

TEST_F(BrowserCategoryBrowse, ACatalogueSearchShowsWhatTheFileTypeOptionsShow)
{
    Picture("beach.jpg");
    // The sidecar is catalogued like a picture and matches the search text, so when it is missing
    // from the list, the option has left it out.
    Picture("beach.xmp");
    Picture("desk.jpg");
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    struct Case {
        const char* what;
        DWORD showXmp;
        std::vector<std::u16string> shown;
    };
    // The wider list comes first. The second round then has to drop beach.xmp, which a list that
    // was not searched again would still show. Desk.jpg does not match and appears in neither.
    const Case cases[] = {
        {"sidecars shown", 1, {u"beach.jpg", u"beach.xmp"}},
        {"the defaults leave the sidecar out", 0, {u"beach.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto group = browser->GetOptions()->GetFileListOptions();
            auto guard = group.GetGuard();
            guard.Lock()->ShowXmpFiles = c.showXmp;
        }
        // The text is the same in both rounds, so the difference between the lists comes from the
        // option alone.
        browser->RunSimpleSearch(u"beach");
        EXPECT_EQ(scope->GetKind(), kScopeSearch);
        ASSERT_TRUE(PumpUntilBrowsed([&] { return !scope->IsBrowsePending(); }));
        EXPECT_TRUE(PumpUntilBrowsed([&] { return CategoryListNames(*browser) == c.shown; }))
            << CategoryListNames(*browser).size();
    }
    CloseFrame(browser);
}

// The task pane follows what the tree panes have selected, not only which pane has the focus.
TEST_F(BrowserCategoryBrowse, TheTaskPaneFollowsTheItemSelectedInEachTreePane)
{
    std::int64_t root = 0;
    std::int64_t trips = 0;
    ASSERT_TRUE(m_data->GetCatalogGateway()->AddCategoryRoot(u"Trips", 0, true, root, trips));
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    // Gives the pane the focus, lets the event loop deliver the change and then updates the task
    // pane directly instead of waiting for the frame to do so. The selection has to be made before
    // the call.
    const auto contextAfter = [&](QWidget* focus) {
        focus->setFocus();
        ProcessEvents();
        browser->UpdateTaskPaneContext();
        return browser->GetTaskPaneBar()->GetContext();
    };

    CFolderTreeBar* folders = browser->GetFolderTreeBar();
    ASSERT_NE(folders, nullptr);
    folders->show();
    folders->ShowFolderTree(browser, m_data);
    ProcessEvents();
    CFolderTreeCtrl* folderTree = folders->GetFolderTreeCtrl();
    ASSERT_NE(folderTree, nullptr);
    // Finds a top-level row by the kind of its entry and returns null when there is none yet, so
    // it can also serve as a condition to wait on.
    const auto topItem = [&](std::int32_t kind) -> HTREEITEM {
        for (HTREEITEM item = folderTree->GetRootItem(); item; item = folderTree->GetNextSiblingItem(item))
            if (DirEntryRefCountPtr entry = folderTree->GetItemEntry(item); !entry.IsNull() && entry->GetKind() == kind)
                return item;
        return nullptr;
    };
    // The top rows are not all there when the tree is first shown, so the test waits for the two
    // it needs.
    ASSERT_TRUE(PumpUntilBrowsed([&] { return topItem(kEntryDesktop) && topItem(kEntryOfflineMedia); }));
    const struct {
        const char* name;
        std::int32_t kind;
        int context;
    } folderCases[] = {{"the desktop", kEntryDesktop, 0}, {"the offline media", kEntryOfflineMedia, 1}, {"nothing", -1, 3}};
    // The kind -1 stands for no selection. The selection is cleared in each round, so the last
    // case really has none and does not inherit the offline media row.
    for (const auto& c : folderCases) {
        SCOPED_TRACE(c.name);
        folderTree->ClearSelection();
        if (HTREEITEM item = c.kind >= 0 ? topItem(c.kind) : nullptr) {
            folderTree->Select(item, TVGN_CARET);
            folderTree->AddToSelection(item);
        }
        EXPECT_EQ(contextAfter(folderTree->GetView()), c.context);
    }

    CCategoryTreeBar* categories = browser->GetCategoryTreeBar();
    ASSERT_NE(categories, nullptr);
    categories->show();
    categories->ShowCategoryTree(browser, m_data);
    CCategoryTreeCtrl* tree = categories->GetCategoryTreeCtrl();
    ASSERT_NE(tree, nullptr);
    const HTREEITEM head = tree->GetHeadRow(kCatStyleCategories);
    ASSERT_NE(head, nullptr);
    HTREEITEM category = nullptr;
    for (HTREEITEM r = tree->GetChildItem(head); r; r = tree->GetNextSiblingItem(r))
        if (tree->GetItemText(r) == u"Trips")
            category = r;
    // Takes the first image well and, below, the first rating row; which one it is does not
    // matter, as the context depends on the kind of row.
    HTREEITEM well = nullptr;
    for (HTREEITEM r = tree->GetChildItem(tree->GetHeadRow(kCatStyleSpecial)); r && !well;
         r = tree->GetNextSiblingItem(r))
        if (tree->GetRowKind(r) == KindImageWell)
            well = r;
    HTREEITEM rating = nullptr;
    for (HTREEITEM r = tree->GetChildItem(tree->GetHeadRow(kCatStyleRatings)); r && !rating;
         r = tree->GetNextSiblingItem(r))
        rating = r;
    ASSERT_NE(category, nullptr);
    ASSERT_NE(well, nullptr);
    ASSERT_NE(rating, nullptr);
    // Shows that the context depends on the row and not just on the pane: the head of the
    // categories gives 5, and a category directly below it gives 6.
    const struct {
        const char* name;
        HTREEITEM row;
        int context;
    } categoryCases[] = {{"an image well", well, 7},
                         {"a category", category, 6},
                         {"the head of the categories", head, 5},
                         {"a rating", rating, 4}};
    for (const auto& c : categoryCases) {
        SCOPED_TRACE(c.name);
        tree->Select(c.row, TVGN_CARET);
        EXPECT_EQ(contextAfter(tree->GetView()), c.context);
    }
    CloseFrame(browser);
}

// A picture deleted while it lies moved on the map leaves the map with the frame's notice, so no
// later commit is asked to write to it; other notices only reload.
TEST_F(BrowserCategoryBrowse, TheMapLetsGoOfADeletedPictureWhenTheFrameSaysSo)
{
    const std::int64_t asset = Picture("moved.jpg");
    ASSERT_GT(asset, 0);
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CGeoTagMapBar* bar = browser->GetMapBar();
    CGeoTagMapBar::EnableMapWindow(true);
    // Switches the map window off again however the test ends, so that the setting does not reach
    // later tests.
    struct Off {
        ~Off() { CGeoTagMapBar::EnableMapWindow(false); }
    } off;
    // Leads the map to a local page that the test does not create, so no real map page is loaded;
    // the check needs only the controller's own list of items.
    bar->Navigate(QUrl::fromLocalFile(QString::fromStdString((m_dir.path() / "none.html").string()))
                      .toString()
                      .toStdU16String());
    GeoTagMapWindow* window = bar->GetMapWindow();
    ASSERT_NE(window, nullptr);
    const DirEntryRefCountPtr folder = m_data->GetDirEntryFromPath(Pictures().u16string(), {});
    const DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath((Pictures() / "moved.jpg").u16string(), folder);
    ASSERT_FALSE(entry.IsNull());
    ASSERT_EQ(entry->GetAssetID(1), asset) << "the entry learns its asset";
    auto item = std::make_shared<GeoTagDirEntryItem>(entry, m_data->GetMetadataHandler());
    // Puts the picture on the map as one that was moved, which makes it the single entity counted
    // below.
    window->Controller().SetEntityLocation(item, GeoTagLocation{10, 20}, false, true);
    ASSERT_EQ(window->Controller().Entities().GetCount(), 1);

    CDirRefTable entries;
    entries.Add(entry);
    DirEntriesChangedUT changed(UpdateCode::EntriesUpdated, entries);
    // An ordinary change notice for the same entry goes first, to show that the entity is dropped
    // because of the deletion and not because of just any notice about it.
    browser->GetNotificationHub().NotifyObservers(&changed);
    EXPECT_EQ(window->Controller().Entities().GetCount(), 1) << "a change only reloads";
    browser->OnDirEntriesDeleted(entries);
    // Checked before events are processed: the map lets go of the picture within the call, so a
    // commit right after it no longer finds the entry.
    EXPECT_EQ(window->Controller().Entities().GetCount(), 0);
    ProcessEvents();
    CloseFrame(browser);
}

} // namespace
} // namespace orquil::test
