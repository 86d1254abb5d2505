// Rebuilding a table from another and merging another catalogue's table through the merge hooks.

#include "catalog/storage/CDBInterfaceBase.h"
#include "catalog/storage/CDBProgress.h"
#include "tests/catalog/CatalogTestSupport.h"

using namespace catalogtest;

namespace {

/// Keywords matched by name: a merge adds the new names and rewrites the known ones.
class NameMergedKeywords : public CDBDeclaredTable {
public:
    // The base class gets the plain Keyword schema, so the table on disk is the catalogue's own;
    // only the three merge hooks below are special.
    explicit NameMergedKeywords(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::Keyword()) {}

    // sourceId is filled on each call, existingId only on a match, so existingId means something
    // only once found is true. The source name is read once, before the walk over this table
    // starts.
    int MatchMergeRecord(CDBTableBase& source, bool& found, std::int64_t& sourceId, std::int64_t& existingId) override
    {
        sourceId = source.GetInt64("KW_ID");
        const std::u16string name = source.GetString("NAME");
        found = false;
        // Returning kDBSuccess keeps the walk going to the last live row, so the test of found is
        // what lets the first match stand when two rows share a name.
        return ForEachLiveRow([&] {
            if (!found && GetString("NAME") == name) {
                found = true;
                existingId = GetInt64("KW_ID");
            }
            return kDBSuccess;
        });
    }
    // A refused row returns before AppendRow and leaves newId as it was. An appended row takes the
    // name alone; the source's ATTRIBS is not copied.
    int AppendMergedRecord(CDBTableBase& source, std::int64_t& newId, int) override
    {
        if (source.GetInt("ATTRIBS") < 0)
            return kDBNotTaken;
        return AppendRow([&] { return SetString("NAME", source.GetString("NAME")); }, &newId);
    }
    // FindByID makes the row current first, because the lock is taken on the current record
    // number. WriteRecord runs before UnlockTable, which is handed its code so that the lock is
    // given back whether or not the write worked.
    int UpdateMergedRecord(CDBTableBase& source, std::int64_t existingId, int) override
    {
        // Counted before the lookup, so a call for a row that is gone counts too.
        ++updates;
        bool found = false;
        FindByID(existingId, found);
        if (!found)
            return kDBNotFound;
        LockRecord(GetDataHandle()->RecNo());
        SetInt("ATTRIBS", source.GetInt("ATTRIBS"));
        return UnlockTable(WriteRecord());
    }
    int updates = 0;
};

class WholeTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateCatalog(temp.path() / "A");
        CreateCatalog(temp.path() / "B");
        ASSERT_EQ(kDBSuccess, target.Connect(U16(temp.path() / "A"), kDBAccessExclusive));
        ASSERT_EQ(kDBSuccess, source.Connect(U16(temp.path() / "B"), kDBAccessExclusive));
    }
    CDBDeclaredTable& Keywords(CDBConnection& connection)
    {
        return static_cast<CDBDeclaredTable&>(connection.GetCore().GetTableManager()->GetTable(DBTable::Keyword));
    }
    void AddKeyword(CDBConnection& connection, const char16_t* name, int attributes = 0)
    {
        CDBDeclaredTable& table = Keywords(connection);
        ASSERT_EQ(kDBSuccess, table.AppendRow([&] {
            table.SetInt("ATTRIBS", attributes);
            return table.SetString("NAME", name);
        }));
    }

    orquil::test::ScopedTempDir temp;
    CDBConnection target;
    CDBConnection source;
};

TEST_F(WholeTableTest, RebuildFromAnEmptySourceLeavesAnEmptyTableNumberingFromOne)
{
    AddKeyword(target, u"old");
    AddKeyword(target, u"older");
    CDBDeclaredTable& table = Keywords(target);
    // The two old rows give way to the empty source, and the counter has to go back to 1 with
    // them, or the next keyword would be numbered 3.
    ASSERT_EQ(kDBSuccess, table.RebuildFrom(Keywords(source), 1, nullptr));
    EXPECT_EQ(0, table.GetDataHandle()->RecCount());
    EXPECT_EQ(1, table.GetDataHandle()->AutoIncrementNext());
    // Rows added afterwards are numbered again.
    std::int64_t id = 0;
    ASSERT_EQ(kDBSuccess, table.AppendRow([&] { return table.SetString("NAME", u"new"); }, &id));
    EXPECT_EQ(1, id);
}

TEST_F(WholeTableTest, MergeAddsNewRowsMapsKnownOnesAndMarksRowsNotTaken)
{
    AddKeyword(target, u"sky", 1);
    AddKeyword(source, u"sea", 2);   // source id 1: new
    AddKeyword(source, u"sky", 9);   // source id 2: known as target id 1
    AddKeyword(source, u"lava", -1); // source id 3: refused
    Keywords(target).CloseTable();   // the connection holds its tables exclusively
    NameMergedKeywords merged(target.GetCore());
    ASSERT_EQ(kDBSuccess, merged.OpenTable());

    // Bit 0: known rows are never changed, but still mapped.
    ASSERT_EQ(kDBSuccess, merged.MergeFrom(Keywords(source), 1, nullptr));
    EXPECT_EQ(0, merged.updates);
    // sky is target row 1, so sea is appended as 2; lava stays in the map as -1 instead of being
    // absent.
    EXPECT_EQ((std::map<std::int64_t, std::int64_t>{{1, 2}, {2, 1}, {3, -1}}), merged.IdMap());
    bool found = false;
    merged.FindByID(1, found);
    EXPECT_EQ(1, merged.GetInt("ATTRIBS"));

    // sea is in the target since the first merge, so both names match now: two updates, and sky's
    // ATTRIBS goes from 1 to 9.
    ASSERT_EQ(kDBSuccess, merged.MergeFrom(Keywords(source), 0, nullptr));
    EXPECT_EQ(2, merged.updates);
    merged.FindByID(1, found);
    EXPECT_EQ(9, merged.GetInt("ATTRIBS"));

    int asked = 0;
    // The comma expression counts the question and then answers false, which cancels. One question
    // in all shows that the merge stops at the first such answer.
    CDBProgress cancel([&](const std::u16string&, int) { return ++asked, false; });
    EXPECT_EQ(kDBCancelled, merged.MergeFrom(Keywords(source), 0, &cancel));
    EXPECT_EQ(1, asked);
}

TEST_F(WholeTableTest, ConvertersKeepTheirIdentifiers)
{
    CDBInterfaceBase base(target.GetCore());
    EXPECT_EQ(kDBSuccess, base.DisableAutoNumberingFor(9));
    EXPECT_EQ(kDBSuccess, base.DisableAutoNumberingFor(42));
    CDBDeclaredTable& table = Keywords(target);
    std::int64_t id = 0;
    // KW_ID is given by the row itself; 500 coming back in id shows that no number was drawn over
    // it.
    ASSERT_EQ(kDBSuccess, table.AppendRow(
                              [&] {
                                  table.SetString("NAME", u"kept");
                                  return table.SetInt64("KW_ID", 500);
                              },
                              &id));
    EXPECT_EQ(500, id);
}

} // namespace
