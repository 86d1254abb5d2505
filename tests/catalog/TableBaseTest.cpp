// Field access of the common table class: identifiers, text, date-times, filters and literals,
// and deleting and recalling rows.

#include "tests/catalog/CatalogTestSupport.h"

#include "catalog/storage/CDBProgress.h"
#include "catalog/storage/DBText.h"
#include "core/IniFile.h"
#include "platform/base/TimeConv.h"
#include "platform/xbase/Expr4.h"

#include <functional>

using namespace catalogtest;

namespace {

// Each test gets a new catalogue in its own temporary folder and a shared-mode connection to it,
// so rows added by one test are not seen by the next and identifiers can be predicted.
class TableBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateCatalog(folder());
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use the
        // connection without testing it again.
        ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    }
    fs::path folder() const { return temp.path() / "Catalog"; }
    CDBTableManager& Tables() { return *connection.GetCore().GetTableManager(); }
    // The cast is not checked at run time: ask here just for tables whose object really is a
    // CDBDeclaredTable.
    CDBDeclaredTable& Table(DBTable table) { return static_cast<CDBDeclaredTable&>(Tables().GetTable(table)); }

    // Members are destroyed in reverse order, so the connection goes before the folder its files
    // live in. Keep `temp` declared first.
    orquil::test::ScopedTempDir temp;
    CDBConnection connection;
};

// Builds a UTC time from calendar parts, with months and days counted from 1. The result of the
// conversion is not looked at, so pass real dates.
FILETIME Time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = WORD(year), t.wMonth = WORD(month), t.wDay = WORD(day);
    t.wHour = WORD(hour), t.wMinute = WORD(minute), t.wSecond = WORD(second), t.wMilliseconds = WORD(ms);
    FILETIME out{};
    SystemTimeToFileTime(&t, &out);
    return out;
}

TEST_F(TableBaseTest, TextLongerThanTheFieldIsCutAtAWholeCharacterAndReported)
{
    CDBDeclaredTable& types = Table(DBTable::FileType);
    struct Case {
        std::u16string text;
        int expected;
        std::u16string stored;
    } cases[] = {
        {u"Raw files", kDBSuccess, u"Raw files"},
        {std::u16string(40, u'x'), kDBSuccess, std::u16string(40, u'x')},
        // 39 ASCII bytes, then a two-byte character that does not fit the 40-byte field.
        {std::u16string(39, u'a') + u"é", kDBTextCut, std::u16string(39, u'a')},
    };
    for (const Case& c : cases) {
        int result = 0;
        // The lambda answers success whatever SetString said, so the row is kept in the cut case
        // too; `result` carries the field's own code out to the check below.
        ASSERT_EQ(kDBSuccess, types.AppendRow([&] {
            result = types.SetString("NAME", c.text);
            return kDBSuccess;
        }));
        EXPECT_EQ(c.expected, result);
        // GetString reads the current row, so this also relies on AppendRow leaving the table on
        // the row it added.
        EXPECT_EQ(c.stored, types.GetString("NAME"));
    }
    // An unknown field name is answered with a code of its own, distinct from kDBTextCut.
    EXPECT_EQ(kDBMissingArgument, types.SetString("NO_SUCH", u"x"));
}

TEST_F(TableBaseTest, EveryFieldIsFoundByItsNameAndNoOtherName)
{
    // Every table's every field, before and after the fields are looked at afresh, through the
    // look-up its kind takes; the other look-up, near names and unknown names find nothing.
    for (int pass = 0; pass < 2; ++pass) {
        for (int t = 0; t < int(DBTable::Count); ++t) {
            CDBTableBase& table = Tables().GetTable(DBTable(t));
            // Tables that this connection has not opened have no fields to walk and are passed
            // over.
            if (!table.IsOpen())
                continue;
            // The second pass repeats all look-ups after the maps are built again, which shows
            // that a rebuild neither loses a field nor leaves a pointer to an old one.
            if (pass == 1) {
                ASSERT_EQ(kDBSuccess, table.RebuildFieldMaps());
            }
            Data4& data = *table.GetDataHandle();
            for (int i = 0; i < data.NumFields(); ++i) {
                const std::string name = data.Field(i).Name();
                const bool memo = data.Field(i).IsMemo();
                SCOPED_TRACE(table.TableName() + "." + name);
                // Memo fields and plain fields have separate look-ups, so the kind must be known
                // before asking; the wrong look-up answers null for a name that exists.
                Field4* found = memo ? table.GetMemoField(name) : table.GetField(name);
                ASSERT_NE(nullptr, found);
                EXPECT_EQ(name, found->Name());
                // Blanks around a name are ignored, and the padded name must give the very same
                // field object, not just one of the same name.
                EXPECT_EQ(found, memo ? table.GetMemoField(" " + name + "  ") : table.GetField(" " + name + "  "));
                EXPECT_EQ(nullptr, memo ? table.GetField(name) : table.GetMemoField(name));
                // For NAME the near names are NAMEX, NAM and XAME. A table may really have a field
                // so called, which is why a hit is accepted if the found field's own name is
                // exactly the one asked for.
                for (const std::string& near : {name + "X", name.substr(0, name.size() - 1), "X" + name.substr(1)}) {
                    Field4* other = table.GetField(near);
                    EXPECT_TRUE(!other || other->Name() == near) << near;
                }
            }
            // Empty and all-blank names count as unknown. They matter because trimming turns both
            // into an empty key.
            for (const char* unknown : {"", "   ", "NO_SUCH_FLD"}) {
                EXPECT_EQ(nullptr, table.GetField(unknown)) << unknown;
                EXPECT_EQ(nullptr, table.GetMemoField(unknown)) << unknown;
            }
        }
    }
    // The table's fields as the row writes and reads them.
    CDBDeclaredTable& types = Table(DBTable::FileType);
    ASSERT_EQ(kDBSuccess, types.AppendRow([&] { return types.SetString("NAME", u"Scans"); }));
    EXPECT_EQ(u"Scans", types.GetString("NAME"));
    EXPECT_EQ(u"Scans", types.GetString(" NAME "));
}

TEST_F(TableBaseTest, IdentifiersRoundHalfAwayFromZero)
{
    CDBDeclaredTable& joins = Table(DBTable::JoinCategoryAsset);
    // The last value is 2^53 - 1. Adding 0.5 to it in double arithmetic gives 9007199254740992, so
    // a conversion that adds a half and truncates would be off by one there, though it passes for
    // 2.5 and 2.4.
    struct Case {
        double stored;
        std::int64_t expected;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {9007199254740991.0, 9007199254740991LL}};
    for (const Case& c : cases) {
        ASSERT_EQ(kDBSuccess, joins.AppendRow([&] {
            // The value goes straight to the engine field as a double, because an integer setter
            // could not store the fraction. MapEngineResult turns the engine's code into the kind
            // AppendRow expects from its callback.
            return joins.MapEngineResult(joins.GetField("CAT_ID")->AssignDouble(c.stored));
        }));
        EXPECT_EQ(c.expected, joins.GetInt64("CAT_ID")) << c.stored;
    }
}

TEST_F(TableBaseTest, DateTimesKeepMillisecondsAndAreRangeChecked)
{
    std::string text;
    // The year 3000 is the last one accepted: the first instant of 3001 is refused, while the next
    // check takes a time on the last day of 3000.
    EXPECT_EQ(kDBDateOutOfRange, CDBTableBase::FormatDateTime(Time(3001, 1, 1), text));
    ASSERT_EQ(kDBSuccess, CDBTableBase::FormatDateTime(Time(3000, 12, 31, 23, 59, 58, 999), text));
    // The text is the date as eight digits followed directly by the time: 30001231, then
    // 23:59:58.999. There is no separator between them.
    EXPECT_EQ("3000123123:59:58.999", text);
    // A zero FILETIME stands for no date. It is written as zeros and not as 1 January 1601, the
    // day a FILETIME counts from.
    ASSERT_EQ(kDBSuccess, CDBTableBase::FormatDateTime(FILETIME{}, text));
    EXPECT_EQ("0000000000:00:00.000", text);

    CDBDeclaredTable& activity = Table(DBTable::JoinActivityAsset);
    // A leap day with odd milliseconds: a slip in the calendar arithmetic or a loss of the
    // fraction would make the time read back differ.
    const FILETIME when = Time(2024, 2, 29, 13, 14, 15, 678);
    ASSERT_EQ(kDBSuccess, activity.AppendRow([&] { return activity.SetDateTime("ACT_DATE", when); }));
    FILETIME back{};
    activity.GetDateTime("ACT_DATE", back);
    EXPECT_EQ(when, back);
    // The setter applies the same range check as FormatDateTime and hands its code on.
    EXPECT_EQ(kDBDateOutOfRange, activity.SetDateTime("ACT_DATE", Time(3001, 1, 1)));

    // The row's "TS" is stamped on write; a copy read back compares equal, an older one earlier.
    FILETIME stamp{};
    // A null field name selects the row's time stamp instead of a named field.
    activity.GetDateTime(nullptr, stamp);
    EXPECT_NE(FILETIME{}, stamp);
    EXPECT_EQ(0, activity.CompareTimestamp(stamp));
    EXPECT_EQ(-1, activity.CompareTimestamp(Time(2000, 1, 1)));
}

TEST(DBTextTest, ZeroPaddedNumbersReadAsPrintfWritesThem)
{
    // The join tables' index keys: whatever the value, the same text as "%0*lld".
    const std::int64_t values[] = {0, 7, 42, 1234567890, 99999999999999999, 123456789012345678, -1, -42,
                                   INT64_MAX, INT64_MIN};
    // The widths run from no padding to more than any value needs. INT64_MIN takes 20 characters
    // with its sign, so 19, 20 and 21 lie just below, at and above its length. It also has no
    // positive counterpart in 64 bits, so its digits can't be had by plain negation.
    for (int width : {0, 1, 10, 17, 19, 20, 21, 30}) {
        for (std::int64_t value : values) {
            // The text starts with an "x" to show that the function appends to what is there and
            // does not replace it.
            std::string ours = "x";
            AppendZeroPadded(ours, value, width);
            // The sign counts towards the width and stands before the zeros: -42 in width 10 is
            // -000000042. A number longer than the width is written whole.
            EXPECT_EQ("x" + DBPrintf("%0*lld", width, static_cast<long long>(value)), ours)
                << value << " in " << width;
        }
    }
}

TEST_F(TableBaseTest, CompareByPrecision)
{
    const FILETIME a = Time(2020, 5, 17, 10);
    const FILETIME b = Time(2020, 5, 17, 11);
    // The two times differ by one hour on the same day. Precision 2 ignores the hour and calls
    // them equal, precision 3 sees it, and precision 0 already tells 2021 from 2020.
    EXPECT_EQ(0, CDBTableBase::CompareByPrecision(a, b, 2));
    EXPECT_EQ(-1, CDBTableBase::CompareByPrecision(a, b, 3));
    EXPECT_EQ(1, CDBTableBase::CompareByPrecision(Time(2021, 1, 1), b, 0));
}

TEST_F(TableBaseTest, DateRangeFilters)
{
    std::string filter;
    // With no start given, the filter still has a lower bound, a strict "later than the year
    // 1000". A given start is inclusive instead, and a missing end adds no upper bound at all.
    CDBTableBase::BuildDateRangeFilter("EXIFDATE", FILETIME{}, Time(2020, 1, 2, 3, 4, 5, 6), filter);
    EXPECT_EQ("(EXIFDATE > DATETIME( 1000, 1, 1, 0, 0, 0, 0) .AND. EXIFDATE <= DATETIME( 2020, 1, 2, 3, 4, 5, 6))",
              filter);
    CDBTableBase::BuildDateRangeFilter("EXIFDATE", Time(2019, 12, 31), FILETIME{}, filter);
    EXPECT_EQ("EXIFDATE >= DATETIME( 2019, 12, 31, 0, 0, 0, 0)", filter);
    // The same string is used for the three calls, so the empty result shows that the function
    // replaces the old text. With both ends missing there is nothing to filter by.
    CDBTableBase::BuildDateRangeFilter("EXIFDATE", FILETIME{}, FILETIME{}, filter);
    EXPECT_EQ("", filter);
}

TEST_F(TableBaseTest, QuotedTextReadsBackAsTheSameText)
{
    CDBDeclaredTable& types = Table(DBTable::FileType);
    // Gives the expression a row to be evaluated on. It stays blank, since the literals name no
    // field.
    ASSERT_EQ(kDBSuccess, types.AppendRow([] { return kDBSuccess; }));
    // The texts have no quote, a pair of quotes, nothing but a quote, and a quote among characters
    // that take several bytes in UTF-8.
    for (const std::u16string& text : {u"plain", u"say \"cheese\"", u"\"", u"ünï \" cödé"}) {
        std::string literal;
        CDBTableBase::QuoteString(text, literal);
        orquil::xbase::Expr4 expr;
        // The literal is parsed and evaluated by the engine itself, not compared with an expected
        // spelling, so QuoteString may write quotes in any way the engine reads back.
        ASSERT_EQ(0, expr.Parse(*types.GetDataHandle(), literal)) << literal;
        orquil::xbase::Value value;
        ASSERT_EQ(0, expr.Evaluate(value)) << literal;
        EXPECT_EQ(orquil::text::Utf16ToUtf8(text), value.text) << literal;
    }
}

TEST_F(TableBaseTest, DeleteAndRecallByIdentifier)
{
    CDBDeclaredTable& keywords = Table(DBTable::Keyword);
    std::int64_t id = 0;
    ASSERT_EQ(kDBSuccess, keywords.AppendRow([&] { return keywords.SetString("NAME", u"sky"); }, &id));
    EXPECT_EQ(kDBSuccess, keywords.DeleteRecord(id));
    // A deleted row no longer counts as found, so deleting twice is told apart from deleting once.
    EXPECT_EQ(kDBNotFound, keywords.DeleteRecord(id));
    EXPECT_EQ(kDBReferenceMissing, keywords.RequireID("test", "KW_ID", id));
    // Recalling has to find the row although it is deleted, and the row comes back under the same
    // identifier, as the next check shows.
    EXPECT_EQ(kDBSuccess, keywords.RecallRecord(id));
    EXPECT_EQ(kDBSuccess, keywords.RequireID("test", "KW_ID", id));
    EXPECT_EQ(kDBNotFound, keywords.RecallRecord(id + 100));
}

TEST_F(TableBaseTest, AnIdentifierIsFoundAlikeByItsTextAndByItsNumber)
{
    CDBDeclaredTable& keywords = Table(DBTable::Keyword);
    // The three rows share one name on purpose: only their identifiers tell them apart.
    std::vector<std::int64_t> ids(3);
    for (std::int64_t& id : ids)
        ASSERT_EQ(kDBSuccess, keywords.AppendRow([&] { return keywords.SetString("NAME", u"sky"); }, &id));
    // Besides the neighbour, zero and a negative, the probes catch narrowing. 2^32 + ids[0] would
    // match the first row if cut to 32 bits, and 2^53 + 1 has no exact double, so the look-up by
    // double sees 2^53.
    const std::int64_t probes[] = {ids[0], ids[1], ids[2], ids[2] + 1, 0, -ids[0], std::int64_t(1) << 40,
                                   (std::int64_t(1) << 32) + ids[0], (std::int64_t(1) << 53) + 1, std::int64_t(1) << 62};
    for (const std::int64_t probe : probes) {
        SCOPED_TRACE(probe);
        const bool there = std::find(ids.begin(), ids.end(), probe) != ids.end();
        for (const bool byDouble : {false, true}) {
            // Starts as the opposite of the expected answer, so a FindByID that never wrote its
            // result would be noticed.
            bool found = !there;
            // A missing identifier is no error here: the call succeeds and `found` says no.
            // RequireID below turns the same absence into kDBReferenceMissing.
            EXPECT_EQ(kDBSuccess, keywords.FindByID(probe, found, byDouble));
            EXPECT_EQ(there, found) << byDouble;
        }
        EXPECT_EQ(there ? kDBSuccess : kDBReferenceMissing, keywords.RequireID("test", "KW_ID", probe));
    }
}

TEST_F(TableBaseTest, AReferenceCheckAnswersWhatTheFileHoldsWhereverTheTableStands)
{
    // Alone on the catalogue and beside another connection: the check of an ID leaves the table on
    // that row with the ID tag selected, and a row deleted since the table stood on it is missing.
    struct Case {
        const char* name;
        // Brings the table into the state under test. `id` is the row that is then checked,
        // `other` a live row added before it.
        std::function<void(CDBDeclaredTable&, std::int64_t id, std::int64_t other)> before;
        bool there;
    };
    const Case cases[] = {
        {"standing on it", [](CDBDeclaredTable& t, std::int64_t id, std::int64_t) {
             bool found = false;
             t.FindByID(id, found);
         }, true},
        {"standing on another row", [](CDBDeclaredTable& t, std::int64_t, std::int64_t other) {
             bool found = false;
             t.FindByID(other, found);
         }, true},
        {"just appended", [](CDBDeclaredTable&, std::int64_t, std::int64_t) {}, true},
        {"deleted while standing on it", [](CDBDeclaredTable& t, std::int64_t id, std::int64_t) {
             bool found = false;
             t.FindByID(id, found);
             t.DeleteRecord(id);
         }, false},
        {"deleted, then stood on by its number", [](CDBDeclaredTable& t, std::int64_t id, std::int64_t) {
             t.DeleteRecord(id);
             // Without a tag the table is in record order, so Bottom goes to the row added last,
             // the one just deleted, which the ID tag would not lead to.
             t.GetDataHandle()->TagSelect(nullptr);
             t.GetDataHandle()->Bottom();
         }, false},
        {"at the end", [](CDBDeclaredTable& t, std::int64_t, std::int64_t) {
             t.GetDataHandle()->Bottom();
             // One step past the last row leaves the table on no row, so the check must search and
             // can't compare with a current row.
             t.GetDataHandle()->Skip(1);
         }, true},
        {"packed away", [](CDBDeclaredTable& t, std::int64_t id, std::int64_t) {
             bool found = false;
             t.FindByID(id, found);
             t.DeleteRecord(id);
             // The row checked has the last record number. Packing takes it out of the file, so a
             // position remembered from before no longer names a row.
             t.GetDataHandle()->Go(t.GetDataHandle()->RecCount());
             t.GetDataHandle()->Pack();
         }, false},
    };
    // The fixture's own connection must end first, as the exclusive connections below need the
    // catalogue to themselves.
    connection.Disconnect();
    for (const int mode : {kDBAccessExclusive, kDBAccessShared}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == kDBAccessExclusive ? ", alone" : ", shared"));
            CDBConnection own;
            ASSERT_EQ(kDBSuccess, own.Connect(U16(folder()), mode));
            auto& keywords = static_cast<CDBDeclaredTable&>(own.GetCore().GetTableManager()->GetTable(DBTable::Keyword));
            std::int64_t other = 0, id = 0;
            ASSERT_EQ(kDBSuccess, keywords.AppendRow([&] { return keywords.SetString("NAME", u"sea"); }, &other));
            ASSERT_EQ(kDBSuccess, keywords.AppendRow([&] { return keywords.SetString("NAME", u"sky"); }, &id));
            c.before(keywords, id, other);
            // The expected code is the same in both modes. Whatever shortcut a lone connection may
            // take has to give the answer that the file gives.
            ASSERT_EQ(c.there ? kDBSuccess : kDBReferenceMissing, keywords.RequireID("test", "KW_ID", id));
            // Callers may read the row straight after a successful check, hence the tests of the
            // current row, the selected tag and the deletion mark.
            if (c.there) {
                EXPECT_EQ(id, keywords.GetInt64("KW_ID"));
                EXPECT_EQ(keywords.GetTag("ID_ND_TAG"), keywords.GetDataHandle()->TagSelected());
                EXPECT_FALSE(keywords.GetDataHandle()->Deleted());
            }
            // A failed check must not spoil the next one: the other row is still found from
            // whatever position the first call left.
            EXPECT_EQ(kDBSuccess, keywords.RequireID("test", "KW_ID", other));
            EXPECT_EQ(other, keywords.GetInt64("KW_ID"));
            // Clears the rows of this case, because the next one connects to the same catalogue
            // and adds its own pair.
            keywords.DeleteAllRecords();
        }
    }

    // Beside another connection, a row the other one deleted is missing though this one stands on it.
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    CDBConnection second;
    ASSERT_EQ(kDBSuccess, second.Connect(U16(folder()), kDBAccessShared));
    CDBDeclaredTable& keywords = Table(DBTable::Keyword);
    auto& theirs = static_cast<CDBDeclaredTable&>(second.GetCore().GetTableManager()->GetTable(DBTable::Keyword));
    std::int64_t id = 0;
    ASSERT_EQ(kDBSuccess, keywords.AppendRow([&] { return keywords.SetString("NAME", u"sky"); }, &id));
    ASSERT_EQ(kDBSuccess, keywords.RequireID("test", "KW_ID", id));
    // The first connection still stands on the row and read it while it was live, so RequireID
    // must not answer from what it read then.
    ASSERT_EQ(kDBSuccess, theirs.DeleteRecord(id));
    EXPECT_EQ(kDBReferenceMissing, keywords.RequireID("test", "KW_ID", id));
}

TEST_F(TableBaseTest, OpeningAMissingTable)
{
    CDBDeclaredTable& folders = Table(DBTable::Folder);
    // The connection has opened the table already, and opening it again is a success, not an
    // error.
    EXPECT_EQ(kDBSuccess, folders.OpenTable());
    // Closed first, so that the next call really has to look for the named file.
    folders.CloseTable();
    EXPECT_EQ(kDBTableMissing, folders.OpenTable("NoSuchTable"));
    // A failed open must not leave a new, empty table behind.
    EXPECT_FALSE(fs::exists(folder() / "NoSuchTable.dbf"));
    // An empty name that is passed explicitly is refused, unlike the call without an argument
    // above.
    EXPECT_EQ(kDBMissingArgument, folders.OpenTable(std::string()));
}

TEST_F(TableBaseTest, ExportWritesACopyAnOutsideOpenReads)
{
    CDBDeclaredTable& keywords = Table(DBTable::Keyword);
    ASSERT_EQ(kDBSuccess, keywords.AppendRow([&] { return keywords.SetString("NAME", u"sea"); }));
    const fs::path out = temp.path() / "Export";
    fs::create_directories(out);
    EXPECT_EQ(kDBSuccess, keywords.ExportTable(out, "", nullptr, false));
    EXPECT_EQ(kDBSuccess, Table(DBTable::Folder).ExportTable(out, "", nullptr, true));
    // The copies are opened with a bare engine session and not through a table manager, so they
    // must be complete as files.
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 copy(code);
    ASSERT_EQ(0, copy.Open(out / "Keyword.dbf"));
    EXPECT_EQ(1, copy.RecCount());
    orquil::xbase::Data4 empty(code);
    ASSERT_EQ(0, empty.Open(out / "Folder.dbf"));
    EXPECT_EQ(0, empty.RecCount());
    // The tag shows that the index came along, although the copy has no rows.
    EXPECT_NE(nullptr, empty.Tag("FR_PR_TAG"));
}

// An exported catalogue folder is a catalogue of its own: a table copied empty (no rows, or its
// structure only) numbers and stamps the rows added to it, as one copied with rows does.
TEST_F(TableBaseTest, TablesExportedEmptyNumberAndStampTheRowsAddedToTheCopy)
{
    const fs::path out = temp.path() / "Export";
    ASSERT_EQ(kDBSuccess, Tables().ExportCatalogFolder(0, out, 0, u"", u"", nullptr));
    connection.Disconnect();
    CDBConnection copy;
    ASSERT_EQ(kDBSuccess, copy.Connect(U16(out), kDBAccessShared));
    CDBTableManager& tables = *copy.GetCore().GetTableManager();
    // Keyword has no rows yet; the word table is always exported as its structure only.
    for (DBTable which : {DBTable::Keyword, DBTable::FTSWordTable}) {
        auto& table = static_cast<CDBDeclaredTable&>(tables.GetTable(which));
        SCOPED_TRACE(table.TableName());
        std::int64_t first = 0, second = 0;
        // The callbacks set no field, so the number and the stamp can come from the table alone.
        // Numbering in a copy without rows starts at 1.
        ASSERT_EQ(kDBSuccess, table.AppendRow([&] { return kDBSuccess; }, &first));
        ASSERT_EQ(kDBSuccess, table.AppendRow([&] { return kDBSuccess; }, &second));
        EXPECT_EQ(1, first);
        EXPECT_EQ(2, second);
        FILETIME stamp{};
        table.GetDateTime(nullptr, stamp);
        // The high half grows by one about every 429 seconds from 1601, so it is not zero for any
        // present-day stamp; the low half could be zero by chance.
        EXPECT_NE(0u, stamp.dwHighDateTime);
    }
}

TEST_F(TableBaseTest, MaintenanceOverAllTables)
{
    int reports = 0;
    // The callback counts the report and then answers true; the comma makes both fit in one
    // expression.
    CDBProgress progress([&](const std::u16string&, int) { return ++reports, true; });
    // The three runs share one progress object, so the count below is their sum, 85. Adding a
    // table or a report to any of them changes it.
    EXPECT_EQ(kDBSuccess, Tables().PackAllTables(1, &progress));
    EXPECT_EQ(kDBSuccess, Tables().CompressAllMemos(1, &progress));
    EXPECT_EQ(kDBSuccess, Tables().ReindexAllTables(1, &progress));
    EXPECT_TRUE(progress.IsDone());
    // The asset table's three operations also run over its five metadata sub-tables.
    EXPECT_EQ(28 + 1 + 9 + 1 + 30 + 1 + 3 * 5, reports);
}

TEST_F(TableBaseTest, ExportedCatalogueFolderConnectsWithItsRows)
{
    CDBDeclaredTable& keywords = Table(DBTable::Keyword);
    ASSERT_EQ(kDBSuccess, keywords.AppendRow([&] { return keywords.SetString("NAME", u"forest"); }));
    CDBDeclaredTable& activities = Table(DBTable::Activity);
    // A memo lives in a file beside the table, so this row shows that the export copies both files
    // and that the reference between them still holds.
    ASSERT_EQ(kDBSuccess, activities.AppendRow([&] { return activities.SetMemoString("ACT_INFO", u"imported"); }));
    const fs::path out = temp.path() / "Exported";
    int reports = 0;
    CDBProgress progress([&](const std::u16string&, int) { return ++reports, true; });
    ASSERT_EQ(kDBSuccess, Tables().ExportCatalogFolder(0, out, 0, u"/home/u/Documents", u"/home/u/Desktop", &progress));
    EXPECT_EQ(u"/home/u/Documents",
              orquil::ini::ReadString(u"ExportInfo", u"MyDocuments", U16(out / "ExportInfo.ini")).value_or(u""));
    EXPECT_EQ(u"/home/u/Desktop",
              orquil::ini::ReadString(u"ExportInfo", u"Desktop", U16(out / "ExportInfo.ini")).value_or(u""));
    EXPECT_TRUE(fs::exists(out / "AssetIPTC.dbf"));
    EXPECT_TRUE(fs::exists(out / "Thumb2.dbf"));
    // An exact count, 35 in all: a table added to the catalogue changes it.
    EXPECT_EQ(28 + 2 + 5, reports);

    CDBConnection exported;
    ASSERT_EQ(kDBSuccess, exported.Connect(U16(out), kDBAccessShared));
    CDBTableManager& tables = *exported.GetCore().GetTableManager();
    EXPECT_EQ(1, tables.GetTable(DBTable::Keyword).GetDataHandle()->RecCount());
    CDBTableBase& copied = tables.GetTable(DBTable::Activity);
    // A freshly connected table has to be placed on a row before a field is read.
    ASSERT_EQ(0, copied.GetDataHandle()->Top());
    EXPECT_EQ(u"imported", copied.GetMemoString("ACT_INFO"));

    // A count of selected assets without their IDs names nothing to export; the paths are written all the same.
    const fs::path partial = temp.path() / "Partial";
    EXPECT_EQ(kDBMissingArgument, Tables().ExportCatalogFolder(0, partial, 3, u"d", u"k", nullptr));
    EXPECT_TRUE(fs::exists(partial / "ExportInfo.ini"));
}

TEST_F(TableBaseTest, TemporaryTablesLiveInTheProgramsTemporaryFolderAndVanishWhenClosed)
{
    CDBTempIDTable ids(connection.GetCore());
    ASSERT_EQ(kDBSuccess, ids.DefineAndCreate(nullptr, 0));
    ASSERT_TRUE(ids.IsOpen());
    // Copied while the table is open, because the path is needed after CloseTable.
    const fs::path file = ids.GetDataHandle()->FileName();
    EXPECT_EQ(CatalogTempFolder(), file.parent_path());
    // Masking with perms::all compares the permission bits exactly: the owner has full access, and
    // group and others have none.
    EXPECT_EQ(fs::perms::owner_all, fs::status(CatalogTempFolder()).permissions() & fs::perms::all);
    // The second 5 must be refused, and the count of 2 below shows that the refused row is not
    // left in the table.
    struct Case {
        std::int64_t id;
        int expected;
    } cases[] = {{5, kDBSuccess}, {3, kDBSuccess}, {5, kDBNotUnique}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ids.AppendRow([&] { return ids.SetInt64("TEMPID", c.id); })) << c.id;
    EXPECT_EQ(2, ids.GetDataHandle()->RecCount());
    EXPECT_TRUE(fs::exists(file));
    ids.CloseTable();
    EXPECT_FALSE(fs::exists(file));
    // The catalogue folder holds nothing of it.
    EXPECT_FALSE(fs::exists(folder() / "TempID.dbf"));
}

TEST_F(TableBaseTest, CompactingThumbnailsDropsDeletedImagesAndTheirMemoSpace)
{
    CDBThumbTable& thumbs = *Tables().GetThumbTable(1);
    std::int64_t first = 0;
    // Each image is 4000 bytes of one letter, from 'a' for the first row to 'e' for the fifth, so
    // a memo attached to the wrong row can be recognised.
    for (int i = 0; i < 5; ++i) {
        std::int64_t id = 0;
        ASSERT_EQ(kDBSuccess, thumbs.AppendRow(
                                  [&] {
                                      thumbs.SetInt64("ASSET_ID", 100 + i);
                                      return thumbs.MapEngineResult(
                                          thumbs.GetMemoField("THUMBNAIL")->Assign(std::string(4000, char('a' + i))));
                                  },
                                  &id));
        if (i == 0)
            first = id;
    }
    // Relies on the five identifiers being consecutive. Deleting first to first + 2 leaves two
    // rows.
    for (std::int64_t id = first; id < first + 3; ++id)
        ASSERT_EQ(kDBSuccess, thumbs.DeleteRecord(id));
    // Measured after the deletions, so any shrinking seen later comes from the compaction and not
    // from DeleteRecord.
    const auto memoBefore = fs::file_size(folder() / "Thumb1.fpt");
    ASSERT_EQ(kDBSuccess, Tables().CompactThumbnails(0, nullptr));
    EXPECT_EQ(2, thumbs.GetDataHandle()->RecCount());
    EXPECT_LT(fs::file_size(folder() / "Thumb1.fpt"), memoBefore);
    bool found = false;
    // The fifth row now stands at another record number. Its identifier must still lead to it, and
    // its memo must still hold the letter 'e'.
    ASSERT_EQ(kDBSuccess, thumbs.FindByID(first + 4, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(4000, 'e'), thumbs.GetMemoField("THUMBNAIL")->Str());
}

} // namespace
