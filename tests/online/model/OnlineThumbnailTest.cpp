/*
 * Checks how pictures of online items are looked up, dimmed, queued for fetching and dropped, and
 * how a folder's preview is composed. A fake cache keyed by path stands between the tests and the
 * code: the tests fill it, hand it to the lookup function or to a data tree, and read back what
 * was asked of it. A tree lookup that finds nothing leaves its node in the pending queue, which
 * the tests then empty. The preview tests need no cache and look at single pixels of the composed
 * picture.
 */
#include "online/model/COnlineDataTree.h"
#include "online/model/COnlineEntry.h"
#include "online/model/OnlineThumbnail.h"

#include <gtest/gtest.h>

#include <map>

namespace online_thumbnail_test {

// A cache with pictures for some paths, which records how it was asked.
class FakeCache : public IOnlineThumbnailCache {
public:
    bool GetFittedThumbnail(const DirEntryRefCountPtr& entry, QSize, QImage& out, bool insert) override
    {
        // The flag is noted before the lookup, so a miss is recorded as well; the dimming test
        // clears the list before each call and expects exactly one entry.
        inserts.push_back(insert);
        const auto it = pictures.find(entry->GetPath());
        if (it == pictures.end())
            return false;
        out = it->second;
        return true;
    }
    void RemoveEntry(const DirEntryRefCountPtr& entry) override
    {
        removed.push_back(entry->GetPath());
        pictures.erase(entry->GetPath());
    }
    std::map<std::u16string, QImage> pictures;
    std::vector<std::u16string> removed;
    std::vector<bool> inserts;
};

TEST(OnlineThumbnail, DimmedCopiesLeaveTheCachedPicture)
{
    QImage white(4, 2, QImage::Format_RGB888);
    white.fill(Qt::white);
    QImage black(4, 2, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage indexed(4, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(100, 200, 10)});
    indexed.fill(2);
    FakeCache cache;
    cache.pictures[u"w.jpg"] = white;
    cache.pictures[u"b.jpg"] = black;
    cache.pictures[u"i.gif"] = indexed;
    cache.pictures[u"Folder"] = white;

    struct DimCase {
        std::u16string path;
        bool folder;
        bool dim;
        QRgb pixel;
        bool insert;
    };
    // Each dimmed channel is half the stored one, rounded down, plus 25: 255 gives 127 + 25 = 152,
    // 0 gives 25, and (100, 200, 10) gives (75, 125, 30). The last column is the insert flag the
    // cache must see, false for the folder only.
    const DimCase cases[] = {
        {u"w.jpg", false, false, qRgb(255, 255, 255), true},
        {u"w.jpg", false, true, qRgb(152, 152, 152), true},
        {u"b.jpg", false, true, qRgb(25, 25, 25), true},
        {u"i.gif", false, true, qRgb(75, 125, 30), true},
        {u"Folder", true, true, qRgb(152, 152, 152), false},
    };
    for (const DimCase& c : cases) {
        cache.inserts.clear();
        const QImage got = GetOnlineEntryThumbnail(&cache, COnlineEntry::Make(c.path, c.folder), {50, 50}, c.dim);
        ASSERT_FALSE(got.isNull());
        EXPECT_EQ(got.pixel(1, 1), c.pixel) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(cache.inserts, std::vector<bool>{c.insert});
    }
    // The palette is blended, not the indexes.
    const QImage dimmedIndexed = GetOnlineEntryThumbnail(&cache, COnlineEntry::Make(u"i.gif", false), {50, 50}, true);
    EXPECT_EQ(dimmedIndexed.pixelIndex(0, 0), 2);
    EXPECT_EQ(dimmedIndexed.color(0), qRgb(152, 152, 152));
    EXPECT_EQ(cache.pictures[u"w.jpg"].pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(cache.pictures[u"i.gif"].color(2), qRgb(100, 200, 10));
    EXPECT_TRUE(GetOnlineEntryThumbnail(&cache, COnlineEntry::Make(u"none.jpg", false), {50, 50}, true).isNull());
}

TEST(OnlineThumbnail, NodesFallBackToTheirLocalFileThenWait)
{
    // Declared before the tree, which is given its address, so it is destroyed after the tree.
    FakeCache cache;
    QImage local(8, 8, QImage::Format_RGB32);
    local.fill(Qt::red);
    cache.pictures[u"/home/u/a.jpg"] = local;
    COnlineDataTree tree(COnlineEntry::Make(u"//root", true));
    tree.SetThumbnailCache(&cache);
    const OnlineNodePtr node = tree.AddChild(tree.GetRoot(), COnlineEntry::Make(u"//root/a.jpg", false), -1);
    QImage out;
    // The picture lies under the local path only, so the node's own path finds nothing and both
    // lookups queue the node.
    EXPECT_FALSE(tree.GetNodeThumbnail(node, {50, 50}, out, false));
    EXPECT_FALSE(tree.GetNodeThumbnail(node, {50, 50}, out, false));
    EXPECT_TRUE(tree.PopPendingThumbnail() == node);
    EXPECT_TRUE(tree.PopPendingThumbnail() == node) << "it may wait twice";
    node->LocalEntry = COnlineEntry::Make(u"/home/u/a.jpg", false);
    EXPECT_TRUE(tree.GetNodeThumbnail(node, {50, 50}, out, false));
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_FALSE(tree.PopPendingThumbnail());
}

TEST(OnlineThumbnail, AnInvalidatedNodeLeavesTheCacheAndIsFetchedAgain)
{
    FakeCache cache;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    cache.pictures[u"//root/a.jpg"] = picture;
    COnlineDataTree tree(COnlineEntry::Make(u"//root", true));
    tree.SetThumbnailCache(&cache);
    const OnlineNodePtr node = tree.AddChild(tree.GetRoot(), COnlineEntry::Make(u"//root/a.jpg", false), -1);
    // The flag is set by hand, as if the picture had been fetched; with it the lookup finds the
    // one stored under the node's own path.
    node->ThumbnailReady = 1;
    QImage out;
    ASSERT_TRUE(tree.GetNodeThumbnail(node, {50, 50}, out, false));

    node->InvalidateThumbnail();
    EXPECT_EQ(cache.removed, std::vector<std::u16string>{u"//root/a.jpg"});
    EXPECT_EQ(node->ThumbnailReady, 0);
    EXPECT_FALSE(tree.GetNodeThumbnail(node, {50, 50}, out, false));
    EXPECT_TRUE(tree.PopPendingThumbnail() == node) << "it waits to be fetched again";

    // Without a cache or an entry only the flag is cleared.
    COnlineDataTree bare(COnlineEntry::Make(u"//root", true));
    const OnlineNodePtr loose = bare.AddChild(bare.GetRoot(), DirEntryRefCountPtr(), -1);
    loose->ThumbnailReady = 1;
    loose->InvalidateThumbnail();
    EXPECT_EQ(loose->ThumbnailReady, 0);
    const OnlineNodePtr other = bare.AddChild(bare.GetRoot(), COnlineEntry::Make(u"//root/b.jpg", false), -1);
    other->ThumbnailReady = 1;
    other->InvalidateThumbnail();
    EXPECT_EQ(other->ThumbnailReady, 0);
}

} // namespace online_thumbnail_test

namespace online_folder_preview_test {

TEST(OnlineFolderPreview, CellsOnTheGradient)
{
    EXPECT_TRUE(ComposeFolderPreview(0, {}).isNull());
    const QImage empty = ComposeFolderPreview(320, {});
    ASSERT_EQ(empty.size(), QSize(320, 213));
    // The gradient alone: yellow at the top, deeper toward the bottom.
    EXPECT_GT(qBlue(empty.pixel(160, 0)), qBlue(empty.pixel(160, 212)));
    EXPECT_GT(qBlue(empty.pixel(160, 0)), 140);

    // Five entries for a grid whose second column starts at x 162 and second row at y 108. The
    // null picture still takes cell 1, so the small ones land in cells 2 and 3.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QImage preview = ComposeFolderPreview(320, {wide, QImage(), small, small, small});
    // Cell 0 is 158 x 104: the wide picture becomes 157 x 39, centred.
    EXPECT_EQ(preview.pixel(79, 52), qRgb(0, 0, 255));
    // The wide picture is 39 rows high around row 52, so it covers about rows 32 to 71, and row 20
    // shows the gradient.
    EXPECT_NE(preview.pixel(79, 20), qRgb(0, 0, 255));
    // Cell 1 stays empty; cell 2 holds the small picture at its own size in its middle.
    EXPECT_NE(preview.pixel(162 + 79, 52), qRgb(0, 0, 255));
    EXPECT_EQ(preview.pixel(79, 108 + 52), qRgb(255, 0, 0));
    // Ten pixels around column 79 end near column 84, so column 87 lies outside: the picture was
    // not enlarged.
    EXPECT_NE(preview.pixel(79 + 8, 108 + 52), qRgb(255, 0, 0));
    EXPECT_EQ(preview.pixel(162 + 79, 108 + 52), qRgb(255, 0, 0));
}

} // namespace online_folder_preview_test
