// Locations and places written into real JPEG files through the entries' metadata and read
// back by exiftool and by the entry.

#include "FakeEntryServices.h"
#include "browser/geotag/GeoTagItem.h"
#include "filemodel/CAsset.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/Image.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/XmpNamespaces.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

class GeoTagFile : public ::testing::Test {
public:
    void SetUp() override
    {
        const fs::path standard = fs::path(ORQUIL_BIN_DIR) / "PlugIns" / "IDE_ZELStd.qxm";
        if (!fs::exists(standard) || !HaveProgram("/usr/bin/convert") || !HaveProgram("/usr/bin/exiftool"))
            GTEST_SKIP() << "needs the standard plug-in, convert and exiftool";
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        CDIBFactory::CreateInstance();
        RegisterXmpNamespaces();
        fs::create_directories(m_home.path() / "PlugIns");
        fs::copy_file(standard, m_home.path() / "PlugIns" / "IDE_ZELStd.qxm");
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = U16(m_home.path());
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        m_started = true;
        for (int tag : {141, 142, 143, 144, 496, 497, 498, 499, 500})
            m_fields.Bind(tag, kFieldTypeString);
        BindReferences();
        m_handler.Build();
        m_manager.metadataHandler = &m_handler;
        m_manager.metadataCatalog = &m_fields;
    }
    /// The hemisphere letters as plain texts; a catalogue binds them otherwise.
    virtual void BindReferences() {}
    void TearDown() override
    {
        if (m_started)
            ThePlugInManager().Shutdown();
    }

    std::shared_ptr<GeoTagDirEntryItem> Item(const fs::path& file)
    {
        DirEntryRefCountPtr entry = m_manager.Child(m_manager.Folder(U16(file.parent_path())), U16(file.filename()));
        entry->GetAsset()->SetMetadataKinds(kJpegCode, kJpegTypeId);
        return std::make_shared<GeoTagDirEntryItem>(entry, &m_handler);
    }
    fs::path MakeJpeg(const char* name)
    {
        const fs::path path = m_dir.path() / name;
        int status = -1;
        RunProgram({"/usr/bin/convert", "-size", "32x24", "xc:blue", path.string()}, &status);
        EXPECT_EQ(status, 0);
        return path;
    }
    static std::string Tag(const fs::path& path, const std::string& name)
    {
        return RunProgram({"/usr/bin/exiftool", "-s3", "-n", "-" + name, path.string()});
    }

    ScopedTempDir m_home;
    ScopedTempDir m_dir;
    FakeMetadataCatalog m_fields;
    CMetadataHandler m_handler{&m_fields};
    FakeDataManager m_manager;
    bool m_started = false;
};

/// Writes a location in each quarter of the globe and reads it back from the file and the entry.
void WriteEveryQuarter(GeoTagFile& test)
{
    const struct {
        const char* name;
        double latitude;
        double longitude;
        const char* latitudeRef;
        const char* longitudeRef;
    } cases[] = {
        {"north east", 60.3975, 5.3245, "N", "E"},
        {"south west", -33.4489, -70.6693, "S", "W"},
        {"equator and meridian", 0, 0, "N", "E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = test.MakeJpeg((std::string(c.name) + ".jpg").c_str());
        auto item = test.Item(path);
        ASSERT_TRUE(item->WriteLocation(c.latitude, c.longitude));
        EXPECT_NEAR(std::stod(GeoTagFile::Tag(path, "EXIF:GPSLatitude")), std::fabs(c.latitude), 1e-6);
        EXPECT_NEAR(std::stod(GeoTagFile::Tag(path, "EXIF:GPSLongitude")), std::fabs(c.longitude), 1e-6);
        EXPECT_EQ(GeoTagFile::Tag(path, "EXIF:GPSLatitudeRef"), std::string(c.latitudeRef) + "\n");
        EXPECT_EQ(GeoTagFile::Tag(path, "EXIF:GPSLongitudeRef"), std::string(c.longitudeRef) + "\n");
        double latitude = 99, longitude = 99;
        ASSERT_TRUE(test.Item(path)->ReadLocation(latitude, longitude));
        EXPECT_NEAR(latitude, c.latitude, 1e-6);
        EXPECT_NEAR(longitude, c.longitude, 1e-6);
    }
}

TEST_F(GeoTagFile, LocationsReachTheFileInEveryQuarter)
{
    WriteEveryQuarter(*this);
}

/// The letters bound as a catalogue binds them: fields whose values come from a list, which a new
/// catalogue creates empty.
class GeoTagCatalogueFile : public GeoTagFile {
protected:
    void BindReferences() override
    {
        for (int tag : {141, 143}) {
            m_fields.Bind(tag, kFieldTypeSingleLookupList);
            m_fields.lookupPairs.push_back({tag, 2000 + tag});
            m_fields.lookupLists[2000 + tag] = {};
        }
    }
};

TEST_F(GeoTagCatalogueFile, LocationsReachTheFileInEveryQuarter)
{
    WriteEveryQuarter(*this);
}

TEST_F(GeoTagFile, ARemovedLocationLeavesTheFileAndTheEntry)
{
    const fs::path path = MakeJpeg("removed.jpg");
    ASSERT_TRUE(Item(path)->WriteLocation(60.3975, 5.3245));
    ASSERT_FALSE(Tag(path, "EXIF:GPSLatitude").empty());
    ASSERT_FALSE(Tag(path, "XMP-exif:GPSLatitude").empty());
    DirEntryRefCountPtr entry = m_manager.Child(m_manager.Folder(U16(path.parent_path())), U16(path.filename()));
    entry->GetAsset()->SetMetadataKinds(kJpegCode, kJpegTypeId);
    ASSERT_TRUE(entry->GetAsset()->HasGPSLocation(false));
    // Only the altitude's reference: nothing of the position is named, nothing is written.
    const int altitudeOnly[] = {145};
    const auto before = fs::last_write_time(path);
    EXPECT_FALSE(entry->RemoveGPSLocation(altitudeOnly, 1));
    EXPECT_FALSE(entry->RemoveGPSLocation(nullptr, 0));
    EXPECT_EQ(fs::last_write_time(path), before);

    auto item = std::make_shared<GeoTagDirEntryItem>(entry, &m_handler);
    ASSERT_TRUE(item->RemoveLocation());
    // The XMP copy of the position goes too: a removed location must not stay readable there.
    for (const char* tag : {"EXIF:GPSLatitude", "EXIF:GPSLongitude", "EXIF:GPSLatitudeRef", "EXIF:GPSLongitudeRef",
                            "XMP-exif:GPSLatitude", "XMP-exif:GPSLongitude"})
        EXPECT_EQ(Tag(path, tag), "") << tag;
    // The entry answers from its record without reading the file again.
    EXPECT_FALSE(entry->GetAsset()->HasGPSLocation(true));
    double latitude = 0, longitude = 0;
    EXPECT_FALSE(Item(path)->ReadLocation(latitude, longitude));
}

TEST_F(GeoTagFile, RemovingTheLocationOfAShortcutTakesItFromThePictureItLeadsTo)
{
    const fs::path path = MakeJpeg("linked.jpg");
    ASSERT_TRUE(Item(path)->WriteLocation(60.3975, 5.3245));
    const fs::path link = m_dir.path() / "linked.lnk";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    DirEntryRefCountPtr shortcut = m_manager.Child(m_manager.Folder(U16(m_dir.path())), U16(link.filename()));
    ASSERT_TRUE(shortcut->IsShortcut());
    DirEntryRefCountPtr target = shortcut->GetShortcutTarget();
    ASSERT_FALSE(target.IsNull());
    target->GetAsset()->SetMetadataKinds(kJpegCode, kJpegTypeId);
    const int position[] = {141, 142, 143, 144};
    ASSERT_TRUE(shortcut->RemoveGPSLocation(position, 4));
    for (const char* tag : {"EXIF:GPSLatitude", "EXIF:GPSLongitude", "XMP-exif:GPSLatitude", "XMP-exif:GPSLongitude"})
        EXPECT_EQ(Tag(path, tag), "") << tag;
    EXPECT_TRUE(fs::is_symlink(link)) << "the shortcut itself is left as it was";
}

TEST_F(GeoTagFile, APlaceReachesTheIptcFields)
{
    const fs::path path = MakeJpeg("place.jpg");
    ASSERT_TRUE(Item(path)->WritePlace(GeoTagPlace{u"Norway", u"NO", u"Vestland", u"Bergen", u"Bryggen"}));
    const struct {
        const char* iptc;
        const char* xmp;
        const char* value;
    } fields[] = {
        {"IPTC:Country-PrimaryLocationName", "XMP-photoshop:Country", "Norway"},
        {"IPTC:Country-PrimaryLocationCode", "XMP-iptcCore:CountryCode", "NO"},
        {"IPTC:Province-State", "XMP-photoshop:State", "Vestland"},
        {"IPTC:City", "XMP-photoshop:City", "Bergen"},
        {"IPTC:Sub-location", "XMP-iptcCore:Location", "Bryggen"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.iptc);
        const std::string found = Tag(path, f.iptc) + Tag(path, f.xmp);
        EXPECT_EQ(found.substr(0, std::string(f.value).size() + 1), std::string(f.value) + "\n");
    }
}

TEST_F(GeoTagFile, ACameraSampleIsLocatedWhereItsFileSays)
{
    // Through the program's own data manager, no catalogue open: the position is the file's.
    const fs::path sample = FixturesDir() / "camera-metadata" / "GPS.jpg";
    if (FixturesDir().empty() || !fs::exists(sample))
        GTEST_SKIP() << "no GPS sample";
    CDataManager data(U16(m_dir.path() / "Catalog"), u"ORQVTAG", 0);
    data.InitRootsAndOnline();
    const DirEntryRefCountPtr entry = data.GetDirEntryFromPath(U16(sample), {});
    ASSERT_FALSE(entry.IsNull());
    GeoTagDirEntryItem item(entry, data.GetMetadataHandler());
    double latitude = 99, longitude = 99;
    ASSERT_TRUE(item.ReadLocation(latitude, longitude)) << "the sample's GPS position was not read";
    EXPECT_NEAR(latitude, 54.989667, 1e-5);
    EXPECT_NEAR(longitude, -1.914167, 1e-5);
}

TEST(GeoTagLocationText, OnlyDegreesMakeALocation)
{
    const struct {
        std::u16string value;
        std::u16string reference;
        bool latitude;
        bool ok;
        double degrees;
    } cases[] = {
        {u"52, 30' 0.000000\"", u"N", true, true, 52.5},
        {u"52, 30' 0.000000\"", u"S", true, true, -52.5},
        {u"52, 30' 0.000000\"", u"", true, true, -52.5},
        {u"4, 15' 36.000000\"", u"W", false, true, -4.26},
        {u"4, 15' 36.000000\"", u"E", false, true, 4.26},
        {u"north", u"N", true, false, 0},
        {u"", u"N", true, false, 0},
        {u"95, 0' 0\"", u"N", true, false, 0},
        {u"181", u"E", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value.begin(), c.value.end()));
        double degrees = 1234;
        ASSERT_EQ(ParseLocationText(c.value, c.reference, c.latitude, degrees), c.ok);
        if (c.ok) {
            EXPECT_NEAR(degrees, c.degrees, 1e-9);
        } else {
            EXPECT_EQ(degrees, 1234) << "a failed read leaves the value";
        }
    }
    EXPECT_EQ(FormatLocationText(-33.8568), u"33, 51' 24.480000\"");
}

} // namespace
} // namespace orquil::test
