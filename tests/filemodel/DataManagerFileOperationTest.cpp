// The data manager runs a file operation that a window prepared: the call-backs around it, the
// codes it reports itself, and the entries it keeps in step.

#include "FakeEntryServices.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orquil::test {
namespace {

// Runs copies, moves and renames through a data manager on a temporary directory and checks the
// result codes, the call-backs and the cached entries. The first tests put a file in "from", let
// Prepare fill the operation and its own begin and end call-backs, and call ExecuteOperation. The
// later rename tests change the disk themselves and then report the rename to the manager, which
// has to pass it on to the task queue or broadcast it. Counts from the call-backs gather in this
// log, which belongs to the fixture.
struct OperationLog {
    int appBegins = 0;
    int appEnds = 0;
    int setBegins = 0;
    int setEnds = 0;
    int unicodeErrors = 0;
    std::u16string unusableName;
};
// The call-backs are lambdas without captures, so they reach the running test's log through this
// pointer. It is null outside the span from SetUp to TearDown.
OperationLog* g_log = nullptr;

class DataManagerFileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &m_log;
        DataManagerAppCallbacks table{};
        table.PrepareCatalogNotifications = [] { return 1; };
        table.OnOperationBegin = [](CDataManager*, CFileOperation*, void*, int*) { ++g_log->appBegins; };
        table.OnOperationEnd = [] { ++g_log->appEnds; };
        table.ShowUnicodeNameError = [](HWND, const std::u16string& path) {
            ++g_log->unicodeErrors;
            g_log->unusableName = path;
        };
        SetDataManagerAppCallbacks(&table);
        m_manager = std::make_unique<CDataManager>(U16(m_dir.path() / "Catalog"), u"ORQVTAG", 0);
        // Stands in for the catalogue layer. With 513 the opening succeeds and the catalogue
        // counts as new.
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        std::filesystem::create_directories(m_dir.path() / "from");
        std::filesystem::create_directories(m_dir.path() / "to");
    }
    void TearDown() override
    {
        // The manager goes first, while the call-back table and the log behind it are still in
        // place for anything it reports on its way out.
        m_manager.reset();
        SetDataManagerAppCallbacks(nullptr);
        g_log = nullptr;
    }
    // Fills the set for one file below "from". The file has to be on disk already, because its
    // entry is looked up by path. Without a destination, destinationEntry stays as the constructor
    // left it.
    void Prepare(CFileOperation& set, FileOperationKind kind, const char* name, bool withDestination = true)
    {
        set.kind = kind;
        set.AddEntry(static_cast<ISaverDataManager&>(*m_manager).GetDirEntryFromPath(U16(m_dir.path() / "from" / name)));
        if (withDestination)
            set.destinationEntry = static_cast<ISaverDataManager&>(*m_manager).GetDirEntryFromPath(U16(m_dir.path() / "to"));
        // The set carries its own begin and end call-backs, counted apart from those of the
        // application, so a test can tell which pair ran.
        set.appCallbacks.Begin = [](void*, CFileOperation*, ISaverDataManager*, int*) { ++g_log->setBegins; };
        set.appCallbacks.End = [](void*) { ++g_log->setEnds; };
    }

    /// The entry of folder/oldName, and both paths, once the item is renamed on disk to newName:
    /// where a rename stands when it is reported.
    struct RenamedItem {
        DirEntryRefCountPtr entry;
        DirEntryRefCountPtr inside; // its picture a.jpg, for a folder
        std::u16string oldPath;
        std::u16string newPath;
    };
    RenamedItem RenameOnDisk(const std::filesystem::path& folder, const char* oldName, const char* newName)
    {
        RenamedItem item{{}, {}, U16(folder / oldName), U16(folder / newName)};
        // Both lookups come before the rename on disk, since afterwards nothing exists at the old
        // path. The entries therefore still stand for the old name when the caller reports the new
        // one.
        item.entry = m_manager->GetDirEntryFromPath(item.oldPath, {});
        // A picture inside a folder is cached, as a listing of the folder leaves it.
        item.inside = m_manager->GetDirEntryFromPath(item.oldPath + u"/a.jpg", {});
        std::filesystem::rename(folder / oldName, folder / newName);
        return item;
    }

    ScopedTempDir m_dir;
    OperationLog m_log;
    // Declared after the directory and the log, so it is destroyed before them even if TearDown
    // did not reset it.
    std::unique_ptr<CDataManager> m_manager;
};

// The set's begin and end still run as a pair although the operation is refused with -1 and no
// file is copied.
TEST_F(DataManagerFileOperationTest, WithoutADestinationNothingRuns)
{
    WriteFile(m_dir.path() / "from" / "a.jpg", "x");
    CFileOperation set(m_manager.get());
    Prepare(set, FileOperationKind::Copy, "a.jpg", false);
    int result = 0;
    EXPECT_FALSE(m_manager->ExecuteOperation(set, nullptr, &result));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(m_log.setBegins, 1);
    EXPECT_EQ(m_log.setEnds, 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "to" / "a.jpg"));
}

// The application's begin and end call-backs run once for a move and not at all for a copy.
TEST_F(DataManagerFileOperationTest, OnlyAMovePausesTheBrowses)
{
    struct Case {
        FileOperationKind kind;
        int browsePauses;
        bool sourceStays;
    };
    for (const Case& c : {Case{FileOperationKind::Copy, 0, true}, Case{FileOperationKind::Move, 1, false}}) {
        WriteFile(m_dir.path() / "from" / "a.jpg", "x");
        // The copy made by the first case would otherwise lie in the way of the move in the
        // second.
        std::filesystem::remove(m_dir.path() / "to" / "a.jpg");
        m_log = {};
        CFileOperation set(m_manager.get());
        Prepare(set, c.kind, "a.jpg");
        // The start value -5 is no expected result, so reading 0 afterwards proves that the
        // operation wrote its code.
        int result = -5;
        EXPECT_TRUE(m_manager->ExecuteOperation(set, nullptr, &result));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(m_log.appBegins, c.browsePauses);
        EXPECT_EQ(m_log.appEnds, c.browsePauses);
        EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "to" / "a.jpg"));
        EXPECT_EQ(std::filesystem::exists(m_dir.path() / "from" / "a.jpg"), c.sourceStays);
    }
}

TEST_F(DataManagerFileOperationTest, TooLongANameIsReportedOnce)
{
    WriteFile(m_dir.path() / "from" / "a.jpg", "x");
    orquil::window::CScriptedPromptService prompt;
    orquil::window::CScopedPromptService scope(&prompt);
    CFileOperation set(m_manager.get());
    Prepare(set, FileOperationKind::Copy, "a.jpg");
    // 300 characters exceed the 255 that common file systems allow for one name.
    set.newName = std::u16string(300, u'n');
    int result = 0;
    EXPECT_FALSE(m_manager->ExecuteOperation(set, nullptr, &result));
    EXPECT_EQ(result, -16);
    EXPECT_EQ(prompt.Questions().size(), 1u);
}

TEST_F(DataManagerFileOperationTest, ARenamedFileIsFoundUnderItsNewPath)
{
    WriteFile(m_dir.path() / "from" / "a.jpg", "x");
    // Held across the operation: the check at the end reads the path from this same object, so the
    // cached entry itself must be updated and not merely replaced by a new one.
    const DirEntryRefCountPtr before = m_manager->GetDirEntryFromPath(U16(m_dir.path() / "from" / "a.jpg"), {});
    ASSERT_FALSE(before.IsNull());
    CFileOperation set(m_manager.get());
    Prepare(set, FileOperationKind::Rename, "a.jpg");
    set.newName = u"b.jpg";
    int result = -5;
    EXPECT_TRUE(m_manager->ExecuteOperation(set, nullptr, &result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "from" / "b.jpg"));
    EXPECT_EQ(before->GetPath(), U16(m_dir.path() / "from" / "b.jpg"));
}

TEST_F(DataManagerFileOperationTest, ARenameByAnyRoadReachesTheQueuedPreviews)
{
    // What the background tasks are told.
    struct RecordingQueue final : IFileOperationTaskQueue {
        std::vector<std::pair<std::u16string, std::u16string>> moves;
        void Pause() override {}
        void Resume() override {}
        void CancelTaskForPath(const std::u16string&) override {}
        void CopyTaskToPath(const std::u16string&, const std::u16string&) override {}
        void OnPathChanged(const std::u16string& oldPath, const std::u16string& newPath) override
        {
            moves.emplace_back(oldPath, newPath);
        }
    } queue;
    IFileOperationTaskQueue* previous = SetFileOperationTaskQueue(&queue);
    const std::filesystem::path from = m_dir.path() / "from";
    WriteFile(from / "x.jpg", "x");
    std::filesystem::create_directories(from / "album");
    WriteFile(from / "album" / "a.jpg", "x");

    // The host road hands over a saver entry through IFileOperationHost, the other one calls the
    // manager directly with the cached entry. Both must end in the same report to the queue.
    struct Case {
        const char* what;
        const char* oldName;
        const char* newName;
        bool hostRoad; // as the batch rename reports; else as the offline disc reports
    };
    // Reports that no file operation follows.
    const Case cases[] = {
        {"a file", "x.jpg", "y.jpg", true},
        {"a folder with a listed picture", "album", "holiday", true},
        {"a file reported straight to the data manager", "y.jpg", "z.jpg", false},
    };
    // The order matters: the third case renames the y.jpg that the first one left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [entry, inside, oldPath, newPath] = RenameOnDisk(from, c.oldName, c.newName);
        ASSERT_FALSE(entry.IsNull());
        queue.moves.clear();
        if (c.hostRoad)
            static_cast<IFileOperationHost&>(*m_manager)
                .OnEntryRenamed(MakeSaverEntry(entry, m_manager.get()), oldPath, U16(c.newName), newPath, true);
        else
            m_manager->OnEntryRenamed(entry, oldPath, U16(c.newName), newPath, 0, true);
        // Exactly one pair is expected, for a folder too. Renaming album gives the pair from/album
        // and from/holiday, and no second pair for the cached a.jpg inside it.
        EXPECT_EQ(queue.moves, (std::vector<std::pair<std::u16string, std::u16string>>{{oldPath, newPath}}));
    }
    SetFileOperationTaskQueue(previous);
}

// Lets the broadcast call-back, again a lambda without captures, reach the vector of the running
// test.
std::vector<std::vector<std::u16string>>* g_changedBroadcasts = nullptr;

TEST_F(DataManagerFileOperationTest, ARenameAnnouncesEveryCachedEntryThatTookANewPath)
{
    std::vector<std::vector<std::u16string>> broadcasts;
    g_changedBroadcasts = &broadcasts;
    // Starts from the table in force, so the call-backs installed by SetUp stay and just the
    // broadcast is added.
    DataManagerAppCallbacks table = GetDataManagerAppCallbacks();
    table.BroadcastEntriesChanged = [](CDirRefTable* entries, int) {
        std::vector<std::u16string> paths;
        for (const DirEntryRefCountPtr& entry : *entries)
            paths.push_back(entry->GetPath());
        // Sorting makes the comparison independent of the order in which the table yields its
        // entries.
        std::sort(paths.begin(), paths.end());
        g_changedBroadcasts->push_back(paths);
    };
    SetDataManagerAppCallbacks(&table);
    const std::filesystem::path from = m_dir.path() / "from";
    std::filesystem::create_directories(from / "album" / "day one");
    std::filesystem::create_directories(from / "album two");
    WriteFile(from / "album" / "a.jpg", "x");
    WriteFile(from / "album" / "day one" / "b.jpg", "x");
    WriteFile(from / "album two" / "c.jpg", "x");
    WriteFile(from / "x.jpg", "x");
    // What a listing of the folders leaves cached; "album two" only shares the folder's name as a prefix.
    std::vector<DirEntryRefCountPtr> held;
    // The references are kept so that the entries stay alive through the renames. The positions
    // matter below: held[2] is the picture in "day one", held[3] the one in "album two".
    for (const char* cached : {"album/a.jpg", "album/day one", "album/day one/b.jpg", "album two/c.jpg", "x.jpg"})
        held.push_back(m_manager->GetDirEntryFromPath(U16(from / cached), {}));

    struct Case {
        const char* what;
        const char* oldName;
        const char* newName;
        bool notify;
        std::vector<const char*> announced; // below from, sorted
    };
    const Case cases[] = {
        {"a file", "x.jpg", "y.jpg", true, {"y.jpg"}},
        {"a folder", "album", "holiday", true, {"holiday", "holiday/a.jpg", "holiday/day one", "holiday/day one/b.jpg"}},
        {"a quiet rename", "holiday", "summer", false, {}},
    };
    // The third case renames the folder that the second one called holiday, so the order is fixed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [entry, inside, oldPath, newPath] = RenameOnDisk(from, c.oldName, c.newName);
        ASSERT_FALSE(entry.IsNull());
        broadcasts.clear();
        m_manager->OnEntryRenamed(entry, oldPath, U16(c.newName), newPath, 0, c.notify);
        // A notified rename gives one broadcast holding all paths together, four of them for the
        // folder, and a quiet rename gives no broadcast, not an empty one.
        std::vector<std::vector<std::u16string>> expected;
        if (c.notify) {
            expected.emplace_back();
            for (const char* path : c.announced)
                expected.back().push_back(U16(from / path));
        }
        EXPECT_EQ(broadcasts, expected);
    }
    // A match on the bare prefix "album" would have moved this entry as well.
    EXPECT_EQ(held[3]->GetPath(), U16(from / "album two" / "c.jpg"));
    // The path went from album through holiday to summer, so the quiet rename updates cached paths
    // even though it announces nothing.
    EXPECT_EQ(held[2]->GetPath(), U16(from / "summer" / "day one" / "b.jpg"));
    g_changedBroadcasts = nullptr;
}

} // namespace
} // namespace orquil::test
