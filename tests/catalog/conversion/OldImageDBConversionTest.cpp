// Conversion of the oldest catalogues: a version-4 image database made with our own block store
// and a version-5 catalogue (that database beside the six tables of its categories and dates),
// converted into a fresh catalogue; damaged sources that end in a code with the old files as
// they were, and the progress a queue sees.

#include "catalog/conversion/CDB4XConverter.h"
#include "catalog/conversion/CDB5XConverter.h"
#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CNotification.h"
#include "core/ThreadLib.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBDeclaredTable.h"
#include "platform/base/TimeConv.h"
#include "platform/xbase/Code4.h"
#include "platform/xbase/Data4.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "tests/catalog/conversion/ImageDBFixture.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace catalogtest;
using namespace imagedbfixture;
namespace bits = assetbits;

// Named: the test program is built as one unit with the other conversion tests.
namespace oldimagedbtest {

// Root 0 -> Local 1 -> volume 2 "C:" (list 1: the "Photos" folder's own item, "top.jpg")
//   -> 3 "Photos" (list 2) -> 5 "Sub" (list 3)
//   -> 4 "Broken" (a list that is not there), 6 "After" (list 4)
// Root -> Remote 7 -> volume 8 "server" -> 9 "Share" (list 5)
// Root -> Removable 10 -> volume 11 "HOLIDAY 0000-0000" on "E:\" (list 6)
std::vector<TestEntry> VersionFourTree()
{
    // A row reads flags, item block, first child, next sibling, parent, name. Its position is the
    // entry number the links use, and other tests change entries by that number, so a new row
    // belongs at the end. "Broken" names block 40, while the database holds blocks 0 to 6.
    return {
        {3, -1, 1, -1, -1, "Root", kRoot},
        {3, -1, 2, 7, 0, "Local", kLocal},
        {3, 1, 3, -1, 1, "C:", kLocalVolume, "SYSTEM", "C:\\", 0x1234ABCDu},
        {1, 2, 5, 4, 2, "Photos"},
        {1, 40, -1, 6, 2, "Broken"},
        {1, 3, -1, -1, 3, "Sub"},
        {1, 4, -1, -1, 2, "After"},
        {3, -1, 8, 10, 0, "Remote", kRemote},
        {3, -1, 9, -1, 7, "server", kNetworkVolume, "", "\\\\server\\", 7u},
        {1, 5, -1, -1, 8, "Share"},
        {3, -1, 11, -1, 0, "Removable", kRemovable},
        {3, 6, -1, -1, 10, "HOLIDAY", kRemovableVolume, "HOLIDAY 0000-0000", "E:\\", 0xE0u},
    };
}

// The item lists that go with the tree. They are matched by block number, not by name, so
// reordering them moves items to other folders.
std::vector<std::pair<std::uint32_t, std::string>> VersionFourBlocks(const std::vector<TestEntry>& tree)
{
    // The index is block 0 and the lists are blocks 1 to 6. Block 2, the list of "Photos", mixes a
    // plain picture with the special names: a subfolder's own item, a colon, a list file, a path
    // inside the name, no extension, a climb out of the root and an empty name.
    return {
        {kIndexBlockType, IndexBlock(tree, 0)},
        {kItemListBlockType, ItemList({Record(TestItem{"Photos", "Holiday folder", "Bo", "trip"}),
                                       Record(TestItem{"top.jpg", "", "", "", 0, 10, 2})})},
        {kItemListBlockType,
         ItemList({Record(TestItem{"Beach.JPG", "Caf\xE9 at the sea", "Ann", "sea;side, sun sun\tsun", 0x07, 1234}),
                   Record(TestItem{"Sub", "Inner folder"}), Record(TestItem{"a:b.jpg", "a stream"}),
                   Record(TestItem{"list.zid"}), Record(TestItem{"x\\y\\deep.jpg", "made folders"}),
                   Record(TestItem{"noext"}), Record(TestItem{"..\\out.jpg"}), Record(TestItem{""})})},
        {kItemListBlockType, ItemList({Record(TestItem{"inner.jpg"})})},
        {kItemListBlockType, ItemList({Record(TestItem{"after.jpg", "", "", "", 0, 0, 9})})},
        {kItemListBlockType, ItemList({Record(TestItem{"net.jpg"})})},
        {kItemListBlockType, ItemList({Record(TestItem{"disc.jpg"}), Record(TestItem{"Album\\disc2.jpg"})})},
    };
}

/// Makes a table of an old catalogue with these columns and rows (values as their text); the
/// rows whose index is in deleted are marked deleted.
void MakeOldTable(const fs::path& path, const std::vector<orquil::xbase::Field4Info>& fields,
                  const std::vector<std::vector<std::string>>& rows, const std::set<std::size_t>& deleted = {})
{
    // The asserts leave this helper alone, not the test that called it, so a table that fails here
    // shows up as a reported failure followed by whatever the conversion makes of it.
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 data(code);
    ASSERT_EQ(0, data.Create(path, fields));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(0, data.AppendStart(false));
        data.Blank();
        // Values go to fields by position. A row shorter than the field list leaves the remaining
        // fields blank from the Blank call.
        for (std::size_t i = 0; i < rows[r].size() && i < fields.size(); ++i)
            ASSERT_EQ(0, data.Field(static_cast<int>(i)).Assign(rows[r][i])) << fields[i].name;
        // The mark is set before Append so that the record is written with it. A deleted row stays
        // in the file, and a reader has to skip it by its mark.
        if (deleted.count(r))
            data.Delete();
        ASSERT_EQ(0, data.Append());
    }
    data.Close();
}

using Rows = std::vector<std::vector<std::string>>;

// The six tables refer to each other by IDs kept as text, some padded with zeros and some not:
// path "0000000001" is the "1" of another row, and file "0000000011" is the "11" of an assignment.
// The conversion has to match them by value. Following one row: Beach.JPG has path 1,
// "C:\Photos\", and file ID 11, which categoryFiles and timeline then use.
struct VersionFiveTables {
    Rows paths = {{"C:\\Photos\\", "0000000001"}, {"C:\\", "2"}, {"C:\\Gone\\", "3"}};
    // The third row is deleted; the fourth names no known folder; the fifth a file never converted.
    Rows files = {{"0000000001", "Beach.JPG", "0000000011"},
                  {"2", "top.jpg", "12"},
                  {"1", "Beach.JPG", "13"},
                  {"0000000099", "x.jpg", "14"},
                  {"3", "gone.jpg", "15"}};
    // A category path strings these IDs together as components of nine digits, ended by a zero
    // component. "000000001000000002000000000" reads as 1, 2, end: "Family" below "People". The
    // number beside it is the path ID that categoryFiles refers to.
    Rows categories = {{"People", "1"}, {"Family", "2"}, {"Trips", "3"}, {"Orphan", "4"}};
    // "Family" twice, under two parents; "Orphan" under a parent that never comes.
    Rows categoryPaths = {{"000000001000000000", "100"},
                          {"000000001000000002000000000", "101"},
                          {"000000003000000000", "102"},
                          {"000000009000000004000000000", "103"},
                          {"000000003000000002000000000", "104"}};
    // Each row joins a path ID to a file ID. 101 and 104 put file 11 into both "Family" categories
    // and 102 puts file 12 into "Trips". 999 is no path, and 13 belongs to the deleted file row,
    // so those two must make no join.
    Rows categoryFiles = {{"101", "11"}, {"104", "0000000011"}, {"999", "11"}, {"102", "12"}, {"100", "13"}};
    // A row holds the date, a mark and the file ID. The first is marked and live, the second has
    // the mark "0", and the third is marked but deleted, so file 12 has no usable date.
    Rows timeline = {{"2004061512:30:45", "1", "11"}, {"1999010100:00:00", "0", "11"}, {"2001010100:00:00", "1", "12"}};
    std::set<std::size_t> deletedTimeline = {2};
};

// Writes the six tables under the names the conversion looks for. The row at index 2 of the file
// table is marked deleted whatever rows are passed; with fewer rows nothing is.
void MakeVersionFiveTables(const fs::path& folder, const VersionFiveTables& t)
{
    fs::create_directories(folder);
    using F = orquil::xbase::Field4Info;
    // The path and file IDs are character fields, so "2" and "0000000002" remain different bytes
    // on disk.
    MakeOldTable(folder / "PATHID.DBP", {F{"PPATHNAME", 'C', 254}, F{"PPATHID", 'C', 10}}, t.paths);
    MakeOldTable(folder / "FILEID.DBD", {F{"FPATHID", 'C', 10}, F{"FFILENAME", 'C', 100}, F{"FFILEID", 'C', 10}},
                 t.files, {2});
    MakeOldTable(folder / "CATID.DB1", {F{"CCATNAME", 'C', 50}, F{"CCATID", 'C', 9}}, t.categories);
    MakeOldTable(folder / "CATPATH.DB2", {F{"CCATCOMP", 'C', 240}, F{"CCATPID", 'N', 10}}, t.categoryPaths);
    // The category path ID is numeric here and in CATPATH.DB2, while the file ID is text.
    MakeOldTable(folder / "CATFILE.DB3", {F{"C1T", 'N', 10}, F{"C2T", 'C', 10}}, t.categoryFiles);
    MakeOldTable(folder / "TIMELINE.DBT", {F{"DDATE", 'C', 16}, F{"DSFLD", 'C', 1}, F{"DFILEID", 'C', 10}}, t.timeline,
                 t.deletedTimeline);
}

/// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    // Two snapshots compare equal when the same relative paths hold the same bytes. A file added,
    // removed or changed shows up; times, permissions and empty folders do not.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    return files;
}

// One row of the category table, kept in a map by its ID. A parent of 0 marks the top of a
// category root.
struct Category {
    std::int64_t parent, root;
    std::u16string name;
};

/// What a converted catalogue holds, read back through its tables.
class Converted {
public:
    // The catalogue is opened shared, so the conversion's exclusive connection must be closed
    // before. The check is an EXPECT because a constructor cannot hold a fatal assertion.
    explicit Converted(const fs::path& folder)
    {
        EXPECT_EQ(kDBSuccess, m_connection.Connect(U16(folder), kDBAccessShared));
    }
    ~Converted() { m_connection.Disconnect(); }
    CDBTableManager& Tables() { return *m_connection.GetCore().GetTableManager(); }

    std::vector<CDBFolderRootRec> Roots()
    {
        CDBFolderInterface folders(m_connection.GetCore());
        CDBFolderRootCollection list;
        EXPECT_EQ(kDBSuccess, folders.GetFolderRootList(&list));
        std::vector<CDBFolderRootRec> roots;
        // The records are copied, as the collection ends with this call.
        for (int i = 0; i < static_cast<int>(list.GetCount()); ++i)
            roots.push_back(*list.GetAt(i));
        return roots;
    }
    // Gives the first root of that type, or null. The pointer leads into m_roots, which the next
    // call replaces, so a test keeps the FOLD_RT_ID it needs before it asks for another root.
    const CDBFolderRootRec* Root(const std::u16string& type)
    {
        m_roots = Roots();
        for (const CDBFolderRootRec& root : m_roots)
            if (root.ROOT_TYPE == type)
                return &root;
        return nullptr;
    }
    /// The folder of a path below a root ("Photos/Sub/"), or 0.
    std::int64_t Folder(std::int64_t root, const std::u16string& path)
    {
        // The result code is dropped: id starts at 0 and that serves as the answer when the lookup
        // sets nothing.
        bool created = false;
        std::int64_t id = 0;
        static_cast<CDBFolderTable&>(Tables().GetTable(DBTable::Folder))
            .GetFolderIDByPath(root, path, false, false, created, id, nullptr);
        return id;
    }
    /// The asset of that name in the folder; its ASSET_ID stays 0 when there is none.
    CDBAssetRec Asset(std::int64_t folder, const std::u16string& name)
    {
        CDBAssetRec record;
        // A name that is not found is no failure here, as several tests expect just that. Once a
        // name is found, its record has to be readable.
        std::int64_t id = 0;
        if (Tables().GetAssetTable().FindAssetByName(folder, name, id) == kDBSuccess) {
            EXPECT_EQ(kDBSuccess, Tables().GetAssetTable().GetRecord(id, ~std::uint64_t{0}, {}, record, true));
        }
        return record;
    }
    // Reads the keyword table first to map IDs to names, then picks the join rows of this asset.
    // Since the result is a set, two joins to the same name look like one.
    std::set<std::u16string> KeywordsOf(std::int64_t assetId)
    {
        std::map<std::int64_t, std::u16string> names;
        auto& keywords = static_cast<CDBDeclaredTable&>(Tables().GetTable(DBTable::Keyword));
        keywords.ForEachLiveRow([&] {
            names[keywords.GetInt64("KW_ID")] = keywords.GetString("NAME");
            return kDBSuccess;
        });
        std::set<std::u16string> joined;
        auto& joins = static_cast<CDBDeclaredTable&>(Tables().GetTable(DBTable::JoinKeywordAsset));
        joins.ForEachLiveRow([&] {
            if (joins.GetInt64("ASSET_ID") == assetId)
                joined.insert(names[joins.GetInt64("KW_ID")]);
            return kDBSuccess;
        });
        return joined;
    }
    // Reads the whole table on each call, so a caller with several questions about one state keeps
    // the map.
    std::map<std::int64_t, Category> Categories()
    {
        std::map<std::int64_t, Category> all;
        auto& table = static_cast<CDBDeclaredTable&>(Tables().GetTable(DBTable::Category));
        table.ForEachLiveRow([&] {
            all[table.GetInt64("CAT_ID")] = {table.GetInt64("PRNT_ID"), table.GetInt64("CAT_ROOTID"), table.GetString("NAME")};
            return kDBSuccess;
        });
        return all;
    }
    /// The category reached by the names from below a category root's top ("Orquil 5.x/People"), or 0.
    std::int64_t CategoryByPath(const std::vector<std::u16string>& names)
    {
        // Goes down one name at a time and stops with 0 at the first that is missing. While
        // current is -1 the first name has to sit directly below a top category, one whose own
        // parent is 0; after that the parent must be the category just found. Of equal names under
        // one parent the highest ID wins, as the map is walked in ID order.
        const auto all = Categories();
        std::int64_t current = -1;
        for (const std::u16string& name : names) {
            std::int64_t found = 0;
            for (const auto& [id, category] : all) {
                const bool below = current < 0 ? all.count(category.parent) && all.at(category.parent).parent == 0
                                               : category.parent == current;
                if (below && category.name == name)
                    found = id;
            }
            if (found == 0)
                return 0;
            current = found;
        }
        return current;
    }
    // The assets joined to the category itself; joins to its subcategories are asked for
    // separately.
    std::set<std::int64_t> CategoryAssets(std::int64_t category)
    {
        CDBCategoryInterface face(m_connection.GetCore());
        CDBIDVector ids;
        face.GetCategoryAssetJoinList(category, &ids);
        std::set<std::int64_t> assets;
        for (int i = 0; i < ids.GetCount(); ++i)
            assets.insert(ids.GetAt(i));
        return assets;
    }

private:
    CDBConnection m_connection;
    // Keeps the records alive that Root points into.
    std::vector<CDBFolderRootRec> m_roots;
};

// Shared ground of the conversion tests: the old files lie in "Old" below a temporary folder, and
// each conversion goes into a numbered target folder beside it. That way a snapshot of "Old"
// covers the database and its tables but none of the new catalogues.
class OldImageDBConversionTest : public ::testing::Test {
protected:
    // The maintenance interface reaches the converters through functions set for the whole
    // process. They are installed for each test, and the conversion function is cleared afterwards
    // so that it does not carry over into other tests of the program.
    void SetUp() override { InstallCatalogConverters(); }
    void TearDown() override { CDBMaintenanceInterface::SetConverter({}); }

    fs::path Database() const { return temp.path() / "Old" / "ImageDB.ddf"; }
    /// Runs on the target catalogue before each conversion.
    std::function<void(CDBConnectionCore&)> prepareTarget;

    // A test that needs a damaged tree passes its own; the item lists stay the same, so the block
    // numbers of the default tree keep their meaning.
    void MakeVersionFour(const std::vector<TestEntry>& tree = VersionFourTree())
    {
        fs::create_directories(Database().parent_path());
        MakeDatabase(Database(), VersionFourBlocks(tree));
    }

    /// Converts into a new catalogue (kept as lastTarget); the queue's entries go to entries.
    int Convert(int code, const fs::path& source, bool withQueue = false)
    {
        // The number rises with each call, so a test that converts in a loop never writes into a
        // catalogue of an earlier pass.
        const fs::path folder = temp.path() / ("Target" + std::to_string(++targets));
        CreateCatalog(folder);
        CDBConnection target;
        EXPECT_EQ(kDBSuccess, target.Connect(U16(folder), kDBAccessExclusive));
        // Runs after the connection is open and before the conversion, on the same connection.
        if (prepareTarget)
            prepareTarget(target.GetCore());
        auto* face = static_cast<CDBMaintenanceInterface*>(target.GetInterface(DBEntity::Maintenance));
        int rc = -1;
        // What the queue reported belongs to one conversion, so the lists of the last one are
        // emptied first.
        entries.clear();
        finalLists.clear();
        texts = 0;
        if (!withQueue) {
            rc = face ? face->ConvertDatabase(code, U16(source), true, nullptr) : -1;
        } else {
            // A queue of a few entries: the reader takes them while the conversion posts.
            CQueryResultQueue queue(0);
            // The conversion runs on its own thread while this one takes the entries, since a full
            // queue would have no reader otherwise. Finish, called after the conversion has
            // returned, is what lets the loop below end.
            std::thread work([&] {
                rc = face ? face->ConvertDatabase(code, U16(source), true, &queue) : -1;
                queue.Finish();
            });
            CQueryResultQueue::Result result;
            while (queue.Take(result)) {
                // The final entry may carry the list files; the others may carry a text.
                if (result.code != 0) {
                    // The code decides what the data pointer is: list files for a non-zero code, a
                    // text or null for 0. Whoever takes an entry owns its data, so both kinds are
                    // freed here.
                    std::unique_ptr<CDBConvertedListFiles> files(static_cast<CDBConvertedListFiles*>(result.data));
                    finalLists = files ? files->paths : std::vector<std::u16string>{};
                } else if (auto* text = static_cast<std::u16string*>(result.data)) {
                    ++texts;
                    delete text;
                }
                entries.emplace_back(result.code, result.value);
            }
            // rc is written by the other thread and may be read only after the join; the queue
            // must outlive that thread too.
            work.join();
        }
        // The exclusive connection has to go before a Converted can open the same folder.
        target.Disconnect();
        lastTarget = folder;
        return rc;
    }

    orquil::test::ScopedTempDir temp;
    int targets = 0;
    fs::path lastTarget;
    // The code and value of each entry in the order taken, the final one included. Filled only by
    // a conversion with a queue.
    std::vector<std::pair<int, std::int64_t>> entries;
    std::vector<std::u16string> finalLists;
    // Counts the entries with code 0 that carried a status text; those with a bare percentage are
    // not in it.
    int texts = 0;
};

TEST_F(OldImageDBConversionTest, AVersionFourDatabaseBringsItsVolumesFoldersAndItemsAndStaysAsItWas)
{
    MakeVersionFour();
    // With the write permission gone, a conversion that needed to open the old database for
    // writing would normally fail here instead of passing unnoticed.
    fs::permissions(Database(), fs::perms::owner_read | fs::perms::group_read);
    const auto before = Snapshot(Database().parent_path());
    // The catalogue's image types are keyed by the old codes.
    std::int64_t typeThree = 0;
    // Gives the fresh catalogue an image type with the key "3", the code most test items carry,
    // and keeps the ID it was given. An assert in here leaves the lambda alone, which is why the
    // ID is checked again after the conversion.
    prepareTarget = [&](CDBConnectionCore& core) {
        CDBLookupListInterface lists(core);
        CDBLookupListCollection all;
        ASSERT_EQ(kDBSuccess, lists.GetLookupListList(&all));
        for (int i = 0; i < static_cast<int>(all.GetCount()); ++i)
            if (all.GetAt(i)->NAME == u"ImageType") {
                CDBLookupListItemRec item;
                item.LUL_ID = all.GetAt(i)->LUL_ID;
                item.KEY = "3";
                item.VALUE = u"JPEG";
                ASSERT_EQ(kDBSuccess, lists.AddLookupListItem(&item));
                typeThree = item.LLITEM_ID;
            }
    };
    // Code 1 asks for the version-4 conversion and code 2 for version 5.
    ASSERT_EQ(kDBSuccess, Convert(1, Database()));
    ASSERT_NE(0, typeThree);
    EXPECT_EQ(before, Snapshot(Database().parent_path()));

    Converted got(lastTarget);
    const CDBFolderRootRec* local = got.Root(u"Local");
    ASSERT_NE(nullptr, local);
    EXPECT_EQ(u"C:", local->NAME);
    // The root path "C:\" is kept without its closing backslash.
    EXPECT_EQ(u"C:", local->SYS_PATH);
    // The serial number is written as eight hexadecimal digits in capitals, with leading zeros:
    // 0x1234ABCD gives "1234ABCD" and the server's 7 gives "00000007".
    EXPECT_EQ(u"1234ABCD", local->DISC_ID);
    // Taken now, because the next Root call replaces the record behind the pointer.
    const std::int64_t localId = local->FOLD_RT_ID;
    const CDBFolderRootRec* remote = got.Root(u"Remote");
    ASSERT_NE(nullptr, remote);
    // The name follows the volume's root path, "\\server\" without its end, and not the entry's
    // own name "server".
    EXPECT_EQ(u"\\\\server", remote->NAME);
    EXPECT_EQ(u"00000007", remote->DISC_ID);
    const std::int64_t remoteId = remote->FOLD_RT_ID;
    // The offline discs are not volumes of the catalogue.
    EXPECT_EQ(nullptr, got.Root(u"Removable"));
    EXPECT_EQ(2u, got.Roots().size());

    // An empty path is the root's top folder, which receives the items of the volume's own list.
    const std::int64_t top = got.Folder(localId, u"");
    const std::int64_t photos = got.Folder(localId, u"Photos/");
    ASSERT_NE(0, photos);
    EXPECT_NE(0, got.Folder(localId, u"Photos/Sub/"));
    // A folder whose list cannot be loaded is there, empty, and the folder after it is converted.
    EXPECT_NE(0, got.Folder(localId, u"Broken/"));
    // "After" follows "Broken" in the sibling chain, so it is reached only if the missing list 40
    // does not end the walk.
    const std::int64_t after = got.Folder(localId, u"After/");
    ASSERT_NE(0, after);
    EXPECT_NE(0, got.Asset(after, u"after.jpg").ASSET_ID);
    EXPECT_NE(0, got.Asset(got.Folder(remoteId, u"Share/"), u"net.jpg").ASSET_ID);
    EXPECT_NE(0, got.Asset(top, u"top.jpg").ASSET_ID);

    // The folder asset carries the folder's own item.
    const CDBAssetRec folderAsset = got.Asset(top, u"Photos");
    ASSERT_NE(0, folderAsset.ASSET_ID);
    EXPECT_EQ(u"Holiday folder", folderAsset.CAPTION);
    EXPECT_EQ(u"Bo", folderAsset.AUTHOR);
    EXPECT_EQ(std::set<std::u16string>{u"trip"}, got.KeywordsOf(folderAsset.ASSET_ID));

    const CDBAssetRec beach = got.Asset(photos, u"Beach.JPG");
    ASSERT_NE(0, beach.ASSET_ID);
    // The old text holds the single byte E9 for the accented letter, and the conversion has to
    // turn it into the Unicode character.
    EXPECT_EQ(u"Café at the sea", beach.CAPTION);
    EXPECT_EQ(u"Ann", beach.AUTHOR);
    EXPECT_EQ(1234, beach.SIZE);
    EXPECT_EQ(320, beach.WIDTH);
    EXPECT_EQ(240, beach.HEIGHT);
    EXPECT_EQ(24, beach.BPP);
    // The item's flags are 7, so its trailer holds both the attributes, 0x21, and the sort value,
    // 7.
    EXPECT_EQ(0x21, beach.ATTRS);
    EXPECT_EQ(7, beach.SORT_ORDER);
    // Codes 0 to 2 name no type; a code the catalogue lacks gives none either.
    EXPECT_EQ(typeThree, beach.IMAGE_TYPE);
    EXPECT_EQ(typeThree, got.Asset(got.Folder(localId, u"Photos/Sub/"), u"inner.jpg").IMAGE_TYPE);
    // Beach.JPG and inner.jpg have code 3, top.jpg has 2 and after.jpg has 9, which the prepared
    // catalogue does not know.
    EXPECT_EQ(0, got.Asset(top, u"top.jpg").IMAGE_TYPE);
    EXPECT_EQ(0, got.Asset(after, u"after.jpg").IMAGE_TYPE);
    // The catalogue keeps its dates to the millisecond.
    const std::uint64_t date = std::uint64_t(beach.ZELDATE.dwHighDateTime) << 32 | beach.ZELDATE.dwLowDateTime;
    // FILETIME counts steps of 100 ns, so 10000 of them are the one millisecond that may be lost.
    // A double at this size is exact to 16 steps, well within that.
    EXPECT_NEAR(double(0x01D1000000000000ull), double(date), 10000.0);
    // "sea;side, sun sun\tsun" splits at comma, space and tab, a semicolon inside a word becomes
    // an underscore, and the repeated "sun" is joined once.
    EXPECT_EQ((std::set<std::u16string>{u"sea_side", u"sun"}), got.KeywordsOf(beach.ASSET_ID));
    // 2 is the type a name without extension gets, as checked below, so a real extension has to
    // bring a type of its own.
    EXPECT_GT(beach.FILE_TP_ID, 2);
    // One file type per extension, whatever the letter case.
    EXPECT_EQ(beach.FILE_TP_ID, got.Asset(after, u"after.jpg").FILE_TP_ID);
    EXPECT_EQ(2, got.Asset(photos, u"noext").FILE_TP_ID);
    // The subfolder's item is its folder asset, not a second asset.
    EXPECT_EQ(u"Inner folder", got.Asset(photos, u"Sub").CAPTION);
    // Folder names inside an item's name lead from the root's top folder.
    const std::int64_t deep = got.Folder(localId, u"x/y/");
    // The item stands in the list of "Photos" as "x\y\deep.jpg", yet its folders are looked for
    // beside "Photos", not in it.
    ASSERT_NE(0, deep);
    EXPECT_EQ(u"made folders", got.Asset(deep, u"deep.jpg").CAPTION);
    // Names the old writer never made are passed over, and nothing leaves the root.
    EXPECT_EQ(0, got.Asset(photos, u"a:b.jpg").ASSET_ID);
    // "b.jpg" is what would remain if the name were cut at its colon.
    EXPECT_EQ(0, got.Asset(photos, u"b.jpg").ASSET_ID);
    // "..\out.jpg" must make neither a folder called ".." nor an asset in the top folder.
    EXPECT_EQ(0, got.Folder(localId, u"../"));
    EXPECT_EQ(0, got.Asset(top, u"out.jpg").ASSET_ID);
}

TEST_F(OldImageDBConversionTest, LoopingAndSharedListsEndTheirBranchWithoutHanging)
{
    // Each case changes the sound tree before it is written; t[n] is entry n of VersionFourTree.
    // The folders listed as present and absent are paths below the local root.
    struct Case {
        const char* name;
        std::function<void(std::vector<TestEntry>&)> damage;
        std::vector<std::u16string> present, absent;
        std::pair<std::u16string, std::u16string> asset = {}; // a folder and an asset it must hold
    };
    const Case cases[] = {
        // "After" comes back to "Photos": the chain ends where it began.
        {"LoopingSiblings", [](auto& t) { t[6].nextSibling = 3; }, {u"Photos/", u"After/"}, {}},
        // "Sub" has "Photos" as its child: an ancestor is never converted twice.
        {"ChildIsAnAncestor", [](auto& t) { t[5].firstChild = 3; }, {u"Photos/Sub/"}, {u"Photos/Sub/Photos/"}},
        // "After" names the list of "Photos": one folder seen twice.
        {"SharedList", [](auto& t) { t[6].itemBlock = 2; }, {u"Photos/"}, {u"After/"}},
        {"ChildOutsideTheIndex", [](auto& t) { t[3].firstChild = 500; }, {u"Photos/", u"After/"}, {u"Photos/Sub/"}},
        // The links down and along decide, not a parent link that says otherwise.
        {"WrongParentLink", [](auto& t) { t[5].parent = 9; }, {u"Photos/Sub/"}, {}},
        // A second "Photos" brings its items into the first.
        {"SameNamedSiblings", [](auto& t) { t[6].name = "Photos"; }, {u"Photos/Sub/"}, {u"After/"},
         {u"Photos/", u"after.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = VersionFourTree();
        c.damage(tree);
        // Removing the folder clears the database of the previous case before the next one is
        // made.
        fs::remove_all(Database().parent_path());
        MakeVersionFour(tree);
        const auto before = Snapshot(Database().parent_path());
        // All these trees have to convert with success: a bad link costs its own branch and not
        // the conversion.
        ASSERT_EQ(kDBSuccess, Convert(1, Database()));
        EXPECT_EQ(before, Snapshot(Database().parent_path()));
        Converted got(lastTarget);
        const CDBFolderRootRec* local = got.Root(u"Local");
        ASSERT_NE(nullptr, local);
        const std::int64_t root = local->FOLD_RT_ID;
        for (const std::u16string& path : c.present)
            EXPECT_NE(0, got.Folder(root, path)) << orquil::text::Utf16ToUtf8(path);
        for (const std::u16string& path : c.absent)
            EXPECT_EQ(0, got.Folder(root, path)) << orquil::text::Utf16ToUtf8(path);
        // A case without an asset name has nothing more to check.
        if (!c.asset.second.empty()) {
            EXPECT_NE(0, got.Asset(got.Folder(root, c.asset.first), c.asset.second).ASSET_ID);
        }
    }
}

TEST_F(OldImageDBConversionTest, AVersionFiveCatalogueAddsItsCategoryTreeAssignmentsAndDates)
{
    MakeVersionFour();
    // An empty initializer means the default rows of VersionFiveTables.
    MakeVersionFiveTables(Database().parent_path() / "ExtendedDB", {});
    // The table folder lies below the database's folder, so this snapshot covers the six tables as
    // well.
    const auto before = Snapshot(Database().parent_path());
    ASSERT_EQ(kDBSuccess, Convert(2, Database()));
    EXPECT_EQ(before, Snapshot(Database().parent_path()));

    Converted got(lastTarget);
    const std::int64_t root = got.Root(u"Local")->FOLD_RT_ID;
    const CDBAssetRec beach = got.Asset(got.Folder(root, u"Photos/"), u"Beach.JPG");
    const CDBAssetRec top = got.Asset(got.Folder(root, u""), u"top.jpg");
    // The sets of assets below are compared with these IDs, so both must be real ones first.
    ASSERT_NE(0, beach.ASSET_ID);
    ASSERT_NE(0, top.ASSET_ID);

    const std::int64_t head = got.CategoryByPath({u"Orquil 5.x"});
    ASSERT_NE(0, head);
    // Category ID 2 occurs in paths 101 and 104, under ID 1 and under ID 3. It has to become two
    // categories, each with its own assignments.
    const std::int64_t peopleFamily = got.CategoryByPath({u"Orquil 5.x", u"People", u"Family"});
    const std::int64_t tripsFamily = got.CategoryByPath({u"Orquil 5.x", u"Trips", u"Family"});
    ASSERT_NE(0, peopleFamily);
    ASSERT_NE(0, tripsFamily);
    EXPECT_NE(peopleFamily, tripsFamily);
    // A category whose parent never came stays reachable under the head category.
    EXPECT_NE(0, got.CategoryByPath({u"Orquil 5.x", u"Orphan"}));
    // The head sits under the top of a category root of its own.
    const auto categories = got.Categories();
    // Throws if the head's row is missing, which the check of head above rules out.
    const Category& headRow = categories.at(head);
    EXPECT_EQ(0, categories.at(headRow.parent).parent);

    // Path 101 names file "11" and path 104 names "0000000011": the same picture in both, found
    // only if the padding does not matter.
    EXPECT_EQ(std::set<std::int64_t>{beach.ASSET_ID}, got.CategoryAssets(peopleFamily));
    EXPECT_EQ(std::set<std::int64_t>{beach.ASSET_ID}, got.CategoryAssets(tripsFamily));
    EXPECT_EQ(std::set<std::int64_t>{top.ASSET_ID}, got.CategoryAssets(got.CategoryByPath({u"Orquil 5.x", u"Trips"})));
    // The deleted file row's assignment and the unknown path ID's make no join.
    EXPECT_TRUE(got.CategoryAssets(got.CategoryByPath({u"Orquil 5.x", u"People"})).empty());
    // The assignment to the unknown path 999 must not fall back on the head category.
    EXPECT_TRUE(got.CategoryAssets(head).empty());

    // Only the marked, live timeline date is taken over.
    SYSTEMTIME taken{};
    // File 11 also has an unmarked row for 1999. If that were used, the year here would differ.
    // The parts are expected exactly as the table writes them, with no shift to another zone.
    ASSERT_TRUE(FileTimeToSystemTime(&beach.EXIFDATE, &taken));
    EXPECT_EQ(2004, taken.wYear);
    EXPECT_EQ(6, taken.wMonth);
    EXPECT_EQ(15, taken.wDay);
    EXPECT_EQ(12, taken.wHour);
    EXPECT_EQ(30, taken.wMinute);
    EXPECT_EQ(45, taken.wSecond);
    // The one date of top.jpg stands in a deleted row, so both halves stay 0.
    EXPECT_EQ(0u, top.EXIFDATE.dwHighDateTime | top.EXIFDATE.dwLowDateTime);
}

TEST_F(OldImageDBConversionTest, AnItemWithoutACatalogueDateStaysUndatedInEveryTimeZone)
{
    // Embedded in a version-5 conversion the dates are moved to local time; a date of 0 is no
    // date, and moving it would date the picture to 1601 east of UTC.
    const std::vector<TestEntry> tree = {
        {3, -1, 1, -1, -1, "Root", kRoot},
        {3, -1, 2, -1, 0, "Local", kLocal},
        {3, 1, -1, -1, 1, "C:", kLocalVolume, "SYSTEM", "C:\\", 1u},
    };
    // The two items differ in their catalogue date alone: the first keeps the default of TestItem,
    // the last 0 of the second removes it.
    const std::vector<std::pair<std::uint32_t, std::string>> blocks = {
        {kIndexBlockType, IndexBlock(tree, 0)},
        {kItemListBlockType,
         ItemList({Record(TestItem{"dated.jpg"}), Record(TestItem{"undated.jpg", "", "", "", 0, 0, 3, 0})})},
    };
    fs::create_directories(Database().parent_path());
    MakeDatabase(Database(), blocks);
    // The tables are there but hold no rows, so the conversion takes the version-5 path while
    // every date comes from the image database.
    VersionFiveTables none;
    none.paths.clear();
    none.files.clear();
    none.categories.clear();
    none.categoryPaths.clear();
    none.categoryFiles.clear();
    none.timeline.clear();
    none.deletedTimeline.clear();
    MakeVersionFiveTables(Database().parent_path() / "ExtendedDB", none);
    const auto ticks = [](const FILETIME& t) { return std::uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
    // A zone string of this form gives the hours west of UTC, so the sign is the reverse of
    // hoursEast: "JST-9" lies 9 hours east and "EST5" 5 hours west.
    struct Case {
        const char* zone;
        std::int64_t hoursEast;
    };
    for (const Case& c : {Case{"UTC0", 0}, Case{"JST-9", 9}, Case{"EST5", -5}}) {
        SCOPED_TRACE(c.zone);
        // In force until the end of this pass, so it covers the conversion and the reading back.
        orquil::test::ScopedTimeZone zone(c.zone);
        ASSERT_EQ(kDBSuccess, Convert(2, Database()));
        Converted got(lastTarget);
        const std::int64_t top = got.Folder(got.Root(u"Local")->FOLD_RT_ID, u"");
        const CDBAssetRec dated = got.Asset(top, u"dated.jpg");
        const CDBAssetRec undated = got.Asset(top, u"undated.jpg");
        ASSERT_NE(0, dated.ASSET_ID);
        ASSERT_NE(0, undated.ASSET_ID);
        // One hour is 36,000,000,000 steps of 100 ns, so 9 hours east adds 324,000,000,000. For
        // the western zone the negative product wraps in the unsigned sum and still gives the
        // earlier time.
        EXPECT_NEAR(double(0x01D1000000000000ull + c.hoursEast * 36'000'000'000ll), double(ticks(dated.ZELDATE)),
                    10000.0);
        // Compared exactly, with no tolerance, since 0 has to remain 0 in all three zones.
        EXPECT_EQ(0u, ticks(undated.ZELDATE));
    }
}

TEST_F(OldImageDBConversionTest, NamesCopiedFromTheOldSystemAreFoundInAnyLetterCase)
{
    MakeVersionFour();
    MakeVersionFiveTables(Database().parent_path() / "ExtendedDB", {});
    const fs::path folder = Database().parent_path();
    fs::rename(folder / "ExtendedDB", folder / "extendeddb");
    // Three of the six tables are renamed and three keep their capitals, so neither a fixed
    // spelling nor plain lower case finds them all.
    for (const char* name : {"PATHID.DBP", "CATFILE.DB3", "TIMELINE.DBT"}) {
        std::string lower = name;
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fs::rename(folder / "extendeddb" / name, folder / "extendeddb" / lower);
    }
    fs::rename(Database(), folder / "IMAGEDB.DDF");
    ASSERT_EQ(kDBSuccess, Convert(2, folder / "IMAGEDB.DDF"));
    Converted got(lastTarget);
    const std::int64_t root = got.Root(u"Local")->FOLD_RT_ID;
    const CDBAssetRec beach = got.Asset(got.Folder(root, u"Photos/"), u"Beach.JPG");
    ASSERT_NE(0, beach.ASSET_ID);
    // This join runs through PATHID.DBP and CATFILE.DB3, two of the renamed tables, so it shows
    // they were read and not passed over.
    EXPECT_EQ(std::set<std::int64_t>{beach.ASSET_ID},
              got.CategoryAssets(got.CategoryByPath({u"Orquil 5.x", u"People", u"Family"})));
}

TEST_F(OldImageDBConversionTest, DamagedSourcesEndInACodeAndLeaveTheOldFilesAlone)
{
    // make builds the source folder of one case. headCategory tells how far the conversion came: a
    // case with an error and a head category failed only after the categories were begun.
    struct Case {
        const char* name;
        int code;
        std::function<void(const fs::path& folder)> make;
        int expected;
        bool headCategory = false; // whether "Orquil 5.x" is made
    };
    const auto extended = [](const fs::path& folder) { return folder / "ExtendedDB"; };
    const Case cases[] = {
        {"NoDatabase", 1, [](const fs::path&) {}, kDBNotCatalog},
        {"NotADatabase", 1, [](const fs::path& f) { orquil::test::WriteFile(f / "ImageDB.ddf", std::string(600, 'x')); },
         kDBNotCatalog},
        {"IndexOfWrongType", 1, [](const fs::path& f) { MakeDatabase(f / "ImageDB.ddf", {{kItemListBlockType, IndexBlock(VersionFourTree(), 0)}}); },
         kDBNotCatalog},
        {"TruncatedDatabase", 1,
         [](const fs::path& f) {
             MakeDatabase(f / "ImageDB.ddf", VersionFourBlocks(VersionFourTree()));
             // The twelve index entries alone take more than 300 bytes, so the cut goes through
             // the folder index.
             std::string bytes = ReadBytes(f / "ImageDB.ddf");
             orquil::test::WriteFile(f / "ImageDB.ddf", bytes.substr(0, 300));
         },
         kDBNotCatalog},
        {"MissingTable", 2,
         [&](const fs::path& f) {
             MakeDatabase(f / "ImageDB.ddf", VersionFourBlocks(VersionFourTree()));
             MakeVersionFiveTables(extended(f), {});
             // One table missing from the folder is an error, while a source without the whole
             // folder is accepted further down.
             fs::remove(extended(f) / "CATID.DB1");
         },
         kDBEngineError},
        {"TruncatedTable", 2,
         [&](const fs::path& f) {
             MakeDatabase(f / "ImageDB.ddf", VersionFourBlocks(VersionFourTree()));
             MakeVersionFiveTables(extended(f), {});
             // Twenty bytes are less than the 32 an xbase table header starts with.
             orquil::test::WriteFile(extended(f) / "FILEID.DBD", ReadBytes(extended(f) / "FILEID.DBD").substr(0, 20));
         },
         kDBEngineError},
        {"TableWithoutItsField", 2,
         [&](const fs::path& f) {
             MakeDatabase(f / "ImageDB.ddf", VersionFourBlocks(VersionFourTree()));
             MakeVersionFiveTables(extended(f), {});
             fs::remove(extended(f) / "TIMELINE.DBT");
             // A readable table that lacks the mark and the file ID.
             MakeOldTable(extended(f) / "TIMELINE.DBT", {orquil::xbase::Field4Info{"DDATE", 'C', 16}}, {});
         },
         kDBEngineError},
        {"UnknownCategoryID", 2,
         [&](const fs::path& f) {
             MakeDatabase(f / "ImageDB.ddf", VersionFourBlocks(VersionFourTree()));
             VersionFiveTables t;
             // Path 105 is for category 77, which the category table does not hold, and that is an
             // error. Path 103 differs: its own category 4 is known and only the parent 9 is
             // missing, which the conversion accepts.
             t.categoryPaths.push_back({"000000077000000000", "105"});
             MakeVersionFiveTables(extended(f), t);
         },
         kDBEngineError, true},
        // Without its tables a version-5 source is its image database alone.
        {"NoTableFolder", 2, [](const fs::path& f) { MakeDatabase(f / "ImageDB.ddf", VersionFourBlocks(VersionFourTree())); },
         kDBSuccess},
        {"NoCategoryPaths", 2,
         [&](const fs::path& f) {
             MakeDatabase(f / "ImageDB.ddf", VersionFourBlocks(VersionFourTree()));
             VersionFiveTables t;
             // Categories and assignments remain, but with no path to place them no head category
             // is made.
             t.categoryPaths.clear();
             MakeVersionFiveTables(extended(f), t);
         },
         kDBSuccess},
        // Paths that name no category or end in a partial component read within the field.
        {"OddPaths", 2,
         [&](const fs::path& f) {
             MakeDatabase(f / "ImageDB.ddf", VersionFourBlocks(VersionFourTree()));
             VersionFiveTables t;
             // Read by nines: the first path begins with a zero component, the second has eight
             // digits and so not one whole component, and the third has 1, 2 and then six digits
             // left over.
             t.categoryPaths.push_back({"000000000000000001000000000", "106"});
             t.categoryPaths.push_back({"00000000", "107"});
             t.categoryPaths.push_back({"000000001000000002000000", "108"});
             MakeVersionFiveTables(extended(f), t);
         },
         kDBSuccess, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Database().parent_path());
        fs::create_directories(Database().parent_path());
        c.make(Database().parent_path());
        const auto before = Snapshot(Database().parent_path());
        // An EXPECT, so that the old files are compared even when the code is wrong.
        EXPECT_EQ(c.expected, Convert(c.code, Database()));
        EXPECT_EQ(before, Snapshot(Database().parent_path()));
        // Opening the target is a check of its own: after a failed conversion the new catalogue
        // must still connect.
        Converted got(lastTarget);
        EXPECT_EQ(c.headCategory, got.CategoryByPath({u"Orquil 5.x"}) != 0);
    }
}

TEST_F(OldImageDBConversionTest, TheQueueSeesTheStatusTextsRisingPercentagesAndOneFinalEntry)
{
    // tables tells whether the six tables are written beside the database.
    struct Case {
        const char* name;
        int code;
        bool tables;
        int statusTexts;
        std::int64_t reached; // the percentage before the final entry at least
    };
    // Items that are folders or passed over are counted but never added: version 4 ends below 100.
    const Case cases[] = {{"VersionFour", 1, false, 1, 50}, {"VersionFive", 2, true, 2, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Database().parent_path());
        MakeVersionFour();
        if (c.tables)
            MakeVersionFiveTables(Database().parent_path() / "ExtendedDB", {});
        ASSERT_EQ(kDBSuccess, Convert(c.code, Database(), true));
        EXPECT_EQ(c.statusTexts, texts);
        ASSERT_GE(entries.size(), 3u);
        // The queue's final entry says success with 513, while the call itself returns kDBSuccess.
        EXPECT_EQ(std::make_pair(513, std::int64_t(100)), entries.back());
        // The final entry hands over the list file the database held, embedded or not.
        EXPECT_EQ(std::vector<std::u16string>{u"C:\\Photos\\list.zid"}, finalLists);
        std::int64_t previous = 0;
        // Leaves out the final entry. Writing i + 1 on the left avoids the wrap that size() - 1
        // would have on an empty list.
        for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
            EXPECT_EQ(0, entries[i].first);
            EXPECT_GE(entries[i].second, previous);
            EXPECT_LE(entries[i].second, 100);
            previous = entries[i].second;
        }
        // previous now holds the last percentage before the final entry.
        EXPECT_GE(previous, c.reached);
    }
    // A version-5 conversion that fails after its image database: one final entry, with the code.
    fs::remove_all(Database().parent_path());
    MakeVersionFour();
    MakeVersionFiveTables(Database().parent_path() / "ExtendedDB", {});
    // The folder and its other five tables are there, so this counts as a damaged source.
    fs::remove(Database().parent_path() / "ExtendedDB" / "CATFILE.DB3");
    ASSERT_EQ(kDBEngineError, Convert(2, Database(), true));
    EXPECT_TRUE(finalLists.empty());
    // Comparing the whole list of non-zero entries shows that the image database's own success was
    // not posted as a final entry before the failure.
    std::vector<std::pair<int, std::int64_t>> finals;
    for (const auto& entry : entries)
        if (entry.first != 0)
            finals.push_back(entry);
    EXPECT_EQ((std::vector<std::pair<int, std::int64_t>>{{kDBEngineError, 100}}), finals);
    // A database whose groups hold no volume: the status text, then the final entry.
    fs::remove_all(Database().parent_path());
    fs::create_directories(Database().parent_path());
    // A lone root without children: no groups, no volumes and no items to count.
    MakeDatabase(Database(), {{kIndexBlockType, IndexBlock({{3, -1, -1, -1, -1, "Root", kRoot}}, 0)}});
    ASSERT_EQ(kDBSuccess, Convert(1, Database(), true));
    EXPECT_EQ(1, texts);
    EXPECT_EQ((std::vector<std::pair<int, std::int64_t>>{{0, 0}, {513, 100}}), entries);
}

TEST_F(OldImageDBConversionTest, AnOfflineDiscBecomesAVaultrineRootAndTheLocalVolumesAreListed)
{
    MakeVersionFour();
    const fs::path folder = temp.path() / "DiscTarget";
    CreateCatalog(folder);
    {
        // The block closes this connection before the catalogue is opened again at the end.
        CDBConnection target;
        ASSERT_EQ(kDBSuccess, target.Connect(U16(folder), kDBAccessExclusive));
        // No disc in the database answers to "Other". The D1 of this call must not leave a root,
        // which the count at the end confirms.
        EXPECT_EQ(kDBEngineError, CDB4XConverter(target.GetCore(), Database(), nullptr).ConvertDisc(u"D1", u"Other"));
        // The label is the name's first seven characters.
        EXPECT_EQ(kDBSuccess, CDB4XConverter(target.GetCore(), Database(), nullptr).ConvertDisc(u"D9", u"HOLIDAYS 2004"));
        // Listing reads the old database only and keeps the closing backslash, "C:\", which a
        // converted root drops.
        std::vector<CDBFolderRootRec> roots;
        EXPECT_EQ(kDBSuccess, CDB4XConverter(target.GetCore(), Database(), nullptr).ListLocalFolderRoots(roots));
        ASSERT_EQ(1u, roots.size());
        EXPECT_EQ(u"C:\\", roots[0].NAME);
        EXPECT_EQ(u"1234ABCD", roots[0].DISC_ID);
        EXPECT_EQ(kDBNotCatalog,
                  CDB4XConverter(target.GetCore(), temp.path() / "none.ddf", nullptr).ListLocalFolderRoots(roots));
        // The vector still held the root of the call before, so a failure has to empty it.
        EXPECT_TRUE(roots.empty());
        target.Disconnect();
    }
    // List files are noted by their full path, whatever the letter case of ".zid".
    const fs::path whole = temp.path() / "WholeTarget";
    // A second catalogue, because a whole conversion would add its volumes to the one whose roots
    // are counted below.
    CreateCatalog(whole);
    {
        CDBConnection target;
        ASSERT_EQ(kDBSuccess, target.Connect(U16(whole), kDBAccessExclusive));
        // Kept in a variable, since ListFiles is asked after Convert has run.
        CDB4XConverter converter(target.GetCore(), Database(), nullptr);
        EXPECT_EQ(kDBSuccess, converter.Convert());
        EXPECT_EQ(std::vector<std::u16string>{u"C:\\Photos\\list.zid"}, converter.ListFiles());
        target.Disconnect();
    }
    Converted got(folder);
    const CDBFolderRootRec* disc = got.Root(u"Vaultrine");
    ASSERT_NE(nullptr, disc);
    EXPECT_EQ(u"HOLIDAYS 2004", disc->NAME);
    // The disc ID is the one given to ConvertDisc, not the serial number 0xE0 stored with the
    // volume.
    EXPECT_EQ(u"D9", disc->DISC_ID);
    const std::int64_t id = disc->FOLD_RT_ID;
    EXPECT_NE(0, got.Asset(got.Folder(id, u""), u"disc.jpg").ASSET_ID);
    // The folder comes from the item's name, "Album\disc2.jpg"; the disc entry has no child
    // folders.
    EXPECT_NE(0, got.Asset(got.Folder(id, u"Album/"), u"disc2.jpg").ASSET_ID);
    // Converting one disc brings neither the local volume nor the server.
    EXPECT_EQ(1u, got.Roots().size());
}

TEST_F(OldImageDBConversionTest, TheCatalogueListsTheLocalVolumesOfAnImageDatabaseFile)
{
    MakeVersionFour();
    const fs::path folder = temp.path() / "ListTarget";
    CreateCatalog(folder);
    CDBConnection target;
    ASSERT_EQ(kDBSuccess, target.Connect(U16(folder), kDBAccessExclusive));
    auto* face = static_cast<CDBMaintenanceInterface*>(target.GetInterface(DBEntity::Maintenance));
    ASSERT_NE(nullptr, face);
    // The same file is listed under both codes, so the choice of version must not change the
    // answer. The last case passes a folder where a file is expected.
    const struct {
        const char* name;
        int code;
        fs::path source;
        int rc;
        std::vector<std::u16string> names;
    } cases[] = {
        {"version 4", 1, Database(), kDBSuccess, {u"C:\\"}},
        {"version 5 over the same file", 2, Database(), kDBSuccess, {u"C:\\"}},
        {"no such file", 1, temp.path() / "none.ddf", kDBNotCatalog, {}},
        {"a catalogue folder named as a database", 2, folder, kDBNotCatalog, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, so that a failure cannot show the names of the one before.
        CDBFolderRootList roots;
        EXPECT_EQ(c.rc, face->GetConvertFolderRootList(c.code, U16(c.source), &roots));
        std::vector<std::u16string> names;
        for (int i = 0; i < roots.GetCount(); ++i) {
            names.push_back(roots.GetAt(i)->NAME);
            EXPECT_EQ(u"Local", roots.GetAt(i)->ROOT_TYPE);
            EXPECT_EQ(u"1234ABCD", roots.GetAt(i)->DISC_ID);
        }
        EXPECT_EQ(c.names, names);
    }
    // Without the converters the catalogue cannot read an image database.
    CDBMaintenanceInterface::SetOldRootLister({});
    CDBFolderRootList roots;
    EXPECT_EQ(1042, face->GetConvertFolderRootList(1, U16(Database()), &roots));
    InstallCatalogConverters();
    target.Disconnect();
}

/// The reports of one asynchronous job, kept until its final one.
struct DiscJobLog {
    std::mutex lock;
    std::vector<std::pair<int, int>> reports; // code, value
    std::promise<void> finished;
    // A plain static function, as the job takes a function pointer and a context. A promise can be
    // set once, so a second final report would throw.
    static int Record(void* context, const CDBJobStatus& status, void*, std::int64_t, int done)
    {
        auto& self = *static_cast<DiscJobLog*>(context);
        std::lock_guard guard(self.lock);
        self.reports.emplace_back(status.Code, status.Value);
        if (done)
            self.finished.set_value();
        return 0;
    }
};

TEST_F(OldImageDBConversionTest, TheRequestLayerConvertsOneOfflineDiscAsAJob)
{
    MakeVersionFour();
    const std::string before = ReadBytes(Database());
    // Started before the request manager, which needs them.
    ASSERT_NE(ThreadLib::Initialize(31, 0), 0u); // the request layer's workers are its threads
    CNotificationHandlers handlers;
    ASSERT_EQ(1, InitDatabaseRequestManager(&handlers));
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    const fs::path folder = temp.path() / "Jobs";
    CLocalDatabase catalogue(U16(folder));
    ASSERT_EQ(513, manager.CreateCatalog(&catalogue));
    CDBConverterIDs ids;
    // Posts one job, waits for its end and gives its last report. Each run has a log of its own,
    // because a promise cannot be used twice.
    const auto run = [&](const std::u16string& discName, const std::u16string& database) {
        auto owned = std::make_unique<DiscJobLog>();
        DiscJobLog& log = *owned;
        auto done = log.finished.get_future();
        const int posted = manager.ConvertVaultrineAsync(new CLocalDatabase(U16(folder)), &DiscJobLog::Record, &log,
                                                         u"D9", discName.c_str(), database.c_str(), &ids);
        EXPECT_EQ(513, posted);
        // A job taken reports once at its end; one never taken reports nothing.
        if (posted != 513)
            return std::make_pair(-1, -1);
        if (done.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
            ADD_FAILURE() << "the job never reported its end";
            owned.release(); // the job may still report into it
            return std::make_pair(-1, -1);
        }
        // The promise is set while the callback still holds this lock. Taking it waits until the
        // callback has let go, and only then may the log be read and freed.
        std::lock_guard guard(log.lock);
        return log.reports.back();
    };
    // The pair is the code and value of the last report. A missing disc name does not stop the
    // posting: the job is taken and reports the error itself.
    const struct {
        const char* name;
        std::u16string disc;
        std::u16string database;
        std::pair<int, int> final;
    } cases[] = {
        {"a disc the database holds", u"HOLIDAYS 2004", U16(Database()), {513, 100}},
        {"a disc it does not hold", u"Other", U16(Database()), {1015, 0}},
        {"no database", u"HOLIDAYS 2004", U16(temp.path() / "none.ddf"), {kDBNotCatalog, 0}},
        {"no disc name", u"", U16(Database()), {1030, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.final, run(c.disc, c.database));
    }
    // The requests are stopped and shut down before the files are compared and the catalogue is
    // opened, so no job is still at work on them.
    StopDatabaseRequests();
    ShutdownDatabaseRequests();
    EXPECT_EQ(before, ReadBytes(Database())) << "the old database is only read";
    Converted got(folder);
    // Only the first case adds a disc; the failed jobs after it must leave that root as it was.
    const CDBFolderRootRec* disc = got.Root(u"Vaultrine");
    ASSERT_NE(nullptr, disc);
    EXPECT_EQ(u"HOLIDAYS 2004", disc->NAME);
    EXPECT_EQ(u"D9", disc->DISC_ID);
    EXPECT_NE(0, got.Asset(got.Folder(disc->FOLD_RT_ID, u""), u"disc.jpg").ASSET_ID);
}

TEST(OldCatalogueTextTest, KeywordStringsAndTimelineDatesReadAsTheOldWriterMeantThem)
{
    // A semicolon becomes an underscore, and underscores at the end of a word are trimmed, so ";;"
    // and "_" leave nothing and are dropped. Repeats are dropped only when the letters match
    // exactly: "dup" and "DUP" both stay.
    const std::pair<std::string, std::vector<std::string>> keywords[] = {
        {"sea;side, sun", {"sea_side", "sun"}},
        {"  a\tb\r\nc  ", {"a", "b", "c"}},
        {"dup dup DUP", {"dup", "DUP"}},
        {";;,, x", {"x"}},
        {"", {}},
        {"trail__ _", {"trail"}},
    };
    for (const auto& [text, expected] : keywords)
        EXPECT_EQ(expected, OldKeywordTokens(text)) << text;

    // year 0 together with ok stands for a text that reads well but means no date.
    struct Date {
        std::string text;
        bool ok;
        WORD year, month, day, hour, minute, second;
    };
    // The text is year, month and day, then the time, 16 characters in all. Other separators and
    // blanks at the end are accepted; 31 February, a missing time and a letter among the digits
    // are not.
    const Date dates[] = {
        {"2004061512:30:45", true, 2004, 6, 15, 12, 30, 45},
        {"2004061512-30-45   ", true, 2004, 6, 15, 12, 30, 45},
        {"0000000000:00:00", true, 0, 0, 0, 0, 0, 0},
        {"2004023112:00:00", false, 0, 0, 0, 0, 0, 0},
        {"20040615", false, 0, 0, 0, 0, 0, 0},
        {"2004x61512:30:45", false, 0, 0, 0, 0, 0, 0},
    };
    for (const Date& d : dates) {
        SCOPED_TRACE(d.text);
        FILETIME time{};
        ASSERT_EQ(d.ok, ParseOldTimelineDate(d.text, time));
        // Nothing is expected of the time after a refusal.
        if (!d.ok)
            continue;
        if (d.year == 0) {
            EXPECT_EQ(0u, time.dwLowDateTime | time.dwHighDateTime);
            continue;
        }
        // Converting back checks all six parts, so a month and day exchanged or a part lost would
        // show.
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&time, &back));
        EXPECT_EQ(d.year, back.wYear);
        EXPECT_EQ(d.month, back.wMonth);
        EXPECT_EQ(d.day, back.wDay);
        EXPECT_EQ(d.hour, back.wHour);
        EXPECT_EQ(d.minute, back.wMinute);
        EXPECT_EQ(d.second, back.wSecond);
    }
}

} // namespace oldimagedbtest
