// Positions in the zoom-21 plane, the bounds test across the 180th meridian and on its edges,
// and the clustering of images closer than the threshold.

#include "browser/geotag/CGeoEntitySet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orquil::test {
namespace {

// Checks the projection, the bounds test and CGeoEntitySet directly, with no page or host behind
// them. Entities come from At, which projects a location, or from AtPixel, which then overwrites
// the world pixels so that distances are exact. They enter the set through UpdateEntity, whose
// flag decides whether the image is clustered at once or waits for a full run. Cluster with -1 is
// that full run; with an image id it regroups one image and reports which markers have gone stale.
// No marker is drawn here, so the tests set placed by hand.
TEST(GeoTagProjection, WorldPositionsOfKnownPlaces)
{
    // The plane is 256 * 2^21 = 536870912 pixels wide and high, so its centre is 268435456 and its
    // last pixel 536870911. Longitude 180 would give 536870912, one past the end, and is expected
    // on the last pixel. y grows southward, so the north edge is 0.
    const struct {
        const char* name;
        GeoTagLocation where;
        std::int32_t x;
        std::int32_t y;
    } cases[] = {
        {"null island", {0, 0}, 268435456, 268435456},
        {"date line east", {0, 180}, 536870911, 268435456},
        {"date line west", {0, -180}, 0, 268435456},
        {"Mercator edge north", {kGeoTagMaxLatitude, 0}, 268435456, 0},
        {"Mercator edge south", {-kGeoTagMaxLatitude, 0}, 268435456, 536870911},
        // ln(0) and a cast out of range without the clamp.
        {"north pole", {90, 0}, 268435456, 0},
        {"south pole", {-90, 0}, 268435456, 536870911},
        {"not a number", {std::numeric_limits<double>::quiet_NaN(), 0}, 268435456, 268435456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t x = 0, y = 0;
        GeoTagWorldPosition(c.where, x, y);
        // One pixel of tolerance keeps the rounding of the projection out of the test: 268435455
        // passes for 268435456.
        EXPECT_NEAR(x, c.x, 1);
        EXPECT_NEAR(y, c.y, 1);
    }
}

TEST(GeoTagProjection, SettingALocationRecomputesThePosition)
{
    GeoEntity entity;
    entity.SetLocation({48.8584, 2.2945});
    std::int32_t x = 0, y = 0;
    GeoTagWorldPosition({48.8584, 2.2945}, x, y);
    // Exact equality holds because both sides come from the same location. The entity stores its
    // position beside the location, and clustering works on the position, so the two must not
    // drift apart.
    EXPECT_EQ(entity.worldX, x);
    EXPECT_EQ(entity.worldY, y);
    EXPECT_LT(entity.worldY, 268435456) << "north is up";
}

TEST(GeoTagBoundsTest, InsideIsStrictAndCrossesTheDateLine)
{
    // The order is south, west, north, east.
    const GeoTagBounds ordinary{-10, -20, 10, 20};
    // West 170 being greater than east -170 marks a box across the date line. It is 20 degrees
    // wide and covers 170 to 180 and -180 to -170, so 0 lies outside although it is between the
    // two numbers.
    const GeoTagBounds acrossDateLine{-10, 170, 10, -170};
    const struct {
        const char* name;
        // A reference, so both boxes must outlive the table.
        const GeoTagBounds& bounds;
        GeoTagLocation where;
        bool inside;
    } cases[] = {
        {"centre", ordinary, {0, 0}, true},
        {"on the west edge", ordinary, {0, -20}, false},
        {"on the north edge", ordinary, {10, 0}, false},
        {"just inside the corner", ordinary, {9.999, 19.999}, true},
        {"east of it", ordinary, {0, 25}, false},
        {"179 across", acrossDateLine, {0, 179}, true},
        {"-179 across", acrossDateLine, {0, -179}, true},
        {"0 across", acrossDateLine, {0, 0}, false},
        {"170 across, on the edge", acrossDateLine, {0, 170}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bounds.Contains(c.where), c.inside);
    }
}

// Goes through SetLocation so that the world position matches the location. The id is stored as
// given, which lets a test pass one below the image base of 100000.
GeoEntity At(std::int32_t id, GeoTagLocation where)
{
    GeoEntity entity;
    entity.id = id;
    entity.SetLocation(where);
    return entity;
}

TEST(GeoTagClustering, NearImagesShareAClusterFarOnesDoNot)
{
    // 0.001 degree of longitude is about 1491 pixels at zoom 21 but only about 0.02 at zoom 5.
    // With a threshold of 30 the same two images therefore split at 21 and merge at 5.
    const struct {
        const char* name;
        std::int32_t zoom;
        GeoTagLocation second;
        std::int32_t clusters;
        // The expected sameSpot of the first cluster. A cluster with one member counts as one
        // spot, hence 1 in the rows that split.
        std::int32_t colocated;
    } cases[] = {
        {"same spot", 5, {10, 10}, 1, 1},
        {"a street apart at zoom 5", 5, {10.001, 10.001}, 1, 0},
        {"a street apart at zoom 21", 21, {10.001, 10.001}, 2, 1},
        {"another continent", 5, {-30, 120}, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoEntitySet table;
        table.UpdateEntity(At(100001, {10, 10}), false, nullptr);
        table.UpdateEntity(At(100002, c.second), false, nullptr);
        table.Cluster(30, c.zoom, -1, nullptr);
        ASSERT_TRUE(table.IsClustered());
        EXPECT_EQ(table.GetClusterCount(), c.clusters);
        EXPECT_EQ(table.GetCluster(0)->sameSpot, c.colocated);
        // The cluster index is kept in the entity and also answered by the set; both must agree.
        EXPECT_EQ(table.GetClusterOfEntity(100001), table.FindEntity(100001)->clusterIndex);
    }
}

TEST(GeoTagClustering, ReplacingOneImageNamesTheStaleMarkers)
{
    CGeoEntitySet table;
    table.UpdateEntity(At(100001, {10, 10}), false, nullptr);
    table.UpdateEntity(At(100002, {10, 10}), false, nullptr);
    table.UpdateEntity(At(100003, {-30, 120}), false, nullptr);
    table.Cluster(30, 5, -1, nullptr);
    ASSERT_EQ(table.GetClusterCount(), 2);
    // Indices are looked up, not assumed, so the test does not depend on the order in which a run
    // numbers its clusters.
    const std::int32_t pair = table.GetClusterOfEntity(100001);
    const std::int32_t lone = table.GetClusterOfEntity(100003);
    ASSERT_EQ(table.GetClusterOfEntity(100002), pair);
    table.GetCluster(pair)->placed = 1;
    table.GetCluster(lone)->placed = 1;

    // 100002 leaves the pair for the lone image: the pair's marker and the lone marker go.
    GeoEntity* moved = table.FindEntity(100002);
    // FindEntity points at the stored entity, so this changes the set in place. The cluster lists
    // still show the old grouping until the next run.
    moved->SetLocation({-30, 120});
    std::vector<std::int32_t> stale;
    table.Cluster(30, 5, 100002, &stale);
    // The report mixes two kinds of number: a cluster of several is named by its index, a single
    // image by its map id. Image ids start at 100000, which tells the two apart.
    EXPECT_EQ(stale, (std::vector<std::int32_t>{pair, 100003}));
    EXPECT_EQ(table.GetCluster(pair)->members, std::vector<std::int32_t>{100001});
    // The image that joins is appended, so the first member stays first.
    EXPECT_EQ(table.GetCluster(lone)->members, (std::vector<std::int32_t>{100003, 100002}));
    // Joining turned the single marker into a cluster marker, so the cluster counts as not shown
    // until it is drawn again.
    EXPECT_EQ(table.GetCluster(lone)->placed, 0);

    // Alone again: its new cluster was not shown, the one it left loses its marker.
    moved->SetLocation({60, -100});
    stale.clear();
    table.Cluster(30, 5, 100002, &stale);
    EXPECT_EQ(stale, std::vector<std::int32_t>{}) << "the cluster it left was no longer shown";
    // The clusters of 100001 and 100003 keep their places and the moved image gets a third one.
    EXPECT_EQ(table.GetClusterCount(), 3);
}

TEST(GeoTagEntityTableTest, IdentifiersBelowTheImageBaseAreNoImages)
{
    CGeoEntitySet table;
    table.UpdateEntity(At(99999, {1, 1}), false, nullptr);
    table.UpdateEntity(At(100000, {1, 1}), false, nullptr);
    EXPECT_EQ(table.FindEntity(99999), nullptr);
    EXPECT_NE(table.FindEntity(100000), nullptr);
    table.Cluster(30, 5, -1, nullptr);
    // An id below the image base is ignored and removes nothing.
    table.RemoveEntity(0);
    EXPECT_EQ(table.GetCount(), 1);
    table.RemoveEntity(100000);
    EXPECT_EQ(table.GetCount(), 0);
    // The emptied cluster still occupies index 0 and can be fetched. After Clear the same call
    // answers null.
    EXPECT_TRUE(table.GetCluster(0)->members.empty()) << "a removed image leaves its cluster";
    table.Clear();
    EXPECT_FALSE(table.IsClustered());
    EXPECT_EQ(table.GetCluster(0), nullptr);
}

// An image at a world pixel position, its location standing in.
GeoEntity AtPixel(std::int32_t id, std::int32_t x, std::int32_t y, GeoTagLocation where = {1, 1})
{
    GeoEntity entity = At(id, where);
    // Must follow SetLocation inside At, which would otherwise recompute both values.
    entity.worldX = x;
    entity.worldY = y;
    return entity;
}

TEST(GeoTagClustering, DistanceAtTheZoomDecidesTheClusters)
{
    // The distance is scaled down by 2^(21 - zoom) and must stay below 30 to merge. 40 pixels at
    // zoom 20 become 20 and merge; 30 at zoom 21 stay 30 and split. At zoom 0 the limit is 30 *
    // 2097152 = 62914560, and one pixel less still merges.
    const struct {
        std::int32_t distance, zoom, clusters;
    } cases[] = {
        {40, 21, 2}, {40, 20, 1}, {29, 21, 1}, {30, 21, 2}, {(1 << 21) * 30 - 1, 0, 1}, {(1 << 21) * 30, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " at " << c.zoom);
        CGeoEntitySet table;
        table.UpdateEntity(AtPixel(100000, 1000, 1000), false, nullptr);
        table.UpdateEntity(AtPixel(100001, 1000 + c.distance, 1000), false, nullptr);
        EXPECT_FALSE(table.IsClustered());
        table.Cluster(30, c.zoom, -1, nullptr);
        EXPECT_TRUE(table.IsClustered());
        EXPECT_EQ(table.GetClusterCount(), c.clusters);
    }
}

TEST(GeoTagClustering, SameSpotHoldsOnlyForIdenticalLocations)
{
    CGeoEntitySet table;
    table.UpdateEntity(At(100000, {48.1, 11.5}), false, nullptr);
    table.UpdateEntity(At(100001, {48.1, 11.5}), false, nullptr);
    table.Cluster(30, 10, -1, nullptr);
    ASSERT_EQ(table.GetClusterCount(), 1);
    EXPECT_EQ(table.GetCluster(0)->sameSpot, 1);
    EXPECT_EQ(table.GetCluster(0)->members.size(), 2u);
    // One pixel away: distance 0 at zoom 10, but another location.
    GeoEntity near = At(100002, {48.1000001, 11.5});
    near.worldX = table.GetCluster(0)->worldX + 1;
    near.worldY = table.GetCluster(0)->worldY;
    table.UpdateEntity(near, true, nullptr);
    EXPECT_EQ(table.GetClusterCount(), 1);
    EXPECT_EQ(table.GetCluster(0)->members.size(), 3u);
    // One differing member clears the flag for the whole cluster, even if the others still share a
    // spot. The latitudes differ by 0.0000001 degree, so the comparison has no tolerance.
    EXPECT_EQ(table.GetCluster(0)->sameSpot, 0);
}

TEST(GeoTagClustering, SingleRunsReportWhatMustBeDrawnAgain)
{
    CGeoEntitySet table;
    table.UpdateEntity(AtPixel(100000, 0, 0), false, nullptr);
    table.UpdateEntity(AtPixel(100001, 5000, 0), false, nullptr);
    table.Cluster(30, 21, -1, nullptr);
    ASSERT_EQ(table.GetClusterCount(), 2);
    table.GetCluster(0)->placed = 1;
    table.GetCluster(1)->placed = 1;
    // Copied before the cluster changes, since the report has to name this image after another has
    // joined.
    const std::int32_t first = table.GetCluster(0)->members.front();

    // Joining a placed single-member cluster: its single marker gives way.
    std::vector<std::int32_t> report;
    const GeoCluster* target = table.GetCluster(0);
    table.UpdateEntity(AtPixel(100002, target->worldX + 3, target->worldY), true, &report);
    EXPECT_EQ(report, (std::vector<std::int32_t>{first}));
    EXPECT_EQ(table.GetCluster(0)->placed, 0);
    EXPECT_TRUE(table.IsClustered()) << "a single run keeps the set clustered";

    // A record built anew still leaves the cluster its image is listed in: one of several
    // reports the cluster, the only member its own id.
    table.GetCluster(0)->placed = 1;
    report.clear();
    table.UpdateEntity(AtPixel(100002, 200000, 200000), true, &report);
    // The 0 is a cluster index: the cluster keeps its first image, but its marker showed two and
    // must be redrawn.
    EXPECT_EQ(report, std::vector<std::int32_t>{0});
    EXPECT_EQ(table.GetCluster(0)->members, std::vector<std::int32_t>{first});
    const std::int32_t lone = table.GetCluster(1)->members.front();
    report.clear();
    table.UpdateEntity(AtPixel(lone, 900000, 900000), true, &report);
    // The image was alone in a shown cluster, so its single marker is reported by image id.
    EXPECT_EQ(report, std::vector<std::int32_t>{lone});

    // Without the re-cluster flag the set waits for a full run, and nothing leaves a cluster.
    table.UpdateEntity(AtPixel(lone, 0, 0), false, nullptr);
    EXPECT_FALSE(table.IsClustered());
    // With the set unclustered, membership answers -1 for an image that is still in the set.
    EXPECT_EQ(table.DetachFromCluster(lone), -1);
    EXPECT_EQ(table.GetClusterOfEntity(lone), -1);
}

TEST(GeoTagClustering, UnknownIdsAreIgnoredAndAnEmptyRunIsClustered)
{
    CGeoEntitySet table;
    EXPECT_EQ(table.FindEntity(5), nullptr);
    EXPECT_EQ(table.DetachFromCluster(123456), -1);
    table.RemoveEntity(3);
    EXPECT_EQ(table.GetCluster(99), nullptr);
    // A single run for an id the set does not hold creates no cluster.
    table.Cluster(30, 21, 123456, nullptr);
    EXPECT_EQ(table.GetClusterCount(), 0);
    table.Clear();
    EXPECT_FALSE(table.IsClustered());
    table.Cluster(30, 21, -1, nullptr);
    // IsClustered tells that a full run has happened since the last change, not that clusters
    // exist: an empty set is clustered with a count of 0.
    EXPECT_TRUE(table.IsClustered());
    EXPECT_EQ(table.GetClusterCount(), 0);
}

} // namespace
} // namespace orquil::test
