// The Manage frame's favourites and private-folder panes: each shows its tree over the frame's
// roots, and the private folder's commands follow its lock state in the frame and the pane.

#include "BrowserFrameTestSupport.h"
#include "browser/CFavoritesTreeCtrl.h"
#include "browser/CFileListController.h"
#include "browser/frame/CFramePaneBar.h"
#include "filemodel/folders/ArchiveServices.h"
#include "filemodel/folders/CPrivateFolderRoot.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/COrquilToolBar.h"

#include <QAction>
#include <QApplication>

#include <chrono>
#include <thread>

namespace orquil::test {
namespace {

// Handles events until done() holds, or returns false after 30 seconds. The condition is tested
// first, so the limit is looked at only while it still fails.
bool PumpFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Converts to UTF-8 in a std::string, which gtest compares and prints as readable text when a
// check fails.
std::string Text(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

/// The panes' trees need the bundle's names of the favourites and private-folder roots.
class BrowserFolderPanes : public BrowserFrameFixture {
protected:
    // Runs once per suite rather than per test. BrowserAddToPrivate inherits both static
    // functions, so its suite loads and unloads the bundle for itself.
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }
};

TEST_F(BrowserFolderPanes, FavouritesAndPrivateFolderPanesShowTheirTreesAndCommandsFollowTheLock)
{
    // The check belongs to the class and not to one browser, so it can be set before the frame is
    // opened.
    CBrowser::SetPrivateFolderCheck([] { return true; });
    orquil::test::ScopedTempDir folder;
    std::unique_ptr<CDataManager> data = MakeFrameDataManager(folder.path() / "Catalog");
    // Asks for the manager before the frame opens, so that the loop below can link it to the data
    // manager while no pane exists yet.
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
    // Handles events until the root item is there; reading its text straight after show() could
    // meet an empty tree.
    ASSERT_TRUE(PumpFor([&] { return favouritesTree->GetRootItem() != nullptr; }));
    EXPECT_EQ(Text(favouritesTree->GetItemText(favouritesTree->GetRootItem())), Text(orquil::lang::LoadString(17159)));
    // No sibling means that the favourites root is the only item at the top level.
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
        // Starts as the opposite of what is expected, so a call that leaves the flag untouched
        // fails. For the close command it starts as true and has to come back false.
        bool enabled = !c.enabled;
        // The return value and the flag are separate answers: the first says that the frame knows
        // the command, the second whether it is offered now.
        EXPECT_TRUE(browser->UpdateCommandState(static_cast<int>(c.command), enabled)) << c.command;
        EXPECT_EQ(enabled, c.enabled) << c.command;
    }
    COrquilToolBar* toolBar = privateBar->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    ASSERT_NE(toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER)), nullptr);
    // Reads the same lock state from the pane's own buttons, which have to agree with the frame's
    // answers above.
    EXPECT_TRUE(toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER))->isEnabled());
    EXPECT_FALSE(toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_CLOSEPRIVATEFOLDER))->isEnabled());
    EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The frame closes while its data manager still exists. The links are cleared next, because
    // the host belongs to the fixture and outlives the local data manager.
    CloseFrame(browser);
    for (auto& [path, manager] : host.managers)
        manager->dataSide = nullptr;
}

/// The zip plug-in of the build as the program loads it, and the new password the prompts give.
class BrowserAddToPrivate : public BrowserFolderPanes, public IPrivateFolderPrompts {
protected:
    // Goes from the plug-in to the hosts, the files, the manager and the frame, as each step uses
    // those before it. Without a zip plug-in the skip returns before the derived members are
    // filled, and gtest then leaves out the test body but still calls TearDown.
    void SetUp() override
    {
        BrowserFolderPanes::SetUp();
#ifndef AM_ZIP_PATH
        GTEST_SKIP() << "no zip plug-in in this build";
#else
        // The program folder is a temporary one that holds just this plug-in. The copy has to be
        // there before ScanPlugIns, whose result is checked through the zip extension.
        const fs::path plugIns = m_plugInFolder.path() / "PlugIns";
        fs::create_directories(plugIns);
        fs::copy_file(AM_ZIP_PATH, plugIns / "AM_Zip.qxm");
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = m_plugInFolder.path().u16string();
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_ARCHIVE);
        ASSERT_TRUE(ThePlugInManager().IsArchiveExtension(u"zip"));
        // Both setters return what was installed before, and TearDown puts it back.
        m_previousHost = SetArchivePlugInHost(&m_host);
        // The fixture itself answers the prompts, through the two Ask overrides below.
        m_previousPrompts = SetPrivateFolderPrompts(this);
        CBrowser::SetPrivateFolderCheck([] { return true; });
        fs::create_directories(Photos());
        for (const char* name : {"a.jpg", "b.jpg"})
            WriteFile(Photos() / name, std::string("picture ") + name);
        m_manager = MakeFrameDataManager(m_dir.path() / "Catalog");
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
        // The link is made after OpenFrame but before ShowFolderItems, which lists the folder
        // through the same manager.
        static_cast<FakeShellDataManager*>(m_browser->GetFrameDataManager())->dataSide = m_manager.get();
        ASSERT_FALSE(ShowFolderItems(*m_browser, *m_manager, Photos(), {"a.jpg", "b.jpg"}).IsNull());
#endif
    }
    void TearDown() override
    {
        // Null when SetUp was skipped or stopped early. An open frame has to close first, as its
        // data manager points to m_manager through dataSide.
        if (m_browser)
            CloseFrame(m_browser);
        m_manager.reset();
        SetPrivateFolderPrompts(m_previousPrompts);
        SetArchivePlugInHost(m_previousHost);
        // Comes after the manager and the archive host are out of use, in the reverse of the order
        // in SetUp.
        ThePlugInManager().Shutdown();
        BrowserFolderPanes::TearDown();
    }
    bool AskNewPassword(std::string& password) override
    {
        // Lets CreatePrivateFolder go ahead without a dialog.
        password = "pw";
        return true;
    }
    // Supplies no password. The test does not need one, since it relies on a newly created folder
    // being unlocked already.
    bool AskOpenPassword(std::string&, bool&) override
    {
        return false;
    }

    fs::path Photos() const
    {
        return m_dir.path() / "photos";
    }
    // Compares the file name alone, not the whole path. A name that is not in the list selects
    // nothing and is not reported here.
    void Select(const char* name)
    {
        CDirRefTable all;
        m_browser->GetFileListController()->GetEntries(all, true, false);
        for (int i = 0; i < all.GetCount(); ++i)
            if (fs::path(all.GetAt(i)->GetPath()).filename() == name)
                m_browser->GetFileListController()->SelectItemsByID({all.GetAt(i)->GetUniqueID()});
        ProcessEvents();
    }

    ScopedTempDir m_dir;
    ScopedTempDir m_plugInFolder;
    CManagerArchivePlugInHost m_host{ThePlugInManager()};
    IArchivePlugInHost* m_previousHost = nullptr;
    IPrivateFolderPrompts* m_previousPrompts = nullptr;
    std::unique_ptr<CDataManager> m_manager;
    CBrowser* m_browser = nullptr;
};

TEST_F(BrowserAddToPrivate, TheSelectionMovesIntoThePrivateFolderWhileTheRestStays)
{
    constexpr UINT FILE_ADDTOPRIVATE = 21261;
    // No warning: the option is off.
    {
        // The inner block ends the guard's life before any command runs that may need the options
        // itself.
        auto guard = m_browser->GetFrameOptions()->GetFileOperationOptions().GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        guard.Lock()->SetShowMoveToPrivateFolderWarning(0);
    }
    DirEntryRefCountPtr root = m_manager->GetPrivateFolderRoot();
    ASSERT_FALSE(root.IsNull());
    // Must come before the command: creating the folder also leaves it unlocked, which the next
    // line confirms.
    root->CreatePrivateFolder();
    ASSERT_TRUE(root->IsPrivateFolderUnlocked());
    Select("a.jpg");
    bool enabled = false;
    ASSERT_TRUE(m_browser->UpdateCommandState(static_cast<int>(FILE_ADDTOPRIVATE), enabled));
    EXPECT_TRUE(enabled);
    m_browser->ExecuteCommand(FILE_ADDTOPRIVATE);
    ProcessEvents();
    // The file on disk has to be gone, so a mere copy would fail. The second picture shows that
    // the command keeps to the selection.
    EXPECT_FALSE(fs::exists(Photos() / "a.jpg"));
    EXPECT_TRUE(fs::exists(Photos() / "b.jpg"));
    // The picture went into one new container of the private folder.
    int containers = 0;
    std::error_code error;
    // Searches the whole test home, so the test does not depend on where the container is put.
    // Restore.zip is not counted. With the error_code argument a folder that cannot be opened
    // gives an empty walk, so the count stays 0 and the check below fails instead of the test
    // throwing here.
    for (const auto& item : fs::recursive_directory_iterator(TestHome(), error))
        if (item.path().extension() == ".zip" && item.path().filename() != "Restore.zip")
            ++containers;
    EXPECT_EQ(containers, 1);
}

} // namespace
} // namespace orquil::test
