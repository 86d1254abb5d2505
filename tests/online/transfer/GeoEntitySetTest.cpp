/*
 * Checks how a set of located entities is projected to world pixels and grouped into clusters.
 * Entities are built from degrees, or with their pixel position put in by hand, and passed to the
 * set; a full clustering run then fixes zoom and distance, and later single updates move entities
 * between clusters and report what must be drawn again. Updates made before the first run leave
 * the set unclustered.
 */
#include "online/transfer/CGeoEntitySet.h"

#include <gtest/gtest.h>

namespace {

GeoEntity At(std::int32_t id, double latitude, double longitude)
{
    GeoPosition position;
    position.latitude.SetDegrees(latitude);
    position.longitude.SetDegrees(longitude);
    GeoEntity entity;
    entity.id = id;
    entity.SetCoordinates(position);
    return entity;
}

// An entity at a world pixel position, its coordinates standing in.
GeoEntity AtPixel(std::int32_t id, std::int32_t x, std::int32_t y, double latitude = 1, double longitude = 1)
{
    GeoEntity entity = At(id, latitude, longitude);
    // Written after the coordinates are set, since setting those projects them into the same two
    // fields.
    entity.worldX = x;
    entity.worldY = y;
    return entity;
}

TEST(GeoEntitySet, ProjectsToWorldPixelsAtZoom21)
{
    struct Case {
        double latitude, longitude;
        std::int32_t x, y;
    } const cases[] = {
        {0, 0, 268435456, 268435456},
        {0, 180, 536870911, 268435456},
        {0, -180, 0, 268435456},
        {90, 0, 268435456, 0},           // the pole stops at the map's edge
        {-90, 0, 268435456, 536870911},
        {85.05112878, 0, 268435456, 0},
    };
    // The map at zoom 21 is 256 x 2^21 = 536870912 pixels wide, so longitude 0 falls on 268435456;
    // the tolerance of one pixel absorbs rounding at the far edge.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latitude);
        const GeoEntity entity = At(kFirstGeoEntityId, c.latitude, c.longitude);
        EXPECT_NEAR(entity.worldX, c.x, 1);
        EXPECT_NEAR(entity.worldY, c.y, 1);
    }
}

TEST(GeoEntitySet, DistanceAtTheZoomDecidesTheClusters)
{
    struct Case {
        std::int32_t distance, zoom, clusters;
    } const cases[] = {
        {40, 21, 2}, {40, 20, 1}, {29, 21, 1}, {30, 21, 2}, {(1 << 21) * 30 - 1, 0, 1}, {(1 << 21) * 30, 0, 2},
    };
    // A world pixel distance is divided by 2^(21 - zoom): 40 becomes 20 at zoom 20 and joins, 30
    // at zoom 21 stays apart. At zoom 0, 30 x 2^21 - 1 still falls below 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " at " << c.zoom);
        CGeoEntitySet set;
        set.UpdateEntity(AtPixel(100000, 1000, 1000), false, nullptr);
        set.UpdateEntity(AtPixel(100001, 1000 + c.distance, 1000), false, nullptr);
        EXPECT_FALSE(set.IsClustered());
        set.Cluster(30, c.zoom, -1, nullptr);
        EXPECT_TRUE(set.IsClustered());
        EXPECT_EQ(set.GetClusterCount(), c.clusters);
    }
}

TEST(GeoEntitySet, SameSpotHoldsOnlyForIdenticalCoordinates)
{
    CGeoEntitySet set;
    set.UpdateEntity(At(100000, 48.1, 11.5), false, nullptr);
    set.UpdateEntity(At(100001, 48.1, 11.5), false, nullptr);
    set.Cluster(30, 10, -1, nullptr);
    ASSERT_EQ(set.GetClusterCount(), 1);
    EXPECT_EQ(set.GetCluster(0)->sameSpot, 1);
    EXPECT_EQ(set.GetCluster(0)->members.size(), 2u);
    // One pixel away: distance 0 at zoom 10, but other coordinates.
    GeoEntity near = At(100002, 48.1, 11.5);
    near.latitude.SetDegrees(48.1000001);
    // The projection ran when the coordinates were set, so the pixel is moved by hand; 1 divided
    // by 2^11 is 0 at zoom 10.
    near.worldX += 1;
    set.UpdateEntity(near, true, nullptr);
    EXPECT_EQ(set.GetClusterCount(), 1);
    EXPECT_EQ(set.GetCluster(0)->sameSpot, 0);
}

TEST(GeoEntitySet, SingleRunsReportWhatMustBeDrawnAgain)
{
    CGeoEntitySet set;
    set.UpdateEntity(AtPixel(100000, 0, 0), false, nullptr);
    set.UpdateEntity(AtPixel(100001, 5000, 0), false, nullptr);
    set.Cluster(30, 21, -1, nullptr);
    ASSERT_EQ(set.GetClusterCount(), 2);
    // Marks both as drawn, so that the changes below have something to report.
    set.GetCluster(0)->placed = 1;
    set.GetCluster(1)->placed = 1;
    const std::int32_t first = set.GetCluster(0)->members.front();

    // Joining a placed single-member cluster: its single entity gives way.
    std::vector<std::int32_t> report;
    const GeoCluster* target = set.GetCluster(0);
    set.UpdateEntity(AtPixel(100002, target->centreX + 3, target->centreY), true, &report);
    EXPECT_EQ(report, (std::vector<std::int32_t>{first}));
    EXPECT_EQ(set.GetCluster(0)->placed, 0);

    // Leaving a placed cluster with others left reports the cluster; the only member its own id.
    set.GetCluster(0)->placed = 1;
    report.clear();
    // The moved entity leaves cluster 0, whose index is what the report starts with.
    set.UpdateEntity(AtPixel(100002, 200000, 200000), true, &report);
    EXPECT_EQ(report.front(), 0);
    const std::int32_t lone = set.GetCluster(1)->members.front();
    report.clear();
    set.UpdateEntity(AtPixel(lone, 900000, 900000), true, &report);
    EXPECT_EQ(report.front(), lone);

    // Unknown ids and cluster indexes are ignored.
    EXPECT_EQ(set.FindEntity(5), nullptr);
    EXPECT_EQ(set.DetachFromCluster(123456), -1);
    set.RemoveEntity(3);
    EXPECT_EQ(set.GetCluster(99), nullptr);
    set.Clear();
    EXPECT_FALSE(set.IsClustered());
    // Clustering an empty set still counts as a run, with no clusters.
    set.Cluster(30, 21, -1, nullptr);
    EXPECT_TRUE(set.IsClustered());
    EXPECT_EQ(set.GetClusterCount(), 0);
}

} // namespace
