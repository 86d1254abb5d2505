// The catalogue gateway's own logic over a stand-in request layer: a rename answers what the
// catalogue said, a disc catalogue of this program's format is imported as it is, an older one
// is converted first, and a conversion that fails stops the import.

#include "catalog/tables/CDBTables.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/catalog/CatalogVersionFiles.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orquil::test {
namespace {

class FakeRequests final : public IDatabaseRequests {
public:
    int GetAssetInfo(const std::u16string&, std::int64_t assetId, AssetRecord& record, bool& found) override
    {
        found = assetId == 42;
        record.ASSET_ID = assetId;
        record.NAME = u"old.jpg";
        return kRequestSucceeded;
    }
    int EditAsset(const std::u16string&, const AssetRecord& record, std::uint64_t mask) override
    {
        editedName = record.NAME;
        editedMask = mask;
        return editResult;
    }
    int FindFolder(const std::u16string&, std::int64_t, std::int64_t, const std::u16string&, bool, bool,
                   FolderRecord&) override
    {
        return kRequestFailed;
    }
    int GetFolder(const std::u16string&, std::int64_t, FolderRecord&) override { return kRequestFailed; }
    int EditFolder(const std::u16string&, const FolderRecord&) override { return kRequestFailed; }
    int SetFolderExcluded(const std::u16string&, std::int64_t, bool) override { return kRequestFailed; }
    int CheckCatalogVersion(const std::u16string&) override { return configAge; }
    int GetVaultrineVersion(const std::u16string&, std::int32_t& code) override
    {
        code = vaultrineCode;
        return code != 0 ? kRequestSucceeded : kRequestFailed;
    }
    int CreateCatalog(const std::u16string& folder) override
    {
        WriteFile(std::filesystem::path(std::u16string_view(folder)) / "Asset.dbf", "new");
        return kRequestSucceeded;
    }
    int BeginExclusiveSession(const std::u16string&, std::int32_t& token) override
    {
        token = 9;
        return kRequestSucceeded;
    }
    int EndExclusiveSession(const std::u16string&, std::int32_t token) override
    {
        endedToken = token;
        return kRequestSucceeded;
    }
    int ConvertDatabase(const std::u16string&, std::int32_t, std::int32_t code, const std::vector<std::int64_t>&,
                        const std::u16string&) override
    {
        convertedCode = code;
        return convertResult;
    }
    int ImportCatalogFromCD(const std::u16string&, const std::u16string& source, const FolderRootRecord& root) override
    {
        importedFrom = source;
        importedRoot = root;
        ++imports;
        return kRequestSucceeded;
    }

    int editResult = kRequestSucceeded;
    std::u16string editedName;
    std::uint64_t editedMask = 0;
    int configAge = kVersionUnreadable;
    std::int32_t vaultrineCode = 0;
    int convertResult = kRequestSucceeded;
    std::int32_t convertedCode = 0;
    std::int32_t endedToken = 0;
    std::u16string importedFrom;
    FolderRootRecord importedRoot;
    int imports = 0;
};

std::string VerBin(std::int32_t major, std::int32_t minor)
{
    std::string bytes;
    for (std::int32_t value : {major, minor, 0})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i)));
    return bytes;
}

TEST(CatalogAccessTest, RenameAnswersWhatTheCatalogueSaid)
{
    FakeRequests requests;
    CCatalogAccess access(requests, u"/cat");
    EXPECT_TRUE(access.RenameAsset(42, u"new.jpg"));
    EXPECT_EQ(requests.editedName, u"new.jpg");
    EXPECT_EQ(requests.editedMask, kFieldName);
    requests.editResult = kRequestFailed;
    EXPECT_FALSE(access.RenameAsset(42, u"again.jpg"));
    EXPECT_FALSE(access.RenameAsset(7, u"missing.jpg"));
}

TEST(CatalogAccessTest, DiscCataloguesAreConvertedOnlyWhenOlder)
{
    struct Case {
        const char* what;
        int configAge;
        int verMajor, verMinor; // -1: no ver.bin
        std::int32_t vaultrineCode;
        int convertResult;
        bool imported, converted;
    };
    const Case cases[] = {
        {"current by its Config row", kVersionCurrent, 1, 11, 0, kRequestSucceeded, true, false},
        {"current by ver.bin 1.11", kVersionUnreadable, 1, 11, 0, kRequestSucceeded, true, false},
        {"older by its Config row", kVersionOlder, 1, 8, 0, kRequestSucceeded, true, true},
        {"older by ver.bin 1.10", kVersionUnreadable, 1, 10, 0, kRequestSucceeded, true, true},
        {"older by its disc version", kVersionUnreadable, -1, 0, 15, kRequestSucceeded, true, true},
        {"newer", kVersionNewer, 1, 12, 0, kRequestSucceeded, true, false},
        {"no version at all", kVersionUnreadable, -1, 0, 0, kRequestSucceeded, false, false},
        {"conversion fails", kVersionOlder, 1, 8, 0, kRequestFailed, false, true},
    };
    for (const Case& c : cases) {
        ScopedTempDir disc;
        ScopedTempDir temporary;
        if (c.verMajor >= 0)
            WriteFile(disc.path() / "ver.bin", VerBin(c.verMajor, c.verMinor));
        FakeRequests requests;
        requests.configAge = c.configAge;
        requests.vaultrineCode = c.vaultrineCode;
        requests.convertResult = c.convertResult;
        CCatalogAccess access(requests, u"/cat");
        access.SetTemporaryFolder(orquil::text::Utf8ToUtf16(temporary.path().string()));
        const std::u16string path = orquil::text::Utf8ToUtf16(disc.path().string());
        EXPECT_EQ(access.ImportVaultrineCatalogue(path, u"/media/disc", u"1234-ABCD", u"PHOTOS"), c.imported)
            << c.what;
        EXPECT_EQ(requests.convertedCode != 0, c.converted) << c.what;
        EXPECT_EQ(requests.imports, c.imported ? 1 : 0) << c.what;
        if (c.imported) {
            EXPECT_EQ(requests.importedFrom == path, !c.converted) << c.what;
            EXPECT_EQ(requests.importedRoot.ROOT_TYPE, u"Vaultrine");
            EXPECT_EQ(requests.importedRoot.DISC_ID, u"1234-ABCD");
        }
        if (c.converted) {
            EXPECT_EQ(requests.endedToken, 9) << c.what;
            // The conversion folder never stays behind.
            EXPECT_FALSE(std::filesystem::exists(temporary.path() / "ConvDB" / "Asset.dbf")) << c.what;
        }
    }
}

} // namespace
} // namespace orquil::test
