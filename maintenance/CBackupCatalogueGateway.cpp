/*
 * Translates between the backup engine's records and the catalogue's, sending the requests through
 * one global request manager. The backup side works on the handle given at construction:
 * GetBackupAssets decides what a unit has to copy, GetBackupSize adds up the sizes of that same
 * list, and AddBackupAssetInfo stores the resulting rows. The restore side builds a new handle on
 * the restored folder for each call and keeps none between calls, until Swap puts that folder in
 * the place of the current catalogue. Results are compared with kCatalogueOk, which is not 0.
 */
#include "maintenance/CBackupCatalogueGateway.h"

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBBackupRecords.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CAssetDatabase.h"
#include "catalog/interface/CDBIDVector.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "filemodel/folders/ArchiveServices.h"
#include "maintenance/JobWait.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>

namespace orquil::backup {

namespace {

/// The catalogue's answer to a copy that was stopped.
constexpr int kCopyStopped = 1059;

/// Sub-folders stand in their parents as assets of this file type.
constexpr std::int64_t kFolderFileType = 1;

CDatabaseRequestManager& Manager()
{
    return CDatabaseRequestManager::Global();
}

// Keeps the trailing slash: "/b/set/unit" gives "/b/set/". A path without a slash gives an empty
// string.
std::u16string Parent(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// Only the fields set here come from the catalogue; the others, UpdateNo among them, keep the
// defaults of CBackupInfo.
CBackupInfo FromUnit(const CDBBackupUnitRec& unit)
{
    CBackupInfo info;
    info.Name = unit.BKR_NAME;
    info.Date = unit.BKU_DATE.ToFileTime();
    info.RootID = unit.BKR_ID;
    info.UnitID = unit.BKU_ID;
    info.SpanID = unit.BKU_SPAN;
    info.RootFlags = static_cast<std::uint32_t>(unit.BKR_TYPE);
    info.RootFolder = unit.BKR_FLDR;
    info.BackupPath = unit.BKU_LOC;
    info.SerialNumber = static_cast<std::uint32_t>(unit.BKU_SRL);
    info.Label = unit.BKU_LBL;
    return info;
}

/// The kind of a catalogued file by its name: an archive when an archive plug-in takes it, a
/// media file by the sound and video extensions, else an image. The catalogue's asset types are
/// the user's own groupings and carry no such kind.
std::uint32_t KindOf(const std::u16string& path)
{
    static const std::u16string_view kMedia[] = {u"mp3", u"wav", u"wma", u"aac", u"m4a", u"ogg", u"oga", u"flac",
                                                 u"aif", u"aiff", u"mp4", u"mov", u"avi", u"mkv", u"wmv", u"mpg",
                                                 u"mpeg", u"m4v", u"3gp", u"webm", u"mts", u"m2ts", u"asf", u"flv"};
    // The archive plug-ins are asked first, so a name that one of them takes is an archive even if
    // its extension stands in the list above. Without a plug-in host no file counts as an archive.
    if (IArchivePlugInHost* host = GetArchivePlugInHost(); host && host->FindArchiver(path))
        return kArchiveFiles;
    const std::size_t dot = path.rfind(u'.');
    const std::size_t slash = path.rfind(u'/');
    // The dot must come after the last slash, or a folder's dot would pass for the file's: in
    // "/a.b/file" the dot is at 2 and the slash at 4, so the file has no extension and counts as
    // an image. The extension is folded before comparing, so "clip.MP4" is a media file.
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) {
        const std::u16string extension = text::FoldCase(path.substr(dot + 1));
        for (const std::u16string_view media : kMedia)
            if (extension == media)
                return kMediaFiles;
    }
    return kImageFiles;
}

/// Runs work in an exclusive backup session of its own and gives the session back.
template <typename Work>
int InBackupSession(CAssetDatabase& db, Work&& work)
{
    // A handle that already carries a token is inside a session of the caller's. The work then
    // joins that session and leaves it open, since ending it here would take it away from the
    // caller.
    const bool own = db.GetSessionToken() == 0;
    if (own) {
        const int rc = Manager().BackupInit(&db);
        if (rc != kCatalogueOk)
            return rc;
    }
    const int rc = work();
    if (own) {
        // The session is ended whether or not the work succeeded, and the work's result is what
        // the caller gets. The token is cleared only afterwards, so the handle still carries it
        // during the call; left in place, it would make the next call believe that a session is
        // open.
        Manager().BackupUninit(&db, true);
        db.SetSessionToken(0);
    }
    return rc;
}

} // namespace

int CBackupCatalogueGateway::GetBackupList(std::vector<CBackupInfo>& units)
{
    units.clear();
    std::vector<CDBBackupUnitRec> records;
    const int rc = Manager().GetBackupList(&m_db, &records);
    if (rc != kCatalogueOk)
        return rc;
    for (const CDBBackupUnitRec& record : records)
        units.push_back(FromUnit(record));
    return rc;
}

// The result speaks for the size request alone. The files are added up separately, and if their
// list cannot be read, files and count stay 0 without an error.
int CBackupCatalogueGateway::GetBackupSize(CBackupInfo& record, double& catalogue, double& thumbnails,
                                           double& files, std::int64_t& count)
{
    catalogue = thumbnails = files = 0;
    count = 0;
    CDBBackupUnitRec unit;
    // The first unit of a set is of type 0 and a later one of type 1, as in AddBackupUnit:
    // UpdateNo 1 gives 0, UpdateNo 2 gives 1.
    unit.BKU_TYPE = record.UpdateNo > 1 ? 1 : 0;
    double total = 0, assets = 0;
    const int rc = Manager().GetBackupSize(&m_db, &unit, &total, &assets, &thumbnails, &catalogue);
    if (record.RootFlags & kNoThumbnails)
        thumbnails = 0;
    if (!(record.RootFlags & kCatalogueOnly)) {
        std::vector<CBackupAsset> list;
        if (GetBackupAssets(record, list) == kCatalogueOk) {
            for (const CBackupAsset& entry : list) {
                // An entry without a source path marks a file that is gone from the scope. Nothing
                // is copied for it, so it adds neither to the count nor to the bytes.
                if (entry.SourcePath.empty())
                    continue;
                ++count;
                CDBAssetRec asset;
                asset.ASSET_ID = entry.AssetID;
                std::uint32_t flags = 0;
                // A file whose record cannot be read is still counted but adds no bytes.
                if (Manager().GetAssetInfo(&m_db, &asset, &flags, nullptr) == kCatalogueOk)
                    files += asset.SIZE;
            }
        }
    }
    return rc;
}

// A previousUnit of 0 starts a new set: the request gets root 0 and the unit type 0. Otherwise the
// unit joins the set in record.RootID. The ids and the date the catalogue gave are written back
// only on success, so a failed call leaves the record as it was.
int CBackupCatalogueGateway::AddBackupUnit(std::int64_t previousUnit, CBackupInfo& record)
{
    CDBBackupUnitRec unit;
    unit.BKR_NAME = record.Name;
    unit.BKR_LOC = Parent(record.BackupPath);
    unit.BKR_TYPE = static_cast<std::int32_t>(record.RootFlags);
    unit.BKR_FLDR = record.RootFolder;
    unit.BKU_LOC = record.BackupPath;
    unit.BKU_TYPE = previousUnit != 0 ? 1 : 0;
    const int rc = Manager().AddBackupUnit(&m_db, previousUnit != 0 ? record.RootID : 0, &unit);
    if (rc != kCatalogueOk)
        return rc;
    record.RootID = unit.BKR_ID;
    record.UnitID = unit.BKU_ID;
    record.Date = unit.BKU_DATE.ToFileTime();
    return rc;
}

int CBackupCatalogueGateway::RemoveBackupUnit(std::int64_t unitId)
{
    return Manager().RemoveBackupUnit(&m_db, unitId);
}

// Works in three passes: it gathers what the set already holds, tests every catalogued asset
// against kinds and scope, then appends the held ids that are no longer in scope. An entry with a
// source path is to be copied; one with an id alone says that the file is gone. If the asset list
// cannot be read, the list stays empty.
int CBackupCatalogueGateway::GetBackupAssets(const CBackupInfo& record, std::vector<CBackupAsset>& list)
{
    list.clear();
    const std::uint32_t kinds = record.RootFlags & (kImageFiles | kMediaFiles | kArchiveFiles);
    if (kinds == 0)
        return kCatalogueOk;

    // What the set's other units hold, and when the latest of them was written.
    std::set<std::int64_t> held;
    std::uint64_t latest = 0;
    std::vector<CDBBackupUnitRec> units;
    // A root of 0 means a new set with nothing to compare against: held stays empty and every file
    // in scope is listed.
    if (record.RootID != 0 && Manager().GetBackupList(&m_db, &units) == kCatalogueOk) {
        for (const CDBBackupUnitRec& unit : units) {
            // The unit being written is left out. Its own date would otherwise become the latest
            // and hide the files changed since the unit before it.
            if (unit.BKR_ID != record.RootID || unit.BKU_ID == record.UnitID)
                continue;
            latest = std::max<std::uint64_t>(latest, time::ToTicks(unit.BKU_DATE.ToFileTime()));
            CDBIDVector ids;
            if (Manager().GetBackupAssets(&m_db, unit.BKU_ID, &ids) == kCatalogueOk)
                held.insert(ids.Ids().begin(), ids.Ids().end());
        }
    }
    // A file whose newest row has no copy left the scope before: it is held no more, so it is
    // copied again once it is back and is not recorded as gone a second time.
    if (!held.empty()) {
        CDBIDVector asked;
        for (const std::int64_t id : held)
            asked.Add(id);
        std::vector<CDBRestoreAssetRec> copies;
        if (Manager().GetRestoreAssets(&m_db, &asked, &copies) == kCatalogueOk) {
            std::set<std::int64_t> withCopy;
            for (const CDBRestoreAssetRec& copy : copies)
                withCopy.insert(copy.ASSET_ID);
            // The ids are replaced, not merged, so that those without a copy drop out.
            held = std::move(withCopy);
        }
    }

    CDBAssetListQuery query;
    CDBIDVector ids;
    const int rc = Manager().GetAssetList(&m_db, &query, &ids);
    if (rc != kCatalogueOk)
        return rc;
    std::u16string scope = record.RootFolder;
    // The closing slash keeps the prefix test below to whole folder names: "/a/pic" becomes
    // "/a/pic/", which "/a/pictures/x.png" does not begin with.
    if (!scope.empty() && scope.back() != u'/')
        scope += u'/';
    // Each folder's place on disk and the type of its root, read once.
    struct Place {
        bool known = false;
        std::u16string path;
        std::u16string rootType;
    };
    std::map<std::int64_t, Place> places;
    std::set<std::int64_t> inScope;
    auto placeOf = [&](std::int64_t folderId) -> const Place& {
        // An empty place goes in before the lookups, so a folder that cannot be resolved is
        // remembered as unknown and not asked for again. References into a std::map stay valid
        // while later folders are added, which allows returning one.
        auto [it, added] = places.try_emplace(folderId);
        if (!added)
            return it->second;
        CDBFolderRec folder;
        CDBFolderRootRec root;
        std::u16string below;
        if (Manager().GetFolderInfo(&m_db, folderId, &folder) == kCatalogueOk &&
            Manager().GetFolderRootRec(&m_db, folder.FOLD_RT_ID, &root) == kCatalogueOk &&
            Manager().GetFolderPath(&m_db, folderId, &below) == kCatalogueOk) {
            std::u16string path = root.NAME;
            if (path.empty() || path.back() != u'/')
                path += u'/';
            it->second = {true, path + below, root.ROOT_TYPE};
        }
        return it->second;
    };
    for (const std::int64_t id : ids.Ids()) {
        CDBAssetRec asset;
        asset.ASSET_ID = id;
        std::uint32_t flags = 0;
        if (Manager().GetAssetInfo(&m_db, &asset, &flags, nullptr) != kCatalogueOk)
            continue;
        const Place& place = placeOf(asset.FOLDER_ID);
        if (!place.known)
            continue;
        // The two root scopes go by the type of the folder's root, the folder tree scope further
        // down by the path. With none of these flags set, no file is refused for its place.
        if ((record.RootFlags & kScopeLocalRoots) && !text::EqualsNoCase(place.rootType, u"Local"))
            continue;
        if ((record.RootFlags & kScopeLocalAndRemoteRoots) && !text::EqualsNoCase(place.rootType, u"Local") &&
            !text::EqualsNoCase(place.rootType, u"Remote"))
            continue;
        asset.PATH = place.path;
        if (!asset.PATH.empty() && asset.PATH.back() != u'/')
            asset.PATH += u'/';
        asset.PATH += asset.NAME;
        if (asset.FILE_TP_ID == kFolderFileType || (KindOf(asset.PATH) & kinds) == 0)
            continue;
        if ((record.RootFlags & kScopeFolderTree) && asset.PATH.compare(0, scope.size(), scope) != 0)
            continue;
        // Noted before the test for changes: an unchanged file is not copied again but is still in
        // scope, and must not be taken for gone in the last loop.
        inScope.insert(id);
        // Both conditions are needed. With latest at 1000, a held file modified at 900 is skipped
        // and one modified at 1100 is listed; a file the set does not hold is listed even if
        // modified at 900, since it may only now have come into scope.
        if (held.count(id) != 0 && time::ToTicks(asset.FTMODIFIED) <= latest)
            continue;
        CBackupAsset entry;
        entry.AssetID = id;
        entry.SourcePath = asset.PATH;
        // Bit 1 stands for read-only and bit 2 for hidden; GetRestoreAssets fills Attributes the
        // same way.
        entry.Attributes = (asset.ISREADONLY > 0 ? 1u : 0u) | (asset.ISHIDDEN > 0 ? 2u : 0u);
        list.push_back(std::move(entry));
    }
    // What the set holds and the scope no longer has: recorded without a copy, so a restore of
    // this unit does not bring it back.
    for (const std::int64_t id : held) {
        if (inScope.count(id) != 0)
            continue;
        CBackupAsset gone;
        gone.AssetID = id;
        list.push_back(std::move(gone));
    }
    return kCatalogueOk;
}

// Entries without a positive asset id get no row. If no row is left, the call succeeds without
// opening a session.
int CBackupCatalogueGateway::AddBackupAssetInfo(std::int64_t unitId, const std::vector<CBackupAsset>& list)
{
    std::vector<CDBBackupAssetRec> rows;
    for (const CBackupAsset& entry : list) {
        if (entry.AssetID <= 0)
            continue;
        CDBBackupAssetRec row;
        row.BKU_ID = unitId;
        row.ASSET_ID = entry.AssetID;
        row.BKJ_LOC = entry.TargetPath;
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        return kCatalogueOk;
    return InBackupSession(m_db, [&] {
        return Manager().BackupAddAssetBackupRecs(&m_db, rows.data(), static_cast<int>(rows.size()));
    });
}

int CBackupCatalogueGateway::CopyCatalogue(const CBackupInfo& record, const std::u16string& folder,
                                           const std::function<bool(int percent)>& progress)
{
    if (progress && progress(0))
        return kCatalogueStopped;
    // The copy of a large catalogue takes long: it runs as a request of its own, which hears the
    // stop after every chunk and reports last once it has let go of the folder.
    std::atomic<bool> stop{false};
    maintenance::CJobWait wait(
        [&](int percent) {
            // Once set, stop is never cleared, so a later callback that returns false cannot take
            // the stop back.
            if (progress && progress(percent))
                stop = true;
        },
        &stop);
    // The request runs on a handle of its own, because it takes ownership of it. The session token
    // is copied so that the copy belongs to the session the current handle may already hold.
    auto handle = std::make_unique<CLocalDatabase>(m_db.GetPath(), m_db.GetProtocols());
    handle->SetSessionToken(m_db.GetSessionToken());
    const int started = Manager().BackupCatalogAsync(handle.get(), &maintenance::CJobWait::Callback, &wait,
                                                     record.UnitID, folder.c_str(), record.RootFlags);
    // Ownership passes only when the request has started; otherwise the unique_ptr still frees the
    // handle.
    if (started == kCatalogueOk)
        handle.release(); // the request owns it now
    // The wait must be over before this method returns, since the callback uses wait, stop and
    // progress, which live in this call. A start result of 0 is turned into kDBRequestFailed
    // first, so that it is reported as an error.
    const int rc = wait.Wait(started == 0 ? kDBRequestFailed : started);
    // A stop asked for during the copy counts even if the copy still ran to its end.
    if (rc == kCopyStopped || stop)
        return kCatalogueStopped;
    if (rc != kCatalogueOk)
        return rc;
    if (progress && progress(100))
        return kCatalogueStopped;
    return rc;
}

namespace {

/// A handle on another catalogue folder, with the current handle's protocols.
std::unique_ptr<CLocalDatabase> HandleOn(CAssetDatabase& current, const std::u16string& folder)
{
    return std::make_unique<CLocalDatabase>(folder, current.GetProtocols());
}

} // namespace

// Tries the folder out by taking an exclusive session on it and giving it back at once. The token
// has to be on the handle before the session is ended.
int CRestoreCatalogueGateway::TryOpen(const std::u16string& folder)
{
    const auto restored = HandleOn(m_current, folder);
    std::int32_t token = 0;
    const int rc = Manager().BeginExclusiveSession(restored.get(), &token);
    if (rc == kCatalogueOk) {
        restored->SetSessionToken(token);
        Manager().EndExclusiveSession(restored.get());
    }
    return rc;
}

int CRestoreCatalogueGateway::GetLocalRoots(const std::u16string& folder, std::vector<CDBFolderRootRec>& roots)
{
    roots.clear();
    const auto handle = HandleOn(m_current, folder);
    CDBFolderRootRec* records = nullptr;
    int count = 0;
    const int rc = Manager().GetLocalFolderRootRecs(handle.get(), &records, &count);
    // The request hands over an array that is freed here with delete[], so the records are copied
    // out first. The array may be null, whatever the count says.
    for (int i = 0; records && i < count; ++i)
        roots.push_back(records[i]);
    delete[] records;
    std::sort(roots.begin(), roots.end(),
              [](const CDBFolderRootRec& a, const CDBFolderRootRec& b) { return a.FOLD_RT_ID < b.FOLD_RT_ID; });
    return rc;
}

int CRestoreCatalogueGateway::EditRoot(const std::u16string& folder, const CDBFolderRootRec& root)
{
    const auto handle = HandleOn(m_current, folder);
    // The request takes a pointer to a record it may change, so it gets a copy and the caller's
    // root stays as it is.
    CDBFolderRootRec record = root;
    return Manager().EditFolderRoot(handle.get(), &record);
}

int CRestoreCatalogueGateway::RebindSpecialFolder(const std::u16string& folder, const std::u16string& oldPath,
                                                  const std::u16string& newPath)
{
    const auto restored = HandleOn(m_current, folder);
    std::int32_t token = 0;
    int rc = Manager().BeginExclusiveSession(restored.get(), &token);
    if (rc != kCatalogueOk)
        return rc;
    restored->SetSessionToken(token);
    rc = Manager().RebindSpecialFolder(restored.get(), oldPath.c_str(), newPath.c_str());
    Manager().EndExclusiveSession(restored.get());
    return rc;
}

int CRestoreCatalogueGateway::GetRestoreAssets(const std::u16string& folder, const CBackupInfo& chosen,
                                               std::vector<CBackupAsset>& assets)
{
    assets.clear();
    const auto handle = HandleOn(m_current, folder);
    CLocalDatabase& restored = *handle;
    // Only the chosen backup's own set counts, up to the chosen backup: another set's copy is
    // another version, on media that may not be here.
    std::vector<CDBBackupUnitRec> units;
    if (Manager().GetBackupList(&restored, &units) != kCatalogueOk)
        return kUnitsUnreadable;
    // The chosen unit's date as this catalogue recorded it: the information file's may be finer.
    const auto own = std::find_if(units.begin(), units.end(),
                                  [&](const CDBBackupUnitRec& unit) { return unit.BKU_ID == chosen.UnitID; });
    if (own == units.end() || own->BKR_ID != chosen.RootID)
        return kUnitNotRecorded;
    const std::uint64_t chosenDate = time::ToTicks(own->BKU_DATE.ToFileTime());
    CDBIDVector setUnits;
    // With units of the set dated 10, 20 and 30 and the one dated 20 chosen, the first two are
    // added. The chosen unit itself is included because the comparison allows equal dates.
    for (const CDBBackupUnitRec& unit : units)
        if (unit.BKR_ID == chosen.RootID && time::ToTicks(unit.BKU_DATE.ToFileTime()) <= chosenDate)
            setUnits.Add(unit.BKU_ID);
    CDBAssetListQuery query;
    CDBIDVector ids;
    int rc = Manager().GetAssetList(&restored, &query, &ids);
    if (rc != kCatalogueOk)
        return rc;
    std::vector<CDBRestoreAssetRec> records;
    if ((rc = Manager().GetRestoreAssets(&restored, &ids, &records, &setUnits)) != kCatalogueOk)
        return rc;
    for (const CDBRestoreAssetRec& record : records) {
        CBackupAsset asset;
        asset.AssetID = record.ASSET_ID;
        asset.SourcePath = record.SOURCE_LOC;
        asset.TargetPath = record.TARGET_LOC;
        CDBAssetRec row;
        row.ASSET_ID = record.ASSET_ID;
        std::uint32_t flags = 0;
        // A file whose record cannot be read is still restored, only without its read-only and
        // hidden marks.
        if (Manager().GetAssetInfo(&restored, &row, &flags, nullptr) == kCatalogueOk)
            asset.Attributes = (row.ISREADONLY > 0 ? 1u : 0u) | (row.ISHIDDEN > 0 ? 2u : 0u);
        assets.push_back(std::move(asset));
    }
    return kCatalogueOk;
}

// The order matters: the restore folder's connections are closed before the swap, the catalogue's
// own only after a swap that succeeded. After a failed swap the current catalogue keeps its
// connections.
int CRestoreCatalogueGateway::Swap(const std::u16string& folder)
{
    // Connections left on the restore folder would hold its tables, which become the catalogue's.
    Manager().CloseCatalogConnections(HandleOn(m_current, folder).get());
    const int rc = Manager().RestoreCatalog(&m_current, folder.c_str());
    // Idle connections of the catalogue still hold the tables it had before.
    if (rc == kCatalogueOk)
        Manager().CloseCatalogConnections(&m_current);
    return rc;
}

} // namespace orquil::backup
