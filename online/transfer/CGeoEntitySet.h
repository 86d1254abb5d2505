#pragma once
// The geotag map pane's entities by id, projected to world pixels at zoom 21 and grouped greedily
// into clusters at the map's zoom. Numbers below 100000 are cluster indexes, never entity ids.

#include "metadata/GPSCoordinate.h"

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

inline constexpr std::int32_t kFirstGeoEntityId = 100000;

struct GeoPosition {
    GPSCoordinate latitude;
    GPSCoordinate longitude;
};

struct GeoEntity {
    std::int32_t id = 0;
    GPSCoordinate latitude;
    GPSCoordinate longitude;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::int32_t clusterIndex = -1;

    /// Copies the position and projects it (spherical Mercator, 2^29 pixels around the world).
    void SetCoordinates(const GeoPosition& position);
};

struct GeoCluster {
    std::int32_t placed = 0;
    std::int32_t sameSpot = 1;
    GPSCoordinate firstLatitude;
    GPSCoordinate firstLongitude;
    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
    std::vector<std::int32_t> members;
};

class CGeoEntitySet {
public:
    GeoEntity* FindEntity(std::int32_t id);
    /// Stores a copy; with recluster on a clustered set the entity is placed again at once, otherwise
    /// the set needs a full run before its clusters count again.
    int UpdateEntity(const GeoEntity& entity, bool recluster, std::vector<std::int32_t>* report);
    void RemoveEntity(std::int32_t id);
    /// The cluster index the entity left, or -1.
    std::int32_t DetachFromCluster(std::int32_t id);
    void Clear();
    /// id -1: a full run at the zoom; another id: that entity alone, with the last run's threshold
    /// and zoom. The report receives the map objects whose drawing is out of date.
    void Cluster(std::int32_t threshold, std::int32_t zoom, std::int32_t id, std::vector<std::int32_t>* report);
    GeoCluster* GetCluster(std::int32_t index);
    std::int32_t GetClusterCount() const { return static_cast<std::int32_t>(m_clusters.size()); }
    bool IsClustered() const { return m_clustered != 0; }

private:
    void Visit(GeoEntity& entity, std::vector<std::int32_t>* report);

    std::int32_t m_clustered = 0;
    std::int32_t m_threshold = 0;
    std::int32_t m_zoom = 0;
    std::unordered_map<std::int32_t, GeoEntity> m_entities;
    std::vector<GeoCluster> m_clusters;
};
