// The batch time stamp tool over file times.

#include "batch/tools/CBatchTimeStamp.h"
#include "core/FileSystem.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/TimeConv.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/batch/tools/ToolTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace {

using TimeHost = batchtest::QuietToolHost;

std::uint64_t Modified(const std::filesystem::path& path)
{
    FILETIME time{};
    GetFileTimeAndSize(path.u16string(), &time, nullptr);
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

/// Unix seconds as FILETIME ticks.
std::uint64_t Ticks(std::int64_t unixSeconds) { return (unixSeconds + 11644473600LL) * 10000000ULL; }

bool SetLastWrite(const std::filesystem::path& path, std::uint64_t ticks)
{
    const std::uint64_t unix100ns = ticks - 116444736000000000ULL;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unix100ns / 10000000ULL);
    times[1].tv_nsec = static_cast<long>((unix100ns % 10000000ULL) * 100);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

class BatchTimeStampTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        BatchFileTest::SetUp();
        tool = std::make_unique<CBatchTimeStamp>(&host, &changed, &added, &removed, u"help.chm");
        tool->SetEntries(&entries);
    }
    std::filesystem::path Add(const char* name, std::int64_t unixSeconds)
    {
        const auto path = Folder() / name;
        std::ofstream(path) << name;
        const std::uint64_t ticks = Ticks(unixSeconds);
        EXPECT_TRUE(SetLastWrite(path, ticks));
        entries.Add(Entry(path));
        return path;
    }
    TimeHost host;
    CDirRefTable entries, changed, added, removed;
    std::unique_ptr<CBatchTimeStamp> tool;
};

TEST_F(BatchTimeStampTest, AShiftAddsTheSpanWithoutZoneChanges)
{
    const auto path = Add("shift.txt", 1'600'000'000);
    const std::uint64_t before = Modified(path);
    ::chmod(path.c_str(), 0444);
    tool->target = CBatchTimeStamp::MODIFIED;
    tool->mode = CBatchTimeStamp::SHIFT;
    tool->hours = 1;
    tool->minutes = 0;
    tool->seconds = 0;
    ASSERT_TRUE(tool->Process());
    EXPECT_EQ(Modified(path) - before, 36'000'000'000ULL);
    EXPECT_NE(GetFileAttributesW(path.u16string()) & FILE_ATTRIBUTE_READONLY, 0u) << "read-only stays";
    EXPECT_EQ(changed.GetCount(), 1);
    ::chmod(path.c_str(), 0644);
}

TEST_F(BatchTimeStampTest, TheEarliestFileTakesTheFixedDateAndTheOthersKeepTheirDistance)
{
    const auto first = Add("first.txt", 1'600'000'000);
    const auto later = Add("later.txt", 1'600'000'090);
    tool->target = CBatchTimeStamp::MODIFIED;
    tool->mode = CBatchTimeStamp::FIXED_FIRST_KEEP_INTERVALS;
    // A summer date, given as local time: its own offset converts it, whatever today is.
    const FILETIME summerUtc{static_cast<DWORD>(Ticks(1'720'000'000) & 0xFFFFFFFF),
                             static_cast<DWORD>(Ticks(1'720'000'000) >> 32)};
    FILETIME summerLocal{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&summerUtc, &summerLocal));
    tool->fixedDate = (static_cast<std::uint64_t>(summerLocal.dwHighDateTime) << 32) | summerLocal.dwLowDateTime;
    ASSERT_TRUE(tool->Process());
    EXPECT_EQ(Modified(first), Ticks(1'720'000'000));
    EXPECT_EQ(Modified(later), Ticks(1'720'000'090));
}

TEST_F(BatchTimeStampTest, SynchronisingWithTheCreatedTime)
{
    const auto path = Add("sync.txt", 1'600'000'000);
    const FILETIME created{static_cast<DWORD>(Ticks(1'500'000'000) & 0xFFFFFFFF),
                           static_cast<DWORD>(Ticks(1'500'000'000) >> 32)};
    if (!SetFileCreationTime(path.u16string(), created))
        GTEST_SKIP() << "the file system keeps no creation time";
    tool->target = CBatchTimeStamp::MODIFIED;
    tool->mode = CBatchTimeStamp::SYNCHRONISE;
    tool->source = CBatchTimeStamp::SOURCE_CREATED;
    ASSERT_TRUE(tool->Process());
    EXPECT_EQ(Modified(path), Ticks(1'500'000'000));
}

TEST_F(BatchTimeStampTest, DatesThisToolCannotReadLeaveALine)
{
    Add("taken.txt", 1'600'000'000);
    tool->target = CBatchTimeStamp::MODIFIED;
    tool->mode = CBatchTimeStamp::SYNCHRONISE;
    tool->source = CBatchTimeStamp::SOURCE_DATE_TAKEN;
    ASSERT_TRUE(tool->Process());
    EXPECT_EQ(tool->GetErrorList().size(), 1u);
    EXPECT_EQ(changed.GetCount(), 0);
}

/// A file entry whose folder keeps it out of the catalogue, or lets it in.
class CatalogueStateEntry final : public CDirEntry {
public:
    CatalogueStateEntry(const std::u16string& path, bool outside)
        : CDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                    nullptr, DirEntryRefCountPtr(), nullptr, nullptr),
          m_outside(outside)
    {
    }
    bool IsOutsideCatalog(int, bool) override { return m_outside; }

private:
    bool m_outside;
};

TEST_F(BatchTimeStampTest, ACatalogueDateThatMayNotChangeSaysSo)
{
    // Outside the catalogue the entry is write-protected for its date, and the line says so
    // rather than that it has none; inside it the date is set.
    struct Case {
        bool outside;
        unsigned line; // 0: set
    };
    for (const Case& c : {Case{true, 4245}, Case{false, 0}}) {
        SCOPED_TRACE(c.outside);
        const auto path = Folder() / (c.outside ? "outside.txt" : "inside.txt");
        std::ofstream(path) << "x";
        CDirRefTable one, changedHere;
        one.Add(DirEntryRefCountPtr(new CatalogueStateEntry(path.u16string(), c.outside)));
        CBatchTimeStamp stamp(&host, &changedHere, &added, &removed, u"help.chm");
        stamp.SetEntries(&one);
        stamp.target = CBatchTimeStamp::CATALOGUE;
        stamp.mode = CBatchTimeStamp::FIXED;
        stamp.fixedDate = Ticks(1'600'000'000);
        ASSERT_TRUE(stamp.Process());
        if (c.line == 0) {
            EXPECT_TRUE(stamp.GetErrorList().empty());
            EXPECT_EQ(changedHere.GetCount(), 1);
            continue;
        }
        ASSERT_EQ(stamp.GetErrorList().size(), 1u);
        EXPECT_EQ(stamp.GetErrorList().front(),
                  path.filename().u16string() + u" : " + orquil::lang::LoadString(c.line));
        EXPECT_EQ(changedHere.GetCount(), 0);
    }
}

TEST_F(BatchTimeStampTest, AFileThatCannotBeOpenedSaysSoForEveryTarget)
{
    // The file went after it was listed: whichever date was to change, the line says it could
    // not be opened rather than that a date could not be set.
    for (const int target : {CBatchTimeStamp::MODIFIED, CBatchTimeStamp::CREATED, CBatchTimeStamp::DATE_TAKEN}) {
        SCOPED_TRACE(target);
        CDirRefTable one, changedHere;
        one.Add(Entry(Folder() / "gone.jpg"));
        CBatchTimeStamp stamp(&host, &changedHere, &added, &removed, u"help.chm");
        stamp.SetEntries(&one);
        stamp.target = target;
        stamp.mode = CBatchTimeStamp::FIXED;
        stamp.fixedDate = Ticks(1'600'000'000);
        ASSERT_TRUE(stamp.Process());
        ASSERT_EQ(stamp.GetErrorList().size(), 1u);
        EXPECT_EQ(stamp.GetErrorList().front(), u"gone.jpg : " + orquil::lang::LoadString(4019));
        EXPECT_EQ(changedHere.GetCount(), 0);
    }
}

TEST_F(BatchTimeStampTest, SettingsKeepTheFixedDateAsEightBytes)
{
    const std::u16string key = u"Software\\ZEL Systems\\Orquil Test\\TimeStamp";
    tool->LoadSettings(key, &entries);
    tool->fixedDate = 0x01D9123456789ABCULL;
    tool->mode = CBatchTimeStamp::SHIFT;
    tool->SaveSettings();
    CBatchTimeStamp read(&host, &changed, &added, &removed, u"help.chm");
    read.LoadSettings(key, &entries);
    EXPECT_EQ(read.fixedDate, 0x01D9123456789ABCULL);
    EXPECT_EQ(read.mode, CBatchTimeStamp::SHIFT);
}

} // namespace
