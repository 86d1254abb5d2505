// The scope's requests as the frame sees them: a scope with nothing to list, or a catalogue
// request that cannot be asked, ends at once with the end-of-browse message; a refresh of search
// results regroups them without searching again, while any other scope is asked for again.

#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CGroupTable.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "options/FileListOptions.h"
#include "platform/widgets/CWnd.h"
#include "tests/support/FakeBrowserFrame.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace orquil::test {
namespace {

/// Records the end-of-browse messages it is sent.
class BrowseEndWindow final : public CWnd {
public:
    ~BrowseEndWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == orquil::browse::WM_BROWSE_FINISHED)
            ends.emplace_back(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<WPARAM, LPARAM>> ends;
};

/// Takes every catalogue query and never answers it: a started request stays pending.
class PendingCatalog final : public orquil::browse::IBrowseCatalog {
public:
    int StartAssetQuery(const orquil::browse::AssetQuery&, orquil::browse::AssetChunkCallback) override { return 513; }
    int StartTextSearch(const std::u16string&, std::int32_t, const std::vector<std::int64_t>&,
                        orquil::browse::AssetChunkCallback) override
    {
        return 513;
    }
    int GetCategoryAssets(std::int64_t, std::uint64_t, std::vector<orquil::browse::AssetHit>&) override { return 512; }
    int GetTaggedAssets(std::uint64_t, std::vector<orquil::browse::AssetHit>&) override { return 512; }
    int GetScanInfo(const DirEntryRefCountPtr&, orquil::browse::ScanInfoRequest&) override { return 512; }
    int UpdateAsset(const DirEntryRefCountPtr&) override { return 512; }
    std::int64_t GetCatalogFolderID(const DirEntryRefCountPtr&) override { return 0; }
};

class PendingBrowseData final : public orquil::browse::IBrowseDataManager {
public:
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string&, const DirEntryRefCountPtr&) override
    {
        return {};
    }
    orquil::browse::IBrowseCatalog* GetBrowseCatalog() override { return &catalog; }
    PendingCatalog catalog;
};

class RequestFrame final : public FakeBrowserFrame {
public:
    RequestFrame()
    {
        window.Create({}, RECT{0, 0, 50, 50}, nullptr, 1);
        SetFrameWindow(window.GetSafeHwnd());
    }
    ~RequestFrame() override { manager.CancelAllAndWait(); }
    orquil::browse::CBrowseAndScanManager* GetBrowseAndScanManager() override { return &manager; }

    BrowseEndWindow window;
    PendingBrowseData data;
    orquil::browse::CBrowseAndScanManager manager{&data};
};

class ViewFilterRequestsTest : public BrowserUiTest {
protected:
    void SetUp() override { ASSERT_TRUE(scope.Restore(&frame, &parent)); }
    void TearDown() override { frame.manager.CancelAllAndWait(); }

    std::vector<std::pair<WPARAM, LPARAM>> TakeEnds()
    {
        QCoreApplication::processEvents();
        return std::exchange(frame.window.ends, {});
    }

    RequestFrame frame;
    QWidget parent;
    CViewFilter scope;
};

using EndList = std::vector<std::pair<WPARAM, LPARAM>>;

TEST_F(ViewFilterRequestsTest, AScopeWithNothingToListEndsAtOnce)
{
    // A folder scope without folders.
    scope.SetKind(kScopeFolders);
    scope.BrowseScope(0, 0);
    EXPECT_FALSE(scope.IsBrowsePending());
    EXPECT_EQ(TakeEnds(), (EndList{{0, 0}}));

    // An organize scope that selects nothing.
    scope.OnOrganizeSelection({}, {}, 0, {}, {});
    EXPECT_EQ(scope.GetKind(), kScopeCategories);
    EXPECT_FALSE(scope.IsBrowsePending());
    EXPECT_EQ(TakeEnds(), (EndList{{0, 0}}));
}

TEST_F(ViewFilterRequestsTest, ACatalogueRequestThatCannotBeAskedShowsTheEmptyResult)
{
    // The frame has no data manager, so the calendar's date field has no key: the list, emptied
    // for the request, is told to show that instead of staying as it was.
    orquil::scope::ScopeSelection dates;
    dates.mode = orquil::scope::kModeCalendar;
    CCalendarDateRange range;
    range.SetStart(FILETIME{0, 30000000});
    range.SetEnd(FILETIME{0, 30000100});
    dates.dateRanges = {range};
    scope.ApplySelection(dates);
    scope.BrowseScope(0, 0);
    EXPECT_FALSE(scope.IsBrowsePending());
    EXPECT_EQ(TakeEnds(), (EndList{{1, 0}}));
}

TEST_F(ViewFilterRequestsTest, RefreshSearchesResultsNeverAgain)
{
    scope.OnOrganizeSelection({CCategory(u"Trips", 1, 5, 0)}, {}, 0, {}, {});
    EXPECT_TRUE(scope.IsBrowsePending()) << "a category is asked of the catalogue";
    frame.manager.CancelAllAndWait();
    scope.SetBrowsePending(false);
    TakeEnds();

    scope.Refresh(0);
    EXPECT_TRUE(scope.IsBrowsePending()) << "a category scope is asked for again";
    frame.manager.CancelAllAndWait();
    scope.SetBrowsePending(false);
    EXPECT_TRUE(TakeEnds().empty());

    scope.SetKind(kScopeSearch);
    scope.Refresh(0);
    EXPECT_FALSE(scope.IsBrowsePending()) << "search results are not searched again";
    EXPECT_EQ(TakeEnds(), (EndList{{0, 0}}));
}

TEST_F(ViewFilterRequestsTest, TheScopeAnswersSearchNoticesWithASearchOfItsOwn)
{
    scope.SetKind(kScopeFolders);

    // The quick search box's text: a search of the catalogue, pending until its end comes.
    SimpleSearchUT quick(CString(u"beach"), 13);
    EXPECT_TRUE(scope.Update(nullptr, &quick));
    EXPECT_EQ(scope.GetKind(), kScopeSearch);
    EXPECT_TRUE(scope.IsSearching());
    EXPECT_TRUE(scope.IsBrowsePending());
    EXPECT_TRUE(scope.HasCatalogueResults());
    EXPECT_TRUE(TakeEnds().empty());

    // A stop ends it.
    UpdateType stop(UpdateCode::SearchEnded);
    EXPECT_TRUE(scope.Update(nullptr, &stop));
    EXPECT_FALSE(scope.IsBrowsePending());
    frame.manager.CancelAllAndWait();
    TakeEnds();

    // The pane's search needs the calendar's date field, which a frame without a data manager
    // does not have: nothing starts, and the emptied list shows the empty result.
    SearchUpdatedUT pane;
    pane.m_fileNamePattern = CString(u"*.jpg");
    EXPECT_TRUE(scope.Update(nullptr, &pane));
    EXPECT_EQ(scope.GetKind(), kScopeSearch);
    EXPECT_FALSE(scope.IsSearching());
    EXPECT_FALSE(scope.IsBrowsePending());
    EXPECT_EQ(TakeEnds(), (EndList{{1, 0}}));

    // Blanks alone are no search either.
    SimpleSearchUT blank(CString(u"  "), 13);
    scope.Update(nullptr, &blank);
    EXPECT_FALSE(scope.IsBrowsePending());
    EXPECT_EQ(TakeEnds(), (EndList{{1, 0}}));

    // Other notices are not the scope's.
    UpdateType other(UpdateCode::SearchStarts);
    EXPECT_FALSE(scope.Update(nullptr, &other));
}

TEST_F(ViewFilterRequestsTest, AListingIsFiledInOrderWithoutTheSidecarsTheOptionsHide)
{
    // More than one filing range: the share of each thread comes back in listing order.
    ScopedTempDir folder;
    FakeDataManager data;
    CDirRefTable listed;
    std::vector<std::u16string> expected;
    for (int i = 0; i < 620; ++i) {
        const std::string name = "p" + std::to_string(1000 + i) + (i % 7 == 3 ? ".XMP" : i % 11 == 5 ? ".thm" : ".jpg");
        WriteFile(folder.path() / name, "x");
        listed.Add(data.GetDirEntryFromPathString(orquil::text::Utf8ToUtf16((folder.path() / name).string()), {}));
        if (name.ends_with(".jpg"))
            expected.push_back(orquil::text::Utf8ToUtf16(name));
    }
    auto filedNames = [&] {
        CGroupTable groups;
        scope.GroupEntries(groups, listed, 0);
        CDirRefTable filed;
        groups.CollectAllEntries(filed);
        std::vector<std::u16string> names;
        for (int i = 0; i < filed.GetCount(); ++i)
            names.push_back(filed.GetAt(i)->GetName());
        return names;
    };
    EXPECT_EQ(filedNames(), expected);

    // XMP files chosen without the pictures: a listing shows them though no type names them.
    {
        auto guard = frame.GetOptions()->GetFileListOptions().GetGuard();
        CFileListOptions* options = guard.Lock();
        ASSERT_NE(options, nullptr);
        options->ShowAllFiles = 0;
        options->ShowImageFiles = 0;
        options->ShowXmpFiles = 1;
    }
    std::vector<std::u16string> xmpOnly;
    for (int i = 0; i < listed.GetCount(); ++i)
        if (listed.GetAt(i)->GetName().ends_with(u".XMP"))
            xmpOnly.push_back(listed.GetAt(i)->GetName());
    EXPECT_EQ(filedNames(), xmpOnly);
}

/// What the frame's panes hear of criteria the scope let go of (code 42).
class RemovalListener final : public Observer {
public:
    struct Notice {
        std::int32_t flag = 0;
        std::vector<std::int64_t> categories;
        std::vector<std::int64_t> keywords;
        std::vector<std::u16string> values;
    };
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        const auto* removed = dynamic_cast<const CategoriesUpdatedUT*>(update);
        if (!removed || update->GetCode() != UpdateCode::SelectiveBrowsingCriteriaSet)
            return true;
        Notice notice;
        notice.flag = removed->GetFlag();
        for (int i = 0; i < removed->GetCategories().GetCount(); ++i)
            notice.categories.push_back(removed->GetCategories().GetAt(i)->GetID());
        for (int i = 0; i < removed->GetKeywords().GetCount(); ++i)
            notice.keywords.push_back(removed->GetKeywords().GetAt(i)->GetID());
        for (int i = 0; i < removed->GetMetadataValues().GetCount(); ++i)
            notice.values.push_back(removed->GetMetadataValues().GetAt(i)->text);
        notices.push_back(std::move(notice));
        return true;
    }
    std::vector<Notice> notices;
};

TEST_F(ViewFilterRequestsTest, CriteriaTheCatalogueLostLeaveTheScope)
{
    RemovalListener listener;
    frame.AddObserver(&listener);
    CMetadataValueNode canon;
    canon.fieldTag = 0x110;
    canon.text = u"Canon";
    canon.setFlag = 1;
    CMetadataValueNode nikon = canon;
    nikon.text = u"Nikon";
    scope.OnOrganizeSelection({CCategory(u"Trips", 1, 5, 0), CCategory(u"Beach", 1, 6, 0)}, {CKeyword(u"Sun", 9, 0)},
                              orquil::scope::kOrganizeKeywords | orquil::scope::kOrganizeMetadata, {}, {}, 0,
                              {canon, nikon});
    frame.manager.CancelAllAndWait();
    scope.SetBrowsePending(false);
    TakeEnds();
    auto categoryIds = [&] {
        std::vector<std::int64_t> ids;
        for (const ViewFilterCategory& held : scope.GetCategories())
            ids.push_back(held.id);
        return ids;
    };
    auto askedAgain = [&] {
        const bool pending = scope.IsBrowsePending();
        frame.manager.CancelAllAndWait();
        scope.SetBrowsePending(false);
        return pending || !TakeEnds().empty();
    };

    // Before the frame starts browsing too; a value matches by field, text and set, not by name.
    scope.SetEnabled(false);
    CMetadataValueNode canonRenamed = canon;
    canonRenamed.fieldName = u"Maker";
    scope.RemoveCriteria({CCategory(u"Trips", 1, 5, 0)}, {CKeyword(u"Sun", 9, 0)}, {canonRenamed});
    EXPECT_EQ(categoryIds(), (std::vector<std::int64_t>{6}));
    EXPECT_TRUE(scope.GetKeywords().empty());
    ASSERT_EQ(scope.GetMetadataValues().size(), 1u);
    EXPECT_EQ(scope.GetMetadataValues().front().text, u"Nikon");
    EXPECT_TRUE(askedAgain());
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0].flag, 1);
    EXPECT_EQ(listener.notices[0].categories, (std::vector<std::int64_t>{5}));
    EXPECT_EQ(listener.notices[0].keywords, (std::vector<std::int64_t>{9}));
    EXPECT_EQ(listener.notices[0].values, (std::vector<std::u16string>{u"Canon"}));

    // Items the scope does not hold: the panes hear of them; an organize selection is asked again
    // (its pictures may have lost their last category), a folder scope stays as it is.
    scope.RemoveCriteria({CCategory(u"Lake", 1, 7, 0)}, {}, {});
    EXPECT_TRUE(askedAgain());
    EXPECT_EQ(categoryIds(), (std::vector<std::int64_t>{6}));
    EXPECT_EQ(listener.notices.size(), 2u);
    scope.SetKind(kScopeFolders);
    scope.RemoveCriteria({CCategory(u"Lake", 1, 7, 0)}, {}, {});
    EXPECT_FALSE(askedAgain());
    EXPECT_EQ(listener.notices.size(), 3u);

    // Search results are not asked again, though the category leaves the scope.
    scope.SetKind(kScopeSearch);
    scope.RemoveCriteria({CCategory(u"Beach", 1, 6, 0)}, {}, {});
    EXPECT_TRUE(categoryIds().empty());
    EXPECT_FALSE(askedAgain());
    EXPECT_EQ(scope.GetKind(), kScopeSearch);
    frame.RemoveObserver(&listener);
}

} // namespace
} // namespace orquil::test
