/*
 * Drives the online browser view and the command functions beside it, and checks what reaches the
 * model, the options and the panes. The view tests share a fixture that owns a fake online model,
 * an options object and a view whose local selection, focus and download target the test sets as
 * plain fields. The transfer command tests need no window: they pass a stub view and the fake
 * model straight to the functions. A typical test puts state into the options or the model, sends
 * a command id or calls an interface method, and then reads the model's request log, the stub's
 * records or the options back. Options are read and written under a guard that has to be released
 * before the view runs a command on the same options. Results that arrive through the event loop
 * are awaited with PumpUntil.
 */
#include "online/filelist/bars/COnlineFolderTreeBar.h"
#include "online/filelist/bars/COnlineFolderTreeCtrl.h"
#include "online/filelist/list/COnlineFileListCtrl.h"
#include "online/filelist/list/COnlineFileListWrapperWnd.h"
#include "online/mode/browserview/CLocalHeaderBar.h"
#include "online/mode/OnlineSyncDialogs.h"
#include "online/mode/browserview/COnlineFileBrowserView.h"
#include "online/mode/COnlineFrameContent.h"
#include "online/mode/OnlineStatusBar.h"
#include "platform/window/WindowFunctions.h"
#include "online/transfer/COnlineManager.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "online/model/COnlineEntry.h"
#include "online/model/OnlineChangeParms.h"
#include "online/model/OnlineDragFormat.h"
#include "options/COptions.h"
#include "options/OnlineFileListOptions.h"
#include "options/OnlineOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QDropEvent>
#include <QSplitter>
#include <gtest/gtest.h>

#include <memory>

using online_test::FakeOnlineModel;
using orquil::test::PumpUntil;

namespace {

constexpr char16_t kViewKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// The parent goes to the asset and to the entry alike, so both agree on the folder. By default
// there is none, which is enough where only the path and the folder flag count; the embed-pending
// cases have to pass one.
DirEntryRefCountPtr LocalEntry(const std::u16string& path, bool folder, DirEntryRefCountPtr parent = {})
{
    return MakeDirEntry(std::make_shared<CAsset>(path, parent, DirEntryRefCountPtr(), nullptr, folder, false), parent,
                        nullptr);
}

} // namespace

// The view with a local selection the test gives, for the commands of the local pane.
class SelectionView : public COnlineFileBrowserView {
public:
    using COnlineFileBrowserView::COnlineFileBrowserView;
    // Gives the same selection whatever kind is asked for, so a test through this class cannot
    // tell which kind the view requested.
    void GetLocalEntries(int, CDirRefTable& entries) override { entries = selection; }
    FocusPane GetFocusPane() override { return focus; }
    bool IsLocalScopeSingleFolder() override { return singleFolder; }
    DirEntryRefCountPtr GetLocalTargetFolder() override { return target; }
    // Records each node as "path -> folder" instead of transferring anything. The folder is read
    // only inside the loop, so it may be null when there are no nodes; an empty list gives false,
    // like a download that did not start.
    bool DownloadNodes(const std::vector<OnlineNodePtr>& nodes, const DirEntryRefCountPtr& folder) override
    {
        for (const OnlineNodePtr& node : nodes)
            downloaded.push_back(node->GetPath() + u" -> " + folder->GetPath());
        return !nodes.empty();
    }
    CDirRefTable selection;
    FocusPane focus = kLocalPane;
    bool singleFolder = true;
    DirEntryRefCountPtr target;
    std::vector<std::u16string> downloaded;
};

namespace {

// A view for the transfer commands without windows.
class FakeTransferView : public IOnlineTransferView {
public:
    int GetLocalFocusCode() override { return focusCode; }
    // Keeps each requested kind in order, so a test can check afterwards which entry kind an
    // upload source was turned into.
    void GetLocalEntries(int kind, CDirRefTable& entries) override
    {
        kinds.push_back(kind);
        entries = local;
    }
    bool IsLocalScopeSingleFolder() override { return singleFolder; }
    DirEntryRefCountPtr GetLocalTargetFolder() override { return target; }
    OnlineFocus GetOnlineFocus() override { return onlineFocus; }
    // The entry is filled in even when the answer is false, as for the root: callers must go by
    // the result and not by whether they got an entry.
    bool GetTreeTarget(DirEntryRefCountPtr& entry) override
    {
        entry = treeEntry;
        return treeUsable && entry;
    }
    // Two separate answers: the result says whether anything is selected, and "all" whether every
    // selected item is idle. A selection with a busy item therefore gives true with "all" false.
    bool GetListSelection(CDirRefTable& entries, bool, bool& all) override
    {
        entries = listSelection;
        all = !listHasBusy;
        return entries.GetCount() > 0;
    }
    // One name stands for every file the upload would refuse, so a mixed selection needs only
    // notes.txt beside a picture.
    bool IsUploadableFile(const DirEntryRefCountPtr& entry) override { return entry->GetName() != u"notes.txt"; }
    // The null test comes first because the target can be empty; a file as target is refused too.
    bool CanReceiveFiles(const DirEntryRefCountPtr& folder) override { return folder && folder->IsFolder(0); }
    // Adds up over calls, so a second download would show in the total. The folder is ignored
    // here.
    bool DownloadEntries(const CDirRefTable& items, const DirEntryRefCountPtr&) override
    {
        downloads += items.GetCount();
        return true;
    }

    int focusCode = 0;
    CDirRefTable local;
    std::vector<int> kinds;
    bool singleFolder = true;
    // A usable folder from the start, so that the download tests fail only for the one condition
    // they change.
    DirEntryRefCountPtr target = LocalEntry(u"/home/alice/Pictures", true);
    OnlineFocus onlineFocus = kOnlineNone;
    DirEntryRefCountPtr treeEntry;
    bool treeUsable = true;
    CDirRefTable listSelection;
    bool listHasBusy = false;
    int downloads = 0;
};

// Local entries; online ones are only counted.
CDirRefTable Entries(std::initializer_list<std::pair<const char16_t*, bool>> items)
{
    // The entries get no parent and are added in the order given.
    CDirRefTable table;
    for (const auto& [path, folder] : items)
        table.Add(LocalEntry(path, folder));
    return table;
}

} // namespace

// The view holds a reference to the model and a plain pointer to the options, so it is declared
// last and destroyed first. Each test gets its own three objects; the panes are not there until a
// test calls CreatePanes.
class OnlineFileBrowserViewTest : public testing::Test {
protected:
    // Qt allows no widget before the application object exists, and the fixture makes its view in
    // every SetUp.
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    void SetUp() override
    {
        options = std::make_unique<COptions>(kViewKey);
        view = std::make_unique<SelectionView>(nullptr, options.get(), model, nullptr, nullptr, nullptr);
        // The size is fixed before showing, as the layout tests compare pane widths and splitter
        // positions with numbers that need this much room.
        view->resize(900, 700);
        view->show();
    }
    void TearDown() override
    {
        // Workers are joined while the view still exists, so none is left running to send a change
        // to a view that has gone.
        model.JoinWorkers();
        view.reset();
    }
    // The guard is a local, so the options are free again on return and the view can lock them in
    // the next statement of the test.
    void SetState(int index, std::int32_t value)
    {
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->OnlineModeWindowState4[static_cast<std::size_t>(index)] = value;
    }
    // Returns a copy, made while the lock is held; the caller can compare it later without keeping
    // the options locked.
    COnlineFileBrowserView::WindowState State()
    {
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        return guard.Lock()->OnlineModeWindowState4;
    }
    // The online side is "Trips" for each pair, whatever the local path. Tests that reach a pair
    // from an online folder rely on this by adding a folder of that name under the model's root.
    void AddSyncFolder(const std::u16string& path)
    {
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->GetSyncList().Add(SyncFolderRec(path, u"Trips"));
    }

    FakeOnlineModel model;
    std::unique_ptr<COptions> options;
    std::unique_ptr<SelectionView> view;
};

// Checks the layout arithmetic without any window: the default tree width, the lowest slider
// position and the characters of keypad keys.
TEST(OnlineFileBrowserLayoutTest, TheTreeWidthScalesAndTheSliderStopsAboveTheBottom)
{
    struct Width {
        int stored;
        int dpi;
        int width;
    };
    // A stored width of 0 or below means the default of 226 at 96 dpi, scaled to the screen: 226 *
    // 144 / 96 = 339. A positive stored width is taken as it is, so 300 stays 300 at 144 dpi.
    for (const Width& test : {Width{0, 96, 226}, Width{0, 144, 339}, Width{-1, 96, 226}, Width{300, 144, 300}})
        EXPECT_EQ(OnlineTreeWidthFor(test.stored, test.dpi), test.width) << test.stored << " " << test.dpi;
    // The limit is the height less 22: 700 - 22 = 678, so 690 is pulled back and 100 passes. With
    // a height of 10 the limit would be -12, and the result stops at 0.
    EXPECT_EQ(ClampOnlineSlider(690, 700), 678);
    EXPECT_EQ(ClampOnlineSlider(100, 700), 100);
    EXPECT_EQ(ClampOnlineSlider(50, 10), 0);
    // The virtual keys 0x60 to 0x69 are the keypad digits and 0x6B its plus. A key without a
    // character gives an empty text, which tells it from a digit.
    EXPECT_EQ(KeypadCharacters(0x60), u"0");
    EXPECT_EQ(KeypadCharacters(0x69), u"9");
    EXPECT_EQ(KeypadCharacters(0x6B), u"+");
    EXPECT_EQ(KeypadCharacters(0x6C), u"");
}

// A round trip of the stored window state: the panes are made from it, changed through
// RestoreLayout, and written back by SaveLayout.
TEST_F(OnlineFileBrowserViewTest, ThePanesComeUpFromTheStoredStateAndGoBackToIt)
{
    // Slots of the state array as this test uses them: 10 the basket height, 11 whether the tree
    // bar shows, 12 the tree width, 13 the slider position.
    SetState(11, 0);
    SetState(10, 333); // no basket here: the stored height stays
    ASSERT_TRUE(view->CreatePanes());
    // The tree bar is made even when the state hides it, so showing it later needs no new pane.
    ASSERT_NE(view->GetOnlinePane()->GetTreeBar(), nullptr);
    ASSERT_NE(view->GetOnlinePane()->GetList(), nullptr);
    // isHidden asks for the widget's own flag, whatever its ancestors do; isVisible would also be
    // false if only a parent were hidden.
    EXPECT_TRUE(view->GetOnlinePane()->GetTreeBar()->isHidden());
    EXPECT_GE(view->GetBorderAllowance(), 0);

    SetState(11, 1);
    SetState(13, 250);
    // The panes exist already, so this has to apply the changed state to them and not just serve
    // at creation.
    view->RestoreLayout();
    QWidget* treeBar = view->GetOnlinePane()->GetTreeBar();
    // Shown, then laid out beside the list at its default width.
    ASSERT_TRUE(PumpUntil([&] { return treeBar->isVisible() && treeBar->width() < view->width() / 2; }));
    EXPECT_EQ(view->GetSplitter()->sizes()[0], 250);
    view->SaveLayout();
    const COnlineFileBrowserView::WindowState state = State();
    EXPECT_EQ(state[10], 333);
    EXPECT_EQ(state[11], 1);
    EXPECT_EQ(state[13], 250);
    // Slot 12 was not set here, so the value saved is the width the layout really gave the tree.
    EXPECT_GT(state[12], 0);
    // Restoring what was saved and saving again changes nothing: no size grows from run to run.
    view->RestoreLayout();
    // Waits for the layout to settle on the saved width; saving earlier could store a width from
    // the middle of the change.
    ASSERT_TRUE(PumpUntil([&] { return treeBar->width() == state[12]; })) << treeBar->width();
    view->SaveLayout();
    EXPECT_EQ(State(), state);
}

TEST_F(OnlineFileBrowserViewTest, TheSliderStopsTwentyTwoPixelsAboveTheBottom)
{
    ASSERT_TRUE(view->CreatePanes());
    QSplitter* splitter = view->GetSplitter();
    // The two sizes leave out the handle, so their sum is what setSizes can share out.
    const int total = splitter->sizes()[0] + splitter->sizes()[1];
    // Leaves the lower pane 2 pixels, well past the limit. QSplitter does not emit splitterMoved
    // for sizes set by code, so the signal is sent by hand below, as a drag would send it.
    splitter->setSizes({total - 2, 2});
    Q_EMIT splitter->splitterMoved(splitter->sizes()[0], 1);
    // Read straight after the signal with no events pumped: the correction has to be made inside
    // the handler.
    EXPECT_LE(splitter->sizes()[0], splitter->height() - 22);
}

// The view asks a finder for the open search box at each key, so the same key can be taken or
// passed on depending on what the finder returns at that moment.
TEST_F(OnlineFileBrowserViewTest, KeypadDigitsGoIntoTheOpenQuickSearchBox)
{
    QLineEdit box;
    box.show();
    // Returning null stands for "no box open"; hiding and showing the box is then all the test
    // needs to switch between the two cases.
    view->SetQuickSearchFinder([&]() -> QWidget* { return box.isVisible() ? &box : nullptr; });
    MSG key{};
    key.message = WM_KEYDOWN;
    key.wParam = 0x65; // keypad 5
    // True means the view has used up the key and it must not be dispatched further.
    EXPECT_TRUE(view->PreTranslateMessage(&key));
    key.wParam = 0x61;
    EXPECT_TRUE(view->PreTranslateMessage(&key));
    // Order matters: 5 and then 1 must read "51". The text is awaited because the characters may
    // come in only once events run.
    ASSERT_TRUE(PumpUntil([&] { return box.text() == QStringLiteral("51"); }));
    box.hide();
    EXPECT_FALSE(view->PreTranslateMessage(&key)); // no open box: the browser's (none here)
    key.wParam = 'A';
    box.show();
    EXPECT_FALSE(view->PreTranslateMessage(&key)); // not a keypad key
}

// Over the online manager the upload command is offered for what the upload then sends, never for
// a file it would leave out without a word: a video beyond the account's limit (none by default),
// a clip in another format.
TEST_F(OnlineFileBrowserViewTest, UploadIsOfferedForWhatTheUploadSends)
{
    // A real manager in place of the fake model, because the formats and the video limit of the
    // account are what is checked here.
    COnlineManager manager(std::make_unique<COnlineContext>(nullptr, options.get(), nullptr));
    COnlineFileBrowserView real(nullptr, options.get(), manager, nullptr, nullptr, nullptr);
    const struct {
        const char16_t* name;
        bool uploadable;
    } cases[] = {{u"beach.jpg", true}, {u"scan.tif", true}, {u"clip.mp4", false}, {u"clip.mov", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        // Only the name differs between the cases, so the answer depends on the file's format and
        // the account, not on the folder.
        EXPECT_EQ(real.IsUploadableFile(LocalEntry(std::u16string(u"/photos/") + c.name, false)), c.uploadable);
    }
}

// Removing wants exactly one selected folder that is itself the local side of a pair; a file
// inside it does not count. Editing wants one folder, paired or not, since a new pair can start
// from it. With nothing selected, editing is off.
TEST_F(OnlineFileBrowserViewTest, TheLocalSyncCommandsWantOneSyncFolder)
{
    AddSyncFolder(u"/home/alice/Trips");
    struct Case {
        CDirRefTable selection;
        UINT command;
        bool enabled;
    };
    const Case cases[] = {
        {Entries({{u"/home/alice/Trips", true}}), ID_ONLINE_REMOVE_SYNC, true},
        {Entries({{u"/home/alice/Trips", true}, {u"/home/alice/Other", true}}), ID_ONLINE_REMOVE_SYNC, false},
        {Entries({{u"/home/alice/Trips/a.jpg", false}}), ID_ONLINE_REMOVE_SYNC, false},
        {Entries({{u"/home/alice/Other", true}}), ID_ONLINE_REMOVE_SYNC, false},
        {Entries({{u"/home/alice/Other", true}}), ID_ONLINE_EDIT_SYNC, true},
        {Entries({{u"/home/alice/Trips", true}}), ID_ONLINE_EDIT_SYNC, true},
        {Entries({}), ID_ONLINE_EDIT_SYNC, false},
    };
    for (const Case& test : cases) {
        view->selection = test.selection;
        // A new CCmdUI for each case, so the enabled state of one case cannot leak into the next.
        CCmdUI ui;
        ui.m_nID = test.command;
        view->GetCommandTarget().OnCmdMsg(test.command, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        EXPECT_EQ(ui.m_bEnabled != FALSE, test.enabled) << test.command << " " << test.selection.GetCount();
    }

    // Removing asks first; a refusal keeps the pair.
    view->selection = Entries({{u"/home/alice/Trips", true}});
    view->SetConfirmHook([](const std::u16string&) { return false; });
    // The command counts as handled even when the user refuses: the result tells that the view
    // took it, not that a pair was removed.
    EXPECT_TRUE(view->GetCommandTarget().OnCmdMsg(ID_ONLINE_REMOVE_SYNC, CN_COMMAND, nullptr, nullptr));
    {
        // The inner block frees the guard before the next command, which has to lock the same
        // options to remove the pair.
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        // FindByLocalPath gives 0 when there is no such pair, so a record id is never 0 for a pair
        // that was found.
        EXPECT_NE(guard.Lock()->GetSyncList().FindByLocalPath(u"/home/alice/Trips"), 0u);
    }
    view->SetConfirmHook([](const std::u16string&) { return true; });
    EXPECT_TRUE(view->GetCommandTarget().OnCmdMsg(ID_ONLINE_REMOVE_SYNC, CN_COMMAND, nullptr, nullptr));
    auto ref = options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    EXPECT_EQ(guard.Lock()->GetSyncList().FindByLocalPath(u"/home/alice/Trips"), 0u);
}

// Each accepted request must leave one line in the model's log and each refused one none. The
// single comparison at the end covers the texts, the order and the absence of extra lines.
TEST_F(OnlineFileBrowserViewTest, TheListsRequestsReachTheModel)
{
    const OnlineNodePtr trips = model.AddFolder(model.GetDataTree().GetRoot(), u"Trips");
    const OnlineNodePtr photo = model.AddFolder(trips, u"a.jpg", false);
    IOnlineListRequests& requests = view->GetListRequests();
    EXPECT_TRUE(requests.RenameNode(photo, u"b.jpg"));
    EXPECT_TRUE(requests.CreateFolder(u"New", trips));
    // An empty name is refused before the model hears of it.
    EXPECT_FALSE(requests.CreateFolder(u"", trips));
    EXPECT_TRUE(requests.DeleteNodes({photo}));
    // An empty list is no request: it gives false and leaves no line.
    EXPECT_FALSE(requests.DeleteNodes({}));
    EXPECT_TRUE(requests.CopyNodes({photo}, model.GetDataTree().GetRoot()));
    // State 2 arrives at the model as "public"; 7 is not a share state the view accepts and is
    // stopped here.
    EXPECT_TRUE(requests.SetShareState(trips, 2));
    EXPECT_FALSE(requests.SetShareState(trips, 7));
    std::u16string link;
    EXPECT_TRUE(requests.UploadLocal({u"/home/alice/x.jpg"}, trips));
    // The paths are read after all requests have run, so the comparison holds only as long as the
    // fake's rename leaves the node's path alone.
    const std::vector<std::u16string> expected = {
        u"rename " + photo->GetPath() + u" b.jpg",
        u"create " + trips->GetPath() + u"/New",
        u"delete " + photo->GetPath(),
        u"copy " + photo->GetPath() + u" -> " + model.GetDataTree().GetRoot()->GetPath(),
        u"public " + trips->GetPath(),
        u"upload /home/alice/x.jpg -> " + trips->GetPath(),
    };
    EXPECT_EQ(model.requests, expected);
}

// A root folder of the given kind after the entries.
CDirRefTable Special(std::int32_t kind, CDirRefTable table = {})
{
    // The path and the asset are the same for every kind; only the kind given to MakeDirEntry
    // differs, so that alone decides the outcome. The table is passed by value and the folder is
    // added last, behind any plain files.
    table.Add(MakeDirEntry(std::make_shared<CAsset>(u"/root", DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, true,
                                                    false),
                           DirEntryRefCountPtr(), nullptr, kind));
    return table;
}

// Follows an upload from the focus code to the source, from the source to the entry kind, and on
// to the request the model gets.
TEST(OnlineTransferCommandsTest, UploadsNeedAFocusedSourceAndUploadableEntries)
{
    FakeOnlineModel model;
    model.signedIn = true;
    FakeTransferView view;
    // The source depends on the focus code alone and is filled in even when the upload is refused:
    // focus 0 with an empty selection gives false and still source 3. A focus that is no source,
    // such as 1, gives 0.
    struct Case {
        int focus;
        CDirRefTable local;
        bool can;
        int source;
    };
    const Case cases[] = {
        {0, Entries({{u"/p/a.jpg", false}}), true, 3},
        {3, Entries({{u"/p/Trips", true}}), true, 6},
        {5, Entries({{u"/p/a.jpg", false}}), true, 2},
        {8, Entries({{u"/p/a.jpg", false}}), true, 4},
        {10, Entries({{u"/p/a.jpg", false}}), true, 5},
        {1, Entries({{u"/p/a.jpg", false}}), false, 0},
        {0, Entries({}), false, 3},
        // One picture is enough: the upload leaves out the file it does not take.
        {0, Entries({{u"/p/a.jpg", false}, {u"/p/notes.txt", false}}), true, 3},
        {0, Entries({{u"/p/notes.txt", false}}), false, 3},
        // The special roots stand for no folder of files: a selection with one is not uploaded.
        {3, Special(kEntryComputer), false, 6},
        {0, Special(kEntryDesktop, Entries({{u"/p/a.jpg", false}})), false, 3},
        {3, Special(kEntryOfflineMedia), false, 6},
        {3, Special(kEntryPictures), true, 6},
    };
    for (const Case& test : cases) {
        view.focusCode = test.focus;
        view.local = test.local;
        // Starts at -1, a value no case expects, so a call that left the source untouched would
        // fail.
        int source = -1;
        EXPECT_EQ(CanUploadSelection(view, model, source), test.can) << test.focus;
        EXPECT_EQ(source, test.source) << test.focus;
    }
    // The source is not the entry kind: source 2 reads kind 0, source 6 kind 1, and source 4
    // happens to read kind 4. Passing one for the other would fetch the wrong pane's entries.
    EXPECT_EQ(EntryKindOfUploadSource(2), 0);
    EXPECT_EQ(EntryKindOfUploadSource(6), 1);
    EXPECT_EQ(EntryKindOfUploadSource(4), 4);
    EXPECT_EQ(EntryKindOfUploadSource(9), 6);

    // Without a current online folder nothing is uploaded.
    view.local = Entries({{u"/p/a.jpg", false}});
    // The view has a good selection and the user is signed in, so the missing online folder is the
    // one thing that stops this upload.
    UploadSelection(view, model, 3);
    EXPECT_TRUE(model.requests.empty());
    const OnlineNodePtr trips = model.AddFolder(model.GetDataTree().GetRoot(), u"Trips");
    // Makes Trips the current online folder, which the upload takes as its destination.
    model.BrowseFolder(trips, true, false, true);
    UploadSelection(view, model, 3);
    // ASSERT and not EXPECT, since the next line indexes the log.
    ASSERT_EQ(model.requests.size(), 1u);
    EXPECT_EQ(model.requests[0], u"upload /p/a.jpg -> " + trips->GetPath());
    // Source 3 must ask the view for entries of kind 4; the last recorded kind shows the one this
    // upload used.
    EXPECT_EQ(view.kinds.back(), 4);
}

// Starts from a signed-in model and a good local target, then breaks and restores one condition at
// a time, so each refusal has a single cause.
TEST(OnlineTransferCommandsTest, DownloadsNeedAnIdleSelectionAndOnePlainLocalFolder)
{
    FakeOnlineModel model;
    model.signedIn = true;
    FakeTransferView view;
    int source = 0;
    EXPECT_FALSE(CanDownloadSelection(view, model, source)); // no online focus
    view.onlineFocus = IOnlineTransferView::kOnlineTree;
    view.treeEntry = COnlineEntry::Make(u"//orquil-online-root", true);
    // The stub still hands out the root entry but answers false: the root itself cannot be
    // downloaded.
    view.treeUsable = false; // the root
    EXPECT_FALSE(CanDownloadSelection(view, model, source));
    view.treeUsable = true;
    view.treeEntry = COnlineEntry::Make(u"//orquil-online-root/Trips", true);
    EXPECT_TRUE(CanDownloadSelection(view, model, source));
    // The source tells where the items come from, 3 for the tree and 2 for the list, and
    // DownloadSelection takes it back to read the same place.
    EXPECT_EQ(source, 3);
    view.singleFolder = false; // two folders shown at once
    EXPECT_FALSE(CanDownloadSelection(view, model, source));
    view.singleFolder = true;

    view.onlineFocus = IOnlineTransferView::kOnlineList;
    view.listSelection = Entries({{u"//orquil-online-root/a.jpg", false}, {u"//orquil-online-root/b.jpg", false}});
    // One busy item holds back the whole selection; the idle ones are not downloaded on their own.
    view.listHasBusy = true;
    EXPECT_FALSE(CanDownloadSelection(view, model, source));
    view.listHasBusy = false;
    EXPECT_TRUE(CanDownloadSelection(view, model, source));
    EXPECT_EQ(source, 2);
    DownloadSelection(view, model, source);
    EXPECT_EQ(view.downloads, 2);
    // All else is still as in the download that was just allowed, so signing out alone has to
    // refuse it.
    model.signedIn = false;
    EXPECT_FALSE(CanDownloadSelection(view, model, source));
}

// The picture keeps its proportions and is centred in the box. 200x100 in a 100x100 box becomes
// 100 wide and 100 * 100 / 200 = 50 high, with (100 - 50) / 2 = 25 left free above. In the box
// from 10,10 to 110,60 a square is limited by the height of 50 and starts at 10 + (100 - 50) / 2 =
// 35.
TEST(OnlineTransferCommandsTest, PicturesFitTheirBoxAndMenuItemsAreFoundByCommand)
{
    struct Case {
        int width;
        int height;
        RECT box;
        RECT fitted;
    };
    // In the fourth case the full width of 100 would need a height of 25, but only 10 is there:
    // the width becomes 10 * 400 / 100 = 40, from 30 to 70. A picture of width 0 has no proportion
    // to keep and gets the whole box.
    const Case cases[] = {
        {200, 100, {0, 0, 100, 100}, {0, 25, 100, 75}},
        {100, 200, {0, 0, 100, 100}, {25, 0, 75, 100}},
        {100, 100, {10, 10, 110, 60}, {35, 10, 85, 60}},
        {400, 100, {0, 0, 100, 10}, {30, 0, 70, 10}}, // too wide for the height: the width gives way
        {0, 100, {0, 0, 100, 100}, {0, 0, 100, 100}},
    };
    for (const Case& test : cases) {
        const RECT fitted = FitPictureInRect(test.width, test.height, test.box);
        EXPECT_EQ(fitted.left, test.fitted.left) << test.width << "x" << test.height;
        EXPECT_EQ(fitted.top, test.fitted.top) << test.width << "x" << test.height;
        EXPECT_EQ(fitted.right, test.fitted.right) << test.width << "x" << test.height;
        EXPECT_EQ(fitted.bottom, test.fitted.bottom) << test.width << "x" << test.height;
    }
    // Without a picture nothing is drawn and 0 comes back, even though there is no device context
    // either.
    EXPECT_EQ(DrawDIBFitted(CDIBPtr(), nullptr, RECT{0, 0, 10, 10}), 0);

    // This test has no fixture to set up the application, and QMenu is a widget.
    orquil::test::EnsureApplication();
    QMenu menu;
    menu.addAction(QStringLiteral("a"))->setProperty("commandId", 21786u);
    menu.addSeparator();
    menu.addAction(QStringLiteral("b"))->setProperty("commandId", 21787u);
    // Positions count separators: the one between the two items takes 1, so the second item is at
    // 2. An unknown command and a missing menu both give -1.
    EXPECT_EQ(FindMenuItemPosition(&menu, 21787), 2);
    EXPECT_EQ(FindMenuItemPosition(&menu, 21786), 0);
    EXPECT_EQ(FindMenuItemPosition(&menu, 4242), -1);
    EXPECT_EQ(FindMenuItemPosition(nullptr, 21786), -1);
}

// The dialog runner takes the place of the modal loop: the test acts as the user inside the
// lambda, while ManageSyncFolders is still on the stack.
TEST_F(OnlineFileBrowserViewTest, TheSyncManagerEditsACopyAndStoresItWhenItCloses)
{
    AddSyncFolder(u"/home/alice/Trips");
    AddSyncFolder(u"/home/alice/Work");
    bool lockedMeanwhile = false;
    std::vector<std::u16string> confirmed;
    view->SetConfirmHook([&](const std::u16string& path) {
        confirmed.push_back(path);
        return true;
    });
    view->SetDialogRunner([&](QDialog& dialog) {
        // The plain cast relies on ManageSyncFolders running no other dialog than the manager; a
        // second kind of dialog there would need a check first.
        auto& manager = static_cast<COnlineSyncManageDlg&>(dialog);
        EXPECT_EQ(manager.RowCount(), 2);
        EXPECT_TRUE(manager.RowOnlineText(0).startsWith(QStringLiteral("\\\\Alice\\"))) << "the account's name first";
        // The options are not held while the dialog runs.
        {
            auto ref = options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            // Held options would block or refuse this lock. The manager runs for as long as the
            // user likes, so it has to work on its own copy of the list.
            lockedMeanwhile = guard.Lock() != nullptr;
        }
        manager.SelectRow(0);
        manager.OnRemove();
        // 0 is QDialog::Rejected, and the removal is still stored: the list is written back when
        // the dialog closes, not only when it is accepted.
        return 0;
    });
    view->ManageSyncFolders();
    EXPECT_TRUE(lockedMeanwhile);
    // The dialog's Remove asks the frame's question, as the pane's own command does.
    EXPECT_EQ(confirmed.size(), 1u);
    auto ref = options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    std::vector<std::int32_t> ids;
    // GetIds fills the vector and gives the count. Two pairs went in and one row was removed, so
    // one is left.
    EXPECT_EQ(guard.Lock()->GetSyncList().GetIds(ids), 1u);
}

TEST_F(OnlineFileBrowserViewTest, TheViewModeCommandReachesTheFocusedOnlineList)
{
    // The real view decides the focus pane here.
    auto real = std::make_unique<COnlineFileBrowserView>(nullptr, options.get(), model, nullptr, nullptr, nullptr);
    real->resize(900, 700);
    real->show();
    // The panes must exist before the list can take the focus or the tree can be hidden.
    ASSERT_TRUE(real->CreatePanes());
    // Qt gives a widget the keyboard focus only inside the active window, and the view finds its
    // focus pane from that.
    QApplication::setActiveWindow(real.get());
    COnlineFileListCtrl* list = real->GetOnlinePane()->GetList();
    list->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return real->GetFocusPane() == IOnlineFileBrowserHost::kOnlinePane; }));
    // Locks and frees the options at each call, so no guard is held while the commands between the
    // calls change the view mode.
    const auto viewMode = [&] {
        auto ref = options->GetOnlineFileListOptions();
        auto guard = ref.GetGuard();
        return guard.Lock()->GetViewMode();
    };
    CCmdUI ui;
    ui.m_nID = 22047;
    real->GetCommandTarget().OnCmdMsg(22047, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    EXPECT_TRUE(ui.m_bEnabled);
    // The id must come back as it went in, since the caller goes on using the same CCmdUI.
    EXPECT_EQ(ui.m_nID, 22047u);
    EXPECT_TRUE(real->GetCommandTarget().OnCmdMsg(22047, CN_COMMAND, nullptr, nullptr));
    // 22047 stores mode 1 and 22048 mode 0. Both are checked because a mode that was already set
    // would prove nothing.
    EXPECT_EQ(viewMode(), 1u);
    EXPECT_TRUE(real->GetCommandTarget().OnCmdMsg(22048, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(viewMode(), 0u);
    // The rating selections have no online form.
    CCmdUI rating;
    rating.m_nID = 2077;
    real->GetCommandTarget().OnCmdMsg(2077, CN_UPDATE_COMMAND_UI, &rating, nullptr);
    EXPECT_FALSE(rating.m_bEnabled);
    // With the tree hidden by 21792 the list is the active one.
    real->GetCommandTarget().OnCmdMsg(21792, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(real->GetOnlinePane()->GetTreeBar()->isHidden());
    EXPECT_TRUE(real->GetOnlinePane()->IsListActive());
}

TEST(OnlineFileBrowserLayoutTest, TheStatusTextsCountTheItemsAndDescribeTheSelection)
{
    // The expected texts come from the language bundle, so without it every case would fail for
    // the wrong reason.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // Unloads in a destructor, so the bundle also goes when an ASSERT leaves the test early.
    struct Unload {
        ~Unload() { orquil::lang::UnloadBundle(); }
    } unload;
    const auto onlineFile = [](const std::u16string& path, std::uint64_t size) {
        DirEntryRefCountPtr entry = COnlineEntry::Make(path, false);
        OnlineEntryFigures figures;
        figures.fileSize = size;
        figures.pageCount = 1;
        figures.width = 4000;
        figures.height = 3000;
        figures.bitDepth = 24;
        // The cast holds because COnlineEntry::Make made this entry. The figures end up in the
        // texts: 4000, 3000 and 24 give "4000x3000x24b".
        static_cast<COnlineEntry*>(entry.GetEntryOrNull())->SetKnownFigures(figures);
        return entry;
    };
    // Sixty characters are the longest name shown whole. With one more, the name is cut to 56 and
    // "..." is added.
    const std::u16string sixty(60, u'n');
    // Only an item in a folder waits to be embedded.
    const DirEntryRefCountPtr folder = LocalEntry(u"/p", true);
    // 59 characters and the star make exactly 60, so the name stays whole. In the entry below, 60
    // and the star make 61, and the name is cut to 55 before "...*": the star is never what gets
    // cut.
    const DirEntryRefCountPtr edited = LocalEntry(u"/p/" + std::u16string(59, u'e'), false, folder);
    edited->GetAsset()->SetEmbedPending(true);
    const DirEntryRefCountPtr editedLong = LocalEntry(u"/p/" + sixty, false, folder);
    editedLong->GetAsset()->SetEmbedPending(true);

    // The date kind picks the label of the third text: 0 gives "Modified", 4 gives "Date taken".
    // In the last case the folder is left out of the count and the size: two files of 1024 bytes
    // make "2 files selected (2.0 KB)" though three entries are selected.
    struct Case {
        const char* what;
        int count;
        std::u16string scope;
        std::vector<DirEntryRefCountPtr> selected;
        int dateKind;
        std::vector<QString> expected; // texts 0 to 4; a null text is not compared
    } const cases[] = {
        {"one online picture", 3, u"1.2 MB", {onlineFile(u"//online/a.jpg", 2048)}, 0,
         {QStringLiteral("3 items (1.2 MB)"), QStringLiteral("a.jpg"),
          QStringLiteral("2.0 KB, Modified: (not in the catalogue)"), QStringLiteral("4000x3000x24b"), QString()}},
        {"a single item, date taken", 1, u"", {onlineFile(u"//online/b.jpg", 2048)}, 4,
         {QStringLiteral("1 item"), QStringLiteral("b.jpg"), QStringLiteral("2.0 KB, Date taken: (not in the catalogue)")}},
        {"sixty characters stay whole", 2, u"", {onlineFile(u"//online/" + sixty, 1)}, 1,
         {QStringLiteral("2 items"), QString::fromStdU16String(sixty)}},
        {"sixty-one are cut", 2, u"", {onlineFile(u"//online/" + sixty + u"x", 1)}, 2,
         {QStringLiteral("2 items"), QString(56, QLatin1Char('n')) + QStringLiteral("...")}},
        {"an edited entry keeps its star", 2, u"", {edited}, 0,
         {QStringLiteral("2 items"), QString(59, QLatin1Char('e')) + QStringLiteral("*")}},
        {"a long edited name is cut before the star", 2, u"", {editedLong}, 0,
         {QStringLiteral("2 items"), QString(55, QLatin1Char('n')) + QStringLiteral("...*")}},
        {"several: the files' count and size", 5, u"", {onlineFile(u"//online/c.jpg", 1024), onlineFile(u"//online/d.jpg", 1024), COnlineEntry::Make(u"//online/F", true)}, 0,
         {QStringLiteral("5 items"), QStringLiteral("2 files selected (2.0 KB)"), QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnlineSelectionInfo info;
        info.count = c.count;
        info.scopeText = c.scope;
        for (const DirEntryRefCountPtr& entry : c.selected)
            info.selected.Add(entry);
        info.focused = c.selected.front();
        const QStringList texts = SelectionTexts(info, c.dateKind);
        // The result has five texts even where some are empty; the loop below indexes it, so a
        // shorter list must stop the test here.
        ASSERT_EQ(texts.size(), 5);
        // A case may list fewer than five texts, and the rest go unchecked. A null QString() is
        // skipped as well, while QStringLiteral("") is empty but not null and so demands an empty
        // text.
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            if (!c.expected[i].isNull())
                EXPECT_EQ(texts[static_cast<int>(i)], c.expected[i]) << "text " << i;
    }
    // Nothing focused and nothing selected: the count only.
    OnlineSelectionInfo none;
    none.count = 0;
    // The four empty texts are still there, so each status bar pane has a text to take and none
    // keeps an older one.
    EXPECT_EQ(SelectionTexts(none, 0), QStringList({QStringLiteral("0 items"), {}, {}, {}, {}}));
}

// The online root stands in the status bar under the account's display name, as in the tree; any
// other entry under its own name.
TEST_F(OnlineFileBrowserViewTest, TheStatusBarNamesTheOnlineRootByTheAccount)
{
    // The root is recognised by its path, so the entry is made from the path the model itself
    // gives.
    const DirEntryRefCountPtr root = COnlineEntry::Make(model.GetRootPath(), true);
    const DirEntryRefCountPtr folder = COnlineEntry::Make(model.GetRootPath() + u"/Trips", true);
    EXPECT_EQ(view->GetEntryDisplayPath(root), u"Alice");
    EXPECT_EQ(view->GetEntryDisplayPath(folder), u"Trips");
    // No entry gives an empty text, so the caller need not test for null.
    EXPECT_EQ(view->GetEntryDisplayPath(DirEntryRefCountPtr()), u"");

    OnlineSelectionInfo info;
    info.count = 1;
    info.selected.Add(root);
    info.focused = root;
    // SelectionTexts does not look the account up: the caller passes the display name in. Without
    // that argument the entry's own name is used, as the next check shows.
    EXPECT_EQ(SelectionTexts(info, 0, view->GetEntryDisplayPath(root))[1], QStringLiteral("Alice"));
    EXPECT_NE(SelectionTexts(info, 0)[1], QStringLiteral("Alice")) << "the root's own name is the service's folder";
}

// Shown again, the file view puts its own panes into the status bar, even when no list can tell a
// selection: the web view's account figures and page progress do not stay.
TEST_F(OnlineFileBrowserViewTest, ShownAgainTheViewTakesTheStatusBarFromTheWebView)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // The bar asks for the mode through the lambda each time, so setting this variable switches
    // between the web view, 0, and the file view, 1. It is declared before the bar that refers to
    // it, and the bar before the view that keeps a pointer to it.
    int mode = 0;
    model.signedIn = true;
    OnlineStatusBar bar(nullptr, model, [&] { return mode; });
    SelectionView shown(nullptr, options.get(), model, nullptr, &bar, nullptr);
    shown.focus = IOnlineFileBrowserHost::kOnlinePane;
    mode = 1;
    // SendMessage returns only when the view has handled the message, so the bar can be read on
    // the next line without pumping events.
    SendMessageW(shown.GetSafeHwnd(), WM_ONLINE_STATUS_SELECTION, 0, 0);
    const QStringList selection = bar.GetPaneTexts();
    ASSERT_FALSE(selection.isEmpty());

    mode = 0;
    bar.UpdateAccountInfo();
    // Brings up the progress bar, so that its absence at the end really shows that the view took
    // it away.
    bar.SetPageProgress(10, 100);
    const QStringList account = bar.GetPaneTexts();
    ASSERT_EQ(account.size(), 3);
    mode = 1;
    // With no focused pane there is no list to ask for a selection, so the view has to fall back
    // on the texts it gave last.
    shown.focus = IOnlineFileBrowserHost::kNoFocus;
    SendMessageW(shown.GetSafeHwnd(), WM_ONLINE_STATUS_SELECTION, 0, 0);
    EXPECT_EQ(bar.GetPaneTexts(), selection) << "the texts the view gave last";
    // The bar itself is never shown here, so isVisible would be false in any case; isVisibleTo
    // asks whether the progress bar would show if the status bar did.
    EXPECT_FALSE(bar.findChild<QProgressBar*>()->isVisibleTo(&bar));
}

// Syncing and managing pairs depend on the signed-in state alone, while upload and download also
// need something chosen. That is why the last two stay off after signing in.
TEST_F(OnlineFileBrowserViewTest, TheFramesTransferAndSyncCommandsReachTheView)
{
    view->InstallCommandRouting(nullptr);
    // Asks through the command target, the way a menu or toolbar does before it shows the item.
    const auto enabled = [&](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        view->GetCommandTarget().OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled != FALSE;
    };
    EXPECT_FALSE(enabled(ID_ONLINE_SYNC_ALL));
    EXPECT_FALSE(enabled(ID_ONLINE_MANAGE_SYNC));
    model.signedIn = true;
    EXPECT_TRUE(enabled(ID_ONLINE_SYNC_ALL));
    EXPECT_TRUE(enabled(ID_ONLINE_MANAGE_SYNC));
    EXPECT_FALSE(enabled(ID_ONLINE_UPLOAD));   // no local pane with the focus
    EXPECT_FALSE(enabled(ID_ONLINE_DOWNLOAD)); // nothing chosen online
    int shown = 0;
    // The hook stands for the window the command would open; counting the calls also catches one
    // that is opened twice.
    view->SetTransferStatusHook([&] { ++shown; });
    EXPECT_TRUE(view->GetCommandTarget().OnCmdMsg(ID_ONLINE_TRANSFER_STATUS, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(shown, 1);
}

// The drop carries an encoded block of paths, not nodes. The view decodes it, looks each path up
// in the model's data tree and passes the nodes it found to DownloadNodes with the folder that was
// dropped on.
TEST_F(OnlineFileBrowserViewTest, OnlineItemsDroppedOnAFolderOfTheFamilysBrowserAreDownloadedIntoThatFolder)
{
    const OnlineNodePtr trips = model.AddFolder(model.GetDataTree().GetRoot(), u"Trips");
    const OnlineNodePtr photo = model.AddFolder(trips, u"a.jpg", false);
    // The folder dropped on, not the one the local list shows.
    view->target = LocalEntry(u"/home/alice/Pictures", true);
    const DirEntryRefCountPtr folder = LocalEntry(u"/home/alice/Trips", true);
    // The encoded bytes can contain zeros, so the length is passed along. QByteArray copies them
    // here, which it must, as the string ends with the lambda.
    const auto block = [](const std::vector<OnlineClipboardFileItem>& items) {
        const std::string bytes = EncodeOnlineItems(items);
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    };
    // A file, a folder and a path the data tree does not have; the last must drop out without
    // spoiling the other two.
    const QByteArray good = block({{photo->GetPath(), false}, {trips->GetPath(), true}, {u"//elsewhere/x.jpg", false}});
    IOnlineTransferTarget& transfers = *view;

    // The check and the download are tested apart: the download has to refuse by itself and not
    // count on the caller having asked first.
    EXPECT_FALSE(transfers.IsOnlineDownloadTarget(folder)); // signed out
    EXPECT_FALSE(transfers.DownloadOnlineItemsToFolder(good, folder));
    EXPECT_TRUE(view->downloaded.empty());
    model.signedIn = true;
    EXPECT_TRUE(transfers.IsOnlineDownloadTarget(folder));
    EXPECT_FALSE(transfers.IsOnlineDownloadTarget(LocalEntry(u"/home/alice/a.jpg", false))) << "a file takes none";
    // Folders that hold no files of their own take none either.
    const struct {
        const char* name;
        std::int32_t kind;
    } collections[] = {{"the computer", kEntryComputer},    {"the offline media", kEntryOfflineMedia},
                       {"the favourites", kEntryFavorites}, {"the private folder's root", kEntryPrivateRoot},
                       {"the libraries", kEntryLibraries}};
    for (const auto& c : collections) {
        // All of these carry an ordinary folder path and the folder flag; only the entry kind
        // tells that they hold no files of their own.
        const DirEntryRefCountPtr collection =
            MakeDirEntry(std::make_shared<CAsset>(u"/home/alice/Collection", DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                                  nullptr, true, false),
                         {}, nullptr, c.kind);
        EXPECT_FALSE(transfers.IsOnlineDownloadTarget(collection)) << c.name;
    }

    // Only what the family's data tree knows goes.
    ASSERT_TRUE(transfers.DownloadOnlineItemsToFolder(good, folder));
    const std::vector<std::u16string> expected = {photo->GetPath() + u" -> /home/alice/Trips",
                                                  trips->GetPath() + u" -> /home/alice/Trips"};
    EXPECT_EQ(view->downloaded, expected);

    // A block cut short, or one of the root alone, brings nothing.
    view->downloaded.clear();
    // The length is given because the literal has a zero byte in it; without it the array would
    // end there.
    EXPECT_FALSE(transfers.DownloadOnlineItemsToFolder(QByteArray("\x41\x00\x42", 3), folder));
    // The root is known to the data tree, so it is refused for being the root and not for being
    // unknown.
    EXPECT_FALSE(transfers.DownloadOnlineItemsToFolder(block({{model.GetDataTree().GetRoot()->GetPath(), true}}), folder));
    EXPECT_TRUE(view->downloaded.empty());
}

namespace {

// Both panes must open the page through the same hook, each from its own selected row.
TEST_F(OnlineFileBrowserViewTest, TheTreeAndListShareCommandsOpenTheFolderPage)
{
    ASSERT_TRUE(view->CreatePanes());
    std::vector<std::u16string> opened;
    view->SetSharePageHook([&](const std::u16string& path) { opened.push_back(path); });
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    const OnlineNodePtr trips = model.AddFolder(root, u"Trips");
    // Makes the root the current folder, so the list shows the root's children.
    model.BrowseFolder(root, true, false, true);
    COnlineFolderTreeCtrl* tree = view->GetOnlinePane()->GetTree();
    COnlineFileListCtrl* list = view->GetOnlinePane()->GetList();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    // The tree must be expanded to have an item for Trips that can be looked up and selected.
    tree->Expand(tree->GetRootItem(), TVE_EXPAND);
    // AddFolder changed the model's tree; this tells the panes about it from a worker, as a
    // finished request would. Joining ends the worker, but the panes take the change in the event
    // loop, so the wait below is still needed.
    model.FromWorker([root, trips](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenAdded(root, {trips}, 1, 0); });
    model.JoinWorkers();
    // Waits for both panes, since the commands below use a row of each.
    ASSERT_TRUE(PumpUntil([&] { return tree->GetItemForDataNode(trips) != nullptr && list->GetRowCount() == 1; }));

    tree->Select(tree->GetItemForDataNode(trips), TVGN_CARET);
    tree->RunCommand(kCmdOnlineShare);
    list->SelectItem(0);
    list->RunCommand(kCmdSharePage);
    EXPECT_EQ(opened, (std::vector<std::u16string>{trips->GetPath(), trips->GetPath()}));
}

// The pair is stored in the options by its paths, while the commands start from an online folder:
// the view has to find the pair from the folder's online path. The pair's online side and the
// folder added below are both "Trips" for that reason.
TEST_F(OnlineFileBrowserViewTest, TheListAndTreeSyncCommandsEditAndRemoveTheFoldersPairAfterAsking)
{
    AddSyncFolder(u"/home/alice/Trips");
    ASSERT_TRUE(view->CreatePanes());
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    const OnlineNodePtr trips = model.AddFolder(root, u"Trips");
    model.BrowseFolder(root, true, false, true);
    COnlineFolderTreeCtrl* tree = view->GetOnlinePane()->GetTree();
    COnlineFileListCtrl* list = view->GetOnlinePane()->GetList();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    tree->Expand(tree->GetRootItem(), TVE_EXPAND);
    model.FromWorker([root, trips](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenAdded(root, {trips}, 1, 0); });
    model.JoinWorkers();
    ASSERT_TRUE(PumpUntil([&] { return tree->GetItemForDataNode(trips) != nullptr && list->GetRowCount() == 1; }));
    // Counts the pairs under a lock that ends with the call, so that the commands between the
    // counts can change the list.
    const auto pairs = [&] {
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        std::vector<std::int32_t> ids;
        return guard.Lock()->GetSyncList().GetIds(ids);
    };

    list->SelectItem(0);
    CCmdUI ui;
    ui.m_nID = kCmdEditSync;
    EXPECT_TRUE(list->UpdateCommand(kCmdEditSync, &ui));
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_TRUE(ui.m_bTextChanged) << "a single folder's command reads as its settings (22216)";
    EXPECT_EQ(ui.m_text, orquil::lang::LoadString(22216));

    // Sync settings open the folder's own pair.
    QString shownLocal;
    // Notes the local path the dialog opens with and then cancels, so the pair is unchanged for
    // the removal steps. Had another kind of dialog come up, the text would stay empty and the
    // check fail.
    view->SetDialogRunner([&](QDialog& dialog) {
        if (auto* pair = dynamic_cast<COnlineSyncFolderDlg*>(&dialog))
            shownLocal = pair->GetLocalEdit()->text();
        return static_cast<int>(QDialog::Rejected);
    });
    list->RunCommand(kCmdEditSync);
    EXPECT_EQ(shownLocal, QStringLiteral("/home/alice/Trips"));

    // Removing asks first, from the list and from the tree alike; No keeps the pair.
    std::vector<std::u16string> asked;
    // The hook refers to this variable, so setting it to true later changes the answer without a
    // new hook.
    bool agree = false;
    view->SetConfirmHook([&](const std::u16string& path) {
        asked.push_back(path);
        return agree;
    });
    list->RunCommand(kCmdRemoveSync);
    tree->Select(tree->GetItemForDataNode(trips), TVGN_CARET);
    tree->RunCommand(kCmdOnlineRemoveSync);
    // The question names the local path, though both commands started from the online folder. Two
    // equal entries show that each pane asked once.
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"/home/alice/Trips", u"/home/alice/Trips"}));
    EXPECT_EQ(pairs(), 1u);

    agree = true;
    list->RunCommand(kCmdRemoveSync);
    EXPECT_EQ(pairs(), 0u);
    // The third question shows that the successful removal asked as well, and did not rest on the
    // earlier answers.
    EXPECT_EQ(asked.size(), 3u);
}

} // namespace

namespace {

// Moves a pair from one online folder to another through its dialog, then checks the stored record
// and the change that the panes are told about.
TEST_F(OnlineFileBrowserViewTest, AnOnlineFoldersSyncSettingsOpenItsOwnPairAndStoreIt)
{
    AddSyncFolder(u"/home/alice/Trips");
    const OnlineNodePtr trips = model.AddFolder(model.GetDataTree().GetRoot(), u"Trips");
    const OnlineNodePtr year = model.AddFolder(trips, u"2015");
    // The folder's row hears of its new state: its parent is told that it changed.
    struct Changes : Observer {
        bool Update(Observable*, void* hint) override
        {
            // Other hints come to the same observer; those that are no online change give null and
            // are passed over, as are changes with another code.
            if (const COnlineChangeParms* change = AsOnlineChange(hint); change && change->GetCode() == OCP_NODECHANGED)
                for (const OnlineNodePtr& node : change->Nodes)
                    nodes.push_back(node.Get());
            return true;
        }
        // Plain addresses, kept only to compare identity; they are not dereferenced.
        std::vector<const void*> nodes;
    } changes;
    // Added after the folders were made, so their creation is not among the recorded changes.
    model.GetNotifier().AddObserver(&changes);
    QString shownLocal;
    view->SetDialogRunner([&](QDialog& dialog) {
        auto* pair = dynamic_cast<COnlineSyncFolderDlg*>(&dialog);
        if (!pair)
            return static_cast<int>(QDialog::Rejected);
        shownLocal = pair->GetLocalEdit()->text();
        // The dialog takes the path with a backslash, as it is shown to the user; the record below
        // must hold "Trips/2015" with a slash.
        pair->GetOnlineEdit()->setText(QStringLiteral("Trips\\2015"));
        pair->accept();
        // Returns what accept left as the result, so an entry the dialog turned down would reach
        // the view as a cancel.
        return pair->result();
    });
    // The local path is left empty, so the pair has to be found by the online folder alone.
    EXPECT_TRUE(view->EditSyncPair({}, trips->GetPath()));
    EXPECT_EQ(shownLocal, QStringLiteral("/home/alice/Trips"));
    auto ref = options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    // A reference into the guarded options: the guard has to live as long as the list is used.
    const COnlineSyncList& list = guard.Lock()->GetSyncList();
    const std::uint32_t id = list.FindByLocalPath(u"/home/alice/Trips");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(list.GetRecord(id)->OnlinePath, u"Trips/2015");
    // The observer is a local of this test and must be off the notifier before it goes out of
    // scope.
    model.GetNotifier().RemoveObserver(&changes);
    // Exactly one node in one change: the folder the pair now points to. Compared by address, so
    // another node with the same path would not do.
    EXPECT_EQ(changes.nodes, std::vector<const void*>{year.Get()});
}

} // namespace
