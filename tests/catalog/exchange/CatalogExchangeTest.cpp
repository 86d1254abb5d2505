// The catalogue side of the exchange file on real catalogues: keyword and category trees out and
// back in, the exact file of a small catalogue, drive-mapped roots of a file made on another
// system, refusals, and a cancelled export that keeps the file it would replace.

#include "catalog/exchange/CXMLZELDatabase.h"
#include "catalog/exchange/CatalogExchange.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <functional>

using namespace catalogtest;
namespace bits = assetbits;
namespace exchange = catalogexchange;

namespace {

// Opens a new catalogue at the given path with exclusive access and gives it one local folder
// root, "/", on the given disc. The helpers below write and read its tables directly through that
// one connection, so a test can set up rows, run an export or import on Manager(), and count what
// is there afterwards. The constructor and the helpers that return a value check with EXPECT,
// because a fatal ASSERT can only be used in a function returning void.
struct Catalogue {
    Catalogue(const fs::path& path, const std::u16string& disc)
    {
        CreateCatalog(path);
        EXPECT_EQ(kDBSuccess, connection.Connect(U16(path), kDBAccessExclusive));
        CDBFolderRootRec root;
        root.NAME = u"/";
        root.DISC_ID = disc;
        root.ROOT_TYPE = u"Local";
        std::int64_t top = 0;
        EXPECT_EQ(kDBSuccess, Roots().AddFolderRoot(&Folders(), &root, &top));
        // AddFolderRoot writes the new row's id back into the record, so the id can be read only
        // after the call.
        rootId = root.FOLD_RT_ID;
    }
    CDBTableManager& Manager() { return *connection.GetCore().GetTableManager(); }
    // The cast is unchecked: T must be the class the manager really keeps for that table. The
    // default suits tables that are reached only by field name.
    template <class T = CDBDeclaredTable> T& Table(DBTable table) { return static_cast<T&>(Manager().GetTable(table)); }
    CDBAssetTable& Assets() { return Manager().GetAssetTable(); }
    CDBFolderTable& Folders() { return Table<CDBFolderTable>(DBTable::Folder); }
    CDBFolderRootTable& Roots() { return Table<CDBFolderRootTable>(DBTable::FolderRoot); }
    // Returns the id of a folder path below the "/" root and creates the folders that are not
    // there yet, so AddAsset can name any path without preparing it.
    std::int64_t Folder(const std::u16string& path)
    {
        bool created = false;
        std::int64_t id = 0;
        EXPECT_EQ(kDBSuccess, Folders().GetFolderIDByPath(rootId, path, true, false, created, id, &Assets()));
        return id;
    }
    std::int64_t AddAsset(const std::u16string& folder, const std::u16string& name)
    {
        CDBAssetRec record;
        record.NAME = name;
        record.FOLDER_ID = Folder(folder);
        record.FILE_TP_ID = 2;
        // The bits tell the table which fields of the record carry a value; a further field set
        // here needs its bit as well.
        for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
            record.SetBit(bit);
        EXPECT_EQ(kDBSuccess, Assets().AddRecord(record));
        // AddRecord fills in the id of the new row.
        return record.ASSET_ID;
    }
    // Adds a row to the keyword or the category tree; parent 0 puts it at the top. The rootId
    // parameter is the id of a category root and hides the member of the same name, which is the
    // id of a folder root.
    std::int64_t AddItem(DBTable table, std::int64_t parent, const std::u16string& name, std::int32_t attributes,
                         std::int64_t rootId = -1)
    {
        CDBDeclaredTable& items = Table(table);
        std::int64_t id = 0;
        EXPECT_EQ(kDBSuccess, items.AppendRow(
                                  [&] {
                                      // Each step runs only while the ones before it succeeded, so
                                      // the first failing status is what AppendRow gets back and
                                      // what the EXPECT reports.
                                      int set = items.SetText("NAME", name);
                                      if (set == kDBSuccess)
                                          set = items.SetInt64("PRNT_ID", parent);
                                      // Keywords leave the default of -1 and the field is not
                                      // touched. A category passed 0 does get a 0 written, which
                                      // is how a category without a root is made.
                                      if (set == kDBSuccess && rootId >= 0)
                                          set = items.SetInt64("CAT_ROOTID", rootId);
                                      if (set == kDBSuccess)
                                          set = items.SetInt("ATTRIBS", attributes);
                                      return set == kDBSuccess ? items.SetFlag("IS_EXCLUDE", 255) : set;
                                  },
                                  &id));
        return id;
    }
    // A category root is two rows: one in the root table and a top category of the same name that
    // points to it. The id returned is the category's, ready to be the parent of further items,
    // and not the root's.
    std::int64_t AddCategoryRoot(const std::u16string& name, std::int32_t icon)
    {
        CDBDeclaredTable& roots = Table(DBTable::CategoryRoot);
        std::int64_t id = 0;
        EXPECT_EQ(kDBSuccess, roots.AppendRow(
                                  [&] {
                                      const int set = roots.SetText("NAME", name);
                                      return set == kDBSuccess ? roots.SetInt("ICON_ID", icon) : set;
                                  },
                                  &id));
        return AddItem(DBTable::Category, 0, name, 0, id);
    }
    /// "parent/name" of every live row of a tree table, sorted.
    std::vector<std::string> Tree(DBTable table)
    {
        CDBDeclaredTable& items = Table(table);
        // All rows are collected before a path is built, because a child may be stored ahead of
        // its parent.
        std::map<std::int64_t, std::pair<std::int64_t, std::u16string>> rows;
        // The id field differs by table, and anything but Keyword is read as Category, so Tree
        // works for these two only.
        const std::string idField = table == DBTable::Keyword ? "KW_ID" : "CAT_ID";
        items.ForEachLiveRow([&] {
            rows[items.GetInt64(idField)] = {items.GetInt64("PRNT_ID"), items.GetString("NAME")};
            return kDBSuccess;
        });
        std::vector<std::string> out;
        for (const auto& [id, row] : rows) {
            std::u16string path = row.second;
            // Climbs from the row to the top, putting each parent's name in front: Party gives
            // "Wedding/Party", then "Events/Wedding/Party". It ends at parent 0 or at a parent
            // without a live row, and relies on the rows forming a tree without loops.
            for (std::int64_t parent = row.first; parent != 0 && rows.contains(parent); parent = rows[parent].first)
                path = rows[parent].second + u"/" + path;
            out.push_back(orquil::text::Utf16ToUtf8(path));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    int RowCount(DBTable table)
    {
        int count = 0;
        Table(table).ForEachLiveRow([&] {
            ++count;
            return kDBSuccess;
        });
        return count;
    }

    CDBConnection connection;
    std::int64_t rootId = 0;
};

// Writes each unit low byte first whatever the host's byte order, and adds no byte-order mark: "É"
// (U+00C9) becomes C9 00. A text that needs the mark has to begin with U+FEFF, which comes out as
// FF FE.
std::string Utf16Bytes(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char(unit >> 8));
    }
    return bytes;
}

class CatalogExchangeTest : public ::testing::Test {
protected:
    // The catalogues are locals of each test, so their connections are gone before this directory
    // is.
    orquil::test::ScopedTempDir temp;
};

TEST_F(CatalogExchangeTest, TreesAndAssetsGoOutAndComeBackOnceIntoAnotherCatalogue)
{
    Catalogue from(temp.path() / "From", u"DISC-A");
    const std::int64_t people = from.AddItem(DBTable::Keyword, 0, u"People", 0);
    const std::int64_t alice = from.AddItem(DBTable::Keyword, people, u"Alice", 3);
    // The markup characters must be escaped on the way out and restored on the way in; the name is
    // compared again after the import.
    from.AddItem(DBTable::Keyword, people, u"Bob & <Carol>", 0);
    from.AddItem(DBTable::Keyword, 0, u"Places", 0);
    const std::int64_t events = from.AddCategoryRoot(u"Events", 7);
    // The last argument is the id of the category root. AddCategoryRoot returned the category's id
    // instead, so the first root's id is written out as 1.
    const std::int64_t wedding = from.AddItem(DBTable::Category, events, u"Wedding", 1, 1);
    from.AddItem(DBTable::Category, wedding, u"Party", 0, 1);
    const std::int64_t photo = from.AddAsset(u"pictures/2024", u"cake.jpg");
    ASSERT_EQ(kDBSuccess, from.Table<CDBJoinKeywordAssetTable>(DBTable::JoinKeywordAsset).AddJoins(alice, {photo}));
    CDBJoinCategoryAssetRec join;
    join.CAT_ID = wedding;
    join.ASSET_ID = photo;
    ASSERT_EQ(kDBSuccess, from.Table<CDBJoinCategoryAssetTable>(DBTable::JoinCategoryAsset).AddRecord(join, false));

    exchange::ExportRequest request;
    request.parts = exchange::kPartCategories | exchange::kPartKeywords | exchange::kPartAssets;
    // Both paths use the file's notation, with the root's type and disc in angle brackets. The
    // asset's folder, pictures/2024, lies under neither, and is expected below in its full root
    // form.
    request.myDocuments = u"<Local\\DISC-A>\\home\\alice\\Documents";
    request.desktop = u"<Local\\DISC-A>\\home\\alice\\Desktop";
    const fs::path file = temp.path() / "out.txt";
    ASSERT_EQ(kDBSuccess, exchange::ExportExchangeFile(from.Manager(), file, request, nullptr));

    const auto document = CXMLZELDatabase::Parse(file);
    ASSERT_NE(nullptr, document);
    // Only top-level keywords are counted: four were added, but Alice and Bob hang below People.
    ASSERT_EQ(2, document->GetKeywordCount());
    EXPECT_EQ(u"People", document->GetKeyword(0)->GetAttribute(u"Name"));
    ASSERT_EQ(2u, document->GetKeyword(0)->Children().size());
    EXPECT_EQ(u"0", document->GetKeyword(0)->Children()[0]->GetAttribute(u"Attributes"))
        << "a nested keyword travels without its flags";
    ASSERT_EQ(1, document->GetCategoryCount());
    EXPECT_EQ(u"7", document->GetCategory(0)->GetAttribute(u"IconID"));
    ASSERT_EQ(1u, document->GetCategory(0)->Children().size());
    EXPECT_EQ(u"Party", document->GetCategory(0)->Children()[0]->Children()[0]->GetAttribute(u"Name"));
    // The file separates folders with "\" while the catalogue keeps "/".
    const CXMLAsset* cake = nullptr;
    for (int i = 0; i < document->GetAssetCount(); ++i)
        if (document->GetAsset(i)->GetAttribute(u"Name") == u"cake.jpg")
            cake = document->GetAsset(i);
    ASSERT_NE(nullptr, cake);
    EXPECT_EQ(u"<Local\\DISC-A>\\pictures\\2024\\", cake->GetAttribute(u"Folder"));
    // The same key stands between the angle brackets of the asset's folder, which is what ties a
    // folder to its root in the file.
    EXPECT_EQ(u"Local\\DISC-A", document->GetFolderRoot(0)->GetAttribute(u"DBRootPath"));

    Catalogue to(temp.path() / "To", u"DISC-B");
    to.AddItem(DBTable::Keyword, 0, u"people", 0); // met without regard to case
    exchange::ImportRequest in;
    in.myDocuments = u"<Local\\DISC-B>\\home\\bob\\Documents";
    in.desktop = u"<Local\\DISC-B>\\home\\bob\\Desktop";
    // The second run meets everything the first one added and must add nothing, which the trees
    // and row counts below would show as duplicates.
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(kDBSuccess, exchange::ImportExchangeFile(to.Manager(), file, in, nullptr)) << run;
    // The existing "people" keeps its own spelling and receives the children of "People". "Places"
    // comes first because the sort is by byte value, where capitals precede small letters.
    EXPECT_EQ((std::vector<std::string>{"Places", "people", "people/Alice", "people/Bob & <Carol>"}),
              to.Tree(DBTable::Keyword));
    EXPECT_EQ((std::vector<std::string>{"Events", "Events/Wedding", "Events/Wedding/Party"}), to.Tree(DBTable::Category));
    EXPECT_EQ(1, to.RowCount(DBTable::CategoryRoot));
    // One row after two imports: the link between Alice and the photo is recognised and not added
    // again.
    EXPECT_EQ(1, to.RowCount(DBTable::JoinKeywordAsset));
    EXPECT_EQ(1, to.RowCount(DBTable::JoinCategoryAsset));
    // The source's root came along as a root of its own.
    std::vector<CDBFolderRootRec> roots;
    ASSERT_EQ(kDBSuccess, to.Roots().GetFolderRootList(roots, false));
    EXPECT_EQ(2u, roots.size());
}

TEST_F(CatalogExchangeTest, ASmallCatalogueWritesTheExactFile)
{
    Catalogue from(temp.path() / "Cat", u"D1");
    const std::int64_t top = from.AddItem(DBTable::Keyword, 0, u"Été", 2);
    // Stored with flags 2 like its parent, yet expected in the file with 0: only the top level
    // carries its flags.
    from.AddItem(DBTable::Keyword, top, u"A \"quoted\" 'one'", 2);
    // Icon 0 is left out of the file, so the expected text has no IconID for Trips.
    from.AddCategoryRoot(u"Trips", 0);
    // Top-level items flagged 4 stay out of the file with what lies below them.
    const std::int64_t internal = from.AddItem(DBTable::Keyword, 0, u"Internal", 5);
    // The parent's 5 is 4 + 1, so the flag has to be tested as a bit and not by equality. This
    // child has no flags and stays out only because its parent does.
    from.AddItem(DBTable::Keyword, internal, u"below", 0);
    const std::int64_t system = from.AddItem(DBTable::Category, 0, u"System", 4, 0);
    from.AddItem(DBTable::Category, system, u"below", 0, 0);
    exchange::ExportRequest request;
    request.parts = exchange::kPartCategories | exchange::kPartKeywords;
    const fs::path file = temp.path() / "small.txt";
    ASSERT_EQ(kDBSuccess, exchange::ExportExchangeFile(from.Manager(), file, request, nullptr));
    // Taken from the catalogue itself, so the expected text follows the version in use.
    const std::u16string version = orquil::text::Utf8ToUtf16(from.Manager().GetConfigTable().GetVersionText());
    // The layout is part of the comparison: no line break between the last closing item tag and
    // its list's closing tag, and none after the root's.
    const std::u16string expected = u"<ZELDB Version=\"" + version +
                                    u"\">\n<KeywordList>\n<Keyword>\n<Name>Été</Name>\n<Attributes>2</Attributes>\n"
                                    u"<KeywordList>\n<Keyword>\n<Name>A &quot;quoted&quot; &apos;one&apos;</Name>\n"
                                    u"<Attributes>0</Attributes>\n</Keyword></KeywordList>\n</Keyword></KeywordList>\n"
                                    u"<CategoryList>\n<Category>\n<Name>Trips</Name>\n<Attributes>0</Attributes>\n"
                                    u"</Category></CategoryList>\n</ZELDB>";
    EXPECT_EQ(Utf16Bytes(expected), ReadBytes(file));

    // Nothing to export: the root alone.
    Catalogue empty(temp.path() / "Empty", u"D2");
    // This replaces the longer file written above, so the comparison also shows that nothing of it
    // is left at the end.
    ASSERT_EQ(kDBSuccess, exchange::ExportExchangeFile(empty.Manager(), file, request, nullptr));
    EXPECT_EQ(Utf16Bytes(u"<ZELDB Version=\"" + version + u"\">\n</ZELDB>"), ReadBytes(file));
}

TEST_F(CatalogExchangeTest, AFileMadeOnAnotherSystemImportsOntoTheMappedDrive)
{
    Catalogue to(temp.path() / "To", u"MINE");
    // The import refuses a file of another version, so the text has to carry this catalogue's own.
    const std::u16string version = orquil::text::Utf8ToUtf16(to.Manager().GetConfigTable().GetVersionText());
    // A byte-order mark, a declaration, CR LF line ends and a renamed keyword.
    const std::u16string text =
        u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<ZELDB Version=\"" + version +
        u"\">\r\n<KeywordList>\r\n<Keyword>\r\n<Name>Old</Name>\r\n<Attributes>0</Attributes>\r\n"
        u"<NewName>New</NewName>\r\n</Keyword></KeywordList>\r\n"
        u"<CategoryList>\r\n<Category>\r\n<Name>trips</Name>\r\n<Attributes>0</Attributes>\r\n<NewName>Journeys</NewName>\r\n"
        u"</Category></CategoryList>\r\n"
        u"<AssetList>\r\n<Asset>\r\n<Name>IMG_1.JPG</Name>\r\n<Folder>&lt;Local\\1A2B3C4D&gt;\\Photos\\2009\\</Folder>\r\n"
        u"<FileType></FileType>\r\n<ImageType></ImageType>\r\n<Rating>2</Rating>\r\n"
        u"<AssetKeywordList>\r\n<AssetKeyword>New</AssetKeyword></AssetKeywordList>\r\n</Asset></AssetList>\r\n"
        u"<FolderRootList>\r\n<FolderRoot>\r\n<Name>C:</Name>\r\n<DiscID>1A2B3C4D</DiscID>\r\n<RootType>Local</RootType>\r\n"
        u"<SysPath>C:\\</SysPath>\r\n<DBRootPath>Local\\1A2B3C4D</DBRootPath>\r\n<VolumeLabel>System</VolumeLabel>\r\n"
        u"<FileSystemType/>\r\n</FolderRoot></FolderRootList>\r\n</ZELDB>";
    const fs::path file = temp.path() / "windows.txt";
    orquil::test::WriteFile(file, Utf16Bytes(text));
    // The file renames this keyword through NewName, while its asset refers to "New" already. The
    // rename must therefore be in place before the asset's keywords are looked up.
    to.AddItem(DBTable::Keyword, 0, u"Old", 0);
    // The file spells it "trips": the category is met without regard to case and then renamed.
    to.AddCategoryRoot(u"Trips", 5);

    exchange::ImportRequest in;
    in.myDocuments = u"<Local\\MINE>\\home\\me\\Documents";
    in.desktop = u"<Local\\MINE>\\home\\me\\Desktop";
    // The key is the root's type and disc id in capitals, although the file writes "Local"; the
    // value is the id of the folder root that takes over its folders.
    in.driveMap[u"LOCAL\\1A2B3C4D"] = to.rootId;
    ASSERT_EQ(kDBSuccess, exchange::ImportExchangeFile(to.Manager(), file, in, nullptr));
    EXPECT_EQ(std::vector<std::string>{"New"}, to.Tree(DBTable::Keyword));
    // The top category and its root take the new name together.
    EXPECT_EQ(std::vector<std::string>{"Journeys"}, to.Tree(DBTable::Category));
    EXPECT_EQ(1, to.RowCount(DBTable::CategoryRoot));
    std::u16string rootName;
    to.Table(DBTable::CategoryRoot).ForEachLiveRow([&] {
        rootName = to.Table(DBTable::CategoryRoot).GetString("NAME");
        return kDBSuccess;
    });
    EXPECT_EQ(u"Journeys", rootName);
    std::vector<CDBFolderRootRec> roots;
    ASSERT_EQ(kDBSuccess, to.Roots().GetFolderRootList(roots, false));
    EXPECT_EQ(1u, roots.size()); // mapped, not added
    bool created = false;
    std::int64_t folder = 0, asset = 0;
    // With the create flag off a missing folder is an error, so success means the import made
    // Photos/2009 below the mapped root.
    ASSERT_EQ(kDBSuccess, to.Folders().GetFolderIDByPath(to.rootId, u"Photos/2009/", false, false, created, folder, nullptr));
    EXPECT_EQ(kDBSuccess, to.Assets().FindAssetByName(folder, u"IMG_1.JPG", asset));
    // The link exists only if "New" was found under its new name.
    EXPECT_EQ(1, to.RowCount(DBTable::JoinKeywordAsset));
}

TEST_F(CatalogExchangeTest, RefusalsLeaveTheCatalogueAndACancelledExportLeavesTheOldFile)
{
    Catalogue cat(temp.path() / "Cat", u"D1");
    cat.AddItem(DBTable::Keyword, 0, u"Kept", 0);
    const fs::path file = temp.path() / "old.txt";
    orquil::test::WriteFile(file, "previous export");
    exchange::ExportRequest request;
    // No part has been chosen yet, and an export of nothing is refused before the file is touched.
    EXPECT_EQ(kDBMissingArgument, exchange::ExportExchangeFile(cat.Manager(), file, request, nullptr));
    request.parts = exchange::kPartKeywords;
    // A callback that returns false asks for the work to stop.
    CDBProgress cancel([](const std::u16string&, int) { return false; });
    EXPECT_EQ(kDBCancelled, exchange::ExportExchangeFile(cat.Manager(), file, request, &cancel));
    EXPECT_EQ("previous export", ReadBytes(file));
    // An unwritable target reports the failure and leaves nothing behind.
    EXPECT_EQ(kDBSystemError,
              exchange::ExportExchangeFile(cat.Manager(), temp.path() / "no" / "such" / "x.txt", request, nullptr));

    // Well formed and different only in its version, so the version alone causes the refusal.
    const fs::path other = temp.path() / "other.txt";
    orquil::test::WriteFile(other, Utf16Bytes(u"<ZELDB Version=\"0.0.1\">\n<KeywordList>\n<Keyword>\n<Name>Foreign</Name>\n"
                                              u"<Attributes>0</Attributes>\n</Keyword></KeywordList>\n</ZELDB>"));
    struct Case {
        const char* what;
        fs::path path;
    };
    // The second case reads the file that still holds "previous export", which depends on the
    // cancelled export above having left it alone.
    const Case cases[] = {{"missing", temp.path() / "missing.txt"}, {"not a document", file}, {"other version", other}};
    for (const Case& c : cases)
        EXPECT_EQ(kDBImportUnusable, exchange::ImportExchangeFile(cat.Manager(), c.path, {}, nullptr)) << c.what;
    EXPECT_EQ(std::vector<std::string>{"Kept"}, cat.Tree(DBTable::Keyword));
}

TEST_F(CatalogExchangeTest, SeparatorsChangeOnlyBetweenParts)
{
    struct Case {
        std::u16string memory, file;
    };
    // The slash inside "CD/DVD" belongs to the type's name and stays, while the one before the
    // disc id separates two parts: "<CD/DVD/77>/x/" becomes "<CD/DVD\77>\x\".
    const Case cases[] = {
        {u"<Local/D>/a/b/", u"<Local\\D>\\a\\b\\"},
        {u"<CD/DVD/77>/x/", u"<CD/DVD\\77>\\x\\"},
        {u"CD/DVD/77", u"CD/DVD\\77"},
        {u"Remote/server/share", u"Remote\\server\\share"},
        {u"%MyDocuments%trip/", u"%MyDocuments%trip\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.file, exchange::ToFileSeparators(c.memory)) << orquil::text::Utf16ToUtf8(c.memory);
    CDBFolderRootRec root;
    root.ROOT_TYPE = u"CD/DVD";
    root.DISC_ID = u"77";
    EXPECT_EQ(u"CD/DVD\\77", exchange::RootKeyOf(root));
    // A remote root is keyed by its name instead of its disc id, so the 77 still in the record
    // plays no role. The leading slashes go and the one inside the name stays, unlike in
    // ToFileSeparators, which turns that one as well.
    root.ROOT_TYPE = u"Remote";
    root.NAME = u"//server/share";
    EXPECT_EQ(u"Remote\\server/share", exchange::RootKeyOf(root));
}

} // namespace
