// The content tables of a catalogue: the field-set schema of a new catalogue, folders and roots,
// asset names, full-text words, scan checks and date queries.

#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBSearch.h"
#include "catalog/tables/SeekRowByID.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/RowLock.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/xbase/FileIo.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace catalogtest;
namespace bits = assetbits;

namespace {

/// Row stamps keep milliseconds: a write in the same millisecond as the read keeps the stamp.
void StampTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

/// Adds the catalogue's local root "/" to a connection's tables; its ID in root.FOLD_RT_ID.
::testing::AssertionResult AddLocalRoot(CDBTableManager& manager, CDBFolderRootRec& root)
{
    auto& roots = static_cast<CDBFolderRootTable&>(manager.GetTable(DBTable::FolderRoot));
    auto& folders = static_cast<CDBFolderTable&>(manager.GetTable(DBTable::Folder));
    root.NAME = u"/";
    root.DISC_ID = u"D";
    root.ROOT_TYPE = u"Local";
    std::int64_t top = 0;
    const int code = roots.AddFolderRoot(&folders, &root, &top);
    if (code != kDBSuccess)
        return ::testing::AssertionFailure() << "AddFolderRoot gave " << code;
    return ::testing::AssertionSuccess();
}

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateCatalog(folder());
        ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    }
    fs::path folder() const { return temp.path() / "Cat"; }
    CDBTableManager& Manager() { return *connection.GetCore().GetTableManager(); }
    template <class T> T& Table(DBTable table) { return static_cast<T&>(Manager().GetTable(table)); }
    CDBAssetTable& Assets() { return Manager().GetAssetTable(); }
    CDBFolderTable& Folders() { return Table<CDBFolderTable>(DBTable::Folder); }
    CDBFolderRootTable& Roots() { return Table<CDBFolderRootTable>(DBTable::FolderRoot); }

    /// The folder "a" of a root "D", and the keyword list's items "Red car" and "Blue sky".
    std::int64_t FolderWithRedAndBlue(std::int64_t& red, std::int64_t& blue)
    {
        std::int64_t rootId = 0;
        AddRoot(u"/", u"D", &rootId);
        auto& items = Manager().GetLookupListItemTable();
        EXPECT_EQ(kDBSuccess, items.AddItem(3, "red", u"Red car", red));
        EXPECT_EQ(kDBSuccess, items.AddItem(3, "blue", u"Blue sky", blue));
        return Folder(rootId, u"a");
    }

    /// A "Local" root with its top folder; returns the top folder.
    std::int64_t AddRoot(const std::u16string& name, const std::u16string& disc, std::int64_t* rootId = nullptr)
    {
        CDBFolderRootRec root;
        root.NAME = name;
        root.DISC_ID = disc;
        root.ROOT_TYPE = u"Local";
        std::int64_t top = 0;
        EXPECT_EQ(kDBSuccess, Roots().AddFolderRoot(&Folders(), &root, &top));
        if (rootId)
            *rootId = root.FOLD_RT_ID;
        return top;
    }
    std::int64_t Folder(std::int64_t rootId, const std::u16string& path)
    {
        bool created = false;
        std::int64_t id = 0;
        EXPECT_EQ(kDBSuccess, Folders().GetFolderIDByPath(rootId, path, true, false, created, id, &Assets()));
        return id;
    }
    /// A new asset's record with its name, folder and the plain file type set.
    static CDBAssetRec NewAsset(std::int64_t folderId, const std::u16string& name)
    {
        CDBAssetRec record;
        record.NAME = name;
        record.FOLDER_ID = folderId;
        record.FILE_TP_ID = 2;
        for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
            record.SetBit(bit);
        return record;
    }
    int AddAsset(std::int64_t folderId, const std::u16string& name, std::int64_t* id = nullptr,
                 const std::u16string& caption = {})
    {
        CDBAssetRec record = NewAsset(folderId, name);
        if (!caption.empty()) {
            record.CAPTION = caption;
            record.SetBit(bits::CAPTION);
        }
        const int rc = Assets().AddRecord(record);
        if (id)
            *id = record.ASSET_ID;
        return rc;
    }
    using TextColumn = std::u16string CDBAssetRec::*;
    /// x.jpg in folder a of a new root, added with the texts given (bit, column, text).
    CDBAssetRec AddAssetWithTexts(std::initializer_list<std::tuple<int, TextColumn, std::u16string>> texts)
    {
        std::int64_t rootId = 0;
        AddRoot(u"/", u"D", &rootId);
        CDBAssetRec record = NewAsset(Folder(rootId, u"a"), u"x.jpg");
        for (const auto& [bit, column, text] : texts) {
            record.*column = text;
            record.SetBit(bit);
        }
        EXPECT_EQ(kDBSuccess, Assets().AddRecord(record));
        return record;
    }
    long LiveRows(CDBTableBase& table)
    {
        long count = 0;
        static_cast<CDBDeclaredTable&>(table).ForEachLiveRow([&] {
            ++count;
            return kDBSuccess;
        });
        return count;
    }

    orquil::test::ScopedTempDir temp;
    CDBConnection connection;
};

// ---------------------------------------------------------------- schema

TEST_F(ContentTest, NewCatalogueNumbersTheFieldSetRowsInTheirFixedOrder)
{
    auto& fields = Table<CDBFieldSetFieldTable>(DBTable::FieldSetField);
    std::vector<CDBFieldSetFieldRec> list;
    ASSERT_EQ(kDBSuccess, fields.GetFieldList(list));
    ASSERT_EQ(405u, list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        ASSERT_EQ(std::int64_t(i + 1), list[i].FLD_SET_ID);

    struct Expected {
        std::int64_t id;
        const char* column;
        int type, client;
        std::int64_t table;
        bool fullText;
    };
    for (const Expected& e : {Expected{1, "FOLDER_ID", 1, 0, 0, false}, Expected{7, "IMAGE_TYPE", 8, 44, 0, false},
                              Expected{15, "CAPTION", 6, 19, 0, true}, Expected{17, "NOTES", 6, 20, 0, true},
                              Expected{18, "AUTHOR", 6, 17, 0, true}, Expected{28, "KEYWORDS", 11, 22, 0, true},
                              Expected{33, "TAGGED", 3, 24, 0, false}, Expected{40, "RSVDINT3", 0, 39, 0, false},
                              Expected{41, "COL00041", 6, 50, 1, false}, Expected{48, "COL00048", 10, 58, 1, false},
                              Expected{60, "COL00060", 6, 54, 2, false}, Expected{117, "COL00117", 6, 140, 3, false},
                              Expected{148, "COL00148", 8, 172, 4, false}, Expected{172, "COL00172", 6, 196, -1, false},
                              Expected{340, "COL00340", 6, 479, -1, false}, Expected{341, "COL00341", 6, 482, 5, true},
                              Expected{367, "ZELDBUPOFF", 3, 26, 0, false}, Expected{373, "MDDIRTY", 1, 0, 0, false},
                              Expected{385, "COL00385", 6, 519, 5, false}, Expected{388, "COL00388", 6, 262, -1, false},
                              Expected{389, "LABEL", 6, 31, 0, true}, Expected{401, "COL00401", 6, 81, 2, false},
                              Expected{402, "COL00402", 10, 171, 3, false}, Expected{405, "COL00405", 6, 481, 1, false}}) {
        const CDBFieldSetFieldRec& f = list[std::size_t(e.id - 1)];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(e.column, f.COL_NAME);
        EXPECT_EQ(e.type, f.DATA_TYPE);
        EXPECT_EQ(e.client, f.CLIENT_ID);
        EXPECT_EQ(e.table, f.FS_TABL_ID);
        EXPECT_EQ(e.fullText ? 1 : 255, f.IS_FULLTXT);
    }

    std::vector<std::pair<std::int64_t, std::u16string>> tables;
    ASSERT_EQ(kDBSuccess, Table<CDBFieldSetTableTable>(DBTable::FieldSetTable).GetFieldSetTables(tables));
    const std::vector<std::pair<std::int64_t, std::u16string>> expectedTables = {
        {1, u"AssetExif"}, {2, u"ExifImage"}, {3, u"ExifGPS"}, {4, u"AssetMedia"}, {5, u"AssetIPTC"}};
    EXPECT_EQ(expectedTables, tables);

    auto& lists = Table<CDBDeclaredTable>(DBTable::LookupList);
    bool found = false;
    ASSERT_EQ(kDBSuccess, lists.FindByID(1, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(u"ImageType", lists.GetString("NAME"));
    EXPECT_EQ(1, list[6].LUL_ID);
    std::int64_t zero = 0;
    EXPECT_EQ(kDBSuccess, Manager().GetLookupListItemTable().FindItemID(list[15].LUL_ID, "0", zero));
}

TEST_F(ContentTest, AFieldNamedAfterItsNumberIsNamedAfterTheNumberItGot)
{
    // Exclusive, the name goes in with the row; shared, it is written once the row has its number,
    // here after another connection took the number this one's handle would have expected.
    auto fieldRecord = [](int client) {
        CDBFieldSetFieldRec record;
        record.DATA_TYPE = kFieldInteger;
        record.CLIENT_ID = client;
        record.DISP_NAME = u"Extra " + orquil::text::Utf8ToUtf16(std::to_string(client));
        return record;
    };
    std::int64_t next = 406;
    for (const bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        connection.Disconnect();
        ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), exclusive ? kDBAccessExclusive : kDBAccessShared));
        auto& fields = Table<CDBFieldSetFieldTable>(DBTable::FieldSetField);
        ASSERT_TRUE(fields.IsOpen());
        std::vector<CDBFieldSetFieldRec> list;
        ASSERT_EQ(kDBSuccess, fields.GetFieldList(list));
        if (!exclusive) {
            CDBConnection other;
            ASSERT_EQ(kDBSuccess, other.Connect(U16(folder()), kDBAccessShared));
            CDBFieldSetFieldRec taken = fieldRecord(int(next) + 1000);
            ASSERT_EQ(kDBSuccess, static_cast<CDBFieldSetFieldTable&>(
                                      other.GetCore().GetTableManager()->GetTable(DBTable::FieldSetField))
                                      .AddField(taken, true));
            ASSERT_EQ(next++, taken.FLD_SET_ID);
        }
        for (int i = 0; i < 2; ++i) {
            CDBFieldSetFieldRec record = fieldRecord(int(next) + 1000);
            ASSERT_EQ(kDBSuccess, fields.AddField(record, true));
            char name[16];
            std::snprintf(name, sizeof name, "COL%05lld", static_cast<long long>(next));
            EXPECT_EQ(next++, record.FLD_SET_ID);
            EXPECT_EQ(name, record.COL_NAME);
        }
        list.clear();
        ASSERT_EQ(kDBSuccess, fields.GetFieldList(list));
        ASSERT_EQ(std::size_t(next - 1), list.size());
        for (const CDBFieldSetFieldRec& stored : list) {
            char name[16];
            std::snprintf(name, sizeof name, "COL%05lld", static_cast<long long>(stored.FLD_SET_ID));
            if (stored.FLD_SET_ID >= 406)
                EXPECT_EQ(name, stored.COL_NAME) << stored.FLD_SET_ID;
        }
    }
}

TEST_F(ContentTest, SubTablesHoldOneColumnPerStoredFieldWithRationalCompanions)
{
    struct Sub {
        const char* name;
        int fields; // field-set rows stored there with a column: list fields (types 9, 11) have none
    };
    for (const Sub& sub : {Sub{"AssetExif", 22}, Sub{"ExifImage", 69}, Sub{"ExifGPS", 32}, Sub{"AssetMedia", 24},
                           Sub{"AssetIPTC", 31}}) {
        orquil::xbase::Code4 code;
        orquil::xbase::Data4 data(code);
        ASSERT_EQ(0, data.Open(folder() / (std::string(sub.name) + ".dbf"))) << sub.name;
        int plain = 0;
        for (const auto& info : data.FieldInfo()) {
            if (info.name.starts_with("COL") && info.name.find('-') == std::string::npos)
                ++plain;
        }
        EXPECT_EQ(sub.fields, plain) << sub.name;
    }
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 exif(code);
    ASSERT_EQ(0, exif.Open(folder() / "AssetExif.dbf"));
    EXPECT_GE(exif.FieldNumber("COL00048-N"), 0);
    EXPECT_GE(exif.FieldNumber("COL00048-D"), 0);
    EXPECT_EQ('B', exif.Field("COL00048").Type());
    orquil::xbase::Data4 iptc(code);
    ASSERT_EQ(0, iptc.Open(folder() / "AssetIPTC.dbf"));
    EXPECT_EQ(4, iptc.Field("COL00358").Len());
    EXPECT_EQ(32, iptc.Field("COL00346").Len());
}

TEST(ContentSchema, AFailureWhileDefiningFieldsFailsTheCreation)
{
    orquil::test::ScopedTempDir temp;
    for (int failAt : {5, 100, 400}) {
        CDBAssetTable::FieldDefinitionHook() = [failAt](int n) { return n == failAt ? kDBLocked : kDBSuccess; };
        CDBConnection connection;
        EXPECT_NE(kDBSuccess, connection.CreateCatalog(U16(temp.path() / std::to_string(failAt)), false, false))
            << failAt;
    }
    CDBAssetTable::FieldDefinitionHook() = nullptr;
}

TEST(ContentSchema, ACreationWhoseFieldRowsCannotReachTheDiskFailsAndLeavesNoCatalogue)
{
    // Only the field-set rows' table outgrows the limit (a full disk): whenever its rows are written,
    // the creation fails, no Config table marks the folder a catalogue, and the next one makes it whole.
    orquil::test::ScopedTempDir temp;
    const fs::path folder = temp.path() / "Cat";
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 64 * 1024;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tight));
    int rc = kDBSuccess;
    {
        CDBConnection connection;
        rc = connection.CreateCatalog(U16(folder), false, false);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(kDBSuccess, rc);
    EXPECT_FALSE(fs::exists(folder / "Config.dbf"));
    CDBConnection connection;
    ASSERT_EQ(kDBSuccess, connection.CreateCatalog(U16(folder), false, false));
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder), kDBAccessShared));
    std::vector<CDBFieldSetFieldRec> list;
    ASSERT_EQ(kDBSuccess, static_cast<CDBFieldSetFieldTable&>(
                              connection.GetCore().GetTableManager()->GetTable(DBTable::FieldSetField))
                              .GetFieldList(list));
    EXPECT_EQ(405u, list.size());
}

TEST_F(ContentTest, AddingAColumnWhileAnotherProcessHasTheTableOpenLeavesItUnchanged)
{
    const std::vector<CDBFieldSetColumnDef> columns = {{"COL00500", kFieldRational}, {"COL00501", kFieldInteger, 0, 0, true}};
    const auto before = Assets().GetDataHandle()->FieldInfo().size();
    {
        TableHolder holder(folder() / "Asset.dbf", TableHolder::Access::Shared);
        ASSERT_TRUE(holder.Held());
        EXPECT_EQ(kDBLocked, Assets().AddFieldSetColumns(&columns));
        ASSERT_TRUE(Assets().IsOpen());
        EXPECT_EQ(before, Assets().GetDataHandle()->FieldInfo().size());
    }
    EXPECT_EQ(kDBMissingArgument, Assets().AddFieldSetColumns(nullptr));
    ASSERT_EQ(kDBSuccess, Assets().AddFieldSetColumns(&columns));
    EXPECT_EQ(before + 4, Assets().GetDataHandle()->FieldInfo().size());
    EXPECT_NE(nullptr, Assets().GetTag("COL00501"));
    ASSERT_EQ(kDBSuccess, Assets().RemoveFieldSetColumns(&columns));
    EXPECT_EQ(before, Assets().GetDataHandle()->FieldInfo().size());
}

TEST_F(ContentTest, ExtendedValuesRoundTripThroughTheAssetRowAndTheSubTables)
{
    const std::int64_t root = 0;
    (void)root;
    std::int64_t rootId = 0;
    AddRoot(u"/", u"disc", &rootId);
    std::int64_t asset = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(Folder(rootId, u"a"), u"x.jpg", &asset));

    CDBAssetRec record;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(asset, 0, {}, record, true));
    CDBFieldValueRecMap& values = record.FieldValues();
    static_cast<CDBFieldValueBoolean*>(CreateFieldValue(kFieldBoolean, 9, values, true))->SetValue(255);
    static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 45, values, true))->SetValue(u"Maker");
    static_cast<CDBFieldValueRational*>(CreateFieldValue(kFieldRational, 48, values, true))->SetRational(72, 1);
    static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 341, values, true))->SetValue(u"Harbour view");
    static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 172, values, true))->SetValue(u"not kept");
    ASSERT_EQ(kDBSuccess, Assets().EditRecord(record));

    CDBAssetRec read;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(asset, 0, {9, 45, 48, 60, 341, 172}, read, true));
    const CDBFieldValueRecMap& got = read.FieldValues();
    EXPECT_EQ(255, static_cast<CDBFieldValueBoolean*>(got.Find(9))->GetValue());
    EXPECT_EQ(-1, Assets().GetInt("ISREADONLY")); // false lies in the file as -1
    EXPECT_EQ(u"Maker", static_cast<CDBFieldValueMemo*>(got.Find(45))->GetValue());
    EXPECT_EQ((DBRational{72.0, 72, 1}), static_cast<CDBFieldValueRational*>(got.Find(48))->GetValue());
    // No ExifImage row for the asset: the value stays as it was, flagged as having no row.
    EXPECT_EQ(kFieldValueNoRow, got.Find(60)->GetLoaded());
    EXPECT_EQ(nullptr, got.Find(172));
    std::vector<std::int64_t> ids;
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(u"harbour", ids));
    EXPECT_EQ(std::vector<std::int64_t>{asset}, ids);
}

TEST_F(ContentTest, ChangingOneTextFieldReplacesOnlyThatFieldsWordsOfThatAsset)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t folder = Folder(rootId, u"a");
    std::int64_t first = 0, second = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(folder, u"x.jpg", &first, u"Harbour red"));
    ASSERT_EQ(kDBSuccess, AddAsset(folder, u"y.jpg", &second, u"Harbour"));
    auto label = [&](std::int64_t asset, const std::u16string& text) {
        CDBAssetRec record;
        record.ASSET_ID = asset;
        record.LABEL = text;
        record.SetBit(bits::LABEL);
        return Assets().UpdateRecord(record, false);
    };
    ASSERT_EQ(kDBSuccess, label(first, u"Red"));
    ASSERT_EQ(kDBSuccess, label(second, u"Red"));
    // The first asset's label goes from red to green, twice over so that the second change removes a row.
    ASSERT_EQ(kDBSuccess, label(first, u"Green"));
    ASSERT_EQ(kDBSuccess, label(first, u"Blue"));

    struct Case {
        const char16_t* word;
        std::vector<std::int64_t> assets;
    };
    const Case cases[] = {
        {u"harbour", {first, second}}, // caption words of both stay
        {u"red", {first, second}},     // the first's caption still holds it, the second's label too
        {u"green", {}},                // replaced by the later change
        {u"blue", {first}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> ids;
        const int rc = Assets().FindAssetsByWord(c.word, ids);
        ASSERT_TRUE(rc == kDBSuccess || (rc == kDBNotFound && c.assets.empty())) << rc;
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(c.assets, ids) << orquil::text::Utf16ToUtf8(c.word);
    }
    // Of the first asset: two caption words and one label word are joined, nothing else.
    auto& joins = Table<CDBJoinAssetFTSSearchWordTable>(DBTable::JoinAssetFTSWordTable);
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    ASSERT_EQ(kDBSuccess, joins.GetAssetJoins(first, rows));
    int labelRows = 0;
    for (const auto& row : rows)
        labelRows += row.second == kFieldSetLabel;
    EXPECT_EQ(3u, rows.size());
    EXPECT_EQ(1, labelRows);
}

// ---------------------------------------------------------------- folders and roots

TEST_F(ContentTest, RootsAreKnownByTheirDerivedDatabasePath)
{
    struct Case {
        const char16_t* type;
        const char16_t* name;
        const char16_t* disc;
        const char16_t* path;
    };
    for (const Case& c : {Case{u"Local", u"/", u"1234-ABCD", u"Local/1234-ABCD"},
                          Case{u"Remote", u"//server/share", u"", u"Remote/server/share"},
                          // A share mounted on Linux is named by its mount point: nothing of it is cut.
                          Case{u"Remote", u"/photos", u"", u"Remote/photos"},
                          Case{u"Remote", u"nas/pictures", u"", u"Remote/nas/pictures"},
                          Case{u"CD/DVD", u"/media/cd", u"X", u"CD/DVD/X"}, Case{u"Other", u"/x", u"Y", u""}}) {
        CDBFolderRootRec root;
        root.ROOT_TYPE = c.type;
        root.NAME = c.name;
        root.DISC_ID = c.disc;
        ASSERT_EQ(kDBSuccess, Roots().AddRecord(root));
        EXPECT_EQ(c.path, Roots().GetString("DB_RT_PATH"));
    }
    std::int64_t id = 0;
    EXPECT_EQ(kDBSuccess, Roots().FindRootByDBPath(u"local/1234-abcd", id));
    EXPECT_EQ(kDBSuccess, Roots().FindRootByName(u"//SERVER/SHARE", id));
    EXPECT_EQ(kDBNotFound, Roots().FindRootByDBPath(u"Local/\" + DELETED() + \"", id));

    CDBFolderRootRec edited;
    edited.FOLD_RT_ID = 1;
    ASSERT_EQ(kDBSuccess, Roots().GetRecord(edited));
    CDBFolderRootRec stale = edited;
    edited.DISC_ID = u"NEW";
    StampTick();
    ASSERT_EQ(kDBSuccess, Roots().EditRecord(edited));
    EXPECT_EQ(u"Local/NEW", Roots().GetString("DB_RT_PATH"));
    EXPECT_EQ(kDBRowChanged, Roots().EditRecord(stale));
}

TEST_F(ContentTest, FolderPathsAreFoundOrMadeLevelByLevel)
{
    std::int64_t rootId = 0;
    const std::int64_t top = AddRoot(u"/", u"D", &rootId);
    const std::int64_t c = Folder(rootId, u"a/b/c");
    std::u16string path;
    ASSERT_EQ(kDBSuccess, Folders().GetFolderPath(c, path));
    EXPECT_EQ(u"a/b/c/", path);
    EXPECT_EQ(c, Folder(rootId, u"a\\b\\c\\"));
    bool created = true;
    std::int64_t id = 0;
    EXPECT_EQ(kDBNotFound, Folders().GetFolderIDByPath(rootId, u"a/x", false, false, created, id, nullptr));
    ASSERT_EQ(kDBSuccess, Folders().GetFolderIDByFullPath(u"<Local/D>/a/b", false, false, created, id, nullptr));
    EXPECT_FALSE(created);
    std::int64_t b = id;
    ASSERT_EQ(kDBSuccess, Folders().GetFolderIDByFullPath(u"/a/b/c", false, false, created, id, nullptr));
    EXPECT_EQ(c, id);
    // Each level below the top has its pseudo-asset in its parent.
    std::int64_t pseudo = 0;
    EXPECT_EQ(kDBSuccess, Assets().FindAssetByName(b, u"c", pseudo));
    bool isPseudo = false;
    EXPECT_EQ(kDBSuccess, Assets().IsPseudoAsset(pseudo, isPseudo));
    EXPECT_TRUE(isPseudo);
    EXPECT_EQ(kDBHasChildren, Folders().DeleteFolder(b, false));
    std::vector<std::int64_t> subtree;
    ASSERT_EQ(kDBSuccess, Folders().CollectSubtree(top, subtree));
    EXPECT_EQ(4u, subtree.size());

    CDBFolderRec folder;
    folder.FOLDER_ID = c;
    ASSERT_EQ(kDBSuccess, Folders().GetFolder(folder));
    CDBFolderRec stale = folder;
    folder.SORT = 3;
    StampTick();
    ASSERT_EQ(kDBSuccess, Folders().EditFolder(folder));
    stale.SORT = 4;
    EXPECT_EQ(kDBRowChanged, Folders().EditFolder(stale));
    ASSERT_EQ(kDBSuccess, Folders().GetFolder(folder));
    EXPECT_EQ(3, folder.SORT);
}

/// The folder walks the tree's workers run (a folder's children, a child by name, a path, a whole
/// subtree) over a parent with rows enough for several blocks of the file, and what another
/// connection writes between two walks is seen by the next.
TEST_F(ContentTest, FolderWalksSeeEveryChildAndWhatAnotherConnectionWroteBetweenThem)
{
    std::int64_t rootId = 0;
    const std::int64_t top = AddRoot(u"/", u"D", &rootId);
    const std::int64_t photos = Folder(rootId, u"photos");
    std::vector<std::int64_t> days;
    for (int i = 0; i < 60; ++i)
        days.push_back(Folder(rootId, u"photos/day" + orquil::text::Utf8ToUtf16(std::to_string(i))));
    const std::int64_t deep = Folder(rootId, u"photos/day59/raw/best");

    auto childNames = [&](std::int64_t parent) {
        std::vector<CDBFolderRec> children;
        EXPECT_EQ(kDBSuccess, Folders().GetChildList(parent, children));
        std::vector<std::u16string> names;
        for (const CDBFolderRec& child : children)
            names.push_back(child.NAME);
        std::sort(names.begin(), names.end());
        return names;
    };
    auto find = [&](std::int64_t parent, const std::u16string& name) {
        std::int64_t id = -1;
        EXPECT_EQ(kDBSuccess, Folders().FindChild(parent, name, id));
        return id;
    };
    auto lookUp = [&](const std::u16string& path) {
        bool created = true;
        std::int64_t id = 0;
        const int rc = Folders().GetFolderIDByPath(rootId, path, false, false, created, id, nullptr);
        EXPECT_FALSE(created);
        return rc == kDBSuccess ? id : -1;
    };
    auto subtree = [&](std::int64_t id) {
        std::vector<std::int64_t> ids;
        EXPECT_EQ(kDBSuccess, Folders().CollectSubtree(id, ids));
        return ids.size();
    };

    std::vector<std::u16string> expected;
    for (int i = 0; i < 60; ++i)
        expected.push_back(u"day" + orquil::text::Utf8ToUtf16(std::to_string(i)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, childNames(photos));
    for (int i : {0, 31, 59})
        EXPECT_EQ(days[std::size_t(i)], find(photos, u"day" + orquil::text::Utf8ToUtf16(std::to_string(i)))) << i;
    EXPECT_EQ(0, find(photos, u"day60"));
    EXPECT_EQ(0, find(photos, u"DAY1")); // names are matched exactly
    bool has = false;
    ASSERT_EQ(kDBSuccess, Folders().HasChildren(days[59], has));
    EXPECT_TRUE(has);
    ASSERT_EQ(kDBSuccess, Folders().HasChildren(days[58], has));
    EXPECT_FALSE(has);
    EXPECT_EQ(deep, lookUp(u"photos/day59/raw/best"));
    EXPECT_EQ(-1, lookUp(u"photos/day59/raw/worst"));
    std::u16string path;
    ASSERT_EQ(kDBSuccess, Folders().GetFolderPath(deep, path));
    EXPECT_EQ(u"photos/day59/raw/best/", path);
    CDBFolderRec parent;
    ASSERT_EQ(kDBSuccess, Folders().GetParentFolder(deep, parent));
    EXPECT_EQ(u"raw", parent.NAME);
    EXPECT_EQ(64u, subtree(top)); // top, photos, 60 days, raw, best

    // Another connection adds one child and renames another between two walks.
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(folder()), kDBAccessShared));
    auto& theirs = static_cast<CDBFolderTable&>(other.GetCore().GetTableManager()->GetTable(DBTable::Folder));
    bool created = false;
    std::int64_t added = 0;
    ASSERT_EQ(kDBSuccess, theirs.GetFolderIDByPath(rootId, u"photos/day60", true, false, created, added,
                                                   &other.GetCore().GetTableManager()->GetAssetTable()));
    ASSERT_TRUE(created);
    CDBFolderRec renamed;
    renamed.FOLDER_ID = days[0];
    ASSERT_EQ(kDBSuccess, theirs.GetFolder(renamed));
    renamed.NAME = u"first";
    StampTick();
    ASSERT_EQ(kDBSuccess, theirs.EditFolder(renamed));

    expected.erase(std::find(expected.begin(), expected.end(), u"day0"));
    expected.push_back(u"day60");
    expected.push_back(u"first");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, childNames(photos));
    EXPECT_EQ(added, find(photos, u"day60"));
    EXPECT_EQ(days[0], find(photos, u"first"));
    EXPECT_EQ(0, find(photos, u"day0"));
    ASSERT_EQ(kDBSuccess, Folders().HasChildren(days[58], has));
    EXPECT_FALSE(has);
    EXPECT_EQ(added, lookUp(u"photos/day60"));
    EXPECT_EQ(65u, subtree(top));
}

TEST_F(ContentTest, TwoThreadsMakingOnePathLeaveOneRowPerLevel)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    std::vector<std::int64_t> ids(4);
    std::vector<int> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            CDBConnection own;
            results[t] = own.Connect(U16(folder()), kDBAccessShared);
            auto& folders = static_cast<CDBFolderTable&>(own.GetCore().GetTableManager()->GetTable(DBTable::Folder));
            bool created = false;
            if (results[t] == kDBSuccess)
                results[t] = folders.GetFolderIDByPath(rootId, u"x/y/z", true, false, created, ids[t],
                                                       &own.GetCore().GetTableManager()->GetAssetTable());
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(kDBSuccess, results[t]);
        EXPECT_EQ(ids[0], ids[t]);
    }
    EXPECT_EQ(4, LiveRows(Folders())); // top, x, y, z
    EXPECT_EQ(3, LiveRows(Assets()));  // pseudo-assets of x, y, z
}

TEST_F(ContentTest, MergingRootsMatchesByDatabasePathEvenWithQuotes)
{
    CreateCatalog(temp.path() / "Other");
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(temp.path() / "Other"), kDBAccessShared));
    auto& otherRoots = static_cast<CDBFolderRootTable&>(other.GetCore().GetTableManager()->GetTable(DBTable::FolderRoot));
    auto& otherFolders = static_cast<CDBFolderTable&>(other.GetCore().GetTableManager()->GetTable(DBTable::Folder));
    for (const char16_t* disc : {u"SAME", u"odd\"disc", u"NEW"}) {
        CDBFolderRootRec root;
        root.NAME = u"/";
        root.DISC_ID = disc;
        root.ROOT_TYPE = u"Local";
        std::int64_t top = 0;
        ASSERT_EQ(kDBSuccess, otherRoots.AddFolderRoot(&otherFolders, &root, &top));
    }
    AddRoot(u"/", u"same");
    AddRoot(u"/", u"ODD\"DISC");
    ASSERT_EQ(kDBSuccess, Roots().MergeRoots(otherRoots, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(3, LiveRows(Roots()));
    EXPECT_EQ((std::map<std::int64_t, std::int64_t>{{1, 1}, {2, 2}, {3, 3}}), Roots().IdMap());
}

// A record's many values look their fields up from the rows kept for its first one; a field
// another connection added since is still found, and a missing one still answers 1017.
TEST_F(ContentTest, KeptFieldRowsStillFindAFieldAnotherConnectionAdded)
{
    auto& fields = Table<CDBFieldSetFieldTable>(DBTable::FieldSetField);
    CDBFieldSetFieldRec caption;
    ASSERT_EQ(kDBSuccess, fields.GetFieldByID(15, caption));
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(folder()), kDBAccessShared));
    auto& otherFields =
        static_cast<CDBFieldSetFieldTable&>(other.GetCore().GetTableManager()->GetTable(DBTable::FieldSetField));
    CDBFieldSetFieldRec added;
    added.DISP_NAME = u"Added elsewhere";
    added.DATA_TYPE = 6;
    added.CLIENT_ID = -1;
    added.FS_TABL_ID = -1;
    ASSERT_EQ(kDBSuccess, otherFields.AddField(added, true));
    ASSERT_GT(added.FLD_SET_ID, 405);
    struct Case {
        std::int64_t id;
        bool checkCount;
        int rc;
        const char16_t* name;
    };
    for (const Case& c : {Case{added.FLD_SET_ID, false, kDBSuccess, u"Added elsewhere"},
                          Case{added.FLD_SET_ID, true, kDBSuccess, u"Added elsewhere"},
                          Case{15, false, kDBSuccess, caption.DISP_NAME.c_str()},
                          Case{15, true, kDBSuccess, caption.DISP_NAME.c_str()},
                          Case{added.FLD_SET_ID + 50, false, kDBNotFound, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.id << (c.checkCount ? " counted" : " kept"));
        CDBFieldSetFieldRec found;
        EXPECT_EQ(c.rc, fields.GetFieldByID(c.id, found, c.checkCount));
        if (c.name != nullptr) {
            EXPECT_EQ(c.id, found.FLD_SET_ID);
            EXPECT_EQ(std::u16string(c.name), found.DISP_NAME);
        }
    }
}

// ---------------------------------------------------------------- asset names

TEST_F(ContentTest, NamesAreFoundExactlyThroughTheCaseFoldedIndex)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t a = Folder(rootId, u"a");
    const std::int64_t b = Folder(rootId, u"b");
    std::int64_t first = 0, second = 0, found = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(a, u"Été.jpg", &first));
    EXPECT_EQ(kDBDuplicate, AddAsset(a, u"Été.jpg"));
    ASSERT_EQ(kDBSuccess, AddAsset(a, u"ÉTÉ.JPG", &second));
    EXPECT_EQ(kDBSuccess, AddAsset(b, u"Été.jpg"));
    EXPECT_NE(first, second);
    ASSERT_EQ(kDBSuccess, Assets().FindAssetByName(a, u"Été.jpg", found));
    EXPECT_EQ(first, found);
    ASSERT_EQ(kDBSuccess, Assets().FindAssetByName(a, u"ÉTÉ.JPG", found));
    EXPECT_EQ(second, found);
    EXPECT_EQ(kDBNotFound, Assets().FindAssetByName(a, u"été.jpg", found));
    EXPECT_EQ(kDBReferenceMissing, AddAsset(999, u"x.jpg"));

    // Two long names that share their first 240 upper-cased bytes stay apart.
    const std::u16string stem(250, u'n');
    std::int64_t longA = 0, longB = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(a, stem + u"1.jpg", &longA));
    ASSERT_EQ(kDBSuccess, AddAsset(a, stem + u"2.jpg", &longB));
    ASSERT_EQ(kDBSuccess, Assets().FindAssetByName(a, stem + u"2.jpg", found));
    EXPECT_EQ(longB, found);

    std::vector<std::int64_t> ids;
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByName(u"été", ids));
    EXPECT_EQ(3u, ids.size());

    // ASCII names the same way, whatever their case and punctuation.
    std::int64_t mixed = 0, lower = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(b, u"Photo_[1]~z.JPG", &mixed));
    ASSERT_EQ(kDBSuccess, AddAsset(b, u"photo_[1]~Z.jpg", &lower));
    EXPECT_EQ(kDBDuplicate, AddAsset(b, u"Photo_[1]~z.JPG"));
    ASSERT_EQ(kDBSuccess, Assets().FindAssetByName(b, u"photo_[1]~Z.jpg", found));
    EXPECT_EQ(lower, found);
    EXPECT_EQ(kDBNotFound, Assets().FindAssetByName(b, u"PHOTO_[1]~Z.JPG", found));
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByName(u"PHOTO_[1]~z.jpg", ids));
    EXPECT_EQ((std::vector<std::int64_t>{mixed, lower}), ids);
}

/// A child is found by its exact name among many siblings, whatever the case-folded index holds beside
/// it: other cases, the same name under another parent, long names that share their indexed part.
TEST_F(ContentTest, AFolderAmongManySiblingsIsFoundByItsExactNameUnderItsOwnParent)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t parent = Folder(rootId, u"tmp");
    const std::int64_t other = Folder(rootId, u"other");
    std::vector<std::int64_t> siblings;
    for (int i = 0; i < 300; ++i)
        siblings.push_back(Folder(rootId, u"tmp/sib" + orquil::text::Utf8ToUtf16(std::to_string(i))));
    const std::u16string stem(250, u'n');
    const std::u16string latin = orquil::text::Utf8ToUtf16Lossless("caf\xe9 \xff");
    std::map<std::u16string, std::int64_t> made;
    for (const std::u16string& name : {std::u16string(u"Photos"), std::u16string(u"photos"), std::u16string(u"Été"),
                                       stem + u"1", latin})
        made[name] = Folder(rootId, u"tmp/" + name);
    const std::int64_t elsewhere = Folder(rootId, u"other/Only here");

    struct Case {
        std::int64_t parent;
        std::u16string name;
        std::int64_t expected; // 0: not there
    };
    const Case cases[] = {
        {parent, u"sib0", siblings.front()}, {parent, u"sib299", siblings.back()}, {parent, u"Photos", made[u"Photos"]}, {parent, u"photos", made[u"photos"]},
        {parent, u"PHOTOS", 0},      {parent, u"Été", made[u"Été"]},       {parent, u"été", 0},
        {parent, stem + u"1", made[stem + u"1"]}, {parent, stem + u"2", 0}, {parent, latin, made[latin]},
        {parent, u"Only here", 0},   {other, u"Only here", elsewhere},     {other, u"Photos", 0},
        {parent, u"sib300", 0},      {parent, u"", 0},
    };
    for (const Case& c : cases) {
        std::int64_t id = -1;
        ASSERT_EQ(kDBSuccess, Folders().FindChild(c.parent, c.name, id));
        EXPECT_EQ(c.expected, id) << orquil::text::Utf16ToUtf8(c.name);
    }

    // A name already there is refused; one that differs in case only, or lives elsewhere, is added.
    CDBFolderRec again;
    again.NAME = u"Photos";
    again.FOLD_RT_ID = rootId;
    EXPECT_EQ(kDBDuplicate, Folders().AddFolder(parent, again));
    again.NAME = latin;
    EXPECT_EQ(kDBDuplicate, Folders().AddFolder(parent, again));
    for (const std::u16string& name : {std::u16string(u"PHOTOS"), std::u16string(u"Only here")}) {
        CDBFolderRec fresh;
        fresh.NAME = name;
        fresh.FOLD_RT_ID = rootId;
        ASSERT_EQ(kDBSuccess, Folders().AddFolder(parent, fresh));
        std::int64_t id = 0;
        ASSERT_EQ(kDBSuccess, Folders().FindChild(parent, name, id));
        EXPECT_EQ(fresh.FOLDER_ID, id);
    }
    std::int64_t id = 0;
    ASSERT_EQ(kDBSuccess, Folders().FindChild(parent, u"Photos", id));
    EXPECT_EQ(made[u"Photos"], id);
    std::vector<CDBFolderRec> children;
    ASSERT_EQ(kDBSuccess, Folders().GetChildList(parent, children));
    EXPECT_EQ(300u + 5u + 2u, children.size());
}

TEST_F(ContentTest, ANameThatIsNotUtf8IsFoundAgainAndReadBackAsStored)
{
    // A file named in an older 8-bit character set: its bytes are kept as escapes in the text, and
    // the row must answer to the same name, or the picture gets a new row without its rating
    // and label.
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t folder = Folder(rootId, u"a");
    const std::u16string name = orquil::text::Utf8ToUtf16Lossless("caf\xe9 \xff.jpg");
    std::int64_t added = 0, found = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(folder, name, &added));
    ASSERT_EQ(kDBSuccess, Assets().FindAssetByName(folder, name, found));
    EXPECT_EQ(added, found);
    EXPECT_EQ(name, Assets().GetString("NAME"));
    EXPECT_EQ(kDBDuplicate, AddAsset(folder, name));
}

TEST_F(ContentTest, AnAddedAssetKeepsItsOwnValuesAndTimeStampAloneOrInBulk)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    for (const bool bulk : {false, true}) {
        const std::int64_t folder = Folder(rootId, bulk ? u"bulk" : u"alone");
        std::vector<CDBAssetRec> added(3);
        for (std::size_t i = 0; i < added.size(); ++i) {
            CDBAssetRec& record = added[i] = NewAsset(folder, u"x" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg");
            static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 341, record.FieldValues(), true))
                ->SetValue(u"View " + orquil::text::Utf8ToUtf16(std::to_string(i)));
            ASSERT_EQ(kDBSuccess, bulk ? Assets().AddRecords({&record}) : Assets().AddRecord(record)) << bulk;
        }
        for (std::size_t i = 0; i < added.size(); ++i) {
            CDBAssetRec read;
            ASSERT_EQ(kDBSuccess, Assets().GetRecord(added[i].ASSET_ID, 0, {341}, read, true)) << bulk << i;
            const auto* memo = static_cast<const CDBFieldValueMemo*>(read.FieldValues().Find(341));
            ASSERT_NE(nullptr, memo) << bulk << i;
            EXPECT_EQ(u"View " + orquil::text::Utf8ToUtf16(std::to_string(i)), memo->GetValue()) << bulk << i;
            EXPECT_EQ(read.TS.dwLowDateTime, added[i].TS.dwLowDateTime) << bulk << i;
            EXPECT_EQ(read.TS.dwHighDateTime, added[i].TS.dwHighDateTime) << bulk << i;
        }
        // The time stamp an add answers lets the record be edited as it stands.
        StampTick();
        CDBAssetRec& first = added.front();
        first.FieldValues().RemoveAll();
        first.RATING = 3;
        first.SetBit(bits::RATING);
        EXPECT_EQ(kDBSuccess, Assets().EditRecord(first)) << bulk;
    }

    // Asked for a row that is not the current one, the selection seeks it.
    CDBAssetRec last = NewAsset(Folder(rootId, u"last"), u"y.jpg");
    ASSERT_EQ(kDBSuccess, Assets().AddRecord(last));
    CDBAssetRec earlier;
    ASSERT_EQ(kDBSuccess, Assets().FindAssetByName(Folder(rootId, u"alone"), u"x1.jpg", earlier.ASSET_ID));
    ASSERT_EQ(kDBSuccess, Assets().SeekAsset(last.ASSET_ID));
    bool found = false;
    ASSERT_EQ(kDBSuccess, Assets().SelectAppendedRow(earlier.ASSET_ID, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(earlier.ASSET_ID, Assets().GetInt64("ASSET_ID"));
    ASSERT_EQ(kDBSuccess, Assets().SelectAppendedRow(last.ASSET_ID + 1000, found));
    EXPECT_FALSE(found);
}

TEST_F(ContentTest, AStaleRecordIsRefusedAndAReplaceRefusalKeepsTheMetadata)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    std::int64_t asset = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(Folder(rootId, u"a"), u"x.jpg", &asset));
    CDBAssetRec one, two;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(asset, bits::Mask(bits::RATING), {}, one, true));
    two = one;
    one.RATING = 4;
    StampTick();
    one.SetBit(bits::RATING);
    ASSERT_EQ(kDBSuccess, Assets().EditRecord(one));
    two.RATING = 1;
    two.SetBit(bits::RATING);
    EXPECT_EQ(kDBRowChanged, Assets().EditRecord(two));
    CDBAssetRec read;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(asset, bits::Mask(bits::RATING), {}, read, true));
    EXPECT_EQ(4, read.RATING);

    // A replace that is refused (unknown file type) leaves the sub-table values in place.
    CDBAssetRec meta;
    meta.ASSET_ID = asset;
    meta.TS = read.TS;
    static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 45, meta.FieldValues(), true))->SetValue(u"Maker");
    ASSERT_EQ(kDBSuccess, Assets().EditRecord(meta));
    CDBAssetRec replace;
    replace.ASSET_ID = asset;
    replace.FILE_TP_ID = 777;
    replace.SetBit(bits::FILE_TP_ID);
    EXPECT_EQ(kDBReferenceMissing, Assets().UpdateRecord(replace, true));
    EXPECT_TRUE(Assets().HasSubTableRow(asset, 1));
}

TEST_F(ContentTest, TwoThreadsAddingOneNameLeaveOneRow)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t a = Folder(rootId, u"a");
    std::vector<int> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            CDBConnection own;
            results[t] = own.Connect(U16(folder()), kDBAccessShared);
            if (results[t] != kDBSuccess)
                return;
            CDBAssetRec record = NewAsset(a, u"same.jpg");
            results[t] = own.GetCore().GetTableManager()->GetAssetTable().AddRecord(record);
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(1, std::count(results.begin(), results.end(), kDBSuccess));
    EXPECT_EQ(3, std::count(results.begin(), results.end(), kDBDuplicate));
    int count = 0;
    ASSERT_EQ(kDBSuccess, Assets().CountAssetsInFolder(a, count));
    EXPECT_EQ(1, count);
}

// ---------------------------------------------------------------- words

TEST(AssetWords, TextsAreCutAtBlanksPlusAndBarAndTrimmedOfPunctuation)
{
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> words;
    };
    const Case cases[] = {
        {u"a+b|c d", {u"a", u"b", u"c", u"d"}},
        {u"hello,world", {u"hello,world"}},
        {u"A++", {u"A"}},
        {u"   ", {}},
        {u"+|+", {}},
        {u"--", {}},
        {u"#1 $5 50%", {u"1", u"$5", u"50%"}},
        {u"tab\tinside", {u"tab\tinside"}},
        {u"Sunset, (beach)+sea  --  e-mail|x", {u"Sunset", u"beach", u"sea", u"e-mail", u"x"}},
        // Characters past ASCII whose low byte is a blank, a plus or a bracket split and trim nothing.
        {u"\u0120a\u012Bb\u017C \u0128x\u0129", {u"\u0120a\u012Bb\u017C", u"\u0128x\u0129"}},
        {u"\\path\\", {u"path"}},
        {u"\"quoted\"", {u"quoted"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> words;
        CDBAssetTable::CreateFTSWordList(c.text, words);
        EXPECT_EQ(c.words, words) << orquil::text::Utf16ToUtf8(c.text);
    }
    EXPECT_EQ(std::string(40, 'a'), CDBFTSSearchWordTable::StoredWord(std::u16string(50, u'A')));
    // Cut at a whole character: 13 three-byte characters fill 39 bytes, the 14th does not fit.
    EXPECT_EQ(orquil::text::Utf16ToUtf8(std::u16string(13, u'€')) + " ",
              CDBFTSSearchWordTable::StoredWord(std::u16string(20, u'€')));
}

TEST_F(ContentTest, WordsAreStoredOnceAndJoinedPerField)
{
    const CDBAssetRec record = AddAssetWithTexts(
        {{bits::CAPTION, &CDBAssetRec::CAPTION, u"Beach beach"}, {bits::NOTES, &CDBAssetRec::NOTES, u"beach walk"}});
    ASSERT_NE(0, record.ASSET_ID);
    auto& words = Table<CDBFTSSearchWordTable>(DBTable::FTSWordTable);
    auto& joins = Table<CDBJoinAssetFTSSearchWordTable>(DBTable::JoinAssetFTSWordTable);
    EXPECT_EQ(2, LiveRows(words)); // beach, walk
    std::vector<std::pair<std::int64_t, std::int64_t>> list;
    ASSERT_EQ(kDBSuccess, joins.GetAssetJoins(record.ASSET_ID, list));
    std::int64_t beach = 0, walk = 0;
    ASSERT_EQ(kDBSuccess, words.GetSearchWordID(u"BEACH", beach));
    ASSERT_EQ(kDBSuccess, words.GetSearchWordID(u"walk", walk));
    auto sorted = [](auto v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(std::vector<std::pair<std::int64_t, std::int64_t>>{
                  {beach, kFieldSetCaption}, {beach, kFieldSetNotes}, {walk, kFieldSetNotes}}),
              sorted(list));

    // Editing the notes rebuilds only their joins; the caption's stay.
    CDBAssetRec edit;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(record.ASSET_ID, 0, {}, edit, true));
    edit.NOTES = u"harbour";
    edit.SetBit(bits::NOTES);
    ASSERT_EQ(kDBSuccess, Assets().EditRecord(edit));
    std::int64_t harbour = 0;
    ASSERT_EQ(kDBSuccess, words.GetSearchWordID(u"harbour", harbour));
    ASSERT_EQ(kDBSuccess, joins.GetAssetJoins(record.ASSET_ID, list));
    EXPECT_EQ(sorted(std::vector<std::pair<std::int64_t, std::int64_t>>{{beach, kFieldSetCaption}, {harbour, kFieldSetNotes}}),
              sorted(list));
    std::vector<std::int64_t> ids;
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(u"Walk", ids));
    EXPECT_TRUE(ids.empty());
}

/// Writing a word field again with the words the asset already has (another order, another case)
/// leaves its joins as they are and writes no join row; a field whose words change is joined anew,
/// the other fields' joins staying. A join whose word goes takes a new word in place: a relabelled
/// asset adds no join row, and the table keeps no dead one.
TEST_F(ContentTest, AWordFieldWrittenWithTheSameWordsRewritesNoJoin)
{
    const CDBAssetRec record = AddAssetWithTexts(
        {{bits::CAPTION, &CDBAssetRec::CAPTION, u"Beach walk"}, {bits::LABEL, &CDBAssetRec::LABEL, u"Red"}});
    ASSERT_NE(0, record.ASSET_ID);
    auto& words = Table<CDBFTSSearchWordTable>(DBTable::FTSWordTable);
    auto& joins = Table<CDBJoinAssetFTSSearchWordTable>(DBTable::JoinAssetFTSWordTable);
    using Join = std::pair<std::u16string, std::int64_t>; // word, field
    struct Case {
        int bit;
        std::u16string CDBAssetRec::*column;
        std::u16string text;
        std::vector<Join> joined; // afterwards
        bool appended;            // join rows added to the table
    };
    const Case cases[] = {
        {bits::LABEL, &CDBAssetRec::LABEL, u"Red", {{u"beach", kFieldSetCaption}, {u"walk", kFieldSetCaption}, {u"red", kFieldSetLabel}}, false},
        {bits::CAPTION, &CDBAssetRec::CAPTION, u"WALK beach", {{u"beach", kFieldSetCaption}, {u"walk", kFieldSetCaption}, {u"red", kFieldSetLabel}}, false},
        {bits::LABEL, &CDBAssetRec::LABEL, u"Green", {{u"beach", kFieldSetCaption}, {u"walk", kFieldSetCaption}, {u"green", kFieldSetLabel}}, false},
        {bits::CAPTION, &CDBAssetRec::CAPTION, u"beach", {{u"beach", kFieldSetCaption}, {u"green", kFieldSetLabel}}, false},
        {bits::CAPTION, &CDBAssetRec::CAPTION, u"beach harbour", {{u"beach", kFieldSetCaption}, {u"harbour", kFieldSetCaption}, {u"green", kFieldSetLabel}}, true},
        {bits::LABEL, &CDBAssetRec::LABEL, u"", {{u"beach", kFieldSetCaption}, {u"harbour", kFieldSetCaption}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.text));
        const long rowsBefore = joins.GetDataHandle()->RecCount();
        CDBAssetRec edit;
        ASSERT_EQ(kDBSuccess, Assets().GetRecord(record.ASSET_ID, 0, {}, edit, true));
        edit.*c.column = c.text;
        edit.SetBit(c.bit);
        ASSERT_EQ(kDBSuccess, Assets().EditRecord(edit));
        std::vector<std::pair<std::int64_t, std::int64_t>> expected, list;
        for (const auto& [word, field] : c.joined) {
            std::int64_t id = 0;
            ASSERT_EQ(kDBSuccess, words.GetSearchWordID(word, id));
            expected.emplace_back(id, field);
        }
        ASSERT_EQ(kDBSuccess, joins.GetAssetJoins(record.ASSET_ID, list));
        std::sort(expected.begin(), expected.end());
        std::sort(list.begin(), list.end());
        EXPECT_EQ(expected, list);
        EXPECT_EQ(c.appended, joins.GetDataHandle()->RecCount() != rowsBefore);
    }
    std::vector<std::int64_t> ids;
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(u"harbour", ids));
    EXPECT_EQ(ids, std::vector<std::int64_t>{record.ASSET_ID});
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(u"red", ids));
    EXPECT_TRUE(ids.empty());
}

// ---------------------------------------------------------------- scan checks and dates

FILETIME At(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = WORD(y);
    t.wMonth = WORD(mo);
    t.wDay = WORD(d);
    t.wHour = WORD(h);
    t.wMinute = WORD(mi);
    t.wSecond = WORD(s);
    t.wMilliseconds = WORD(ms);
    FILETIME out{};
    SystemTimeToFileTime(&t, &out);
    return out;
}

TEST_F(ContentTest, AFileNewerThanTheLastScanByOneMillisecondIsScannedAgain)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t a = Folder(rootId, u"a");
    CDBAssetRec record;
    record.NAME = u"x.jpg";
    record.FOLDER_ID = a;
    record.FILE_TP_ID = 2;
    record.LMTSCNCMPL = At(2024, 5, 6, 7, 8, 9, 10);
    record.HASEXIFSCN = record.HASZELDBSC = 1;
    for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID, bits::LMTSCNCMPL, bits::HASEXIFSCN, bits::HASZELDBSC})
        record.SetBit(bit);
    ASSERT_EQ(kDBSuccess, Assets().AddRecord(record));

    struct Case {
        const char16_t* name;
        std::int64_t folder;
        std::uint64_t offsetTicks;
        std::uint16_t status;
    };
    for (const Case& c : {Case{u"x.jpg", a, 0, 0}, Case{u"x.jpg", a, 9999, 0}, Case{u"x.jpg", a, 10000, kScanRescan},
                          Case{u"y.jpg", a, 0, kScanNotCatalogued}, Case{u"", a, 0, kScanNoFolderOrName}}) {
        CDBAssetRec probe;
        probe.NAME = c.name;
        probe.FOLDER_ID = c.folder;
        probe.FileModified = orquil::time::FromTicks(orquil::time::ToTicks(record.LMTSCNCMPL) + c.offsetTicks);
        std::vector<CDBAssetRec*> records = {&probe};
        ASSERT_EQ(kDBSuccess, Assets().GetScanInfo(records, 0, {}, false, false, true, true, 160, 160, 0, false));
        EXPECT_EQ(c.status, probe.ScanStatus) << c.offsetTicks;
    }
}

TEST_F(ContentTest, DateCountsGroupByTheAskedGranularity)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t a = Folder(rootId, u"a");
    struct Dated {
        const char16_t* name;
        FILETIME date;
        std::int8_t online;
    };
    std::vector<std::int64_t> ids;
    for (const Dated& d : {Dated{u"1.jpg", At(2024, 1, 31, 23, 59), 0}, Dated{u"2.jpg", At(2024, 2, 1, 0, 0), 0},
                           Dated{u"3.jpg", At(2024, 2, 1, 12, 0), 0}, Dated{u"4.jpg", At(2024, 2, 1, 13, 0), 1},
                           Dated{u"5.jpg", FILETIME{}, 0}}) {
        CDBAssetRec record = NewAsset(a, d.name);
        record.ZELDATE = d.date;
        record.ZELONLINE = d.online;
        for (int bit : {bits::ZELDATE, bits::ZELONLINE})
            record.SetBit(bit);
        ASSERT_EQ(kDBSuccess, Assets().AddRecord(record));
        ids.push_back(record.ASSET_ID);
    }
    std::vector<CDBDateCountRec> groups;
    ASSERT_EQ(kDBSuccess, Assets().GetDateCount("ZELDATE", "", false, {}, {}, 1, groups, {}));
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(std::vector<std::int64_t>{ids[0]}, groups[0].AssetIds.Ids());
    EXPECT_EQ((std::vector<std::int64_t>{ids[1], ids[2]}), groups[1].AssetIds.Ids());
    groups.clear();
    ASSERT_EQ(kDBSuccess, Assets().GetDateCount("ZELDATE", "", false, {}, {}, 0, groups, {}));
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(3, groups[0].AssetIds.GetCount());

    FILETIME next{};
    ASSERT_EQ(kDBSuccess, Assets().GetNextDate("ZELDATE", "", false, At(2024, 2, 1, 6, 0), next, {}));
    EXPECT_EQ(orquil::time::ToTicks(At(2024, 2, 1, 12, 0)), orquil::time::ToTicks(next));
    EXPECT_EQ(kDBNotFound, Assets().GetNextDate("ZELDATE", "", false, At(2024, 2, 1, 12, 0), next, {}));
    std::vector<std::int64_t> onDay;
    ASSERT_EQ(kDBSuccess, Assets().GetAssetsOnDate("ZELDATE", "", false, At(2024, 2, 1, 0, 0), {}, onDay));
    EXPECT_EQ((std::vector<std::int64_t>{ids[1], ids[2], ids[3]}), onDay);
    EXPECT_EQ(kDBDateOutOfRange, Assets().GetDateCount("ZELDATE", "", false, At(3001, 1, 1, 0, 0), {}, 1, groups, {}));
}

TEST_F(ContentTest, DateCountsOfARangeFollowTheDatesNotTheOrderTheRowsWereAdded)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t a = Folder(rootId, u"a");
    struct Dated {
        const char16_t* name;
        FILETIME date;
        std::int8_t online;
    };
    // Counted by day; both ends are inclusive to the millisecond; an offline picture is left out.
    const Dated rows[] = {
        {u"after-range.jpg", At(2024, 2, 3, 10, 0), 0},
        {u"first-day.jpg", At(2024, 2, 1, 8, 0), 0},
        {u"before.jpg", At(2024, 1, 31, 23, 59, 59, 999), 0},
        {u"at-end.jpg", At(2024, 2, 2, 12, 0), 0},
        {u"same-time.jpg", At(2024, 2, 1, 8, 0), 0},
        {u"past-end.jpg", At(2024, 2, 2, 12, 0, 0, 1), 0},
        {u"offline.jpg", At(2024, 2, 1, 9, 0), 1},
    };
    std::vector<std::int64_t> ids;
    for (const Dated& d : rows) {
        CDBAssetRec record = NewAsset(a, d.name);
        record.ZELDATE = d.date;
        record.ZELONLINE = d.online;
        for (int bit : {bits::ZELDATE, bits::ZELONLINE})
            record.SetBit(bit);
        ASSERT_EQ(kDBSuccess, Assets().AddRecord(record));
        ids.push_back(record.ASSET_ID);
    }
    // Rows of another year, then one more of the first day: the day's rows lie far apart.
    for (int i = 0; i < 40; ++i) {
        CDBAssetRec record = NewAsset(a, u"other-year-" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg");
        record.ZELDATE = At(2023, 6, 1, 10, i);
        record.SetBit(bits::ZELDATE);
        ASSERT_EQ(kDBSuccess, Assets().AddRecord(record));
    }
    CDBAssetRec late = NewAsset(a, u"added-late.jpg");
    late.ZELDATE = At(2024, 2, 1, 8, 0);
    late.SetBit(bits::ZELDATE);
    ASSERT_EQ(kDBSuccess, Assets().AddRecord(late));
    std::vector<CDBDateCountRec> groups;
    ASSERT_EQ(kDBSuccess,
              Assets().GetDateCount("ZELDATE", "", false, At(2024, 2, 1, 8, 0), At(2024, 2, 1, 8, 0), 2, groups, {}));
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ((std::vector<std::int64_t>{ids[1], ids[4], late.ASSET_ID}), groups[0].AssetIds.Ids());
    groups.clear();
    ASSERT_EQ(kDBSuccess,
              Assets().GetDateCount("ZELDATE", "", false, At(2024, 2, 1, 0, 0), At(2024, 2, 2, 12, 0), 2, groups, {}));
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(orquil::time::ToTicks(At(2024, 2, 1, 8, 0)), orquil::time::ToTicks(groups[0].Date.ToFileTime()));
    EXPECT_EQ((std::vector<std::int64_t>{ids[1], ids[4], late.ASSET_ID}), groups[0].AssetIds.Ids())
        << "equal dates in the order added";
    EXPECT_EQ(std::vector<std::int64_t>{ids[3]}, groups[1].AssetIds.Ids());
}

// ---------------------------------------------------------------- joins, lists and flags

TEST_F(ContentTest, CategoryAssignmentsAreUniquePerPairAndNeedBothEnds)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    std::int64_t asset = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(Folder(rootId, u"a"), u"x.jpg", &asset));
    std::int64_t category = 0;
    ASSERT_EQ(kDBSuccess, Table<CDBCategoryTable>(DBTable::Category).FindOrAddCategory(u"Trips", true, 0, category));
    auto& joins = Table<CDBJoinCategoryAssetTable>(DBTable::JoinCategoryAsset);
    struct Case {
        std::int64_t category, asset;
        int result;
    };
    for (const Case& c : {Case{category, asset, kDBSuccess}, Case{category, asset, kDBDuplicate},
                          Case{category, 999, kDBReferenceMissing}, Case{999, asset, kDBReferenceMissing}}) {
        CDBJoinCategoryAssetRec record;
        record.CAT_ID = c.category;
        record.ASSET_ID = c.asset;
        EXPECT_EQ(c.result, joins.AddRecord(record, true)) << c.category << " " << c.asset;
    }
    EXPECT_EQ(1, LiveRows(joins));
    ASSERT_EQ(kDBSuccess, joins.RemoveAssetJoins(asset));
    EXPECT_EQ(kDBNotFound, joins.RemoveAssetJoins(asset));
    bool found = false;
    std::int64_t deletedId = 0;
    ASSERT_EQ(kDBSuccess, joins.FindDeletedJoin(category, asset, found, deletedId));
    EXPECT_TRUE(found);
    CDBJoinCategoryAssetRec again;
    again.CAT_ID = category;
    again.ASSET_ID = asset;
    ASSERT_EQ(kDBSuccess, joins.AddRecord(again, false));
    EXPECT_NE(deletedId, again.ID);
    ASSERT_EQ(kDBSuccess, joins.HasAssetJoins(asset, found));
    EXPECT_TRUE(found);
}

TEST_F(ContentTest, AListFieldWithFullTextKeepsItsItemsAndWordsInStep)
{
    std::int64_t red = 0, blue = 0;
    CDBAssetRec record = NewAsset(FolderWithRedAndBlue(red, blue), u"x.jpg");
    static_cast<CDBFieldValueMultiStringList*>(CreateFieldValue(kFieldMultiStringList, kFieldSetKeywords,
                                                                record.FieldValues(), true))
        ->SetValue({red, blue});
    ASSERT_EQ(kDBSuccess, Assets().AddRecord(record));
    std::vector<std::int64_t> ids;
    auto& lists = Table<CDBLookupValueItemTable>(DBTable::LookupValueItem);
    ASSERT_EQ(kDBSuccess, lists.GetItemIDs(record.ASSET_ID, kFieldSetKeywords, ids));
    EXPECT_EQ((std::vector<std::int64_t>{red, blue}), ids);
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(u"sky", ids));
    EXPECT_EQ(std::vector<std::int64_t>{record.ASSET_ID}, ids);

    // An empty list removes the items and the words of the field, and adds none.
    CDBAssetRec edit;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(record.ASSET_ID, 0, {kFieldSetKeywords}, edit, true));
    static_cast<CDBFieldValueMultiStringList*>(edit.FieldValues().Find(kFieldSetKeywords))->SetValue({});
    ASSERT_EQ(kDBSuccess, Assets().EditRecord(edit));
    ASSERT_EQ(kDBSuccess, lists.GetItemIDs(record.ASSET_ID, kFieldSetKeywords, ids));
    EXPECT_TRUE(ids.empty());
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(u"sky", ids));
    EXPECT_TRUE(ids.empty());
}

// A text kept in a sub-table and a keyword list written again keep the rows that stay: only the
// words and items that changed are rewritten, removed or added (a word's join taking the place of
// one that goes), and the result reads as a full rewrite's.
TEST_F(ContentTest, AnEditedSubTableTextOrKeywordListWritesOnlyWhatChanged)
{
    std::int64_t red = 0, blue = 0;
    std::int64_t asset = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(FolderWithRedAndBlue(red, blue), u"x.jpg", &asset));
    auto& words = Table<CDBFTSSearchWordTable>(DBTable::FTSWordTable);
    auto& joins = Table<CDBJoinAssetFTSSearchWordTable>(DBTable::JoinAssetFTSWordTable);
    auto& lists = Table<CDBLookupValueItemTable>(DBTable::LookupValueItem);
    constexpr std::int64_t kText = 341;
    struct Case {
        const char16_t* text;                // the text written, or null
        std::vector<std::int64_t> keywords;  // the list written when no text is
        std::vector<std::u16string> joined;  // the words joined afterwards, both fields
        long joinsAppended;
        long itemsAppended;
    };
    const Case cases[] = {
        {u"Harbour at dusk", {}, {u"at", u"dusk", u"harbour"}, 3, 0},
        {nullptr, {red, blue}, {u"at", u"blue", u"car", u"dusk", u"harbour", u"red", u"sky"}, 4, 2},
        {u"Harbour at night", {}, {u"at", u"blue", u"car", u"harbour", u"night", u"red", u"sky"}, 0, 0},
        {u"harbour AT night", {}, {u"at", u"blue", u"car", u"harbour", u"night", u"red", u"sky"}, 0, 0},
        {nullptr, {red, blue}, {u"at", u"blue", u"car", u"harbour", u"night", u"red", u"sky"}, 0, 0},
        {nullptr, {blue, red}, {u"at", u"blue", u"car", u"harbour", u"night", u"red", u"sky"}, 0, 2},
        {nullptr, {blue}, {u"at", u"blue", u"harbour", u"night", u"sky"}, 0, 1},
        {u"", {}, {u"blue", u"sky"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? orquil::text::Utf16ToUtf8(c.text) : std::to_string(c.keywords.size()) + " keywords");
        const long joinsBefore = joins.GetDataHandle()->RecCount();
        const long itemsBefore = lists.GetDataHandle()->RecCount();
        CDBAssetRec edit;
        ASSERT_EQ(kDBSuccess, Assets().GetRecord(asset, 0, {kText, kFieldSetKeywords}, edit, true));
        if (c.text) {
            static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, kText, edit.FieldValues(), true))->SetValue(c.text);
        } else {
            static_cast<CDBFieldValueMultiStringList*>(
                CreateFieldValue(kFieldMultiStringList, kFieldSetKeywords, edit.FieldValues(), true))
                ->SetValue(c.keywords);
        }
        ASSERT_EQ(kDBSuccess, Assets().EditRecord(edit));
        std::vector<std::pair<std::int64_t, std::int64_t>> expected, list;
        for (const std::u16string& word : c.joined) {
            std::int64_t id = 0;
            ASSERT_EQ(kDBSuccess, words.GetSearchWordID(word, id));
            const bool keyword = word == u"blue" || word == u"sky" || word == u"red" || word == u"car";
            expected.emplace_back(id, keyword ? kFieldSetKeywords : kText);
        }
        ASSERT_EQ(kDBSuccess, joins.GetAssetJoins(asset, list));
        std::sort(expected.begin(), expected.end());
        std::sort(list.begin(), list.end());
        EXPECT_EQ(expected, list);
        EXPECT_EQ(c.joinsAppended, joins.GetDataHandle()->RecCount() - joinsBefore);
        EXPECT_EQ(c.itemsAppended, lists.GetDataHandle()->RecCount() - itemsBefore);
        if (!c.text) {
            std::vector<std::int64_t> ids;
            ASSERT_EQ(kDBSuccess, lists.GetItemIDs(asset, kFieldSetKeywords, ids));
            EXPECT_EQ(c.keywords, ids);
        }
    }
    std::vector<std::int64_t> found;
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(u"sky", found));
    EXPECT_EQ(std::vector<std::int64_t>{asset}, found);
    const int rc = Assets().FindAssetsByWord(u"harbour", found);
    EXPECT_TRUE(rc == kDBNotFound || found.empty()) << rc;
}

// The same keyword list written again leaves its words alone; a renamed item gives every asset
// holding it the words of its new text, and only the text counts.
TEST_F(ContentTest, ARenamedKeywordIsFoundByItsNewWordsAndAnUnchangedListWritesNoWords)
{
    std::int64_t red = 0, blue = 0;
    const std::int64_t folder = FolderWithRedAndBlue(red, blue);
    std::int64_t first = 0, second = 0, plain = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(folder, u"x.jpg", &first));
    ASSERT_EQ(kDBSuccess, AddAsset(folder, u"y.jpg", &second));
    ASSERT_EQ(kDBSuccess, AddAsset(folder, u"z.jpg", &plain));
    auto& joins = Table<CDBJoinAssetFTSSearchWordTable>(DBTable::JoinAssetFTSWordTable);
    const auto write = [&](std::int64_t asset, std::vector<std::int64_t> keywords) {
        CDBAssetRec edit;
        ASSERT_EQ(kDBSuccess, Assets().GetRecord(asset, 0, {kFieldSetKeywords}, edit, true));
        static_cast<CDBFieldValueMultiStringList*>(
            CreateFieldValue(kFieldMultiStringList, kFieldSetKeywords, edit.FieldValues(), true))
            ->SetValue(std::move(keywords));
        ASSERT_EQ(kDBSuccess, Assets().EditRecord(edit));
    };
    const auto found = [&](const std::u16string& word) {
        std::vector<std::int64_t> ids;
        const int rc = Assets().FindAssetsByWord(word, ids);
        EXPECT_TRUE(rc == kDBSuccess || rc == kDBNotFound) << rc;
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    write(first, {red, blue});
    write(second, {red});
    write(plain, {blue});
    const std::vector<std::int64_t> both{first, second};

    long joinsBefore = joins.GetDataHandle()->RecCount();
    write(first, {red, blue});
    EXPECT_EQ(joinsBefore, joins.GetDataHandle()->RecCount());

    CDBLookupListInterface lists(connection.GetCore());
    struct Rename {
        const char* key;
        const char16_t* value;
        std::vector<std::u16string> words; // the words that find both holders of the item
        std::vector<std::u16string> gone;  // the words that find neither
    };
    for (const Rename& r : {Rename{"red", u"Crimson car", {u"crimson", u"car"}, {u"red"}},
                            Rename{"crimson", u"Crimson car", {u"crimson", u"car"}, {u"red"}},
                            Rename{"crimson", u"Crimson van", {u"crimson", u"van"}, {u"car", u"red"}}}) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(r.value));
        CDBLookupListItemRec item;
        ASSERT_EQ(kDBSuccess, lists.GetLookupListItemInfo(red, &item));
        item.KEY = r.key;
        item.VALUE = r.value;
        ASSERT_EQ(kDBSuccess, lists.EditLookupListItem(&item));
        for (const std::u16string& word : r.words)
            EXPECT_EQ(both, found(word)) << orquil::text::Utf16ToUtf8(word);
        for (const std::u16string& word : r.gone)
            EXPECT_TRUE(found(word).empty()) << orquil::text::Utf16ToUtf8(word);
        EXPECT_EQ((std::vector<std::int64_t>{first, plain}), found(u"sky"));
    }
    // The renamed item written again as it stands keeps the words it was given.
    joinsBefore = joins.GetDataHandle()->RecCount();
    write(second, {red});
    EXPECT_EQ(joinsBefore, joins.GetDataHandle()->RecCount());
    EXPECT_EQ(both, found(u"van"));
    write(second, {blue});
    EXPECT_EQ(std::vector<std::int64_t>{first}, found(u"van"));
}

TEST_F(ContentTest, FlagsAndRatingsReadBackAsWritten)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t a = Folder(rootId, u"a");
    std::vector<std::int64_t> ids;
    struct Row {
        std::int8_t tagged;
        int rating;
    };
    for (const Row& r : {Row{1, 3}, Row{-1, 3}, Row{1, 5}}) {
        CDBAssetRec record = NewAsset(a, u"r" + std::u16string(1, char16_t(u'0' + ids.size())) + u".jpg");
        record.TAGGED = r.tagged;
        record.RATING = r.rating;
        for (int bit : {bits::TAGGED, bits::RATING})
            record.SetBit(bit);
        ASSERT_EQ(kDBSuccess, Assets().AddRecord(record));
        ids.push_back(record.ASSET_ID);
    }
    CDBAssetRec read;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(ids[1], bits::Mask(bits::TAGGED), {}, read, true));
    EXPECT_EQ(-1, read.TAGGED);
    CDBAssetCollection tagged;
    ASSERT_EQ(kDBSuccess, Assets().GetTaggedAssets({}, bits::Mask(bits::TAGGED), tagged));
    EXPECT_EQ(2, tagged.GetCount());
    std::map<int, int> status;
    ASSERT_EQ(kDBSuccess, Assets().GetRatingStatusList(ids, status));
    EXPECT_EQ((std::map<int, int>{{3, 1}, {5, 1}}), status);
    status.clear();
    ASSERT_EQ(kDBSuccess, Assets().GetRatingStatusList({ids[0], ids[1]}, status));
    EXPECT_EQ((std::map<int, int>{{3, 2}}), status);
}


TEST_F(ContentTest, MergingFoldersMapsSameNamedLevelsAndAddsTheRest)
{
    std::int64_t ownRoot = 0;
    AddRoot(u"/", u"SAME", &ownRoot);
    const std::int64_t ownA = Folder(ownRoot, u"a");
    CreateCatalog(temp.path() / "Other");
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(temp.path() / "Other"), kDBAccessShared));
    CDBTableManager& otherManager = *other.GetCore().GetTableManager();
    auto& otherRoots = static_cast<CDBFolderRootTable&>(otherManager.GetTable(DBTable::FolderRoot));
    auto& otherFolders = static_cast<CDBFolderTable&>(otherManager.GetTable(DBTable::Folder));
    CDBFolderRootRec root;
    root.NAME = u"/";
    root.DISC_ID = u"SAME";
    root.ROOT_TYPE = u"Local";
    std::int64_t top = 0;
    ASSERT_EQ(kDBSuccess, otherRoots.AddFolderRoot(&otherFolders, &root, &top));
    bool created = false;
    std::int64_t sourceB = 0, sourceA = 0;
    ASSERT_EQ(kDBSuccess, otherFolders.GetFolderIDByPath(root.FOLD_RT_ID, u"a/b", true, false, created, sourceB, nullptr));
    ASSERT_EQ(kDBSuccess, otherFolders.GetFolderIDByPath(root.FOLD_RT_ID, u"a", false, false, created, sourceA, nullptr));

    ASSERT_EQ(kDBSuccess, Roots().MergeRoots(otherRoots, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(kDBSuccess, Folders().MergeFolders(otherFolders, u"", u"", nullptr));
    EXPECT_EQ(ownA, Folders().IdMap()[sourceA]);
    std::int64_t ownB = 0;
    ASSERT_EQ(kDBSuccess, Folders().FindChild(ownA, u"b", ownB));
    EXPECT_NE(0, ownB);
    EXPECT_EQ(ownB, Folders().IdMap()[sourceB]);
    EXPECT_EQ(3, LiveRows(Folders())); // top, a, and the new b
}


// ---------------------------------------------------------------- search and listings

/// A small catalogue for the listings: files in a, a/b and c; Holiday with Sport below it; keyword Paris.
class ListingTest : public ContentTest {
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        std::int64_t rootId = 0;
        AddRoot(u"/", u"D", &rootId);
        a = Folder(rootId, u"a");
        b = Folder(rootId, u"a/b");
        c = Folder(rootId, u"c");
        auto add = [&](std::int64_t folder, const std::u16string& name, const std::u16string& caption,
                       const std::u16string& notes, int rating) {
            CDBAssetRec record = NewAsset(folder, name);
            record.CAPTION = caption;
            record.NOTES = notes;
            record.RATING = rating;
            for (int bit : {bits::CAPTION, bits::NOTES, bits::RATING})
                record.SetBit(bit);
            if (name == u"x1.jpg") {
                record.ZELDATE = At(2024, 5, 1, 12, 0);
                record.SetBit(bits::ZELDATE);
            }
            if (name == u"x2.jpg")
                static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 45, record.FieldValues(), true))
                    ->SetValue(u"Canon");
            EXPECT_EQ(kDBSuccess, Assets().AddRecord(record));
            ids[name] = record.ASSET_ID;
        };
        add(a, u"x1.jpg", u"Beach sunset", u"", 3);
        add(b, u"x2.jpg", u"city night", u"", 5);
        add(c, u"x3.jpg", u"", u"beach volleyball", 1);

        auto& categories = Table<CDBCategoryTable>(DBTable::Category);
        ASSERT_EQ(kDBSuccess, categories.FindOrAddCategory(u"Holiday", true, 0, holiday));
        ASSERT_EQ(kDBSuccess, categories.FindOrAddCategory(u"Sport", true, 0, sport));
        ASSERT_EQ(kDBSuccess, SeekRowByID(categories, sport));
        ASSERT_EQ(kDBSuccess, categories.LockRecord(categories.GetDataHandle()->RecNo()));
        ASSERT_EQ(kDBSuccess, categories.SetInt64("PRNT_ID", holiday));
        ASSERT_EQ(kDBSuccess, categories.UnlockTable(categories.WriteRecord()));
        auto& joins = Table<CDBJoinCategoryAssetTable>(DBTable::JoinCategoryAsset);
        ASSERT_EQ(kDBSuccess, joins.AddRecord(holiday, {ids[u"x1.jpg"]}));
        ASSERT_EQ(kDBSuccess, joins.AddRecord(sport, {ids[u"x3.jpg"]}));
        ASSERT_EQ(kDBSuccess, Table<CDBKeywordTable>(DBTable::Keyword).FindOrAddKeyword(u"Paris", true, paris));
        ASSERT_EQ(kDBSuccess, Table<CDBJoinKeywordAssetTable>(DBTable::JoinKeywordAsset).AddJoins(paris, {ids[u"x2.jpg"]}));
    }
    std::set<std::u16string> Names(const CDBAssetCollection& records)
    {
        std::set<std::u16string> names;
        for (const CDBAssetRec* record : records.Records())
            names.insert(record->NAME);
        return names;
    }
    std::int64_t a = 0, b = 0, c = 0, holiday = 0, sport = 0, paris = 0;
    std::map<std::u16string, std::int64_t> ids;
};

CDBQueryPhraseRec Phrase(const char16_t* field, std::int32_t op, const char16_t* values)
{
    CDBQueryPhraseRec phrase;
    phrase.Set(field, op, values, nullptr, nullptr);
    return phrase;
}

TEST_F(ListingTest, SearchesNarrowByFoldersCategoriesKeywordsDatesPhrasesAndWords)
{
    using Names_ = std::set<std::u16string>;
    auto params = [](std::initializer_list<std::int64_t> folders, std::uint16_t flags) {
        CDBSearchParams p;
        p.FolderIds = folders;
        p.Flags = flags;
        return p;
    };
    auto words = [](std::initializer_list<std::u16string> list, std::uint16_t flags) {
        CDBSearchParams p;
        p.Words = list;
        p.WordFields = {kFieldSetCaption, kFieldSetNotes};
        p.Flags = std::uint16_t(flags | kSearchNoFolder);
        return p;
    };
    auto withPhrase = [](CDBSearchParams p, CDBQueryPhraseRec phrase) {
        p.Phrases.push_back(phrase);
        return p;
    };
    CDBSearchParams pseudo = CDBSearch::ForFolder(a, false);
    pseudo.IncludePseudoAssets = true;
    CDBSearchParams keyword;
    keyword.KeywordIds = {paris};
    CDBSearchParams dated = params({}, kSearchNoFolder);
    CDBDateRangeRec range;
    range.Start = CDBTimestamp(At(2024, 4, 1, 0, 0));
    range.End = CDBTimestamp(At(2024, 6, 1, 0, 0));
    dated.DateRanges.push_back(range);
    struct Case {
        const char* what;
        CDBSearchParams params;
        Names_ expected;
    };
    const Case cases[] = {
        {"one folder, its entries left out", CDBSearch::ForFolder(a, false), {u"x1.jpg"}},
        {"with its sub-folders", CDBSearch::ForFolder(a, true), {u"x1.jpg", u"x2.jpg"}},
        {"entries asked for", pseudo, {u"x1.jpg", u"b"}},
        {"one category", CDBSearch::ForCategory(holiday, false), {u"x1.jpg"}},
        {"with sub-categories", CDBSearch::ForCategory(holiday, true), {u"x1.jpg", u"x3.jpg"}},
        {"keyword", keyword, {u"x2.jpg"}},
        {"dates", dated, {u"x1.jpg"}},
        {"rating at least 3", withPhrase(params({}, kSearchNoFolder), Phrase(u"RATING", kPhraseGreaterOrEqual, u"3")),
         {u"x1.jpg", u"x2.jpg"}},
        {"folder and rating", withPhrase(params({a}, kSearchSubFolders), Phrase(u"RATING", kPhraseEqual, u"5")),
         {u"x2.jpg"}},
        {"caption contains", withPhrase(params({}, kSearchNoFolder), Phrase(u"CAPTION", kPhraseContains, u"sun")),
         {u"x1.jpg"}},
        {"sub-table column", withPhrase(params({}, kSearchNoFolder), Phrase(u"COL00045", kPhraseEqual, u"canon")),
         {u"x2.jpg"}},
        {"a word in caption or notes", words({u"beach"}, kSearchWordFields | kSearchWholeWords),
         {u"x1.jpg", u"x3.jpg"}},
        {"all words", words({u"beach", u"SUNSET"}, kSearchWordFields | kSearchAllWords | kSearchWholeWords),
         {u"x1.jpg"}},
        {"any word", words({u"night", u"volleyball"}, kSearchWordFields), {u"x2.jpg", u"x3.jpg"}},
        {"part of a word", words({u"each"}, kSearchWordFields), {u"x1.jpg", u"x3.jpg"}},
        {"part of a word is no whole word", words({u"each"}, kSearchWordFields | kSearchWholeWords), {}},
        {"category names", words({u"holiday"}, kSearchCategoryNames), {u"x1.jpg"}},
        {"folder names", words({u"b"}, kSearchFolderNames | kSearchWholeWords), {u"x2.jpg"}},
    };
    for (const Case& c : cases) {
        CDBAssetCollection found;
        CDBSearch search(Assets());
        ASSERT_EQ(kDBSuccess, search.Init(c.params, kSearchResultRecords, &found)) << c.what;
        ASSERT_EQ(kDBSuccess, search.DoSearch()) << c.what;
        EXPECT_EQ(c.expected, Names(found)) << c.what;
    }

    CDBSearch search(Assets());
    std::vector<std::int64_t> found;
    ASSERT_EQ(kDBSuccess, search.Init(CDBSearchParams{}, kSearchResultIds, nullptr, &found));
    EXPECT_EQ(kDBMissingArgument, search.DoSearch()); // nothing restricts it and the whole catalogue was not asked
    ASSERT_EQ(kDBSuccess, search.Init(withPhrase(params({}, kSearchNoFolder), Phrase(u"NOSUCH", 1, u"1")),
                                      kSearchResultIds, nullptr, &found));
    EXPECT_EQ(kDBNotFound, search.DoSearch());
    // A phrase value is only ever compared, never made part of an expression.
    ASSERT_EQ(kDBSuccess, search.Init(withPhrase(params({}, kSearchNoFolder),
                                                 Phrase(u"CAPTION", kPhraseEqual, u"x\" .OR. .T. .OR. \"")),
                                      kSearchResultIds, nullptr, &found));
    ASSERT_EQ(kDBSuccess, search.DoSearch());
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(kDBMissingArgument, search.Init(CDBSearchParams{}, 3, nullptr, &found));
}

TEST_F(ListingTest, SearchesApplyTheBrowseConditionsFieldKeysAndAssetTypes)
{
    using Names_ = std::set<std::u16string>;
    // x1 is tagged; x3 gets a file type of an asset type of its own.
    CDBAssetRec tagged;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(ids[u"x1.jpg"], 0, {}, tagged, true));
    tagged.TAGGED = 1;
    tagged.SetBit(bits::TAGGED);
    ASSERT_EQ(kDBSuccess, Assets().UpdateRecord(tagged, false));
    auto& fileTypes = Table<CDBFileTypeTable>(DBTable::FileType);
    CDBFileTypeRec type;
    type.NAME = u"Raw";
    type.EXT_LIST = u"RAW";
    ASSERT_EQ(kDBSuccess, fileTypes.AddRecord(type));
    CDBAssetTypeRec raws;
    raws.NAME = u"Raws";
    ASSERT_EQ(kDBSuccess, Table<CDBAssetTypeTable>(DBTable::AssetType).AddRecord(raws));
    ASSERT_EQ(kDBSuccess,
              Table<CDBJoinAssetTypeFileTypeTable>(DBTable::JoinAssetTypeFileType).AddJoin(type.FILE_TP_ID, raws.ASST_TP_ID));
    CDBAssetRec moved;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(ids[u"x3.jpg"], 0, {}, moved, true));
    moved.FILE_TP_ID = type.FILE_TP_ID;
    moved.SetBit(bits::FILE_TP_ID);
    ASSERT_EQ(kDBSuccess, Assets().EditRecord(moved));
    // The requests name a field by its field-set ID, as the metadata model gives it.
    std::vector<CDBFieldSetFieldRec> fields;
    ASSERT_EQ(kDBSuccess, Table<CDBFieldSetFieldTable>(DBTable::FieldSetField).GetFieldList(fields));
    const auto rating = std::find_if(fields.begin(), fields.end(), [](const CDBFieldSetFieldRec& f) {
        return f.COL_NAME == "RATING";
    });
    ASSERT_NE(rating, fields.end());
    const std::u16string ratingKey = orquil::text::Utf8ToUtf16(std::to_string(rating->FLD_SET_ID));
    const std::u16string rawsId = orquil::text::Utf8ToUtf16(std::to_string(raws.ASST_TP_ID));

    auto all = [](std::uint16_t flags) {
        CDBSearchParams p;
        p.Flags = std::uint16_t(flags | kSearchNoFolder);
        return p;
    };
    auto categories = [&](std::initializer_list<std::int64_t> list, std::uint16_t flags) {
        CDBSearchParams p = all(flags);
        p.CategoryIds = list;
        return p;
    };
    auto phrase = [&](const std::u16string& field, std::int32_t op, const std::u16string& values) {
        CDBSearchParams p = all(0);
        p.Phrases.push_back(Phrase(field.c_str(), op, values.c_str()));
        return p;
    };
    auto named = [&](const std::u16string& pattern) {
        CDBSearchParams p = all(0);
        p.NamePattern = pattern;
        return p;
    };
    CDBSearchParams nameWords = all(kSearchAllWords);
    nameWords.Words = {u"X2"};
    nameWords.WordsInFileNames = true;
    CDBSearchParams twoKeywords = all(kSearchAllKeywords);
    std::int64_t rome = 0;
    ASSERT_EQ(kDBSuccess, Table<CDBKeywordTable>(DBTable::Keyword).FindOrAddKeyword(u"Rome", true, rome));
    twoKeywords.KeywordIds = {paris, rome};
    CDBSearchParams anyKeyword = twoKeywords;
    anyKeyword.Flags = kSearchNoFolder;
    struct Case {
        const char* what;
        CDBSearchParams params;
        Names_ expected;
    };
    const Case cases[] = {
        {"any of two categories", categories({holiday, sport}, 0), {u"x1.jpg", u"x3.jpg"}},
        {"all of two categories", categories({holiday, sport}, kSearchAllCategories), {}},
        {"all, each with its sub-categories", categories({holiday}, kSearchAllCategories | kSearchSubCategories),
         {u"x1.jpg", u"x3.jpg"}},
        {"uncategorized", all(kSearchUncategorized), {u"x2.jpg"}},
        {"tagged", all(kSearchTagged), {u"x1.jpg"}},
        {"untagged", all(kSearchUntagged), {u"x2.jpg", u"x3.jpg"}},
        {"without keywords", all(kSearchWithoutKeywords), {u"x1.jpg", u"x3.jpg"}},
        {"any of two keywords", anyKeyword, {u"x2.jpg"}},
        {"all of two keywords", twoKeywords, {}},
        {"rating by field key, any of", phrase(ratingKey, kPhraseAnyOf, u"5\x0004" u"1"), {u"x2.jpg", u"x3.jpg"}},
        {"rating by field key, between", phrase(ratingKey, kPhraseBetween, u"2\x0004" u"4"), {u"x1.jpg"}},
        {"between, open above", phrase(ratingKey, kPhraseBetween, u"4\x0004NULL"), {u"x2.jpg"}},
        {"between, open below", phrase(ratingKey, kPhraseBetween, u"NULL\x0004" u"2"), {u"x3.jpg"}},
        {"between, any of two ranges", phrase(ratingKey, kPhraseBetween, u"1\x0004" u"1\x0004" u"5\x0004NULL"),
         {u"x2.jpg", u"x3.jpg"}},
        {"asset type", phrase(u"AssetTypeID", kPhraseEqual, rawsId), {u"x3.jpg"}},
        {"file-name pattern", named(u"X?.JPG"), {u"x1.jpg", u"x2.jpg", u"x3.jpg"}},
        {"file-name pattern with a star", named(u"*3*"), {u"x3.jpg"}},
        {"a pattern that fits no name", named(u"*.png"), {}},
        {"words in file names", nameWords, {u"x2.jpg"}},
    };
    for (const Case& c : cases) {
        CDBAssetCollection found;
        CDBSearch search(Assets());
        ASSERT_EQ(kDBSuccess, search.Init(c.params, kSearchResultRecords, &found)) << c.what;
        ASSERT_EQ(kDBSuccess, search.DoSearch()) << c.what;
        EXPECT_EQ(c.expected, Names(found)) << c.what;
    }
    // A field key the catalogue does not have is refused, not read as some other field.
    CDBSearch search(Assets());
    std::vector<std::int64_t> found;
    ASSERT_EQ(kDBSuccess, search.Init(phrase(u"999999", kPhraseEqual, u"1"), kSearchResultIds, nullptr, &found));
    EXPECT_EQ(kDBNotFound, search.DoSearch());
}

TEST_F(ListingTest, ASearchSeesWhatAnotherConnectionChangedSinceTheLastSearch)
{
    // The rows a search reads stay for the next one while the tables show no change. The files
    // are made to look an hour old before and after the change, as if it fell within the tick of
    // their last time: only the index's change counter tells of it.
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto age = [&] {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
            if (entry.is_regular_file())
                fs::last_write_time(entry.path(), anHourAgo);
    };
    CDBSearchParams untaggedParis;
    untaggedParis.KeywordIds = {paris};
    untaggedParis.Flags = kSearchUntagged;
    auto search = [&] {
        CDBAssetCollection found;
        CDBSearch searcher(Assets());
        EXPECT_EQ(kDBSuccess, searcher.Init(untaggedParis, kSearchResultRecords, &found));
        EXPECT_EQ(kDBSuccess, searcher.DoSearch());
        return Names(found);
    };
    age();
    EXPECT_EQ(std::set<std::u16string>{u"x2.jpg"}, search());
    EXPECT_EQ(std::set<std::u16string>{u"x2.jpg"}, search());

    // Another connection tags x2 (its asset row) and gives x3 the keyword (a join row).
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(folder()), kDBAccessShared));
    CDBTableManager& theirs = *other.GetCore().GetTableManager();
    CDBAssetRec tagged;
    ASSERT_EQ(kDBSuccess, theirs.GetAssetTable().GetRecord(ids[u"x2.jpg"], 0, {}, tagged, true));
    tagged.TAGGED = 1;
    tagged.SetBit(bits::TAGGED);
    ASSERT_EQ(kDBSuccess, theirs.GetAssetTable().UpdateRecord(tagged, false));
    ASSERT_EQ(kDBSuccess, static_cast<CDBJoinKeywordAssetTable&>(theirs.GetTable(DBTable::JoinKeywordAsset))
                              .AddJoins(paris, {ids[u"x3.jpg"]}));
    other.Disconnect();
    age();
    EXPECT_EQ(std::set<std::u16string>{u"x3.jpg"}, search());
}

TEST(NamePatternTest, StarsAndQuestionMarksInAnyCase)
{
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool matches;
    };
    const Case cases[] = {
        {u"Beach_01.JPG", u"beach*", true},  {u"Beach_01.JPG", u"*.jpg", true}, {u"Beach_01.JPG", u"b?ach_0?.*", true},
        {u"Beach_01.JPG", u"*each*", true},  {u"Beach_01.JPG", u"beach", false}, {u"Beach_01.JPG", u"*.png", false},
        {u"", u"*", true},                    {u"a", u"", false},               {u"aaa", u"*a*a*a*", true},
        {u"aa", u"*a*a*a*", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, MatchesNamePattern(c.name, c.pattern))
            << orquil::text::Utf16ToUtf8(c.name) << " / " << orquil::text::Utf16ToUtf8(c.pattern);
}

TEST_F(ListingTest, ListingsByFileTypeCategoryFolderAndFilter)
{
    auto& joins = Table<CDBJoinCategoryAssetTable>(DBTable::JoinCategoryAsset);
    ASSERT_EQ(kDBSuccess, joins.AddRecord(holiday, {ids[u"x2.jpg"]}));
    CDBAssetCollection byJoin, bySearch, inFolder, byType;
    ASSERT_EQ(kDBSuccess, Assets().GetAssetsByCategory(holiday, false, byJoin));
    EXPECT_EQ((std::set<std::u16string>{u"x1.jpg", u"x2.jpg"}), Names(byJoin));
    ASSERT_EQ(kDBSuccess, Assets().GetAssetsByCategory(holiday, true, bySearch));
    EXPECT_EQ((std::set<std::u16string>{u"x1.jpg", u"x2.jpg", u"x3.jpg"}), Names(bySearch));
    ASSERT_EQ(kDBSuccess, Assets().SearchAssetsInFolder(a, inFolder));
    EXPECT_EQ(std::set<std::u16string>{u"x1.jpg"}, Names(inFolder));
    ASSERT_EQ(kDBSuccess, Assets().GetAssetsByFileType(kPseudoAssetFileType, byType));
    EXPECT_EQ((std::set<std::u16string>{u"a", u"b", u"c"}), Names(byType));

    // File type 3 belongs to two asset types; x3 is of that type.
    auto& fileTypes = Table<CDBFileTypeTable>(DBTable::FileType);
    CDBFileTypeRec type;
    type.NAME = u"Raw";
    type.EXT_LIST = u"RAW";
    ASSERT_EQ(kDBSuccess, fileTypes.AddRecord(type));
    auto& assetTypes = Table<CDBAssetTypeTable>(DBTable::AssetType);
    std::int64_t stills = 0, raws = 0;
    for (auto [name, id] : {std::pair{u"Stills", &stills}, std::pair{u"Raws", &raws}}) {
        CDBAssetTypeRec assetType;
        assetType.NAME = name;
        ASSERT_EQ(kDBSuccess, assetTypes.AddRecord(assetType));
        *id = assetType.ASST_TP_ID;
    }
    auto& typeJoins = Table<CDBJoinAssetTypeFileTypeTable>(DBTable::JoinAssetTypeFileType);
    ASSERT_EQ(kDBSuccess, typeJoins.AddJoin(type.FILE_TP_ID, stills));
    ASSERT_EQ(kDBSuccess, typeJoins.AddJoin(type.FILE_TP_ID, raws));
    CDBAssetRec moved;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(ids[u"x3.jpg"], 0, {}, moved, true));
    moved.FILE_TP_ID = type.FILE_TP_ID;
    moved.SetBit(bits::FILE_TP_ID);
    ASSERT_EQ(kDBSuccess, Assets().EditRecord(moved));

    struct Case {
        std::string filter;
        int relations;
        std::set<std::u16string> expected;
    };
    const Case cases[] = {
        {"RATING > 2", 0, {u"x1.jpg", u"x2.jpg"}},
        {"FILETYPE->NAME = 'Raw'", kQueryRelateFileType, {u"x3.jpg"}},
        {"JOINASSETTYPEFILETYPE->ASST_TP_ID = " + std::to_string(raws), kQueryRelateAssetTypes, {u"x3.jpg"}},
        {"JOINASSETTYPEFILETYPE->ASST_TP_ID = " + std::to_string(stills), kQueryRelateAssetTypes, {u"x3.jpg"}},
    };
    for (const Case& c : cases) {
        CDBAssetCollection found;
        ASSERT_EQ(kDBSuccess, Assets().QueryAssets(c.filter, "NAME", c.relations, found)) << c.filter;
        EXPECT_EQ(c.expected, Names(found)) << c.filter;
    }
    CDBAssetCollection sorted;
    ASSERT_EQ(kDBSuccess, Assets().QueryAssets("RATING > 0", "STR(RATING, 2)", 0, sorted));
    ASSERT_EQ(3, sorted.GetCount());
    EXPECT_EQ(u"x3.jpg", sorted.GetAt(0)->NAME);
    EXPECT_EQ(u"x2.jpg", sorted.GetAt(2)->NAME);
}

TEST_F(ListingTest, TypeRewritesOfflineEditsAndBrowseReads)
{
    // Old file type 2 becomes image type item 7 and stays type 2; the folder entries keep theirs.
    ASSERT_EQ(kDBSuccess, Assets().UpdateFileAndImageTypes({{2, CDBFileTypeUpdate{2, 7}}}));
    for (const auto& [name, id] : ids) {
        CDBAssetRec record;
        ASSERT_EQ(kDBSuccess, Assets().GetRecord(id, bits::Mask(bits::IMAGE_TYPE) | bits::Mask(bits::FILE_TP_ID), {},
                                                 record, true));
        EXPECT_EQ(7, record.IMAGE_TYPE);
        EXPECT_EQ(2, record.FILE_TP_ID);
    }

    CDBAssetRec edited;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(ids[u"x2.jpg"], 0, {}, edited, true));
    edited.ZELDBUPOFF = 1;
    edited.SetBit(bits::ZELDBUPOFF);
    ASSERT_EQ(kDBSuccess, Assets().EditRecord(edited));
    CDBAssetCollection offline, notOffline;
    ASSERT_EQ(kDBSuccess, Assets().GetOfflineEditList(offline, true, bits::Mask(bits::Path), {}));
    EXPECT_EQ(std::set<std::u16string>{u"x2.jpg"}, Names(offline));
    EXPECT_EQ(u"/a/b/x2.jpg", offline.GetAt(0)->PATH);
    ASSERT_EQ(kDBSuccess, Assets().GetOfflineEditList(notOffline, false, 0, {}));
    EXPECT_EQ(0, notOffline.Find(ids[u"x2.jpg"]) ? 1 : 0);
    EXPECT_NE(nullptr, notOffline.Find(ids[u"x1.jpg"])); // never flagged: not edited offline

    CDBAssetRec info;
    ASSERT_EQ(kDBSuccess, Assets().GetAssetBasicInfo(ids[u"x1.jpg"], {"RATING", "caption", "NOSUCH"}, true, true, info));
    EXPECT_EQ(u"x1.jpg", info.NAME);
    EXPECT_EQ(3, info.RATING);
    EXPECT_EQ(u"Beach sunset", info.CAPTION);
    EXPECT_TRUE(info.HasCategories);
    EXPECT_FALSE(info.HasKeywords);
    EXPECT_EQ(kDBNotFound, Assets().GetAssetBasicInfo(9999, {}, false, false, info));

    CDBFieldSetFieldRec maker;
    ASSERT_EQ(kDBSuccess, Table<CDBFieldSetFieldTable>(DBTable::FieldSetField).GetFieldByID(45, maker));
    for (auto [name, expected] : {std::pair{u"x2.jpg", true}, std::pair{u"x1.jpg", false}}) {
        ASSERT_EQ(kDBSuccess, Assets().SeekAsset(ids[name]));
        CDBAssetRec browse;
        bool has = !expected;
        ASSERT_EQ(kDBSuccess, Assets().ReadBrowseInfo(browse, {}, {maker}, false, false, &has));
        EXPECT_EQ(expected, has) << orquil::text::Utf16ToUtf8(name);
    }
}


// ---------------------------------------------------------------- scan checks of thumbnails

TEST_F(ContentTest, ScanChecksThumbnailSizesColourTransformsAndOrientationByFieldID)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t folder = Folder(rootId, u"a");
    const FILETIME scanned = At(2024, 5, 6, 7, 8, 9);
    auto add = [&](const std::u16string& name) {
        CDBAssetRec record = NewAsset(folder, name);
        record.LMTSCNCMPL = scanned;
        record.HASEXIFSCN = record.HASZELDBSC = 1;
        record.WIDTH = 4000;
        record.HEIGHT = 3000;
        for (int bit : {bits::LMTSCNCMPL, bits::HASEXIFSCN, bits::HASZELDBSC, bits::WIDTH, bits::HEIGHT})
            record.SetBit(bit);
        EXPECT_EQ(kDBSuccess, Assets().AddRecord(record));
        return record.ASSET_ID;
    };
    struct Thumb {
        int width, height, colour, embedded;
    };
    auto thumb = [&](std::int64_t definition, std::int64_t asset, Thumb t) {
        CDBThumbTable* table = Manager().GetThumbTable(definition);
        ASSERT_NE(nullptr, table);
        ASSERT_EQ(kDBSuccess, table->AppendRow([&] {
            int rc = table->SetInt64("ASSET_ID", asset);
            for (auto [column, value] : {std::pair{"WIDTH", t.width}, std::pair{"HEIGHT", t.height},
                                         std::pair{"CLR_TRFM", t.colour}, std::pair{"IS_EMBED", t.embedded}})
                if (rc == kDBSuccess)
                    rc = table->SetInt(column, value);
            return rc;
        }));
    };
    // 160 x 160 asked of a 4000 x 3000 image: a fitting thumbnail is 160 x 120.
    const Thumb fits{160, 120, 0, 0}, small{100, 75, 0, 0}, otherColour{160, 120, 5, 0}, embedded{160, 120, 0, 1};
    struct Case {
        const char16_t* name;
        std::vector<Thumb> first, second;
        bool checkFirst;
        std::uint16_t status;
    };
    const Case cases[] = {
        {u"none.jpg", {}, {}, true, kScanRescan},
        {u"only-first.jpg", {fits}, {}, true, kScanRescan},
        {u"first-small.jpg", {small}, {fits}, true, kScanThumb1TooSmall},
        {u"both-fit.jpg", {fits}, {fits}, true, 0},
        {u"first-embedded.jpg", {embedded}, {otherColour}, true, kScanThumb1Embedded | kScanThumb2NoFit},
        {u"second-colour.jpg", {}, {otherColour}, false, kScanThumb2NoFit},
        {u"second-embedded.jpg", {}, {embedded}, false, kScanThumb2Embedded},
        {u"second-small.jpg", {}, {small}, false, kScanThumb2NoFit},
    };
    for (const Case& c : cases) {
        const std::int64_t asset = add(c.name);
        for (const Thumb& t : c.first)
            thumb(1, asset, t);
        for (const Thumb& t : c.second)
            thumb(2, asset, t);
        CDBAssetRec probe;
        probe.NAME = c.name;
        probe.FOLDER_ID = folder;
        probe.FileModified = scanned;
        std::vector<CDBAssetRec*> records = {&probe};
        ASSERT_EQ(kDBSuccess, Assets().GetScanInfo(records, 0, {}, true, c.checkFirst, true, true, 160, 160, 0, false));
        EXPECT_EQ(c.status, probe.ScanStatus) << orquil::text::Utf16ToUtf8(c.name);
    }

    // Orientation 6 (turned) wants a rotated thumbnail; the field is found by its ID, so renaming it (as a
    // language change does) changes nothing.
    CDBFieldSetFieldRec orientation;
    auto& fields = Table<CDBFieldSetFieldTable>(DBTable::FieldSetField);
    ASSERT_EQ(kDBSuccess, fields.GetFieldByID(kFieldSetExifOrientation, orientation));
    std::int64_t turned = 0;
    ASSERT_EQ(kDBSuccess,
              Table<CDBLookupListItemTable>(DBTable::LookupListItem).AddItem(orientation.LUL_ID, "6", u"Turned", turned));
    const std::int64_t asset = add(u"turned.jpg");
    thumb(1, asset, fits);
    thumb(2, asset, fits);
    CDBAssetRec record;
    ASSERT_EQ(kDBSuccess, Assets().GetRecord(asset, 0, {}, record, true));
    static_cast<CDBFieldValueSingleLookupList*>(
        CreateFieldValue(kFieldSingleLookup, kFieldSetExifOrientation, record.FieldValues(), true))
        ->SetValue(turned);
    ASSERT_EQ(kDBSuccess, Assets().EditRecord(record));
    ASSERT_EQ(kDBSuccess, SeekRowByID(fields, kFieldSetExifOrientation));
    ASSERT_EQ(kDBSuccess, fields.LockRecord(fields.GetDataHandle()->RecNo()));
    ASSERT_EQ(kDBSuccess, fields.SetString("DISP_NAME", u"Ausrichtung"));
    ASSERT_EQ(kDBSuccess, fields.UnlockTable(fields.WriteRecord()));
    fields.InvalidateCache();
    for (bool rotatedWanted : {true, false}) {
        CDBAssetRec probe;
        probe.NAME = u"turned.jpg";
        probe.FOLDER_ID = folder;
        probe.FileModified = scanned;
        std::vector<CDBAssetRec*> records = {&probe};
        ASSERT_EQ(kDBSuccess, Assets().GetScanInfo(records, 0, {}, true, true, true, true, 160, 160, 0, rotatedWanted));
        EXPECT_EQ(rotatedWanted ? kScanRescan : 0, probe.ScanStatus) << rotatedWanted;
    }
}


TEST_F(ContentTest, ScanChecksOfAWholeFolderSeeEveryPictureAndWhatAnotherConnectionWroteBetweenThem)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t album = Folder(rootId, u"a");
    const FILETIME scanned = At(2024, 5, 6, 7, 8, 9);
    auto add = [&](CDBAssetTable& assets, const std::u16string& name) {
        CDBAssetRec record = NewAsset(album, name);
        record.LMTSCNCMPL = scanned;
        record.HASEXIFSCN = record.HASZELDBSC = 1;
        record.WIDTH = 4000;
        record.HEIGHT = 3000;
        for (int bit : {bits::LMTSCNCMPL, bits::HASEXIFSCN, bits::HASZELDBSC, bits::WIDTH, bits::HEIGHT})
            record.SetBit(bit);
        EXPECT_EQ(kDBSuccess, assets.AddRecord(record));
        return record.ASSET_ID;
    };
    auto thumb = [&](CDBTableManager& manager, std::int64_t asset, int width) {
        CDBThumbTable* table = manager.GetThumbTable(2);
        ASSERT_NE(nullptr, table);
        ASSERT_EQ(kDBSuccess, table->AppendRow([&] {
            int rc = table->SetInt64("ASSET_ID", asset);
            for (auto [column, value] : {std::pair{"WIDTH", width}, std::pair{"HEIGHT", width * 3 / 4}})
                if (rc == kDBSuccess)
                    rc = table->SetInt(column, value);
            return rc;
        }));
    };
    // Every third picture has a fitting thumbnail, every third one too small, the rest none.
    const int count = 45;
    auto name = [](int i) { return u"p" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg"; };
    std::vector<std::int64_t> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back(add(Assets(), name(i)));
        if (i % 3 != 2)
            thumb(Manager(), ids.back(), i % 3 == 0 ? 160 : 100);
    }
    auto scan = [&](int upTo) {
        std::vector<CDBAssetRec> probes(std::size_t(upTo) + 1);
        std::vector<CDBAssetRec*> records;
        for (int i = 0; i <= upTo; ++i) {
            probes[std::size_t(i)].NAME = name(i);
            probes[std::size_t(i)].FOLDER_ID = album;
            probes[std::size_t(i)].FileModified = scanned;
            records.push_back(&probes[std::size_t(i)]);
        }
        EXPECT_EQ(kDBSuccess, Assets().GetScanInfo(records, bits::Mask(bits::HasKeywords) | bits::Mask(bits::WIDTH),
                                                   {}, true, false, true, true, 160, 160, 0, false));
        std::vector<std::pair<std::int64_t, std::uint16_t>> seen;
        for (const CDBAssetRec& probe : probes) {
            seen.emplace_back(probe.ASSET_ID, probe.ScanStatus);
            EXPECT_EQ(probe.ScanStatus == kScanNotCatalogued ? 0 : 4000, probe.WIDTH);
        }
        return seen;
    };
    auto expected = [&](int i, bool theirThumb) -> std::pair<std::int64_t, std::uint16_t> {
        if (i >= count)
            return {0, kScanNotCatalogued};
        const int kind = theirThumb && i == 2 ? 0 : i % 3;
        return {ids[std::size_t(i)], kind == 0 ? std::uint16_t(0) : kind == 1 ? kScanThumb2NoFit : kScanRescan};
    };
    std::vector<std::pair<std::int64_t, std::uint16_t>> want;
    for (int i = 0; i <= count; ++i)
        want.push_back(expected(i, false));
    EXPECT_EQ(want, scan(count));

    // Another connection adds the next picture and a fitting thumbnail for one that had none.
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(folder()), kDBAccessShared));
    CDBTableManager& theirs = *other.GetCore().GetTableManager();
    StampTick();
    ids.push_back(add(theirs.GetAssetTable(), name(count)));
    thumb(theirs, ids.back(), 160);
    thumb(theirs, ids[2], 160);

    want.clear();
    for (int i = 0; i <= count; ++i)
        want.push_back(i == count ? std::pair{ids.back(), std::uint16_t(0)} : expected(i, true));
    EXPECT_EQ(want, scan(count));
}


TEST_F(ContentTest, MergingAssetsMapsTheirFoldersAndKeepsDevelopStateOfEqualSettings)
{
    std::int64_t ownRoot = 0;
    AddRoot(u"/", u"SAME", &ownRoot);
    const std::int64_t ownA = Folder(ownRoot, u"a");
    CDBAssetRec existing = NewAsset(ownA, u"same.jpg");
    existing.RPP = u"Settings";
    existing.RPPUSED = 1;
    existing.RAWDATE = At(2023, 1, 2, 3, 4);
    for (int bit : {bits::RPP, bits::RPPUSED, bits::RAWDATE})
        existing.SetBit(bit);
    ASSERT_EQ(kDBSuccess, Assets().AddRecord(existing));

    CreateCatalog(temp.path() / "Other");
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(temp.path() / "Other"), kDBAccessShared));
    CDBTableManager& otherManager = *other.GetCore().GetTableManager();
    auto& otherRoots = static_cast<CDBFolderRootTable&>(otherManager.GetTable(DBTable::FolderRoot));
    auto& otherFolders = static_cast<CDBFolderTable&>(otherManager.GetTable(DBTable::Folder));
    CDBFolderRootRec root;
    root.NAME = u"/";
    root.DISC_ID = u"SAME";
    root.ROOT_TYPE = u"Local";
    std::int64_t top = 0;
    ASSERT_EQ(kDBSuccess, otherRoots.AddFolderRoot(&otherFolders, &root, &top));
    bool created = false;
    std::int64_t sourceA = 0, sourceB = 0;
    CDBAssetTable& otherAssets = otherManager.GetAssetTable();
    ASSERT_EQ(kDBSuccess, otherFolders.GetFolderIDByPath(root.FOLD_RT_ID, u"a", true, false, created, sourceA, &otherAssets));
    ASSERT_EQ(kDBSuccess, otherFolders.GetFolderIDByPath(root.FOLD_RT_ID, u"b", true, false, created, sourceB, &otherAssets));
    auto addOther = [&](std::int64_t folder, const std::u16string& name, const std::u16string& caption) {
        CDBAssetRec record = NewAsset(folder, name);
        record.CAPTION = caption;
        record.RPP = u"SETTINGS";
        record.RATING = 4;
        for (int bit : {bits::CAPTION, bits::RPP, bits::RATING})
            record.SetBit(bit);
        static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 45, record.FieldValues(), true))->SetValue(u"Maker");
        EXPECT_EQ(kDBSuccess, otherAssets.AddRecord(record));
    };
    addOther(sourceA, u"same.jpg", u"merged caption");
    addOther(sourceB, u"new.jpg", u"fresh");

    ASSERT_EQ(kDBSuccess, Roots().MergeRoots(otherRoots, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(kDBSuccess, Folders().MergeFolders(otherFolders, u"", u"", nullptr));
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(kDBSuccess, Assets().MergeFrom(otherAssets, 0, nullptr)) << round;
        std::int64_t ownB = 0, added = 0, same = 0;
        ASSERT_EQ(kDBSuccess, Folders().FindChild(Folders().IdMap().empty() ? 0 : Folders().IdMap()[top], u"b", ownB));
        ASSERT_EQ(kDBSuccess, Assets().FindAssetByName(ownB, u"new.jpg", added)) << round;
        ASSERT_EQ(kDBSuccess, Assets().FindAssetByName(ownA, u"same.jpg", same));
        EXPECT_EQ(existing.ASSET_ID, same);
        CDBAssetRec read;
        ASSERT_EQ(kDBSuccess, Assets().GetRecord(same, ~std::uint64_t{0} & ~bits::Mask(bits::Path), {45}, read, true));
        EXPECT_EQ(u"merged caption", read.CAPTION);
        EXPECT_EQ(4, read.RATING);
        // Settings equal but for letter case: the develop state stays.
        EXPECT_EQ(1, read.RPPUSED);
        EXPECT_EQ(orquil::time::ToTicks(existing.RAWDATE), orquil::time::ToTicks(read.RAWDATE));
        EXPECT_EQ(u"Maker", static_cast<CDBFieldValueMemo*>(read.FieldValues().Find(45))->GetValue());
        std::vector<std::int64_t> byWord;
        ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(u"fresh", byWord));
        EXPECT_EQ(std::vector<std::int64_t>{added}, byWord);
    }
    int files = 0;
    Assets().ForEachLiveRow([&] {
        files += Assets().GetInt64("FILE_TP_ID") != kPseudoAssetFileType;
        return kDBSuccess;
    });
    EXPECT_EQ(2, files); // the second merge matched both
}


TEST_F(ContentTest, ABatchAddAnswersPerRecordAndLeavesBulkModeBehind)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t folder = Folder(rootId, u"a");
    struct Case {
        std::int64_t folder;
        const char16_t* name;
        int result;
    };
    const Case cases[] = {{folder, u"a.jpg", kDBSuccess},
                          {folder, u"b.jpg", kDBSuccess},
                          {folder, u"a.jpg", kDBDuplicate},
                          {999, u"c.jpg", kDBReferenceMissing}};
    std::vector<CDBAssetRec> records;
    for (const Case& c : cases) {
        records.push_back(NewAsset(c.folder, c.name));
        records.back().CAPTION = u"batch words";
        records.back().SetBit(bits::CAPTION);
    }
    std::vector<CDBAssetRec*> batch;
    for (CDBAssetRec& record : records)
        batch.push_back(&record);
    std::vector<int> results;
    EXPECT_EQ(kDBDuplicate, Assets().AddRecords(batch, &results));
    ASSERT_EQ(std::size(cases), results.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(cases[i].result, results[i]) << i;
    EXPECT_FALSE(connection.GetCore().IsOptimizing());
    EXPECT_FALSE(Assets().IsHeld());
    std::vector<std::int64_t> ids;
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(u"batch", ids));
    EXPECT_EQ((std::vector<std::int64_t>{records[0].ASSET_ID, records[1].ASSET_ID}), ids);

    // Written through to the files: another engine context sees both rows.
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 data(code);
    ASSERT_EQ(0, data.Open(this->folder() / "Asset.dbf"));
    long files = 0;
    for (data.Top(); !data.Eof(); data.Skip(1))
        files += data.Field("FILE_TP_ID").Int64() == 2;
    EXPECT_EQ(2, files);
}


TEST_F(ContentTest, ABatchAloneOnTheCatalogueRefusesAFolderGoneDuringIt)
{
    // Alone on the catalogue a batch seeks each folder once; a folder row deleted, renumbered,
    // packed away or emptied out between two adds of the same batch still refuses the second add,
    // and the other folder still takes its own.
    struct Case {
        const char* road;
        std::function<int(CDBFolderTable&, std::int64_t)> change;
        int otherFolder; // what the untouched folder's add answers afterwards
    };
    const Case cases[] = {
        {"deleted", [](CDBFolderTable& folders, std::int64_t id) { return folders.DeleteFolder(id, true); },
         kDBSuccess},
        {"renumbered",
         [](CDBFolderTable& folders, std::int64_t id) {
             bool found = false;
             int rc = folders.FindByID(id, found);
             if (rc == kDBSuccess && (rc = folders.SetInt64("FOLDER_ID", id + 1000)) == kDBSuccess)
                 rc = folders.WriteRecord();
             return found ? rc : kDBNotFound;
         },
         kDBSuccess},
        {"packed away",
         [](CDBFolderTable& folders, std::int64_t id) {
             const int rc = folders.DeleteRecord(id);
             return rc == kDBSuccess ? folders.PackTable(0, nullptr) : rc;
         },
         kDBSuccess},
        {"emptied", [](CDBFolderTable& folders, std::int64_t) { return folders.DeleteAllRecords(); },
         kDBReferenceMissing},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        const fs::path path = temp.path() / ("Alone" + std::to_string(n++));
        CreateCatalog(path);
        CDBConnection alone;
        ASSERT_EQ(kDBSuccess, alone.Connect(U16(path), kDBAccessExclusive));
        CDBTableManager& manager = *alone.GetCore().GetTableManager();
        auto& folders = static_cast<CDBFolderTable&>(manager.GetTable(DBTable::Folder));
        CDBAssetTable& assets = manager.GetAssetTable();
        CDBFolderRootRec root;
        ASSERT_TRUE(AddLocalRoot(manager, root));
        std::int64_t gone = 0, kept = 0;
        bool created = false;
        ASSERT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, u"gone", true, false, created, gone, &assets));
        ASSERT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, u"kept", true, false, created, kept, &assets));

        const long before = LiveRows(assets); // the folders' own rows
        std::vector<int> results;
        auto add = [&](std::int64_t folderId, const char16_t* name) {
            CDBAssetRec record = NewAsset(folderId, name);
            results.push_back(assets.AddRecord(record));
        };
        ASSERT_EQ(kDBSuccess, assets.RunInBulkMode([&] {
            add(gone, u"a.jpg");
            add(kept, u"b.jpg");
            add(gone, u"c.jpg");
            const int rc = c.change(folders, gone);
            add(gone, u"d.jpg");
            add(kept, u"e.jpg");
            return rc;
        }));
        EXPECT_EQ((std::vector<int>{kDBSuccess, kDBSuccess, kDBSuccess, kDBReferenceMissing, c.otherFolder}), results);
        EXPECT_EQ(c.otherFolder == kDBSuccess ? 4 : 3, LiveRows(assets) - before);
        // A later batch seeks afresh.
        results.clear();
        ASSERT_EQ(kDBSuccess, assets.RunInBulkMode([&] {
            add(gone, u"f.jpg");
            add(kept, u"g.jpg");
            return kDBSuccess;
        }));
        EXPECT_EQ((std::vector<int>{kDBReferenceMissing, c.otherFolder}), results);
    }
}

TEST_F(ContentTest, ABulkWriteThatCannotReachTheDiskAnswersAFailure)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t folderId = Folder(rootId, u"a");
    ASSERT_EQ(kDBSuccess, AddAsset(folderId, u"a.jpg"));
    CDBAssetRec record = NewAsset(folderId, u"b.jpg");
    record.CAPTION = u"Harbour at dusk";
    record.SetBit(bits::CAPTION);
    // No catalogue file may grow (a full disk): the new rows, gathered until the bulk mode ends,
    // cannot be written then, and the call says so.
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(fs::file_size(folder() / "Asset.dbf"));
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tight));
    const int rc = Assets().AddRecords({&record});
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(kDBSuccess, rc);
    EXPECT_FALSE(connection.GetCore().IsOptimizing());
}

TEST_F(ContentTest, AssetsAddedAndChangedInBulkModeWriteTheSameRowsAsAlone)
{
    // Three catalogues get the same assets (caption, notes, keywords from a list, an extended memo
    // field, two folders), then the same changes: one through the plain add and update, one in a
    // bulk run for each record, and one in a single bulk run for all, whose look-ups of folders,
    // file types, fields and list items share one read of those tables; afterwards every table of
    // each holds the same rows, field by field.
    enum class Store { Alone, BulkEach, BulkTogether };
    auto fill = [](CDBConnection& catalogue, Store store) {
        CDBTableManager& manager = *catalogue.GetCore().GetTableManager();
        auto& folders = static_cast<CDBFolderTable&>(manager.GetTable(DBTable::Folder));
        CDBFolderRootRec root;
        std::int64_t folder = 0, more = 0, red = 0, blue = 0;
        bool created = false;
        ASSERT_TRUE(AddLocalRoot(manager, root));
        ASSERT_EQ(kDBSuccess,
                  folders.GetFolderIDByPath(root.FOLD_RT_ID, u"pics", true, false, created, folder, &manager.GetAssetTable()));
        ASSERT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, u"pics/more", true, false, created, more,
                                                        &manager.GetAssetTable()));
        ASSERT_EQ(kDBSuccess, manager.GetLookupListItemTable().AddItem(3, "red", u"Red car", red));
        ASSERT_EQ(kDBSuccess, manager.GetLookupListItemTable().AddItem(3, "blue", u"Blue sky", blue));
        std::vector<CDBAssetRec> added(3);
        for (int i = 0; i < 3; ++i) {
            CDBAssetRec& record = added[static_cast<std::size_t>(i)];
            record = NewAsset(i == 1 ? more : folder, u"photo" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg");
            record.CAPTION = u"Harbour at dusk";
            record.NOTES = i == 1 ? u"" : u"Boats, sea";
            record.SetBit(bits::CAPTION);
            record.SetBit(bits::NOTES);
            const std::vector<std::int64_t> keywords = i == 2 ? std::vector<std::int64_t>{blue}
                                                              : std::vector<std::int64_t>{red, blue};
            static_cast<CDBFieldValueMultiStringList*>(
                CreateFieldValue(kFieldMultiStringList, kFieldSetKeywords, record.FieldValues(), true))
                ->SetValue(keywords);
            static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 341, record.FieldValues(), true))
                ->SetValue(u"Harbour view");
            CDBAssetTable& assets = manager.GetAssetTable();
            if (store != Store::BulkTogether) {
                ASSERT_EQ(kDBSuccess, store == Store::BulkEach ? assets.AddRecords({&record}) : assets.AddRecord(record));
            }
        }
        if (store == Store::BulkTogether) {
            ASSERT_EQ(kDBSuccess, manager.GetAssetTable().AddRecords({&added[0], &added[1], &added[2]}));
        }
        // Then each changes its caption and keywords, as a write of the pane's edits does.
        std::vector<CDBAssetRec> changed(3);
        for (std::int64_t asset = 1; asset <= 3; ++asset) {
            CDBAssetRec& record = changed[static_cast<std::size_t>(asset - 1)];
            record.ASSET_ID = asset;
            record.CAPTION = asset == 2 ? u"Harbour" : u"Quay at night";
            record.SetBit(bits::CAPTION);
            static_cast<CDBFieldValueMultiStringList*>(
                CreateFieldValue(kFieldMultiStringList, kFieldSetKeywords, record.FieldValues(), true))
                ->SetValue(asset == 1 ? std::vector<std::int64_t>{red} : std::vector<std::int64_t>{blue, red});
            CDBAssetTable& assets = manager.GetAssetTable();
            auto update = [&] { return assets.UpdateRecord(record, false); };
            if (store != Store::BulkTogether) {
                ASSERT_EQ(kDBSuccess, store == Store::BulkEach ? assets.RunInBulkMode(update) : update());
            }
        }
        if (store == Store::BulkTogether) {
            CDBAssetTable& assets = manager.GetAssetTable();
            ASSERT_EQ(kDBSuccess, assets.RunInBulkMode([&] {
                for (CDBAssetRec& record : changed)
                    if (const int rc = assets.UpdateRecord(record, false); rc != kDBSuccess)
                        return rc;
                return kDBSuccess;
            }));
        }
    };
    fill(connection, Store::Alone);
    CDBConnection each, together;
    const fs::path eachFolder = temp.path() / "Other";
    const fs::path togetherFolder = temp.path() / "Together";
    CreateCatalog(eachFolder);
    CreateCatalog(togetherFolder);
    ASSERT_EQ(kDBSuccess, each.Connect(U16(eachFolder), kDBAccessShared));
    ASSERT_EQ(kDBSuccess, together.Connect(U16(togetherFolder), kDBAccessShared));
    fill(each, Store::BulkEach);
    fill(together, Store::BulkTogether);
    connection.Disconnect();
    each.Disconnect();
    together.Disconnect();

    int tables = 0;
    for (const auto& file : fs::directory_iterator(folder())) {
        if (file.path().extension() != ".dbf")
            continue;
        ++tables;
        for (const fs::path& otherFolder : {eachFolder, togetherFolder}) {
            orquil::xbase::Code4 code;
            orquil::xbase::Data4 plain(code), batched(code);
            ASSERT_EQ(0, plain.Open(file.path()));
            ASSERT_EQ(0, batched.Open(otherFolder / file.path().filename()));
            ASSERT_EQ(plain.RecCount(), batched.RecCount()) << file.path().filename();
            for (long recno = 1; recno <= plain.RecCount(); ++recno) {
                ASSERT_EQ(0, plain.Go(recno));
                ASSERT_EQ(0, batched.Go(recno));
                EXPECT_EQ(plain.Deleted(), batched.Deleted());
                for (int i = 0; i < plain.NumFields(); ++i) {
                    // Stamps of the moment a row was written differ between any two catalogues.
                    const std::string name = plain.Field(i).Name();
                    if (name == "TS" || name == "RECCREDATE" || name == "ZELDBLMT" || name == "BKUP_N_DT")
                        continue;
                    EXPECT_EQ(plain.Field(i).Str(), batched.Field(i).Str())
                        << otherFolder.filename() << " " << file.path().filename() << " row " << recno << " "
                        << plain.Field(i).Name();
                }
            }
        }
    }
    EXPECT_GT(tables, 10);
}

/// An FNV-1a hash of every table of a closed catalogue: each row's fields and each tag's walk (its
/// rows in key order with their keys), the stamps of the moment a row was written aside.
std::uint64_t CatalogueContentHash(const fs::path& folder)
{
    std::uint64_t hash = 14695981039346656037u;
    auto mix = [&hash](std::string_view bytes) {
        for (unsigned char c : bytes)
            hash = (hash ^ c) * 1099511628211u;
        hash = (hash ^ 0xFF) * 1099511628211u;
    };
    const std::set<std::string> stamps{"TS", "RECCREDATE", "ZELDBLMT", "BKUP_N_DT"};
    std::set<fs::path> files;
    for (const auto& file : fs::directory_iterator(folder))
        if (file.path().extension() == ".dbf")
            files.insert(file.path());
    for (const fs::path& file : files) {
        orquil::xbase::Code4 code;
        orquil::xbase::Data4 data(code);
        EXPECT_EQ(0, data.Open(file)) << file.filename();
        mix(file.filename().string());
        for (long recno = 1; recno <= data.RecCount(); ++recno) {
            EXPECT_EQ(0, data.Go(recno));
            mix(data.Deleted() ? "*" : " ");
            for (int i = 0; i < data.NumFields(); ++i)
                if (!stamps.contains(data.Field(i).Name()))
                    mix(data.Field(i).Str());
        }
        for (orquil::xbase::Tag4* tag : data.Tags()) {
            const std::string& expression = tag->Expression();
            if (std::any_of(stamps.begin(), stamps.end(),
                            [&](const std::string& stamp) { return expression.find(stamp) != std::string::npos; }))
                continue;
            mix(tag->Name());
            data.TagSelect(tag);
            for (data.Top(); !data.Eof(); data.Skip(1)) {
                std::string key;
                tag->Key(key);
                mix(std::to_string(data.RecNo()));
                mix(key);
            }
        }
    }
    return hash;
}

/// An FNV-1a hash of the bytes of every index and memo file but the asset table's index, whose
/// keys of the moment's stamps differ from run to run (its tags are walked above).
std::uint64_t IndexAndMemoFilesHash(const fs::path& folder)
{
    std::set<fs::path> files;
    for (const auto& file : fs::directory_iterator(folder)) {
        const fs::path extension = file.path().extension();
        if ((extension == ".cdx" && file.path().stem() != "Asset") || extension == ".fpt")
            files.insert(file.path());
    }
    std::uint64_t hash = 14695981039346656037u;
    for (const fs::path& file : files) {
        for (unsigned char c : file.filename().string() + ReadBytes(file))
            hash = (hash ^ c) * 1099511628211u;
    }
    return hash;
}

TEST_F(ContentTest, AddedAssetsLeaveTheTablesAndIndexesAsTheyAlwaysWere)
{
    // Assets added one by one and in one batch, with captions whose words repeat within a field and
    // across fields, keyword lists, an extended memo value, a category, an asset whose number a
    // word join already named, and adds that are refused. The figures pin what the tables hold and
    // the bytes of their index and memo files.
    auto fill = [](CDBConnection& catalogue, bool bulk) {
        CDBTableManager& manager = *catalogue.GetCore().GetTableManager();
        auto& folders = static_cast<CDBFolderTable&>(manager.GetTable(DBTable::Folder));
        CDBAssetTable& assets = manager.GetAssetTable();
        CDBFolderRootRec root;
        std::int64_t red = 0, blue = 0;
        ASSERT_TRUE(AddLocalRoot(manager, root));
        std::vector<std::int64_t> folderIds;
        for (const char16_t* name : {u"pics", u"more"}) {
            bool created = false;
            std::int64_t id = 0;
            ASSERT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, name, true, false, created, id, &assets));
            folderIds.push_back(id);
        }
        ASSERT_EQ(kDBSuccess, manager.GetLookupListItemTable().AddItem(3, "red", u"Red car", red));
        ASSERT_EQ(kDBSuccess, manager.GetLookupListItemTable().AddItem(3, "blue", u"Blue sky", blue));
        // A join left for an asset number not yet given (the fourth add's, after the folders' own
        // numbers): the asset that gets it keeps one such join.
        constexpr std::int64_t kPlanted = 6;
        auto& wordJoins = static_cast<CDBJoinAssetFTSSearchWordTable&>(manager.GetTable(DBTable::JoinAssetFTSWordTable));
        ASSERT_EQ(kDBSuccess, wordJoins.AddJoinRecsByAssetID(kPlanted, {u"harbour"}, kFieldSetCaption));

        struct Add {
            int folder;
            const char16_t* name;
            const char16_t* caption;
            const char16_t* notes;
            std::vector<std::int64_t> keywords;
            const char16_t* memo;
            int result;
        };
        const std::vector<Add> adds{
            {0, u"a.jpg", u"Harbour at dusk", u"Boats, sea", {1, 2}, u"Harbour view", kDBSuccess},
            {0, u"b.jpg", u"the the harbour THE", u"", {2}, nullptr, kDBSuccess},
            {1, u"a.jpg", u"", u"dusk dusk", {}, u"", kDBSuccess},
            {0, u"A.JPG", u"Harbour", u"harbour", {1}, nullptr, kDBSuccess},
            {0, u"a.jpg", u"again", u"", {}, nullptr, kDBDuplicate},
            {1, u"c.jpg", u"Quay; harbour, quay", u"Quay", {1, 2}, u"Quay view", kDBSuccess},
            {2, u"lost.jpg", u"lost", u"", {}, nullptr, kDBReferenceMissing},
            {1, u"d.jpg", u"Ünïcode wörds ünïcode", u"", {}, nullptr, kDBSuccess},
        };
        std::vector<CDBAssetRec> records(adds.size());
        std::vector<CDBAssetRec*> batch;
        for (std::size_t i = 0; i < adds.size(); ++i) {
            const Add& add = adds[i];
            CDBAssetRec& record = records[i] =
                NewAsset(add.folder < 2 ? folderIds[std::size_t(add.folder)] : 999, add.name);
            record.CAPTION = add.caption;
            record.NOTES = add.notes;
            record.SetBit(bits::CAPTION);
            record.SetBit(bits::NOTES);
            std::vector<std::int64_t> keywords;
            for (std::int64_t k : add.keywords)
                keywords.push_back(k == 1 ? red : blue);
            if (!keywords.empty())
                static_cast<CDBFieldValueMultiStringList*>(
                    CreateFieldValue(kFieldMultiStringList, kFieldSetKeywords, record.FieldValues(), true))
                    ->SetValue(keywords);
            if (add.memo)
                static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 341, record.FieldValues(), true))
                    ->SetValue(add.memo);
            batch.push_back(&record);
        }
        std::vector<int> results;
        if (bulk) {
            assets.AddRecords(batch, &results);
        } else {
            for (CDBAssetRec* record : batch)
                results.push_back(assets.AddRecord(*record));
        }
        ASSERT_EQ(adds.size(), results.size());
        for (std::size_t i = 0; i < adds.size(); ++i)
            EXPECT_EQ(adds[i].result, results[i]) << i;
        std::int64_t category = 0;
        ASSERT_EQ(kDBSuccess,
                  static_cast<CDBCategoryTable&>(manager.GetTable(DBTable::Category)).FindOrAddCategory(u"Trips", true, 0, category));
        ASSERT_EQ(kDBSuccess, static_cast<CDBJoinCategoryAssetTable&>(manager.GetTable(DBTable::JoinCategoryAsset))
                                  .AddRecord(category, {records[0].ASSET_ID, records[3].ASSET_ID}));

        // That asset has one caption join for "harbour", not the planted one and its own.
        ASSERT_EQ(kPlanted, records[3].ASSET_ID);
        std::int64_t harbour = 0;
        ASSERT_EQ(kDBSuccess,
                  static_cast<CDBFTSSearchWordTable&>(manager.GetTable(DBTable::FTSWordTable)).GetSearchWordID(u"harbour", harbour));
        std::vector<std::pair<std::int64_t, std::int64_t>> joined;
        ASSERT_EQ(kDBSuccess, wordJoins.GetAssetJoins(kPlanted, joined));
        EXPECT_EQ(1, std::count(joined.begin(), joined.end(), std::pair{harbour, std::int64_t(kFieldSetCaption)}));
    };
    struct Case {
        bool bulk;
        std::uint64_t hash, files;
    };
    for (const Case& c : {Case{false, 15280425184941550591u, 2501802390589262206u},
                          Case{true, 15280425184941550591u, 3612553531885717225u}}) {
        SCOPED_TRACE(c.bulk ? "in bulk" : "one by one");
        const fs::path path = temp.path() / (c.bulk ? "Bulk" : "Alone");
        CreateCatalog(path);
        CDBConnection catalogue;
        ASSERT_EQ(kDBSuccess, catalogue.Connect(U16(path), kDBAccessShared));
        fill(catalogue, c.bulk);
        catalogue.Disconnect();
        EXPECT_EQ(c.hash, CatalogueContentHash(path));
        EXPECT_EQ(c.files, IndexAndMemoFilesHash(path));
    }
}

TEST_F(ContentTest, AssetsWrittenInBulkModeAreAllFoundByASearchOfTheirNamesAndWords)
{
    // A folder taken in as the program lists it: every picture added alone in bulk mode, then its
    // file's values (size, date, dimensions, a caption for some) written in bulk mode, a few at a
    // time; then a quick search for a word of the names, and one for a caption word, from this
    // connection and from another one.
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t folderId = Folder(rootId, u"Summer day");
    std::set<std::u16string> beach, captioned;
    std::vector<std::int64_t> ids;
    for (int i = 1; i <= 61; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s_%04d.jpg", i % 6 == 0 ? "beach" : "IMG", i);
        CDBAssetRec record = NewAsset(folderId, orquil::text::Utf8ToUtf16(name));
        ASSERT_EQ(kDBSuccess, Assets().AddRecords({&record})) << name;
        ids.push_back(record.ASSET_ID);
        if (i % 6 == 0)
            beach.insert(record.NAME);
    }
    for (std::size_t first = 0; first < ids.size(); first += 7) {
        ASSERT_EQ(kDBSuccess, Assets().RunInBulkMode([&] {
            for (std::size_t i = first; i < std::min(ids.size(), first + 7); ++i) {
                CDBAssetRec record;
                record.ASSET_ID = ids[i];
                record.SIZE = 100000 + std::int64_t(i);
                record.WIDTH = 640;
                record.HEIGHT = 480;
                record.ZELDATE = FILETIME{std::uint32_t(i), 30000000};
                for (int bit : {bits::SIZE, bits::WIDTH, bits::HEIGHT, bits::ZELDATE})
                    record.SetBit(bit);
                if (i % 4 == 0) {
                    record.CAPTION = u"Evening on the sand";
                    record.SetBit(bits::CAPTION);
                }
                if (const int rc = Assets().UpdateRecord(record, false); rc != kDBSuccess)
                    return rc;
            }
            return kDBSuccess;
        }));
    }
    for (std::size_t i = 0; i < ids.size(); i += 4) {
        CDBAssetRec record;
        ASSERT_EQ(kDBSuccess, Assets().GetRecord(ids[i], bits::Mask(bits::NAME), {}, record, true)) << i;
        captioned.insert(record.NAME);
    }

    auto search = [](CDBAssetTable& assets, const std::u16string& word, bool names) {
        CDBSearchParams params;
        params.Words = {word};
        params.WordsInFileNames = names;
        params.WordFields = {kFieldSetCaption, kFieldSetNotes};
        params.Flags = std::uint16_t(kSearchAllWords | kSearchNoFolder | (names ? 0 : kSearchWordFields));
        CDBAssetCollection found;
        CDBSearch run(assets);
        std::set<std::u16string> names_;
        EXPECT_EQ(kDBSuccess, run.Init(params, kSearchResultRecords, &found));
        EXPECT_EQ(kDBSuccess, run.DoSearch());
        for (const CDBAssetRec* record : found.Records())
            names_.insert(record->NAME);
        return names_;
    };
    EXPECT_EQ(beach, search(Assets(), u"beach", true));
    EXPECT_EQ(captioned, search(Assets(), u"sand", false));
    std::vector<std::int64_t> bySand;
    ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(u"SAND", bySand));
    EXPECT_EQ(captioned.size(), bySand.size());
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(folder()), kDBAccessShared));
    CDBAssetTable& otherAssets = other.GetCore().GetTableManager()->GetAssetTable();
    EXPECT_EQ(beach, search(otherAssets, u"beach", true));
    EXPECT_EQ(captioned, search(otherAssets, u"sand", false));
}

/// A bulk write looks each word up once. A word row taken away meanwhile, or between two bulk writes,
/// is never joined to again: the next asset with that word adds it anew and is found by it.
TEST_F(ContentTest, AWordTakenAwayDuringOrBetweenBulkWritesIsAddedAgainForTheNextAsset)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t folderId = Folder(rootId, u"Quay");
    auto& words = Table<CDBFTSSearchWordTable>(DBTable::FTSWordTable);
    auto& joins = Table<CDBJoinAssetFTSSearchWordTable>(DBTable::JoinAssetFTSWordTable);
    struct Case {
        const char* name;
        std::u16string word;
        bool oneBulkWrite;
    };
    const Case cases[] = {
        {"within one bulk write", u"harbour", true},
        {"between two bulk writes, by another connection", u"quay", false},
    };
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(folder()), kDBAccessShared));
    auto& otherWords =
        static_cast<CDBFTSSearchWordTable&>(other.GetCore().GetTableManager()->GetTable(DBTable::FTSWordTable));
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto captioned = [&] {
            CDBAssetRec record = NewAsset(folderId, orquil::text::Utf8ToUtf16("IMG_" + std::to_string(++made) + ".jpg"));
            record.CAPTION = u"Boats " + c.word;
            record.SetBit(bits::CAPTION);
            return record;
        };
        CDBAssetRec first = captioned(), second = captioned();
        std::int64_t gone = 0, again = 0;
        auto takeAway = [&] {
            CDBFTSSearchWordTable& by = c.oneBulkWrite ? words : otherWords;
            int rc = by.GetSearchWordID(c.word, gone);
            return rc == kDBSuccess ? by.DeleteRecord(gone) : rc;
        };
        if (c.oneBulkWrite) {
            ASSERT_EQ(kDBSuccess, Assets().RunInBulkMode([&] {
                int rc = Assets().AddRecord(first);
                if (rc == kDBSuccess)
                    rc = takeAway();
                return rc == kDBSuccess ? Assets().AddRecord(second) : rc;
            }));
        } else {
            ASSERT_EQ(kDBSuccess, Assets().AddRecords({&first}));
            ASSERT_EQ(kDBSuccess, takeAway());
            ASSERT_EQ(kDBSuccess, Assets().AddRecords({&second}));
        }
        ASSERT_EQ(kDBSuccess, words.GetSearchWordID(c.word, again));
        EXPECT_NE(gone, again);
        std::vector<std::pair<std::int64_t, std::int64_t>> list;
        ASSERT_EQ(kDBSuccess, joins.GetAssetJoins(second.ASSET_ID, list));
        EXPECT_NE(list.end(), std::find(list.begin(), list.end(), std::pair{again, std::int64_t(kFieldSetCaption)}));
        EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), std::pair{gone, std::int64_t(kFieldSetCaption)}));
        std::vector<std::int64_t> found;
        ASSERT_EQ(kDBSuccess, Assets().FindAssetsByWord(c.word, found));
        EXPECT_EQ(std::vector<std::int64_t>{second.ASSET_ID}, found);
    }
}

TEST_F(ContentTest, ConnectionsTakingTurnsInBulkModeNumberTheirNewRowsAfterEachOther)
{
    // Two loaders of one listing, each on a connection of its own, add pictures and words in turn
    // in bulk mode: every new asset and word gets a number of its own, so none is refused as a
    // duplicate and lost, and both connections find all of them by name and by word.
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t folderId = Folder(rootId, u"Summer day");
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(folder()), kDBAccessShared));
    CDBAssetTable& theirs = other.GetCore().GetTableManager()->GetAssetTable();
    std::set<std::int64_t> ids;
    std::set<std::u16string> beach;
    for (int i = 1; i <= 12; ++i) {
        const std::u16string name = orquil::text::Utf8ToUtf16((i % 3 == 0 ? "beach_" : "IMG_") + std::to_string(i) + ".jpg");
        CDBAssetRec record = NewAsset(folderId, name);
        // A word of the picture's own, and one all of them share.
        record.CAPTION = u"sand" + orquil::text::Utf8ToUtf16(std::string(1, char('a' + i))) + u" shore";
        record.SetBit(bits::CAPTION);
        CDBAssetTable& table = i % 2 ? Assets() : theirs;
        ASSERT_EQ(kDBSuccess, table.AddRecords({&record})) << i;
        EXPECT_TRUE(ids.insert(record.ASSET_ID).second) << i;
        if (i % 3 == 0)
            beach.insert(name);
    }
    for (CDBAssetTable* table : {&Assets(), &theirs}) {
        CDBSearchParams params;
        params.Words = {u"beach"};
        params.WordsInFileNames = true;
        params.Flags = std::uint16_t(kSearchAllWords | kSearchNoFolder);
        CDBAssetCollection found;
        CDBSearch search(*table);
        ASSERT_EQ(kDBSuccess, search.Init(params, kSearchResultRecords, &found));
        ASSERT_EQ(kDBSuccess, search.DoSearch());
        std::set<std::u16string> names;
        for (const CDBAssetRec* record : found.Records())
            names.insert(record->NAME);
        EXPECT_EQ(beach, names);
        std::vector<std::int64_t> byWord;
        ASSERT_EQ(kDBSuccess, table->FindAssetsByWord(u"SHORE", byWord));
        EXPECT_EQ(ids, std::set<std::int64_t>(byWord.begin(), byWord.end()));
        ASSERT_EQ(kDBSuccess, table->FindAssetsByWord(u"SANDF", byWord));
        EXPECT_EQ(1u, byWord.size());
    }
}

/// Whether the thread sleeps in the kernel inside that system call.
bool SleepsIn(pid_t thread, long call)
{
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    std::ifstream calls(task + "/syscall"), stat(task + "/stat");
    std::string number, line;
    calls >> number;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return number == std::to_string(call) && end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

TEST_F(ContentTest, AnotherConnectionsWriteDuringABulkWriteWaitsForItAndIsKept)
{
    // A picture's values written by a second connection of the program (another loader of the
    // listing) while the first one writes in bulk mode: the second waits for its turn, is written
    // and is found by its words, where its table locks used to be refused and the write lost.
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t folderId = Folder(rootId, u"a");
    std::int64_t mineId = 0, theirsId = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(folderId, u"IMG_0001.jpg", &mineId));
    ASSERT_EQ(kDBSuccess, AddAsset(folderId, u"beach_0006.jpg", &theirsId));
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(folder()), kDBAccessShared));
    CDBAssetTable& theirs = other.GetCore().GetTableManager()->GetAssetTable();

    std::atomic<pid_t> writerThread{0};
    std::atomic<bool> done{false};
    int theirResult = -1;
    std::thread writer;
    const int rc = Assets().RunInBulkMode([&] {
        CDBAssetRec mine;
        mine.ASSET_ID = mineId;
        mine.CAPTION = u"Harbour at dusk";
        mine.SetBit(bits::CAPTION);
        const int written = Assets().UpdateRecord(mine, false);
        writer = std::thread([&] {
            writerThread = static_cast<pid_t>(::syscall(SYS_gettid));
            CDBAssetRec record;
            record.ASSET_ID = theirsId;
            record.CAPTION = u"Evening on the sand";
            record.SetBit(bits::CAPTION);
            theirResult = theirs.UpdateRecord(record, false);
            done = true;
        });
        // Until the other connection sleeps waiting for its turn (or has given up).
        while (!done && (writerThread == 0 || !SleepsIn(writerThread, SYS_futex)))
            std::this_thread::yield();
        EXPECT_FALSE(done) << "the other connection did not wait for the bulk write";
        return written;
    });
    writer.join();
    EXPECT_EQ(kDBSuccess, rc);
    EXPECT_EQ(kDBSuccess, theirResult);
    for (CDBAssetTable* table : {&Assets(), &theirs}) {
        std::vector<std::int64_t> ids;
        ASSERT_EQ(kDBSuccess, table->FindAssetsByWord(u"SAND", ids));
        EXPECT_EQ(std::vector<std::int64_t>{theirsId}, ids);
        ASSERT_EQ(kDBSuccess, table->FindAssetsByWord(u"HARBOUR", ids));
        EXPECT_EQ(std::vector<std::int64_t>{mineId}, ids);
    }
}

TEST_F(ContentTest, AReplacingUpdateKeepsTheKeywordValuesFoundByFieldIDWhateverTheirName)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    std::int64_t asset = 0;
    ASSERT_EQ(kDBSuccess, AddAsset(Folder(rootId, u"a"), u"x.jpg", &asset));
    auto& fields = Table<CDBFieldSetFieldTable>(DBTable::FieldSetField);
    std::vector<CDBFieldSetFieldRec> all;
    ASSERT_EQ(kDBSuccess, fields.GetFieldList(all));
    const auto other = std::find_if(all.begin(), all.end(), [](const CDBFieldSetFieldRec& f) {
        return f.FLD_SET_ID != kFieldSetKeywords && (f.DATA_TYPE == kFieldMultiLookup || f.DATA_TYPE == kFieldMultiStringList);
    });
    ASSERT_NE(all.end(), other);
    auto& values = Table<CDBLookupValueItemTable>(DBTable::LookupValueItem);
    ASSERT_EQ(kDBSuccess, values.AddRecord(asset, kFieldSetKeywords, 1));
    ASSERT_EQ(kDBSuccess, values.AddRecord(asset, other->FLD_SET_ID, 1));
    // Another language names the keyword field differently.
    ASSERT_EQ(kDBSuccess, SeekRowByID(fields, kFieldSetKeywords));
    ASSERT_EQ(kDBSuccess, fields.LockRecord(fields.GetDataHandle()->RecNo()));
    ASSERT_EQ(kDBSuccess, fields.SetString("DISP_NAME", u"Schlagwörter"));
    ASSERT_EQ(kDBSuccess, fields.UnlockTable(fields.WriteRecord()));
    fields.InvalidateCache();

    CDBAssetRec replace;
    replace.ASSET_ID = asset;
    ASSERT_EQ(kDBSuccess, Assets().UpdateRecord(replace, true));
    bool keywords = false, others = true;
    ASSERT_EQ(kDBSuccess, values.HasAssetFieldValue(asset, kFieldSetKeywords, keywords));
    ASSERT_EQ(kDBSuccess, values.HasAssetFieldValue(asset, other->FLD_SET_ID, others));
    EXPECT_TRUE(keywords);
    EXPECT_FALSE(others);
}

} // namespace

namespace {

/// Appends rows to a table through the engine, every other one deleted; ids from firstId.
void AppendRowsEveryOtherDeleted(orquil::xbase::Data4& data, const char* idField, int count, int firstId)
{
    ASSERT_EQ(0, data.LockAll());
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        data.Field(idField).AssignDouble(firstId + i);
        ASSERT_EQ(0, data.Append());
        if (i % 2 == 1) {
            data.Delete();
            ASSERT_EQ(0, data.Write());
        }
    }
    ASSERT_EQ(0, data.Unlock());
}

} // namespace

namespace {

int g_folderSyncs = 0;

void CountFolderSyncs(orquil::xbase::detail::RewriteStep step, const fs::path&, const fs::path&)
{
    if (step == orquil::xbase::detail::RewriteStep::FolderSynced)
        ++g_folderSyncs;
}

} // namespace

TEST_F(ContentTest, PackingAllTablesGoesInSetsThatWaitForTheDiskAsOneTableAndStopsAtOneHeldElsewhere)
{
    orquil::xbase::Data4& assets = *Assets().GetDataHandle();
    orquil::xbase::Data4& folders = *Folders().GetDataHandle();
    orquil::xbase::Data4& types = *Manager().GetTable(DBTable::FileType).GetDataHandle();
    const long assetRows = assets.RecCount(), folderRows = folders.RecCount(), typeRows = types.RecCount();
    ASSERT_NO_FATAL_FAILURE(AppendRowsEveryOtherDeleted(assets, "ASSET_ID", 6, 100));
    ASSERT_NO_FATAL_FAILURE(AppendRowsEveryOtherDeleted(folders, "FOLDER_ID", 6, 900));
    ASSERT_NO_FATAL_FAILURE(AppendRowsEveryOtherDeleted(types, "FILE_TP_ID", 6, 900));

    // FileType held by another holder: the tables before it are packed, it and those after it
    // are not, and the progress ends at it.
    {
        orquil::xbase::Code4 other;
        orquil::xbase::Data4 held(other);
        ASSERT_EQ(0, held.Open(folder() / "FileType.dbf"));
        ASSERT_EQ(0, held.LockAll());
        std::vector<std::u16string> reports;
        CDBProgress progress([&](const std::u16string& text, int) { return reports.push_back(text), true; });
        EXPECT_EQ(kDBLocked, Manager().PackAllTables(1, &progress));
        EXPECT_EQ(assetRows + 3, assets.RecCount());
        EXPECT_EQ(folderRows + 3, folders.RecCount());
        EXPECT_EQ(typeRows + 6, types.RecCount());
        ASSERT_GE(reports.size(), 2u);
        const std::u16string& stoppedAt = reports[reports.size() - 2];
        EXPECT_TRUE(stoppedAt.ends_with(u"FileType")) << orquil::text::Utf16ToUtf8(stoppedAt);
        const std::u16string step = stoppedAt.substr(0, stoppedAt.find(u','));
        const std::u16string done = reports.back();
        EXPECT_EQ(std::stoi(orquil::text::Utf16ToUtf8(step)) + 1,
                  std::stoi(orquil::text::Utf16ToUtf8(done.substr(0, done.find(u',')))));
    }

    // Free again: every table packs, each reporting its own step in order, and the small
    // catalogue goes as one set with the folder synced as often as for one table.
    std::vector<int> steps;
    CDBProgress progress([&](const std::u16string& text, int) {
        return steps.push_back(std::stoi(orquil::text::Utf16ToUtf8(text.substr(0, text.find(u','))))), true;
    });
    g_folderSyncs = 0;
    orquil::xbase::detail::SetRewriteStepHookForTest(CountFolderSyncs);
    const int packed = Manager().PackAllTables(1, &progress);
    orquil::xbase::detail::SetRewriteStepHookForTest(nullptr);
    ASSERT_EQ(kDBSuccess, packed);
    EXPECT_EQ(2, g_folderSyncs);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(1, steps.front());
    EXPECT_EQ(29, steps.back()); // Done, after the 28 tables
    EXPECT_EQ(typeRows + 3, types.RecCount());
    for (orquil::xbase::Data4* data : {&assets, &folders, &types})
        EXPECT_EQ(0, data->Check()) << data->FileName();
}

TEST_F(ContentTest, PackingTheAssetTablePacksItsSubTablesWithItAndStopsAtOneHeldElsewhere)
{
    CDBSubTableBase* exif = Assets().GetSubTable(1);
    CDBSubTableBase* gps = Assets().GetSubTable(3);
    ASSERT_TRUE(exif && gps);
    orquil::xbase::Data4& assetData = *Assets().GetDataHandle();
    ASSERT_NO_FATAL_FAILURE(AppendRowsEveryOtherDeleted(assetData, "ASSET_ID", 6, 100));
    ASSERT_NO_FATAL_FAILURE(AppendRowsEveryOtherDeleted(*exif->GetDataHandle(), "ASSET_ID", 6, 100));
    ASSERT_NO_FATAL_FAILURE(AppendRowsEveryOtherDeleted(*gps->GetDataHandle(), "ASSET_ID", 4, 100));

    // ExifGPS held by another holder: the tables before it are packed, it and those after it are not.
    {
        orquil::xbase::Code4 other;
        orquil::xbase::Data4 held(other);
        ASSERT_EQ(0, held.Open(folder() / "ExifGPS.dbf"));
        ASSERT_EQ(0, held.LockAll());
        std::vector<std::u16string> reports;
        CDBProgress progress([&](const std::u16string& text, int) { return reports.push_back(text), true; });
        EXPECT_EQ(kDBLocked, Assets().PackTable(7, &progress));
        EXPECT_EQ(3, assetData.RecCount());
        EXPECT_EQ(3, exif->GetDataHandle()->RecCount());
        EXPECT_EQ(4, gps->GetDataHandle()->RecCount());
        ASSERT_EQ(4u, reports.size()); // Asset, AssetExif, ExifImage, then ExifGPS that stopped it
        EXPECT_TRUE(reports[0].starts_with(u"7,") && reports[0].ends_with(u"Asset"));
        EXPECT_TRUE(reports[3].ends_with(u"ExifGPS"));
    }
    ASSERT_EQ(kDBSuccess, Assets().PackTable(8, nullptr));
    EXPECT_EQ(2, gps->GetDataHandle()->RecCount());
    for (orquil::xbase::Data4* data : {&assetData, exif->GetDataHandle(), gps->GetDataHandle()}) {
        EXPECT_EQ(0, data->Check()) << data->FileName();
        EXPECT_FALSE(fs::exists(fs::path(data->FileName()) += ".jnl")) << data->FileName();
    }
    // The packed rows are the live ones, in their order.
    orquil::xbase::Data4& exifData = *exif->GetDataHandle();
    std::vector<double> ids;
    for (long r = 1; r <= exifData.RecCount(); ++r) {
        ASSERT_EQ(0, exifData.Go(r));
        ids.push_back(exifData.Field("ASSET_ID").Double());
    }
    EXPECT_EQ((std::vector<double>{100, 102, 104}), ids);
}

namespace {

/// Runs change once: the first time a writer of the named table has read a row and not yet locked it.
class BetweenReadAndLock {
public:
    BetweenReadAndLock(std::string table, std::function<void()> change)
    {
        BeforeRowLockHook() = [this, table = std::move(table), change = std::move(change)](CDBTableBase& t, long) {
            if (m_fired || t.TableName() != table)
                return;
            m_fired = true; // the change's own writes pass by
            change();
        };
    }
    ~BetweenReadAndLock() { BeforeRowLockHook() = nullptr; }
    BetweenReadAndLock(const BetweenReadAndLock&) = delete;
    BetweenReadAndLock& operator=(const BetweenReadAndLock&) = delete;
    bool Fired() const { return m_fired; }

private:
    bool m_fired = false;
};

} // namespace

TEST_F(ContentTest, AChangeAnotherConnectionMakesBetweenAWritersReadAndItsLockStays)
{
    std::int64_t rootId = 0;
    AddRoot(u"/", u"D", &rootId);
    const std::int64_t home = Folder(rootId, u"a");
    const std::int64_t away = Folder(rootId, u"b");
    CDBConnection other;
    ASSERT_EQ(kDBSuccess, other.Connect(U16(folder()), kDBAccessShared));
    CDBTableManager& theirs = *other.GetCore().GetTableManager();

    // Two columns of one sub-table: the maker's text and the resolution.
    constexpr std::int64_t kMaker = 45, kResolution = 48;
    CDBFieldSetFieldRec maker, resolution;
    auto& fields = Table<CDBFieldSetFieldTable>(DBTable::FieldSetField);
    ASSERT_EQ(kDBSuccess, fields.GetFieldByID(kMaker, maker));
    ASSERT_EQ(kDBSuccess, fields.GetFieldByID(kResolution, resolution));
    ASSERT_EQ(maker.FS_TABL_ID, resolution.FS_TABL_ID);
    const std::int64_t subTable = maker.FS_TABL_ID;
    auto writeValue = [&](CDBAssetTable& assets, std::int64_t asset, int type, const CDBFieldSetFieldRec& field,
                          const std::function<void(CDBFieldValueBase&)>& set) {
        CDBFieldValueRecMap values;
        CDBFieldValueBase* value = CreateFieldValue(type, field.FLD_SET_ID, values, true);
        set(*value);
        std::vector<std::int64_t> deferred;
        return assets.GetSubTable(subTable)->WriteValue(asset, *value, deferred, field);
    };
    auto writeMaker = [&](CDBAssetTable& assets, std::int64_t asset, const std::u16string& text) {
        return writeValue(assets, asset, kFieldMemo, maker,
                          [&](CDBFieldValueBase& v) { static_cast<CDBFieldValueMemo&>(v).SetValue(text); });
    };
    auto writeResolution = [&](CDBAssetTable& assets, std::int64_t asset) {
        return writeValue(assets, asset, kFieldRational, resolution,
                          [](CDBFieldValueBase& v) { static_cast<CDBFieldValueRational&>(v).SetRational(300, 1); });
    };
    auto subTableValues = [&](std::int64_t asset) {
        CDBAssetRec read;
        EXPECT_EQ(kDBSuccess, Assets().GetRecord(asset, 0, {kMaker, kResolution}, read, true));
        const auto* text = static_cast<CDBFieldValueMemo*>(read.FieldValues().Find(kMaker));
        const auto* ratio = static_cast<CDBFieldValueRational*>(read.FieldValues().Find(kResolution));
        return std::pair{text && text->GetLoaded() == kFieldValueLoaded ? text->GetValue() : u"",
                         ratio && ratio->GetLoaded() == kFieldValueLoaded ? ratio->GetValue().numerator : 0};
    };
    auto record = [&](std::int64_t asset) {
        CDBAssetRec read;
        EXPECT_EQ(kDBSuccess, Assets().GetRecord(asset, ~0ull, {}, read, true));
        return read;
    };
    auto folderRecord = [&](CDBFolderTable& table, std::int64_t id) {
        CDBFolderRec read;
        read.FOLDER_ID = id;
        EXPECT_EQ(kDBSuccess, table.GetFolder(read));
        return read;
    };

    // Folder rows whose deleted mark is set or taken off while the other changes their SORT.
    const std::int64_t gone = Folder(rootId, u"c");
    const std::int64_t back = Folder(rootId, u"d");
    auto& theirFolders = static_cast<CDBFolderTable&>(theirs.GetTable(DBTable::Folder));
    auto setTheirSort = [&](std::int64_t id) {
        CDBFolderRec edit = folderRecord(theirFolders, id);
        edit.SORT = 7;
        EXPECT_EQ(kDBSuccess, theirFolders.EditFolder(edit));
    };

    struct Case {
        const char* what;
        std::string table;                                  // whose writer meets the other connection
        std::function<int(std::int64_t asset)> write;       // this connection's change
        std::function<void(std::int64_t asset)> meanwhile;  // the other's change to another column
        int result;
        std::function<void(std::int64_t asset)> check;
    };
    const std::string subTableName = Assets().GetSubTable(subTable)->TableName();
    const Case cases[] = {
        {"a sub-table value of a row there", subTableName,
         [&](std::int64_t asset) {
             EXPECT_EQ(kDBSuccess, writeMaker(Assets(), asset, u"Old maker"));
             BetweenReadAndLock gap(subTableName, [&] { EXPECT_EQ(kDBSuccess, writeResolution(theirs.GetAssetTable(), asset)); });
             const int rc = writeMaker(Assets(), asset, u"New maker");
             EXPECT_TRUE(gap.Fired());
             return rc;
         },
         nullptr, kDBSuccess,
         [&](std::int64_t asset) { EXPECT_EQ((std::pair{std::u16string(u"New maker"), 300}), subTableValues(asset)); }},
        {"a sub-table value whose row is added", subTableName,
         [&](std::int64_t asset) {
             EXPECT_FALSE(Assets().HasSubTableRow(asset, subTable));
             return writeMaker(Assets(), asset, u"New maker");
         },
         [&](std::int64_t asset) { EXPECT_EQ(kDBSuccess, writeResolution(theirs.GetAssetTable(), asset)); }, kDBSuccess,
         [&](std::int64_t asset) { EXPECT_EQ((std::pair{std::u16string(u"New maker"), 300}), subTableValues(asset)); }},
        {"an asset moved to another folder", "Asset",
         [&](std::int64_t asset) { return Assets().SetAssetFolder(asset, away); },
         [&](std::int64_t asset) {
             CDBAssetRec edit;
             EXPECT_EQ(kDBSuccess, theirs.GetAssetTable().GetRecord(asset, ~0ull, {}, edit, true));
             edit.m_setMask = 0;
             edit.CAPTION = u"Harbour";
             edit.SetBit(bits::CAPTION);
             EXPECT_EQ(kDBSuccess, theirs.GetAssetTable().EditRecord(edit));
         },
         kDBSuccess,
         [&](std::int64_t asset) {
             EXPECT_EQ(away, record(asset).FOLDER_ID);
             EXPECT_EQ(u"Harbour", record(asset).CAPTION);
         }},
        {"an asset edited from a copy read before", "Asset",
         [&](std::int64_t asset) {
             CDBAssetRec edit = record(asset);
             edit.m_setMask = 0;
             edit.CAPTION = u"Mine";
             edit.SetBit(bits::CAPTION);
             return Assets().EditRecord(edit);
         },
         [&](std::int64_t asset) { EXPECT_EQ(kDBSuccess, theirs.GetAssetTable().SetAssetFolder(asset, away)); },
         kDBRowChanged,
         [&](std::int64_t asset) {
             EXPECT_EQ(away, record(asset).FOLDER_ID);
             EXPECT_EQ(u"", record(asset).CAPTION);
         }},
        {"a folder edited from a copy read before", "Folder",
         [&](std::int64_t) {
             CDBFolderRec edit = folderRecord(Folders(), away);
             edit.NAME = u"renamed";
             return Folders().EditFolder(edit);
         },
         [&](std::int64_t) {
             auto& folders = static_cast<CDBFolderTable&>(theirs.GetTable(DBTable::Folder));
             CDBFolderRec edit = folderRecord(folders, away);
             edit.SORT = 7;
             EXPECT_EQ(kDBSuccess, folders.EditFolder(edit));
         },
         kDBRowChanged,
         [&](std::int64_t) {
             const CDBFolderRec now = folderRecord(Folders(), away);
             EXPECT_EQ(7, now.SORT);
             EXPECT_EQ(u"b", now.NAME);
         }},
        {"a folder row deleted", "Folder",
         [&](std::int64_t) { return Folders().DeleteRecord(gone); },
         [&](std::int64_t) { setTheirSort(gone); },
         kDBSuccess,
         [&](std::int64_t) {
             CDBFolderRec read;
             read.FOLDER_ID = gone;
             EXPECT_NE(kDBSuccess, Folders().GetFolder(read)); // deleted
             EXPECT_EQ(kDBSuccess, Folders().RecallRecord(gone));
             EXPECT_EQ(7, folderRecord(Folders(), gone).SORT);
         }},
        {"a folder row recalled", "Folder",
         [&](std::int64_t) {
             EXPECT_EQ(kDBSuccess, Folders().DeleteRecord(back));
             BetweenReadAndLock gap("Folder", [&] {
                 EXPECT_EQ(kDBSuccess, theirFolders.RecallRecord(back));
                 setTheirSort(back);
             });
             const int rc = Folders().RecallRecord(back);
             EXPECT_TRUE(gap.Fired());
             return rc;
         },
         nullptr, kDBSuccess,
         [&](std::int64_t) { EXPECT_EQ(7, folderRecord(Folders(), back).SORT); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t asset = 0;
        ASSERT_EQ(kDBSuccess, AddAsset(home, u"p" + orquil::text::Utf8ToUtf16(std::to_string(n++)) + u".jpg", &asset));
        std::optional<BetweenReadAndLock> gap;
        if (c.meanwhile)
            gap.emplace(c.table, [&] { c.meanwhile(asset); });
        EXPECT_EQ(c.result, c.write(asset));
        if (gap) {
            EXPECT_TRUE(gap->Fired());
        }
        gap.reset();
        c.check(asset);
    }
}
