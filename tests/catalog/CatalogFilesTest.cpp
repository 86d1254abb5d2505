// A new catalogue: exactly its files, its version file, its default rows, and tables that an
// outside reader reads with the declared names, types and widths.

#include "catalog/storage/CatalogSchema.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <algorithm>
#include <set>

using namespace catalogtest;

namespace {

// Each test gets its own temporary directory and a newly created catalogue, because gtest builds a
// new fixture object and calls SetUp for every TEST_F. A test may therefore change or overwrite
// the catalogue without affecting the others.
class NewCatalogTest : public ::testing::Test {
protected:
    void SetUp() override { CreateCatalog(folder()); }
    fs::path folder() const { return temp.path() / "Catalog"; }

    // As a fixture member it outlives the connections, which are locals of the test bodies.
    orquil::test::ScopedTempDir temp;
};

// Lists direct entries by bare name without descending. A subdirectory counts too, so an
// unexpected one makes the comparison fail. The set removes the unspecified order of
// directory_iterator.
std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(NewCatalogTest, HoldsExactlyTheCatalogueFiles)
{
    std::set<std::string> expected = {"ver.bin"};
    // Tables with a memo file: each adds three names, so these 15 give 45. With the 20 two-file
    // tables below and ver.bin, 86 names are expected.
    const char* withMemo[] = {"Asset",           "SyncDevice", "JoinSyncDeviceAsset", "BackupRoot", "BackupUnit",
                              "JoinBackupAsset", "Activity",   "JoinActivityAsset",   "Thumb1",     "Thumb2",
                              "AssetExif",       "ExifImage",  "ExifGPS",             "AssetMedia", "AssetIPTC"};
    const char* withoutMemo[] = {"Folder",
                                 "FolderRoot",
                                 "Category",
                                 "CategoryRoot",
                                 "Keyword",
                                 "FileType",
                                 "AssetType",
                                 "JoinAssetTypeFileType",
                                 "ThumbDefn",
                                 "JoinCategoryAsset",
                                 "JoinKeywordAsset",
                                 "LookupValueItem",
                                 "FieldSetField",
                                 "FieldSetTable",
                                 "LookupList",
                                 "LookupListItem",
                                 "Config",
                                 "FTSWordTable",
                                 "JoinAssetFTSWordTable",
                                 "DateInfo"};
    for (const char* name : withMemo)
        for (const char* extension : {".dbf", ".cdx", ".fpt"})
            expected.insert(std::string(name) + extension);
    for (const char* name : withoutMemo)
        for (const char* extension : {".dbf", ".cdx"})
            expected.insert(std::string(name) + extension);
    // Set equality works both ways: a missing file fails, and so does a leftover or extra one. A
    // new table, or a first memo field in an old one, has to be entered in the lists above.
    EXPECT_EQ(expected, FilesIn(folder()));
}

TEST_F(NewCatalogTest, VersionFileIsOneElevenZero)
{
    // The length 12 is needed because the literal contains zero bytes; without it the string would
    // end after the first byte. The bytes are three little-endian 32-bit numbers: 1, 11 and 0.
    const std::string expected("\x01\0\0\0\x0B\0\0\0\0\0\0\0", 12);
    EXPECT_EQ(expected, ReadBytes(folder() / "ver.bin"));
}

TEST_F(NewCatalogTest, DefaultRows)
{
    CDBConnection connection;
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessExclusive));
    CDBTableManager& tables = *connection.GetCore().GetTableManager();

    CDBConfigRec config;
    ASSERT_EQ(kDBSuccess, tables.GetConfigTable().GetConfigRecord(config));
    EXPECT_EQ(1, config.MAJOR_VER);
    EXPECT_EQ(11, config.MINOR_VER);
    EXPECT_EQ(0, config.PATCH_VER);
    EXPECT_EQ(120, config.BKUP_N_DYS);
    EXPECT_EQ(0, config.BKUP_I_CNT);
    // Only asks that some date was stored; a zero FILETIME is the unset value.
    EXPECT_NE(FILETIME{}, config.BKUP_N_DT);
    // Reading the config record would not reveal a second row, so the count is checked separately.
    EXPECT_EQ(1, tables.GetConfigTable().GetDataHandle()->RecCount());
    EXPECT_EQ("1.11.0", tables.GetConfigTable().GetVersionText());

    // One asset type joined to the first of two file types.
    EXPECT_EQ(1, tables.GetAssetTypeTable().GetDataHandle()->RecCount());
    EXPECT_EQ(2, tables.GetFileTypeTable().GetDataHandle()->RecCount());
    CDBJoinAssetTypeFileTypeTable& joins = tables.GetJoinAssetTypeFileTypeTable();
    ASSERT_EQ(1, joins.GetDataHandle()->RecCount());
    // GetInt64 reads from the current record, so the table has to be positioned on its single row
    // first.
    ASSERT_EQ(0, joins.GetDataHandle()->Top());
    EXPECT_EQ(1, joins.GetInt64("FILE_TP_ID"));
    EXPECT_EQ(1, joins.GetInt64("ASST_TP_ID"));

    // Two default thumbnail definitions, each with its table.
    ASSERT_EQ(2, tables.GetThumbDefinitions().GetCount());
    // The numbers 1 and 2 correspond to the Thumb1 and Thumb2 files expected in
    // HoldsExactlyTheCatalogueFiles.
    EXPECT_NE(nullptr, tables.GetThumbTable(1));
    EXPECT_NE(nullptr, tables.GetThumbTable(2));
    EXPECT_TRUE(tables.GetThumbTable(1)->IsOpen());
}

TEST_F(NewCatalogTest, CreatingOverAnExistingCatalogueNeedsOverwrite)
{
    CDBConnection connection;
    // The last argument permits overwriting. The refusal is tried first, while the catalogue from
    // SetUp is still there; the same call with true must then succeed, and the Connect shows that
    // the replacement can be opened.
    EXPECT_EQ(kDBCatalogExists, connection.CreateCatalog(U16(folder()), false, false));
    EXPECT_EQ(kDBSuccess, connection.CreateCatalog(U16(folder()), false, true));
    EXPECT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
}

TEST_F(NewCatalogTest, OutsideReaderSeesDeclaredNamesTypesAndWidths)
{
    if (!orquil::test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    int status = 0;
    // A trial import: python exits with a nonzero status when the module is absent, which skips
    // the test instead of failing it.
    orquil::test::RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, &status);
    if (status != 0)
        GTEST_SKIP() << "python3-dbfread is not installed";

    // 28 of the 35 tables; the two Thumb tables and the Exif, media and IPTC tables are not
    // compared here.
    std::vector<const TableSchema*> tables = {&schema::Asset(),
                                              &schema::Folder(),
                                              &schema::FolderRoot(),
                                              &schema::Category(),
                                              &schema::CategoryRoot(),
                                              &schema::Keyword(),
                                              &schema::FileType(),
                                              &schema::AssetType(),
                                              &schema::JoinAssetTypeFileType(),
                                              &schema::ThumbDefn(),
                                              &schema::JoinCategoryAsset(),
                                              &schema::JoinKeywordAsset(),
                                              &schema::LookupValueItem(),
                                              &schema::FieldSetField(),
                                              &schema::FieldSetTable(),
                                              &schema::LookupList(),
                                              &schema::LookupListItem(),
                                              &schema::Config(),
                                              &schema::SyncDevice(),
                                              &schema::JoinSyncDeviceAsset(),
                                              &schema::BackupRoot(),
                                              &schema::BackupUnit(),
                                              &schema::JoinBackupAsset(),
                                              &schema::FTSWordTable(),
                                              &schema::JoinAssetFTSWordTable(),
                                              &schema::DateInfo(),
                                              &schema::Activity(),
                                              &schema::JoinActivityAsset()};
    // The comparison covers only listed tables, so an entry dropped by accident would otherwise go
    // unnoticed.
    ASSERT_EQ(28u, tables.size());
    // Prints one line per table in argument order. The [:-4] cuts off ".dbf", giving lines such as
    // "Folder:NAME C 780,...". With load=False the records are not loaded up front, as only the
    // header's field list matters.
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", R"(
import sys, dbfread
for path in sys.argv[1:]:
    t = dbfread.DBF(path, load=False, ignore_missing_memofile=True)
    print(path.rsplit('/', 1)[1][:-4] + ':' + ','.join('%s %s %d' % (f.name, f.type, f.length) for f in t.fields))
)"};
    std::string expected;
    // Translates a declared type to the letter the reader reports: '7' becomes T and 'X' becomes
    // M, others stay. So ("TS", '7', 8) gives "TS T 8".
    auto describe = [](const std::string& name, char type, int length) {
        const char stored = type == '7' ? 'T' : type == 'X' ? 'M' : type;
        return name + " " + stored + " " + std::to_string(length);
    };
    // One loop fills both the arguments and the expected text, which keeps their order the same.
    for (const TableSchema* table : tables) {
        argv.push_back((folder() / (table->name + ".dbf")).string());
        std::string line = table->name + ":";
        for (const auto& field : table->fields)
            line += describe(field.name, field.type, field.length) + ",";
        // The ID and TS columns are not among the schema's fields; they are expected last in every
        // table, in this order. The final newline matches the one print adds.
        line += describe(table->idField, 'B', 8) + "," + describe("TS", '7', 8) + "\n";
        expected += line;
    }
    const std::string out = orquil::test::RunProgram(argv, &status);
    ASSERT_EQ(0, status) << out;
    EXPECT_EQ(expected, out);
    // Two widths named outright, so a wrong declaration cannot hide behind the schema.
    EXPECT_NE(std::string::npos, out.find("Folder:NAME C 780,"));
    // The match also fixes NAME as the first column, directly after the colon, and the comma ends
    // the number so that a longer width cannot match.
    EXPECT_NE(std::string::npos, out.find("Asset:NAME C 781,"));
}

} // namespace
