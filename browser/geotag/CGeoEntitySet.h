#pragma once
// The images on the map and the markers that stand for them: positions in the zoom-21 Mercator
// plane, and the greedy clustering that groups images closer than a threshold at a zoom.

#include "browser/geotag/GeoTagItem.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

/// Images are asset identifier + this; identifiers below it are cluster indexes.
inline constexpr std::int32_t kGeoTagImageBase = 100000;
/// Mercator runs to infinity at the poles; positions are taken at this latitude at most.
inline constexpr double kGeoTagMaxLatitude = 85.05112878;

struct GeoTagLocation {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoTagLocation&) const = default;
};

/// Pixel position of a location at zoom 21 (256-pixel tiles).
void GeoTagWorldPosition(const GeoTagLocation& location, std::int32_t& worldX, std::int32_t& worldY);

/// South, west, north, east; the view crosses the 180th meridian when west > east.
struct GeoTagBounds {
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;
    /// Strictly inside: a location on an edge is outside.
    bool Contains(const GeoTagLocation& location) const;
};

/// One image on the map: the set reads and writes the position, world pixels and cluster index;
/// the rest is the pane's own.
struct GeoEntity {
    std::int32_t id = 0;
    GeoTagItemPtr entry;
    GeoTagLocation originalLocation;
    std::int32_t atOriginal = 1;
    std::int32_t isNew = 0;
    GeoTagLocation location;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::int32_t clusterIndex = -1;

    void SetLocation(const GeoTagLocation& where);
};

/// Images drawn as one marker. The centre is the first member's position and never moves with
/// later members; placed is set by the pane when the marker is on the map.
struct GeoCluster {
    std::int32_t placed = 0;
    std::int32_t sameSpot = 1;
    GeoTagLocation location;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::vector<std::int32_t> members;
};

class CGeoEntitySet {
public:
    CGeoEntitySet() : m_entities(8) {}

    GeoEntity* FindEntity(std::int32_t id);
    /// Stores a copy under its id. With recluster on a clustered set the entity is placed again at
    /// once (the report receives what must be drawn again); otherwise the set is no longer
    /// clustered until the next full run.
    int UpdateEntity(const GeoEntity& entity, bool recluster, std::vector<std::int32_t>* report);
    void RemoveEntity(std::int32_t id);
    /// The cluster index the entity left; -1 on a set not clustered or for an entity in none.
    std::int32_t DetachFromCluster(std::int32_t id);
    void Clear();
    GeoCluster* GetCluster(std::int32_t index);
    std::int32_t GetClusterCount() const { return static_cast<std::int32_t>(m_clusters.size()); }
    std::int32_t GetClusterOfEntity(std::int32_t id);
    /// id -1 clusters everything afresh; otherwise re-places that entity with the last full
    /// run's threshold and zoom and adds the map identifiers whose markers went stale.
    void Cluster(std::int32_t threshold, std::int32_t zoom, std::int32_t id, std::vector<std::int32_t>* report);

    bool IsClustered() const { return m_clustered; }
    std::unordered_map<std::int32_t, GeoEntity>& Entities() { return m_entities; }
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_entities.size()); }

private:
    void Visit(GeoEntity& entity, std::vector<std::int32_t>* report);
    std::int32_t LeaveCluster(GeoEntity& entity);

    std::unordered_map<std::int32_t, GeoEntity> m_entities;
    std::vector<GeoCluster> m_clusters;
    bool m_clustered = false;
    std::int32_t m_threshold = 30;
    std::int32_t m_zoom = 5;
};
