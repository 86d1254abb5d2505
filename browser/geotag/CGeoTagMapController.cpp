/*
 * Links the image entries, the map script and the host window: positions live in m_entities, and a
 * move stays pending there until it is committed to the file or discarded. An id from
 * kGeoTagImageBase up means one image, a lower one from 0 a cluster index, and commit and discard
 * read -1 as all pending moves. Refresh rebuilds the clusters and their markers, so a cluster
 * index must not be kept across it. Lengthy file work runs through the host's progress call, and
 * the entity table is changed after that returns.
 */
#include "browser/geotag/CGeoTagMapController.h"

#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

// In pixels at the current zoom, since Visit scales the distance before it compares.
constexpr std::int32_t kClusterDistance = 30;
constexpr int kThumbWidth = 320;
constexpr int kThumbHeight = 240;
/// Above this many moved images a commit runs under a progress dialog.
constexpr int kDirectCommitLimit = 5;

// Widens byte by byte, so the text has to be plain ASCII.
std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string Number(std::int64_t value)
{
    return Ascii(std::to_string(value).c_str());
}

// One pass over the input, so the ampersand of an inserted entity is not escaped again.
std::u16string EscapeXml(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\'': out += u"&apos;"; break;
        case u'"': out += u"&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Month, day, year, then the local time, as in "03/09/2024 - 07:05:02". A time that cannot be
// converted prints as zeros throughout.
std::u16string ModifiedText(const FILETIME& modified)
{
    FILETIME local{};
    SYSTEMTIME time{};
    if (!FileTimeToLocalFileTime(&modified, &local) || !FileTimeToSystemTime(&local, &time))
        time = SYSTEMTIME{};
    char text[64];
    std::snprintf(text, sizeof text, "%.2d/%.2d/%.2d - %.2d:%.2d:%.2d", time.wMonth, time.wDay, time.wYear,
                  time.wHour, time.wMinute, time.wSecond);
    return Ascii(text);
}

// The opened flag lets the caller tell a file that could not be opened from one that failed while
// being read. Reaching the end is no failure, which is why only bad is tested.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, bool& opened)
{
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    if (!opened)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

} // namespace

// Asset 7 becomes 100007. The result 0 means no usable id: a null entry, an asset number that is
// not positive, or one whose sum would overflow 32 bits.
std::int32_t GetEntityId(const GeoTagItemPtr& entry)
{
    if (!entry)
        return 0;
    const std::int64_t asset = entry->GetAssetID();
    if (asset <= 0 || asset > std::numeric_limits<std::int32_t>::max() - kGeoTagImageBase)
        return 0;
    return static_cast<std::int32_t>(asset + kGeoTagImageBase);
}

CGeoTagMapController::CGeoTagMapController(IGeoTagMapHost* host, std::u16string cacheFolder)
    : m_host(host), m_script(this), m_cacheFolder(std::move(cacheFolder))
{
    // With an error code given, a folder that cannot be created does not throw out of the
    // constructor.
    std::error_code ignored;
    if (!m_cacheFolder.empty())
        std::filesystem::create_directories(orquil::text::Utf16ToUtf8(m_cacheFolder), ignored);
}

int CGeoTagMapController::Ask(const std::u16string& text, UINT type)
{
    return MessageBoxW(m_host ? m_host->GetOwnerWindow() : nullptr, text.c_str(), u"", type);
}

// ---- Entities and markers ----

void CGeoTagMapController::SetEntityLocation(const GeoTagItemPtr& entry, const GeoTagLocation& location,
                                             bool atOriginal, bool keepOriginal)
{
    const std::int32_t id = GetEntityId(entry);
    if (id == 0)
        return;
    GeoEntity entity;
    entity.id = id;
    entity.entry = entry;
    entity.SetLocation(location);
    entity.atOriginal = atOriginal ? 1 : 0;
    const GeoEntity* existing = m_entities.FindEntity(id);
    // Repeated moves keep the first record's origin, so a discard goes back to the position in the
    // file and not to the previous drop.
    if (keepOriginal && existing) {
        entity.originalLocation = existing->originalLocation;
        entity.isNew = existing->isNew;
    } else {
        entity.originalLocation = location;
        // An entity first seen through a move has no position of its own to return to; DiscardOne
        // removes it instead.
        entity.isNew = atOriginal ? 0 : 1;
    }
    // Without reclustering the set counts as not clustered, so callers finish with Refresh.
    m_entities.UpdateEntity(entity, false, nullptr);
}

// The positions are only pending here; the files are written by a later commit. One Refresh serves
// the whole list.
void CGeoTagMapController::PlaceEntries(const std::vector<GeoTagItemPtr>& entries, const GeoTagLocation& location)
{
    for (const GeoTagItemPtr& entry : entries)
        SetEntityLocation(entry, location, false, true);
    Refresh();
}

// Clearing the table drops pending moves too, so they must be committed beforehand if they are to
// be kept. Entries without a stored location get no entity.
void CGeoTagMapController::Rebuild(const std::vector<GeoTagItemPtr>& entries, bool fit)
{
    m_entities.Clear();
    for (const GeoTagItemPtr& entry : entries) {
        GeoTagLocation where;
        if (entry && entry->ReadLocation(where.latitude, where.longitude))
            SetEntityLocation(entry, where, true, false);
    }
    if (fit)
        FitToEntries(entries);
    Refresh();
}

// Uses the locations stored in the entries, not pending moves. If none has a location the view
// stays as it is.
void CGeoTagMapController::FitToEntries(const std::vector<GeoTagItemPtr>& entries)
{
    bool any = false;
    GeoTagBounds box;
    for (const GeoTagItemPtr& entry : entries) {
        GeoTagLocation where;
        if (!entry || !entry->ReadLocation(where.latitude, where.longitude))
            continue;
        if (!any) {
            // The first location starts the box; starting from the default zeros would always
            // stretch it to 0, 0.
            box = GeoTagBounds{where.latitude, where.longitude, where.latitude, where.longitude};
            any = true;
            continue;
        }
        box.south = std::min(box.south, where.latitude);
        box.north = std::max(box.north, where.latitude);
        box.west = std::min(box.west, where.longitude);
        box.east = std::max(box.east, where.longitude);
    }
    if (any)
        m_script.SetMapBounds(box);
    Refresh();
}

// The order matters: the zoom is read before clustering needs it, and the old markers go while
// their ids still mean something. New clusters start unplaced, so the last call draws those in
// view.
void CGeoTagMapController::Refresh()
{
    m_script.GetMapBounds(m_bounds);
    const double zoom = m_script.GetMapZoom();
    // The range test also fails for a value that is not a number, and zoom 1 is used then. It
    // keeps the conversion to an integer defined.
    m_zoom = zoom > -64 && zoom < 64 ? static_cast<std::int32_t>(zoom) : 1;
    m_script.DelAllEntities();
    m_entities.Cluster(kClusterDistance, m_zoom, -1, nullptr);
    if (m_host)
        m_host->PostSelectionRebuild();
    ShowVisibleMarkers(m_bounds);
}

// Rebuilds the clusters but draws nothing: they stay unplaced until ShowVisibleMarkers is called
// with the new bounds.
void CGeoTagMapController::OnZoomChanged(std::int32_t zoom)
{
    m_zoom = zoom;
    m_script.DelAllEntities();
    m_entities.Cluster(kClusterDistance, m_zoom, -1, nullptr);
    if (m_host)
        m_host->PostSelectionRebuild();
}

// Can be called again whenever the view moves: placed clusters are skipped, so only markers that
// newly come into view are added. Markers that leave the view are not removed here.
void CGeoTagMapController::ShowVisibleMarkers(const GeoTagBounds& bounds)
{
    m_bounds = bounds;
    for (std::int32_t index = 0; index < m_entities.GetClusterCount(); ++index) {
        GeoCluster* cluster = m_entities.GetCluster(index);
        // A cluster may be empty after its images were removed, because its slot is kept.
        if (cluster->placed || cluster->members.empty() || !bounds.Contains(cluster->location))
            continue;
        cluster->placed = 1;
        // A lone image is drawn under its own id and a group under its index. Cluster and
        // SyncSelection count on the same rule when they name a marker.
        if (cluster->members.size() == 1) {
            const std::int32_t member = cluster->members.front();
            const GeoEntity* entity = m_entities.FindEntity(member);
            if (entity)
                m_script.AddEntitySingle(member, entity->location.latitude, entity->location.longitude,
                                         IsEntityMoved(member));
        } else {
            m_script.AddEntityCluster(index, cluster->location.latitude, cluster->location.longitude,
                                      static_cast<std::int32_t>(cluster->members.size()), cluster->sameSpot != 0,
                                      IsEntityMoved(index));
        }
    }
}

// Moving one image regroups it alone, whereas moving a cluster takes all its members along and
// keeps them together. Neighbours near the new spot join a moved cluster only at the next full
// run.
bool CGeoTagMapController::MoveEntity(std::int32_t id, const GeoTagLocation& location)
{
    std::vector<std::int32_t> stale;
    bool ok = false;
    if (id >= kGeoTagImageBase) {
        if (GeoEntity* entity = m_entities.FindEntity(id)) {
            entity->SetLocation(location);
            entity->atOriginal = 0;
            // On a set waiting for its full run only the position changes, and no marker is
            // reported as stale.
            if (m_entities.IsClustered())
                m_entities.Cluster(kClusterDistance, m_zoom, id, &stale);
            ok = true;
        }
    } else if (GeoCluster* cluster = m_entities.GetCluster(id)) {
        ok = true;
        for (std::int32_t member : cluster->members) {
            GeoEntity* entity = m_entities.FindEntity(member);
            if (!entity) {
                ok = false;
                continue;
            }
            entity->SetLocation(location);
            entity->atOriginal = 0;
        }
        if (!cluster->members.empty()) {
            // The centre must follow the members, because visibility and later joins are measured
            // from it.
            if (const GeoEntity* first = m_entities.FindEntity(cluster->members.front())) {
                cluster->location = first->location;
                cluster->worldX = first->worldX;
                cluster->worldY = first->worldY;
            }
        }
        // All members now share one location, and clearing placed lets ShowVisibleMarkers draw the
        // cluster there.
        cluster->sameSpot = 1;
        cluster->placed = 0;
        stale.push_back(id);
    }
    if (ok) {
        // Old markers go before the new ones are added, since a marker may come back under the
        // same id.
        for (std::int32_t marker : stale)
            m_script.DelEntity(marker);
        GeoTagBounds bounds = m_bounds;
        m_script.GetMapBounds(bounds);
        m_script.GetMapZoom();
        ShowVisibleMarkers(bounds);
    }
    if (m_host)
        m_host->PostSelectionRebuild();
    return ok;
}

// A cluster counts as moved as soon as one member is. The recursion is one level deep, because
// members are always image ids.
bool CGeoTagMapController::IsEntityMoved(std::int32_t id)
{
    if (id >= kGeoTagImageBase) {
        const GeoEntity* entity = m_entities.FindEntity(id);
        return entity && entity->atOriginal == 0;
    }
    const GeoCluster* cluster = m_entities.GetCluster(id);
    if (!cluster)
        return false;
    return std::any_of(cluster->members.begin(), cluster->members.end(),
                       [this](std::int32_t member) { return IsEntityMoved(member); });
}

// ---- Committing, discarding, deleting ----

std::vector<std::int32_t> CGeoTagMapController::MovedIds()
{
    // Gathered into a list of its own, so callers may remove entities while they walk it.
    std::vector<std::int32_t> moved;
    for (const auto& [id, entity] : m_entities.Entities()) {
        if (entity.atOriginal == 0)
            moved.push_back(id);
    }
    return moved;
}

// An image without a pending move counts as success and is not written or added to changed. After
// a failed write the entity stays pending, so the commit can be tried again.
bool CGeoTagMapController::CommitOne(std::int32_t id, std::vector<GeoTagItemPtr>& changed)
{
    GeoEntity* entity = m_entities.FindEntity(id);
    if (!entity)
        return false;
    if (entity->atOriginal != 0)
        return true;
    if (!entity->entry || !entity->entry->WriteLocation(entity->location.latitude, entity->location.longitude))
        return false;
    // The written position becomes the new origin, so a later discard returns here.
    entity->originalLocation = entity->location;
    entity->atOriginal = 1;
    entity->isNew = 0;
    changed.push_back(entity->entry);
    return true;
}

// The changed list receives the entries written even when the result is false, so the caller can
// still announce them.
bool CGeoTagMapController::CommitLocations(std::int32_t id, bool interactive, std::vector<GeoTagItemPtr>& changed)
{
    if (id >= kGeoTagImageBase)
        return CommitOne(id, changed);
    if (id >= 0) {
        GeoCluster* cluster = m_entities.GetCluster(id);
        if (!cluster)
            return false;
        const std::vector<std::int32_t> members = cluster->members;
        // Stops at the first failure; members before it remain committed.
        for (std::int32_t member : members) {
            if (!CommitOne(member, changed))
                return false;
        }
        return true;
    }
    // Any other negative id is refused.
    if (id != -1)
        return false;

    // The worker writes from a copy; the table is changed only here, after it has finished.
    struct Job {
        std::int32_t id;
        GeoTagItemPtr entry;
        GeoTagLocation location;
    };
    std::vector<Job> jobs;
    for (std::int32_t moved : MovedIds()) {
        const GeoEntity* entity = m_entities.FindEntity(moved);
        // The lookup needs no null test, as the ids were just taken from the table.
        jobs.push_back({moved, entity->entry, entity->location});
    }
    std::vector<std::int32_t> written;
    // Stops at the first failed write or when asked to quit; written then holds the images
    // finished so far. Without a progress object it runs straight through and cannot be cancelled.
    auto walk = [&jobs, &written](const GeoTagProgress* progress) {
        for (const Job& job : jobs) {
            if (progress) {
                if (progress->Quitting())
                    return false;
                progress->step(job.entry ? job.entry->GetPath() : std::u16string());
            }
            if (!job.entry || !job.entry->WriteLocation(job.location.latitude, job.location.longitude))
                return false;
            written.push_back(job.id);
        }
        return true;
    };
    if (m_host)
        m_host->PauseBrowsing(true);
    bool ok;
    // Six moved images bring up the dialog, five do not. Without a host the work always runs
    // directly.
    if (interactive && static_cast<int>(jobs.size()) > kDirectCommitLimit && m_host)
        ok = m_host->RunWithProgress(IDS_GEOTAG_COMMITTING, static_cast<int>(jobs.size()),
                                     [&walk](const GeoTagProgress& progress) { return walk(&progress); });
    else
        ok = walk(nullptr);
    // Runs after a failure or a cancel as well, so images already on disk do not stay marked as
    // pending.
    for (std::int32_t done : written) {
        GeoEntity* entity = m_entities.FindEntity(done);
        if (!entity)
            continue;
        entity->originalLocation = entity->location;
        entity->atOriginal = 1;
        entity->isNew = 0;
        changed.push_back(entity->entry);
    }
    if (m_host)
        m_host->PauseBrowsing(false);
    return ok;
}

// The host hears of the written entries even if the commit broke off part way. The map is
// refreshed only after full success.
bool CGeoTagMapController::CommitAndNotify(std::int32_t id, bool interactive, bool refresh)
{
    std::vector<GeoTagItemPtr> changed;
    const bool ok = CommitLocations(id, interactive, changed);
    if (!changed.empty() && m_host)
        m_host->EntriesChanged(changed);
    if (ok && refresh)
        Refresh();
    return ok;
}

// An image placed on the map for the first time is taken off it again, others return to their
// origin. The clusters still reflect the moved position until the next Refresh.
bool CGeoTagMapController::DiscardOne(std::int32_t id)
{
    GeoEntity* entity = m_entities.FindEntity(id);
    if (!entity)
        return false;
    if (entity->isNew) {
        m_entities.RemoveEntity(id);
        return true;
    }
    entity->SetLocation(entity->originalLocation);
    entity->atOriginal = 1;
    m_script.UpdateEntityPosition(id, entity->location.latitude, entity->location.longitude);
    return true;
}

bool CGeoTagMapController::DiscardMove(std::int32_t id, bool refresh)
{
    bool ok = false;
    if (id == -1) {
        ok = true;
        for (std::int32_t moved : MovedIds())
            ok = DiscardOne(moved) && ok;
    } else if (id >= kGeoTagImageBase) {
        ok = DiscardOne(id);
    } else if (GeoCluster* cluster = m_entities.GetCluster(id)) {
        // DiscardOne may remove an entity and with it a member of this cluster, so the loop has to
        // walk a copy.
        const std::vector<std::int32_t> members = cluster->members;
        ok = true;
        for (std::int32_t member : members) {
            if (!DiscardOne(member)) {
                ok = false;
                break;
            }
        }
    }
    if (ok && refresh)
        Refresh();
    return ok;
}

bool CGeoTagMapController::DiscardAllMoves()
{
    bool last = true;
    for (std::int32_t moved : MovedIds())
        last = DiscardOne(moved);
    if (last)
        Refresh();
    return last;
}

// Here -1 matches nothing and gives false; it does not stand for all images.
bool CGeoTagMapController::DeleteLocation(std::int32_t id, bool refresh)
{
    std::vector<std::int32_t> ids;
    if (id >= kGeoTagImageBase) {
        if (m_entities.FindEntity(id))
            ids.push_back(id);
    } else if (GeoCluster* cluster = m_entities.GetCluster(id)) {
        // Copied because RemoveEntity below takes each id out of the cluster's own list.
        ids = cluster->members;
    }
    bool any = false;
    for (std::int32_t member : ids) {
        GeoEntity* entity = m_entities.FindEntity(member);
        if (!entity)
            continue;
        if (entity->entry)
            entity->entry->RemoveLocation();
        // The entity goes together with its pending move, if it has one.
        m_entities.RemoveEntity(member);
        any = true;
    }
    if (refresh)
        Refresh();
    return any;
}

void CGeoTagMapController::RemoveLocations(const std::vector<GeoTagItemPtr>& entries)
{
    // The worker touches only the files; the entities go afterwards, here.
    std::vector<std::int32_t> handled;
    auto work = [&entries, &handled](const GeoTagProgress& progress) {
        for (const GeoTagItemPtr& entry : entries) {
            progress.step(entry ? entry->GetPath() : std::u16string());
            if (entry)
                entry->RemoveLocation();
            handled.push_back(GetEntityId(entry));
        }
        return !progress.Quitting();
    };
    // Without a host the same work runs at once, with a step that does nothing.
    if (m_host)
        m_host->RunWithProgress(IDS_GEOTAG_REMOVING, static_cast<int>(entries.size()), work);
    else
        work(GeoTagProgress{[](const std::u16string&) {}, nullptr});
    // A null entry was recorded as id 0, which lies below the image base and is ignored by
    // RemoveEntity.
    for (std::int32_t id : handled)
        m_entities.RemoveEntity(id);
    Refresh();
    if (!entries.empty() && m_host)
        m_host->EntriesChanged(entries);
}

// True tells the caller to drop its action, because the user did not agree to commit. False means
// nothing was pending or the commit has been run.
bool CGeoTagMapController::AskCommitPendingMoves()
{
    if (MovedIds().empty())
        return false;
    if (Ask(orquil::lang::LoadString(IDS_GEOTAG_COMMIT_PENDING), MB_YESNO) !=
        IDYES)
        return true;
    std::vector<GeoTagItemPtr> changed;
    const bool ok = CommitLocations(-1, true, changed);
    if (ok && !changed.empty() && m_host)
        m_host->EntriesChanged(changed);
    return false;
}

// Touches no file: the images only leave the map and the remembered selection, so a later place
// request does not include them. The map is refreshed once, and only if one of them was on it.
bool CGeoTagMapController::ForgetEntries(const std::vector<GeoTagItemPtr>& gone)
{
    bool removed = false;
    for (const GeoTagItemPtr& entry : gone) {
        const std::int32_t id = GetEntityId(entry);
        if (id == 0)
            continue;
        m_selectedEntries.erase(id);
        m_selectedMapIds.erase(id);
        if (m_entities.FindEntity(id)) {
            m_entities.RemoveEntity(id);
            removed = true;
        }
    }
    if (removed)
        Refresh();
    return removed;
}

// ---- Selection ----

void CGeoTagMapController::SelectInBrowser(std::int32_t id)
{
    // A cluster selects all its members. An id that matches nothing still passes an empty list to
    // the host.
    std::vector<GeoTagItemPtr> entries;
    if (id >= kGeoTagImageBase) {
        if (const GeoEntity* entity = m_entities.FindEntity(id))
            entries.push_back(entity->entry);
    } else if (const GeoCluster* cluster = m_entities.GetCluster(id)) {
        for (std::int32_t member : cluster->members) {
            if (const GeoEntity* entity = m_entities.FindEntity(member))
                entries.push_back(entity->entry);
        }
    }
    if (m_host)
        m_host->SelectInBrowser(entries);
    bool located = false;
    for (const GeoTagItemPtr& entry : entries) {
        double latitude, longitude;
        // Once one entry has a stored location the others are not read.
        located = located || (entry && entry->ReadLocation(latitude, longitude));
    }
    m_script.EnableReverseGeocodeBtn(located);
}

void CGeoTagMapController::SyncSelection(const std::vector<GeoTagItemPtr>& selected)
{
    // The old markers are unselected first, while the list still names them.
    for (std::int32_t id : m_selectedMapIds)
        m_script.UnselectEntity(id);
    m_selectedMapIds.clear();
    m_selectedEntries.clear();
    bool located = false;
    for (const GeoTagItemPtr& entry : selected) {
        const std::int32_t id = GetEntityId(entry);
        if (id <= 0)
            continue;
        // An image in a group is shown by the group's marker. If 100001 and 100002 share cluster
        // 4, both lead to marker 4, while m_selectedEntries still holds both images.
        std::int32_t mapId = id;
        if (m_entities.IsClustered() && m_entities.FindEntity(id)) {
            const std::int32_t index = m_entities.GetClusterOfEntity(id);
            const GeoCluster* cluster = m_entities.GetCluster(index);
            if (cluster && cluster->members.size() >= 2)
                mapId = index;
        }
        m_selectedMapIds.insert(mapId);
        m_selectedEntries[id] = entry;
        double latitude, longitude;
        located = located || entry->ReadLocation(latitude, longitude);
    }
    for (std::int32_t id : m_selectedMapIds)
        m_script.SelectEntity(id);
    m_script.EnableReverseGeocodeBtn(located);
}

// ---- The asset list ----

void CGeoTagMapController::AppendAsset(std::int32_t id, std::u16string& xml)
{
    // An id without an entity or entry adds nothing, which leaves the surrounding XML intact.
    GeoEntity* entity = m_entities.FindEntity(id);
    if (!entity || !entity->entry)
        return;
    IGeoTagItem& item = *entity->entry;
    xml += u"<Asset>\n";
    xml += u"\t<EntityID>" + Number(id) + u"</EntityID>\n";
    std::u16string thumb;
    std::int32_t width = 0, height = 0;
    // The three thumbnail elements are left out together when no picture is available.
    if (GetMapThumbnail(entity->entry, thumb, width, height)) {
        xml += u"\t<ThumbPath>" + EscapeXml(thumb) + u"</ThumbPath>\n";
        xml += u"\t<ThumbWidth>" + Number(width) + u"</ThumbWidth>\n";
        xml += u"\t<ThumbHeight>" + Number(height) + u"</ThumbHeight>\n";
    }
    xml += u"\t<FullPathName>" + EscapeXml(item.GetPath()) + u"</FullPathName>\n";
    // 64-bit: a signed 32-bit size turns negative from 2 GiB.
    xml += u"\t<FileSize>" + Ascii(std::to_string(item.GetFileSize()).c_str()) + u"</FileSize>\n";
    xml += u"\t<ModifiedDate>" + ModifiedText(item.GetModifiedTime()) + u"</ModifiedDate>\n";
    std::int32_t imageWidth = 0, imageHeight = 0, bits = 0;
    item.GetDimensions(imageWidth, imageHeight, bits);
    xml += u"\t<Dimension-Color>" + Number(imageWidth) + u"x" + Number(imageHeight) + u"x" + Number(bits) +
           u"bpp</Dimension-Color>\n";
    double latitude = 0, longitude = 0;
    // A failed read may have set one of the two, so both go back to 0.
    if (!item.ReadLocation(latitude, longitude))
        latitude = longitude = 0;
    // Zero counts as north and east. The location comes from the entry itself, so a pending move
    // does not show here.
    xml += u"\t<DMSGeoCoordinates>" + FormatLocationText(latitude) + (latitude >= 0 ? u" N, " : u" S, ") +
           FormatLocationText(longitude) + (longitude < 0 ? u" W" : u" E") + u"</DMSGeoCoordinates>\n";
    xml += u"</Asset>\n";
}

// ClusterCount gives the whole size, not the number of assets listed, so the reader can page
// through a large cluster. A count of -1 means up to the end.
bool CGeoTagMapController::BuildAssetList(std::int32_t id, std::int32_t first, std::int32_t count,
                                          std::u16string& xml)
{
    xml = u"<?xml version='1.0'?><AssetList>";
    bool ok = true;
    if (id >= kGeoTagImageBase) {
        xml += u"<ClusterCount>1</ClusterCount>\n";
        AppendAsset(id, xml);
    } else if (const GeoCluster* cluster = m_entities.GetCluster(id)) {
        const std::vector<std::int32_t> members = cluster->members;
        const auto size = static_cast<std::int64_t>(members.size());
        xml += u"<ClusterCount>" + Number(size) + u"</ClusterCount>\n";
        const std::int64_t start = std::max<std::int64_t>(first, 0);
        // Computed in 64 bits, so a large first plus count cannot overflow. With ten members,
        // first 8 and count 5 list members 8 and 9.
        const std::int64_t end = count == -1 ? size : std::min<std::int64_t>(size, std::int64_t{first} + count);
        for (std::int64_t i = start; i < end; ++i)
            AppendAsset(members[static_cast<std::size_t>(i)], xml);
    } else {
        // An unknown id gives false, yet the XML is still closed and holds an empty list.
        ok = false;
    }
    xml += u"</AssetList>";
    return ok;
}

std::int32_t CGeoTagMapController::GetTopEntityOfCluster(std::int32_t index)
{
    const GeoCluster* cluster = m_entities.GetCluster(index);
    return cluster && !cluster->members.empty() ? cluster->members.front() : -1;
}

// ---- Reverse geocoding ----

void CGeoTagMapController::RequestReverseGeocode()
{
    // One request at a time: m_pendingEntries has room for a single selection. The pending test
    // comes first, so a second call asks nothing.
    if (m_reverseGeocodePending || AskCommitPendingMoves())
        return;
    if (m_selectedMapIds.empty()) {
        Ask(u"No file is selected!", MB_OK);
        return;
    }
    // Markers and images may have gone since the selection was made, so only those that still
    // exist count from here on.
    std::vector<std::int32_t> kept;
    for (std::int32_t id : m_selectedMapIds) {
        if (id >= kGeoTagImageBase ? m_entities.FindEntity(id) != nullptr : m_entities.GetCluster(id) != nullptr)
            kept.push_back(id);
    }
    for (auto it = m_selectedEntries.begin(); it != m_selectedEntries.end();) {
        // Erasing returns the next iterator; advancing an erased one would be undefined.
        if (!m_entities.FindEntity(it->first))
            it = m_selectedEntries.erase(it);
        else
            ++it;
    }
    // One place can stand for the selection if it is a single image, a cluster on one spot, or
    // part of a cluster whose chosen images share a location. With two of three members selected
    // at equal coordinates no question is asked; with all three of a spread cluster it is.
    bool unambiguous = false;
    if (kept.size() == 1) {
        const std::int32_t only = kept.front();
        if (only >= kGeoTagImageBase) {
            unambiguous = true;
        } else {
            const GeoCluster* cluster = m_entities.GetCluster(only);
            if (cluster->sameSpot) {
                unambiguous = true;
            } else if (m_selectedEntries.size() != cluster->members.size()) {
                std::optional<GeoTagLocation> shared;
                unambiguous = true;
                for (const auto& [id, entry] : m_selectedEntries) {
                    const GeoEntity* entity = m_entities.FindEntity(id);
                    if (!shared)
                        shared = entity->location;
                    else if (!(*shared == entity->location))
                        unambiguous = false;
                }
            }
        }
    }
    if (!unambiguous && Ask(orquil::lang::LoadString(IDS_GEOTAG_AMBIGUOUS_PLACE),
                            MB_OKCANCEL | MB_ICONEXCLAMATION) ==
                            IDCANCEL)
        return;
    GeoTagLocation where;
    std::vector<GeoTagItemPtr> entries;
    if (!m_selectedEntries.empty()) {
        // The first selected image supplies the coordinates, and the answer is then offered for
        // the whole selection.
        if (const GeoEntity* entity = m_entities.FindEntity(m_selectedEntries.begin()->first))
            where = entity->location;
    }
    for (const auto& [id, entry] : m_selectedEntries)
        entries.push_back(entry);
    m_pendingEntries = entries;
    // Set before the script is called, so an answer that arrives during the call clears the flag
    // for good.
    m_reverseGeocodePending = 1;
    m_script.ReverseGeoCode(where.latitude, where.longitude);
}

void CGeoTagMapController::OnReverseGeocodeResult(const GeoTagGeocodeAnswer& answer)
{
    // Cleared before the status is looked at, so a failed request does not block the next one.
    m_reverseGeocodePending = 0;
    const std::u16string status = answer[0];
    std::u16string lower;
    // Lower-cases ASCII letters only, which makes the comparison below independent of the locale.
    for (char16_t c : status)
        lower += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    if (lower == u"request_failed") {
        Ask(orquil::lang::LoadString(IDS_GEOTAG_NO_PLACE_FOUND), MB_OK);
        return;
    }
    if (m_reverseGeocodeEnabled && m_host)
        m_host->ShowPlace(answer, m_pendingEntries);
}

// Keeps going after a failed write and reports it in the result; only quitting ends the loop
// early. The host is told about the entries once browsing is no longer paused.
bool CGeoTagMapController::ApplyLocationRows(const std::vector<GeoTagLocationRow>& rows)
{
    m_locationRows = rows;
    int total = 0;
    for (const GeoTagLocationRow& row : rows)
        total += static_cast<int>(row.entries.size());
    // The worker gets its own copy of the rows: the window's list may change while it runs.
    const std::vector<GeoTagLocationRow> snapshot = rows;
    std::vector<GeoTagItemPtr> changed;
    auto work = [&snapshot, &changed](const GeoTagProgress& progress) {
        bool ok = true;
        for (const GeoTagLocationRow& row : snapshot) {
            for (const GeoTagItemPtr& entry : row.entries) {
                if (progress.Quitting())
                    return false;
                if (!entry)
                    continue;
                // Added before the write, so an entry whose write fails is announced too.
                changed.push_back(entry);
                progress.step(entry->GetPath());
                // The write stands before ok, so an earlier failure does not skip it.
                ok = entry->WritePlace(row.place) && ok;
            }
        }
        return ok && !progress.Quitting();
    };
    bool ok;
    if (m_host) {
        m_host->PauseBrowsing(true);
        ok = m_host->RunWithProgress(IDS_GEOTAG_APPLYING_PLACE, total, work);
        m_host->PauseBrowsing(false);
        if (!changed.empty())
            m_host->EntriesChanged(changed);
    } else {
        ok = work(GeoTagProgress{[](const std::u16string&) {}, nullptr});
    }
    return ok;
}

// ---- View and thumbnails ----

void CGeoTagMapController::CenterOnEntry(const GeoTagItemPtr& entry)
{
    double latitude, longitude;
    // The map stays where it is for a null entry or one without a location.
    if (entry && entry->ReadLocation(latitude, longitude))
        m_script.SetMapCenter(latitude, longitude);
}

// Gives the path of a cached picture, having the host write one if there is none. A result of true
// with width and height 0 means that the picture exists but its size is not known.
bool CGeoTagMapController::GetMapThumbnail(const GeoTagItemPtr& entry, std::u16string& path, std::int32_t& width,
                                           std::int32_t& height)
{
    path.clear();
    width = height = 0;
    const std::int32_t id = GetEntityId(entry);
    if (id == 0 || m_cacheFolder.empty())
        return false;
    const FILETIME modified = entry->GetModifiedTime();
    // The modification time is part of the name, so a changed image gets a new picture and the old
    // one no longer matches. Each half is printed as signed and may therefore carry a minus sign.
    const std::u16string base = m_cacheFolder + u"/GTHUMB_" + Number(id) + u"-" +
                                Number(static_cast<std::int32_t>(modified.dwHighDateTime)) + u"-" +
                                Number(static_cast<std::int32_t>(modified.dwLowDateTime));
    const std::u16string picture = base + u".jpg";
    const std::filesystem::path sizeFile = orquil::text::Utf16ToUtf8(base + u".dat");
    std::error_code error;
    if (std::filesystem::is_regular_file(orquil::text::Utf16ToUtf8(picture), error)) {
        std::string bytes;
        bool opened = false;
        const bool read = ReadWholeFile(sizeFile, bytes, opened);
        if (opened) {
            // A short size file or one with sizes no thumbnail has gives no size; the picture stays.
            if (!read || bytes.size() != 8)
                bytes.assign(8, '\0');
            // Reads four bytes with the lowest first, whatever the machine's byte order: 64, 1, 0,
            // 0 gives 64 + 256 = 320. Going through unsigned char keeps bytes from 128 up from
            // spreading their sign.
            auto le32 = [&bytes](std::size_t at) {
                return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
                                                 static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                                                 static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
                                                 static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
            };
            const std::int32_t w = le32(0), h = le32(4);
            // Width and height are taken together or not at all.
            if (w >= 0 && h >= 0 && w <= kThumbWidth && h <= kThumbHeight) {
                width = w;
                height = h;
            }
        }
        path = picture;
        return true;
    }
    if (!m_host || !m_host->WriteThumbnail(entry, kThumbWidth, kThumbHeight, picture, width, height)) {
        width = height = 0;
        return false;
    }
    std::ofstream out(sizeFile, std::ios::binary | std::ios::trunc);
    const std::uint32_t values[2] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    // Lowest byte first, the order in which the size is read back above.
    for (std::uint32_t value : values) {
        const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                               static_cast<char>(value >> 24)};
        out.write(bytes, 4);
    }
    // Closing flushes the buffer, so a full disk shows up in the test that follows. A size file
    // that failed is removed so that no partial one is left to be read.
    out.close();
    if (!out) {
        std::filesystem::remove(sizeFile, error);
        width = height = 0;
        return false;
    }
    path = picture;
    return true;
}
