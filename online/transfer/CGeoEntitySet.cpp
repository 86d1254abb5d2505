/*
 * Projects geotagged entities onto a flat world map and groups those that lie close together at
 * the current zoom. A full Cluster run rebuilds the groups; after it, a single entity can be
 * updated and placed again without touching the rest. Each entity stores the index of its cluster
 * and each cluster lists its members' ids, and the two sides must change together. Clusters are
 * not removed one by one, even when empty, so the stored indexes stay valid until the next full
 * run or Clear.
 */
#include "online/transfer/CGeoEntitySet.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
// This is kWorldHalf / kPi, the radius of a world 2 * kWorldHalf pixels around; the two must
// change together.
constexpr double kWorldRadius = 85445659.4471;
constexpr double kWorldHalf = 268435456.0;
// Mercator reaches infinity at the poles; the map stops at this latitude, as every web map does.
constexpr double kMaxLatitude = 85.05112878;

// Converting a double outside the integer's range is undefined, so the value is clamped to 2^29
// either way first. NaN and infinity become 0.
std::int32_t ToPixel(double value)
{
    const double limit = 2.0 * kWorldHalf;
    if (!std::isfinite(value))
        return 0;
    return static_cast<std::int32_t>(std::clamp(value, -limit, limit));
}

} // namespace

void GeoEntity::SetCoordinates(const GeoPosition& position)
{
    latitude = position.latitude;
    longitude = position.longitude;
    const double lambda = longitude.GetDegrees();
    double phi = latitude.GetDegrees();
    if (!std::isfinite(phi))
        phi = 0;
    // At a pole s would be 1 and the division below would be by zero. The stored latitude stays
    // unclamped; only the projection uses the limit.
    phi = std::clamp(phi, -kMaxLatitude, kMaxLatitude);
    // Latitude 0, longitude 0 lands at 268435456 on both axes. X grows eastward and Y southward.
    worldX = ToPixel(std::trunc(lambda * kWorldRadius * kPi / 180.0 + kWorldHalf));
    const double s = std::sin(phi * kPi / 180.0);
    worldY = ToPixel(std::trunc(kWorldHalf - std::log((1 + s) / (1 - s)) * kWorldRadius * 0.5));
}

// The pointer stays valid until that entity is removed or the set is cleared; adding others does
// not move it.
GeoEntity* CGeoEntitySet::FindEntity(std::int32_t id)
{
    if (id < kFirstGeoEntityId)
        return nullptr;
    auto it = m_entities.find(id);
    return it == m_entities.end() ? nullptr : &it->second;
}

int CGeoEntitySet::UpdateEntity(const GeoEntity& entity, bool recluster, std::vector<std::int32_t>* report)
{
    if (entity.id < kFirstGeoEntityId)
        return 1;
    // Membership is the set's own: a record the pane built anew must not make a listed member
    // forget its cluster.
    auto it = m_entities.find(entity.id);
    if (it == m_entities.end()) {
        GeoEntity copy = entity;
        copy.clusterIndex = -1;
        m_entities.emplace(entity.id, copy);
    } else {
        // The old index is kept even when the position changed, because DetachFromCluster needs it
        // to find the list that still holds the id.
        const std::int32_t index = it->second.clusterIndex;
        it->second = entity;
        it->second.clusterIndex = index;
    }
    if (recluster && m_clustered)
        Cluster(m_threshold, m_zoom, entity.id, report);
    else
        m_clustered = 0;
    return 1;
}

void CGeoEntitySet::RemoveEntity(std::int32_t id)
{
    if (id < kFirstGeoEntityId)
        return;
    // Must come before the erase: detaching looks the entity up in the map to learn its cluster.
    DetachFromCluster(id);
    m_entities.erase(id);
}

// Only the member list shrinks; the cluster keeps its centre and index, so later entities can
// still join it. While the set is not clustered nothing is changed.
std::int32_t CGeoEntitySet::DetachFromCluster(std::int32_t id)
{
    GeoEntity* entity = m_clustered ? FindEntity(id) : nullptr;
    if (!entity || entity->clusterIndex < 0 || entity->clusterIndex >= GetClusterCount())
        return -1;
    const std::int32_t index = entity->clusterIndex;
    auto& members = m_clusters[static_cast<std::size_t>(index)].members;
    auto it = std::find(members.begin(), members.end(), id);
    if (it == members.end())
        return -1;
    members.erase(it);
    entity->clusterIndex = -1;
    return index;
}

void CGeoEntitySet::Clear()
{
    m_entities.clear();
    m_clusters.clear();
    m_clustered = 0;
}

// The pointer goes stale when a later placement adds a cluster or a full run rebuilds them.
GeoCluster* CGeoEntitySet::GetCluster(std::int32_t index)
{
    if (index < 0 || index >= GetClusterCount())
        return nullptr;
    return &m_clusters[static_cast<std::size_t>(index)];
}

void CGeoEntitySet::Cluster(std::int32_t threshold, std::int32_t zoom, std::int32_t id,
                            std::vector<std::int32_t>* report)
{
    if (id == -1) {
        m_threshold = threshold;
        // Keeps the shift in Visit between 0 and 21.
        m_zoom = std::clamp(zoom, 0, 21);
        m_clusters.clear();
        for (auto& [key, entity] : m_entities) {
            entity.clusterIndex = -1;
            Visit(entity, nullptr);
        }
    } else {
        const std::int32_t left = DetachFromCluster(id);
        if (left >= 0 && report) {
            GeoCluster& cluster = m_clusters[static_cast<std::size_t>(left)];
            if (cluster.placed) {
                // A cluster with one member is reported under that entity's id, a larger one under
                // its index. If 100007 was alone, its own id is reported. Clearing placed keeps
                // the cluster from being reported again should the entity rejoin it.
                report->push_back(cluster.members.empty() ? id : left);
                cluster.placed = 0;
            }
        }
        if (GeoEntity* entity = FindEntity(id))
            Visit(*entity, report);
    }
    m_clustered = 1;
}

// Joins the first cluster near enough, not the nearest, so the grouping depends on the order of
// visits. Centres stay at the first member's position.
void CGeoEntitySet::Visit(GeoEntity& entity, std::vector<std::int32_t>* report)
{
    const int shift = 21 - m_zoom;
    for (std::size_t i = 0; i < m_clusters.size(); ++i) {
        GeoCluster& cluster = m_clusters[i];
        const double dx = static_cast<double>(entity.worldX) - cluster.centreX;
        const double dy = static_cast<double>(entity.worldY) - cluster.centreY;
        // The shift turns zoom-21 pixels into pixels at the current zoom: at zoom 15 it is 6, so a
        // distance of 640 becomes 10, which joins under a threshold of 11 but not of 10.
        const std::int64_t distance = static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy)) >> shift;
        if (distance >= m_threshold)
            continue;
        // Different places can shrink to distance 0 at a low zoom, so the coordinates are compared
        // as well.
        if (distance != 0 || cluster.firstLatitude.GetDegrees() != entity.latitude.GetDegrees() ||
            cluster.firstLongitude.GetDegrees() != entity.longitude.GetDegrees())
            cluster.sameSpot = 0;
        cluster.members.push_back(entity.id);
        entity.clusterIndex = static_cast<std::int32_t>(i);
        if (report && cluster.placed) {
            // With the second member the object that was drawn is still the first entity, so its
            // id is reported; from the third on it is the cluster's index.
            report->push_back(cluster.members.size() == 2 ? cluster.members.front() : static_cast<std::int32_t>(i));
            cluster.placed = 0;
        }
        return;
    }
    GeoCluster cluster;
    cluster.firstLatitude = entity.latitude;
    cluster.firstLongitude = entity.longitude;
    cluster.centreX = entity.worldX;
    cluster.centreY = entity.worldY;
    cluster.members.push_back(entity.id);
    entity.clusterIndex = static_cast<std::int32_t>(m_clusters.size());
    m_clusters.push_back(std::move(cluster));
}
