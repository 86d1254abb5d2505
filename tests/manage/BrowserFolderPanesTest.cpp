// The Manage frame's favourites and private-folder panes: each shows its tree over the frame's
// roots, and the private folder's commands follow its lock state in the frame and the pane.

#include "BrowserFrameTestSupport.h"
#include "browser/CFavoritesTreeCtrl.h"
#include "browser/CFileListController.h"
#include "browser/CFolderTreeCtrl.h"
#include "browser/CPrivateFolderDialogs.h"
#include "browser/CViewPane2.h"
#include "browser/TreeStates.h"
#include "filemodel/CAsset.h"
#include "filemodel/folders/ArchiveServices.h"
#include "filemodel/folders/CPrivateFolderRoot.h"
#include "manage/CFramePaneBar.h"
#include "manage/CImageBasketBar.h"
#include "manage/ModeHandOverState.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/COrquilToolBar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <thread>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Runs the Qt event loop until done() holds. The condition is tested before events are handled, so
// one that already holds returns at once, and it is asked again on each pass, so a caller may let
// it store what it found. Returns false once 30 seconds have passed, which callers turn into a
// failed ASSERT instead of a hang.
bool PumpFor(const std::function<bool()>& done)
{
    // The steady clock keeps the limit right even if the system time is set while the test waits.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // The short sleep gives worker threads time to post their results without this loop taking
        // a whole core.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// UTF-8 text lets the tests compare with plain literals and lets a failed expectation print
// something readable.
std::string Text(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

/// The panes' trees need the bundle's names of the favourites and private-folder roots.
class BrowserFolderPanes : public BrowserFrameFixture {
protected:
    // Loaded once for the suite, not for each test. A fixture derived from this one inherits both
    // functions, so its own suite loads and unloads the bundle again.
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }
};

TEST_F(BrowserFolderPanes, ANewShortcutFromTheFavouritesPaneIsMadeThroughTheProgramsWizard)
{
    // Declared before the data manager whose catalogue lies in it: locals go in reverse order, so
    // the manager is gone before its folder is.
    orquil::test::ScopedTempDir folder;
    std::unique_ptr<CDataManager> data = MakeFrameDataManager(folder.path() / "Catalog");
    // The loop below reaches just the managers the host already holds, so one is made first. Its
    // data side is then in place before the frame is opened.
    host.GetOrCreateDataManager(host.basePath, 0, 0);
    for (auto& [path, manager] : host.managers)
        manager->dataSide = data.get();
    const fs::path trips = folder.path() / "Trips";
    fs::create_directories(trips);
    WriteFile(trips / "a.jpg", "a");
    // The favourites live on disk in the folder of the app data root, so a link put there before
    // the frame opens turns up as a row of the favourites tree.
    const fs::path favourites(orquil::text::Utf16ToUtf8(data->GetAppDataRoot()->GetPath(false)));
    fs::create_directories(favourites);
    // The link is named Trips.lnk but its row is looked for as "Trips" below: the tree shows the
    // name without the extension.
    fs::create_directory_symlink(trips, favourites / "Trips.lnk");
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    // Answers for the user: it fills in the target and returns true, as an accepted choice does.
    // The chooser is set on the class and this one refers to a local path, so it has to be emptied
    // again before the test returns.
    CBrowser::SetShortcutTargetChooser([&](QWidget*, std::u16string& target) {
        target = (trips / "a.jpg").u16string();
        return true;
    });
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    auto* bar = dynamic_cast<CFavoritesTreeBar*>(browser->GetPane(ID_PANE_FAVORITES));
    ASSERT_NE(bar, nullptr);
    CFavoritesTreeCtrl* tree = bar->GetFavoritesTreeCtrl();
    bar->show();
    ASSERT_TRUE(PumpFor([&] { return tree->GetRootItem() != nullptr; }));
    HTREEITEM top = tree->GetRootItem();
    tree->Expand(top, TVE_EXPAND);
    HTREEITEM item = nullptr;
    // The children arrive some time after the expand, so each pass looks through the rows there
    // are by then. The match is kept in item, which outlives the lambda, and ends both the loop
    // and the wait.
    ASSERT_TRUE(PumpFor([&] {
        for (HTREEITEM i = tree->GetChildItem(top); i && !item; i = tree->GetNextSiblingItem(i))
            if (Text(tree->GetItemText(i)) == "Trips")
                item = i;
        return item != nullptr;
    }));
    // The caret decides which folder the pane's file command works on, so it has to be on Trips
    // before the command is asked about or run.
    tree->Select(item, TVGN_CARET);
    ASSERT_TRUE(bar->FileOperations().Can(2026));
    bar->FileOperations().Run(2026);
    CBrowser::SetShortcutTargetChooser({});
    EXPECT_TRUE(prompts.Questions().empty()) << "no \"not supported\" box";
    // The selected row stands for a link in the favourites, yet the new shortcut has to appear in
    // the folder the link leads to, not beside the link.
    EXPECT_TRUE(fs::is_symlink(trips / "New Shortcut.lnk"));
    std::error_code error;
    // With an error code, a link that cannot be read gives an empty path, so the expectation fails
    // instead of an exception ending the test.
    EXPECT_EQ(fs::read_symlink(trips / "New Shortcut.lnk", error), trips / "a.jpg");
    CloseFrame(browser);
    // The host's managers hold a plain pointer to the local data manager and outlive this test's
    // body. It is cleared after the frame is closed, when the frame no longer needs it, and before
    // data is destroyed.
    for (auto& [path, manager] : host.managers)
        manager->dataSide = nullptr;
}

TEST_F(BrowserFolderPanes, FavouritesAndPrivateFolderPanesShowTheirTreesAndCommandsFollowTheLock)
{
    // Set before the frame is opened, so the answer is already in place while the frame builds its
    // panes.
    CBrowser::SetPrivateFolderCheck([] { return true; });
    orquil::test::ScopedTempDir folder;
    std::unique_ptr<CDataManager> data = MakeFrameDataManager(folder.path() / "Catalog");
    host.GetOrCreateDataManager(host.basePath, 0, 0);
    for (auto& [path, manager] : host.managers)
        manager->dataSide = data.get();
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    auto* favourites = dynamic_cast<CFavoritesTreeBar*>(browser->GetPane(ID_PANE_FAVORITES));
    ASSERT_NE(favourites, nullptr);
    CFavoritesTreeCtrl* favouritesTree = favourites->GetFavoritesTreeCtrl();
    ASSERT_NE(favouritesTree, nullptr);
    favourites->show();
    ASSERT_TRUE(PumpFor([&] { return favouritesTree->GetRootItem() != nullptr; }));
    EXPECT_EQ(Text(favouritesTree->GetItemText(favouritesTree->GetRootItem())), Text(orquil::lang::LoadString(17159)));
    // No sibling means the favourites root is the one row at the top level.
    EXPECT_EQ(favouritesTree->GetNextSiblingItem(favouritesTree->GetRootItem()), nullptr);

    CPrivateFolderTreeBar* privateBar = browser->GetPrivateFolderBar();
    ASSERT_NE(privateBar, nullptr);
    CPrivateFolderTreeCtrl* privateTree = privateBar->GetPrivateTreeCtrl();
    ASSERT_NE(privateTree, nullptr);
    privateBar->show();
    ASSERT_TRUE(PumpFor([&] { return privateTree->GetRootItem() != nullptr; }));
    EXPECT_TRUE(privateTree->GetItemEntry(privateTree->GetRootItem())->IsPrivateFolderRoot());

    // Locked: open and create are offered, close is not, in the frame and on the pane's tool bar.
    struct Case {
        UINT command;
        bool enabled;
    };
    for (const Case& c : {Case{CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER, true},
                          Case{CPrivateFolderTreeCtrl::PFT_UNLOCKPRIVATEFOLDER, true},
                          Case{CPrivateFolderTreeCtrl::PFT_CLOSEPRIVATEFOLDER, false}}) {
        // Starts as the opposite of what is expected, so a handler that reports success but leaves
        // the flag alone fails the test. For the open command it starts false and must come back
        // true.
        bool enabled = !c.enabled;
        EXPECT_TRUE(browser->UpdateCommandState(static_cast<int>(c.command), enabled)) << c.command;
        EXPECT_EQ(enabled, c.enabled) << c.command;
    }
    COrquilToolBar* toolBar = privateBar->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    ASSERT_NE(toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER)), nullptr);
    // The tool bar keeps its own button states, so they are checked apart from the frame's answers
    // above.
    EXPECT_TRUE(toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER))->isEnabled());
    EXPECT_FALSE(toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_CLOSEPRIVATEFOLDER))->isEnabled());
    EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    CloseFrame(browser);
    for (auto& [path, manager] : host.managers)
        manager->dataSide = nullptr;
}

TEST_F(BrowserFolderPanes, TheFavouritesPaneGivesItsCurrentFolderToTheFileCommands)
{
    orquil::test::ScopedTempDir folder;
    std::unique_ptr<CDataManager> data = MakeFrameDataManager(folder.path() / "Catalog");
    host.GetOrCreateDataManager(host.basePath, 0, 0);
    for (auto& [path, manager] : host.managers)
        manager->dataSide = data.get();
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    // Qt gives a widget the keyboard focus just while its window is the active one, so without
    // this the setFocus below could have no effect.
    QApplication::setActiveWindow(browser);
    auto* favourites = dynamic_cast<CFavoritesTreeBar*>(browser->GetPane(ID_PANE_FAVORITES));
    ASSERT_NE(favourites, nullptr);
    CFavoritesTreeCtrl* tree = favourites->GetFavoritesTreeCtrl();
    ASSERT_NE(tree, nullptr);
    favourites->show();
    ASSERT_TRUE(PumpFor([&] { return tree->GetRootItem() != nullptr; }));
    // The root must have arrived first: the wait above guarantees that there is an item to put the
    // caret on.
    tree->Select(tree->GetRootItem(), TVGN_CARET);
    tree->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // The frame works out which pane its file commands serve from the focus. If this were the file
    // list, the command state below would be tested on the wrong source.
    ASSERT_EQ(browser->GetFileCommandPane(), kPaneFavorites);
    // Go to File takes the pane's one folder (the scope is no single folder here); with nothing
    // from the pane it would stay off.
    ASSERT_FALSE(tree->GetCurrentEntry().IsNull());
    bool enabled = false;
    EXPECT_TRUE(browser->UpdateCommandState(2064, enabled));
    EXPECT_TRUE(enabled);
    CloseFrame(browser);
    for (auto& [path, manager] : host.managers)
        manager->dataSide = nullptr;
}

TEST_F(BrowserFolderPanes, TheFavouritesAndPrivateFolderPanesGiveBackTheirTreeState)
{
    CBrowser::SetPrivateFolderCheck([] { return true; });
    orquil::test::ScopedTempDir folder;
    std::unique_ptr<CDataManager> data = MakeFrameDataManager(folder.path() / "Catalog");
    host.GetOrCreateDataManager(host.basePath, 0, 0);
    for (auto& [path, manager] : host.managers)
        manager->dataSide = data.get();
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    struct Case {
        const char* name;
        CFavoritesTreeBar* pane;
        int key;
    };
    // The private folder's bar is also a CFavoritesTreeBar, so one set of steps serves both panes,
    // each with the key under which the frame keeps its tree state.
    for (const Case& c :
         {Case{"favourites", dynamic_cast<CFavoritesTreeBar*>(browser->GetPane(ID_PANE_FAVORITES)),
               orquil::browser::kFavoritesTreeState},
          Case{"private folder", browser->GetPrivateFolderBar(), orquil::browser::kPrivateFolderTreeState}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.pane, nullptr);
        CFavoritesTreeCtrl* tree = c.pane->GetFavoritesTreeCtrl();
        ASSERT_NE(tree, nullptr);
        c.pane->show();
        ASSERT_TRUE(PumpFor([&] { return tree->GetRootItem() != nullptr; }));
        // A caret is needed before the capture, or the state would have none to give back.
        tree->Select(tree->GetRootItem(), TVGN_CARET);
        std::unique_ptr<FolderTreeStateBase> captured = c.pane->GetTreeState();
        ASSERT_NE(captured, nullptr);
        EXPECT_TRUE(captured->IsValid());
        EXPECT_FALSE(captured->GetCaret().IsNull());

        // The caret moved away comes back with the frame's saved state, as after the viewer.
        orquil::browser::IBrowseStateHost& frameState = browser->GetBrowseStateHost();
        // This capture goes through the frame by key, while the one above asked the pane itself,
        // so both ways of getting the state are covered.
        const std::shared_ptr<orquil::browser::TreeState> saved = frameState.CaptureTreeState(c.key);
        ASSERT_NE(saved, nullptr);
        tree->Select(nullptr, TVGN_CARET);
        // Proves that the caret is really gone. Otherwise the wait after the restore would succeed
        // without anything having been restored.
        ASSERT_EQ(tree->GetSelectedItem(), nullptr);
        frameState.ApplyTreeState(c.key, *saved);
        // Polled, because the tree may put the caret back after the call has returned.
        EXPECT_TRUE(PumpFor([&] { return tree->GetSelectedItem() == tree->GetRootItem(); }));

        // A state that holds no part leaves the private folder's tree as it is.
        if (c.pane == browser->GetPrivateFolderBar()) {
            // A copy is cleared, so the captured state itself stays whole. The tree still has its
            // caret on the root from the restore above, and applying the emptied copy must not
            // take it away.
            std::unique_ptr<FolderTreeStateBase> empty = captured->Clone();
            empty->Clear();
            c.pane->ApplyTreeState(*empty);
            EXPECT_EQ(tree->GetSelectedItem(), tree->GetRootItem());
        }
    }
    CloseFrame(browser);
    for (auto& [path, manager] : host.managers)
        manager->dataSide = nullptr;
}

/// The zip plug-in of the build as the program loads it, and the new password the prompts give.
class BrowserAddToPrivate : public BrowserFolderPanes, public IPrivateFolderPrompts {
protected:
    // Builds the whole scene: plug-in, prompts, photos, data manager and a frame listing two
    // photos. GoogleTest calls TearDown even after a skip or a failed ASSERT here, so the members
    // must be fit for clean-up from any point on.
    void SetUp() override
    {
        BrowserFolderPanes::SetUp();
#ifndef AM_ZIP_PATH
        GTEST_SKIP() << "no zip plug-in in this build";
#else
        const fs::path plugIns = m_plugInFolder.path() / "PlugIns";
        fs::create_directories(plugIns);
        fs::copy_file(AM_ZIP_PATH, plugIns / "AM_Zip.qxm");
        // The plug-in's core library is taken from beside the plug-in in the build and must lie
        // beside the copy too.
        fs::copy_file(fs::path(AM_ZIP_PATH).parent_path() / "AM_ZipCore.so", plugIns / "AM_ZipCore.so");
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = m_plugInFolder.path().u16string();
        // Init comes before the scan because it supplies the program folder, and the copies lie in
        // PlugIns below that folder.
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_ARCHIVE);
        // Stops here if the scan did not pick up the plug-in, since the private folder's
        // containers are zip archives and later failures would be harder to read.
        ASSERT_TRUE(ThePlugInManager().IsArchiveExtension(u"zip"));
        // The hosts in place before are kept so that TearDown can put them back. The new ones are
        // members of, or are, this fixture and must not stay installed after it.
        m_previousHost = SetArchivePlugInHost(&m_host);
        m_previousPrompts = SetPrivateFolderPrompts(this);
        CBrowser::SetPrivateFolderCheck([] { return true; });
        fs::create_directories(Photos());
        // Each file's content names the file, "picture a.jpg" for a.jpg, so a restored picture can
        // be told from the other one.
        for (const char* name : {"a.jpg", "b.jpg"})
            WriteFile(Photos() / name, std::string("picture ") + name);
        m_manager = MakeFrameDataManager(m_dir.path() / "Catalog");
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
        // The data side is joined after the frame was opened, unlike in the tests above. Panes
        // that fill themselves when the frame is made have therefore not seen this manager, and
        // tests that need them set them up again.
        static_cast<FakeShellDataManager*>(m_browser->GetFrameDataManager())->dataSide = m_manager.get();
        ASSERT_FALSE(ShowFolderItems(*m_browser, *m_manager, Photos(), {"a.jpg", "b.jpg"}).IsNull());
#endif
    }
    // Undoes SetUp from the user down to the used: the frame goes first because it reads from
    // m_manager, then the manager, then the hooks, and the plug-in manager after those that may
    // call on it. After a skip the browser is null and is passed over.
    void TearDown() override
    {
        if (m_browser)
            CloseFrame(m_browser);
        m_manager.reset();
        SetPrivateFolderPrompts(m_previousPrompts);
        SetArchivePlugInHost(m_previousHost);
        ThePlugInManager().Shutdown();
        BrowserFolderPanes::TearDown();
    }
    // Gives a fixed password without a dialog, so a private folder can be created while the test
    // runs unattended.
    bool AskNewPassword(std::string& password) override
    {
        password = "pw";
        return true;
    }
    // Refuses and leaves both arguments alone. A folder that has been locked therefore stays
    // locked in these tests; they work in the store that was just created.
    bool AskOpenPassword(std::string&, bool&) override
    {
        return false;
    }

    fs::path Photos() const
    {
        return m_dir.path() / "photos";
    }
    // Finds the entry by the last part of its path and selects it by its unique id, so its place
    // in the list does not matter. A name that is not listed selects nothing and reports no
    // failure; a test that depends on it has to check the result.
    void Select(const char* name)
    {
        CDirRefTable all;
        m_browser->GetFileListController()->GetEntries(all, true, false);
        for (int i = 0; i < all.GetCount(); ++i)
            if (fs::path(all.GetAt(i)->GetPath()).filename() == name)
                m_browser->GetFileListController()->SelectItemsByID({all.GetAt(i)->GetUniqueID()});
        ProcessEvents();
    }

    /// A new, open store, and no warning before a move (the option is off).
    void OpenStoreWithoutWarning()
    {
        {
            // The block ends the guard's life before the private folder is created, so the options
            // are not held during that work.
            auto guard = m_browser->GetFrameOptions()->GetFileOperationOptions().GetGuard();
            ASSERT_NE(guard.Lock(), nullptr);
            guard.Lock()->SetShowMoveToPrivateFolderWarning(0);
        }
        DirEntryRefCountPtr root = m_manager->GetPrivateFolderRoot();
        ASSERT_FALSE(root.IsNull());
        root->CreatePrivateFolder();
        // A newly created folder is open at once, so no open password is asked for, which these
        // prompts would refuse.
        ASSERT_TRUE(root->IsPrivateFolderUnlocked());
    }

    /// The private folder's containers (not the password's proof).
    static std::vector<fs::path> Containers()
    {
        // Searches all of the test home, so a caller need not know where the containers are kept.
        // A folder that cannot be read ends the walk with what was found so far, and the order is
        // the one the file system gives.
        std::vector<fs::path> found;
        std::error_code error;
        for (fs::recursive_directory_iterator it(TestHome(), error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".zip" && it->path().filename() != "Restore.zip")
                found.push_back(it->path());
        return found;
    }
    /// Shows these entries in the frame's list, as a browse of them would.
    void ShowEntries(const CDirRefTable& items)
    {
        CFileListController& list = *m_browser->GetFileListController();
        // The old groups go first, or the entries shown before would stay beside the new ones. The
        // finish call then stands for the end of a browse that never ran.
        list.GetGroups().RemoveAllGroups();
        list.GetGroups().AddEntriesQuick(items);
        list.OnBrowseFinished(false, false, {}, {});
        ProcessEvents();
    }
    /// Answers the restore dialog with the folder typed (or Cancel for an empty one).
    void AnswerRestore(const QString& folder, QString* proposed)
    {
        // The timer goes once it has answered (a timer holding itself through its own slot would
        // never be freed).
        auto* poll = new QTimer;
        poll->setInterval(2);
        // The folder is copied into the slot because this function returns before the timer fires.
        // The pointer for the proposed text is used later too, so the caller's string must live
        // until the dialog has been answered.
        QObject::connect(poll, &QTimer::timeout, [poll, folder, proposed] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // No dialog is up yet: the timer keeps running and looks again 2 ms later.
            if (!dialog)
                return;
            // Stopped before the dialog is answered, so the same timer cannot answer a second one.
            poll->stop();
            poll->deleteLater();
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                if (edit->property("controlId").toInt() == CRestorePrivateFolderFilesDlg::kFolderId) {
                    // The dialog's own proposal is read before the next step overwrites it.
                    if (proposed)
                        *proposed = edit->text();
                    edit->setText(folder);
                }
            folder.isEmpty() ? dialog->reject() : dialog->accept();
        });
        // The command blocks in the dialog's own event loop, and the timer fires inside that loop.
        // This is why callers must call this function before they run the command.
        poll->start();
    }

    ScopedTempDir m_dir;
    ScopedTempDir m_plugInFolder;
    CManagerArchivePlugInHost m_host{ThePlugInManager()};
    IArchivePlugInHost* m_previousHost = nullptr;
    IPrivateFolderPrompts* m_previousPrompts = nullptr;
    std::unique_ptr<CDataManager> m_manager;
    // Stays null until the frame is open, which is how TearDown knows whether there is one to
    // close.
    CBrowser* m_browser = nullptr;
};

TEST_F(BrowserAddToPrivate, TheSelectionMovesIntoThePrivateFolderWhileTheRestStays)
{
    constexpr UINT FILE_ADDTOPRIVATE = 21261;
    // An ASSERT that fails inside the helper leaves just the helper. This wrapper ends the test as
    // well, so it does not go on without an open store.
    ASSERT_NO_FATAL_FAILURE(OpenStoreWithoutWarning());
    Select("a.jpg");
    bool enabled = false;
    ASSERT_TRUE(m_browser->UpdateCommandState(static_cast<int>(FILE_ADDTOPRIVATE), enabled));
    EXPECT_TRUE(enabled);
    m_browser->ExecuteCommand(FILE_ADDTOPRIVATE);
    ProcessEvents();
    EXPECT_FALSE(fs::exists(Photos() / "a.jpg"));
    EXPECT_TRUE(fs::exists(Photos() / "b.jpg"));
    // The picture went into one new container of the private folder.
    int containers = 0;
    std::error_code error;
    for (const auto& item : fs::recursive_directory_iterator(TestHome(), error))
        if (item.path().extension() == ".zip" && item.path().filename() != "Restore.zip")
            ++containers;
    // The store's Restore.zip is left out of the count, so a newly opened store gives 0 and the
    // one moved picture brings it to 1.
    EXPECT_EQ(containers, 1);
}

TEST_F(BrowserAddToPrivate, TheFolderTreeGivesItsFolderNotTheListsSelection)
{
    constexpr UINT FILE_ADDTOPRIVATE = 21261;
    ASSERT_NO_FATAL_FAILURE(OpenStoreWithoutWarning());
    // Taken before the command runs, so the comparison at the end shows that no container was
    // added.
    const std::vector<fs::path> containers = Containers();
    QApplication::setActiveWindow(m_browser);
    CFolderTreeBar* folders = m_browser->GetFolderTreeBar();
    ASSERT_NE(folders, nullptr);
    folders->show();
    // The tree is given the manager explicitly, because the frame was opened before it had this
    // data.
    folders->ShowFolderTree(m_browser, m_manager.get());
    ProcessEvents();
    CFolderTreeCtrl* tree = folders->GetFolderTreeCtrl();
    ASSERT_NE(tree, nullptr);
    const auto topItem = [&](std::int32_t kind) -> HTREEITEM {
        for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item))
            if (DirEntryRefCountPtr entry = tree->GetItemEntry(item); !entry.IsNull() && entry->GetKind() == kind)
                return item;
        return nullptr;
    };
    // The top rows come in with the event loop, so the offline media root may not be there at
    // first. Selecting a null item later would test nothing.
    ASSERT_TRUE(PumpFor([&] { return topItem(kEntryOfflineMedia) != nullptr; }));
    ASSERT_FALSE(ShowFolderItems(*m_browser, *m_manager, Photos(), {"a.jpg", "b.jpg"}).IsNull());
    Select("a.jpg");
    ASSERT_EQ(m_browser->GetFileListController()->GetSelectedCount(), 1);
    // A right click on the offline media root while the list shows the photos: that root
    // cannot go into the private folder, so the command is off, and run anyway it leaves the
    // list's selected picture where it is.
    tree->SelectDropTarget(topItem(kEntryOfflineMedia));
    tree->setFocus(Qt::OtherFocusReason);
    ProcessEvents();
    ASSERT_EQ(m_browser->GetFileCommandPane(), kPaneFolderTree);
    // Starts true so that the expected false has to come from the handler.
    bool enabled = true;
    ASSERT_TRUE(m_browser->UpdateCommandState(static_cast<int>(FILE_ADDTOPRIVATE), enabled));
    EXPECT_FALSE(enabled);
    // Sent down the command route although the state says off, as a command that reaches the frame
    // by another way would be.
    m_browser->OnCmdMsg(FILE_ADDTOPRIVATE, CN_COMMAND, nullptr, nullptr);
    ProcessEvents();
    EXPECT_TRUE(fs::exists(Photos() / "a.jpg"));
    EXPECT_EQ(Containers(), containers);
    tree->SelectDropTarget(nullptr);
}

TEST_F(BrowserAddToPrivate, ClosingThePrivateFolderTakesItsPicturesOutOfTheBasketAndThePreviews)
{
    DirEntryRefCountPtr root = m_manager->GetPrivateFolderRoot();
    ASSERT_FALSE(root.IsNull());
    root->CreatePrivateFolder();
    ASSERT_TRUE(root->IsPrivateFolderUnlocked());
    // Made by hand with a path below the private root and the root as its parent. No such picture
    // is stored, as belonging to the private folder is what matters here.
    const DirEntryRefCountPtr hidden =
        MakeDirEntry(std::make_shared<CAsset>(root->GetPath() + u"/p.jpg", root, DirEntryRefCountPtr(), m_manager.get(),
                                              false, false),
                     root, m_manager.get());
    // The counterpart: an ordinary picture that must still be in the basket at the end, so
    // emptying the whole basket would not pass.
    const DirEntryRefCountPtr plain = m_manager->GetDirEntryFromPath((Photos() / "b.jpg").u16string(), {});
    ASSERT_FALSE(plain.IsNull());
    CImageBasketBar* basket = m_browser->GetImageBasketBar();
    ASSERT_NE(basket, nullptr);
    basket->Add(hidden);
    basket->Add(plain);
    ASSERT_TRUE(basket->Contains(hidden));
    // The filmstrip's view shows the private picture.
    CViewPane2* view = m_browser->GetFileListController()->GetViewPane();
    ASSERT_NE(view, nullptr);
    view->SetShownEntry(hidden, true);
    ASSERT_FALSE(view->GetShownEntry().IsNull());
    // The close command's road: every frame leaves the private folder, then it is locked.
    // This frame got its data after it was made: its private pane's contents are made here, as
    // a frame made with its data makes them.
    CPrivateFolderTreeBar* privateBar = m_browser->GetPrivateFolderBar();
    ASSERT_NE(privateBar, nullptr);
    privateBar->InitContents(m_browser, m_manager.get());
    CPrivateFolderTreeBar::CloseBrowsedPrivateFolders();
    ProcessEvents();
    EXPECT_FALSE(basket->Contains(hidden));
    EXPECT_TRUE(basket->Contains(plain));
    // Either outcome is right: the view may be empty or may have moved on to another entry, as
    // long as it is not the private one.
    EXPECT_TRUE(view->GetShownEntry().IsNull() || !view->GetShownEntry()->IsSameEntry(hidden))
        << "the view shows the frame's own entry instead";
}

TEST_F(BrowserAddToPrivate, RestoreTakesItemsOutOfThePrivateFolderToTheChosenFolder)
{
    constexpr UINT FILE_ADDTOPRIVATE = 21261;
    constexpr UINT FILE_RESTOREFROMPRIVATE = 21260;
    ASSERT_NO_FATAL_FAILURE(OpenStoreWithoutWarning());
    DirEntryRefCountPtr root = m_manager->GetPrivateFolderRoot();
    bool enabled = true;
    // Items outside the private folder have nothing to restore.
    Select("a.jpg");
    // The flag starts true, so the answer for a picture still in its own folder has to be set to
    // false by the handler.
    ASSERT_TRUE(m_browser->UpdateCommandState(static_cast<int>(FILE_RESTOREFROMPRIVATE), enabled));
    EXPECT_FALSE(enabled);
    m_browser->ExecuteCommand(FILE_ADDTOPRIVATE);
    ProcessEvents();
    ASSERT_FALSE(fs::exists(Photos() / "a.jpg"));
    const std::vector<fs::path> containers = Containers();
    // Exactly one container is needed, since its path is used at the end to ask for the same item
    // again.
    ASSERT_EQ(containers.size(), 1u);

    // The private item as the private folder lists it, shown in the list and selected.
    CPidlHolder list;
    root->CopyPIDL(list);
    const AssetPtr& asset = root->GetAsset();
    ASSERT_TRUE(asset);
    // The folder object is built from the root's own asset, kind and id list, so it lists the
    // store as the private folder itself does. The cast gives null for another kind of folder,
    // which the next check catches.
    const auto folder = std::dynamic_pointer_cast<CVirtualFolder>(
        m_manager->CreateFolderObject(asset->GetSourcePath(), asset->GetStoredPath(), list, root->GetParent(false),
                                      asset->IsArchive(), root->GetKind(), {}));
    ASSERT_TRUE(folder);
    CDirRefTable items;
    ASSERT_TRUE(folder->ListContents(root, items, ListOptions{}, nullptr));
    ASSERT_EQ(items.GetCount(), 1);
    ShowEntries(items);
    Select("a.jpg");
    // Already private: it cannot be added again, only restored.
    ASSERT_TRUE(m_browser->UpdateCommandState(static_cast<int>(FILE_ADDTOPRIVATE), enabled));
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(m_browser->UpdateCommandState(static_cast<int>(FILE_RESTOREFROMPRIVATE), enabled));
    EXPECT_TRUE(enabled);

    // Cancel keeps it in.
    QString proposed;
    // An empty folder makes the helper cancel the dialog, after it has noted the path the dialog
    // proposed.
    AnswerRestore(QString(), &proposed);
    m_browser->ExecuteCommand(FILE_RESTOREFROMPRIVATE);
    ProcessEvents();
    EXPECT_EQ(proposed.toStdString(), Photos().string()) << "the folder it came from";
    EXPECT_FALSE(fs::exists(Photos() / "a.jpg"));

    // OK restores it into the folder chosen, byte for byte, and takes it out of its container.
    const fs::path chosen = m_dir.path() / "restored";
    fs::create_directories(chosen);
    AnswerRestore(QString::fromStdString(chosen.string()), nullptr);
    m_browser->ExecuteCommand(FILE_RESTOREFROMPRIVATE);
    ProcessEvents();
    ASSERT_TRUE(fs::exists(chosen / "a.jpg"));
    // The content written in SetUp must come back unchanged after the way into the container and
    // out again.
    EXPECT_EQ(ReadFile(chosen / "a.jpg"), "picture a.jpg");
    // Its container no longer holds it: there is nothing left to restore.
    EXPECT_EQ(root->RestoreFromPrivateFolder((containers[0] / "a.jpg").u16string(), chosen.u16string()), -5);
    std::error_code error;
    // Runs after the second, refused restore as well, so that attempt must not have left anything
    // in the folder either.
    for (const auto& item : fs::directory_iterator(chosen, error))
        EXPECT_EQ(item.path().filename(), "a.jpg") << "no staging left behind";
}

} // namespace
} // namespace orquil::test
