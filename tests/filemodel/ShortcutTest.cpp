// Shortcuts: internet shortcuts resolve to URL entries that answer harmlessly, links to vanished
// targets resolve once, and damaged shortcut files give no target.

#include "FakeEntryServices.h"
#include "filemodel/CDirEntryURL.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace orquil::test {
namespace {

// Exercises shortcut entries from the file on disk to the target they lead to. The fixture writes
// files or symbolic links into a temporary directory and wraps them as entries below one shared
// folder entry; the tests then ask the shortcut and its target the same questions. They cover URL
// targets, vanished targets, damaged files and several threads resolving one shortcut. The fake
// manager's read counter shows when a shortcut file was really opened and when a remembered answer
// was used.
class ShortcutTest : public ::testing::Test {
protected:
    DirEntryRefCountPtr Entry(const std::string& name)
    {
        // The folder entry is made on first use and then shared, so entries made by one test have
        // the same parent. This step takes no lock, so call Entry before starting threads.
        if (m_folder.IsNull())
            m_folder = m_manager.Folder(U16(m_dir.path()));
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }

    // Members are destroyed in reverse order: the folder entry goes before the manager it came
    // from, and the directory goes last.
    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
};

TEST_F(ShortcutTest, InternetShortcutGivesAUrlEntry)
{
    WriteFile(m_dir.path() / "site.url", "[InternetShortcut]\r\nURL=https://example.org/photos\r\n");
    DirEntryRefCountPtr shortcut = Entry("site.url");
    ASSERT_TRUE(shortcut->IsShortcut());
    DirEntryRefCountPtr target = shortcut->GetShortcutTarget();
    ASSERT_FALSE(target.IsNull());
    auto* url = dynamic_cast<CDirEntryURL*>(target.GetEntryOrNull());
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->GetURL(), u"https://example.org/photos");
    // Operations that follow shortcuts answer from the URL entry.
    EXPECT_EQ(shortcut->GetPath(true), u"https://example.org/photos");
    EXPECT_EQ(shortcut->GetName(true), u"https://example.org/photos");
    EXPECT_FALSE(shortcut->IsImage());
    EXPECT_FALSE(shortcut->IsFolder(1, true));
    // Starts at 1, as width below starts at 5, so the zeros afterwards prove that the refusing
    // call cleared its output.
    int yes = 1;
    EXPECT_FALSE(shortcut->SupportsExifMetadata(yes, 0));
    EXPECT_EQ(yes, 0);
    std::int32_t width = 5;
    EXPECT_FALSE(shortcut->GetWidth(width, 0));
    EXPECT_EQ(width, 0);
}

TEST_F(ShortcutTest, UrlEntryAnswersHarmlessly)
{
    DirEntryRefCountPtr entry(new CDirEntryURL(u"https://example.org/"));
    CDirEntry& url = entry.GetEntry();
    EXPECT_GT(url.GetUniqueID(), 0);
    EXPECT_EQ(url.GetDisplayNameCached(), u"https://example.org/");
    std::u16string name;
    EXPECT_TRUE(url.GetDisplayName(0, name));
    EXPECT_EQ(name, u"https://example.org/");
    EXPECT_TRUE(url.GetFolderPath().empty());
    EXPECT_TRUE(url.GetStoredPath().empty());
    EXPECT_TRUE(url.GetDisplayPath().empty());
    EXPECT_TRUE(url.GetParent().IsNull());
    EXPECT_TRUE(url.GetShortcutTarget().IsNull());
    EXPECT_FALSE(url.GetPIDL().HasList());
    EXPECT_EQ(url.GetAssetUniqueID(), 0xFFFFFFFFu);
    EXPECT_EQ(url.GetFolderKind(), kFolderFile);
    EXPECT_TRUE(url.LacksFolderObject());
    EXPECT_EQ(url.GetDataManager(), nullptr);
    // With no asset behind it, the entry does not even share an asset with itself, while entry
    // identity still holds.
    EXPECT_FALSE(url.IsSameAsset(entry));
    EXPECT_TRUE(url.IsSameEntry(entry));
    for (bool answer : {url.IsFolder(0), url.IsFile(), url.IsShortcut(), url.IsImage(), url.IsHidden(),
                        url.IsReadOnly(), url.IsRAW(), url.CanRename(), url.CanDelete(), url.CanCopy(),
                        url.CanMove(), url.CanAddItems(), url.IsCatalogueCandidate(), url.Exists(),
                        url.IsOutsideCatalog(0, true), url.HasFolderObject()})
        EXPECT_FALSE(answer);
    EXPECT_EQ(url.GetAssetID(2), 0);
    EXPECT_EQ(url.LockAssetRecord(), nullptr);
    url.SetPath(u"/elsewhere");
    // The entry is offered as its own parent. Storing it would make a counted reference to itself;
    // the null parent below shows it is dropped.
    url.SetParent(entry);
    EXPECT_TRUE(url.GetParent().IsNull());
    // The value 3 is neither yes nor no, so finding it again in the last flag means the call left
    // that flag alone.
    int flags[5] = {3, 3, 3, 3, 3};
    url.GetCapabilities(flags[0], flags[1], flags[2], flags[3], flags[4]);
    EXPECT_EQ(flags[4], 3);
    std::int32_t width = 1, height = 1;
    int swapped = 1;
    url.GetImageSize(width, height, swapped); // inherited: no asset, so nothing to open
    EXPECT_EQ(width, 0);
    EXPECT_EQ(swapped, 0);
}

TEST_F(ShortcutTest, LinkToADeletedTargetResolvesOnceAndThenTouchesNoFile)
{
    WriteFile(m_dir.path() / "gone.jpg", "x");
    ASSERT_EQ(::symlink((m_dir.path() / "gone.jpg").c_str(), (m_dir.path() / "gone.jpg.lnk").c_str()), 0);
    std::filesystem::remove(m_dir.path() / "gone.jpg");
    DirEntryRefCountPtr shortcut = Entry("gone.jpg.lnk");
    ASSERT_TRUE(shortcut->IsShortcut());
    EXPECT_TRUE(shortcut->GetShortcutTarget().IsNull());
    EXPECT_EQ(m_manager.shortcutReads, 1);
    // A failed resolution is remembered too: this call and the two following it leave the read
    // counter at 1.
    EXPECT_TRUE(shortcut->GetShortcutTarget().IsNull());
    EXPECT_TRUE(shortcut->GetPath(true).empty());
    EXPECT_EQ(shortcut->GetName(true), u"gone.jpg.lnk") << "GetName falls back to the shortcut's own name";
    EXPECT_EQ(m_manager.shortcutReads, 1);
    // Asked to refresh, it reads the file again.
    EXPECT_TRUE(shortcut->GetShortcutTarget(true).IsNull());
    EXPECT_EQ(m_manager.shortcutReads, 2);
}

TEST_F(ShortcutTest, LinkToAFileIsAnsweredByItsTarget)
{
    WriteFile(m_dir.path() / "photo.jpg", "x");
    ASSERT_EQ(::symlink((m_dir.path() / "photo.jpg").c_str(), (m_dir.path() / "photo.lnk").c_str()), 0);
    DirEntryRefCountPtr shortcut = Entry("photo.lnk");
    EXPECT_EQ(shortcut->GetPath(true), U16(m_dir.path() / "photo.jpg"));
    EXPECT_EQ(shortcut->GetName(true), u"photo.jpg");
    EXPECT_EQ(shortcut->GetName(false), u"photo.lnk");
    EXPECT_TRUE(shortcut->IsImage());
    // Cached variants answer from the cached target only.
    DirEntryRefCountPtr fresh = Entry("photo.lnk");
    // This entry has not resolved its target yet, unlike the one above. Neither cached question
    // may trigger that, so the target is still null although photo.jpg exists.
    EXPECT_FALSE(fresh->IsOutsideCatalog(0, false));
    EXPECT_TRUE(fresh->GetShortcutTarget(false, true).IsNull());
}

TEST_F(ShortcutTest, DamagedShortcutFilesGiveNoTarget)
{
    const struct {
        const char* name;
        // A std::string with a given length is needed because the bytes contain zeros: built from
        // a plain literal, cut.lnk would end after its first byte instead of holding 8.
        std::string bytes;
    } cases[] = {
        {"cut.lnk", std::string("\x4C\x00\x00\x00\x01\x14\x02\x00", 8)},
        {"empty.lnk", std::string()},
        {"nourl.url", "[InternetShortcut]\r\nIconIndex=0\r\n"},
        {"emptyurl.url", "[InternetShortcut]\r\nURL=\r\n"},
        {"garbage.url", std::string("\xFF\xFE\x00[", 4)},
    };
    for (const auto& c : cases) {
        WriteFile(m_dir.path() / c.name, c.bytes);
        DirEntryRefCountPtr shortcut = Entry(c.name);
        // Even a file with no bytes still counts as a shortcut; just its target is missing.
        ASSERT_TRUE(shortcut->IsShortcut()) << c.name;
        EXPECT_TRUE(shortcut->GetShortcutTarget().IsNull()) << c.name;
        EXPECT_TRUE(shortcut->GetPath(true).empty()) << c.name;
    }
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST_F(ShortcutTest, ThreadsResolvingOneShortcutAgreeOnTheFirstTargetStored)
{
    WriteFile(m_dir.path() / "photo.jpg", "x");
    ASSERT_EQ(::symlink((m_dir.path() / "photo.jpg").c_str(), (m_dir.path() / "photo.lnk").c_str()), 0);
    std::filesystem::create_directory(m_dir.path() / "sub");
    // Both entries are made before the threads start, because they share the fixture's lazily
    // filled folder.
    DirEntryRefCountPtr shortcut = Entry("photo.lnk");
    DirEntryRefCountPtr folder = Entry("sub");
    // Sized up front, so each thread writes its own element and the vector does not move while
    // they run.
    std::vector<DirEntryRefCountPtr> targets(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; the other captures
        // outlive the threads, which are joined below.
        threads.emplace_back([&, i] {
            targets[i] = shortcut->GetShortcutTarget();
            // The results of these calls are dropped. They run so that several threads ask the
            // same two entries for their lazily made state at once.
            shortcut->GetDisplayNameCached();
            folder->HasFolderObject();
            folder->GetPIDL();
            folder->IsFileCached();
        });
    }
    // Join before any assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the program.
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_FALSE(targets[0].IsNull());
    for (const DirEntryRefCountPtr& target : targets)
        EXPECT_TRUE(target == targets[0]);
    EXPECT_TRUE(folder->GetPIDL().HasList());
    EXPECT_FALSE(folder->IsFileCached());
}

} // namespace
} // namespace orquil::test
