// Objects shared between processes. Helper processes are fresh copies of this test
// program running KernelChild.Run, so they inherit no object or lock of the parent.
#include "platform/base/LastError.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/kernel/CrossProcess.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Timing.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>

#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr DWORD kLongWait = 30000;
constexpr const char16_t* kInstanceMutex = u"OrquilVantor70-Instance";
constexpr const char16_t* kAllowWrite = u"OrquilVantor70-AllowWrite";
constexpr const char16_t* kReady = u"Orquil-Test-Ready";

// Exit codes by which a helper answers its parent. They start at 10 to stay apart from the small
// counts that "post-semaphore" returns through the same exit code.
enum ChildResult : int {
    kCreatedNew = 10,
    kAlreadyExisted = 11,
    kOpened = 12,
    kNotFound = 13,
    kTooManyPosts = 14,
    kFailed = 99,
};

// Runs in the helper process and returns its exit code. The roles leave their handles open: the
// end of the process gives them up, which the parent's later checks rely on.
int RunChildRole(const std::string& role)
{
    if (role == "hold-mutex") {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, kInstanceMutex);
        HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, kReady);
        // Posting only after the mutex is owned lets the parent take this signal as proof that it
        // is held. The parent must have created the semaphore before, since the role just opens
        // it.
        if (!mutex || !ready || !ReleaseSemaphore(ready, 1, nullptr))
            return kFailed;
        Sleep(INFINITE); // until killed
    }
    if (role == "probe-mutex") {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
        if (!mutex)
            return kFailed;
        // CreateMutexW succeeds for an existing name too; only the last error tells the two apart,
        // so it is read before another call can change it.
        return GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS) ? kAlreadyExisted : kCreatedNew;
    }
    if (role == "open-mutex") {
        HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutex);
        if (mutex)
            return kOpened;
        return GetLastError() == static_cast<DWORD>(ERROR_FILE_NOT_FOUND) ? kNotFound : kFailed;
    }
    if (role == "post-semaphore") {
        HANDLE semaphore = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, kAllowWrite);
        if (!semaphore)
            return kFailed;
        LONG previous = -1;
        if (!ReleaseSemaphore(semaphore, 1, &previous))
            return GetLastError() == static_cast<DWORD>(ERROR_TOO_MANY_POSTS) ? kTooManyPosts : kFailed;
        // The count before the post: 0 when the semaphore was empty, 1 when one post was already
        // there.
        return static_cast<int>(previous);
    }
    return kFailed;
}

// The helper's entry: does nothing in an ordinary run.
TEST(KernelChild, Run)
{
    const char* role = std::getenv("ORQUIL_KERNEL_CHILD_ROLE");
    const char* home = std::getenv("ORQUIL_KERNEL_CHILD_HOME");
    if (!role || !home)
        GTEST_SKIP() << "helper for the cross-process tests";
    ::setenv("ORQUIL_HOME", home, 1);
    // _exit skips the flushing of stdio buffers and the test framework's own ending, so buffered
    // output is written here and the exit code is the role's answer alone.
    std::fflush(nullptr);
    ::_exit(RunChildRole(role));
}

// The child inherits the environment as it is at the start, so the variables are set just around
// the call. Left set, they would make KernelChild.Run act as a helper in the parent too. The home
// is passed on so that both processes find the same named objects.
HANDLE StartChild(const std::string& role)
{
    ::setenv("ORQUIL_KERNEL_CHILD_ROLE", role.c_str(), 1);
    ::setenv("ORQUIL_KERNEL_CHILD_HOME", orquil::test::TestHome().c_str(), 1);
    HANDLE process = orquil::StartProcess(orquil::test::SelfExecutable(), {u"--gtest_filter=KernelChild.Run"});
    ::unsetenv("ORQUIL_KERNEL_CHILD_ROLE");
    ::unsetenv("ORQUIL_KERNEL_CHILD_HOME");
    return process;
}

// Returns the helper's exit code, -1 if it did not start, or -2 if it did not end in time or its
// code could not be read. The negative values match no ChildResult.
int RunChild(const std::string& role)
{
    HANDLE process = StartChild(role);
    if (!process)
        return -1;
    DWORD code = 0;
    if (WaitForSingleObject(process, kLongWait) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code))
        code = static_cast<DWORD>(-2);
    CloseHandle(process);
    return static_cast<int>(code);
}

TEST(CrossProcess, InstanceMutexIsSeenByOthersAndFreedWhenItsHolderIsKilled)
{
    // Created before the helper starts, because "hold-mutex" fails if it cannot open this name. It
    // starts at 0, so the wait below ends only through the helper's post.
    HANDLE ready = CreateSemaphoreW(nullptr, 0, 1, kReady);
    ASSERT_NE(ready, nullptr);
    HANDLE holder = StartChild("hold-mutex");
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);

    EXPECT_EQ(RunChild("probe-mutex"), kAlreadyExisted);
    EXPECT_EQ(RunChild("open-mutex"), kOpened);
    // This handle keeps the mutex in existence after the holder dies, so that the later wait tests
    // the passing on of ownership and not a newly made object.
    HANDLE mine = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The holder owns it: no thread here gets it.
    EXPECT_EQ(WaitForSingleObject(mine, 50), WAIT_TIMEOUT);

    // SIGKILL cannot be caught, so the holder has no chance to release the mutex itself.
    ASSERT_EQ(::kill(static_cast<pid_t>(GetProcessId(holder)), SIGKILL), 0);
    ASSERT_EQ(WaitForSingleObject(holder, kLongWait), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(holder, &code);
    // An end by signal is reported as 128 plus its number: 128 + 9 = 137 for SIGKILL.
    EXPECT_EQ(code, 128u + SIGKILL);
    CloseHandle(holder);
    // The system dropped the dead holder's ownership.
    EXPECT_EQ(WaitForSingleObject(mine, kLongWait), WAIT_OBJECT_0);
    // Only the owner can release a mutex, so success confirms that the wait gave ownership. That
    // wait expects WAIT_OBJECT_0 even though the holder died, not WAIT_ABANDONED.
    EXPECT_TRUE(ReleaseMutex(mine));
    CloseHandle(mine);

    // With the holder dead and mine closed, nobody has the mutex open, so its name must be gone:
    // opening fails and creating makes a new one.
    EXPECT_EQ(RunChild("open-mutex"), kNotFound);
    EXPECT_EQ(RunChild("probe-mutex"), kCreatedNew);
    CloseHandle(ready);
}

TEST(CrossProcess, NamedSemaphoreIsSharedAndKeepsItsMaximum)
{
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 2, kAllowWrite);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    EXPECT_EQ(RunChild("post-semaphore"), 0);
    EXPECT_EQ(WaitForSingleObject(semaphore, kLongWait), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    // The other process also sees the creator's maximum of 2.
    EXPECT_EQ(RunChild("post-semaphore"), 0);
    // The count goes 0, 1, 2 over these posts. The first two return the count they found, and the
    // third is refused because the maximum is 2.
    EXPECT_EQ(RunChild("post-semaphore"), 1);
    EXPECT_EQ(RunChild("post-semaphore"), kTooManyPosts);
    LONG previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    // The same handle twice, waiting for any: one count is taken and the lower index reported. The
    // count goes from 2 to 1 here, to 0 with the next wait, and the last one times out.
    HANDLE both[] = {semaphore, semaphore};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    // Released here with no other holder: the next creator starts it afresh.
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
    CloseHandle(semaphore);
    // Neither the old count of 1 nor the old maximum of 2 may carry over: the wait times out, and
    // the second post below is already one too many.
    semaphore = CreateSemaphoreW(nullptr, 0, 1, kAllowWrite);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_EQ(RunChild("post-semaphore"), 0);
    EXPECT_EQ(RunChild("post-semaphore"), kTooManyPosts);
    CloseHandle(semaphore);
    // No process has it open any more, so the helper's OpenSemaphoreW finds nothing and the role
    // returns kFailed.
    EXPECT_EQ(RunChild("post-semaphore"), kFailed);
}

TEST(CrossProcess, NamesStayInsideTheirRuntimeFolder)
{
    // Names with separators, parent steps, an absolute path and non-ASCII text. Each must work as
    // a name without being followed as a path.
    const char16_t* names[] = {u"../../escape", u"/etc/passwd", u"a/b\\c", u"..", u"\u65e5\u672c"};
    for (const char16_t* name : names) {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
        ASSERT_NE(mutex, nullptr) << orquil::text::Utf16ToUtf8(name);
        CloseHandle(mutex);
    }
    // Held open during the walk, so that whatever it creates on disk is there to be found.
    HANDLE held = CreateMutexW(nullptr, FALSE, u"../../escape");
    auto runtime = orquil::store::RuntimeFolder();
    // Anything below the home must be the runtime folder itself or lie directly in it. The check
    // after the loop covers the place two levels up where "../../escape" would lead if taken as a
    // path.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(orquil::test::TestHome())) {
        if (entry.path() != runtime) {
            EXPECT_EQ(entry.path().parent_path(), runtime);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(runtime.parent_path().parent_path() / "escape"));
    CloseHandle(held);

    // MAX_PATH is 260, so this name has 261 characters.
    const std::u16string tooLong(MAX_PATH + 1, u'x');
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, tooLong.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(CrossProcess, ASemaphorePlantedUnderItsComputableNameIsNeverUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // The victim is another user with a home of its own; root plays the user who plants.
    char pattern[] = "/tmp/orquil-victim-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    const char16_t* name = u"Orquil-Test-Planted";
    const std::string saved = std::getenv("ORQUIL_HOME");
    ::setenv("ORQUIL_HOME", home.c_str(), 1);
    std::string planted;
    // The name is mapped as the other user and with that user's home, to get the very name that
    // user's process will compute. The effective user is set back before the result is asserted,
    // so a failed mapping does not leave the test program running as someone else.
    ASSERT_EQ(::seteuid(65534), 0);
    orquil::kernel::ObjectName mapped;
    const bool named = orquil::kernel::MapObjectName(name, mapped);
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_TRUE(named);
    planted = mapped.semaphoreName;
    // O_EXCL makes sure that this call created the semaphore. Its count of 0 marks it: a wait that
    // reached it would time out.
    sem_t* trap = ::sem_open(planted.c_str(), O_CREAT | O_EXCL, 0666, 0);
    ASSERT_NE(trap, SEM_FAILED);

    // Done in a child because the privileges are given up for the whole process. It returns 77 if
    // they cannot be dropped, 1 if creating fails, 2 if the count is not its own, 3 if opening by
    // name or releasing fails, and 0 if all is well.
    const int victim = orquil::test::RunInChild([&] {
        if (!orquil::test::DropPrivileges())
            return 77;
        HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, name);
        if (!semaphore)
            return 1;
        // Its own, with the count it was made with: the planted one holds 0.
        const int result = WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0 ? 0 : 2;
        HANDLE again = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, name);
        // The wait has taken the count from 1 to 0, so a release through the second handle fits
        // the maximum of 1, provided both handles lead to the same semaphore.
        const int opened = again && ReleaseSemaphore(again, 1, nullptr) ? 0 : 3;
        CloseHandle(again);
        CloseHandle(semaphore);
        return result != 0 ? result : opened;
    });
    ::setenv("ORQUIL_HOME", saved.c_str(), 1);
    // Read before the semaphore is closed and unlinked. The verdicts come after the clean-up, so a
    // skip or a failure there leaves neither the name nor the folder behind.
    int value = -1;
    ::sem_getvalue(trap, &value);
    ::sem_close(trap);
    ::sem_unlink(planted.c_str());
    std::filesystem::remove_all(home);
    if (victim == 77)
        GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(victim, 0);
    EXPECT_EQ(value, 0) << "the planted semaphore was touched";
}

TEST(CrossProcess, AnotherHomeIsAnotherNamespace)
{
    HANDLE first = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    ASSERT_NE(first, nullptr);
    orquil::test::ScopedTempDir otherHome;
    std::string home = orquil::test::TestHome().string();
    ::setenv("ORQUIL_HOME", otherHome.path().c_str(), 1);
    // The first mutex is still open under the same name, so ERROR_SUCCESS instead of
    // ERROR_ALREADY_EXISTS shows that the home is part of the name and is looked up at the time of
    // the call.
    HANDLE second = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, kAllowWrite);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(semaphore);
    CloseHandle(second);
    ::setenv("ORQUIL_HOME", home.c_str(), 1);
    semaphore = CreateSemaphoreW(nullptr, 0, 1, kAllowWrite);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    CloseHandle(semaphore);
    CloseHandle(first);
}

TEST(Process, StartsAProgramWithItsArgumentsIntact)
{
    const auto output = orquil::test::TestHome() / "out.txt";
    // Spaces, quotes, a command substitution and backquotes would change or run if a shell parsed
    // them again. The accented letter takes two bytes in UTF-8, so the conversion is tested as
    // well.
    const std::u16string tricky = u"a b \"c\" ; $(rm -rf x) `d` \u00e9";
    HANDLE process = orquil::StartProcess("/bin/sh", {u"-c", u"printf %s \"$1\" > \"$2\"; exit 7", u"sh", tricky,
                                                      orquil::text::Utf8ToUtf16(output.string())});
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(WaitForSingleObject(process, kLongWait), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(orquil::test::ReadFile(output), orquil::text::Utf16ToUtf8(tricky));
    CloseHandle(process);

    // The third argument is the child's working folder: the relative here.txt lands there, and pwd
    // names it.
    process = orquil::StartProcess("/bin/sh", {u"-c", u"pwd > here.txt"}, orquil::test::TestHome());
    ASSERT_EQ(WaitForSingleObject(process, kLongWait), WAIT_OBJECT_0);
    CloseHandle(process);
    EXPECT_EQ(orquil::test::ReadFile(orquil::test::TestHome() / "here.txt"), orquil::test::TestHome().string() + "\n");

    SetLastError(0);
    EXPECT_EQ(orquil::StartProcess(orquil::test::TestHome() / "no-such-program", {}), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // No search of PATH.
    EXPECT_EQ(orquil::StartProcess("sh", {}), nullptr);
}

TEST(Process, StillActiveUntilItEnds)
{
    // exec replaces the shell with sleep under the same process id, so the signal below reaches
    // the sleeper itself and leaves no process behind.
    HANDLE process = orquil::StartProcess("/bin/sh", {u"-c", u"exec sleep 600"});
    ASSERT_NE(process, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process, 50), WAIT_TIMEOUT);
    ASSERT_EQ(::kill(static_cast<pid_t>(GetProcessId(process)), SIGTERM), 0);
    EXPECT_EQ(WaitForSingleObject(process, kLongWait), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    // 128 + 15 = 143 for SIGTERM.
    EXPECT_EQ(code, 128u + SIGTERM);
    CloseHandle(process);
    EXPECT_FALSE(GetExitCodeProcess(process, &code));
}

} // namespace
