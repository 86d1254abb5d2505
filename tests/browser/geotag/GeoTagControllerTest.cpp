// The map pane's controller over fake images and a fake page: the asset lists the page reads,
// committing and discarding moves, selections, reverse geocoding and the page thumbnails.

#include "GeoTagTestSupport.h"

#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orquil::test {

// Exercises CGeoTagMapController with a host that records its calls, a page that answers from a
// table and a prompt service that replies from a queue. Images enter through Rebuild, which also
// clusters them, and are then addressed by map id, the image id plus 100000; smaller numbers
// address clusters. A move stays pending until a commit writes it to the item or a discard drops
// it. Results are read from the items' counters, the host's records and the page's call list. The
// thumbnail writer here puts a small file on disk and reports fixed sizes.
bool FakeMapHost::WriteThumbnail(const GeoTagItemPtr&, int, int, const std::u16string& path, std::int32_t& width,
                                 std::int32_t& height)
{
    // Leaves before anything is written or counted, so a failing host produces no file and does
    // not touch the sizes.
    if (!thumbnailsWork)
        return false;
    // Counted on success, which lets the cache test tell a reused picture from one written again.
    ++thumbnailsWritten;
    WriteFile(orquil::text::Utf16ToUtf8(path), "jpeg");
    width = 320;
    height = 213;
    return true;
}

namespace {

namespace fs = std::filesystem;

class GeoTagController : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_page.ShowWorld();
        // The page has to be attached before the first Rebuild, since Rebuild already asks it for
        // bounds and adds markers.
        m_controller.Script().SetHost(&m_page);
        // The prompt service is shared by the whole process, so the previous one is kept for
        // TearDown.
        m_previousPrompts = orquil::window::SetPromptService(&m_prompts);
    }
    // Without this the process would go on holding a pointer to m_prompts after the fixture is
    // destroyed.
    void TearDown() override { orquil::window::SetPromptService(m_previousPrompts); }

    /// Images 1..count at one spot, all on the map.
    std::vector<GeoTagItemPtr> Images(int count, GeoTagLocation where = {10, 10})
    {
        std::vector<GeoTagItemPtr> items;
        for (int i = 1; i <= count; ++i) {
            auto item = MakeItem(i, where);
            // Kept a second time as the fake type, because the tests need its counters and failure
            // switch. The list grows with each call, so a test that reuses it in a loop clears it
            // first.
            m_items.push_back(item);
            items.push_back(item);
        }
        m_controller.Rebuild(items, false);
        return items;
    }
    // The result of BuildAssetList is dropped; the tests judge by the text alone.
    std::u16string Assets(std::int32_t id, std::int32_t first, std::int32_t count)
    {
        std::u16string xml;
        m_controller.BuildAssetList(id, first, count, xml);
        return xml;
    }
    static int Occurrences(const std::u16string& text, const std::u16string& part)
    {
        int n = 0;
        // Moves on by one character after a hit, so overlapping matches would count too; the tags
        // searched for cannot overlap.
        for (std::size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // Declared before the controller, whose initializer takes the cache path from it. Members are
    // destroyed in reverse order, so the controller goes while its directory, page and host still
    // exist.
    ScopedTempDir m_cache;
    // Fixes the time zone, because the asset list prints modification dates that the tests compare
    // as text.
    ScopedEnv m_utc{"TZ", std::string("UTC")};
    FakePage m_page;
    FakeMapHost m_host;
    CGeoTagMapController m_controller{&m_host, orquil::text::Utf8ToUtf16((m_cache.path() / "GeoTag").string())};
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::IPromptService* m_previousPrompts = nullptr;
    std::vector<std::shared_ptr<FakeGeoTagItem>> m_items;
};

TEST_F(GeoTagController, AClusterListsTheMembersAskedFor)
{
    Images(5);
    ASSERT_EQ(m_controller.Entities().GetClusterCount(), 1);
    // The cluster's own order decides which image a position means, so expected ids are read from
    // here.
    const std::vector<std::int32_t> members = m_controller.Entities().GetCluster(0)->members;
    // A count of -1 means up to the end, and a start past the end lists nothing. A negative start
    // uses up part of the count: -2 with 3 covers positions -2, -1 and 0, so one image is listed.
    const struct {
        std::int32_t first;
        std::int32_t count;
        std::vector<std::size_t> listed;
    } cases[] = {
        {3, 10, {3, 4}}, {3, -1, {3, 4}}, {7, 10, {}}, {7, -1, {}}, {0, 2, {0, 1}}, {-2, 3, {0}}, {4, 1, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.count));
        const std::u16string xml = Assets(0, c.first, c.count);
        // ClusterCount gives the full size of 5 even when fewer assets are listed, so the page can
        // tell how many there are. Searching backwards from position 0 makes this a test of the
        // beginning.
        EXPECT_EQ(xml.rfind(u"<?xml version='1.0'?><AssetList><ClusterCount>5</ClusterCount>\n", 0), 0u);
        EXPECT_EQ(Occurrences(xml, u"<Asset>"), static_cast<int>(c.listed.size()));
        // The closing bracket after the number keeps an id from matching the start of a longer
        // one.
        for (std::size_t k : c.listed)
            EXPECT_NE(xml.find(u"<EntityID>" + orquil::text::Utf8ToUtf16(std::to_string(members[k])) + u"<"),
                      std::u16string::npos);
        // The closing tag has 12 characters.
        EXPECT_EQ(xml.substr(xml.size() - 12), u"</AssetList>");
    }
    // No cluster 1 exists, and the answer is an empty list without a count. An id in the image
    // range still gets a count of 1, even with nothing behind it.
    EXPECT_EQ(Assets(1, 0, -1), u"<?xml version='1.0'?><AssetList></AssetList>") << "no such cluster";
    EXPECT_EQ(Assets(-3, 0, -1), u"<?xml version='1.0'?><AssetList></AssetList>");
    EXPECT_EQ(Assets(100077, 0, -1), u"<?xml version='1.0'?><AssetList><ClusterCount>1</ClusterCount>\n</AssetList>")
        << "an image without an entity";
}

TEST_F(GeoTagController, OneAssetByteForByte)
{
    auto item = MakeItem(7, GeoTagLocation{-33.8568, 151.2153});
    item->path = u"/pictures/Tom & Jerry's <\"best\">.jpg";
    // 3 * 2^30 = 3221225472 must be printed unsigned.
    item->size = 3ull << 30; // 3 GiB: negative as a signed 32-bit number
    // 2023-05-04 03:02:01 UTC.
    item->modified = orquil::time::FromTicks(133276429210000000u);
    m_items.push_back(item);
    // No thumbnail means no thumbnail lines, whose path would differ from run to run.
    m_host.thumbnailsWork = false;
    m_controller.Rebuild({item}, false);
    // The coordinates are split by hand as follows: 0.8568 * 60 = 51.408 minutes, and 0.408 * 60 =
    // 24.48 seconds. The sign becomes the letter, so -33.8568 ends in S and the degrees are
    // printed positive. All five characters reserved in XML occur in the path, and each must be
    // escaped.
    const std::u16string expected = u"<?xml version='1.0'?><AssetList><ClusterCount>1</ClusterCount>\n"
                                    u"<Asset>\n"
                                    u"\t<EntityID>100007</EntityID>\n"
                                    u"\t<FullPathName>/pictures/Tom &amp; Jerry&apos;s &lt;&quot;best&quot;&gt;.jpg"
                                    u"</FullPathName>\n"
                                    u"\t<FileSize>3221225472</FileSize>\n"
                                    u"\t<ModifiedDate>05/04/2023 - 03:02:01</ModifiedDate>\n"
                                    u"\t<Dimension-Color>4000x3000x24bpp</Dimension-Color>\n"
                                    u"\t<DMSGeoCoordinates>33, 51' 24.480000\" S, 151, 12' 55.080000\" E"
                                    u"</DMSGeoCoordinates>\n"
                                    u"</Asset>\n"
                                    u"</AssetList>";
    EXPECT_EQ(Assets(100007, 0, -1), expected);
}

TEST_F(GeoTagController, ThumbnailsAreCachedWithTheirSize)
{
    auto items = Images(1);
    std::u16string path;
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(m_controller.GetMapThumbnail(items[0], path, width, height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 213);
    const FILETIME modified = items[0]->GetModifiedTime();
    // The modification time is part of the name, so an edited image gets a new thumbnail instead
    // of the old one. Both halves are printed as signed 32-bit numbers, so a half with its top bit
    // set appears with a minus sign.
    EXPECT_EQ(fs::path(orquil::text::Utf16ToUtf8(path)).filename().string(),
              "GTHUMB_100001-" + std::to_string(static_cast<std::int32_t>(modified.dwHighDateTime)) + "-" +
                  std::to_string(static_cast<std::int32_t>(modified.dwLowDateTime)) + ".jpg");
    const fs::path sizeFile = fs::path(orquil::text::Utf16ToUtf8(path)).replace_extension(".dat");
    // Both sizes are kept beside the picture as eight raw bytes, so a later hit can report them
    // without opening the picture.
    EXPECT_EQ(ReadFile(sizeFile), std::string("\x40\x01\0\0\xD5\0\0\0", 8));

    // A missing, short or implausible size file does not spoil the cached picture: the call still
    // succeeds with the same path, and both sizes come back as 0.
    const struct {
        const char* name;
        std::optional<std::string> sizeFileBytes;
        std::int32_t width;
        std::int32_t height;
    } cases[] = {
        {"cached", std::string("\x40\x01\0\0\xD5\0\0\0", 8), 320, 213},
        {"no size file", std::nullopt, 0, 0},
        {"short size file", std::string("\x40\x01\0", 3), 0, 0},
        {"sizes no thumbnail has", std::string("\xFF\xFF\xFF\xFF\x10\0\0\0", 8), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so a row without bytes really has no file and does not inherit the one of
        // the row before.
        fs::remove(sizeFile);
        if (c.sizeFileBytes)
            WriteFile(sizeFile, *c.sizeFileBytes);
        std::u16string again;
        // Width and height still hold the values of the previous row, so the zeros expected below
        // prove that the call sets them.
        ASSERT_TRUE(m_controller.GetMapThumbnail(items[0], again, width, height));
        EXPECT_EQ(again, path);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    EXPECT_EQ(m_host.thumbnailsWritten, 1) << "the cached picture is used";

    // A thumbnail that cannot be made leaves the asset without its three lines.
    m_host.thumbnailsWork = false;
    // The cached picture has to go as well, or a hit would hide that the host can no longer make
    // one.
    fs::remove_all(m_cache.path() / "GeoTag");
    fs::create_directories(m_cache.path() / "GeoTag");
    const std::u16string xml = Assets(100001, 0, -1);
    EXPECT_EQ(xml.find(u"<ThumbPath>"), std::u16string::npos);
    EXPECT_NE(xml.find(u"<FullPathName>"), std::u16string::npos);
}

TEST_F(GeoTagController, UncataloguedImagesNeverReachTheMap)
{
    auto none = MakeItem(0, GeoTagLocation{1, 1});
    auto negative = MakeItem(-4, GeoTagLocation{1, 1});
    // Adding 100000 would exceed a signed 32-bit map id, so this image is left out. The next one
    // is the largest that fits: 2147483547 + 100000 = 2147483647.
    auto huge = MakeItem(std::int64_t{0x7FFFFFFF}, GeoTagLocation{1, 1});
    auto last = MakeItem(std::int64_t{0x7FFFFFFF} - 100000, GeoTagLocation{1, 1});
    m_controller.Rebuild({none, negative, huge, last}, false);
    EXPECT_EQ(m_controller.Entities().GetCount(), 1);
    EXPECT_NE(m_controller.Entities().FindEntity(0x7FFFFFFF), nullptr);
    // An image without a valid map id cannot be selected on the map either.
    m_controller.SyncSelection({none});
    EXPECT_TRUE(m_controller.GetSelectedMapIds().empty());
}

TEST_F(GeoTagController, CommittingMoreThanFiveShowsTheDialog)
{
    const struct {
        int moved;
        bool interactive;
        int dialogs;
    } cases[] = {{6, true, 1}, {5, true, 0}, {6, false, 0}, {1, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.moved) + (c.interactive ? " interactive" : ""));
        // Assigned over, not replaced, because the controller keeps a pointer to this very object.
        m_host = FakeMapHost();
        m_items.clear();
        auto items = Images(8);
        for (int k = 0; k < c.moved; ++k)
            ASSERT_TRUE(m_controller.MoveEntity(100001 + k, {20, 20}));
        // The -1 stands for every pending move.
        ASSERT_TRUE(m_controller.CommitAndNotify(-1, c.interactive, true));
        EXPECT_EQ(static_cast<int>(m_host.progressTitles.size()), c.dialogs);
        EXPECT_EQ(static_cast<int>(m_host.steps.size()), c.dialogs ? c.moved : 0);
        int written = 0;
        // Eight images are on the map, but the sum must equal the number moved: those that did not
        // move are not written.
        for (const auto& item : m_items)
            written += item->writes;
        EXPECT_EQ(written, c.moved);
        // One report carries all written images, instead of one per image.
        ASSERT_EQ(m_host.changed.size(), 1u);
        EXPECT_EQ(static_cast<int>(m_host.changed[0].size()), c.moved);
        // Pause and resume must be paired, once per commit and not once per image.
        EXPECT_EQ(m_host.pauses, 1);
        EXPECT_EQ(m_host.resumes, 1);
        for (int k = 0; k < 8; ++k)
            EXPECT_FALSE(m_controller.IsEntityMoved(100001 + k));
        EXPECT_EQ(m_items[0]->stored, (GeoTagLocation{20, 20}));
    }
}

TEST_F(GeoTagController, AFailedWriteStopsTheCommitAndKeepsTheRestMoved)
{
    auto items = Images(3);
    for (int k = 0; k < 3; ++k)
        m_controller.MoveEntity(100001 + k, {-5, 5});
    // The image in the middle fails, so images may lie on both sides of the failure.
    m_items[1]->failWrites = true;
    EXPECT_FALSE(m_controller.CommitAndNotify(-1, true, true));
    int moved = 0;
    for (int k = 0; k < 3; ++k)
        moved += m_controller.IsEntityMoved(100001 + k) ? 1 : 0;
    // The order of writing is left open: depending on when the failing image comes up, one to
    // three moves remain. The test therefore derives the reported number from what is still
    // pending.
    EXPECT_GE(moved, 1);
    ASSERT_EQ(m_host.changed.size(), 1u) << "what was written is reported";
    EXPECT_EQ(static_cast<int>(m_host.changed[0].size()), 3 - moved);
    EXPECT_TRUE(m_controller.IsEntityMoved(100002));
}

TEST_F(GeoTagController, ImagesOfDeletedFilesLeaveTheMapAndAreNeverCommitted)
{
    auto items = Images(3);
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(m_controller.MoveEntity(100001 + k, {-5, 5}));
    // The image to be deleted is also the selected one, so forgetting it must work while a
    // selection refers to it.
    m_controller.SyncSelection({items[1]});
    // The second file is gone: writing to it would fail and stop the commit of the others.
    m_items[1]->failWrites = true;
    const int cleared = m_page.Count(u"GT_DelAllEntities");
    // One image on the map is enough for true; the unknown one beside it is passed over.
    EXPECT_TRUE(m_controller.ForgetEntries({items[1], MakeItem(77)}));
    EXPECT_EQ(m_controller.Entities().FindEntity(100002), nullptr);
    EXPECT_EQ(m_controller.Entities().GetCount(), 2);
    EXPECT_EQ(m_page.Count(u"GT_DelAllEntities"), cleared + 1) << "its marker goes at once";
    EXPECT_FALSE(m_controller.ForgetEntries({MakeItem(77), nullptr})) << "images not on the map change nothing";
    EXPECT_EQ(m_page.Count(u"GT_DelAllEntities"), cleared + 1);

    // The answer has to be queued before the question is asked, since the call returns only after
    // it has been answered.
    m_prompts.QueueAnswer(IDYES);
    m_controller.AskCommitPendingMoves();
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    EXPECT_EQ(m_items[0]->writes, 1);
    EXPECT_EQ(m_items[1]->writes, 0);
    EXPECT_EQ(m_items[2]->writes, 1);
    ASSERT_EQ(m_host.changed.size(), 1u);
    EXPECT_EQ(m_host.changed[0].size(), 2u);
    EXPECT_FALSE(m_controller.IsEntityMoved(100001));
    EXPECT_FALSE(m_controller.IsEntityMoved(100003));
}

TEST_F(GeoTagController, DiscardingPutsImagesBackOrTakesNewOnesOff)
{
    // Has no location of its own, so placing it counts as a move with nothing to go back to.
    auto placed = MakeItem(9);
    Images(1, {10, 10});
    m_controller.PlaceEntries({placed}, {3, 4});
    EXPECT_TRUE(m_controller.IsEntityMoved(100009));
    m_controller.MoveEntity(100001, {30, 40});
    // With -1 both moves are dropped in one call, each in its own way: one image leaves the map,
    // the other returns to its stored location.
    ASSERT_TRUE(m_controller.DiscardMove(-1, true));
    EXPECT_EQ(m_controller.Entities().FindEntity(100009), nullptr) << "it had no location before";
    ASSERT_NE(m_controller.Entities().FindEntity(100001), nullptr);
    EXPECT_EQ(m_controller.Entities().FindEntity(100001)->location, (GeoTagLocation{10, 10}));
    // Only the image that stays on the map has its marker moved back.
    EXPECT_EQ(m_page.Count(u"GT_UpdateEntityPosition"), 1);
    // 100555 lies in the image range but is not on the map, while 42 and -7 are no image ids at
    // all. All are refused without changing anything.
    EXPECT_FALSE(m_controller.DiscardMove(100555, false));
    EXPECT_FALSE(m_controller.MoveEntity(100555, {1, 1}));
    EXPECT_FALSE(m_controller.MoveEntity(42, {1, 1}));
    EXPECT_FALSE(m_controller.IsEntityMoved(-7));
    EXPECT_EQ(m_controller.GetTopEntityOfCluster(42), -1);
}

TEST_F(GeoTagController, MarkersOnlyForVisibleClustersOncePerRefresh)
{
    // Two degrees apart on the globe but at opposite ends of the plane, so these two do not
    // cluster and each gets a single marker.
    auto a = MakeItem(1, GeoTagLocation{0, 179});
    auto b = MakeItem(2, GeoTagLocation{0, -179});
    auto c = MakeItem(3, GeoTagLocation{0, 0});
    // Set before Rebuild, which draws markers for the bounds the page reports at that moment. The
    // third image at longitude 0 is clustered but gets no marker yet.
    m_page.answers[u"GT_GetMapBounds"] = VARIANT::Bstr(u"-10|170|10|-170");
    m_controller.Rebuild({a, b, c}, false);
    EXPECT_EQ(m_page.Count(u"GT_AddEntitySingle"), 2);
    m_controller.ShowVisibleMarkers(GeoTagBounds{-10, 170, 10, -170});
    EXPECT_EQ(m_page.Count(u"GT_AddEntitySingle"), 2) << "shown ones are not added again";
    // This box holds just the third image, so one marker is added to the two already there.
    m_controller.ShowVisibleMarkers(GeoTagBounds{-1, -1, 1, 1});
    EXPECT_EQ(m_page.Count(u"GT_AddEntitySingle"), 3);
}

TEST_F(GeoTagController, ReverseGeocodingAsksOnlyWhenThePlaceIsUnclear)
{
    orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    // Three images: two on one spot, one a street away, all one cluster at zoom 5.
    auto one = MakeItem(1, GeoTagLocation{10, 10});
    auto two = MakeItem(2, GeoTagLocation{10, 10});
    auto three = MakeItem(3, GeoTagLocation{10.001, 10.001});
    auto alone = MakeItem(4, GeoTagLocation{-40, -60});
    m_controller.Rebuild({one, two, three, alone}, false);
    ASSERT_EQ(m_controller.Entities().GetClusterCount(), 2);
    // No question is asked if the selected images share one exact spot, even when their cluster
    // holds others. Images a street apart inside one cluster, or under two markers, leave open
    // which place is meant.
    const struct {
        const char* name;
        std::vector<GeoTagItemPtr> selected;
        int questions;
    } cases[] = {
        {"one single image", {alone}, 0},
        {"two at one spot of a cluster of three", {one, two}, 0},
        {"the whole cluster", {one, two, three}, 1},
        {"two markers", {one, alone}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.places.clear();
        if (c.questions > 0)
            m_prompts.QueueAnswer(IDOK);
        // Questions and requests add up over the rows, so each row compares against the numbers at
        // its start.
        const std::size_t asked = m_prompts.Questions().size();
        const int requests = m_page.Count(u"GT_ReverseGeoCode");
        m_controller.SyncSelection(c.selected);
        m_controller.RequestReverseGeocode();
        EXPECT_EQ(static_cast<int>(m_prompts.Questions().size() - asked), c.questions);
        EXPECT_EQ(m_page.Count(u"GT_ReverseGeoCode"), requests + 1);
        EXPECT_TRUE(m_controller.IsReverseGeocodePending());
        // The second request is dropped while the first is pending; the answer below ends that
        // state, without which the next row could not ask.
        m_controller.RequestReverseGeocode();
        EXPECT_EQ(m_page.Count(u"GT_ReverseGeoCode"), requests + 1) << "one request at a time";
        GeoTagGeocodeAnswer answer{u"OK", u"Old Town", u"Springfield", u"", u"State", u"Country", u"CC", u""};
        m_controller.OnReverseGeocodeResult(answer);
        EXPECT_FALSE(m_controller.IsReverseGeocodePending());
        ASSERT_EQ(m_host.places.size(), 1u);
        // The single answer is handed to the host with every selected image, not just the one
        // whose position was sent.
        EXPECT_EQ(m_host.places[0].second.size(), c.selected.size());
    }
    orquil::lang::UnloadBundle();
}

TEST_F(GeoTagController, ReverseGeocodingFailuresAndNoSelection)
{
    Images(1);
    const std::size_t before = m_page.calls.size();
    m_controller.SyncSelection({});
    // Cuts off the calls made by the selection itself, so the comparison below covers the
    // geocoding request alone.
    m_page.calls.resize(before);
    m_controller.RequestReverseGeocode();
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    EXPECT_EQ(m_prompts.Questions()[0].text, u"No file is selected!");
    EXPECT_EQ(m_page.calls.size(), before) << "nothing is asked of the page";

    m_controller.SyncSelection({m_items[0]});
    m_controller.RequestReverseGeocode();
    // A status other than OK still ends the request, but it leads to a message and no place
    // reaches the host.
    m_controller.OnReverseGeocodeResult({u"request_failed", u"", u"", u"", u"", u"", u"", u""});
    EXPECT_EQ(m_prompts.Questions().size(), 2u) << "the failure is shown";
    EXPECT_TRUE(m_host.places.empty());
}

TEST_F(GeoTagController, AConfirmedPlaceIsWrittenFromASnapshot)
{
    auto items = Images(3);
    std::vector<GeoTagLocationRow> rows(1);
    rows[0].place = GeoTagPlace{u"Norway", u"NO", u"Vestland", u"Bergen", u"Bryggen"};
    // The middle image is left out, to show that a row touches its own entries and not their
    // neighbours on the map.
    rows[0].entries = {items[0], items[2]};
    EXPECT_TRUE(m_controller.ApplyLocationRows(rows));
    ASSERT_EQ(m_items[0]->places.size(), 1u);
    EXPECT_EQ(m_items[0]->places[0].city, u"Bergen");
    EXPECT_TRUE(m_items[1]->places.empty());
    // Applying places shows progress even for two images, unlike committing moves, which needs
    // more than five.
    EXPECT_EQ(m_host.progressTitles, std::vector<UINT>{IDS_GEOTAG_APPLYING_PLACE});
    ASSERT_EQ(m_host.changed.size(), 1u);
    EXPECT_EQ(m_host.changed[0].size(), 2u);

    m_host.quitProgress = true;
    EXPECT_FALSE(m_controller.ApplyLocationRows(rows)) << "a quit is no success";
}

TEST_F(GeoTagController, DeletingAndRemovingLocations)
{
    auto items = Images(3);
    // The 0 is a cluster index here, so all three images at that spot lose their location.
    EXPECT_TRUE(m_controller.DeleteLocation(0, true));
    EXPECT_EQ(m_controller.Entities().GetCount(), 0);
    for (const auto& item : m_items)
        EXPECT_EQ(item->removes, 1);
    // The image left the map with its cluster, so a second deletion finds nothing and answers
    // false.
    EXPECT_FALSE(m_controller.DeleteLocation(100001, false));

    auto more = Images(2, {5, 5});
    // Here a quit does not cut the work short: both images are stepped through and taken off the
    // map.
    m_host.quitProgress = true;
    m_controller.RemoveLocations(more);
    EXPECT_EQ(m_host.steps.size(), 2u) << "a cancel still handles every image";
    EXPECT_EQ(m_controller.Entities().GetCount(), 0);
}

} // namespace
} // namespace orquil::test
