// Damaged or busy tables: header counts, lost indexes, headers that cannot be repaired, tables held
// by another process, and engine failures of whole-table operations.

#include "tests/catalog/CatalogTestSupport.h"

#include "platform/xbase/Format.h"

using namespace catalogtest;

namespace {

// Leaves a closed catalogue whose Folder table holds the rows one, two and three. No connection is
// open when a test begins, so it can patch or remove files first and then connect in the mode it
// wants to examine.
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
    // Reads the header from the file itself, past any open table object, so it shows what was
    // really written. The file must be at least as long as the header.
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
    // Offset 4 of a DBF header holds the number of records. It now claims 10 rows where the file
    // has 3.
    PatchValue<std::uint32_t>(table("Folder.dbf"), 4, 10);
    std::string bytes = ReadBytes(table("Folder.dbf"));
    // Seven stray bytes after the last row look like a row whose writing was broken off; they must
    // not be counted as a fourth.
    orquil::test::WriteFile(table("Folder.dbf"), bytes + "partial");

    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    EXPECT_EQ(3, Folders().GetDataHandle()->RecCount());
    const auto header = Header("Folder.dbf");
    EXPECT_EQ(3u, header.recordCount);
    // Header, three rows and at most one byte for the end-of-file mark: the stray tail must be
    // gone.
    EXPECT_LE(fs::file_size(table("Folder.dbf")), header.headerLength + 3u * header.recordLength + 1);
}

TEST_F(RepairTest, HeaderRepairCases)
{
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessExclusive));
    // The bytes are rewritten underneath, so the table must not be open. FixDBFHeader works on the
    // path it is given.
    Folders().CloseTable();
    const auto good = Header("Folder.dbf");
    const std::string original = ReadBytes(table("Folder.dbf"));
    // `size` is how many bytes of `value` go into the file. The two-byte cases take the first two
    // bytes of a 32-bit number, which are its low half on a little-endian machine.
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
        // Starts each case from the undamaged bytes, so that neither the last damage nor the last
        // repair carries over.
        orquil::test::WriteFile(table("Folder.dbf"), original);
        PatchBytes(table("Folder.dbf"), c.offset, &c.value, std::size_t(c.size));
        const std::string before = ReadBytes(table("Folder.dbf"));
        EXPECT_EQ(c.expected, Folders().FixDBFHeader(table("Folder.dbf"))) << c.what;
        const std::string after = ReadBytes(table("Folder.dbf"));
        if (c.expected == kDBSuccess) {
            EXPECT_EQ(3u, Header("Folder.dbf").recordCount) << c.what;
            // The repaired file ends right after its third row, without an end mark.
            EXPECT_EQ(good.headerLength + 3u * good.recordLength, after.size()) << c.what;
        } else {
            // When the lengths make no sense the rows can't be located, so the file has to stay
            // byte for byte as it was.
            EXPECT_EQ(before, after) << c.what;
        }
    }
}

TEST_F(RepairTest, UnrepairableHeaderFailsTheOpenAndLeavesTheFile)
{
    // Offset 10 holds the record length. With a length of zero no row count can be worked out from
    // the file size.
    PatchValue<std::uint16_t>(table("Folder.dbf"), 10, 0);
    const std::string before = ReadBytes(table("Folder.dbf"));
    EXPECT_EQ(kDBEngineError, connection.Connect(U16(folder()), kDBAccessShared));
    EXPECT_EQ(before, ReadBytes(table("Folder.dbf")));
}

TEST_F(RepairTest, ReadOnlyModeRepairsNothing)
{
    // Makes the header length 65520, more than the file holds. The read-only open must report it
    // without writing.
    PatchValue<std::uint16_t>(table("Folder.dbf"), 8, 0xFFF0);
    const std::string before = ReadBytes(table("Folder.dbf"));
    EXPECT_EQ(kDBEngineError, connection.Connect(U16(folder()), kDBAccessReadOnly));
    EXPECT_EQ(before, ReadBytes(table("Folder.dbf")));
}

TEST_F(RepairTest, LostIndexIsRebuiltWithTheClassTagsAndTheStandardTags)
{
    fs::remove(table("Folder.cdx"));
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    // Compared as a set: the order of the tags is free, but an extra or a missing one fails.
    std::set<std::string> names;
    for (orquil::xbase::Tag4* tag : Folders().GetDataHandle()->Tags())
        names.insert(tag->Name());
    EXPECT_EQ((std::set<std::string>{"NAME_TAG", "FR_IT_TAG", "PRID_TAG", "FR_PR_TAG", "ID_TAG", "ID_ND_TAG"}), names);
    EXPECT_TRUE(Folders().GetTag("ID_ND_TAG")->Unique());
    // Uniqueness holds among live rows only, thanks to this filter, so a deleted row may carry the
    // same identifier as a live one.
    EXPECT_EQ(".NOT. DELETED()", Folders().GetTag("ID_ND_TAG")->Filter());
    bool found = false;
    EXPECT_EQ(kDBSuccess, Folders().FindByID(2, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(u"two", Folders().GetString("NAME"));
}

// The catalogue's own files, byte for byte.
std::map<std::string, std::string> CatalogueFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        // Files with other extensions are left out, so a change to them does not count as a change
        // of the catalogue.
        if (extension == ".dbf" || extension == ".cdx" || extension == ".fpt" || extension == ".bin")
            files[entry.path().filename().string()] = ReadBytes(entry.path());
    }
    return files;
}

TEST_F(RepairTest, DamagedAssetIndexListsRightOrFailsClearlyAndReadingWritesNothing)
{
    std::int64_t folderId = 0;
    std::set<std::int64_t> expected;
    {
        ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
        auto& roots = static_cast<CDBFolderRootTable&>(Tables().GetTable(DBTable::FolderRoot));
        auto& folders = static_cast<CDBFolderTable&>(Tables().GetTable(DBTable::Folder));
        CDBFolderRootRec root;
        root.NAME = u"/";
        root.DISC_ID = u"D";
        root.ROOT_TYPE = u"Local";
        std::int64_t top = 0;
        bool created = false;
        ASSERT_EQ(kDBSuccess, roots.AddFolderRoot(&folders, &root, &top));
        ASSERT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, u"pictures", true, false, created, folderId,
                                                        &Tables().GetAssetTable()));
        // Enough rows to spread the index over many pages; with a handful, the damages to leaf
        // pages and their links would have little to act on. The size check below guards this.
        for (int i = 0; i < 300; ++i) {
            CDBAssetRec record;
            record.NAME = U16("p" + std::to_string(i) + ".jpg");
            record.FOLDER_ID = folderId;
            record.FILE_TP_ID = 2;
            // The bits tell AddRecord which fields of the record are filled in. Set one for each
            // field assigned above.
            for (int bit : {assetbits::NAME, assetbits::FOLDER_ID, assetbits::FILE_TP_ID})
                record.SetBit(bit);
            ASSERT_EQ(kDBSuccess, Tables().GetAssetTable().AddRecord(record));
            expected.insert(record.ASSET_ID);
        }
        // Ends the connection before the index is copied, so the bytes read are those of a closed
        // catalogue.
        connection.Disconnect();
    }
    // Returns the identifiers as a set and the code through `rc`, since an empty set alone would
    // not tell an empty folder from a failure.
    auto listed = [&](CDBConnection& over, int& rc) {
        CDBAssetCollection assets;
        rc = over.GetCore().GetTableManager()->GetAssetTable().GetAssetsByFolder(folderId, false, assets);
        std::set<std::int64_t> ids;
        for (int i = 0; i < assets.GetCount(); ++i)
            ids.insert(assets.GetAt(i)->ASSET_ID);
        return ids;
    };
    const std::string intact = ReadBytes(table("Asset.cdx"));
    ASSERT_GT(intact.size(), 4096u);
    struct Damage {
        const char* what;
        std::string (*apply)(std::string);
    };
    const Damage damages[] = {
        {"pages overwritten",
         [](std::string bytes) {
             // Leaves the first 1024 bytes, the header at the start of the index, intact and
             // changes every third byte after it. Byte 1024 becomes 0xA5 and byte 1027 becomes
             // 0xA6.
             for (std::size_t i = 1024; i < bytes.size(); i += 3)
                 bytes[i] = char(0xA5 ^ (i & 0xFF));
             return bytes;
         }},
        {"cut short in a tag header", [](std::string bytes) { return bytes.substr(0, 1500); }},
        {"zeroed", [](std::string bytes) { return std::string(bytes.size(), '\0'); }},
        {"a leaf page's counts out of range",
         [](std::string bytes) {
             // Pages are 512 bytes long, and bit 0x02 of the first byte marks a leaf. Bytes 2 and
             // 3 hold its key count, which becomes 65535, far more than a page can hold.
             for (std::size_t page = 2048; page + 512 <= bytes.size(); page += 512)
                 if ((bytes[page] & 0x02) != 0) // leaf
                     bytes[page + 2] = bytes[page + 3] = char(0xFF);
             return bytes;
         }},
        {"each leaf its own right and left neighbour",
         [](std::string bytes) {
             for (std::size_t page = 2048; page + 512 <= bytes.size(); page += 512)
                 if ((bytes[page] & 0x02) != 0)
                     for (std::size_t link : {4, 8})
                         for (int i = 0; i < 4; ++i)
                             bytes[page + link + i] = char((page >> (8 * i)) & 0xFF);
             return bytes;
         }},
        {"the leaves linked in a ring",
         [](std::string bytes) {
             // Each leaf's right neighbour is the first leaf, and the first leaf's left the last.
             std::vector<std::size_t> leaves;
             // Collects the leaves first, because the links need the first and the last of them.
             for (std::size_t page = 2048; page + 512 <= bytes.size(); page += 512)
                 if ((bytes[page] & 0x02) != 0)
                     leaves.push_back(page);
             // Writes a page's position as four little-endian bytes: 2560, or 0x0A00, is stored as
             // 00 0A 00 00. Offset 4 is the link to the left, offset 8 the one to the right.
             const auto link = [&](std::size_t page, std::size_t at, std::size_t to) {
                 for (int i = 0; i < 4; ++i)
                     bytes[page + at + i] = char((to >> (8 * i)) & 0xFF);
             };
             // A walk to the right now returns to the first leaf for ever, so a reader that waits
             // for an end mark would never stop.
             for (std::size_t leaf : leaves)
                 link(leaf, 8, leaves.front());
             if (!leaves.empty())
                 link(leaves.front(), 4, leaves.back());
             return bytes;
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each damage is applied to the intact bytes, not to the index that the last round
        // rebuilt.
        orquil::test::WriteFile(table("Asset.cdx"), damage.apply(intact));
        const auto before = CatalogueFiles(folder());
        {
            // Reading: the listing is right or the catalogue answers an error; no file changes.
            CDBConnection reader;
            // Refusing the connection is an accepted outcome as well, so there is no check for
            // that case.
            if (reader.Connect(U16(folder()), kDBAccessReadOnly) == kDBSuccess) {
                int rc = kDBSuccess;
                const std::set<std::int64_t> ids = listed(reader, rc);
                if (rc == kDBSuccess) {
                    EXPECT_EQ(expected, ids);
                } else {
                    // Not found would tell the caller that the folder is empty, which hides the
                    // damage; any other error is acceptable.
                    EXPECT_NE(kDBNotFound, rc);
                }
                reader.Disconnect();
            }
        }
        EXPECT_EQ(before, CatalogueFiles(folder()));
        // A writer rebuilds the index from the rows, and then lists right.
        ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
        // Starts with a value that is not success, so that the check below depends on the call
        // having set it.
        int rc = -1;
        EXPECT_EQ(expected, listed(connection, rc));
        EXPECT_EQ(kDBSuccess, rc);
        // The right listing proves just the tag it used; the engine's own check goes over the
        // table's index as a whole.
        EXPECT_EQ(0, Tables().GetAssetTable().GetDataHandle()->Check());
        connection.Disconnect();
    }
}

TEST_F(RepairTest, DuplicateIdentifiersOfDeletedRowsArePackedBeforeTheRebuild)
{
    {
        orquil::xbase::Code4 code;
        // Keeps the engine from opening the index with the table, so the second row numbered 2 can
        // be written without a unique tag refusing it.
        code.autoOpen = false;
        orquil::xbase::Data4 data(code);
        ASSERT_EQ(0, data.Open(table("Folder.dbf")));
        // With automatic numbering on, the table would choose the identifier itself; the test
        // needs to set 2 by hand.
        data.SetAutoIncrement(false);
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        ASSERT_EQ(0, data.Field("FOLDER_ID").AssignDouble(2));
        ASSERT_EQ(0, data.Field("NAME").Assign("stale copy"));
        ASSERT_EQ(0, data.Append());
        // Record 2 is the original row "two". Deleting it leaves two rows with identifier 2, of
        // which the newly added one is live.
        ASSERT_EQ(0, data.Go(2));
        data.Delete();
        ASSERT_EQ(0, data.Write());
        data.Close();
    }
    // Without an index the next open has to build one from the rows, which is where the duplicate
    // matters.
    fs::remove(table("Folder.cdx"));
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    // Four rows less the one packed away. Had the rebuild kept the deleted row, the count would be
    // 4.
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
    // Keeps the message text alone, as UTF-8, so it can be compared with the path below. The sink
    // is set before Connect, because the message comes during it.
    connection.SetTraceSink([&](const std::u16string&, const std::u16string& message, const std::u16string&) {
        traces.push_back(orquil::text::Utf16ToUtf8(message));
    });
    EXPECT_EQ(kDBBusyAtConnect, connection.Connect(U16(folder()), kDBAccessShared));
    const std::string expected = "Inaccessible Table (likely busy): " + table("FolderRoot.dbf").string();
    EXPECT_NE(traces.end(), std::find(traces.begin(), traces.end(), expected));

    // This mode connects without opening tables, so the busy table can be asked directly and shows
    // its own code, kDBTableBusy, in place of the one Connect gives.
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessExclusiveNoTables));
    CDBTableBase& roots = Tables().GetTable(DBTable::FolderRoot);
    EXPECT_EQ(kDBTableBusy, roots.OpenTable());
    EXPECT_EQ(kDBTableBusy, roots.FixDBFIsFileAccessible(table("FolderRoot.dbf")));
}

TEST_F(RepairTest, WholeTableOperationsAnswerLockedWhileAnotherProcessHoldsTheTable)
{
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessShared));
    // A second engine session with its own handle on the file plays the part of the other process.
    orquil::xbase::Code4 other;
    orquil::xbase::Data4 data(other);
    ASSERT_EQ(0, data.Open(table("Folder.dbf")));
    ASSERT_EQ(0, data.LockAll());
    EXPECT_EQ(kDBLocked, Folders().PackTable(0, nullptr));
    EXPECT_EQ(kDBLocked, Folders().CompressMemo(0, nullptr));
    data.Close();
    // The same call succeeds once the lock is gone, which shows that the lock alone caused the
    // refusals.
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
    // Within the first row the reference follows the one-byte deletion mark and 299 bytes of other
    // fields, so it starts 300 bytes after the header. A change to the fields before it moves this
    // offset.
    PatchValue<std::uint32_t>(table("Activity.dbf"), header.headerLength + 1 + 4 + 40 + 255, 0x00FFFFFF);
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(folder()), kDBAccessExclusive));
    const std::string memo = ReadBytes(table("Activity.fpt"));
    EXPECT_EQ(kDBEngineError, Tables().GetTable(DBTable::Activity).CompressMemo(0, nullptr));
    // A compaction that fails must not have replaced or shortened the memo file.
    EXPECT_EQ(memo, ReadBytes(table("Activity.fpt")));
}

} // namespace

// A copy of the catalogue taken while it was written: the Folder table's numbering counter lags
// the rows it holds, as when the header was copied before the last adds reached it.
TEST_F(RepairTest, ACopyWhoseCounterLagsItsRowsAddsAgainAndSaysSo)
{
    const fs::path copy = temp.path() / "Copy";
    fs::copy(folder(), copy);
    {
        std::string dbf = ReadBytes(copy / "Folder.dbf");
        // Field descriptors follow the 32-byte header and are 32 bytes each. Comparing up to 11
        // characters includes the closing zero, so a longer name that merely begins with FOLDER_ID
        // does not match.
        std::size_t at = 32;
        while (at + 32 <= dbf.size() && std::strncmp(dbf.data() + at, "FOLDER_ID", 11) != 0)
            at += 32;
        ASSERT_LT(at + 32, dbf.size());
        const std::uint32_t lagging = 2;
        // Byte 19 of the descriptor starts the four-byte next automatic number. It is set to 2, an
        // identifier that the row "two" already has.
        std::memcpy(dbf.data() + at + 19, &lagging, 4);
        orquil::test::WriteFile(copy / "Folder.dbf", dbf);
    }
    // The log may hold lines from earlier tests, so its old length is kept and the text after it
    // is what gets searched.
    const std::string logBefore = fs::exists(DBErrorLogPath()) ? ErrorLog() : std::string();
    ASSERT_EQ(kDBSuccess, connection.Connect(U16(copy), kDBAccessShared));
    std::int64_t id = 0;
    EXPECT_EQ(kDBSuccess, Folders().AppendRow([&] { return Folders().SetString("NAME", u"four"); }, &id));
    // Any number above the three in use will do; the counter may skip some.
    EXPECT_GT(id, 3);
    const std::string logged = ErrorLog().substr(logBefore.size());
    EXPECT_NE(std::string::npos, logged.find("automatic number of FOLDER_ID")) << logged;
    EXPECT_NE(std::string::npos, logged.find("Folder.dbf")) << logged;
    connection.Disconnect();
    EXPECT_EQ(0, ReadProgramSettingInt(kDBRebuildIndexesValue, 0)); // repaired by the open: no rebuild due
}

// Whatever an open refuses or repairs leaves a line in the error log.
TEST_F(RepairTest, RefusalsAndRepairsAtOpenAreLogged)
{
    struct Case {
        const char* what;
        int access;
        int expected;
        const char* logged;
    };
    const Case cases[] = {
        {"index missing: made again", kDBAccessShared, kDBSuccess, "Making the index of table"},
        {"index missing, read-only: refused", kDBAccessReadOnly, kDBEngineError, "could not be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed in each round, since the first case has just made the index again.
        fs::remove(table("Folder.cdx"));
        const std::string logBefore = fs::exists(DBErrorLogPath()) ? ErrorLog() : std::string();
        EXPECT_EQ(c.expected, connection.Connect(U16(folder()), c.access));
        const std::string logged = ErrorLog().substr(logBefore.size());
        EXPECT_NE(std::string::npos, logged.find(c.logged)) << logged;
        EXPECT_NE(std::string::npos, logged.find("Folder.dbf")) << logged;
        // Called after the refused connection too, so the next round starts from a closed state.
        connection.Disconnect();
    }
}
