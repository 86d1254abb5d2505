/*
 * Projects image locations onto a flat pixel plane and groups the images there by distance. An
 * entity holds the index of its cluster and the cluster lists its members' identifiers; Place and
 * LeaveCluster change both sides together. A full pass of Cluster rebuilds all clusters and
 * records threshold and zoom, which later passes for a single entity reuse.
 */
#include "browser/geotag/GeoTagEntityTable.h"

#include "metadata/GPSCoordinate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kWorldHalf = 268435456.0;
constexpr double kPixelsPerRadian = 85445659.4471;

std::int32_t Truncate(double value)
{
    // The plane is 2^29 pixels wide; anything past it came from a longitude beyond ±180.
    value = std::clamp(value, -2147483648.0, 2147483647.0);
    return static_cast<std::int32_t>(value);
}

} // namespace

void GeoTagWorldPosition(const GeoTagLocation& location, std::int32_t& worldX, std::int32_t& worldY)
{
    const double longitude = std::isfinite(location.longitude) ? location.longitude : 0.0;
    double latitude = std::isfinite(location.latitude) ? location.latitude : 0.0;
    // At a pole the sine is 1 or -1, and the quotient below would divide by zero or give log(0).
    // Latitude 0 gives log(1) = 0, so worldY is 268435456; northern places get smaller values.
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

void GeoTagEntity::SetLocation(const GeoTagLocation& where)
{
    location = where;
    GeoTagWorldPosition(location, worldX, worldY);
}

GeoTagEntity* GeoTagEntityTable::Find(std::int32_t id)
{
    if (id < kGeoTagImageBase)
        return nullptr;
    auto found = m_entities.find(id);
    return found == m_entities.end() ? nullptr : &found->second;
}

void GeoTagEntityTable::Set(const GeoTagEntity& entity)
{
    if (entity.id < kGeoTagImageBase)
        return;
    GeoTagEntity copy = entity;
    // A replaced entity keeps no claim on a cluster it was in.
    LeaveCluster(entity.id);
    copy.cluster = -1;
    m_entities[entity.id] = std::move(copy);
}

void GeoTagEntityTable::Remove(std::int32_t id)
{
    if (id < kGeoTagImageBase)
        return;
    LeaveCluster(id);
    m_entities.erase(id);
}

void GeoTagEntityTable::Clear()
{
    m_entities.clear();
    m_clusters.clear();
    m_clustered = false;
}

GeoTagCluster* GeoTagEntityTable::GetCluster(std::int32_t index)
{
    if (index < 0 || index >= GetClusterCount())
        return nullptr;
    return &m_clusters[static_cast<std::size_t>(index)];
}

std::int32_t GeoTagEntityTable::GetClusterOfEntity(std::int32_t id)
{
    if (!m_clustered)
        return -1;
    GeoTagEntity* entity = Find(id);
    return entity ? entity->cluster : -1;
}

std::int32_t GeoTagEntityTable::LeaveCluster(std::int32_t id)
{
    GeoTagEntity* entity = Find(id);
    if (!entity || entity->cluster < 0)
        return -1;
    const std::int32_t old = entity->cluster;
    entity->cluster = -1;
    // An emptied cluster keeps its slot, since erasing it would shift the indexes that other
    // entities hold.
    if (GeoTagCluster* cluster = GetCluster(old)) {
        auto& members = cluster->members;
        members.erase(std::remove(members.begin(), members.end(), id), members.end());
    }
    return old;
}

std::int32_t GeoTagEntityTable::Place(GeoTagEntity& entity, std::int32_t threshold, std::int32_t zoom)
{
    // One pixel at this zoom spans 2^shift plane pixels. At zoom 5 the shift is 16, so with
    // threshold 30 a distance of 1966079 counts as 29 and joins, while 1966080 counts as 30 and
    // does not.
    const int shift = std::clamp(21 - zoom, 0, 31);
    // The first cluster near enough wins, even if a later one is nearer, and its position stays
    // that of its founder.
    for (std::size_t i = 0; i < m_clusters.size(); ++i) {
        GeoTagCluster& cluster = m_clusters[i];
        const double dx = static_cast<double>(entity.worldX) - cluster.worldX;
        const double dy = static_cast<double>(entity.worldY) - cluster.worldY;
        const auto distance = static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy)) >> shift;
        if (distance >= threshold)
            continue;
        // Shifting can round a real gap down to 0, so the exact locations are compared as well.
        if (!(distance == 0 && entity.location == cluster.location))
            cluster.colocated = 0;
        cluster.members.push_back(entity.id);
        entity.cluster = static_cast<std::int32_t>(i);
        return entity.cluster;
    }
    GeoTagCluster cluster;
    cluster.location = entity.location;
    cluster.worldX = entity.worldX;
    cluster.worldY = entity.worldY;
    cluster.members.push_back(entity.id);
    m_clusters.push_back(std::move(cluster));
    entity.cluster = static_cast<std::int32_t>(m_clusters.size() - 1);
    return entity.cluster;
}

void GeoTagEntityTable::Cluster(std::int32_t threshold, std::int32_t zoom, std::int32_t id,
                                std::vector<std::int32_t>* stale)
{
    if (id == -1) {
        m_clusters.clear();
        for (auto& [key, entity] : m_entities) {
            entity.cluster = -1;
            Place(entity, threshold, zoom);
        }
        m_threshold = threshold;
        m_zoom = zoom;
        m_clustered = true;
        return;
    }
    GeoTagEntity* entity = Find(id);
    if (!entity)
        return;
    const std::int32_t old = LeaveCluster(id);
    if (GeoTagCluster* left = GetCluster(old)) {
        // An emptied cluster had one member, whose marker goes by the image identifier; otherwise
        // the cluster index is reported. Clearing shown keeps a return to the same cluster from
        // being reported twice.
        if (left->shown && stale)
            stale->push_back(left->members.empty() ? id : old);
        left->shown = 0;
    }
    const std::int32_t joined = Place(*entity, m_threshold, m_zoom);
    // Looked up only now, as Place may grow the vector and invalidate earlier cluster pointers.
    GeoTagCluster* cluster = GetCluster(joined);
    // Two members now means one before, and front() is that one because Place appends. If 100007
    // joins a shown cluster 4 holding just 100003, stale receives 100003; had it held two, stale
    // would receive 4.
    if (cluster->shown && stale)
        stale->push_back(cluster->members.size() == 2 ? cluster->members.front() : joined);
    cluster->shown = 0;
    m_clustered = true;
}
