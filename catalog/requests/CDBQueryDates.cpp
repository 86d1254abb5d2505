// The query interface's reads of asset dates, join membership, the rescan list and other
// catalogues' kinds, and the folder interface's exclusion paths and rebinding.

#include "catalog/requests/CDBContentInterfaces.h"

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBFolderTable.h"

#include <algorithm>
#include <set>

namespace querydates {

/// The asset date column a date tag names; the catalogue date for any tag without a column.
const char* DateColumn(std::int32_t tag)
{
    switch (tag) {
    case 83: return "EXIFDATE";
    case 10: return "FTMODIFIED";
    case 11: return "FTCREATED";
    default: return "ZELDATE";
    }
}

/// The flag column whose set rows a filter leaves out; none without a filter or hidden rows kept.
std::string HiddenColumn(const CDBDateFilter* filter)
{
    return filter && filter->skipHidden ? "ISHIDDEN" : "";
}

// A null filter gives the same empty list as a filter that names no types, so the asset table
// cannot tell the two apart.
std::vector<std::int64_t> AssetTypes(const CDBDateFilter* filter)
{
    return filter ? filter->assetTypes : std::vector<std::int64_t>{};
}

// Null both when the connection is closed and when it has no table manager; callers turn either
// into kDBTableNotOpen.
CDBTableManager* Tables(CDBConnectionCore& core)
{
    return core.IsConnected() ? core.GetTableManager() : nullptr;
}

CDBAssetTable* Assets(CDBConnectionCore& core)
{
    CDBTableManager* tables = Tables(core);
    return tables ? &tables->GetAssetTable() : nullptr;
}

// Copies to found, in input order, the assets joined to at least one of the owners, or to any
// owner at all when ownerIds is null or empty. Categories and keywords share this code and differ
// only in joinTable. On a read error, found keeps the members seen so far.
int Membership(CDBConnectionCore& core, DBTable joinTable, const CDBIDVector& assetIds, const CDBIDVector* ownerIds,
               CDBIDVector* found)
{
    if (!found)
        return kDBMissingArgument;
    // Emptied before assetIds is read, so found must not be the same vector as assetIds.
    found->RemoveAll();
    CDBTableManager* tables = Tables(core);
    if (!tables)
        return kDBTableNotOpen;
    auto& joins = static_cast<CDBJoinOwnerAssetTable&>(tables->GetTable(joinTable));
    const bool any = !ownerIds || ownerIds->GetCount() == 0;
    const std::set<std::int64_t> owners = any ? std::set<std::int64_t>{}
                                              : std::set<std::int64_t>(ownerIds->Ids().begin(), ownerIds->Ids().end());
    for (std::int64_t asset : assetIds.Ids()) {
        bool member = false;
        int rc = kDBSuccess;
        // Without an owner list a yes or no from the table is enough, and the join rows need not
        // be loaded.
        if (any) {
            rc = joins.HasAssetJoins(asset, member);
        } else {
            std::vector<CDBJoinCategoryAssetRec> rows;
            rc = joins.GetAssetJoins(asset, rows);
            // CAT_ID holds the owner's id for both join tables, so for keyword joins it is
            // compared with keyword ids. With owners {4, 9}, an asset joined to 2 and 9 is a
            // member.
            member = std::any_of(rows.begin(), rows.end(),
                                 [&](const CDBJoinCategoryAssetRec& row) { return owners.contains(row.CAT_ID); });
        }
        if (rc != kDBSuccess)
            return rc;
        if (member)
            found->Add(asset);
    }
    return kDBSuccess;
}

} // namespace querydates

int CDBQueryInterface::GetDateCount(const CDBTimestamp& from, const CDBTimestamp& to, int granularity,
                                    std::vector<CDBDateCountRec>& groups, std::int32_t dateTag,
                                    const CDBDateFilter* filter)
{
    // Cleared before the connection test, so a caller never sees groups of an earlier call after a
    // failure.
    groups.clear();
    CDBAssetTable* assets = querydates::Assets(GetCore());
    if (!assets)
        return kDBTableNotOpen;
    // Granularity is forced into 0 to 3 rather than refused: 7 counts as 3 and -1 as 0.
    return assets->GetDateCount(querydates::DateColumn(dateTag), querydates::HiddenColumn(filter), true,
                                from.ToFileTime(), to.ToFileTime(), std::clamp(granularity, 0, 3), groups,
                                querydates::AssetTypes(filter));
}

int CDBQueryInterface::GetDateRange(const CDBTimestamp& from, const CDBTimestamp& to, CDBTimestamp* first,
                                    CDBTimestamp* last, std::int32_t dateTag, const CDBDateFilter* filter)
{
    if (!first || !last)
        return kDBMissingArgument;
    CDBAssetTable* assets = querydates::Assets(GetCore());
    if (!assets)
        return kDBTableNotOpen;
    // Results land in locals first, so first and last keep their old values unless the table call
    // succeeds.
    FILETIME a{};
    FILETIME b{};
    const int rc =
        assets->GetDateRange(querydates::DateColumn(dateTag), querydates::HiddenColumn(filter), true, from.ToFileTime(),
                             to.ToFileTime(), a, b, querydates::AssetTypes(filter));
    if (rc == kDBSuccess) {
        *first = CDBTimestamp(a);
        *last = CDBTimestamp(b);
    }
    return rc;
}

// The table search knows nothing of limit; it is applied to the one date found. That suffices
// because the nearest later date being past the limit rules out those after it.
int CDBQueryInterface::GetNextDate(const CDBTimestamp& date, const CDBTimestamp& limit, CDBTimestamp* next,
                                   std::int32_t dateTag, const CDBDateFilter* filter)
{
    if (!next)
        return kDBMissingArgument;
    CDBAssetTable* assets = querydates::Assets(GetCore());
    if (!assets)
        return kDBTableNotOpen;
    FILETIME found{};
    const int rc = assets->GetNextDate(querydates::DateColumn(dateTag), querydates::HiddenColumn(filter), true,
                                       date.ToFileTime(), found, querydates::AssetTypes(filter));
    if (rc != kDBSuccess)
        return rc;
    const CDBTimestamp when(found);
    // An empty limit means no bound, and a date equal to the limit still counts. With a limit of
    // 10 June, a hit on 12 June gives kDBNotFound and next stays unchanged.
    if (!limit.IsEmpty() && when > limit)
        return kDBNotFound;
    *next = when;
    return kDBSuccess;
}

int CDBQueryInterface::GetPreviousDate(const CDBTimestamp& date, const CDBTimestamp& limit, CDBTimestamp* previous,
                                       std::int32_t dateTag, const CDBDateFilter* filter)
{
    if (!previous)
        return kDBMissingArgument;
    CDBAssetTable* assets = querydates::Assets(GetCore());
    if (!assets)
        return kDBTableNotOpen;
    FILETIME found{};
    const int rc = assets->GetPreviousDate(querydates::DateColumn(dateTag), querydates::HiddenColumn(filter), true,
                                           date.ToFileTime(), found, querydates::AssetTypes(filter));
    if (rc != kDBSuccess)
        return rc;
    const CDBTimestamp when(found);
    // The mirror of GetNextDate: here the limit is the earliest date accepted, itself included.
    if (!limit.IsEmpty() && when < limit)
        return kDBNotFound;
    *previous = when;
    return kDBSuccess;
}

int CDBQueryInterface::AreAssetsInCategories(const CDBIDVector& assetIds, const CDBIDVector* categoryIds,
                                             CDBIDVector* found)
{
    return querydates::Membership(GetCore(), DBTable::JoinCategoryAsset, assetIds, categoryIds, found);
}

int CDBQueryInterface::AreAssetsInKeywords(const CDBIDVector& assetIds, const CDBIDVector* keywordIds,
                                           CDBIDVector* found)
{
    return querydates::Membership(GetCore(), DBTable::JoinKeywordAsset, assetIds, keywordIds, found);
}

int CDBQueryInterface::GetReScanVector(CDBIDVector* assetIds)
{
    if (!assetIds)
        return kDBMissingArgument;
    assetIds->RemoveAll();
    CDBAssetTable* assets = querydates::Assets(GetCore());
    if (!assets)
        return kDBTableNotOpen;
    // The unique_ptr passes the list's ownership to this call, which copies it and frees it when
    // the if ends. With no list the result is empty, still with success.
    if (std::unique_ptr<CDBIDVector> list = assets->TakeRescanList())
        *assetIds = *list;
    return kDBSuccess;
}

int CDBQueryInterface::GetVaultrineVersion(const std::u16string& path, std::int32_t* version)
{
    // Needs no open connection, since the version kind is read from the folder given. The call
    // succeeds whatever kind is found, so callers must look at version itself.
    if (!version || path.empty())
        return kDBMissingArgument;
    *version = CDBTableManager::ReadCatalogVersionKind(std::filesystem::path(path));
    return kDBSuccess;
}

// ---------------------------------------------------------------- folders

int CDBFolderInterface::GetExclusionPaths(std::int64_t folderId, std::vector<std::u16string>* paths)
{
    if (!paths)
        return kDBMissingArgument;
    paths->clear();
    CDBTableManager* tables = querydates::Tables(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    auto& folders = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder));
    const int rc = folders.GetExclusionPaths(folderId, *paths);
    // Drops paths collected before the error, so a failed call hands back an empty list.
    if (rc != kDBSuccess)
        paths->clear();
    return rc;
}

// Points the catalogue's folder at newPath in up to two steps: a move under the new parent, then a
// rename. The checks for a root's top folder, the parent and a name clash all come before the
// first write, so a refusal there changes nothing.
int CDBFolderInterface::RebindFolder(std::int64_t folderId, const std::u16string& newPath)
{
    if (GetCore().GetAccessMode() == kDBAccessReadOnly)
        return kDBReadOnly;
    CDBTableManager* tables = querydates::Tables(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    std::u16string path = newPath;
    // Trailing separators would leave an empty name: "D:/Pics/Trip/" must become "D:/Pics/Trip" to
    // split into "D:/Pics/" and "Trip".
    while (!path.empty() && (path.back() == u'/' || path.back() == u'\\'))
        path.pop_back();
    const std::size_t cut = path.find_last_of(u"/\\");
    if (cut == std::u16string::npos || cut + 1 >= path.size())
        return kDBMissingArgument;
    const std::u16string name = path.substr(cut + 1);
    auto& folders = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder));
    CDBFolderRec folder;
    folder.FOLDER_ID = folderId;
    int rc = folders.GetFolder(folder);
    if (rc != kDBSuccess)
        return rc;
    if (folder.PRNT_ID == 0)
        return kDBMissingArgument; // a root's top folder moves with its root
    std::int64_t parentId = 0;
    // The parent is looked up with its closing separator kept, and a failed lookup ends the call.
    if ((rc = GetFolderID(path.substr(0, cut + 1), &parentId)) != kDBSuccess)
        return rc;
    std::int64_t taken = 0;
    if ((rc = folders.FindChild(parentId, name, taken)) != kDBSuccess)
        return rc;
    // The folder may itself be the child found, as when only the case of its name changes; just
    // another folder of that name is a clash.
    if (taken != 0 && taken != folderId)
        return kDBDuplicate;
    if (parentId != folder.PRNT_ID && (rc = MoveFolderTree(folderId, parentId)) != kDBSuccess)
        return rc;
    // This comparison is exact, so going from "trip" to "Trip" still reaches the edit, while a
    // plain move ends here.
    if (folder.NAME == name)
        return kDBSuccess;
    // Read again because MoveFolderTree may have changed the row since the first read, and
    // EditFolder must start from its present state.
    if ((rc = folders.GetFolder(folder)) != kDBSuccess)
        return rc;
    folder.NAME = name;
    return EditFolder(&folder);
}
