// The calendar over a catalogue filled the program's way: the data manager gives each file its
// catalogue file type, and the calendar's image and media counts find the pictures only when that
// type belongs to an asset type (a video to media where the media plug-in is built). A file no
// plug-in reads belongs to none and is left out.

#include "browser/calendar/CCatalogCalendarSource.h"
#include "browser/calendar/CalendarRange.h"
#include "catalog/interface/CDBAssetRec.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#ifdef ZELSTD_PLUGIN_PATH

namespace {

using orquil::test::ScopedTempDir;

// Fills a temporary catalogue with four assets dated in May 2013 and asks the calendar source
// which days hold records under different type filters. This helper reduces the source's counts
// for the month to day numbers, in the order the source returns them. Each asset points to a file
// type by the id that the data manager's lookup gave, so the filters work on those ids and not on
// file names. The whole run is done once per starting state of the catalogue.
std::vector<int> DaysOfMay2013(CCatalogCalendarSource& source, bool fixedTypes)
{
    std::vector<CDBDateCountRec> records;
    EXPECT_TRUE(source.GetDateCount(kCatalogDateTag, fixedTypes, ToCatalogTime({2013, 5, 1, 0, 0, 0}),
                                    ToCatalogTime({2013, 5, 31, 23, 59, 59}), 2, records));
    std::vector<int> days;
    for (const CDBDateCountRec& r : records)
        days.push_back(FromCatalogTime(r.Date.ToFileTime()).m_day);
    return days;
}

TEST(CalendarAssetTypes, PicturesCataloguedByTheDataManagerAreCountedAsImages)
{
#ifdef MEDIA_PLUGIN_PATH
    // The plug-ins are set up before the first lookup and stay until the test ends, because they
    // decide which asset type a file type gets.
    orquil::test::DecoderPlugIns plugIns({MEDIA_PLUGIN_PATH});
    const bool withMedia = true;
#else
    orquil::test::DecoderPlugIns plugIns;
    const bool withMedia = false;
#endif
    const struct {
        const char* name;
        // A catalogue of an earlier start already holds the JPEG file type, in no asset type.
        bool typeAlreadyThere;
    } cases[] = {{"a new catalogue", false}, {"a catalogue holding the type without its kind", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the volume that lives in it, so the directory outlasts the volume.
        ScopedTempDir dir;
        orquil::test::TestCatalogVolume volume(dir.path());
        CDataManager& data = volume.Manager();
        CCatalogAccess* gateway = data.GetCatalogGateway();
        ASSERT_NE(gateway, nullptr);
        std::int64_t before = 0;
        if (c.typeAlreadyThere) {
            // Goes straight to the gateway, past the data manager, which is why this type has no
            // asset type yet.
            ASSERT_NE(before = gateway->AddFileType(u"JPG Files", u"JPG"), 0);
        }

        const std::int64_t jpeg = data.LookupFileTypeID(u"JPG");
        const std::int64_t text = data.LookupFileTypeID(u"TXT");
        const std::int64_t video = data.LookupFileTypeID(u"MP4");
        ASSERT_NE(jpeg, 0);
        ASSERT_NE(text, 0);
        ASSERT_NE(video, 0);
        if (c.typeAlreadyThere) {
            // The lookup has to complete the existing type, not add a second one, so the id stays
            // the same.
            EXPECT_EQ(jpeg, before);
        }

        CDBFolderRootRec root;
        root.NAME = u"/media/photos";
        root.DISC_ID = u"D1";
        root.ROOT_TYPE = u"Local";
        auto& requests = CDatabaseRequestManager::Global();
        ASSERT_EQ(513, requests.AddFolderRoot(&gateway->GetHandle(), &root));
        std::int64_t folder = 0;
        // The root's id was not set above; AddFolderRoot has written it into the record, so it has
        // to come first.
        ASSERT_EQ(513, requests.GetFolderID(&gateway->GetHandle(), root.FOLD_RT_ID, u"", &folder));
        const struct {
            const char16_t* name;
            std::int64_t type;
            int day;
        } items[] = {{u"a.jpg", jpeg, 3}, {u"notes.txt", text, 4}, {u"b.jpg", jpeg, 5}, {u"clip.mp4", video, 6}};
        for (const auto& item : items) {
            CDBAssetRec asset;
            asset.FOLDER_ID = folder;
            asset.FILE_TP_ID = item.type;
            asset.SetBit(assetbits::FILE_TP_ID);
            asset.NAME = item.name;
            asset.ZELDATE = ToCatalogTime({2013, 5, item.day, 12, 0, 0});
            asset.SetBit(assetbits::ZELDATE);
            ASSERT_EQ(513, requests.AddAsset(&gateway->GetHandle(), &asset));
        }

        CalendarFileListFlags flags;
        // The source gets a function that reads flags by reference, so the changes below take
        // effect without building a new source.
        CCatalogCalendarSource source(&gateway->GetHandle(), gateway, [&flags] { return flags; });
        // The flags are still at their defaults here: with fixed types the source picks images and
        // media itself, and the text file of day 4 stays out.
        EXPECT_EQ(DaysOfMay2013(source, true), withMedia ? (std::vector<int>{3, 5, 6}) : (std::vector<int>{3, 5}));
        flags.showImageFiles = true;
        EXPECT_EQ(DaysOfMay2013(source, false), (std::vector<int>{3, 5}));
        flags.showImageFiles = false;
        flags.showMediaFiles = true;
        // Without the media plug-in the clip belongs to no asset type, so the media filter finds
        // nothing.
        EXPECT_EQ(DaysOfMay2013(source, false), withMedia ? (std::vector<int>{6}) : (std::vector<int>{}));
        // Showing all files overrides the media flag that is still set, and brings in even the
        // text file, which has no asset type.
        flags.showAllFiles = true;
        EXPECT_EQ(DaysOfMay2013(source, false), (std::vector<int>{3, 4, 5, 6}));
        FILETIME first{};
        FILETIME last{};
        // With fixed types the range ends at the clip's day 6, or at the second picture's day 5
        // when the clip does not count as media.
        ASSERT_TRUE(source.GetDateRange(kCatalogDateTag, true, first, last));
        EXPECT_EQ(FromCatalogTime(first).m_day, 3);
        EXPECT_EQ(FromCatalogTime(last).m_day, withMedia ? 6 : 5);
    }
}

} // namespace

#endif
