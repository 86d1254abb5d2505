// Exchange rows of assets and roots between catalogues, and the restore of backed-up asset rows.

#include "catalog/exchange/CXMLZELDatabase.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/TimeConv.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <set>
#include <tuple>

using namespace catalogtest;
namespace bits = assetbits;

namespace {

/// One connected catalogue with a "Local" root, and ways to fill and search it.
struct Catalogue {
    // Set-up failures use EXPECT, because ASSERT returns from its function and cannot be used in a
    // constructor. A test therefore runs on after a failed set-up, with the failure already
    // reported. The type and disc given here reappear in location markers: "Local" and "DISC-A"
    // give <Local/DISC-A>.
    Catalogue(const fs::path& path, const std::u16string& disc)
    {
        CreateCatalog(path);
        EXPECT_EQ(kDBSuccess, connection.Connect(U16(path), kDBAccessShared));
        CDBFolderRootRec root;
        root.NAME = u"/";
        root.DISC_ID = disc;
        root.ROOT_TYPE = u"Local";
        std::int64_t top = 0;
        EXPECT_EQ(kDBSuccess, Roots().AddFolderRoot(&Folders(), &root, &top));
        // AddFolderRoot fills in the new ID on the record, so it can be read only after the call.
        rootId = root.FOLD_RT_ID;
    }
    CDBTableManager& Manager() { return *connection.GetCore().GetTableManager(); }
    // The cast is unchecked, so T must be the class that the manager really holds for that table,
    // or a base of it.
    template <class T> T& Table(DBTable table) { return static_cast<T&>(Manager().GetTable(table)); }
    CDBAssetTable& Assets() { return Manager().GetAssetTable(); }
    CDBFolderTable& Folders() { return Table<CDBFolderTable>(DBTable::Folder); }
    CDBFolderRootTable& Roots() { return Table<CDBFolderRootTable>(DBTable::FolderRoot); }
    // Creates the missing levels of the path and returns the ID of the last one. Passing the asset
    // table lets every new level also get its pseudo-asset row, which is why exports and copies
    // below contain rows for folders as well as for files.
    std::int64_t Folder(const std::u16string& path)
    {
        bool created = false;
        std::int64_t id = 0;
        EXPECT_EQ(kDBSuccess, Folders().GetFolderIDByPath(rootId, path, true, false, created, id, &Assets()));
        return id;
    }
    // Returns 0 both for a missing folder and for a missing asset, so callers need only compare
    // with 0. The create flag is false here, unlike in Folder, so a search adds no folders to the
    // catalogue it examines.
    std::int64_t Find(const std::u16string& path, const std::u16string& name)
    {
        bool created = false;
        std::int64_t folder = 0, asset = 0;
        if (Folders().GetFolderIDByPath(rootId, path, false, false, created, folder, nullptr) != kDBSuccess)
            return 0;
        return Assets().FindAssetByName(folder, name, asset) == kDBSuccess ? asset : 0;
    }
    int Count()
    {
        int count = 0;
        Assets().ForEachLiveRow([&] {
            // The comparison adds 1 or 0, which leaves the pseudo-assets of folders out: one file
            // three folders deep has four rows but counts as 1.
            count += Assets().GetInt64("FILE_TP_ID") != kPseudoAssetFileType;
            return kDBSuccess;
        });
        return count;
    }

    CDBConnection connection;
    // Folder and Find start from this root, so their paths are relative to it and have no leading
    // slash.
    std::int64_t rootId = 0;
};

class ExchangeTest : public ::testing::Test {
protected:
    // As a fixture member this is destroyed after the locals of a test body, so the catalogues
    // placed in the directory are gone before it is.
    orquil::test::ScopedTempDir temp;
};

TEST_F(ExchangeTest, ExportAndImportRelocateTheDocumentsFolderAndASecondImportAddsNothing)
{
    Catalogue from(temp.path() / "From", u"DISC-A");
    CDBAssetRec record;
    record.NAME = u"beach.jpg";
    record.FOLDER_ID = from.Folder(u"home/alice/Documents/trip");
    record.FILE_TP_ID = 2;
    record.CAPTION = u"Sunset";
    record.RATING = 4;
    // The bits name exactly the fields assigned above. A field added to the record needs its bit
    // here too.
    for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID, bits::CAPTION, bits::RATING})
        record.SetBit(bit);
    ASSERT_EQ(kDBSuccess, from.Assets().AddRecord(record));
    std::int64_t keyword = 0;
    ASSERT_EQ(kDBSuccess, from.Table<CDBKeywordTable>(DBTable::Keyword).FindOrAddKeyword(u"sea", true, keyword));
    // The join needs the ID that AddRecord put into the record, so the asset must be stored first.
    ASSERT_EQ(kDBSuccess, from.Table<CDBJoinKeywordAssetTable>(DBTable::JoinKeywordAsset).AddJoins(keyword, {record.ASSET_ID}));

    CXMLZELDatabase document;
    // The last two arguments are the exporting user's documents and desktop folders. A location
    // below one of them is written relative to a placeholder:
    // <Local/DISC-A>/home/alice/Documents/trip/ becomes %MyDocuments%trip/.
    ASSERT_EQ(kDBSuccess, from.Assets().ExportToXML(0, {}, document, u"<Local/DISC-A>/home/alice/Documents/",
                                                    u"<Local/DISC-A>/home/alice/Desktop/"));
    // The four folder levels travel as pseudo-assets beside the file.
    ASSERT_EQ(5, document.GetAssetCount());
    const CXMLAsset* beach = nullptr;
    // The file is looked up by name, so the test does not depend on the order of folders and files
    // in the document.
    for (int i = 0; i < document.GetAssetCount(); ++i) {
        if (document.GetAsset(i)->GetAttribute(u"Name") == u"beach.jpg")
            beach = document.GetAsset(i);
    }
    ASSERT_NE(nullptr, beach);
    EXPECT_EQ(u"%MyDocuments%trip/", beach->GetAttribute(u"Folder"));
    EXPECT_EQ(u"Sunset", beach->GetAttribute(u"Caption"));
    ASSERT_EQ(1, document.GetFolderRootCount());
    EXPECT_EQ(u"Local/DISC-A", document.GetFolderRoot(0)->GetAttribute(u"DBRootPath"));

    // Through the file, as another user would receive it.
    const fs::path file = temp.path() / "exchange.xml";
    ASSERT_TRUE(document.Write(file));
    auto read = CXMLZELDatabase::Parse(file);
    ASSERT_NE(nullptr, read);

    // Disc and user both differ from the source, so the file can reach bob's folder only if the
    // placeholder is resolved with the importer's own paths.
    Catalogue to(temp.path() / "To", u"DISC-B");
    // The second run imports the same document into the filled catalogue. Had it added the file
    // again, the count after the loop would be 2.
    for (int run = 0; run < 2; ++run) {
        std::map<std::u16string, std::int64_t> roots;
        // Roots come first, because the map handed over here is then passed to the asset import.
        ASSERT_EQ(kDBSuccess, to.Roots().ImportRootsFromXML(nullptr, *read, roots));
        // Starting at -1 makes the later 0 prove that the import wrote the counter.
        int failed = -1;
        ASSERT_EQ(kDBSuccess, to.Assets().ImportAssetsFromXML(nullptr, *read, false, u"<Local/DISC-B>/home/bob/Documents/",
                                                              u"<Local/DISC-B>/home/bob/Desktop/", roots, &failed));
        EXPECT_EQ(0, failed);
    }
    EXPECT_EQ(1, to.Count());
    // The trip folder hangs under bob's documents folder, although the document was exported from
    // alice's.
    const std::int64_t imported = to.Find(u"home/bob/Documents/trip", u"beach.jpg");
    ASSERT_NE(0, imported);
    CDBAssetRec got;
    // The mask asks for just the three values checked below. HasKeywords shows that the keyword
    // join made on the source travelled with the asset.
    ASSERT_EQ(kDBSuccess, to.Assets().GetRecord(imported, bits::Mask(bits::CAPTION) | bits::Mask(bits::RATING) |
                                                            bits::Mask(bits::HasKeywords),
                                                {}, got, true));
    EXPECT_EQ(u"Sunset", got.CAPTION);
    EXPECT_EQ(4, got.RATING);
    EXPECT_TRUE(got.HasKeywords);
    std::vector<std::int64_t> ids;
    // The caption reads "Sunset", so the lower-case word also shows that letter case does not
    // matter. Comparing the whole list catches a duplicate hit left by the second import.
    ASSERT_EQ(kDBSuccess, to.Assets().FindAssetsByWord(u"sunset", ids));
    EXPECT_EQ(std::vector<std::int64_t>{imported}, ids);
}

// Builds the smallest element these tests import. It carries no file type, so the type has to come
// from the extension of the name. The caller passes the ownership on to the document with
// AddAsset.
std::unique_ptr<CXMLAsset> Element(const std::u16string& folder, const std::u16string& name)
{
    auto asset = std::make_unique<CXMLAsset>();
    asset->SetName(name);
    asset->SetFolder(folder);
    asset->SetRating(1);
    return asset;
}

TEST_F(ExchangeTest, AFailingRowIsReportedAndTheOthersStillComeIn)
{
    Catalogue to(temp.path() / "To", u"D");
    // Without the catch-all file type, a name whose extension no type lists cannot be added.
    ASSERT_EQ(kDBSuccess, to.Table<CDBDeclaredTable>(DBTable::FileType).DeleteRecord(2));
    CDBFileTypeRec images;
    images.NAME = u"Images";
    // The list is in capitals while the files are one.jpg and two.jpg, so the match must ignore
    // case. The extension zzz is in no list.
    images.EXT_LIST = u"JPG;PNG";
    ASSERT_EQ(kDBSuccess, to.Manager().GetFileTypeTable().AddRecord(images));
    CXMLZELDatabase document;
    document.AddAsset(Element(u"<Local/D>/a/", u"one.jpg"));
    // The bad row stands between two good ones, so finding two.jpg afterwards proves that the
    // import went on past the failure.
    document.AddAsset(Element(u"<Local/D>/a/", u"no-type.zzz"));
    document.AddAsset(Element(u"<Local/D>\\b\\", u"two.jpg")); // written on Windows
    // No roots are imported in this test, so the map stays empty and <Local/D> must be matched
    // with the catalogue's own root.
    std::map<std::u16string, std::int64_t> roots;
    int failed = 0;
    const int rc = to.Assets().ImportAssetsFromXML(nullptr, document, false, u"<Local/D>/docs/", u"<Local/D>/desk/",
                                                   roots, &failed);
    // The code of the failed row is returned even though the row after it succeeded, so a result
    // other than success does not mean that nothing was imported.
    EXPECT_EQ(kDBReferenceMissing, rc);
    EXPECT_EQ(1, failed);
    EXPECT_NE(0, to.Find(u"a", u"one.jpg"));
    EXPECT_NE(0, to.Find(u"b", u"two.jpg"));
}

TEST_F(ExchangeTest, BadLocationsAndNamesGiveTheImportCodeWithoutHarm)
{
    Catalogue to(temp.path() / "To", u"D");
    // One element's location and name, with the code expected when it is imported alone.
    struct Case {
        std::u16string folder;
        std::u16string name;
        int result;
    };
    const std::u16string longName(300, u'n');
    // The first rows break the marker: no brackets, no closing ">", an unknown root, and quotes
    // with a condition inside the root name, which must be compared as plain text and so match no
    // root. Then come overlong names, ".." and an empty name. The last row shows that quotes as
    // such are legal in folder and file names.
    const Case cases[] = {
        {u"no brackets/a/", u"x.jpg", kDBImportUnusable},
        {u"<Local/D", u"x.jpg", kDBImportUnusable},
        {u"<Local/NOPE>/a/", u"x.jpg", kDBImportUnusable},
        {u"<Local/D\" .OR. .T. .OR. \">/a/", u"x.jpg", kDBImportUnusable},
        {u"<Local/D>/a/", longName + u".jpg", kDBImportUnusable},
        {u"<Local/D>/" + longName + u"/", u"x.jpg", kDBImportUnusable},
        {u"<Local/D>/a/", u"..", kDBImportUnusable},
        {u"<Local/D>/a/", u"", kDBImportUnusable},
        {u"<Local/D>/quote\"d/", u"it's \"x\".jpg", kDBSuccess},
    };
    for (const Case& c : cases) {
        // Each case gets its own document, so a result cannot be mixed with that of another row.
        CXMLZELDatabase document;
        document.AddAsset(Element(c.folder, c.name));
        std::map<std::u16string, std::int64_t> roots;
        // The counter of failed rows is left out here; it is an optional argument.
        EXPECT_EQ(c.result, to.Assets().ImportAssetsFromXML(nullptr, document, false, u"<Local/D>/d/", u"<Local/D>/e/",
                                                            roots))
            << orquil::text::Utf16ToUtf8(c.folder);
    }
    // Only the last case may leave a file. Count skips pseudo-assets, so this says nothing about
    // folders.
    EXPECT_EQ(1, to.Count());
    EXPECT_NE(0, to.Find(u"quote\"d", u"it's \"x\".jpg"));
    CXMLZELDatabase document;
    std::map<std::u16string, std::int64_t> roots;
    // The document is empty, so the code can come only from the check of the documents path, which
    // has no <...> marker.
    EXPECT_EQ(kDBMissingArgument,
              to.Assets().ImportAssetsFromXML(nullptr, document, false, u"no marker", u"<Local/D>/e/", roots));
}

TEST_F(ExchangeTest, ARestoreGivesNewIDsAndRecordsThemInTheBackupRows)
{
    Catalogue source(temp.path() / "Src", u"D");
    std::vector<std::int64_t> old;
    for (const char16_t* name : {u"a.jpg", u"b.jpg"}) {
        CDBAssetRec record;
        record.NAME = name;
        record.FOLDER_ID = source.Folder(u"old");
        record.FILE_TP_ID = 2;
        for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
            record.SetBit(bit);
        ASSERT_EQ(kDBSuccess, source.Assets().AddRecord(record));
        old.push_back(record.ASSET_ID);
    }
    // The backup table does not come with the new catalogue; it has to be created and then opened
    // before rows can be appended.
    auto& backup = source.Table<CDBDeclaredTable>(DBTable::BackupAsset);
    ASSERT_EQ(kDBSuccess, backup.CreateTable(0));
    ASSERT_EQ(kDBSuccess, backup.OpenTable());
    // A target is a root part in <...>, a colon, and the path with the new file name. The second
    // one uses other letter case and backslashes, and renames b.jpg to b2.jpg, so the restore must
    // treat both roots as one and take the name from the target.
    const std::u16string targets[] = {u"<Disk,ID1,Local,x>:/restored/a.jpg", u"<disk,id1,local,x>:\\restored\\sub\\b2.jpg"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(kDBSuccess, backup.AppendRow([&] {
            // The first failing code is returned, and TARGET_LOC is not set once ASSET_ID has
            // failed.
            int rc = backup.SetInt64("ASSET_ID", old[std::size_t(i)]);
            return rc == kDBSuccess ? backup.SetString("TARGET_LOC", targets[i]) : rc;
        }));
    }
    const fs::path dest = temp.path() / "Restored";
    fs::create_directories(dest);
    ASSERT_EQ(kDBSuccess, source.Assets().RestoreFrom(backup, dest, ""));

    // The results are read from the table files through a separate engine object, not through the
    // catalogue classes under test.
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 rows(code);
    ASSERT_EQ(0, rows.Open(backup.TablePath("BackupAsset", ".dbf")));
    std::vector<std::int64_t> fresh;
    // The IDs are collected in row order, so fresh[0] belongs to a.jpg and fresh[1] to b2.jpg.
    for (rows.Top(); !rows.Eof(); rows.Skip(1))
        fresh.push_back(rows.Field("NWASSET_ID").Int64());
    ASSERT_EQ(2u, fresh.size());
    orquil::xbase::Data4 assets(code);
    ASSERT_EQ(0, assets.Open(dest / "Asset.dbf"));
    std::map<std::int64_t, std::string> restored;
    // Each restored folder below the top has its folder entry: file type 1, its name, in its parent.
    std::set<std::tuple<std::string, std::int64_t>> entries;
    for (assets.Top(); !assets.Eof(); assets.Skip(1)) {
        if (assets.Field("FILE_TP_ID").Int64() == 1)
            entries.emplace(assets.Field("NAME").Text(), assets.Field("FOLDER_ID").Int64());
        else
            restored[assets.Field("ASSET_ID").Int64()] = assets.Field("NAME").Text();
    }
    EXPECT_EQ("a.jpg", restored[fresh[0]]);
    EXPECT_EQ("b2.jpg", restored[fresh[1]]);
    // This check comes after the lookups on purpose: operator[] adds an empty entry for an unknown
    // ID, so a wrong new ID would also raise the size above 2.
    EXPECT_EQ(2u, restored.size());
    orquil::xbase::Data4 folders(code);
    ASSERT_EQ(0, folders.Open(dest / "Folder.dbf"));
    std::set<std::tuple<std::string, std::int64_t>> belowTop;
    // A folder with parent 0 is the top folder of its root and has no entry among the assets. For
    // the others the pair of name and PRNT_ID must equal the NAME and FOLDER_ID of an entry.
    for (folders.Top(); !folders.Eof(); folders.Skip(1))
        if (folders.Field("PRNT_ID").Int64() != 0)
            belowTop.emplace(folders.Field("NAME").Text(), folders.Field("PRNT_ID").Int64());
    EXPECT_EQ(2u, belowTop.size()); // "restored" and "restored/sub"
    EXPECT_EQ(belowTop, entries);
    orquil::xbase::Data4 roots(code);
    ASSERT_EQ(0, roots.Open(dest / "FolderRoot.dbf"));
    EXPECT_EQ(1, roots.RecCount()); // the two root parts differ only in letter case

    // A table of what hangs on the pictures that is not open refuses the restore: it would lose it.
    for (DBTable needed : {DBTable::LookupValueItem, DBTable::JoinCategoryAsset, DBTable::JoinKeywordAsset,
                           DBTable::JoinSyncDeviceAsset, DBTable::Folder, DBTable::FolderRoot}) {
        SCOPED_TRACE(static_cast<int>(needed));
        auto& table = source.Table<CDBTableBase>(needed);
        // Each table is reopened at the end of its turn, so exactly one is closed at a time and
        // the refusal can be put down to it.
        ASSERT_EQ(kDBSuccess, table.CloseTable());
        EXPECT_EQ(kDBTableNotOpen, source.Assets().RestoreFrom(backup, dest, ""));
        ASSERT_EQ(kDBSuccess, table.OpenTable());
    }
    // With all tables open again the same restore succeeds, also into a destination that already
    // holds an earlier result.
    ASSERT_EQ(kDBSuccess, source.Assets().RestoreFrom(backup, dest, ""));

    // A root part without its closing ">" stops the restore.
    ASSERT_EQ(kDBSuccess, backup.AppendRow([&] {
        int rc = backup.SetInt64("ASSET_ID", old[0]);
        return rc == kDBSuccess ? backup.SetString("TARGET_LOC", u"<Disk,ID1,Local:/x/a.jpg") : rc;
    }));
    EXPECT_EQ(kDBBadRestoreLocation, source.Assets().RestoreFrom(backup, dest, ""));
}


TEST_F(ExchangeTest, ASubsetOfOneFolderEntryCarriesItsSubtreeAncestorsAndRootWithTheirIDs)
{
    Catalogue source(temp.path() / "Src", u"D");
    // Adds a file and returns its ID. EXPECT is needed because ASSERT cannot be used in a lambda
    // that returns a value.
    auto add = [&](const std::u16string& path, const std::u16string& name) {
        CDBAssetRec record;
        record.NAME = name;
        record.FOLDER_ID = source.Folder(path);
        record.FILE_TP_ID = 2;
        for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
            record.SetBit(bit);
        EXPECT_EQ(kDBSuccess, source.Assets().AddRecord(record));
        return record.ASSET_ID;
    };
    const std::int64_t inA = add(u"top/a", u"1.jpg");
    const std::int64_t inB = add(u"top/a/b", u"2.jpg");
    // This sibling of a must stay out of the subset, as must its folder c.
    add(u"top/c", u"3.jpg");
    std::int64_t pseudoA = 0;
    // The entry of a folder is stored in its parent under the folder's own name, so the entry of a
    // is found in top.
    ASSERT_EQ(kDBSuccess, source.Assets().FindAssetByName(source.Folder(u"top"), u"a", pseudoA));
    CDBAssetRec before;
    ASSERT_EQ(kDBSuccess, source.Assets().GetRecord(inB, 0, {}, before, true));

    const fs::path dest = temp.path() / "Subset";
    fs::create_directories(dest);
    ASSERT_EQ(kDBSuccess, source.Assets().ExportSubset(dest, 1, {pseudoA}));
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 assets(code);
    ASSERT_EQ(0, assets.Open(dest / "Asset.dbf"));
    std::map<std::int64_t, std::string> names;
    for (assets.Top(); !assets.Eof(); assets.Skip(1))
        names[assets.Field("ASSET_ID").Int64()] = assets.Field("NAME").Text();
    // The entry of a, the entry of b inside a, and the two files below a.
    EXPECT_EQ(4u, names.size());
    // The lookups use the IDs of the source, so they succeed only if the subset kept them.
    EXPECT_EQ("1.jpg", names[inA]);
    EXPECT_EQ("2.jpg", names[inB]);
    EXPECT_EQ("a", names[pseudoA]);
    orquil::xbase::Data4 folders(code);
    ASSERT_EQ(0, folders.Open(dest / "Folder.dbf"));
    EXPECT_EQ(4, folders.RecCount()); // the root's top folder, top, a and b
    orquil::xbase::Data4 roots(code);
    ASSERT_EQ(0, roots.Open(dest / "FolderRoot.dbf"));
    EXPECT_EQ(1, roots.RecCount());

    // Time stamps travel unchanged.
    for (assets.Top(); !assets.Eof(); assets.Skip(1)) {
        if (assets.Field("ASSET_ID").Int64() != inB)
            continue;
        std::int32_t julian = 0, ms = 0;
        assets.Field("TS").DateTime(julian, ms);
        const std::uint64_t ticks = orquil::time::ToTicks(before.TS);
        // Ticks are 100 ns long, so dividing by 10000 gives milliseconds, and the remainder by
        // 86400000 gives the time of day. For example, 864025000000 ticks are 86402500 ms, which
        // leaves 2500 ms after midnight.
        EXPECT_EQ(std::int32_t((ticks / 10000) % 86400000), ms);
    }
}


/// The ASSET_ID of every row of a table file.
std::vector<std::int64_t> AssetIdsIn(const fs::path& file, bool filesOnly = false)
{
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 rows(code);
    std::vector<std::int64_t> ids;
    // A file that cannot be opened gives an empty list, which then fails the callers' comparisons.
    if (rows.Open(file) != 0)
        return ids;
    // FILE_TP_ID is read only when filesOnly is set, so the function also serves tables without
    // that field, such as joins and thumbnails.
    for (rows.Top(); !rows.Eof(); rows.Skip(1))
        if (!filesOnly || rows.Field("FILE_TP_ID").Int64() != 1) // not a folder's entry
            ids.push_back(rows.Field("ASSET_ID").Int64());
    return ids;
}

TEST_F(ExchangeTest, RestoredAssetsBringTheirValuesJoinsAndThumbnailsUnderTheirNewIDs)
{
    Catalogue source(temp.path() / "Src", u"D");
    const auto describe = [&](CDBAssetRec& picture, const char16_t* name) {
        picture.NAME = name;
        picture.FOLDER_ID = source.Folder(u"old");
        picture.FILE_TP_ID = 2;
        for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
            picture.SetBit(bit);
    };
    // A picture that is not restored, so the restored one's new ID cannot equal its old one by chance.
    CDBAssetRec before;
    describe(before, u"before.jpg");
    ASSERT_EQ(kDBSuccess, source.Assets().AddRecord(before));
    CDBAssetRec record;
    describe(record, u"a.jpg");
    // The value is created inside the record's own list, so this must happen before AddRecord
    // stores it. The cast has to match kFieldMemo. It ends up as a row of AssetExif, which is
    // checked at the end.
    static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 45, record.FieldValues(), true))->SetValue(u"Maker");
    ASSERT_EQ(kDBSuccess, source.Assets().AddRecord(record));
    const std::int64_t old = record.ASSET_ID;
    std::int64_t category = 0;
    ASSERT_EQ(kDBSuccess, source.Table<CDBCategoryTable>(DBTable::Category).FindOrAddCategory(u"Trips", true, 0, category));
    ASSERT_EQ(kDBSuccess, source.Table<CDBJoinCategoryAssetTable>(DBTable::JoinCategoryAsset).AddRecord(category, {old}));
    // The number selects the table that is written as Thumb1.dbf. The row added below holds
    // nothing but the asset ID.
    CDBThumbTable* thumbs = source.Manager().GetThumbTable(1);
    ASSERT_NE(nullptr, thumbs);
    ASSERT_EQ(kDBSuccess, thumbs->AppendRow([&] { return thumbs->SetInt64("ASSET_ID", old); }));

    auto& backup = source.Table<CDBDeclaredTable>(DBTable::BackupAsset);
    ASSERT_EQ(kDBSuccess, backup.CreateTable(0));
    ASSERT_EQ(kDBSuccess, backup.OpenTable());
    ASSERT_EQ(kDBSuccess, backup.AppendRow([&] {
        int rc = backup.SetInt64("ASSET_ID", old);
        return rc == kDBSuccess ? backup.SetString("TARGET_LOC", u"<Disk,ID1,Local,x>:/restored/a.jpg") : rc;
    }));
    const fs::path dest = temp.path() / "Restored";
    fs::create_directories(dest);
    ASSERT_EQ(kDBSuccess, source.Assets().RestoreFrom(backup, dest, ""));
    // Only files are asked for, because the new folder "restored" has its own entry in the asset
    // table.
    const std::vector<std::int64_t> restored = AssetIdsIn(dest / "Asset.dbf", true);
    ASSERT_EQ(1u, restored.size());
    EXPECT_NE(old, restored[0]);
    // Each table must hold exactly one row with the new ID. A row left out, doubled or still
    // carrying the old ID makes the lists differ.
    for (const char* table : {"AssetExif.dbf", "JoinCategoryAsset.dbf", "Thumb1.dbf"})
        EXPECT_EQ(restored, AssetIdsIn(dest / table)) << table;
}

TEST_F(ExchangeTest, WholeTableCopiesAndAnEmptyNumberedCopy)
{
    Catalogue source(temp.path() / "Src", u"D");
    CDBAssetRec record;
    record.NAME = u"a.jpg";
    record.FOLDER_ID = source.Folder(u"f");
    record.FILE_TP_ID = 2;
    for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
        record.SetBit(bit);
    static_cast<CDBFieldValueMemo*>(CreateFieldValue(kFieldMemo, 45, record.FieldValues(), true))->SetValue(u"Maker");
    ASSERT_EQ(kDBSuccess, source.Assets().AddRecord(record));

    const fs::path dest = temp.path() / "Copy";
    fs::create_directories(dest);
    // The given name applies to the asset table alone; the tables that belong to it keep their own
    // names, as the checks below show.
    ASSERT_EQ(kDBSuccess, source.Assets().CopyTables(dest, "AssetCopy", nullptr));
    EXPECT_EQ(2u, AssetIdsIn(dest / "AssetCopy.dbf").size()); // the file and the folder's entry
    // Only the file was given a memo value, so the folder's entry has no row here.
    EXPECT_EQ(std::vector<std::int64_t>{record.ASSET_ID}, AssetIdsIn(dest / "AssetExif.dbf"));
    for (const char* sub : {"ExifImage", "ExifGPS", "AssetMedia", "AssetIPTC"})
        EXPECT_TRUE(fs::exists(dest / (std::string(sub) + ".dbf"))) << sub;

    ASSERT_EQ(kDBSuccess, source.Assets().CreateEmptyNumberedCopy(dest / "Empty", true));
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 empty(code);
    ASSERT_EQ(0, empty.Open(dest / "Empty.dbf"));
    EXPECT_EQ(0, empty.RecCount());
    // No ASSET_ID is set on these blank rows, so whatever they hold afterwards was assigned on
    // appending.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(0, empty.AppendBlank());
        ASSERT_EQ(0, empty.Write());
    }
    ASSERT_EQ(0, empty.Go(2));
    EXPECT_EQ(2, empty.Field("ASSET_ID").Int64()); // numbered by the engine
}

TEST_F(ExchangeTest, AFolderExportOfSelectedAssetsCarriesOnlyThemAndWhatTheyNeed)
{
    Catalogue source(temp.path() / "Src", u"D");
    auto add = [&](const std::u16string& path, const std::u16string& name) {
        CDBAssetRec record;
        record.NAME = name;
        record.FOLDER_ID = source.Folder(path);
        record.FILE_TP_ID = 2;
        for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
            record.SetBit(bit);
        EXPECT_EQ(kDBSuccess, source.Assets().AddRecord(record));
        return record.ASSET_ID;
    };
    const std::int64_t chosen = add(u"x/y", u"1.jpg");
    add(u"z", u"2.jpg");
    const fs::path dest = temp.path() / "Export";
    // The destination is not created beforehand, unlike in the tests above, so the export has to
    // make the directory itself.
    ASSERT_EQ(kDBSuccess, source.Manager().ExportCatalogFolder(0, dest, std::vector<std::int64_t>{chosen}, u"<Local/D>/docs",
                                                                u"", nullptr));
    // Folder entries are not filtered out here, so the single ID also shows that x and y come
    // without their pseudo-assets, unlike in a subset export.
    EXPECT_EQ(std::vector<std::int64_t>{chosen}, AssetIdsIn(dest / "Asset.dbf"));
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 folders(code);
    ASSERT_EQ(0, folders.Open(dest / "Folder.dbf"));
    EXPECT_EQ(3, folders.RecCount()); // the top folder, x and y; not z
    EXPECT_TRUE(fs::exists(dest / "ExportInfo.ini"));
    EXPECT_TRUE(fs::exists(dest / "Config.dbf"));

    // The exported folder opens as a catalogue holding that one file.
    CDBConnection exported;
    ASSERT_EQ(kDBSuccess, exported.Connect(U16(dest), kDBAccessShared));
    std::int64_t found = 0, folder = 0;
    bool created = false;
    auto& folderTable = static_cast<CDBFolderTable&>(exported.GetCore().GetTableManager()->GetTable(DBTable::Folder));
    // The root ID of the source is used on the exported catalogue, so this works only if the root
    // kept its ID. The create flag is false, so a folder lost in the export is reported and not
    // quietly added.
    ASSERT_EQ(kDBSuccess, folderTable.GetFolderIDByPath(source.rootId, u"x/y", false, false, created, folder, nullptr));
    EXPECT_EQ(kDBSuccess, exported.GetCore().GetTableManager()->GetAssetTable().FindAssetByName(folder, u"1.jpg", found));
    EXPECT_EQ(chosen, found);
}

} // namespace
