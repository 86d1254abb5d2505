// Files of one table taken at different moments (a copy made file by file while a writer works,
// a cut memo file, a data file whose counters lag its rows): memo pointers past the memo file's
// end and numbering counters below the numbers held are found by Check and mended by a writable
// open and by a rebuild, so that no text moves to another row and appends number clear of the rows.

#include "platform/xbase/Data4.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace orquil::xbase;
using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

namespace {

constexpr long kTableRows = 20;

std::string RowText(long row, int version)
{
    return "row " + std::to_string(row) + " v" + std::to_string(version) + std::string(std::size_t(row % 7) * 30, '.');
}

/// The row number a text names ("row N ..."), or 0 for an empty text.
long TextRow(const std::string& text)
{
    return text.empty() ? 0 : std::stol(text.substr(4));
}

class StoredPointersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        code.safety = false;
        ASSERT_EQ(0, data.Create(Path(), {{"N", 'I'}, {"ID", 'B', 8, 0, true}, {"NOTES", 'M'}},
                                 {{"N_TAG", "N"}, {"ID_TAG", "ID", "", true}}));
        for (long i = 1; i <= kTableRows; ++i) {
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            data.Field("N").AssignLong(i);
            data.Field("NOTES").Assign(RowText(i, 1));
            ASSERT_EQ(0, data.Append());
        }
        ASSERT_EQ(0, data.Close());
    }
    std::filesystem::path Path(const char* folder = "", const char* extension = ".dbf") const
    {
        return (dir.path() / folder / "t").replace_extension(extension);
    }
    static int SetText(Data4& table, long recno, const std::string& text)
    {
        int rc = table.Go(recno);
        if (rc == 0)
            rc = table.Field("NOTES").Assign(text);
        return rc == 0 ? table.Write() : rc;
    }
    /// Offset in the data file of the numbering counter of field name (descriptor bytes 19-22).
    static std::size_t CounterOffset(const std::string& dbf, const char* name)
    {
        for (std::size_t at = 32; at + 32 <= dbf.size() && dbf[at] != '\r'; at += 32)
            if (std::strncmp(dbf.data() + at, name, 11) == 0)
                return at + 19;
        ADD_FAILURE() << name;
        return 0;
    }
    static void SetCounter(const std::filesystem::path& path, std::uint32_t next)
    {
        std::string dbf = ReadFile(path);
        std::memcpy(dbf.data() + CounterOffset(dbf, "ID"), &next, 4);
        WriteFile(path, dbf);
    }

    ScopedTempDir dir;
    Code4 code;
    Data4 data{code};
};

TEST_F(StoredPointersTest, MemoPointersPastTheMemoFilesEndAreFoundAndMendedWithNoTextMoved)
{
    // A copy made file by file while a writer works: the memo file first, then the table and its
    // index after more rows and longer texts went in, which point past the copied memo file's end.
    ASSERT_EQ(0, data.Open(Path()));
    for (long r = 1; r <= 5; ++r)
        ASSERT_EQ(0, SetText(data, r, RowText(r, 2)));
    std::filesystem::create_directories(dir.path() / "copy");
    std::filesystem::copy_file(Path("", ".fpt"), Path("copy", ".fpt"));
    for (long r = 6; r <= 8; ++r)
        ASSERT_EQ(0, SetText(data, r, RowText(r, 3) + std::string(2000, '+'))); // too long for its blocks
    for (long i = kTableRows + 1; i <= kTableRows + 10; ++i) {
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        data.Field("N").AssignLong(i);
        data.Field("NOTES").Assign(RowText(i, 1));
        ASSERT_EQ(0, data.Append());
    }
    std::filesystem::copy_file(Path(), Path("copy"));
    std::filesystem::copy_file(Path("", ".cdx"), Path("copy", ".cdx"));
    ASSERT_EQ(0, data.Close());
    const long rows = kTableRows + 10;
    auto strayRow = [](long r) { return (r >= 6 && r <= 8) || r > kTableRows; };

    {
        // Read-only: nothing is mended, and Check names the damage.
        Code4 reader;
        reader.readOnly = true;
        reader.errorMessages = false;
        Data4 copy(reader);
        ASSERT_EQ(0, copy.Open(Path("copy")));
        EXPECT_EQ(e4memoCorrupt, copy.Check());
    }
    const std::string damagedTable = ReadFile(Path("copy"));

    std::vector<std::string> logged;
    Code4 writer;
    writer.errorCallback = [&](int code, int, const std::string&, const std::string& description) {
        logged.push_back(std::to_string(code) + " " + description);
    };
    Data4 copy(writer);
    ASSERT_EQ(0, copy.Open(Path("copy")));
    EXPECT_NE(damagedTable, ReadFile(Path("copy")));
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(std::string::npos, logged.back().find("past the end of the memo file")) << logged.back();
    EXPECT_EQ(0, copy.Check());
    // Every row reads its own last text in the copied memo file, or nothing where its text was not copied.
    for (long r = 1; r <= rows; ++r) {
        ASSERT_EQ(0, copy.Go(r));
        writer.ErrorSet(0);
        const std::string text = copy.Field("NOTES").Str();
        EXPECT_EQ(0, writer.ErrorCode()) << r;
        EXPECT_EQ(strayRow(r) ? std::string() : RowText(r, r <= 5 ? 2 : 1), text) << r;
    }
    // Later texts grow the memo file over where the stray pointers pointed: no row reads another's.
    for (int change = 0; change < 300; ++change) {
        const long r = (change * 7) % rows + 1;
        const std::string text = RowText(r, 10 + change) + std::string(std::size_t(change % 5) * 200, '-');
        ASSERT_EQ(0, SetText(copy, r, text));
    }
    for (long r = 1; r <= rows; ++r) {
        ASSERT_EQ(0, copy.Go(r));
        const std::string text = copy.Field("NOTES").Str();
        EXPECT_TRUE(text.empty() || TextRow(text) == r) << r << ": " << text.substr(0, 12);
    }
    EXPECT_EQ(0, copy.Check());
    ASSERT_EQ(0, copy.Close());
}

TEST_F(StoredPointersTest, ACutMemoFileIsMendedAtTheNextWritableOpen)
{
    // The last entries cut off the memo file: their rows lose the pointer, later texts go to
    // blocks no row points at.
    const std::string fpt = ReadFile(Path("", ".fpt"));
    const std::size_t at = fpt.find(RowText(kTableRows - 2, 1));
    ASSERT_NE(std::string::npos, at);
    WriteFile(Path("", ".fpt"), fpt.substr(0, at + 3));
    ASSERT_EQ(0, data.Open(Path()));
    EXPECT_EQ(0, data.Check());
    ASSERT_EQ(0, SetText(data, 1, RowText(1, 5) + std::string(3000, '*')));
    for (long r = 1; r <= kTableRows; ++r) {
        ASSERT_EQ(0, data.Go(r));
        const std::string text = data.Field("NOTES").Str();
        EXPECT_TRUE(r >= kTableRows - 2 ? text.empty() : TextRow(text) == r) << r << ": " << text.substr(0, 12);
    }
    ASSERT_EQ(0, data.Close());
}

TEST_F(StoredPointersTest, ACounterBelowTheNumbersHeldIsRaisedSoAppendsDoNotClash)
{
    struct Case {
        const char* what;
        bool reindex; // mended by a rebuild rather than the open
    };
    for (const Case& c : {Case{"writable open", false}, Case{"rebuild", true}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        SetCounter(Path(), 4);
        {
            Code4 reader;
            reader.readOnly = true;
            reader.errorMessages = false;
            Data4 table(reader);
            ASSERT_EQ(0, table.Open(Path()));
            EXPECT_EQ(e4data, table.Check());
        }
        if (c.reindex) {
            // A handle that holds the counter before the open mends it: a rebuild reads every row.
            Code4 plain;
            plain.autoOpen = false;
            plain.errorMessages = false;
            plain.safety = false; // the index is made again over the old one
            Data4 table(plain);
            ASSERT_EQ(0, table.Open(Path()));
            ASSERT_EQ(0, table.IndexCreate({{"N_TAG", "N"}, {"ID_TAG", "ID", "", true}}));
            ASSERT_EQ(0, table.Close());
            const std::string dbf = ReadFile(Path());
            std::uint32_t next = 0;
            std::memcpy(&next, dbf.data() + CounterOffset(dbf, "ID"), 4);
            EXPECT_EQ(std::uint32_t(kTableRows + 1), next);
        }
        ASSERT_EQ(0, data.Open(Path()));
        EXPECT_EQ(0, data.Check());
        ASSERT_EQ(0, data.AppendBlank());
        EXPECT_EQ(kTableRows + 1, data.Field("ID").Int64());
        EXPECT_EQ(0, data.Check());
        ASSERT_EQ(0, data.Close());
    }
}

} // namespace
