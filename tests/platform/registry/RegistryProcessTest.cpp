// The registry shared between processes: concurrent use, a killed writer, change notification,
// corrupt hives and a machine hive that the user may only read.
//
// Children are fresh copies of this test program (never a bare fork of a process that holds
// SQLite connections or a watcher thread), started with a role in the environment; the role
// runs as the disabled test RegistryChild.DISABLED_Role.
#include "platform/base/DebugOutput.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/kernel/Synch.h"
#include "platform/registry/HiveJournals.h"
#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

constexpr char kRoleVariable[] = "ORQUIL_REGISTRY_ROLE";
constexpr char kHomeVariable[] = "ORQUIL_REGISTRY_ROLE_HOME";
// An upper bound of 30 seconds, not a delay: a wait ends as soon as its event is signalled, so the
// full time is spent only when a notification fails to come.
constexpr DWORD kEventWaitMs = 30000;

std::u16string U16(const std::string& text)
{
    return orquil::text::Utf8ToUtf16(text);
}

/// Starts this program in a role, sharing the test's ORQUIL_HOME; reportFd becomes the child's fd 3.
pid_t StartRole(const std::string& role, int reportFd = -1)
{
    // The home travels as a variable of its own, and the child copies it into ORQUIL_HOME before
    // it touches the registry. This is how parent and child come to use the same hive.
    return StartSelfRole({"RegistryChild.DISABLED_Role",
                          {"ORQUIL_REGISTRY_ROLE"},
                          {std::string(kRoleVariable) + "=" + role, std::string(kHomeVariable) + "=" + TestHome().string()},
                          reportFd});
}

// Runs a role to its end and returns its exit status, or -1 if no child could be started. A role
// returns 0 for success and a different number for each failing step, so an unexpected status in a
// test tells which step went wrong.
int RunRole(const std::string& role)
{
    const pid_t pid = StartRole(role);
    return pid > 0 ? WaitForExit(pid) : -1;
}

// ---- The roles, run inside the child ----

// Writes numbered values, reporting each one after its write committed.
int RoleWriter(int count)
{
    ScopedKey key;
    if (CreateKey(HKEY_CURRENT_USER, u"Software\\Shared\\Writer", key) != ERROR_SUCCESS)
        return 2;
    // A negative count loops until the process is killed or a step fails.
    for (int i = 0; count < 0 || i < count; ++i) {
        const std::u16string name = u"v" + U16(std::to_string(i));
        const std::string data = "value " + std::to_string(i);
        if (WriteValue(key, name.c_str(), REG_BINARY, data) != ERROR_SUCCESS)
            return 3;
        // The number goes out only after WriteValue has succeeded, so whatever the parent reads
        // from the pipe must be found in the hive later. Reporting before the write would make the
        // killed-writer test fail for values that were never stored.
        const std::uint32_t reported = static_cast<std::uint32_t>(i);
        // Only the endless writer has a pipe at fd 3 and must stop when it cannot report. The
        // bounded writer is started without one, so its failed writes are ignored.
        if (::write(3, &reported, sizeof reported) != sizeof reported && count < 0)
            return 4;
        // Sub-keys too, so a reader's enumeration changes under it.
        if (i % 10 == 0) {
            // Runs at i = 0, 10, ... 190 for a count of 200, which makes the 20 sub-keys that the
            // sharing test counts.
            ScopedKey sub;
            const std::u16string subName = u"Sub" + U16(std::to_string(i));
            if (CreateKey(key, subName.c_str(), sub) != ERROR_SUCCESS)
                return 5;
        }
    }
    return 0;
}

// Reads and enumerates while writers run; any error other than "not there yet" fails.
int RoleReader()
{
    for (int round = 0; round < 300; ++round) {
        ScopedKey key;
        const LONG rc = OpenKey(HKEY_CURRENT_USER, u"Software\\Shared\\Writer", key);
        // The reader may start before the writer has made the key. Such a round is used up without
        // a check, so the role still ends after 300 rounds.
        if (rc == ERROR_FILE_NOT_FOUND)
            continue;
        if (rc != ERROR_SUCCESS)
            return 2;
        // Walks the values by index until ERROR_NO_MORE_ITEMS. The number of values is not
        // checked, because the writer adds more during the walk; only the content of each value
        // is.
        for (DWORD i = 0;; ++i) {
            char16_t name[64];
            // Both sizes are in-out arguments: capacity going in, length coming out. They are set
            // anew for each value, or a short value would shrink the room for the next one.
            DWORD nameSize = 64;
            BYTE data[64];
            DWORD dataSize = sizeof data;
            DWORD type = 0;
            const LONG e = RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &dataSize);
            if (e == ERROR_NO_MORE_ITEMS)
                break;
            if (e != ERROR_SUCCESS || type != REG_BINARY)
                return 3;
            // The expected data follows from the name. For "v17" nameSize comes back as 3, without
            // the terminator, so the two characters after the "v" give "value 17". A name paired
            // with another value's data would be caught here.
            const std::string expected = "value " + orquil::text::Utf16ToUtf8(std::u16string(name + 1, nameSize - 1));
            if (std::string(reinterpret_cast<char*>(data), dataSize) != expected)
                return 4;
        }
        // The names are not used; the call makes the reader list sub-keys while the writer is
        // adding them.
        SubKeyNames(key);
    }
    return 0;
}

// Makes keys below Software\Watched and sets a value in the deepest one, so the parent's watch has
// both a name change and a value change to hear.
int RoleSetOne()
{
    ScopedKey key;
    if (CreateKey(HKEY_CURRENT_USER, u"Software\\Watched\\Deep\\Er", key) != ERROR_SUCCESS)
        return 2;
    return WriteValue(key, u"from another process", REG_DWORD, std::string(4, '\1')) == ERROR_SUCCESS ? 0 : 3;
}

int RoleMachineWriter()
{
    ScopedKey key;
    if (CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Machine", key) != ERROR_SUCCESS)
        return 2;
    // The length of 6 keeps the terminator in the string, so the stored REG_SZ data includes it.
    // RoleMachineReader compares against the same bytes.
    return WriteValue(key, u"Shared", REG_SZ, Utf16Bytes(std::u16string(u"admin\0", 6))) == ERROR_SUCCESS ? 0 : 3;
}

// As an ordinary user: the machine hive reads but refuses every write.
int RoleMachineReader()
{
    // Rights are dropped before the first registry call, so the hive is opened as the ordinary
    // user. Status 77 tells the parent that this was not possible, and the parent skips the test
    // instead of failing it.
    if (!DropPrivileges())
        return 77;
    ScopedKey key;
    if (OpenKey(HKEY_LOCAL_MACHINE, u"Software\\Machine", key, KEY_READ) != ERROR_SUCCESS)
        return 2;
    DWORD type = 0;
    std::string bytes;
    if (ReadValue(key, u"Shared", type, bytes) != ERROR_SUCCESS || type != REG_SZ ||
        bytes != Utf16Bytes(std::u16string(u"admin\0", 6)))
        return 3;
    if (SubKeyNames(key).size() != 0)
        return 4;
    // From here on each call asks for a write in another way: creating with write rights, opening
    // with KEY_SET_VALUE, setting a value on the root and deleting a tree. Each must give
    // ERROR_ACCESS_DENIED, not some other error.
    ScopedKey writable;
    if (CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Machine", writable, KEY_READ | KEY_WRITE) != ERROR_ACCESS_DENIED)
        return 5;
    if (OpenKey(HKEY_LOCAL_MACHINE, u"Software\\Machine", writable, KEY_SET_VALUE) != ERROR_ACCESS_DENIED)
        return 6;
    if (CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Machine", writable, KEY_READ) != ERROR_SUCCESS)
        return 7; // creating with read rights only opens the existing key
    if (WriteValue(HKEY_LOCAL_MACHINE, u"root value", REG_DWORD, std::string(4, '\0')) != ERROR_ACCESS_DENIED)
        return 8;
    if (RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software") != ERROR_ACCESS_DENIED)
        return 9;
    // Reads again through the handle opened at the start, which shows that the refused delete did
    // not take the key or its value away.
    if (ReadValue(key, u"Shared", type, bytes) != ERROR_SUCCESS)
        return 10;
    return 0;
}

// Changes the values of Software\Kept: one set, one deleted, one added.
int RoleChangeKept()
{
    ScopedKey key;
    if (CreateKey(HKEY_CURRENT_USER, u"Software\\Kept", key) != ERROR_SUCCESS)
        return 2;
    // The new data for "a" is longer than the old, "10" in place of "1", so a reader that keeps
    // the old length or the old bytes is noticed.
    if (WriteValue(key, u"a", REG_BINARY, "10") != ERROR_SUCCESS || RegDeleteValueW(key, u"b") != ERROR_SUCCESS ||
        WriteValue(key, u"c", REG_BINARY, "3") != ERROR_SUCCESS)
        return 3;
    return 0;
}

int RoleChangeWalked()
{
    // Sub must exist when this role runs, or the delete fails with status 2. The parent test makes
    // it beforehand.
    if (RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Walked\\Sub") != ERROR_SUCCESS)
        return 2;
    ScopedKey made;
    ScopedKey top;
    if (CreateKey(HKEY_CURRENT_USER, u"Software\\Walked\\Missing", made) != ERROR_SUCCESS ||
        CreateKey(HKEY_CURRENT_USER, u"Software\\Walked", top) != ERROR_SUCCESS)
        return 3;
    if (WriteValue(made, u"m", REG_BINARY, "1") != ERROR_SUCCESS || WriteValue(top, u"b", REG_BINARY, "2") != ERROR_SUCCESS)
        return 4;
    return 0;
}

// Sets Software\Bumped's value v to the text after the role's prefix.
int RoleSetBumped(const std::string& text)
{
    ScopedKey key;
    if (CreateKey(HKEY_CURRENT_USER, u"Software\\Bumped", key) != ERROR_SUCCESS)
        return 2;
    return WriteValue(key, u"v", REG_BINARY, text) == ERROR_SUCCESS ? 0 : 3;
}

int RunRoleNamed(const std::string& role)
{
    // rfind with position 0 matches only at the start, so this is a prefix test. The prefix has 11
    // characters, and "set-bumped-2" therefore stores "2".
    if (role.rfind("set-bumped-", 0) == 0)
        return RoleSetBumped(role.substr(11));
    if (role == "change-walked")
        return RoleChangeWalked();
    if (role == "change-kept")
        return RoleChangeKept();
    if (role == "delete-kept")
        return RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Kept") == ERROR_SUCCESS ? 0 : 2;
    if (role == "writer")
        return RoleWriter(200);
    if (role == "endless-writer")
        return RoleWriter(-1);
    if (role == "reader")
        return RoleReader();
    if (role == "set-one")
        return RoleSetOne();
    if (role == "machine-writer")
        return RoleMachineWriter();
    if (role == "machine-reader")
        return RoleMachineReader();
    // An unknown name gets a status that no role returns, so a misspelt role is not mistaken for a
    // failed step.
    return 100;
}

} // namespace

// The DISABLED_ prefix keeps GoogleTest from running this in an ordinary run. If disabled tests
// are switched on by hand, the missing variables make it skip.
TEST(RegistryChild, DISABLED_Role)
{
    const char* role = std::getenv(kRoleVariable);
    const char* home = std::getenv(kHomeVariable);
    if (!role || !home)
        GTEST_SKIP() << "runs only as a child of the registry tests";
    ::setenv("ORQUIL_HOME", home, 1);
    // _exit does not flush stdio buffers, so pending output is flushed first. It also passes over
    // GoogleTest's own reporting and the exit handlers, which leaves the role's result as the exit
    // status.
    std::fflush(nullptr);
    ::_exit(RunRoleNamed(role));
}

TEST(RegistryProcesses, WritersAndReadersShareTheHive)
{
    // All three children are started before the first is waited for, so that they can overlap. The
    // readers report what they saw through their exit status alone.
    std::vector<pid_t> children;
    for (const char* role : {"writer", "reader", "reader"})
        children.push_back(StartRole(role));
    for (pid_t pid : children) {
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitForExit(pid), 0);
    }
    ScopedKey key;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Shared\\Writer", key), ERROR_SUCCESS);
    // The writer's 200 numbered values and its sub-keys for every tenth number must all be there,
    // so nothing was lost while the readers held the hive.
    EXPECT_EQ(ValueNames(key).size(), 200u);
    EXPECT_EQ(SubKeyNames(key).size(), 20u);
}

TEST(RegistryProcesses, ReadsSeeWhatAnotherProcessWroteOrDeletedSinceTheLastRead)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Kept", key), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"a", REG_BINARY, "1"), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"b", REG_BINARY, "2"), ERROR_SUCCESS);
    DWORD type = 0;
    std::string bytes;
    // Turns a read into one string, either the data or "error" and the code, so that a single
    // comparison covers both outcomes.
    const auto read = [&](const char16_t* name) {
        const LONG rc = ReadValue(key, name, type, bytes);
        return rc == ERROR_SUCCESS ? bytes : "error " + std::to_string(rc);
    };
    // Each name is read once before the child runs, the absent "c" included. An answer remembered
    // from these reads, even "not found", would be stale afterwards and fail the checks below.
    ASSERT_EQ(read(u"a"), "1");
    ASSERT_EQ(read(u"b"), "2");
    ASSERT_EQ(read(u"c"), "error " + std::to_string(ERROR_FILE_NOT_FOUND));

    ASSERT_EQ(RunRole("change-kept"), 0);
    EXPECT_EQ(read(u"a"), "10");
    EXPECT_EQ(read(u"b"), "error " + std::to_string(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(read(u"c"), "3");

    ASSERT_EQ(RunRole("delete-kept"), 0);
    // The handle is still open but its key is gone, which is a different answer from a missing
    // value: ERROR_KEY_DELETED, not ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(read(u"a"), "error " + std::to_string(ERROR_KEY_DELETED));
    EXPECT_EQ(read(u"c"), "error " + std::to_string(ERROR_KEY_DELETED));
}

TEST(RegistryProcesses, ReadsSeeAnotherProcessesWritesAfterTheChangeStampWasMadeAnew)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Bumped", key), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"v", REG_BINARY, "0"), ERROR_SUCCESS);
    DWORD type = 0;
    std::string bytes;
    // Reads before the stamp is removed, so this process already has a value for "v" that the
    // child's writes must replace.
    ASSERT_EQ(ReadValue(key, u"v", type, bytes), ERROR_SUCCESS);
    ASSERT_EQ(bytes, "0");
    // The file other processes stamp after each change goes; the next writer makes a new one,
    // whose later writes must still reach this process's kept values.
    const fs::path stamp = orquil::store::ConfigFolder() / "registry.db.changes";
    // remove returns true only if there was a file, so this also proves that the stamp lies at
    // this path and had been written.
    ASSERT_TRUE(fs::remove(stamp));
    // The first child finds no stamp, while the second and third find the new one. Each write must
    // be seen here, so a process that noticed only the replacement of the file would fail at "2".
    for (const char* text : {"1", "2", "3"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(RunRole(std::string("set-bumped-") + text), 0);
        ASSERT_EQ(ReadValue(key, u"v", type, bytes), ERROR_SUCCESS);
        EXPECT_EQ(bytes, text);
    }
    // This process stamps the new file too, not the one that went.
    const std::string before = ReadFile(stamp);
    ASSERT_EQ(WriteValue(key, u"v", REG_BINARY, "4"), ERROR_SUCCESS);
    // Only a difference in content is asked for, so the test does not depend on the format of the
    // stamp.
    EXPECT_NE(ReadFile(stamp), before);
}

TEST(RegistryProcesses, OpensAndListingsSeeKeysAnotherProcessMadeOrDeleted)
{
    ScopedKey top;
    ScopedKey sub;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Walked\\Sub", sub), ERROR_SUCCESS);
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Walked", top), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(top, u"a", REG_BINARY, "1"), ERROR_SUCCESS);
    ScopedKey probe;
    // One open that succeeds and one that fails are made first, since the child reverses both
    // answers.
    ASSERT_EQ(OpenKey(top, u"Sub", probe), ERROR_SUCCESS);
    ASSERT_EQ(OpenKey(top, u"Missing", probe), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(ListedValues(top), "a=1");
    ASSERT_EQ(ListedValues(sub), "");

    // The child deletes Sub, makes Missing with a value and adds a value to the top key.
    ASSERT_EQ(RunRole("change-walked"), 0);
    EXPECT_EQ(OpenKey(top, u"Sub", probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Walked\\Sub", probe), ERROR_FILE_NOT_FOUND);
    // This handle was opened before the delete, so listing it reports the deleted key, while the
    // opens by path above simply find nothing.
    EXPECT_EQ(ListedValues(sub), "error " + std::to_string(ERROR_KEY_DELETED));
    EXPECT_EQ(ListedValues(top), "a=1,b=2");
    ASSERT_EQ(OpenKey(top, u"Missing", probe), ERROR_SUCCESS);
    EXPECT_EQ(ListedValues(probe), "m=1");
}

TEST(RegistryProcesses, NothingCommittedIsLostWhenAWriterIsKilled)
{
    int fds[2];
    // With O_CLOEXEC the pipe's own descriptors do not stay open in the child across exec; it gets
    // the write end as fd 3.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // The parent closes its copy of the write end straight after the start. If it stayed open, the
    // read loop after the kill would wait for ever instead of reaching the end of the pipe.
    const pid_t pid = StartRole("endless-writer", fds[1]);
    ::close(fds[1]);
    ASSERT_GT(pid, 0);

    std::vector<std::uint32_t> reported;
    std::uint32_t value = 0;
    // Waits for 300 reports so that the kill lands in the middle of steady writing. A child that
    // fails early closes the pipe, which ends the loop and fails the checks below.
    while (reported.size() < 300 && ::read(fds[0], &value, sizeof value) == sizeof value)
        reported.push_back(value);
    ::kill(pid, SIGKILL);
    // A death by signal is reported as 128 plus the signal number, so SIGKILL (9) gives 137. Any
    // other status means that the writer stopped on its own.
    EXPECT_EQ(WaitForExit(pid), 128 + SIGKILL);
    // Values reported between our last read and the kill count too.
    while (::read(fds[0], &value, sizeof value) == sizeof value)
        reported.push_back(value);
    ::close(fds[0]);
    ASSERT_GE(reported.size(), 300u);

    ScopedKey key;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Shared\\Writer", key), ERROR_SUCCESS);
    // Only reported values are checked. The writer may have committed one more before it could
    // report it, so the total number of values is left open.
    for (std::uint32_t i : reported) {
        const std::u16string name = u"v" + U16(std::to_string(i));
        DWORD type = 0;
        std::string bytes;
        ASSERT_EQ(ReadValue(key, name.c_str(), type, bytes), ERROR_SUCCESS) << i;
        EXPECT_EQ(bytes, "value " + std::to_string(i));
    }
    // The hive stays writable after the writer's death.
    EXPECT_EQ(WriteValue(key, u"after", REG_DWORD, std::string(4, '\0')), ERROR_ACCESS_DENIED) << "read handle";
    // A new handle is needed because the first was opened for reading; CreateKey opens the
    // existing key with write access.
    ScopedKey writer;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Shared\\Writer", writer), ERROR_SUCCESS);
    EXPECT_EQ(WriteValue(writer, u"after", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
}

TEST(RegistryNotify, ChangeInAnotherProcessReachesTheWatcher)
{
    ScopedKey watched;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Watched", watched, KEY_READ), ERROR_SUCCESS);
    // The event is auto-reset and starts unsignalled, so the wait below can be satisfied only by a
    // notification.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    // The watch is armed before the child starts, or the change could come too early to be heard.
    // The final TRUE makes the call return at once and signal the event later.
    ASSERT_EQ(RegNotifyChangeKeyValue(watched, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, event, TRUE),
              ERROR_SUCCESS);
    EXPECT_EQ(RunRole("set-one"), 0);
    EXPECT_EQ(WaitForSingleObject(event, kEventWaitMs), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST(RegistryNotify, FiltersSubtreeAndOneShot)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Notify", key, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ScopedKey sub;
    ASSERT_EQ(CreateKey(key, u"Sub", sub, KEY_ALL_ACCESS), ERROR_SUCCESS);
    // The events are manual-reset, so looking at one with a wait does not clear it. A signal stays
    // until ResetEvent, and a wrong one cannot slip by between two checks.
    HANDLE lastSet = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE name = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE shallow = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE deep = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    // A new sub-key below Sub: only a subtree watcher for names hears it. Every watcher of the
    // hive is looked at in the same pass, so once `deep` fires the others have been judged.
    ASSERT_EQ(RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_LAST_SET, lastSet, TRUE), ERROR_SUCCESS);
    ASSERT_EQ(RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_NAME, shallow, TRUE), ERROR_SUCCESS);
    ASSERT_EQ(RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_NAME, deep, TRUE), ERROR_SUCCESS);
    // The new key is a grandchild of the watched one: the list directly under the watched key
    // stays the same and no value is set, so `shallow` and `lastSet` must stay quiet.
    ScopedKey grandChild;
    ASSERT_EQ(CreateKey(sub, u"New", grandChild), ERROR_SUCCESS);
    ASSERT_EQ(WaitForSingleObject(deep, kEventWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(lastSet, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(shallow, 0), WAIT_TIMEOUT);

    // A value set in Sub now reaches the value watcher; `deep` fired once and is not armed.
    ResetEvent(deep);
    // `name` is armed for both kinds of change, while `lastSet` and `shallow` still wait on their
    // first registration.
    ASSERT_EQ(RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, name, TRUE),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(sub, u"v", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
    // Both expected events are awaited before the other two are checked with a zero timeout, which
    // gives a wrong signal time to show up.
    ASSERT_EQ(WaitForSingleObject(lastSet, kEventWaitMs), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(name, kEventWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(deep, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(shallow, 0), WAIT_TIMEOUT);

    // Deleting Sub is a name change of the key itself.
    ASSERT_EQ(RegDeleteTreeW(key, u"Sub"), ERROR_SUCCESS);
    // `shallow` has been armed since the start of the test and fires now for the first time, so
    // the changes it ignored did not use up its watch.
    ASSERT_EQ(WaitForSingleObject(shallow, kEventWaitMs), WAIT_OBJECT_0);

    // Closing the watched handle signals a pending watch.
    ScopedKey closing;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Notify", closing, KEY_NOTIFY), ERROR_SUCCESS);
    // `name` is still signalled from the value set above, and without the reset the wait below
    // would succeed at once.
    ResetEvent(name);
    ASSERT_EQ(RegNotifyChangeKeyValue(closing, FALSE, REG_NOTIFY_CHANGE_LAST_SET, name, TRUE), ERROR_SUCCESS);
    closing.Reset();
    EXPECT_EQ(WaitForSingleObject(name, kEventWaitMs), WAIT_OBJECT_0);

    ScopedKey readOnly;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Notify", readOnly, KEY_QUERY_VALUE), ERROR_SUCCESS);
    // A handle with only KEY_QUERY_VALUE lacks the KEY_NOTIFY right that a watch needs.
    EXPECT_EQ(RegNotifyChangeKeyValue(readOnly, FALSE, REG_NOTIFY_CHANGE_LAST_SET, name, TRUE), ERROR_ACCESS_DENIED);
    // An asynchronous watch without an event would have no way to report, so it is refused.
    EXPECT_EQ(RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, nullptr, TRUE), ERROR_INVALID_PARAMETER);
    for (HANDLE h : {lastSet, name, shallow, deep})
        CloseHandle(h);
}

namespace {

// The content is a std::string because two of the cases hold NUL bytes, at which a plain C string
// would end.
struct Corruption {
    const char* label;
    std::string bytes;
};

} // namespace

TEST(RegistryCorruption, CorruptHiveIsMovedAsideAndAFreshOneServes)
{
    // "bad header" starts with the 16 bytes that open every SQLite 3 file, the NUL included, and
    // goes on with junk up to 4096 bytes. It gets past a check of the first bytes alone, which the
    // other two do not.
    const Corruption cases[] = {
        {"text", "this is not a database, just some words that landed here\n"},
        {"zeros", std::string(8192, '\0')},
        {"bad header", std::string("SQLite format 3\0", 16) + std::string(4080, '\xA5')},
    };
    std::vector<std::string> debugLines;
    // Collects the debug output of all the cases, which is counted once at the end.
    const auto previousSink = orquil::debug::SetSink([&](std::string_view line) { debugLines.emplace_back(line); });
    const fs::path base = TestHome();
    int round = 0;
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder per case: the hive is new to this process.
        const fs::path home = base / ("case" + std::to_string(round++));
        ::setenv("ORQUIL_HOME", home.c_str(), 1);
        const fs::path config = orquil::store::ConfigFolder();
        // The folder has to exist before the bad file can be put there, and both steps come before
        // the first registry call for this home.
        ASSERT_TRUE(orquil::store::EnsureFolder(config));
        WriteFile(config / "registry.db", c.bytes);

        ScopedKey key;
        // The first use of the hive must succeed in spite of the bad file, so the caller sees an
        // empty registry and not an error.
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\After", key), ERROR_SUCCESS);
        DWORD type = 0;
        std::string bytes;
        EXPECT_EQ(ReadValue(key, u"missing", type, bytes), ERROR_FILE_NOT_FOUND) << "defaults apply";
        ASSERT_EQ(WriteValue(key, u"v", REG_DWORD, std::string(4, '\3')), ERROR_SUCCESS);
        ASSERT_EQ(ReadValue(key, u"v", type, bytes), ERROR_SUCCESS);

        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(config)) {
            const std::string file = entry.path().filename().string();
            // Files with -wal or -shm in their names are left out, so exactly one main file is
            // expected per case even if journal files were moved along with it.
            if (file.rfind("registry.db.corrupt-", 0) == 0 && file.find("-wal") == std::string::npos &&
                file.find("-shm") == std::string::npos)
                aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), c.bytes) << "the corrupt file is kept as it was";
    }
    ::setenv("ORQUIL_HOME", base.c_str(), 1);
    orquil::debug::SetSink(previousSink);
    const auto said = std::count_if(debugLines.begin(), debugLines.end(), [](const std::string& line) {
        return line.find("corrupt") != std::string::npos && line.find("moved aside") != std::string::npos;
    });
    EXPECT_EQ(said, 3) << "each corrupt hive is reported in the debug output";
}

TEST(RegistryCorruption, HiveReplacedByGarbageWhileInUse)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Live", key), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"v", REG_DWORD, std::string(4, '\3')), ERROR_SUCCESS);

    const fs::path hive = orquil::store::ConfigFolder() / "registry.db";
    WriteFile(hive.string() + ".tmp", "garbage garbage garbage");
    // rename puts the new file at the hive's path in one step. A connection opened earlier still
    // refers to the old file, so the swap shows only to code that looks at the path again.
    ASSERT_EQ(::rename((hive.string() + ".tmp").c_str(), hive.c_str()), 0);

    DWORD type = 0;
    std::string bytes;
    EXPECT_EQ(ReadValue(key, u"v", type, bytes), ERROR_KEY_DELETED) << "the old key is gone with its hive";
    // The predefined root is not tied to the replaced file as `key` is. It goes on working against
    // the new hive, where there is simply no such value.
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, u"v", type, bytes), ERROR_FILE_NOT_FOUND);
    ScopedKey fresh;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Live", fresh), ERROR_SUCCESS);
    EXPECT_EQ(WriteValue(fresh, u"v", REG_DWORD, std::string(4, '\4')), ERROR_SUCCESS);
}

TEST(RegistryCorruption, HiveMovedAsideOrDeletedAfterManyCallsIsNoticedAtOnce)
{
    // Many calls first, so the check of the hive's identity runs in its steady state, and files
    // of other names in the folder change meanwhile without disturbing it.
    struct Way {
        const char* label;
        // The actions return void because ASSERT_EQ needs that. A failure inside one ends only the
        // action, not the test around it.
        std::function<void(const fs::path&)> act;
    };
    const Way ways[] = {
        {"moved aside", [](const fs::path& hive) { ASSERT_EQ(::rename(hive.c_str(), (hive.string() + ".old").c_str()), 0); }},
        {"deleted", [](const fs::path& hive) { ASSERT_EQ(::unlink(hive.c_str()), 0); }},
    };
    const fs::path base = TestHome();
    int round = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.label);
        const fs::path home = base / ("moved" + std::to_string(round++));
        ::setenv("ORQUIL_HOME", home.c_str(), 1);
        ScopedKey key;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Steady", key), ERROR_SUCCESS);
        const fs::path hive = orquil::store::ConfigFolder() / "registry.db";
        DWORD type = 0;
        std::string bytes;
        // Each round writes other bytes, i from 0 to 199, so a stale read cannot pass. The
        // unrelated files appear at i = 0, 50, 100 and 150.
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(WriteValue(key, u"v", REG_DWORD, std::string(4, static_cast<char>(i))), ERROR_SUCCESS);
            if (i % 50 == 0)
                WriteFile(orquil::store::ConfigFolder() / ("other" + std::to_string(i)), "x");
            ASSERT_EQ(ReadValue(key, u"v", type, bytes), ERROR_SUCCESS);
            ASSERT_EQ(bytes, std::string(4, static_cast<char>(i)));
        }
        way.act(hive);
        // This is the very first call after the file went, so the loss has to be noticed at once
        // and not some calls later.
        EXPECT_EQ(ReadValue(key, u"v", type, bytes), ERROR_KEY_DELETED) << "the old key is gone with its hive";
        // A write through the old handle must fail too. It must not bring the key back in the
        // fresh hive.
        EXPECT_EQ(WriteValue(key, u"v", REG_DWORD, std::string(4, '\5')), ERROR_KEY_DELETED);
        ScopedKey fresh;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Steady", fresh), ERROR_SUCCESS);
        EXPECT_EQ(ReadValue(fresh, u"v", type, bytes), ERROR_FILE_NOT_FOUND) << "a fresh hive serves";
        EXPECT_TRUE(fs::exists(hive)) << "the fresh hive is made at the old place";
    }
    ::setenv("ORQUIL_HOME", base.c_str(), 1);
}

namespace {

/// The files of the folder but SQLite's own journal files.
std::vector<std::string> FolderListing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "registry.db-wal" && name != "registry.db-shm")
            names.push_back(name);
    }
    // The order of a directory walk is unspecified, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(RegistryReadOnce, ReadsWithoutWritingAndLeavesACorruptHiveWhereItIs)
{
    // A hive with its journal folded in, copied alone into another folder, as a plug-in finds it.
    const fs::path base = TestHome();
    ::setenv("ORQUIL_HOME", (base / "writer").c_str(), 1);
    {
        // The inner scope closes the key before the journals are folded.
        ScopedKey key;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\ReadOnce", key), ERROR_SUCCESS);
        const DWORD five = 5;
        ASSERT_EQ(WriteValue(key, u"Number", REG_DWORD, std::string(reinterpret_cast<const char*>(&five), 4)),
                  ERROR_SUCCESS);
    }
    // Recent writes can still sit in the -wal file. Folding them in first makes registry.db
    // complete on its own, which the copy needs because it takes that one file only.
    orquil::registry::FoldHiveJournals();
    const std::string folded = ReadFile(orquil::store::ConfigFolder() / "registry.db");

    struct Case {
        const char* label;
        std::string bytes;
        std::optional<DWORD> expected;
    };
    // Only the folded hive yields the 5 written above; the unreadable ones must give no value, not
    // zero or an error that stops the caller.
    const Case cases[] = {
        {"folded hive", folded, 5},
        {"text", "this is not a database\n", std::nullopt},
        {"bad header", std::string("SQLite format 3\0", 16) + std::string(4080, '\xA5'), std::nullopt},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::setenv("ORQUIL_HOME", (base / ("once" + std::to_string(round++))).c_str(), 1);
        const fs::path config = orquil::store::ConfigFolder();
        ASSERT_TRUE(orquil::store::EnsureFolder(config));
        WriteFile(config / "registry.db", c.bytes);
        EXPECT_EQ(orquil::registry::ReadUserDwordOnce(u"Software\\ReadOnce", u"Number"), c.expected);
        // A reader that treated the file as the normal opening does would leave a
        // registry.db.corrupt- file here, and a stamp file would show up as well.
        EXPECT_EQ(FolderListing(config), std::vector<std::string>{"registry.db"})
            << "nothing is moved aside or added";
        EXPECT_EQ(ReadFile(config / "registry.db"), c.bytes);
    }
    ::setenv("ORQUIL_HOME", base.c_str(), 1);
}

TEST(RegistryMachineHive, ReadOnlyForOrdinaryUsers)
{
    // Only root can switch to another user for the reader role, and the files must belong to
    // someone other than that user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to prepare a hive that another user cannot write";
    ASSERT_EQ(RunRole("machine-writer"), 0);

    // Everybody may look into the test home; nobody but root may write the machine hive.
    const fs::path machine = orquil::store::MachineFolder();
    ASSERT_EQ(::chmod(TestHome().c_str(), 0755), 0);
    // The files become read-only and then the folder loses its write bit, so the ordinary user can
    // neither change the hive nor create journal files beside it.
    for (const auto& entry : fs::directory_iterator(machine))
        ASSERT_EQ(::chmod(entry.path().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(machine.c_str(), 0555), 0);

    // With the journal files left by the last writer, and without them (a hive copied in).
    int status = RunRole("machine-reader");
    // Checked before the status is compared, so that an environment where the user cannot be
    // changed skips the test and does not fail it.
    if (status == 77)
        GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(status, 0);
    // Fold the journal into the file and close as the last user: SQLite removes -wal and -shm.
    ::chmod(machine.c_str(), 0755);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((machine / "registry.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Makes sure that the second run really starts without the journal's shared-memory file;
    // otherwise it would only repeat the first.
    ASSERT_FALSE(fs::exists(machine / "registry.db-shm"));
    ::chmod(machine.c_str(), 0555);
    // The same role must pass with the hive file alone, in a folder where the reader cannot create
    // the files that SQLite normally keeps beside a database in WAL mode.
    EXPECT_EQ(RunRole("machine-reader"), 0);
    ::chmod(machine.c_str(), 0755);
}
