// The Manage frame's folder pane over a data manager: it shows the top of the whole tree, and a
// tree state handed to it before its tree exists waits (the newest wins) and is restored into
// the tree when the pane makes it.

#include "browser/CFolderTreeCtrl.h"
#include "browser/TreeStates.h"
#include "BrowserFrameTestSupport.h"
#include "browser/frame/CFramePaneBar.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Turns the Qt event loop until done() holds and returns whether it did. The condition is tested
// before the clock, so one that already holds returns true without handling an event. False means
// the time ran out, so callers wrap the call in ASSERT_TRUE.
bool Pump(const std::function<bool()>& done)
{
    // The limit only ends a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // Keeps the wait from spinning a core while the models' workers run.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class BrowserFolderPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureQtApplication();
        // A function-local static, so the call runs once per process, on the thread that sets up
        // the first test.
        static const DWORD mainThread = ThreadLib::Initialize(); // the models' workers need it
        (void)mainThread;
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_manager = orquil::test::MakeFrameDataManager(m_dir.path() / "Catalog");
        m_frame.SetDataManager(m_manager.get());
    }
    void TearDown() override
    {
        // The panes are locals of the test bodies, so they are gone before the manager they were
        // shown with is released here.
        m_manager.reset();
        orquil::lang::UnloadBundle();
    }
    // Walks the root item and its siblings, not their children, and returns the first one of the
    // kind. Null also covers a tree that is still empty, which is why it can serve as a wait
    // condition. Items without an entry are passed over before GetKind is called.
    static HTREEITEM TopItem(CFolderTreeCtrl& tree, std::int32_t kind)
    {
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
            if (DirEntryRefCountPtr entry = tree.GetItemEntry(item); !entry.IsNull() && entry->GetKind() == kind)
                return item;
        return nullptr;
    }
    // The same search one level down, among the direct children of parent. Callers check that
    // parent is not null first.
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
    // Waits for both expected items before the checks for absent ones, since those would also pass
    // on a tree that has not filled yet.
    ASSERT_TRUE(Pump([&] { return TopItem(tree, kEntryDesktop) && TopItem(tree, kEntryOfflineMedia); }));
    EXPECT_EQ(tree.GetRootItem(), TopItem(tree, kEntryDesktop));
    // Favourites and the private folder have panes of their own.
    EXPECT_EQ(TopItem(tree, kEntryFavorites), nullptr);
    EXPECT_EQ(TopItem(tree, kEntryPrivateRoot), nullptr);
}

TEST_F(BrowserFolderPane, AStateHandedOverEarlyIsRestoredWhenTheTreeIsMade)
{
    const DirEntryRefCountPtr desktop = m_manager->Roots().GetDesktopRoot();
    const DirEntryRefCountPtr computer = m_manager->Roots().GetComputerRoot();
    ASSERT_FALSE(desktop.IsNull());
    // The two states differ in size so that the count tells them apart: 1 would mean the older
    // state was kept, 2 is what the newer one holds.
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
    // The waiting state is given up as soon as the tree is made, although the items it expands may
    // turn up only while events are handled.
    EXPECT_EQ(pane.GetPendingTreeState(), nullptr);
    CFolderTreeCtrl& tree = *pane.GetFolderTreeCtrl();
    // Computer can be found only below Desktop, so both levels must have been filled and expanded.
    // The items are looked up again on each pass, so no handle is kept from an earlier state of
    // the tree.
    ASSERT_TRUE(Pump([&] {
        HTREEITEM top = TopItem(tree, kEntryDesktop);
        HTREEITEM below = top ? ChildItem(tree, top, kEntryComputer) : nullptr;
        return below && tree.GetItemState(top, TVIS_EXPANDED) && tree.GetItemState(below, TVIS_EXPANDED);
    }));

    // Its own capture holds what it shows; restored into a second pane made anew, it shows it too.
    std::unique_ptr<FolderTreeStateBase> captured = pane.GetTreeState();
    ASSERT_NE(captured, nullptr);
    EXPECT_TRUE(captured->IsValid());
    // A lower bound, as the capture may hold other expanded items besides Desktop and Computer.
    EXPECT_GE(captured->GetExpanded().GetCount(), 2);
    CFolderTreeBar again;
    again.ShowFolderTree(&m_frame, m_manager.get());
    // Here the tree exists before the state arrives, the reverse of the order used for the first
    // pane.
    again.ApplyTreeState(*captured);
    CFolderTreeCtrl& fresh = *again.GetFolderTreeCtrl();
    ASSERT_TRUE(Pump([&] {
        HTREEITEM top = TopItem(fresh, kEntryDesktop);
        HTREEITEM below = top ? ChildItem(fresh, top, kEntryComputer) : nullptr;
        return below && fresh.GetItemState(top, TVIS_EXPANDED) && fresh.GetItemState(below, TVIS_EXPANDED);
    }));
}

} // namespace
