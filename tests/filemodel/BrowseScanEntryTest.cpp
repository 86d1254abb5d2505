// The scan of single entries (large thumbnails, XMP sidecars, composed folder thumbnails, TIFF
// samples), the catalogue fields a selection asks for, regrouping the master list, the families'
// managers as the data manager reaches them, and the data manager's icon and colour services.

#include "BrowseTestSupport.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/AssetRecord.h"
#include "filemodel/browse/CBrowseAndScanService.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDIB.h"
#include "metadata/CMetadataSorter.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "tests/support/TestCatalogManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using namespace orquil::browse;

// ---------------------------------------------------------------------------------------------
// The catalogue fields of a selection.

TEST(BrowseFieldMask, EveryShownSortedOrGroupedFieldAsksTheCatalogueOnce)
{
    TestBrowseDataManager data;
    // Maps a field to its id in the catalogue's field sets. Fields found here come back in the id
    // list, while fields kept in the asset record come back as bits of the mask, so each case
    // below expects one, the other or neither.
    data.fieldSetIds = {{60, 1001}, {142, 1142}, {144, 1144}};
    struct Case {
        const char* name;
        std::vector<METADATA_TAG> columns;
        std::vector<METADATA_TAG> tiles;
        METADATA_TAG sortField;
        METADATA_TAG groupField;
        bool flag9;
        std::uint64_t expectedBits;
        std::vector<std::int64_t> expectedIds;
    };
    // -1 stands for no sort or group field. In the third case field 60 is both a column and a tile
    // line, yet 1001 is expected once; the ids are compared as a list, so a duplicate or another
    // order would fail.
    const Case cases[] = {
        {"nothing", {}, {}, -1, -1, false, 0, {}},
        {"record columns", {17, 21}, {}, -1, -1, false, kFieldAuthor | kFieldRating, {}},
        {"a field-set field once, from a column and a tile", {60}, {60}, -1, -1, false, 0, {1001}},
        {"sort and group fields", {}, {}, 19, 83, false, kFieldCaption | kFieldExifDate, {}},
        {"fields the catalogue does not know add nothing", {5, 999}, {}, -1, -1, false, 0, {}},
        {"flag 9 adds two fields", {}, {}, -1, -1, true, 0, {1142, 1144}},
    };
    for (const Case& c : cases) {
        // A fresh selection, mask and id list for each case keep the fields of one case from
        // leaking into the next.
        ScanFieldSelection selection;
        for (METADATA_TAG field : c.columns)
            selection.columns.Add(new ColumnInfo{field, 80, 0});
        for (METADATA_TAG field : c.tiles)
            selection.tiles[1].Add(new TilesLineInfo{field, 0});
        // The slots are positions the field mask code reads: 2 holds the sort field and 7 the
        // group field. FolderBrowsesReadCatalogueSortFieldsAndRegroupingSortsTheList fills the
        // same two, so they must change together.
        selection.requestValues[2] = c.sortField;
        selection.requestValues[7] = c.groupField;
        selection.viewValues[8] = c.flag9 ? 1 : 0;
        std::uint64_t mask = 0;
        std::vector<std::int64_t> ids;
        BuildFieldMask(&selection, mask, ids, &data);
        EXPECT_EQ(mask, c.expectedBits) << c.name;
        EXPECT_EQ(ids, c.expectedIds) << c.name;
    }
    std::uint64_t mask = 0;
    std::vector<std::int64_t> ids;
    // A null selection is accepted and asks for nothing, so the mask stays 0.
    BuildFieldMask(nullptr, mask, ids, &data);
    EXPECT_EQ(mask, 0u);
}

// ---------------------------------------------------------------------------------------------
// Scans of single entries and folder browses, on a scripted catalogue.

class BrowseEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application and the thread library come first, then the message table and the result
        // callbacks, so that all of them are in place before the manager is created and could
        // start a job.
        EnsureCoreApp();
        EnsureThreadLib();
        ASSERT_TRUE(BrowseJobWindowMessages::SetTable(PostingBrowseJobWindowMessages()));
        m_fillers = RecordingFileList::Fillers();
        // The address of a member is handed over, so TearDown sets the callbacks back to null
        // before the fixture goes away.
        SetBrowseResultCallbacks(&m_fillers);
        m_plugIns = std::make_unique<DecoderPlugIns>();
        m_data = std::make_unique<TestBrowseDataManager>();
        m_manager = std::make_unique<CBrowseAndScanManager>(m_data.get());
        // One recording list plays all five receivers, so whatever a browse delivers ends up in
        // m_list.
        m_manager->SetFileListReceivers(&m_list, &m_list, &m_list, &m_list, &m_list);
        // List thumbnails must fit a box of 130 by 97 and display thumbnails one of 256 by 256;
        // the sizes expected in the tests below follow from these numbers.
        m_scan.thumbnails = 1;
        m_scan.thumbnailWidth = 130;
        m_scan.thumbnailHeight = 97;
        m_scan.largeThumbnailSize = 256;
        // By default the catalogue answers a scan as it does for a new file, so each scanned
        // picture gets a record and a thumbnail. Tests that need current or merely changed files
        // set other answers.
        m_data->catalog.scanAnswer = 0x03;
        m_scan.thumbnailCache = &m_store;
    }
    void TearDown() override
    {
        // Jobs must end first: they use the manager, the receivers and the data manager, which are
        // taken down in the steps that follow.
        EXPECT_TRUE(m_manager->CancelAllAndWait());
        m_manager.reset();
        SetBrowseResultCallbacks(nullptr);
        {
            // The shown groups hold entries of the data manager.
            std::lock_guard guard(m_list.lock);
            // The list leaves its last shown groups to the test, which deletes them while m_data
            // still exists. The pointer is cleared so that nothing later can reach the deleted
            // groups.
            delete m_list.shown;
            m_list.shown = nullptr;
        }
        // The scripted catalogue is joined before the data manager that contains it is destroyed,
        // so that none of its threads outlives it.
        m_data->catalog.Join();
        m_data.reset();
        m_plugIns.reset();
    }
    std::u16string Path(const fs::path& name) const
    {
        return orquil::text::Utf8ToUtf16((m_dir.path() / name).string());
    }
    DirEntryRefCountPtr Entry(const fs::path& name) { return m_data->GetDirEntryFromPathString(Path(name), {}); }
    // Scans the entries on this thread (the full scan).
    void Scan(const std::vector<DirEntryRefCountPtr>& entries)
    {
        // The table keeps the order of the vector, and tests that compare the written records rely
        // on that order. The results can be checked as soon as this returns, without waiting for a
        // job.
        CDirRefTable table;
        for (const DirEntryRefCountPtr& entry : entries)
            table.Add(entry);
        ScanEntriesSynchronously(m_data.get(), &m_scan, nullptr, table, false, {});
    }
    std::vector<std::u16string> Updated()
    {
        // Returns a copy made under the lock, so the caller can compare it at leisure while the
        // catalogue goes on recording.
        std::lock_guard guard(m_data->catalog.lock);
        return m_data->catalog.updated;
    }

    // Declared first and so destroyed last: the files stay on disk until the other members are
    // gone.
    ScopedTempDir m_dir;
    ::BrowseResultCallbacks m_fillers{};
    RecordingFileList m_list;
    std::unique_ptr<DecoderPlugIns> m_plugIns;
    std::unique_ptr<TestBrowseDataManager> m_data;
    std::unique_ptr<CBrowseAndScanManager> m_manager;
    CScanParam m_scan;
    RecordingThumbnailStore m_store;
};

TEST_F(BrowseEntryTest, EntriesThatWantLargeThumbnailsGetADisplayThumbnailToo)
{
    WriteTestJpeg(m_dir.path() / "wide.jpg", 520, 388);
    struct Case {
        bool wantsLarge;
        int longerSide;
        bool display;
    };
    // The picture is 520 by 388, exactly four times the list box, so the plain scan gives 130 by
    // 97. With large thumbnails wanted, the longer side is scaled to 256 instead.
    for (const Case& c : {Case{false, 130, false}, Case{true, 256, true}}) {
        m_data->wantsLarge = c.wantsLarge;
        // The store is emptied for each case; otherwise the second one could pass on what the
        // first had stored.
        m_store.sizes.clear();
        m_store.display.clear();
        Scan({Entry("wide.jpg")});
        ASSERT_EQ(m_store.sizes.count(u"wide.jpg"), 1u) << c.wantsLarge;
        const auto [width, height] = m_store.sizes[u"wide.jpg"];
        EXPECT_EQ(std::max(width, height), c.longerSide) << c.wantsLarge;
        EXPECT_EQ(m_store.display.count(u"wide.jpg") == 1, c.display) << c.wantsLarge;
        if (c.display) {
            // The display thumbnail is stored together with the width of the list thumbnail, 130,
            // and the large size it was made for, 256.
            EXPECT_EQ(m_store.display[u"wide.jpg"].first.cx, 130);
            EXPECT_EQ(m_store.display[u"wide.jpg"].second, 256);
        }
    }
}

// FNV-1a over the thumbnail's shape and its pixels, row padding left out.
std::uint64_t PixelHash(const CDIBPtr& dib)
{
    std::uint64_t hash = 1469598103934665603ULL;
    // The byte is mixed in before the multiplication; this order is what makes it FNV-1a, and
    // swapping the two steps would change every expected value below. The multiplication wraps
    // modulo 2^64, which is well defined for unsigned numbers.
    const auto mix = [&hash](std::uint64_t byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    // Width, height and depth go in first, low byte first, so the hash does not depend on the
    // machine's byte order and two pictures with the same bytes but another shape differ.
    for (const int value : {dib->GetWidth(), dib->GetHeight(), dib->GetBitCount()})
        for (int shift = 0; shift < 32; shift += 8)
            mix(static_cast<std::uint32_t>(value) >> shift & 0xFF);
    // Bits are rounded up to whole bytes: 130 pixels of 24 bits give (3120 + 7) / 8 = 390 bytes. A
    // scan line padded to a multiple of four has 392, and the last two may hold anything.
    const std::size_t rowBytes = (static_cast<std::size_t>(dib->GetWidth()) * dib->GetBitCount() + 7) / 8;
    for (int y = 0; y < dib->GetHeight(); ++y) {
        const BYTE* row = dib->GetScanLine(y);
        for (std::size_t x = 0; x < rowBytes; ++x)
            mix(row[x]);
    }
    return hash;
}

TEST_F(BrowseEntryTest, AFolderScannedWholeGivesTheSameThumbnailsPixelForPixel)
{
    // Shapes that take every reduced decode (none, a half, a quarter, an eighth), pictures smaller
    // than the box and tall ones, more of them than are decoded ahead at once; list thumbnails and,
    // for entries that want them, the larger display thumbnails.
    struct Shape {
        const char* name;
        int width;
        int height;
    };
    const Shape shapes[] = {
        {"tiny.jpg", 60, 45},       {"box.jpg", 130, 97},      {"half.jpg", 300, 220},
        {"quarter.jpg", 640, 480},  {"eighth.jpg", 1600, 1200}, {"tall.jpg", 240, 900},
        {"wide.jpg", 1500, 300},    {"odd.jpg", 333, 251},      {"square.jpg", 517, 517},
        {"big.jpg", 2400, 1800},    {"strip.jpg", 97, 1300},   {"near.jpg", 262, 196},
    };
    // Each shape twice, so that the folder holds more pictures than are decoded ahead at once on
    // any machine; a copy's thumbnails are its original's.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        for (const std::string name : {std::string(shapes[i].name), std::string("again-") + shapes[i].name}) {
            // The number made from i is the same for a shape and its copy, so both files get the
            // same picture, while other shapes get another number.
            ASSERT_TRUE(WriteTestJpeg(m_dir.path() / name, shapes[i].width, shapes[i].height, static_cast<int>(7 * i)));
            names.push_back(name);
        }
    }
    // The pixels every scan has made of these files: no spread of the work over threads may move one.
    struct Expected {
        const char* name;
        std::uint64_t list;
        std::uint64_t display;
    };
    // The values depend on the test pictures, the decoder and the scaling alike, so a deliberate
    // change to any of them needs new ones. For tiny.jpg and box.jpg both hashes are equal: these
    // pictures already fit the list box and are not enlarged for the display.
    const Expected expected[] = {
        {"big.jpg", 0xF5322E4E15C99ED7ULL, 0xDA235C76F2197AC5ULL},
        {"box.jpg", 0xD486413585662463ULL, 0xD486413585662463ULL},
        {"eighth.jpg", 0x70B11235F8D4DFEAULL, 0x91C0269D62EF29DCULL},
        {"half.jpg", 0x783494E454A249E4ULL, 0xB59E13C2EA4BAEC3ULL},
        {"near.jpg", 0x347FF0CE2B607DE0ULL, 0xD65E90F1394D27DCULL},
        {"odd.jpg", 0xCD69C47F94B0452AULL, 0xE0F559072B1365F1ULL},
        {"quarter.jpg", 0xB97B1AB351C65839ULL, 0x95D35BA983FCD116ULL},
        {"square.jpg", 0xC1C34F112B577DD9ULL, 0x1368C62A529AC024ULL},
        {"strip.jpg", 0xD5508463F8C05588ULL, 0x41BB6DB6011F37F7ULL},
        {"tall.jpg", 0x66E956D68FEB422AULL, 0x325945117F26C36CULL},
        {"tiny.jpg", 0x8302AE76C6094828ULL, 0x8302AE76C6094828ULL},
        {"wide.jpg", 0xD12806AD7435D85EULL, 0x2EEEA2E6F50CF298ULL},
    };
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> made;
    // The first pass fills the list hash of each name and the second the display hash, so the two
    // passes together complete the pairs in made.
    for (const bool large : {false, true}) {
        m_data->wantsLarge = large;
        // Cleared between the passes, so that a picture missing from the second one is noticed and
        // not covered by its list thumbnail from the first.
        m_store.pictures.clear();
        std::vector<DirEntryRefCountPtr> entries;
        for (const std::string& name : names)
            entries.push_back(Entry(name.c_str()));
        Scan(entries);
        for (const std::string& name : names) {
            const auto found = m_store.pictures.find(orquil::text::Utf8ToUtf16(name));
            ASSERT_NE(found, m_store.pictures.end()) << name << (large ? " (display)" : "");
            (large ? made[name].second : made[name].first) = PixelHash(found->second);
        }
    }
    // The table names the originals alone; each copy is checked against the same values, which
    // also shows that a picture's place in the folder does not affect its pixels.
    for (const Expected& e : expected) {
        for (const std::string name : {std::string(e.name), std::string("again-") + e.name}) {
            EXPECT_EQ(made[name].first, e.list) << name << ": list thumbnail";
            EXPECT_EQ(made[name].second, e.display) << name << ": display thumbnail";
        }
    }
}

TEST_F(BrowseEntryTest, APictureWhoseSidecarChangedIsMadeAgainWithIt)
{
    WriteTestJpeg(m_dir.path() / "p.jpg", 64, 48);
    WriteFile(m_dir.path() / "p.jpg.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    WriteTestJpeg(m_dir.path() / "q.jpg", 64, 48);
    struct Case {
        const char* name;
        std::uint16_t sidecarAnswer;
        std::vector<std::u16string> expectedUpdates;
        bool thumbnail;
    };
    // The expected list is in order of writing: the sidecar, the picture made again with it, then
    // the sidecar once more. Its second entry is what shows that a stale sidecar reaches the
    // picture, whose own answer is 0.
    const Case cases[] = {
        {"sidecar current: nothing to do", 0, {}, false},
        {"sidecar out of date: both written, thumbnail made", 0x01, {u"p.jpg.xmp", u"p.jpg", u"p.jpg.xmp"}, true},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard guard(m_data->catalog.lock);
            m_data->catalog.updated.clear();
            // Both pictures answer 0, meaning current, so whatever is written can come from the
            // sidecar's answer alone. The map is replaced under the lock that guards the
            // catalogue's other records.
            m_data->catalog.answersByName = {{u"p.jpg", 0}, {u"q.jpg", 0}, {u"p.jpg.xmp", c.sidecarAnswer}};
        }
        m_store.sizes.clear();
        Scan({Entry("p.jpg"), Entry("q.jpg")});
        EXPECT_EQ(Updated(), c.expectedUpdates) << c.name;
        EXPECT_EQ(m_store.sizes.count(u"p.jpg") == 1, c.thumbnail) << c.name;
        EXPECT_EQ(m_store.sizes.count(u"q.jpg"), 0u) << c.name << ": a current picture without sidecar stays";
    }
}

TEST_F(BrowseEntryTest, ASidecarRewrittenSinceItWasListedIsSeenOutOfDateByTheScan)
{
    WriteTestJpeg(m_dir.path() / "p.jpg", 64, 48);
    const fs::path sidecarPath = m_dir.path() / "p.jpg.xmp";
    WriteFile(sidecarPath, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    const DirEntryRefCountPtr picture = Entry("p.jpg");
    const DirEntryRefCountPtr sidecar = Entry("p.jpg.xmp");
    // Keeps the time known when the folder was listed. Reading it here also gives the entry its
    // time, which the scan then has to replace with the one on disk.
    FILETIME listed{};
    ASSERT_TRUE(sidecar->GetModifiedTime(listed, kReadCatalogThenFile));
    // Another program writes the sidecar after the folder was listed.
    WriteFile(sidecarPath, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><!-- rated --></x:xmpmeta>");
    // Both writes may fall within one tick of the file system's clock; the added hour makes the
    // times differ for certain.
    fs::last_write_time(sidecarPath, fs::last_write_time(sidecarPath) + std::chrono::hours(1));
    // The catalogue still holds the time of the listing: a record with another time is out of date.
    m_data->catalog.answerFor = [&](const DirEntryRefCountPtr& entry) -> std::uint16_t {
        // The picture itself is reported as current, so its update has to come from the sidecar.
        if (entry->GetName() != u"p.jpg.xmp")
            return 0;
        FILETIME now{};
        // Asks for the time the entry already holds, without a look at the file. If the scan had
        // not refreshed the entry first, this would still equal the listed time, the answer would
        // be 0 and the expected updates would be missing.
        entry->GetModifiedTime(now, kReadRecordOnly);
        return CompareFileTime(&now, &listed) != 0 ? 0x01 : 0;
    };
    Scan({picture});
    EXPECT_EQ(Updated(), (std::vector<std::u16string>{u"p.jpg.xmp", u"p.jpg", u"p.jpg.xmp"}));
    EXPECT_EQ(m_store.sizes.count(u"p.jpg"), 1u) << "the picture is made again with its sidecar";
}

TEST_F(BrowseEntryTest, ARescanOfAPictureRewrittenSinceItWasListedMakesItAgain)
{
    WriteTestJpeg(m_dir.path() / "p.jpg", 64, 48);
    const DirEntryRefCountPtr picture = Entry("p.jpg");
    FILETIME listed{};
    ASSERT_TRUE(picture->GetModifiedTime(listed, kReadCatalogThenFile));
    // A tool rewrites the picture, then asks for its rescan.
    WriteTestJpeg(m_dir.path() / "p.jpg", 80, 60);
    // Moves the time on by an hour, so the rewrite is seen even when both writes got the same time
    // stamp.
    fs::last_write_time(m_dir.path() / "p.jpg", fs::last_write_time(m_dir.path() / "p.jpg") + std::chrono::hours(1));
    m_data->catalog.answerFor = [&](const DirEntryRefCountPtr& entry) -> std::uint16_t {
        FILETIME now{};
        // As in the sidecar test, the answer is made from what the entry holds, so it turns to
        // 0x01 only if the scan has read the file's new time before asking.
        entry->GetModifiedTime(now, kReadRecordOnly);
        return CompareFileTime(&now, &listed) != 0 ? 0x01 : 0;
    };
    Scan({picture});
    EXPECT_EQ(Updated(), (std::vector<std::u16string>{u"p.jpg"}));
    ASSERT_EQ(m_store.sizes.count(u"p.jpg"), 1u);
    // Both versions fit the list box and keep their size, so the width tells them apart: 80 is the
    // new file, 64 would be the old one.
    EXPECT_EQ(m_store.sizes[u"p.jpg"].first, 80);
}

// The gradient colour the composition paints at a row of a canvas of the height.
COLORREF GradientAt(int row, int height)
{
    const COLORREF top = 0x9EFBFF;
    const COLORREF bottom = 0x66D0FA;
    // Runs from top to bottom as if the canvas began five rows higher, in whole numbers. For a
    // height of 84 the blue channel at row 0 is 158 + (102 - 158) * 5 / 88 = 155, and at row 83 it
    // is exactly 102. The product must come before the division, or the fraction would be cut to
    // 0.
    auto channel = [&](int a, int b) { return a + (b - a) * (row + 5) / (height - 1 + 5); };
    return RGB(channel(GetRValue(top), GetRValue(bottom)), channel(GetGValue(top), GetGValue(bottom)),
               channel(GetBValue(top), GetBValue(bottom)));
}

COLORREF PixelAt(const CDIBPtr& dib, int x, int y)
{
    // GetPixel fills the bytes in the order blue, green, red, the reverse of what RGB takes. Four
    // bytes leave room for a 32-bit pixel.
    BYTE bgr[4] = {};
    dib->GetPixel(bgr, x, y);
    return RGB(bgr[2], bgr[1], bgr[0]);
}

TEST_F(BrowseEntryTest, AFolderWithOnePictureFillsOnlyTheFirstCell)
{
    fs::create_directory(m_dir.path() / "album");
    WriteTestJpeg(m_dir.path() / "album" / "only.jpg", 300, 200, 40);
    m_scan.folderThumbnails = 1;
    // The job is never started; it is there because the parameters of a scan thread refer to one.
    CBrowseJobRef job = CBrowseJob::Create(m_data.get(), nullptr, 0, 0, {}, nullptr, false, false, true, false);
    CScanThreadParam params(m_scan, job.Get());

    const CDIBPtr composed = MakeFolderThumbnail(params, Entry("album"));
    ASSERT_TRUE(composed.IsValid());
    // From the list width of 130 follow 124 and 130 * 3 / 4 - 13 = 97 - 13 = 84. The configured
    // height of 97 is not used here.
    EXPECT_EQ(composed->GetWidth(), 130 - 6);
    EXPECT_EQ(composed->GetHeight(), 130 * 3 / 4 - 13);
    // Four cells, two by two, with a gap of 4 pixels: (124 - 4) / 2 = 60 wide and (84 - 4) / 2 =
    // 40 high. The centres tested below are (94, 20), (30, 64) and (94, 64), and (30, 20) for the
    // cell with the picture.
    const int cellWidth = (composed->GetWidth() - 4) / 2;
    const int cellHeight = (composed->GetHeight() - 4) / 2;
    // The other cells' centres show the background; the first one shows the picture.
    for (const auto& [x, y] : {std::pair{4 + cellWidth + cellWidth / 2, cellHeight / 2},
                               std::pair{cellWidth / 2, 4 + cellHeight + cellHeight / 2},
                               std::pair{4 + cellWidth + cellWidth / 2, 4 + cellHeight + cellHeight / 2}})
        EXPECT_EQ(PixelAt(composed, x, y), GradientAt(y, composed->GetHeight())) << x << "," << y;
    EXPECT_NE(PixelAt(composed, cellWidth / 2, cellHeight / 2), GradientAt(cellHeight / 2, composed->GetHeight()));

    EXPECT_FALSE(MakeFolderThumbnail(params, m_data->GetDirEntryFromPathString(u"/", {})).IsValid())
        << "a root gets no composed thumbnail";
    // A null entry gives an invalid picture as well, so callers have to test IsValid before they
    // use the result.
    EXPECT_FALSE(MakeFolderThumbnail(params, DirEntryRefCountPtr()).IsValid());

    // A scan hands the composed thumbnail to the cache under the folder.
    Scan({Entry("album")});
    ASSERT_EQ(m_store.sizes.count(u"album"), 1u);
    // The same 124 by 84 as from the direct call, so the scan stores the composition without
    // scaling it again.
    EXPECT_EQ(m_store.sizes[u"album"], (std::pair<int, int>{124, 84}));
}

// The catalogue keeps a thumbnail only under a picture's row, so a picture (or folder) seen for the
// first time must have its record written before its thumbnail is handed over, or the stored
// thumbnail is lost and every later start decodes the picture again.
TEST_F(BrowseEntryTest, ANewEntrysRecordIsWrittenBeforeItsThumbnailIsStored)
{
    WriteTestJpeg(m_dir.path() / "new.jpg", 200, 150);
    fs::create_directory(m_dir.path() / "album");
    WriteTestJpeg(m_dir.path() / "album" / "inside.jpg", 200, 150);
    m_scan.folderThumbnails = 1;
    struct Case {
        const char* name;
        const char* file;
        bool wantsLarge;
        std::uint16_t answer;
    };
    // 0x03 is the answer for an entry without a record and 0x01 for one whose record is out of
    // date; the order has to hold for both, and for pictures and folders alike.
    const Case cases[] = {
        {"a new picture's list thumbnail", "new.jpg", false, 0x03},
        {"a new picture's display thumbnails", "new.jpg", true, 0x03},
        {"a changed picture's list thumbnail", "new.jpg", false, 0x01},
        {"a new folder's composed thumbnail", "album", false, 0x03},
    };
    for (const Case& c : cases) {
        const std::u16string name = orquil::text::Utf8ToUtf16(c.file);
        {
            std::lock_guard guard(m_data->catalog.lock);
            m_data->catalog.updated.clear();
            m_data->catalog.scanAnswer = c.answer;
        }
        m_data->wantsLarge = c.wantsLarge;
        m_store.sizes.clear();
        int stores = 0;
        bool recordFirst = true;
        // Called by the store as a thumbnail arrives, which is the moment at which the order can
        // be seen. After the scan both would be present, whichever came first.
        m_store.beforeStore = [&](const DirEntryRefCountPtr& entry) {
            // Other entries may pass through the store too, such as pictures inside the album;
            // they do not count here.
            if (entry->GetName() != name)
                return;
            ++stores;
            const std::vector<std::u16string> written = Updated();
            // The flag can only fall, so a later store in the right order does not hide an earlier
            // one in the wrong order. Written twice is as wrong as not written, hence the
            // comparison with 1.
            recordFirst = recordFirst && std::count(written.begin(), written.end(), name) == 1;
        };
        Scan({Entry(c.file)});
        // The hook refers to variables of this pass of the loop and must be removed before they go
        // out of scope.
        m_store.beforeStore = nullptr;
        EXPECT_EQ(stores, 1) << c.name;
        EXPECT_TRUE(recordFirst) << c.name << ": the thumbnail came before the record";
        EXPECT_EQ(m_store.sizes.count(name), 1u) << c.name;
        const std::vector<std::u16string> written = Updated();
        EXPECT_EQ(std::count(written.begin(), written.end(), name), 1) << c.name;
    }
}

TEST_F(BrowseEntryTest, SampleTiffFilesScanToThumbnails)
{
    const fs::path samples = FixturesDir() / "outside-decoders";
    // The samples are optional; without them the test is reported as skipped and not as passed.
    if (FixturesDir().empty() || !fs::exists(samples / "lab.tif"))
        GTEST_SKIP() << "no sample files";
    for (const char* name : {"lab.tif", "g4_orientation_6.tif"}) {
        DirEntryRefCountPtr entry = m_data->GetDirEntryFromPathString(
            orquil::text::Utf8ToUtf16((samples / name).string()), {});
        ASSERT_FALSE(entry.IsNull()) << name;
        m_store.sizes.clear();
        m_store.failed.clear();
        Scan({entry});
        const std::u16string key = orquil::text::Utf8ToUtf16(name);
        // The sum must be exactly 1: a file with neither a thumbnail nor a mark was lost by the
        // scan, and one with both was reported twice.
        EXPECT_EQ(m_store.sizes.count(key) + m_store.failed.count(key), 1u) << name << ": a thumbnail or a failed mark";
        if (m_store.sizes.count(key)) {
            EXPECT_LE(m_store.sizes[key].first, 130) << name;
            EXPECT_LE(m_store.sizes[key].second, 97) << name;
        }
    }
}

TEST_F(BrowseEntryTest, FolderBrowsesReadCatalogueSortFieldsAndRegroupingSortsTheList)
{
    for (const char* name : {"b.jpg", "c.jpg", "a.jpg"})
        WriteTestJpeg(m_dir.path() / name, 32, 24);
    struct Case {
        const char* name;
        METADATA_TAG sortField;
        METADATA_TAG groupField;
        std::size_t refreshes;
        std::uint64_t bits;
    };
    // Field 8 comes from the file system and needs no catalogue read. A catalogue field needs one
    // read, whether it is used for sorting or for grouping.
    const Case cases[] = {
        {"file-system sort: no catalogue read", 8, -1, 0, 0},
        {"catalogue sort field", 17, -1, 1, kFieldAuthor | 0x200000},
        {"catalogue group field", 8, 21, 1, kFieldRating | 0x200000},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard guard(m_data->catalog.lock);
            m_data->catalog.refreshes.clear();
        }
        CBrowseParam params;
        params.kind = kBrowseFolders;
        params.refresh = 1;
        // An empty name gives the path of the temporary folder itself.
        params.folders.Add(m_data->GetDirEntryFromPathString(Path(""), {}));
        params.fieldSelection.requestValues[2] = c.sortField;
        params.fieldSelection.requestValues[7] = c.groupField;
        HWND none = nullptr;
        ASSERT_EQ(m_manager->StartBrowse(params, &none), 1);
        // The browse runs on other threads, so this polls for up to 30 seconds; the limit just
        // ends a hung test, as the usual wait is far shorter.
        for (int i = 0; i < 3000 && m_manager->IsBusy(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The lock is held to the end of this pass, so the checks see one state, and it is free
        // again when the next pass clears the list.
        std::lock_guard guard(m_data->catalog.lock);
        ASSERT_EQ(m_data->catalog.refreshes.size(), c.refreshes) << c.name;
        if (c.refreshes) {
            EXPECT_EQ(m_data->catalog.refreshes[0], (std::pair<int, std::uint64_t>{3, c.bits})) << c.name;
        }
    }

    // The master list regrouped, sorted by name both ways.
    for (const bool descending : {false, true}) {
        // Works on the entries the last browse left in the manager, without a new scan, so this
        // part depends on the loop above having run.
        ASSERT_EQ(m_manager->RebuildGroups(kSortKeyFileName, descending ? 1 : 0, 0, 0, false, -1, 0, 0), 1);
        std::lock_guard guard(m_list.lock);
        ASSERT_NE(m_list.shown, nullptr);
        CDirRefTable ordered;
        // Flattens the groups into one table in the order shown, which lets the check ignore how
        // the entries are divided into groups.
        m_list.shown->CollectAllEntries(ordered);
        std::vector<std::u16string> names;
        for (const DirEntryRefCountPtr& entry : ordered)
            names.push_back(entry->GetName());
        const std::vector<std::u16string> ascending{u"a.jpg", u"b.jpg", u"c.jpg"};
        EXPECT_EQ(names, descending ? std::vector<std::u16string>(ascending.rbegin(), ascending.rend()) : ascending);
    }
}

#ifdef ID_DCRAW_PLUGIN_PATH
// A camera RAW sample (linked, never copied) shows its developed version when the scan asks for
// developed versions and one lies in the "[Developed]" folder beside it.
// Two starts of the program on a real catalogue: the scan of the first start stores the
// pictures' thumbnails under their new rows, so the second start decodes only the picture that
// changed in between.
TEST(BrowseCatalogueScanTest, ASecondStartDecodesOnlyThePictureThatChanged)
{
    EnsureCoreApp();
    EnsureThreadLib();
    DecoderPlugIns plugIns;
    ScopedTempDir dir;
    const fs::path folder = dir.path() / "volume" / "2024";
    fs::create_directories(folder);
    for (const char* name : {"kept.jpg", "changed.jpg"})
        WriteTestJpeg(folder / name, 400, 300);
    CScanParam scan;
    scan.thumbnails = 1;
    scan.thumbnailWidth = 130;
    scan.thumbnailHeight = 97;
    scan.largeThumbnailSize = 256;
    // One start: the folder gets its row as a browse gives it, then its pictures are scanned.
    const auto start = [&](orquil::browse::IListThumbnailStore* store, CDataManager& manager) {
        // The ASSERT macros return from the lambda and not from the test, so after a failure here
        // the checks below still run.
        DirEntryRefCountPtr folderEntry =
            manager.GetDirEntryFromPath(orquil::text::Utf8ToUtf16(folder.string()), {});
        ASSERT_FALSE(folderEntry.IsNull());
        // Asking for the id also creates the folder's row, and the pictures' rows need it as their
        // parent.
        ASSERT_GT(manager.GetBrowseCatalog()->GetCatalogFolderID(folderEntry), 0);
        CDirRefTable table;
        for (const char* name : {"kept.jpg", "changed.jpg"}) {
            DirEntryRefCountPtr entry =
                manager.GetDirEntryFromPath(orquil::text::Utf8ToUtf16((folder / name).string()), {});
            ASSERT_FALSE(entry.IsNull());
            // A listing gives its entries their file facts.
            FILETIME modified{};
            // Without the file's time the catalogue would have nothing to compare with its record,
            // and the second start could not tell the kept picture from the changed one.
            ASSERT_TRUE(entry->GetModifiedTime(modified, kReadFileOnly));
            table.Add(entry);
        }
        scan.thumbnailCache = store;
        ScanEntriesSynchronously(&manager, &scan, nullptr, table, false, {});
    };
    {
        // The block closes the first catalogue before the second one opens on the same directory.
        // The cache is declared after the catalogue whose manager it uses, and is therefore
        // destroyed before it.
        TestCatalogVolume catalog(dir.path());
        CThumbnailCache cache(&catalog.Manager());
        start(&cache, catalog.Manager());
        for (const char* name : {"kept.jpg", "changed.jpg"}) {
            CDIBPtr stored;
            EXPECT_TRUE(cache.GetStoredThumbnail(
                catalog.Manager().GetDirEntryFromPath(orquil::text::Utf8ToUtf16((folder / name).string()), {}),
                false, stored))
                << name << ": the first start's thumbnail is in the catalogue";
        }
    }
    // The new picture is upright where the old one was wide, so the size of its thumbnail shows
    // which version was decoded.
    WriteTestJpeg(folder / "changed.jpg", 300, 400);
    // The files are written moments apart and could share a time stamp; five seconds past the kept
    // picture's time makes the change visible.
    const auto later = fs::last_write_time(folder / "kept.jpg") + std::chrono::seconds(5);
    fs::last_write_time(folder / "changed.jpg", later);
    TestCatalogVolume catalog(dir.path());
    // Takes the place of the real cache in the second start, so that it lists exactly the pictures
    // decoded anew.
    RecordingThumbnailStore decoded;
    start(&decoded, catalog.Manager());
    EXPECT_EQ(decoded.sizes.count(u"kept.jpg"), 0u) << "an unchanged picture is decoded again";
    ASSERT_EQ(decoded.sizes.count(u"changed.jpg"), 1u) << "a changed picture keeps its old thumbnail";
    // 300 by 400 is limited by its height: 300 * 97 / 400 = 72.75, rounded to 73. The old picture
    // would have been 130 by 97 or close to it.
    EXPECT_EQ(decoded.sizes[u"changed.jpg"], (std::pair<int, int>{73, 97}));
}

TEST(BrowseRawTest, ARawPictureShowsItsDevelopedVersionWhenAsked)
{
    const fs::path sample = FixturesDir() / "camera-metadata" / "CanonRaw.cr2";
    if (FixturesDir().empty() || !fs::exists(sample))
        GTEST_SKIP() << "no sample files";
    EnsureCoreApp();
    EnsureThreadLib();
    SetBrowseResultCallbacks(nullptr);
    ScopedTempDir dir;
    fs::create_symlink(sample, dir.path() / "shot.cr2");
    fs::create_directory(dir.path() / "[Developed]");
    // The developed version carries the full name of the RAW file plus .jpg. Its sides are 2 to 1,
    // so it becomes 130 by 65, a shape that tells it apart from a thumbnail of the RAW file.
    WriteTestJpeg(dir.path() / "[Developed]" / "shot.cr2.jpg", 520, 260);
    DecoderPlugIns plugIns({ID_DCRAW_PLUGIN_PATH});
    {
        // The inner block destroys the data manager and its entries while the decoder plug-ins are
        // still loaded.
        TestBrowseDataManager data;
        data.catalog.scanAnswer = 0x03;
        RecordingThumbnailStore store;
        CScanParam scan;
        scan.thumbnails = 1;
        scan.thumbnailWidth = 130;
        scan.thumbnailHeight = 97;
        scan.thumbnailCache = &store;
        DirEntryRefCountPtr raw =
            data.GetDirEntryFromPathString(orquil::text::Utf8ToUtf16((dir.path() / "shot.cr2").string()), {});
        ASSERT_FALSE(raw.IsNull());
        ASSERT_TRUE(raw->IsImage()) << "the RAW decoder takes the file";
        // The same entry is scanned with the option on and then off, so the second pass also shows
        // that the choice is not remembered from the first.
        for (const int developed : {1, 0}) {
            scan.developedVersionOption = developed;
            store.sizes.clear();
            store.failed.clear();
            CDirRefTable table;
            table.Add(raw);
            ScanEntriesSynchronously(&data, &scan, nullptr, table, false, {});
            if (developed) {
                ASSERT_EQ(store.sizes.count(u"shot.cr2"), 1u);
                EXPECT_EQ(store.sizes[u"shot.cr2"], (std::pair<int, int>{130, 65})) << "from the developed JPEG";
            } else if (store.sizes.count(u"shot.cr2")) {
                // Whether the RAW file yields a thumbnail depends on the decoder and the sample,
                // so either result is accepted as long as it is not the developed picture.
                EXPECT_NE(store.sizes[u"shot.cr2"], (std::pair<int, int>{130, 65})) << "from the RAW file itself";
            } else {
                EXPECT_EQ(store.failed.count(u"shot.cr2"), 1u);
            }
        }
        // Needed before the block ends, since the catalogue is part of data and its work must not
        // outlive it.
        data.catalog.Join();
    }
}
#endif

// ---------------------------------------------------------------------------------------------
// The families' managers as the data manager reaches them.

// A catalogue that starts every query and never answers, so browses stay busy until cancelled.
class SilentCatalogData final : public orquil::browse::IBrowseDataManager {
public:
    class Silent final : public IBrowseCatalog {
    public:
        int StartAssetQuery(const AssetQuery&, AssetChunkCallback callback) override
        {
            std::lock_guard guard(lock);
            // The callback is kept and not called, so the browse that asked goes on waiting.
            // Reporting success matters: a failure would end the browse at once and the test would
            // find nothing busy.
            held.push_back(std::move(callback));
            return kCatalogSuccess;
        }
        int StartTextSearch(const std::u16string&, std::int32_t, const std::vector<std::int64_t>&,
                            AssetChunkCallback) override
        {
            return kCatalogFailure;
        }
        int GetCategoryAssets(std::int64_t, std::uint64_t, std::vector<AssetHit>&) override { return kCatalogFailure; }
        int GetTaggedAssets(std::uint64_t, std::vector<AssetHit>&) override { return kCatalogFailure; }
        // The remaining calls report failure, so a browse can get no result by another way than
        // the asset query.
        int GetScanInfo(const DirEntryRefCountPtr&, ScanInfoRequest&) override { return kCatalogFailure; }
        int UpdateAsset(const DirEntryRefCountPtr&) override { return kCatalogFailure; }
        std::int64_t GetCatalogFolderID(const DirEntryRefCountPtr&) override { return 0; }
        std::mutex lock;
        std::vector<AssetChunkCallback> held;
    };
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string&, const DirEntryRefCountPtr&) override
    {
        return {};
    }
    IBrowseCatalog* GetBrowseCatalog() override { return &silent; }
    Silent silent;
};

TEST(BrowseServiceTest, CancelsOneFamilyOrEveryFamilyAndWaitsForTheirThreads)
{
    EnsureCoreApp();
    EnsureThreadLib();
    SetBrowseResultCallbacks(nullptr);
    SilentCatalogData data;
    CBrowseAndScanManager first(&data);
    CBrowseAndScanManager second(&data);
    CBrowseAndScanService service;
    ASSERT_TRUE(service.Start());
    EXPECT_TRUE(service.AddFamilyManager(1, &first));
    EXPECT_TRUE(service.AddFamilyManager(2, &second));
    // Adding a manager again succeeds without a second entry, which is why the count below is 2
    // and not 3.
    EXPECT_TRUE(service.AddFamilyManager(2, &second)) << "added once";
    // 0 cannot name a family, because GetManagerCount and CancelFamilyJobs take it to mean every
    // family.
    EXPECT_FALSE(service.AddFamilyManager(0, &first));
    EXPECT_FALSE(service.AddFamilyManager(3, nullptr));
    EXPECT_EQ(service.GetManagerCount(0), 2);

    auto startBoth = [&]() {
        CBrowseParam params;
        params.kind = kBrowseCatalog;
        params.texts.push_back(u"x");
        HWND none = nullptr;
        ASSERT_EQ(first.StartBrowse(params, &none), 1);
        ASSERT_EQ(second.StartBrowse(params, &none), 1);
        // StartBrowse returns before the browse threads are under way, so this waits, for up to 30
        // seconds, until both managers are busy. Without it a cancel could come before there was
        // anything to stop.
        for (int i = 0; i < 6000 && !(first.IsBusy() && second.IsBusy()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    startBoth();
    // With true the call returns after the family's threads have ended, so IsBusy can be checked
    // straight away.
    service.CancelFamilyJobs(1, true);
    EXPECT_FALSE(first.IsBusy()) << "family 1 ended";
    EXPECT_TRUE(second.IsBusy()) << "family 2 still browses";
    service.CancelFamilyJobs(0, true);
    EXPECT_FALSE(second.IsBusy());

    // Also shows that a manager can browse again after its jobs were cancelled.
    startBoth();
    // Removal takes the manager from the service but leaves its browse running, so from here on
    // the test has to stop it.
    service.RemoveFamilyManager(&first);
    service.Shutdown();
    EXPECT_FALSE(second.IsBusy()) << "shut-down stops every family it holds";
    EXPECT_TRUE(first.IsBusy()) << "a removed family is left alone";
    EXPECT_FALSE(service.AddFamilyManager(1, &first)) << "no managers after shut-down";
    // Stops the browse that the service no longer knows, before the managers and the data they use
    // are destroyed at the end of the test.
    EXPECT_TRUE(first.CancelAllAndWait());
}

// ---------------------------------------------------------------------------------------------
// The data manager's browse service, icons and colour services.

TEST(DataManagerServices, HoldsTheFamiliesServiceIconsAndTheProfileResolver)
{
    EnsureCoreApp();
    CDataManager manager(u"", u"tag", 0);
    EXPECT_NE(dynamic_cast<CBrowseAndScanService*>(&manager.GetBrowseAndScanService()), nullptr);

    // The factory has to exist before Acquire is used. One picture serves all cases, since the
    // checks ask whether something is cached and not what it shows.
    CDIBFactory::CreateInstance();
    const CDIBPtr icon = CDIBFactory::Acquire()->GetDIB(16, 16, 24);
    struct Case {
        const char* extension;
        bool cached;
    };
    // An extension is taken with or without its dot. Icons for .exe and .ICO are not kept, since
    // such files can each have an icon of their own, and neither is one for an empty extension.
    for (const Case& c : {Case{".jpg", true}, Case{"png", true}, Case{".exe", false}, Case{".ICO", false},
                          Case{"", false}}) {
        const std::u16string extension = orquil::text::Utf8ToUtf16(c.extension);
        // A refused extension gives no sign here; that it was left out shows only when the icon is
        // asked for afterwards.
        manager.SetIconInCache(extension, true, icon);
        CDIBPtr large;
        CDIBPtr small;
        EXPECT_EQ(manager.GetIconFromCache(extension, true, large), c.cached) << c.extension;
        EXPECT_FALSE(manager.GetIconFromCache(extension, false, small)) << c.extension << ": the small cache is apart";
        // The index follows the same rule as the picture, so one expected value serves both
        // checks.
        manager.SetIconIndexInCache(extension, 5);
        int index = 0;
        EXPECT_EQ(manager.GetIconIndexFromCache(extension, index), c.cached) << c.extension;
    }

    // Until colour options are handed over there is no resolver, and the manager gives back the
    // number set here. Afterwards the state comes from the resolver, so the 7 is gone and 0 is
    // returned.
    manager.SetProfileResolverState(7);
    EXPECT_EQ(manager.GetProfileResolver(), nullptr);
    EXPECT_EQ(manager.GetProfileResolverState(), 7) << "no resolver yet";
    manager.SetColorManagementOptions(ColorOptionsRef());
    CImageProfileResolver* resolver = manager.GetProfileResolver();
    ASSERT_NE(resolver, nullptr);
    EXPECT_EQ(manager.GetProfileResolverState(), 0) << "without colour management the signature is 0";
    manager.SetColorManagementOptions(ColorOptionsRef());
    // The pointer stays the same across hand-overs, so code that has kept it can go on using it.
    EXPECT_EQ(manager.GetProfileResolver(), resolver) << "later hand-overs refresh the same resolver";
}

} // namespace
} // namespace orquil::test
