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

struct GeoTagEntity {
    std::int32_t id = 0;
    GeoTagItemPtr entry;
    GeoTagLocation originalLocation;
    std::int32_t atOriginal = 1;
    std::int32_t isNew = 0;
    GeoTagLocation location;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::int32_t cluster = -1;

    void SetLocation(const GeoTagLocation& where);
};

struct GeoTagCluster {
    std::int32_t shown = 0;
    std::int32_t colocated = 1;
    GeoTagLocation location;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::vector<std::int32_t> members;
};

class GeoTagEntityTable {
public:
    GeoTagEntityTable() : m_entities(8) {}

    GeoTagEntity* Find(std::int32_t id);
    void Set(const GeoTagEntity& entity);
    void Remove(std::int32_t id);
    void Clear();
    GeoTagCluster* GetCluster(std::int32_t index);
    std::int32_t GetClusterCount() const { return static_cast<std::int32_t>(m_clusters.size()); }
    std::int32_t GetClusterOfEntity(std::int32_t id);
    std::int32_t LeaveCluster(std::int32_t id);
    /// id -1 clusters everything afresh; otherwise re-places that entity with the last full
    /// clustering's threshold and zoom and adds the map identifiers whose markers went stale.
    void Cluster(std::int32_t threshold, std::int32_t zoom, std::int32_t id, std::vector<std::int32_t>* stale);

    bool IsClustered() const { return m_clustered; }
    void MarkNotClustered() { m_clustered = false; }
    std::unordered_map<std::int32_t, GeoTagEntity>& Entities() { return m_entities; }
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_entities.size()); }

private:
    /// The cluster index the entity joined.
    std::int32_t Place(GeoTagEntity& entity, std::int32_t threshold, std::int32_t zoom);

    std::unordered_map<std::int32_t, GeoTagEntity> m_entities;
    std::vector<GeoTagCluster> m_clusters;
    bool m_clustered = false;
    std::int32_t m_threshold = 30;
    std::int32_t m_zoom = 5;
};
