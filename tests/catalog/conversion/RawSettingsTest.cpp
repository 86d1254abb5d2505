// The RAW settings of older catalogues moved to the newer engine: the white-balance table's
// examples, the edits of the settings text, and a conversion under code 7 beside code 6.

#include "catalog/conversion/CDBConverter.h"
#include "catalog/conversion/RawSettings.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/tables/CDBAssetTable.h"
#include "tests/catalog/CatalogTestSupport.h"

using namespace catalogtest;

namespace {

TEST(RawSettingsTest, TheWhiteBalanceTableMapsItsExamples)
{
    struct Case {
        int temperature, tint;
        WhiteBalance expected;
    };
    const Case cases[] = {
        {0, 0, {4800, 10}},        // nothing known: the first row
        {1710, 0, {5000, 0}},      // a tie goes to the upper row
        {2000, 25, {5105, 6}},     // halfway between two tints
        {1920, 300, {5500, 119}},  // beyond the last tint: the last entry
        {1920, -300, {4000, -79}}, // below the first: the first entry, not beyond it
        {1500, -125, {4055, -40}}, // 3980 + 150 * 0.5, -72 + 63 * 0.5
        {2500, -25, {5510, -4}},   // a falling step falls: 5520 - 20 * 0.5
        {60000, 0, {50000, 50}},   // above the last row
        {2800, 100, {7560, 54}},   // nearer the upper row
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, MapWhiteBalance(c.temperature, c.tint)) << c.temperature << "/" << c.tint;
}

TEST(RawSettingsTest, TheTextIsEditedInPlaceAndAppendedBeforeItsEnd)
{
    const std::u16string bare = u"<parameters>\n</parameters>";
    const std::u16string migrated = ConvertRawSettings(bare);
    EXPECT_NE(std::u16string::npos, migrated.find(u"\t\t<int id=\"WBTemperature\">4800</int>\n"));
    EXPECT_NE(std::u16string::npos, migrated.find(u"\t\t<int id=\"WBTint\">10</int>\n"));
    EXPECT_NE(std::u16string::npos, migrated.find(u"\t\t<float id=\"Point3_X\">0.500000</float>\n"));
    EXPECT_EQ(migrated.size() - 13, migrated.rfind(u"</parameters>"));

    // The camera's own balance stays; the geometry is still reset, in six-decimal form.
    const std::u16string own = u"<parameters>\n\t\t<int id=\"UseMultipliersForAsShotWhiteBalance\">1</int>\n"
                               u"\t\t<int id=\"WBTemperature\">3000</int>\n\t\t<int id=\"Rotation\">90</int>\n"
                               u"\t\t<float id=\"Point4_X\">1</float>\n</parameters>";
    const std::u16string kept = ConvertRawSettings(own);
    EXPECT_NE(std::u16string::npos, kept.find(u"<int id=\"WBTemperature\">3000</int>"));
    EXPECT_NE(std::u16string::npos, kept.find(u"<int id=\"Rotation\">0</int>"));
    EXPECT_NE(std::u16string::npos, kept.find(u"<float id=\"Point4_X\">1.000000</float>"));
    EXPECT_EQ(kept, ConvertRawSettings(kept)); // already migrated: nothing changes

    // Too short, or without its end: nothing is added.
    EXPECT_EQ(u"x", ConvertRawSettings(u"x"));
    CRawSettingsText open(u"<int id=\"A\">5</int>");
    EXPECT_EQ(0, open.GetInt("A")); // at the very start: read as 0 ...
    EXPECT_TRUE(open.SetInt("A", 7)); // ... but still replaced
    EXPECT_FALSE(open.AppendInt("B", 1));
    EXPECT_EQ(u"<int id=\"A\">7</int>", open.Text());
}

TEST(RawSettingsTest, Code7MigratesTheSettingsOfASchema13CatalogueAndCode6KeepsThem)
{
    orquil::test::ScopedTempDir temp;
    InstallCatalogConverters();
    const std::u16string settings = u"<parameters>\n\t\t<int id=\"WBTemperature\">2000</int>\n"
                                    u"\t\t<int id=\"WBTint\">25</int>\n</parameters>";
    const fs::path old = temp.path() / "Old13";
    CreateCatalog(old);
    std::int64_t assetId = 0;
    {
        CDBConnection connection;
        ASSERT_EQ(kDBSuccess, connection.Connect(U16(old), kDBAccessExclusive));
        CDBAssetRec record;
        record.NAME = u"raw.nef";
        record.FOLDER_ID = 1;
        record.FILE_TP_ID = 2;
        record.RPP = settings;
        for (int bit : {assetbits::NAME, assetbits::FOLDER_ID, assetbits::FILE_TP_ID, assetbits::RPP})
            record.SetBit(bit);
        ASSERT_EQ(kDBSuccess, connection.GetCore().GetTableManager()->GetAssetTable().AddRecordDirect(record));
        connection.Disconnect();
    }
    SetConfigVersion(old, 1, 3);
    {
        orquil::xbase::Code4 code;
        orquil::xbase::Data4 assets(code);
        ASSERT_EQ(0, assets.Open(old / "Asset.dbf"));
        for (int rc = assets.Top(); rc == 0 && !assets.Eof(); rc = assets.Skip(1))
            if (!assets.Deleted())
                assetId = assets.Field("ASSET_ID").Int64();
        assets.Close();
    }
    ASSERT_NE(0, assetId);
    for (const int code : {6, 7}) {
        SCOPED_TRACE(code);
        const fs::path target = temp.path() / ("Target" + std::to_string(code));
        CreateCatalog(target);
        CDBConnection connection;
        ASSERT_EQ(kDBSuccess, connection.Connect(U16(target), kDBAccessExclusive));
        auto* face = static_cast<CDBMaintenanceInterface*>(connection.GetInterface(DBEntity::Maintenance));
        ASSERT_NE(nullptr, face);
        ASSERT_EQ(kDBSuccess, face->ConvertDatabase(code, U16(old), true, nullptr));
        CDBAssetRec got;
        ASSERT_EQ(kDBSuccess, connection.GetCore().GetTableManager()->GetAssetTable().GetRecord(
                                  assetId, assetbits::Mask(assetbits::RPP), {}, got, true));
        EXPECT_EQ(code == 7 ? ConvertRawSettings(settings) : settings, got.RPP);
        if (code == 7) {
            EXPECT_NE(std::u16string::npos, got.RPP.find(u"<int id=\"WBTemperature\">5105</int>"));
        }
        connection.Disconnect();
    }
    CDBMaintenanceInterface::SetConverter({});
}

} // namespace
