#include "online/model/COnlineDataTree.h"
#include "online/model/COnlineEntry.h"
#include "online/model/OnlineChangeParms.h"
#include "tests/online/model/FakeOnlineModel.h"

#include <gtest/gtest.h>

#include <thread>

namespace online_data_tree_test {

using online_test::FakeOnlineModel;

std::u16string Names(COnlineDataTree& tree, const OnlineNodePtr& parent)
{
    std::u16string names;
    for (const OnlineNodePtr& child : tree.GetChildren(parent))
        names += child->GetName();
    // Walk back from the last child too, so that both directions of the links are checked.
    std::u16string backwards;
    for (OnlineNodePtr node = parent->LastChild; node; node = node->PrevSibling)
        backwards.insert(0, node->GetName());
    EXPECT_EQ(names, backwards);
    return names;
}

TEST(OnlineDataTree, InsertChildPositions)
{
    struct InsertCase {
        int position;
        const char16_t* expected;
    };
    const InsertCase cases[] = {
        {-1, u"abX"}, {0, u"Xab"}, {1, u"aXb"}, {2, u"abX"}, {5, u"abX"},
    };
    for (const InsertCase& c : cases) {
        COnlineDataTree tree(COnlineEntry::Make(u"//root", true));
        const OnlineNodePtr root = tree.GetRoot();
        tree.AddChild(root, COnlineEntry::Make(u"//root/a", false), -1);
        tree.AddChild(root, COnlineEntry::Make(u"//root/b", false), -1);
        tree.AddChild(root, COnlineEntry::Make(u"//root/X", false), c.position);
        EXPECT_EQ(Names(tree, root), c.expected) << c.position;
    }
    COnlineDataTree tree(COnlineEntry::Make(u"//root", true));
    const OnlineNodePtr first = tree.AddChild(tree.GetRoot(), COnlineEntry::Make(u"//root/only", false), 3);
    EXPECT_EQ(Names(tree, tree.GetRoot()), u"only");
    EXPECT_EQ(first->Serial, 1);
}

TEST(OnlineDataTree, RemovingKeepsTheNeighboursLinkedAndTheNodeValid)
{
    struct RemoveCase {
        int index;
        const char16_t* expected;
    };
    const RemoveCase cases[] = {{0, u"bc"}, {1, u"ac"}, {2, u"ab"}};
    for (const RemoveCase& c : cases) {
        COnlineDataTree tree(COnlineEntry::Make(u"//root", true));
        const OnlineNodePtr root = tree.GetRoot();
        std::vector<OnlineNodePtr> nodes;
        for (const char16_t* name : {u"a", u"b", u"c"})
            nodes.push_back(tree.AddChild(root, COnlineEntry::Make(std::u16string(u"//root/") + name, true), -1));
        tree.AddChild(nodes[c.index], COnlineEntry::Make(u"//root/x/inner", false), -1);
        const DirEntryRefCountPtr entry = nodes[c.index]->Entry;
        tree.RemoveNode(nodes[c.index], false);
        EXPECT_EQ(Names(tree, root), c.expected);
        EXPECT_FALSE(nodes[c.index]->Parent);
        EXPECT_FALSE(nodes[c.index]->FirstChild);
        EXPECT_FALSE(tree.FindNodeByEntry(entry));
        EXPECT_EQ(nodes[c.index]->GetPath().substr(0, 7), u"//root/");
    }
}

// Online entries have no file behind them: the browser's rules and status bar ask them the same kind
// questions as local files, which must answer "no" rather than reach for a missing file.
TEST(OnlineDataTree, AnOnlineEntryAnswersTheKindTestsOfAFileItDoesNotHave)
{
    for (const bool folder : {false, true}) {
        const DirEntryRefCountPtr entry = COnlineEntry::Make(u"//root/a.jpg", folder);
        EXPECT_EQ(entry->IsFolder(0), folder);
        EXPECT_EQ(entry->IsFile(), !folder);
        EXPECT_FALSE(entry->IsShortcut());
        EXPECT_FALSE(entry->IsImage());
        EXPECT_FALSE(entry->IsRAW());
        EXPECT_FALSE(entry->IsVideoOrAudio());
        EXPECT_FALSE(entry->IsReadOnly());
        EXPECT_FALSE(entry->IsHidden());
        EXPECT_FALSE(entry->IsArchive());
        EXPECT_FALSE(entry->SupportsColorProfile());
        EXPECT_FALSE(entry->IsInOfflineFolder());
        EXPECT_EQ(entry->GetAssetID(0), 0);
        EXPECT_EQ(entry->GetFileTypeID(), 0);
    }
}

// The status bar adds up the sizes of the listed files: an online entry answers "not known" until
// an upload's package made its figures known, then the original's size and the picture's dimensions.
TEST(OnlineDataTree, AnOnlineEntryKeepsTheFiguresOfItsUpload)
{
    const DirEntryRefCountPtr entry = COnlineEntry::Make(u"\\root\a.png.jpg", false);
    std::uint64_t size = 7;
    std::int32_t width = 7, height = 7;
    int swapped = 1;
    EXPECT_FALSE(entry->GetFileSize(size, 0));
    EXPECT_FALSE(entry->GetWidth(width, 0));
    EXPECT_FALSE(entry->GetHeight(height, 0));
    EXPECT_EQ(size, 7u);
    entry->GetImageSize(width, height, swapped);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    auto* online = dynamic_cast<COnlineEntry*>(entry.GetEntryOrNull());
    ASSERT_NE(online, nullptr);
    EXPECT_FALSE(online->GetKnownFigures());
    OnlineEntryFigures figures;
    figures.fileSize = 5'000'000'000ull; // past 32 bits
    figures.fileType = kOnlineFileTypeJpg;
    figures.bitDepth = 24;
    figures.pageCount = 1;
    figures.width = 1920;
    figures.height = 1440;
    online->SetKnownFigures(figures);
    ASSERT_TRUE(entry->GetFileSize(size, 0));
    EXPECT_EQ(size, 5'000'000'000ull);
    ASSERT_TRUE(entry->GetWidth(width, 3));
    ASSERT_TRUE(entry->GetHeight(height, 3));
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1440);
    entry->GetImageSize(width, height, swapped);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(swapped, 0);
    const std::optional<OnlineEntryFigures> kept = online->GetKnownFigures();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->fileType, 0x47504A); // "JPG" from the lowest byte up
    EXPECT_EQ(kept->bitDepth, 24);
    EXPECT_EQ(kept->pageCount, 1);
}

TEST(OnlineDataTree, LookUps)
{
    FakeOnlineModel model;
    COnlineDataTree& tree = model.GetDataTree();
    const OnlineNodePtr root = tree.GetRoot();
    const OnlineNodePtr trips = model.AddFolder(root, u"Trips");
    const OnlineNodePtr year = model.AddFolder(trips, u"2012");
    const OnlineNodePtr tripsx = model.AddFolder(root, u"Tripsx");
    const OnlineNodePtr picture = model.AddFolder(year, u"A.jpg", false);
    year->SetFolderId(12);
    tripsx->SetFolderId(13);
    picture->SetFolderId(99); // files are not searched for ids

    struct PathCase {
        std::u16string path;
        OnlineNodePtr expected;
    };
    const std::u16string top = std::u16string(kOnlineStorageRoot) + u"/";
    const PathCase paths[] = {
        {top + u"Trips", trips},
        {top + u"TRIPS/2012", year},
        {top + u"tripsx", tripsx},
        {top + u"Tripsx/2012", OnlineNodePtr()},
        {top + u"Trips/2012/a.JPG", picture},
        {top + u"Trip", OnlineNodePtr()},
        {kOnlineStorageRoot, root},
    };
    for (const PathCase& c : paths)
        EXPECT_TRUE(tree.FindNodeByPath(c.path) == c.expected) << std::string(c.path.begin(), c.path.end());
    EXPECT_TRUE(tree.FindNodeById(12) == year);
    EXPECT_TRUE(tree.FindNodeById(13) == tripsx);
    EXPECT_FALSE(tree.FindNodeById(99));
    EXPECT_TRUE(tree.FindNodeById(12, tripsx).IsNull());
    EXPECT_TRUE(tree.FindChildByName(trips, u"2012") == year);
    EXPECT_TRUE(tree.FindChildByName(root, u"TRIPSX") == tripsx);
    EXPECT_TRUE(tree.FindNodeByEntry(year->Entry) == year);

    // A moved folder is found under its new parent by the same entry.
    tree.MoveNode(year, tripsx);
    EXPECT_EQ(Names(tree, trips), u"");
    EXPECT_TRUE(tree.FindNodeByEntry(year->Entry) == year);
    EXPECT_TRUE(year->Parent == tripsx);
    EXPECT_TRUE(tree.FindNodeById(12, tripsx) == year);
    EXPECT_FALSE(tree.FindNodeById(12, trips));

    // A folder emptied for a move keeps its place out of the index, then takes its new entry.
    tree.RemoveNode(year, true);
    EXPECT_FALSE(tree.FindNodeByEntry(year->Entry));
    EXPECT_TRUE(tree.FindNodeByPath(top + u"Trips/2012/A.jpg").IsNull());
    tree.ReplaceNodeEntry(year, COnlineEntry::Make(top + u"Tripsx/2013", true));
    EXPECT_TRUE(tree.FindNodeByPath(top + u"tripsx/2013") == year);
    EXPECT_TRUE(tree.FindNodeById(12) == year);
    year->SetFolderId(14);
    EXPECT_FALSE(tree.FindNodeById(12));
    EXPECT_TRUE(tree.FindNodeById(14) == year);
    tree.RemoveNode(year, false);
    EXPECT_FALSE(tree.FindNodeById(14));
    EXPECT_TRUE(tree.FindNodeByPath(top + u"Tripsx/2013").IsNull());
}

TEST(OnlineDataTree, BusyStates)
{
    FakeOnlineModel model;
    COnlineDataTree& tree = model.GetDataTree();
    const OnlineNodePtr root = tree.GetRoot();
    const OnlineNodePtr folder = model.AddFolder(root, u"F");
    const OnlineNodePtr child = model.AddFolder(folder, u"c.jpg", false);

    folder->BeginBusy(3, true, true);
    EXPECT_EQ(folder->BusyKind, 3);
    EXPECT_EQ(child->BusyKind, 3);
    EXPECT_EQ(root->BusyKind, 2);
    folder->BeginBusy(1, false, false);
    EXPECT_EQ(folder->BusyKind, 3) << "overlapping kinds";
    folder->EndBusy(false, false, true);
    EXPECT_EQ(folder->BusyKind, 2);
    folder->EndBusy(true, true, false);
    EXPECT_EQ(folder->BusyKind, 0);
    EXPECT_EQ(child->BusyCount, 0);
    EXPECT_EQ(root->BusyKind, 0);
    folder->EndBusy(true, false, false);
    EXPECT_EQ(folder->BusyCount, 0) << "a count at 0 only recurses";
}

TEST(OnlineDataTree, PendingThumbnailsAreAStack)
{
    FakeOnlineModel model;
    COnlineDataTree& tree = model.GetDataTree();
    const OnlineNodePtr a = model.AddFolder(tree.GetRoot(), u"a.jpg", false);
    const OnlineNodePtr b = model.AddFolder(tree.GetRoot(), u"b.jpg", false);
    tree.PushPendingThumbnail(a);
    tree.PushPendingThumbnail(b);
    tree.PushPendingThumbnail(b);
    EXPECT_TRUE(tree.PopPendingThumbnail() == b);
    EXPECT_TRUE(tree.PopPendingThumbnail() == b);
    EXPECT_TRUE(tree.PopPendingThumbnail() == a);
    EXPECT_FALSE(tree.PopPendingThumbnail());
}

TEST(OnlineDataTree, ResetRootClearsEverything)
{
    FakeOnlineModel model;
    COnlineDataTree& tree = model.GetDataTree();
    const OnlineNodePtr oldRoot = tree.GetRoot();
    const OnlineNodePtr folder = model.AddFolder(oldRoot, u"F");
    tree.ResetRoot(COnlineEntry::Make(u"//orquil-online-root/alice", true));
    EXPECT_FALSE(tree.GetRoot() == oldRoot);
    EXPECT_TRUE(tree.GetRoot()->IsRoot());
    EXPECT_FALSE(tree.FindNodeByEntry(folder->Entry));
    EXPECT_FALSE(folder->Parent);
    EXPECT_TRUE(tree.GetChildren(tree.GetRoot()).empty());
}

TEST(OnlineDataTree, FourThreadsInsertRemoveAndFind)
{
    FakeOnlineModel model;
    COnlineDataTree& tree = model.GetDataTree();
    const OnlineNodePtr root = tree.GetRoot();
    std::vector<OnlineNodePtr> folders;
    for (int i = 0; i < 4; ++i)
        folders.push_back(model.AddFolder(root, u"T" + std::u16string(1, char16_t(u'0' + i))));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const OnlineNodePtr mine = folders[static_cast<std::size_t>(t)];
            for (int i = 0; i < 300; ++i) {
                const std::u16string path = mine->GetPath() + u"/n" + std::u16string(1, char16_t(u'a' + i % 26));
                OnlineNodePtr node = tree.AddChild(mine, COnlineEntry::Make(path, i % 3 == 0), i % 4 - 1);
                node->SetFolderId(1000 * t + i);
                tree.FindNodeByPath(path);
                tree.FindNodeById(1000 * ((t + 1) % 4) + i);
                tree.FindNodeByEntry(node->Entry);
                node->BeginBusy(3, true, true);
                node->EndBusy(true, true, false);
                if (i % 2 == 0)
                    tree.RemoveNode(node, false);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const OnlineNodePtr& folder : folders) {
        EXPECT_EQ(tree.GetChildren(folder).size(), 150u);
        EXPECT_EQ(folder->BusyCount, 0);
    }
    EXPECT_EQ(root->BusyCount, 0);
}

// Records every notification it receives.
class Recorder : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        const COnlineChangeParms* change = AsOnlineChange(hint);
        if (!change)
            return false;
        std::u16string line = std::u16string(1, char16_t(u'0' + change->GetCode() / 10))
            + char16_t(u'0' + change->GetCode() % 10) + u":" + (change->Node ? change->Node->GetName() : u"-");
        for (const OnlineNodePtr& node : change->Nodes)
            line += u"," + node->GetName();
        lines.push_back(line);
        return answer;
    }
    std::vector<std::u16string> lines;
    bool answer = true;
};

TEST(OnlineChangeNotifications, NodeChangedSequences)
{
    FakeOnlineModel model;
    COnlineDataTree& tree = model.GetDataTree();
    const OnlineNodePtr root = tree.GetRoot();
    const OnlineNodePtr a = model.AddFolder(root, u"A");
    const OnlineNodePtr b = model.AddFolder(a, u"B");
    model.AddFolder(b, u"C");
    model.AddFolder(a, u"f.jpg", false);
    const OnlineNodePtr file = model.AddFolder(b, u"g.jpg", false);

    struct SequenceCase {
        const char* name;
        OnlineNodePtr node;
        bool subfolders, ancestors, parent;
        std::vector<std::u16string> expected;
    };
    const SequenceCase cases[] = {
        {"sub-tree bottom-up", a, true, false, false, {u"55:C", u"55:B", u"55:A"}},
        {"ancestors from the nearest", b, false, true, false, {u"55:A", u"55:orquil-online-root"}},
        {"in its parent", b, false, false, true, {u"55:A,B"}},
        {"a file gets no sub-tree", file, true, true, false, {u"55:B", u"55:A", u"55:orquil-online-root"}},
        {"the root has no ancestors", root, false, true, true, {u"55:-,orquil-online-root"}},
    };
    for (const SequenceCase& c : cases) {
        Recorder recorder;
        Recorder second;
        recorder.answer = false; // a refusal does not stop delivery
        model.GetNotifier().AddObserver(&recorder);
        model.GetNotifier().AddObserver(&second);
        model.GetNotifier().NotifyNodeChanged(c.node, c.subfolders, c.ancestors, c.parent);
        model.GetNotifier().RemoveObserver(&recorder);
        model.GetNotifier().RemoveObserver(&second);
        EXPECT_EQ(recorder.lines, c.expected) << c.name;
        EXPECT_EQ(second.lines, c.expected) << c.name;
    }

    Recorder recorder;
    model.GetNotifier().AddObserver(&recorder);
    model.GetNotifier().NotifyNodesChanged(a, {b}, false, false);
    model.GetNotifier().NotifyChildrenAdded(a, {}, 1, 0);
    model.GetNotifier().NotifyFileDownloaded(u"x.jpg");
    model.GetNotifier().NotifyConnectionLost();
    model.GetNotifier().RemoveObserver(&recorder);
    EXPECT_EQ(recorder.lines, (std::vector<std::u16string>{u"55:A,B", u"52:A", u"59:-", u"64:-"}));
}

} // namespace online_data_tree_test
