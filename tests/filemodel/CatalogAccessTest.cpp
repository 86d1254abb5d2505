// The catalogue gateway's own logic over stand-in protocols behind the request manager: a rename answers what the
// catalogue said, a disc catalogue of this program's format is imported as it is, an older one
// is converted first, and a conversion that fails stops the import.

#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CProtocols.h"
#include "catalog/tables/CDBTables.h"
#include "core/ReplaceFileSafely.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/catalog/CatalogVersionFiles.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

namespace orquil::test {
namespace {

// Stands in for the protocols with a few fields as its whole catalogue. Tests set the result
// fields to steer an answer and read the recorded ones to see which requests CCatalogAccess made.
// Lookups that find nothing answer 1017.
class FakeRequests final : public CProtocols {
public:
    int GetAssetInfo(CAssetDatabase*, std::int64_t assetId, std::uint32_t*, const std::int64_t*, int,
                     CDBAssetRec* record) override
    {
        // Asset 42 is the only one that exists.
        if (assetId != 42)
            return 1017;
        record->ASSET_ID = assetId;
        record->NAME = u"old.jpg";
        return kRequestSucceeded;
    }
    int EditAsset(CAssetDatabase*, CDBAssetRec* record) override
    {
        // Name and mask are recorded before the result is chosen, so a refused edit is still
        // visible to the test.
        editedName = record->NAME;
        editedMask = record->m_setMask;
        return editResult;
    }
    int GetVaultrineVersion(CAssetDatabase*, const char16_t*, std::int32_t* code) override
    {
        *code = vaultrineCode;
        // A code of 0 plays a disc whose version can't be read.
        return vaultrineCode != 0 ? kRequestSucceeded : kRequestFailed;
    }
    int CreateCatalog(CAssetDatabase* db) override
    {
        // Leaves a real file in the new catalogue's folder, so the disc test can check that the
        // conversion folder's content is removed afterwards.
        WriteFile(std::filesystem::path(std::u16string_view(db->GetPath())) / "Asset.dbf", "new");
        return kRequestSucceeded;
    }
    int BeginExclusiveSession(CAssetDatabase*, std::int32_t* token) override
    {
        *token = 9;
        return kRequestSucceeded;
    }
    int EndExclusiveSession(CAssetDatabase* db) override
    {
        // Keeps the token the database carries at the end of the session, to be compared with the
        // 9 given out by BeginExclusiveSession.
        endedToken = db->GetSessionToken();
        return kRequestSucceeded;
    }
    int ConvertDatabase(CAssetDatabase*, std::int32_t kind, const char16_t*, const char16_t*,
                        const CDBConverterIDs* ids) override
    {
        // Recorded even when convertResult is a failure, so a nonzero convertedCode means that a
        // conversion was attempted, not that it succeeded.
        convertedCode = kind;
        EXPECT_NE(ids, nullptr);
        return convertResult;
    }
    int ImportCatalogFromCD(CAssetDatabase*, const char16_t* path, const char16_t* second, std::uint32_t) override
    {
        importedFrom = path;
        // The import fills in only name, path and type. Disc id and volume name can reach
        // importedRoot only through a later EditFolderRoot.
        importedRoot.NAME = second;
        importedRoot.SYS_PATH = second;
        importedRoot.ROOT_TYPE = u"Vaultrine";
        ++imports;
        return kRequestSucceeded;
    }
    int GetVaultrineFolderRoot(CAssetDatabase*, const char16_t* name, CDBFolderRootRec* record) override
    {
        // The root can be found only after an import, and only under the name that import was
        // given.
        if (imports == 0 || importedRoot.NAME != name)
            return 1017;
        *record = importedRoot;
        return kRequestSucceeded;
    }
    int EditFolderRoot(CAssetDatabase*, CDBFolderRootRec* record) override
    {
        importedRoot = *record;
        return kRequestSucceeded;
    }

    int GetLookupListItemInfo(CAssetDatabase*, std::int64_t itemId, CDBLookupListItemRec* record) override
    {
        // Misses are counted too, which lets a test see whether a failed lookup is asked again.
        // Edits and deletions through the fake don't count.
        ++itemReads;
        const auto found = items.find(itemId);
        if (found == items.end())
            return 1017;
        record->LLITEM_ID = itemId;
        record->LUL_ID = 3;
        record->VALUE = found->second;
        return kRequestSucceeded;
    }
    int EditLookupListItem(CAssetDatabase*, CDBLookupListItemRec* record) override
    {
        items[record->LLITEM_ID] = record->VALUE;
        return kRequestSucceeded;
    }
    int DeleteLookupListItem(CAssetDatabase*, std::int64_t itemId) override
    {
        items.erase(itemId);
        return kRequestSucceeded;
    }

    std::map<std::int64_t, std::u16string> items;
    int itemReads = 0;
    int editResult = kRequestSucceeded;
    std::u16string editedName;
    std::uint64_t editedMask = 0;
    std::int32_t vaultrineCode = 0;
    int convertResult = kRequestSucceeded;
    std::int32_t convertedCode = 0;
    std::int32_t endedToken = 0;
    std::u16string importedFrom;
    FolderRootRecord importedRoot;
    int imports = 0;
};

// Builds the twelve bytes of a ver.bin: major, minor and a zero, each as four bytes with the
// lowest first. Version 1.11 becomes 01 00 00 00, 0B 00 00 00 and four zero bytes.
std::string VerBin(std::int32_t major, std::int32_t minor)
{
    std::string bytes;
    // The value is made unsigned before the shift, and the cast to char keeps the lowest eight
    // bits of each result.
    for (std::int32_t value : {major, minor, 0})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i)));
    return bytes;
}

TEST(CatalogAccessTest, RenameAnswersWhatTheCatalogueSaid)
{
    FakeRequests requests;
    CCatalogAccess access(u"/cat", &requests);
    EXPECT_TRUE(access.RenameAsset(42, u"new.jpg"));
    EXPECT_EQ(requests.editedName, u"new.jpg");
    EXPECT_EQ(requests.editedMask, kFieldName); // the name alone is written
    // The asset is still found, so this failure can come only from the refused edit.
    requests.editResult = kRequestFailed;
    EXPECT_FALSE(access.RenameAsset(42, u"again.jpg"));
    EXPECT_FALSE(access.RenameAsset(7, u"missing.jpg"));
}

// An apply writes the same keywords into every file of a batch: each item is read from the
// catalogue once a batch, yet never answers with a text that was changed or removed since.
TEST(CatalogAccessTest, LookupItemsAreReadOnceABatchAndNeverStale)
{
    // What happens between the two lookups of item 5. The "Here" values go through the access,
    // which can notice them; the "Elsewhere" ones change the fake's items directly, behind its
    // back.
    enum class Between { Nothing, EditHere, DeleteHere, ChangeElsewhereAfterBatch, AppearsElsewhere };
    struct Case {
        const char* what;
        bool inBatch;
        Between between;
        bool firstFound;
        const char16_t* second; // nullptr: not found
        int reads;
    };
    // The last column is the total of reads that reach the fake. An edit in the batch gives 3, one
    // more than the test's two lookups, while a deletion gives 2 because the second lookup has to
    // ask again. The missing item also gives 2: a miss must not be remembered, or the item added
    // later would stay hidden.
    const Case cases[] = {
        {"read twice in a batch", true, Between::Nothing, true, u"Sea", 1},
        {"read twice without a batch", false, Between::Nothing, true, u"Sea", 2},
        {"edited through the access in the batch", true, Between::EditHere, true, u"Ocean", 3},
        {"deleted through the access in the batch", true, Between::DeleteHere, true, nullptr, 2},
        {"changed elsewhere after the batch ended", true, Between::ChangeElsewhereAfterBatch, true, u"Ocean", 2},
        {"missing, then added elsewhere in the batch", true, Between::AppearsElsewhere, false, u"Sea", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRequests requests;
        if (c.between != Between::AppearsElsewhere)
            requests.items[5] = u"Sea";
        CCatalogAccess access(u"/cat", &requests);
        // The batch is never passed to the access; it only has to exist while the lookups run. The
        // optional lets a case go without one, or end it and open another.
        std::optional<SafeReplaceBatch> batch;
        if (c.inBatch)
            batch.emplace();
        MetadataLookupItem item;
        EXPECT_EQ(access.GetLookupListItemInfo(5, item), c.firstFound);
        if (c.firstFound) {
            EXPECT_EQ(item.value, u"Sea");
        }
        switch (c.between) {
        case Between::Nothing: break;
        case Between::EditHere: {
            MetadataLookupItem edited = item;
            edited.value = u"Ocean";
            ASSERT_TRUE(access.EditLookupListItem(edited));
            break;
        }
        case Between::DeleteHere: ASSERT_TRUE(access.DeleteLookupListItem(5)); break;
        case Between::ChangeElsewhereAfterBatch:
            // The first batch is ended and a new one opened before the text changes, so a text
            // kept from the old batch would show up as "Sea" instead of "Ocean".
            batch->Finish();
            batch.reset();
            batch.emplace();
            requests.items[5] = u"Ocean";
            break;
        case Between::AppearsElsewhere: requests.items[5] = u"Sea"; break;
        }
        MetadataLookupItem again;
        EXPECT_EQ(access.GetLookupListItemInfo(5, again), c.second != nullptr);
        if (c.second != nullptr) {
            EXPECT_EQ(again.value, c.second);
            EXPECT_EQ(again.itemId, 5);
            // The fake puts every item in list 3, so this shows that the list id survives a
            // remembered answer as well as a fresh one.
            EXPECT_EQ(again.lookupListId, 3);
        }
        EXPECT_EQ(requests.itemReads, c.reads);
    }
}

TEST(CatalogAccessTest, DiscCataloguesAreConvertedOnlyWhenOlder)
{
    struct Case {
        const char* what;
        int verMajor, verMinor; // -1: no ver.bin
        std::int32_t vaultrineCode;
        int convertResult;
        bool imported, converted;
    };
    // Versions compare by number: 1.10 is converted, while 1.11 and 1.12 are imported directly.
    // Without a ver.bin the disc's own code decides, and 15 counts as older. With neither, nothing
    // is converted or imported. In the last case the conversion is attempted and fails, hence
    // converted without imported.
    const Case cases[] = {
        {"current by ver.bin 1.11", 1, 11, 0, kRequestSucceeded, true, false},
        {"older by ver.bin 1.10", 1, 10, 0, kRequestSucceeded, true, true},
        {"older by its disc version", -1, 0, 15, kRequestSucceeded, true, true},
        {"newer by ver.bin 1.12", 1, 12, 0, kRequestSucceeded, true, false},
        {"no version at all", -1, 0, 0, kRequestSucceeded, false, false},
        {"conversion fails", 1, 10, 0, kRequestFailed, false, true},
    };
    for (const Case& c : cases) {
        // Fresh folders for each case, so no ver.bin or converted catalogue carries over to the
        // next.
        ScopedTempDir disc;
        ScopedTempDir temporary;
        if (c.verMajor >= 0)
            WriteFile(disc.path() / "ver.bin", VerBin(c.verMajor, c.verMinor));
        FakeRequests requests;
        requests.vaultrineCode = c.vaultrineCode;
        requests.convertResult = c.convertResult;
        CCatalogAccess access(u"/cat", &requests);
        access.SetTemporaryFolder(orquil::text::Utf8ToUtf16(temporary.path().string()));
        const std::u16string path = orquil::text::Utf8ToUtf16(disc.path().string());
        EXPECT_EQ(access.ImportVaultrineCatalogue(path, u"/media/disc", u"1234-ABCD", u"PHOTOS"), c.imported)
            << c.what;
        EXPECT_EQ(requests.convertedCode != 0, c.converted) << c.what;
        EXPECT_EQ(requests.imports, c.imported ? 1 : 0) << c.what;
        if (c.imported) {
            // An unconverted catalogue is imported straight from the disc path; a converted one
            // must come from somewhere else.
            EXPECT_EQ(requests.importedFrom == path, !c.converted) << c.what;
            EXPECT_EQ(requests.importedRoot.ROOT_TYPE, u"Vaultrine");
            // The import request sets neither this nor the volume name, so both show that the
            // access edited the root after importing it.
            EXPECT_EQ(requests.importedRoot.DISC_ID, u"1234-ABCD");
            EXPECT_EQ(requests.importedRoot.VOL_NAME, u"PHOTOS");
            EXPECT_EQ(requests.importedRoot.SYS_PATH, u"/media/disc");
        }
        if (c.converted) {
            // Holds for the failed conversion too: the exclusive session has to be closed with the
            // token it was opened with, whatever the outcome.
            EXPECT_EQ(requests.endedToken, 9) << c.what;
            // The conversion folder never stays behind.
            EXPECT_FALSE(std::filesystem::exists(temporary.path() / "ConvDB" / "Asset.dbf")) << c.what;
        }
    }
}

} // namespace
} // namespace orquil::test
