// Change notifications on a folder: which changes signal the handle, the re-arming, the folder's
// own end and a lost event queue, and the calls' errors.
#include "platform/kernel/ChangeNotification.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Synch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// A limit that only ends a hang: the handle is expected to signal long before.
constexpr DWORD kHang = 20000;
// The five kinds of change the tests ask for, joined into one mask. It is Watch's default, and in
// BadCallsFailWithTheirErrors it keeps the filter valid where another argument is the bad one.
constexpr DWORD kAll = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                       FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// The watched folder is a subfolder of the temporary one, so a test can delete it and build it
// again while its parent stays.
class ChangeNotificationTest : public ::testing::Test {
protected:
    // Tests also call this by hand after removing m_folder. It creates a single level, so m_dir
    // must still exist, and it puts old.txt back for the changes that need an existing file.
    void SetUp() override
    {
        m_folder = m_dir.path() / "watched";
        fs::create_directory(m_folder);
        std::ofstream(m_folder / "old.txt") << "old";
    }
    HANDLE Watch(DWORD filter = kAll) const
    {
        // The temporary string behind c_str() lives until the end of the full expression, so the
        // pointer is valid for the call. FALSE leaves subfolders out; TRUE is refused with
        // ERROR_NOT_SUPPORTED, as a later test checks.
        return FindFirstChangeNotificationW(m_folder.u16string().c_str(), FALSE, filter);
    }

    orquil::test::ScopedTempDir m_dir;
    fs::path m_folder;
};

} // namespace

TEST_F(ChangeNotificationTest, EachKindOfChangeSignalsUntilRearmed)
{
    struct Case {
        const char* name;
        DWORD filter;
        std::function<void(const fs::path&)> change;
    };
    // Each row pairs one filter with one change that must signal it. The streams are temporaries,
    // so a file is already written and closed when its lambda returns.
    const Case cases[] = {
        {"a new file", FILE_NOTIFY_CHANGE_FILE_NAME, [](const fs::path& f) { std::ofstream(f / "new.txt") << "x"; }},
        {"a deleted file", FILE_NOTIFY_CHANGE_FILE_NAME, [](const fs::path& f) { fs::remove(f / "old.txt"); }},
        {"a renamed file", FILE_NOTIFY_CHANGE_FILE_NAME,
         [](const fs::path& f) { fs::rename(f / "old.txt", f / "renamed.txt"); }},
        {"a new folder", FILE_NOTIFY_CHANGE_DIR_NAME, [](const fs::path& f) { fs::create_directory(f / "sub"); }},
        {"a file written", FILE_NOTIFY_CHANGE_LAST_WRITE,
         [](const fs::path& f) { std::ofstream(f / "old.txt", std::ios::app) << "more"; }},
        {"attributes changed", FILE_NOTIFY_CHANGE_ATTRIBUTES,
         [](const fs::path& f) { ::chmod((f / "old.txt").c_str(), 0400); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh folder: the second deletes old.txt, which the third then renames.
        // Rebuilding comes before Watch, so these changes do not count and the poll below still
        // times out.
        fs::remove_all(m_folder);
        SetUp();
        HANDLE handle = Watch(c.filter);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT) << "nothing changed yet";
        c.change(m_folder);
        EXPECT_EQ(WaitForSingleObject(handle, kHang), WAIT_OBJECT_0);
        // A wait does not use the signal up, unlike one on an auto-reset event.
        // FindNextChangeNotification has to be called before the handle can report a later change.
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0) << "signalled until re-armed";
        ASSERT_TRUE(FindNextChangeNotification(handle));
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(FindCloseChangeNotification(handle));
    }
}

TEST_F(ChangeNotificationTest, AWaitOnAStopEventAndTheFolderTellsWhichCame)
{
    HANDLE notification = Watch();
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The result is WAIT_OBJECT_0 plus the index in this array: 1 for the folder's change, 0 for
    // the stop event.
    const HANDLE handles[2] = {stop, notification};
    std::ofstream(m_folder / "new.txt") << "x";
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, kHang), WAIT_OBJECT_0 + 1);
    FindNextChangeNotification(notification);
    SetEvent(stop);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, kHang), WAIT_OBJECT_0);
    CloseHandle(stop);
    FindCloseChangeNotification(notification);
}

TEST_F(ChangeNotificationTest, TheFolderGoingAndALostQueueSignalToo)
{
    {
        HANDLE handle = Watch(FILE_NOTIFY_CHANGE_LAST_WRITE);
        // The filter asks for writes alone, yet the loss of the folder itself must wake the
        // waiter, who would otherwise wait for changes that can no longer come.
        fs::remove_all(m_folder);
        EXPECT_EQ(WaitForSingleObject(handle, kHang), WAIT_OBJECT_0) << "the folder itself went";
        FindCloseChangeNotification(handle);
    }
    SetUp();
    {
        HANDLE handle = Watch();
        // More events than the kernel queues for one instance: the queue overflows.
        int limit = 16384;
        // If the file cannot be opened, the extraction leaves limit at 16384.
        std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
        if (limit > 100000)
            GTEST_SKIP() << "the event queue is too long to fill here";
        // Runs from 0 to limit inclusive, so a limit of 16384 gives 16385 new folders, one more
        // than the queue holds, with no wait on the handle in between.
        for (int i = 0; i <= limit; ++i)
            fs::create_directory(m_folder / std::to_string(i));
        EXPECT_EQ(WaitForSingleObject(handle, kHang), WAIT_OBJECT_0);
        ASSERT_TRUE(FindNextChangeNotification(handle));
        // Still watching after the overflow.
        std::ofstream(m_folder / "after.txt") << "x";
        EXPECT_EQ(WaitForSingleObject(handle, kHang), WAIT_OBJECT_0);
        FindCloseChangeNotification(handle);
    }
}

TEST_F(ChangeNotificationTest, BadCallsFailWithTheirErrors)
{
    struct Case {
        const char* name;
        std::u16string path;
        BOOL subtree;
        DWORD filter;
        DWORD error;
    };
    const Case cases[] = {
        {"a missing folder", (m_folder / "missing").u16string(), FALSE, kAll, ERROR_PATH_NOT_FOUND},
        {"a file", (m_folder / "old.txt").u16string(), FALSE, kAll, ERROR_PATH_NOT_FOUND},
        {"subfolders", m_folder.u16string(), TRUE, kAll, ERROR_NOT_SUPPORTED},
        {"no change asked for", m_folder.u16string(), FALSE, 0, ERROR_INVALID_PARAMETER},
        {"no path", u"", FALSE, kAll, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the last error so that a code left by the row before cannot pass for this one:
        // the first two rows expect the same ERROR_PATH_NOT_FOUND.
        SetLastError(0);
        EXPECT_EQ(FindFirstChangeNotificationW(c.path.c_str(), c.subtree, c.filter), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A valid handle of another kind: both calls must refuse it by its type, and it is still
    // closed with CloseHandle.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(FindNextChangeNotification(event)) << "not a change notification";
    EXPECT_FALSE(FindCloseChangeNotification(event));
    CloseHandle(event);
    HANDLE handle = Watch();
    EXPECT_TRUE(FindCloseChangeNotification(handle));
    // No handle is created after the close, so the old value cannot have been given to a new
    // object when these two calls use it.
    EXPECT_FALSE(FindCloseChangeNotification(handle)) << "closed already";
    EXPECT_FALSE(FindNextChangeNotification(handle));
}
