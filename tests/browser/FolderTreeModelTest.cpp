// The folder tree model over real folders: what a listing reports and in which order, entries
// added and deleted, navigation to folders not yet in the tree, the workers under load and while
// the model goes away, and folders that vanish, turn unreadable or carry odd names.

#include "FolderTreeTestSupport.h"
#include "browser/FolderTreeEntries.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::test {
namespace {

using Names = std::vector<std::string>;

Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

/// An empty zip archive: the end-of-directory record alone.
void WriteEmptyZip(const fs::path& path) { WriteFile(path, std::string("PK\x05\x06", 4) + std::string(18, '\0')); }

class FolderTreeModel : public FolderTreeFixture {};

TEST_F(FolderTreeModel, ListingReportsChildrenInListingOrderThenLoaded)
{
    ZipPlugIn zip;
#ifdef AM_ZIP_PATH
    ASSERT_TRUE(zip.Loaded());
#endif
    Dirs({"A", "b", ".hidden", "Favorites", "A/inner"});
    WriteEmptyZip(Root() / "photos.zip");
    WriteFile(Root() / "note.txt", "text");
    fs::create_directory_symlink("../b", Root() / "Favorites" / "X.lnk");
    struct Case {
        int showArchives;
        int showHidden;
        Names expected;
    };
    std::vector<Case> cases = {
        {0, 0, {"A", "Favorites", "b"}},
        {0, 1, {".hidden", "A", "Favorites", "b"}},
    };
    if (zip.Loaded())
        cases.push_back({1, 0, {"A", "Favorites", "b", "photos.zip"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "archives " << c.showArchives << " hidden " << c.showHidden);
        m_recorder.Clear();
        CFolderTree& model = Model(c.showArchives, c.showHidden);
        ASSERT_TRUE(Fill(model.GetRootNode(), 1));
        const auto events = m_recorder.Events();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].code, UpdateCode::TreeChildrenAdded);
        EXPECT_EQ(events[1].code, UpdateCode::TreeChildrenLoaded);
        EXPECT_EQ(events[1].expand, 1);
        // The tree keeps the order the listing reported, and reports it so.
        EXPECT_EQ(events[0].nodes, ChildNames(model.GetRootNode()));
        EXPECT_EQ(Sorted(events[0].nodes), c.expected);
        EXPECT_TRUE(model.IsLoaded(model.GetRootNode()));
        // A second fill announces what is there (codes 8) and lists nothing.
        m_recorder.Clear();
        ASSERT_TRUE(Fill(model.GetRootNode(), 0));
        EXPECT_EQ(m_recorder.Count(UpdateCode::TreeNodeAnnounced), static_cast<int>(c.expected.size()));
        EXPECT_EQ(m_recorder.Count(UpdateCode::TreeChildrenAdded), 0);
    }
    // Below the favourites folder shortcuts are followed: the link lists as a folder there.
    CFolderTree& model = Model();
    ASSERT_TRUE(Fill(model.GetRootNode()));
    CFolderTreeNode* favourites = Child(model.GetRootNode(), "Favorites");
    ASSERT_NE(favourites, nullptr);
    EXPECT_TRUE(model.FollowsShortcuts(favourites));
    EXPECT_FALSE(model.FollowsShortcuts(Child(model.GetRootNode(), "A")));
    ASSERT_TRUE(Fill(favourites));
    EXPECT_EQ(ChildNames(favourites), Names{"X.lnk"});
    EXPECT_TRUE(model.FollowsShortcuts(Child(favourites, "X.lnk")));
}

// A folder large enough that its entries are read in shares: every folder, and only folders that
// show, once each, in the order the listing reported.
TEST_F(FolderTreeModel, ALargeListingKeepsEveryShownFolderInOrder)
{
    Names folders;
    Names expected;
    for (int i = 0; i < 2600; ++i) {
        const std::string name = (i % 10 == 3 ? "." : "") + std::string("F") + std::to_string(i);
        if (i % 7 == 5) {
            WriteFile(Root() / (name + ".txt"), "x");
            continue;
        }
        folders.push_back(name);
        if (name[0] != '.')
            expected.push_back(name);
    }
    for (const std::string& name : folders)
        fs::create_directories(Root() / name);
    CFolderTree& model = Model();
    ASSERT_TRUE(Fill(model.GetRootNode(), 1));
    const auto events = m_recorder.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, UpdateCode::TreeChildrenAdded);
    EXPECT_EQ(events[0].nodes, ChildNames(model.GetRootNode()));
    EXPECT_EQ(Sorted(events[0].nodes), Sorted(expected));
}

TEST_F(FolderTreeModel, AddedAndDeletedFoldersFollowTheDisk)
{
    Dirs({"A/one", "B/two", "C/only"});
    CFolderTree& model = Model();
    ASSERT_TRUE(Fill(model.GetRootNode()));
    CFolderTreeNode* a = Child(model.GetRootNode(), "A");
    CFolderTreeNode* b = Child(model.GetRootNode(), "B");
    CFolderTreeNode* c = Child(model.GetRootNode(), "C");
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(Fill(a));
    ASSERT_TRUE(Fill(c));

    // Added under a loaded node: one code 1, the node has children.
    Dirs({"A/new", "B/new"});
    CDirRefTable addedA;
    addedA.Add(Entry(Root() / "A" / "new"));
    m_recorder.Clear();
    model.OnEntriesAdded(Entry(Root() / "A"), addedA);
    auto events = m_recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, UpdateCode::TreeNodeInserted);
    EXPECT_EQ(events[0].parent, "A");
    EXPECT_EQ(events[0].node, "new");
    EXPECT_TRUE(model.HasChildren(a));
    EXPECT_EQ(Sorted(ChildNames(a)), (Names{"new", "one"}));

    // Added under a node never listed: the whole folder is listed (codes 2 and 3, flag 0).
    CDirRefTable addedB;
    addedB.Add(Entry(Root() / "B" / "new"));
    m_recorder.Clear();
    model.OnEntriesAdded(Entry(Root() / "B"), addedB);
    events = m_recorder.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, UpdateCode::TreeChildrenAdded);
    EXPECT_EQ(Sorted(events[0].nodes), (Names{"new", "two"}));
    EXPECT_EQ(events[1].code, UpdateCode::TreeChildrenLoaded);
    EXPECT_EQ(events[1].expand, 0);

    // Deleting the only child clears the parent's children and loaded flags; one of several keeps them.
    struct Case {
        const char* parent;
        const char* child;
        bool hasChildren;
        bool loaded;
    };
    const Case cases[] = {{"C", "only", false, false}, {"A", "new", true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.child);
        CFolderTreeNode* parent = Child(model.GetRootNode(), k.parent);
        CDirRefTable gone;
        gone.Add(Entry(Root() / k.parent / k.child));
        fs::remove_all(Root() / k.parent / k.child);
        m_recorder.Clear();
        model.OnEntriesDeleted(gone);
        ASSERT_EQ(m_recorder.Count(UpdateCode::TreeNodeRemoving), 1);
        EXPECT_EQ(m_recorder.Events()[0].node, k.child);
        EXPECT_EQ(model.HasChildren(parent), k.hasChildren);
        EXPECT_EQ(model.IsLoaded(parent), k.loaded);
        EXPECT_EQ(Child(parent, k.child), nullptr);
    }
}

TEST_F(FolderTreeModel, ExpandToEntryListsTheMissingLevels)
{
    Dirs({"a/b/c/target", "a/.h/c/deep"});
    struct Case {
        const char* path;
        bool codeFive;
        const char* node;
    };
    const Case cases[] = {
        {"a/b/c/target", true, "target"},
        {"a/.h/c/deep", false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        m_recorder.Clear();
        CFolderTree& model = Model();
        ASSERT_TRUE(Fill(model.GetRootNode()));
        const int liveBefore = CountingOperation::Live();
        model.StartExpandJob(Entry(Root() / k.path), new CountingOperation());
        ASSERT_TRUE(PumpTree([&] { return model.GetRunningWorkers() == 0; }));
        EXPECT_EQ(m_recorder.Count(UpdateCode::TreeBrowseFinished), k.codeFive ? 1 : 0);
        if (k.codeFive) {
            const auto events = m_recorder.Events();
            EXPECT_EQ(events.back().code, UpdateCode::TreeBrowseFinished);
            EXPECT_EQ(events.back().node, k.node);
        }
        // Delivered or not, no operation is left behind.
        EXPECT_EQ(CountingOperation::Live(), liveBefore);
    }
}

TEST_F(FolderTreeModel, DestroyedMidFillReturnsOnceTheWorkersEnd)
{
    for (int i = 0; i < 10000; ++i)
        fs::create_directory(Root() / ("f" + std::to_string(i)));
    std::atomic<bool> started{false};
    CFolderTree::SetListingHook([&](const DirEntryRefCountPtr&) { started = true; });
    CFolderTree& model = Model();
    model.QueueFill(model.GetRootNode(), 1);
    model.QueueChildCheck(model.GetRootNode());
    model.Refresh(0, 0);
    ASSERT_TRUE(PumpTree([&] { return started.load(); }));
    m_model.reset(); // waits for every worker
    SUCCEED();
}

TEST_F(FolderTreeModel, ManyQueuedChildChecksAllFinish)
{
    // More checks than an 8-bit counter holds: none may be lost.
    for (int i = 0; i < 300; ++i)
        fs::create_directory(Root() / ("leaf" + std::to_string(i)));
    CFolderTree& model = Model();
    ASSERT_TRUE(Fill(model.GetRootNode()));
    std::vector<CFolderTreeNode*> nodes;
    {
        std::lock_guard guard(model.GetLock());
        for (CFolderTreeNode* c = model.GetRootNode()->FirstChild(); c; c = c->NextSibling())
            nodes.push_back(c);
    }
    ASSERT_EQ(nodes.size(), 300u);
    m_recorder.Clear();
    std::uint32_t queued = 0;
    for (CFolderTreeNode* node : nodes)
        queued = std::max(queued, model.QueueChildCheck(node));
    EXPECT_GT(queued, 255u);
    // Each leaf has no subfolder: each check ends in code 6 and clears the button.
    ASSERT_TRUE(PumpTree([&] { return m_recorder.Count(UpdateCode::TreeChildStateChanged) == 300; }));
    for (CFolderTreeNode* node : nodes)
        EXPECT_FALSE(model.HasChildren(node));
    EXPECT_EQ(model.GetPendingChecks(), 0u);
}

// Checks queued in one go are answered together: no pending check left means every answer is in.
TEST_F(FolderTreeModel, NoPendingChecksMeansEveryAnswerIsIn)
{
    for (int i = 0; i < 1500; ++i)
        fs::create_directories(Root() / ("d" + std::to_string(i)) / (i % 3 == 0 ? "inner" : ""));
    CFolderTree& model = Model();
    ASSERT_TRUE(Fill(model.GetRootNode()));
    m_recorder.Clear();
    int leaves = 0;
    {
        // Queued under the lock, so the worker finds them all waiting.
        std::lock_guard guard(model.GetLock());
        for (CFolderTreeNode* c = model.GetRootNode()->FirstChild(); c; c = c->NextSibling()) {
            model.QueueChildCheck(c);
            ++leaves;
        }
    }
    ASSERT_EQ(leaves, 1500);
    ASSERT_TRUE(PumpTree([&] { return model.GetPendingChecks() == 0; }));
    // Only the folders without subfolders are announced (code 6).
    EXPECT_EQ(m_recorder.Count(UpdateCode::TreeChildStateChanged), 1000);
    std::lock_guard guard(model.GetLock());
    for (CFolderTreeNode* c = model.GetRootNode()->FirstChild(); c; c = c->NextSibling())
        EXPECT_EQ(c->hasChildren != 0,
                  c->displayName.size() > 1 && std::stoi(orquil::text::Utf16ToUtf8(c->displayName.substr(1))) % 3 == 0)
            << orquil::text::Utf16ToUtf8(c->displayName);
}

TEST_F(FolderTreeModel, RefreshPrunesWhileTheUserInterfaceThreadSelects)
{
    for (int i = 0; i < 500; ++i)
        fs::create_directories(Root() / "parent" / ("gone" + std::to_string(i)));
    Dirs({"parent/stays"});
    CFolderTree& model = Model();
    ASSERT_TRUE(Fill(model.GetRootNode()));
    CFolderTreeNode* parent = Child(model.GetRootNode(), "parent");
    ASSERT_TRUE(Fill(parent));
    for (int i = 0; i < 500; ++i)
        fs::remove(Root() / "parent" / ("gone" + std::to_string(i)));
    CDirRefTable select;
    select.Add(Entry(Root() / "parent" / "stays"));
    m_recorder.Clear();
    model.Refresh(0, 0);
    // The selection requests take the model lock over and over while the pass prunes.
    const bool ended = PumpTree([&] {
        model.SelectFolders(select, 0, 0, 1);
        return m_recorder.Count(UpdateCode::TreeRefreshFinished) > 0;
    });
    ASSERT_TRUE(ended);
    EXPECT_EQ(m_recorder.Count(UpdateCode::TreeNodeRemoving), 500);
    EXPECT_EQ(ChildNames(parent), Names{"stays"});
}

TEST_F(FolderTreeModel, RefreshKeepsTheNewestOptionValues)
{
    Dirs({"A/visible", "A/.secret"});
    CFolderTree& model = Model(0, 0);
    ASSERT_TRUE(Fill(model.GetRootNode()));
    CFolderTreeNode* a = Child(model.GetRootNode(), "A");
    ASSERT_TRUE(Fill(a));
    ASSERT_EQ(ChildNames(a), Names{"visible"});
    // The first pass is held inside its listing while two more requests arrive.
    std::mutex gate;
    std::unique_lock held(gate);
    std::atomic<int> listings{0};
    CFolderTree::SetListingHook([&](const DirEntryRefCountPtr&) {
        if (listings++ == 0)
            std::lock_guard wait(gate);
    });
    model.Refresh(0, 0);
    ASSERT_TRUE(PumpTree([&] { return listings.load() > 0; }));
    model.Refresh(0, 0);
    model.Refresh(0, 1);
    held.unlock();
    ASSERT_TRUE(PumpTree([&] { return model.GetPendingRefreshes() == 0 && m_recorder.Count(UpdateCode::TreeRefreshFinished) >= 2; }));
    EXPECT_EQ(model.GetShowHidden(), 1);
    // The pass after the held one ran with the newest values and brought the hidden folder in.
    ASSERT_TRUE(PumpTree([&] { return Child(a, ".secret") != nullptr; }));
    CFolderTree::SetListingHook({});
}

TEST_F(FolderTreeModel, OddFoldersNeverCrashOrRepeat)
{
    Dirs({"plain", "vanishing/x", "locked/inside"});
    const std::string latin1 = std::string("caf\xE9");
    fs::create_directory(Root() / latin1);
    fs::create_directory(Root() / "two\nlines");
    fs::create_directory_symlink("..", Root() / "plain" / "up");
    CFolderTree& model = Model();

    // A folder that goes away just before it is listed, one that cannot be read.
    CFolderTree::SetListingHook([&](const DirEntryRefCountPtr& entry) {
        if (entry->GetPath(false).find(u"vanishing") != std::u16string::npos)
            fs::remove_all(Root() / "vanishing");
    });
    ASSERT_TRUE(Fill(model.GetRootNode()));
    const Names top = ChildNames(model.GetRootNode());
    EXPECT_EQ(top.size(), 5u);
    Names distinct = Sorted(top);
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), top.size());
    CFolderTreeNode* vanishing = Child(model.GetRootNode(), "vanishing");
    ASSERT_NE(vanishing, nullptr);
    EXPECT_FALSE(Fill(vanishing));
    EXPECT_FALSE(model.HasChildren(vanishing));
    EXPECT_FALSE(model.IsLoaded(vanishing));

    ASSERT_EQ(::chmod((Root() / "locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod(Root().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0777), 0);
    const fs::path lockedPath = Root() / "locked";
    const int status = RunInChild([&] {
        if (!DropPrivileges())
            return 77;
        CFolderTreeNode* locked = Child(model.GetRootNode(), "locked");
        if (!locked)
            return 2;
        return !Fill(locked) && !model.IsLoaded(locked) && ChildNames(locked).empty() ? 0 : 1;
    });
    ::chmod(lockedPath.c_str(), 0755);
    if (status != 77) {
        EXPECT_EQ(status, 0);
    }

    // A name that is not UTF-8 and one with a line break are listed once each.
    int odd = 0;
    for (const std::string& name : top)
        odd += (name.find('\n') != std::string::npos || name.rfind("caf", 0) == 0) ? 1 : 0;
    EXPECT_EQ(odd, 2);

    // A link to an ancestor lists one level per fill; filling again adds nothing.
    CFolderTreeNode* plain = Child(model.GetRootNode(), "plain");
    ASSERT_TRUE(Fill(plain));
    CFolderTreeNode* up = Child(plain, "up");
    ASSERT_NE(up, nullptr);
    ASSERT_TRUE(Fill(up));
    const Names once = ChildNames(up);
    model.SetLoaded(up, 0);
    ASSERT_TRUE(Fill(up));
    EXPECT_EQ(ChildNames(up), once);
    EXPECT_EQ(once.size(), top.size() - 1); // "vanishing" is gone from the disk
}

TEST_F(FolderTreeModel, DumpTreeWritesTheRootAndIndentedChildren)
{
    Dirs({"one", "two"});
    CFolderTree& model = Model();
    ASSERT_TRUE(Fill(model.GetRootNode()));
    orquil::debug::CaptureSink capture;
    model.DumpTree(nullptr, 0);
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("-----------Tree Root  ", 0), 0u);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(lines[static_cast<size_t>(i)].rfind("\t" + (Root()).string() + "/", 0), 0u);
        EXPECT_NE(lines[static_cast<size_t>(i)].find(" || DirEntry UniqueID: "), std::string::npos);
    }
}

} // namespace
} // namespace orquil::test
