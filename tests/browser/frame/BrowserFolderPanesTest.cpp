// The Manage frame's favourites and private-folder panes: each shows its tree over the frame's
// roots, and the private folder's commands follow its lock state in the frame and the pane.

#include "BrowserFrameTestSupport.h"
#include "browser/CFavoritesTreeCtrl.h"
#include "browser/frame/CFramePaneBar.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/bars/COrquilToolBar.h"

#include <QAction>
#include <QApplication>

#include <chrono>
#include <thread>

namespace orquil::test {
namespace {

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

std::string Text(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

/// The panes' trees need the bundle's names of the favourites and private-folder roots.
class BrowserFolderPanes : public BrowserFrameFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }
};

TEST_F(BrowserFolderPanes, FavouritesAndPrivateFolderPanesShowTheirTreesAndCommandsFollowTheLock)
{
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
        bool enabled = !c.enabled;
        EXPECT_TRUE(browser->UpdateCommandState(static_cast<int>(c.command), enabled)) << c.command;
        EXPECT_EQ(enabled, c.enabled) << c.command;
    }
    COrquilToolBar* toolBar = privateBar->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    ASSERT_NE(toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER)), nullptr);
    EXPECT_TRUE(toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER))->isEnabled());
    EXPECT_FALSE(toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_CLOSEPRIVATEFOLDER))->isEnabled());
    EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    CloseFrame(browser);
    for (auto& [path, manager] : host.managers)
        manager->dataSide = nullptr;
}

} // namespace
} // namespace orquil::test
