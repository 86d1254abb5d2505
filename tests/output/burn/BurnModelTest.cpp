// The basket model: notification order, lookups without regard to case, listing and reordering,
// and the proxy entries that stand for its items.

#include "BurnTestSupport.h"
#include "filemodel/CDirRefTable.h"
#include "output/burn/BurnDirEntries.h"
#include "output/burn/BurnModel.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orquil::test;

namespace {

// Writes down each notice as a sign, a letter and a name, so that a whole sequence can be compared
// at once. The name is read inside the call, which means that a removed item must still be alive
// while its removal is announced.
struct RecordingHandler final : CBurnFolder::IChangeHandler {
    void OnFolderRemoved(CBurnFolder* folder) override { log.push_back(u"-D " + folder->GetName()); }
    void OnFolderAdded(CBurnFolder* folder) override { log.push_back(u"+D " + folder->GetName()); }
    void OnFileRemoved(CBurnFile* file) override { log.push_back(u"-F " + file->GetName()); }
    void OnFileAdded(CBurnFile* file) override { log.push_back(u"+F " + file->GetName()); }
    std::vector<std::u16string> log;
};

} // namespace

class BurnModel : public ::testing::Test {
protected:
    // The basket name is independent of the disk name, and several basket files may be made from
    // one disk file. The disk file need not exist: most tests here use names that are never
    // written.
    std::unique_ptr<CBurnFile> File(const char* diskName, const char16_t* basketName)
    {
        return std::make_unique<CBurnFile>(data.Entry(dir.path() / diskName), basketName);
    }
    // The handler is given to each folder by itself and is not taken over from the parent, so a
    // test that wants notices passes it for each folder. The tree takes the folder with
    // AppendChild.
    CBurnFolder* Sub(CTree& tree, CBurnFolder* parent, const char16_t* name, CBurnFolder::IChangeHandler* h)
    {
        auto* folder = new CBurnFolder(name, h);
        tree.AppendChild(parent, folder);
        return folder;
    }
    ScopedTempDir dir;
    FakeDiskData data;
};

namespace {

std::vector<std::u16string> Names(const CDirRefTable& table)
{
    std::vector<std::u16string> names;
    for (const DirEntryRefCountPtr& entry : table)
        names.push_back(entry->GetName());
    return names;
}

} // namespace

// Removing a folder tells of the deepest folder first, and of each folder before its own files:
// Day, then c.jpg, then Trip, then a.jpg. b.jpg is missing because it was moved to the root
// before.
TEST_F(BurnModel, NotificationsComeInTheOrderTheUsageArithmeticNeeds)
{
    // Declared outside the block on purpose: the folders still call the handler while the tree is
    // destroyed at the end of the block.
    RecordingHandler handler;
    {
        CTree tree(std::make_unique<CBurnFolder>(u"Disc", &handler));
        auto* root = static_cast<CBurnFolder*>(tree.GetRoot());
        CBurnFolder* trip = Sub(tree, root, u"Trip", &handler);
        CBurnFolder* day = Sub(tree, trip, u"Day", &handler);
        trip->AddFile(File("a.jpg", u"a.jpg"));
        day->AddFile(File("b.jpg", u"b.jpg"));
        day->AddFile(File("c.jpg", u"c.jpg"));
        // A move is one removal and one addition; the file survives it.
        auto moved = day->RemoveFile(day->FindFileByName(u"B.JPG")->GetEntry());
        ASSERT_TRUE(moved);
        root->AddFile(std::move(moved));
        handler.log.clear();
        tree.RemoveNode(trip);
    }
    const std::vector<std::u16string> expected = {u"-D Day", u"-F c.jpg", u"-D Trip", u"-F a.jpg"};
    // The end of the tree adds notices of its own behind those of RemoveNode, so the comparison
    // takes the first four and leaves the rest aside.
    EXPECT_EQ(std::vector<std::u16string>(handler.log.begin(), handler.log.begin() + 4), expected);
}

// The entry's unique ID tells two basket files of the same photo apart, while the asset ID is
// shared between them. A lookup by asset ID therefore gives the first match in the folder's order,
// here First.jpg.
TEST_F(BurnModel, LookupsAndRemovalsByEntry)
{
    RecordingHandler handler;
    CTree tree(std::make_unique<CBurnFolder>(u"Disc", &handler));
    auto* root = static_cast<CBurnFolder*>(tree.GetRoot());
    root->AddFile(File("same.jpg", u"First.jpg"));
    root->AddFile(File("same.jpg", u"Second.jpg"));
    CBurnFile* first = root->FindFileByName(u"first.JPG");
    CBurnFile* second = root->FindFileByName(u"second.jpg");
    ASSERT_TRUE(first && second);
    // Two basket files of one disk file: different entries, the same asset.
    EXPECT_NE(first->GetEntry()->GetUniqueID(), second->GetEntry()->GetUniqueID());
    EXPECT_EQ(root->FindFileByEntry(second->GetEntry()), second);
    EXPECT_EQ(root->FindFileByAssetUniqueID(data.Entry(dir.path() / "same.jpg")), first);
    EXPECT_EQ(root->FindFileByUniqueID(second->GetEntry()->GetUniqueID()), second);

    // An entry that is not in the folder changes nothing and tells nobody.
    CBurnFolder stranger(u"Other", nullptr);
    stranger.AddFile(File("x.jpg", u"x.jpg"));
    handler.log.clear();
    // Removing and renaming go by the entry and not by the name. A foreign entry gives a null
    // pointer or false, and the handler hears nothing, so a usage total kept from the notices
    // stays right.
    EXPECT_EQ(root->RemoveFile(stranger.GetFiles().front()->GetEntry()), nullptr);
    EXPECT_FALSE(root->RenameFile(stranger.GetFiles().front()->GetEntry(), u"y"));
    EXPECT_TRUE(handler.log.empty());
    EXPECT_EQ(root->GetFiles().size(), 2u);
}

TEST_F(BurnModel, NamesMatchWithoutRegardToCaseInEveryScript)
{
    CTree tree(std::make_unique<CBurnFolder>(u"Disc", nullptr));
    auto* root = static_cast<CBurnFolder*>(tree.GetRoot());
    const struct {
        const char16_t* stored;
        const char16_t* asked;
    } cases[] = {
        {u"Harbour.JPG", u"harbour.jpg"},
        {u"\u00c4rger.jpg", u"\u00e4RGER.jpg"},          // Latin-1
        {u"\u041c\u043e\u0441\u0442.jpg", u"\u043c\u043e\u0441\u0442.JPG"}, // Cyrillic
        {u"\u03a3\u03a0\u0399\u03a4\u0399.jpg", u"\u03c3\u03c0\u03b9\u03c4\u03b9.jpg"}, // Greek
        {u"\u0150r.jpg", u"\u0151r.jpg"},               // Latin Extended-A
    };
    for (const auto& c : cases) {
        root->AddFile(File("a.jpg", c.stored));
        // A folder and a file may carry the same name, and the two lookups keep to their own kind.
        // The stored spelling is what GetName gives back; only the comparison ignores case.
        auto* folder = Sub(tree, root, c.stored, nullptr);
        const CBurnFile* found = root->FindFileByName(c.asked);
        ASSERT_NE(found, nullptr) << orquil::text::Utf16ToUtf8(c.asked);
        EXPECT_EQ(found->GetName(), c.stored);
        EXPECT_EQ(root->FindSubfolderByName(c.asked), folder);
        EXPECT_TRUE(root->ContainsName(c.asked));
    }
    // One letter more than a stored name must not match, which rules out a comparison of
    // beginnings.
    EXPECT_EQ(root->FindFileByName(u"\u041c\u043e\u0441\u0442\u044b.jpg"), nullptr);
}

// A null handler is allowed for the root and for a subfolder. Adding and the destruction of the
// tree both pass through the places where a notice would be sent.
TEST_F(BurnModel, FolderWithoutHandlerAnnouncesNothing)
{
    RecordingHandler handler;
    {
        CTree tree(std::make_unique<CBurnFolder>(u"Disc", nullptr));
        CBurnFolder* sub = Sub(tree, static_cast<CBurnFolder*>(tree.GetRoot()), u"Quiet", nullptr);
        sub->AddFile(File("a.jpg", u"a.jpg"));
    }
    EXPECT_TRUE(handler.log.empty());
}

TEST_F(BurnModel, ListingReorderingAndDescendants)
{
    CTree tree(std::make_unique<CBurnFolder>(u"Disc", nullptr));
    auto* root = static_cast<CBurnFolder*>(tree.GetRoot());
    CBurnFolder* one = Sub(tree, root, u"One", nullptr);
    Sub(tree, root, u"Two", nullptr);
    CBurnFolder* grandchild = Sub(tree, one, u"Deep", nullptr);
    for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"})
        root->AddFile(File("a.jpg", name));

    CDirRefTable listed;
    root->GetEntries(listed);
    EXPECT_EQ(Names(listed), (std::vector<std::u16string>{u"One", u"Two", u"a.jpg", u"b.jpg", u"c.jpg"}));

    // The table mixes folders among the files: c.jpg, One, b.jpg, Two, a.jpg. ReorderFiles takes
    // just the order of the files from it, so the folders stay in front in their old order.
    CDirRefTable reversed;
    reversed.Add(listed.GetAt(4));
    reversed.Add(listed.GetAt(0));
    reversed.Add(listed.GetAt(3));
    reversed.Add(listed.GetAt(1));
    reversed.Add(listed.GetAt(2));
    root->ReorderFiles(reversed);
    CDirRefTable after;
    root->GetEntries(after);
    EXPECT_EQ(Names(after), (std::vector<std::u16string>{u"One", u"Two", u"c.jpg", u"b.jpg", u"a.jpg"}));

    // A table that forgets a file leaves it at the end instead of losing it.
    CDirRefTable partial;
    // Index 4 is a.jpg. The files not named keep their order among themselves behind it, giving
    // a.jpg, c.jpg, b.jpg.
    partial.Add(after.GetAt(4));
    root->ReorderFiles(partial);
    CDirRefTable kept;
    root->GetEntries(kept);
    EXPECT_EQ(Names(kept), (std::vector<std::u16string>{u"One", u"Two", u"a.jpg", u"c.jpg", u"b.jpg"}));

    // A folder is not its own descendant, and the question looks down through all levels, so Deep
    // counts below the root. ContainsName looks only at direct children and does not find Deep.
    EXPECT_FALSE(root->HasDescendant(root));
    EXPECT_TRUE(root->HasDescendant(grandchild));
    EXPECT_FALSE(one->HasDescendant(root));
    EXPECT_TRUE(root->ContainsName(u"TWO"));
    EXPECT_TRUE(root->ContainsName(u"B.jpg"));
    EXPECT_FALSE(root->ContainsName(u"Deep"));
}

TEST_F(BurnModel, LargeFolderListsAfterExistingRowsAndTakesAnyOrder)
{
    CTree tree(std::make_unique<CBurnFolder>(u"Disc", nullptr));
    auto* root = static_cast<CBurnFolder*>(tree.GetRoot());
    Sub(tree, root, u"Sub", nullptr);
    // The folder holds one subfolder and 3000 files. With the foreign row in front the table has
    // 3002 rows: row 0 is Other, row 1 is Sub, and the files take rows 2 to 3001.
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i)
        root->AddFile(File("a.jpg", Utf8ToUtf16("f" + std::to_string(i) + ".jpg").c_str()));

    // Rows already in the table stay in front of the folder's.
    CDirRefTable listed;
    CTree other(std::make_unique<CBurnFolder>(u"Other", nullptr));
    listed.Add(static_cast<CBurnFolder*>(other.GetRoot())->GetEntry());
    root->GetEntries(listed);
    ASSERT_EQ(listed.GetCount(), kFiles + 2);
    EXPECT_EQ(listed.GetAt(0)->GetName(), u"Other");
    EXPECT_EQ(listed.GetAt(1)->GetName(), u"Sub");
    EXPECT_EQ(listed.GetAt(kFiles + 1)->GetName(), u"f2999.jpg");

    // Reversed, with a row twice and a row of another folder: each file once, in the new order.
    CDirRefTable reversed;
    reversed.Add(listed.GetAt(0));
    for (int i = kFiles + 1; i >= 2; --i)
        reversed.Add(listed.GetAt(i));
    reversed.Add(listed.GetAt(kFiles + 1));
    root->ReorderFiles(reversed);
    ASSERT_EQ(root->GetFiles().size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(root->GetFiles().front()->GetName(), u"f2999.jpg");
    EXPECT_EQ(root->GetFiles().back()->GetName(), u"f0.jpg");
    // Counts down from 2999 as the files are walked. One flag gathers the outcome, so a wrong
    // order gives one failure instead of thousands.
    int expected = kFiles - 1;
    bool inOrder = true;
    for (const auto& file : root->GetFiles())
        inOrder = inOrder && file->GetName() == Utf8ToUtf16("f" + std::to_string(expected--) + ".jpg");
    EXPECT_TRUE(inOrder);
}

TEST_F(BurnModel, EntriesActAsProxiesOfTheDiskFile)
{
    WriteFile(dir.path() / "photo.jpg", std::string(1234, 'x'));
    CTree tree(std::make_unique<CBurnFolder>(u"Disc", nullptr));
    auto* root = static_cast<CBurnFolder*>(tree.GetRoot());
    CBurnFolder* sub = Sub(tree, root, u"Sub", nullptr);
    root->AddFile(File("photo.jpg", u"photo.jpg"));
    CBurnFile* file = root->GetFiles().front().get();
    ASSERT_TRUE(root->RenameFile(file->GetEntry(), u"Renamed.jpg"));

    // This copy holds a reference of its own, which keeps the entry alive after the basket file is
    // deleted at the end of the test.
    DirEntryRefCountPtr entry = file->GetEntry();
    CDirEntry& disk = data.Entry(dir.path() / "photo.jpg").GetEntry();
    std::uint64_t size = 0;
    struct Case {
        const char* what;
        // The conditions are worked out while the table is filled, from the top down, so they all
        // see the state before the removals below. The size is compared after the call that fills
        // it in.
        bool ok;
    } cases[] = {
        {"basket name", entry->GetName() == u"Renamed.jpg"},
        {"disk path", entry->GetPath() == disk.GetPath()},
        {"disk size", entry->GetFileSize(size, 5) && size == 1234},
        {"shared thumbnail key", entry->GetAssetUniqueID() == disk.GetAssetUniqueID()},
        {"own identity", entry->GetUniqueID() != disk.GetUniqueID()},
        {"never deleted", !entry->CanDelete() && disk.CanDelete()},
        {"no data manager", entry->GetDataManager() == nullptr},
        {"proxy", IsBurnProxyEntry(&entry.GetEntry()) && !IsBurnProxyEntry(&disk)},
        {"folder is a folder", sub->GetEntry()->IsFolder(0)},
        {"folder path is its name", sub->GetEntry()->GetPath() == u"Sub"},
        {"folder has no asset", sub->GetEntry()->GetAssetUniqueID() == 0xFFFFFFFFu},
        {"folder has no parent", sub->GetEntry()->GetParent().IsNull()},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.ok) << c.what;

    CDirRefTable contents;
    EXPECT_TRUE(static_cast<CBurnFolderDirEntry&>(sub->GetEntry().GetEntry()).ListContents(contents));
    EXPECT_EQ(contents.GetCount(), 0);

    // An entry a list still holds outlives its item harmlessly.
    const DirEntryRefCountPtr folderEntry = sub->GetEntry();
    tree.RemoveNode(sub);
    root->DeleteFile(entry);
    EXPECT_EQ(entry->GetName(), u"");
    EXPECT_EQ(folderEntry->GetName(), u"");
    // The name came from the basket item and is empty once the item is gone. The path comes from
    // the disk entry, which the proxy still reaches, so it stays.
    EXPECT_EQ(entry->GetPath(), disk.GetPath());
}
