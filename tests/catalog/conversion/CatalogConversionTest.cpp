// Conversion of older catalogues made on our own engine: the schema checks of the version codes,
// the arguments the entry refuses, and a catalogue of schema 1.11 converted whole into a fresh one
// with its identifiers, trees and joins, its old folder left byte for byte as it was.

#include "catalog/conversion/CDBConverter.h"
#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/tables/CDBAssetTable.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "tests/support/TestSupport.h"
#include "platform/xbase/Code4.h"
#include "platform/xbase/Data4.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <thread>

using namespace catalogtest;
namespace bits = assetbits;

namespace {

/// Rewrites a table of an old catalogue without the named columns, as an older schema had it.
void DropColumns(const fs::path& table, const std::vector<std::string_view>& names)
{
    // Opened for this program alone, since ModifyStructure below replaces the layout of the whole
    // table.
    orquil::xbase::Code4 code;
    code.accessMode = orquil::xbase::OPEN4DENY_RW;
    orquil::xbase::Data4 data(code);
    ASSERT_EQ(0, data.Open(table));
    std::vector<orquil::xbase::Field4Info> fields = data.FieldInfo();
    // Names are compared whole, and one that the table does not have is passed over without a
    // failure. The columns that stay keep their order.
    std::erase_if(fields, [&](const orquil::xbase::Field4Info& field) {
        return std::find(names.begin(), names.end(), field.name) != names.end();
    });
    ASSERT_EQ(0, data.ModifyStructure(fields));
    data.Close();
}

/// Appends one row to a table of an old catalogue, filled by fill; deleted when asked.
void AppendOldRow(const fs::path& table, const std::function<void(orquil::xbase::Data4&)>& fill, bool deleted = false)
{
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 data(code);
    ASSERT_EQ(0, data.Open(table));
    // The rows bring their own identifiers. With automatic numbering left on, the engine could
    // replace them, and a row meant to have identifier 0 could not be made.
    data.SetAutoIncrement(false);
    // The order matters: AppendStart opens the new record, Blank clears it so that columns fill
    // does not set are empty, and Append stores it. The deletion mark is set before Append, so a
    // deleted row arrives in the table already deleted.
    ASSERT_EQ(0, data.AppendStart(false));
    data.Blank();
    fill(data);
    if (deleted)
        data.Delete();
    ASSERT_EQ(0, data.Append());
    data.Close();
}

/// Makes a table of an old catalogue with these columns and rows (each row: values by column,
/// numbers and logicals as their text).
void MakeOldTable(const fs::path& path, const std::vector<orquil::xbase::Field4Info>& fields,
                  const std::vector<std::vector<std::string>>& rows)
{
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 data(code);
    ASSERT_EQ(0, data.Create(path, fields));
    for (const auto& row : rows) {
        ASSERT_EQ(0, data.AppendStart(false));
        data.Blank();
        // The loop ends with the shorter of the two lists, so a row may leave out its last
        // columns, which then stay blank from the call above. The column name is added to the
        // message because the values are plain texts and one of the wrong kind fails here.
        for (std::size_t i = 0; i < row.size() && i < fields.size(); ++i)
            ASSERT_EQ(0, data.Field(static_cast<int>(i)).Assign(row[i])) << fields[i].name;
        ASSERT_EQ(0, data.Append());
    }
    data.Close();
}

/// Gives a table a _NullFlags column, as tables of other writers have: the named columns become
/// nullable, and each (record number, column) listed is null. The cells keep their bytes (blanks
/// of a blanked row, as those writers leave them).
void MakeColumnsNullable(const fs::path& path, const std::vector<std::string>& names,
                         const std::set<std::pair<long, std::string>>& nulls)
{
    // Works on the bytes of the closed file, not through the engine: reads the header, marks the
    // columns, puts one more column descriptor behind the last, then copies the records with their
    // null bits added at the end. The table must not be open meanwhile, as the file is written
    // anew as a whole.
    std::string table = ReadBytes(path);
    // Reads two bytes, low one first. The cast to an unsigned byte comes before the widening; a
    // byte of 0x80 or more would otherwise turn negative where char is signed and spoil the upper
    // bits.
    auto le16 = [&](std::size_t at) {
        return std::size_t(std::uint8_t(table[at])) | std::size_t(std::uint8_t(table[at + 1])) << 8;
    };
    // The record count takes four bytes, so it is put together from two halves; the shift binds
    // tighter than the or. The lengths of header and record follow as two bytes each.
    const std::size_t count = le16(4) | le16(6) << 16, headerLength = le16(8), recordLength = le16(10);
    std::map<std::string, int> bitOf;
    std::size_t at = 32;
    // Column descriptors are 32 bytes each from offset 32 up to a carriage return. When the loop
    // ends, at stands on that mark, which is where the new descriptor has to go in.
    for (; at < headerLength && table[at] != '\r'; at += 32) {
        // A name may fill its 11 bytes without a closing zero, hence the bounded length.
        const std::string name(table.data() + at, ::strnlen(table.data() + at, 11));
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            table[at + 18] = char(table[at + 18] | 0x02);
            // Bits are dealt out in the order of the columns in the table, not of the names given:
            // the first nullable column met gets bit 0, the next bit 1. A reader of the flags
            // counts the same way, so the order in names has no effect.
            const int bit = int(bitOf.size());
            bitOf[name] = bit;
        }
    }
    // Fails when a name is not a column of the table, before anything is written.
    ASSERT_EQ(names.size(), bitOf.size());
    // Rounded up to whole bytes: six nullable columns need (6 + 7) / 8 = 1 byte, nine would need
    // 2.
    const std::size_t flagBytes = (bitOf.size() + 7) / 8;
    // The new column lies behind the last one, so its offset in the record is the old record
    // length, which already counts the deletion mark at the front. Its width is the number of flag
    // bytes.
    std::string descriptor(32, '\0');
    descriptor.replace(0, 10, "_NullFlags");
    descriptor[11] = '0';
    descriptor[12] = char(recordLength & 0xFF);
    descriptor[13] = char(recordLength >> 8);
    descriptor[16] = char(flagBytes);
    descriptor[18] = 0x05; // system, binary
    // The carriage return and whatever follows it in the header move back by 32 bytes; dropping
    // that rest would leave the header shorter than its new length says.
    std::string out = table.substr(0, at) + descriptor + table.substr(at, headerLength - at);
    const std::size_t newRecordLength = recordLength + flagBytes, newHeaderLength = headerLength + 32;
    out[8] = char(newHeaderLength & 0xFF);
    out[9] = char(newHeaderLength >> 8);
    out[10] = char(newRecordLength & 0xFF);
    out[11] = char(newRecordLength >> 8);
    // row counts from 0 but the nulls are listed by record number, which starts at 1, hence row +
    // 1 in the lookup below.
    for (std::size_t row = 0; row < count; ++row) {
        out += table.substr(headerLength + row * recordLength, recordLength);
        std::string flags(flagBytes, '\0');
        // The map is walked by name, yet the stored bit decides the place: bit 5 sets value 32 in
        // byte 0, bit 9 would set value 2 in byte 1.
        for (const auto& [name, bit] : bitOf)
            if (nulls.count({long(row + 1), name}))
                flags[std::size_t(bit / 8)] = char(flags[std::size_t(bit / 8)] | 1 << bit % 8);
        out += flags;
    }
    out += table.substr(headerLength + count * recordLength); // the end-of-file mark
    orquil::test::WriteFile(path, out);
}

/// Gives an old catalogue the local root 50 ("/media/photos") with its folder 60 ("Trip").
void AddOldRootAndFolder(const fs::path& old)
{
    // The folder row below names root 50, and the asset rows of the tests name folder 60, so these
    // numbers must stay as they are.
    AppendOldRow(old / "FolderRoot.dbf", [](orquil::xbase::Data4& data) {
        data.Field("FOLD_RT_ID").AssignInt64(50);
        data.Field("NAME").Assign("/media/photos");
        data.Field("ROOT_TYPE").Assign("Local");
    });
    AppendOldRow(old / "Folder.dbf", [](orquil::xbase::Data4& data) {
        data.Field("FOLDER_ID").AssignInt64(60);
        data.Field("FOLD_RT_ID").AssignInt64(50);
        data.Field("NAME").Assign("Trip");
    });
}

/// Visits every live row of a table of a folder.
void ForEachRow(const fs::path& table, const std::function<void(orquil::xbase::Data4&)>& visit)
{
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 data(code);
    ASSERT_EQ(0, data.Open(table));
    // Ends at the end of the table or at the first code other than 0. Deleted rows are passed
    // over, so the callers' counts are counts of live rows.
    for (int rc = data.Top(); rc == 0 && !data.Eof(); rc = data.Skip(1))
        if (!data.Deleted())
            visit(data);
    data.Close();
}

/// The rows of a table as an outside xBase reader (python3-dbfread) reads them: the columns'
/// texts decoded from the code page, trimmed, "|" between them, one line a row; empty when the
/// reader is not installed.
std::string OutsideReaderRows(const fs::path& table, const std::vector<std::string>& columns,
                              const std::string& codePage)
{
    // An empty answer means that the check cannot be made here, and callers then skip it. The
    // module is tried by itself first, so a missing one is told apart from a reader that fails on
    // the table.
    if (!orquil::test::HaveProgram("/usr/bin/python3"))
        return {};
    int status = 0;
    orquil::test::RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, &status);
    if (status != 0)
        return {};
    // With -c the program's own arguments start at sys.argv[1]: the table, the code page, then the
    // columns. Raw reading hands over the bytes of the cells undecoded, so the text is judged by
    // the code page given here and not by what the table's header says.
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", R"(
import sys, dbfread
path, page, columns = sys.argv[1], sys.argv[2], sys.argv[3:]
for row in dbfread.DBF(path, raw=True, ignore_missing_memofile=True):
    print('|'.join(row[c].decode(page).rstrip() for c in columns))
)",
                                     table.string(), codePage};
    argv.insert(argv.end(), columns.begin(), columns.end());
    const std::string out = orquil::test::RunProgram(argv, &status);
    // From here on a failure is a finding: the reader is there, so a table it cannot read fails
    // the test.
    EXPECT_EQ(0, status) << out;
    return out;
}

/// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    // Comparing two such maps shows a changed file as well as one added or removed. Subfolders are
    // not looked into.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadBytes(entry.path());
    return files;
}

// Sets up the converters and gives the tests two steps: MakeOld builds a catalogue and marks it as
// an older schema, Convert runs it into a fresh target and leaves that target's folder in
// lastTarget. The folders lie under temp, so a test may convert one old catalogue several times
// without one run seeing another's result.
class CatalogConversionTest : public ::testing::Test {
protected:
    void SetUp() override { InstallCatalogConverters(); }
    // The converter is set for the class as a whole, not for one connection, so it is taken out
    // again; otherwise it would still be there for tests that run later in the same program.
    void TearDown() override { CDBMaintenanceInterface::SetConverter({}); }

    /// An old catalogue of the schema: made by our engine, its Config row set back.
    fs::path MakeOld(const std::string& name, int major, int minor, const std::function<void(CDBConnection&)>& fill = {})
    {
        // The catalogue is made and filled in today's layout, and only its Config row says
        // otherwise. Tests that need the columns of the older schema take the later ones out
        // themselves afterwards.
        const fs::path folder = temp.path() / name;
        CreateCatalog(folder);
        if (fill) {
            CDBConnection connection;
            EXPECT_EQ(kDBSuccess, connection.Connect(U16(folder), kDBAccessExclusive));
            fill(connection);
            // Closed before the version is changed: the connection holds the catalogue
            // exclusively, and SetConfigVersion works on the same folder.
            connection.Disconnect();
        }
        SetConfigVersion(folder, major, minor);
        return folder;
    }
    int Convert(int code, const fs::path& old, bool skipDiscCheck = true)
    {
        CDBConnection target;
        const fs::path folder = temp.path() / ("Target" + std::to_string(++targets));
        // Each call makes a new target, Target1, Target2 and so on, so rows of an earlier run
        // cannot pass for results of this one.
        CreateCatalog(folder);
        EXPECT_EQ(kDBSuccess, target.Connect(U16(folder), kDBAccessExclusive));
        auto* face = static_cast<CDBMaintenanceInterface*>(target.GetInterface(DBEntity::Maintenance));
        // A connection without the maintenance interface gives -1, so that the caller's comparison
        // fails instead of a null pointer being used.
        const int rc = face ? face->ConvertDatabase(code, U16(old), skipDiscCheck, nullptr) : -1;
        // Disconnected before returning, since the tests open the same folder again, by a shared
        // connection or table by table.
        target.Disconnect();
        lastTarget = folder;
        return rc;
    }

    orquil::test::ScopedTempDir temp;
    int targets = 0;
    // Set whatever the result of the conversion was, and replaced by the next call to Convert.
    fs::path lastTarget;
};

TEST_F(CatalogConversionTest, EachCodeAcceptsOnlyItsSchema)
{
    struct Case {
        int code, major, minor, expected;
    };
    // Code 5, for example, takes schema 1.2: a catalogue of 1.0 is too old for it and one of 1.3
    // too new. The major number counts before the minor one, so code 20, which takes 1.11, finds
    // 2.11 newer and 0.11 older. Codes 0 and 21 stand for no schema and are refused although the
    // catalogue itself is good.
    const Case cases[] = {
        {4, 1, 2, kDBNewerVersion},  {5, 1, 0, kDBOlderVersion},  {9, 1, 6, kDBOlderVersion},
        {20, 1, 10, kDBOlderVersion}, {20, 2, 11, kDBNewerVersion}, {20, 0, 11, kDBOlderVersion},
        {4, 1, 0, kDBSuccess}, {16, 1, 9, kDBSuccess}, {5, 1, 3, kDBNewerVersion}, {8, 1, 3, kDBOlderVersion}, {9, 1, 5, kDBSuccess}, {13, 1, 8, kDBOlderVersion}, {0, 1, 11, kDBNotCatalog},
        {21, 1, 11, kDBNotCatalog},
    };
    for (const Case& c : cases) {
        // Code and version are both in the folder name because code 20 occurs with several
        // versions, and each case needs a folder of its own.
        const fs::path old = MakeOld("Old" + std::to_string(c.code) + "_" + std::to_string(c.major) + std::to_string(c.minor),
                                     c.major, c.minor);
        EXPECT_EQ(c.expected, Convert(c.code, old)) << c.code << " on " << c.major << "." << c.minor;
    }
    // Without a Config table nothing of the target is touched.
    const fs::path bare = temp.path() / "Bare";
    fs::create_directories(bare);
    EXPECT_EQ(kDBNotFound, Convert(20, bare));
}

// A root of type CD/DVD is enough to have the old catalogue refused. The check looks at the old
// side alone, so the same folder is used twice and converts once the check is skipped.
TEST_F(CatalogConversionTest, ADiscCatalogueIsRefusedUnlessAskedNotToLook)
{
    const fs::path old = MakeOld("Disc", 1, 11, [](CDBConnection& connection) {
        CDBTableManager& tables = *connection.GetCore().GetTableManager();
        auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
        auto& folders = static_cast<CDBFolderTable&>(tables.GetTable(DBTable::Folder));
        CDBFolderRootRec root;
        root.NAME = u"CD Holiday";
        root.DISC_ID = u"77";
        root.ROOT_TYPE = u"CD/DVD";
        std::int64_t top = 0;
        // A null pointer would do for the tests' purpose but the call takes the folder table too,
        // because a new root also gets its top folder, whose identifier comes back in top.
        EXPECT_EQ(kDBSuccess, roots.AddFolderRoot(&folders, &root, &top));
    });
    EXPECT_EQ(kDBDiscCatalog, Convert(20, old, false));
    EXPECT_EQ(kDBSuccess, Convert(20, old, true));
}

TEST_F(CatalogConversionTest, ASchema111CatalogueComesOverWithItsIdentifiersAndLeavesTheOldFolderAlone)
{
    // Times of the file and of the picture, in whole milliseconds as the columns keep them.
    static constexpr std::uint64_t kCreated = 128000000000000000ull + 1234560000ull, kTaken = 127900000000000000ull;
    // Filled while the old catalogue is made and compared after the conversion: the same numbers
    // must lead to the same asset and keyword on the other side.
    std::int64_t assetId = 0, keywordId = 0;
    const fs::path old = MakeOld("Old111", 1, 11, [&](CDBConnection& connection) {
        CDBTableManager& tables = *connection.GetCore().GetTableManager();
        auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
        auto& folders = static_cast<CDBFolderTable&>(tables.GetTable(DBTable::Folder));
        CDBFolderRootRec root;
        root.NAME = u"/media/photos";
        root.DISC_ID = u"D1";
        root.ROOT_TYPE = u"Local";
        std::int64_t top = 0;
        // AddFolderRoot also writes the new identifier into root.FOLD_RT_ID, which the folder
        // lookup below needs, so the two calls cannot change places.
        ASSERT_EQ(kDBSuccess, roots.AddFolderRoot(&folders, &root, &top));
        bool created = false;
        std::int64_t folder = 0;
        ASSERT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, u"2009/", true, false, created, folder,
                                                        &tables.GetAssetTable()));
        // Some rows first, deleted again, so that the kept identifiers are not the first ones.
        for (int i = 0; i < 3; ++i) {
            // Each round adds a row and deletes it again, which uses up a number. The real asset
            // therefore does not get the first identifier, and a conversion that numbered its rows
            // afresh would not find it under assetId.
            CDBAssetRec record;
            record.NAME = u"gap" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg";
            record.FOLDER_ID = folder;
            record.FILE_TP_ID = 2;
            for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
                record.SetBit(bit);
            ASSERT_EQ(kDBSuccess, tables.GetAssetTable().AddRecord(record));
            ASSERT_EQ(kDBSuccess, tables.GetAssetTable().DeleteRecord(record.ASSET_ID));
        }
        CDBAssetRec record;
        record.NAME = u"Café.jpg";
        record.FOLDER_ID = folder;
        record.FILE_TP_ID = 2;
        record.CAPTION = u"Été à Paris";
        record.RATING = 3;
        record.FTCREATED = orquil::time::FromTicks(kCreated);
        record.EXIFDATE = orquil::time::FromTicks(kTaken);
        for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID, bits::CAPTION, bits::RATING, bits::FTCREATED,
                        bits::EXIFDATE})
            record.SetBit(bit);
        ASSERT_EQ(kDBSuccess, tables.GetAssetTable().AddRecord(record));
        // AddRecord has put the new identifier into the record.
        assetId = record.ASSET_ID;
        auto& keywords = static_cast<CDBKeywordTable&>(tables.GetTable(DBTable::Keyword));
        ASSERT_EQ(kDBSuccess, keywords.FindOrAddKeyword(u"Paris", true, keywordId));
        ASSERT_EQ(kDBSuccess, static_cast<CDBJoinKeywordAssetTable&>(tables.GetTable(DBTable::JoinKeywordAsset))
                                  .AddJoins(keywordId, {assetId}));
    });
    // Taken after MakeOld has closed the catalogue and set its version, so any difference later
    // comes from the conversion.
    const auto before = Snapshot(old);

    ASSERT_EQ(kDBSuccess, Convert(20, old));
    EXPECT_EQ(before, Snapshot(old));

    CDBConnection converted;
    ASSERT_EQ(kDBSuccess, converted.Connect(U16(lastTarget), kDBAccessShared));
    CDBTableManager& tables = *converted.GetCore().GetTableManager();
    CDBAssetRec got;
    // The row is asked for by its old identifier. The mask lists the columns to be filled in got;
    // those left out of it prove nothing when read.
    ASSERT_EQ(kDBSuccess, tables.GetAssetTable().GetRecord(assetId, bits::Mask(bits::NAME) | bits::Mask(bits::CAPTION) | bits::Mask(bits::FOLDER_ID) |
                                                                        bits::Mask(bits::RATING) | bits::Mask(bits::HasKeywords) |
                                                                        bits::Mask(bits::FTCREATED) | bits::Mask(bits::EXIFDATE),
                                                           {}, got, true));
    EXPECT_EQ(u"Café.jpg", got.NAME);
    // In ticks of 100 ns the odd part of kCreated is 1,234,560,000, which is 123,456 ms: the time
    // ends in .456 of a second. A step that kept whole seconds would be caught here, while kTaken
    // has no fraction at all.
    EXPECT_EQ(kCreated, orquil::time::ToTicks(got.FTCREATED));
    EXPECT_EQ(kTaken, orquil::time::ToTicks(got.EXIFDATE));
    EXPECT_EQ(u"Été à Paris", got.CAPTION);
    EXPECT_EQ(3, got.RATING);
    // The record above never sets HasKeywords; it follows from the AddJoins call made in the old
    // catalogue.
    EXPECT_TRUE(got.HasKeywords);
    std::u16string keyword;
    EXPECT_EQ(kDBSuccess, static_cast<CDBKeywordTable&>(tables.GetTable(DBTable::Keyword)).GetKeywordText(keywordId, keyword));
    EXPECT_EQ(u"Paris", keyword);
    // New rows continue after the kept identifiers.
    CDBAssetRec added;
    // The target started out as a new catalogue, so its counter has to be moved past the highest
    // kept number. If it were left at the start, this row would ask for an identifier that may
    // already be taken.
    added.NAME = u"new.jpg";
    added.FOLDER_ID = got.FOLDER_ID;
    added.FILE_TP_ID = 2;
    for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
        added.SetBit(bit);
    ASSERT_EQ(kDBSuccess, tables.GetAssetTable().AddRecord(added));
    EXPECT_GT(added.ASSET_ID, assetId);
    converted.Disconnect();
}

TEST_F(CatalogConversionTest, RowsWithoutAModificationTimeAllTakeTheTimeOfTheConversion)
{
    // One time for the whole conversion, taken during it, stored as the catalogue stores a time; a
    // row that had one keeps it.
    const fs::path old = MakeOld("NoTimes", 1, 11);
    // Four rows, of which 13 alone has a time: 3,723,000 ms after midnight, 01:02:03. The macro is
    // needed because an ASSERT inside the helper leaves the helper and not the test.
    for (std::int64_t id = 11; id <= 14; ++id)
        ASSERT_NO_FATAL_FAILURE(AppendOldRow(old / "Asset.dbf", [&](orquil::xbase::Data4& data) {
            data.Field("ASSET_ID").AssignInt64(id);
            data.Field("NAME").Assign("IMG_" + std::to_string(id) + ".jpg");
            data.Field("FILE_TP_ID").AssignInt64(2);
            if (id == 13)
                data.Field("FTMODIFIED").AssignDateTime(2455123, 3723000);
        }));
    // The two clock readings enclose the run; the time given to the rows must lie between them.
    FILETIME before{}, after{};
    GetSystemTimeAsFileTime(&before);
    ASSERT_EQ(kDBSuccess, Convert(20, old));
    GetSystemTimeAsFileTime(&after);

    CDBConnection converted;
    ASSERT_EQ(kDBSuccess, converted.Connect(U16(lastTarget), kDBAccessShared));
    CDBAssetTable& assets = converted.GetCore().GetTableManager()->GetAssetTable();
    std::map<std::int64_t, std::uint64_t> modified;
    // Row 13 is left out here, as its time is checked by its stored day and milliseconds further
    // down.
    for (std::int64_t id : {11, 12, 14}) {
        CDBAssetRec got;
        ASSERT_EQ(kDBSuccess, assets.GetRecord(id, bits::Mask(bits::FTMODIFIED), {}, got, true)) << id;
        modified[id] = orquil::time::ToTicks(got.FTMODIFIED);
    }
    converted.Disconnect();
    std::map<std::int64_t, std::pair<std::int32_t, std::int32_t>> stored;
    // Read from the table directly, so that day and milliseconds are compared as they are stored,
    // without the conversion to ticks that GetRecord goes through.
    ForEachRow(lastTarget / "Asset.dbf", [&](orquil::xbase::Data4& data) {
        std::int32_t julian = 0, ms = 0;
        data.Field("FTMODIFIED").DateTime(julian, ms);
        stored[data.Field("ASSET_ID").Int64()] = {julian, ms};
    });
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{2455123, 3723000}), stored[13]);
    // Equality of the stored pair, not mere closeness: a clock read anew for each row could differ
    // between 11 and 14.
    EXPECT_EQ(stored[11], stored[12]);
    EXPECT_EQ(stored[11], stored[14]);
    // Whole seconds: the run's start, cut to its second, up to its end.
    constexpr std::uint64_t kSecond = 10000000;
    // The stored time has no fraction and can lie up to a second before the start. The integer
    // division cuts the start likewise: 25,000,000 ticks become 20,000,000. A comparison with the
    // uncut start would fail on most runs.
    EXPECT_GE(modified[11], orquil::time::ToTicks(before) / kSecond * kSecond);
    EXPECT_LE(modified[11], orquil::time::ToTicks(after));
}

// The same two asset rows are converted from three schemas. A good row and one with identifier 0
// are enough to tell a run that leaves the bad row out from one that ends with its code.
TEST_F(CatalogConversionTest, AnAssetRowThatCannotBeAddedEndsOnlyTheLaterSchemasRuns)
{
    // Schemas 1.0 and 1.2 leave such a row out and finish; from 1.3 on the run ends with its code.
    struct Case {
        int code, minor, result;
    };
    for (const Case& c : {Case{4, 0, kDBSuccess}, Case{5, 2, kDBSuccess}, Case{6, 3, kDBMissingArgument}}) {
        SCOPED_TRACE("schema 1." + std::to_string(c.minor));
        const fs::path old = MakeOld("BadRow" + std::to_string(c.minor), 1, c.minor);
        AddOldRootAndFolder(old);
        // Row 31 has all it needs; the other differs in its identifier 0, which is what cannot be
        // added.
        for (std::int64_t id : {31, 0})
            ASSERT_NO_FATAL_FAILURE(AppendOldRow(old / "Asset.dbf", [&](orquil::xbase::Data4& data) {
                data.Field("ASSET_ID").AssignInt64(id);
                data.Field("FOLDER_ID").AssignInt64(60);
                data.Field("NAME").Assign("IMG_" + std::to_string(id) + ".jpg");
                data.Field("FILE_TP_ID").AssignInt64(2);
            }));
        ASSERT_EQ(c.result, Convert(c.code, old));
        // A run that ended early promises nothing about the target's rows, so they are looked at
        // only after a success.
        if (c.result != kDBSuccess)
            continue;
        std::set<std::int64_t> ids;
        ForEachRow(lastTarget / "Asset.dbf", [&](orquil::xbase::Data4& row) { ids.insert(row.Field("ASSET_ID").Int64()); });
        EXPECT_EQ(std::set<std::int64_t>{31}, ids);
    }
}

TEST_F(CatalogConversionTest, Schema10RowsGoThroughTheOrdinaryAddWithItsChecksAndWords)
{
    // The oldest schema adds with the ordinary add: a row without a name, of a folder or file type
    // the catalogue lacks, or of a name already in its folder is left out; the texts become words.
    const fs::path old = MakeOld("Checked10", 1, 0);
    using D = orquil::xbase::Data4;
    AddOldRootAndFolder(old);
    struct Row {
        std::int64_t asset, folder, fileType;
        const char* name;
    };
    // Each row that must go breaks one rule: 32 repeats the name of 31 in folder 60, 33 names a
    // folder that is not there, 34 has no name, and 35 has an unknown file type. 36 comes last to
    // show that the rows after a refused one are still added.
    for (const Row& row : {Row{31, 60, 2, "a.jpg"}, Row{32, 60, 2, "a.jpg"}, Row{33, 999, 2, "b.jpg"},
                           Row{34, 60, 2, ""}, Row{35, 60, 999, "c.jpg"}, Row{36, 60, 2, "d.jpg"}})
        AppendOldRow(old / "Asset.dbf", [&](D& d) {
            d.Field("ASSET_ID").AssignInt64(row.asset);
            d.Field("FOLDER_ID").AssignInt64(row.folder);
            d.Field("FILE_TP_ID").AssignInt64(row.fileType);
            d.Field("NAME").Assign(row.name);
            // One caption is enough for the word check at the end, and it sits on a row that is
            // kept; on a refused row its words would not have to appear.
            d.Field("CAPTION").Assign(row.asset == 31 ? "Harbour lights" : "");
            d.Field("SIZE").AssignDouble(1000);
        });
    ASSERT_EQ(kDBSuccess, Convert(4, old));
    std::set<std::int64_t> ids;
    ForEachRow(lastTarget / "Asset.dbf", [&](D& row) { ids.insert(row.Field("ASSET_ID").Int64()); });
    EXPECT_EQ((std::set<std::int64_t>{31, 36}), ids);
    std::set<std::string> words;
    ForEachRow(lastTarget / "FTSWordTable.dbf", [&](D& row) {
        std::string word = row.Field("FTSWORD").Str();
        // Trims the padding of the column. For a word of blanks alone find_last_not_of gives npos,
        // and npos + 1 wraps to 0, so the whole text is erased.
        word.erase(word.find_last_not_of(' ') + 1);
        words.insert(word);
    });
    // The caption was "Harbour lights"; the words are kept in lower case, so the first one is
    // looked for as harbour.
    EXPECT_EQ(1u, words.count("harbour"));
    EXPECT_EQ(1u, words.count("lights"));
}

// Fixes the exact output of the asset conversion. The rows come from arithmetic on row and column
// numbers, without clock or chance, so each run builds the same old table. The steps are: fill the
// table, make some columns nullable, check that the engine sees the nulls, convert, blank out what
// changes from run to run, and hash the rest.
TEST_F(CatalogConversionTest, TheConvertedAssetTableKeepsItsBytes)
{
    // Old asset rows with every column set by its type (texts of many lengths and non-ASCII ones,
    // memos, numbers, logicals, times with and without milliseconds, blank values, null cells of
    // columns an older writer made nullable, deleted rows) come over as the conversion has always written them. The figures are FNV-1a
    // hashes of the new table's files, without the header's update date and the row stamp the
    // engine sets at each append.
    const fs::path old = MakeOld("OldBytes", 1, 11);
    // Columns without a tag that an older writer may have left null.
    const std::vector<std::string> nullable = {"SIZE", "BPP", "NOTES", "AUTHOR", "RAWDATE", "ATTRS"};
    // Collected while the rows are filled and applied afterwards, once the table is closed,
    // because the null bits are added to the file's bytes.
    std::set<std::pair<long, std::string>> nulls;
    {
        orquil::xbase::Code4 code;
        code.accessMode = orquil::xbase::OPEN4DENY_RW;
        orquil::xbase::Data4 data(code);
        ASSERT_EQ(0, data.Open(old / "Asset.dbf"));
        data.SetAutoIncrement(false);
        const std::vector<orquil::xbase::Field4Info> fields = data.FieldInfo();
        for (int row = 1; row <= 300; ++row) {
            ASSERT_EQ(0, data.AppendStart(false));
            data.Blank();
            for (int i = 0; i < int(fields.size()); ++i) {
                const orquil::xbase::Field4Info& info = fields[std::size_t(i)];
                orquil::xbase::Field4 field = data.Field(i);
                // Runs from 0 to 10 and shifts with both row and column, so the special values
                // fall on different rows in each column. In row 1, column 2 it is (7 + 26) % 11 =
                // 0, the case for null; in row 1, column 8 it is 1, the case for an empty value.
                const int pick = (row * 7 + i * 13) % 11;
                if (info.name == "ASSET_ID") {
                    // Steps of three leave gaps between the identifiers, so a conversion that
                    // renumbered the rows would change the bytes.
                    field.AssignInt64(row * 3);
                    continue;
                }
                if (info.name == "FTMODIFIED") { // an empty one would take the time of the run
                    field.AssignDateTime(2455000 + row % 300, (row * 86413) % 86400000);
                    continue;
                }
                // The engine fills this column itself at each append; its bytes are zeroed before
                // the hash is taken.
                if (info.autoTimestamp)
                    continue;
                // In the rows 50, 100 and so on up to 300 each of the nullable columns is null at
                // once, whatever pick says. Row 50 is the one looked at after the table is
                // changed.
                if ((pick == 0 || row % 50 == 0) &&
                    std::find(nullable.begin(), nullable.end(), info.name) != nullable.end()) {
                    nulls.insert({long(row), info.name}); // null where it may be
                    continue;
                }
                switch (info.type) {
                case 'C':
                case 'V':
                case 'M': {
                    // Texts are empty for pick 1 and otherwise start with IMG_ and a number, 919
                    // in row 1. Pick 2 adds letters that take two bytes each in UTF-8, pick 3 a
                    // tail of up to 89 letters, so long texts meet the width of the column.
                    std::string text = pick == 1 ? std::string() : "IMG_" + std::to_string(row * 7919 % 1000);
                    if (pick == 2)
                        text += " \xc3\xa9t\xc3\xa9";
                    if (pick == 3)
                        text += std::string(std::size_t(row % 90), 'x');
                    field.Assign(text);
                    break;
                }
                case 'N':
                case 'F':
                case 'B':
                case 'Y': field.AssignDouble(pick == 1 ? 0.0 : row * 1000.0 + i); break;
                // The range is -20 to 479, so that negative whole numbers are converted too.
                case 'I': field.AssignLong(pick == 1 ? 0 : (row * 37 + i) % 500 - 20); break;
                case 'L': field.AssignLogical(pick % 2 == 0); break;
                case 'T':
                case '7':
                    // For pick 1 the cell stays blank from the call to Blank above, which is an
                    // empty time and not midnight of some day.
                    if (pick != 1)
                        field.AssignDateTime(2454000 + (row + i) % 400, (row * 1237 + i * 999) % 86400000);
                    break;
                case 'D': field.AssignDateTime(pick == 1 ? 0 : 2440000 + row % 29, 0); break;
                default: break;
                }
            }
            // Hits the rows 41, 82 and so on up to 287, seven in all, which is the 7 taken off the
            // 300 at the end.
            if (row % 41 == 0)
                data.Delete();
            ASSERT_EQ(0, data.Append()) << row;
        }
        data.Close();
    }
    MakeColumnsNullable(old / "Asset.dbf", nullable, nulls);
    {
        // Checks the prepared table before it is used. If the null bits were placed wrongly, the
        // hashes below would fail without saying why. NAME was not made nullable and must still
        // read as a value.
        orquil::xbase::Code4 code;
        orquil::xbase::Data4 data(code);
        ASSERT_EQ(0, data.Open(old / "Asset.dbf"));
        ASSERT_EQ(0, data.Go(50));
        EXPECT_TRUE(data.Field("NOTES").IsNull());
        EXPECT_TRUE(data.Field("SIZE").IsNull());
        EXPECT_FALSE(data.Field("NAME").IsNull());
        data.Close();
    }
    ASSERT_EQ(kDBSuccess, Convert(20, old));

    // The running value is 64 bits wide and unsigned, so the product wraps as the hash needs.
    // Walking the bytes as unsigned char keeps those of 0x80 and above from being widened with
    // their sign.
    auto fnv = [](std::string_view bytes) {
        std::uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : bytes)
            hash = (hash ^ c) * 1099511628211ull;
        return hash;
    };
    std::string table = ReadBytes(lastTarget / "Asset.dbf");
    ASSERT_GT(table.size(), 32u);
    // Bytes 1 to 3 of the header hold the date of the last change. They would make the hash differ
    // from one day to the next.
    table.replace(1, 3, 3, '\0');
    // The row stamp's place in each record, from the field descriptors.
    std::vector<std::pair<std::size_t, std::size_t>> stamps;
    {
        orquil::xbase::Code4 code;
        orquil::xbase::Data4 data(code);
        ASSERT_EQ(0, data.Open(lastTarget / "Asset.dbf"));
        // The engine tells which column is stamped, but its place in the record is read from the
        // file: offset in bytes 12 and 13 of the descriptor, width in byte 16. The name must end
        // where the column's name ends, so a longer name with the same beginning is not taken for
        // it.
        for (const auto& info : data.FieldInfo())
            if (info.autoTimestamp)
                for (std::size_t at = 32; at + 32 <= table.size() && table[at] != '\r'; at += 32)
                    if (std::string_view(table.data() + at, 11).substr(0, info.name.size()) == info.name &&
                        (info.name.size() == 11 || table[at + info.name.size()] == '\0'))
                        stamps.emplace_back(std::size_t(std::uint8_t(table[at + 12])) |
                                                std::size_t(std::uint8_t(table[at + 13])) << 8,
                                            std::size_t(std::uint8_t(table[at + 16])));
        data.Close();
    }
    const std::size_t headerLength = std::size_t(std::uint8_t(table[8])) | std::size_t(std::uint8_t(table[9])) << 8;
    const std::size_t recordLength = std::size_t(std::uint8_t(table[10])) | std::size_t(std::uint8_t(table[11])) << 8;
    // Guards the loop below, which steps by this length and would not end with 0.
    ASSERT_GT(recordLength, 0u);
    // The condition keeps to whole records, so the end mark behind the last one is left as it is.
    // Deleted records are blanked as well, since their bytes are hashed too.
    for (std::size_t at = headerLength; at + recordLength <= table.size(); at += recordLength)
        for (const auto& [offset, length] : stamps)
            table.replace(at + offset, length, length, '\0');
    // Any change to the order of the rows, the padding of a cell, the memo blocks or the index
    // pages shows up here. The memo file and the index are hashed whole; the table is the one with
    // parts blanked.
    EXPECT_EQ(14959291684631872753u, fnv(table));
    EXPECT_EQ(17465306096648429188u, fnv(ReadBytes(lastTarget / "Asset.fpt")));
    EXPECT_EQ(12990424221274633268u, fnv(ReadBytes(lastTarget / "Asset.cdx")));
    int live = 0;
    ForEachRow(lastTarget / "Asset.dbf", [&](orquil::xbase::Data4&) { ++live; });
    EXPECT_EQ(300 - 7, live);
}

// Follows one good run from the side of a waiting reader. The conversion runs on a thread of its
// own and posts to the queue; the test takes the entries until the queue is finished and then
// looks at their order.
TEST_F(CatalogConversionTest, TheQueueGetsTheStatusTextProgressAndOneFinalEntry)
{
    const fs::path old = MakeOld("Queued", 1, 10);
    CDBConnection target;
    const fs::path folder = temp.path() / "QueuedTarget";
    CreateCatalog(folder);
    ASSERT_EQ(kDBSuccess, target.Connect(U16(folder), kDBAccessExclusive));
    auto* face = static_cast<CDBMaintenanceInterface*>(target.GetInterface(DBEntity::Maintenance));
    ASSERT_NE(nullptr, face);
    // The queue holds a few entries only: a reader takes them while the conversion posts.
    CQueryResultQueue queue(0);
    int rc = 0;
    // Run here and read on the same thread, the conversion could fill the queue and then wait for
    // a reader that comes after it.
    std::thread work([&] {
        rc = face->ConvertDatabase(19, U16(old), true, &queue);
        // Ends the loop below: Take goes on waiting for entries until the queue is finished, so
        // this has to follow the conversion whatever its result is.
        queue.Finish();
    });
    std::vector<std::pair<int, std::int64_t>> entries;
    bool text = false;
    CQueryResultQueue::Result result;
    while (queue.Take(result)) {
        // The text belongs to whoever takes the entry, so it is deleted here. Entries that tell of
        // progress carry no text.
        if (auto* status = static_cast<std::u16string*>(result.data)) {
            text = true;
            delete status;
        }
        entries.emplace_back(result.code, result.value);
    }
    // Joined before rc is looked at, because the other thread writes it.
    work.join();
    EXPECT_EQ(kDBSuccess, rc);
    EXPECT_TRUE(text);
    ASSERT_GE(entries.size(), 3u);
    // A run that succeeds closes with the code 513 and the value 100, whereas a refused run puts
    // its own code there. The entries before it must all have the code 0, so a reader can tell the
    // end by the first code that is not 0.
    EXPECT_EQ(std::make_pair(513, std::int64_t(100)), entries.back());
    for (std::size_t i = 0; i + 1 < entries.size(); ++i)
        EXPECT_EQ(0, entries[i].first);
    target.Disconnect();
}

// Four refusals are tried on one target, which is compared with its state before the first of
// them. The refusals must leave it alone together, so a trace left by any one of them fails the
// test.
TEST_F(CatalogConversionTest, RefusedRunsTouchNoTableAndPostOneFinalEntry)
{
    const fs::path folder = temp.path() / "Untouched";
    CreateCatalog(folder);
    CDBConnection target;
    ASSERT_EQ(kDBSuccess, target.Connect(U16(folder), kDBAccessExclusive));
    auto* face = static_cast<CDBMaintenanceInterface*>(target.GetInterface(DBEntity::Maintenance));
    ASSERT_NE(nullptr, face);
    // Taken after connecting, so files that the connection itself may change are not laid to the
    // conversion.
    const auto before = Snapshot(folder);
    const fs::path bare = temp.path() / "NoConfig";
    fs::create_directories(bare);
    struct Case {
        int code;
        fs::path source;
        int expected;
    };
    // The two codes without a schema are refused for the code although the folder has no Config
    // either: the code is looked at first. Code 20 is valid and gets as far as the missing Config,
    // and an empty path counts as a missing argument.
    for (const Case& c : {Case{0, bare, kDBNotCatalog}, Case{21, bare, kDBNotCatalog}, Case{20, bare, kDBNotFound},
                          Case{20, fs::path(), kDBMissingArgument}}) {
        // A queue for each case, as a finished one takes part in one run. No second thread is
        // needed: a refused run posts so little that the queue holds it until it is read below.
        CQueryResultQueue queue(0);
        EXPECT_EQ(c.expected, face->ConvertDatabase(c.code, c.source.empty() ? u"" : U16(c.source), true, &queue))
            << c.code;
        // Without this the loop would wait after the last entry for more to come.
        queue.Finish();
        std::vector<std::pair<int, std::int64_t>> finals;
        CQueryResultQueue::Result result;
        while (queue.Take(result)) {
            // Deleting is right for each entry: those without a text hold null, and deleting null
            // does nothing.
            delete static_cast<std::u16string*>(result.data);
            if (result.code != 0)
                finals.emplace_back(result.code, result.value);
        }
        // The whole list is compared, so a second final entry fails as surely as a missing one.
        EXPECT_EQ((std::vector<std::pair<int, std::int64_t>>{{c.expected, 100}}), finals) << c.code;
    }
    target.Disconnect();
    EXPECT_EQ(before, Snapshot(folder));
}

// The map from extensions to image types is handed over for one conversion and must be gone after
// it. The two runs here both fail, at different points, so the clearing cannot hang on success.
TEST_F(CatalogConversionTest, EveryRunClearsTheImageTypeMapHandedOverBeforeIt)
{
    const fs::path folder = temp.path() / "Mapped";
    CreateCatalog(folder);
    CDBConnection target;
    ASSERT_EQ(kDBSuccess, target.Connect(U16(folder), kDBAccessExclusive));
    auto* face = static_cast<CDBMaintenanceInterface*>(target.GetInterface(DBEntity::Maintenance));
    auto* assets = static_cast<CDBAssetInterface*>(target.GetInterface(DBEntity::Asset));
    ASSERT_NE(nullptr, face);
    ASSERT_NE(nullptr, assets);
    CDBTableManager* tables = target.GetCore().GetTableManager();
    ASSERT_NE(nullptr, tables);
    auto& items = static_cast<CDBLookupListItemTable&>(tables->GetTable(DBTable::LookupListItem));
    std::int64_t tiff = 0;
    // The lookup may succeed and still give 0, so both are asked; the item is added where the
    // catalogue does not have it yet.
    if (items.FindItemID(kImageTypeListId, "3", tiff) != kDBSuccess || tiff == 0)
        ASSERT_EQ(kDBSuccess, items.AddItem(kImageTypeListId, "3", u"TIFF", tiff));
    // Leads from the extension tif to the identity 3, and the list item with that identity gives
    // the identifier that is expected back.
    const std::map<std::u16string, int> types{{u"tif", 3}};
    const fs::path bare = temp.path() / "NoConfig";
    fs::create_directories(bare);
    // A refused code, and a run that fails on the old folder.
    for (const int code : {0, 20}) {
        // Handed over again in each round, since the round before has cleared it.
        ASSERT_EQ(kDBSuccess, assets->SetImageTypeMap(&types));
        std::int64_t found = 0;
        ASSERT_EQ(kDBSuccess, tables->GetAssetTable().GetImageTypeByExtension(u"scan.tif", found));
        // Shows that the map works before the run; without it the 0 found afterwards could mean
        // that the extension was not known at all.
        ASSERT_EQ(found, tiff);
        EXPECT_NE(kDBSuccess, face->ConvertDatabase(code, U16(bare), true, nullptr)) << code;
        // The lookup still succeeds once the map is gone; it is the 0 that tells that no type was
        // found.
        ASSERT_EQ(kDBSuccess, tables->GetAssetTable().GetImageTypeByExtension(u"scan.tif", found));
        EXPECT_EQ(found, 0) << code;
    }
    target.Disconnect();
}

// Builds, for each schema from 1.2 to 1.9, the same small catalogue, takes out what that schema
// did not have, converts it and reads the result back. The expected flags differ by case: a column
// the old table had must keep its value, and one it lacked must get the value the conversion
// derives for it.
TEST_F(CatalogConversionTest, SchemasFrom12To19KeepTheirRowsAndDeriveWhatTheyLacked)
{
    // Flags are 1 or -1 here, as they read back from the new catalogue; a stored 0 comes back as
    // -1. The last two members have defaults, because the case of schema 1.2 is the one that
    // differs.
    struct Case {
        int code, minor;
        std::vector<std::string_view> missingAssetColumns;
        // What the converted asset holds of the columns the old one had or lacked.
        std::int8_t developed, edited, online, backupOff, backupScanned;
        std::u16string label;
        std::int8_t tagged = 1, otherScan = 1; // schema 1.2 knew neither
    };
    const std::vector<std::string_view> after12 = {"HASEXIFSCN", "LMTSCNCMPL", "TAGGED",     "RAWDATE",    "RPP",
                                                   "RPPUSED",    "ISTHMBROT",  "ZELDBUPOFF", "HASZELDBSC", "ZELONLINE",
                                                   "IMGEDITED",  "DEVELOPED",  "LABEL"};
    const std::vector<std::string_view> after14 = {"ZELDBUPOFF", "HASZELDBSC", "ZELONLINE", "IMGEDITED", "DEVELOPED", "LABEL"};
    // The old asset is made with DEVELOPED 0 and IMGEDITED 1. Schema 1.7 still has both columns,
    // so -1 and 1 are read back; 1.9 has lost them, and the derived values are 1 and -1, the other
    // way round. A derived value can therefore not be mistaken for a kept one.
    const Case cases[] = {
        {5, 2, after12, -1, -1, -1, 1, -1, u"", -1, -1},
        {6, 3, after14, 1, -1, -1, 1, -1, u""},
        {8, 4, after14, 1, -1, -1, 1, -1, u""},
        {9, 5, after14, 1, -1, -1, 1, -1, u""},
        {11, 6, {"ZELONLINE", "IMGEDITED", "DEVELOPED", "LABEL"}, 1, -1, -1, -1, 1, u""},
        {14, 7, {"LABEL"}, -1, 1, 1, -1, 1, u""},
        {15, 8, {"LABEL"}, -1, 1, 1, -1, 1, u""},
        {17, 9, {"IMGEDITED", "DEVELOPED"}, 1, -1, 1, -1, 1, u"Red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("schema 1." + std::to_string(c.minor));
        std::int64_t assetId = 0, lateId = 0, folderId = 0;
        const fs::path old = MakeOld("Old1" + std::to_string(c.minor), 1, c.minor, [&](CDBConnection& connection) {
            CDBTableManager& tables = *connection.GetCore().GetTableManager();
            auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
            auto& folders = static_cast<CDBFolderTable&>(tables.GetTable(DBTable::Folder));
            CDBFolderRootRec root;
            root.NAME = u"/media/photos";
            root.DISC_ID = u"D1";
            root.ROOT_TYPE = u"Local";
            std::int64_t top = 0;
            ASSERT_EQ(kDBSuccess, roots.AddFolderRoot(&folders, &root, &top));
            bool created = false;
            ASSERT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, u"Ete/", true, false, created, folderId,
                                                            &tables.GetAssetTable()));
            // As in the test of schema 1.11, two numbers are used up first, so that the kept
            // identifiers are not those a fresh numbering would give.
            for (int i = 0; i < 2; ++i) {
                CDBAssetRec gap;
                gap.NAME = u"gap" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg";
                gap.FOLDER_ID = folderId;
                gap.FILE_TP_ID = 2;
                for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
                    gap.SetBit(bit);
                ASSERT_EQ(kDBSuccess, tables.GetAssetTable().AddRecord(gap));
                ASSERT_EQ(kDBSuccess, tables.GetAssetTable().DeleteRecord(gap.ASSET_ID));
            }
            // Given a value in each column that some schema lacks, so that it can be seen
            // afterwards whether the column was carried over or derived.
            CDBAssetRec record;
            record.NAME = u"Cafe.jpg";
            record.FOLDER_ID = folderId;
            record.FILE_TP_ID = 2;
            record.CAPTION = u"Ete a Paris";
            record.RPP = u"<settings/>";
            record.RATING = 4;
            record.TAGGED = 1;
            record.HASZELDBSC = 1;
            record.IMGEDITED = 1;
            record.DEVELOPED = 0;
            record.ZELONLINE = 1;
            record.ZELDBUPOFF = -1;
            record.LABEL = u"Red";
            record.HASEXIFSCN = 1;
            for (int bit : {bits::HASEXIFSCN, bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID, bits::CAPTION, bits::RPP, bits::RATING,
                            bits::TAGGED, bits::HASZELDBSC, bits::IMGEDITED, bits::DEVELOPED, bits::ZELONLINE,
                            bits::ZELDBUPOFF, bits::LABEL})
                record.SetBit(bit);
            ASSERT_EQ(kDBSuccess, tables.GetAssetTable().AddRecord(record));
            assetId = record.ASSET_ID;
            // The second asset gets no row in the EXIF table. It is the one that must keep its
            // scan flag while the first one loses it.
            CDBAssetRec late;
            late.NAME = u"late.jpg";
            late.FOLDER_ID = folderId;
            late.FILE_TP_ID = 2;
            late.HASEXIFSCN = 1;
            for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID, bits::HASEXIFSCN})
                late.SetBit(bit);
            ASSERT_EQ(kDBSuccess, tables.GetAssetTable().AddRecord(late));
            lateId = late.ASSET_ID;
            // A keyword of the old lookup list, a path of two names, held by the first asset.
            std::int64_t list = 0;
            auto& lists = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::LookupList));
            // The list is found by its name, as its identifier is not fixed here. The walk cannot
            // be left early with a success code, so it runs over the remaining lists as well.
            ASSERT_EQ(kDBSuccess, lists.ForEachLiveRow([&] {
                if (lists.GetString("NAME") == u"Keyword")
                    list = lists.GetInt64("LUL_ID");
                return kDBSuccess;
            }));
            ASSERT_NE(0, list);
            std::int64_t item = 0;
            // The blank before Places is meant: the conversion has to trim the parts of the path,
            // as the tree is searched for Places without it. The bar divides the parent from the
            // child.
            ASSERT_EQ(kDBSuccess, static_cast<CDBLookupListItemTable&>(tables.GetTable(DBTable::LookupListItem))
                                      .AddItem(list, "k1", u" Places|Paris", item));
            ASSERT_EQ(kDBSuccess, static_cast<CDBLookupValueItemTable&>(tables.GetTable(DBTable::LookupValueItem))
                                      .AddRecord(assetId, 7, item));
        });
        // The old catalogue's own layout: its asset table lacks the later columns, and the EXIF table
        // lacks two columns before its last two.
        DropColumns(old / "Asset.dbf", c.missingAssetColumns);
        int exifColumns = 0;
        std::string lastValue, lastName;
        {
            orquil::xbase::Code4 code;
            code.accessMode = orquil::xbase::OPEN4DENY_RW;
            orquil::xbase::Data4 exif(code);
            ASSERT_EQ(0, exif.Open(old / "AssetExif.dbf"));
            std::vector<orquil::xbase::Field4Info> fields = exif.FieldInfo();
            ASSERT_GE(fields.size(), 6u);
            exifColumns = static_cast<int>(fields.size());
            // Takes out the third and fourth columns from the end: from A B C D E F it leaves A B
            // E F. A conversion by position has to see that the last two moved, by two places. At
            // least six columns are asked for above, so that something is left in front.
            fields.erase(fields.end() - 4, fields.end() - 2);
            ASSERT_EQ(0, exif.ModifyStructure(fields));
            ASSERT_EQ(0, exif.AppendStart(false));
            exif.Blank();
            ASSERT_EQ(0, exif.Field("ASSET_ID").AssignInt64(assetId));
            // A leading metadata column keeps its place; the identifier among the last two moves.
            int lastIndex = 0;
            // Finds the first column with metadata in it, passing the identifier and the row
            // stamp.
            while (lastIndex < exif.NumFields() && (exif.Field(lastIndex).Name() == "ASSET_ID" || exif.Field(lastIndex).Name() == "TS"))
                ++lastIndex;
            // Must lie before the last two columns, which are the ones whose place has changed.
            ASSERT_LT(lastIndex, exif.NumFields() - 2);
            lastName = exif.Field(lastIndex).Name();
            orquil::xbase::Field4 last = exif.Field(lastIndex);
            const char type = last.Type();
            // The layout of the table is not fixed here, so the value is chosen by the type of the
            // column that was found; each branch gives something other than blank.
            const int assigned = type == 'I'                              ? last.AssignLong(77)
                                 : type == 'B' || type == 'N' || type == 'F' ? last.AssignDouble(77)
                                 : type == 'T' || type == '7'              ? last.AssignDateTime(2451545, 3600000)
                                 : type == 'L'                              ? last.AssignLogical(true)
                                                                            : last.Assign("77");
            ASSERT_EQ(0, assigned) << type;
            // Read back as the cell's text, with its padding, and compared in the same form after
            // the conversion.
            lastValue = last.Str();
            ASSERT_EQ(0, exif.Append());
            exif.Close();
        }
        if (c.minor <= 5) {
            // Schemas up to 1.5 stored their text in the legacy code page.
            orquil::xbase::Code4 code;
            orquil::xbase::Data4 assets(code);
            ASSERT_EQ(0, assets.Open(old / "Asset.dbf"));
            // The texts were written as UTF-8 when the catalogue was made. They are replaced by
            // single bytes as the older schemas stored them: 0xE9 for é, 0xC9 for É and 0xE0 for
            // à.
            for (int rc = assets.Top(); rc == 0 && !assets.Eof(); rc = assets.Skip(1)) {
                if (assets.Field("ASSET_ID").Int64() == assetId) {
                    ASSERT_EQ(0, assets.Field("NAME").Assign("Caf\xe9.jpg"));
                    ASSERT_EQ(0, assets.Field("CAPTION").Assign("\xc9t\xe9 \xe0 Paris"));
                    ASSERT_EQ(0, assets.Write());
                }
            }
            assets.Close();
            orquil::xbase::Data4 folders(code);
            ASSERT_EQ(0, folders.Open(old / "Folder.dbf"));
            for (int rc = folders.Top(); rc == 0 && !folders.Eof(); rc = folders.Skip(1)) {
                if (folders.Field("FOLDER_ID").Int64() == folderId) {
                    ASSERT_EQ(0, folders.Field("NAME").Assign("\xc9t\xe9"));
                    ASSERT_EQ(0, folders.Write());
                }
            }
            folders.Close();
            // A text that grows past its column in UTF-8 is cut at a whole character.
            orquil::xbase::Data4 types(code);
            ASSERT_EQ(0, types.Open(old / "AssetType.dbf"));
            ASSERT_EQ(0, types.Top());
            // 80 bytes in the legacy code page, but 1 + 79 * 2 = 159 in UTF-8, far more than
            // before. What is left of it is checked against the new table below.
            ASSERT_EQ(0, types.Field("DESCR").Assign("a" + std::string(79, '\xe9')));
            ASSERT_EQ(0, types.Write());
            types.Close();
            // An outside reader of the format sees the legacy text as it was meant.
            const std::string names = OutsideReaderRows(old / "Asset.dbf", {"NAME"}, "cp1252");
            // Skipped when there is no outside reader on this machine.
            if (!names.empty()) {
                EXPECT_NE(std::string::npos, names.find("Caf\xc3\xa9.jpg\n")) << names;
            }
            const std::string folderNames = OutsideReaderRows(old / "Folder.dbf", {"NAME"}, "cp1252");
            if (!folderNames.empty()) {
                EXPECT_NE(std::string::npos, folderNames.find("\xc3\x89t\xc3\xa9\n")) << folderNames;
            }
        }
        // Taken after the last change made to the old folder above; taken earlier, the test's own
        // edits would look like edits by the conversion.
        const auto before = Snapshot(old);

        ASSERT_EQ(kDBSuccess, Convert(c.code, old));
        EXPECT_EQ(before, Snapshot(old));

        CDBConnection converted;
        ASSERT_EQ(kDBSuccess, converted.Connect(U16(lastTarget), kDBAccessShared));
        CDBTableManager& tables = *converted.GetCore().GetTableManager();
        CDBAssetRec got;
        std::uint64_t mask = 0;
        for (int bit : {bits::NAME, bits::CAPTION, bits::FOLDER_ID, bits::RATING, bits::TAGGED, bits::DEVELOPED,
                        bits::IMGEDITED, bits::ZELONLINE, bits::ZELDBUPOFF, bits::HASZELDBSC, bits::LABEL,
                        bits::HASEXIFSCN, bits::RPP, bits::FTMODIFIED})
            mask |= bits::Mask(bit);
        ASSERT_EQ(kDBSuccess, tables.GetAssetTable().GetRecord(assetId, mask, {}, got, true));
        // Up to schema 1.5 the single bytes must have been read in the legacy code page; from 1.6
        // on the plain letters come over as they were.
        EXPECT_EQ(c.minor <= 5 ? u"Café.jpg" : u"Cafe.jpg", got.NAME);
        EXPECT_EQ(c.minor <= 5 ? u"Été à Paris" : u"Ete a Paris", got.CAPTION);
        // Schema 1.2 had no RPP column, so there was nothing left to carry over.
        EXPECT_EQ(c.minor >= 3 ? u"<settings/>" : u"", got.RPP);
        EXPECT_EQ(folderId, got.FOLDER_ID);
        EXPECT_EQ(4, got.RATING);
        EXPECT_EQ(c.tagged, got.TAGGED);
        EXPECT_EQ(c.developed, got.DEVELOPED);
        EXPECT_EQ(c.edited, got.IMGEDITED);
        EXPECT_EQ(c.online, got.ZELONLINE);
        EXPECT_EQ(c.backupOff, got.ZELDBUPOFF);
        EXPECT_EQ(c.backupScanned, got.HASZELDBSC);
        EXPECT_EQ(c.label, got.LABEL);
        // No time of change is set when the asset is made, and it must not be empty afterwards.
        EXPECT_NE(0u, orquil::time::ToTicks(got.FTMODIFIED));
        // Flags read back as 1 or -1. Metadata whose layout changed asks for a new scan; an asset
        // without any keeps its flag.
        EXPECT_EQ(-1, got.HASEXIFSCN);
        CDBAssetRec other;
        ASSERT_EQ(kDBSuccess, tables.GetAssetTable().GetRecord(lateId, mask, {}, other, true));
        // This asset had the flag set and has no metadata that changed, so it stays 1. For schema
        // 1.2 the column itself was missing, and -1 is expected.
        EXPECT_EQ(c.otherScan, other.HASEXIFSCN);
        EXPECT_EQ(-1, other.TAGGED);
        if (c.minor <= 5) {
            std::u16string folderName;
            ForEachRow(lastTarget / "Folder.dbf", [&](orquil::xbase::Data4& row) {
                if (row.Field("FOLDER_ID").Int64() == folderId)
                    folderName = row.Field("NAME").Utf16();
            });
            EXPECT_EQ(u"Été", folderName);
            std::string description;
            ForEachRow(lastTarget / "AssetType.dbf", [&](orquil::xbase::Data4& row) {
                if (description.empty())
                    description = row.Field("DESCR").Text();
            });
            // One byte for the a and two for each é: 39 of them end at byte 79, and one more would
            // need 81. The cut falls before a letter that does not fit, so no half letter is left
            // at the end.
            EXPECT_EQ(u"a" + std::u16string(39, u'é'), orquil::text::Utf8ToUtf16(description));
        }
        converted.Disconnect();

        // The moved EXIF row: the old last column lands in the current last one.
        int rows = 0;
        // Checks the number of columns against today's table, which has the two columns again that
        // were taken out of the old one. The value is looked up by name, so it counts for nothing
        // at which position the old table had it.
        ForEachRow(lastTarget / "AssetExif.dbf", [&](orquil::xbase::Data4& row) {
            ++rows;
            EXPECT_EQ(exifColumns, row.NumFields());
            EXPECT_EQ(assetId, row.Field("ASSET_ID").Int64());
            EXPECT_EQ(lastValue, row.Field(lastName).Str());
        });
        EXPECT_EQ(1, rows);
        // The keyword path became a tree, joined to the asset; its lookup item is gone.
        std::map<std::int64_t, std::pair<std::int64_t, std::u16string>> keywords;
        ForEachRow(lastTarget / "Keyword.dbf", [&](orquil::xbase::Data4& row) {
            keywords[row.Field("KW_ID").Int64()] = {row.Field("PRNT_ID").Int64(), row.Field("NAME").Utf16()};
        });
        std::int64_t places = 0, paris = 0;
        // Two walks, because the map is ordered by identifier and nothing says that the parent has
        // the lower one. The first finds Places at the top, with parent 0, the second finds Paris
        // below it.
        for (const auto& [id, keyword] : keywords) {
            if (keyword == std::make_pair(std::int64_t(0), std::u16string(u"Places")))
                places = id;
        }
        for (const auto& [id, keyword] : keywords) {
            if (places != 0 && keyword == std::make_pair(places, std::u16string(u"Paris")))
                paris = id;
        }
        // Covers both names: without Places the second walk finds nothing and paris stays 0.
        ASSERT_NE(0, paris);
        std::vector<std::int64_t> joined;
        ForEachRow(lastTarget / "JoinKeywordAsset.dbf", [&](orquil::xbase::Data4& row) {
            if (row.Field("KW_ID").Int64() == paris)
                joined.push_back(row.Field("ASSET_ID").Int64());
        });
        EXPECT_EQ(std::vector<std::int64_t>{assetId}, joined);
        bool itemLeft = false;
        ForEachRow(lastTarget / "LookupListItem.dbf", [&](orquil::xbase::Data4& row) {
            // Deleted rows are not visited, so the item counts as gone once it is marked deleted.
            // The search is for a part of the value, so the whole path would be found as well.
            itemLeft = itemLeft || row.Field("VALUE").Utf16().find(u"Paris") != std::u16string::npos;
        });
        EXPECT_FALSE(itemLeft);
    }
}

// Each case takes a sound catalogue with three assets and one EXIF row and changes one thing in
// it. The result code, the rows that came over and the old folder are then checked together, as a
// run may return an error and still have done part of its work.
TEST_F(CatalogConversionTest, DamagedPartsOfALaterSchemaEndWithTheirCodeAndNeverTouchTheOldFolder)
{
    struct Case {
        const char* name;
        int code, minor;
        // Runs after the catalogue is closed and the EXIF row is added, and changes the files of
        // the old folder directly.
        std::function<void(const fs::path& old)> damage;
        int expected;
    };
    const Case cases[] = {
        // A row without identifier is left out; the others still come over and the first failure is the result.
        {"NoIdentifier", 17, 9,
         [](const fs::path& old) {
             orquil::xbase::Code4 code;
             orquil::xbase::Data4 assets(code);
             ASSERT_EQ(0, assets.Open(old / "Asset.dbf"));
             for (int rc = assets.Top(); rc == 0 && !assets.Eof(); rc = assets.Skip(1)) {
                 // The middle one of the three assets loses its identifier, so the third shows
                 // whether the run went on after the bad row.
                 if (!assets.Deleted() && assets.Field("NAME").Text() == "second.jpg") {
                     ASSERT_EQ(0, assets.Field("ASSET_ID").AssignInt64(0));
                     ASSERT_EQ(0, assets.Write());
                 }
             }
             assets.Close();
         },
         kDBMissingArgument},
        // A metadata table the schema moves by column must be there.
        {"NoGps", 11, 6, [](const fs::path& old) { fs::remove(old / "ExifGPS.dbf"); }, kDBNotFound},
        // An old metadata table wider than today's: the columns without a place are dropped.
        {"WiderExif", 17, 9,
         [](const fs::path& old) {
             orquil::xbase::Code4 code;
             code.accessMode = orquil::xbase::OPEN4DENY_RW;
             orquil::xbase::Data4 exif(code);
             ASSERT_EQ(0, exif.Open(old / "AssetExif.dbf"));
             std::vector<orquil::xbase::Field4Info> fields = exif.FieldInfo();
             // Two columns more than today's layout has. The second is given a value below, so
             // that dropping it is the dropping of data and not of an empty cell.
             fields.push_back({"EXTRA1", 'C', 10, 0});
             fields.push_back({"EXTRA2", 'C', 10, 0});
             ASSERT_EQ(0, exif.ModifyStructure(fields));
             // Stands on the row that was added for the first asset, which is why the damage is
             // done after that row is written.
             ASSERT_EQ(0, exif.Top());
             ASSERT_EQ(0, exif.Field("EXTRA2").Assign("surplus"));
             ASSERT_EQ(0, exif.Write());
             exif.Close();
         },
         kDBSuccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first asset's identifier goes into firstId while that is still 0. The later ones are
        // both put into thirdId, the third over the second, so after the loop it holds the third.
        std::int64_t firstId = 0, thirdId = 0;
        const fs::path old = MakeOld(c.name, 1, c.minor, [&](CDBConnection& connection) {
            CDBTableManager& tables = *connection.GetCore().GetTableManager();
            auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
            auto& folders = static_cast<CDBFolderTable&>(tables.GetTable(DBTable::Folder));
            CDBFolderRootRec root;
            root.NAME = u"/media/photos";
            root.DISC_ID = u"D1";
            root.ROOT_TYPE = u"Local";
            std::int64_t top = 0, folder = 0;
            ASSERT_EQ(kDBSuccess, roots.AddFolderRoot(&folders, &root, &top));
            bool created = false;
            ASSERT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, u"a/", true, false, created, folder,
                                                            &tables.GetAssetTable()));
            for (const char16_t* name : {u"first.jpg", u"second.jpg", u"third.jpg"}) {
                CDBAssetRec record;
                record.NAME = name;
                record.FOLDER_ID = folder;
                record.FILE_TP_ID = 2;
                for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
                    record.SetBit(bit);
                ASSERT_EQ(kDBSuccess, tables.GetAssetTable().AddRecord(record));
                (firstId == 0 ? firstId : thirdId) = record.ASSET_ID;
            }
        });
        {
            orquil::xbase::Code4 code;
            orquil::xbase::Data4 exif(code);
            ASSERT_EQ(0, exif.Open(old / "AssetExif.dbf"));
            ASSERT_EQ(0, exif.AppendStart(false));
            exif.Blank();
            ASSERT_EQ(0, exif.Field("ASSET_ID").AssignInt64(firstId));
            ASSERT_EQ(0, exif.Append());
            exif.Close();
        }
        c.damage(old);
        // Taken after the damage and before the run, so the damage itself is part of what must
        // stay unchanged.
        const auto before = Snapshot(old);
        EXPECT_EQ(c.expected, Convert(c.code, old));
        EXPECT_EQ(before, Snapshot(old));
        // The run that ended with kDBNotFound is judged by its code and by the untouched old
        // folder.
        if (c.expected == kDBNotFound)
            continue;
        CDBConnection converted;
        ASSERT_EQ(kDBSuccess, converted.Connect(U16(lastTarget), kDBAccessShared));
        CDBAssetTable& assets = converted.GetCore().GetTableManager()->GetAssetTable();
        CDBAssetRec got;
        EXPECT_EQ(kDBSuccess, assets.GetRecord(firstId, bits::Mask(bits::NAME) | bits::Mask(bits::HASEXIFSCN), {}, got, true));
        EXPECT_EQ(u"first.jpg", got.NAME);
        EXPECT_EQ(kDBSuccess, assets.GetRecord(thirdId, bits::Mask(bits::NAME), {}, got, true));
        EXPECT_EQ(u"third.jpg", got.NAME);
        converted.Disconnect();
        if (c.expected == kDBMissingArgument) {
            // The number in the message is the count of rows left out, here the one row without
            // identifier.
            EXPECT_NE(std::string::npos, ErrorLog().find("1 asset rows of the old catalogue were left out"));
        }
        int rows = 0;
        ForEachRow(lastTarget / "AssetExif.dbf", [&](orquil::xbase::Data4& row) {
            ++rows;
            EXPECT_EQ(firstId, row.Field("ASSET_ID").Int64());
            // -1 means that the table has no column of that name.
            EXPECT_EQ(-1, row.FieldNumber("EXTRA2"));
        });
        // A failed asset step ends the conversion before the metadata.
        EXPECT_EQ(c.expected == kDBSuccess ? 1 : 0, rows);
    }
}

// Two things are followed through schemas 1.2, 1.3 and 1.4: the field identifiers in the lookup
// values, part of which have moved since, and a category with the root it belongs to.
TEST_F(CatalogConversionTest, EarlySchemasMoveTheLaterFieldIdentifiersAndKeepCategories)
{
    for (const auto& entry : {std::pair{5, 2}, std::pair{6, 3}, std::pair{8, 4}}) {
        const auto code = entry.first;
        const auto minor = entry.second;
        SCOPED_TRACE("schema 1." + std::to_string(minor));
        std::int64_t category = 0, root = 0;
        const fs::path old = MakeOld("Early" + std::to_string(minor), 1, minor, [&](CDBConnection& connection) {
            CDBTableManager& tables = *connection.GetCore().GetTableManager();
            auto& roots = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::CategoryRoot));
            ASSERT_EQ(kDBSuccess, roots.AppendRow([&] { return roots.SetText("NAME", u"People"); }, &root));
            auto& categories = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::Category));
            ASSERT_EQ(kDBSuccess, categories.AppendRow(
                                      [&] {
                                          int rc = categories.SetText("NAME", u"Family");
                                          if (rc == kDBSuccess)
                                              rc = categories.SetInt64("CAT_ROOTID", root);
                                          return rc;
                                      },
                                      &category));
            auto& values = static_cast<CDBLookupValueItemTable&>(tables.GetTable(DBTable::LookupValueItem));
            // 233 and 234 stand on either side of the border: the lower one stays, and from the
            // higher one on the identifiers move up by two, so 234 becomes 236.
            ASSERT_EQ(kDBSuccess, values.AddRecord(41, 233, 5));
            ASSERT_EQ(kDBSuccess, values.AddRecord(41, 234, 6));
        });
        ASSERT_EQ(kDBSuccess, Convert(code, old));
        std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t>> values;
        ForEachRow(lastTarget / "LookupValueItem.dbf", [&](orquil::xbase::Data4& row) {
            values.emplace(row.Field("ASSET_ID").Int64(), row.Field("FLD_SET_ID").Int64(), row.Field("LLITEM_ID").Int64());
        });
        EXPECT_EQ(1u, values.count({41, 233, 5}));
        EXPECT_EQ(1u, values.count({41, 236, 6}));
        // The old identifier must be gone: a row that was copied as well as moved would pass the
        // check above and fail here.
        EXPECT_EQ(0u, values.count({41, 234, 6}));
        std::map<std::int64_t, std::pair<std::int64_t, std::u16string>> categories;
        ForEachRow(lastTarget / "Category.dbf", [&](orquil::xbase::Data4& row) {
            categories[row.Field("CAT_ID").Int64()] = {row.Field("CAT_ROOTID").Int64(), row.Field("NAME").Utf16()};
        });
        // If the category is missing, operator[] adds an empty entry, which differs from the
        // expected pair, so the check fails either way.
        EXPECT_EQ(std::make_pair(root, std::u16string(u"Family")), categories[category]);
    }
}

TEST_F(CatalogConversionTest, ALaterRowOfADayRewritesItsDescriptionAndTheDayKeepsOneRow)
{
    // Schema 1.4 writes each date row as an update of its day: a later row of the same day wins.
    // Its index keeps one row a day; a table that lost its index can hold more.
    const fs::path old = MakeOld("Days", 1, 4);
    {
        orquil::xbase::Code4 code;
        // The table is opened without its index, which keeps one row a day and would stand in the
        // way of the three rows for 20040101.
        code.autoOpen = false;
        orquil::xbase::Data4 data(code);
        ASSERT_EQ(0, data.Open(old / "DateInfo.dbf"));
        data.SetAutoIncrement(false);
        // The repeated day appears first, second and last, with another day in between, so the
        // result shows that rows of one day are brought together even when they do not follow each
        // other.
        const std::tuple<std::int64_t, const char*, const char*> rows[] = {{1, "20040101", "New year"},
                                                                           {2, "20040101", "New year's day"},
                                                                           {3, "20050505", "Party"},
                                                                           {4, "20040101", "Fireworks"}};
        for (const auto& [id, day, text] : rows) {
            ASSERT_EQ(0, data.AppendStart(false));
            data.Blank();
            ASSERT_EQ(0, data.Field("DATEINFOID").AssignInt64(id));
            ASSERT_EQ(0, data.Field("DATEINFDTE").Assign(day));
            ASSERT_EQ(0, data.Field("DESC").Assign(text));
            ASSERT_EQ(0, data.Append());
        }
        data.Close();
        // Removed after the table is closed. An index that was left would know nothing of the rows
        // added without it.
        fs::remove(old / "DateInfo.cdx");
    }
    ASSERT_EQ(kDBSuccess, Convert(8, old));
    std::map<std::string, std::pair<std::int64_t, std::string>> days;
    int count = 0;
    ForEachRow(lastTarget / "DateInfo.dbf", [&](orquil::xbase::Data4& row) {
        ++count;
        std::string text = row.Field("DESC").Str();
        text.erase(text.find_last_not_of(' ') + 1);
        days[row.Field("DATEINFDTE").Str()] = {row.Field("DATEINFOID").Int64(), text};
    });
    // Counted apart from the map, which is keyed by day and would hide a second row of the same
    // day.
    EXPECT_EQ(2, count);
    // The day keeps the identifier 1 of its first row and takes the text of its last one,
    // Fireworks; the text of row 2 is written over on the way.
    EXPECT_EQ(days["20040101"], std::make_pair(std::int64_t(1), std::string("Fireworks")));
    EXPECT_EQ(days["20050505"], std::make_pair(std::int64_t(3), std::string("Party")));
}

// Builds an old catalogue by hand, one row at a time with fixed identifiers, so that each table
// has something to keep and, in several, something to drop. Two branches run side by side, root 50
// with folder 60 and asset 70, and root 51 with folder 61 and asset 71, and they part when it
// comes to the thumbnails.
TEST_F(CatalogConversionTest, Schema10BuildsEveryTableRowByRowAndTakesDiscThumbnails)
{
    const fs::path old = MakeOld("Old10", 1, 0);
    using D = orquil::xbase::Data4;
    // The two roots differ in the first letter of ROOT_TYPE, upper case here and lower case in the
    // next one. Both come over as roots, but the thumbnail that is expected is the one under root
    // 50.
    AppendOldRow(old / "FolderRoot.dbf", [](D& d) {
        d.Field("FOLD_RT_ID").AssignInt64(50);
        d.Field("NAME").Assign("Disc 1");
        d.Field("ROOT_TYPE").Assign("Vaultrine");
    });
    AppendOldRow(old / "FolderRoot.dbf", [](D& d) {
        d.Field("FOLD_RT_ID").AssignInt64(51);
        d.Field("NAME").Assign("/media/x");
        d.Field("ROOT_TYPE").Assign("vaultrine");
    });
    for (const auto& entry : {std::pair{60, 50}, std::pair{61, 51}}) {
        const auto folder = entry.first;
        const auto root = entry.second;
        AppendOldRow(old / "Folder.dbf", [&](D& d) {
            d.Field("FOLDER_ID").AssignInt64(folder);
            d.Field("FOLD_RT_ID").AssignInt64(root);
            d.Field("NAME").Assign("Trip");
        });
    }
    for (const auto& entry : {std::pair{70, 60}, std::pair{71, 61}}) {
        const auto asset = entry.first;
        const auto folder = entry.second;
        AppendOldRow(old / "Asset.dbf", [&](D& d) {
            d.Field("ASSET_ID").AssignInt64(asset);
            d.Field("FOLDER_ID").AssignInt64(folder);
            d.Field("FILE_TP_ID").AssignInt64(2);
            d.Field("NAME").Assign(asset == 70 ? "a.jpg" : "b.jpg");
            d.Field("SIZE").AssignDouble(1000);
        });
    }
    // Thumbnails point to their asset by ASSET_ID and have numbers of their own, 170 for asset 70,
    // so a mix-up of the two would show. The size is given apart from the bytes, which lets a row
    // claim more than it holds.
    const auto thumb = [&](std::int64_t asset, const char* bytes, long size, bool deleted) {
        AppendOldRow(
            old / "Thumb1.dbf",
            [&](D& d) {
                d.Field("THUMB_ID").AssignInt64(asset + 100);
                d.Field("ASSET_ID").AssignInt64(asset);
                d.Field("THUMBNAIL").Assign(bytes);
                d.Field("SIZE").AssignLong(size);
                d.Field("WIDTH").AssignLong(10);
                d.Field("HEIGHT").AssignLong(8);
            },
            deleted);
    };
    // A deleted row at the front of the table must be passed over, so that its bytes do not reach
    // the new tables.
    thumb(69, "stale", 5, true);
    thumb(70, "abcdef", 4000, false); // a size beyond the memo takes what the memo holds
    thumb(71, "other", 5, false);
    // Three fates for one kind of row: field 14 becomes the asset's image type 9, field 0 is
    // dropped, and field 7 stays a lookup value with item 4.
    for (const auto& entry : {std::pair{14, 9}, std::pair{0, 3}, std::pair{7, 4}}) {
        const auto field = entry.first;
        const auto item = entry.second;
        AppendOldRow(old / "LookupValueItem.dbf", [&](D& d) {
            d.Field("LV_ITEM_ID").AssignInt64(field + 500);
            d.Field("ASSET_ID").AssignInt64(70);
            d.Field("FLD_SET_ID").AssignInt64(field);
            d.Field("LLITEM_ID").AssignInt64(item);
        });
    }
    // The device with the identity 0 is dropped and the other one kept. Both claim a size of 99
    // for rules that are five letters long.
    for (const auto& entry : {std::pair{80, "0"}, std::pair{81, "dev"}}) {
        const auto id = entry.first;
        const auto ident = entry.second;
        AppendOldRow(old / "SyncDevice.dbf", [&](D& d) {
            d.Field("SYNCDEV_ID").AssignInt64(id);
            d.Field("DEV_IDENT").Assign(ident);
            d.Field("SYNC_RULES").Assign("RULES");
            d.Field("SYNC_RSIZE").AssignLong(99);
        });
    }
    AppendOldRow(old / "CategoryRoot.dbf", [](D& d) {
        d.Field("CAT_ROOTID").AssignInt64(90);
        d.Field("NAME").Assign("People");
        d.Field("ICON_ID").AssignLong(2);
    });
    AppendOldRow(old / "Category.dbf", [](D& d) {
        d.Field("CAT_ID").AssignInt64(95);
        d.Field("CAT_ROOTID").AssignInt64(90);
        d.Field("NAME").Assign("Family");
    });
    // Category 999 does not exist in the old catalogue, so a join to it must not come over.
    for (const std::int64_t category : {95, 999}) {
        AppendOldRow(old / "JoinCategoryAsset.dbf", [&](D& d) {
            d.Field("ID").AssignInt64(category + 1);
            d.Field("CAT_ID").AssignInt64(category);
            d.Field("ASSET_ID").AssignInt64(70);
        });
    }
    const auto before = Snapshot(old);

    ASSERT_EQ(kDBSuccess, Convert(4, old));
    EXPECT_EQ(before, Snapshot(old));

    CDBConnection converted;
    ASSERT_EQ(kDBSuccess, converted.Connect(U16(lastTarget), kDBAccessShared));
    CDBAssetRec got;
    ASSERT_EQ(kDBSuccess, converted.GetCore().GetTableManager()->GetAssetTable().GetRecord(
                              70, bits::Mask(bits::NAME) | bits::Mask(bits::IMAGE_TYPE) | bits::Mask(bits::FOLDER_ID), {}, got, true));
    EXPECT_EQ(u"a.jpg", got.NAME);
    // The asset row itself was given no image type; the 9 comes from the lookup value of field 14.
    EXPECT_EQ(9, got.IMAGE_TYPE);
    EXPECT_EQ(60, got.FOLDER_ID);
    converted.Disconnect();

    // One old table feeds both new ones, so each is checked for the same single row. The old row
    // gives no quality, which reads as -1, and its size becomes 6, the length of abcdef, instead
    // of the 4000 it claimed.
    for (const char* table : {"Thumb1.dbf", "Thumb2.dbf"}) {
        std::vector<std::pair<std::int64_t, std::string>> thumbs;
        ForEachRow(lastTarget / table, [&](D& row) {
            thumbs.emplace_back(row.Field("ASSET_ID").Int64(), row.Field("THUMBNAIL").Str());
            EXPECT_EQ(-1, row.Field("QUALITY").Long());
            EXPECT_EQ(6, row.Field("SIZE").Long());
        });
        EXPECT_EQ((std::vector<std::pair<std::int64_t, std::string>>{{70, "abcdef"}}), thumbs) << table;
    }
    std::set<std::pair<std::int64_t, std::int64_t>> values;
    ForEachRow(lastTarget / "LookupValueItem.dbf", [&](D& row) {
        values.emplace(row.Field("FLD_SET_ID").Int64(), row.Field("LLITEM_ID").Int64());
    });
    EXPECT_EQ(1u, values.count({7, 4}));
    EXPECT_EQ(0u, values.count({0, 3}));
    std::map<std::int64_t, std::pair<std::string, long>> devices;
    ForEachRow(lastTarget / "SyncDevice.dbf", [&](D& row) {
        devices[row.Field("SYNCDEV_ID").Int64()] = {row.Field("SYNC_RULES").Str(), row.Field("SYNC_RSIZE").Long()};
    });
    // Asked with count before operator[] is used on the map, because that operator adds the
    // entries it does not find.
    EXPECT_EQ(0u, devices.count(80));
    // The size is taken from the rules themselves: RULES has 5 letters.
    EXPECT_EQ(std::make_pair(std::string("RULES"), 5L), devices[81]);
    long icon = 0;
    ForEachRow(lastTarget / "CategoryRoot.dbf", [&](D& row) {
        if (row.Field("CAT_ROOTID").Int64() == 90)
            icon = row.Field("ICON_ID").Long();
    });
    // The icon is not carried over as it was: the old row had 2.
    EXPECT_EQ(16873, icon);
    std::vector<std::int64_t> joined;
    ForEachRow(lastTarget / "JoinCategoryAsset.dbf", [&](D& row) { joined.push_back(row.Field("CAT_ID").Int64()); });
    EXPECT_EQ(std::vector<std::int64_t>{95}, joined);
}

// Version 6 differs so much from today's layout that its tables are made from scratch. Folders and
// categories are kept there as nested intervals, LEFT_WALK to RIGHT_WALK, and the conversion has
// to turn them into parent identifiers. Root 2 is a removable medium, and what hangs on it has to
// stay behind at each level: root, folder, asset and joins.
TEST_F(CatalogConversionTest, AVersion6CatalogueRebuildsItsNestedTreesAndLeavesRemovableMediaOut)
{
    // Today's keyword list, as a fresh catalogue numbers it: version 6 shared the numbering.
    const fs::path probe = temp.path() / "Probe";
    // A catalogue made for the sole purpose of asking which identifier the keyword list has, so
    // that the number does not have to be written into the test.
    CreateCatalog(probe);
    std::string keywordList;
    ForEachRow(probe / "LookupList.dbf", [&](orquil::xbase::Data4& row) {
        if (row.Field("NAME").Text() == "Keyword")
            keywordList = std::to_string(row.Field("LUL_ID").Int64());
    });
    ASSERT_FALSE(keywordList.empty());

    using F = orquil::xbase::Field4Info;
    const fs::path old = temp.path() / "Version6";
    fs::create_directories(old);
    const F id{"ID", 'N', 12}, name{"NAME", 'C', 60};
    MakeOldTable(old / "Config.dbf", {{"MAJOR_VER", 'N', 4}}, {{"0"}});
    MakeOldTable(old / "FolderRoot.dbf", {{"FOLD_RT_ID", 'N', 12}, name, {"DISC_ID", 'C', 20}, {"ROOT_TYPE", 'C', 20}, {"SYS_PATH", 'C', 60}},
                 {{"1", "C:\\", "1234", "Local", "C:\\"}, {"2", "Stick", "99", "Removable", "E:\\"}});
    const std::vector<F> folderFields = {{"FOLDER_ID", 'N', 12}, name, {"FOLD_RT_ID", 'N', 12}, {"FOLDR_TYPE", 'N', 4},
                                         {"IS_EXCLUDE", 'L', 1}, {"LEFT_WALK", 'N', 12}, {"RIGHT_WALK", 'N', 12}};
    // A folder's parent is the narrowest interval around its own: 10 spans 1 to 6, 11 spans 2 to 5
    // and 12 spans 3 to 4, which gives the chain 10, 11, 12. Folder 13 with 20 to 21 lies outside
    // of that tree and is lost, and folder 20 belongs to the removable root.
    MakeOldTable(old / "Folder.dbf", folderFields,
                 {{"10", "Photos", "1", "0", "F", "1", "6"},
                  {"11", "2009", "1", "0", "T", "2", "5"},
                  {"12", "Summer", "1", "0", "F", "3", "4"},
                  {"13", "Lost", "1", "0", "F", "20", "21"},
                  {"20", "Stick", "2", "0", "F", "1", "2"}});
    MakeOldTable(old / "FileType.dbf", {{"FILE_TP_ID", 'N', 12}, name, {"EXT_LIST", 'C', 60}}, {{"2", "JPEG", "jpg;jpeg"}});
    MakeOldTable(old / "AssetType.dbf", {{"ASST_TP_ID", 'N', 12}, name, {"DESCR", 'C', 60}}, {{"1", "Image", "Pictures"}});
    MakeOldTable(old / "JoinAssetTypeFileType.dbf", {id, {"FILE_TP_ID", 'N', 12}, {"ASST_TP_ID", 'N', 12}}, {{"1", "2", "1"}});
    // Three spellings of one keyword, apart in the sign between the words. They all lead to
    // Sea_side, so one keyword has to come of them.
    MakeOldTable(old / "LookupListItem.dbf", {{"LUL_ID", 'N', 12}, {"KEY", 'C', 40}, {"VALUE", 'C', 60}, {"LLITEM_ID", 'N', 12}},
                 {{keywordList, "a", "Sea side", "200"}, {keywordList, "b", "Sea;side", "201"}, {keywordList, "c", "Sea,side", "202"}});
    // Asset 100 holds the second spelling. Asset 101 holds the first but lies on the removable
    // medium, so its join must go with it.
    MakeOldTable(old / "LookupValueItem.dbf", {{"FLD_SET_ID", 'N', 12}, {"ASSET_ID", 'N', 12}, {"LLITEM_ID", 'N', 12}},
                 {{"20", "100", "201"}, {"20", "101", "200"}});
    // 100 and 104 are to come over. 101 lies in the removable folder 20, 102 in the lost folder
    // 13, and 103 has no name. Of the numbered columns, 1 comes back as SIZE, 5 as ISREADONLY, 16
    // as CAPTION and 19 as RATING. The name of 100 ends in blanks that must be trimmed, in a memo
    // that keeps them.
    MakeOldTable(old / "Asset.dbf",
                 {{"ASSET_ID", 'N', 12}, {"DISPNAME", 'M'}, {"FOLDER_ID", 'N', 12}, {"FILE_TP_ID", 'N', 12}, {"CRC", 'N', 12},
                  {"SORT_ORDER", 'N', 12}, {"COL0000001", 'N', 14}, {"COL0000002", 'T'}, {"COL0000005", 'L', 1},
                  {"COL0000016", 'M'}, {"COL0000019", 'N', 4}},
                 {{"100", "Caf\xe9.jpg  ", "12", "2", "7", "0", "5000", "", "T", "\xc9t\xe9", "3"},
                  {"101", "stick.jpg", "20", "2", "0", "0", "1", "", "F", "", "0"},
                  {"102", "lost.jpg", "13", "2", "0", "0", "1", "", "F", "", "0"},
                  {"103", "", "10", "2", "0", "0", "1", "", "F", "", "0"},
                  {"104", "kept.jpg", "10", "2", "0", "0", "1", "", "F", "", "0"}});
    // Root 5 has categories and root 6 has none, which decides about the icon each of them gets.
    MakeOldTable(old / "CategoryRoot.dbf", {{"CAT_ROOTID", 'N', 12}, name}, {{"5", "People"}, {"6", "Empty"}});
    // The intervals are texts here and have to be compared as numbers. As text, 10 to 11 would
    // fall within 1 to 4, since 11 sorts before 4, and Loose would end up below Family; as numbers
    // it lies outside and stands at the top.
    MakeOldTable(old / "Category.dbf",
                 {{"CAT_ID", 'C', 20}, name, {"CAT_ROOTID", 'N', 12}, {"ATTRIBS", 'N', 6}, {"ICON_ID", 'N', 6},
                  {"LEFT_WALK", 'C', 12}, {"RIGHT_WALK", 'C', 12}},
                 {{"50", "Family", "5", "0", "7", "1", "4"}, {"51", "Kids", "5", "0", "7", "2", "3"}, {"52", "Loose", "5", "0", "7", "10", "11"}});
    MakeOldTable(old / "JoinCategoryAsset.dbf", {id, {"CAT_ID", 'N', 12}, {"ASSET_ID", 'N', 12}, {"SORT_ORDER", 'N', 6}},
                 {{"1", "50", "100", "0"}, {"2", "50", "101", "0"}});
    const auto before = Snapshot(old);

    ASSERT_EQ(kDBSuccess, Convert(3, old));
    EXPECT_EQ(before, Snapshot(old));

    std::map<std::int64_t, std::pair<std::int64_t, std::u16string>> folders;
    ForEachRow(lastTarget / "Folder.dbf", [&](orquil::xbase::Data4& row) {
        folders[row.Field("FOLDER_ID").Int64()] = {row.Field("PRNT_ID").Int64(), row.Field("NAME").Utf16()};
    });
    // Parent 0 marks the top of the tree. The checks with operator[] come before those with count,
    // but they ask for other identifiers, so they cannot add the ones that must be absent.
    EXPECT_EQ(std::make_pair(std::int64_t(0), std::u16string(u"Photos")), folders[10]);
    EXPECT_EQ(std::make_pair(std::int64_t(10), std::u16string(u"2009")), folders[11]);
    EXPECT_EQ(std::make_pair(std::int64_t(11), std::u16string(u"Summer")), folders[12]);
    EXPECT_EQ(0u, folders.count(13));
    EXPECT_EQ(0u, folders.count(20));
    std::set<std::int64_t> roots;
    ForEachRow(lastTarget / "FolderRoot.dbf", [&](orquil::xbase::Data4& row) { roots.insert(row.Field("FOLD_RT_ID").Int64()); });
    EXPECT_EQ(1u, roots.count(1));
    EXPECT_EQ(0u, roots.count(2));
    std::map<std::int64_t, std::u16string> assets;
    ForEachRow(lastTarget / "Asset.dbf", [&](orquil::xbase::Data4& row) {
        assets[row.Field("ASSET_ID").Int64()] = orquil::text::Utf8ToUtf16(row.Field("NAME").Text());
    });
    // Compared as a whole, so an asset too many fails like one too few. The name was a single byte
    // for é in the old memo.
    EXPECT_EQ((std::map<std::int64_t, std::u16string>{{100, u"Café.jpg"}, {104, u"kept.jpg"}}), assets);
    CDBConnection converted;
    ASSERT_EQ(kDBSuccess, converted.Connect(U16(lastTarget), kDBAccessShared));
    CDBAssetRec got;
    ASSERT_EQ(kDBSuccess, converted.GetCore().GetTableManager()->GetAssetTable().GetRecord(
                              100, bits::Mask(bits::CAPTION) | bits::Mask(bits::RATING) | bits::Mask(bits::ISREADONLY) |
                                       bits::Mask(bits::SIZE),
                              {}, got, true));
    EXPECT_EQ(u"Été", got.CAPTION);
    EXPECT_EQ(3, got.RATING);
    EXPECT_EQ(1, got.ISREADONLY);
    EXPECT_EQ(5000, got.SIZE);
    converted.Disconnect();
    std::map<std::int64_t, std::int64_t> categoryParents;
    ForEachRow(lastTarget / "Category.dbf", [&](orquil::xbase::Data4& row) {
        categoryParents[row.Field("CAT_ID").Int64()] = row.Field("PRNT_ID").Int64();
    });
    // Kids with 2 to 3 lies within Family, 1 to 4. Loose lies in no interval and is kept at the
    // top, unlike the folder outside of its tree, which is dropped.
    EXPECT_EQ((std::map<std::int64_t, std::int64_t>{{50, 0}, {51, 50}, {52, 0}}), categoryParents);
    std::map<std::int64_t, long> icons;
    ForEachRow(lastTarget / "CategoryRoot.dbf", [&](orquil::xbase::Data4& row) {
        icons[row.Field("CAT_ROOTID").Int64()] = row.Field("ICON_ID").Long();
    });
    // The old roots have no icon column: root 5 takes the 7 of its categories, and root 6, having
    // none, gets 0.
    EXPECT_EQ((std::map<std::int64_t, long>{{5, 7}, {6, 0}}), icons);
    std::vector<std::int64_t> joined;
    ForEachRow(lastTarget / "JoinCategoryAsset.dbf", [&](orquil::xbase::Data4& row) { joined.push_back(row.Field("ASSET_ID").Int64()); });
    EXPECT_EQ(std::vector<std::int64_t>{100}, joined);
    // The three spellings of one keyword became one, held by the asset that had the second.
    std::map<std::int64_t, std::u16string> keywords;
    ForEachRow(lastTarget / "Keyword.dbf", [&](orquil::xbase::Data4& row) { keywords[row.Field("KW_ID").Int64()] = row.Field("NAME").Utf16(); });
    // Asserted and not merely expected, because the next line reads the first entry.
    ASSERT_EQ(1u, keywords.size());
    EXPECT_EQ(u"Sea_side", keywords.begin()->second);
    std::vector<std::int64_t> tagged;
    ForEachRow(lastTarget / "JoinKeywordAsset.dbf", [&](orquil::xbase::Data4& row) { tagged.push_back(row.Field("ASSET_ID").Int64()); });
    EXPECT_EQ(std::vector<std::int64_t>{100}, tagged);

    // A version-6 folder whose Config names a later version is refused before anything is done.
    fs::remove(old / "Config.dbf");
    // The same folder with a major version of 1 in place of 0. As the other tables are unchanged,
    // the refusal can come from Config alone.
    MakeOldTable(old / "Config.dbf", {{"MAJOR_VER", 'N', 4}}, {{"1"}});
    EXPECT_EQ(kDBNewerVersion, Convert(3, old));
}

} // namespace
