// The scope's modes and kinds, and its back and forward history: what is recorded when, what
// Back and Forward give, how deleted folders and categories leave the snapshots.

#include "ScopeTestSupport.h"
#include "browser/scope/CHistoryItem.h"
#include "browser/scope/ScopeCommands.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"
#include "tests/support/TestCatalogManager.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

using namespace orquil::scope;

// Checks whether anything is selected and how many things are, from the same scope. Categories add
// to ratings, labels or keywords: one category and two ratings give 3. Tagged and the image well
// count as 1, and the image well ignores the three categories beside it. A flag whose list is
// empty selects nothing.
TEST(ScopeSelectionTest, OrganizeSelectionAndCountFollowTheFlags)
{
    struct Case {
        const char* what;
        DWORD flags;
        // How many of each the loop puts into the scope, whatever the flags say. This lets a case
        // hold labels that don't count: with both flags set, one rating and three labels give 1.
        int categories, ratings, labels, keywords, values;
        bool selects;
        int count;
    };
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, 0, 0, false, 0},
        {"categories alone", 0, 2, 0, 0, 0, 0, true, 2},
        {"tagged", kOrganizeTagged, 0, 0, 0, 0, 0, true, 1},
        {"image well with categories", kOrganizeImageWell, 3, 0, 0, 0, 0, true, 1},
        {"ratings", kOrganizeRatings, 1, 2, 0, 0, 0, true, 3},
        {"ratings flag without any", kOrganizeRatings, 0, 0, 0, 0, 0, false, 0},
        {"labels", kOrganizeLabels, 0, 0, 2, 0, 0, true, 2},
        {"keywords", kOrganizeKeywords, 1, 0, 0, 1, 0, true, 2},
        // Metadata values count alone: the categories do not.
        {"metadata with categories", kOrganizeMetadata, 2, 0, 0, 0, 0, false, 0},
        {"metadata", kOrganizeMetadata, 0, 0, 0, 0, 2, true, 2},
        {"ratings before labels", kOrganizeRatings | kOrganizeLabels, 0, 1, 3, 0, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopeSelection scope;
        scope.organizeFlags = c.flags;
        for (int i = 0; i < c.categories; ++i)
            scope.categories.push_back(Category(i + 1, u"C"));
        // Fills the list with equal values, so the expected counts are numbers of entries, not of
        // different ratings. The labels and metadata values below are filled the same way.
        scope.ratings.assign(static_cast<std::size_t>(c.ratings), 3);
        scope.labels.assign(static_cast<std::size_t>(c.labels), u"Red");
        for (int i = 0; i < c.keywords; ++i)
            scope.keywords.push_back(Keyword(i + 1, u"K"));
        scope.metadataValues.assign(static_cast<std::size_t>(c.values), ScopeMetadataValue{5, u"Make", u"X"});
        EXPECT_EQ(scope.HasOrganizeSelection(), c.selects);
        EXPECT_EQ(scope.GetOrganizeCount(), c.count);
    }
}

TEST(ScopeSelectionTest, CaptionKindTakesTheFirstModeBitInItsOrder)
{
    struct Case {
        DWORD mode;
        DWORD flags;
        bool busy;
        UINT id;
    };
    // The busy id wins over the folder mode. Otherwise selective goes before folders and organize,
    // and organize before calendar. The metadata flag replaces the usual organize id 1330 with
    // 204, and a scope without any mode bit has an id of its own.
    const Case cases[] = {
        {0, 0, false, 1319},
        {kModeFolders, 0, false, 1329},
        {kModeOrganize, 0, false, 1330},
        {kModeOrganize, kOrganizeMetadata, false, 204},
        {kModeCalendar, 0, false, 1331},
        {kModeSearch, 0, false, 1336},
        {kModeSelective | kModeFolders | kModeOrganize, 0, false, 1332},
        {kModeOrganize | kModeCalendar, 0, false, 1330},
        {kModeFolders, 0, true, 1373},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " busy " << c.busy);
        EXPECT_EQ(GetCaptionID(c.mode, c.flags, c.busy), c.id);
    }
}

// NextSelectiveMode works both ways. From a plain mode it switches selective browsing on with the
// help of the saved mode. From mode 23, which the first case switches to, it goes back to a single
// mode picked from the panes on screen.
TEST(ScopeCommandsTest, SelectiveBrowsingSwitchesBetweenTheSavedModeAndOnePane)
{
    struct Case {
        const char* what;
        DWORD mode;
        DWORD saved;
        ShownPanes panes;
        DWORD next;
    };
    // The panes are given as folders, categories, calendar, and the first one shown wins in that
    // order: {false, true, true} gives organize, though the calendar is open too. With no pane
    // shown the result is folders, so switching off always ends in a mode.
    const Case cases[] = {
        {"first switch on", kModeFolders, kInitialSavedMode, {}, 23},
        {"on again from organize", kModeOrganize, kModeFolders | kModeCalendar, {}, 0x15},
        {"off with only the calendar", 23, 1, {false, false, true}, kModeCalendar},
        {"off with categories and calendar", 23, 1, {false, true, true}, kModeOrganize},
        {"off with the folder pane first", 23, 1, {true, true, true}, kModeFolders},
        {"off without panes", 23, 1, {}, kModeFolders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NextSelectiveMode(c.mode, c.saved, c.panes), c.next);
    }
}

TEST(ScopeCommandsTest, OnlyOnePlainFolderKeepsItsSort)
{
    struct Case {
        DWORD mode;
        int folders;
        bool stores;
    };
    // A sort belongs to one folder, so it is kept only in folder mode with exactly one folder and
    // neither organize nor calendar narrowing the listing. The selective bit alone doesn't matter,
    // as folders with selective shows.
    const Case cases[] = {
        {kModeFolders, 1, true},
        {kModeFolders, 2, false},
        {kModeFolders, 0, false},
        {kModeFolders | kModeOrganize, 1, false},
        {kModeFolders | kModeCalendar | kModeSelective, 1, false},
        {kModeFolders | kModeSelective, 1, true},
        {kModeOrganize, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " folders " << c.folders);
        EXPECT_EQ(CanStoreFolderSort(c.mode, c.folders), c.stores);
    }
}

class ScopeHistoryTest : public testing::Test {
protected:
    ScopeSelection FolderScope(const DirEntryRefCountPtr& folder)
    {
        ScopeSelection scope;
        scope.mode = kModeFolders;
        scope.folders.Add(folder);
        return scope;
    }
    // Gives an empty pointer for a snapshot without folders. The tests call methods on the result
    // directly, so they use it only on snapshots they made from a folder scope.
    static DirEntryRefCountPtr FirstFolder(const CHistoryItem& item)
    {
        return item.folders.GetCount() > 0 ? item.folders.GetAt(0) : DirEntryRefCountPtr();
    }
    // Passes the fixture's lookups, which stay empty unless a test sets them. That is enough for
    // scopes of folders alone; a test with categories in its snapshot sets findCategory first.
    void Apply(const CHistoryItem& item, ScopeSelection& scope) { ApplyHistoryItem(item, lookups, scope); }

    ScopeEntries entries;
    CScopeHistory history;
    HistoryLookups lookups;
};

// History is told of the scope being left, never of the new one, so Record comes before the
// assignment. GoBack and GoForward take the current scope for the same reason: they put it on the
// opposite stack and hand over the snapshot to apply.
TEST_F(ScopeHistoryTest, BackAndForwardWalkTheScopes)
{
    const DirEntryRefCountPtr a = entries.Folder("A");
    const DirEntryRefCountPtr b = entries.Folder("B");
    ScopeSelection scope = FolderScope(a);
    // Browsing B records A.
    history.Record(scope, false);
    scope = FolderScope(b);
    ASSERT_TRUE(history.CanGoBack());
    EXPECT_FALSE(history.CanGoForward());

    // Takes A off the back stack and puts B, the current scope, on the forward stack. The caller
    // owns the snapshot and must apply it itself, since the history doesn't change the scope.
    std::unique_ptr<CHistoryItem> back = history.GoBack(scope, false);
    ASSERT_TRUE(back);
    EXPECT_TRUE(FirstFolder(*back)->IsSameEntry(a));
    Apply(*back, scope);
    EXPECT_FALSE(history.CanGoBack());
    ASSERT_TRUE(history.CanGoForward());

    std::unique_ptr<CHistoryItem> forward = history.GoForward(scope);
    ASSERT_TRUE(forward);
    EXPECT_TRUE(FirstFolder(*forward)->IsSameEntry(b));
    Apply(*forward, scope);
    EXPECT_TRUE(history.CanGoBack());
    EXPECT_FALSE(history.CanGoForward());
    // With nothing to go forward to, the result is an empty pointer, so callers must test it
    // before applying.
    EXPECT_FALSE(history.GoForward(scope));
}

TEST_F(ScopeHistoryTest, AChangeAfterBackEmptiesForward)
{
    ScopeSelection scope = FolderScope(entries.Folder("A"));
    history.Record(scope, false);
    scope = FolderScope(entries.Folder("B"));
    std::unique_ptr<CHistoryItem> back = history.GoBack(scope, false);
    Apply(*back, scope);
    ASSERT_TRUE(history.CanGoForward());
    // Back has taken A off the stack, and leaving A for C records it again. The back stack
    // therefore holds one snapshot, and B, waiting on the forward stack, is dropped by the new
    // change.
    history.Record(scope, false);
    scope = FolderScope(entries.Folder("C"));
    EXPECT_FALSE(history.CanGoForward());
    EXPECT_EQ(history.GetBackStack().GetCount(), 1);
}

TEST_F(ScopeHistoryTest, SearchResultsAreNeverRecorded)
{
    const DirEntryRefCountPtr a = entries.Folder("A");
    ScopeSelection scope = FolderScope(a);
    // The search records the scope before it ...
    history.Record(scope, false);
    scope.mode = kModeSearch;
    // ... and a change while its results show records nothing.
    history.Record(scope, true);
    EXPECT_EQ(history.GetBackStack().GetCount(), 1);
    scope = FolderScope(entries.Folder("B"));

    // Back from search results leaves the forward stack as it was.
    ScopeSelection search;
    search.mode = kModeSearch;
    // The same argument here keeps the search scope off the forward stack, so Forward can't lead
    // back to results that were never recorded.
    std::unique_ptr<CHistoryItem> back = history.GoBack(search, true);
    ASSERT_TRUE(back);
    EXPECT_TRUE(FirstFolder(*back)->IsSameEntry(a));
    EXPECT_FALSE(history.CanGoForward());
}

TEST_F(ScopeHistoryTest, ApplyingDropsCategoriesTheTreeLostAndTakesTheMode)
{
    // Knows category 7 under a new name and has lost 8. An empty optional is how a lookup reports
    // that the category no longer exists.
    lookups.findCategory = [](std::int64_t id) -> std::optional<CCategory> {
        if (id == 7)
            return Category(7, u"Seven, renamed");
        return std::nullopt;
    };
    ScopeSelection scope;
    scope.mode = kModeSelective | kModeOrganize | kModeFolders;
    scope.categories = {Category(7, u"Seven"), Category(8, u"Eight")};
    scope.ratings = {2, 4};
    scope.labels = {u"Red", u""};
    const CHistoryItem item(scope);
    // The snapshot keeps ids, not categories, and still lists the lost 8. Dropping happens when it
    // is applied, which is also why the applied category bears the new name.
    EXPECT_EQ(item.categoryIds, (std::vector<std::int64_t>{7, 8}));

    ScopeSelection applied;
    // Starts without the selective bit, so the last check can only pass if applying the snapshot
    // brings it in.
    applied.mode = kModeFolders;
    Apply(item, applied);
    ASSERT_EQ(applied.categories.size(), 1u);
    EXPECT_EQ(applied.categories[0].GetName(), u"Seven, renamed");
    EXPECT_EQ(applied.ratings, scope.ratings);
    EXPECT_EQ(applied.labels, scope.labels);
    // A selective snapshot switches selective browsing on.
    EXPECT_TRUE(applied.HasMode(kModeSelective));
}

TEST(ScopeHistoryCatalogueTest, BackToAScopeOfKeywordsAndCategoriesLooksEachUpInTheCatalogue)
{
    // Declared before the volume, so it is destroyed after it: the folder has to outlast the
    // catalogue kept in it.
    ScopedTempDir dir;
    TestCatalogVolume volume(dir.path());
    CDataManager& data = volume.Manager();
    CKeywordManager* keywords = data.GetKeywordManager();
    CCategoryManager* categories = data.GetCategoryManager();
    ASSERT_TRUE(keywords != nullptr && categories != nullptr);
    std::int64_t sea = 0, gone = 0;
    ASSERT_TRUE(keywords->FindOrAddKeywordPath(u"Sea", sea, nullptr));
    ASSERT_TRUE(keywords->FindOrAddKeywordPath(u"Gone", gone, nullptr));
    std::int64_t root = 0, trips = 0;
    ASSERT_TRUE(categories->AddCategoryRoot(u"Places", 0, root, 0));
    CategoryRecord top;
    ASSERT_TRUE(categories->GetCategory(root, top));
    // AddCategory takes its parent as a CCategory, so the new root is read back as a record first
    // and wrapped.
    const CCategory parent(top);
    std::int64_t rootOfTrips = root;
    std::uint32_t attributes = 0;
    ASSERT_TRUE(categories->AddCategory(&parent, u"Trips", 0, rootOfTrips, trips, attributes));

    ScopeSelection scope;
    scope.mode = kModeOrganize;
    KeywordRecord seaRecord, goneRecord;
    ASSERT_TRUE(keywords->GetKeywordInfo(sea, seaRecord));
    ASSERT_TRUE(keywords->GetKeywordInfo(gone, goneRecord));
    scope.keywords = {CKeyword(seaRecord), CKeyword(goneRecord)};
    CategoryRecord tripsRecord;
    ASSERT_TRUE(categories->GetCategory(trips, tripsRecord));
    scope.categories = {CCategory(tripsRecord)};
    // The snapshot must be taken while both keywords exist and the deletion must follow it. The
    // other way round, nothing would show that applying checks the ids against the catalogue.
    const CHistoryItem item(scope);
    ASSERT_TRUE(keywords->DeleteKeyword(gone, 0, nullptr));

    ScopeSelection applied;
    // Uses lookups bound to the two managers in place of the lambda of the test above, so each id
    // is looked up in real catalogue data.
    ApplyHistoryItem(item, HistoryLookupsFor(categories, keywords), applied);
    ASSERT_EQ(applied.keywords.size(), 1u) << "the keyword deleted since is left out";
    EXPECT_EQ(applied.keywords[0].GetID(), sea);
    EXPECT_EQ(applied.keywords[0].GetName(), u"Sea");
    ASSERT_EQ(applied.categories.size(), 1u);
    EXPECT_EQ(applied.categories[0].GetID(), trips);
}

TEST_F(ScopeHistoryTest, DeletingAFolderDropsOnlySnapshotsThatLostTheirLastFolder)
{
    const DirEntryRefCountPtr gone = entries.Folder("gone");
    const DirEntryRefCountPtr kept = entries.Folder("kept");
    ScopeSelection onlyGone = FolderScope(gone);
    ScopeSelection both = FolderScope(gone);
    both.folders.Add(kept);
    ScopeSelection organize;
    organize.mode = kModeOrganize;
    organize.categories = {Category(3, u"Trips")};
    ScopeSelection calendar;
    calendar.mode = kModeCalendar;
    calendar.dateRanges = {Range(2013, 1, 1, 0, 2013, 12, 31, 23, 59)};
    // Recorded from oldest to newest, so the calendar scope lies on top. The first GoBack takes it
    // off and the second takes the one of both folders, while onlyGone and organize, passed as
    // current scopes, go on the forward stack. Each stack then holds two.
    for (const ScopeSelection* scope : {&onlyGone, &organize, &both, &calendar})
        history.Record(*scope, false);
    // Two on the forward stack as well: the deleted folder alone, and an organize scope.
    std::unique_ptr<CHistoryItem> first = history.GoBack(onlyGone, false);
    std::unique_ptr<CHistoryItem> second = history.GoBack(organize, false);
    ASSERT_EQ(history.GetBackStack().GetCount(), 2);
    ASSERT_EQ(history.GetForwardStack().GetCount(), 2);

    // The test for the deleted folder is applied to both stacks. A snapshot goes only if this
    // removal takes its last folder: organize never had one, so having no folders is not by itself
    // a reason to drop it.
    history.RemoveFolders([&gone](const DirEntryRefCountPtr& folder) { return folder->IsSameEntry(gone); });

    // Back stack: onlyGone went, organize stayed.
    ASSERT_EQ(history.GetBackStack().GetCount(), 1);
    EXPECT_EQ(history.GetBackStack().GetAt(0)->mode, kModeOrganize);
    EXPECT_EQ(history.GetBackStack().GetAt(0)->categoryIds, (std::vector<std::int64_t>{3}));
    // Forward stack: the organize snapshot stayed; onlyGone went.
    ASSERT_EQ(history.GetForwardStack().GetCount(), 1);
    EXPECT_EQ(history.GetForwardStack().GetAt(0)->mode, kModeOrganize);
    // The snapshots taken off are the caller's: the calendar one, then the one of both folders.
    EXPECT_EQ(first->dateRanges.size(), 1u);
    // Still two folders: removal reaches only the snapshots on the stacks, not one already handed
    // to a caller.
    EXPECT_EQ(second->folders.GetCount(), 2);
}

TEST_F(ScopeHistoryTest, DeletingAFolderKeepsTheOthersOfASnapshot)
{
    const DirEntryRefCountPtr gone = entries.Folder("gone");
    const DirEntryRefCountPtr kept = entries.Folder("kept");
    ScopeSelection both = FolderScope(gone);
    both.folders.Add(kept);
    history.Record(both, false);
    // The snapshot is changed in place: gone leaves it, kept remains, and so Back still has
    // somewhere to go.
    history.RemoveFolders([&gone](const DirEntryRefCountPtr& folder) { return folder->IsSameEntry(gone); });
    ASSERT_EQ(history.GetBackStack().GetCount(), 1);
    ASSERT_EQ(history.GetBackStack().GetAt(0)->folders.GetCount(), 1);
    EXPECT_TRUE(history.GetBackStack().GetAt(0)->folders.GetAt(0)->IsSameEntry(kept));
}

} // namespace
} // namespace orquil::test
