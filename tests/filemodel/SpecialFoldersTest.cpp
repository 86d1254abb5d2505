// The well-known folders from the user's XDG directories, the synthetic Computer and Network
// nodes, the lookup by address-bar name, the stand-in of the online folder kind, and links to
// folders leading to the folder they name.

#include "FakeFolderServices.h"
#include "core/ShellItemList.h"
#include "filemodel/folders/COnlineFolderStandIn.h"
#include "filemodel/folders/FolderIcons.h"
#include "filemodel/folders/CFileFolder.h"
#include "filemodel/folders/SpecialShellFolders.h"
#include "filemodel/roots/CRootDataManager.h"
#include "imageio/CFileOperation.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Checks where the well-known folders come from and how folder objects answer for online paths,
// links and copies. The fixture points HOME and XDG_CONFIG_HOME at a temporary directory with its
// own user-dirs.dirs, and a test calls InitShellSpecialFolders once the disk looks as it wants,
// because the slots are filled by that call. The online tests ask a folder kind that permits
// everything but does nothing on the disk. The link tests compare targets with canonical paths,
// and the copy tests read the operation's destination to see what was done.
class SpecialFoldersTest : public ::testing::Test {
protected:
    // The variables are set from m_dir, so m_dir has to stay declared before them. The slots are
    // not filled here, which leaves each test free to change the directories first.
    SpecialFoldersTest()
        : m_home("HOME", m_dir.path().string()), m_config("XDG_CONFIG_HOME", (m_dir.path() / ".config").string())
    {
        fs::create_directories(m_dir.path() / ".config");
        // The folder names differ from the English words in the keys, so a slot named Schreibtisch
        // can only have come from this file.
        WriteFile(m_dir.path() / ".config" / "user-dirs.dirs",
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                  "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
        // The directories must exist as well as be listed: a listed folder that is missing leaves
        // its slot empty or makes it fall back.
        for (const char* name : {"Schreibtisch", "Dokumente", "Bilder"})
            fs::create_directory(m_dir.path() / name);
    }
    ~SpecialFoldersTest() override
    {
        // Leave the slots as the rest of the program would find them.
        InitShellSpecialFolders();
    }
    std::u16string Path(const char* name) const { return U16(m_dir.path() / name); }

    ScopedTempDir m_dir;
    ScopedEnv m_home;
    ScopedEnv m_config;
};

TEST_F(SpecialFoldersTest, SlotsComeFromTheUserDirectories)
{
    InitShellSpecialFolders();
    struct Case {
        SpecialShellSlot slot;
        std::u16string name;
        std::u16string path;
    };
    // The profile takes its name from the last part of the home path. Computer and Network have no
    // directory, so their path is a fixed parsing name.
    const Case cases[] = {
        {SpecialShellSlot::Desktop, u"Schreibtisch", Path("Schreibtisch")},
        {SpecialShellSlot::Documents, u"Dokumente", Path("Dokumente")},
        {SpecialShellSlot::Pictures, u"Bilder", Path("Bilder")},
        {SpecialShellSlot::Profile, U16(m_dir.path().filename()), U16(m_dir.path())},
        {SpecialShellSlot::Computer, u"Computer", kComputerParsingName},
        {SpecialShellSlot::Network, u"Network", kNetworkParsingName},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(item.name));
        const SpecialShellFolder folder = GetSpecialShellFolder(item.slot);
        EXPECT_EQ(folder.addressBarName, item.name);
        EXPECT_EQ(folder.parsingPath, item.path);
        // Declared inside the loop so that a path or list left over from the previous case cannot
        // satisfy this one.
        std::u16string parsed;
        CPidlHolder list;
        // The lookup is given the name in lower case, so "dokumente" has to find the folder stored
        // as "Dokumente".
        ASSERT_TRUE(LookupSpecialFolder(orquil::text::ToLower(item.name), parsed, list));
        EXPECT_EQ(parsed, item.path);
    }
    // Folders of the file system carry their item list.
    std::string native;
    ASSERT_TRUE(GetDocumentsFolder().list.HasList());
    // Turning the item list back into a native path proves that it names the same folder as the
    // parsing path.
    ASSERT_TRUE(SHGetDesktopFolder()->PathOf(GetDocumentsFolder().list.Get(), native));
    EXPECT_EQ(native, (m_dir.path() / "Dokumente").string());
    // No libraries, no public documents, no public folder without its own directory.
    for (SpecialShellSlot empty : {SpecialShellSlot::Libraries, SpecialShellSlot::PublicDocuments,
                                   SpecialShellSlot::Public})
        EXPECT_TRUE(GetSpecialShellFolder(empty).IsEmpty());
    std::u16string parsed;
    CPidlHolder list;
    EXPECT_FALSE(LookupSpecialFolder(u"Libraries", parsed, list));
    // Empty text must not match one of the slots left empty.
    EXPECT_FALSE(LookupSpecialFolder(u"", parsed, list));
    std::u16string fileName;
    EXPECT_FALSE(FindLibraryByName(u"Pictures", fileName, list));
}

TEST_F(SpecialFoldersTest, PicturesFallBackToDocumentsAndMissingFoldersStayEmpty)
{
    // Removed before the slots are filled, because filling them is what looks at the disk.
    fs::remove(m_dir.path() / "Bilder");
    fs::remove(m_dir.path() / "Schreibtisch");
    InitShellSpecialFolders();
    // The two missing folders are treated differently: Pictures takes the path of Documents, while
    // the Desktop has no substitute and stays empty.
    EXPECT_EQ(GetPicturesFolder().parsingPath, Path("Dokumente"));
    EXPECT_TRUE(GetDesktopFolder().IsEmpty());
    std::u16string parsed;
    CPidlHolder list;
    EXPECT_FALSE(LookupSpecialFolder(u"Schreibtisch", parsed, list));
}

TEST(OnlineFolderTest, IsOnlineStorageOfItsKindListsNothingAndTakesIconsByName)
{
    // Each case has its own number, so the index shows which name and flags were passed on: 3 for
    // a closed folder, 4 for an open one, 20 for a .jpg, 10 for another file. The length test
    // keeps the subtraction from wrapping below zero; "a.jpg" has 5 characters, so the part from
    // position 1 is compared.
    SetFileIconIndexProvider([](const std::u16string& name, bool folder, bool open) {
        return folder ? (open ? 4 : 3) : (name.size() > 4 && name.substr(name.size() - 4) == u".jpg" ? 20 : 10);
    });
    COnlineFolder folder(true, nullptr);
    EXPECT_EQ(folder.GetFolderKind(), kFolderOnline);
    EXPECT_TRUE(folder.IsOnlineStorage());
    EXPECT_TRUE(folder.IsOnline());
    EXPECT_EQ(folder.IsTopOfRoot(), 1);
    CDirRefTable table;
    // An empty listing counts as success, so a caller can tell it from a folder that failed to
    // list.
    EXPECT_TRUE(folder.ListContents({}, table, {}, nullptr)); // no entries, no error
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_FALSE(folder.AcceptsDrops());
    EXPECT_FALSE(folder.HasSubfolders({}, false, false, false));
    EXPECT_EQ(folder.OpenItemImage(nullptr, {}, 0), nullptr);
    // With an empty path the answer is 0, although the provider would give 3 for a closed folder:
    // it is not asked.
    EXPECT_EQ(folder.GetSystemIconIndex(false, true, nullptr, u"", {}), 0);
    EXPECT_EQ(folder.GetSystemIconIndex(false, true, nullptr, u"//orquil-online-root/u1/Trips", {}), 3);
    EXPECT_EQ(folder.GetSystemIconIndex(true, true, nullptr, u"//orquil-online-root/u1/Trips", {}), 4);
    EXPECT_EQ(folder.GetSystemIconIndex(false, false, nullptr, u"//orquil-online-root/u1/a.jpg", {}), 20);
    EXPECT_EQ(folder.GetSystemIconIndex(false, false, nullptr, u"//orquil-online-root/u1/a.txt", {}), 10);
    // The provider is set for the whole process, so it is taken away again before other tests run.
    SetFileIconIndexProvider({});
}

TEST(OnlineFolderTest, EveryPermissionQuestionAnswersYesAndNothingIsMadeOnTheDisk)
{
    CRootDataManager manager;
    // The online paths below need the online root, which is there only after Init.
    manager.Roots().Init();
    const std::u16string root(kOnlineRootText);
    const DirEntryRefCountPtr folder = manager.Roots().GetOnlineDirEntry(root + u"/u1/Trips/", {}, true);
    const DirEntryRefCountPtr file = manager.Roots().GetDirEntryFromPath(root + u"/u1/Trips/a.jpg");
    ASSERT_FALSE(folder.IsNull());
    ASSERT_FALSE(file.IsNull());
    ASSERT_TRUE(folder->IsFolderOnline());
    // Asked through the entries, as the file commands ask; no one is signed in.
    struct Case {
        const char* what;
        bool answer;
    };
    // The flags start at 0, so a call that leaves them untouched fails the capability cases below.
    int canDelete = 0, canRename = 0, canMove = 0, canCopy = 0, fileSystem = 0;
    file->GetCapabilities(canDelete, canRename, canMove, canCopy, fileSystem);
    const Case cases[] = {
        {"rename a file", file->CanRename()},
        {"delete a file", file->CanDelete()},
        {"move a file", file->CanMove()},
        {"copy a file", file->CanCopy()},
        {"rename a folder", folder->CanRename()},
        {"delete a folder", folder->CanDelete()},
        {"new folder, shortcut and paste", folder->CanAddItems()},
        {"create a subfolder", folder->TestCreateSubfolder()},
        {"create files", folder->TestWritable()},
        {"capabilities: delete", canDelete != 0},
        {"capabilities: rename", canRename != 0},
        {"capabilities: move", canMove != 0},
        {"capabilities: copy", canCopy != 0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.answer) << c.what;
    // The folder answers yes but never acts on the local disk itself.
    bool existed = true;
    // Although TestCreateSubfolder said yes, the call makes nothing: it returns 0 and clears
    // existed, so the 0 does not mean that the folder was already there.
    EXPECT_EQ(folder->CreateSubfolder(root + u"/u1/Trips/New Folder", existed), 0);
    EXPECT_FALSE(existed);
    EXPECT_FALSE(folder->SupportsFileWrites()) << "no local file is copied into an online folder";
    CFileOperation copy(nullptr);
    copy.kind = FileOperationKind::Copy;
    // Even a copy, the one operation a disk folder accepts through CopyInto, is refused here.
    EXPECT_EQ(folder->CopyInto(copy), kFileOpNotSupported);
}

TEST(FileFolderLinkTest, ALinkToAFolderLeadsToThatFolder)
{
    ScopedTempDir dir;
    fs::create_directory(dir.path() / "real");
    WriteFile(dir.path() / "file.jpg", "x");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "to-real");
    fs::create_symlink(dir.path() / "file.jpg", dir.path() / "to-file");
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
    CRootDataManager manager;
    CFileFolder folder(false, &manager);
    std::shared_ptr<ShellFolder> shell = GetShellFolderForPath(U16(dir.path()));
    ASSERT_NE(shell, nullptr);
    DirEntryRefCountPtr parent = manager.Roots().GetDirEntryFromPath(U16(dir.path()));
    ASSERT_FALSE(parent.IsNull());
    // Parses the name relative to the folder's shell object and asks for the link's target. A name
    // that does not parse gives a null entry, so GetLinkTarget is not called with a null item.
    const auto target = [&](const char* name) {
        UniquePidl item = ParsePathToPidl(*shell, U16(fs::path(name)), nullptr);
        return item ? folder.GetLinkTarget(shell.get(), item.get(), parent) : DirEntryRefCountPtr();
    };
    DirEntryRefCountPtr real = target("to-real");
    ASSERT_FALSE(real.IsNull());
    // Compared with the canonical path because the temporary directory may itself be reached
    // through a link.
    EXPECT_EQ(real->GetPath(), U16(fs::canonical(dir.path() / "real")));
    // A link to a file, a plain folder and a link to nothing all give null, so a result here means
    // that the item is a link to an existing folder.
    EXPECT_TRUE(target("to-file").IsNull());
    EXPECT_TRUE(target("real").IsNull());
    EXPECT_TRUE(target("dangling").IsNull());
    UniquePidl item = ParsePathToPidl(*shell, u"to-real", nullptr);
    // The item resolved above; without the shell folder or the parent entry it gives null instead.
    EXPECT_TRUE(folder.GetLinkTarget(nullptr, item.get(), parent).IsNull());
    EXPECT_TRUE(folder.GetLinkTarget(shell.get(), item.get(), {}).IsNull());

    // A copy onto the link goes into the folder it leads to. (The sets are empty: a copy, move
    // or shortcut has nothing to do, a rename has no entry to rename.)
    DirEntryRefCountPtr link = manager.Roots().GetDirEntryFromPath(U16(dir.path() / "to-real"));
    ASSERT_FALSE(link.IsNull());
    CFileOperation copy;
    copy.kind = CFileOperation::Copy;
    // The link entry is what redirects the copy: the destination changes from the path passed in,
    // to-real, to the folder behind it. Without an entry, as in the move below, the path is taken
    // as given.
    EXPECT_EQ(folder.PerformFileOperation(copy, U16(dir.path() / "to-real"), link), 0);
    EXPECT_EQ(copy.destination, U16(fs::canonical(dir.path() / "real")));
    CFileOperation plain;
    plain.kind = CFileOperation::Move;
    EXPECT_EQ(folder.PerformFileOperation(plain, U16(dir.path() / "real"), {}), 0);
    EXPECT_EQ(plain.destination, U16(dir.path() / "real"));
    CFileOperation shortcut;
    shortcut.kind = FileOperationKind::CreateShortcut;
    EXPECT_EQ(folder.PerformFileOperation(shortcut, U16(dir.path()), {}), 0);
    CFileOperation rename;
    rename.kind = FileOperationKind::Rename;
    EXPECT_EQ(folder.PerformFileOperation(rename, U16(dir.path()), {}), -1);
}

TEST(FileFolderLinkTest, AFolderEntryKnowsWhetherItIsALinkAndWhereItLeads)
{
    ScopedTempDir dir;
    fs::create_directories(dir.path() / "real" / "inner");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "to-real");
    // This link closes a loop, real/inner/back leading to real again, and must still give one
    // plain target.
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "real" / "inner" / "back");
    const struct {
        fs::path path;
        bool link;
        const char* leadsTo;
    } cases[] = {
        {dir.path() / "to-real", true, "real"},
        {dir.path() / "real", false, nullptr},
        {dir.path() / "real" / "inner", false, nullptr},
        // Reached through a link, a folder is still no link itself.
        {dir.path() / "to-real" / "inner", false, nullptr},
        {dir.path() / "real" / "inner" / "back", true, "real"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Both orders are tried, each with a fresh manager, so neither answer may depend on the
        // other having been asked first, and nothing is remembered from the earlier pass.
        for (const bool askTargetFirst : {false, true}) {
            CRootDataManager fresh;
            DirEntryRefCountPtr entry = fresh.Roots().GetDirEntryFromPath(U16(c.path));
            ASSERT_FALSE(entry.IsNull());
            DirEntryRefCountPtr target;
            if (askTargetFirst)
                target = entry->GetFolderLinkTarget(false);
            EXPECT_EQ(entry->IsFolderLink(), c.link);
            if (!askTargetFirst)
                target = entry->GetFolderLinkTarget(false);
            if (c.leadsTo == nullptr) {
                EXPECT_TRUE(target.IsNull());
            } else {
                // A missing target becomes an empty string, so the comparison fails with a message
                // instead of going through a null entry.
                EXPECT_EQ(target.IsNull() ? std::u16string() : target->GetPath(false),
                          U16(fs::canonical(dir.path() / c.leadsTo)));
            }
        }
    }
}

TEST_F(SpecialFoldersTest, CopyIntoRunsOnlyACopyIntoAFolder)
{
    // Paths on the disk resolve without Init, so the manager is used as it is.
    CRootDataManager manager;
    fs::create_directory(m_dir.path() / "dest");
    WriteFile(m_dir.path() / "file.txt", "x");
    const DirEntryRefCountPtr folder = manager.Roots().GetDirEntryFromPath(Path("dest"));
    const DirEntryRefCountPtr file = manager.Roots().GetDirEntryFromPath(Path("file.txt"));
    ASSERT_FALSE(folder.IsNull());
    ASSERT_FALSE(file.IsNull());
    struct Case {
        const char* what;
        DirEntryRefCountPtr target;
        FileOperationKind kind;
        int result;
    };
    const Case cases[] = {
        {"a copy into a folder", folder, FileOperationKind::Copy, 0},
        {"a delete", folder, FileOperationKind::Delete, kFileOpNotSupported},
        {"a move", folder, FileOperationKind::Move, kFileOpNotSupported},
        {"a copy into a file", file, FileOperationKind::Copy, kFileOpNotSupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileOperation operation;
        operation.kind = c.kind;
        // The operation names no entries, so a result of 0 means accepted with nothing to do.
        EXPECT_EQ(c.target->CopyInto(operation), c.result);
        // The destination shows how far the call got: an accepted copy has it filled with the
        // folder's path, and a refused operation is left untouched.
        EXPECT_EQ(operation.destination, c.result == 0 ? Path("dest") : std::u16string());
    }
    EXPECT_TRUE(fs::exists(m_dir.path() / "file.txt"));
}

} // namespace
} // namespace orquil::test
