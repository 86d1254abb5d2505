/*
 * Holds the images of the map by id and groups them greedily: each image joins the first cluster
 * near enough or starts one of its own. A full run of Cluster rebuilds all groups, while a single
 * run takes one image out with LeaveCluster and puts it back with Visit. The image's clusterIndex
 * and the cluster's member list state the same membership, so they must change together. Clusters
 * that run empty keep their slot until the next full run or Clear, which keeps the other indexes
 * valid.
 */
#include "browser/geotag/CGeoEntitySet.h"

#include "metadata/GPSCoordinate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Half the plane's width, 2^28, which puts latitude and longitude 0 at its centre.
constexpr double kWorldHalf = 268435456.0;
// kWorldHalf divided by pi, so 180 degrees of longitude cover half the plane.
constexpr double kPixelsPerRadian = 85445659.4471;

std::int32_t Truncate(double value)
{
    // The plane is 2^29 pixels wide; anything past it came from a longitude beyond ±180.
    value = std::clamp(value, -2147483648.0, 2147483647.0);
    // Converting a double outside the range of the integer is undefined, hence the clamp first.
    return static_cast<std::int32_t>(value);
}

} // namespace

// X grows to the east and y to the south. Location 0, 0 gives 268435456 for both; a coordinate
// that is not finite counts as 0.
void GeoTagWorldPosition(const GeoTagLocation& location, std::int32_t& worldX, std::int32_t& worldY)
{
    const double longitude = std::isfinite(location.longitude) ? location.longitude : 0.0;
    double latitude = std::isfinite(location.latitude) ? location.latitude : 0.0;
    // At 90 degrees the sine is 1 and the logarithm below would divide by zero.
    latitude = std::clamp(latitude, -kGeoTagMaxLatitude, kGeoTagMaxLatitude);
    worldX = Truncate(kWorldHalf + longitude * kPixelsPerRadian * std::numbers::pi / 180.0);
    const double s = std::sin(latitude * std::numbers::pi / 180.0);
    worldY = Truncate(kWorldHalf - std::log((1 + s) / (1 - s)) * kPixelsPerRadian * 0.5);
}

bool GeoTagBounds::Contains(const GeoTagLocation& location) const
{
    GPSPosition southWest, northEast, where;
    southWest.latitude.SetDegrees(south);
    southWest.longitude.SetDegrees(west);
    northEast.latitude.SetDegrees(north);
    northEast.longitude.SetDegrees(east);
    where.latitude.SetDegrees(location.latitude);
    where.longitude.SetDegrees(location.longitude);
    return GeoBounds(southWest, northEast).Contains(where);
}

void GeoEntity::SetLocation(const GeoTagLocation& where)
{
    location = where;
    // The world pixels must follow every change of location, since clustering measures distance by
    // them.
    GeoTagWorldPosition(location, worldX, worldY);
}

GeoEntity* CGeoEntitySet::FindEntity(std::int32_t id)
{
    if (id < kGeoTagImageBase)
        return nullptr;
    auto found = m_entities.find(id);
    return found == m_entities.end() ? nullptr : &found->second;
}

int CGeoEntitySet::UpdateEntity(const GeoEntity& entity, bool recluster, std::vector<std::int32_t>* report)
{
    if (entity.id < kGeoTagImageBase)
        return 1;
    // Membership is the set's own: a record the pane built anew keeps the cluster its image is
    // listed in, so a single run can say which marker it leaves.
    auto found = m_entities.find(entity.id);
    if (found == m_entities.end()) {
        GeoEntity copy = entity;
        copy.clusterIndex = -1;
        m_entities.emplace(entity.id, std::move(copy));
    } else {
        const std::int32_t index = found->second.clusterIndex;
        found->second = entity;
        found->second.clusterIndex = index;
    }
    if (recluster && m_clustered)
        Cluster(m_threshold, m_zoom, entity.id, report);
    else
        m_clustered = false;
    return 1;
}

void CGeoEntitySet::RemoveEntity(std::int32_t id)
{
    GeoEntity* entity = FindEntity(id);
    if (!entity)
        return;
    // Even on a set waiting for its full run: no cluster keeps an id the table no longer has.
    LeaveCluster(*entity);
    m_entities.erase(id);
}

void CGeoEntitySet::Clear()
{
    m_entities.clear();
    m_clusters.clear();
    m_clustered = false;
}

GeoCluster* CGeoEntitySet::GetCluster(std::int32_t index)
{
    if (index < 0 || index >= GetClusterCount())
        return nullptr;
    return &m_clusters[static_cast<std::size_t>(index)];
}

std::int32_t CGeoEntitySet::GetClusterOfEntity(std::int32_t id)
{
    // The stored indexes may be out of date until the next full run, so none is given out.
    if (!m_clustered)
        return -1;
    GeoEntity* entity = FindEntity(id);
    return entity ? entity->clusterIndex : -1;
}

// Works on a set that is not clustered too, unlike DetachFromCluster. The cluster's centre stays,
// even if its first member leaves.
std::int32_t CGeoEntitySet::LeaveCluster(GeoEntity& entity)
{
    GeoCluster* cluster = GetCluster(entity.clusterIndex);
    if (!cluster)
        return -1;
    auto& members = cluster->members;
    auto found = std::find(members.begin(), members.end(), entity.id);
    if (found == members.end())
        return -1;
    members.erase(found);
    const std::int32_t old = entity.clusterIndex;
    entity.clusterIndex = -1;
    return old;
}

std::int32_t CGeoEntitySet::DetachFromCluster(std::int32_t id)
{
    GeoEntity* entity = m_clustered ? FindEntity(id) : nullptr;
    return entity ? LeaveCluster(*entity) : -1;
}

// Takes the first cluster in list order that is within the threshold, which need not be the
// nearest.
void CGeoEntitySet::Visit(GeoEntity& entity, std::vector<std::int32_t>* report)
{
    // Each zoom level below 21 halves the distance. At zoom 5 the shift is 16, so with a threshold
    // of 30 images less than 30 * 65536 = 1966080 plane pixels apart join.
    const int shift = 21 - m_zoom;
    for (std::size_t i = 0; i < m_clusters.size(); ++i) {
        GeoCluster& cluster = m_clusters[i];
        // Subtracting as double avoids overflow between two far positions.
        const double dx = static_cast<double>(entity.worldX) - cluster.worldX;
        const double dy = static_cast<double>(entity.worldY) - cluster.worldY;
        const auto distance = static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy)) >> shift;
        if (distance >= m_threshold)
            continue;
        // The same pixel is not enough: the coordinates must be equal as well. Later members never
        // turn the mark back on.
        if (!(distance == 0 && entity.location == cluster.location))
            cluster.sameSpot = 0;
        cluster.members.push_back(entity.id);
        entity.clusterIndex = static_cast<std::int32_t>(i);
        // If image 100007 stood alone in cluster 3, a second member reports 100007, the id its
        // marker was drawn under; a third member would report 3.
        if (report && cluster.placed) {
            // A placed single marker gives way to a cluster marker.
            report->push_back(cluster.members.size() == 2 ? cluster.members.front() : static_cast<std::int32_t>(i));
            cluster.placed = 0;
        }
        return;
    }
    GeoCluster cluster;
    cluster.location = entity.location;
    cluster.worldX = entity.worldX;
    cluster.worldY = entity.worldY;
    cluster.members.push_back(entity.id);
    entity.clusterIndex = static_cast<std::int32_t>(m_clusters.size());
    m_clusters.push_back(std::move(cluster));
}

void CGeoEntitySet::Cluster(std::int32_t threshold, std::int32_t zoom, std::int32_t id,
                            std::vector<std::int32_t>* report)
{
    if (id == -1) {
        m_threshold = threshold;
        // Keeps the shift in Visit between 0 and 21.
        m_zoom = std::clamp(zoom, 0, 21);
        m_clusters.clear();
        for (auto& [key, entity] : m_entities)
            entity.clusterIndex = -1;
        // The groups depend on the order in which the table is walked, because the first image of
        // a group fixes its centre.
        for (auto& [key, entity] : m_entities)
            Visit(entity, nullptr);
        m_clustered = true;
        return;
    }
    const std::int32_t left = DetachFromCluster(id);
    if (GeoCluster* cluster = GetCluster(left); cluster && report && cluster->placed) {
        // An emptied cluster was drawn under the image's own id, one with members left under its
        // index. Clearing placed before Visit keeps the same marker from being reported twice if
        // the image rejoins this cluster.
        report->push_back(cluster->members.empty() ? id : left);
        cluster->placed = 0;
    }
    if (GeoEntity* entity = FindEntity(id))
        Visit(*entity, report);
    m_clustered = true;
}
