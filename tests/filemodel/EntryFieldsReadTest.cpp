// Reading a file's metadata into an uncatalogued entry of a real catalogue, as the properties pane
// does for a selection: the fields the entry holds afterwards, for files of every kind of
// metadata, pinned field by field and checked against a second read through a fresh document.

#include "FakeEntryServices.h"
#include "core/SidecarPath.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/browse/BrowseParams.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "imageio/Image.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

using FieldTexts = std::map<int, std::string>;

fs::path Fixture(const char* name)
{
    return FixturesDir().empty() ? fs::path() : FixturesDir() / "camera-metadata" / name;
}

class EntryFieldsRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Fixture("XMP.jpg").empty() || !fs::exists(Fixture("XMP.jpg")))
            GTEST_SKIP() << "needs the camera fixtures";
        RegisterXmpNamespaces();
#ifdef ID_DCRAW_PLUGIN_PATH
        m_plugIns = std::make_unique<DecoderPlugIns>(std::vector<std::string>{ID_DCRAW_PLUGIN_PATH});
#else
        m_plugIns = std::make_unique<DecoderPlugIns>();
#endif
        m_pictures = m_dir.path() / "catalogue" / "volume" / "pics";
        fs::create_directories(m_pictures);
        m_catalogue = std::make_unique<TestCatalogVolume>(m_dir.path() / "catalogue");
    }

    /// The fixture copied beside the others (under another name when given); empty when absent.
    fs::path Copy(const char* name, const char* as = nullptr)
    {
        const fs::path source = Fixture(name);
        if (!fs::exists(source))
            return {};
        const fs::path target = m_pictures / (as != nullptr ? as : name);
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        return target;
    }

    /// Every field the entry's record holds, as display text, but for the size and dates of the
    /// file, which come from the file system once asked for, not from the metadata read.
    FieldTexts Fields(const DirEntryRefCountPtr& entry)
    {
        CMetadataHandler* handler = m_catalogue->Manager().GetMetadataHandler();
        FieldTexts texts;
        for (int tag = 0; tag < kMetadataTagCount; ++tag) {
            if (tag >= 8 && tag <= 12)
                continue;
            MetadataValue value;
            std::u16string text;
            if (handler != nullptr && handler->GetField(tag) != nullptr &&
                entry->GetMetadata(tag, value, kReadRecordOnly, false) && value.IsSet() && value.GetDisplayText(text))
                texts[tag] = orquil::text::Utf16ToUtf8(text);
        }
        return texts;
    }

    /// The fields after the entry's own read, and after a second read through a fresh document.
    std::pair<FieldTexts, FieldTexts> ReadBothWays(const fs::path& path)
    {
        DirEntryRefCountPtr entry = m_catalogue->Manager().GetDirEntryFromPath(path.u16string(), {});
        EXPECT_FALSE(entry.IsNull());
        if (entry.IsNull())
            return {};
        bool thrown = true;
        EXPECT_TRUE(entry->ReadMetadataFromFile(true, nullptr, thrown));
        EXPECT_FALSE(thrown);
        FieldTexts own = Fields(entry);
        entry->GetAsset()->FreeMetadataCache();
        Image fresh(path.u16string().c_str(), 0);
        EXPECT_TRUE(m_catalogue->Manager().ImportEmbeddedMetadata(fresh, *entry->GetAsset(), 0, 0));
        return {own, Fields(entry)};
    }

    ScopedTempDir m_dir;
    std::unique_ptr<DecoderPlugIns> m_plugIns;
    std::map<std::string, FieldTexts> m_read;
    fs::path m_pictures;
    std::unique_ptr<TestCatalogVolume> m_catalogue;
};

constexpr const char* kSidecar =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:orquil=\"http://ns.orquil-vantor.org/xmp/1.0/\" "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" orquil:rating=\"4\" orquil:caption=\"From the sidecar\" "
    "xmp:Label=\"Red\"/></rdf:RDF></x:xmpmeta>";

TEST_F(EntryFieldsRead, EveryKindOfFileReadsTheSameFieldsAsAFreshDocument)
{
    struct Case {
        const char* name;
        const char* as;
        bool sidecar;
    };
    const Case cases[] = {
        {"Canon.jpg", nullptr, false},   // EXIF and maker notes only
        {"XMP.jpg", nullptr, false},     // EXIF and XMP
        {"IPTC.jpg", nullptr, false},    // IPTC
        {"MWG.jpg", nullptr, false},     // EXIF, IPTC and XMP that disagree
        {"GPS.jpg", nullptr, false},     // GPS fields
        {"PNG.png", nullptr, false},     // a format with a text page
        {"CanonRaw.cr2", nullptr, false}, // a RAW file
        {"DNG.dng", nullptr, false},     // a RAW file the standard plug-in reads
        {"CanonRaw.cr2", "sidecar.cr2", true}, // a RAW file with a sidecar beside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Copy(c.name, c.as);
        if (path.empty())
            continue;
        if (c.sidecar) {
            // Under both names: the one the entry looks for depends on whether a RAW decoder takes it.
            for (const bool raw : {true, false})
                std::ofstream(fs::path(GetSidecarPath(path.u16string(), raw))) << kSidecar;
        }
        const auto [own, fresh] = ReadBothWays(path);
        EXPECT_FALSE(own.empty());
        EXPECT_EQ(own, fresh);
        m_read[c.as != nullptr ? c.as : c.name] = own;
    }

    // What each kind of metadata gives, field by field: EXIF, XMP over EXIF, IPTC, the metadata
    // group's precedence of disagreeing copies, GPS, a RAW file's own EXIF.
    const struct {
        const char* file;
        int tag;
        const char* text;
    } pinned[] = {
        {"Canon.jpg", 56, "Canon EOS DIGITAL REBEL"},
        {"XMP.jpg", 54, "A witty caption"},
        {"XMP.jpg", 63, "Phil Harvey"},
        {"XMP.jpg", 83, "19 May 2001 18:36:41"},
        {"XMP.jpg", 87, "1/64 s"},
        {"IPTC.jpg", 486, "amazing, image, utilities"},
        {"IPTC.jpg", 496, "Kingston"},
        {"IPTC.jpg", 491, "26 Feb 2004 00:00:00"},
        {"MWG.jpg", 54, "RIGHT-EXIF-Description"},
        {"MWG.jpg", 69, "RIGHT-XMP-Copyright"},
        {"MWG.jpg", 488, "RIGHT1of2-XMP-Keywords, RIGHT2of2-XMP-Keywords"},
        {"MWG.jpg", 497, "RIGHT-IPTC-Location"},
        {"GPS.jpg", 142, "54, 59' 22.800000\""},
        {"GPS.jpg", 147, "14:58:24"},
        {"GPS.jpg", 500, "United Kingdom"},
        {"CanonRaw.cr2", 56, "Canon EOS 350D DIGITAL"},
        {"CanonRaw.cr2", 74, "ISO 400"},
        {"sidecar.cr2", 56, "Canon EOS 350D DIGITAL"},
    };
    for (const auto& p : pinned) {
        SCOPED_TRACE(std::string(p.file) + " " + std::to_string(p.tag));
        const auto file = m_read.find(p.file);
        if (file == m_read.end())
            continue; // the fixture or its decoder is missing
        const auto field = file->second.find(p.tag);
        ASSERT_NE(field, file->second.end());
        EXPECT_EQ(field->second, p.text);
    }
    // A field the file does not carry is not made up.
    if (const auto file = m_read.find("IPTC.jpg"); file != m_read.end()) {
        EXPECT_EQ(file->second.count(142), 0u);
    }
}

TEST_F(EntryFieldsRead, AScanReadsTheMetadataItsOptionsAskForAndTheCatalogueRemembersIt)
{
    CDataManager& manager = m_catalogue->Manager();
    struct Case {
        const char* name;
        bool embedded; // the file's own metadata: the camera model of an EXIF-only picture
        bool program;  // the program's fields: the rating another program wrote into a picture
    };
    const Case cases[] = {
        {"neither", false, false},
        {"embedded", true, false},
        {"program", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path camera = Copy("Canon.jpg", (std::string(c.name) + "-camera.jpg").c_str());
        const fs::path rated = Copy("MWG.jpg", (std::string(c.name) + "-rated.jpg").c_str());
        if (camera.empty() || rated.empty())
            GTEST_SKIP() << "needs the camera samples";
        CDirRefTable entries;
        for (const fs::path& path : {camera, rated})
            entries.Add(manager.GetDirEntryFromPath(path.u16string(), {}));
        ASSERT_FALSE(entries.GetAt(0).IsNull());
        ASSERT_FALSE(entries.GetAt(1).IsNull());
        orquil::browse::CScanParam scan;
        scan.firstMetadataOption = c.embedded ? 1 : 0;
        scan.secondMetadataOption = c.program ? 1 : 0;
        orquil::browse::ScanEntriesSynchronously(&manager, &scan, nullptr, entries, false, {});

        const FieldTexts cameraFields = Fields(entries.GetAt(0));
        const FieldTexts ratedFields = Fields(entries.GetAt(1));
        EXPECT_EQ(cameraFields.count(56) != 0, c.embedded);
        if (c.embedded)
            EXPECT_EQ(cameraFields.at(56), "Canon EOS DIGITAL REBEL");
        EXPECT_EQ(ratedFields.count(21) != 0, c.program);

        // Written with the record, which remembers what was read and the file's time: a later
        // scan asking for the same finds the picture current, one asking for a part not read yet
        // makes it again.
        const DirEntryRefCountPtr entry = entries.GetAt(0);
        ASSERT_GT(entry->GetAssetID(1), 0);
        CDBAssetRec row;
        ASSERT_EQ(manager.GetCatalogGateway()->GetAssetRecord(entry->GetAssetID(1), row), 513);
        EXPECT_EQ(row.HASEXIFSCN == kTriYes, c.embedded);
        EXPECT_EQ(row.HASZELDBSC == kTriYes, c.program);
        for (const bool askEmbedded : {false, true}) {
            for (const bool askProgram : {false, true}) {
                orquil::browse::ScanInfoRequest request;
                request.embeddedMetadata = askEmbedded;
                request.programMetadata = askProgram;
                ASSERT_EQ(manager.GetBrowseCatalog()->GetScanInfo(entry, request), 513);
                const bool stale = (askEmbedded && !c.embedded) || (askProgram && !c.program);
                EXPECT_EQ((request.answer & 0x01) != 0, stale) << "asked " << askEmbedded << askProgram;
            }
        }
    }
}

} // namespace
} // namespace orquil::test
