/*
 * Exercises the dbf table engine through real files: tables are created in a temporary directory,
 * filled through field objects, and then read back or compared byte by byte. The usual path is
 * Create, an append, assignments to fields of the current row, Write or Append, Close, and a
 * second Open that shows what really reached the file. Tables in one test share a single engine
 * object, so its settings and its last error code apply to each of them, and some tests change or
 * clear these between steps. Tests that patch or compare raw files close the tables first and work
 * on the bytes with ReadFile and WriteFile. Copy tests fill one table by reading and assigning
 * values and others by the direct copy calls, then demand equal files.
 */
#include "platform/xbase/Data4.h"
#include "platform/xbase/Date4.h"
#include "tests/platform/xbase/XbaseTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>

using namespace orquil::xbase;
using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

namespace {

// GoogleTest builds a new fixture for each test, so settings changed on the engine object and
// files left in the directory do not carry over. Members are destroyed in reverse order: the
// engine object goes before the directory, and tables local to a test body go before both.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With a small memo block, a text of a few hundred bytes already spans several blocks: 703
        // bytes need at least 11 blocks of 64. Tests that grow, copy or compress memos rely on
        // this to move entries without large files.
        code.memSizeMemo = 64;
        code.lockAttempts = 1;
    }
    std::filesystem::path Path(const char* name) const { return dir.path() / name; }
    ScopedTempDir dir;
    Code4 code;
};

TEST_F(TableTest, FieldsOfEveryTypeRoundTrip)
{
    // The length is passed because the text begins with a zero byte; built from the bare literal,
    // the string would be empty. Four escaped bytes and the five of " zero" make 9.
    std::string binary("\x00\x01\xFF\x7F zero", 9);
    {
        Data4 data(code);
        ASSERT_EQ(0, data.Create(Path("mixed"), xbtest::MixedFields()));
        // The values depend on i, so that the row checked after reopening, row 3 with i = 2,
        // differs from its neighbours: COUNT is -7 - 2 = -9, FLAG is true as 2 is even, and NOTES
        // has 200 characters. Row 1 gets an empty memo.
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            EXPECT_EQ(0, data.Field("NAME").Assign("Grüße " + std::to_string(i)));
            EXPECT_EQ(0, data.Field("AMOUNT").AssignDouble(1234.567 + i));
            EXPECT_EQ(0, data.Field("COUNT").AssignLong(-7 - i));
            EXPECT_EQ(0, data.Field("FLAG").AssignLogical(i % 2 == 0));
            EXPECT_EQ(0, data.Field("BORN").Assign("20240229"));
            EXPECT_EQ(0, data.Field("WHEN").Assign("2023123123:59:58.750"));
            EXPECT_EQ(0, data.Field("NOTES").Assign(std::string(i * 100, 'n')));
            EXPECT_EQ(0, data.Field("BLOB").Assign(binary));
            EXPECT_EQ(0, data.Field("WIDE").AssignUtf16(u"Ωmega"));
            ASSERT_EQ(0, data.Append());
        }
        EXPECT_EQ(0, data.Close());
    }
    // A new table object reads the file, so the checks below cannot be met by values still held in
    // the memory of the one that wrote them.
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path("mixed")));
    ASSERT_EQ(3, data.RecCount());
    ASSERT_EQ(0, data.Go(3));
    EXPECT_EQ("Grüße 2", data.Field("NAME").Text());
    // AMOUNT has two decimals, so 1234.567 + 2 = 1236.567 is stored rounded, not cut, as 1236.57.
    EXPECT_DOUBLE_EQ(1236.57, data.Field("AMOUNT").Double());
    EXPECT_EQ(3, data.Field("ID").Int64()); // numbered by the engine
    EXPECT_EQ(-9, data.Field("COUNT").Long());
    EXPECT_TRUE(data.Field("FLAG").True());
    EXPECT_EQ("20240229", data.Field("BORN").Str());
    std::int32_t julian, ms;
    data.Field("WHEN").DateTime(julian, ms);
    EXPECT_EQ(JulianFromDate(2023, 12, 31), julian);
    // The time assigned was 23:59:58.750. That is 86398 whole seconds, read back as 86398000 ms
    // without the 750.
    EXPECT_EQ((23 * 3600 + 59 * 60 + 58) * 1000, ms); // 'T' keeps whole seconds
    data.Field("TS").DateTime(julian, ms);
    EXPECT_GT(julian, JulianFromDate(2020, 1, 1)); // stamped by the engine
    EXPECT_EQ('7', data.Field("TS").Type());
    EXPECT_EQ('X', data.Field("BLOB").Type());
    EXPECT_EQ(std::string(200, 'n'), data.Field("NOTES").Str());
    EXPECT_EQ(binary, data.Field("BLOB").Str());
    EXPECT_EQ(u"Ωmega", data.Field("WIDE").Utf16());
    // Three rows took the numbers 1 to 3. The next number has to come from the file, as this
    // object has appended nothing.
    EXPECT_EQ(4, data.AutoIncrementNext());
}

TEST_F(TableTest, AMissedSeekLeavesTheSameBlankRowWhereverItStarted)
{
    // The first miss after opening makes the blank row; later misses reuse it, from rows whose
    // columns are null, set or blank. Every road leaves the same fields.
    const std::vector<Field4Info> fields{{"NAME", 'C', 12},         {"NOTE", 'C', 8, 0, false, false, true},
                                         {"N", 'N', 6, 2, false, false, true}, {"I", 'I'},
                                         {"T", 'T', 0, 0, false, false, true}};
    {
        Data4 data(code);
        ASSERT_EQ(0, data.Create(Path("blank"), fields, {{"NAME_TAG", "NAME"}}));
        ASSERT_EQ(0, data.AppendBlank());
        data.Field("NAME").Assign("kept");
        data.Field("NOTE").Assign("note");
        data.Field("N").AssignDouble(12.5);
        data.Field("I").AssignLong(7);
        data.Field("T").AssignDateTime(2455000, 1000);
        ASSERT_EQ(0, data.Write());
        // Only NAME is assigned in this second row, so its nullable columns keep the null state of
        // a blank append, while row 1 has a value in each of them.
        ASSERT_EQ(0, data.AppendBlank());
        data.Field("NAME").Assign("nulls");
        ASSERT_EQ(0, data.Write());
        ASSERT_EQ(0, data.Close());
    }
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path("blank")));
    // Seek searches by the selected tag, so NAME_TAG must be selected before the first miss.
    data.TagSelect(data.Tag("NAME_TAG"));
    // Takes the text and the null mark of each column, because a null column and an empty one can
    // have the same text and would otherwise compare equal.
    auto blankRow = [&] {
        std::vector<std::pair<std::string, bool>> row;
        for (int i = 0; i < data.NumFields(); ++i)
            row.emplace_back(data.Field(i).Str(), data.Field(i).IsNull());
        return row;
    };
    ASSERT_EQ(r4eof, data.Seek("zzz"));
    const auto first = blankRow();
    // Row 1 has its nullable columns set and row 2 has them null. Going back to row 1 also covers
    // a miss from a filled row after one from a null row, where a leftover value or null mark
    // would show.
    for (long from : {1L, 2L, 1L}) {
        SCOPED_TRACE(from);
        ASSERT_EQ(0, data.Go(from));
        ASSERT_EQ(r4eof, data.Seek("zzz"));
        EXPECT_TRUE(data.Eof());
        EXPECT_EQ(first, blankRow());
    }
    // Blanking the current row explicitly must give the same fields as the miss did, which ties
    // the engine's blank row to what Blank writes.
    data.Blank();
    EXPECT_EQ(first, blankRow());
}

TEST_F(TableTest, EveryWriteMovesTheRowStampOn)
{
    // The stamp is the row's version for edits that check it: writes within one millisecond, or
    // over a stamp from a clock that ran ahead, must still give a newer one.
    Data4 data(code);
    ASSERT_EQ(0, data.Create(Path("stamped"), xbtest::MixedFields()));
    ASSERT_EQ(0, data.AppendBlank());
    ASSERT_EQ(0, data.Go(1));
    // Joins day and millisecond into one number, so that stamps on both sides of midnight compare
    // correctly. The day is widened to 64 bits before multiplying: some 2.4 million days times
    // 86400000 is far beyond 32 bits.
    const auto stamp = [&] {
        std::int32_t julian = 0, ms = 0;
        data.Field("TS").DateTime(julian, ms);
        return std::int64_t(julian) * 86400000 + ms;
    };
    std::int64_t last = stamp();
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(0, data.Field("COUNT").AssignLong(i));
        ASSERT_EQ(0, data.Write());
        ASSERT_EQ(0, data.Go(1));
        const std::int64_t now = stamp();
        // The comparison is strict. Fifty writes in a tight loop can fall within the same
        // millisecond, and a stamp taken straight from the clock would then repeat.
        ASSERT_GT(now, last) << "write " << i;
        last = now;
    }
    // A stored stamp in the future, the last millisecond of its day: the next one is the day after's first.
    const std::int32_t future = JulianFromDate(2999, 12, 31);
    ASSERT_EQ(0, data.Field("TS").AssignDateTime(future, 86399999));
    ASSERT_EQ(0, data.Write());
    ASSERT_EQ(0, data.Go(1));
    // The clock is centuries behind the stored stamp, so the new one can only be derived from the
    // old: 86399999 + 1 carries into the next day at 0 ms. Equality also rules out a larger jump.
    EXPECT_EQ(std::int64_t(future + 1) * 86400000, stamp());
}

TEST_F(TableTest, TheChangeStampMovesWithEveryStoreOrRewriteAndNeverWithReads)
{
    // Callers keep what they found while the stamp holds: every road that changes a row or the
    // file moves it, reads and an edit not yet written leave it, and no value comes back.
    Data4 data(code);
    ASSERT_EQ(0, data.Create(Path("changes"), {{"ID", 'I', 4}, {"NAME", 'C', 8}}, {{"ID_TAG", "ID"}}));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(0, data.AppendStart(false));
        ASSERT_EQ(0, data.Field("ID").AssignLong(i));
        ASSERT_EQ(0, data.Append());
    }
    // One operation and whether it must move the stamp. The steps run in order on the same table
    // and build on each other: the edit lands on the row that the skip left current, and the write
    // after it is what stores that edit.
    struct Step {
        const char* what;
        std::function<int()> run;
        bool moves;
    };
    const Step steps[] = {
        {"go", [&] { return data.Go(2); }, false},
        {"seek", [&] { return data.SeekDouble(3); }, false},
        {"skip", [&] { return data.Skip(-1); }, false},
        {"edit not written", [&] { return data.Field("NAME").Assign("x"); }, false},
        {"write", [&] { return data.Write(); }, true},
        {"append", [&] { return data.AppendBlank(); }, true},
        {"delete",
         [&] {
             // Delete marks the current row and Write stores the mark. Only the code from Write is
             // returned to the loop.
             data.Go(1);
             data.Delete();
             return data.Write();
         },
         true},
        {"pack", [&] { return data.Pack(); }, true},
        {"reindex", [&] { return data.Reindex(); }, true},
        {"reopen", [&] { return data.Open(Path("changes")); }, true},
    };
    // Holds each stamp seen so far, including the one before the first step. Insertion fails for a
    // value already present, so a stamp that returned to an earlier value is caught even when it
    // differs from the one just before.
    std::set<std::uint64_t> seen{data.ChangeStamp()};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = data.ChangeStamp();
        ASSERT_GE(step.run(), 0);
        EXPECT_EQ(step.moves, data.ChangeStamp() != before);
        if (step.moves) {
            EXPECT_TRUE(seen.insert(data.ChangeStamp()).second);
        }
    }
    // A table object that was never opened must not share a stamp with this table either; a caller
    // comparing stamps would otherwise take one table for another.
    Data4 other(code);
    EXPECT_FALSE(seen.contains(other.ChangeStamp()));
}

TEST_F(TableTest, AssignmentsThatCannotBeStoredFailWithoutChangingTheField)
{
    Data4 data(code);
    ASSERT_EQ(0, data.Create(Path("t"), {{"C", 'C', 5}, {"N", 'N', 4, 1}, {"D", 'D'}, {"T", 'T'}, {"I", 'I'}}));
    ASSERT_EQ(0, data.AppendBlank());
    // The text is six bytes in UTF-8, as é takes two, and the column holds five. Shortening a text
    // counts as success, unlike a number that does not fit.
    EXPECT_EQ(0, data.Field("C").Assign("abcdé")); // é does not fit: cut before it, never half of it
    EXPECT_EQ("abcd", data.Field("C").Text());
    EXPECT_EQ(0, data.Field("N").AssignDouble(12.3));
    // The column is four characters wide, and 12345 needs five even without its decimal. The
    // earlier 12.3 must survive the refused assignment.
    EXPECT_EQ(e4overflow, data.Field("N").AssignDouble(12345));
    EXPECT_DOUBLE_EQ(12.3, data.Field("N").Double());
    // February 30 has the right form but is no date, so the check has to go beyond counting
    // digits.
    EXPECT_EQ(e4fieldType, data.Field("D").Assign("20230230"));
    EXPECT_EQ(e4fieldType, data.Field("T").Assign("not a time"));
    // 3e9 is above 2147483647, the largest value of a 32-bit integer column. It is refused rather
    // than wrapped or clamped.
    EXPECT_EQ(e4overflow, data.Field("I").AssignDouble(3e9));
    // Looking up an unknown name gives a field object that can still be called: it reports itself
    // invalid, and assigning to it returns an error code.
    EXPECT_FALSE(data.Field("NOPE").IsValid());
    EXPECT_EQ(e4fieldName, data.Field("NOPE").Assign("x"));
}

TEST_F(TableTest, FieldsCopiedBetweenTablesStoreWhatTheirValuesWould)
{
    // A nullable target column: the copy clears its null mark as an assignment does.
    const std::vector<Field4Info> fields{{"B", 'B', 8, 2}, {"I", 'I'}, {"N", 'N', 6}, {"IN", 'I', 4, 0, false, false, true},
                                         {"C", 'C', 7}};
    // The same source rows go into three tables: byNumber through typed reads and assignments,
    // byBytes with one stored copy per field, and byRow with one call per row. byNumber is the
    // reference for the other two.
    Data4 from(code), byNumber(code), byBytes(code), byRow(code);
    ASSERT_EQ(0, from.Create(Path("from"), fields));
    ASSERT_EQ(0, byNumber.Create(Path("number"), fields));
    ASSERT_EQ(0, byBytes.Create(Path("bytes"), fields));
    ASSERT_EQ(0, byRow.Create(Path("row"), fields));
    // Column 2, the numeric N, is left out because the stored copy refuses that type even between
    // identical columns.
    const std::vector<std::pair<int, int>> columns{{0, 0}, {1, 1}, {3, 3}, {4, 4}};
    const double values[] = {0.0, -0.0, 1.5, -123456789.25, 1e300, 2147483647, -2147483648.0};
    for (double value : values) {
        ASSERT_EQ(0, from.AppendBlank());
        from.Field("B").AssignDouble(value);
        // 1e300 does not fit an integer column, so 7 stands in for it. The other values fit,
        // including both 32-bit limits.
        from.Field("I").AssignDouble(value > 3e9 ? 7 : value);
        from.Field("IN").AssignDouble(-5);
        // Six characters and the two bytes of é make eight, one more than the column holds. The
        // cut falls before é, so the column ends in padding, which the copies must carry over as
        // well.
        from.Field("C").Assign(std::to_string(value).substr(0, 6) + "\xc3\xa9"); // the last character cut
        ASSERT_EQ(0, from.Write());
        // A blank append leaves the nullable IN null in each target. The later IsNull checks
        // therefore prove that the copy itself cleared the mark.
        for (Data4* target : {&byNumber, &byBytes, &byRow})
            ASSERT_EQ(0, target->AppendBlank());
        byNumber.Field("B").AssignDouble(from.Field("B").Double());
        byNumber.Field("I").AssignLong(from.Field("I").Long());
        byNumber.Field("IN").AssignLong(from.Field("IN").Long());
        byNumber.Field("C").Assign(from.Field("C").Str());
        EXPECT_EQ(0, byBytes.Field("B").AssignStored(from.Field("B")));
        EXPECT_EQ(0, byBytes.Field("I").AssignStored(from.Field("I")));
        EXPECT_EQ(0, byBytes.Field("IN").AssignStored(from.Field("IN")));
        EXPECT_EQ(0, byBytes.Field("C").AssignStored(from.Field("C")));
        EXPECT_FALSE(byBytes.Field("IN").IsNull());
        // Other pairs are refused and leave the field as it was.
        EXPECT_EQ(e4fieldType, byBytes.Field("N").AssignStored(from.Field("N")));
        EXPECT_EQ(e4fieldType, byBytes.Field("I").AssignStored(from.Field("B")));
        EXPECT_EQ(e4fieldName, byBytes.Field("I").AssignStored(Field4()));
        // A row's columns at once; a list with one pair that cannot go across copies nothing.
        EXPECT_EQ(e4fieldType, byRow.AssignStoredColumns(from, {{0, 0}, {2, 2}}));
        EXPECT_EQ(e4fieldName, byRow.AssignStoredColumns(from, {{0, 0}, {9, 9}}));
        // In both refused lists the first pair was valid, yet B is still 0: the whole list is
        // checked before the first column is copied. Index 9 lies outside the five columns.
        EXPECT_EQ(0, byRow.Field("B").Double());
        EXPECT_EQ(0, byRow.AssignStoredColumns(from, columns));
        EXPECT_FALSE(byRow.Field("IN").IsNull());
        for (Data4* target : {&byNumber, &byBytes, &byRow})
            ASSERT_EQ(0, target->Write());
        EXPECT_EQ(byNumber.Field("B").Str(), byBytes.Field("B").Str()) << value;
        EXPECT_EQ(byNumber.Field("I").Str(), byBytes.Field("I").Str()) << value;
        EXPECT_EQ(byNumber.Field("IN").Str(), byBytes.Field("IN").Str()) << value;
        EXPECT_EQ(byNumber.Field("C").Str(), byBytes.Field("C").Str()) << value;
    }
    // The files are read directly below, so the tables are closed first to have their contents on
    // disk.
    for (Data4* table : {&from, &byNumber, &byBytes, &byRow})
        ASSERT_EQ(0, table->Close());
    auto records = [](std::string bytes) { return bytes.substr(32); }; // the header's date aside
    const std::string stored = ReadFile(Path("number.dbf"));
    // Two files without rows would also compare equal, so a minimum size is demanded before the
    // comparisons count for anything.
    ASSERT_GT(stored.size(), 32u + 7 * 34);
    EXPECT_EQ(records(stored), records(ReadFile(Path("bytes.dbf"))));
    EXPECT_EQ(records(stored), records(ReadFile(Path("row.dbf"))));
}

TEST_F(TableTest, MemosCopiedBetweenTablesLeaveWhatAssigningTheirTextWould)
{
    // Old texts of every kind (none, empty, short, several blocks, one not yet written, one
    // running past the memo file's end) into new rows and over rows holding an entry: the copy leaves the
    // same files and values as assigning the text read.
    const std::vector<Field4Info> fields{{"N", 'I'}, {"NOTES", 'M', 0, 0, false, false, true}, {"C", 'C', 5}};
    Data4 from(code), byText(code), byMemo(code);
    ASSERT_EQ(0, from.Create(Path("from"), fields));
    ASSERT_EQ(0, byText.Create(Path("text"), fields));
    ASSERT_EQ(0, byMemo.Create(Path("memo"), fields));
    const std::vector<std::string> texts{"", "short", std::string(700, 'x') + "end"};
    // Makes six rows: three with the texts, of which the first is empty but not null, two whose
    // memo stays null, and a last one with the entry that is cut off later.
    for (std::size_t i = 0; i < texts.size() + 3; ++i) {
        ASSERT_EQ(0, from.AppendBlank());
        from.Field("N").AssignLong(long(i));
        if (i < texts.size())
            from.Field("NOTES").Assign(texts[i]);
        else if (i == texts.size() + 2)
            from.Field("NOTES").Assign("soon cut away");
        ASSERT_EQ(0, from.Write()); // the row after the texts has none
    }
    ASSERT_EQ(0, from.Close());
    {
        // The last row's entry is cut off the file: it reads as empty, with an error.
        std::string fpt = ReadFile(Path("from.fpt"));
        const std::size_t at = fpt.rfind("soon cut away");
        ASSERT_NE(std::string::npos, at);
        // Keeps the first four characters, "soon", so the entry begins inside the file but its
        // stated length runs past the end.
        WriteFile(Path("from.fpt"), fpt.substr(0, at + 4));
    }
    code.readOnly = true; // a writable open would mend the cut pointer before it is read
    ASSERT_EQ(0, from.Open(Path("from")));
    code.readOnly = false;
    code.errorMessages = false;
    // The first pass appends one row to each target per source row, which is why row r of the
    // source and of the targets match when the second pass goes back to write over them.
    for (bool overExisting : {false, true}) {
        for (long r = 1; r <= from.RecCount(); ++r) {
            SCOPED_TRACE(testing::Message() << overExisting << " row " << r);
            ASSERT_EQ(0, from.Go(r));
            for (Data4* to : {&byText, &byMemo}) {
                if (overExisting) {
                    ASSERT_EQ(0, to->Go(r));
                } else {
                    ASSERT_EQ(0, to->AppendStart());
                    to->Blank();
                }
                // The engine keeps its last error code. Clearing it for each target makes the
                // check after the assignment speak for this one copy, not for an earlier damaged
                // read.
                code.ErrorSet(0);
                if (from.Field("NOTES").IsNull())
                    continue;
                // byText reads the memo as a string and assigns it, while byMemo copies from field
                // to field. Both must return 0 even for the cut entry, which counts as an empty
                // text.
                ASSERT_EQ(0, to == &byText ? to->Field("NOTES").Assign(from.Field("NOTES").Str())
                                           : to->Field("NOTES").AssignMemo(from.Field("NOTES")));
                // Only row 3 + 3 = 6 has the cut entry. Its error is recorded on the engine object
                // although the assignment itself succeeds.
                EXPECT_EQ(r == long(texts.size()) + 3 ? e4memoCorrupt : 0, code.ErrorCode());
            }
            // Both fields must be memos, so a character column is refused as target and as source.
            // This happens on a row about to be stored, and the file comparison at the end would
            // show any trace it left.
            EXPECT_EQ(e4fieldType, byMemo.Field("C").AssignMemo(from.Field("NOTES")));
            EXPECT_EQ(e4fieldType, byMemo.Field("NOTES").AssignMemo(from.Field("C")));
            for (Data4* to : {&byText, &byMemo})
                ASSERT_EQ(0, overExisting ? to->Write() : to->Append());
            EXPECT_EQ(byText.Field("NOTES").Str(), byMemo.Field("NOTES").Str());
            EXPECT_EQ(byText.Field("NOTES").IsNull(), byMemo.Field("NOTES").IsNull());
        }
    }
    // A text assigned to a row still being appended, not written: read as the field's text.
    Data4 held(code);
    ASSERT_EQ(0, held.Create(Path("held"), fields));
    ASSERT_EQ(0, held.AppendStart());
    held.Blank();
    // This text has been given to the field but its row is never appended, so the copy below
    // cannot find it by following a stored memo entry.
    held.Field("NOTES").Assign("held, not written");
    for (Data4* to : {&byText, &byMemo}) {
        ASSERT_EQ(0, to->AppendStart());
        to->Blank();
        ASSERT_EQ(0, to == &byText ? to->Field("NOTES").Assign(held.Field("NOTES").Str())
                                   : to->Field("NOTES").AssignMemo(held.Field("NOTES")));
        ASSERT_EQ(0, to->Append());
        EXPECT_EQ("held, not written", to->Field("NOTES").Str());
    }
    for (Data4* table : {&from, &byText, &byMemo, &held})
        ASSERT_EQ(0, table->Close());
    EXPECT_EQ(ReadFile(Path("text.dbf")).substr(32), ReadFile(Path("memo.dbf")).substr(32)); // the date aside
    // The memo files are compared whole, so the entries must sit in the same blocks and not just
    // hold the same texts.
    EXPECT_EQ(ReadFile(Path("text.fpt")), ReadFile(Path("memo.fpt")));
}

TEST_F(TableTest, AnAppendStartedFromARowKeepsItsValuesButNotItsMemos)
{
    // Without the memo entries, a row started from the current one takes its other values and
    // none of its memos: each memo field as Field4::Blank leaves it, with no entry.
    const std::vector<Field4Info> fields{
        {"C", 'C', 5}, {"NOTES", 'M', 0, 0, false, false, true}, {"BLOB", 'X', 4}, {"KEPT", 'M', 4}};
    Data4 data(code);
    ASSERT_EQ(0, data.Create(Path("start"), fields));
    ASSERT_EQ(0, data.AppendBlank());
    data.Field("C").Assign("one");
    data.Field("NOTES").Assign("first notes");
    data.Field("BLOB").Assign(std::string("\x00\x01 bytes", 8));
    ASSERT_EQ(0, data.Write());
    ASSERT_EQ(0, data.AppendBlank()); // its memos never assigned
    data.Field("C").Assign("two");
    ASSERT_EQ(0, data.Write());
    // Row 1 has entries in NOTES and BLOB and row 2 has none, so the new row is started once from
    // a row with memos to drop and once from one without.
    for (long from : {1L, 2L}) {
        SCOPED_TRACE(from);
        ASSERT_EQ(0, data.Go(from));
        ASSERT_EQ(0, data.AppendStart(false));
        for (const char* memo : {"NOTES", "BLOB", "KEPT"}) {
            Field4 blanked(data, memo);
            EXPECT_EQ("", blanked.Str()) << memo;
            EXPECT_FALSE(blanked.IsNull()) << memo;
        }
        // Gives the new row an entry of its own in a memo the source row never used. KEPT must
        // then read as empty in the source and hold this text in the new row, which fails if the
        // two share an entry.
        data.Field("KEPT").Assign("new row's own");
        ASSERT_EQ(0, data.Append());
        // After Append the new row is current, so its number is taken before moving back to the
        // source row.
        const long added = data.RecNo();
        EXPECT_EQ(from == 1 ? "one" : "two", data.Field("C").Text());
        ASSERT_EQ(0, data.Go(from));
        EXPECT_EQ(from == 1 ? "first notes" : "", data.Field("NOTES").Str());
        EXPECT_EQ("", data.Field("KEPT").Str());
        ASSERT_EQ(0, data.Go(added));
        EXPECT_EQ("", data.Field("NOTES").Str());
        EXPECT_EQ("new row's own", data.Field("KEPT").Str());
    }
    EXPECT_EQ(0, data.Check());
}

TEST_F(TableTest, ColumnPairsCheckedOnceCopyUntilEitherTableIsOpenedAgain)
{
    const std::vector<Field4Info> fields{{"B", 'B', 8, 2}, {"I", 'I'}, {"N", 'N', 6}, {"C", 'C', 7}};
    Data4 from(code), to(code);
    ASSERT_EQ(0, from.Create(Path("from"), fields));
    ASSERT_EQ(0, to.Create(Path("to"), fields));
    ASSERT_EQ(0, from.AppendBlank());
    from.Field("B").AssignDouble(-2.5);
    from.Field("I").AssignLong(41);
    from.Field("C").Assign("abc");
    ASSERT_EQ(0, from.Write());
    // Pairs that cannot go across are refused when prepared, as by the one-call copy.
    StoredColumnPairs pairs;
    EXPECT_EQ(e4fieldType, to.PrepareStoredColumns(from, {{0, 0}, {2, 2}}, pairs));
    EXPECT_EQ(e4fieldName, to.PrepareStoredColumns(from, {{0, 0}, {9, 9}}, pairs));
    ASSERT_EQ(0, to.AppendBlank());
    // Passing the pairs after a refusal gives an error and not a partial copy: B stays 0 although
    // the pair {0, 0} was valid in both lists.
    EXPECT_EQ(e4fieldName, to.AssignStoredColumns(from, pairs)); // what a refused preparation left
    EXPECT_EQ(0, to.Field("B").Double());
    ASSERT_EQ(0, to.PrepareStoredColumns(from, {{0, 0}, {1, 1}, {3, 3}}, pairs));
    // The first round fills the blank row appended above and the second appends its own. One
    // preparation serves both, which is the point of preparing pairs once.
    for (int row = 0; row < 2; ++row) {
        if (row > 0) {
            ASSERT_EQ(0, to.AppendBlank());
        }
        ASSERT_EQ(0, to.AssignStoredColumns(from, pairs));
        ASSERT_EQ(0, to.Write());
        EXPECT_EQ(-2.5, to.Field("B").Double());
        EXPECT_EQ(41, to.Field("I").Long());
        EXPECT_EQ("abc", to.Field("C").Text());
    }
    // Opened again, a table may hold other columns: the prepared pairs no longer serve.
    from.Close();
    ASSERT_EQ(0, from.Open(Path("from")));
    // Opening does not by itself put the table on a row to copy from, so it moves to the first
    // one.
    ASSERT_EQ(0, from.Top());
    ASSERT_EQ(0, to.AppendBlank());
    // The columns are in fact the same as before, but the pairs are refused all the same: they are
    // bound to the earlier opening, not to a comparison of the structures.
    EXPECT_EQ(e4fieldName, to.AssignStoredColumns(from, pairs));
    EXPECT_EQ(0, to.Field("I").Long());
    ASSERT_EQ(0, to.PrepareStoredColumns(from, {{1, 1}}, pairs));
    EXPECT_EQ(0, to.AssignStoredColumns(from, pairs));
    EXPECT_EQ(41, to.Field("I").Long());
    from.Close();
    to.Close();
}

TEST_F(TableTest, TimesCopiedBetweenTablesStoreWhatTheirValuesWould)
{
    // Stored times as other programs leave them too: parts of a second in a whole-second column,
    // blanks, a time past the day, a day before the calendar's start. Each goes across as its
    // value would: cut to the second, read as zero, or refused and left as it was.
    const std::vector<Field4Info> fields{{"T", 'T'}, {"M", '7'}, {"TN", 'T', 0, 0, false, false, true}};
    struct Stored {
        std::uint32_t julian, ms;
    };
    // 45296000 ms is 12:34:56, and the second entry adds 789 ms to it. 86400000 is one past the
    // last millisecond of a day. 0xFFFFFFF0 and 0x80000001 are negative once read as signed 32-bit
    // values, as DateTime returns them.
    const Stored kinds[] = {{2455000, 45296000}, {2455000, 45296789}, {0, 0},          {0x20202020, 0x20202020},
                            {2455000, 86400000}, {2455000, 0xFFFFFFF0}, {0x80000001, 5}, {2451545, 999}};
    {
        Data4 from(code);
        ASSERT_EQ(0, from.Create(Path("times"), fields));
        // One row more than there are kinds. The plain times assigned here are replaced in the
        // file below; assigning them first clears the null mark of TN, which overwriting the
        // time's eight bytes would not do.
        for (std::size_t i = 0; i < std::size(kinds) + 1; ++i) {
            ASSERT_EQ(0, from.AppendBlank());
            if (i < std::size(kinds)) // the last row keeps its nullable column null
                from.Field("TN").AssignDateTime(1, 0);
            from.Field("T").AssignDateTime(1, 0);
            from.Field("M").AssignDateTime(1, 0);
            ASSERT_EQ(0, from.Write());
        }
        ASSERT_EQ(0, from.Close());
    }
    // The stored bytes put in place.
    std::string file = ReadFile(Path("times.dbf"));
    // Bytes 8 and 9 of a dbf header hold its length and bytes 10 and 11 the record length, low
    // byte first. The casts to std::uint8_t keep bytes of 0x80 and above from being sign-extended
    // where char is signed.
    const std::size_t header = std::uint8_t(file[8]) | std::size_t(std::uint8_t(file[9])) << 8;
    const std::size_t length = std::uint8_t(file[10]) | std::size_t(std::uint8_t(file[11])) << 8;
    for (std::size_t i = 0; i < std::size(kinds); ++i)
        for (int column = 0; column < 3; ++column) {
            // Shifts the kinds by one per column, so each column meets each kind once in the eight
            // rows. Row 7, column 2 takes kind (7 + 2) % 8 = 1.
            const Stored k = kinds[(i + std::size_t(column)) % std::size(kinds)];
            // The 1 skips the deletion mark at the start of the record, and each column takes
            // eight bytes. The third column of a record thus starts at offset 1 + 16 = 17.
            char* p = file.data() + header + i * length + 1 + std::size_t(column) * 8;
            for (int b = 0; b < 4; ++b) {
                // Low byte first: day 2455000 is 0x2575D8 and is stored as D8 75 25 00.
                p[b] = char(k.julian >> (8 * b));
                p[4 + b] = char(k.ms >> (8 * b));
            }
        }
    WriteFile(Path("times.dbf"), file);

    Data4 from(code), byValue(code), byBytes(code), byRow(code);
    ASSERT_EQ(0, from.Open(Path("times")));
    ASSERT_EQ(0, byValue.Create(Path("value"), fields));
    ASSERT_EQ(0, byBytes.Create(Path("bytes"), fields));
    ASSERT_EQ(0, byRow.Create(Path("row"), fields));
    for (int rc = from.Top(); rc == 0 && !from.Eof(); rc = from.Skip(1)) {
        for (Data4* target : {&byValue, &byBytes, &byRow})
            ASSERT_EQ(0, target->AppendBlank());
        for (const char* name : {"T", "M", "TN"}) {
            if (from.Field(name).IsNull())
                continue;
            std::int32_t julian = 0, ms = 0;
            from.Field(name).DateTime(julian, ms);
            // The code is kept rather than required to be 0, since some of these times may be
            // refused. The stored copy must then refuse the same ones with the same code.
            const int assigned = byValue.Field(name).AssignDateTime(julian, ms);
            EXPECT_EQ(assigned, byBytes.Field(name).AssignStored(from.Field(name))) << from.RecNo() << name;
        }
        // The row copy is expected to return 0 on every row. A time that cannot be stored does not
        // fail the call the way an unsuitable column pair does.
        EXPECT_EQ(0, byRow.AssignStoredColumns(from, {{0, 0}, {1, 1}, {2, 2}}));
        for (Data4* target : {&byValue, &byBytes, &byRow}) {
            EXPECT_EQ(from.Field("TN").IsNull(), target->Field("TN").IsNull());
            ASSERT_EQ(0, target->Write());
        }
    }
    for (Data4* table : {&from, &byValue, &byBytes, &byRow})
        ASSERT_EQ(0, table->Close());
    auto records = [](std::string bytes) { return bytes.substr(32); }; // the header's date aside
    const std::string stored = ReadFile(Path("value.dbf"));
    EXPECT_EQ(records(stored), records(ReadFile(Path("bytes.dbf"))));
    EXPECT_EQ(records(stored), records(ReadFile(Path("row.dbf"))));
}

TEST_F(TableTest, CreateRefusesBadStructuresAndExistingFiles)
{
    Data4 data(code);
    EXPECT_EQ(e4fieldName, data.Create(Path("a"), {{"TOO_LONG_NAME", 'C', 5}}));
    // Field names are compared without regard to case, so X and x count as duplicates.
    EXPECT_EQ(e4fieldName, data.Create(Path("a"), {{"X", 'C', 5}, {"x", 'C', 5}}));
    EXPECT_EQ(e4fieldType, data.Create(Path("a"), {{"X", 'Q', 5}}));
    EXPECT_EQ(e4fieldType, data.Create(Path("a"), {{"X", 'N', 30}}));
    // The four refusals come before a file is made; otherwise the valid Create below would meet an
    // existing file and fail.
    EXPECT_FALSE(std::filesystem::exists(Path("a.dbf")));
    ASSERT_EQ(0, data.Create(Path("a"), {{"X", 'C', 5}}));
    data.Close();
    EXPECT_EQ(e4create, data.Create(Path("a"), {{"X", 'C', 5}}));
    // With this flag off, an existing file is an expected outcome with its own return code,
    // r4noCreate, instead of the error e4create.
    code.errCreate = false;
    EXPECT_EQ(r4noCreate, data.Create(Path("a"), {{"X", 'C', 5}}));
}

TEST_F(TableTest, LongCharacterFieldsKeepTheirWidth)
{
    Data4 data(code);
    // 1040 is 4 * 256 + 16, too large for the single width byte of a dbf field descriptor. A width
    // cut to that byte would come back as 16 after reopening.
    ASSERT_EQ(0, data.Create(Path("wide"), {{"NAME", 'C', 1040}, {"ID", 'B'}}));
    ASSERT_EQ(0, data.AppendBlank());
    std::string text(1040, 'x');
    ASSERT_EQ(0, data.Field("NAME").Assign(text));
    ASSERT_EQ(0, data.Close());
    ASSERT_EQ(0, data.Open(Path("wide")));
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ(1040, data.Field("NAME").Len());
    EXPECT_EQ(text, data.Field("NAME").Text());
}

TEST_F(TableTest, NavigationAndDeletion)
{
    Data4 data(code);
    ASSERT_EQ(0, data.Create(Path("nav"), {{"N", 'I'}}));
    // On a table without rows, Top already reports the end, and no row can be read.
    EXPECT_EQ(r4eof, data.Top());
    EXPECT_TRUE(data.Eof());
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(0, data.AppendBlank());
        data.Field("N").AssignLong(i);
    }
    ASSERT_EQ(0, data.Top());
    EXPECT_EQ(1, data.Field("N").Long()); // the pending change was written when moving
    EXPECT_EQ(0, data.Skip(2));
    EXPECT_EQ(3, data.RecNo());
    data.Delete();
    // Running off the end stops one past the last row, at 6 for five rows. Running off the front
    // stops on row 1 itself, so the two ends are not symmetric.
    EXPECT_EQ(r4eof, data.Skip(10));
    EXPECT_EQ(6, data.RecNo());
    EXPECT_EQ(r4bof, data.Skip(-10));
    EXPECT_EQ(1, data.RecNo());
    ASSERT_EQ(0, data.Go(3));
    EXPECT_TRUE(data.Deleted());
    // Deletion only marked row 3, and it could still be visited. Pack removes it and closes the
    // gap: the rows now hold 1, 2, 4 and 5, so row 3 reads 4.
    ASSERT_EQ(0, data.Pack());
    EXPECT_EQ(4, data.RecCount());
    ASSERT_EQ(0, data.Go(3));
    EXPECT_EQ(4, data.Field("N").Long());
    // The second argument is a number of rows, not the last row: rows 2 and 3, holding 2 and 4, go
    // away. What remains is 1 and 5.
    ASSERT_EQ(0, data.Zap(2, 2));
    EXPECT_EQ(2, data.RecCount());
    ASSERT_EQ(0, data.Go(2));
    EXPECT_EQ(5, data.Field("N").Long());
}

TEST_F(TableTest, MemoCompressKeepsContentsAndShrinksTheFile)
{
    Data4 data(code);
    ASSERT_EQ(0, data.Create(Path("memo"), {{"ID", 'I'}, {"NOTES", 'M'}}));
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(0, data.AppendBlank());
        data.Field("ID").AssignLong(i);
        data.Field("NOTES").Assign(std::string(100, char('a' + i)));
    }
    for (int round = 0; round < 5; ++round) // grow every memo so it moves to the end
        for (int i = 1; i <= 20; ++i) {
            ASSERT_EQ(0, data.Go(i));
            data.Field("NOTES").Assign(std::string(200 + round * 100, char('a' + i - 1)));
        }
    // Pending changes have to reach the disk before the size is taken, or the comparison after
    // compressing would start from too small a number.
    ASSERT_EQ(0, data.Flush());
    auto before = std::filesystem::file_size(Path("memo.fpt"));
    ASSERT_EQ(0, data.MemoCompress());
    EXPECT_LT(std::filesystem::file_size(Path("memo.fpt")), before);
    for (int i = 1; i <= 20; ++i) {
        ASSERT_EQ(0, data.Go(i));
        // The last round wrote 200 + 4 * 100 = 600 characters. Compressing moves entries, so
        // reading each row again shows that its reference followed its text.
        EXPECT_EQ(std::string(600, char('a' + i - 1)), data.Field("NOTES").Str());
    }
}

TEST_F(TableTest, HeaderCountIsRepairedFromTheFileSize)
{
    {
        Data4 data(code);
        ASSERT_EQ(0, data.Create(Path("rep"), {{"N", 'I'}}));
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(0, data.AppendBlank());
    }
    std::string bytes = ReadFile(Path("rep.dbf"));
    std::uint16_t headerLength = std::uint16_t(std::uint8_t(bytes[8]) | (std::uint8_t(bytes[9]) << 8));
    // Case 1: the header claims 2 records; the file holds 4 and half a record.
    bytes[4] = 2;
    // A record is 5 bytes, the deletion mark and a 4-byte integer. This cuts the file right after
    // the fourth record, and the two bytes added next are the start of a fifth.
    bytes.resize(headerLength + 4 * 5);
    bytes += "\x20\x01";
    WriteFile(Path("rep.dbf"), bytes);
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path("rep")));
    EXPECT_EQ(4, data.RecCount());
    data.Close();
    // The partial record is gone from the file too. Four records and one closing byte follow the
    // header.
    EXPECT_EQ(headerLength + 4 * 5 + 1, std::filesystem::file_size(Path("rep.dbf")));
    // Case 2: the header claims more than the file holds.
    bytes = ReadFile(Path("rep.dbf"));
    bytes[4] = 9;
    WriteFile(Path("rep.dbf"), bytes);
    ASSERT_EQ(0, data.Open(Path("rep")));
    EXPECT_EQ(4, data.RecCount());
}

// Damaged files: every one gives an error code, never a crash or a read past the end.
TEST_F(TableTest, DamagedDataFilesGiveErrorCodes)
{
    {
        Data4 data(code);
        ASSERT_EQ(0, data.Create(Path("good"), {{"NAME", 'C', 10}, {"NOTES", 'M'}}));
        ASSERT_EQ(0, data.AppendBlank());
        data.Field("NOTES").Assign("hello");
    }
    const std::string good = ReadFile(Path("good.dbf"));
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Offsets follow the dbf layout: version at 0, header length at 8, record length at 10, then
    // 32-byte field descriptors from 32, with the width at 16 in each. So 32 + 16 is the width of
    // NAME and 64 + 16 that of NOTES. A width of 200 cannot fit a record of 1 + 10 + 4 = 15 bytes.
    std::vector<Case> cases = {
        {"truncated header", [](std::string& b) { b.resize(20); }},
        {"unknown version", [](std::string& b) { b[0] = 0x77; }},
        {"header longer than the file", [](std::string& b) { b[8] = char(0xFF), b[9] = char(0x7F); }},
        {"zero record length", [](std::string& b) { b[10] = 0, b[11] = 0; }},
        {"no field terminator", [](std::string& b) { std::memset(b.data() + 32, 'A', std::size_t(b.size() - 40)); }},
        {"field wider than the record", [](std::string& b) { b[32 + 16] = char(200); }},
        {"memo field of width 7", [](std::string& b) { b[64 + 16] = 7; }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.damage(bytes);
        WriteFile(Path("bad.dbf"), bytes);
        // The intact memo file is put beside each damaged table, so that the open fails because of
        // the damage and not for want of a memo file.
        std::filesystem::copy_file(Path("good.fpt"), Path("bad.fpt"),
                                   std::filesystem::copy_options::overwrite_existing);
        Data4 data(code);
        int rc = data.Open(Path("bad"));
        EXPECT_EQ(e4data, rc);
        EXPECT_EQ(e4data, code.ErrorCode());
    }
    // A memo reference beyond the memo file reads as empty with an error recorded.
    std::string bytes = good;
    std::uint16_t headerLength = std::uint16_t(std::uint8_t(bytes[8]) | (std::uint8_t(bytes[9]) << 8));
    // In the record, the deletion mark and the 10 bytes of NAME come before the 4-byte memo
    // reference. Setting its first and last byte makes a block number of at least 0x7F00007F, far
    // past the end. Open and Go still succeed; the error appears only when the memo is read.
    bytes[headerLength + 1 + 10] = char(0x7F);
    bytes[headerLength + 1 + 13] = char(0x7F);
    WriteFile(Path("bad.dbf"), bytes);
    Data4 data(code);
    ASSERT_EQ(0, data.Open(Path("bad")));
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ("", data.Field("NOTES").Str());
    EXPECT_EQ(e4memoCorrupt, code.ErrorCode());
}

TEST_F(TableTest, ErrorsAreLoggedAndReported)
{
    code.logFolder = dir.path();
    std::vector<int> reported;
    // The callback keeps a reference to the local vector. The table is declared after it and so is
    // destroyed first, while the vector still exists.
    code.errorCallback = [&](int c, int, const std::string&, const std::string&) { reported.push_back(c); };
    Data4 data(code);
    EXPECT_EQ(e4open, data.Open(Path("missing")));
    code.errOpen = false;
    EXPECT_EQ(r4noOpen, data.Open(Path("missing")));
    // The second failed open returns r4noOpen and does not reach the callback, so the list still
    // has one entry.
    EXPECT_EQ(std::vector<int>{e4open}, reported);
    EXPECT_NE(std::string::npos, ReadFile(Path("C4.LOG")).find("-60"));
}

TEST_F(TableTest, TemporaryTablesVanishWhenClosed)
{
    Data4 data(code);
    // With an empty path the engine picks the file name itself, so the test has to ask for it with
    // FileName while the table is open.
    ASSERT_EQ(0, data.Create({}, {{"ID", 'B'}}, {{"ID_TAG", "ID", "", true}}));
    auto path = data.FileName();
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_EQ(0, data.AppendBlank());
    data.Close();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(TableTest, StructureChangeKeepsValuesByName)
{
    Data4 data(code);
    ASSERT_EQ(0, data.Create(Path("s"), {{"NAME", 'C', 10}, {"ID", 'B', 8, 0, true}}, {{"ID_TAG", "ID", "", true}}));
    for (const char* name : {"one", "two"}) {
        ASSERT_EQ(0, data.AppendBlank());
        data.Field("NAME").Assign(name);
    }
    data.Close();
    // The access mode is read when a table is opened, so it must be set before the Open whose
    // table is to be restructured.
    code.accessMode = OPEN4DENY_RW;
    ASSERT_EQ(0, data.Open(Path("s")));
    // Starts from the table's own field list and adds to it. Old columns keep their names, which
    // is how their values find their place in the new structure.
    auto fields = data.FieldInfo();
    fields.push_back({"RATING", 'I'});
    fields.push_back({"NOTES", 'M'});
    ASSERT_EQ(0, data.ModifyStructure(fields, {{"RATING", "RATING"}}));
    ASSERT_NE(nullptr, data.Tag("RATING"));
    ASSERT_EQ(0, data.Go(2));
    EXPECT_EQ("two", data.Field("NAME").Text());
    EXPECT_EQ(2, data.Field("ID").Int64());
    // The table had no memo column until now, so this also shows that the restructured table can
    // store memo texts.
    data.Field("NOTES").Assign("new memo");
    ASSERT_EQ(0, data.AppendBlank());
    EXPECT_EQ(3, data.Field("ID").Int64()); // numbering goes on
    EXPECT_EQ(0, data.Check());
}

} // namespace
