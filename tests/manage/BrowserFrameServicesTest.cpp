// The frame services of a real Manage frame: the entry sources over its list and baskets, the
// current folder, the viewer hand-over and the plain notifications.
#include "BrowserFrameTestSupport.h"
#include "FrameTestEntries.h"

#include "app/frames/StandInFrames.h"
#include "browser/CFileListController.h"
#include "browser/CViewFilter.h"
#include "browser/CViewFilterCtrl.h"
#include "browser/UpdateTypes.h"
#include "filemodel/CAsset.h"
#include "filemodel/browse/BrowseParams.h"
#include "imageio/FileListViewSettings.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "platform/widgets/CWnd.h"

#include <QDockWidget>
#include <QScreen>
#include <QtTest/QTest>

#include <vector>

using orquil::test::BrowserFrameFixture;
using orquil::test::MakeNamedEntry;
using orquil::test::NamesOf;
using orquil::test::ProcessEvents;

namespace {

/// A picture the viewer can show, without a catalogue behind it.
class PictureEntry final : public CDirEntry {
public:
    explicit PictureEntry(const std::u16string& path)
        : CDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                    nullptr, DirEntryRefCountPtr(), nullptr, nullptr)
    {
    }
    bool IsImage() override { return true; }
    // The viewer opens only a start file that is there.
    bool Exists(bool) override { return true; }
};

DirEntryRefCountPtr MakePicture(const std::string& name)
{
    DirEntryRefCountPtr entry(new PictureEntry(u"/frame-test/" + std::u16string(name.begin(), name.end())));
    orquil::test::FrameEntryNames()[entry->GetUniqueID()] = name;
    return entry;
}

/// The codes the frame's hub sends.
class CodeRecorder final : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        if (const auto* update = static_cast<const UpdateType*>(hint))
            codes.push_back(update->GetCode());
        return true;
    }
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int> codes;
};

} // namespace

class BrowserServicesFixture : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        browser->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == browser, 10000);
        browser->GetNotificationHub().AddObserver(&recorder);
    }
    void TearDown() override
    {
        orquil::widgets::SetKeyStateProvider({});
        if (browser)
            browser->GetNotificationHub().RemoveObserver(&recorder);
        BrowserFrameFixture::TearDown();
    }

    /// Puts the entries into the frame's list, as a finished browse does.
    void FillList(const CDirRefTable& entries)
    {
        CFileListController* list = browser->GetFileListController();
        list->GetGroups().RemoveAllGroups();
        list->GetGroups().AddEntriesQuick(entries);
        list->OnBrowseFinished(false, false, {}, {});
        ProcessEvents();
    }

    std::string Entries(int source, int selectedOnly)
    {
        CDirRefTable entries;
        browser->GetEntries(source, entries, selectedOnly);
        return NamesOf(entries);
    }

    int Selected(int source)
    {
        int count = -1;
        browser->GetSelectedCount(source, count, 0);
        return count;
    }

    CBrowser* browser = nullptr;
    CodeRecorder recorder;
};

TEST_F(BrowserServicesFixture, EntrySourcesFollowTheListTheBasketAndTheFocus)
{
    CDirRefTable list;
    for (const char* name : {"a", "b", "c"})
        list.Add(MakeNamedEntry(name));
    FillList(list);
    CFileListController* controller = browser->GetFileListController();
    controller->GetListWidget()->setFocus();
    ProcessEvents();
    ASSERT_EQ(browser->GetFocusedPane(), kPaneFileList);

    EXPECT_EQ(Entries(kSourceScope, 0), "a,b,c");
    EXPECT_EQ(Entries(kSourceFileList, 0), "a,b,c");
    EXPECT_EQ(Entries(kSourceFileList, 1), "");
    EXPECT_EQ(Selected(kSourceFileList), 0);
    controller->SelectAll();
    EXPECT_EQ(Entries(kSourceFileList, 1), "a,b,c");
    EXPECT_EQ(Selected(kSourceFileList), 3);
    EXPECT_EQ(Selected(kSourceActiveView), 3);
    EXPECT_EQ(browser->GetSelectionProperties(1), &controller->GetSelectionProperties());

    // The image basket: its count only while it shows; the active view only while it has the focus.
    auto* basket = static_cast<CImageBasketBar*>(browser->GetPane(VIEW_IMAGEBASKETBAR));
    basket->Add(MakeNamedEntry("x"));
    EXPECT_EQ(Entries(kSourceImageBasket, 0), "x");
    EXPECT_EQ(Selected(kSourceImageBasket), 0);
    basket->show();
    ProcessEvents();
    EXPECT_EQ(Selected(kSourceImageBasket), 1);
    EXPECT_EQ(Entries(kSourceActiveView, 1), "a,b,c");
    basket->setFocus();
    ProcessEvents();
    ASSERT_EQ(browser->GetFocusedPane(), kPaneImageBasket);
    EXPECT_EQ(Entries(kSourceActiveView, 0), "x");
    EXPECT_EQ(Selected(kSourceActiveView), 1);
    // The basket has no list control yet: the list's summary stands in.
    EXPECT_EQ(browser->GetSelectionProperties(0), &controller->GetSelectionProperties());

    // The task pane keeps the pane that had the focus before it.
    browser->GetTaskPaneBar()->show();
    browser->GetTaskPaneBar()->setFocus();
    ProcessEvents();
    EXPECT_EQ(browser->GetFocusedPane(), kPaneImageBasket);
}

TEST_F(BrowserServicesFixture, TheImageBasketOpensTallEnoughForARowOfThumbnails)
{
    // A docked pane is laid out by its body's preferred size, not the pane's own.
    browser->resize(1400, 1000);
    QDockWidget* basket = browser->GetPane(VIEW_IMAGEBASKETBAR);
    ASSERT_TRUE(basket && basket->widget());
    basket->show();
    ProcessEvents();
    const qreal dpi = basket->screen() ? basket->screen()->logicalDotsPerInch() : 96.0;
    EXPECT_GE(basket->widget()->height(), static_cast<int>(130 * dpi / 96.0 + 0.5));

    // Made short, hidden and shown again (as a layout saved while it was hidden brings it back):
    // it opens tall enough again.
    browser->resizeDocks({basket}, {60}, Qt::Vertical);
    ProcessEvents();
    ASSERT_LT(basket->widget()->height(), 100);
    basket->hide();
    ProcessEvents();
    basket->show();
    const int row = static_cast<int>(130 * dpi / 96.0 + 0.5);
    // The frame lays its docks out from posted requests: a few rounds of events.
    for (int round = 0; round < 50 && basket->widget()->height() < row; ++round)
        ProcessEvents();
    EXPECT_GE(basket->widget()->height(), row);
}

TEST_F(BrowserServicesFixture, TheCurrentFolderNotifiesOnlyWhenItChanges)
{
    const DirEntryRefCountPtr folder = MakeNamedEntry("folder");
    browser->SetCurrentFolder(folder);
    browser->SetCurrentFolder(folder);
    EXPECT_EQ(recorder.Count(12), 1);
    DirEntryRefCountPtr current;
    browser->GetCurrentFolder(current);
    EXPECT_EQ(current, folder);
    EXPECT_EQ(Entries(kSourceCurrentFolder, 0), "folder");
    EXPECT_EQ(Selected(kSourceCurrentFolder), 1);
    browser->SetCurrentFolder({});
    EXPECT_EQ(recorder.Count(12), 2);
    EXPECT_EQ(Selected(kSourceCurrentFolder), 0);
}

TEST_F(BrowserServicesFixture, PlainNotificationsCarryTheirCodes)
{
    struct Case {
        const char* name;
        void (*send)(CBrowser&);
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"folders refresh", [](CBrowser& b) { b.NotifyFoldersRefresh(1); }, {20}},
        {"categories refresh", [](CBrowser& b) { b.NotifyCategoriesRefresh(1); }, {44}},
        {"labels refresh", [](CBrowser& b) { b.NotifyLabelsRefresh(1); }, {76}},
        {"calendar cache", [](CBrowser& b) { b.NotifyUpdate39(); }, {39}},
        {"category tree reload", [](CBrowser& b) { b.NotifyCategoryTreeReload(); }, {38}},
        {"assignments", [](CBrowser& b) { b.NotifyCategoryAssignmentsChanged(); }, {47}},
        {"preview and properties", [](CBrowser& b) { b.RefreshPreviewAndProperties(); }, {49, 48}},
        {"scope view reset", [](CBrowser& b) { b.ResetScopeView(); }, {41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.codes.clear();
        c.send(*browser);
        EXPECT_EQ(recorder.codes, c.codes);
    }
}

TEST_F(BrowserServicesFixture, OpeningTheViewerHandsOverTheViewableEntries)
{
    CDirRefTable list;
    list.Add(MakeNamedEntry("note"));
    list.Add(MakePicture("p1"));
    list.Add(MakePicture("p2"));
    FillList(list);

    // No key is held, whatever the earlier tests pressed.
    bool shift = false;
    orquil::widgets::SetKeyStateProvider([&](int key) -> SHORT { return key == VK_SHIFT && shift ? 0x8000 : 0; });

    // Nothing the viewer can show: a warning, and the frame stays the active mode.
    CDirRefTable notes;
    notes.Add(MakeNamedEntry("other"));
    browser->OpenViewer(notes, 0, TRUE, 0, 0, 0, 0);
    EXPECT_EQ(browser->GetServiceCalls().emptyViewerWarnings, 1);
    EXPECT_EQ(browser->GetServiceCalls().viewerOpens, 0);
    EXPECT_TRUE(browser->IsCreated());
    EXPECT_EQ(app->GetViewerOfBrowser(browser), nullptr);

    // A selection opens as it is; the start moves down past what was dropped before it.
    CDirRefTable selection;
    for (int i = 0; i < list.GetCount(); ++i)
        selection.Add(list.GetAt(i));
    browser->OpenViewer(selection, 2, TRUE, 0, 0, 0, 0);
    Viewer* viewer = app->GetViewerOfBrowser(browser);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isEnabled());
    EXPECT_EQ(viewer->GetOpenedPaths(), (std::vector<std::u16string>{u"/frame-test/p1", u"/frame-test/p2"}));
    EXPECT_EQ(browser->GetServiceCalls().viewerOpens, 1);
    EXPECT_FALSE(browser->IsCreated());
    EXPECT_EQ(recorder.Count(49), 1);

    // One picture stands for the whole list around it.
    CDirRefTable one;
    one.Add(list.GetAt(2));
    browser->OpenViewer(one, 0, FALSE, 0, 0, 0, 0);
    EXPECT_EQ(viewer->GetOpenedPaths(), (std::vector<std::u16string>{u"/frame-test/p1", u"/frame-test/p2"}));
    EXPECT_EQ(browser->GetServiceCalls().viewerOpens, 2);

    // With Shift the pictures open in a viewer of a family of their own; the family's viewer stays.
    shift = true;
    const std::size_t viewers = app->GetViewerList().size();
    CDirRefTable second;
    second.Add(list.GetAt(1));
    browser->OpenViewer(second, 0, TRUE, 0, 0, 0, 0);
    EXPECT_EQ(app->GetViewerList().size(), viewers + 1);
    EXPECT_EQ(app->GetViewerOfBrowser(browser), viewer);
    EXPECT_EQ(viewer->GetOpenedPaths(), (std::vector<std::u16string>{u"/frame-test/p1", u"/frame-test/p2"}));
}

TEST_F(BrowserServicesFixture, ScansAndTotalsUseTheFramesWindow)
{
    CDirRefTable list;
    list.Add(MakeNamedEntry("a"));
    FillList(list);
    const int scans = browser->GetServiceCalls().scans;
    browser->ScanScope();
    EXPECT_EQ(browser->GetServiceCalls().scans, scans + 1);
    // The box follows the thumbnail options; the defaults give 130 x 97.
    EXPECT_EQ(browser->GetThumbnailBox().cx, 130);
    EXPECT_EQ(browser->GetThumbnailBox().cy, 97);

    // A total of the scope arrives as a posted text.
    browser->UpdateTotalSize(kSourceScope);
    QTRY_VERIFY_WITH_TIMEOUT(!browser->GetTotalSizeText(0).empty(), 10000);
    // Without entries in the burn basket its total is still posted: zero bytes.
    browser->UpdateTotalSize(4);
    QTRY_VERIFY_WITH_TIMEOUT(!browser->GetTotalSizeText(2).empty(), 10000);
    // A source without a total starts nothing.
    browser->UpdateTotalSize(kSourceFileList);
    ProcessEvents();
    EXPECT_TRUE(browser->GetTotalSizeText(1).empty());
}

TEST_F(BrowserServicesFixture, ChangedOptionsThatAskForItScanTheScopeWithoutBrowsingItAgain)
{
    CDirRefTable list;
    list.Add(MakeNamedEntry("a"));
    list.Add(MakeNamedEntry("b"));
    FillList(list);
    std::map<int, int> ids;
    ids[list.GetAt(1)->GetUniqueID()] = list.GetAt(1)->GetUniqueID();
    browser->GetFileListController()->SelectByIDs(ids, list.GetAt(1)->GetUniqueID(), false);
    ProcessEvents();
    const int scans = browser->GetServiceCalls().scans;
    // Without the flag the observers hear of it and nothing is read again.
    browser->NotifyOptionsUpdated(1, FALSE);
    ProcessEvents();
    EXPECT_EQ(browser->GetServiceCalls().scans, scans);
    // With it the pictures are scanned where they are: the list and its selection stay.
    browser->NotifyOptionsUpdated(1, TRUE);
    ProcessEvents();
    EXPECT_EQ(browser->GetServiceCalls().scans, scans + 1);
    CDirRefTable shown;
    browser->GetFileListController()->GetEntries(shown, true, false);
    EXPECT_EQ(shown.GetCount(), 2);
    CDirRefTable selected;
    browser->GetFileListController()->GetSelectedEntries(selected);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(selected.GetAt(0)->GetUniqueID(), list.GetAt(1)->GetUniqueID());
}

TEST_F(BrowserServicesFixture, TheScanAfterABrowseReadsThePicturesMetadataAndEveryFieldTheListShows)
{
    auto listOptions = [this](auto change) {
        auto group = browser->GetOptions()->GetFileListOptions();
        auto guard = group.GetGuard();
        change(*guard.Lock());
    };
    listOptions([](CFileListOptions& o) {
        o.FLStyle = 1;
        o.SetColumns({{4, 0}, {19, 0}});
    });
    browser->GetViewFilter()->SetSortKey(21, true);
    for (const DWORD import : {1u, 0u}) {
        SCOPED_TRACE(import);
        listOptions([import](CFileListOptions& o) { o.ImportExifMetadata = import; });
        const orquil::browse::CScanParam afterBrowse = browser->MakeScanParam(true, true);
        EXPECT_EQ(afterBrowse.firstMetadataOption, static_cast<std::int32_t>(import));
        // Other scans leave the pictures' metadata as the catalogue has it.
        const orquil::browse::CScanParam scope = browser->MakeScanParam(true);
        EXPECT_EQ(scope.firstMetadataOption, 0);
        std::vector<METADATA_TAG> tags;
        for (const METADATA_TAG* tag : scope.fieldSelection.tags)
            tags.push_back(*tag);
        EXPECT_NE(std::find(tags.begin(), tags.end(), 19), tags.end()) << "the caption column is read";
        EXPECT_EQ(orquil::browse::SortField(scope.fieldSelection), 21);
        EXPECT_EQ(scope.fieldSelection.requestValues[3], 1);
    }
    listOptions([](CFileListOptions& o) {
        o.FLStyle = 0;
        o.ImportExifMetadata = 1;
    });
}

TEST_F(BrowserServicesFixture, TheSortFieldIsTheScopes)
{
    struct Case {
        int field;
        bool descending;
    };
    for (const Case& c : {Case{21, true}, Case{4, false}}) {
        browser->GetViewFilter()->SetSortKey(c.field, c.descending);
        ScopeSortField sort;
        browser->GetSortField(sort);
        EXPECT_EQ(sort.field, c.field);
        EXPECT_EQ(sort.descending, c.descending);
    }
}

namespace {

bool HoldsFocus(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    return widget && focus && (widget == focus || widget->isAncestorOf(focus));
}

} // namespace

TEST_F(BrowserServicesFixture, FocusNextPaneStepsThroughTheVisiblePanesInOrder)
{
    QWidget* list = browser->GetFileListController()->GetListWidget();
    QWidget* scope = browser->GetViewFilter()->GetFilterCtrl();
    QDockWidget* properties = browser->GetPane(VIEW_PROPERTIES);
    QDockWidget* folders = browser->GetPane(VIEW_FOLDERTREE);
    ASSERT_TRUE(list && scope && properties && folders);
    list->setFocus();
    ProcessEvents();
    ASSERT_TRUE(HoldsFocus(list));
    EXPECT_NE(browser->GetFocusedPaneWindow(), nullptr);

    // The hidden baskets are passed over; the trees behind the folder tree's tab too.
    const struct {
        int forward;
        QWidget* lands;
    } steps[] = {{1, scope}, {1, properties}, {1, folders}, {0, properties}, {0, scope}, {0, list}};
    for (const auto& step : steps) {
        browser->FocusNextPane(step.forward);
        ProcessEvents();
        EXPECT_TRUE(HoldsFocus(step.lands)) << step.lands->objectName().toStdString();
    }

    // A basket that shows takes its turn.
    QDockWidget* basket = browser->GetPane(VIEW_IMAGEBASKETBAR);
    basket->show();
    ProcessEvents();
    browser->FocusNextPane(1);
    ProcessEvents();
    EXPECT_TRUE(HoldsFocus(basket));

    // With every other pane hidden the focus stays where it is.
    list->setFocus();
    for (UINT id : {VIEW_FOLDERTREE, VIEW_CATEGORYTREE, VIEW_CALENDAR, ID_PANE_FAVORITES, VIEW_PROPERTIES, VIEW_PREVIEW,
                    VIEW_SEARCHBAR, VIEW_IMAGEBASKETBAR, VIEW_BURNBASKETBAR, ID_PANE_TASKS})
        browser->GetPane(id)->hide();
    scope->hide();
    ProcessEvents();
    browser->FocusNextPane(1);
    ProcessEvents();
    EXPECT_TRUE(HoldsFocus(list));
}
