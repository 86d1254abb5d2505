// The online folder tree over the fake online model: nodes, listings that arrive from a worker
// thread, the pending new folder, renaming, and drops of local files and online items.

#include "core/PathFunctions.h"
#include "filemodel/CDirEntry.h"
#include "online/filelist/bars/COnlineFolderTreeCtrl.h"
#include "online/filelist/bars/OnlineFolderDrops.h"
#include "online/model/COnlineEntry.h"
#include "online/model/OnlineDragFormat.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "ui/bars/MenuResource.h"
#include "ui/dialogs/CNoBeepMessageBox.h"
#include "ui/dialogs/DialogServices.h"
#include "core/ui/DialogTemplates.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace online_folder_tree_test {

using online_test::FakeOnlineModel;
using orquil::test::PumpUntil;

// Tests the folder tree from its nodes up to drag and drop, over a fake model that records each
// request as a line of text. The first part asks nodes directly what they allow and which request
// they send. The second part shows a real tree: expanding an item asks the model for a listing, a
// worker thread announces the children, and the tree takes them in when its posted messages are
// handled. Tests therefore pump the event loop before they look at items. Items are found again
// through their data nodes, and message boxes, name prompts and timers are replaced so that
// nothing waits for a user.
const std::u16string kRoot = kOnlineStorageRoot;

void LoadTestBundle()
{
    if (!orquil::lang::IsBundleLoaded()) {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
}

/// A local file or folder as the data manager would make it, without a file behind it.
class LocalTestEntry : public CDirEntry {
public:
    // The base class gets no data behind it, so an entry answers from the fields set here. A
    // shortcut needs a target to be of use, and a missing file is an entry whose exists is false,
    // not a null pointer.
    LocalTestEntry(std::u16string path, bool folder, bool shortcut = false, DirEntryRefCountPtr target = {},
                   bool exists = true)
        : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, nullptr), m_path(std::move(path)),
          m_folder(folder), m_shortcut(shortcut), m_target(std::move(target)), m_exists(exists)
    {
    }
    std::u16string GetPath(bool) override { return m_path; }
    // The name is what follows the last slash. Without a slash find_last_of gives npos, npos + 1
    // is 0, and the whole path is the name.
    std::u16string GetName(bool) override { return m_path.substr(m_path.find_last_of(u'/') + 1); }
    bool IsFolder(int, bool, bool) override { return m_folder; }
    bool IsFile(bool) override { return !m_folder; }
    bool IsShortcut() override { return m_shortcut; }
    DirEntryRefCountPtr GetShortcutTarget(bool, bool) override { return m_target; }
    bool Exists(bool) override { return m_exists; }

private:
    std::u16string m_path;
    bool m_folder, m_shortcut;
    DirEntryRefCountPtr m_target;
    bool m_exists;
};

/// Local paths: "link-good" is a shortcut to an existing file, "link-gone" to a missing one.
DirEntryRefCountPtr MakeLocalEntry(const std::u16string& path)
{
    // The path's text decides what kind of entry is made, and no file is touched. The link names
    // are tested first, so they win over "dir".
    if (path.find(u"link-good") != std::u16string::npos)
        return DirEntryRefCountPtr(new LocalTestEntry(
            path, false, true, DirEntryRefCountPtr(new LocalTestEntry(u"/home/u/target.jpg", false))));
    if (path.find(u"link-gone") != std::u16string::npos)
        return DirEntryRefCountPtr(new LocalTestEntry(
            path, false, true, DirEntryRefCountPtr(new LocalTestEntry(u"/home/u/gone.jpg", false, false, {}, false))));
    // A path that contains "dir" anywhere is a folder. Paths for plain files in these tests must
    // not contain those letters.
    return DirEntryRefCountPtr(new LocalTestEntry(path, path.find(u"dir") != std::u16string::npos));
}

// ---- nodes ----

struct NodeCase {
    const char* name;
    int busyKinds[2]; // kinds of the operations pending on the folder (0 none)
    bool root;
    bool canRename, canMove, canCopy, canDelete, canCreate, canShare;
};

TEST(OnlineFolderNodes, WhatEachNodeAllows)
{
    // One pending operation of kind 1 blocks rename, move, copy and delete but still lets a
    // subfolder be created. With a second operation of another kind (1 and 4) creation is refused
    // too, while sharing stays possible. The root can never be renamed, moved, copied, deleted or
    // shared here, and a pending operation does not stop it from taking a new folder.
    const NodeCase cases[] = {
        {"idle folder", {0, 0}, false, true, true, true, true, true, true},
        {"busy folder", {1, 0}, false, false, false, false, false, true, true},
        {"mixed operations", {1, 4}, false, false, false, false, false, false, true},
        {"root", {0, 0}, true, false, false, false, false, true, false},
        {"busy root", {4, 0}, true, false, false, false, false, true, false},
    };
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOnlineModel model;
        OnlineNodePtr folder =
            c.root ? model.GetDataTree().GetRoot() : model.AddFolder(model.GetDataTree().GetRoot(), u"A");
        for (int kind : c.busyKinds)
            if (kind)
                folder->BeginBusy(kind, false, false);
        std::unique_ptr<IOnlineFolderNode> node =
            c.root ? MakeOnlineRootFolderNode(&model, u"Alice") : MakeOnlineFolderNode(&model, folder);
        EXPECT_EQ(node->CanRename(), c.canRename);
        EXPECT_EQ(node->CanMove(), c.canMove);
        EXPECT_EQ(node->CanCopy(), c.canCopy);
        EXPECT_EQ(node->CanDelete(), c.canDelete);
        EXPECT_EQ(node->CanCreateSubfolder(), c.canCreate);
        EXPECT_EQ(node->CanChangeSharing(), c.canShare);
        EXPECT_EQ(node->IsHeader(), c.root);
        // These two lines really act. Each must return what its Can method said, and a refused
        // call must not reach the model, which the request list below proves.
        EXPECT_EQ(node->Delete(), c.canDelete);
        EXPECT_EQ(node->CreateSubfolder(u"Sub"), c.canCreate);
        // The key is the address of the data node, so it names the node itself and not its path or
        // name.
        EXPECT_EQ(node->GetDataKey(), reinterpret_cast<std::intptr_t>(folder.Get()));
        // Built in the order of the two calls above: the delete comes first, then the create.
        std::vector<std::u16string> expected;
        if (c.canDelete)
            expected.push_back(u"delete " + folder->GetPath());
        if (c.canCreate)
            expected.push_back(u"create " + folder->GetPath() + u"/Sub");
        EXPECT_EQ(model.requests, expected);
    }
}

// A new or renamed folder may not take the name of a file beside it any more than a folder's: the
// tree's check says the name is taken instead of sending a request the folder cannot take.
TEST(OnlineFolderNodes, AFileBesideTakesANameAsMuchAsAFolder)
{
    FakeOnlineModel model;
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    const OnlineNodePtr trips = model.AddFolder(root, u"Trips");
    model.AddFolder(trips, u"Rome");
    // The last argument false makes this entry a file. The comparison below ignores case, so
    // "NOTES.TXT" is taken by notes.txt.
    model.AddFolder(trips, u"notes.txt", false);
    const auto node = MakeOnlineFolderNode(&model, trips);
    const struct {
        const char16_t* name;
        bool taken;
    } names[] = {{u"rome", true}, {u"NOTES.TXT", true}, {u"Paris", false}};
    for (const auto& n : names)
        EXPECT_EQ(node->HasSubfolderNamed(n.name), n.taken) << CString(n.name).ToUtf8();
}

TEST(OnlineFolderNodes, RootRenameOnlyChangesItsCaption)
{
    FakeOnlineModel model;
    auto root = MakeOnlineRootFolderNode(&model, u"Alice");
    // False here does not mean that nothing happened: the caption is now "Bob", but no request was
    // sent, since the root's name is no folder name.
    EXPECT_FALSE(root->Rename(u"Bob"));
    EXPECT_EQ(root->GetDisplayName(), u"Bob");
    EXPECT_TRUE(model.requests.empty());
    EXPECT_EQ(root->GetIconIndex(), -1);
    // The root's link names the profile alone. An ordinary folder adds its folderid, as the
    // sharing test shows.
    EXPECT_EQ(root->GetShareLink(), u"?profileid=p1");
}

TEST(OnlineFolderNodes, TheSyncListIsAskedForTheFolderBelowTheRoot)
{
    FakeOnlineModel model;
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    const OnlineNodePtr trips = model.AddFolder(root, u"Trips");
    const OnlineNodePtr year = model.AddFolder(trips, u"2012");
    const OnlineNodePtr tripsx = model.AddFolder(root, u"Tripsx");
    const OnlineNodePtr picture = model.AddFolder(trips, u"pic.jpg", false);
    const OnlineNodePtr spain = model.AddFolder(trips, u"Spain");
    const OnlineNodePtr madrid = model.AddFolder(spain, u"Madrid");
    const OnlineNodePtr inTripsx = model.AddFolder(tripsx, u"Spain");
    // The list keeps folders by their path below the root, "Trips" or "Trips/2012", so a node has
    // to take the root off its own path before it asks.
    COnlineSyncList list;
    const std::uint32_t tripsId = list.Add(SyncFolderRec(u"/home/u/Trips", u"Trips"));
    const std::uint32_t yearId = list.Add(SyncFolderRec(u"/home/u/2012", u"Trips/2012"));
    // A whole node path is not how the list keeps a folder.
    list.Add(SyncFolderRec(u"/home/u/x", tripsx->GetPath()));
    // The two questions differ. FindInSyncList wants the listed folder itself and gives its id, or
    // 0; IsInSyncList is also true for folders inside a listed one, so Spain and Madrid give 0 and
    // true. The match has to end at a slash, otherwise "Tripsx" would count as part of "Trips". A
    // file is never in the list, even in a listed folder.
    const struct {
        const char* name;
        OnlineNodePtr node;
        std::uint32_t id;
        bool inSyncList; // itself, or inside a listed folder
    } cases[] = {
        {"a folder of the root", trips, tripsId, true},
        {"a folder below it", year, yearId, true},
        {"a name that only starts alike", tripsx, 0, false},
        {"a file", picture, 0, false},
        {"a folder inside a listed one", spain, 0, true},
        {"a folder two levels inside", madrid, 0, true},
        {"inside a folder whose name only starts alike", inTripsx, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = MakeOnlineFolderNode(&model, c.node);
        EXPECT_EQ(node->FindInSyncList(list), c.id);
        EXPECT_EQ(node->IsInSyncList(list), c.inSyncList);
    }
}

TEST(OnlineFolderNodes, SharingStates)
{
    FakeOnlineModel model;
    OnlineNodePtr folder = model.AddFolder(model.GetDataTree().GetRoot(), u"A");
    folder->SetFolderId(42);
    auto node = MakeOnlineFolderNode(&model, folder);
    // 1 stands for a private folder and 2 for a public one. The answer is taken from the data node
    // at each call, so changing IsPublic shows at once.
    EXPECT_EQ(node->GetSharing(), 1);
    folder->IsPublic = 1;
    EXPECT_EQ(node->GetSharing(), 2);
    // The folder is already public, and asking for 2 still sends a request: the node does not
    // compare with the present state. 0 is no state that can be set, so the last call sends
    // nothing.
    node->SetSharing(2);
    node->SetSharing(1);
    node->SetSharing(0);
    const std::vector<std::u16string> expected{u"public " + folder->GetPath(), u"private " + folder->GetPath()};
    EXPECT_EQ(model.requests, expected);
    EXPECT_EQ(node->GetShareLink(), u"?profileid=p1&folderid=42");
}

TEST(OnlineFolderNodes, CopyItemsHereUploadsLocalItemsAndCopiesOnlineOnes)
{
    struct Case {
        const char* name;
        std::vector<OnlineDragItem> items;
        std::u16string expected; // empty: nothing asked
    };
    const std::u16string a = kRoot + u"/A";
    const std::u16string b = kRoot + u"/B/pic.jpg";
    // The three values of an item are its path, whether it is a folder and whether it is online.
    // The first item decides between upload and copy for the whole set. Local shortcuts are
    // replaced by their targets, so link-good is uploaded as target.jpg and link-gone, whose
    // target is missing, drops out. The root followed by "x/y" begins with the root's text but
    // does not lie inside it.
    const Case cases[] = {
        {"local files",
         {{u"/home/u/one.jpg", false, false}, {u"/home/u/two.jpg", false, false}},
         u"upload /home/u/one.jpg /home/u/two.jpg -> " + a},
        {"online items", {{b, false, true}}, u"copy " + b + u" -> " + a},
        {"the first item decides",
         {{b, false, true}, {u"/home/u/one.jpg", false, false}},
         u"copy " + b + u" /home/u/one.jpg -> " + a},
        {"paths outside the online root", {{u"//elsewhere/x.jpg", false, true}, {kRoot + u"x/y", true, true}}, u""},
        {"shortcuts",
         {{u"/home/u/link-good", false, false}, {u"/home/u/link-gone", false, false}, {u"/home/u/dir", true, false}},
         u"upload /home/u/target.jpg /home/u/dir -> " + a},
        {"nothing", {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOnlineModel model;
        auto node = MakeOnlineFolderNode(&model, model.AddFolder(model.GetDataTree().GetRoot(), u"A"));
        OnlineDragItemResolver resolver(kRoot, MakeLocalEntry);
        // The result is true even if nothing was left to send, so it does not tell whether a
        // request was made. The recorded requests do.
        EXPECT_TRUE(node->CopyItemsHere(c.items, resolver));
        EXPECT_EQ(model.requests.empty() ? std::u16string() : model.requests.front(), c.expected);
    }
}

TEST(OnlineFolderNodes, PathsInsideTheOnlineRoot)
{
    // The path is judged part by part after the root. A part that is empty, "." or ".." is
    // refused, which also rules out a slash at the end. "..pic.jpg" only begins with dots and is
    // an ordinary name.
    const struct {
        std::u16string path;
        bool inside;
    } cases[] = {
        {kRoot, true},
        {kRoot + u"/A", true},
        {kRoot + u"/A/..pic.jpg", true},
        {kRoot + u"x/A", false},
        {kRoot + u"/", false},
        {kRoot + u"/A//B", false},
        {kRoot + u"/../other", false},
        {kRoot + u"/A/.", false},
        {u"//elsewhere/A", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInOnlineRoot(c.path, kRoot), c.inside) << QString::fromStdU16String(c.path).toStdString();

    // A folder the model made is inside the tree's root and is what the file model takes for an
    // online path, so no local file command acts on it; the old backslash spelling is neither.
    FakeOnlineModel model;
    const std::u16string made = model.AddFolder(model.AddFolder(model.GetDataTree().GetRoot(), u"A"), u"B")->GetPath();
    EXPECT_TRUE(IsInOnlineRoot(made, model.GetRootPath()));
    EXPECT_TRUE(IsOnlineStoragePath(made));
    std::u16string old = made;
    // Only the slashes change. The result is no online path until OnlineStoragePathFromStored has
    // turned it back, so stored paths must go through that function before they are compared.
    std::replace(old.begin(), old.end(), u'/', u'\\');
    EXPECT_FALSE(IsInOnlineRoot(old, model.GetRootPath()));
    EXPECT_EQ(OnlineStoragePathFromStored(old), made);
}

TEST(OnlineFolderNodes, PlaceholderAndSpecialNodes)
{
    LoadTestBundle();
    auto placeholder = MakePlaceholderChildNode();
    EXPECT_TRUE(placeholder->IsPlaceholder());
    EXPECT_TRUE(placeholder->ChildrenLoaded);
    EXPECT_EQ(placeholder->GetIconIndex(), -1);
    EXPECT_EQ(placeholder->GetDisplayName(), orquil::lang::LoadString(kPlaceholderTextString));
    EXPECT_FALSE(placeholder->GetDisplayName().empty());
    EXPECT_EQ(placeholder->GetSharing(), 0);
    EXPECT_FALSE(placeholder->FetchSubfolders());
    EXPECT_EQ(placeholder->GetDataKey(), 0);
    OnlineSpecialFolderNode special(u"Text");
    // The other way round from the root: the rename reports success, but the name stays as it was.
    EXPECT_TRUE(special.Rename(u"Other"));
    EXPECT_EQ(special.GetDisplayName(), u"Text");
    EXPECT_FALSE(special.IsPlaceholder());
}

// ---- the tree ----

class OnlineFolderTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget, and the tree and its
        // placeholders take their texts from the language bundle.
        orquil::test::EnsureApplication();
        LoadTestBundle();
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(300, 400);
        options = std::make_unique<COptions>(u"Software\\Orquil Tests\\OnlineTree");
        tree = new COnlineFolderTreeCtrl(options.get(), &model, nullptr, nullptr, m_parent.get());
        ASSERT_TRUE(tree->CreateTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, RECT{0, 0, 300, 400},
                                     m_parent.get(), 1));
        // The sink takes the place of a message box: it notes the string id and returns the button
        // the test has put into answer. Without it a test would wait in a modal box.
        tree->SetMessageSink([this](int id, const std::u16string&) {
            messages.push_back(id);
            return answer;
        });
        m_parent->show();
        // Makes the root item with its placeholder. Nothing below the root is listed yet, so each
        // test starts by expanding it.
        tree->Rebuild(true);
        rootData = model.GetDataTree().GetRoot();
    }
    void TearDown() override
    {
        // One test holds the timers, and that setting is not part of the fixture, so it is undone
        // here for the tests that follow.
        orquil::window::HoldTimers(false);
        // The workers are joined while the tree still exists. After that no thread can notify it
        // during its destruction.
        model.JoinWorkers();
        m_parent.reset();
    }

    HTREEITEM Root() const { return tree->GetRootItem(); }
    std::vector<std::u16string> ChildNames(HTREEITEM item) const
    {
        std::vector<std::u16string> names;
        for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
            names.push_back(tree->GetItemNode(child)->GetDisplayName());
        return names;
    }
    bool HasPlaceholder(HTREEITEM item) const
    {
        // Looking at the first child is enough, because the placeholder is the sole child until a
        // listing replaces it. An item without children gives no node and so false.
        IOnlineFolderNode* first = tree->GetItemNode(tree->GetChildItem(item));
        return first && first->IsPlaceholder();
    }
    /// Lists the folder's children as the service would, from a worker thread, and waits for them.
    void ListFromWorker(const OnlineNodePtr& folder, std::vector<OnlineNodePtr> children)
    {
        // The worker writes this flag while the test thread polls it, hence the atomic. It lives
        // on this stack frame, so the worker is joined before the function returns.
        std::atomic<bool> sent{false};
        model.FromWorker([folder, children, &sent](COnlineChangeNotifier& notifier) {
            // The 1 marks a real listing. With 0 in its place the same call is a cached repeat,
            // which the tree ignores.
            notifier.NotifyChildrenAdded(folder, children, 1, 0);
            sent = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return sent.load(); }));
        model.JoinWorkers();
        // Posted messages are handled in order: a marker posted after them tells they are done.
        PumpPosted();
    }
    void PumpPosted()
    {
        bool done = false;
        // The marker goes into the tree's own queue behind everything already posted. Once it has
        // run, the earlier messages have been handled.
        QMetaObject::invokeMethod(
            tree, [&done] { done = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(PumpUntil([&] { return done; }));
        // Handling those messages may have queued more events, and this gives them a turn.
        QCoreApplication::processEvents();
    }
    /// Root listed with A, B; A listed with A1.
    void BuildAB()
    {
        // The order matters: an item for A exists only after the root's listing, so A can be
        // expanded no earlier. The file pic.jpg is in the model but not in the listing of A. B and
        // A1 are never listed and keep their placeholders, which the hover test relies on.
        a = model.AddFolder(rootData, u"A");
        b = model.AddFolder(rootData, u"B");
        a1 = model.AddFolder(a, u"A1");
        model.AddFolder(a, u"pic.jpg", false);
        tree->Expand(Root(), TVE_EXPAND);
        ListFromWorker(rootData, {a, b});
        tree->Expand(tree->GetItemForDataNode(a), TVE_EXPAND);
        ListFromWorker(a, {a1});
    }
    POINT CentreOf(HTREEITEM item) const
    {
        RECT rect{};
        // TRUE asks for the rectangle of the label alone, so the centre lies on the text and not
        // on the indent or the empty end of the row. The point is in the tree's client
        // coordinates, as the drop calls expect.
        tree->GetItemRect(item, &rect, TRUE);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    FakeOnlineModel model;
    std::unique_ptr<COptions> options;
    COnlineFolderTreeCtrl* tree = nullptr;
    // Null until BuildAB has run. Some tests below declare a local a of their own and do not use
    // these.
    OnlineNodePtr rootData, a, b, a1;
    std::vector<int> messages;
    int answer = IDOK;

private:
    std::unique_ptr<QWidget> m_parent;
};

TEST_F(OnlineFolderTree, WorkerListingArrivesInNaturalOrderAndDropsThePlaceholderThen)
{
    ASSERT_TRUE(Root());
    EXPECT_TRUE(tree->IsHeaderItem(Root()));
    EXPECT_TRUE(HasPlaceholder(Root()));
    // The names are made in the wrong order: by code units "Folder 10" comes before "Folder 2",
    // and both before "alpha". The tree has to compare digits by value and letters without case.
    const OnlineNodePtr ten = model.AddFolder(rootData, u"Folder 10");
    const OnlineNodePtr two = model.AddFolder(rootData, u"Folder 2");
    const OnlineNodePtr file = model.AddFolder(rootData, u"notes.txt", false);
    const OnlineNodePtr alpha = model.AddFolder(rootData, u"alpha");

    model.browsed.clear();
    tree->Expand(Root(), TVE_EXPAND);
    // Expanding sends a single request, for the root's path. The answer comes later from another
    // thread, so the tree cannot fill itself during Expand.
    EXPECT_EQ(model.browsed, std::vector<std::u16string>{rootData->GetPath()});
    // Until the listing comes, the placeholder stays.
    EXPECT_TRUE(HasPlaceholder(Root()));

    ListFromWorker(rootData, {ten, two, file, alpha});
    // The file was listed as well but gets no item, as this is a tree of folders.
    EXPECT_EQ(ChildNames(Root()), (std::vector<std::u16string>{u"alpha", u"Folder 2", u"Folder 10"}));
    for (HTREEITEM child = tree->GetChildItem(Root()); child; child = tree->GetNextSiblingItem(child))
        EXPECT_TRUE(HasPlaceholder(child));
    EXPECT_TRUE(tree->GetItemNode(Root())->ChildrenLoaded);
}

TEST_F(OnlineFolderTree, ATreeBuiltFromListingsStaysTheSame)
{
    // Digits in different places, case, leading zeros, names equal but for case, names without a
    // sort key of their own (a folding of two letters, a character outside the basic plane).
    const std::vector<std::u16string> firstNames = {u"Folder 10",
                                                    u"folder 2",
                                                    u"Folder 02",
                                                    u"Folder 2",
                                                    u"FOLDER 1",
                                                    u"Trip 3 part 2",
                                                    u"Trip 3 part 10",
                                                    u"Trip 03 part 1",
                                                    u"photos9",
                                                    u"photos10",
                                                    u"Photos9",
                                                    u"stra\u00dfe 1",
                                                    u"STRASSE 1",
                                                    u"\u03a9mega",
                                                    u"\u03c9mega",
                                                    u"\U0001F600 smile",
                                                    u"a",
                                                    u"A",
                                                    u"a1b2",
                                                    u"a01b02",
                                                    u"12345678901234567890",
                                                    u"99",
                                                    u"9",
                                                    u"\u00e9",
                                                    u"e",
                                                    u"E",
                                                    u"z",
                                                    u"Z 10",
                                                    u"Z 9",
                                                    u"notes.txt"};
    const std::vector<std::u16string> laterNames = {u"Folder 3", u"a0", u"Trip 3 part 5", u"\u00c9", u"Z 09"};
    auto listing = [&](const std::vector<std::u16string>& names) {
        std::vector<OnlineNodePtr> nodes;
        // A name with a dot becomes a file, which here is notes.txt alone.
        for (const std::u16string& name : names)
            nodes.push_back(model.AddFolder(rootData, name, name.find(u'.') == std::u16string::npos));
        // A listing may contain a null node. It is put in the middle, so the tree has to step over
        // it and still take the nodes after it.
        nodes.insert(nodes.begin() + 3, OnlineNodePtr());
        return nodes;
    };
    const std::vector<OnlineNodePtr> first = listing(firstNames);
    // These nodes exist in the model from now on, but the tree shows what it is told about, so the
    // first order does not contain them.
    const std::vector<OnlineNodePtr> later = listing(laterNames);
    // The names in order; each folder has a placeholder, callback images, an expand button, one
    // row and the private folder icon, and is found again through its data node.
    auto order = [&] {
        std::string names;
        for (HTREEITEM child = tree->GetChildItem(Root()); child; child = tree->GetNextSiblingItem(child)) {
            IOnlineFolderNode* node = tree->GetItemNode(child);
            const std::string name = QString::fromStdU16String(node->GetDisplayName()).toStdString();
            TVITEMW item{};
            item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_INTEGRAL;
            item.hItem = child;
            tree->GetItem(&item);
            EXPECT_TRUE(HasPlaceholder(child)) << name;
            // In order: image, image when selected, has children, row height in units of one row,
            // and the icon itself. 3 is the icon of a private folder that is not synchronised.
            EXPECT_EQ((std::vector<int>{item.iImage, item.iSelectedImage, item.cChildren, item.iIntegral,
                                        tree->GetItemIcon(child)}),
                      (std::vector<int>{3, 3, 1, 1, 3}))
                << name;
            EXPECT_EQ(tree->GetItemForDataNode(node->GetDataNode()), child) << name;
            names += (names.empty() ? "" : " / ") + name;
        }
        return names;
    };
    tree->Expand(Root(), TVE_EXPAND);
    ListFromWorker(rootData, first);
    // Digit runs compare by value, so 9 comes before 99 and photos9 before photos10; the 20-digit
    // number is more than a signed 64-bit integer can hold and still sorts last of the three.
    // Names that differ just in case or leading zeros count as equal and stay in the order of
    // arrival, which is why "folder 2", "Folder 02" and "Folder 2" stand as they were listed.
    EXPECT_EQ(order(), "9 / 99 / 12345678901234567890 / a / A / a1b2 / a01b02 / e / E / FOLDER 1 / folder 2 / "
                       "Folder 02 / Folder 2 / Folder 10 / photos9 / Photos9 / photos10 / STRASSE 1 / stra\u00dfe 1 / "
                       "Trip 03 part 1 / Trip 3 part 2 / Trip 3 part 10 / z / Z 9 / Z 10 / \u00e9 / \u03a9mega / "
                       "\u03c9mega / \U0001F600 smile");
    // A second listing goes in among the folders already there.
    ListFromWorker(rootData, later);
    // New folders go behind their equals: "Z 09" lands after "Z 9" and the capital É after the
    // small one. Sorting the whole level again in another order of arrival could swap such pairs.
    EXPECT_EQ(order(), "9 / 99 / 12345678901234567890 / a / A / a0 / a1b2 / a01b02 / e / E / FOLDER 1 / folder 2 / "
                       "Folder 02 / Folder 2 / Folder 3 / Folder 10 / photos9 / Photos9 / photos10 / STRASSE 1 / "
                       "stra\u00dfe 1 / Trip 03 part 1 / Trip 3 part 2 / Trip 3 part 5 / Trip 3 part 10 / z / Z 9 / "
                       "Z 09 / Z 10 / \u00e9 / \u00c9 / \u03a9mega / \u03c9mega / \U0001F600 smile");
    // The root, and each folder (not the file) with its placeholder.
    EXPECT_EQ(tree->GetCount(), 1 + 2 * static_cast<int>(firstNames.size() + laterNames.size() - 1));
}

TEST_F(OnlineFolderTree, AListingWithoutSubfoldersLeavesNoExpandButton)
{
    const OnlineNodePtr empty = model.AddFolder(rootData, u"Empty");
    tree->Expand(Root(), TVE_EXPAND);
    ListFromWorker(rootData, {empty});
    HTREEITEM item = tree->GetItemForDataNode(empty);
    ASSERT_TRUE(item);
    // The button is there before anything is known about the folder, because of the placeholder.
    EXPECT_TRUE(tree->ItemHasChildren(item));
    tree->Expand(item, TVE_EXPAND);
    // An empty listing is an answer too. It has to remove the placeholder, or the folder would
    // look as if it were still loading.
    ListFromWorker(empty, {});
    EXPECT_EQ(tree->GetChildItem(item), nullptr);
    EXPECT_FALSE(tree->ItemHasChildren(item));
}

TEST_F(OnlineFolderTree, NotificationsForFoldersNotInTheTreeDoNothing)
{
    const OnlineNodePtr a = model.AddFolder(rootData, u"A");
    // None of these folders was listed, so the tree has no item for any of them. The notifications
    // name a parent it cannot find and must leave the count alone.
    const OnlineNodePtr hidden = model.AddFolder(a, u"Hidden");
    const OnlineNodePtr deeper = model.AddFolder(hidden, u"Deeper");
    const int before = tree->GetCount();
    ListFromWorker(hidden, {deeper});
    model.FromWorker([&](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenRemoved(hidden, {deeper}, 0); });
    model.JoinWorkers();
    PumpPosted();
    EXPECT_EQ(tree->GetCount(), before);
    // A listing that is only a cached repeat does nothing either.
    model.GetNotifier().NotifyChildrenAdded(rootData, {a}, 0, 0);
    PumpPosted();
    EXPECT_TRUE(HasPlaceholder(Root()));
}

TEST_F(OnlineFolderTree, TheNewFolderArrivesWithoutPlaceholderAndIsNeverFetched)
{
    const OnlineNodePtr created = model.AddFolder(rootData, u"New Folder");
    const OnlineNodePtr other = model.AddFolder(rootData, u"Other");
    // The name and parent are recorded before the listing arrives, because the tree compares
    // arriving folders with them as it makes the items.
    model.SetPendingNewFolder(u"New Folder", rootData);
    tree->Expand(Root(), TVE_EXPAND);
    ListFromWorker(rootData, {created, other});
    HTREEITEM newItem = tree->GetItemForDataNode(created);
    ASSERT_TRUE(newItem);
    EXPECT_FALSE(HasPlaceholder(newItem));
    // A folder just created is known to be empty. It is marked as loaded, so expanding it sends no
    // request, while the folder beside it gets the usual placeholder.
    EXPECT_TRUE(tree->GetItemNode(newItem)->ChildrenLoaded);
    EXPECT_TRUE(HasPlaceholder(tree->GetItemForDataNode(other)));
    model.browsed.clear();
    tree->Expand(newItem, TVE_EXPAND);
    EXPECT_TRUE(model.browsed.empty());
}

TEST_F(OnlineFolderTree, FoldersRemovedAndListedAgainAreFoundByTheirDataAlone)
{
    // Enough folders for the tree's tables to grow several times; every other one goes, then new
    // ones come, taking the places the removed ones left.
    tree->Expand(Root(), TVE_EXPAND);
    std::vector<OnlineNodePtr> first;
    for (int i = 0; i < 300; ++i)
        first.push_back(model.AddFolder(rootData, u"Folder " + QString::number(i).toStdU16String()));
    ListFromWorker(rootData, first);
    std::vector<OnlineNodePtr> removed;
    std::vector<HTREEITEM> removedItems;
    for (std::size_t i = 0; i < first.size(); i += 2) {
        removed.push_back(first[i]);
        // The item handles are noted while the folders are still there, since afterwards the tree
        // can no longer give them.
        removedItems.push_back(tree->GetItemForDataNode(first[i]));
    }
    model.FromWorker([&](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenRemoved(rootData, removed, 0); });
    model.JoinWorkers();
    PumpPosted();
    for (std::size_t i = 0; i < removed.size(); ++i) {
        EXPECT_EQ(tree->GetItemForDataNode(removed[i]), nullptr) << i;
        // An old handle must be recognised as dead. This is checked before the next listing, whose
        // items may take over the freed places.
        EXPECT_FALSE(tree->IsItem(removedItems[i])) << i;
    }
    std::vector<OnlineNodePtr> second;
    for (int i = 0; i < 200; ++i)
        second.push_back(model.AddFolder(rootData, u"Trip " + QString::number(i).toStdU16String()));
    ListFromWorker(rootData, second);
    // 300 folders less the 150 with even numbers, plus 200 new ones, make 350. Each has a
    // placeholder, so with the root the tree holds 701 items.
    EXPECT_EQ(tree->GetChildCount(Root()), 350);
    EXPECT_EQ(tree->GetCount(), 1 + 2 * 350);
    std::vector<OnlineNodePtr> kept = second;
    for (std::size_t i = 1; i < first.size(); i += 2)
        kept.push_back(first[i]);
    // The survivors and the newcomers are looked up by data node. A table entry left over from a
    // removed folder would lead to a wrong name here.
    for (const OnlineNodePtr& folder : kept) {
        const HTREEITEM item = tree->GetItemForDataNode(folder);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(tree->GetItemNode(item)->GetDisplayName(), folder->GetName());
    }
}

TEST_F(OnlineFolderTree, DeletingThePendingFoldersParentClearsIt)
{
    const OnlineNodePtr a = model.AddFolder(rootData, u"A");
    tree->Expand(Root(), TVE_EXPAND);
    ListFromWorker(rootData, {a});
    // The pending folder waits for a listing of A. Once A is gone that listing can never come, so
    // the record has to be cleared with it.
    model.SetPendingNewFolder(u"New Folder", a);
    model.FromWorker([&](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenRemoved(rootData, {a}, 0); });
    model.JoinWorkers();
    PumpPosted();
    EXPECT_EQ(tree->GetItemForDataNode(a), nullptr);
    std::u16string name;
    OnlineNodePtr parent;
    EXPECT_FALSE(model.GetPendingNewFolder(name, parent));
}

TEST_F(OnlineFolderTree, NewFolderFromTheTreeAsksForAFreeNameAndRecordsThePendingFolder)
{
    // A folder with the default name is already there, so the tree offers the next free one, the
    // same text followed by " 1".
    model.AddFolder(rootData, orquil::lang::LoadString(21802));
    int limit = 0;
    std::u16string offered;
    // Takes the place of the name dialog. It gets the offered name, the room left for it and a
    // test for names in use, and it may change the name before it returns true.
    tree->SetNewFolderAsker(
        [&](std::u16string& name, int room, const std::function<bool(const std::u16string&)>& taken) {
            offered = name;
            limit = room;
            EXPECT_TRUE(taken(orquil::lang::LoadString(21802)));
            name = u"Trips";
            return true;
        });
    tree->RunCommand(kCmdOnlineNewFolder);
    EXPECT_EQ(offered, orquil::lang::LoadString(21802) + u" 1");
    EXPECT_EQ(limit, 100);
    EXPECT_EQ(model.requests, std::vector<std::u16string>{u"create " + rootData->GetPath() + u"/Trips"});
    // Besides sending the request, the command records the parent, so that the new folder is
    // recognised when the listing brings it.
    EXPECT_TRUE(model.IsPendingParent(rootData));
}

TEST_F(OnlineFolderTree, AFolderWhosePathLeavesNoRoomRefusesANewFolderInTheQuietBox)
{
    // A folder name that fills the whole path room.
    const OnlineNodePtr deep = model.AddFolder(rootData, std::u16string(2047, u'x'));
    tree->Expand(Root(), TVE_EXPAND);
    ListFromWorker(rootData, {deep});
    // The sink of the fixture would swallow the message. Without it the tree shows its real box,
    // which the script below answers.
    tree->SetMessageSink({});
    bool asked = false;
    tree->SetNewFolderAsker([&](std::u16string&, int, const std::function<bool(const std::u16string&)>&) {
        asked = true;
        return false;
    });
    orquil::test::ModalScript script;
    QString text;
    bool quietBox = false;
    script.Then([&](QDialog* dialog) {
        QWidget* shown = orquil::ui::FindDialogControl(dialog, CNoBeepMessageBox::kTextId);
        // The box is recognised by its text control. A QMessageBox is ruled out as well, since it
        // would be the wrong kind of box even with the same text.
        quietBox = shown && !qobject_cast<QMessageBox*>(dialog);
        text = shown ? orquil::dialogs::ControlText(shown) : QString();
        dialog->accept();
    });
    // Commands act on the drop target when there is one, so the test can aim at a folder without
    // selecting it. It is cleared again after the command.
    tree->SelectDropTarget(tree->GetItemForDataNode(deep));
    tree->RunCommand(kCmdOnlineNewFolder);
    tree->SelectDropTarget(nullptr);
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_TRUE(quietBox) << "the program's box that does not beep";
    EXPECT_EQ(text, QString::fromStdU16String(orquil::lang::LoadString(22114)));
    EXPECT_FALSE(asked) << "no name is asked for";
    EXPECT_TRUE(model.requests.empty());
}

TEST_F(OnlineFolderTree, RenamingInPlace)
{
    struct Case {
        const char* name;
        std::u16string text;
        bool reopens;
        std::vector<int> messages;
        std::vector<std::u16string> requests;
    };
    BuildAB();
    // An unchanged name ends the edit quietly. An empty one opens the editor again without a word,
    // while a taken or invalid name also shows a message. Just the last case sends a request, and
    // as the fake merely records it, A keeps its name.
    const Case cases[] = {
        {"same text", u"A", false, {}, {}},
        {"empty", u"", true, {}, {}},
        {"a sibling's name", u"B", true, {21983}, {}},
        {"a bad name", u"x:y", true, {22262}, {}},
        {"a good name", u"Trips", false, {}, {u"rename " + a->GetPath() + u" Trips"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        model.requests.clear();
        HTREEITEM item = tree->GetItemForDataNode(a);
        QLineEdit* editor = tree->EditLabel(item);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->text(), QStringLiteral("A"));
        editor->setText(QString::fromStdU16String(c.text));
        // FALSE commits the text and TRUE, used below, cancels the edit.
        tree->EndEditLabelNow(FALSE);
        // The new editor is opened through a posted message, not during the end of the old one, so
        // the queue must run before the check.
        PumpPosted();
        EXPECT_EQ(tree->GetEditControl() != nullptr, c.reopens);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(model.requests, c.requests);
        // Closes the editor that was opened again, so that the next case starts from a folder
        // nobody is editing.
        if (tree->GetEditControl())
            tree->EndEditLabelNow(TRUE);
    }
}

TEST_F(OnlineFolderTree, TheRootRowIsTwiceAsHighAndItsGlyphToggles)
{
    BuildAB();
    RECT rootRow{}, folderRow{};
    // FALSE asks for the whole row, not just the label, so height and left edge are those of the
    // row.
    ASSERT_TRUE(tree->GetItemRect(Root(), &rootRow, FALSE));
    ASSERT_TRUE(tree->GetItemRect(tree->GetItemForDataNode(a), &folderRow, FALSE));
    EXPECT_EQ(rootRow.bottom - rootRow.top, 2 * (folderRow.bottom - folderRow.top));
    const auto press = [&](int x, int y) {
        // Press and release are sent straight to the viewport, the widget that gets the tree's
        // mouse input.
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(x, y), tree->GetViewport()->mapToGlobal(QPointF(x, y)),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->GetViewport(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(x, y), tree->GetViewport()->mapToGlobal(QPointF(x, y)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree->GetViewport(), &up);
    };
    const int middle = (rootRow.top + rootRow.bottom) / 2;
    ASSERT_TRUE(tree->GetItemState(Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
    // 10 pixels from the left lies on the root's glyph and 60 lies beyond it. The root starts out
    // expanded by BuildAB, so the first press closes it and the last one opens it again.
    press(rootRow.left + 10, middle);
    EXPECT_FALSE(tree->GetItemState(Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
    // Elsewhere on the row the root is only selected.
    press(rootRow.left + 60, middle);
    EXPECT_FALSE(tree->GetItemState(Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(tree->GetSelectedItem(), Root());
    press(rootRow.left + 10, middle);
    EXPECT_TRUE(tree->GetItemState(Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(OnlineFolderTree, TheRootRefusesRenamingWithAMessage)
{
    // No editor opens at all, so there is no text to refuse later; the message is given at once.
    EXPECT_EQ(tree->EditLabel(Root()), nullptr);
    EXPECT_EQ(messages, std::vector<int>{21984});
}

TEST_F(OnlineFolderTree, ListingForAWindowThatIsGoneIsFreed)
{
    // Posts still queued when the tree goes are freed with its queue (the sanitizer checks).
    const OnlineNodePtr a = model.AddFolder(rootData, u"A");
    // Both notifications are left in the queue and not pumped, so the tree is deleted while they
    // wait for it.
    model.GetNotifier().NotifyChildrenAdded(rootData, {a}, 1, 0);
    model.GetNotifier().NotifyTreeReset(rootData, u"//orquil-online-root/A");
    delete tree;
    tree = nullptr;
    QCoreApplication::processEvents();
    // The model still exists and may notify at any time. After the tree's end this call must find
    // no receiver.
    model.GetNotifier().NotifyChildrenAdded(rootData, {a}, 1, 0);
}

TEST_F(OnlineFolderTree, FolderCommandsByTheNodeUnderThem)
{
    BuildAB();
    struct Case {
        const char* name;
        HTREEITEM item;
        int command;
        bool enabled;
    };
    a->IsPublic = 1;
    // B is busy with an operation of kind 1 and still private, A is idle and public. Between them
    // and the root the table covers the states that decide a command.
    b->BeginBusy(1, false, false);
    const HTREEITEM root = Root();
    const HTREEITEM aItem = tree->GetItemForDataNode(a);
    const HTREEITEM bItem = tree->GetItemForDataNode(b);
    // A link can be copied from a public folder and not from a private one. A busy folder refuses
    // to be deleted or renamed but accepts a new subfolder. The two sync commands are off because
    // the sync list is empty here.
    const Case cases[] = {
        {"new folder in the root", root, kCmdOnlineNewFolder, true},
        {"delete the root", root, kCmdOnlineDelete, false},
        {"rename the root", root, kCmdOnlineRename, false},
        {"share the root", root, kCmdOnlineShare, true},
        {"sharing of the root", root, kCmdOnlineSharing, false},
        {"delete a folder", aItem, kCmdOnlineDelete, true},
        {"copy a public folder's link", aItem, kCmdOnlineCopyLink, true},
        {"sharing of a folder", aItem, kCmdOnlineSharing, true},
        {"never", aItem, kCmdOnlineDisabled, false},
        {"sync settings of a folder not synced", aItem, kCmdOnlineSyncSettings, false},
        {"removing a folder not synced", aItem, kCmdOnlineRemoveSync, false},
        {"delete a busy folder", bItem, kCmdOnlineDelete, false},
        {"rename a busy folder", bItem, kCmdOnlineRename, false},
        {"new folder in a busy folder", bItem, kCmdOnlineNewFolder, true},
        {"copy a private folder's link", bItem, kCmdOnlineCopyLink, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->SelectDropTarget(c.item);
        CCmdUI ui;
        ui.m_nID = static_cast<UINT>(c.command);
        // The state object travels as a pointer in the last parameter. SendMessage returns after
        // the handling is done, so an object on the stack is enough.
        SendMessage(tree->GetSafeHwnd(), WM_ONLINE_UPDATECOMMAND, static_cast<WPARAM>(c.command),
                    reinterpret_cast<LPARAM>(&ui));
        EXPECT_EQ(ui.m_bEnabled != FALSE, c.enabled);
    }
    tree->SelectDropTarget(nullptr);
    CCmdUI none;
    // With neither a drop target nor a selection there is no folder to act on, and even the new
    // folder command is off.
    tree->Select(nullptr, TVGN_CARET);
    tree->UpdateCommand(kCmdOnlineNewFolder, &none);
    EXPECT_FALSE(none.m_bEnabled);
}

TEST_F(OnlineFolderTree, DeletingAsksFirstAndSharingToggles)
{
    BuildAB();
    // Without a drop target the selected folder is the one the commands act on.
    tree->Select(tree->GetItemForDataNode(a), TVGN_CARET);
    model.requests.clear();
    // The sink returns this as the pressed button. After No the question has been asked, but no
    // request may follow.
    answer = IDNO;
    tree->RunCommand(kCmdOnlineDelete);
    EXPECT_EQ(messages, std::vector<int>{21900});
    EXPECT_TRUE(model.requests.empty());
    answer = IDYES;
    tree->RunCommand(kCmdOnlineDelete);
    EXPECT_EQ(model.requests, std::vector<std::u16string>{u"delete " + a->GetPath()});
    model.requests.clear();
    tree->RunCommand(kCmdOnlineSharing);
    // The fake does not change the folder when it gets the request, so the test does. The command
    // reads the state each time and asks for the opposite.
    a->IsPublic = 1;
    tree->RunCommand(kCmdOnlineSharing);
    EXPECT_EQ(model.requests, (std::vector<std::u16string>{u"public " + a->GetPath(), u"private " + a->GetPath()}));
    CDirRefTable entries;
    EXPECT_TRUE(tree->GetSelectedFolderEntries(entries, false, false));
    ASSERT_EQ(entries.GetCount(), 1);
    EXPECT_EQ(entries.GetAt(0)->GetPath(), a->GetPath());
    tree->Select(Root(), TVGN_CARET);
    CDirRefTable none;
    // The root is left out unless the second argument is true, and the result tells whether any
    // entry was given.
    EXPECT_FALSE(tree->GetSelectedFolderEntries(none, false, false));
    EXPECT_TRUE(tree->GetSelectedFolderEntries(none, true, false));
}

TEST_F(OnlineFolderTree, CurrentFolderRootNameAndResets)
{
    BuildAB();
    // The model's current folder becomes the selection.
    model.BrowseFolder(b, true, false, true);
    PumpPosted();
    EXPECT_EQ(tree->GetSelectedItem(), tree->GetItemForDataNode(b));
    // A name change without a parent is the account's.
    model.GetNotifier().NotifyChildrenRenamed(OnlineNodePtr(), {}, 0);
    PumpPosted();
    EXPECT_EQ(tree->GetItemNode(Root())->GetDisplayName(), model.GetAccountDisplayName());
    // A reset with a path rebuilds from the root and opens the path.
    model.FromWorker([&](COnlineChangeNotifier& notifier) { notifier.NotifyTreeReset(rootData, b->GetPath()); });
    model.JoinWorkers();
    PumpPosted();
    EXPECT_EQ(tree->GetItemForDataNode(a), nullptr);
    EXPECT_TRUE(HasPlaceholder(Root()));
    EXPECT_EQ(model.opened, std::vector<std::u16string>{b->GetPath()});
}

std::vector<int> MenuCommands(QMenu* menu, std::vector<std::u16string>* texts = nullptr)
{
    std::vector<int> commands;
    // The entries sit in the first submenu of the resource, not in the menu itself. A null menu or
    // one without a submenu gives an empty list.
    QMenu* popup = menu ? orquil::ui::GetSubMenu(menu, 0) : nullptr;
    if (!popup)
        return commands;
    for (QAction* action : popup->actions()) {
        // Separators are left out of both lists, so a text has the same index as its command.
        if (action->isSeparator())
            continue;
        commands.push_back(orquil::ui::GetActionCommand(action));
        if (texts)
            texts->push_back(action->text().toStdU16String());
    }
    return commands;
}

TEST_F(OnlineFolderTree, MenusAndTheSyncList)
{
    BuildAB();
    HTREEITEM aItem = tree->GetItemForDataNode(a);
    std::vector<std::u16string> texts;
    // The menu belongs to a temporary that lives to the end of this statement, so the commands are
    // copied out and no pointer into the menu is kept.
    std::vector<int> folder = MenuCommands(tree->BuildContextMenu(aItem).get(), &texts);
    EXPECT_EQ(folder, (std::vector<int>{kCmdOnlineNewFolder, kCmdOnlineRename, kCmdOnlineDelete, kCmdOnlineSharing,
                                        kCmdOnlineCopyLink, kCmdOnlineShare}));
    // Index 3 is the sharing command. Its text depends on the state: one wording for a private
    // folder, the other, checked below, for a public one.
    EXPECT_EQ(texts[3], orquil::lang::LoadString(22011));
    a->IsPublic = 1;
    texts.clear();
    MenuCommands(tree->BuildContextMenu(aItem).get(), &texts);
    EXPECT_EQ(texts[3], orquil::lang::LoadString(22010));
    EXPECT_EQ(MenuCommands(tree->BuildContextMenu(Root()).get()),
              (std::vector<int>{kCmdOnlineNewFolder, kCmdOnlineCopyLink, kCmdOnlineShare}));
    EXPECT_EQ(tree->BuildContextMenu(nullptr), nullptr);

    // In the sync list: its icon, its two commands and its menu items.
    const int before = tree->GetItemIcon(aItem);
    std::uint32_t id = 0;
    {
        // The block ends the lock on the options before the tree is asked for its icon, which
        // depends on the same list.
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        id = guard.Lock()->GetSyncList().Add(SyncFolderRec(u"/home/u/A", u"A"));
    }
    // No notification was sent. The icon is worked out when it is asked for, so a change in the
    // list shows at once.
    EXPECT_NE(tree->GetItemIcon(aItem), before);
    // Its menu keeps both sync items, and its two sync commands are on or off together.
    auto syncItemsAndCommands = [&](HTREEITEM item, bool enabled) {
        const std::vector<int> commands = MenuCommands(tree->BuildContextMenu(item).get());
        tree->Select(item, TVGN_CARET);
        for (int command : {kCmdOnlineSyncSettings, kCmdOnlineRemoveSync}) {
            // Each item must be there exactly once: showing the items and enabling their commands
            // are two separate decisions.
            EXPECT_EQ(std::count(commands.begin(), commands.end(), command), 1) << command;
            CCmdUI ui;
            tree->UpdateCommand(command, &ui);
            EXPECT_EQ(ui.m_bEnabled != 0, enabled) << command;
        }
    };
    syncItemsAndCommands(aItem, true);
    std::uint32_t removed = 0;
    std::u16string settingsOf;
    // Recorders stand in for the real removal and the settings dialog. The first is given the id
    // of the list entry, the second the folder's full online path.
    tree->SetRemoveSync([&](std::uint32_t which) { removed = which; });
    tree->SetSyncSettingsDialog([&](const std::u16string& path) { settingsOf = path; });
    tree->RunCommand(kCmdOnlineRemoveSync);
    tree->RunCommand(kCmdOnlineSyncSettings);
    EXPECT_EQ(removed, id);
    EXPECT_EQ(settingsOf, a->GetPath());

    // A folder inside it shows that it is synchronised and offers the sync items, but its commands
    // stay off: only the listed folder has settings to edit or an entry to remove.
    HTREEITEM a1Item = tree->GetItemForDataNode(a1);
    ASSERT_NE(a1Item, nullptr);
    // Sharing also affects the icon, so both folders get the same state. What the comparison then
    // shows is the sync state alone.
    a1->IsPublic = a->IsPublic;
    EXPECT_EQ(tree->GetItemIcon(a1Item), tree->GetItemIcon(aItem));
    syncItemsAndCommands(a1Item, false);
}

// ---- drops ----

QMimeData* OnlineData(const std::vector<OnlineClipboardFileItem>& items, bool withFiles = false)
{
    // The caller owns the result. With files included it carries both formats, so a test can see
    // which one is preferred.
    auto* data = new QMimeData;
    SetOnlineItems(*data, items);
    if (withFiles)
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/one.jpg"))});
    return data;
}

TEST_F(OnlineFolderTree, OnlineDropsOnFolders)
{
    BuildAB();
    struct Case {
        const char* name;
        OnlineClipboardFileItem item;
        OnlineNodePtr target;
        DROPEFFECT expected;
    };
    const std::u16string file = a->GetPath() + u"/pic.jpg";
    // A folder may not go onto itself, into its own subfolder or into the parent it already has,
    // and a file may not go into its own folder. In a new place the effect is a move, not a copy.
    const Case cases[] = {
        {"a folder on itself", {a->GetPath(), true}, a, DROPEFFECT_NONE},
        {"a folder on its subfolder", {a->GetPath(), true}, a1, DROPEFFECT_NONE},
        {"a folder on its parent", {a1->GetPath(), true}, a, DROPEFFECT_NONE},
        {"a folder on a sibling", {a->GetPath(), true}, b, DROPEFFECT_MOVE},
        {"a file on its own folder", {file, false}, a, DROPEFFECT_NONE},
        {"a file on another folder", {file, false}, b, DROPEFFECT_MOVE},
        {"a path outside the online root", {u"//elsewhere/A", true}, b, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMimeData> data(OnlineData({c.item}));
        HTREEITEM target = tree->GetItemForDataNode(c.target);
        // Makes sure the point really hits the target row, so that an expected refusal comes from
        // the rules and not from a miss.
        ASSERT_EQ(tree->HitTest(CentreOf(target)), target);
        EXPECT_EQ(tree->DragEnter(*data, MK_LBUTTON, CentreOf(target)), c.expected);
        // The highlight follows the answer: a folder that refuses the drop is never marked as the
        // target.
        EXPECT_EQ(tree->GetDropHilightItem(), c.expected == DROPEFFECT_NONE ? nullptr : target);
        tree->DragLeave();
        EXPECT_EQ(tree->GetDropHilightItem(), nullptr);
    }
}

TEST_F(OnlineFolderTree, OnlineDropMovesOrCopiesByTheEffect)
{
    BuildAB();
    // If the source allows both effects the drop moves; it copies when copying is all that is
    // allowed.
    for (DROPEFFECT effect : {DROPEFFECT_MOVE | DROPEFFECT_COPY, DROPEFFECT_COPY}) {
        model.requests.clear();
        std::unique_ptr<QMimeData> data(OnlineData({{a1->GetPath(), true}}));
        const POINT onB = CentreOf(tree->GetItemForDataNode(b));
        // A drag enters before it drops, in the order in which real drag and drop delivers the
        // calls.
        tree->DragEnter(*data, MK_LBUTTON, onB);
        EXPECT_TRUE(tree->Drop(*data, effect, onB));
        const std::u16string verb = effect & DROPEFFECT_MOVE ? u"move " : u"copy ";
        EXPECT_EQ(model.requests, std::vector<std::u16string>{verb + a1->GetPath() + u" -> " + b->GetPath()});
        EXPECT_EQ(tree->GetDropHilightItem(), nullptr);
    }
}

TEST_F(OnlineFolderTree, LocalDropsUploadIntoTheFolderUnderTheCursor)
{
    BuildAB();
    tree->SetLocalEntryMaker(MakeLocalEntry);
    // The root is selected while the cursor is over B, so an upload that went by the selection
    // would end up in the wrong folder.
    tree->Select(Root(), TVGN_CARET);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/one.jpg"))});
    const POINT onB = CentreOf(tree->GetItemForDataNode(b));
    EXPECT_EQ(tree->DragEnter(data, MK_LBUTTON, onB), DROPEFFECT_COPY);
    EXPECT_EQ(tree->GetDropHilightItem(), tree->GetItemForDataNode(b));
    EXPECT_TRUE(tree->Drop(data, DROPEFFECT_COPY, onB));
    EXPECT_EQ(model.requests, std::vector<std::u16string>{u"upload /home/u/one.jpg -> " + b->GetPath()});
    EXPECT_EQ(tree->GetDropHilightItem(), nullptr);

    // A set the upload side refuses never highlights a folder, and dropping it does nothing:
    // the model's own upload test decides when no filter is set.
    model.requests.clear();
    // The model now refuses .jpg files, and the only file dragged is one.
    model.uploadableFile = [](const std::u16string& path) { return !path.ends_with(u".jpg"); };
    EXPECT_EQ(tree->DragEnter(data, MK_LBUTTON, onB), DROPEFFECT_NONE);
    EXPECT_EQ(tree->GetDropHilightItem(), nullptr);
    EXPECT_FALSE(tree->Drop(data, DROPEFFECT_COPY, onB));
    EXPECT_TRUE(model.requests.empty());
    // The model accepts the file again, so the refusal that follows can come from the filter
    // alone.
    model.uploadableFile = nullptr;
    tree->SetUploadFilter([](const DirEntryRefCountPtr&) { return false; });
    EXPECT_EQ(tree->DragEnter(data, MK_LBUTTON, onB), DROPEFFECT_NONE);
    EXPECT_FALSE(tree->Drop(data, DROPEFFECT_COPY, onB));
    EXPECT_TRUE(model.requests.empty());
}

TEST_F(OnlineFolderTree, DragFormatsAndBadData)
{
    BuildAB();
    // Data with both formats is handled as online items, although it also names a local file.
    std::unique_ptr<QMimeData> both(OnlineData({{a1->GetPath(), true}}, true));
    EXPECT_NE(dynamic_cast<online_folder_tree::OnlineItemsDropHandler*>(tree->MakeDropHandler(*both).get()), nullptr);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/one.jpg"))});
    EXPECT_NE(dynamic_cast<online_folder_tree::LocalItemsDropHandler*>(tree->MakeDropHandler(files).get()), nullptr);
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_EQ(tree->MakeDropHandler(text), nullptr);
    // A malformed online block (no final zero) is refused.
    QMimeData broken;
    // The length is given because the bytes have a zero in the middle; taken as a plain C string
    // they would end after "A".
    broken.setData(QString::fromLatin1(kOnlineFilesMimeType), QByteArray("A\0B", 3));
    const POINT onB = CentreOf(tree->GetItemForDataNode(b));
    // The broken block is refused on entry, and a drop sent all the same changes nothing, since
    // Drop does not rely on the source having respected that answer.
    EXPECT_EQ(tree->DragEnter(broken, MK_LBUTTON, onB), DROPEFFECT_NONE);
    EXPECT_FALSE(tree->Drop(broken, DROPEFFECT_MOVE, onB));
    EXPECT_TRUE(model.requests.empty());
}

TEST_F(OnlineFolderTree, DraggingAFolderCarriesItsPathAsAnOnlineFolder)
{
    BuildAB();
    Qt::DropActions allowed;
    // The allowed actions come back through the second argument. The result is null when the item
    // may not be dragged.
    std::unique_ptr<QMimeData> data = tree->MakeDragData(tree->GetItemForDataNode(a), allowed);
    ASSERT_TRUE(data);
    EXPECT_EQ(allowed, Qt::CopyAction | Qt::MoveAction);
    std::vector<OnlineClipboardFileItem> items;
    ASSERT_TRUE(GetOnlineItems(*data, items));
    EXPECT_EQ(items, (std::vector<OnlineClipboardFileItem>{{a->GetPath(), true}}));
    // The root and busy folders stay where they are.
    EXPECT_EQ(tree->MakeDragData(Root(), allowed), nullptr);
    b->BeginBusy(1, false, false);
    EXPECT_EQ(tree->MakeDragData(tree->GetItemForDataNode(b), allowed), nullptr);
}

TEST_F(OnlineFolderTree, HoveringADragForASecondExpandsTheFolder)
{
    BuildAB();
    // Held timers are set but do not run out by themselves, so the test does not depend on the
    // clock. TearDown lets them go again.
    orquil::window::HoldTimers(true);
    HTREEITEM bItem = tree->GetItemForDataNode(b);
    std::unique_ptr<QMimeData> data(OnlineData({{a1->GetPath(), true}}));
    tree->DragEnter(*data, MK_LBUTTON, CentreOf(tree->GetItemForDataNode(a)));
    // The drag enters over A and then moves to B. The hover item must follow the cursor, or the
    // timer would open the folder that was left.
    tree->DragOver(*data, MK_LBUTTON, CentreOf(bItem));
    EXPECT_EQ(tree->GetDragHoverItem(), bItem);
    EXPECT_EQ(orquil::window::GetTimerPeriod(tree->GetSafeHwnd(), COnlineFolderTreeCtrl::kTimerDragExpand), 1000u);
    EXPECT_FALSE(tree->GetItemState(bItem, TVIS_EXPANDED) & TVIS_EXPANDED);
    model.browsed.clear();
    // Fires the timer by hand in place of a second of waiting. B has never been listed, so
    // expanding it also sends the request for its children.
    ASSERT_TRUE(orquil::window::FireTimer(tree->GetSafeHwnd(), COnlineFolderTreeCtrl::kTimerDragExpand));
    EXPECT_TRUE(tree->GetItemState(bItem, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(model.browsed, std::vector<std::u16string>{b->GetPath()});
    tree->DragLeave();
}

} // namespace online_folder_tree_test
