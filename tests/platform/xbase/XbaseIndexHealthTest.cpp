// An index that disagrees with its table: a change that finds its old entry missing answers the
// index error and leaves the index rebuilt; files torn by a power cut or a copy made while a
// writer worked are found at open (writable opens rebuild, read-only opens report).

#include "platform/xbase/Data4.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace orquil::xbase;
using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

namespace {

constexpr long kRows = 20;
constexpr std::size_t kCleanCloseMark = 17; // master header byte of the index

class IndexHealthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        code.lockAttempts = 1;
        code.safety = false; // cases start again from a new table
        ASSERT_EQ(
            0, data.Create(
                   Path(), {{"RATING", 'I'}, {"ID", 'B', 8, 0, true}},
                   {{"RATE_TAG", "RATING"}, {"ID_TAG", "ID", "", true}, {"ID_ND_TAG", "ID", ".NOT. DELETED()", true}}));
        for (long i = 1; i <= kRows; ++i) {
            ASSERT_EQ(0, data.AppendBlank());
            ASSERT_EQ(0, data.Field("RATING").AssignLong(i % 5));
        }
        ASSERT_EQ(0, data.Close());
    }
    std::filesystem::path Path(const char* folder = "") const { return dir.path() / folder / "t.dbf"; }
    static std::filesystem::path Index(const std::filesystem::path& table)
    {
        return std::filesystem::path(table).replace_extension(".cdx");
    }
    /// Changes a record behind the index's back (a handle without the index), as a torn pair of
    /// files leaves it.
    void ChangeWithoutIndex(long recno, const char* field, double value)
    {
        Code4 plain;
        plain.autoOpen = false;
        Data4 table(plain);
        ASSERT_EQ(0, table.Open(Path()));
        ASSERT_EQ(0, table.Go(recno));
        table.SetAutoIncrement(false);
        ASSERT_EQ(0, table.Field(field).AssignDouble(value));
        ASSERT_EQ(0, table.Write());
        ASSERT_EQ(0, table.Close());
    }
    /// Appends a record behind the index's back: the index is one entry behind the table.
    void AppendWithoutIndex(long rating)
    {
        Code4 plain;
        plain.autoOpen = false;
        Data4 table(plain);
        ASSERT_EQ(0, table.Open(Path()));
        ASSERT_EQ(0, table.AppendBlank());
        ASSERT_EQ(0, table.Field("RATING").AssignLong(rating));
        ASSERT_EQ(0, table.Close());
    }
    static int SetRating(Data4& table, long recno, long rating)
    {
        int rc = table.Go(recno);
        if (rc == 0)
            rc = table.Field("RATING").AssignLong(rating);
        return rc == 0 ? table.Write() : rc;
    }
    /// The record a rating seek lands on, or 0.
    static long SeekRating(Data4& table, long rating, long recno)
    {
        table.TagSelect(table.Tag("RATE_TAG"));
        for (int rc = table.SeekDouble(double(rating)); rc == r4success; rc = table.Skip()) {
            if (table.Field("RATING").Long() != rating)
                break;
            if (table.RecNo() == recno)
                return recno;
        }
        return 0;
    }
    static char Mark(const std::filesystem::path& table) { return ReadFile(Index(table)).at(kCleanCloseMark); }

    ScopedTempDir dir;
    Code4 code;
    Data4 data{code};
};

TEST_F(IndexHealthTest, AChangeThatFindsItsOldEntryMissingAnswersTheErrorAndRebuilds)
{
    struct Case {
        const char* what;
        const char* staleField; // changed behind the index: the index keeps the old key
        bool deleteAfter;       // then the record is deleted, else its rating changed
    };
    for (const Case& c : {Case{"stale key then update", "RATING", false}, Case{"stale key then delete", "ID", true}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        ChangeWithoutIndex(3, c.staleField, 99);
        ASSERT_EQ(0, data.Open(Path()));
        ASSERT_EQ(0, data.Go(3));
        if (c.deleteAfter)
            data.Delete();
        else
            ASSERT_EQ(0, data.Field("RATING").AssignLong(4));
        EXPECT_EQ(e4index, data.Write());
        EXPECT_EQ(e4index, code.ErrorCode());
        // The record is written once, and the index was rebuilt from the records.
        EXPECT_FALSE(data.Changed());
        EXPECT_EQ(kRows, data.RecCount());
        EXPECT_EQ(0, data.Check());
        if (c.deleteAfter) {
            data.TagSelect(data.Tag("ID_TAG"));
            EXPECT_EQ(r4success, data.SeekDouble(99));
            data.TagSelect(data.Tag("ID_ND_TAG"));
            EXPECT_NE(r4success, data.SeekDouble(99));
        } else {
            EXPECT_EQ(3, SeekRating(data, 4, 3));
        }
        // Later changes find their entries again.
        EXPECT_EQ(0, SetRating(data, 4, 2));
        EXPECT_EQ(4, SeekRating(data, 2, 4));
        EXPECT_EQ(0, data.Check());
        ASSERT_EQ(0, data.Close());
    }
}

TEST_F(IndexHealthTest, TornTableAndIndexFilesAreFoundAtOpen)
{
    // A writer changes ratings while copies of its files are taken at two moments: the index
    // first, the table after further changes.
    ASSERT_EQ(0, data.Open(Path()));
    for (long r = 1; r <= 5; ++r)
        ASSERT_EQ(0, SetRating(data, r, 7));
    std::filesystem::create_directories(dir.path() / "copy");
    std::filesystem::copy_file(Index(Path()), Index(Path("copy")));
    for (long r = 6; r <= 10; ++r)
        ASSERT_EQ(0, SetRating(data, r, 8));
    std::filesystem::copy_file(Path(), Path("copy"));
    ASSERT_EQ(0, data.Close());
    const std::string torn = ReadFile(Index(Path("copy")));
    EXPECT_EQ(1, torn.at(kCleanCloseMark));

    struct Case {
        const char* what;
        bool readOnly;
        int open;
    };
    for (const Case& c :
         {Case{"a read-only open reports it", true, e4index}, Case{"a writable open rebuilds it", false, 0}}) {
        SCOPED_TRACE(c.what);
        WriteFile(Index(Path("copy")), torn);
        Code4 other;
        other.readOnly = c.readOnly;
        Data4 copy(other);
        ASSERT_EQ(c.open, copy.Open(Path("copy")));
        EXPECT_EQ(e4index, other.ErrorCode());
        if (c.readOnly)
            continue;
        EXPECT_EQ(0, copy.Check());
        for (long r = 6; r <= 10; ++r)
            EXPECT_EQ(r, SeekRating(copy, 8, r));
        ASSERT_EQ(0, copy.Close());
        EXPECT_EQ(0, Mark(Path("copy")));
    }
}

TEST_F(IndexHealthTest, TheMarkStaysWhileAnyWriterIsOpenAndASoundIndexIsLeftAlone)
{
    ASSERT_EQ(0, data.Open(Path()));
    EXPECT_EQ(0, Mark(Path())); // opening writes nothing
    ASSERT_EQ(0, SetRating(data, 1, 3));
    EXPECT_EQ(1, Mark(Path()));
    {
        Code4 second;
        Data4 other(second);
        ASSERT_EQ(0, other.Open(Path()));
        ASSERT_EQ(0, SetRating(other, 2, 3));
        ASSERT_EQ(0, other.Close());
    }
    EXPECT_EQ(1, Mark(Path())); // the first writer is still open
    // A copy taken now holds a sound index: it opens both ways and stays byte for byte.
    std::filesystem::create_directories(dir.path() / "copy");
    std::filesystem::copy_file(Index(Path()), Index(Path("copy")));
    std::filesystem::copy_file(Path(), Path("copy"));
    const std::string sound = ReadFile(Index(Path("copy")));
    for (bool readOnly : {true, false}) {
        Code4 other;
        other.readOnly = readOnly;
        Data4 copy(other);
        ASSERT_EQ(0, copy.Open(Path("copy"))) << readOnly;
        EXPECT_EQ(0, other.ErrorCode());
        EXPECT_EQ(0, copy.Check());
        ASSERT_EQ(0, copy.Close());
        if (readOnly) {
            EXPECT_EQ(sound, ReadFile(Index(Path("copy"))));
        }
    }
    EXPECT_EQ(0, Mark(Path("copy"))); // the writable open closed cleanly
    ASSERT_EQ(0, data.Close());
    EXPECT_EQ(0, Mark(Path()));
}

TEST_F(IndexHealthTest, AChangeWritesOnlyTheCounterFlagAndCoveredCountOfTheIndexHeader)
{
    // The reserved bytes beside the clean-close mark hold something another maker may have put
    // there; changes from two handles, one after the other, keep them and every other byte of the
    // header but the counter, the update flag, the mark and the covered count.
    const std::uint8_t planted[2] = {0xAB, 0xCD};
    {
        std::string index = ReadFile(Index(Path()));
        index.replace(18, 2, reinterpret_cast<const char*>(planted), 2);
        WriteFile(Index(Path()), index);
    }
    const std::string before = ReadFile(Index(Path())).substr(0, 1024);
    auto le32 = [](const std::string& head, std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(head[at + std::size_t(i)]);
        return value;
    };
    auto counter = [&](const std::string& head) { return le32(head, 8); };
    auto covered = [&](const std::string& head) { return le32(head, 20); };
    ASSERT_EQ(0, data.Open(Path()));
    Code4 second;
    Data4 other(second);
    ASSERT_EQ(0, other.Open(Path()));
    ASSERT_EQ(0, SetRating(data, 1, 3));
    ASSERT_EQ(0, other.AppendBlank());
    ASSERT_EQ(0, SetRating(data, 2, 4));
    const std::string after = ReadFile(Index(Path())).substr(0, 1024);
    EXPECT_EQ(counter(before) + 3, counter(after));
    EXPECT_EQ(0, after[16]); // no update under way
    EXPECT_EQ(1, after[kCleanCloseMark]);
    EXPECT_EQ(std::uint32_t(kRows + 1), covered(after));
    std::string expected = before;
    expected.replace(8, 4, after, 8, 4);
    expected.replace(16, 2, after, 16, 2);
    expected.replace(20, 4, after, 20, 4);
    EXPECT_EQ(expected, after);
    EXPECT_EQ(char(planted[0]), after[18]);
    EXPECT_EQ(char(planted[1]), after[19]);
    ASSERT_EQ(0, other.Close());
    ASSERT_EQ(0, data.Close());
    EXPECT_EQ(0, Mark(Path()));
    EXPECT_EQ(0, data.Open(Path()));
    EXPECT_EQ(0, data.Check());
}

TEST_F(IndexHealthTest, AReadOnlyOpenAfterAWriterDiedInsideAnUpdateComparesTheIndex)
{
    struct Case {
        const char* what;
        bool indexBehind;
        int open;
    };
    for (const Case& c : {Case{"index one entry behind", true, e4index}, Case{"index sound", false, 0}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.indexBehind)
            AppendWithoutIndex(4);
        // The writer's update flag, left set as a kill inside an update leaves it.
        std::string cdx = ReadFile(Index(Path()));
        cdx[16] = 1;
        WriteFile(Index(Path()), cdx);
        Code4 reader;
        reader.readOnly = true;
        Data4 table(reader);
        ASSERT_EQ(c.open, table.Open(Path()));
        if (c.open == 0) {
            EXPECT_EQ(5, SeekRating(table, 0, 5));
        }
    }
}

} // namespace
