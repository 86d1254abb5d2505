// The Manage frame's folder pane over a data manager: it shows the top of the whole tree, and a
// tree state handed to it before its tree exists waits (the newest wins) and is restored into
// the tree when the pane makes it. The tree scrolls with the pane's own bars.

#include "BrowserFrameTestSupport.h"
#include "browser/CFolderTreeCtrl.h"
#include "browser/CViewFilter.h"
#include "browser/TreeStates.h"
#include "browser/UpdateTypes.h"
#include "manage/CFramePaneBar.h"
#include "options/BrowserOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

bool Pump(const std::function<bool()>& done)
{
    // The limit only ends a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class BrowserFolderPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureQtApplication();
        static const DWORD mainThread = ThreadLib::Initialize(); // the models' workers need it
        (void)mainThread;
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_manager = orquil::test::MakeFrameDataManager(m_dir.path() / "Catalog");
        m_frame.SetDataManager(m_manager.get());
    }
    void TearDown() override
    {
        m_manager.reset();
        orquil::lang::UnloadBundle();
    }
    static HTREEITEM TopItem(CFolderTreeCtrl& tree, std::int32_t kind)
    {
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
            if (DirEntryRefCountPtr entry = tree.GetItemEntry(item); !entry.IsNull() && entry->GetKind() == kind)
                return item;
        return nullptr;
    }
    static HTREEITEM ChildItem(CFolderTreeCtrl& tree, HTREEITEM parent, std::int32_t kind)
    {
        for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
            if (DirEntryRefCountPtr entry = tree.GetItemEntry(item); !entry.IsNull() && entry->GetKind() == kind)
                return item;
        return nullptr;
    }

    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    orquil::test::FakeBrowserFrame m_frame;
};

TEST_F(BrowserFolderPane, ShowsTheDesktopAndOfflineMedia)
{
    CFolderTreeBar pane;
    EXPECT_EQ(pane.GetTreeState(), nullptr); // no tree yet
    pane.ShowFolderTree(&m_frame, m_manager.get());
    ASSERT_NE(pane.GetFolderTreeCtrl(), nullptr);
    CFolderTreeCtrl& tree = *pane.GetFolderTreeCtrl();
    ASSERT_TRUE(Pump([&] { return TopItem(tree, kEntryDesktop) && TopItem(tree, kEntryOfflineMedia); }));
    EXPECT_EQ(tree.GetRootItem(), TopItem(tree, kEntryDesktop));
    // Favourites and the private folder have panes of their own.
    EXPECT_EQ(TopItem(tree, kEntryFavorites), nullptr);
    EXPECT_EQ(TopItem(tree, kEntryPrivateRoot), nullptr);

    // The strip follows its option when the folder tree options are said to have changed.
    struct Case {
        const char* what;
        DWORD show;
        DWORD flags;
        bool hidden;
    };
    const Case cases[] = {
        {"switched off", 0, 0x20, true},
        {"on again, but another group changed", 1, 0x200, true},
        {"on again", 1, 0x20, false},
    };
    ASSERT_NE(pane.GetSelectorStrip(), nullptr);
    EXPECT_FALSE(pane.GetSelectorStrip()->isHidden());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto ref = m_frame.GetOptions()->GetFolderTreeOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->ShowFolderTreeEasySelect = c.show;
        }
        OptionsUpdatedUT update(c.flags);
        m_frame.NotifyObservers(&update);
        EXPECT_EQ(pane.GetSelectorStrip()->isHidden(), c.hidden);
    }
}

// The tree's scroll bars are the pane's, drawn by the program's style with their child ids, and
// moving them scrolls the tree.
TEST_F(BrowserFolderPane, TheTreeScrollsWithThePanesBars)
{
    CFolderTreeBar pane;
    EXPECT_EQ(pane.GetVerticalScrollBar(), nullptr);
    EXPECT_EQ(pane.GetHorizontalScrollBar(), nullptr);
    pane.ShowFolderTree(&m_frame, m_manager.get());
    ASSERT_NE(pane.GetFolderTreeCtrl(), nullptr);
    CFolderTreeCtrl& tree = *pane.GetFolderTreeCtrl();
    struct Case {
        const char* what;
        QScrollBar* bar;
        QScrollBar* treeBar;
        Qt::Orientation orientation;
        int id;
    };
    const Case cases[] = {
        {"vertical", pane.GetVerticalScrollBar(), tree.GetView()->verticalScrollBar(), Qt::Vertical, 59920},
        {"horizontal", pane.GetHorizontalScrollBar(), tree.GetView()->horizontalScrollBar(), Qt::Horizontal, 59904},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.bar, nullptr);
        EXPECT_EQ(c.treeBar, c.bar);
        EXPECT_EQ(c.bar->orientation(), c.orientation);
        EXPECT_EQ(c.bar->property("controlId").toInt(), c.id);
    }
    pane.resize(160, 90);
    pane.show();
    HTREEITEM desktop = nullptr;
    ASSERT_TRUE(Pump([&] { return (desktop = TopItem(tree, kEntryDesktop)) != nullptr; }));
    tree.Expand(desktop, TVE_EXPAND);
    // Rows enough for a short pane: the Desktop's and the computer's.
    HTREEITEM computer = nullptr;
    ASSERT_TRUE(Pump([&] { return (computer = tree.GetChildItem(desktop)) != nullptr && tree.GetBusyCount() == 0; }));
    tree.Expand(computer, TVE_EXPAND);
    QScrollBar* vertical = pane.GetVerticalScrollBar();
    ASSERT_TRUE(Pump([&] { return vertical->maximum() > 0; })) << tree.height() << " " << tree.GetCount();
    HTREEITEM first = tree.GetFirstVisibleItem();
    vertical->setValue(vertical->maximum());
    QApplication::processEvents();
    EXPECT_NE(tree.GetFirstVisibleItem(), first);
}

TEST_F(BrowserFolderPane, AStateHandedOverEarlyIsRestoredWhenTheTreeIsMade)
{
    const DirEntryRefCountPtr desktop = m_manager->Roots().GetDesktopRoot();
    const DirEntryRefCountPtr computer = m_manager->Roots().GetComputerRoot();
    ASSERT_FALSE(desktop.IsNull());
    CDirRefTable first;
    first.Add(desktop);
    CDirRefTable second;
    second.Add(desktop);
    second.Add(computer);
    FolderTreeState older;
    older.SetExpanded(first);
    FolderTreeState newer;
    newer.SetExpanded(second);

    CFolderTreeBar pane;
    pane.ApplyTreeState(older);
    pane.ApplyTreeState(newer);
    ASSERT_NE(pane.GetPendingTreeState(), nullptr);
    EXPECT_EQ(pane.GetPendingTreeState()->GetExpanded().GetCount(), 2);

    pane.ShowFolderTree(&m_frame, m_manager.get());
    EXPECT_EQ(pane.GetPendingTreeState(), nullptr);
    CFolderTreeCtrl& tree = *pane.GetFolderTreeCtrl();
    ASSERT_TRUE(Pump([&] {
        HTREEITEM top = TopItem(tree, kEntryDesktop);
        HTREEITEM below = top ? ChildItem(tree, top, kEntryComputer) : nullptr;
        return below && tree.GetItemState(top, TVIS_EXPANDED) && tree.GetItemState(below, TVIS_EXPANDED);
    }));

    // Its own capture holds what it shows; restored into a second pane made anew, it shows it too.
    std::unique_ptr<FolderTreeStateBase> captured = pane.GetTreeState();
    ASSERT_NE(captured, nullptr);
    EXPECT_TRUE(captured->IsValid());
    EXPECT_GE(captured->GetExpanded().GetCount(), 2);
    CFolderTreeBar again;
    again.ShowFolderTree(&m_frame, m_manager.get());
    again.ApplyTreeState(*captured);
    CFolderTreeCtrl& fresh = *again.GetFolderTreeCtrl();
    ASSERT_TRUE(Pump([&] {
        HTREEITEM top = TopItem(fresh, kEntryDesktop);
        HTREEITEM below = top ? ChildItem(fresh, top, kEntryComputer) : nullptr;
        return below && fresh.GetItemState(top, TVIS_EXPANDED) && fresh.GetItemState(below, TVIS_EXPANDED);
    }));
}

/// A frame whose scope may already hold folders.
class ScopedFrame : public orquil::test::FakeBrowserFrame {
public:
    CViewFilter scope;
    CViewFilter* GetViewFilter() override { return &scope; }
};

// The tree (and its listing of the drives) is made when the frame needs it: at once unless the
// frame starts in its last folder with an empty scope; then the first showing of the pane makes
// it, and a state handed over meanwhile is restored into it.
TEST_F(BrowserFolderPane, TheTreeIsMadeWhenFirstNeeded)
{
    struct Case {
        const char* what;
        DWORD startInLastDir;
        bool scopeHoldsFolders;
        bool madeAtOnce;
    };
    const Case cases[] = {
        {"a fresh start makes it at once", 0, false, true},
        {"starting in the last folder waits for the pane", 1, false, false},
        {"a scope that already holds folders makes it at once", 1, true, true},
    };
    const DirEntryRefCountPtr desktop = m_manager->Roots().GetDesktopRoot();
    ASSERT_FALSE(desktop.IsNull());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedFrame frame;
        frame.SetDataManager(m_manager.get());
        {
            auto ref = frame.GetOptions()->GetBrowserOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->StartInLastDir = c.startInLastDir;
        }
        if (c.scopeHoldsFolders) {
            CDirRefTable folders;
            folders.Add(desktop);
            frame.scope.SetFolders(folders);
        }
        CFolderTreeBar pane;
        pane.ShowFolderTree(&frame, m_manager.get());
        EXPECT_EQ(pane.GetFolderTreeCtrl() != nullptr, c.madeAtOnce);
        EXPECT_EQ(pane.AreContentsWaiting(), !c.madeAtOnce);
        if (c.madeAtOnce)
            continue;
        EXPECT_EQ(pane.GetTreeState(), nullptr) << "nothing to capture yet";
        CDirRefTable expanded;
        expanded.Add(desktop);
        FolderTreeState state;
        state.SetExpanded(expanded);
        pane.ApplyTreeState(state);
        pane.show();
        ASSERT_NE(pane.GetFolderTreeCtrl(), nullptr);
        EXPECT_FALSE(pane.AreContentsWaiting());
        EXPECT_EQ(pane.GetPendingTreeState(), nullptr);
        CFolderTreeCtrl& tree = *pane.GetFolderTreeCtrl();
        ASSERT_TRUE(Pump([&] {
            HTREEITEM top = TopItem(tree, kEntryDesktop);
            return top && tree.GetItemState(top, TVIS_EXPANDED);
        }));
        // Shown again, the same tree stays.
        pane.hide();
        pane.show();
        EXPECT_EQ(pane.GetFolderTreeCtrl(), &tree);
    }
}

} // namespace

namespace {

/// Keeps what the frame's hub says of its scope.
class ScopeListener : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        if (!update || update->GetCode() != UpdateCode::FoldersUpdated)
            return false;
        const auto* folders = dynamic_cast<const FoldersUpdatedUT*>(update);
        ++notices;
        if (folders) {
            count = folders->GetFolders().GetCount();
            first = folders->GetFirst();
        }
        typed = typed && folders != nullptr;
        return false;
    }
    int notices = 0;
    int count = -1;
    int first = -1;
    bool typed = true;
};

class BrowserFolderBrowse : public orquil::test::BrowserFrameFixture {};

// A tree's browse request becomes the frame's scope, and the trees hear of it with the folders:
// the folder tree model reads the notice as a folder list.
TEST_F(BrowserFolderBrowse, ATreesRequestBecomesTheScope)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    orquil::test::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "a");
    std::filesystem::create_directories(dir.path() / "b");
    auto manager = orquil::test::MakeFrameDataManager(dir.path() / "Catalog");
    CDirRefTable folders;
    folders.Add(manager->GetDirEntryFromPath((dir.path() / "a").u16string(), {}));
    folders.Add(manager->GetDirEntryFromPath((dir.path() / "b").u16string(), {}));
    ScopeListener listener;
    browser->GetNotificationHub().AddObserver(&listener);
    browser->BrowseFolders(folders, 1, 0);
    browser->GetNotificationHub().RemoveObserver(&listener);
    if (browser->GetBrowseAndScanManager())
        browser->GetBrowseAndScanManager()->CancelAllJobs();
    EXPECT_EQ(browser->GetScope().GetCount(), 2);
    EXPECT_EQ(listener.notices, 1);
    EXPECT_TRUE(listener.typed);
    EXPECT_EQ(listener.count, 2);
    EXPECT_EQ(listener.first, 1);
    CloseFrame(browser);
}

// An entry that takes the place of the scope's folder stays the frame's scope; any other swap
// leaves the scope alone.
TEST_F(BrowserFolderBrowse, ASwappedScopeFolderStaysTheScope)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    orquil::test::ScopedTempDir dir;
    for (const char* name : {"a", "b", "c"})
        std::filesystem::create_directories(dir.path() / name);
    auto manager = orquil::test::MakeFrameDataManager(dir.path() / "Catalog");
    auto entry = [&](const char* name) { return manager->GetDirEntryFromPath((dir.path() / name).u16string(), {}); };
    CDirRefTable folders;
    folders.Add(entry("a"));
    browser->BrowseFolders(folders, 0, 0);
    browser->OnDirEntrySwapped(entry("c"), entry("b"));
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    EXPECT_EQ(browser->GetScope().GetAt(0)->GetPath(), (dir.path() / "a").u16string());
    browser->OnDirEntrySwapped(entry("a"), entry("b"));
    if (browser->GetBrowseAndScanManager())
        browser->GetBrowseAndScanManager()->CancelAllJobs();
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    EXPECT_EQ(browser->GetScope().GetAt(0)->GetPath(), (dir.path() / "b").u16string());
    CloseFrame(browser);
}

} // namespace
