// Directories as folders: listing into entries (names that are not UTF-8 included), what is a
// container, the first-images listing, cancelling, the write tests replayed with their reason,
// capabilities from permissions, exclusion of removable and optical volumes, and the
// has-subfolders answer with its catalogue cache; a folder another process changes while it is
// listed.

#include "FakeFolderServices.h"
#include "core/Volumes.h"
#include "platform/base/TimeConv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Gives every test its own temporary directory, served by a manager whose root is that directory.
// The member order matters: m_dir must exist before m_root is taken from it, and it outlives the
// manager, whose entries refer to files in it.
class FileFolderTest : public ::testing::Test {
protected:
    FileFolderTest() : m_root(U16(m_dir.path())) {}
    FakeFolderDataManager& Manager()
    {
        if (!m_manager)
            m_manager = std::make_unique<FakeFolderDataManager>(m_root);
        return *m_manager;
    }
    void Touch(const fs::path& path) { WriteFile(path, "x"); }
    // Lists through the folder object and returns the names as a set, which hides both order and
    // duplicates; tests that care about either walk a CDirRefTable themselves.
    std::set<std::u16string> List(const std::u16string& relative, const ListOptions& options, bool* result = nullptr,
                                  BrowseJob* job = nullptr)
    {
        CDirRefTable table;
        const bool ok = Manager().FolderOf(relative)->ListContents(Manager().Entry(relative), table, options, job);
        if (result)
            *result = ok;
        std::set<std::u16string> names;
        for (const DirEntryRefCountPtr& entry : table)
            names.insert(entry->GetName());
        return names;
    }

    ScopedTempDir m_dir;
    std::u16string m_root;
    std::unique_ptr<FakeFolderDataManager> m_manager;
};

TEST_F(FileFolderTest, ListsEveryItemAndOnlyDirectoriesAreContainers)
{
    // The .zip pair shows that the answer comes from what the item is on disk and not from its
    // extension: photos.zip is a file and old.zip a directory.
    Touch(m_dir.path() / "photos.zip");
    Touch(m_dir.path() / "a.jpg");
    fs::create_directory(m_dir.path() / "old.zip");
    fs::create_directory(m_dir.path() / ".hidden");
    bool ok = false;
    EXPECT_EQ(List(u"", {}, &ok), (std::set<std::u16string>{u"photos.zip", u"a.jpg", u"old.zip", u".hidden"}));
    EXPECT_TRUE(ok);

    CFileFolder& folder = *Manager().FolderOf(u"");
    EXPECT_FALSE(folder.IsContainerItem(nullptr, nullptr, m_root + u"/photos.zip"));
    EXPECT_TRUE(folder.IsContainerItem(nullptr, nullptr, m_root + u"/old.zip"));
    EXPECT_FALSE(folder.IsContainerItem(nullptr, nullptr, m_root + u"/missing"));
    // The entries ask their parent's folder object the same question.
    EXPECT_FALSE(Manager().Entry(u"photos.zip")->IsFolder(0));
    EXPECT_TRUE(Manager().Entry(u"old.zip")->IsFolder(0));

    // A folder that cannot be read is a failure, not an empty success.
    CDirRefTable table;
    DirEntryRefCountPtr file = Manager().Entry(u"a.jpg");
    EXPECT_FALSE(folder.ListContents(file, table, {}, nullptr));
    EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(FileFolderTest, NamesThatAreNotUtf8AreListedAndOpenedLosslessly)
{
    // E9 and C3 begin multi-byte sequences that are not continued, and FF cannot occur in UTF-8 at
    // all. The length of 7 counts caf, E9, the hyphen, FF and C3. A lossy conversion would change
    // these bytes, and the name would no longer lead back to the file.
    const std::string raw = std::string("caf\xE9-\xFF\xC3", 7) + ".jpg";
    const fs::path native = m_dir.path() / raw;
    Touch(native);
    const std::set<std::u16string> names = List(u"", {});
    ASSERT_EQ(names.size(), 1u);
    const std::u16string name = *names.begin();
    EXPECT_EQ(orquil::text::Utf16ToUtf8(name), raw);
    DirEntryRefCountPtr entry = Manager().Entry(name);
    ASSERT_FALSE(entry.IsNull());
    EXPECT_NE(GetFileAttributesW(entry->GetPath(false)), INVALID_FILE_ATTRIBUTES);
    std::uint64_t size = 0;
    EXPECT_TRUE(entry->GetFileSize(size, 5));
    EXPECT_EQ(size, 1u);
}

TEST_F(FileFolderTest, AFolderChangedByAnotherProcessWhileListedListsItsStableItemsOnce)
{
    std::set<std::u16string> stable;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "stable-" + std::to_string(i) + ".jpg";
        Touch(m_dir.path() / name);
        stable.insert(orquil::text::Utf8ToUtf16(name));
    }
    // The names are made before the fork: the child only creates and removes files.
    std::vector<std::string> churn;
    // A forked child has just the calling thread, so an allocator lock held by another thread at
    // that moment would stay held; the child's loop therefore keeps to open, close and unlink.
    for (int i = 0; i < 64; ++i)
        churn.push_back((m_dir.path() / ("churn-" + std::to_string(i) + ".jpg")).string());
    // Ends the child however the test is left, a failed ASSERT included; otherwise its endless
    // loop would go on. The pid > 0 test matters because kill with 0 or -1 signals whole groups of
    // processes. waitpid returns once the child is gone, so it cannot add files while the
    // temporary directory is being removed.
    struct Writer {
        pid_t pid = -1;
        ~Writer()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } writer;
    writer.pid = ::fork();
    ASSERT_GE(writer.pid, 0);
    if (writer.pid == 0) {
        for (;;)
            for (const std::string& path : churn) {
                const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0)
                    ::close(fd);
                ::unlink(path.c_str());
            }
    }
    // Churn files can come and go while the directory is read, so they may be in the table or
    // missing from it. What must hold in each of the 20 rounds is that the listing succeeds, no
    // name occurs twice and all 300 stable names are there.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CDirRefTable table;
        ASSERT_TRUE(Manager().FolderOf(u"")->ListContents(Manager().Entry(u""), table, {}, nullptr));
        std::set<std::u16string> names;
        for (const DirEntryRefCountPtr& entry : table) {
            const std::u16string name = entry->GetName();
            EXPECT_TRUE(names.insert(name).second) << "listed twice: " << orquil::text::Utf16ToUtf8(name);
            EXPECT_TRUE(stable.count(name) || name.rfind(u"churn-", 0) == 0) << orquil::text::Utf16ToUtf8(name);
        }
        for (const std::u16string& name : stable)
            EXPECT_TRUE(names.count(name)) << "missing: " << orquil::text::Utf16ToUtf8(name);
    }
}

TEST_F(FileFolderTest, ALargeFolderListsInTheDirectorysOrderWithEachItemsOwnRecord)
{
    // Enough items for the status reads to be shared out and the directory to be read in more
    // than one batch: each entry must carry its own file's size and the table the directory's
    // order.
    constexpr int kFiles = 6000;
    // Sizes run from 1 to 1000 and start again: f234.jpg and f1234.jpg both get 235 bytes, but
    // neighbours differ, so a record given to the wrong entry shows.
    for (int i = 0; i < kFiles; ++i)
        WriteFile(m_dir.path() / ("f" + std::to_string(i) + ".jpg"), std::string(1 + i % 1000, 'x'));
    fs::create_directory(m_dir.path() / "sub");
    std::vector<std::u16string> order;
    for (const fs::directory_entry& item : fs::directory_iterator(m_dir.path()))
        order.push_back(U16(item.path().filename()));
    CDirRefTable table;
    ASSERT_TRUE(Manager().FolderOf(u"")->ListContents(Manager().Entry(u""), table, {}, nullptr));
    ASSERT_EQ(table.GetCount(), static_cast<int>(order.size()));
    for (int i = 0; i < table.GetCount(); ++i) {
        const std::u16string name = table.GetAt(i)->GetName();
        ASSERT_EQ(name, order[i]) << i;
        std::uint64_t size = 0;
        // kReadRecordOnly asks for what the listing stored; a fresh read from the disk would hide
        // a mixed-up record.
        ASSERT_TRUE(table.GetAt(i)->GetFileSize(size, kReadRecordOnly));
        if (name == u"sub") {
            EXPECT_TRUE(table.GetAt(i)->IsFolder(0));
            continue;
        }
        // Drops the leading f, and stoi stops at the dot: f2345.jpg gives 2345 and an expected
        // size of 346.
        const int number = std::stoi(orquil::text::Utf16ToUtf8(name.substr(1)));
        EXPECT_EQ(size, static_cast<std::uint64_t>(1 + number % 1000)) << orquil::text::Utf16ToUtf8(name);
    }
}

TEST_F(FileFolderTest, FirstImagesOnlyStopsAtTheFourthImage)
{
    // Seven images leave three over when the listing stops. The text file, the archive and the
    // directory, whose name merely contains .jpg, must not take up one of the four places.
    for (int i = 0; i < 7; ++i)
        Touch(m_dir.path() / ("p" + std::to_string(i) + ".jpg"));
    Touch(m_dir.path() / "notes.txt");
    Touch(m_dir.path() / "pack.zip");
    fs::create_directory(m_dir.path() / "sub.jpg.d");
    ListOptions options;
    options.firstImagesOnly = true;
    bool ok = false;
    const std::set<std::u16string> names = List(u"", options, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(names.size(), 4u);
    for (const std::u16string& name : names)
        EXPECT_EQ(name.substr(name.size() - 4), u".jpg");
}

TEST_F(FileFolderTest, SymbolicLinksListAsWhatTheyLeadTo)
{
    fs::create_directory(m_dir.path() / "real");
    WriteFile(m_dir.path() / "big.jpg", std::string(5000, 'x'));
    fs::last_write_time(m_dir.path() / "big.jpg", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    fs::create_directory_symlink("real", m_dir.path() / "to-folder");
    fs::create_symlink("big.jpg", m_dir.path() / "to-file.jpg");
    fs::create_symlink("to-file.jpg", m_dir.path() / "chain.jpg");
    fs::create_symlink("missing.jpg", m_dir.path() / "dangling.jpg");
    // loop-a and loop-b name each other, so following either does not end at a file. The first can
    // be created before its target because a symbolic link just stores a path.
    fs::create_symlink("loop-b", m_dir.path() / "loop-a");
    fs::create_symlink("loop-a", m_dir.path() / "loop-b");
    bool ok = false;
    List(u"", {}, &ok);
    ASSERT_TRUE(ok);

    DirEntryRefCountPtr target = Manager().Entry(u"big.jpg");
    ASSERT_FALSE(target.IsNull());
    FILETIME targetTime{};
    ASSERT_TRUE(target->GetModifiedTime(targetTime, kReadRecordOnly));

    // to-file.jpg and chain.jpg, which takes two steps, must show the size and date of big.jpg;
    // the dangling and looping links must not pass as folders.
    const struct {
        const char16_t* name;
        bool folder;
        bool sizeOfTarget; // size and date of big.jpg
    } cases[] = {
        {u"to-folder", true, false},   {u"to-file.jpg", false, true}, {u"chain.jpg", false, true},
        {u"dangling.jpg", false, false}, {u"loop-a", false, false},
    };
    CFileFolder& folder = *Manager().FolderOf(u"");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        DirEntryRefCountPtr entry = Manager().Entry(c.name);
        ASSERT_FALSE(entry.IsNull()) << "every link is listed, even one that leads nowhere";
        EXPECT_EQ(entry->IsFolder(0), c.folder);
        EXPECT_TRUE(folder.IsLink(nullptr, entry));
        // Both the listing's record and a fresh read from the disk.
        for (const int mode : {int(kReadRecordOnly), int(kReadFileOnly)}) {
            std::uint64_t size = 0;
            FILETIME modified{};
            ASSERT_TRUE(entry->GetFileSize(size, mode));
            ASSERT_TRUE(entry->GetModifiedTime(modified, mode));
            if (c.sizeOfTarget) {
                EXPECT_EQ(size, 5000u) << mode;
                EXPECT_EQ(CompareFileTime(&modified, &targetTime), 0) << mode;
            } else if (c.folder) {
                EXPECT_EQ(size, 0u) << mode;
            } else {
                // A link that leads nowhere keeps its own size: the length of what it names.
                EXPECT_EQ(size, fs::read_symlink(m_dir.path() / c.name).string().size()) << mode;
            }
        }
    }
    // Opening the link to a folder browses the folder.
    DirEntryRefCountPtr linked = Manager().Entry(u"to-folder");
    EXPECT_TRUE(folder.IsContainerItem(nullptr, nullptr, linked->GetPath(false)));
}

TEST_F(FileFolderTest, ACancelledListingFails)
{
    Touch(m_dir.path() / "a.jpg");
    // Cancelled before the listing starts, so the table must come back empty. ok starts as true to
    // prove that the failure was really reported.
    BrowseJob job;
    job.Cancel();
    bool ok = true;
    EXPECT_TRUE(List(u"", {}, &ok, &job).empty());
    EXPECT_FALSE(ok);
}

TEST_F(FileFolderTest, WriteTestsInAWritableFolderLeaveNothingBehind)
{
    // The folder already holds zel0 to zel9, and the write tests must neither stumble over these
    // names nor remove one. The count of 10 below fails both for a left-over test item and for a
    // lost directory.
    for (int i = 0; i < 10; ++i)
        fs::create_directory(m_dir.path() / ("zel" + std::to_string(i)));
    CFileFolder& folder = *Manager().FolderOf(u"");
    std::u16string message = u"untouched";
    EXPECT_TRUE(folder.CanCreateFolders(m_root, message));
    EXPECT_TRUE(folder.CanWriteFiles(m_root, message));
    EXPECT_EQ(message, u"untouched");
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(m_dir.path()))
        ++count;
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(folder.GetDropEffects(), 7u);
    EXPECT_TRUE(folder.CanAddFiles(0, false));
}

TEST_F(FileFolderTest, AReadOnlyFolderKeepsItsFirstAnswerAndReason)
{
    fs::create_directory(m_dir.path() / "locked");
    // The parent needs read and execute for others so that an unprivileged user can reach locked,
    // which itself gives nobody write permission.
    fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(m_dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                 fs::perms::group_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
    const std::u16string locked = m_root + u"/locked";
    // Root may write regardless of permission bits, so the checks run in a child that can give up
    // its privileges without affecting the test process. The return value names the outcome: 0 is
    // success, 1 to 5 the check that failed, 77 that no unprivileged user was available.
    const int status = RunInChild([&] {
        if (::geteuid() == 0 && !DropPrivileges())
            return 77;
        FakeFolderDataManager manager(m_root);
        CFileFolder& folder = *manager.FolderOf(u"locked");
        std::u16string first;
        std::u16string again;
        std::u16string write;
        if (folder.CanCreateFolders(locked, first) || first.empty())
            return 1;
        if (folder.CanWriteFiles(locked, write) || write.empty())
            return 2;
        if (folder.CanCreateFolders(locked, again) || again != first)
            return 3;
        if (folder.TestCreateSubfolder(locked) || folder.TestWritable(locked))
            return 4;
        if (folder.CanRename(nullptr, nullptr, locked + u"/x"))
            return 5;
        return 0;
    });
    fs::permissions(m_dir.path() / "locked", fs::perms::owner_all);
    if (status == 77)
        GTEST_SKIP() << "no unprivileged user to test as";
    EXPECT_EQ(status, 0);
}

TEST_F(FileFolderTest, CapabilitiesFollowThePermissions)
{
    Touch(m_dir.path() / "a.jpg");
    CFileFolder& folder = *Manager().FolderOf(u"");
    // -1 is neither answer, so a result the call failed to set would show. The second call then
    // starts from the 1s of the first and must turn all five to 0 for a path that does not exist.
    int canDelete = -1, canRename = -1, canMove = -1, canCopy = -1, fileSystem = -1;
    folder.GetCapabilities(nullptr, nullptr, m_root + u"/a.jpg", canDelete, canRename, canMove, canCopy, fileSystem);
    EXPECT_EQ((std::vector<int>{canDelete, canRename, canMove, canCopy, fileSystem}), (std::vector<int>{1, 1, 1, 1, 1}));
    folder.GetCapabilities(nullptr, nullptr, m_root + u"/gone", canDelete, canRename, canMove, canCopy, fileSystem);
    EXPECT_EQ((std::vector<int>{canDelete, canRename, canMove, canCopy, fileSystem}), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_FALSE(folder.CanDelete(nullptr, nullptr, u""));
}

TEST_F(FileFolderTest, RemovableAndOpticalVolumesAreExcludedWhenTheSettingsSaySo)
{
    fs::create_directory(m_dir.path() / "DCIM");
    struct Case {
        bool removable, optical, network;
        bool excludeRemovable, excludeOptical;
        int driveType;
        bool excluded, fixed;
    };
    // Each setting acts on its own kind of volume: a removable one stays in the catalogue when
    // just excludeOptical is set, and the other way round. With both set, the plain disk (type 3)
    // and the network volume (type 4) are still not excluded, and both count as fixed media.
    const Case cases[] = {
        {true, false, false, true, false, 2, true, false},   {true, false, false, false, true, 2, false, false},
        {false, true, false, false, true, 5, true, false},   {false, true, false, true, false, 5, false, false},
        {false, false, false, true, true, 3, false, true},   {false, false, true, true, true, 4, false, true},
    };
    for (const Case& c : cases) {
        VolumeInfo volume;
        volume.root = m_root;
        volume.removable = c.removable;
        volume.optical = c.optical;
        volume.network = c.network;
        VolumeScope scope(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{volume}));
        FakeFolderDataManager manager(m_root);
        manager.excludeRemovable = c.excludeRemovable;
        manager.excludeOptical = c.excludeOptical;
        DirEntryRefCountPtr entry = manager.Entry(u"DCIM");
        CFileFolder& folder = *manager.FolderOf(u"DCIM");
        EXPECT_EQ(folder.GetDriveType(m_root + u"/DCIM"), c.driveType);
        EXPECT_EQ(entry->IsOutsideCatalog(0, true), c.excluded) << c.driveType;
        EXPECT_EQ(folder.IsOnFixedMedia(m_root + u"/DCIM"), c.fixed) << c.driveType;
        // Slow media are never read for the question.
        if (c.driveType != 3) {
            // DCIM is empty, so true cannot come from reading it. Type 4 belongs here too,
            // although IsOnFixedMedia says yes for it.
            EXPECT_TRUE(folder.HasSubfolders(entry, false, false, false));
        }
    }
}

TEST_F(FileFolderTest, HasSubfoldersLooksOnceAndKeepsTheAnswerInTheCatalogue)
{
    // a holds just a hidden directory and b just an archive, so the calls below tell the two
    // options apart: false, true counts hidden directories and true, false counts archives.
    fs::create_directories(m_dir.path() / "a" / ".hidden");
    Touch(m_dir.path() / "a" / "pic.jpg");
    fs::create_directories(m_dir.path() / "b");
    Touch(m_dir.path() / "b" / "pack.zip");
    // Without a kind flag the volume is an ordinary disk; on the others HasSubfolders would answer
    // true without looking.
    VolumeInfo volume;
    volume.root = m_root;
    VolumeScope scope(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{volume}));

    DirEntryRefCountPtr a = Manager().Entry(u"a");
    DirEntryRefCountPtr b = Manager().Entry(u"b");
    CFileFolder& folderA = *Manager().FolderOf(u"a");
    CFileFolder& folderB = *Manager().FolderOf(u"b");
    EXPECT_FALSE(folderA.HasSubfolders(a, false, false, false));
    EXPECT_TRUE(folderA.HasSubfolders(a, false, true, false));
    EXPECT_FALSE(folderB.HasSubfolders(b, false, true, false));
    EXPECT_TRUE(folderB.HasSubfolders(b, true, false, false));

    // With the catalogue: the answer is stored with its mode and the folder's time...
    EXPECT_TRUE(folderA.HasSubfolders(a, false, true, true));
    std::int64_t id = 0;
    ASSERT_TRUE(a->EnsureFolderCatalogID(id, false));
    FolderRecord* row = Manager().catalog.RowById(id);
    ASSERT_NE(row, nullptr);
    // Of the masked bits, 2 and 8 must be set and 4 clear. Bit 2 carries the yes, which is why
    // clearing it below changes the answer.
    EXPECT_EQ(row->ATTRS & 0xE, 2 | 8);
    // ...and trusted while the time stays: a changed stored answer shows it was not looked up.
    row->ATTRS &= ~2;
    ASSERT_TRUE(folderA.SetTypeFlag(false)); // the folder re-reads its row
    EXPECT_FALSE(folderA.HasSubfolders(a, false, true, true));
    // Another mode is looked up again.
    EXPECT_FALSE(folderA.HasSubfolders(a, false, false, true));
}

} // namespace
} // namespace orquil::test
