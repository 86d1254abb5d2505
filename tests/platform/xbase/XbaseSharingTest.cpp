/*
 * Runs a memo table with a numbered ID field and two tags through forked processes that share it
 * on disk, to see that appends, edits and locks hold up between them. The fixture makes a fresh
 * table for a test, and a child opens it through its own Code4 and Data4, so the processes meet
 * only in the files. Children report through their exit code, zero or a number naming the step
 * that failed, and the parent then reopens or rereads the table and runs Check. Where timing
 * matters, pipes order the two sides.
 */
#include "platform/xbase/Data4.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace orquil::xbase;
using orquil::test::ScopedTempDir;
using orquil::test::WaitForExit;

namespace {

std::vector<Field4Info> SharedFields()
{
    return {{"WHO", 'I'}, {"N", 'I'}, {"NOTES", 'M'}, {"ID", 'B', 8, 0, true}, {"TS", '7', 8, 0, false, true}};
}

std::vector<Tag4Info> SharedTags()
{
    return {{"ID_TAG", "ID", "", true}, {"WHO_TAG", "STRZERO(WHO,5)+STRZERO(N,8)"}};
}

// Stdio is flushed before the fork, or text still buffered would be printed by both processes. The
// child leaves through _exit, so it never returns into the test runner or runs the parent's exit
// handlers; a body that throws ends as code 1.
pid_t Spawn(const std::function<int()>& body)
{
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

class SharingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Code4 code;
        Data4 data(code);
        ASSERT_EQ(0, data.Create(Path(), SharedFields(), SharedTags()));
    }
    std::filesystem::path Path() const { return dir.path() / "shared"; }
    ScopedTempDir dir;
};

TEST_F(SharingTest, TwoProcessesAppendingAndEditingLoseNothing)
{
    constexpr int kEach = 300;
    auto worker = [this](int who) {
        Code4 code;
        Data4 data(code);
        if (data.Open(Path()) != 0)
            return 10;
        for (int i = 0; i < kEach; ++i) {
            if (data.AppendStart() != 0)
                return 11;
            data.Blank();
            data.Field("WHO").AssignLong(who);
            data.Field("N").AssignLong(i);
            data.Field("NOTES").Assign("from " + std::to_string(who) + " #" + std::to_string(i));
            if (data.Append() != 0)
                return 12;
            // Taken from the handle rather than counted, since the other process may append in
            // between: the 5th append here can be record 9.
            long mine = data.RecNo();
            // Edit the record just written under its lock, as the catalogue does.
            if (data.Lock(mine) != 0)
                return 13;
            // Changing N also changes the WHO_TAG key, so the index is edited under contention
            // too. The reader takes the 1000000 off again; an edit that got lost would show as a
            // negative number, 5 becoming -999995, and not match its memo.
            data.Field("N").AssignLong(i + 1000000);
            if (data.Unlock() != 0)
                return 14;
        }
        return data.Close() == 0 ? 0 : 15;
    };
    pid_t a = Spawn([&] { return worker(1); });
    pid_t b = Spawn([&] { return worker(2); });
    ASSERT_EQ(0, WaitForExit(a));
    ASSERT_EQ(0, WaitForExit(b));

    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path()));
    ASSERT_EQ(2 * kEach, data.RecCount());
    std::map<int, std::set<long>> seen;
    std::set<std::int64_t> ids;
    for (int rc = data.Top(); rc == 0; rc = data.Skip()) {
        int who = int(data.Field("WHO").Long());
        long n = data.Field("N").Long() - 1000000;
        seen[who].insert(n);
        ids.insert(data.Field("ID").Int64());
        EXPECT_EQ("from " + std::to_string(who) + " #" + std::to_string(n), data.Field("NOTES").Str());
    }
    EXPECT_EQ(std::size_t(kEach), seen[1].size());
    EXPECT_EQ(std::size_t(kEach), seen[2].size());
    EXPECT_EQ(std::size_t(2 * kEach), ids.size());
    // With 600 distinct numbers, a lowest of 1 and a highest of 600 leave no room for a gap or a
    // repeat.
    EXPECT_EQ(1, *ids.begin());
    EXPECT_EQ(2 * kEach, *ids.rbegin());
    EXPECT_EQ(0, data.Check());
}

TEST_F(SharingTest, SigkillInTheMiddleOfAppendsLosesOnlyThatRecord)
{
    int pipefd[2];
    ASSERT_EQ(0, ::pipe(pipefd));
    pid_t child = Spawn([&] {
        ::close(pipefd[0]);
        Code4 code;
        Data4 data(code);
        if (data.Open(Path()) != 0)
            return 10;
        for (long i = 0;; ++i) {
            data.AppendStart();
            data.Blank();
            data.Field("N").AssignLong(i);
            data.Field("NOTES").Assign("memo " + std::to_string(i));
            if (data.Append() != 0)
                return 11;
            // The byte goes out only after the append with i = 200 has returned, which is the
            // 201st record as i starts at 0; hence the lower bound on the count below.
            if (i == 200 && ::write(pipefd[1], "x", 1) != 1)
                return 12;
        }
    });
    ::close(pipefd[1]);
    char c = 0;
    ASSERT_EQ(1, ::read(pipefd[0], &c, 1)); // 200 records are in; the child keeps appending
    ::close(pipefd[0]);
    ASSERT_EQ(0, ::kill(child, SIGKILL));
    ASSERT_EQ(128 + SIGKILL, WaitForExit(child));

    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path()));
    long count = data.RecCount();
    ASSERT_GE(count, 201);
    for (long r = 1; r <= count; ++r) {
        ASSERT_EQ(0, data.Go(r));
        EXPECT_EQ(r - 1, data.Field("N").Long());
        EXPECT_EQ(r, data.Field("ID").Int64());
        EXPECT_EQ("memo " + std::to_string(r - 1), data.Field("NOTES").Str());
    }
    EXPECT_EQ(0, data.Check());
    // Appending goes on with a new number (the killed append may have used one up).
    ASSERT_EQ(0, data.AppendBlank());
    EXPECT_GT(data.Field("ID").Int64(), count);
    // With 250 records found, the new ID is 251, or 252 if the kill came after a number was taken
    // but before its record counted.
    EXPECT_LE(data.Field("ID").Int64(), count + 2);
}

TEST_F(SharingTest, LocksHeldByAnotherProcessAreReportedAsLocked)
{
    // The child writes to ready once it holds record 1, then blocks reading done, so its lock
    // stays held through all the checks in between.
    int ready[2], done[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(done));
    {
        Code4 code;
        Data4 data(code);
        ASSERT_EQ(0, data.Open(Path()));
        ASSERT_EQ(0, data.AppendBlank());
        ASSERT_EQ(0, data.AppendBlank());
    }
    pid_t child = Spawn([&] {
        Code4 code;
        Data4 data(code);
        if (data.Open(Path()) != 0 || data.Lock(1) != 0)
            return 10;
        char c = 'x';
        if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1)
            return 11;
        return 0;
    });
    char c = 0;
    ASSERT_EQ(1, ::read(ready[0], &c, 1));
    Code4 code;
    // The child keeps its lock until told to go, so further attempts could not succeed and would
    // only delay the r4locked answers.
    code.lockAttempts = 1;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path()));
    EXPECT_EQ(r4locked, data.Lock(1));
    EXPECT_EQ(r4locked, data.LockAll());
    EXPECT_EQ(0, data.Lock(2));
    ASSERT_EQ(0, data.Go(1));
    data.Field("N").AssignLong(5);
    EXPECT_EQ(r4locked, data.Write());
    code.LockAdd(data, 2);
    code.LockAdd(data, 1);
    // Record 2 is free to this process but record 1 is not, and one refusal is enough to fail the
    // whole group.
    EXPECT_EQ(r4locked, code.Lock());
    code.LockClear();
    // Exclusive opens are refused while another process has the table open.
    Code4 exclusive;
    exclusive.accessMode = OPEN4DENY_RW;
    exclusive.errOpen = false;
    Data4 other(exclusive);
    EXPECT_EQ(r4noOpen, other.Open(Path()));
    ASSERT_EQ(1, ::write(done[1], "x", 1));
    // Waiting for the exit comes before the last Lock, because the child's hold on record 1 is
    // sure to be gone only once it has ended.
    ASSERT_EQ(0, WaitForExit(child));
    EXPECT_EQ(0, data.Lock(1));
}

} // namespace
