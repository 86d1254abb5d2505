/*
 * Runs an online file list controller against a fake model, a recorder of service requests and a
 * recording view, and checks the rows, orders, requests and messages that come out. A change is
 * announced on a worker thread, the worker is joined, and the messages posted to the view are then
 * delivered to the controller on the test thread. Expectations placed after that step see the
 * finished change. Items are looked up by node as well as by row, since rows move with each sort.
 * A second fixture reuses the first one's setup to test single list items without putting them in
 * the list.
 */
#include "online/filelist/list/OnlineFileItem.h"
#include "online/filelist/list/OnlineFileListController.h"
#include "browser/UpdateTypes.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/online/filelist/list/OnlineListTestSupport.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using online_list_test::RecordingRequests;
using online_list_test::RecordingView;
using online_test::FakeOnlineModel;

namespace {

constexpr char16_t kKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// The controller gets raw pointers to the request recorder and the view, and a reference to the
// model, so these have to outlive it. TearDown destroys the controller by hand, before the members
// go.
class OnlineFileListControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The bundle comes first because the tests compare texts with LoadString. A failed ASSERT
        // here skips the test body but TearDown still runs, with a controller that is still null;
        // resetting a null pointer does nothing.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        options = std::make_unique<COptions>(kKey);
        // The fourth argument is a second observable; it is null here, and the test for view
        // option changes builds its own controller to supply one.
        controller = std::make_unique<OnlineFileListController>(model, *options, &requests, nullptr, nullptr);
        controller->SetListView(&view);
        root = model.GetDataTree().GetRoot();
        folder = model.AddFolder(root, u"Trips");
    }
    void TearDown() override
    {
        // Joined before the controller goes, so that no worker is still notifying it while it is
        // destroyed.
        model.JoinWorkers();
        controller.reset();
        orquil::lang::UnloadBundle();
    }

    /// Makes the folder current and delivers the notification.
    void Browse(const OnlineNodePtr& node)
    {
        model.BrowseFolder(node, true, false, true);
        // Until the posted messages are delivered the controller has not acted on them, so a test
        // that browses and then checks rows or the busy state needs this step.
        view.Deliver(*controller);
    }
    // A name without a dot becomes a folder and one with a dot a file: "Sub" is a folder, "a.jpg"
    // a file, and the empty name a folder. The nodes are put into the model's tree and nothing is
    // announced, so a test has to pass the result to AnnounceAdded to get rows.
    std::vector<OnlineNodePtr> AddChildren(const OnlineNodePtr& parent, const std::vector<std::u16string>& names)
    {
        std::vector<OnlineNodePtr> nodes;
        for (const std::u16string& name : names) {
            const bool isFolder = name.find(u'.') == std::u16string::npos;
            nodes.push_back(model.AddFolder(parent, name, isFolder));
        }
        return nodes;
    }
    /// Children announced from a worker thread, as the client announces them, then delivered.
    void AnnounceAdded(const OnlineNodePtr& parent, const std::vector<OnlineNodePtr>& nodes)
    {
        // Parent and nodes are captured by value because the lambda runs on another thread.
        model.FromWorker([parent, nodes](COnlineChangeNotifier& notifier) {
            notifier.NotifyChildrenAdded(parent, nodes, 1, 0);
        });
        // Joining first makes sure the notification has been sent before the messages are
        // delivered; otherwise Deliver could run too early and find nothing.
        model.JoinWorkers();
        view.Deliver(*controller);
    }
    // Sends the notice of removal by the same worker route as AnnounceAdded. The helper itself
    // does not take the nodes out of the model's tree.
    void AnnounceRemoved(const OnlineNodePtr& parent, const std::vector<OnlineNodePtr>& nodes)
    {
        model.FromWorker([parent, nodes](COnlineChangeNotifier& notifier) {
            notifier.NotifyChildrenRemoved(parent, nodes, 0);
        });
        model.JoinWorkers();
        view.Deliver(*controller);
    }
    // Reads the names back from the controller in row order, not from the view, so it shows the
    // sorted state even where the view was told nothing.
    std::vector<std::u16string> ShownNames()
    {
        std::vector<std::u16string> names;
        for (int row = 0; row < controller->GetItemCount(); ++row)
            names.push_back(controller->GetItem({0, row})->GetDisplayName());
        return names;
    }

    FakeOnlineModel model;
    RecordingRequests requests;
    RecordingView view;
    std::unique_ptr<COptions> options;
    std::unique_ptr<OnlineFileListController> controller;
    OnlineNodePtr root;
    OnlineNodePtr folder;
};

using Names = std::vector<std::u16string>;

// Covers three rules of the order: folders before files, letter case ignored (alpha before Zeta),
// and digits compared as numbers (img2 before img10, where plain text order would put img10
// first).
TEST_F(OnlineFileListControllerTest, ChildrenFromAWorkerShowFoldersFirstInLogicalOrder)
{
    Browse(folder);
    EXPECT_EQ(view.resets, 1);
    // Browsing turns the busy state on; it goes off when the children arrive, which the second
    // check of this vector shows.
    EXPECT_EQ(view.busy, (std::vector<bool>{true}));
    AnnounceAdded(folder, AddChildren(folder, {u"img10.jpg", u"Zeta", u"img2.jpg", u"alpha", u"IMG1.jpg"}));
    EXPECT_EQ(ShownNames(), (Names{u"alpha", u"Zeta", u"IMG1.jpg", u"img2.jpg", u"img10.jpg"}));
    EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
    // The view's rows follow the controller's inserts one by one.
    EXPECT_EQ(view.rows.size(), 5u);

    // Descending keeps folders first.
    controller->SetSortDescending(true);
    // Each group is reversed on its own: the two folders swap and the three files run 10, 2, 1,
    // but no file moves above a folder.
    EXPECT_EQ(ShownNames(), (Names{u"Zeta", u"alpha", u"img10.jpg", u"img2.jpg", u"IMG1.jpg"}));
    EXPECT_EQ(view.sortShown.back(), std::make_pair(4, true));
}

// Adds 101 names to a list that already has two rows, so the new rows have to be merged between
// old ones.
TEST_F(OnlineFileListControllerTest, AWholeListingIsSortedInOnceWithItsRowsInAscendingPlaces)
{
    Browse(folder);
    AnnounceAdded(folder, AddChildren(folder, {u"img5.jpg", u"Folder"}));
    std::vector<std::u16string> names;
    // Counts down so that the names arrive in the reverse of the order they must be shown in.
    for (int i = 100; i > 0; --i) {
        const std::string digits = std::to_string(i);
        names.push_back(u"img" + std::u16string(digits.begin(), digits.end()) + u".jpg");
    }
    names.push_back(u"Zoo");
    AnnounceAdded(folder, AddChildren(folder, names));
    const std::vector<std::u16string> shown = ShownNames();
    ASSERT_EQ(shown.size(), 103u);
    EXPECT_EQ(shown[0], u"Folder");
    EXPECT_EQ(shown[1], u"Zoo");
    EXPECT_EQ(shown[2], u"img1.jpg");
    // Two folders and 101 files (img1 to img100 plus the older img5) make 103 rows, so the last
    // index is 102.
    EXPECT_EQ(shown[102], u"img100.jpg");
    // The two img5.jpg (the old and the new node) both stay.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), u"img5.jpg"), 2);
    // One call for the first announcement and one for the whole listing, not one for each row.
    ASSERT_EQ(view.insertedCalls.size(), 2u);
    // Ascending places matter to a view that inserts row by row: each place is then already the
    // final one, as later inserts come below it.
    EXPECT_TRUE(std::is_sorted(view.insertedCalls[1].begin(), view.insertedCalls[1].end()));
    EXPECT_EQ(view.rows.size(), 103u);
}

// The risk here is a sort that moves items without moving the link from node to item. Every node
// is therefore looked up again after each sort.
TEST_F(OnlineFileListControllerTest, AWholeListingIntoAnEmptyListKeepsEachNodeWithItsOwnItemThroughSorts)
{
    Browse(folder);
    std::vector<std::u16string> names;
    for (int i = 0; i < 80; ++i) {
        // 37 and 80 have no common factor, so i * 37 % 80 gives each number from 0 to 79 once, in
        // mixed order: 0, 37, 74, 31 and so on.
        const std::string digits = std::to_string((i * 37) % 80);
        names.push_back(u"pic" + std::u16string(digits.begin(), digits.end()) + u".jpg");
    }
    std::vector<OnlineNodePtr> nodes = AddChildren(folder, names);
    // The service may name a node twice in one listing: it is listed once.
    nodes.push_back(nodes[3]);
    AnnounceAdded(folder, nodes);
    // 81 nodes were announced, with pic31.jpg (nodes[3]) twice, and 80 rows are listed.
    ASSERT_EQ(controller->GetItemCount(), 80);
    ASSERT_EQ(view.insertedCalls.size(), 1u);
    // Into an empty list the new rows are simply 0 to 79, reported in one call.
    std::vector<int> everyRow(80);
    std::iota(everyRow.begin(), everyRow.end(), 0);
    EXPECT_EQ(view.insertedCalls[0], everyRow);
    EXPECT_EQ(ShownNames().front(), u"pic0.jpg");
    for (bool descending : {true, false}) {
        controller->SetSortDescending(descending);
        for (const OnlineNodePtr& node : nodes) {
            IOnlineFileListItem* item = controller->FindItemByNode(node.Get());
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetNode(), node.Get());
        }
    }
    // Removing after the sorts takes each node's own row.
    AnnounceRemoved(folder, {nodes[10], nodes[20]});
    // nodes[10] is pic50.jpg (370 % 80) and nodes[20] is pic20.jpg (740 % 80). The names are
    // unique, so a count of zero for names[10] proves that the right row went.
    EXPECT_EQ(controller->GetItemCount(), 78);
    EXPECT_EQ(controller->FindItemByNode(nodes[10].Get()), nullptr);
    const std::vector<std::u16string> shown = ShownNames();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), names[10]), 0);
}

// Removal has to find the row by its node. A search by the present key would look for z.jpg below
// c.jpg, while the row still stands at place 1, where b.jpg was sorted in.
TEST_F(OnlineFileListControllerTest, RemovingANodeWhoseEntryChangedRemovesItsOwnRow)
{
    Browse(folder);
    const auto nodes = AddChildren(folder, {u"a.jpg", u"b.jpg", u"c.jpg"});
    AnnounceAdded(folder, nodes);
    // The service renamed b.jpg to z.jpg before the list was sorted again: its key moved.
    model.GetDataTree().ReplaceNodeEntry(nodes[1], COnlineEntry::Make(folder->GetPath() + u"/z.jpg", false));
    AnnounceRemoved(folder, {nodes[1]});
    EXPECT_EQ(ShownNames(), (Names{u"a.jpg", u"c.jpg"}));
    ASSERT_EQ(view.removedCalls.size(), 1u);
    EXPECT_EQ(view.removedCalls[0], (std::vector<int>{1}));
    EXPECT_EQ(controller->FindItemByNode(nodes[1].Get()), nullptr);
    // A node already gone is skipped.
    AnnounceRemoved(folder, {nodes[1]});
    EXPECT_EQ(ShownNames(), (Names{u"a.jpg", u"c.jpg"}));
}

// Equal sort keys are allowed and equal nodes are not: two nodes called same.jpg give two rows,
// but announcing the first node again adds none.
TEST_F(OnlineFileListControllerTest, EqualKeysKeepBothRowsAndANodeIsListedOnce)
{
    Browse(folder);
    // Two nodes that the service reports with the same name (and so the same key).
    const auto first = AddChildren(folder, {u"same.jpg", u"other.jpg"});
    const auto second = AddChildren(folder, {u"same.jpg"});
    AnnounceAdded(folder, first);
    AnnounceAdded(folder, second);
    EXPECT_EQ(ShownNames(), (Names{u"other.jpg", u"same.jpg", u"same.jpg"}));
    AnnounceAdded(folder, {first[0]});
    EXPECT_EQ(controller->GetItemCount(), 3);

    // Removing the second of the equal rows leaves the first.
    AnnounceRemoved(folder, second);
    ASSERT_EQ(controller->GetItemCount(), 2);
    // Both rows had the same name, so a check by name could not tell which one went; the node
    // pointer can. other.jpg holds row 0, which leaves the remaining same.jpg in row 1.
    EXPECT_EQ(controller->GetItem({0, 1})->GetNode(), first[0].Get());
    EXPECT_EQ(controller->FindItemByNode(first[0].Get()), controller->GetItem({0, 1}));
}

TEST_F(OnlineFileListControllerTest, RecordsForOtherFoldersAndIgnoredCodesChangeNothing)
{
    Browse(folder);
    const OnlineNodePtr other = model.AddFolder(root, u"Other");
    // The record is for a folder that is not the one shown, so its child must not turn into a row
    // here.
    AnnounceAdded(other, AddChildren(other, {u"x.jpg"}));
    EXPECT_EQ(controller->GetItemCount(), 0);

    COnlineChangeNotifier& notifier = model.GetNotifier();
    notifier.NotifyFileDownloaded(u"x.jpg");
    EXPECT_TRUE(view.PostedMessages().empty());
    COnlineChangeParms downloaded(OCP_FILEDOWNLOADED);
    // Calls Update directly as well, so the code is refused even when it does not come through the
    // notifier.
    EXPECT_FALSE(controller->Update(&notifier, &downloaded));

    // Service answers with hostile contents are shown without a crash.
    const auto odd = AddChildren(folder, {u"", u"a/b.jpg", std::u16string(5000, u'x') + u".jpg"});
    // The record is built by hand and given straight to the controller so that it can hold a null
    // node. Four nodes go in and three rows come out: the null one is skipped, while the empty
    // name, the name with a slash and the name of 5004 characters are listed.
    auto record = std::make_unique<OnlineChangeRecord>();
    record->Folder = folder;
    record->Nodes = odd;
    record->Nodes.push_back(OnlineNodePtr());
    EXPECT_TRUE(controller->OnItemsAdded(std::move(record)));
    EXPECT_EQ(controller->GetItemCount(), 3);
}

// Options of the browser view reach the list through the observable given as the fourth
// constructor argument. Flags 0x400 and 0x2000 lead to a posted message; 0x80000 and 0 do not.
TEST_F(OnlineFileListControllerTest, ViewOptionChangesFromTheSecondObservableArePosted)
{
    Observable browserView;
    OnlineFileListController second(model, *options, &requests, &browserView, nullptr);
    RecordingView secondView;
    second.SetListView(&secondView);
    struct Case {
        DWORD flags;
        bool posted;
    };
    for (const Case c : {Case{0x400, true}, Case{0x2000, true}, Case{0x80000, false}, Case{0, false}}) {
        OptionsUpdatedUT change(c.flags);
        browserView.NotifyObservers(&change);
        EXPECT_EQ(secondView.PostedMessages().size(), c.posted ? 1u : 0u) << c.flags;
        // Delivering empties the queue, so the next round again expects exactly one message or
        // none.
        secondView.Deliver(second);
    }
    // Detached from its window, the controller posts nothing.
    second.SetListView(nullptr);
    OptionsUpdatedUT change(0x400);
    EXPECT_FALSE(second.Update(&browserView, &change));
}

TEST_F(OnlineFileListControllerTest, SortFieldChangesOnlyForANewFieldAndStartsAscending)
{
    Browse(folder);
    AnnounceAdded(folder, AddChildren(folder, {u"b.jpg", u"a.jpg"}));
    // Field 4 is the current one from the start, so setting it again must not reach the view.
    controller->SetSortField(4);
    EXPECT_TRUE(view.sortShown.empty());
    controller->SetSortDescending(true);
    controller->SetSortField(9);
    // The descending order chosen for field 4 is not carried over: a new field begins with
    // descending false.
    EXPECT_EQ(view.sortShown.back(), std::make_pair(9, false));
    auto ref = options->GetOnlineFileListOptions();
    auto guard = ref.GetGuard();
    EXPECT_EQ(guard.Lock()->OflSortField, 9u);
    // The stored flag runs the other way from the one shown to the view: OflSortOrder is true for
    // ascending.
    EXPECT_TRUE(guard.Lock()->OflSortOrder);
}

// Follows a new folder from the proposed name through the request to the selection of its row. The
// request is merely recorded, so the test itself plays the service and adds Summer to the tree.
TEST_F(OnlineFileListControllerTest, NewFolderProposalSkipsTakenNamesAndSelectsTheFolderWhenItArrives)
{
    const std::u16string base = orquil::lang::LoadString(21802);
    ASSERT_FALSE(base.empty());
    // These two names are put into the tree without being announced by the test. With the plain
    // name and the one ending in 1 taken, the proposal has to end in 2.
    AddChildren(folder, {base, base + u" 1"});
    Browse(folder);
    EXPECT_EQ(controller->MakeUniqueFolderName(), base + u" 2");

    view.folderAnswer = u"Summer";
    ASSERT_TRUE(controller->CreateNewFolder());
    EXPECT_EQ(view.askedProposal, base + u" 2");
    ASSERT_EQ(requests.created.size(), 1u);
    EXPECT_EQ(requests.created[0].second, u"Summer");
    EXPECT_EQ(requests.created[0].first.Get(), folder.Get());
    // The pending selection is the window family's, which the online manager keeps.
    EXPECT_TRUE(model.GetPendingSelection().Is(u"Summer", folder));

    // Other children arrive first; the new folder is selected when it comes.
    AnnounceAdded(folder, AddChildren(folder, {u"a.jpg"}));
    EXPECT_TRUE(view.selected.empty());
    // Two rows arrive in one record, and just the one that matches the pending name and folder is
    // selected.
    AnnounceAdded(folder, AddChildren(folder, {u"Summer", u"b.jpg"}));
    ASSERT_EQ(view.selected.size(), 1u);
    EXPECT_EQ(controller->GetItem({0, view.selected[0]})->GetDisplayName(), u"Summer");

    // A name the folder already has is refused by the verifier: no request.
    view.folderAnswer = u"a.jpg";
    EXPECT_FALSE(controller->CreateNewFolder());
    EXPECT_EQ(requests.created.size(), 1u);
}

// The new folder is selected in the list, but the keyboard stays where the user works.
TEST_F(OnlineFileListControllerTest, SelectingTheArrivingNewFolderLeavesTheKeyboardFocusWhereItWas)
{
    orquil::test::EnsureApplication();
    QWidget window;
    auto* tree = new QLineEdit(&window);
    auto* list = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    // The focus checks depend on an active window: QApplication::focusWidget() gives null while no
    // window of the application is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    tree->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), tree);
    // Gives the view a widget that could take the focus, so an unwanted focus change would show in
    // the last check.
    view.takesFocus = list;

    Browse(folder);
    model.GetPendingSelection().Set(u"Summer", folder);
    AnnounceAdded(folder, AddChildren(folder, {u"Summer"}));
    ASSERT_EQ(view.selected.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), tree);
}

// The limit is what is left of 2047 characters after the folder's path, between 0 and 100: a path
// of 1990 leaves 57, one of 1900 leaves 147 and is cut to 100, and one of 3000 gives 0, not a
// negative number.
TEST_F(OnlineFileListControllerTest, NewFolderNameLengthFollowsThePathLength)
{
    struct Case {
        std::size_t pathLength;
        int limit;
    };
    for (const Case c : {Case{1990, 57}, Case{1900, 100}, Case{2046, 1}, Case{2047, 0}, Case{3000, 0}}) {
        const std::u16string parentPath = folder->GetPath() + u"/";
        // Guards the unsigned subtraction below, which would wrap to a huge length if the parent
        // path were already longer.
        ASSERT_LT(parentPath.size(), c.pathLength);
        const OnlineNodePtr deep = model.AddFolder(folder, std::u16string(c.pathLength - parentPath.size(), u'd'));
        ASSERT_EQ(deep->GetPath().size(), c.pathLength);
        Browse(deep);
        EXPECT_EQ(controller->GetNewFolderNameLimit(), c.limit) << c.pathLength;
    }
    // The folder with a path of 3000 characters is still the one shown, so its limit of 0 refuses
    // the request although the answer "x" is a usable name.
    view.folderAnswer = u"x";
    view.quietMessages.clear();
    EXPECT_FALSE(controller->CreateNewFolder());
    ASSERT_EQ(view.quietMessages.size(), 1u);
    EXPECT_EQ(view.quietMessages[0], orquil::lang::LoadString(22114));
}

TEST_F(OnlineFileListControllerTest, RequestErrorsShowTheirTextAndAListingFailureStaysAsStatus)
{
    struct Case {
        int kind;
        UINT id;
    };
    for (const Case c : {Case{2, 243}, Case{3, 242}, Case{4, 241}, Case{5, 244}, Case{6, 269}}) {
        view.warnings.clear();
        view.status.clear();
        controller->OnRequestError(c.kind);
        ASSERT_EQ(view.warnings.size(), 1u);
        EXPECT_EQ(view.warnings[0], orquil::lang::LoadString(c.id));
        // Kind 6 is the one that also leaves its text as status; the other kinds show a warning
        // and leave the status empty.
        EXPECT_EQ(view.status, c.kind == 6 ? orquil::lang::LoadString(269) : u"");
    }
    view.warnings.clear();
    // A kind outside the table still gives a warning: its number is put into the text, with no %d
    // left over.
    controller->OnRequestError(17);
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_NE(view.warnings[0].find(u"17"), std::u16string::npos);
    EXPECT_EQ(view.warnings[0].find(u"%d"), std::u16string::npos);
}

TEST_F(OnlineFileListControllerTest, DeleteSendsOneRequestForTheChangeableItems)
{
    Browse(folder);
    const auto nodes = AddChildren(folder, {u"a.jpg", u"b.jpg", u"c.jpg"});
    AnnounceAdded(folder, nodes);
    nodes[1]->BusyKind = 3;
    // The busy b.jpg and the rows 7 and -1, which do not exist, are dropped, and the remaining two
    // nodes go out in a single request.
    controller->DeleteItems({{0, 0}, {0, 1}, {0, 2}, {0, 7}, {0, -1}});
    ASSERT_EQ(requests.deleted.size(), 1u);
    ASSERT_EQ(requests.deleted[0].size(), 2u);
    EXPECT_EQ(requests.deleted[0][0].Get(), nodes[0].Get());
    EXPECT_EQ(requests.deleted[0][1].Get(), nodes[2].Get());
}

TEST_F(OnlineFileListControllerTest, DropsGoToTheFolderRowOrTheShownFolder)
{
    Browse(folder);
    const auto nodes = AddChildren(folder, {u"Sub", u"a.jpg"});
    AnnounceAdded(folder, nodes);
    const OnlineNodePtr elsewhere = model.AddFolder(root, u"Elsewhere");
    const auto moved = AddChildren(elsewhere, {u"m.jpg"});
    // The first path is in the tree and the second is not. The move is still sent, with the one
    // item that could be found.
    const std::vector<OnlineDragItem> items{{moved[0]->GetPath(), false, true}, {u"//nowhere/x.jpg", false, true}};

    controller->MoveItemsInto(items, {0, 0});
    ASSERT_EQ(requests.moved.size(), 1u);
    EXPECT_EQ(requests.moved[0].second.Get(), nodes[0].Get());
    ASSERT_EQ(requests.moved[0].first.size(), 1u);

    // Row -1 means that the drop is on no row, so the target is the folder shown.
    controller->CopyItemsInto(items, {0, -1});
    ASSERT_EQ(requests.copied.size(), 1u);
    EXPECT_EQ(requests.copied[0].second.Get(), folder.Get());

    // Nothing that resolves: nothing is sent.
    controller->CopyItemsInto({{u"/no/such/file.jpg", false, false}}, {0, -1});
    EXPECT_TRUE(requests.uploaded.empty());
}

TEST_F(OnlineFileListControllerTest, ViewModeThumbnailStepsAndRefresh)
{
    controller->SetViewMode(1);
    EXPECT_EQ(view.viewMode, 1);
    {
        auto ref = options->GetOnlineFileListOptions();
        auto guard = ref.GetGuard();
        EXPECT_EQ(guard.Lock()->OflViewMode, 1u);
    }
    controller->Refresh();
    // Before a folder is shown, Refresh has nothing to browse again and must not ask the model.
    EXPECT_TRUE(model.browsed.empty());
    Browse(folder);
    controller->Refresh();
    EXPECT_EQ(model.browsed.size(), 2u);
    controller->OnThumbnailSizeChanged(140);
    EXPECT_EQ(view.thumbnailSize, 140);
}

class OnlineFileItemTest : public OnlineFileListControllerTest {};

TEST_F(OnlineFileItemTest, StatesTextsAndPicturesFollowTheNode)
{
    struct Case {
        const char16_t* name;
        int busyKind;
        bool shared;
        int busyState;
        bool changeable;
        bool canCreateSubfolder;
        int shareState;
    };
    // Busy kind 2 gives state 1 and blocks changes to the item, yet a folder can still take a
    // subfolder; kind 3 gives state 2 and blocks both. The share state is 0 for a file, 1 for a
    // folder that is not shared and 2 for a shared one.
    const Case cases[] = {
        {u"Idle", 0, false, 0, true, true, 1},     {u"Below", 2, false, 1, false, true, 1},
        {u"Itself", 3, false, 2, false, false, 1}, {u"Shared", 0, true, 0, true, true, 2},
        {u"file.jpg", 0, false, 0, true, false, 0}, {u"busy.jpg", 3, false, 2, false, false, 0},
    };
    const OnlineItemContext& context = controller->GetContext();
    for (const Case& c : cases) {
        const bool isFolder = std::u16string(c.name).find(u'.') == std::u16string::npos;
        const OnlineNodePtr node = model.AddFolder(folder, c.name, isFolder);
        node->BusyKind = c.busyKind;
        if (c.shared)
            requests.shared.push_back(node);
        auto item = CreateOnlineFileItem(&context, node);
        SCOPED_TRACE(std::string(c.name, c.name + std::u16string(c.name).size()));
        EXPECT_EQ(item->IsFolder(), isFolder);
        EXPECT_EQ(item->GetBusyState(), c.busyState);
        EXPECT_EQ(item->CanRename(), c.changeable);
        EXPECT_EQ(item->CanMove(), c.changeable);
        EXPECT_EQ(item->CanCopy(), c.changeable);
        EXPECT_EQ(item->CanCreateSubfolder(), c.canCreateSubfolder);
        EXPECT_EQ(item->GetShareState(), c.shareState);
        EXPECT_EQ(item->GetDisplayName(), c.name);
        // For a folder this is its own path, for a file the path of the folder that holds it.
        EXPECT_EQ(item->GetFolderPath(), isFolder ? node->GetPath() : folder->GetPath());
        item->SetNameHidden(true);
        EXPECT_EQ(item->GetDisplayName(), u"");
        EXPECT_EQ(item->GetNameLength(), 0);
        item->SetNameHidden(false);
        std::u16string text;
        EXPECT_TRUE(item->GetFieldText(4, text));
        EXPECT_EQ(text, c.name);
        const std::size_t renames = requests.renamed.size();
        item->Rename(u"new");
        // A rename on an item that cannot be changed is dropped by the item itself, so the count
        // grows by one or stays.
        EXPECT_EQ(requests.renamed.size(), renames + (c.changeable ? 1 : 0));
        QImage picture;
        EXPECT_FALSE(item->GetThumbnail(QSize(100, 100), picture));
    }
    // An item without a node answers no everywhere.
    auto empty = CreateOnlineFileItem(&context, OnlineNodePtr());
    EXPECT_FALSE(empty->IsFolder());
    EXPECT_FALSE(empty->CanRename());
    EXPECT_EQ(empty->GetIconIndex(), -1);
    EXPECT_EQ(empty->GetPath(), u"");
    // Two separate items made for one node count as the same item: the comparison goes by what
    // they stand for, not by the object.
    auto same = CreateOnlineFileItem(&context, folder);
    auto again = CreateOnlineFileItem(&context, folder);
    EXPECT_TRUE(same->IsSameItem(*again));
    EXPECT_FALSE(same->IsSameItem(*empty));
}

} // namespace
