// The catalogue as the online manager reaches it: an upload's meta.xml carries the entry's
// catalogue values, a download's meta.xml goes back into the entry, and a damaged or foreign
// document changes nothing.

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "online/mode/browserview/OnlineCatalogueLinks.h"
#include "online/model/COnlineEntry.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/OnlineOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/base/Text.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a catalogue of its own on a volume in a temporary folder. m_data is borrowed
// from m_catalog and is valid between SetUp and TearDown only. Entries made by File are kept in
// m_held, so they stay cached for the length of the test and have to be released before the
// catalogue.
class OnlineCatalogueLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
        m_data = &m_catalog->Manager();
    }
    void TearDown() override
    {
        // The entries go before the data manager that made them.
        m_held.clear();
        m_catalog.reset();
    }
    // Creates a file on the volume and holds its entry. The content is no picture, whatever the
    // name says, so no thumbnail and no embedded metadata can come from the file itself.
    std::u16string File(const char* name)
    {
        const fs::path path = fs::path(orquil::text::Utf16ToUtf8(m_catalog->Volume())) / name;
        std::ofstream(path, std::ios::binary) << "not a picture";
        const std::u16string text = orquil::text::Utf8ToUtf16(path.string());
        m_held.push_back(m_data->GetDirEntryFromPath(text, {}));
        EXPECT_FALSE(m_held.back().IsNull());
        return text;
    }
    // Reads the rating from the catalogue alone; -1 means that there is no entry or no asset, and
    // is not a rating.
    int Rating(const std::u16string& path)
    {
        DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(path, {});
        return entry.IsNull() || !entry->GetAsset() ? -1 : entry->GetAsset()->GetRating(kReadCatalogOnly);
    }
    void SetRating(const std::u16string& path, int stars)
    {
        DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(path, {});
        ASSERT_FALSE(entry.IsNull());
        entry->GetAsset()->SetRating(stars, kUpdateStore, false);
    }
    // Builds a package around body. The file name in it is fixed to b.dat while tests also apply
    // it to d.dat, k.dat or r.dat: the entry is chosen by the path handed to ApplyMetaXml and not
    // by the name in the document.
    static std::u16string Document(const char16_t* version, const std::u16string& body)
    {
        return std::u16string(u"<?xml version=\"1.0\"?>\n<online-metadata version='") + version +
               u"'>\n<file name=\"b.dat\">\n" + body + u"</file>\n</online-metadata>\n";
    }
    static std::u16string RatingElement(const char16_t* rating)
    {
        return std::u16string(u"<MDSF_DB_RATING type=\"int\" value=\"") + rating + u"\">" + rating +
               u"</MDSF_DB_RATING>\n";
    }

    // Declared first and so destroyed last: the folder has to outlive the catalogue files in it.
    ScopedTempDir m_dir;
    std::unique_ptr<TestCatalogVolume> m_catalog;
    CDataManager* m_data = nullptr;
    std::vector<DirEntryRefCountPtr> m_held;
};

TEST_F(OnlineCatalogueLinks, UploadDocumentCarriesCatalogueRatingAndName)
{
    const std::u16string path = File("Trip & Co.dat");
    SetRating(path, 4);
    struct Case {
        int conversion;
        const char16_t* rating;
    } cases[] = {{1, u"4"}, {0, u"2"}};
    // Conversion 1 writes the rating as it is. Conversion 0 turns the scale round, 6 minus the
    // rating: 4 goes out as 2.
    for (const Case& c : cases) {
        std::u16string text;
        ASSERT_TRUE(WriteCatalogueMetaXml(*m_data, path, text, c.conversion));
        EXPECT_NE(text.find(u"<file name=\"Trip &#038; Co.dat\">"), std::u16string::npos)
            << orquil::text::Utf16ToUtf8(text);
        const std::u16string element = std::u16string(u"<MDSF_DB_RATING type=\"int\" value=\"") + c.rating + u"\">";
        EXPECT_NE(text.find(element), std::u16string::npos) << c.conversion << orquil::text::Utf16ToUtf8(text);
    }
}

TEST_F(OnlineCatalogueLinks, UnratedEntryWritesNoRating)
{
    std::u16string text;
    // Without a rating the element is missing altogether instead of carrying a 0, while the file
    // element is still written.
    ASSERT_TRUE(WriteCatalogueMetaXml(*m_data, File("plain.dat"), text, 1));
    EXPECT_EQ(text.find(u"MDSF_DB_RATING"), std::u16string::npos);
    EXPECT_NE(text.find(u"<file name=\"plain.dat\">"), std::u16string::npos);
}

TEST_F(OnlineCatalogueLinks, DownloadDocumentSetsRatingOnlyWhenItReads)
{
    struct Case {
        const char16_t* version;
        const char16_t* rating;
        int conversion;
        bool applied;
        int expected;
    } cases[] = {
        {u"2.0", u"3", 1, true, 3},
        {u"2.0", u"5", 0, true, 1},  // inverted on the way
        {u"2.0", u"99", 1, true, 5}, // clamped
        {u"1.0", u"3", 1, false, 2}, // another version: nothing applied
    };
    for (const Case& c : cases) {
        const std::u16string path = File("b.dat");
        // The loop uses the same file again, so the rating is put back to 2 first. No applied row
        // expects 2, which makes an untouched entry stand out. With conversion 0 a 5 comes in as 6
        // - 5 = 1, and 99 is cut to the top of the scale, 5.
        SetRating(path, 2);
        OnlineDownloadCatalogue catalogue(m_data, nullptr, {}, c.conversion);
        EXPECT_EQ(catalogue.ApplyMetaXml(path, Document(c.version, RatingElement(c.rating))), c.applied)
            << orquil::text::Utf16ToUtf8(c.version) << " " << orquil::text::Utf16ToUtf8(c.rating);
        EXPECT_EQ(Rating(path), c.expected) << orquil::text::Utf16ToUtf8(c.rating);
    }
}

// The options dialog may change the conversion while the online frame runs: each package follows
// the options as they stand.
TEST_F(OnlineCatalogueLinks, EachPackageFollowsTheRatingConversionOfTheOptionsAsTheyStand)
{
    COptions options(u"Software\\ZEL Systems\\Orquil Vantor\\70");
    // The guard ends with the lambda, so the options are no longer locked when the catalogue reads
    // them.
    auto setConversion = [&](DWORD conversion) {
        auto ref = options.GetOnlineOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->OnlineRatingConversion = conversion;
    };
    EXPECT_EQ(CurrentRatingConversion(nullptr), 1);
    const std::u16string path = File("d.dat");
    // Takes a function where the other tests pass a number. It is asked for each package, so one
    // catalogue object follows a change made after it was built; a number would be fixed at this
    // point.
    OnlineDownloadCatalogue catalogue(m_data, nullptr, {}, [&] { return CurrentRatingConversion(&options); });
    setConversion(1);
    SetRating(path, 1);
    ASSERT_TRUE(catalogue.ApplyMetaXml(path, Document(u"2.0", RatingElement(u"4"))));
    EXPECT_EQ(Rating(path), 4);
    setConversion(0);
    EXPECT_EQ(CurrentRatingConversion(&options), 0);
    // The same document now gives 6 - 4 = 2.
    ASSERT_TRUE(catalogue.ApplyMetaXml(path, Document(u"2.0", RatingElement(u"4"))));
    EXPECT_EQ(Rating(path), 2) << "inverted once the options say so";
}

TEST_F(OnlineCatalogueLinks, GarbageDocumentLeavesEntryAlone)
{
    const std::u16string path = File("c.dat");
    SetRating(path, 1);
    OnlineDownloadCatalogue catalogue(m_data, nullptr, {}, 1);
    // An empty text, a tag that does not end, characters that are not valid UTF-16 text, and a
    // rating that is no number in a document cut short. What ApplyMetaXml returns for them is left
    // open; the test asks that it comes back and leaves the rating at 1.
    for (const char16_t* text :
         {u"", u"<online-metadata", u"\xFFFF\xD800 <<>>",
          u"<online-metadata version='2.0'><file name=\"x\"><MDSF_DB_RATING type=\"int\" value=\"abc\">abc</MDSF_DB_RATING>"})
        catalogue.ApplyMetaXml(path, text);
    EXPECT_EQ(Rating(path), 1);
}

TEST_F(OnlineCatalogueLinks, ScanAndMarksOfADownloadedFile)
{
    const std::u16string path = File("d.dat");
    OnlineDownloadCatalogue catalogue(m_data, nullptr, {}, 1);
    // The scan comes first: it is what gives the file its catalogue record, shown below by an
    // asset number other than 0.
    catalogue.ScanDownloaded(path);
    catalogue.SetEdited(path);
    DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(path, {});
    ASSERT_FALSE(entry.IsNull());
    // The scan catalogued it.
    EXPECT_NE(entry->GetAssetID(1), 0);
    // Settings that do not read leave the file as the scan found it.
    EXPECT_TRUE(catalogue.ApplyDevelopSettings(path, File("settings.xmp")));
    EXPECT_TRUE(catalogue.ApplyDevelopSettings(path, {}));
}

TEST_F(OnlineCatalogueLinks, DownloadedKeywordsJoinTheCatalogueTrees)
{
    const std::u16string path = File("k.dat");
    OnlineDownloadCatalogue catalogue(m_data, nullptr, {}, 1);
    const std::u16string hostile(300, u'x');
    // Four keywords in one list, split at commas; a colon separates the levels of one path.
    // People:Ann therefore gives the root People with Ann below it, and Ann must not show up among
    // the roots. The name with a leading dot and the one of 300 characters are dropped, while the
    // document still counts as applied.
    ASSERT_TRUE(catalogue.ApplyMetaXml(
        path, Document(u"2.0", u"<MDSF_DB_KEYWORDS type=\"strlist\" value=\"4\">Sea,People:Ann,.hidden," + hostile +
                                   u"</MDSF_DB_KEYWORDS>\n")));
    std::vector<KeywordRecord> roots;
    ASSERT_TRUE(m_data->GetCatalogGateway()->GetKeywordRootRecList(roots));
    std::set<std::u16string> names;
    for (const KeywordRecord& record : roots)
        names.insert(record.NAME);
    // Levels no keyword dialog would take stay out of the trees.
    EXPECT_EQ(names, (std::set<std::u16string>{u"Sea", u"People"}));
}

TEST_F(OnlineCatalogueLinks, DownloadedKeywordsAreTheEntrysAndGoOutWithItsNextUpload)
{
    const std::u16string path = File("r.dat");
    OnlineDownloadCatalogue catalogue(m_data, nullptr, {}, 1);
    catalogue.ScanDownloaded(path); // as a landed download is
    ASSERT_TRUE(catalogue.ApplyMetaXml(
        path, Document(u"2.0", u"<MDSF_DB_KEYWORDS type=\"strlist\" value=\"2\">Sea,People:Ann</MDSF_DB_KEYWORDS>\n")));
    // Read back from the catalogue: the entry holds both paths, and its upload document names them.
    std::u16string text;
    // Goes through the upload writer, so both directions have to agree on the spelling of a path,
    // People:Ann.
    ASSERT_TRUE(WriteCatalogueMetaXml(*m_data, path, text, 1));
    const std::size_t start = text.find(u"<MDSF_DB_KEYWORDS");
    ASSERT_NE(start, std::u16string::npos) << orquil::text::Utf16ToUtf8(text);
    const std::size_t end = text.find(u"</MDSF_DB_KEYWORDS>", start);
    ASSERT_NE(end, std::u16string::npos);
    const std::u16string element = text.substr(start, end - start);
    EXPECT_NE(element.find(u"Sea"), std::u16string::npos) << orquil::text::Utf16ToUtf8(element);
    EXPECT_NE(element.find(u"People:Ann"), std::u16string::npos) << orquil::text::Utf16ToUtf8(element);
    EXPECT_EQ(element.find(u"People,"), std::u16string::npos) << "only the assigned levels";
}

TEST_F(OnlineCatalogueLinks, AFileOutsideTheCatalogueIsNamedOnly)
{
    const std::u16string path = orquil::text::Utf8ToUtf16((m_dir.path() / "gone" / "x.jpg").string());
    std::u16string text;
    // The file does not exist and the catalogue knows nothing of it. The writer reports false but
    // still fills text with a complete document that has the bare file name, so false does not
    // mean that text is empty.
    EXPECT_FALSE(WriteCatalogueMetaXml(*m_data, path, text, 1));
    EXPECT_EQ(text, u"<?xml version=\"1.0\"?>\n<online-metadata version='2.0'>\n<file name=\"x.jpg\">\n</file>\n</online-metadata>\n");
    OnlineDownloadCatalogue catalogue(m_data, nullptr, {}, 1);
    EXPECT_FALSE(catalogue.ApplyMetaXml(path, Document(u"2.0", RatingElement(u"3"))));
    catalogue.ScanDownloaded(path);
    catalogue.SetEdited(path);
    catalogue.QueueDevelopedPreview(path);
}

// The least a thumbnail cache needs from its owner. With no store behind it, the cache can serve
// only what is put into memory.
class UploadCacheOwner final : public IThumbnailCacheOwner {
public:
    IThumbnailStore* GetThumbnailStore() override { return nullptr; }
    int GetUseRawEmbeddedPreview() override { return 1; }
    int GetProfileResolverState() override { return 0; }
    int GetCreationValue() override { return 0; }
};

// An uploaded file's node keeps the data manager's entry of it; its picture is the family's thumbnail.
TEST_F(OnlineCatalogueLinks, UploadedFilesTakeTheirEntryAndThumbnailFromTheFamily)
{
    CDIBFactory::CreateInstance();
    // A fixed 1 GiB in place of the machine's own memory, so the cache behaves alike on every
    // machine. The provider is static and would carry over into later tests, hence the reset to
    // null at the end.
    CThumbnailCache::SetPhysicalMemoryProvider([] { return 1024ull * 1024 * 1024; });
    UploadCacheOwner owner;
    CThumbnailCache cache(&owner);
    cache.SetThumbnailSize(SIZE{320, 320}, true);
    OnlineUploadLocalFiles files(m_data, &cache);

    const std::u16string path = File("kept.jpg");
    DirEntryRefCountPtr entry = files.GetLocalEntry(path);
    ASSERT_FALSE(entry.IsNull());
    EXPECT_EQ(entry->GetPath(), path);
    EXPECT_EQ(entry.GetEntryOrNull(), m_data->GetDirEntryFromPath(path, {}).GetEntryOrNull());

    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(320, 240, 24);
    for (int y = 0; y < 240; ++y) {
        // Rows are addressed by the stride, which may be larger than 3 * 320 bytes. The bytes go
        // blue, green, red, so 30, 10, 200 reads as QColor(200, 10, 30).
        BYTE* row = picture->GetBits() + static_cast<std::size_t>(y) * picture->GetStride();
        for (int x = 0; x < 320; ++x) {
            row[3 * x] = 30;
            row[3 * x + 1] = 10;
            row[3 * x + 2] = 200;
        }
    }
    // The cache's picture fills the box's width: it is the one handed over.
    ASSERT_TRUE(cache.Put(entry, picture, true, true));
    QImage out;
    // kept.jpg holds no picture, so what comes back can only be what Put stored.
    ASSERT_TRUE(files.GetLocalThumbnail(entry, QSize(320, 320), out, true));
    EXPECT_EQ(out.size(), QSize(320, 240));
    EXPECT_EQ(out.pixelColor(160, 120), QColor(200, 10, 30));
    // While painting only memory serves, shrunk to the box.
    QImage painted;
    ASSERT_TRUE(files.GetLocalThumbnail(entry, QSize(160, 160), painted, false));
    // The box is square but the picture keeps its 4:3 shape: 320 x 240 in a box of 160 x 160
    // becomes 160 x 120.
    EXPECT_EQ(painted.size(), QSize(160, 120));
    EXPECT_EQ(painted.pixelColor(80, 60), QColor(200, 10, 30));

    // A file nothing can picture, no entry, no box and no cache give no thumbnail.
    DirEntryRefCountPtr plain = files.GetLocalEntry(File("plain.dat"));
    ASSERT_FALSE(plain.IsNull());
    QImage none;
    EXPECT_FALSE(files.GetLocalThumbnail(plain, QSize(320, 320), none, true));
    EXPECT_FALSE(files.GetLocalThumbnail(plain, QSize(320, 320), none, false));
    EXPECT_FALSE(files.GetLocalThumbnail(DirEntryRefCountPtr(), QSize(320, 320), none, true));
    EXPECT_FALSE(files.GetLocalThumbnail(entry, QSize(), none, true));
    OnlineUploadLocalFiles bare(nullptr, nullptr);
    EXPECT_TRUE(bare.GetLocalEntry(path).IsNull());
    EXPECT_FALSE(bare.GetLocalThumbnail(entry, QSize(320, 320), none, true));
    EXPECT_TRUE(none.isNull());
    cache.Clear();
    CThumbnailCache::SetPhysicalMemoryProvider(nullptr);
}

// A downloaded file is catalogued with its thumbnail made in the list's box, portrait or landscape
// as the thumbnail options say, into the family's cache.
TEST_F(OnlineCatalogueLinks, ADownloadIsScannedWithTheThumbnailSettingsOfTheOptions)
{
    COptions options(u"Software\\ZEL Systems\\Orquil Vantor\\70");
    CDIBFactory::CreateInstance();
    CThumbnailCache::SetPhysicalMemoryProvider([] { return 1024ull * 1024 * 1024; });
    UploadCacheOwner owner;
    CThumbnailCache cache(&owner);
    // The longer side is the thumbnail width. An aspect up to 1 shrinks the height, 200 * 0.75 =
    // 150. Above 1 the box stands upright and the width shrinks by as much as the aspect exceeds
    // 1: 200 * (2 - 1.25) = 150, so 1.25 mirrors 0.75.
    struct Case {
        std::int32_t width;
        float aspect;
        DWORD embedded;
        std::int32_t boxWidth;
        std::int32_t boxHeight;
    } cases[] = {
        {200, 0.75f, 1, 200, 150},
        {200, 1.25f, 0, 150, 200},
        {130, 1.0f, 1, 130, 130},
    };
    for (const Case& c : cases) {
        {
            auto ref = options.GetThumbnailOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->ThumbWidth = c.width;
            guard.Lock()->ThumbAspect = c.aspect;
            guard.Lock()->MaxDisplayThumbSize = 640;
        }
        {
            auto ref = options.GetFileListOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->UseEmbeddedThumbnails = c.embedded;
            guard.Lock()->DBDateMode = 2;
        }
        const orquil::browse::CScanParam scan = DownloadScanParam(&options, &cache);
        SCOPED_TRACE(c.aspect);
        EXPECT_NE(scan.thumbnails, 0) << "the scan makes the thumbnail";
        EXPECT_EQ(scan.thumbnailWidth, c.boxWidth);
        EXPECT_EQ(scan.thumbnailHeight, c.boxHeight);
        EXPECT_EQ(scan.thumbnailCache, &cache);
        EXPECT_EQ(scan.largeThumbnailSize, 640);
        EXPECT_EQ(scan.previewOption, static_cast<std::int32_t>(c.embedded));
        EXPECT_EQ(scan.dateOption, 2);
    }
    // Without options the list's own box serves.
    const orquil::browse::CScanParam plain = DownloadScanParam(nullptr, &cache);
    // 130 by 97 is what an aspect of 0.75 gives, 97.5 cut to a whole pixel.
    EXPECT_EQ(plain.thumbnailWidth, 130);
    EXPECT_EQ(plain.thumbnailHeight, 97);
    CThumbnailCache::SetPhysicalMemoryProvider(nullptr);
}

TEST_F(OnlineCatalogueLinks, ADeletedItemTakesItsCachedEntryAndCatalogueRecordAlong)
{
    const std::u16string path = File("gone.dat");
    SetRating(path, 4);
    ASSERT_EQ(Rating(path), 4);
    const std::u16string untouched = File("kept.dat");
    SetRating(untouched, 2);
    // The list still shows the item: its entry is held, and so cached.
    const std::int64_t assetId = m_data->GetDirEntryFromPath(path, {})->GetAssetID(1);
    // The number is taken before the report, because afterwards the entry is gone and the record
    // has to be looked up by it.
    ASSERT_GT(assetId, 0);
    CDBAssetRec row;
    // 513 is the answer while the record exists; after the deletion it has to be something else.
    ASSERT_EQ(m_data->GetCatalogGateway()->GetAssetRecord(assetId, row), 513);

    OnlineDataManagerReports reports(m_data);
    // The report gets a new online entry that shares the path with the cached one but is another
    // object, so the data manager's entry has to be found by path.
    reports.OnEntryDeleted(COnlineEntry::Make(path, false));
    // m_held still has a reference to the entry, so it leaves the cache because of the report and
    // not because its last user went.
    EXPECT_FALSE(m_data->IsPathCached(CDataManager::NormalizeRootPath(path))) << "the cached entry is dropped";
    EXPECT_NE(m_data->GetCatalogGateway()->GetAssetRecord(assetId, row), 513) << "the catalogue record is dropped";
    EXPECT_EQ(Rating(untouched), 2);

    // A path the data manager never knew is not made up for the report; nothing breaks on empties.
    const std::u16string never = path + u"-never";
    reports.OnEntryDeleted(COnlineEntry::Make(never, false));
    reports.OnEntryDeleted(DirEntryRefCountPtr());
    OnlineDataManagerReports(nullptr).OnEntryDeleted(COnlineEntry::Make(path, false));
    EXPECT_FALSE(m_data->IsPathCached(CDataManager::NormalizeRootPath(never)));
}

} // namespace
} // namespace orquil::test
