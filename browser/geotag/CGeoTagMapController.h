#pragma once
// The model and controller of the map pane: the images on the map, their markers, the page's
// selection and every operation that changes where an image is. Long writes run on a worker
// over a snapshot; their results are applied here, on the user-interface thread, afterwards.

#include "browser/geotag/GeoTagDomExtension.h"
#include "browser/geotag/CGeoEntitySet.h"
#include "browser/geotag/GeoTagItem.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

/// What a worker under a progress dialog is given: one step at a time, and the dialog's quit.
struct GeoTagProgress {
    std::function<void(const std::u16string& name)> step;
    std::function<bool()> quit;
    bool Quitting() const { return quit && quit(); }
};

/// What the controller needs of its pane and frame.
class IGeoTagMapHost {
public:
    virtual ~IGeoTagMapHost() = default;
    /// WM_APP+2 to the bar: the page's selection is to be rebuilt.
    virtual void PostSelectionRebuild() = 0;
    virtual HWND GetOwnerWindow() = 0;
    virtual void PauseBrowsing(bool pause) = 0;
    virtual void EntriesChanged(const std::vector<GeoTagItemPtr>& entries) = 0;
    virtual void SelectInBrowser(const std::vector<GeoTagItemPtr>& entries) = 0;
    /// The location window with a reverse-geocode answer for these images.
    virtual void ShowPlace(const GeoTagGeocodeAnswer& answer, const std::vector<GeoTagItemPtr>& entries) = 0;
    /// Runs the work on a thread under a modal progress dialog; the work's result.
    virtual bool RunWithProgress(UINT title, int range, const std::function<bool(const GeoTagProgress&)>& work) = 0;
    /// The image scaled to fit the box, written as JPEG to the path; its size.
    virtual bool WriteThumbnail(const GeoTagItemPtr& entry, int maxWidth, int maxHeight, const std::u16string& path,
                                std::int32_t& width, std::int32_t& height) = 0;
};

/// A place the location window confirmed, with the images it goes to.
struct GeoTagLocationRow {
    GeoTagPlace place;
    std::vector<GeoTagItemPtr> entries;
};

inline constexpr UINT IDS_GEOTAG_COMMIT_PENDING = 22182;
inline constexpr UINT IDS_GEOTAG_COMMITTING = 22183;
inline constexpr UINT IDS_GEOTAG_REMOVING = 22186;
inline constexpr UINT IDS_GEOTAG_APPLYING_PLACE = 22880;
inline constexpr UINT IDS_GEOTAG_NO_PLACE_FOUND = 22767;
inline constexpr UINT IDS_GEOTAG_AMBIGUOUS_PLACE = 22769;

/// Asset identifier + 100000, or 0 when the image is not catalogued or the sum leaves 32 bits.
std::int32_t GetEntityId(const GeoTagItemPtr& entry);

class CGeoTagMapController {
public:
    CGeoTagMapController(IGeoTagMapHost* host, std::u16string cacheFolder);

    CGeoTagScript& Script() { return m_script; }
    CGeoEntitySet& Entities() { return m_entities; }
    std::int32_t GetZoom() const { return m_zoom; }
    const GeoTagBounds& GetBounds() const { return m_bounds; }
    const std::set<std::int32_t>& GetSelectedMapIds() const { return m_selectedMapIds; }
    bool IsReverseGeocodePending() const { return m_reverseGeocodePending != 0; }
    const std::u16string& GetCacheFolder() const { return m_cacheFolder; }
    std::int32_t mapType = -1;

    void Refresh();
    void Rebuild(const std::vector<GeoTagItemPtr>& entries, bool fit);
    void FitToEntries(const std::vector<GeoTagItemPtr>& entries);
    void SetEntityLocation(const GeoTagItemPtr& entry, const GeoTagLocation& location, bool atOriginal,
                           bool keepOriginal);
    void PlaceEntries(const std::vector<GeoTagItemPtr>& entries, const GeoTagLocation& location);
    void ShowVisibleMarkers(const GeoTagBounds& bounds);
    void OnZoomChanged(std::int32_t zoom);
    bool MoveEntity(std::int32_t id, const GeoTagLocation& location);
    bool IsEntityMoved(std::int32_t id);

    bool CommitLocations(std::int32_t id, bool interactive, std::vector<GeoTagItemPtr>& changed);
    bool CommitAndNotify(std::int32_t id, bool interactive, bool refresh);
    bool DiscardMove(std::int32_t id, bool refresh);
    bool DiscardAllMoves();
    bool DeleteLocation(std::int32_t id, bool refresh);
    void RemoveLocations(const std::vector<GeoTagItemPtr>& entries);
    bool AskCommitPendingMoves();
    /// Images whose files are gone leave the map, moved or not, so no commit ever writes to them;
    /// true when one of them was on it.
    bool ForgetEntries(const std::vector<GeoTagItemPtr>& gone);

    void SelectInBrowser(std::int32_t id);
    void SyncSelection(const std::vector<GeoTagItemPtr>& selected);

    bool BuildAssetList(std::int32_t id, std::int32_t first, std::int32_t count, std::u16string& xml);
    std::int32_t GetTopEntityOfCluster(std::int32_t index);

    void RequestReverseGeocode();
    void OnReverseGeocodeResult(const GeoTagGeocodeAnswer& answer);
    /// Writes the confirmed place into the rows' images; false when it was cancelled or failed.
    bool ApplyLocationRows(const std::vector<GeoTagLocationRow>& rows);

    void CenterOnEntry(const GeoTagItemPtr& entry);
    bool GetMapThumbnail(const GeoTagItemPtr& entry, std::u16string& path, std::int32_t& width,
                         std::int32_t& height);

private:
    /// The asset lines of one image into the document.
    void AppendAsset(std::int32_t id, std::u16string& xml);
    std::vector<std::int32_t> MovedIds();
    bool CommitOne(std::int32_t id, std::vector<GeoTagItemPtr>& changed);
    bool DiscardOne(std::int32_t id);
    int Ask(const std::u16string& text, UINT type);

    IGeoTagMapHost* m_host;
    CGeoTagScript m_script;
    std::int32_t m_zoom = 5;
    GeoTagBounds m_bounds;
    CGeoEntitySet m_entities;
    std::u16string m_cacheFolder;
    std::set<std::int32_t> m_selectedMapIds;
    std::map<std::int32_t, GeoTagItemPtr> m_selectedEntries;
    std::int32_t m_reverseGeocodeEnabled = 1;
    std::vector<GeoTagLocationRow> m_locationRows;
    std::int32_t m_reverseGeocodePending = 0;
    /// The images the pending reverse geocoding is for.
    std::vector<GeoTagItemPtr> m_pendingEntries;
};
