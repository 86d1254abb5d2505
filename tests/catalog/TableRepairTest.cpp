// Damaged or busy tables: header counts, lost indexes, headers that cannot be repaired, tables held
// by another process, and engine failures of whole-table operations.

#include "tests/catalog/CatalogTestSupport.h"

#include "platform/xbase/Format.h"

using namespace catalogtest;

namespace {

class RepairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateCatalog(folder());
        ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessExclusive));
        for (const char* name : {"one", "two", "three"})
            ASSERT_EQ(kDBSuccess, Folders().AppendRow([&] { return Folders().SetString("NAME", U16(name)); }));
        connection.Disconnect();
    }
    fs::path folder() const { return temp.path() / "Catalog"; }
    fs::path table(const char* name) const { return folder() / name; }
    CDBTableManager& Tables() { return *connection.GetCore().GetTableManager(); }
    CDBDeclaredTable& Folders() { return static_cast<CDBDeclaredTable&>(Tables().GetTable(DBTable::Folder)); }
    orquil::xbase::format::DbfHeader Header(const char* name)
    {
        orquil::xbase::format::DbfHeader header{};
        const std::string bytes = ReadBytes(table(name));
        std::memcpy(&header, bytes.data(), sizeof header);
        return header;
    }

    orquil::test::ScopedTempDir temp;
    CDBConnection connection;
    std::vector<std::string> traces;
};

TEST_F(RepairTest, WrongRecordCountIsRepairedOnOpen)
{
    PatchValue<std::uint32_t>(table("Folder.dbf"), 4, 10);
    std::string bytes = ReadBytes(table("Folder.dbf"));
    orquil::test::WriteFile(table("Folder.dbf"), bytes + "partial");

    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    EXPECT_EQ(3, Folders().GetDataHandle()->RecCount());
    const auto header = Header("Folder.dbf");
    EXPECT_EQ(3u, header.recordCount);
    EXPECT_LE(fs::file_size(table("Folder.dbf")), header.headerLength + 3u * header.recordLength + 1);
}

TEST_F(RepairTest, HeaderRepairCases)
{
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessExclusive));
    Folders().CloseTable();
    const auto good = Header("Folder.dbf");
    const std::string original = ReadBytes(table("Folder.dbf"));
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        int size;
        int expected;
    } cases[] = {
        {"count too high", 4, 9, 4, kDBSuccess},
        {"record length 0", 10, 0, 2, kDBRepairFailed},
        {"header longer than the file", 8, 0xFFF0, 2, kDBRepairFailed},
        {"header shorter than its own 32 bytes", 8, 20, 2, kDBRepairFailed},
    };
    for (const Case& c : cases) {
        orquil::test::WriteFile(table("Folder.dbf"), original);
        PatchBytes(table("Folder.dbf"), c.offset, &c.value, std::size_t(c.size));
        const std::string before = ReadBytes(table("Folder.dbf"));
        EXPECT_EQ(c.expected, Folders().FixDBFHeader(table("Folder.dbf"))) << c.what;
        const std::string after = ReadBytes(table("Folder.dbf"));
        if (c.expected == kDBSuccess) {
            EXPECT_EQ(3u, Header("Folder.dbf").recordCount) << c.what;
            EXPECT_EQ(good.headerLength + 3u * good.recordLength, after.size()) << c.what;
        } else {
            EXPECT_EQ(before, after) << c.what;
        }
    }
}

TEST_F(RepairTest, UnrepairableHeaderFailsTheOpenAndLeavesTheFile)
{
    PatchValue<std::uint16_t>(table("Folder.dbf"), 10, 0);
    const std::string before = ReadBytes(table("Folder.dbf"));
    EXPECT_EQ(kDBEngineError, connection.Connect(U16(folder()), kDBAccessShared));
    EXPECT_EQ(before, ReadBytes(table("Folder.dbf")));
}

TEST_F(RepairTest, ReadOnlyModeRepairsNothing)
{
    PatchValue<std::uint16_t>(table("Folder.dbf"), 8, 0xFFF0);
    const std::string before = ReadBytes(table("Folder.dbf"));
    EXPECT_EQ(kDBEngineError, connection.Connect(U16(folder()), kDBAccessReadOnly));
    EXPECT_EQ(before, ReadBytes(table("Folder.dbf")));
}

TEST_F(RepairTest, LostIndexIsRebuiltWithTheClassTagsAndTheStandardTags)
{
    fs::remove(table("Folder.cdx"));
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    std::set<std::string> names;
    for (orquil::xbase::Tag4* tag : Folders().GetDataHandle()->Tags())
        names.insert(tag->Name());
    EXPECT_EQ((std::set<std::string>{"NAME_TAG", "FR_IT_TAG", "PRID_TAG", "FR_PR_TAG", "ID_TAG", "ID_ND_TAG"}), names);
    EXPECT_TRUE(Folders().GetTag("ID_ND_TAG")->Unique());
    EXPECT_EQ(".NOT. DELETED()", Folders().GetTag("ID_ND_TAG")->Filter());
    bool found = false;
    EXPECT_EQ(kDBSuccess, Folders().FindByID(2, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(u"two", Folders().GetString("NAME"));
}

TEST_F(RepairTest, DuplicateIdentifiersOfDeletedRowsArePackedBeforeTheRebuild)
{
    {
        orquil::xbase::Code4 code;
        code.autoOpen = false;
        orquil::xbase::Data4 data(code);
        ASSERT_EQ(0, data.Open(table("Folder.dbf")));
        data.SetAutoIncrement(false);
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        ASSERT_EQ(0, data.Field("FOLDER_ID").AssignDouble(2));
        ASSERT_EQ(0, data.Field("NAME").Assign("stale copy"));
        ASSERT_EQ(0, data.Append());
        ASSERT_EQ(0, data.Go(2));
        data.Delete();
        ASSERT_EQ(0, data.Write());
        data.Close();
    }
    fs::remove(table("Folder.cdx"));
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    EXPECT_EQ(3, Folders().GetDataHandle()->RecCount());
    bool found = false;
    EXPECT_EQ(kDBSuccess, Folders().FindByID(2, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(u"stale copy", Folders().GetString("NAME"));
}

TEST_F(RepairTest, TableHeldByAnotherProcess)
{
    TableHolder holder(table("FolderRoot.dbf"));
    ASSERT_TRUE(holder.Held());
    connection.SetTraceSink([&](const std::u16string&, const std::u16string& message, const std::u16string&) {
        traces.push_back(orquil::text::Utf16ToUtf8(message));
    });
    EXPECT_EQ(kDBBusyAtConnect, connection.Connect(U16(folder()), kDBAccessShared));
    const std::string expected = "Inaccessible Table (likely busy): " + table("FolderRoot.dbf").string();
    EXPECT_NE(traces.end(), std::find(traces.begin(), traces.end(), expected));

    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessExclusiveNoTables));
    CDBTableBase& roots = Tables().GetTable(DBTable::FolderRoot);
    EXPECT_EQ(kDBTableBusy, roots.OpenTable());
    EXPECT_EQ(kDBTableBusy, roots.FixDBFIsFileAccessible(table("FolderRoot.dbf")));
}

TEST_F(RepairTest, WholeTableOperationsAnswerLockedWhileAnotherProcessHoldsTheTable)
{
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    orquil::xbase::Code4 other;
    orquil::xbase::Data4 data(other);
    ASSERT_EQ(0, data.Open(table("Folder.dbf")));
    ASSERT_EQ(0, data.LockAll());
    EXPECT_EQ(kDBLocked, Folders().PackTable(0, nullptr));
    EXPECT_EQ(kDBLocked, Folders().CompressMemo(0, nullptr));
    data.Close();
    EXPECT_EQ(kDBSuccess, Folders().PackTable(0, nullptr));
}

TEST_F(RepairTest, EngineFailureOfMemoCompactionIsReturned)
{
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessExclusive));
    auto& activities = static_cast<CDBDeclaredTable&>(Tables().GetTable(DBTable::Activity));
    ASSERT_EQ(kDBSuccess, activities.AppendRow([&] { return activities.SetMemoString("ACT_INFO", u"details"); }));
    connection.Disconnect();

    // The memo reference of the row points far beyond the memo file.
    const auto header = Header("Activity.dbf");
    PatchValue<std::uint32_t>(table("Activity.dbf"), header.headerLength + 1 + 4 + 40 + 255, 0x00FFFFFF);
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessExclusive));
    const std::string memo = ReadBytes(table("Activity.fpt"));
    EXPECT_EQ(kDBEngineError, Tables().GetTable(DBTable::Activity).CompressMemo(0, nullptr));
    EXPECT_EQ(memo, ReadBytes(table("Activity.fpt")));
}

} // namespace
