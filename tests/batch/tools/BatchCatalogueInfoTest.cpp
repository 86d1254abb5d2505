// What the catalogue knows of a picture reaching the batch tools' outputs: a new file beside its
// source takes the source's rating and caption when asked, and a file written over its source
// keeps them or, when not asked, loses them. A tool writing over its source keeps the original
// first when the user keeps originals, and the catalogue then marks the file as edited.

#include "batch/tools/BatchCatalogueInfo.h"
#include "batch/tools/CBatchRename.h"
#include "batch/tools/CBatchResize.h"
#include "batch/tools/CBatchRotate.h"
#include "batch/tools/CBatchTimeStamp.h"
#include "batch/tools/CImageOperationHelper.h"
#include "filemodel/data/DataCallbacks.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/COriginalsController.h"
#include "imageio/SaverDocument.h"
#include "imageio/EncodeParams.h"
#include "imageio/Image.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/batch/tools/ToolTestSupport.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"
#include "platform/base/TimeConv.h"
#include "metadata/MetadataValue.h"

namespace {

/// Entries through the catalogue's data manager, as the frames give them.
class CataloguedHost : public batchtest::QuietToolHost {
public:
    // The manager is held by reference and must outlive the host. Here it belongs to the fixture's
    // volume, while the hosts are locals of the test bodies.
    explicit CataloguedHost(CDataManager& data) : m_data(data) {}
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        // The tools get their entries from the same manager that InfoAt asks, so what a tool
        // records is what the checks read.
        return m_data.GetDirEntryFromPathString(path, {});
    }

private:
    CDataManager& m_data;
};

// Gives each test a catalogue volume of its own with one catalogued picture folder. A test adds
// pictures with AddRated, runs a tool or helper on them and reads the outcome back by path with
// InfoAt, not from an entry it held before the run.
class BatchCatalogueInfoTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the volume below is made inside its Folder().
        BatchFileTest::SetUp();
        volume = std::make_unique<orquil::test::TestCatalogVolume>(Folder());
        pictures = Folder() / "volume" / "pics";
        std::filesystem::create_directories(pictures);
        // The directory is created on disk before the manager is asked for its entry. AddRated
        // hands this entry along when it looks up a new picture, so it must be valid before any
        // test body runs.
        folder = Data().GetDirEntryFromPath(pictures.u16string(), {});
        ASSERT_FALSE(folder.IsNull());
        std::int64_t folderId = 0;
        ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
    }

    /// A catalogued JPEG with a rating and a caption.
    DirEntryRefCountPtr AddRated(const char* name, int width = 40, int height = 20)
    {
        const auto path = pictures / name;
        EXPECT_TRUE(WriteImage(path, batchtest::kJpg, width, height));
        const DirEntryRefCountPtr entry = Data().GetDirEntryFromPath(path.u16string(), folder);
        EXPECT_FALSE(entry.IsNull());
        // The returned ID is dropped; the call is made for its effect on the catalogue, before the
        // record is read and written below.
        entry->GetAssetID(2);
        EntryDatabaseInfo info;
        // The record is read, changed in two members and written back, so its other members keep
        // what the catalogue held.
        EXPECT_TRUE(ReadDatabaseInfo(entry, info, TreeManagersOf(entry)));
        info.rating = 4;
        info.caption = u"Harbour at dusk";
        EXPECT_TRUE(WriteDatabaseInfo(entry, info, TreeManagersOf(entry)));
        return entry;
    }

    // Looks the entry up anew, so it shows what the catalogue holds for that path now. Without an
    // entry it returns the information as constructed and reports no failure, so a test expecting
    // a rating of 0 should check by other means that the file is there, as the resize test does
    // with the width.
    EntryDatabaseInfo InfoAt(const std::filesystem::path& path)
    {
        const DirEntryRefCountPtr entry = Data().GetDirEntryFromPathString(path.u16string(), {});
        EntryDatabaseInfo info;
        if (entry)
            ReadDatabaseInfo(entry, info, TreeManagersOf(entry));
        return info;
    }

    // Usable only once SetUp has made the volume.
    CDataManager& Data() { return volume->Manager(); }

    // The catalogue outlives the entries over it.
    std::unique_ptr<orquil::test::TestCatalogVolume> volume;
    std::filesystem::path pictures;
    // Members are destroyed in reverse order, so this entry is released before the volume; moving
    // it above the volume would turn that round.
    DirEntryRefCountPtr folder;
};

TEST_F(BatchCatalogueInfoTest, ResizedFilesCarryTheCatalogueInformationAsAsked)
{
    struct Case {
        const char* name;
        int output;
        int keep;
        const char* written; ///< the output's name
        int rating;
        const char16_t* caption;
    };
    // Both output places run with and without keeping. Every source starts with a rating of 4 and
    // a caption, so 0 and an empty caption in the replacing row show that the old information was
    // removed, not merely left uncopied.
    const Case cases[] = {
        {"a.jpg", CBatchResize::BESIDE_SOURCE, 1, "a_resized.jpg", 4, u"Harbour at dusk"},
        {"b.jpg", CBatchResize::BESIDE_SOURCE, 0, "b_resized.jpg", 0, u""},
        {"c.jpg", CBatchResize::REPLACE_SOURCE, 1, "c.jpg", 4, u"Harbour at dusk"},
        {"d.jpg", CBatchResize::REPLACE_SOURCE, 0, "d.jpg", 0, u""},
    };
    CataloguedHost host(Data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New tables for each case keep index 0 pointing at the picture just added.
        CDirRefTable entries, changed, added, removed;
        entries.Add(AddRated(c.name));
        CBatchResize tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&entries);
        tool.mode = CBatchResize::PERCENT;
        tool.percent = 50;
        tool.output = c.output;
        tool.keepCatalogueInfo = c.keep;
        ASSERT_TRUE(tool.ProcessFile(0));
        // The source is 40 wide, so 50 percent gives 20. In the replacing cases this also shows
        // that the file at the old path is the resized one.
        EXPECT_EQ(Read(pictures / c.written).width, 20);
        const EntryDatabaseInfo info = InfoAt(pictures / c.written);
        EXPECT_EQ(info.rating, c.rating);
        EXPECT_EQ(info.caption, c.caption);
        // When the source is replaced, both names mean the same file and there is no separate
        // source left to check.
        if (c.output == CBatchResize::BESIDE_SOURCE) {
            EXPECT_EQ(InfoAt(pictures / c.name).rating, 4) << "the source keeps its own";
        }
    }
}

// The carry-over after a write, called directly: a copy takes the saved information only when
// asked and given, a file written over its source without it loses the source's, and nothing
// happens without a data manager or an entry for the target.
TEST_F(BatchCatalogueInfoTest, TheCarryOverAfterAWriteFollowsItsFlags)
{
    struct Case {
        const char* target; // empty: the source itself
        bool carryOver;
        bool withSaved;
        bool withData;
        int targetRating;
        int sourceRating;
    };
    // Each source starts at 4. Where the target is empty, source and target are one file, so both
    // ratings must agree. The fourth and the last row differ only in the data manager: with it the
    // rating is lost, without it the 4 stays because nothing is touched.
    const Case cases[] = {
        {"copy1.jpg", true, true, true, 4, 4},
        {"copy2.jpg", true, false, true, 0, 4},
        {"copy3.jpg", false, true, true, 0, 4},
        {"", false, false, true, 0, 0},
        {"", true, true, true, 4, 4},
        {"", false, false, false, 4, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // A new source for each case keeps a rating lost in one row from affecting the next.
        const std::string name = "src" + std::to_string(n++) + ".jpg";
        const DirEntryRefCountPtr source = AddRated(name.c_str());
        EntryDatabaseInfo saved;
        ASSERT_TRUE(ReadDatabaseInfo(source, saved, TreeManagersOf(source)));
        const std::filesystem::path target = *c.target ? pictures / c.target : pictures / name;
        if (*c.target) {
            // The copy is written directly, not by a tool, so it has no rating until the call
            // below gives it one.
            ASSERT_TRUE(WriteImage(target, batchtest::kJpg, 20, 10));
        }
        // The saved information was read before the call in every case; a null pointer stands for
        // a caller that has none to pass on.
        CImageOperationHelper::CarryOverCatalogueInfo(source, target.u16string(), c.withSaved ? &saved : nullptr,
                                                      c.carryOver, false, c.withData ? &Data() : nullptr);
        EXPECT_EQ(InfoAt(target).rating, c.targetRating);
        EXPECT_EQ(InfoAt(pictures / name).rating, c.sourceRating);
    }
}

// A written file's entry goes into the new or the replaced list, as a file of that name was there.
TEST_F(BatchCatalogueInfoTest, AWrittenFileIsListedAsNewOrReplaced)
{
    const DirEntryRefCountPtr source = AddRated("pages.jpg");
    Image document(source->GetPath().c_str(), 0);
    // Open and SetCurrentPage report success with 0, whereas Decode reports it with true, hence
    // the different checks.
    ASSERT_EQ(document.Open(), 0);
    ImageDecodeRequest decode = WholePageRequest();
    decode.bitsPerPixel = 24;
    ASSERT_EQ(document.SetCurrentPage(0), 0);
    ASSERT_TRUE(document.Decode(decode));
    // The decoded page is kept here and serves both passes below, so the source is decoded only
    // once.
    const CDIBPtr pixels = document.GetPageDIB(0);
    ASSERT_TRUE(pixels.IsValid());
    // The order matters: the first pass creates written.jpg and the second finds it there. Nothing
    // removes the file in between.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        CDirRefTable replaced, added;
        ProcessedImageWrite request;
        request.sourcePath = source->GetPath();
        request.targetPath = (pictures / "written.jpg").u16string();
        request.source = &document;
        request.writeMetadata = false;
        // The provider gives the same page for any index. It captures pixels by reference, which
        // is sound because pixels outlives the request.
        request.pageProvider = [&pixels](int) { return pixels; };
        request.data = &Data();
        request.replacedEntries = &replaced;
        request.newEntries = &added;
        const ProcessedImageWriteResult result = CImageOperationHelper::WriteProcessedImage(request);
        ASSERT_TRUE(result.written);
        EXPECT_EQ(result.targetExisted, existed);
        // The entry goes into exactly one of the two lists, so a caller that handles both never
        // treats a file twice.
        EXPECT_EQ(replaced.GetCount(), existed ? 1 : 0);
        EXPECT_EQ(added.GetCount(), existed ? 0 : 1);
        const CDirRefTable& listed = existed ? replaced : added;
        // The guard keeps a wrong count, already reported above, from leading to an access to a
        // missing element.
        if (listed.GetCount() == 1) {
            EXPECT_EQ(listed.GetAt(0)->GetPath(), request.targetPath);
        }
    }
}

// A file written anew is scanned at once: the catalogue holds its new size.
TEST_F(BatchCatalogueInfoTest, ARefreshedFileShowsWhatWasWritten)
{
    const DirEntryRefCountPtr entry = AddRated("grown.jpg", 40, 20);
    std::int32_t width = 0;
    // The old width is read first so that the catalogue has 40 on record; otherwise the 80 below
    // could come from a first scan instead of the refresh.
    ASSERT_TRUE(entry->GetAsset()->GetWidth(width, 0));
    ASSERT_EQ(width, 40);
    // The file is replaced without telling the catalogue, so only the refresh can bring in the new
    // size.
    ASSERT_TRUE(WriteImage(pictures / "grown.jpg", batchtest::kJpg, 80, 40));
    CImageOperationHelper::RefreshWrittenFile((pictures / "grown.jpg").u16string(), &Data(), nullptr);
    const DirEntryRefCountPtr again = Data().GetDirEntryFromPathString((pictures / "grown.jpg").u16string(), {});
    ASSERT_FALSE(again.IsNull());
    // kReadRecordOnly asks for the width on record, so the test does not pass merely because this
    // query looks into the file again.
    EXPECT_TRUE(again->GetAsset()->GetWidth(width, kReadRecordOnly));
    EXPECT_EQ(width, 80);
    // A path without an entry changes nothing and stops quietly.
    CImageOperationHelper::RefreshWrittenFile((pictures / "absent" / "none.jpg").u16string(), &Data(), nullptr);
    // Without a data manager there is no catalogue to refresh, and the call has to return without
    // using the null pointer.
    CImageOperationHelper::RefreshWrittenFile((pictures / "grown.jpg").u16string(), nullptr, nullptr);
}

// A file found to hold no colour profile may hold one once a tool has written it (a profile
// conversion embeds one): the refresh forgets what was found, so the views ask the file again.
TEST_F(BatchCatalogueInfoTest, AWrittenFileIsAskedForItsColourProfileAgain)
{
    const auto path = pictures / "plain.jpg";
    ASSERT_TRUE(WriteImage(path, batchtest::kJpg, 40, 20));
    // The entry has to exist, because the refresh stops early for a path without one and would
    // then forget nothing.
    ASSERT_FALSE(Data().GetDirEntryFromPath(path.u16string(), {}).IsNull());
    const std::u16string cache = (Folder() / "profiles").u16string() + u"/";
    const std::unique_ptr<ISaverDocument> document = OpenImageSaverDocument(path.u16string());
    ASSERT_NE(document, nullptr);
    // This query is also the set-up: it stores the finding that the file has no profile, which the
    // refresh must then clear.
    ASSERT_TRUE(GetImageColorProfile(cache, document.get(), nullptr).empty()) << "no profile: remembered";
    CImageOperationHelper::RefreshWrittenFile(path.u16string(), &Data(), nullptr);
    // False means there was nothing left to delete, so the remembered finding had already gone.
    EXPECT_FALSE(DeleteCachedProfile(cache, path.u16string(), false)) << "forgotten by the refresh";
}

TEST(ImageOperationHelper, TheScanBoxFollowsTheThumbnailAspect)
{
    // The aspect picks the orientation, not the exact shape. 130 / 1.25 would be 104, yet the
    // short side is 97 in both boxes, which is three quarters of 130, or 97.5, cut to a whole
    // number.
    const SIZE portrait = CImageOperationHelper::ThumbnailBox(130, 1.25f);
    const SIZE landscape = CImageOperationHelper::ThumbnailBox(130, 0.75f);
    EXPECT_EQ(portrait.cx, 97);
    EXPECT_EQ(portrait.cy, 130);
    EXPECT_EQ(landscape.cx, 130);
    EXPECT_EQ(landscape.cy, 97);
}

TEST(ImageOperationHelper, TheColourSpaceFixDropsEveryInteroperabilityItem)
{
    // The directory first, so that the chain's head goes too.
    ExifMetadataItem* chain = MakeExifShort(40965, 0);
    ExifMetadataItem* tail = chain;
    // Each new item is linked behind the tail and becomes the tail. The chain is then 40965, 274,
    // 49153, 40961, 49154, so the items to drop stand at its head, in its middle and at its end,
    // and each way of unlinking is exercised.
    for (const std::uint16_t tag : {std::uint16_t{274}, std::uint16_t{49153}, std::uint16_t{40961}, std::uint16_t{49154}})
        tail = tail->next = MakeExifShort(tag, 1);
    CMetadataList* list = CMetadataList::Create();
    CExifMetadataItem* item = CExifMetadataItem::Create(chain);
    list->AddItem(item);
    // The list holds a reference of its own, so the creator's is given up at once; the list's
    // release at the end lets go of the item.
    item->Release();
    CImageOperationHelper::DropInteroperability(list);
    std::vector<std::uint16_t> tags;
    // The chain is fetched from the list again, because its old head was dropped and the pointer
    // from above must not be followed any more. The kept items stay in their order.
    for (const ExifMetadataItem* field = GetExifChain(list); field != nullptr; field = field->next)
        tags.push_back(field->tag);
    EXPECT_EQ(tags, (std::vector<std::uint16_t>{274, 40961}));
    list->Release();
}

TEST_F(BatchCatalogueInfoTest, RenamedFilesKeepTheirCatalogueRecordsThroughSwapsAndPuttingBack)
{
    CataloguedHost host(Data());
    CDirRefTable entries, changed, added, removed;
    // b.jpg is rated 2 and a.jpg 1; the batch swaps their names.
    for (const char* name : {"b.jpg", "a.jpg"}) {
        const DirEntryRefCountPtr entry = AddRated(name);
        EntryDatabaseInfo info;
        ASSERT_TRUE(ReadDatabaseInfo(entry, info, TreeManagersOf(entry)));
        // AddRated gives both files a 4, so different ratings are needed to tell after the swap
        // which record went where.
        info.rating = name[0] == 'b' ? 2 : 1;
        ASSERT_TRUE(WriteDatabaseInfo(entry, info, TreeManagersOf(entry)));
        entries.Add(entry);
    }
    CBatchRename swap(&host, &changed, &added, &removed, u"help.chm");
    swap.SetEntries(&entries);
    // Counting in letters from 0 turns # into a, then b. The entries are b.jpg and a.jpg in that
    // order, so each file gets the other's name, and both target names are still taken when the
    // run starts.
    swap.nameTemplate = u"#";
    swap.useLetters = 1;
    swap.startNumber = 0;
    swap.caseMode = 3;
    ASSERT_EQ(swap.RenameFiles(), CBatchRename::RENAME_OK);
    EXPECT_EQ(InfoAt(pictures / "a.jpg").rating, 2) << "the record went with the file";
    EXPECT_EQ(InfoAt(pictures / "b.jpg").rating, 1);

    // A run that fails puts the names back, and the records with them.
    CDirRefTable again;
    // The entries are looked up again by their new names, since the swap has changed which file
    // each name stands for.
    again.Add(Data().GetDirEntryFromPathString((pictures / "a.jpg").u16string(), {}));
    again.Add(Data().GetDirEntryFromPathString((pictures / "b.jpg").u16string(), {}));
    CBatchRename failing(&host, &changed, &added, &removed, u"help.chm");
    failing.SetEntries(&again);
    failing.nameTemplate = u"new_#";
    failing.startNumber = 1;
    int calls = 0;
    // Only the fourth call fails. Later calls reach the real rename, which the tool needs for
    // putting the names back; refusing every call from the fourth on would block that too.
    failing.SetRenameFunction([&calls](const std::string& from, const std::string& to) {
        // Two moves to temporary names, the first final name, then the second fails.
        if (++calls == 4)
            return -1;
        return ::rename(from.c_str(), to.c_str());
    });
    EXPECT_EQ(failing.RenameFiles(), CBatchRename::RENAME_FAILED);
    EXPECT_EQ(InfoAt(pictures / "a.jpg").rating, 2);
    EXPECT_EQ(InfoAt(pictures / "b.jpg").rating, 1);
    // The third move had already made new_1.jpg, so its absence shows that a finished rename was
    // undone as well.
    EXPECT_FALSE(std::filesystem::exists(pictures / "new_1.jpg"));
}

TEST_F(BatchCatalogueInfoTest, TheDateTakenAndTheCatalogueDateAreSetAndShifted)
{
    CataloguedHost host(Data());
    CDirRefTable entries, changed, added, removed;
    AddRated("taken.jpg");
    entries.Add(Data().GetDirEntryFromPathString((pictures / "taken.jpg").u16string(), {}));
    // 2024-05-06 07:08:09 local, as FILETIME ticks.
    SYSTEMTIME wall{};
    wall.wYear = 2024;
    wall.wMonth = 5;
    wall.wDay = 6;
    wall.wHour = 7;
    wall.wMinute = 8;
    wall.wSecond = 9;
    FILETIME fixed{};
    // The conversion applies no time zone, so the ticks stand for the wall-clock time as written
    // above.
    ASSERT_TRUE(SystemTimeToFileTime(&wall, &fixed));
    // A FILETIME holds its 64 bits in two halves, which are joined here so that ticks can be added
    // and compared as one number.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(fixed.dwHighDateTime) << 32) | fixed.dwLowDateTime;
    // Joins the two halves as above. The date starts at zero, so one that cannot be read fails the
    // comparison instead of passing by chance.
    const auto takenInFile = [&] {
        // A fresh catalogue-less read of the file itself.
        FILETIME date{};
        const DirEntryRefCountPtr entry = Data().GetDirEntryFromPathString((pictures / "taken.jpg").u16string(), {});
        entry->GetExifDate(date, kReadFileOnly);
        return (static_cast<std::uint64_t>(date.dwHighDateTime) << 32) | date.dwLowDateTime;
    };
    // Reads the catalogue's own date, which is checked apart from the one in the file because each
    // target of the tool sets a different one.
    const auto catalogueDate = [&] {
        FILETIME date{};
        const DirEntryRefCountPtr entry = Data().GetDirEntryFromPathString((pictures / "taken.jpg").u16string(), {});
        entry->GetAssetOrNull()->GetDatabaseDate(date, 0);
        return (static_cast<std::uint64_t>(date.dwHighDateTime) << 32) | date.dwLowDateTime;
    };
    struct Case {
        int target, mode;
        std::uint64_t expected;
    };
    // The rows build on each other: a SHIFT moves the date that the FIXED row before it has set,
    // so their order must stay. One hour is 3600 seconds of 10,000,000 ticks each, or
    // 36,000,000,000.
    const Case cases[] = {
        {CBatchTimeStamp::DATE_TAKEN, CBatchTimeStamp::FIXED, ticks},
        {CBatchTimeStamp::DATE_TAKEN, CBatchTimeStamp::SHIFT, ticks + 36'000'000'000ULL}, // one hour later
        {CBatchTimeStamp::CATALOGUE, CBatchTimeStamp::FIXED, ticks},
        {CBatchTimeStamp::CATALOGUE, CBatchTimeStamp::SHIFT, ticks + 36'000'000'000ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target * 10 + c.mode);
        CBatchTimeStamp tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&entries);
        tool.target = c.target;
        tool.mode = c.mode;
        tool.fixedDate = ticks;
        // The hour is set for every row, but the FIXED rows still expect the bare ticks, so a
        // fixed date must ignore it. With earlier at 0 the shift goes forward.
        tool.hours = 1;
        tool.minutes = 0;
        tool.seconds = 0;
        tool.earlier = 0;
        ASSERT_TRUE(tool.Process({}));
        EXPECT_TRUE(tool.GetErrorList().empty())
            << orquil::text::Utf16ToUtf8(tool.GetErrorList().empty() ? u"" : tool.GetErrorList().front());
        EXPECT_EQ(c.target == CBatchTimeStamp::DATE_TAKEN ? takenInFile() : catalogueDate(), c.expected);
        if (c.target == CBatchTimeStamp::DATE_TAKEN) {
            // The digitised date follows the date taken.
            const DirEntryRefCountPtr entry =
                Data().GetDirEntryFromPathString((pictures / "taken.jpg").u16string(), {});
            MetadataValue digitized;
            std::int64_t value = 0;
            EXPECT_TRUE(entry->GetMetadata(84, digitized, 0, true) && digitized.GetInt64(value));
            EXPECT_EQ(static_cast<std::uint64_t>(value), c.expected);
        }
    }
}

// The callback below captures nothing and reads this at each call, so a case can change the user's
// choice after the callbacks have been set.
int g_keepOriginals = 0;

TEST_F(BatchCatalogueInfoTest, WritingOverTheSourceKeepsTheOriginalWhenTheUserKeepsOriginals)
{
    // The braces leave every callback not assigned below null.
    DataManagerAppCallbacks callbacks{};
    callbacks.PrepareCatalogNotifications = [] { return 1; };
    callbacks.GetSaveOriginals = [] { return g_keepOriginals; };
    SetDataManagerAppCallbacks(&callbacks);
    CataloguedHost host(Data());
    struct Case {
        const char* name;
        bool rotate;
        int keep;
    };
    // Both tools run with and without keeping originals. Each case has a file name of its own, so
    // an original kept in one cannot be taken for that of another.
    const Case cases[] = {{"r1.jpg", false, 1}, {"r0.jpg", false, 0}, {"t1.jpg", true, 1}, {"t0.jpg", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_keepOriginals = c.keep;
        CDirRefTable entries, changed, added, removed;
        // Whole 16-pixel blocks, so the turn is lossless.
        const DirEntryRefCountPtr entry = AddRated(c.name, 32, 16);
        entries.Add(entry);
        // The bytes are read before the tool runs, as they serve twice: the written file must
        // differ from them and the kept original must equal them.
        const std::string before = orquil::test::ReadFile(pictures / c.name);
        bool written = false;
        if (c.rotate) {
            CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
            tool.SetEntries(&entries);
            tool.operation = CBatchRotate::TURN_RIGHT;
            tool.outputMode = CBatchRotate::REPLACE_ORIGINAL;
            written = tool.ProcessFile(0);
        } else {
            CBatchResize tool(&host, &changed, &added, &removed, u"help.chm");
            tool.SetEntries(&entries);
            tool.mode = CBatchResize::PERCENT;
            tool.percent = 50;
            tool.output = CBatchResize::REPLACE_SOURCE;
            written = tool.ProcessFile(0);
        }
        ASSERT_TRUE(written);
        EXPECT_NE(orquil::test::ReadFile(pictures / c.name), before) << "the file itself changed";
        // The place of the original is derived from the picture's own path, so it can be asked for
        // whether or not a file was kept there.
        const std::filesystem::path original(GetOriginalsPath((pictures / c.name).u16string()));
        EXPECT_EQ(std::filesystem::exists(original), c.keep != 0);
        if (c.keep) {
            EXPECT_EQ(orquil::test::ReadFile(original), before) << "the original as it was";
        }
        // The catalogue marks the file as edited, with an original to go back to, exactly when
        // one was kept.
        const DirEntryRefCountPtr now = Data().GetDirEntryFromPathString((pictures / c.name).u16string(), {});
        ASSERT_FALSE(now.IsNull());
        bool edited = false;
        ASSERT_TRUE(now->GetAsset()->IsImageEdited(edited, kReadReloadCatalog));
        EXPECT_EQ(edited, c.keep != 0);
    }
    // The callbacks are taken back so that later tests do not run with this test's choice about
    // originals.
    SetDataManagerAppCallbacks(nullptr);
}

} // namespace
