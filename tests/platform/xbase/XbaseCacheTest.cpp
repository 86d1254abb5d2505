// Record blocks and index pages held in memory: what the table serves from them must match the
// files, buffered changes must reach the files, and another process's changes must never be hidden.

#include "platform/xbase/Data4.h"
#include "platform/xbase/FileIo.h"
#include "platform/xbase/RecordCache.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace orquil::xbase;
using orquil::test::ReadFile;
using orquil::test::RunInChild;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

namespace {

// ---------------------------------------------------------------- the block store itself

std::string RecordBytes(std::uint32_t recno, std::uint32_t length, char salt)
{
    std::string r(length, char('a' + (recno + std::uint32_t(salt)) % 26));
    std::string tag = std::to_string(recno) + salt;
    r.replace(0, std::min<std::size_t>(tag.size(), length), tag, 0, std::min<std::size_t>(tag.size(), length));
    return r;
}

/// Writes a file of a header and count records of RecordBytes; answers its bytes.
std::string WriteRecordFile(const std::filesystem::path& path, std::uint64_t header, std::uint32_t length,
                            std::uint32_t count)
{
    std::string file(header, 'H');
    for (std::uint32_t r = 1; r <= count; ++r)
        file += RecordBytes(r, length, '.');
    WriteFile(path, file);
    return file;
}

class Fd {
public:
    explicit Fd(const std::filesystem::path& path) : m_fd(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
    ~Fd() { ::close(m_fd); }
    int get() const { return m_fd; }

private:
    int m_fd;
};

TEST(RecordCacheTest, BlocksServeTheFileAndBufferedRecordsReachItOnFlush)
{
    struct Layout {
        std::uint32_t recordLength, count;
    } layouts[] = {{7, 30000}, {1000, 200}, {65500, 3}};
    constexpr std::uint64_t kHeader = 100;
    for (const Layout& layout : layouts) {
        const std::uint32_t length = layout.recordLength;
        std::uint32_t count = layout.count;
        SCOPED_TRACE(length);
        ScopedTempDir dir;
        std::filesystem::path path = dir.path() / "records";
        std::string file = WriteRecordFile(path, kHeader, length, count);
        auto record = [&](std::uint32_t r) { return file.substr(kHeader + (r - 1) * std::uint64_t(length), length); };
        Fd fd(path);
        orquil::xbase::detail::RecordCache cache;
        cache.Reset(fd.get(), kHeader, length);
        std::string out(length, '\0');

        // Reads in a scattered order come out as the file has them; nothing past the count.
        std::mt19937 rng(length);
        for (int i = 0; i < 500; ++i) {
            std::uint32_t r = rng() % count + 1;
            ASSERT_TRUE(cache.Read(r, count, out.data()));
            ASSERT_EQ(record(r), out) << r;
        }
        EXPECT_FALSE(cache.Read(count + 1, count, out.data()));
        EXPECT_FALSE(cache.Read(0, count, out.data()));

        // Buffered records: an edit, an edit in another block and two appends.
        std::uint32_t edits[] = {1, count / 2 + 1, count + 1, count + 2};
        for (std::uint32_t r : edits)
            ASSERT_TRUE(cache.PutDirty(r, RecordBytes(r, length, '*').data()));
        EXPECT_EQ(file, ReadFile(path)) << "nothing is written before the flush";
        for (std::uint32_t r : edits) {
            ASSERT_TRUE(cache.ReadDirty(r, out.data()));
            EXPECT_EQ(RecordBytes(r, length, '*'), out);
            ASSERT_TRUE(cache.Read(r, count + 2, out.data()));
            EXPECT_EQ(RecordBytes(r, length, '*'), out);
        }
        if (count > 3) {
            EXPECT_FALSE(cache.ReadDirty(3, out.data())) << "only buffered records count as dirty";
        }
        cache.DropClean();
        EXPECT_TRUE(cache.HasDirty());
        ASSERT_TRUE(cache.Flush());
        EXPECT_FALSE(cache.HasDirty());
        std::string written = ReadFile(path);
        ASSERT_EQ(kHeader + (count + 2) * std::uint64_t(length), written.size());
        for (std::uint32_t r : edits)
            file.replace(kHeader + (r - 1) * std::uint64_t(length), length, RecordBytes(r, length, '*'));
        EXPECT_EQ(file, written);
        count += 2;

        // A record written straight to the file replaces the held copy.
        std::uint32_t direct = count - 1;
        ASSERT_TRUE(cache.Read(direct, count, out.data()));
        std::string fresh = RecordBytes(direct, length, '#');
        ASSERT_EQ(ssize_t(length), ::pwrite(fd.get(), fresh.data(), length, off_t(kHeader + (direct - 1) * length)));
        cache.PutWritten(direct, fresh.data());
        ASSERT_TRUE(cache.Read(direct, count, out.data()));
        EXPECT_EQ(fresh, out);

        // A buffered record in a block not held yet brings the records before it from the file.
        file = ReadFile(path);
        cache.Clear();
        std::uint32_t late = count;
        ASSERT_TRUE(cache.PutDirty(late, RecordBytes(late, length, '+').data()));
        for (std::uint32_t r = late > 40 ? late - 40 : 1; r < late; ++r) {
            ASSERT_TRUE(cache.Read(r, count, out.data()));
            ASSERT_EQ(record(r), out) << r;
        }
        ASSERT_TRUE(cache.Flush());
    }
}

TEST(RecordCacheTest, AFlushWritesBlocksInFileOrderAndKeepsWhatItCouldNotWrite)
{
    constexpr std::uint32_t kLength = 1000, kCount = 200;
    constexpr std::uint64_t kHeader = 100;
    ScopedTempDir dir;
    std::filesystem::path path = dir.path() / "records";
    std::string file = WriteRecordFile(path, kHeader, kLength, kCount);
    // Edits from the last block back to the first, among clean blocks read before.
    const std::uint32_t edits[] = {kCount, 150, 99, 50, 1};
    std::string out(kLength, '\0');
    {
        const int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(readOnly, 0);
        orquil::xbase::detail::RecordCache cache;
        cache.Reset(readOnly, kHeader, kLength);
        for (std::uint32_t r = 1; r <= kCount; r += 7)
            ASSERT_TRUE(cache.Read(r, kCount, out.data()));
        for (std::uint32_t r : edits)
            ASSERT_TRUE(cache.PutDirty(r, RecordBytes(r, kLength, '*').data()));
        EXPECT_FALSE(cache.Flush()) << "a file that takes no write";
        EXPECT_TRUE(cache.HasDirty());
        for (std::uint32_t r : edits) {
            ASSERT_TRUE(cache.ReadDirty(r, out.data())) << r;
            EXPECT_EQ(RecordBytes(r, kLength, '*'), out);
        }
        ::close(readOnly);
    }
    EXPECT_EQ(file, ReadFile(path));

    Fd fd(path);
    orquil::xbase::detail::RecordCache cache;
    cache.Reset(fd.get(), kHeader, kLength);
    for (std::uint32_t r = 1; r <= kCount; r += 7)
        ASSERT_TRUE(cache.Read(r, kCount, out.data()));
    for (std::uint32_t r : edits)
        ASSERT_TRUE(cache.PutDirty(r, RecordBytes(r, kLength, '*').data()));
    ASSERT_TRUE(cache.Flush());
    EXPECT_FALSE(cache.HasDirty());
    for (std::uint32_t r : edits)
        file.replace(kHeader + (r - 1) * std::uint64_t(kLength), kLength, RecordBytes(r, kLength, '*'));
    EXPECT_EQ(file, ReadFile(path));
    // Written blocks are clean: a second flush writes nothing, a new edit only itself.
    EXPECT_FALSE(cache.ReadDirty(1, out.data()));
    ASSERT_TRUE(cache.Flush());
    ASSERT_TRUE(cache.PutDirty(2, RecordBytes(2, kLength, '+').data()));
    ASSERT_TRUE(cache.Flush());
    file.replace(kHeader + kLength, kLength, RecordBytes(2, kLength, '+'));
    EXPECT_EQ(file, ReadFile(path));
}

TEST(RecordCacheTest, RowsKeptAloneFollowEveryWriteAndGoWithTheCleanBlocks)
{
    constexpr std::uint64_t kHeader = 32;
    constexpr std::uint32_t kLength = 1000, kCount = 100;
    ScopedTempDir dir;
    const std::filesystem::path path = dir.path() / "records";
    WriteRecordFile(path, kHeader, kLength, kCount);
    Fd fd(path);
    orquil::xbase::detail::RecordCache cache;
    cache.Reset(fd.get(), kHeader, kLength);
    std::string out(kLength, '\0');
    EXPECT_TRUE(cache.Empty());
    for (std::uint32_t r : {10u, 50u, 90u})
        cache.PutRow(r, RecordBytes(r, kLength, '.').data());
    EXPECT_FALSE(cache.Empty());
    EXPECT_FALSE(cache.ReadRow(11, out.data()));
    ASSERT_TRUE(cache.ReadRow(50, out.data()));
    EXPECT_EQ(RecordBytes(50, kLength, '.'), out);

    // A direct write changes the kept row; a buffered one takes it over in its block.
    cache.PutWritten(10, RecordBytes(10, kLength, 'w').data());
    ASSERT_TRUE(cache.ReadRow(10, out.data()));
    EXPECT_EQ(RecordBytes(10, kLength, 'w'), out);
    ASSERT_TRUE(cache.PutDirty(50, RecordBytes(50, kLength, 'd').data()));
    EXPECT_FALSE(cache.ReadRow(50, out.data()));
    ASSERT_TRUE(cache.ReadDirty(50, out.data()));
    EXPECT_EQ(RecordBytes(50, kLength, 'd'), out);

    // Dropping the clean blocks drops every row; the buffered record stays until written.
    cache.DropClean();
    EXPECT_FALSE(cache.ReadRow(10, out.data()));
    EXPECT_FALSE(cache.ReadRow(90, out.data()));
    EXPECT_TRUE(cache.ReadDirty(50, out.data()));
    ASSERT_TRUE(cache.Flush());
    cache.Clear();
    EXPECT_TRUE(cache.Empty());

    // Rows beyond the cap are not kept (a search of more rows than that reads the rest as usual).
    for (std::uint32_t r = 1; r <= 40'000; ++r)
        cache.PutRow(r, RecordBytes(r % kCount + 1, kLength, '.').data());
    EXPECT_TRUE(cache.ReadRow(1, out.data()));
    EXPECT_FALSE(cache.ReadRow(40'000, out.data()));
}

// ---------------------------------------------------------------- tables

std::vector<Field4Info> Fields()
{
    return {{"NAME", 'C', 30}, {"N", 'I'}, {"ID", 'B', 8, 0, true}};
}

std::vector<Tag4Info> Tags()
{
    return {{"NAME_TAG", "NAME"}, {"ID_TAG", "ID", "", true}, {"LIVE_TAG", "STRZERO(N,10)", ".NOT. DELETED()"}};
}

class CacheTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Code4 code;
        Data4 data(code);
        ASSERT_EQ(0, data.Create(Path(), Fields(), Tags()));
        for (int i = 1; i <= kRows; ++i) {
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            data.Field("NAME").Assign("row " + std::to_string(i));
            data.Field("N").AssignLong(i);
            ASSERT_EQ(0, data.Append());
        }
    }
    std::filesystem::path Path() const { return dir.path() / "table"; }

    // Another process changes record recno's N and appends one record.
    void ChangeElsewhere(long recno, long n)
    {
        ASSERT_EQ(0, RunInChild([&] {
                      Code4 code;
                      Data4 data(code);
                      if (data.Open(Path()) != 0 || data.Go(recno) != 0 || data.Lock(recno) != 0)
                          return 1;
                      data.Field("N").AssignLong(n);
                      data.Field("NAME").Assign("changed " + std::to_string(n));
                      if (data.Unlock() != 0 || data.AppendStart() != 0)
                          return 2;
                      data.Blank();
                      data.Field("NAME").Assign("appended " + std::to_string(n));
                      data.Field("N").AssignLong(n);
                      return data.Append() == 0 && data.Close() == 0 ? 0 : 3;
                  }));
    }

    static constexpr int kRows = 3000;
    ScopedTempDir dir;
};

TEST_F(CacheTableTest, ChangesByAnotherProcessAreSeenOnceTheLockIsTaken)
{
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path()));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        long recno = 7 * round;
        long n = 1000000 + round;
        // Read everything while owning the table, so that every block is held.
        ASSERT_EQ(0, data.LockAll());
        data.TagSelect(data.Tag("NAME_TAG"));
        for (int rc = data.Top(); rc == 0; rc = data.Skip())
            ;
        data.TagSelect(nullptr);
        for (int rc = data.Top(); rc == 0; rc = data.Skip())
            ;
        ASSERT_EQ(0, data.Unlock());

        ChangeElsewhere(recno, n);

        ASSERT_EQ(0, data.Go(recno)); // not owned: straight from the file
        EXPECT_EQ(n, data.Field("N").Long());
        ASSERT_EQ(0, data.LockAll());
        EXPECT_EQ(kRows + round, data.RecCount());
        ASSERT_EQ(0, data.Go(recno));
        EXPECT_EQ(n, data.Field("N").Long());
        EXPECT_EQ("changed " + std::to_string(n), data.Field("NAME").Text());
        ASSERT_EQ(0, data.Go(kRows + round));
        EXPECT_EQ("appended " + std::to_string(n), data.Field("NAME").Text());
        ASSERT_EQ(0, data.Go(recno + 1));
        EXPECT_EQ(recno + 1, data.Field("N").Long());
        // The index walk and the records agree, changed keys included.
        data.TagSelect(data.Tag("LIVE_TAG"));
        ASSERT_EQ(0, data.Bottom());
        EXPECT_EQ(kRows + round, data.RecNo());
        ASSERT_EQ(0, data.Skip(-1));
        EXPECT_EQ(recno, data.RecNo());
        EXPECT_EQ(n, data.Field("N").Long());
        ASSERT_EQ(0, data.Unlock());
    }
    EXPECT_EQ(0, data.Check());
}

TEST_F(CacheTableTest, AReadHoldSeesChangesMadeBeforeItAndHidesNoneMadeAfterIt)
{
    for (const int optimize : {0, -1}) {
        SCOPED_TRACE(optimize);
        Code4 code;
        code.optimize = optimize; // 0 as a shared catalogue connection asks
        Data4 data(code);
        ASSERT_EQ(0, data.Open(Path()));
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            const long recno = 11 * round + (optimize == 0 ? 0 : 100);
            const long n = 2000000 + round * 10 + (optimize == 0 ? 0 : 5);
            ChangeElsewhere(recno, n);
            {
                Data4::ReadHold hold(data);
                ASSERT_EQ(0, hold.rc());
                data.TagSelect(data.Tag("LIVE_TAG"));
                char key[16];
                std::snprintf(key, sizeof key, "%010ld", n);
                // The changed record and the appended one, both under the new key.
                ASSERT_EQ(0, data.Seek(key));
                const long first = data.RecNo();
                ASSERT_EQ(0, data.SeekNext(key));
                EXPECT_EQ((std::set<long>{recno, data.RecCount()}), (std::set<long>{first, data.RecNo()}));
                data.TagSelect(nullptr);
                // Every block read under the hold.
                for (long r = 1; r <= data.RecCount(); ++r)
                    ASSERT_EQ(0, data.Go(r));
                ASSERT_EQ(0, data.Go(recno));
                EXPECT_EQ(n, data.Field("N").Long());
            }
            ChangeElsewhere(recno, n + 1);
            ASSERT_EQ(0, data.Go(recno));
            EXPECT_EQ(n + 1, data.Field("N").Long());
            // Nor does the next hold serve the blocks the last one read.
            Data4::ReadHold again(data);
            ASSERT_EQ(0, again.rc());
            ASSERT_EQ(0, data.Go(recno));
            EXPECT_EQ(n + 1, data.Field("N").Long());
            EXPECT_EQ("changed " + std::to_string(n + 1), data.Field("NAME").Text());
        }
    }
}

// Rows read under a hold serve the next hold only while the table shows no change. The files are
// made to look an hour old, so that nothing is left out as freshly written; a change elsewhere
// must then be seen by the next hold, whether the index's counter or the file's time tells of it.
// A file whose time is not yet a tick past (here: a share's clock running an hour ahead) keeps
// nothing, so bytes changed without the time moving are seen too.
TEST(KeptRowsTest, RowsKeptBetweenHoldsGiveWayToAChangeMadeElsewhere)
{
    enum class Change { EngineElsewhereTimePutBack, AnotherProgramsBytes, AnotherProgramsBytesWithinTheTick };
    for (const Change change :
         {Change::EngineElsewhereTimePutBack, Change::AnotherProgramsBytes, Change::AnotherProgramsBytesWithinTheTick}) {
        SCOPED_TRACE(int(change));
        ScopedTempDir dir;
        const std::filesystem::path path = dir.path() / "kept";
        const std::filesystem::path dbf = path.string() + ".dbf";
        constexpr long kRows = 2000;
        auto note = [](long recno, const char* what) {
            char text[21];
            std::snprintf(text, sizeof text, "%-8s %011ld", what, recno);
            return std::string(text);
        };
        {
            Code4 code;
            Data4 data(code);
            ASSERT_EQ(0, data.Create(path, {{"ID", 'I'}, {"NOTE", 'C', 20}}, {{"ID_TAG", "ID"}}));
            for (long i = 1; i <= kRows; ++i) {
                ASSERT_EQ(0, data.AppendStart());
                data.Blank();
                data.Field("ID").AssignLong(i);
                data.Field("NOTE").Assign(note(i, "first"));
                ASSERT_EQ(0, data.Append());
            }
        }
        const auto fileTime = std::filesystem::file_time_type::clock::now() +
                              std::chrono::hours(change == Change::AnotherProgramsBytesWithinTheTick ? 1 : -1);
        std::filesystem::last_write_time(dbf, fileTime);

        Code4 code;
        code.optimize = 0; // as a shared catalogue connection asks
        Data4 data(code);
        ASSERT_EQ(0, data.Open(path));
        data.TagSelect(data.Tag("ID_TAG"));
        // Rows scattered over the table (kept alone) and a run of them (kept in blocks).
        const std::vector<long> scattered{7, 507, 1007, 1507}, run{100, 101, 102, 103, 104};
        auto readRows = [&](const char* what) {
            Data4::ReadHold hold(data);
            ASSERT_EQ(0, hold.rc());
            for (const std::vector<long>* rows : {&scattered, &run})
                for (long recno : *rows) {
                    ASSERT_EQ(0, data.SeekDouble(double(recno)));
                    ASSERT_EQ(recno, data.RecNo());
                    EXPECT_EQ(note(recno, recno == 507 || recno == 102 ? what : "first"), data.Field("NOTE").Text())
                        << recno;
                }
        };
        readRows("first");
        readRows("first");

        if (change == Change::EngineElsewhereTimePutBack) {
            ASSERT_EQ(0, RunInChild([&] {
                          Code4 other;
                          Data4 writer(other);
                          if (writer.Open(path) != 0)
                              return 1;
                          for (long recno : {507L, 102L}) {
                              if (writer.Go(recno) != 0 || writer.Lock(recno) != 0)
                                  return 2;
                              writer.Field("NOTE").Assign(note(recno, "second"));
                              if (writer.Unlock() != 0)
                                  return 3;
                          }
                          return writer.Close() == 0 ? 0 : 4;
                      }));
            // As if the change fell within the tick of the file's last time: only the counter tells.
            std::filesystem::last_write_time(dbf, fileTime);
        } else {
            // A program that knows nothing of the index writes the rows' bytes in place.
            std::string file = ReadFile(dbf);
            for (long recno : {507L, 102L}) {
                const std::size_t at = file.find(note(recno, "first"));
                ASSERT_NE(std::string::npos, at);
                file.replace(at, 20, note(recno, "second"));
            }
            const int fd = ::open(dbf.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ssize_t(file.size()), ::pwrite(fd, file.data(), file.size(), 0));
            ::close(fd);
            if (change == Change::AnotherProgramsBytesWithinTheTick)
                std::filesystem::last_write_time(dbf, fileTime);
        }
        readRows("second");
    }
}

TEST_F(CacheTableTest, AHoldTakenAtTheFirstSeekLocksNothingUntilThenAndHoldsUntilItEnds)
{
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path()));
    const int probe = ::open((Path().string() + ".dbf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    auto readLocked = [&] {
        return orquil::xbase::detail::LockHeldElsewhere(probe, F_WRLCK, orquil::xbase::detail::kLockUpdate, 1);
    };
    {
        Data4::ReadHold hold(data, true);
        ASSERT_FALSE(readLocked()); // a writer elsewhere goes on meanwhile
        ChangeElsewhere(40, 4000000);
        ASSERT_EQ(0, data.Go(40)); // a Go takes no lock, nor does it start the hold
        EXPECT_FALSE(readLocked());
        data.TagSelect(data.Tag("LIVE_TAG"));
        ASSERT_EQ(0, data.Seek("0004000000"));
        EXPECT_TRUE(readLocked());
        EXPECT_EQ(0, hold.rc());
        ASSERT_EQ(0, data.SeekNext("0004000000")); // the appended row, under the same lock
        EXPECT_EQ(kRows + 1, data.RecNo());
        EXPECT_TRUE(readLocked());
    }
    EXPECT_FALSE(readLocked());
    {
        Data4::ReadHold unused(data, true); // never read: never locked, nothing left behind
    }
    ASSERT_EQ(0, data.Seek("0004000000"));
    EXPECT_FALSE(readLocked());
    ::close(probe);
}

TEST_F(CacheTableTest, BufferedChangesStayPrivateUntilUnlockAndThenReachTheFiles)
{
    Code4 code;
    code.optimizeWrite = 1; // buffered while locked, as the catalogue does for its long runs
    code.OptStart();
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path()));
    ASSERT_EQ(0, data.LockAll());
    constexpr int kAdded = 1500;
    for (int i = 1; i <= kAdded; ++i) {
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        data.Field("NAME").Assign("new " + std::to_string(i));
        data.Field("N").AssignLong(kRows + i);
        ASSERT_EQ(0, data.Append());
        if (i % 5 == 0)
            data.Delete(); // a change to the record just buffered
    }
    std::vector<long> edited = {1, 2, 1234, kRows, kRows + 1, kRows + kAdded};
    for (long r : edited) {
        ASSERT_EQ(0, data.Go(r));
        data.Field("N").AssignLong(-r);
    }
    ASSERT_EQ(0, data.Go(1)); // writes the last edit into the buffer
    for (long r : edited) {
        ASSERT_EQ(0, data.Go(r));
        EXPECT_EQ(-r, data.Field("N").Long()) << r;
    }

    // Another process sees the table as it was before the lock.
    ASSERT_EQ(0, RunInChild([&] {
                  Code4 other;
                  Data4 reader(other);
                  if (reader.Open(Path()) != 0 || reader.RecCount() != kRows)
                      return 1;
                  if (reader.Go(1234) != 0 || reader.Field("N").Long() != 1234)
                      return 2;
                  reader.TagSelect(reader.Tag("LIVE_TAG"));
                  return reader.Bottom() == 0 && reader.Field("N").Long() == kRows ? 0 : 3;
              }));

    ASSERT_EQ(0, data.Unlock());
    ASSERT_EQ(0, data.Close());

    Data4 again(code);
    ASSERT_EQ(0, again.Open(Path()));
    ASSERT_EQ(kRows + kAdded, again.RecCount());
    for (long r = 1; r <= kRows + kAdded; ++r) {
        ASSERT_EQ(0, again.Go(r));
        bool wasEdited = std::find(edited.begin(), edited.end(), r) != edited.end();
        ASSERT_EQ(wasEdited ? -r : r, again.Field("N").Long()) << r;
        ASSERT_EQ(r > kRows && (r - kRows) % 5 == 0, again.Deleted()) << r;
        ASSERT_EQ(r, again.Field("ID").Int64());
    }
    EXPECT_EQ(0, again.Check());
}

// Every record appended while buffering is found through every tag, and the index matches the records.
void ExpectBufferedAppendsIndexed(const std::filesystem::path& path, long first, long last)
{
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(path));
    ASSERT_EQ(last, data.RecCount());
    EXPECT_EQ(0, data.Check());
    data.TagSelect(data.Tag("NAME_TAG"));
    for (long r = first; r <= last; ++r) {
        ASSERT_EQ(0, data.Seek("buffered " + std::to_string(r))) << r;
        ASSERT_EQ(r, data.RecNo());
    }
    data.TagSelect(data.Tag("ID_TAG"));
    for (long r = first; r <= last; ++r) {
        ASSERT_EQ(0, data.SeekDouble(double(r))) << r;
        ASSERT_EQ(r, data.RecNo());
    }
}

// Appends count buffered records after the last one.
void AppendBuffered(Data4& data, int count)
{
    for (int i = 0; i < count; ++i) {
        long r = data.RecCount() + 1;
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        data.Field("NAME").Assign("buffered " + std::to_string(r));
        data.Field("N").AssignLong(r);
        ASSERT_EQ(0, data.Append());
    }
}

TEST_F(CacheTableTest, IndexRebuildsElsewhereWaitForTheTableLockAndLoseNoBufferedEntry)
{
    Code4 code;
    code.optimizeWrite = 1;
    code.OptStart();
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path()));
    ASSERT_EQ(0, data.LockAll());
    AppendBuffered(data, 600);

    // Rebuilding or recreating the index is a whole-table operation: refused while we hold the table.
    EXPECT_EQ(0, RunInChild([&] {
                  Code4 other;
                  other.lockAttempts = 1;
                  other.safety = false;
                  Data4 d(other);
                  if (d.Open(Path()) != 0)
                      return 1;
                  if (d.Reindex() != r4locked)
                      return 2;
                  return d.IndexCreate(Tags()) == r4locked ? 0 : 3;
              }));

    // One that waits runs once we let go, and sees what we buffered.
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        Code4 other;
        Data4 d(other);
        int rc = d.Open(Path()) != 0 ? 1 : 0;
        char c = 'x';
        if (::write(ready[1], &c, 1) != 1)
            rc = 2;
        if (rc == 0 && d.Reindex() != 0)
            rc = 3;
        ::_exit(rc);
    }
    ASSERT_GT(child, 0);
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(1, ::read(ready[0], &c, 1));
    ::close(ready[0]);
    AppendBuffered(data, 300);
    EXPECT_EQ(0, data.Unlock());
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    ASSERT_EQ(0, data.Close());

    ExpectBufferedAppendsIndexed(Path(), kRows + 1, kRows + 900);
}

TEST_F(CacheTableTest, AnIndexChangedUnderBufferedPagesIsRebuiltWithThem)
{
    Code4 code;
    code.optimizeWrite = 1;
    code.OptStart();
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path()));
    ASSERT_EQ(0, data.LockAll());
    AppendBuffered(data, 600);
    for (long r : {5L, 1500L, long(kRows)}) { // moved keys free and rewrite pages too
        ASSERT_EQ(0, data.Go(r));
        data.Field("NAME").Assign("buffered " + std::to_string(r));
    }
    ASSERT_EQ(0, data.Go(1));

    // A program that ignores the table lock bumps the index's change counter.
    std::filesystem::path cdx = Path();
    cdx += ".cdx";
    {
        Fd fd(cdx);
        std::uint8_t counter[4];
        ASSERT_EQ(4, ::pread(fd.get(), counter, 4, 8));
        counter[0] = std::uint8_t(counter[0] + 1);
        ASSERT_EQ(4, ::pwrite(fd.get(), counter, 4, 8));
    }

    EXPECT_EQ(0, data.Unlock());
    ASSERT_EQ(0, data.Close());
    ExpectBufferedAppendsIndexed(Path(), kRows + 1, kRows + 600);
    Code4 again;
    Data4 check(again);
    ASSERT_EQ(0, check.Open(Path()));
    check.TagSelect(check.Tag("NAME_TAG"));
    for (long r : {5L, 1500L, long(kRows)}) {
        ASSERT_EQ(0, check.Seek("buffered " + std::to_string(r))) << r;
        EXPECT_EQ(r, check.RecNo());
    }
}

// ---------------------------------------------------------------- index pages

// Keys built from few letters and blanks share long prefixes and end in blanks, so every entry
// packs to a different size.
std::string PackedKey(std::mt19937& rng)
{
    std::string s;
    std::size_t len = rng() % 31;
    for (std::size_t i = 0; i < len; ++i)
        s.push_back("ab  c"[rng() % 5]);
    return s;
}

TEST(IndexPagesTest, RandomChangesKeepEveryTagInOrderAndEveryPageConsistent)
{
    ScopedTempDir dir;
    Code4 code;
    code.accessMode = OPEN4DENY_RW;
    code.OptStart();
    Data4 data(code);
    ASSERT_EQ(0, data.Create(dir.path() / "packed", {{"NAME", 'C', 30}, {"N", 'I'}},
                             {{"NAME_TAG", "NAME"},
                              {"DESC_TAG", "NAME", "", false, true},
                              {"N_TAG", "N"},
                              {"LIVE_TAG", "NAME", ".NOT. DELETED()"}}));
    std::mt19937 rng(11);
    std::vector<std::string> names;
    std::vector<bool> deleted;
    for (int step = 0; step < 12000; ++step) {
        int op = names.empty() ? 0 : int(rng() % 4);
        if (op <= 1) {
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            names.push_back(PackedKey(rng));
            deleted.push_back(false);
            data.Field("NAME").Assign(names.back());
            data.Field("N").AssignLong(long(rng() % 100000));
            ASSERT_EQ(0, data.Append());
            continue;
        }
        long r = long(rng() % names.size()) + 1;
        ASSERT_EQ(0, data.Go(r));
        if (op == 2) {
            names[std::size_t(r - 1)] = PackedKey(rng);
            data.Field("NAME").Assign(names[std::size_t(r - 1)]);
        } else {
            deleted[std::size_t(r - 1)] = !deleted[std::size_t(r - 1)];
            if (deleted[std::size_t(r - 1)])
                data.Delete();
            else
                data.Recall();
        }
        if (step % 3000 == 0) {
            ASSERT_EQ(0, data.Check()) << step; // walks every page, sizes included
        }
    }
    ASSERT_EQ(0, data.Check());
    ASSERT_EQ(0, data.Close());

    ASSERT_EQ(0, data.Open(dir.path() / "packed"));
    ASSERT_EQ(0, data.Check());
    std::vector<std::pair<std::string, long>> want;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string key = names[i];
        key.resize(30, ' ');
        want.emplace_back(key, long(i + 1));
    }
    std::sort(want.begin(), want.end());
    data.TagSelect(data.Tag("NAME_TAG"));
    std::size_t at = 0;
    for (int rc = data.Top(); rc == 0; rc = data.Skip(), ++at) {
        ASSERT_LT(at, want.size());
        ASSERT_EQ(want[at].second, data.RecNo()) << at;
    }
    EXPECT_EQ(want.size(), at);
}

TEST(IndexPagesTest, KeysAppendedInOrderFillTheirPages)
{
    ScopedTempDir dir;
    std::filesystem::path path = dir.path() / "ordered";
    Code4 code;
    code.accessMode = OPEN4DENY_RW;
    code.OptStart();
    Data4 data(code);
    ASSERT_EQ(0, data.Create(path, {{"ID", 'B', 8, 0, true}, {"CODE", 'C', 12}},
                             {{"ID_TAG", "ID", "", true}, {"CODE_TAG", "CODE"}}));
    for (int i = 1; i <= 20000; ++i) {
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        char code12[16];
        std::snprintf(code12, sizeof code12, "K%011d", i);
        data.Field("CODE").Assign(code12);
        ASSERT_EQ(0, data.Append());
    }
    ASSERT_EQ(0, data.Flush());
    auto appended = std::filesystem::file_size(std::filesystem::path(path).replace_extension(".cdx"));
    ASSERT_EQ(0, data.Reindex()); // the rebuilt index packs every page full
    auto packed = std::filesystem::file_size(std::filesystem::path(path).replace_extension(".cdx"));
    EXPECT_LE(double(appended), double(packed) * 1.1) << appended << " against " << packed;
    data.TagSelect(data.Tag("CODE_TAG"));
    ASSERT_EQ(r4success, data.Seek("K00000012345"));
    EXPECT_EQ(12345, data.RecNo());
    EXPECT_EQ(0, data.Check());
}

TEST(IndexPagesTest, SeekNextWalksEqualKeysAndFollowsAChangedRecord)
{
    ScopedTempDir dir;
    Code4 code;
    code.accessMode = OPEN4DENY_RW;
    Data4 data(code);
    ASSERT_EQ(0, data.Create(dir.path() / "dups", {{"NAME", 'C', 8}}, {{"NAME_TAG", "NAME"}}));
    for (const char* name : {"AA", "AB", "AA", "B", "AA", "AC"}) {
        ASSERT_EQ(0, data.AppendStart());
        data.Field("NAME").Assign(name);
        ASSERT_EQ(0, data.Append());
    }
    data.TagSelect(data.Tag("NAME_TAG"));
    ASSERT_EQ(r4success, data.Seek("AA"));
    EXPECT_EQ(1, data.RecNo());
    ASSERT_EQ(r4success, data.SeekNext("AA"));
    EXPECT_EQ(3, data.RecNo());
    // Record 3 leaves the "AA" keys: with the current record off the key, SeekNext seeks afresh.
    data.Field("NAME").Assign("ZZ");
    ASSERT_EQ(r4success, data.SeekNext("AA"));
    EXPECT_EQ(1, data.RecNo());
    ASSERT_EQ(r4success, data.SeekNext("AA"));
    EXPECT_EQ(5, data.RecNo());
    ASSERT_EQ(r4after, data.SeekNext("AA"));
    EXPECT_EQ(2, data.RecNo());
    ASSERT_EQ(r4success, data.Seek("A"));
    std::vector<long> order;
    for (int rc = r4success; rc == r4success; rc = data.SeekNext("A"))
        order.push_back(data.RecNo());
    EXPECT_EQ((std::vector<long>{1, 5, 2, 6}), order);
}

// ---------------------------------------------------------------- memo entries of an owned table

/// The text the n-th memo write of a test leaves: lengths from empty to several blocks.
void CreateNotesTable(const std::filesystem::path& path)
{
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Create(path, {{"N", 'I'}, {"NOTES", 'M'}}));
}

std::string MemoText(int n)
{
    return std::string(std::size_t((n * 37) % 1500), char('a' + n % 26)) + "#" + std::to_string(n);
}

TEST(OwnedMemoTest, EntriesWrittenWhileOwnedNeverOverlapAnotherProcesssOrEachOther)
{
    ScopedTempDir dir;
    const std::filesystem::path path = dir.path() / "notes";
    ASSERT_NO_FATAL_FAILURE(CreateNotesTable(path));
    std::map<long, std::string> expected; // record -> its memo
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(path));
    int n = 0;
    auto appendOwn = [&](int rows) {
        for (int i = 0; i < rows; ++i) {
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            data.Field("N").AssignLong(++n);
            data.Field("NOTES").Assign(MemoText(n));
            ASSERT_EQ(0, data.Append());
            expected[data.RecNo()] = MemoText(n);
        }
    };
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(0, data.LockAll());
        appendOwn(20);
        // Rewritten in place, grown past their blocks, emptied.
        for (long r : {1L, 5L, long(expected.size())}) {
            ASSERT_EQ(0, data.Go(r));
            const std::string text = MemoText(r == 5 ? 1499 + round : ++n);
            data.Field("NOTES").Assign(r == 1 && round == 2 ? std::string() : text);
            ASSERT_EQ(0, data.Write());
            expected[r] = r == 1 && round == 2 ? std::string() : text;
        }
        ASSERT_EQ(0, data.Unlock());
        // Another process adds entries while the table is not owned.
        const long before = data.RecCount();
        ASSERT_EQ(0, RunInChild([&] {
                      Code4 childCode;
                      Data4 other(childCode);
                      if (other.Open(path) != 0)
                          return 1;
                      for (int i = 0; i < 7; ++i) {
                          if (other.AppendStart() != 0)
                              return 2;
                          other.Blank();
                          other.Field("N").AssignLong(-1);
                          other.Field("NOTES").Assign("elsewhere " + std::to_string(round * 10 + i) +
                                                      std::string(700, 'x'));
                          if (other.Append() != 0)
                              return 3;
                      }
                      return other.Close() == 0 ? 0 : 4;
                  }));
        for (int i = 0; i < 7; ++i)
            expected[before + 1 + i] = "elsewhere " + std::to_string(round * 10 + i) + std::string(700, 'x');
    }
    ASSERT_EQ(0, data.LockAll());
    appendOwn(5);
    ASSERT_EQ(0, data.Unlock());
    // Compacting rewrites the memo file under an owned table; writes after it go after its entries.
    ASSERT_EQ(0, data.LockAll());
    ASSERT_EQ(0, data.MemoCompress());
    appendOwn(5);
    ASSERT_EQ(0, data.Unlock());
    ASSERT_EQ(0, data.Close());

    ASSERT_EQ(0, data.Open(path));
    ASSERT_EQ(long(expected.size()), data.RecCount());
    for (const auto& [recno, text] : expected) {
        ASSERT_EQ(0, data.Go(recno));
        EXPECT_EQ(text, data.Field("NOTES").Text()) << recno;
    }
}

TEST(OwnedMemoTest, AWriterKilledInsideABufferedRunLeavesEntriesTheNextWriterKeepsClearOf)
{
    // A buffered run writes its memo entries once a megabyte is held but the header's free block
    // only with its other buffers: one killed after a flush and a megabyte more of appends leaves
    // that block behind the file's end.
    ScopedTempDir dir;
    const std::filesystem::path path = dir.path() / "notes";
    ASSERT_NO_FATAL_FAILURE(CreateNotesTable(path));
    ASSERT_EQ(0, RunInChild([&] {
                  Code4 childCode;
                  childCode.OptStart();
                  Data4 other(childCode);
                  if (other.Open(path) != 0 || other.LockAll() != 0 || other.OptimizeWrite(1) != 0)
                      return 1;
                  for (int i = 1; i <= 30; ++i) {
                      if (other.AppendStart() != 0)
                          return 2;
                      other.Blank();
                      other.Field("N").AssignLong(i);
                      other.Field("NOTES").Assign(i <= 20 ? MemoText(i) : std::string(200000, 'z'));
                      if (other.Append() != 0)
                          return 3;
                      if (i == 20 && other.Flush() != 0)
                          return 4;
                  }
                  ::_exit(0); // killed: rows 21 to 30 and the last free block never reach the files
              }));
    const std::string fpt = ReadFile(path.string() + ".fpt");
    ASSERT_GE(fpt.size(), 512u);
    const std::uint32_t next = (std::uint32_t(std::uint8_t(fpt[0])) << 24) | (std::uint32_t(std::uint8_t(fpt[1])) << 16) |
                               (std::uint32_t(std::uint8_t(fpt[2])) << 8) | std::uint8_t(fpt[3]);
    const std::uint32_t blockSize = (std::uint32_t(std::uint8_t(fpt[6])) << 8) | std::uint8_t(fpt[7]);
    ASSERT_GT(blockSize, 0u);
    EXPECT_LT(std::uint64_t(next) * blockSize, fpt.size()) << "the free block lags behind the entries";

    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(path));
    ASSERT_EQ(20, data.RecCount());
    for (int i = 21; i <= 25; ++i) {
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        data.Field("N").AssignLong(i);
        data.Field("NOTES").Assign(MemoText(i + 100));
        ASSERT_EQ(0, data.Append());
    }
    ASSERT_EQ(0, data.Close());
    ASSERT_EQ(0, data.Open(path));
    ASSERT_EQ(25, data.RecCount());
    for (long r = 1; r <= 25; ++r) {
        ASSERT_EQ(0, data.Go(r));
        EXPECT_EQ(MemoText(r <= 20 ? int(r) : int(r) + 100), data.Field("NOTES").Text()) << r;
    }
}

TEST(OwnedMemoTest, ABufferedRunLeavesTheMemoFileAsWritingEachEntryAtOnceWould)
{
    // Entries appended in a buffered run are held and written together: reads, rewrites in place
    // and the flush must see them as if each had gone to the file when it was written.
    ScopedTempDir dir;
    std::map<bool, std::string> files; // buffered -> the memo file it left
    for (bool buffered : {false, true}) {
        const std::filesystem::path path = dir.path() / (buffered ? "held" : "direct");
        ASSERT_NO_FATAL_FAILURE(CreateNotesTable(path));
        Code4 code;
        if (buffered)
            code.OptStart();
        Data4 data(code);
        ASSERT_EQ(0, data.Open(path));
        ASSERT_EQ(0, data.LockAll());
        ASSERT_EQ(0, data.OptimizeWrite(buffered ? 1 : 0));
        std::map<long, std::string> expected;
        auto append = [&](int from, int to) {
            for (int i = from; i <= to; ++i) {
                ASSERT_EQ(0, data.AppendStart());
                data.Blank();
                data.Field("N").AssignLong(i);
                data.Field("NOTES").Assign(i % 9 == 0 ? std::string() : MemoText(i));
                ASSERT_EQ(0, data.Append());
                expected[data.RecNo()] = i % 9 == 0 ? std::string() : MemoText(i);
            }
        };
        append(1, 40);
        ASSERT_EQ(0, data.Go(7)); // a read of an entry still held
        EXPECT_EQ(MemoText(7), data.Field("NOTES").Text());
        append(41, 60);
        for (const auto& [r, text] : std::map<long, std::string>{{45, "short"}, {50, std::string(3000, 'g')}}) {
            ASSERT_EQ(0, data.Go(r)); // rewritten in place, and grown past its blocks
            data.Field("NOTES").Assign(text);
            ASSERT_EQ(0, data.Write());
            expected[r] = text;
        }
        append(61, 1600); // past a megabyte held
        ASSERT_EQ(0, data.Unlock());
        ASSERT_EQ(0, data.Close());
        ASSERT_EQ(0, data.Open(path));
        ASSERT_EQ(long(expected.size()), data.RecCount());
        for (const auto& [r, text] : expected) {
            ASSERT_EQ(0, data.Go(r));
            ASSERT_EQ(text, data.Field("NOTES").Text()) << r;
        }
        ASSERT_EQ(0, data.Close());
        files[buffered] = ReadFile(path.string() + ".fpt");
    }
    EXPECT_EQ(files[false], files[true]);
}

TEST(KeptMemoReadsTest, EntriesReadUnderAReadHoldAreWhatTheFileHoldsAndItsDamageReadsTheSame)
{
    // Under a read hold the memo file is read a window at a time. Entries of every length (empty,
    // within a window, across a window's end, longer than a window), a file cut short under them,
    // and a change made after the hold must all read as they do without one.
    ScopedTempDir dir;
    const std::filesystem::path path = dir.path() / "notes";
    auto text = [](int i) {
        if (i % 11 == 0)
            return std::string();
        if (i % 97 == 0)
            return std::string(std::size_t(70000 + i), char('A' + i % 26)); // more than a window
        return MemoText(i);
    };
    constexpr int kRows = 400;
    {
        Code4 code;
        Data4 data(code);
        ASSERT_EQ(0, data.Create(path, {{"N", 'I'}, {"NOTES", 'M'}}, {{"N_TAG", "N"}}));
        for (int i = 1; i <= kRows; ++i) {
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            data.Field("N").AssignLong(i);
            data.Field("NOTES").Assign(text(i));
            ASSERT_EQ(0, data.Append());
        }
        ASSERT_EQ(0, data.Close());
    }
    // Each row's text and the error its read left, walked in the order given.
    auto readAll = [&](bool held, const std::vector<long>& order) {
        Code4 code;
        code.errorMessages = false;
        code.readOnly = true; // a writable open would mend the cut below before it is read
        Data4 data(code);
        std::map<long, std::pair<std::string, int>> got;
        if (data.Open(path) != 0)
            return got;
        std::optional<Data4::ReadHold> hold;
        if (held) {
            hold.emplace(data);
            if (hold->rc() != 0)
                return got;
        }
        for (long r : order) {
            code.ErrorSet(0);
            if (data.Go(r) != 0)
                break;
            std::string notes = data.Field("NOTES").Text();
            got[r] = {std::move(notes), code.ErrorCode()};
        }
        hold.reset();
        data.Close();
        return got;
    };
    std::vector<long> forward(kRows), scattered(kRows);
    for (int i = 0; i < kRows; ++i) {
        forward[std::size_t(i)] = i + 1;
        scattered[std::size_t(i)] = (i * 149) % kRows + 1;
    }
    const auto plain = readAll(false, forward);
    ASSERT_EQ(std::size_t(kRows), plain.size());
    for (int i = 1; i <= kRows; ++i)
        ASSERT_EQ(text(i), plain.at(i).first) << i;
    EXPECT_EQ(plain, readAll(true, forward));
    EXPECT_EQ(plain, readAll(true, scattered));

    // Cut inside an entry: the later ones lie past the end, that one runs past it.
    const std::string fpt = path.string() + ".fpt";
    const std::string whole = ReadFile(fpt);
    WriteFile(fpt, whole.substr(0, whole.size() * 2 / 3 + 5));
    const auto cut = readAll(false, forward);
    ASSERT_EQ(std::size_t(kRows), cut.size());
    EXPECT_EQ(e4memoCorrupt, cut.at(kRows).second);
    EXPECT_EQ(cut, readAll(true, forward));
    EXPECT_EQ(readAll(false, scattered), readAll(true, scattered));
    WriteFile(fpt, whole);

    // A hold's window does not outlive it: another process's change is read by the next hold.
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(path));
    {
        Data4::ReadHold hold(data);
        ASSERT_EQ(0, hold.rc());
        ASSERT_EQ(0, data.Go(5));
        EXPECT_EQ(text(5), data.Field("NOTES").Text());
    }
    ASSERT_EQ(0, RunInChild([&] {
                  Code4 other;
                  Data4 writer(other);
                  if (writer.Open(path) != 0 || writer.Go(5) != 0 || writer.Lock(5) != 0)
                      return 1;
                  writer.Field("NOTES").Assign("changed elsewhere");
                  return writer.Unlock() == 0 && writer.Close() == 0 ? 0 : 2;
              }));
    Data4::ReadHold hold(data);
    ASSERT_EQ(0, hold.rc());
    ASSERT_EQ(0, data.Go(5));
    EXPECT_EQ("changed elsewhere", data.Field("NOTES").Text());
    ASSERT_EQ(0, data.Go(6));
    EXPECT_EQ(text(6), data.Field("NOTES").Text());
}

} // namespace
