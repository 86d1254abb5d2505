// Files written by the engine read back equal by other xBase readers, and the reverse.

#include "platform/xbase/Data4.h"
#include "platform/xbase/Date4.h"
#include "tests/platform/xbase/XbaseTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sys/wait.h>

using namespace orquil::xbase;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;
using orquil::xbase::xbtest::PythonHas;
using orquil::xbase::xbtest::RunProgram;

namespace {

// Builds one small table with memos and a two-tag index in a temporary directory, then compares
// what other xBase readers print from it with fixed text. SetUp writes and closes the files before
// each test body runs, so every reader starts from the same finished table on disk. One test goes
// the other way: Python writes a second table beside the first and the engine opens it through the
// fixture's code object. Tests whose reader is not installed skip themselves.
class OutsideReadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        code.memSizeMemo = 64;
        Data4 data(code);
        ASSERT_EQ(0, data.Create(Path(),
                                 {{"NAME", 'C', 20},
                                  {"AGE", 'I'},
                                  {"SCORE", 'B', 8, 2},
                                  {"PRICE", 'N', 8, 2},
                                  {"BORN", 'D'},
                                  {"SEEN", 'T'},
                                  {"OK", 'L'},
                                  {"NOTES", 'M'}},
                                 {{"NAME_TAG", "UPPER(NAME)"}, {"AGE_TAG", "AGE"}}));
        // Each row carries edge cases: non-ASCII text, a negative integer, an empty memo, a memo
        // with a line break, a date before 1900 and the last second a signed 32-bit Unix time can
        // hold. The seen text is eight date digits followed directly by hh:mm:ss. Changing a row
        // means changing kExpectedRows and the literals in the pgdbf and Perl tests as well.
        struct Row {
            const char* name;
            int age;
            double score;
            double price;
            const char* born;
            const char* seen;
            bool ok;
            const char* notes;
        } rows[] = {
            {"Zoë", 31, 2.5, 10.25, "19920314", "2024010512:30:15", true, "first memo, ünïcode"},
            {"adam", -4, -1.75, 0.5, "20000101", "1999123123:59:59", false, ""},
            {"Mia", 77, 1e6, 999.99, "18991231", "2038011903:14:07", true, "third\nline two"},
        };
        for (auto& r : rows) {
            // A record is built between AppendStart and Append, and Blank comes before the
            // assignments so that it cannot wipe them.
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            data.Field("NAME").Assign(r.name);
            data.Field("AGE").AssignLong(r.age);
            data.Field("SCORE").AssignDouble(r.score);
            data.Field("PRICE").AssignDouble(r.price);
            data.Field("BORN").Assign(r.born);
            data.Field("SEEN").Assign(r.seen);
            data.Field("OK").AssignLogical(r.ok);
            data.Field("NOTES").Assign(r.notes);
            ASSERT_EQ(0, data.Append());
        }
        // The outside programs open the files by path from their own processes, so the table must
        // be closed before a test starts one.
        ASSERT_EQ(0, data.Close());
    }
    std::filesystem::path Path() const { return dir.path() / "people.dbf"; }
    // Declared before code, so it is destroyed after it and the directory outlives the engine
    // object.
    ScopedTempDir dir;
    Code4 code;
};

// Both Python scripts must print exactly this. Numbers follow Python's repr, so 1e6 becomes
// 1000000.0, and the scripts turn a memo's line break into a backslash and an n, which keeps one
// record on one line.
const char* kExpectedRows = "Zoë|31|2.5|10.25|1992-03-14|2024-01-05 12:30:15|True|first memo, ünïcode\n"
                            "adam|-4|-1.75|0.5|2000-01-01|1999-12-31 23:59:59|False|\n"
                            "Mia|77|1000000.0|999.99|1899-12-31|2038-01-19 03:14:07|True|third\\nline two\n";

TEST_F(OutsideReadersTest, DbfreadReadsRecordsMemosDatesAndTimes)
{
    if (!PythonHas("dbfread"))
        GTEST_SKIP() << "python3-dbfread is not installed";
    // Strict decoding makes a byte sequence that is not UTF-8 raise an error, which ends the
    // script with a nonzero status instead of printing replacement characters.
    const char* script = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='utf-8', char_decode_errors='strict')
for r in t:
    print('|'.join([r['NAME'], str(r['AGE']), repr(r['SCORE']), repr(float(r['PRICE'])), str(r['BORN']),
                    str(r['SEEN']), str(r['OK']), (r['NOTES'] or '').replace('\n', '\\n')]))
)";
    int status = 0;
    std::string out = RunProgram({"/usr/bin/python3", "-c", script, Path().string()}, status);
    ASSERT_EQ(0, status) << out;
    EXPECT_EQ(kExpectedRows, out);
}

TEST_F(OutsideReadersTest, PythonDbfReadsRecordsMemosDatesAndTimes)
{
    if (!PythonHas("dbf"))
        GTEST_SKIP() << "python3-dbf is not installed";
    // Here the script trims trailing blanks from name and memo and formats the timestamp itself,
    // so its output can match the same expected text as the dbfread test.
    const char* script = R"(
import sys, dbf
t = dbf.Table(sys.argv[1], codepage='utf8')
t.open(dbf.READ_ONLY)
for r in t:
    seen = r['seen']
    print('|'.join([r['name'].rstrip(), str(r['age']), repr(float(r['score'])), repr(float(r['price'])),
                    str(r['born']), seen.strftime('%Y-%m-%d %H:%M:%S'), str(bool(r['ok'])),
                    r['notes'].rstrip().replace('\n', '\\n')]))
t.close()
)";
    int status = 0;
    std::string out = RunProgram({"/usr/bin/python3", "-c", script, Path().string()}, status);
    ASSERT_EQ(0, status) << out;
    EXPECT_EQ(kExpectedRows, out);
}

TEST_F(OutsideReadersTest, PgdbfConvertsTheWholeTableWithMemos)
{
    if (!std::filesystem::exists("/usr/bin/pgdbf"))
        GTEST_SKIP() << "pgdbf is not installed";
    int status = 0;
    std::string out =
        RunProgram({"/usr/bin/pgdbf", "-m", (dir.path() / "people.fpt").string(), Path().string()}, status);
    ASSERT_EQ(0, status) << out;
    // The output is SQL around the data, so only fragments are looked for. J2460315 is the Julian
    // day number of 2024-01-05, and the tabs around -4 make it match a whole column.
    for (const char* want : {"CREATE TABLE people", "Zoë", "first memo, ünïcode", "1992-03-14", "J2460315 12:30:15",
                             "999.99", "line two", "\t-4\t"})
        EXPECT_NE(std::string::npos, out.find(want)) << want << "\n" << out;
}

TEST_F(OutsideReadersTest, PerlXBaseWalksATagInOurOrder)
{
    // Loading the module and running a trivial program succeeds only if XBase::Index can be found.
    int status = 0;
    RunProgram({"/usr/bin/perl", "-MXBase::Index", "-e", "1"}, status);
    if (status != 0)
        GTEST_SKIP() << "libdbd-xbase-perl is not installed";
    // The loop ends when fetch returns an empty list, so a blank key does not stop it early. Only
    // char keys are printed, with their padding trimmed.
    const char* script = R"(
use XBase::Index;
my $index = XBase::Index->new($ARGV[0], 'tag' => $ARGV[1], 'type' => $ARGV[2]) or die XBase::Index->errstr;
$index->prepare_select;
while (my ($key, $recno) = $index->fetch) {
    $key = '' if $ARGV[2] ne 'char';
    $key =~ s/\s+$//;
    print "$key=$recno\n";
}
)";
    std::string out =
        RunProgram({"/usr/bin/perl", "-e", script, (dir.path() / "people.cdx").string(), "NAME_TAG", "char"}, status);
    ASSERT_EQ(0, status) << out;
    EXPECT_EQ("ADAM=2\nMIA=3\nZOË=1\n", out);
    // Numeric keys: the reader hands back the stored bytes; the order is what counts.
    out =
        RunProgram({"/usr/bin/perl", "-e", script, (dir.path() / "people.cdx").string(), "AGE_TAG", "numeric"}, status);
    ASSERT_EQ(0, status) << out;
    // Ages -4, 31 and 77 belong to records 2, 1 and 3, so a negative key must sort before the
    // positive ones.
    EXPECT_EQ("=2\n=1\n=3\n", out);
}

TEST_F(OutsideReadersTest, TablesWrittenByPythonDbfAreReadByUs)
{
    if (!PythonHas("dbf"))
        GTEST_SKIP() << "python3-dbf is not installed";
    auto path = dir.path() / "theirs.dbf";
    const char* script = R"(
import sys, dbf, datetime
t = dbf.Table(sys.argv[1], 'NAME C(20); AGE I; BORN D; SEEN T; OK L; NOTES M; SCORE B',
              dbf_type='vfp', codepage='utf8')
t.open(dbf.READ_WRITE)
t.append(('Zoë', 31, datetime.date(1992, 3, 14), datetime.datetime(2024, 1, 5, 12, 30, 15), True, 'memo ü', 2.5))
t.append(('adam', -4, datetime.date(2000, 1, 1), datetime.datetime(1999, 12, 31, 23, 59, 59), False, '', -1.75))
t.close()
)";
    int status = 0;
    std::string out = RunProgram({"/usr/bin/python3", "-c", script, path.string()}, status);
    ASSERT_EQ(0, status) << out;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(path));
    ASSERT_EQ(2, data.RecCount());
    ASSERT_EQ(0, data.Go(1));
    // The column is 20 wide, yet the text must come back without its padding.
    EXPECT_EQ("Zoë", data.Field("NAME").Text());
    EXPECT_EQ(31, data.Field("AGE").Long());
    EXPECT_EQ("19920314", data.Field("BORN").Str());
    std::int32_t julian, ms;
    data.Field("SEEN").DateTime(julian, ms);
    EXPECT_EQ(JulianFromDate(2024, 1, 5), julian);
    // Time of day is counted in milliseconds from midnight: 12:30:15 is 45015 seconds, so
    // 45015000.
    EXPECT_EQ((12 * 3600 + 30 * 60 + 15) * 1000, ms);
    EXPECT_TRUE(data.Field("OK").True());
    EXPECT_EQ("memo ü", data.Field("NOTES").Text());
    EXPECT_DOUBLE_EQ(2.5, data.Field("SCORE").Double());
    ASSERT_EQ(0, data.Go(2));
    EXPECT_EQ(-4, data.Field("AGE").Long());
    EXPECT_FALSE(data.Field("OK").True());
    EXPECT_EQ("", data.Field("NOTES").Text());
}

TEST(OutsideReadersBigIndexTest, PerlXBaseWalksTagsBuiltByBufferedAppends)
{
    int status = 0;
    RunProgram({"/usr/bin/perl", "-MXBase::Index", "-e", "1"}, status);
    if (status != 0)
        GTEST_SKIP() << "libdbd-xbase-perl is not installed";
    // Several levels of pages: in-order keys fill theirs, random ones split in the middle.
    ScopedTempDir dir;
    Code4 code;
    // Both settings are made before the table is created, so Create and every append run under
    // them.
    code.accessMode = OPEN4DENY_RW;
    code.OptStart();
    Data4 data(code);
    ASSERT_EQ(0, data.Create(dir.path() / "many", {{"CODE", 'C', 12}, {"NAME", 'C', 10}},
                             {{"CODE_TAG", "CODE"}, {"NAME_TAG", "NAME"}}));
    constexpr int kRows = 6000;
    std::vector<std::pair<std::string, int>> byName;
    unsigned seed = 5;
    for (int i = 1; i <= kRows; ++i) {
        char codeText[16], name[16];
        // Zero padding fills the 12-character column and makes text order equal record order.
        std::snprintf(codeText, sizeof codeText, "K%011d", i);
        // The fixed seed gives the same names on every run, and unsigned overflow simply wraps.
        // The first step yields 1222621274; shifted right by 8 that is 4775864, so the first name
        // is N775864.
        seed = seed * 1103515245u + 12345u;
        std::snprintf(name, sizeof name, "N%06u", (seed >> 8) % 1000000);
        ASSERT_EQ(0, data.AppendStart());
        data.Field("CODE").Assign(codeText);
        data.Field("NAME").Assign(name);
        ASSERT_EQ(0, data.Append());
        // Three blanks pad the seven-character name to the column width of 10. Sorting the pairs
        // puts equal names in record order, so the tag must do the same with duplicate keys.
        byName.emplace_back(std::string(name) + "   ", i);
    }
    ASSERT_EQ(0, data.Close());
    std::sort(byName.begin(), byName.end());
    const char* script = R"(
use XBase::Index;
my $index = XBase::Index->new($ARGV[0], 'tag' => $ARGV[1], 'type' => 'char') or die XBase::Index->errstr;
$index->prepare_select;
while (my ($key, $recno) = $index->fetch) {
    print "$recno\n";
}
)";
    std::string cdx = (dir.path() / "many.cdx").string();
    std::string want;
    for (int i = 1; i <= kRows; ++i)
        want += std::to_string(i) + "\n";
    std::string out = RunProgram({"/usr/bin/perl", "-e", script, cdx, "CODE_TAG"}, status);
    ASSERT_EQ(0, status);
    // Comparing inside EXPECT_TRUE keeps a mismatch to one short message instead of printing both
    // 6000-line strings.
    EXPECT_TRUE(out == want) << "CODE_TAG walked out of order";
    want.clear();
    for (auto& [name, recno] : byName)
        want += std::to_string(recno) + "\n";
    out = RunProgram({"/usr/bin/perl", "-e", script, cdx, "NAME_TAG"}, status);
    ASSERT_EQ(0, status);
    EXPECT_TRUE(out == want) << "NAME_TAG walked out of order";
}

} // namespace
